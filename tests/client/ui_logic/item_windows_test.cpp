// The item windows: slots filled from the own containers with live counts and their marks, the
// package page's overlays, the pause across a map change, the drop filters of game.inititemwnd
// (through real drags of the window manager) and the bag sort's rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace item_windows_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

// What a slot control shows now (a bound count read as it is drawn).
std::string ShownCount(CWndBase* control) {
    auto* text = dynamic_cast<CWndStatic*>(control);
    return text ? text->ShownText() : "<no text control>";
}

// The item windows with their slot controls (item buttons that take drops), generated.
const char* const kItemWindows = R"(icon id=501 dir=wnd normal=a
icon id=502 dir=wnd normal=a
icon id=503 dir=wnd normal=a
icon id=3401 dir=wnd normal=a
icon id=3402 dir=wnd normal=a
icon id=16616 dir=wnd normal=a
icon id=16152 dir=wnd normal=a
icon id=16153 dir=wnd normal=a
window 3150 size=600,200
  controls 3151-3200 class=0x105 style=0x201 at=0,0 size=20,20 grid=25x2 step=22,22 OnDrop=OnSlotDrop
  controls 3034 class=2 at=0,60 size=80,16
  controls 3035 class=7 at=0,80 size=80,8
  controls 3036 class=5 at=100,60 size=40,16
  controls 3037 class=0x105 style=0x201 at=150,60 size=20,20 OnDrop=OnSlotDrop
  controls 3049 class=1 style=0 at=180,60 size=20,20
  controls 24409 class=5 at=210,60 size=20,20
window 3800 size=600,100 at=0,200
  controls 3801-3825 class=0x105 style=0x201 at=0,0 size=20,20 step=22,22 OnDrop=OnSlotDrop
  controls 3143-3146 class=5 at=0,40 size=20,20 step=22,22
window 3900 size=600,100 at=0,300
  controls 3901-3913 class=0x105 style=0x201 at=0,0 size=20,20 step=22,22 OnDrop=OnSlotDrop
  controls 2016-2023 class=0x105 style=0x201 at=0,40 size=20,20 step=22,22 OnDrop=OnSlotDrop
  controls 16026 class=0x105 style=0x201 at=300,0 size=20,20 OnDrop=OnSlotDrop
  controls 19016 class=0x105 style=0x201 at=330,0 size=20,20 OnDrop=OnSlotDrop
window 27205 size=300,40 at=0,400
  controls 27210-27219 class=0x105 style=0x201 at=0,0 size=20,20 step=22,22 OnDrop=OnSlotDrop
window 18000 size=600,80 at=0,440
  controls 18001-18040 class=0x105 style=0x201 at=0,0 size=12,12 step=14,14
  controls 18251-18290 class=2 at=0,20 size=12,12 step=14,14
)";

const char* const kDropRecorder = R"(
drops = {}
function OnSlotDrop(handle, id, p1, p2)
  drops[#drops + 1] = id
  return 1
end
)";

class ItemWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(h.EnterOwnCharacter(), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kItemWindows));
        ASSERT_TRUE(h.Run(kDropRecorder));
        h.AddItemRecord(5001, 1).param1 = 30;  // the bag: 30 slots
        h.AddItemRecord(1001, 30, 501);         // a potion
        h.AddItemRecord(1002, 30, 502);
        ItemDefine& sword = h.AddItemRecord(1003, 9, 503);  // equipment
        sword.dur = 100;
        sword.flag = 0x80000001u;
        h.AddItemRecord(1004, 23, 501).name = "Rex";  // a pet
        h.AddItemRecord(1005, 30, 502).flag = 0x80000000u;
    }
    CWndBase* Slot(CWndBase* window, int id) {
        CWndBase* control = h.Child(window, id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    static std::string SlotText(CWndBase* control) { return ShownCount(control); }
    static bool Marked(CWndBase* control) {
        return control && control->mainIcon && (control->mainIcon->attrib & kIconAttribLevel);
    }
    static int Overlay(CWndBase* control, WindowLogicHarness& h) {
        auto* button = dynamic_cast<CWndItemButton*>(control);
        if (!button || !button->slotBackground) return -1;
        for (const auto& [id, definition] : h.ui().Wnd().IconDefinitions())
            if (definition.sequences && definition.sequences == button->slotBackground->sequences) return id;
        return 0;
    }
    CItems& own() { return h.stage().ownItems; }
    WindowLogicHarness h;
};

TEST_F(ItemWindowsTest, CarriedSlotsShowTheItemsWithLiveCountsAndTheRentedPartLocked) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    CItem* potion = h.PutItem(own(), 20, 11, 1001, 5);
    ASSERT_NE(potion, nullptr);
    ASSERT_NE(h.PutItem(own(), 22, 12, 1002, 1), nullptr);
    h.stage().moneyMirror = 1234;
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0)"));

    struct Shown {
        int control;
        std::string text;
        int icon;
        uint32_t user;
    };
    const Shown shown[] = {{3151, "5", 501, 1001}, {3152, "", -1, 0}, {3153, "1", 502, 1002}, {3200, "", -1, 0}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.control);
        CWndBase* slot = Slot(carried, s.control);
        EXPECT_EQ(SlotText(slot), s.text);
        EXPECT_EQ(h.ControlIcon(slot), s.icon);
        EXPECT_EQ(WindowLogicHarness::UserValue(slot), s.user);
    }
    EXPECT_EQ(SlotText(Slot(carried, 3034)), "1234");
    EXPECT_FALSE(WindowLogicHarness::Enabled(Slot(carried, 3036))) << "no bank open";
    EXPECT_TRUE(WindowLogicHarness::Shown(Slot(carried, 3049)));
    // The last ten slots are the rented part: locked while no rented bag is active.
    EXPECT_EQ(Overlay(Slot(carried, 3190), h), -1);
    EXPECT_EQ(Overlay(Slot(carried, 3191), h), 16616);
    EXPECT_EQ(Overlay(Slot(carried, 3200), h), 16616);

    // Counts and money are read when shown.
    potion->header.count = 17;
    h.stage().moneyMirror = 99;
    EXPECT_EQ(SlotText(Slot(carried, 3151)), "17");
    EXPECT_EQ(SlotText(Slot(carried, 3034)), "99");
    // A deleted item shows nothing at once, before any refresh; a new item in its slot is not
    // read through the old binding.
    own().DeleteSlot(20);
    EXPECT_EQ(SlotText(Slot(carried, 3151)), "");
    ASSERT_NE(h.PutItem(own(), 20, 13, 1002, 8), nullptr);
    EXPECT_EQ(SlotText(Slot(carried, 3151)), "");
    h.side().UpdateItemUI();
    EXPECT_EQ(SlotText(Slot(carried, 3151)), "8");
    EXPECT_EQ(h.ControlIcon(Slot(carried, 3151)), 502);

    // The proc goes: the bindings' references are revoked.
    const uint32_t countToken = dynamic_cast<CWndStatic*>(Slot(carried, 3151))->value;
    const uint32_t moneyToken = dynamic_cast<CWndStatic*>(Slot(carried, 3034))->value;
    ASSERT_NE(GetScriptRefs().ResolveAny(countToken, ScriptRefKind::BoundNumber), nullptr);
    h.EndProc();
    EXPECT_EQ(GetScriptRefs().ResolveAny(countToken, ScriptRefKind::BoundNumber), nullptr);
    EXPECT_EQ(GetScriptRefs().ResolveAny(moneyToken, ScriptRefKind::BoundNumber), nullptr);
}

// A server message through the stage's receive path, encoded by the local server.
void ReceiveFromLocalServer(WindowLogicHarness& h, int id, const std::string& values) {
    const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, values);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    h.stage().OnReceive(1, exact.get(), int(bytes.size()));
}

// The weight bar follows the carried weight (attribute 6) against the weight limit (attribute 7)
// as the server's attribute messages change them, with no refresh of the window between.
TEST_F(ItemWindowsTest, TheWeightBarFollowsTheCarriedWeightAndItsLimitLive) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    auto* bar = dynamic_cast<CWndProgress*>(Slot(carried, 3035));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0)"));
    struct Step {
        const char* records;  // message 19's records for the own character
        uint64_t maximum, value;
    };
    const Step steps[] = {
        {"[]", 99999, 0},                                                   // no limit yet
        {R"([{"code": 7, "value": 250}, {"code": 6, "value": 40}])", 250, 40},
        {R"([{"code": 6, "value": 75}])", 250, 75},
        {R"([{"code": 7, "value": 0}])", 99999, 75},                        // a limit below 1
        {R"([{"code": 7, "value": 4294967295}, {"code": 6, "value": 3}])", 99999, 3},  // -1
        {R"([{"code": 7, "value": 1}, {"code": 6, "value": 0}])", 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.records);
        ReceiveFromLocalServer(h, 19, std::string(R"({"server_id": 1001, "records": )") + step.records + "}");
        h.ui().Tick();
        EXPECT_EQ(bar->minimum, 0u);
        EXPECT_EQ(bar->maximum, step.maximum);
        EXPECT_EQ(bar->value, step.value);
        EXPECT_EQ(bar->mode, kProgressModeSigned);
    }
    // The proc goes: the bar's bindings are revoked with it.
    const uint32_t tokens[] = {bar->minBinding, bar->maxBinding, bar->valueBinding};
    for (uint32_t token : tokens) ASSERT_NE(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
    h.EndProc();
    for (uint32_t token : tokens) EXPECT_EQ(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
}

// The operations on a control named by a Lua global: the global's value is the control's id; a
// global naming no control, or a control of another kind, changes nothing.
TEST_F(ItemWindowsTest, ControlOperationsFindTheControlByALuaGlobal) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(h.Run("MONEY_CTRL = 3034 SORT_CTRL = 24409 BAR_CTRL = 3035 NO_CTRL = 4999"));
    StageWindowUi& ui = h.side();
    CWndBase* money = Slot(carried, 3034);
    ui.SetCtrlTextU64(carried, "MONEY_CTRL", UINT64_C(18446744073709551615));
    EXPECT_EQ(WindowLogicHarness::ControlText(money), "18446744073709551615");
    ui.SetCtrlTextInt(carried, "MONEY_CTRL", -42);
    EXPECT_EQ(WindowLogicHarness::ControlText(money), "-42");
    ui.SetCtrlText(carried, "MONEY_CTRL", "%s%d");
    EXPECT_EQ(WindowLogicHarness::ControlText(money), "%s%d") << "a text, never a format";
    ui.SetCtrlTextInt(carried, "BAR_CTRL", 7);    // no text control
    ui.SetCtrlTextInt(carried, "NO_CTRL", 7);     // no such control
    ui.SetCtrlTextInt(carried, "UNSET_CTRL", 7);  // no such global (0)
    ui.SetCtrlTextInt(nullptr, "MONEY_CTRL", 7);
    EXPECT_EQ(WindowLogicHarness::ControlText(money), "%s%d");
    CWndBase* sort = Slot(carried, 24409);
    ui.EnableCtrl(carried, "SORT_CTRL", false);
    EXPECT_FALSE(WindowLogicHarness::Enabled(sort));
    ui.ShowCtrl(carried, "SORT_CTRL", false);
    EXPECT_FALSE(WindowLogicHarness::Shown(sort));
    ui.SetCtrlIcon(carried, "SORT_CTRL", 16153);
    EXPECT_EQ(h.ControlIcon(sort), 16153);
}

TEST_F(ItemWindowsTest, AMapChangeFreezesTheWindowsUntilTheNewMapIsEntered) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(h.PutItem(own(), 20, 11, 1001, 5), nullptr);
    ASSERT_NE(h.PutItem(own(), 21, 12, 1002, 2), nullptr);
    h.side().UpdateItemUI();
    ASSERT_EQ(SlotText(Slot(carried, 3152)), "2");

    CStageProc::ClearItemSlotTexts();
    // Item messages arrive while the new map loads: one item goes, another comes.
    own().DeleteSlot(21);
    ASSERT_NE(h.PutItem(own(), 23, 14, 1001, 4), nullptr);
    CStageProc::UpdateItemUI();
    EXPECT_EQ(SlotText(Slot(carried, 3151)), "5");
    EXPECT_EQ(SlotText(Slot(carried, 3152)), "") << "the gone item's count";
    EXPECT_EQ(h.ControlIcon(Slot(carried, 3152)), 502) << "its picture stays until the refresh";
    EXPECT_EQ(h.ControlIcon(Slot(carried, 3154)), -1) << "the new item waits";
    // A frame drawn meanwhile reads nothing of the gone item.
    h.ui().Frame();

    h.stage().itemWindowHold = false;  // the waiting state entered the new map
    CStageProc::UpdateItemUI();
    EXPECT_EQ(h.ControlIcon(Slot(carried, 3152)), -1);
    EXPECT_EQ(SlotText(Slot(carried, 3154)), "4");
}

TEST_F(ItemWindowsTest, PackagePageSlotsShowTheirPageAndLockPositionsBeyondTheCapacity) {
    CWndBase* package = h.Open(3800, "WND_PACKAGE");
    ASSERT_NE(package, nullptr);
    ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
    ASSERT_NE(h.PutItem(own(), 70, 2, 1001, 3), nullptr);
    ASSERT_NE(h.PutItem(own(), 96, 3, 1002, 6), nullptr);
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_PACKAGE, 1)"));
    EXPECT_EQ(SlotText(Slot(package, 3801)), "3");
    EXPECT_EQ(Overlay(Slot(package, 3825), h), 3401);
    ASSERT_TRUE(h.Run("game.setpackagepage(1)"));
    // Page 1 shows 95 to 119; capacity 30 locks its positions from 30 on (the sixth slot).
    EXPECT_EQ(h.ControlIcon(Slot(package, 3801)), -1);
    EXPECT_EQ(SlotText(Slot(package, 3802)), "6");
    EXPECT_EQ(Overlay(Slot(package, 3805), h), 3401);
    EXPECT_EQ(Overlay(Slot(package, 3806), h), 3402);
    // Without a bag item every position is locked.
    own().DeleteSlot(7);
    ASSERT_TRUE(h.Run("game.setpackagepage(0)"));
    EXPECT_EQ(Overlay(Slot(package, 3801), h), 3402);
}

TEST_F(ItemWindowsTest, EquipmentDurabilityAndPetMarks) {
    CWndBase* equip = h.Open(3900, "WND_EQUIP");
    CWndBase* houseSlots = h.Open(27205, "WND_HOUSEPET_SLOT");
    CWndBase* equipPets = h.Open(18000, "WND_EQUIP_PET_NEW");
    ASSERT_TRUE(equip && houseSlots && equipPets);
    struct Durability {
        int slot;
        int32_t current;
        bool red, yellow;
    };
    const Durability durability[] = {{1, 0, true, false}, {2, 9, false, true}, {5, 10, false, false}};
    uint64_t serial = 100;
    // One piece each, its current durability where the server sends it (the kind-43 base).
    for (const Durability& d : durability) {
        CItem* item = h.PutItem(own(), d.slot, serial++, 1003, 1);
        ASSERT_NE(item, nullptr);
        item->header.kind43Base = uint16_t(d.current);
    }
    // Dead pets (count 0 is the remaining life): in the first house pet slot, unlocked, and in
    // the second, locked; among the equipment pets.
    h.side().housePetSlots = 1;
    ASSERT_NE(h.PutItem(own(), 552, serial++, 1004, 0), nullptr);
    ASSERT_NE(h.PutItem(own(), 553, serial++, 1004, 0), nullptr);
    ASSERT_NE(h.PutItem(own(), 634, serial++, 1004, 0), nullptr);
    ASSERT_NE(h.PutItem(own(), 635, serial++, 1004, 1), nullptr);
    h.side().UpdateItemUI();

    for (const Durability& d : durability) {
        SCOPED_TRACE(d.current);
        CWndBase* slot = Slot(equip, 3900 + d.slot);
        uint32_t colour = 0;
        bool half = false;
        const bool coloured = slot->BackgroundFill(0, &colour, &half);
        EXPECT_EQ(coloured, d.red || d.yellow);
        const uint32_t expected = d.red ? 0xF800u : d.yellow ? uint32_t((225 >> 3) << 11 | (225 & 0xFC) << 3) : 0u;
        EXPECT_EQ(coloured ? colour : 0u, expected);
        EXPECT_EQ(half, coloured) << "alpha 100 draws at half";
    }
    EXPECT_FALSE(Marked(Slot(houseSlots, 27210))) << "an unlocked house slot clears the dead mark";
    EXPECT_TRUE(Marked(Slot(houseSlots, 27211))) << "a locked house slot";
    EXPECT_TRUE(Marked(Slot(equipPets, 18001))) << "a dead equipment pet";
    EXPECT_FALSE(Marked(Slot(equipPets, 18002)));
    EXPECT_EQ(SlotText(Slot(equipPets, 18251)), "Rex");
    EXPECT_EQ(SlotText(Slot(equipPets, 18253)), "") << "an empty index";
}

TEST_F(ItemWindowsTest, ThePetThatIsOutIsTranslucentAndNotMarkedDead) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    CItem* out = h.SummonPet(20, 41, 1004, 7, "Out");
    ASSERT_NE(out, nullptr);
    out->header.count = 0;
    h.stage().Objects().OwnPet().container = 1;  // the own items, as the pet's appear message names them
    ASSERT_NE(h.PutItem(own(), 21, 42, 1004, 0), nullptr);
    h.side().UpdateItemUI();
    CWndBase* outSlot = Slot(carried, 3151);
    ASSERT_TRUE(outSlot->mainIcon);
    EXPECT_TRUE(outSlot->mainIcon->attrib & kIconAttribTranslucent);
    EXPECT_FALSE(Marked(outSlot));
    EXPECT_TRUE(Marked(Slot(carried, 3152))) << "the same dead pet not out";
    EXPECT_FALSE(Slot(carried, 3152)->mainIcon->attrib & kIconAttribTranslucent);
}

TEST_F(ItemWindowsTest, InitItemWndGivesEachKindItsDropFilter) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    CWndBase* package = h.Open(3800, "WND_PACKAGE");
    CWndBase* equip = h.Open(3900, "WND_EQUIP");
    CWndBase* house = h.Open(27205, "WND_HOUSEPET_SLOT");
    ASSERT_TRUE(carried && package && equip && house);
    struct Filter {
        const char* init;
        CWndBase* window;
        int control;
        int32_t type;
        uint32_t set;
        uint8_t own;
    };
    const Filter filters[] = {
        {"game.inititemwnd(WND_ITEM, 0)", carried, 3151, 1, 0x80000000u, 0},
        {"game.inititemwnd(WND_ITEM, 0)", carried, 3037, 1, 0x80000000u, 0},
        {"game.inititemwnd(WND_PACKAGE, 1)", package, 3825, 1, 0x80000000u, 1},
        {"game.inititemwnd(WND_EQUIP, 2)", equip, 3913, 1, 0x81FFu, 0},
        {"game.inititemwnd(WND_EQUIP, 2)", equip, 16026, 1, 0x80000000u, 0},
        {"game.inititemwnd(WND_EQUIP, 3)", equip, 2016, 1, 0x81FFu, 0},
        {"game.inititemwnd(WND_EQUIP, 3)", equip, 19016, 1, 0x80000000u, 0},
        {"game.inititemwnd(WND_HOUSEPET_SLOT, 6)", house, 27219, 1, 0x80000000u, 0},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(std::string(f.init) + " " + std::to_string(f.control));
        CWndBase* control = Slot(f.window, f.control);
        control->dropType = 0, control->dropSet = 0, control->acceptOwnDrops = 0;
        ASSERT_TRUE(h.Run(f.init));
        EXPECT_EQ(control->dropType, f.type);
        EXPECT_EQ(control->dropSet, f.set);
        EXPECT_EQ(control->acceptOwnDrops, f.own);
    }
    // A kind of another window's row, or none, changes nothing.
    CWndBase* costume = Slot(equip, 2017);
    costume->dropType = 0, costume->dropSet = 0;
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_EQUIP, 5) game.inititemwnd(WND_EQUIP, 11) game.inititemwnd(WND_EQUIP, -1)"));
    EXPECT_EQ(costume->dropType, 0);
    EXPECT_EQ(costume->dropSet, 0u);
}

TEST_F(ItemWindowsTest, DragsEndOnTheSlotsAsTheirFiltersSay) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    CWndBase* package = h.Open(3800, "WND_PACKAGE");
    CWndBase* equip = h.Open(3900, "WND_EQUIP");
    ASSERT_TRUE(carried && package && equip);
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0) game.inititemwnd(WND_PACKAGE, 1) "
                      "game.inititemwnd(WND_EQUIP, 2) game.inititemwnd(WND_EQUIP, 3)"));
    CWndManager& windows = h.ui().Wnd();
    struct Drop {
        CWndBase* target;
        uint32_t itemFlags;
        uint32_t sourceDefId;
        bool dropped;   // the slot's OnDrop ran
        bool dragEnds;  // the drag is over (dropped or cancelled)
    };
    const Drop drops[] = {
        {Slot(equip, 2016), 0x80000001u, 3151, true, true},    // equipment onto a costume slot
        {Slot(equip, 2016), 0x80000000u, 3151, false, false},  // anything else is refused
        {Slot(carried, 3151), 0x80000000u, 3801, true, true},  // a carried slot takes every item
        {Slot(package, 3801), 0x80000000u, 3801, true, true},  // a package slot takes its own drop
        {Slot(equip, 3901), 0x80000001u, 3901, false, true},   // an equipment slot cancels it
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(std::to_string(d.target->definitionId) + " flags " + std::to_string(d.itemFlags));
        ASSERT_TRUE(h.Run("drops = {}"));
        DragRecord record{0, 1, d.itemFlags, d.sourceDefId, 0};
        windows.drag.data = &record;
        h.ui().Mouse(d.target->left + 5, d.target->top + 5);
        h.ui().Press();
        h.ui().Tick();
        h.ui().Release();
        h.ui().Tick();
        EXPECT_EQ(h.Number("#drops"), d.dropped ? 1 : 0);
        EXPECT_EQ(windows.drag.data == nullptr, d.dragEnds);
        windows.drag.data = nullptr;
    }
}

TEST_F(ItemWindowsTest, TheSortButtonWaitsAndTheSortIsRefusedWhileWindowsAreOpen) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0)"));
    CWndBase* button = Slot(carried, 24409);
    EXPECT_EQ(h.ControlIcon(button), 16152);
    EXPECT_TRUE(WindowLogicHarness::Enabled(button));
    EXPECT_TRUE(h.True("game.isautosortitemready()"));

    // Refused while a blocking window is open or the cursor is in a mode.
    h.Open(3800, "WND_MAKE");
    EXPECT_FALSE(h.True("game.autosortitem()"));
    ASSERT_TRUE(h.Run("WND_MAKE = nil"));
    h.stage().cursorMode = 3;
    EXPECT_FALSE(h.True("game.autosortitem()"));
    h.stage().cursorMode = 0;
    EXPECT_TRUE(capture.frames().empty());

    h.ForgetRecordedCalls();
    EXPECT_TRUE(h.True("game.autosortitem()"));
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_TRUE(window_logic_test::DecodeWithLocalServer(capture.frames()));
    EXPECT_FALSE(h.True("game.isautosortitemready()"));
    EXPECT_FALSE(h.True("game.autosortitem()")) << "a second sort waits";
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0)"));
    EXPECT_EQ(h.ControlIcon(button), 16153);
    EXPECT_FALSE(WindowLogicHarness::Enabled(button));
    h.ui().Clock().Advance(59999);
    const CStageProc::InGameStep& sortStep = CStageProc::InGameSteps()[5];
    ASSERT_STREQ(sortStep.name, "auto sort");
    h.ForgetRecordedCalls();
    sortStep.run(h.stage());
    EXPECT_TRUE(h.stage().autoSortRunning) << "the wait is not over";
    EXPECT_TRUE(h.RecordedCalls().empty());
    h.ui().Clock().Advance(1);
    EXPECT_TRUE(h.True("game.isautosortitemready()"));
    // The frame's sort step ends the wait once: the sort button's script refreshes it.
    sortStep.run(h.stage());
    sortStep.run(h.stage());
    EXPECT_FALSE(h.stage().autoSortRunning);
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"UpdateAutoSortItemButton()"}));
    ASSERT_TRUE(h.Run("game.inititemwnd(WND_ITEM, 0)"));
    EXPECT_EQ(h.ControlIcon(button), 16152);
    EXPECT_TRUE(WindowLogicHarness::Enabled(button));
}

// The fuse window: slots 15004 to 15007 show fuse slots 0, 3, 1 and 2.
const char* const kFuseWindow = R"(icon id=501 dir=wnd normal=a
icon id=502 dir=wnd normal=a
window 15000 size=200,60
  controls 15004-15008 class=0x105 at=0,0 size=20,20 step=22,22
)";

TEST_F(ItemWindowsTest, TheFuseKeepsFourSlotsAndSendsThemInItsOrder) {
    CItem* herb = h.PutItem(own(), 30, 0x1111, 1001, 4);
    CItem* potion = h.PutItem(own(), 95, 0x2222, 1002, 9);
    CItem* sword = h.PutItem(own(), 40, 0x3333, 1003, 100);
    CItem* pet = h.PutItem(own(), 41, 0x4444, 1004, 1);
    ASSERT_TRUE(herb && potion && sword && pet);
    CItemFuse& fuse = h.side().itemFuse;
    fuse.SetSlot(0, herb);
    fuse.SetSlot(1, potion);
    fuse.SetSlot(2, sword);
    fuse.SetSlot(3, pet);
    fuse.SetSlot(7, potion);  // no such slot
    fuse.SetSlot(-1, potion);
    const uint64_t serials[] = {0x1111, 0x2222, 0x3333, 0x4444, 0, 0};
    for (int index = 0; index < 6; ++index) EXPECT_EQ(fuse.GetSlotSerial(index), serials[index]) << index;
    EXPECT_TRUE(fuse.Contains(sword));
    EXPECT_TRUE(CStageProc::FuseContains(0x3333)) << "the stage's question";
    fuse.ClearSlot(2);
    EXPECT_FALSE(fuse.Contains(sword));
    EXPECT_FALSE(fuse.Contains(nullptr));
    EXPECT_FALSE(fuse.ContainsSerial(0)) << "an empty slot holds no item";

    // game.fuseok: the result goes, the request lists the bag slots of fuse slots 0, 3, 1, 2.
    fuse.SetSlot(2, sword);
    fuse.SetResultB(77);
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.fuseok(2)"));
    EXPECT_EQ(fuse.ResultState(), 0);
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    const uint64_t fields[][3] = {{2, 2, 327}, {4, 1, 2}, {5, 2, 30}, {7, 2, 41}, {9, 2, 95}, {11, 2, 40}};
    for (const auto& f : fields) EXPECT_EQ(window_logic_test::FrameField(frame, f[0], f[1]), f[2]) << f[0];
    std::string decoded;
    EXPECT_TRUE(window_logic_test::DecodeWithLocalServer(capture.frames(), &decoded));
    EXPECT_NE(decoded.find("327"), std::string::npos) << decoded;
}

TEST_F(ItemWindowsTest, FuseSlotsShowTheirItemsAndLetGoOfGoneOnes) {
    ASSERT_TRUE(h.GenerateWindows(kFuseWindow));
    CWndBase* window = h.Open(15000, "WND_FUSE");
    ASSERT_NE(window, nullptr);
    CItem* herb = h.PutItem(own(), 30, 0x1111, 1001, 4);
    CItem* potion = h.PutItem(own(), 95, 0x2222, 1002, 9);
    ASSERT_TRUE(herb && potion);
    CItemFuse& fuse = h.side().itemFuse;
    fuse.SetSlot(0, herb);
    fuse.SetSlot(3, potion);
    fuse.SetSlot(1, potion);
    own().DeleteSlot(95);  // the potion is gone
    h.side().UpdateItemUI();
    EXPECT_EQ(h.ControlIcon(Slot(window, 15004)), 501);
    EXPECT_EQ(SlotText(Slot(window, 15004)), "4");
    for (int id : {15005, 15006, 15007}) {
        EXPECT_EQ(h.ControlIcon(Slot(window, id)), -1) << id;
        EXPECT_EQ(SlotText(Slot(window, id)), "") << id;
    }
    EXPECT_EQ(fuse.GetSlotSerial(1), 0u);
    EXPECT_EQ(fuse.GetSlotSerial(3), 0u);
    EXPECT_EQ(fuse.GetSlotSerial(0), 0x1111u);
}

// The server's fuse events (message 29's code 50 as the local server encodes it): an item placed
// into fuse slot 0, the result as an own item's index or as an item id with a count; the state
// follows them with the window closed too.
TEST_F(ItemWindowsTest, FuseEventsPlaceTheItemAndShowTheResult) {
    ASSERT_TRUE(h.GenerateWindows(kFuseWindow));
    CWndBase* window = h.Open(15000, "WND_FUSE");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(h.PutItem(own(), 30, 0x1111, 1001, 4), nullptr);
    ASSERT_NE(h.PutItem(own(), 31, 0x2222, 1002, 9), nullptr);
    CItemFuse& fuse = h.side().itemFuse;
    struct Shown {
        int icon;
        const char* text;
    };
    struct Event {
        uint32_t a, b;
        uint64_t slot0;
        int state, result;  // the result value of that state
        Shown placed, result_shown;
    };
    const Event events[] = {
        {30, 0xFFFFFFFF, 0x1111, 0, 0, {501, "1"}, {-1, ""}},
        {31, 0, 0x1111, 2, 31, {501, "1"}, {502, "9"}},
        {1001, 7, 0x1111, 1, 1001, {501, "1"}, {501, "7"}},
        {60, 0xFFFFFFFF, 0, 1, 1001, {-1, ""}, {501, "7"}},      // an empty index empties the slot
        {99999, 3, 0, 1, 99999, {-1, ""}, {-1, ""}},             // an item id without a record
        {0xFFFFFFFF, 0, 0, 2, INT32_MAX, {-1, ""}, {-1, ""}},    // no such index
    };
    for (const Event& e : events) {
        SCOPED_TRACE(::testing::Message() << e.a << " " << int32_t(e.b));
        ReceiveFromLocalServer(h, 29, R"({"server_id": 1001, "records": [{"code": 50, "a": )" + std::to_string(e.a) +
                                          R"(, "b": )" + std::to_string(e.b) + "}]}");
        EXPECT_EQ(fuse.GetSlotSerial(0), e.slot0);
        EXPECT_EQ(fuse.ResultState(), e.state);
        if (e.state != 0) EXPECT_EQ(e.state == 1 ? fuse.ResultA() : fuse.ResultB(), e.result);
        EXPECT_EQ(h.ControlIcon(Slot(window, 15004)), e.placed.icon);
        EXPECT_EQ(SlotText(Slot(window, 15004)), e.placed.text);
        EXPECT_EQ(h.ControlIcon(Slot(window, 15008)), e.result_shown.icon);
        EXPECT_EQ(SlotText(Slot(window, 15008)), e.result_shown.text);
    }
    // The window closed: the fuse state still follows the events.
    h.ui().Wnd().DestroyWnd(window->handle);
    ReceiveFromLocalServer(h, 29, R"({"server_id": 1001, "records": [{"code": 50, "a": 31, "b": 4294967295},
                                      {"code": 50, "a": 1002, "b": 2}]})");
    EXPECT_EQ(fuse.GetSlotSerial(0), 0x2222u);
    EXPECT_EQ(fuse.ResultState(), 1);
    EXPECT_EQ(fuse.ResultA(), 1002);
}

// The demo's item windows, with their own window file and script: the server's items (message 26
// as the local server encodes it) show in the carried items and the equipment that Alt+B and Alt+E
// open; after a map change the server deletes them (message 27) while the refresh waits: frames
// drawn meanwhile read nothing of the deleted items (under AddressSanitizer, no finding), and the
// counts show nothing.
TEST(DemoItemWindows, TheServersItemsShowAndItemsDeletedDuringAMapChangeAreNeverRead) {
    WindowLogicHarness h;
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_items.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    ASSERT_TRUE(h.LoadWindows("<icon id='2001' dir='wnd' normal='a'/><icon id='3001' dir='wnd' normal='a'/>"
                              "<icon id='2002' dir='wnd' normal='a'/>" +
                              xml.substr(open + 6, close - open - 6)));
    ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/items.lua")));
    h.UseTexts({5201, 5202});
    h.AddItemRecord(2001, 1, 2001).dur = 100;
    h.AddItemRecord(2002, 3, 2002).dur = 100;
    h.AddItemRecord(3001, 10, 3001);
    ASSERT_NE(h.EnterOwnCharacter(20001, "Aster"), nullptr);
    const auto send = [&](int id, const std::string& values) {
        const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, values);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        h.stage().OnReceive(1, exact.get(), int(bytes.size()));
    };
    send(26, R"({"items": [
        {"serial": 4294967297, "item_id": 2001, "container": 1, "slot": 20, "count": 1},
        {"serial": 4294967298, "item_id": 3001, "container": 1, "slot": 21, "count": 5},
        {"serial": 4294967300, "item_id": 2002, "container": 1, "slot": 1, "count": 100}]})");
    ASSERT_TRUE(h.Run("OnCommandBag() CreateEquipWnd()"));
    CWndBase* carried = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_ITEM"));
    CWndBase* equip = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_EQUIP"));
    ASSERT_TRUE(carried && equip);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(carried, 3140)), "T5201");
    // The weight bar shows the carried weight against the limit the server sends.
    send(19, R"({"server_id": 20001, "records": [{"code": 7, "value": 100}, {"code": 6, "value": 65}]})");
    h.ui().Tick();
    auto* weight = dynamic_cast<CWndProgress*>(h.Child(carried, 3035));
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->BarText(), "65 / 100");
    struct Shown {
        CWndBase* window;
        int control;
        int icon;
        const char* count;
    };
    const Shown before[] = {{carried, 3151, 2001, "1"}, {carried, 3152, 3001, "5"}, {carried, 3153, -1, ""},
                            {equip, 3901, 2002, "100"}};
    for (const Shown& s : before) {
        SCOPED_TRACE(s.control);
        EXPECT_EQ(h.ControlIcon(h.Child(s.window, s.control)), s.icon);
        EXPECT_EQ(ShownCount(h.Child(s.window, s.control)), s.count);
    }

    CStageProc::ClearItemSlotTexts();
    send(27, R"({"changes": [{"kind": 2, "container": 1, "slot": 20}, {"kind": 2, "container": 1, "slot": 21},
                             {"kind": 2, "container": 1, "slot": 1}]})");
    ASSERT_EQ(h.stage().ownItems.GetAt(21), nullptr);
    for (int frame = 0; frame < 10; ++frame) h.ui().Frame();
    for (const Shown& s : before) {
        SCOPED_TRACE(s.control);
        EXPECT_EQ(h.ControlIcon(h.Child(s.window, s.control)), s.icon) << "the windows wait for the new map";
        EXPECT_EQ(ShownCount(h.Child(s.window, s.control)), "");
    }
    // The new map entered: the slots are empty.
    h.stage().itemWindowHold = false;
    CStageProc::UpdateItemUI();
    for (const Shown& s : before) EXPECT_EQ(h.ControlIcon(h.Child(s.window, s.control)), -1) << s.control;
    // Alt+B again closes the carried items.
    const WndHandle carriedHandle = carried->handle;
    ASSERT_TRUE(h.Run("OnCommandBag()"));
    EXPECT_EQ(h.ui().Wnd().GetWnd(carriedHandle), nullptr);
}

}  // namespace item_windows_test
