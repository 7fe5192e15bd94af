// The combat messages through the stage proc's dispatch, with the local server's encoder making
// them: actions (10) and damage (11) for the own character, a monster and another player, the
// floating numbers with their flag words and scripts, the hit sounds, the attacker list, the
// throttle's five numbers a cell, the numbered effect scripts of 17, 32, 309 and 385 with the
// SkillEffect option, deaths, the action kinds over the four object classes, the dressed NPC's
// attack by what it wears, the hit and busy markers, the cloning effect and the repeating magic.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/engine/script/script_test_support.h"
#include "tests/support/test_support.h"

#include <json/json.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace combat_test {

const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 69\nProcess = 2\n"
    "[OBJECT]\nSequence = 7001\nProcess = 0x80000204\nFlags = 0x200000\n"
    "[OBJECT]\nSequence = 7002\nProcess = 0x80000804\nFlags = 0x200000\n"
    "[OBJECT]\nSequence = 7003\nProcess = 0x80000202\n";

constexpr uint32_t kOwnId = 20001, kOtherId = 30001, kSlimeId = 11001, kAbsentId = 77777;
constexpr uint32_t kRockId = 40001, kHouseId = 40002;

const char* kTexts = R"(<root>
  <string id="991" text="slain by %s"/><string id="336" text="you died"/>
  <string id="992" text="pet slain by %s"/><string id="604" text="pet died"/>
</root>)";

// Every script the handlers may start waits, so that a test sees which run, and with which owner.
const char* kScripts =
    "func FlyHP 4\n PUSHI 100000\n WAIT\n RET 4\n"
    "func FlyCriticalHP 4\n PUSHI 100000\n WAIT\n RET 4\n"
    "func FlyHealHP 4\n PUSHI 100000\n WAIT\n RET 4\n"
    "func FlyAttribHP 4\n PUSHI 100000\n WAIT\n RET 4\n"
    "func Magic070_Collide 1\n PUSHI 100000\n WAIT\n RET 1\n"
    "func cast005 5\n PUSHI 100000\n WAIT\n RET 5\n"
    "func magic005 4\n PUSHI 100000\n WAIT\n RET 4\n"
    "func magic007 6\n PUSHI 100000\n WAIT\n RET 6\n"
    "func effect001 2\n PUSHI 100000\n WAIT\n RET 2\n"
    "func effect033 2\n PUSHI 100000\n WAIT\n RET 2\n"
    // The cloning effect hands its variant (the second argument) to native 1.
    "func effect_CloningAttack 2\n PUSHL -2\n CALLN 1, 1, 0\n PUSHI 100000\n WAIT\n RET 2\n"
    // The motions of emotes 3 and 65 (table entries 3 and 65), started by their ids.
    "func emote3 1 515\n PUSHI 100000\n WAIT\n RET 1\n"
    "func emote65 1 577\n PUSHI 100000\n WAIT\n RET 1\n";

std::string Json(std::initializer_list<std::pair<const char*, int64_t>> fields) {
    std::string out = "{";
    for (const auto& [name, value] : fields) out += (out.size() > 1 ? ", \"" : "\"") + std::string(name) + "\": " + std::to_string(value);
    return out + "}";
}

class CombatWorld {
public:
    CombatWorld() : clock_(1000000) {
        SetClockSource(&clock_);
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", kTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        L_ = GetLuaObj()->state();
        ScriptInit();
        ScriptResetNatives();
        const std::string bytes = script_test::Assemble(kScripts);
        EXPECT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "combat.so", -1), 0);
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true);
        if (own) sprites.mainPlayer = own->handle;
        h.Receive(stage_test::PlayerAppear(kOtherId, "Wren"));
        h.Receive(stage_test::NpcAppear(kSlimeId, 5101));
        // A static object (class 0x80000204) and a house object, both pickable.
        h.stage().GetOrCreateObject(kRockId, 7001);
        h.stage().GetOrCreateObject(kHouseId, 7002);
        SoundClearEffectPlays();
        stage_test::SeamCalls().clear();
    }
    ~CombatWorld() {
        ScriptStopAll();
        ScriptUnloadAll();
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetClockSource(nullptr);
    }
    bool Ready() { return Char(kOwnId) && Char(kOtherId) && Char(kSlimeId); }
    CCharObject* Char(uint32_t serverId) { return dynamic_cast<CCharObject*>(Object(serverId)); }
    CSprite* Object(uint32_t serverId) { return sprites.GetObject(sprites.FindHandleByServerId(serverId)); }
    // The recorded window-side calls, "name(arg, arg)" each, and forgets them.
    std::vector<std::string> TakeSeamCalls() {
        std::vector<std::string> out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) {
            std::string line = c.name + "(";
            for (size_t k = 0; k < c.args.size(); ++k) line += (k ? ", " : "") + c.args[k];
            out.push_back(line + ")");
        }
        stage_test::SeamCalls().clear();
        return out;
    }
    void Send(int id, const std::string& json) { h.Receive(stage_test::EncodeServerMessage(id, json)); }
    // The floating numbers on an object: "value/flag word" each.
    std::vector<std::string> Numbers(uint32_t serverId) {
        std::vector<std::string> out;
        for (const CSprite::Child& c : Object(serverId)->children)
            if (auto* n = dynamic_cast<CHPSprite*>(sprites.GetObject(c.handle)))
                out.push_back(std::to_string(n->value) + "/" + std::to_string(uint32_t(n->style)));
        return out;
    }
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (const SoundEffectPlay& p : SoundRecentEffectPlays()) out.push_back(p.name + "@" + std::to_string(p.volume));
        SoundClearEffectPlays();
        return out;
    }
    int Running(const char* name, const CSprite* owner) {
        return ScriptIsFunctionRunning(name, reinterpret_cast<void*>(static_cast<uintptr_t>(owner->handle)));
    }
    void SetOption(const char* name, int value) {
        lua_pushinteger(L_, value);
        lua_setglobal(L_, name);
    }

    ManualClock clock_;
    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    lua_State* L_ = nullptr;
};

TEST(Combat, AttackSpeedLevelsByDuration) {
    struct Case {
        int ms, level;
    };
    for (const Case c : {Case{1000, 15}, {5000, 15}, {999, 14}, {933, 14}, {500, 7}, {466, 7}, {465, 6}, {66, 1},
                         {65, 1}, {0, 1}, {-5, 1}})
        EXPECT_EQ(AttackSpeedLevel(c.ms), c.level) << c.ms;
}

// Message 10: an attack on the own character turns the attacker to it, shows it in the target
// window and remembers it (each attacker once); an actor out of view that hits the own
// character is asked about once; a hurt and a death set the action state.
TEST(Combat, ActionsAnimateRememberAttackersAndAskAboutUnseenOnes) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    CombatWorld w;
    ASSERT_TRUE(w.Ready());
    CCharObject* slime = w.Char(kSlimeId);
    CCharObject* own = w.Char(kOwnId);
    stage_test::RequestCapture capture;
    // Kind 3 halves the duration: 1000 ms is level 7.
    w.Send(10, Json({{"server_id", kSlimeId}, {"other_id", kOwnId}, {"kind", 3}, {"duration", 1000}}));
    EXPECT_EQ(slime->specialPose, 3);
    EXPECT_EQ(slime->attackDelay, 7);
    EXPECT_EQ(slime->targetHandle, own->handle);
    w.Send(10, Json({{"server_id", kSlimeId}, {"other_id", kOwnId}, {"kind", 1}, {"duration", 933}}));
    EXPECT_EQ(slime->attackDelay, 14);
    w.Send(10, Json({{"server_id", kOtherId}, {"other_id", kSlimeId}, {"kind", 1}, {"duration", 600}}));
    EXPECT_EQ(stage_test::SeamCallsOf("UpdateNpcInfoWnd"),
              (std::vector<stage_test::SeamCall>{{"UpdateNpcInfoWnd", {std::to_string(slime->handle)}},
                                                 {"UpdateNpcInfoWnd", {std::to_string(slime->handle)}}}));
    // The slime attacked twice and is remembered once; the other player hit the slime only.
    EXPECT_EQ(w.h.stage().Objects().PopLiveTarget(), slime->handle);
    EXPECT_EQ(w.h.stage().Objects().PopLiveTarget(), 0u);
    // Out of view: asked about once however often it hits.
    w.Send(10, Json({{"server_id", kAbsentId}, {"other_id", kOwnId}, {"kind", 1}, {"duration", 600}}));
    w.Send(10, Json({{"server_id", kAbsentId}, {"other_id", kOwnId}, {"kind", 1}, {"duration", 600}}));
    w.Send(10, Json({{"server_id", kAbsentId}, {"other_id", kSlimeId}, {"kind", 1}, {"duration", 600}}));
    int asked = 0;
    for (const auto& f : capture.frames())
        if (f.size() >= 8 && f[2] == 79 && f[3] == 0) ++asked;
    EXPECT_EQ(asked, 1);
    // Hurt, then dead; then back to normal.
    w.Send(10, Json({{"server_id", kSlimeId}, {"other_id", kOwnId}, {"kind", 6}, {"duration", 300}}));
    EXPECT_EQ(slime->specialPose, 6);
    w.Send(10, Json({{"server_id", kSlimeId}, {"other_id", kOwnId}, {"kind", 7}}));
    EXPECT_EQ(slime->specialPose, 7);
    EXPECT_EQ(slime->targetHandle, 0u);
    w.Send(10, Json({{"server_id", kSlimeId}, {"kind", 0}}));
    EXPECT_EQ(slime->specialPose, 0);
}

// Message 10, kinds 0 to 11 over the own character, another player, a static object and a house
// object: the action state, the target, the hit marker on the other object, the window side's
// calls (with the handles named) and the windows attached in head slot 4. A static object plays
// its death and stops being pickable whatever the kind; a house object ignores the message.
TEST(Combat, ActionKindsOverTheFourObjectClasses) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        uint32_t actor, other;
        int kind;
        int pose;  // the action state after it (-1: not a character)
        bool targets, marks;
        std::vector<std::string> calls;  // "own", "other", "slime" stand for the handles
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {kOwnId, kSlimeId, 0, 0, false, false, {"HideGatherWnd()", "CloseSaleTradeWnd()", "HideMakeWnd()"}},
        {kOtherId, kOwnId, 0, 0, false, false, none},
        {kOwnId, kSlimeId, 1, 1, true, true, none},
        {kOtherId, kOwnId, 1, 1, true, true, {"UpdateNpcInfoWnd(other)"}},
        // The own character here is drawn as one shape (no paper doll): one attack motion. The
        // other player wears its doll.
        {kOwnId, kSlimeId, 2, 1, true, true, none},
        {kOtherId, kOwnId, 3, 3, true, true, {"UpdateNpcInfoWnd(other)"}},
        {kOwnId, kSlimeId, 4, 1, true, true, none},
        {kOtherId, kOwnId, 4, 4, true, true, {"UpdateNpcInfoWnd(other)"}},
        {kOwnId, kSlimeId, 5, 5, false, false, none},
        {kOtherId, kOwnId, 6, 6, false, false, none},
        // A death rebuilds a player's look (its crown plate again).
        {kOwnId, kSlimeId, 7, 7, false, false, {"AttachOwnCrownPlate(own)", "AddSystemMessage(slain by , 7, 0, null)"}},
        {kOtherId, kOwnId, 7, 7, false, false, {"AttachCrownPlate(other)"}},
        {kOwnId, kSlimeId, 8, 8, false, false, none},
        {kOwnId, kSlimeId, 9, 9, false, false, none},
        {kOtherId, kOwnId, 9, 9, false, false, none},
        {kOtherId, kOwnId, 10, 10, false, false, {"AttachTitleWndToObject(other, 2, )"}},
        {kOwnId, kSlimeId, 11, 11, false, false, none},
        {kRockId, kOwnId, 1, -1, false, false, none},
        {kRockId, kOwnId, 11, -1, false, false, none},
        {kHouseId, kOwnId, 1, -1, false, false, none},
    };
    for (const Case& c : cases) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        CSprite* actor = w.Object(c.actor);
        CSprite* other = w.Object(c.other);
        ASSERT_TRUE(actor && other);
        const std::string name = "kind " + std::to_string(c.kind) + " by " + std::to_string(c.actor);
        // A window in head slot 4 of the actor (a stall title or a trade window).
        w.h.stage().AttachWndToObject(4, actor->handle, 0x4444, 0, 0, -1, 0, false);
        const bool pickable = (actor->listMask & kRoomList4) != 0;
        w.TakeSeamCalls();
        w.Send(10, Json({{"server_id", c.actor}, {"other_id", c.other}, {"kind", c.kind}, {"sub_kind", 2}, {"duration", 600}}));
        std::vector<std::string> calls;
        for (std::string call : w.TakeSeamCalls()) {
            for (const auto& [word, id] : {std::pair<const char*, uint32_t>{"own", kOwnId}, {"other", kOtherId}, {"slime", kSlimeId}})
                for (size_t at; (at = call.find(std::to_string(w.Object(id)->handle))) != std::string::npos;)
                    call.replace(at, std::to_string(w.Object(id)->handle).size(), word);
            calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls) << name;
        if (CCharObject* ch = actor->AsCharObject()) {
            EXPECT_EQ(int(ch->specialPose), c.pose) << name;
            EXPECT_EQ(ch->targetHandle, c.targets ? other->handle : 0u) << name;
        } else {
            EXPECT_EQ(c.pose, -1) << name;
        }
        EXPECT_EQ(w.h.stage().Combat().IsHitMarked(other->handle), c.marks) << name;
        // Back to normal closes a character's slot-4 window; a static object leaves the pickable
        // list; a house object keeps everything.
        const bool closes = c.kind == 0;
        EXPECT_EQ(w.h.stage().GetObjectAttachedWnd(4, actor->handle), closes ? 0u : 0x4444u) << name;
        EXPECT_TRUE(pickable || c.actor != kRockId);
        EXPECT_EQ((actor->listMask & kRoomList4) != 0, pickable && c.actor != kRockId) << name;
    }
}

// NPC 6270, dressed as a player, attacks with the motion of what it wears (kind 3 halves the
// duration: a level of 7 for 1,000 ms instead of 15); the dressed NPCs 6269 and 6270 dim when
// they die (half tint toward black), other NPCs do not.
TEST(Combat, TheDressedNpcAttacksByWhatItWearsAndDimsWhenItDies) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    TableFixture<ItemDefine> itemRecords(kItemTable);
    for (uint32_t type : {2u, 9u, 11u, 12u, 13u, 14u, 15u, 16u, 63u}) itemRecords.Add(int(100 + type)).type = type;
    struct Case {
        int slot3, slot4;  // item types (0: empty)
        int kind;
    };
    for (const Case c : {Case{0, 0, 1}, {9, 0, 1}, {63, 0, 1}, {13, 0, 2}, {14, 0, 2}, {15, 0, 4}, {16, 0, 4},
                         {2, 0, 1}, {13, 12, 3}, {0, 9, 3}, {15, 63, 3}, {15, 13, 4}, {0, 16, 1}}) {
        CCharObject npc;
        npc.items.Reset(15);
        if (c.slot3) ASSERT_TRUE(npc.SetItemSlot(3, 100 + c.slot3));
        if (c.slot4) ASSERT_TRUE(npc.SetItemSlot(4, 100 + c.slot4));
        EXPECT_EQ(AttackKindByWeapon(npc), c.kind) << c.slot3 << " " << c.slot4;
    }
    struct Dressed {
        int npcId;
        int level;
        bool dims;
    };
    for (const Dressed d : {Dressed{6270, 7, true}, {6269, 15, true}, {0, 15, false}}) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        // An NPC (class 0x80000202) as the server places one.
        constexpr uint32_t kNpcId = 11002;
        w.h.Receive(stage_test::NpcAppear(kNpcId, 7003));
        CCharObject* npc = w.Char(kNpcId);
        ASSERT_NE(npc, nullptr);
        ASSERT_TRUE(npc->IsKindOf(0x80000202));
        npc->tableId = d.npcId;
        npc->items.Reset(15);
        ASSERT_TRUE(npc->SetItemSlot(4, 111));
        npc->tintColour = 0x1234;
        w.Send(10, Json({{"server_id", kNpcId}, {"other_id", kOwnId}, {"kind", 1}, {"duration", 1000}}));
        EXPECT_EQ(npc->attackDelay, d.level) << d.npcId;
        w.Send(10, Json({{"server_id", kNpcId}, {"other_id", kOwnId}, {"kind", 7}}));
        EXPECT_EQ((npc->spriteFlags & 0x20) != 0, d.dims) << d.npcId;
        EXPECT_EQ(npc->tintColour, d.dims ? 0 : 0x1234) << d.npcId;
    }
}

// A skill: its caster is busy from the cast until the skill takes effect, and its target is
// marked as hit for 300 ticks (5 seconds). The own character's magic that repeats by itself
// (record flags 1 and 2, repeat 1) queues the next attack on the target when nothing else waits.
// A caster with display flag 0x80 casting a magic of record flag 1 plays the cloning effect,
// whose variant is that of its first state whose magic record's effect is 2005, 2015 or 2025.
TEST(Combat, SkillsTakingEffectMarkTheTargetCloneAndRepeat) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    TableFixture<MagicDefine> magics(kMagicTable);
    auto magic = [&](int id, uint32_t flag, int repeat, int effect) {
        MagicDefine& m = magics.Add(id);
        m.flag = flag, m.repeat = repeat, m.effect = effect;
    };
    magic(501, 3, 1, 0);  // repeats by itself
    magic(502, 1, 1, 0);  // clones, does not repeat
    magic(503, 3, 2, 0);
    magic(504, 2, 1, 0);
    magic(601, 0, 0, 2015);
    magic(602, 0, 0, 2005);
    magic(603, 0, 0, 77);
    magic(604, 0, 0, 2025);
    for (const auto& [id, repeats] : {std::pair{501, true}, {502, false}, {503, false}, {504, false}, {999, false}})
        EXPECT_EQ(IsAutoRepeatMagic(id), repeats) << id;

    auto cast = [](CombatWorld& w, uint32_t caster, int effect, int magicId) {
        w.Send(17, Json({{"effect", effect}, {"caster_id", caster}, {"target_id", kSlimeId}, {"cell_x", 3},
                         {"cell_y", 3}, {"cast_time", 500}, {"pose", 1}, {"magic_id", magicId}}));
    };
    {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        auto* own = dynamic_cast<CPlayerObject*>(w.Char(kOwnId));
        ASSERT_NE(own, nullptr);
        const ObjectHandle slime = w.Char(kSlimeId)->handle;
        CombatArea& combat = w.h.stage().Combat();
        cast(w, kOwnId, 0x0005, 501);
        EXPECT_TRUE(combat.IsBusy(own->handle));
        EXPECT_FALSE(combat.IsHitMarked(slime));
        EXPECT_EQ(own->current.kind, 0);
        own->stunCounter = 0;  // the cast motion is over
        cast(w, kOwnId, 0x8005, 501);
        EXPECT_FALSE(combat.IsBusy(own->handle));
        EXPECT_EQ(own->current.kind, 1) << "the next attack on the target";
        EXPECT_EQ(uint32_t(own->current.target), slime);
        w.clock_.Advance(4999);
        EXPECT_TRUE(combat.IsHitMarked(slime));
        w.clock_.Advance(1);
        EXPECT_FALSE(combat.IsHitMarked(slime));
        // Another action waits: it stays. A magic that does not repeat queues nothing.
        own->current.kind = 3;
        cast(w, kOwnId, 0x8005, 501);
        EXPECT_EQ(own->current.kind, 3);
        own->current = PlayerAction{};
        for (int id : {502, 503, 504}) cast(w, kOwnId, 0x8005, id);
        EXPECT_EQ(own->current.kind, 0);
        // Another player's repeating magic is not the own character's business.
        cast(w, kOtherId, 0x8005, 501);
        EXPECT_EQ(own->current.kind, 0);
        // Getting up clears the busy marker too.
        cast(w, kOwnId, 0x0005, 501);
        w.Send(10, Json({{"server_id", kOwnId}, {"kind", 0}}));
        EXPECT_FALSE(combat.IsBusy(own->handle));
    }
    struct Clone {
        uint32_t display;
        int magicId;
        std::vector<int> states;
        int variant;  // -1: no cloning effect
    };
    const Clone clones[] = {
        {0x80, 502, {}, 0},           {0x80, 502, {603}, 0},       {0x80, 502, {601, 602}, 2},
        {0x80, 503, {602, 603}, 1},   {0x80, 502, {603, 604}, 3},  {0x80, 504, {601}, -1},
        {0x00, 502, {601}, -1},       {0x80, 999, {601}, -1},
    };
    for (const Clone& c : clones) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        static std::vector<int> variants;
        variants.clear();
        ScriptRegisterNative(1, [](ScriptNativeCall& call) { variants.push_back(call.Int(0)); });
        CCharObject* other = w.Char(kOtherId);
        other->stateWord2 = c.display;
        for (int state : c.states) other->stateMap[state] = 0;
        cast(w, kOtherId, 0x8005, c.magicId);
        ScriptTickAll();
        EXPECT_EQ(w.Running("effect_CloningAttack", other), c.variant >= 0 ? 1 : 0) << c.magicId;
        EXPECT_EQ(variants, c.variant >= 0 ? std::vector<int>{c.variant} : std::vector<int>{}) << c.magicId;
        EXPECT_EQ(w.Running("magic005", other), 1) << "the magic's own script as well";
    }
}

// Message 11 by kind: the number's value and flag word, its script and the sound.
TEST(Combat, DamageKindsMakeTheirNumbersScriptsAndSounds) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        uint32_t target;
        int kind;
        uint32_t amount;
        std::vector<std::string> numbers;
        const char* script;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {kSlimeId, 0, 9, {"0/2147483648"}, "FlyHP", {"miss.wav@100"}},
        {kSlimeId, 1, 12, {"12/0"}, "FlyHP", {"hit.wav@100"}},
        {kOwnId, 1, 12, {"12/1"}, "FlyHP", {"hit.wav@100"}},
        {kSlimeId, 2, 31, {"31/1073741825"}, "FlyCriticalHP", {"hit.wav@100"}},
        {kOwnId, 3, 20, {"20/0"}, "FlyHealHP", {}},
        {kOtherId, 4, 20, {"20/0"}, "FlyHealHP", {}},
        {kSlimeId, 5, 7, {"7/0"}, "FlyAttribHP", {}},
        {kOwnId, 6, 7, {"7/0"}, "FlyAttribHP", {}},
        {kOtherId, 7, 7, {"7/0"}, "FlyAttribHP", {}},
        {kSlimeId, 8, 7, {"7/0"}, "FlyAttribHP", {}},
        {kSlimeId, 9, 7, {"7/0"}, "FlyAttribHP", {}},
        // A static object and a house object in view show numbers too.
        {kRockId, 1, 4, {"4/0"}, "FlyHP", {"hit.wav@100"}},
        {kHouseId, 2, 5, {"5/1073741825"}, "FlyCriticalHP", {"hit.wav@100"}},
        {kRockId, 3, 5, {"5/0"}, "FlyHealHP", {}},
        // An amount beyond the signed range shows the largest.
        {kSlimeId, 1, 0xFFFFFFFF, {"2147483647/0"}, "FlyHP", {"hit.wav@100"}},
        // Unknown kinds make nothing.
        {kSlimeId, 10, 5, {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        w.Send(11, Json({{"server_id", c.target}, {"kind", c.kind}, {"amount", c.amount}}));
        EXPECT_EQ(w.Numbers(c.target), c.numbers) << "kind " << c.kind << " on " << c.target;
        EXPECT_EQ(w.Sounds(), c.sounds) << "kind " << c.kind;
        if (c.script) {
            ASSERT_EQ(w.Object(c.target)->children.size(), 1u);
            const CSprite* number = w.sprites.GetObject(w.Object(c.target)->children[0].handle);
            EXPECT_EQ(w.Running(c.script, number), 1) << c.script;
        }
        if (c.kind == 5) EXPECT_EQ(w.Running("Magic070_Collide", w.Object(c.target)), 1);
    }
    // A character drawn translucent (display flag 0x40 of its second state word) shows no miss
    // and no heal number; its hits show, and a miss still sounds.
    CombatWorld w;
    ASSERT_TRUE(w.Ready());
    w.Char(kSlimeId)->stateWord2 = 0x40;
    w.Char(kSlimeId)->spriteFlags &= ~0x40u;
    for (int kind : {0, 3, 4, 1}) w.Send(11, Json({{"server_id", kSlimeId}, {"kind", kind}, {"amount", 6}}));
    EXPECT_EQ(w.Numbers(kSlimeId), (std::vector<std::string>{"6/0"}));
    EXPECT_EQ(w.Sounds(), (std::vector<std::string>{"miss.wav@100", "hit.wav@100"}));
    // The sprite's own tint flag (0x40 of the sprite flags) hides nothing.
    w.Char(kOtherId)->spriteFlags |= 0x40;
    w.Send(11, Json({{"server_id", kOtherId}, {"kind", 0}}));
    EXPECT_EQ(w.Numbers(kOtherId), (std::vector<std::string>{"0/2147483648"}));
}

// While the throttle is active, a cell holds at most five numbers of other objects' hits and
// sounds of other objects come three at once; the own character's always show and sound.
TEST(Combat, TheThrottleLimitsOthersNumbersAndSoundsButNeverTheOwn) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    CombatWorld w;
    ASSERT_TRUE(w.Ready());
    static int running = 0;
    w.h.stage().Combat().SetInstanceCounter([] { return running; });
    // Hits 150 ms apart (past the cell's 100 ms interval) while 1,500 instances run: five live
    // numbers on the slime's cell, then none; its sounds three at once, then one every 84 ms.
    running = CEffectThrottle::kActiveAt;
    for (int k = 0; k < 8; ++k) {
        w.Send(11, Json({{"server_id", kSlimeId}, {"kind", 1}, {"amount", 10 + k}}));
        w.clock_.Advance(150);
    }
    EXPECT_TRUE(w.h.stage().Combat().throttle().IsHighLoad());
    EXPECT_EQ(w.Numbers(kSlimeId), (std::vector<std::string>{"10/0", "11/0", "12/0", "13/0", "14/0"}));
    EXPECT_EQ(w.Sounds().size(), 8u) << "12 a second refill faster than one every 150 ms";
    // The own character's numbers and sounds are never held back, at one instant too.
    for (int k = 0; k < 8; ++k) w.Send(11, Json({{"server_id", kOwnId}, {"kind", 1}, {"amount", 10 + k}}));
    EXPECT_EQ(w.Numbers(kOwnId).size(), 8u);
    EXPECT_EQ(w.Sounds().size(), 8u);
    // Other objects' sounds at one instant: three, the burst.
    for (int k = 0; k < 8; ++k) w.Send(11, Json({{"server_id", kOtherId}, {"kind", 0}}));
    EXPECT_EQ(w.Sounds().size(), 3u);
    // Below 800 instances the next sample turns it off (the full cell is checked before the
    // hit's throttle question samples, so that hit's number stays away); the cell takes
    // numbers again.
    running = 799;
    w.clock_.Advance(250);
    w.Send(11, Json({{"server_id", kSlimeId}, {"kind", 1}, {"amount", 98}}));
    EXPECT_FALSE(w.h.stage().Combat().throttle().IsHighLoad());
    w.Send(11, Json({{"server_id", kSlimeId}, {"kind", 1}, {"amount", 99}}));
    EXPECT_EQ(w.Numbers(kSlimeId).size(), 6u);
    EXPECT_EQ(w.Numbers(kSlimeId).back(), "99/0");
    // A map change resets the throttle and forgets the cells.
    running = CEffectThrottle::kActiveAt;
    w.clock_.Advance(250);
    w.Send(11, Json({{"server_id", kSlimeId}, {"kind", 1}, {"amount", 1}}));
    EXPECT_TRUE(w.h.stage().Combat().throttle().IsHighLoad());
    w.h.stage().Combat().Reset();
    EXPECT_FALSE(w.h.stage().Combat().throttle().IsHighLoad());
}

// Skill casts and effects start the program's numbered scripts; SkillEffect 1 shows only the
// own character's; cells far outside the map are clamped; effect intervals of kinds 1 and 2.
TEST(Combat, SkillAndEffectScriptsByNumberAndOption) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    CombatWorld w;
    ASSERT_TRUE(w.Ready());
    CCharObject* own = w.Char(kOwnId);
    CCharObject* other = w.Char(kOtherId);
    auto cast = [&](uint32_t caster, int effect, int64_t cell) {
        w.Send(17, Json({{"effect", effect}, {"caster_id", caster}, {"target_id", kSlimeId}, {"cell_x", cell},
                         {"cell_y", cell}, {"cast_time", 500}, {"pose", 1}, {"magic_id", 5}}));
    };
    cast(kOwnId, 0x0005, 3);
    EXPECT_EQ(w.Running("cast005", own), 1);
    EXPECT_EQ(w.Running("magic005", own), 0);
    cast(kOwnId, 0x8005, 0xFFFFFFFF);
    EXPECT_EQ(w.Running("magic005", own), 1);
    w.SetOption("SkillEffect", 1);
    cast(kOtherId, 0x8005, 0);
    EXPECT_EQ(w.Running("magic005", other), 0);
    const int before = ScriptGetInstanceCount();
    cast(kOwnId, 0x8005, 0);
    EXPECT_EQ(ScriptGetInstanceCount(), before + 1);
    w.SetOption("SkillEffect", 2);
    w.Send(385, Json({{"caster_id", kOwnId}, {"effect", 7}, {"target_id", kSlimeId}}));
    EXPECT_EQ(w.Running("magic007", own), 0);
    w.SetOption("SkillEffect", 0);
    w.Send(385, Json({{"caster_id", kOtherId}, {"effect", 7}, {"target_id", kSlimeId}}));
    EXPECT_EQ(w.Running("magic007", other), 1);

    w.Send(309, Json({{"server_id", kOwnId}, {"effect", 33}, {"x", 1}, {"y", 2}}));
    EXPECT_EQ(w.Running("effect033", own), 1);
    EXPECT_EQ(w.Sounds(), (std::vector<std::string>{"effect032@100"}));

    // Kind 1 effects: four seconds apart the second is refused, six seconds apart it passes.
    const int first = ScriptGetInstanceCount();
    w.Send(32, Json({{"server_id", kOwnId}, {"effect", 1}}));
    w.clock_.Advance(4000);
    w.Send(32, Json({{"server_id", kOwnId}, {"effect", 1}}));
    EXPECT_EQ(ScriptGetInstanceCount(), first + 1);
    w.clock_.Advance(2000);
    w.Send(32, Json({{"server_id", kOwnId}, {"effect", 1}}));
    EXPECT_EQ(ScriptGetInstanceCount(), first + 2);
    EXPECT_EQ(w.Running("effect001", own), 1);
}

// A death: the own character's text with the killer's name and the dead-option window; the
// current target's window closes.
TEST(Combat, DeathsOfTheOwnCharacterAndOfTheTarget) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    CombatWorld w;
    ASSERT_TRUE(w.Ready());
    CCharObject* slime = w.Char(kSlimeId);
    // The map's stage value differs from its number: the dead-option window opens.
    w.h.stage().currentMapId = 1;
    w.h.stage().currentTarget = slime->handle;
    w.Send(10, Json({{"server_id", kSlimeId}, {"other_id", kOwnId}, {"kind", 7}}));
    EXPECT_EQ(w.h.stage().currentTarget, 0u);
    EXPECT_EQ(stage_test::SeamCallsOf("UpdateNpcInfoWnd"),
              (std::vector<stage_test::SeamCall>{{"UpdateNpcInfoWnd", {"0"}}}));
    EXPECT_TRUE(stage_test::SeamCallsOf("ShowDeadOptionWindow").empty());

    w.Send(10, Json({{"server_id", kOwnId}, {"other_id", kSlimeId}, {"kind", 7}}));
    EXPECT_EQ(w.Char(kOwnId)->specialPose, 7);
    EXPECT_EQ(stage_test::SeamCallsOf("ShowDeadOptionWindow").size(), 1u);
    std::vector<std::string> lines;
    for (const auto& c : stage_test::SeamCallsOf("AddSystemMessage")) lines.push_back(c.args.at(0));
    EXPECT_EQ(lines, (std::vector<std::string>{"slain by "}));
}

// The chat's death line by who fell and who struck: the own character or the own summoned pet,
// with a killer in view (its name), with none (server id 0) and with one out of view (as none);
// another player's or a monster's death writes nothing.
TEST(Combat, DeathLinesNameTheKillerOfTheOwnCharacterAndPet) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        uint32_t fallen, killer;
        const char* line;
    };
    const Case cases[] = {
        {kOwnId, kOtherId, "slain by Wren"}, {kOwnId, 0, "you died"},       {kOwnId, kAbsentId, "you died"},
        {kSlimeId, kOtherId, "pet slain by Wren"}, {kSlimeId, 0, "pet died"}, {kSlimeId, kAbsentId, "pet died"},
        {kOtherId, kSlimeId, nullptr},
    };
    for (const Case& c : cases) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        // The slime stands for the own summoned pet.
        w.h.stage().Objects().OwnPet().id = kSlimeId;
        w.Send(10, Json({{"server_id", c.fallen}, {"other_id", c.killer}, {"kind", 7}}));
        std::vector<std::string> lines;
        for (const auto& call : stage_test::SeamCallsOf("AddSystemMessage")) lines.push_back(call.args.at(0));
        EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.fallen << " " << c.killer;
    }
}

// The out-id 22 commands among the captured requests, as the local server decodes them.
std::vector<int> NetCommandsDecoded(const stage_test::RequestCapture& capture) {
    const std::string out = stage_test::DecodeRequestFrames(capture.frames());
    std::vector<int> commands;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Json::Value v;
        std::istringstream one(line);
        if (!(one >> v)) continue;
        EXPECT_TRUE(v["violations"].empty()) << line;
        if (v["id"].asInt() == 22) commands.push_back(v["fields"]["command"].asInt());
    }
    return commands;
}

// The own character's death closes an open bank (command 18) and an open repair window (command
// 34, its Lua global emptied), the requests as the local server decodes them; on the map whose
// stage value is its number there is no dead-option window. Getting up and sitting down
// (a work action of sub kind 4) places the death marker where it fell, once.
TEST(Combat, OwnDeathClosesBankAndRepairAndLeavesAMarkerWhereItFell) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        bool bank, repair;
        std::vector<int> commands;
    };
    for (const Case& c : {Case{true, true, {18, 34}}, Case{false, true, {34}}, Case{true, false, {18}}, Case{false, false, {}}}) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        CCharObject* own = w.Char(kOwnId);
        own->SetPosition(int32_t(200) << 16, int32_t(300) << 16);
        w.h.stage().Events().bankOpen = c.bank;
        if (c.repair) w.SetOption("WND_REPAIR", 9);
        stage_test::RequestCapture capture;
        // Stage value 0 and map 0: no dead-option window.
        w.Send(10, Json({{"server_id", kOwnId}, {"other_id", kSlimeId}, {"kind", 7}}));
        EXPECT_EQ(NetCommandsDecoded(capture), c.commands) << c.bank << c.repair;
        EXPECT_EQ(w.h.stage().Events().bankOpen, false);
        if (c.repair) {
            lua_getglobal(w.L_, "WND_REPAIR");
            EXPECT_EQ(lua_tointeger(w.L_, -1), 0) << "the repair window's global emptied";
            lua_pop(w.L_, 1);
        }
        EXPECT_EQ(stage_test::SeamCallsOf("DestroyWndByName").size(), c.repair ? 1u : 0u);
        EXPECT_TRUE(stage_test::SeamCallsOf("ShowDeadOptionWindow").empty());
        // Up again, walked away, sitting: the marker stands where the character fell.
        w.Send(10, Json({{"server_id", kOwnId}, {"kind", 0}}));
        own->SetPosition(int32_t(420) << 16, int32_t(100) << 16);
        EXPECT_EQ(w.h.stage().Combat().DeathMarker(), 0u);
        w.Send(10, Json({{"server_id", kOwnId}, {"kind", 9}, {"sub_kind", 4}}));
        const CSprite* marker = w.sprites.GetObject(w.h.stage().Combat().DeathMarker());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->objectId, 69);
        EXPECT_EQ(marker->x, int32_t(200) << 16);
        EXPECT_EQ(marker->y, int32_t(300) << 16);
        w.Send(10, Json({{"server_id", kOwnId}, {"kind", 9}, {"sub_kind", 4}}));
        EXPECT_EQ(w.sprites.GetObject(w.h.stage().Combat().DeathMarker()), marker) << "one marker";
        // Another map: nowhere to place one until the character falls there.
        w.h.stage().Combat().Reset();
        w.Send(10, Json({{"server_id", kOwnId}, {"kind", 9}, {"sub_kind", 4}}));
        EXPECT_EQ(w.h.stage().Combat().DeathMarker(), 0u);
    }
}

// Message 25: the emote's motion script, by the id the emote table gives (its entry + 512), on
// the object; an emotion beyond the 66 emotes or an object out of view asks nothing and starts
// nothing.
TEST(Combat, EmotionsStartTheEmotesMotion) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        uint32_t target;
        int emotion, motion;
        const char* script;
    };
    for (const Case c : {Case{kOtherId, 3, 515, "emote3"}, Case{kOwnId, 65, 577, "emote65"},
                         Case{kOtherId, 66, 512, nullptr}, Case{kOtherId, 255, 512, nullptr},
                         Case{kAbsentId, 3, 515, nullptr}}) {
        CombatWorld w;
        ASSERT_TRUE(w.Ready());
        stage_test::SeamAnswers()["EmoteMotionId"] = c.motion;
        const int before = ScriptGetInstanceCount();
        w.Send(25, Json({{"server_id", c.target}, {"emotion", c.emotion}}));
        EXPECT_EQ(ScriptGetInstanceCount(), before + (c.script ? 1 : 0)) << c.emotion;
        const std::vector<stage_test::SeamCall> asked = stage_test::SeamCallsOf("EmoteMotionId");
        if (c.script) {
            EXPECT_EQ(w.Running(c.script, w.Char(c.target)), 1) << c.emotion;
            EXPECT_EQ(asked, (std::vector<stage_test::SeamCall>{{"EmoteMotionId", {std::to_string(c.emotion)}}}));
        } else {
            EXPECT_TRUE(asked.empty()) << c.emotion;
        }
        stage_test::SeamAnswers().erase("EmoteMotionId");
    }
}

}  // namespace combat_test
