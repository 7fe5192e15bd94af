// The daily-event and jump-map windows through the "game" rows and the stage's calls: the daily
// events of messages 343 and 344 in the daily-event list, the travel and data requests (read from
// the capture sink and passed to the local server's decoder), the help window, the jump-map
// class list and the current class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace travel_windows_test {

using window_logic_test::WindowLogicHarness;

constexpr const char* kTravelWindows = R"(window 28300 size=300,200
  controls 28310 class=0xC009 style=0x4000001 at=0,0 size=280,150 cols=1 rows=5
window 28311 size=200,100 at=300,0
  controls 28312 class=2 at=0,0 size=180,16
window 28350 size=300,200 at=0,220
  controls 28380 class=0x40E at=0,0 size=280,150 cols=1 rows=5
  controls 28355 class=2 at=0,160 size=100,16
  controls 28390 class=9 at=0,180 size=100,16 cols=1 rows=5
)";

// A daily event as the local server encodes messages 343 and 344 (the 74-byte body from the
// message id on), so the list reads what the server writes.
std::vector<uint8_t> DailyEvent(int number, int total, int targetMap, int help, int messageId = 343) {
    const std::string values = "{\"day_kind\": " + std::to_string(number % 7) +
                               ", \"start_hour\": 20, \"end_hour\": 21, \"level_max\": 60, \"level_min\": 10"
                               ", \"name_text\": " + std::to_string(3000 + number) +
                               ", \"help_id\": " + std::to_string(help) + ", \"number\": " + std::to_string(number) +
                               ", \"count\": " + std::to_string(total) + ", \"target_map\": " + std::to_string(targetMap) +
                               ", \"button_state\": 1}";
    std::vector<uint8_t> m = stage_test::EncodeServerMessage(messageId, values);
    EXPECT_EQ(m.size(), 74u);
    return m;
}

class TravelWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kTravelWindows));
        h.EnterOwnCharacter(1001, "Aster");
        daily = h.Open(28300, "WND_DAILYEVENT");
        ASSERT_NE(daily, nullptr);
        list = dynamic_cast<CWndDailyEventList*>(h.Child(daily, 28310));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(h.Run(R"(help_made = 0
function CreateDailyHelpWnd()
  help_made = help_made + 1
  if not (WND_DAILYEVENT_HELP and WND_DAILYEVENT_HELP ~= 0 and window.isexist(WND_DAILYEVENT_HELP)) then
    WND_DAILYEVENT_HELP = window.create(28311, 0, 0, 0) or 0
  end
end)"));
    }
    void LoadEvents() {
        CStageProc::LoadDailyEvent(DailyEvent(2, 3, 0, 0));
        CStageProc::LoadDailyEvent(DailyEvent(1, 3, 5001, 0));
        ASSERT_EQ(list->GetItemCount(), 0) << "the rows wait for the whole set";
        CStageProc::LoadDailyEvent(DailyEvent(3, 3, 5003, 4001));
        ASSERT_EQ(list->GetItemCount(), 3);
    }
    std::vector<std::string> Sent() { return window_logic_test::TakeSentHex(capture); }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CWndBase* daily = nullptr;
    CWndDailyEventList* list = nullptr;
};

// The set fills the list in event order once complete; an update message changes its event's row;
// a short message changes nothing.
TEST_F(TravelWindows, DailyEventMessagesFillTheList) {
    LoadEvents();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(static_cast<const DailyEventRecord*>(list->GetItemData(row))->number, row + 1);
    EXPECT_EQ(list->GetRowMapId(0), 5001);
    EXPECT_EQ(list->GetRowHelpId(2), 4001);
    CStageProc::UpdateDailyEvent(DailyEvent(2, 3, 5002, 0, 344));
    EXPECT_EQ(list->GetRowMapId(1), 5002);
    std::vector<uint8_t> shortMessage = DailyEvent(2, 3, 6002, 0, 344);
    shortMessage.pop_back();
    CStageProc::UpdateDailyEvent(shortMessage);
    EXPECT_EQ(list->GetRowMapId(1), 5002);
    list->SetSel(2, true, true);
    EXPECT_EQ(CStageProc::GetDailyEventValue(), 2);
}

// game.gotodailyeventmap and game.getdailyeventdata: a row's map value above 0 travels; a row
// without a map, a control before the first button or a row past the list sends nothing.
TEST_F(TravelWindows, DailyEventTravelSendsTheRowsMapValue) {
    LoadEvents();
    struct Case {
        int control;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {28192, {"0600" "4a01" "89130000"}},
        {28193, {}},
        {28194, {"0600" "4a01" "8b130000"}},
        {28195, {}},
        {28191, {}},
        {-2147483647 - 1, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h.Run("game.gotodailyeventmap(" + std::to_string(c.control) + ")"));
        EXPECT_EQ(Sent(), c.sent) << c.control;
    }
    ASSERT_TRUE(h.Run("assert(game.getdailyeventdata() == game.getdailyeventdata)"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0200" "4b01"}));
    h.Run("WND_DAILYEVENT = 0");
    ASSERT_TRUE(h.Run("game.gotodailyeventmap(28192)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

// game.showdailyeventhelp: the row's help text in the help window, which is made again (the
// function called twice) when it is open already; a row without help opens nothing.
TEST_F(TravelWindows, DailyEventHelpShowsTheRowsHelpText) {
    h.UseTextAs(4001, "Bring three lanterns.");
    LoadEvents();
    ASSERT_TRUE(h.Run("game.showdailyeventhelp(28301)"));
    EXPECT_EQ(h.Number("help_made"), 0);
    ASSERT_TRUE(h.Run("game.showdailyeventhelp(28303)"));
    EXPECT_EQ(h.Number("help_made"), 1);
    CWndBase* help = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_DAILYEVENT_HELP"))));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(help, 28312)), "Bring three lanterns.");
    ASSERT_TRUE(h.Run("game.showdailyeventhelp(28303)"));
    EXPECT_EQ(h.Number("help_made"), 3);
    ASSERT_TRUE(h.Run("game.showdailyeventhelp(28300)"));
    EXPECT_EQ(h.Number("help_made"), 3);
}

class JumpMapWindow : public TravelWindows {
protected:
    void SetUp() override {
        TravelWindows::SetUp();
        jump = h.Open(28350, "WND_JUMPMAP_MAIN");
        ASSERT_NE(jump, nullptr);
        tree = dynamic_cast<CWndJumpMapTree*>(h.Child(jump, 28380));
        ASSERT_NE(tree, nullptr);
    }
    CWndBase* jump = nullptr;
    CWndJumpMapTree* tree = nullptr;
    TableFixture<JumpMapClassDefine> classes{kJumpMapClassTable};
};

// game.gotojumpmap: the jump-map id of the row the button stands for; a button before the first
// row, a row past the list and a row without a destination (a group) send nothing.
TEST_F(JumpMapWindow, JumpMapTravelSendsTheRowsJumpMapId) {
    for (int id : {41, 42}) {
        ASSERT_TRUE(tree->AppendItem(kListItemText, ListValue("Harbour"), 0));
        ASSERT_TRUE(tree->SetItemData(tree->GetItemCount() - 1, new JumpMapRow{id}));
    }
    ASSERT_TRUE(tree->AppendItem(kListItemText, ListValue("Group"), 0));
    struct Case {
        int control;
        std::vector<std::string> sent;
    };
    for (const Case& c : std::vector<Case>{{28360, {"0600" "5101" "29000000"}},
                                           {28361, {"0600" "5101" "2a000000"}},
                                           {28362, {}},
                                           {28363, {}},
                                           {28359, {}}}) {
        ASSERT_TRUE(h.Run("game.gotojumpmap(" + std::to_string(c.control) + ")"));
        EXPECT_EQ(Sent(), c.sent) << c.control;
    }
}

// game.jumpmapclasspoplist: a row per class record up to the highest id, the name cut to 67 bytes
// by whole characters, the class id as the row's value; game.updatejumpmapcurrclass shows the
// class's name and does nothing for 0.
TEST_F(JumpMapWindow, ClassListAndCurrentClass) {
    // 66 bytes and a double-byte character (Big5) that would end past byte 67.
    const std::string longName = std::string(66, 'n') + "\xA4\x40";
    classes.Add(1).name = "Towns";
    classes.Add(2).name = "Fields";
    classes.Add(4).name = longName.c_str();
    const uint32_t popList = h.Child(jump, 28390)->handle;
    ASSERT_TRUE(h.Run("assert(game.jumpmapclasspoplist(" + std::to_string(popList) + ") ~= nil)"));
    auto* pop = dynamic_cast<CWndList*>(h.Child(jump, 28390));
    EXPECT_EQ(WindowLogicHarness::ListRows(pop), (std::vector<std::string>{"Towns", "Fields", std::string(66, 'n')}));
    std::vector<uint32_t> values;
    for (int row = 0; row < pop->GetItemCount(); ++row) values.push_back(pop->GetItem(row)->appValue);
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 4}));

    ASSERT_TRUE(h.Run("WNDID_JUMPMAPCLASS_CURRENT = 28355"));
    CWndBase* current = h.Child(jump, 28355);
    ASSERT_TRUE(h.Run("game.updatejumpmapcurrclass(0)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(current), "");
    ASSERT_TRUE(h.Run("game.updatejumpmapcurrclass(2)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(current), "Fields");
}

}  // namespace travel_windows_test
