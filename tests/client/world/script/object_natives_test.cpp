// The map-object natives through the VM: creation, reads, writes, animations, links, facing and
// voices, with stale handles and extreme floats.
#include <climits>
#include <cmath>

#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "engine/config/ini_store.h"
#include "engine/core/engine.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/client/world/script/native_tables.h"

using namespace native_test;

namespace {

// A null object becomes handle 0, which the natives treat as no object.
std::string H(const CSprite* o) { return I(o ? o->handle : 0); }

// Two plain sprites at known places, a at (100, 200) and b at (10, 20) in 16.16 fixed point, and a
// handle whose object has been deleted.
class ObjectNatives : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        // 900 is the one OBJECT id defined here, so the creating natives succeed with it and fail
        // with 12345.
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir.path() + "/objects.def",
                                                     "[OBJECT]\nSequence = 900\nProcess = 0\n"),
                  0);
        a = sprites.CreateBareObject(0, 0, 100 << 16, 200 << 16, 0, 0);
        b = sprites.CreateBareObject(0, 0, 10 << 16, 20 << 16, 0, 0);
        CSprite* gone = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
        // The handle is copied before the deletion, because the object can't be read afterwards.
        // The assertion after the update makes sure that it really names nothing, or the
        // stale-handle checks would prove nothing.
        stale = gone->handle;
        sprites.DeleteObject(stale);
        sprites.UpdateAll();
        ASSERT_EQ(sprites.GetObject(stale), nullptr);
    }
    void TearDown() override {
        // The objects go before the definitions loaded in SetUp are freed. The base TearDown comes
        // last and finds the manager already empty.
        sprites.DeleteAll();
        FreeAllThings();
        NativeTest::TearDown();
    }
    testing_support::TempDir dir;
    CSprite* a = nullptr;
    CSprite* b = nullptr;
    uint32_t stale = 0;
};

}  // namespace

TEST_F(ObjectNatives, CreateReadAndWrite) {
    // 33 creates at an absolute position, 34 at an offset from a base object and 35 at a distance
    // and direction from one. A full turn has 256 directions, so 64 is a quarter turn: 10 units
    // from b at (10, 20) lead to (10, 30).
    auto r = Run(Call(33, {I(900), F("5.5"), F("6.25"), F("7.0")}, 1) + Call(34, {I(900), H(a), F("1.0"), F("2.0"), F("3.0")}, 1) +
                 Call(34, {I(900), I(stale), F("1.0"), F("2.0"), F("3.0")}, 1) +
                 Call(35, {I(900), H(b), F("10.0"), F("64.0"), F("0.0")}, 1) + Call(33, {I(12345), F("0"), F("0"), F("0")}, 1));
    ASSERT_EQ(r.size(), 5u);
    CSprite* made = sprites.GetObject(static_cast<uint32_t>(r[0].word));
    ASSERT_NE(made, nullptr);
    // In 16.16 fixed point 5.5 is 5.5 * 65536 = 0x58000.
    EXPECT_EQ(made->x, 0x58000);
    EXPECT_EQ(made->y, 0x64000);
    EXPECT_EQ(made->z, 0x70000);
    CSprite* near = sprites.GetObject(static_cast<uint32_t>(r[1].word));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->x, 101 << 16);
    EXPECT_EQ(near->y, 202 << 16);
    EXPECT_EQ(r[2].word, 0) << "a stale base";
    CSprite* polar = sprites.GetObject(static_cast<uint32_t>(r[3].word));
    ASSERT_NE(polar, nullptr);
    EXPECT_NEAR(polar->x / 65536.0, 10.0, 1e-3);
    EXPECT_NEAR(polar->y / 65536.0, 30.0, 1e-3);
    EXPECT_EQ(r[4].word, 0) << "an unknown OBJECT id";

    // The fields are set directly so that the reading natives are tested apart from the writing
    // ones. 3 << 15 is 1.5 in fixed point, and the facing keeps its direction in the upper 16
    // bits.
    a->vx = 3 << 15, a->facing = 64 << 16, a->opacity = 9, a->objectId = 42;
    r = Run(Call(49, {H(a)}, 2) + Call(50, {H(a)}, 2) + Call(52, {H(a)}, 2) + Call(54, {H(a)}, 1) +
            Call(57, {H(a)}, 2) + Call(60, {H(a)}, 1) + Call(49, {I(stale)}, 2) + Call(49, {I(0)}, 2) +
            Call(37, {H(a)}, 1) + Call(37, {I(stale)}, 1) + Call(55, {H(a)}, 2));
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0].AsFloat(), 100.0f);
    EXPECT_EQ(r[1].AsFloat(), 200.0f);
    EXPECT_EQ(r[2].AsFloat(), 64.0f);
    EXPECT_EQ(r[3].word, 9);
    EXPECT_EQ(r[4].AsFloat(), 1.5f);
    EXPECT_EQ(r[5].word, 42);
    // Comparing the raw word works for a float result as well, since 0.0 has all bits zero.
    EXPECT_EQ(r[6].word, 0) << "0.0 for a stale handle";
    EXPECT_EQ(r[7].word, 0);
    EXPECT_EQ(r[8].word, 1);
    EXPECT_EQ(r[9].word, 0);
    EXPECT_EQ(r[10].AsFloat(), 1.0f);

    // 81, 82 and 113 report nothing, so the fourteen calls leave eleven results, and r[6] belongs
    // to the second call of 90.
    r = Run(Call(81, {H(a), F("1.5"), F("2.5")}, 0) + Call(82, {H(a), F("4.0")}, 0) + Call(84, {H(a), F("2.0"), F("0.5")}, 1) +
            Call(85, {H(a), I(20)}, 1) + Call(86, {H(a), F("0.25")}, 1) + Call(87, {H(a), F("0.5")}, 1) +
            Call(88, {H(a), I(0x11), I(0x1)}, 1) + Call(90, {H(a), I(4), I(77)}, 1) + Call(90, {H(a), I(5), I(1)}, 1) +
            Call(61, {H(a), I(4)}, 1) + Call(61, {H(a), I(-1)}, 1) + Call(113, {H(a), F("1.0"), F("-2.0"), F("0.5")}, 0) +
            Call(83, {H(a), F("32.0")}, 1) + Call(85, {I(stale), I(3)}, 1));
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(a->x, 0x18000);
    EXPECT_EQ(a->y, 0x28000);
    EXPECT_EQ(a->z, 4 << 16);
    EXPECT_EQ(a->scaleX, 2 << 16);
    EXPECT_EQ(a->scaleY, 1 << 15);
    EXPECT_EQ(a->opacity, 20);
    EXPECT_EQ(a->gravity, 1 << 14);
    EXPECT_EQ(a->friction, 1 << 15);
    // Of the two masks passed to 88 the first sets bits and the second clears them. The shared bit
    // 0x1 ends up cleared, so 0x11 and 0x1 leave 0x10.
    EXPECT_EQ(a->spriteFlags & 0x11, 0x10u);
    EXPECT_EQ(a->scriptValues[4], 77);
    EXPECT_EQ(r[6].word, 0) << "script value 5 does not exist";
    // Reading back slot 4 gives the value stored by 90 in the same script; index -1 is refused
    // like 5.
    EXPECT_EQ(r[7].word, 77);
    EXPECT_EQ(r[8].word, 0);
    EXPECT_EQ(a->vx, 1 << 16);
    EXPECT_EQ(a->vy, -2 << 16);
    EXPECT_EQ(a->facing >> 16, 32);
    EXPECT_EQ(r[10].word, 0) << "a stale handle";
}

TEST_F(ObjectNatives, AnimationsAndLinks) {
    // 38 takes the child first and then the parent. Once b hangs on a, linking a below b would
    // close a loop, so the second call answers 0. The stale handle given to 122 must simply be
    // ignored.
    auto r = Run(Call(118, {H(a), I(4), I(30), I(0), I(0)}, 1) + Call(121, {H(b), F("1.0"), F("1.0"), F("3.0"), F("2.0"), I(0), I(0)}, 1) +
                 Call(38, {H(b), H(a), I(1)}, 1) + Call(38, {H(a), H(b), I(1)}, 1) + Call(122, {I(stale), I(5)}, 0));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(a->opacity, 4) << "the first value at once";
    EXPECT_EQ(r[2].word, 1);
    EXPECT_EQ(r[3].word, 0) << "a cycle is refused";
    sprites.UpdateAll();
    EXPECT_EQ(a->opacity, 30) << "0 ticks fades in one tick";
    EXPECT_EQ(b->scaleX, 3 << 16) << "steps 0 acts as 1";
    EXPECT_EQ(b->scaleY, 2 << 16);

    // Moving a from (100, 200) to (50, 60) shifts the linked b by (-50, -140), from (10, 20) to
    // (-40, -120). 63 then cuts the link, so the move of a to (0, 0) leaves b alone; still linked,
    // it would end at (-90, -180).
    r = Run(Call(81, {H(a), F("50.0"), F("60.0")}, 0) + Call(63, {H(b), H(a)}, 0) + Call(81, {H(a), F("0.0"), F("0.0")}, 0) +
            Call(119, {H(a), I(16), I(1)}, 1));
    EXPECT_EQ(b->x, -40 << 16) << "moved with its parent, then detached";
    EXPECT_EQ(b->y, -120 << 16);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, 1);
    // The handle is saved first, because a must not be dereferenced once the fade has removed its
    // object.
    const uint32_t fading = a->handle;
    for (int i = 0; i < 4; ++i) sprites.UpdateAll();
    EXPECT_EQ(sprites.GetObject(fading), nullptr) << "faded out and removed";
}

TEST_F(ObjectNatives, ExtremeFloatsSaturate) {
    // 1e30, -1e30, +inf, -inf and NaN (the last three as their bit patterns) and the 16.16 value
    // each becomes: the 32-bit range's end on its side, 0 for NaN.
    struct Case {
        const char* value;
        int32_t fixed;
    };
    const Case cases[] = {{"1e30", INT32_MAX},
                          {"-1e30", INT32_MIN},
                          {"0x7F800000", INT32_MAX},
                          {"0xFF800000", INT32_MIN},
                          {"0x7FC00000", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        // A value that begins with 0 is a bit pattern: it is pushed as an integer and the natives
        // read the same word as a float. The decimal values go through PUSHF.
        const std::string v = k.value[0] == '0' ? " PUSHI " + std::string(k.value) + "\n" : F(k.value);
        // Each write replaces what the previous case left in a, so the checks below see only the
        // current value.
        auto r = Run(Call(81, {H(a), v, v}, 0) + Call(82, {H(a), v}, 0) + Call(83, {H(a), v}, 1) +
                     Call(84, {H(a), v, v}, 1) + Call(86, {H(a), v}, 1) + Call(87, {H(a), v}, 1) +
                     Call(33, {I(900), v, v, v}, 1));
        EXPECT_EQ(a->x, k.fixed);
        EXPECT_EQ(a->y, k.fixed);
        EXPECT_EQ(a->z, k.fixed);
        EXPECT_EQ(a->facing, k.fixed);
        EXPECT_EQ(a->scaleX, k.fixed);
        EXPECT_EQ(a->scaleY, k.fixed);
        EXPECT_EQ(a->gravity, k.fixed);
        EXPECT_EQ(a->friction, k.fixed);
        ASSERT_EQ(r.size(), 5u);
        // The creating native has to saturate its coordinates too, and still returns a usable
        // object.
        const CSprite* made = sprites.GetObject(static_cast<uint32_t>(r[4].word));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->x, k.fixed);
        EXPECT_EQ(made->y, k.fixed);
        EXPECT_EQ(made->z, k.fixed);
        // The other natives that take floats run to the end with the value (the sanitizer build
        // reports any overflowing conversion among them).
        r = Run(Call(91, {H(b), H(a), v, v}, 1) + Call(92, {H(b), H(a), v, v}, 1) +
                Call(113, {H(a), v, v, v}, 0) + Call(114, {H(a), v, v, v}, 0) + Call(115, {H(a), v, v}, 0) +
                Call(116, {H(a), v, v, v, v}, 0) + Call(117, {H(a), v, v, v}, 0) + Call(124, {H(a), v, v, v}, 0) +
                Call(121, {H(a), v, v, v, F("1.0"), I(3), I(0)}, 1) + Call(123, {H(a), v, v, v}, 1) +
                Call(35, {I(900), H(a), v, v, v}, 1) + Call(4, {v}, 2) + Call(5, {v}, 2));
        // Seven of these calls have a result. Only their number is checked, since the point is
        // that the script got through them all.
        EXPECT_EQ(r.size(), 7u) << "every call returned";
        // The update makes the objects move and animate with the extreme speeds and scales just
        // written, so that arithmetic is exercised as well.
        sprites.UpdateAll();
    }
}

TEST_F(ObjectNatives, CharactersFaceAndSpeak) {
    // The three process words give the own player, another player and a monster. All stand at the
    // origin, which makes the directions below easy to work out.
    auto* own = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
    auto* other = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0));
    auto* monster = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
    ASSERT_TRUE(own && other && monster);
    // Native 40 answers this handle.
    sprites.mainPlayer = own->handle;
    own->sex = 1, other->sex = 0;
    // 517 compares group values: the two players match and answer 1, the monster does not.
    own->groupValue = other->groupValue = 5;
    // The fake stage returns this for any handle but 0, so the 0 for the monster shows that the
    // native itself turns it down.
    stage.cloneHandle = 4321;
    auto r = Run(Call(40, {}, 1) + Call(129, {H(own), H(a)}, 0) + Call(129, {H(a), H(own)}, 0) +
                 Call(130, {H(other), F("-10.0"), F("0.0")}, 0) + Call(517, {H(other)}, 1) + Call(517, {H(monster)}, 1) +
                 Call(39, {H(other)}, 1) + Call(39, {H(monster)}, 1) + Call(62, {H(a)}, 2));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].word, static_cast<int32_t>(own->handle));
    EXPECT_NE(own->facing, 0) << "faces the object at (100, 200)";
    EXPECT_EQ(a->facing, 0) << "a plain sprite has no character facing";
    // The point (-10, 0) lies straight along negative x from the origin, half a turn of 256, which
    // is 128.
    EXPECT_EQ(other->facing >> 16, 128);
    EXPECT_EQ(r[1].word, 1);
    EXPECT_EQ(r[2].word, 0);
    EXPECT_EQ(r[3].word, 4321);
    EXPECT_EQ(r[4].word, 0);
    EXPECT_EQ(r[5].word, 0) << "not a character";

    // Voices: players by sex while "CharSound" is on; monsters only with an extra value while
    // "MonsSound" is off (no Npc record here, so nothing plays for them either way).
    ASSERT_TRUE(InitWindowLua(nullptr));
    // The switches are Lua globals, so the window Lua state must exist before they are set.
    GetLuaObj()->SetGlobalBool("CharSound", true);
    GetLuaObj()->SetGlobalBool("MonsSound", false);
    SoundClearEffectPlays();
    r = Run(Call(135, {H(own), I(1)}, 1) + Call(135, {H(other), I(2)}, 1) + Call(135, {H(other), I(4)}, 1) +
            Call(135, {H(monster), I(0)}, 1) + Call(135, {H(a), I(1)}, 1));
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 1);
    EXPECT_EQ(r[2].word, 0);
    EXPECT_EQ(r[3].word, 0);
    EXPECT_EQ(r[4].word, 0);
    const auto& plays = SoundRecentEffectPlays();
    // The refused calls must not leave a play behind, so there are two entries, in the order of
    // the calls.
    ASSERT_EQ(plays.size(), 2u);
    // Any of the four names is accepted for the own character, whose sex is 1; the other player,
    // with sex 0, gets a name beginning with g0.
    EXPECT_TRUE(plays[0].name == "b001.ogg" || plays[0].name == "b002.ogg" || plays[0].name == "b003.ogg" ||
                plays[0].name == "b004.ogg")
        << plays[0].name;
    EXPECT_EQ(plays[1].name.substr(0, 2), "g0") << plays[1].name;
    GetLuaObj()->SetGlobalBool("CharSound", false);
    SoundClearEffectPlays();
    r = Run(Call(135, {H(own), I(1)}, 1));
    EXPECT_EQ(r[0].word, 0);
    EXPECT_TRUE(SoundRecentEffectPlays().empty());
    DestroyWindowLua();
}

// A server character speaks with the Npc record named by its extra value; without one, only
// while "MonsSound" is on, with its own Npc id (never its character value).
TEST_F(ObjectNatives, MonsterVoicesComeFromTheirNpcRecords) {
    // The records last as long as the test body, so they are released before TearDown deletes the
    // objects.
    NativeTables tables;
    tables.Npc(41).sound_normal = "own.ogg";
    // Record 42 matches the character value set below, so a lookup by that value would play
    // value.ogg and fail the comparison instead of passing as silence.
    tables.Npc(42).sound_normal = "value.ogg";
    NpcDefine& named = tables.Npc(43);
    named.sound_normal = "extra.ogg", named.sound_dead = "";
    auto* monster = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
    ASSERT_NE(monster, nullptr);
    monster->tableId = 41;
    monster->value = 42;
    ASSERT_TRUE(InitWindowLua(nullptr));
    // Extra value 43 wins over the own record 41 whether the switch is on or off. With extra value
    // 0 the switch decides between own.ogg and silence, and kinds 2 and 3 of record 43 play
    // nothing even with it on.
    struct Case {
        int32_t extra;
        bool monsSound;
        int kind;
        const char* played;  // null: nothing
    } cases[] = {
        {0, true, 0, "own.ogg"}, {0, false, 0, nullptr}, {43, false, 0, "extra.ogg"},
        {43, true, 0, "extra.ogg"}, {43, true, 2, nullptr}, {43, true, 3, nullptr},
    };
    for (const Case& c : cases) {
        // The same monster serves all cases, so the extra value, the switch and the list of plays
        // are set anew each round; otherwise a sound from the case before would be counted.
        monster->SetExtraValue(c.extra);
        GetLuaObj()->SetGlobalBool("MonsSound", c.monsSound);
        SoundClearEffectPlays();
        auto r = Run(Call(135, {H(monster), I(c.kind)}, 1));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].word, c.played ? 1 : 0) << c.extra << " " << c.monsSound << " " << c.kind;
        const auto& plays = SoundRecentEffectPlays();
        // The size is asserted first, so that plays[0] is read only when there is an entry.
        ASSERT_EQ(plays.size(), c.played ? 1u : 0u) << c.extra << " " << c.monsSound << " " << c.kind;
        if (c.played) { EXPECT_EQ(plays[0].name, c.played); }
    }
    DestroyWindowLua();
}
