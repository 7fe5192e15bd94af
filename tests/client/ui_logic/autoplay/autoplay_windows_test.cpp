// The auto-play settings windows: every slot row of the fight, supply, other and pet windows
// shows what its robot variable holds; the assist buttons keep their content; the shop window
// shows the points and the newest 100 purchases, newest first, of a record the robot's purchase
// lines grow.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/autoplay/autoplay_windows.h"
#include "client/world/links/world_links.h"
#include "engine/charset/charset.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace autoplay_windows_test {

using window_logic_test::WindowLogicHarness;

// The robot store's integers and string lists by variable id.
class FakeRobot : public RobotStore {
public:
    int RobotInt(int id) override { return ints.count(id) ? ints[id] : 0; }
    int RobotListCount(int id) override { return int(lists[id].size()); }
    const char* RobotStringListItem(int id, int i) override {
        return i >= 0 && size_t(i) < lists[id].size() ? lists[id][size_t(i)].c_str() : "";
    }
    bool RobotAddStringListItem(int id, const char* text) override {
        lists[id].push_back(text);
        return true;
    }
    bool RobotRemoveStringListItem(int id, int i) override {
        if (i < 0 || size_t(i) >= lists[id].size()) return false;
        lists[id].erase(lists[id].begin() + i);
        return true;
    }
    std::map<int, int> ints;
    std::map<int, std::vector<std::string>> lists;
};

constexpr int kFightWnd = 52000, kSupplyWnd = 52001, kOtherWnd = 52002, kPetWnd = 52003, kAssistWnd = 52004,
              kMallWnd = 52005;
constexpr int kMagic = 11, kMagicIcon = 4012, kPotion = 3001, kPotionIcon = 4013, kUnowned = 3002, kUnownedIcon = 4017;

const char* const kWindows = R"(icon id=4012 dir=wnd normal=a
icon id=4013 dir=wnd normal=a
icon id=4017 dir=wnd normal=a
window 52000 size=300,60
  controls 966-968 class=0x205 at=0,0 size=20,20 step=22,0
  controls 10045-10046 class=0x205 at=0,30 size=20,20 step=22,0
  controls 10050 class=0x205 at=50,30 size=20,20
  controls 10053 class=0x205 at=80,30 size=20,20
  controls 10116 class=0x205 at=110,30 size=20,20
window 52001 size=100,30
  controls 10070 class=0x205 at=0,0 size=20,20
window 52002 size=100,30
  controls 2459 class=0x205 at=0,0 size=20,20
window 52003 size=100,30
  controls 24599 class=0x205 at=0,0 size=20,20
  controls 24607 class=0x205 at=22,0 size=20,20
  controls 24625 class=0x205 at=44,0 size=20,20
window 52004 size=300,200
  controls 700-708 class=0x205 at=0,0 size=20,20 step=22,0
  controls 720 class=0x1009 at=0,30 size=280,160
window 52005 size=300,200
  controls 10110 class=2 at=0,0 size=100,16
  controls 10107 class=9 at=0,20 size=280,170
)";

class AutoPlayWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kWindows));
        h.EnterOwnCharacter(1001, "Aster");
        h.AddMagicRecord(kMagic, kMagicIcon);
        h.AddItemRecord(kPotion, 1, kPotionIcon);
        h.AddItemRecord(kUnowned, 1, kUnownedIcon);
        h.PutItem(h.stage().ownItems, 21, 0x100000002, kPotion, 5);
        // Each variable global names its own id: 100 upward in the table's order.
        std::string globals;
        int id = 100;
        for (const AutoSlotRow& row : AutoSlotRows()) {
            globals += std::string(row.variable) + " = " + std::to_string(id) + "\n";
            ids[row.variable] = id;
            id += 2;
        }
        globals += "AM_INT_CURRENTPOINT = 300\nAM_INT_MALL_UPPERLIMIT = 301\nAM_STRLIST_SHOPRECORD = 302\n"
                   "ASSIST_SKILL_BUTTON1_RES_ID = 700\nASSIST_LIST_RES_ID = 720\n";
        ASSERT_TRUE(h.Run(globals));
        SetRobotStore(&robot);
    }
    void TearDown() override { ClearRobotStore(&robot); }

    CWndBase* Open(int defId, const char* global) {
        CWndBase* w = h.Open(defId, global);
        EXPECT_NE(w, nullptr) << global;
        return w;
    }
    static bool Greyed(CWndBase* slot) {
        return slot && slot->mainIcon && (slot->mainIcon->attrib & kIconAttribLevel) && slot->mainIcon->level == 8;
    }

    WindowLogicHarness h;
    FakeRobot robot;
    std::map<std::string, int> ids;
};

// Every row of the control table: a magic row shows the magic, an item row the item, a pet row the
// kind and value of its two variables.
TEST_F(AutoPlayWindows, EverySlotRowShowsWhatItsVariableHolds) {
    const std::map<std::string, int> windows = {{"WND_AUTOFIGHT", kFightWnd},
                                                {"WND_AUTOSUPPLY", kSupplyWnd},
                                                {"WND_AUTOOTHER", kOtherWnd},
                                                {"WND_AUTOPET", kPetWnd}};
    std::map<std::string, CWndBase*> opened;
    for (const auto& [global, defId] : windows) opened[global] = Open(defId, global.c_str());
    for (const AutoSlotRow& row : AutoSlotRows()) {
        const int id = ids[row.variable];
        if (row.kind == 1) robot.ints[id] = kMagic;
        if (row.kind == 2) robot.ints[id] = kPotion;
        if (row.kind == 0) robot.ints[id] = 2, robot.ints[id + 1] = kPotion;  // an item by id
    }
    StageWindowUi& side = h.side();
    side.UpdateAutoFightWnd();
    side.UpdateAutoOtherWnd();
    h.side().UpdateItemUI();  // the supply and pet windows follow the bag
    EXPECT_EQ(AutoSlotRows().size(), 13u);
    for (const AutoSlotRow& row : AutoSlotRows()) {
        SCOPED_TRACE(std::string(row.window) + " " + std::to_string(row.control));
        CWndBase* slot = h.Child(opened[row.window], row.control);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->mainIcon != nullptr, true);
        if (row.kind == 1) {
            EXPECT_EQ(h.ControlIcon(slot), kMagicIcon);
        } else {
            EXPECT_EQ(h.ControlIcon(slot), kPotionIcon);
            EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, 5u) << "the count the bag holds";
        }
    }
}

TEST_F(AutoPlayWindows, AnItemNotOwnedShowsCountZeroGreyAndAPetRowOfKindZeroClears) {
    CWndBase* fight = Open(kFightWnd, "WND_AUTOFIGHT");
    CWndBase* pet = Open(kPetWnd, "WND_AUTOPET");
    robot.ints[ids["AF_INT_BACKITEM"]] = kUnowned;
    h.side().UpdateAutoFightWnd();
    CWndBase* back = h.Child(fight, 10045);
    EXPECT_EQ(h.ControlIcon(back), kUnownedIcon);
    EXPECT_EQ(static_cast<CWndStatic*>(back)->value, 0u);
    EXPECT_TRUE(Greyed(back));
    // A variable of 0 leaves the control as it was.
    robot.ints[ids["AF_INT_BACKITEM"]] = 0;
    h.side().UpdateAutoFightWnd();
    EXPECT_EQ(h.ControlIcon(back), kUnownedIcon);

    const int first = ids["AP_INT_ISAUTOHELPPET_SKILLITEM"];
    robot.ints[first] = 1, robot.ints[first + 1] = kMagic;
    h.side().UpdateItemUI();
    CWndBase* slot = h.Child(pet, 24607);
    EXPECT_EQ(h.ControlIcon(slot), kMagicIcon);
    robot.ints[first] = 0;  // kind 0 with a value: the control is cleared
    h.side().UpdateItemUI();
    EXPECT_EQ(h.ControlIcon(slot), -1);
    robot.ints[first + 1] = 0;  // no value: left as it was
    robot.ints[first] = 1;
    h.side().UpdateItemUI();
    EXPECT_EQ(h.ControlIcon(slot), -1);
}

TEST_F(AutoPlayWindows, NothingChangesWhileTheWindowIsClosedOrWithoutTheRobotStore) {
    robot.ints[ids["AF_INT_SKILL1"]] = kMagic;
    h.side().UpdateAutoFightWnd();  // closed: nothing to do, nothing breaks
    CWndBase* fight = Open(kFightWnd, "WND_AUTOFIGHT");
    ClearRobotStore(&robot);
    h.side().UpdateAutoFightWnd();
    EXPECT_EQ(h.ControlIcon(h.Child(fight, 966)), -1);
    SetRobotStore(&robot);
    h.side().UpdateAutoFightWnd();
    EXPECT_EQ(h.ControlIcon(h.Child(fight, 966)), kMagicIcon);
}

TEST_F(AutoPlayWindows, AssistButtonsRefillFromTheirOwnUserData) {
    CWndBase* assist = Open(kAssistWnd, "WND_AUTOASSIST");
    CWndBase* third = h.Child(assist, 702);
    ASSERT_NE(third, nullptr);
    third->appdata = 1u << 24 | kMagic;  // kind 1 (magic) in the top byte, the id below
    h.Child(assist, 708)->appdata = 2u << 24 | kPotion;
    h.side().UpdateItemUI();
    EXPECT_EQ(h.ControlIcon(third), kMagicIcon);
    EXPECT_EQ(h.ControlIcon(h.Child(assist, 708)), kPotionIcon);
    EXPECT_EQ(h.ControlIcon(h.Child(assist, 700)), -1);
}

// The purchase lines of the robot's shop: stamped, kept newest 100 in the store, shown newest
// first with the points.
TEST_F(AutoPlayWindows, TheShopRecordKeepsAndShowsTheNewestHundred) {
    h.SetWallTime(1767196799, "CST-8");  // 12/31 23:59:59
    CWndBase* mall = Open(kMallWnd, "WND_AUTOMALL");
    robot.ints[300] = 45;
    robot.ints[301] = 1000;
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    for (int i = 1; i <= 150; ++i) link->UpdateAutoMallWnd(("Potion x" + std::to_string(i)).c_str());
    ASSERT_EQ(robot.lists[302].size(), kShopRecordLines);
    EXPECT_EQ(robot.lists[302].front(), "12/31 23:59:59  Potion x51");
    EXPECT_EQ(robot.lists[302].back(), "12/31 23:59:59  Potion x150");
    const std::vector<std::string> rows = WindowLogicHarness::ListRows(h.Child(mall, 10107));
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front(), "12/31 23:59:59  Potion x150");
    EXPECT_EQ(rows.back(), "12/31 23:59:59  Potion x51");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(mall, 10110)), "45/1000");

    // A record grown elsewhere beyond 100 still shows 100 rows, newest first.
    for (int i = 0; i < 50; ++i) robot.lists[302].push_back("extra " + std::to_string(i));
    UpdateAutoMallWindow();
    const std::vector<std::string> more = WindowLogicHarness::ListRows(h.Child(mall, 10107));
    ASSERT_EQ(more.size(), 100u);
    EXPECT_EQ(more.front(), "extra 49");

    // A long line is cut by whole characters; a null text adds nothing; the answer is always false.
    robot.lists[302].clear();
    CharSetSelectByName("big5");
    EXPECT_FALSE(AddShopRecord((std::string(98, 'a') + "\xA4\xA4" + "bbbb").c_str()));
    EXPECT_FALSE(AddShopRecord(nullptr));
    ASSERT_EQ(robot.lists[302].size(), 1u);
    EXPECT_EQ(robot.lists[302][0].size(), 114u) << "16 + 98 bytes: the double-byte character would pass 115";
}

}  // namespace autoplay_windows_test
