// The spell natives through the VM: set-up from a caster or an owner, homing, ignore lists (one
// list shared by two spells), pass through and hit any, the class checks of every spell native,
// and the missile effect of an attack over Item and Doll records.
#include <cmath>

#include "client/world/chars/char_object.h"
#include "client/world/effects/effect_object.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/client/world/script/native_tables.h"

using namespace native_test;

namespace {

// Drives the spell natives from short scripts and then reads the C++ objects directly, since
// several of these natives give no result. A test sets fields, issues its calls in one Run,
// advances the flight with Update where movement or countdowns matter, and compares target,
// position and ignore list. Both spells and the victim start at the same spot, while the caster
// stands 1000 pixels away. The last test instead fills record tables and asks which missile a
// character's equipment leads to.
std::string SpellHandle(const CSprite* o) { return I(o ? o->handle : 0); }

class SpellNatives : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        spell = Make<CMagicObject>(0x1802, 0);
        other = Make<CMagicObject>(0x1802, 0);
        caster = Make<CCharObject>(0x80000002, 1000);
        victim = Make<CCharObject>(0x80000002, 0);
        ASSERT_TRUE(spell && other && caster && victim);
    }
    template <class T>
    T* Make(ClassCode code, int x) {
        return dynamic_cast<T*>(sprites.CreateBareObject(code, 0, x << 16, 0, 0, 0));
    }
    CMagicObject* spell = nullptr;
    CMagicObject* other = nullptr;
    CCharObject* caster = nullptr;
    CCharObject* victim = nullptr;
};

}  // namespace

// Native 259 copies the caster's target and has no result. Native 264 sets the target to 0 even
// when the owner has one, and answers 1, or 0 for a stale owner. Both put the handle into
// hitValue, and a stale handle must leave the spell unchanged.
TEST_F(SpellNatives, SetUpFromCasterOrOwner) {
    struct Case {
        const char* what;
        int native;
        bool casterHasTarget;
        bool staleCaster;
        int32_t result;  // -1: no result kind
        ObjectHandle target;
        int32_t hitValue;
    };
    caster->targetHandle = victim->handle;
    const Case cases[] = {
        {"caster with a target", 259, true, false, -1, victim->handle, static_cast<int32_t>(caster->handle)},
        {"caster without a target", 259, false, false, -1, 0, static_cast<int32_t>(caster->handle)},
        {"stale caster", 259, true, true, -1, 77, 55},
        {"owner", 264, true, false, 1, 0, static_cast<int32_t>(caster->handle)},
        {"stale owner", 264, true, true, 0, 77, 55},
    };
    for (const Case& c : cases) {
        // These start values differ from what a successful call writes and are set again for each
        // case, so an untouched field can be told from a written one.
        spell->spellValue = 11, spell->hitValue = 55, spell->target = 77;
        spell->SetHitScript("old");
        caster->targetHandle = c.casterHasTarget ? victim->handle : 0;
        const std::string who = c.staleCaster ? I(0x7FFF0001) : SpellHandle(caster);
        auto r = Run(Call(c.native, {SpellHandle(spell), I(42), who, S("OnHit")}, c.result < 0 ? 0 : 1));
        if (c.result >= 0) {
            ASSERT_EQ(r.size(), 1u) << c.what;
            EXPECT_EQ(r[0].word, c.result) << c.what;
        }
        EXPECT_EQ(spell->target, c.target) << c.what;
        EXPECT_EQ(spell->hitValue, c.hitValue) << c.what;
        EXPECT_EQ(spell->spellValue, c.staleCaster ? 11 : 42) << c.what;
        EXPECT_STREQ(spell->HitScript(), c.staleCaster ? "old" : "OnHit") << c.what;
    }
}

TEST_F(SpellNatives, SpellWithoutTargetHitsOnlyWithHitAny) {
    caster->targetHandle = 0;
    // Sizes are 16.16 like positions: 8 pixels, with the victim 4 pixels away, so the two are in
    // reach of each other from the start.
    spell->size1 = victim->size1 = 8 << 16;
    victim->x = spell->x + (4 << 16);
    for (int hitAny : {0, 1}) {
        // A hit enters the victim in the ignore list, which would block another hit, so each round
        // starts with an empty list.
        spell->IgnoreList()->entries.clear();
        spell->vx = 1 << 16;
        const int32_t x0 = spell->x;
        Run(Call(259, {SpellHandle(spell), I(1), SpellHandle(caster), S("")}, 0) +
            Call(263, {SpellHandle(spell), I(hitAny)}, 1) + Call(261, {SpellHandle(spell), I(0)}, 1));
        EXPECT_EQ(spell->target, 0u);
        spell->Update();
        EXPECT_EQ(spell->IgnoreList()->Contains(victim->handle), hitAny == 1) << hitAny;
        EXPECT_EQ(spell->x, hitAny ? x0 : x0 + (1 << 16)) << "a hit without pass through steps back";
    }
    spell->IgnoreList()->entries.clear();
    const int32_t x0 = spell->x;
    // Hit any and the one-pixel vx are left over from the last round, so pass through is what
    // differs from it. The 7 is stored as 1.
    Run(Call(261, {SpellHandle(spell), I(7)}, 1));
    EXPECT_EQ(spell->passThrough, 1);
    spell->Update();
    EXPECT_EQ(spell->x, x0 + (1 << 16)) << "pass through keeps the step";
}

TEST_F(SpellNatives, SharedIgnoreListNeverHitsTheSameObjectTwice) {
    spell->size1 = other->size1 = victim->size1 = 8 << 16;
    // Native 262 gives its first spell the list of the second. It runs before the hit, and because
    // the list is shared and not copied, a victim entered later by one spell is also seen by the
    // other.
    auto r = Run(Call(262, {SpellHandle(other), SpellHandle(spell)}, 1) + Call(263, {SpellHandle(spell), I(1)}, 1) +
                 Call(263, {SpellHandle(other), I(1)}, 1) + Call(260, {SpellHandle(spell), I(4242), I(2)}, 1));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(spell->IgnoreList(), other->IgnoreList());
    EXPECT_EQ(spell->IgnoreListHolders(), 2);
    // An Update of either spell counts the shared list down, so entry 4242 loses one tick here and
    // its last one in the Update of other.
    spell->Update();
    EXPECT_TRUE(spell->IgnoreList()->Contains(victim->handle)) << "the first spell hits";
    const int32_t before = other->x;
    other->vx = 1 << 16;
    other->Update();
    EXPECT_EQ(other->x, before + (1 << 16)) << "the second spell flies on through the victim";
    EXPECT_FALSE(other->IgnoreList()->Contains(4242)) << "a countdown of 2 runs out after two ticks";
}

TEST_F(SpellNatives, IgnoreEntryCountsDownAndLeaves) {
    auto r = Run(Call(260, {SpellHandle(spell), SpellHandle(victim), I(3)}, 1));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, 1);
    std::vector<bool> present;
    for (int t = 0; t < 4; ++t) {
        // Presence is read before each Update: a countdown of 3 shows true three times, and the
        // third Update removes the entry.
        present.push_back(spell->IgnoreList()->Contains(victim->handle));
        spell->Update();
    }
    EXPECT_EQ(present, (std::vector<bool>{true, true, true, false}));
}

TEST_F(SpellNatives, HomingAndAiming) {
    // The victim is 100 pixels away along y only, which gives the heading of 90 degrees. Position
    // and target must be set before the call, because native 257 aims while it runs.
    victim->x = spell->x, victim->y = spell->y + (100 << 16);
    spell->target = victim->handle;
    Run(Call(257, {SpellHandle(spell), I(5), F("32.0"), F("2.5"), I(40)}, 0));
    EXPECT_EQ(spell->homing, 1);
    EXPECT_EQ(spell->homingBudget, 40);
    EXPECT_EQ(spell->homingCountdown, 25);
    EXPECT_FLOAT_EQ(spell->speed, 2.5f);
    // Script angles count 256 steps to a full turn: 32 * 360 / 256 = 45 degrees. The speed 2.5
    // becomes 2.5 * 65536 = 5 << 15, and at 90 degrees all of it goes into vy.
    EXPECT_FLOAT_EQ(spell->turnRate, 45.0f);
    EXPECT_FLOAT_EQ(spell->heading, 90.0f);
    EXPECT_EQ(spell->vx, 0);
    EXPECT_EQ(spell->vy, 5 << 15);

    other->target = victim->handle;
    // Native 258 takes heading and countdown as arguments, so this spell starts at 128 steps, or
    // 180 degrees, although its target lies at 90. facing keeps the angle in steps as 16.16, not
    // in degrees.
    Run(Call(258, {SpellHandle(other), I(6), F("64.0"), F("1.0"), I(9), F("128.0"), I(3)}, 0));
    EXPECT_EQ(other->homing, 1);
    EXPECT_EQ(other->homingCountdown, 9);
    EXPECT_FLOAT_EQ(other->turnRate, 90.0f);
    EXPECT_FLOAT_EQ(other->heading, 180.0f);
    EXPECT_EQ(other->facing, 128 << 16);
    EXPECT_NEAR(other->vx, -(1 << 16), 1) << "the sine table's half turn";

    CMagicObject* lost = Make<CMagicObject>(0x1802, 0);
    Run(Call(258, {SpellHandle(lost), I(6), F("64.0"), F("1.0"), I(9), F("0.0"), I(3)}, 0));
    EXPECT_EQ(lost->homing, 0) << "without a target it only flies";
    EXPECT_NEAR(lost->vx, 1 << 16, 1);
}

TEST_F(SpellNatives, OtherKindsOfObjectAnswerZeroAndStayUnchanged) {
    CSprite* plain = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
    CSprite* text = sprites.CreateTextObject(0, 0, 0, "t", 0, 0, 0, 0);
    CSprite* number = sprites.CreateHPSprite(0, 0, 0, 0);
    CSprite* effect = sprites.CreateBareObject(0x802, 0, 0, 0, 0, 0);
    ASSERT_TRUE(plain && text && number && effect);
    for (CSprite* o : {plain, text, number, effect, static_cast<CSprite*>(caster)}) {
        // The speed passed below is not 0, so a native that mistook the object for a spell would
        // show up in vx.
        const int32_t x = o->x, vx = o->vx, facing = o->facing;
        const std::string h = SpellHandle(o);
        // Three of the nine calls have no result, which leaves six reports. Native 262 gets the
        // wrong object once on each side, and the holder count of 1 after the loop shows that the
        // spell's list was not shared.
        auto r = Run(Call(257, {h, I(1), F("8.0"), F("3.0"), I(9)}, 0) +
                     Call(258, {h, I(1), F("8.0"), F("3.0"), I(9), F("64.0"), I(0)}, 0) +
                     Call(259, {h, I(1), SpellHandle(caster), S("x")}, 0) + Call(260, {h, I(5), I(1)}, 1) +
                     Call(261, {h, I(1)}, 1) + Call(262, {h, SpellHandle(spell)}, 1) +
                     Call(262, {SpellHandle(spell), h}, 1) + Call(263, {h, I(1)}, 1) +
                     Call(264, {h, I(1), SpellHandle(caster), S("x")}, 1));
        ASSERT_EQ(r.size(), 6u);
        for (const Reported& v : r) EXPECT_EQ(v.word, 0) << o->classCode;
        EXPECT_EQ(o->x, x);
        EXPECT_EQ(o->vx, vx);
        EXPECT_EQ(o->facing, facing);
    }
    EXPECT_EQ(spell->IgnoreListHolders(), 1);
}

TEST_F(SpellNatives, ShootEffectAndHeightOfAttacks) {
    NativeTables tables;
    tables.Doll(1, 0x2000);
    tables.Doll(2, 0x4 | 0x8, 0, 1);
    tables.Doll(3, 0x4 | 0x8, 1, 1);
    tables.Doll(4, 0);
    // The third argument is the missile value that the rows expect, the fourth the Doll record
    // whose flags decide whether the piece may supply it. Item 300 points to Doll 1 with 0x2000
    // and gives 901; item 301 points to Doll 4 without flags and is passed over.
    tables.Item(100, 30, 701, 1);  // costume with its own shot
    tables.Item(101, 30, 0, 1);    // the same without a value
    tables.Item(102, 31, 702, 2);  // off-hand costume weapon
    tables.Item(103, 31, 703, 3);  // two-handed costume weapon
    tables.Item(104, 32, 704, 4);  // slot-245 costume
    tables.Item(200, 15, 801);
    tables.Item(201, 13, 802);
    tables.Item(202, 9, 803);
    tables.Item(203, 10, 804);
    tables.Item(204, 11, 805);
    tables.Item(300, 46, 901, 1);
    tables.Item(301, 46, 902, 4);
    tables.Npc(6270).shoot = 61;
    tables.Npc(17).shoot = 62;

    CCharObject* own = Make<CCharObject>(0x1102, 0);
    CCharObject* player = Make<CCharObject>(0x80000102, 0);
    CCharObject* npc = Make<CCharObject>(0x80000202, 0);
    CCharObject* made = Make<CCharObject>(0x102, 0);
    ASSERT_TRUE(own && player && npc && made);
    struct Case {
        const char* what;
        CCharObject* who;
        std::vector<std::pair<int, int>> items;  // slot, item id
        uint32_t flags;
        int32_t npcId;
        int32_t expected;
    };
    // The own character tries costume slots 243 to 245, then weapon slot 3. Another player tries
    // slot 2, then 13, and goes to slot 3 when 13 holds type 15. State bits override the item's
    // value: type 13 with bit 0 gives 50074, types 9 and 10 with 0x40000 give 320. Npc 6270 uses
    // its weapon first, other npcs go straight to their Npc record.
    const std::vector<Case> cases = {
        {"own: costume with a shot", own, {{243, 100}, {3, 204}}, 0, 0, 701},
        {"own: costume shot of 0 falls through", own, {{243, 101}, {3, 204}}, 0, 0, 805},
        {"own: off-hand costume weapon", own, {{244, 102}, {3, 204}}, 0, 0, 702},
        {"own: two-handed costume weapon needs a type-15 weapon", own, {{244, 103}, {3, 204}}, 0, 0, 805},
        {"own: costume weapon with a type-15 weapon", own, {{244, 103}, {3, 200}}, 0, 0, 703},
        {"own: slot 245 with a type-15 weapon", own, {{245, 104}, {3, 200}}, 0, 0, 704},
        {"own: slot 245 with another weapon", own, {{245, 104}, {3, 204}}, 0, 0, 805},
        {"own: costume without weapon", own, {{245, 104}}, 0, 0, 0},
        {"own: no weapon", own, {}, 0x40001, 0, 0},
        {"own: type 13 with bit 0", own, {{3, 201}}, 0x1, 0, 50074},
        {"own: type 13 without bit 0", own, {{3, 201}}, 0x40000, 0, 802},
        {"own: type 9 with bit 0x40000", own, {{3, 202}}, 0x40000, 0, 320},
        {"own: type 10 with bit 0x40000", own, {{3, 203}}, 0x40000, 0, 320},
        {"own: type 10 without", own, {{3, 203}}, 0x1, 0, 804},
        {"player: slot 2 of type 46 with a shot", player, {{2, 300}, {13, 201}}, 0x1, 0, 901},
        {"player: slot 2 without the Doll bit", player, {{2, 301}, {13, 201}}, 0x1, 0, 50074},
        {"player: slot 13 of type 15 with a weapon", player, {{13, 200}, {3, 204}}, 0, 0, 805},
        {"player: slot 13 of type 15 without a weapon", player, {{13, 200}}, 0, 0, 0},
        {"player: slot 13 of type 9 with bit 0x40000", player, {{13, 202}}, 0x40000, 0, 320},
        {"player: slot 13 of type 13 without bit 0", player, {{13, 201}}, 0x40000, 0, 0},
        {"player: nothing", player, {}, 0x40001, 0, 0},
        {"npc 6270 with a shooter", npc, {{13, 200}, {3, 204}}, 0, 6270, 805},
        {"npc 6270 without a weapon", npc, {{13, 200}}, 0, 6270, 61},
        {"other npc", npc, {{13, 200}, {3, 204}}, 0, 17, 62},
        {"npc without a record", npc, {}, 0, 18, 0},
        {"character the client made", made, {{3, 204}}, 0, 17, 0},
    };
    for (const Case& c : cases) {
        // Cases reuse the same characters, so the previous case's items must go first; the flags
        // and the Npc id are overwritten below for the same reason.
        c.who->items.Reset(700);
        for (auto [slot, id] : c.items) ASSERT_TRUE(PutItem(c.who, slot, id)) << c.what;
        c.who->stateWord2 = c.flags;
        c.who->tableId = c.npcId;
        auto r = Run(Call(273, {SpellHandle(c.who)}, 1));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].word, c.expected) << c.what;
    }
    // Record 18 may be filled only now, because a case above relies on Npc id 18 having no record.
    tables.Npc(18).shoot_height = 77;
    npc->tableId = 18;
    // Both values are 17, whose record has no height set here, so the 77 shows that the native
    // reads tableId.
    npc->SetValue(17), npc->SetExtraValue(17);
    auto heights = Run(Call(274, {SpellHandle(npc)}, 1) + Call(274, {SpellHandle(player)}, 1) + Call(274, {SpellHandle(made)}, 1));
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[0].word, 77) << "the Npc record of the character's Npc id";
    EXPECT_EQ(heights[1].word, 50);
    EXPECT_EQ(heights[2].word, 0);
    for (CSprite* o : {static_cast<CSprite*>(spell), sprites.CreateBareObject(0, 0, 0, 0, 0, 0)}) {
        auto r = Run(Call(273, {SpellHandle(o)}, 1));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].word, 0);
    }
}
