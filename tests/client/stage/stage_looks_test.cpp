// The worn look of the characters in view as the stage rebuilds it: one table over the own
// character and another player wearing items and costumes made by the test (the default look,
// the doll and head switches, full costumes, two-handed weapons, the costume pass with its
// main-and-off-hand skip, the ride layer from the mount costume's two values, the ride states and
// the default body); the doll switch rebuilding every dressed character; and the status scripts
// started once and stopped when their state ends (a script VM running assembled scripts).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/engine/script/script_test_support.h"
#include "tests/support/test_support.h"

namespace stage_looks_test {

const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

constexpr uint32_t kOwnId = 20001, kOtherId = 30001;

// Items and paper-doll records. Worn items: a head item with the no-hair flag and a second
// look value, a coat, a two-handed weapon, a ride and a robot. Costumes (kind 46, look value =
// record id): a body, a full costume, a mount (ride 60, robot 61), a two-hands record, an
// off-hand record, a head with the no-hair flag and a back.
enum : int {
    kHeadItem = 2001, kCoat = 2002, kTwoHanded = 2010, kRide = 2020, kRobot = 2021,
    kBodyCostume = 6001, kFullCostume = 6002, kMountCostume = 6003, kHandsCostume = 6004, kOffHandCostume = 6005,
    kHeadCostume = 6006, kBackCostume = 6007, kHandsNoMainCostume = 6008,
};

class DollTableFixture {
public:
    DollTableFixture() { kDollTable.store->Allocate(size_t(kDollTable.max)); }
    ~DollTableFixture() { kDollTable.store->Release(); }
    DollDefine& Add(int id, uint32_t flag) {
        auto* d = static_cast<DollDefine*>(kDollTable.store->NewRecord());
        d->flag = flag;
        kDollTable.store->Place(id, d);
        return *d;
    }
};

struct Looks {
    Looks() {
        auto item = [&](int id, uint32_t type, uint32_t outlook, uint32_t shine = 0, uint32_t flag = 0) {
            ItemDefine& d = items.AddItem(id, type);
            d.outlook = outlook, d.shine = shine, d.flag = flag;
        };
        item(kHeadItem, 1, 11, 2, DollDefine::kHeadFull);
        item(kCoat, 3, 12);
        item(kTwoHanded, 15, 30);
        item(kRide, 25, 40, 5);
        item(kRobot, 24, 41);
        for (int id = kBodyCostume; id <= kHandsNoMainCostume; ++id) item(id, 46, uint32_t(id - 6000));
        dolls.Add(1, DollDefine::kBody).body = 50;
        dolls.Add(2, DollDefine::kFullCostume | DollDefine::kBody).body = 70;
        DollDefine& mount = dolls.Add(3, DollDefine::kRide | DollDefine::kRobot);
        mount.ride = 60, mount.robot = 61;
        DollDefine& hands = dolls.Add(4, DollDefine::kMainHand | DollDefine::kOffHand);
        hands.mainhand = 80, hands.offhand = 81;
        dolls.Add(5, DollDefine::kOffHand).offhand = 85;
        dolls.Add(6, DollDefine::kHead | DollDefine::kHeadFull).head = 90;
        dolls.Add(7, DollDefine::kBack).back = 95;
        DollDefine& handsNoMain = dolls.Add(8, DollDefine::kMainHand | DollDefine::kOffHand);
        handsNoMain.offhand = 88;
    }
    ItemTableFixture items;
    DollTableFixture dolls;
};

// The offline stage proc with the own character and another player (Wren).
class World {
public:
    World() {
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
        if (CSprite* other = h.stage().GetOrCreatePlayerObject(kOtherId, false))
            if (auto* ch = dynamic_cast<CCharObject*>(other)) ch->items.Reset(16);
    }
    ~World() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeAllThings();
    }
    CCharObject* Char(uint32_t serverId) {
        return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(serverId)));
    }
    // Puts an item on: the own character in its own containers, another in its display slots.
    void Wear(uint32_t serverId, int slot, int itemId) {
        if (serverId == kOwnId) EXPECT_TRUE(h.stage().ownItems.SetItemId(slot, itemId)) << slot;
        else EXPECT_TRUE(Char(serverId)->SetItemSlot(slot, itemId)) << slot;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

// The look as text: the eight layers {value, extra} (0 for empty halves), then the head mode,
// the hair flag, the full-costume flag and the two extra look values.
std::string LookText(const CCharObject& ch) {
    std::string out;
    for (int n = 0; n < CharLook::kPairs; ++n) {
        const CharLookPair p = ch.look().GetSlot(n);
        out += std::to_string(p.value) + (p.extra ? "/" + std::to_string(p.extra) : "") + " ";
    }
    return out + "head " + std::to_string(ch.headCovering) + " hair " + std::to_string(ch.layer3Swap) + " full " +
           std::to_string(ch.costume) + " ride " + std::to_string(ch.rideId) + "/" + std::to_string(ch.rideValue);
}

}  // namespace stage_looks_test

using namespace stage_looks_test;

TEST(StageLooks, WornItemsCostumesAndSwitchesAsOneTable) {
    struct Worn {
        int slot, item;
    };
    struct Case {
        const char* what;
        uint32_t who;
        std::vector<Worn> worn;
        std::function<void(World&, CCharObject&)> set;  // switches and character fields
        std::string look;
    };
    auto doll = [](int dollSwitch, bool head) {
        return [=](World& w, CCharObject&) {
            w.h.stage().Character().SetDollSwitch(dollSwitch);
            w.h.stage().Character().SetDollHeadSwitch(head);
        };
    };
    auto none = [](World&, CCharObject&) {};
    const std::vector<Case> cases = {
        {"nothing worn: the default body and the hair flag", kOtherId, {}, none,
         "0 20264 0 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"worn items: look values and second values become shape ids", kOtherId, {{1, kHeadItem}, {2, kCoat}}, none,
         "20011/20002 20012 0 0 0 0 0 0 head 2 hair 0 full 0 ride 0/0"},
        {"look-state bit 27 always shows the default look", kOwnId, {{1, kHeadItem}, {243, kBodyCostume}, {10, kRide}},
         [](World&, CCharObject& ch) { ch.stateWord1 |= 0x8000000; },
         "20127 20263 0 0 0 0 20058 0 head 0 hair 0 full 0 ride 0/0"},
        {"a two-handed weapon moves layer 2 to layer 3", kOtherId, {{3, kTwoHanded}}, none,
         "0 20264 0 20030 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"another player's costume in its own body slot", kOtherId, {{2, kBodyCostume}}, none,
         "0 20050 0 0 0 0 0 0 head 0 hair 0 full 0 ride 0/0"},
        {"the own costume in costume slot 243 over the worn coat", kOwnId, {{2, kCoat}, {243, kBodyCostume}}, none,
         "0 20050 0 0 0 0 0 0 head 0 hair 0 full 0 ride 0/0"},
        {"doll switch 1 hides another player's costumes", kOtherId, {{1, kHeadCostume}, {2, kBodyCostume}, {7, kBackCostume}},
         doll(1, true), "0 20264 0 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"doll switch 1 shows the own costumes", kOwnId, {{242, kHeadCostume}, {243, kBodyCostume}, {248, kBackCostume}},
         doll(1, true), "20090 20050 0 0 0 0 20095 0 head 2 hair 0 full 0 ride 0/0"},
        {"doll switch 2 hides the own costumes too", kOwnId, {{242, kHeadCostume}, {243, kBodyCostume}, {248, kBackCostume}},
         doll(2, true), "0 20264 0 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"look-state bit 31 keeps the costumes under doll switch 2", kOtherId, {{2, kBodyCostume}},
         [](World& w, CCharObject& ch) {
             w.h.stage().Character().SetDollSwitch(2);
             ch.stateWord1 |= 0x80000000u;
         },
         "0 20050 0 0 0 0 0 0 head 0 hair 0 full 0 ride 0/0"},
        {"the head switch off clears layer 0 and the head mode", kOtherId, {{1, kHeadItem}, {2, kCoat}}, doll(0, false),
         "0 20012 0 0 0 0 0 0 head 0 hair 0 full 0 ride 0/0"},
        {"full costume (own slot 243): one body picture, head mode 2, the ride from slot 10", kOwnId,
         {{243, kFullCostume}, {1, kHeadItem}, {10, kRide}}, none, "0 20070 0 0 0 0 0 40/5 head 2 hair 0 full 1 ride 40/5"},
        {"full costume (another's slot 2) with the mount costume in slot 10: the robot over the ride", kOtherId,
         {{2, kFullCostume}, {10, kMountCostume}}, none, "0 20070 0 0 0 0 0 61 head 2 hair 0 full 1 ride 61/0"},
        {"the own mount costume with a ride item: its ride value", kOwnId, {{249, kMountCostume}, {10, kRide}}, none,
         "0 20264 0 0 0 0 0 60 head 0 hair 1 full 0 ride 60/0"},
        {"the own mount costume with a robot item: its robot value", kOwnId, {{249, kMountCostume}, {10, kRobot}}, none,
         "0 20264 0 0 0 0 0 61 head 0 hair 1 full 0 ride 61/0"},
        {"the own mount costume without an item in slot 10: no ride", kOwnId, {{249, kMountCostume}}, none,
         "0 20264 0 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"ride state 7 clears layer 7", kOtherId, {{10, kRide}}, [](World&, CCharObject& ch) { ch.specialPose = 7; },
         "0 20264 0 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"ride state 8 clears layer 7 of a full costume", kOtherId, {{2, kFullCostume}, {10, kRide}},
         [](World&, CCharObject& ch) { ch.specialPose = 8; }, "0 20070 0 0 0 0 0 0 head 2 hair 0 full 1 ride 0/0"},
        {"a ride item in slot 10 gives layer 7 unchanged and the extra look values", kOtherId, {{10, kRide}}, none,
         "0 20264 0 0 0 0 0 40/5 head 0 hair 1 full 0 ride 40/5"},
        {"main and off hand: the main hand, and the next place of the pass is skipped", kOtherId,
         {{3, kHandsCostume}, {4, kOffHandCostume}}, none,
         "0 20264 20080 0 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"main and off hand without a main-hand value: the off hand", kOtherId, {{3, kHandsNoMainCostume}}, none,
         "0 20264 0 20088 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
        {"a hand costume clears the worn weapon of both hands", kOtherId, {{4, kOffHandCostume}, {3, kTwoHanded}}, none,
         "0 20264 0 20085 0 0 0 0 head 0 hair 1 full 0 ride 0/0"},
    };
    for (const Case& c : cases) {
        Looks records;
        World w;
        CCharObject* ch = w.Char(c.who);
        ASSERT_NE(ch, nullptr);
        for (const Worn& item : c.worn) w.Wear(c.who, item.slot, item.item);
        c.set(w, *ch);
        w.h.stage().Objects().RebuildCharLook(ch);
        EXPECT_EQ(LookText(*ch), c.look) << c.what;
    }
}

// The doll switch rebuilds every dressed character at once: another player's costume goes and
// comes back, the own one stays.
TEST(StageLooks, TheDollSwitchRebuildsEveryDressedCharacter) {
    Looks records;
    World w;
    w.Wear(kOtherId, 2, kBodyCostume);
    w.Wear(kOwnId, 243, kBodyCostume);
    CCharObject* own = w.Char(kOwnId);
    CCharObject* other = w.Char(kOtherId);
    w.h.stage().SetDollSwitch(1);
    EXPECT_EQ(other->look().GetSlot(1).value, 20264);
    EXPECT_EQ(own->look().GetSlot(1).value, 20050);
    w.h.stage().SetDollSwitch(2);
    EXPECT_EQ(own->look().GetSlot(1).value, 20264);
    w.h.stage().SetDollSwitch(0);
    EXPECT_EQ(other->look().GetSlot(1).value, 20050);
    EXPECT_EQ(own->look().GetSlot(1).value, 20050);
}

// The four status scripts run while their states hold: each starts once however often the
// character is refreshed, and stops when its state ends or the character is hidden.
TEST(StageLooks, StatusScriptsStartOnceAndStopWhenTheirStateEnds) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    World w;
    ScriptInit();
    ScriptResetNatives();
    const std::string bytes = script_test::Assemble(
        "func DisplayMagicStatus 1\n PUSHI 100000\n WAIT\n RET 1\n"
        "func DisplayMagicStatus_BearCrystal 1\n PUSHI 100000\n WAIT\n RET 1\n"
        "func DisplayMagicStatus_Mars 1\n PUSHI 100000\n WAIT\n RET 1\n"
        "func DisplayMagicStatus_NetCoffee 1\n PUSHI 100000\n WAIT\n RET 1\n");
    ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "status.so", -1), 0);
    CCharObject* ch = w.Char(kOtherId);
    void* owner = reinterpret_cast<void*>(static_cast<uintptr_t>(ch->handle));
    auto running = [&](const char* name) { return ScriptIsFunctionRunning(name, owner); };
    ObjectsArea& objects = w.h.stage().Objects();

    ch->stateWord1 = 0x2000000 | 0x4000000;
    ch->stateWord2 = 0x80000;
    objects.RefreshCharacter(ch);
    objects.RefreshCharacter(ch);
    EXPECT_EQ(running("DisplayMagicStatus"), 1);
    EXPECT_EQ(running("DisplayMagicStatus_BearCrystal"), 1);
    EXPECT_EQ(running("DisplayMagicStatus_Mars"), 0);
    EXPECT_EQ(running("DisplayMagicStatus_NetCoffee"), 1);
    EXPECT_EQ(ScriptGetInstanceCount(), 3) << "refreshing again starts nothing twice";

    // Hidden (second word bit 0x40): every script but the bear crystal's stops.
    ch->stateWord2 |= 0x40;
    ch->stateWord1 |= 0x8000000;
    objects.RefreshCharacter(ch);
    EXPECT_EQ(running("DisplayMagicStatus"), 0);
    EXPECT_EQ(running("DisplayMagicStatus_BearCrystal"), 1);
    EXPECT_EQ(running("DisplayMagicStatus_Mars"), 0);
    EXPECT_EQ(running("DisplayMagicStatus_NetCoffee"), 0);
    EXPECT_EQ(ch->statusScripts[0], 0u);
    EXPECT_EQ(ch->netCoffeeScript, 0u);

    // Shown again with the first word's other bit: the scripts come back, then all end.
    ch->stateWord2 = 0;
    ch->stateWord1 = 0x10000000 | 0x8000000;
    objects.RefreshCharacter(ch);
    EXPECT_EQ(running("DisplayMagicStatus"), 1);
    EXPECT_EQ(running("DisplayMagicStatus_BearCrystal"), 0);
    EXPECT_EQ(running("DisplayMagicStatus_Mars"), 1);
    ch->stateWord1 = 0;
    objects.RefreshCharacter(ch);
    EXPECT_EQ(ScriptGetInstanceCount(), 0);
    // A script that ended by itself is started again while its state holds.
    ch->stateWord1 = 0x4000000;
    objects.RefreshCharacter(ch);
    ASSERT_EQ(running("DisplayMagicStatus_BearCrystal"), 1);
    ScriptStop(ch->statusScripts[1]);
    objects.RefreshCharacter(ch);
    EXPECT_EQ(running("DisplayMagicStatus_BearCrystal"), 1);
    ScriptShutdown();
    ScriptResetNatives();
}
