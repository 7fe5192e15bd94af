// The light and character natives through the VM: class checks, the light animation tick by
// tick against the integer formula, targets, one-shot flags and shoot heights.
#include "client/world/chars/char_object.h"
#include "client/world/objects/map_object.h"
#include "tests/client/world/script/native_fixture.h"

using namespace native_test;

namespace {

// The object must exist, since its handle is read without a null check.
std::string Handle(const CSprite* o) { return I(o->handle); }

// The sprite manager owns the six objects and the base TearDown deletes them, so the pointers here
// are only borrowed for one test.
class CharacterNatives : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        plain = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
        text = sprites.CreateTextObject(0, 0, 0, "t", 0, 0, 0, 0);
        number = sprites.CreateHPSprite(0, 0, 0, 0);
        // The process word passed first selects the class that is built. The casts give null if it
        // yields another class, and the assertion below then stops the test before a null is used.
        light = dynamic_cast<CMapObject*>(sprites.CreateBareObject(0x2, 0, 0, 0, 0, 0));
        own = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        monster = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
        ASSERT_TRUE(plain && text && number && light && own && monster);
    }
    CSprite* plain = nullptr;
    CSprite* text = nullptr;
    CSprite* number = nullptr;
    CMapObject* light = nullptr;
    CCharObject* own = nullptr;
    CCharObject* monster = nullptr;
};

}  // namespace

TEST_F(CharacterNatives, OtherKindsOfObjectAnswerZeroAndStayUnchanged) {
    // None of the three is a map object or a character, so each native has to refuse by class
    // although the handle is valid.
    for (CSprite* o : {plain, text, number}) {
        const int32_t opacity = o->opacity, x = o->x;
        auto r = Run(Call(265, {Handle(o)}, 1) + Call(266, {Handle(o), I(1), I(2), I(3), I(0)}, 1) +
                     Call(267, {Handle(o)}, 1) + Call(268, {Handle(o)}, 1) + Call(269, {Handle(o), I(1)}, 1) +
                     Call(270, {Handle(o), I(5)}, 1) + Call(271, {Handle(o), I(5)}, 1) + Call(272, {Handle(o), I(9)}, 1) +
                     Call(274, {Handle(o)}, 1) + Call(275, {Handle(o)}, 0) + Call(276, {Handle(o)}, 1) +
                     Call(279, {Handle(o), I(1)}, 1) + Call(280, {Handle(o)}, 0) + Call(283, {Handle(o), I(3)}, 0));
        // Fourteen calls are made, but 275, 280 and 283 are called without a result, which leaves
        // eleven reports.
        ASSERT_EQ(r.size(), 11u);
        for (const Reported& v : r) EXPECT_EQ(v.word, 0) << o->classCode;
        EXPECT_EQ(o->opacity, opacity);
        EXPECT_EQ(o->x, x);
    }
}

TEST_F(CharacterNatives, LightAnimationFollowsTheIntegerFormula) {
    // The order matters: 267 has to read the 12 that 270 stored before 266 starts the animation
    // and replaces it with 30. The argument 2 of 269 ends up as 1 in the flag.
    auto r = Run(Call(270, {Handle(light), I(12)}, 1) + Call(267, {Handle(light)}, 1) + Call(269, {Handle(light), I(2)}, 1) +
                 Call(266, {Handle(light), I(30), I(7), I(4), I(2)}, 1));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].word, 12);
    EXPECT_EQ(light->lightFollowsHeight, 1);
    EXPECT_EQ(light->lightIntensity, 30);
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        light->Update();
        seen.push_back(light->lightIntensity);
    }
    // Two ticks of delay keep the first value; then from + (to - from) * count / ticks.
    std::vector<int> model = {30, 30};
    // The division truncates toward zero: -23 * count / 4 gives -5, -11, -17 and -23, so the light
    // shows 25, 19, 13 and 7. Rounding down would give 24, 18 and 12 on the way.
    for (int count = 1; count <= 4; ++count) model.push_back(30 + (7 - 30) * count / 4);
    // Two more ticks show that the light rests on the end value; with the two of delay and the
    // four steps this makes the eight updates.
    model.push_back(7), model.push_back(7);
    EXPECT_EQ(seen, model);

    Run(Call(266, {Handle(light), I(5), I(99), I(0), I(0)}, 1));
    light->Update();
    EXPECT_EQ(light->lightIntensity, 99) << "0 ticks ends at once at the second value";
    Run(Call(266, {Handle(light), I(-1), I(40), I(3), I(0)}, 1) + Call(268, {Handle(light)}, 1));
    light->Update();
    EXPECT_EQ(light->lightFrom, -1) << "a negative first value leaves it stopped";
}

TEST_F(CharacterNatives, TargetsOneShotsAndHeights) {
    own->actionValue = 321;
    // 280 raises the flag of the monster. 279 with 0 reads it and leaves it set, the first 279
    // with 1 still reads 1 but clears it, and the second finds 0.
    auto r = Run(Call(272, {Handle(own), Handle(monster)}, 1) + Call(265, {Handle(own)}, 1) + Call(280, {Handle(monster)}, 0) +
                 Call(279, {Handle(monster), I(0)}, 1) + Call(279, {Handle(monster), I(1)}, 1) +
                 Call(279, {Handle(monster), I(1)}, 1) + Call(274, {Handle(own)}, 1) + Call(274, {Handle(monster)}, 1) +
                 Call(276, {Handle(own)}, 1) + Call(276, {Handle(monster)}, 1) + Call(283, {Handle(monster), I(-6)}, 0));
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[1].word, static_cast<int32_t>(monster->handle));
    EXPECT_EQ(r[2].word, 1);
    EXPECT_EQ(r[3].word, 1);
    EXPECT_EQ(r[4].word, 0) << "cleared by the call before";
    EXPECT_EQ(r[5].word, 50);
    EXPECT_EQ(r[6].word, 0) << "no Npc record";
    EXPECT_EQ(r[7].word, 321);
    EXPECT_EQ(r[8].word, 0) << "not a player character";
    // The script passed -6, but the height is kept as 6.
    EXPECT_EQ(monster->secondOccupation, 6);
}

TEST_F(CharacterNatives, MagicTargetsAreKeptForTheNextNative) {
    // The fake stage hands out these three handles and answers their number, except for magic 0,
    // where it claims 1000.
    stage.targets = {11, 22, 33};
    // 277 fills a list that outlives the call, and 278 reads it by index. Index 2 is the last of
    // the three targets; 3 and -1 lie outside them and answer 0.
    auto r = Run(Call(277, {Handle(own), I(5), I(0), I(0)}, 1) + Call(278, {I(2)}, 1) + Call(278, {I(3)}, 1) +
                 Call(278, {I(-1)}, 1) + Call(277, {Handle(own), I(0), I(0), I(0)}, 1) + Call(278, {I(255)}, 1) +
                 Call(278, {I(256)}, 1));
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].word, 3);
    EXPECT_EQ(r[1].word, 33);
    EXPECT_EQ(r[2].word, 0);
    EXPECT_EQ(r[3].word, 0);
    EXPECT_EQ(r[4].word, 256) << "the count is clamped to the list";
    // Index 255 is the last one under the clamped count, but no target was written there; 256 is
    // past the end.
    EXPECT_EQ(r[5].word, 0);
    EXPECT_EQ(r[6].word, 0);
}
