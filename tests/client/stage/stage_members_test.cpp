// The stage proc's small table members: the stall licence's level by the item in bag slot 241
// (named licences, the others counted in threes from item 2725 in unsigned arithmetic), the sale
// tax by level, the furniture state values and the shape ids by kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "client/stage/stage_proc.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "client/stage/stall_licence.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/support/test_support.h"

TEST(StageMembers, TheStallLicenceGivesItsLevelItsLifeAndTheSaleTax) {
    ItemTableFixture table;
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    proc.ownItems.Reset(743);
    EXPECT_EQ(proc.GetStallLicenceLevel(), 0) << "no licence";
    EXPECT_EQ(proc.GetSaleTaxPercent(), 0);
    EXPECT_FALSE(HasPermanentStallLicence(proc)) << "no licence";
    struct Case {
        int32_t item;
        int level, tax;
        bool permanent;
    };
    const Case cases[] = {
        {511, 1, 5, true},     {512, 2, 15, true},    {513, 3, 25, true},   {15718, 4, 30, true},
        {15719, 5, 35, true},  {15720, 6, 45, true},  {2725, 1, 5, false},  {2727, 1, 5, false},
        {2728, 2, 15, false},  {2740, 6, 45, false},  {2743, 7, 0, false},  {514, int((uint32_t(514) - 2725u) / 3 + 1), 0, false},
        // Below the base the unsigned difference wraps: a level far beyond the table, no tax.
        {2724, int((uint32_t(2724) - 2725u) / 3 + 1), 0, false},
    };
    for (const Case& c : cases) table.AddItem(c.item, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        proc.ownItems.Reset(743);
        ASSERT_TRUE(proc.ownItems.SetFromRecord(ServerRecord().Header(0x7001, c.item, 241, 1).Put8(32, 1).bytes));
        EXPECT_EQ(proc.GetStallLicenceLevel(), c.level);
        EXPECT_EQ(proc.GetSaleTaxPercent(), c.tax);
        EXPECT_EQ(HasPermanentStallLicence(proc), c.permanent);
    }
}

TEST(StageMembers, FurnitureStateValuesAndShapeIdsByKind) {
    const int states[][2] = {{-1, 0}, {0, 35}, {1, 60}, {2, 100}, {3, 120}, {4, 140}, {5, 160}, {6, 180}, {7, 0}};
    for (const auto& [kind, value] : states) EXPECT_EQ(CStageProc::FurnitureStateValue(kind), value) << kind;
    const int shapes[][2] = {{0, 11595}, {1, 11595}, {2, 11596}, {3, 11597}, {4, 11598}, {5, 11599}, {6, 11600}, {7, 11595}, {-3, 11595}};
    for (const auto& [kind, shape] : shapes) EXPECT_EQ(CStageProc::ShapeIdByKind(kind), shape) << kind;
}

// The bank keys by kind: the kind's own key or its second key anywhere in the bag (slots 20 to
// 169), for other kinds the given item or the common key; an equipped key or one in another
// container does not count.
TEST(StageMembers, BankKeysByKind) {
    ItemTableFixture table;
    for (int id : {1999, 79744, 2001, 79743, 5005, 79742, 42}) table.AddItem(id, 1);
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    struct Case {
        const char* what;
        int item, slot;  // the one item held
        int askedItem, kind;
        bool has;
    };
    const Case cases[] = {
        {"kind 1, its key", 1999, 20, 0, 1, true},
        {"kind 1, its second key at the bag's end", 79744, 169, 0, 1, true},
        {"kind 1, kind 30's key", 2001, 30, 0, 1, false},
        {"kind 1, the common key", 79742, 30, 0, 1, false},
        {"kind 30, its key", 2001, 25, 1999, 30, true},
        {"kind 30, its second key", 79743, 25, 0, 30, true},
        {"kind 30, the asked item is not its key", 1999, 25, 1999, 30, false},
        {"kind 2, the asked item", 5005, 40, 5005, 2, true},
        {"kind 2, the common key", 79742, 40, 5005, 2, true},
        {"kind 2, another item", 42, 40, 5005, 2, false},
        {"kind 2, the asked item equipped", 5005, 3, 5005, 2, false},
        {"kind 2, the asked item past the bag", 5005, 170, 5005, 2, false},
    };
    for (const Case& c : cases) {
        proc.ownItems.Reset(743);
        ASSERT_TRUE(proc.ownItems.SetFromRecord(ServerRecord().Header(0x9001, c.item, c.slot, 1).bytes)) << c.what;
        EXPECT_EQ(proc.HasBankKey(c.askedItem, c.kind), c.has) << c.what;
    }
}

// The talk text's placeholders: "%1" to "%9" take the slots' texts (80 bytes at most each), "%0",
// "%x" and a lone "%" stay as they are; the buffer's end cuts the text before a character that
// does not fit whole and counts only the replacements made whole.
TEST(StageMembers, TalkTextPlaceholdersTakeTheSlotsTexts) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    proc.SetTalkText(0, "the herb garden");
    proc.SetTalkText(1, "three herbs");
    proc.SetTalkText(8, std::string(100, 'n').c_str());
    struct Case {
        const char* text;
        size_t size;
        std::string out;
        int replaced;
    };
    const Case cases[] = {
        {"Tend %1 for %2.", 64, "Tend the herb garden for three herbs.", 2},
        {"%0 %x %% 100%", 64, "%0 %x %% 100%", 0},
        {"%3 empty", 64, " empty", 1},
        {"[%9]", 128, "[" + std::string(80, 'n') + "]", 1},
        {"%1%1", 64, "the herb gardenthe herb garden", 2},
        {"Tend %1.", 12, "Tend the he", 0},
        {"%2", 12, "three herbs", 1},
        {"\xA4\xA4%1", 3, "\xA4\xA4", 0},
        {"\xA4\xA4%1", 2, "", 0},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.size, 'X');
        EXPECT_EQ(proc.ExpandTalkText(buffer.data(), buffer.size(), c.text), c.replaced) << c.text;
        EXPECT_EQ(std::string(buffer.data()), c.out) << c.text << " into " << c.size;
    }
}

namespace stage_members_test {

// The own character in the middle of a 40 x 40 cell map with others around it, each known by a
// server id.
class StageMembersWorld : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sprites.Init());
        proc().spriteManager_ = &sprites;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(40 * 32, 40 * 32);
        own = Make(class_code::kOwnPlayer, 20, 20, 1, 0);
        sprites.mainPlayer = own->handle;
    }
    void TearDown() override {
        proc().spriteManager_ = nullptr;
        proc().stage.reset();
        sprites.DeleteAll();
    }
    CStageProc& proc() { return h.stage(); }
    // A character on the cell's centre of side 1 (the own side) or 2 (an enemy).
    CCharObject* Make(uint32_t code, int column, int row, int side, uint32_t serverId) {
        CSprite* o = sprites.CreateBareObject(code, 0, (column * 32 + 16) << 16, (row * 32 + 16) << 16, 0, 0);
        CCharObject* c = o ? o->AsCharObject() : nullptr;
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        c->pairA = side;
        if (serverId) sprites.RegisterServerId(serverId, o->handle);
        return c;
    }

    stage_test::StageHarness h;
    CSpriteManager sprites;
    CCharObject* own = nullptr;
};

}  // namespace stage_members_test

using stage_members_test::StageMembersWorld;

// The first of the states 2292 to 2296 that the own character has, 1 to 5.
TEST_F(StageMembersWorld, TheOwnSpecialStateIsTheFirstOfFive) {
    EXPECT_EQ(proc().FindOwnSpecialState(), 0);
    own->stateMap[2291] = 0;
    own->stateMap[2297] = 0;
    EXPECT_EQ(proc().FindOwnSpecialState(), 0) << "the states around the five";
    own->stateMap[2296] = 0;
    EXPECT_EQ(proc().FindOwnSpecialState(), 5);
    own->stateMap[2293] = 0;
    EXPECT_EQ(proc().FindOwnSpecialState(), 2);
    sprites.mainPlayer = 0;
    EXPECT_EQ(proc().FindOwnSpecialState(), 0) << "without an own character";
}

// The nearest friendly living character within 16 cells becomes the target, whatever the order
// of the server ids; enemies, the dead and those farther away are passed over; a current target
// stays.
TEST_F(StageMembersWorld, TheNearestFriendlyCharacterBecomesTheTarget) {
    for (uint32_t id = 100; id < 140; ++id) Make(class_code::kNpc, 20 + 10, 20 + 10, 1, id);  // ten cells off
    Make(class_code::kNpc, 21, 20, 2, 9);                       // an enemy beside the own character
    Make(class_code::kNpc, 20, 21, 1, 10)->specialPose = 7;     // dead
    Make(class_code::kNpc, 20, 37, 1, 11);                      // 17 cells off
    CCharObject* near = Make(class_code::kOtherPlayer, 17, 22, 1, 900);
    proc().SelectNearestCharacter();
    EXPECT_EQ(proc().currentTarget, near->handle);
    CCharObject* nearer = Make(class_code::kNpc, 19, 19, 1, 901);
    proc().SelectNearestCharacter();
    EXPECT_EQ(proc().currentTarget, near->handle) << "a current target stays";
    proc().currentTarget = 0;
    proc().SelectNearestCharacter();
    EXPECT_EQ(proc().currentTarget, nearer->handle);
}

// The armed magic goes to the summoned pet only in cursor mode 17, and then the mode ends.
TEST_F(StageMembersWorld, TheArmedMagicGoesToThePetOnlyInItsCursorMode) {
    CCharObject* pet = Make(class_code::kPet, 21, 21, 1, 555);
    ASSERT_NE(pet, nullptr);
    proc().Objects().OwnPet().id = 555;
    proc().cursorMode = 20;
    proc().CastOnPet();
    EXPECT_EQ(proc().cursorMode, 20) << "the party-target mode leaves the pet alone";
    proc().Objects().OwnPet().id = 0;
    proc().cursorMode = 17;
    proc().CastOnPet();
    EXPECT_EQ(proc().cursorMode, 17) << "no summoned pet";
    proc().Objects().OwnPet().id = 555;
    proc().CastOnPet();
    EXPECT_EQ(proc().cursorMode, 0);
    // Party members: none in the list, and indexes outside 0 to 4.
    proc().cursorMode = 17;
    for (int member : {-1, 0, 5}) proc().CastOnPartner(member);
    EXPECT_EQ(proc().cursorMode, 17);
}

// Forgetting the gathering object: while it exists it fades from 32 to 0 over 8 ticks after 15
// and is removed at the end; the handle is cleared, also when its object has gone.
TEST(StageMembers, ForgettingTheGatheringObjectFadesItOut) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "kinds.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n");
    ASSERT_EQ(LoadThingsFile((dir / "kinds.def").c_str()), 0);
    stage_test::StageHarness h;
    CSpriteManager sprites;
    h.stage().spriteManager_ = &sprites;
    CSprite* target = h.stage().GetOrCreatePlayerObject(30001, false);
    ASSERT_NE(target, nullptr);
    h.stage().gatherTarget = target->handle;
    h.stage().ClearGatherTarget();
    EXPECT_EQ(h.stage().gatherTarget, 0u);
    EXPECT_EQ(std::vector<int32_t>({target->fadeFrom, target->fadeTo, target->fadeTicks, target->fadeDelay}),
              std::vector<int32_t>({32, 0, 8, 15}));
    EXPECT_TRUE(target->updateFlags & kUpdateRemove);
    const ObjectHandle gone = target->handle;
    sprites.DeleteAll();
    h.stage().gatherTarget = gone;
    h.stage().ClearGatherTarget();
    EXPECT_EQ(h.stage().gatherTarget, 0u);
    h.stage().spriteManager_ = nullptr;
    FreeAllThings();
}
