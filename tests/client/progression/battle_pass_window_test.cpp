// The battle pass record and its window, fed the local server's messages 396 to 404 through the
// stage's handlers: the season and task progress kept (a season message resets first and closes
// an open window), the pages with their tabs, texts, prize rows and task rows in their order, the
// player's actions with their system lines, script calls and the claim request, and every strict
// prefix of the messages changing nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/data/loader/load_support.h"
#include "client/data/tables/item_tables.h"
#include "client/progression/battle_pass/battle_pass_record.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// Texts the window formats, each showing its arguments.
const std::map<int64_t, std::string> kTexts = {
    {4126, "Max level"},
    {4127, "No level item"},
    {4128, "More to come"},
    {4130, "Pass already bought"},
    {4131, "No pass item"},
    {4135, "Ends 20%c%c/%c%c/%c%c %c%c:%c%c"},
    {4139, "Daily reset %02d:%02d"},
    {4140, "Weekly reset %s %02d:%02d"},
    {4141, "Sun"}, {4142, "Mon"}, {4143, "Tue"}, {4144, "Wed"}, {4145, "Thu"}, {4146, "Fri"}, {4147, "Sat"},
    {4148, "Tasks until %c%c%c%c%c%c%c%c%c%c"},
    {4150, "Big prize at Lv%d"},
    {1030000001, "Festival Pass"},
};

// The one season (1 January to 31 December 2026, tasks until 30 December): items 501 open the
// pass and 502 buy a level; prizes of group 7 (levels 1..levels, big prizes at the given levels,
// level 1 with a paid prize); daily tasks reset at 05:30, weekly on Tuesday 09:30.
// Tasks: daily fixed 1 (target 5), 2 (1), 3 (3); daily random 4 (2), 5 (1); weekly fixed 7 (7);
// weekly random 8 (1).
void WriteSeason(FeatureFixture& f, int levels, const std::vector<int>& bigLevels) {
    // Times are ten digits, yymmddhhmm, so 2612312359 is 31 December 2026 23:59. Reset times drop
    // leading zeros: 530 is 05:30, and 20930 is weekday 2 at 09:30, with Sunday as 0.
    f.WriteFile("setting/battlepass.xml",
                R"(<root><battlepass id="1" start_time="2601010000" end_time="2612312359" task_endtime="2612302359")"
                R"( openpay_itemid="501" uplevel_itemid="502" prize_groupid="7" day_fixtask_groupid="11")"
                R"( day_randomtask_groupid="12" day_randomtask_count="1" daytask_resettime="530")"
                R"( week_fixtask_groupid="21" week_randomtask_groupid="22" week_randomtask_count="1")"
                R"( weektask_resettime="20930"/></root>)");
    // Level n costs 100 * n experience and gives n pieces of item 503, so a test can tell from a
    // number which level's record was read: 400 can only be level 4, a count of 5 only level 5.
    std::string prizes = "<root>";
    for (int level = 1; level <= levels; ++level) {
        bool big = false;
        for (int b : bigLevels) big = big || b == level;
        prizes += "<battlepassprize groupid=\"7\" level=\"" + std::to_string(level) + "\" exp=\"" +
                  std::to_string(100 * level) + "\" bigprize=\"" + (big ? "1" : "0") +
                  "\" freeprize_itemid1=\"503\" freeprize_itemcount1=\"" + std::to_string(level) + "\"" +
                  (level == 1 ? " payprize_itemid1=\"501\" payprize_itemcount1=\"1\"" : "") + "/>";
    }
    f.WriteFile("setting/battlepassprize.xml", prizes + "</root>");
    // param1 is the target the task rows are judged against. The other attributes are the same for
    // every task, so a row's place depends on value, target, group and id alone.
    std::string tasks = "<root>";
    for (auto [group, id, target] : std::vector<std::tuple<int, int, int>>{
             {11, 1, 5}, {11, 2, 1}, {11, 3, 3}, {12, 4, 2}, {12, 5, 1}, {21, 7, 7}, {22, 8, 1}})
        tasks += "<battlepasstask groupid=\"" + std::to_string(group) + "\" id=\"" + std::to_string(id) +
                 "\" ruletype=\"3863\" exp=\"10\" param1=\"" + std::to_string(target) + "\" param2=\"0\"/>";
    f.WriteFile("setting/battlepasstask.xml", tasks + "</root>");
}

// The window with every control the record fills, at (100, 50).
std::string PassWindows() {
    std::string xml = R"(<window id="16500" class="1" style="1" range="100,50,560,400">)";
    // Only the direct children belong here. Controls such as 16514 or 16520 are children of the
    // page windows 16512, 16521 and 16533 below, so hiding a page takes them with it.
    for (int id : {16502, 16503, 16504, 16505, 16506, 16507, 16508, 16509, 16510, 16511, 16512, 16521, 16533})
        xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>";
    auto control = [&](int id, const char* kind, const std::string& extra = "") {
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"" + kind +
               "\" style=\"1\" range=\"0,0,40,20\" fcolor=\"1\"" + extra + "/>";
    };
    for (int id : {16502, 16503, 16504, 16505, 16506, 16507, 16520}) control(id, "5");
    for (int id : {16508, 16509, 16510, 16514, 16517, 16542, 16518, 16519, 16535, 16536, 16531, 16532, 16543})
        control(id, "2");
    for (int id = 16524; id <= 16529; ++id) control(id, "7");
    control(16511, "7");
    // The prize list 16515 has its own scroll bar 16516, whose position the scrolling tests read.
    // The task list 16522 has none.
    xml += R"(<window id="16512" class="1" style="1" range="70,0,480,400"><child>16514</child><child>16515</child>)"
           R"(<child>16517</child><child>16542</child><child>16518</child><child>16519</child><child>16535</child>)"
           R"(<child>16536</child><child>16520</child></window>)"
           R"(<window id="16515" class="0xB0009" style="0x1000001" range="0,40,300,270" cols="1" rows="3">)"
           R"(<child>16516</child></window>)"
           R"(<window id="16516" class="6" style="0x10001" range="290,0,10,270"/>)"
           R"(<window id="16521" class="1" style="1" range="70,0,480,400"><child>16522</child>)"
           R"(<child>16524</child><child>16525</child><child>16526</child><child>16527</child><child>16528</child>)"
           R"(<child>16529</child><child>16531</child><child>16532</child></window>)"
           R"(<window id="16522" class="0xC0009" style="0x1000001" range="0,40,480,200" cols="1" rows="4"/>)"
           R"(<window id="16533" class="1" style="1" range="70,0,480,400"><child>16543</child></window>)";
    return xml;
}

// The own character's bag as the record asks it (registered while it lives).
struct Bag : UiBagServices {
    UiServiceRegistration<UiBagServices> registration{this};
    std::map<int, int> items;
    // An item missing from the map counts as 0 and is not inserted, so a case lists only what the
    // character owns.
    int CountBagItem(int itemId) override {
        const auto it = items.find(itemId);
        return it == items.end() ? 0 : it->second;
    }
};

// A season message's values.
std::string Season(int level, int claimedFree, int claimedPaid, int bought, int closed, const std::string& tasks = "") {
    // The experience is fixed at 40. The tasks are raw JSON members without braces, joined by a
    // comma only when there are some, so an empty string still gives valid JSON.
    return "{\"season_id\": 1, \"level\": " + std::to_string(level) + ", \"exp\": 40, \"claimed_free\": " +
           std::to_string(claimedFree) + ", \"claimed_paid\": " + std::to_string(claimedPaid) +
           ", \"pass_bought\": " + std::to_string(bought) + ", \"closed\": " + std::to_string(closed) +
           (tasks.empty() ? "" : ", " + tasks) + "}";
}

// Each test starts from a freshly loaded season and an empty system line list. It sends messages
// with Send, opens the window with OpenWindow and has the record fill it with pass().Open; the
// helpers then read the controls by id. A helper meeting a missing control returns a harmless
// value, so the expectation fails instead of the test crashing.
class BattlePassWindow : public ::testing::Test {
protected:
    void SetUp() override { Prepare(15, {5, 15}); }
    // The battle pass data is reached through free functions and is not part of the fixture
    // object, so it would outlive the test if it were not released here.
    void TearDown() override { ReleaseBattlePassData(); }

    // SetUp calls this, and a test may call it again for another number of levels, which is why
    // the data already loaded is released first. A failed ASSERT leaves only this function: after
    // SetUp the test body is skipped, but a test calling it directly goes on.
    void Prepare(int levels, const std::vector<int>& bigLevels) {
        ReleaseBattlePassData();
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable,
                                 R"(<flag __name__="stack" __value__="0x10000000"/><item id="501" icon="501"/>)"
                                 R"(<item id="502" icon="502"/><item id="503" icon="503" stack="1"/>)"));
        ASSERT_TRUE(f_.LoadStrings(kTexts));
        WriteSeason(f_, levels, bigLevels);
        // Noon on 15 June 2026 lies inside both the season and its task period. The compact time
        // becomes seconds, and the factor 1000000 makes them the microseconds the clock takes.
        f_.clock().SetWallMicroseconds(CompactDateTimeSeconds("2606151200") * 1000000);
        // The loader's output is held back and shown only if loading fails. The capture ends
        // before the ASSERT, since leaving the function with it still running would swallow later
        // output.
        testing::internal::CaptureStdout();
        const bool loaded = LoadBattlePassData();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << out;
        // The highest level must be the one just written, which also shows that a second Prepare
        // did not keep the earlier table.
        ASSERT_EQ(GetBattlePassMaxLevel(), levels);
        ASSERT_TRUE(f_.LoadWindows(PassWindows()));
        // Calls to these script functions are kept as text with their arguments, such as
        // "CreateBattlePassConfirm(2)", and tests compare the whole list in order.
        f_.Record({"CloseBattlePassWnd", "CloseActBoardWnd", "CreateBattlePassWnd", "CreateBattlePassConfirm"});
        // System lines are kept where the test reads them.
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
    }

    CBattlePass& pass() { return f_.progression().battlePass; }
    // The values are JSON, turned into the message by the local server's encoder and then received
    // as from the network. Fields may be left out, as several tests do with the task lists.
    void Send(int id, const std::string& values) { f_.Receive(EncodeServerMessage(id, values)); }
    // This only creates the window; its texts and pages are filled by pass().Open. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value. Once a test has destroyed
    // the window, wnd_ still holds the old pointer, so this must run again before any control is
    // looked up.
    CWndBase* OpenWindow() {
        wnd_ = f_.Open(16500, "WND_BATTLE_PASS");
        EXPECT_NE(wnd_, nullptr);
        return wnd_;
    }
    CWndBase* Child(int id) { return wnd_ ? f_.ui().Wnd().FindChild(wnd_->handle, id) : nullptr; }
    // Only the control's own flag is read, not its parents': a control on a hidden page can still
    // count as shown. A missing control counts as hidden.
    bool Shown(int id) { return Child(id) && Child(id)->visible; }
    bool Enabled(int id) { return Child(id) && Child(id)->enabled; }
    std::string TextOf(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Child(id));
        return s && s->GetText() ? s->GetText() : "<none>";
    }
    // The tabs 1..4: "E" enabled, "d" disabled, "-" hidden.
    std::string Tabs() {
        std::string out;
        // Hidden is tested before enabled. "d--E" thus means the first tab is disabled because its
        // page is shown, the second and third are hidden, and the fourth can be clicked.
        for (int id = 16502; id <= 16505; ++id) out += !Shown(id) ? '-' : Enabled(id) ? 'E' : 'd';
        return out;
    }
    CWndList* List(int id) { return dynamic_cast<CWndList*>(Child(id)); }
    std::vector<int> PrizeRowLevels() {
        std::vector<int> levels;
        // Without a list the result is empty, and rows without data are skipped. The end row does
        // carry a record, with level -1, so it is counted.
        if (CWndList* list = List(16515))
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (auto* r = static_cast<const BPPrizeRecord*>(list->GetItemData(i))) levels.push_back(r->level);
        return levels;
    }
    // The task rows as "kind:id".
    std::vector<std::string> TaskRows() {
        std::vector<std::string> rows;
        if (CWndList* list = List(16522))
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (auto* r = static_cast<const BPTaskRecord*>(list->GetItemData(i)))
                    rows.push_back(std::to_string(r->kind) + ":" + std::to_string(r->id));
        return rows;
    }
    int ScrollRow() {
        auto* bar = dynamic_cast<CWndScroll*>(Child(16516));
        // -99 is no position a test expects, so a missing bar cannot pass for row 0.
        return bar ? bar->GetPos() : -99;
    }
    // Reading also clears, so each call gives the lines since the call before. Called with its
    // result dropped, it simply throws away old lines.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // The page number the record leaves in this global for the window's scripts; tests compare it
    // with pass().page().
    int PageGlobal() { return GetLua().GetGlobalInt("WND_BATTLE_PASS_PAGE"); }

    FeatureFixture f_;
    CWndBase* wnd_ = nullptr;
};

TEST_F(BattlePassWindow, ASeasonMessageResetsClosesTheWindowAndKeepsItsValues) {
    OpenWindow();
    // Script calls made while the window opened are dropped, so that the single call expected
    // below must come from the message.
    f_.ForgetRecordedCalls();
    // All task ids 0: nothing is stored; the values land in the record's order.
    Send(397, R"({"season_id": 4, "level": 6, "exp": 77, "claimed_free": 5, "claimed_paid": 2, "pass_bought": 1,)"
              R"( "closed": 1, "daily_fixed": [{"id": 0, "value": 9}], "weekly_random": [{"id": 0, "value": 3}]})");
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"CloseBattlePassWnd()"}) << "reset first: the window closes";
    EXPECT_EQ(pass().seasonId(), 4);
    EXPECT_EQ(pass().level(), 6);
    EXPECT_EQ(pass().exp(), 77);
    EXPECT_EQ(pass().claimedFreeLevel(), 5);
    EXPECT_EQ(pass().claimedPaidLevel(), 2);
    EXPECT_TRUE(pass().passBought());
    EXPECT_TRUE(pass().closed());
    EXPECT_TRUE(pass().dataReceived());
    EXPECT_TRUE(pass().IsOpen());
    // Each pair sent had task id 0, so even the values 9 and 3 leave no entry of any kind.
    for (int kind = 1; kind <= 4; ++kind) EXPECT_TRUE(pass().TaskValues(kind).empty()) << kind;

    // A second season starts clean: the old progress goes, the new pairs of each kind land.
    Send(399, R"({"kind": 3, "task_id": 7, "value": 4})");
    EXPECT_EQ(pass().GetTaskValue(3, 7), 4);
    // This has a pair with id 0 ahead of a real one, to show that a zero id is skipped and does
    // not end the list, and a negative value, which is kept as it is.
    Send(397, Season(2, 1, 0, 0, 0,
                     R"("daily_fixed": [{"id": 1, "value": 2}], "daily_random": [{"id": 0, "value": 8}, {"id": 5, "value": 1}],)"
                     R"( "weekly_random": [{"id": 8, "value": -3}])"));
    // A task without an entry reads as 0, so the value 4 stored by the earlier message is gone.
    EXPECT_EQ(pass().GetTaskValue(3, 7), 0);
    EXPECT_EQ(pass().GetTaskValue(1, 1), 2);
    EXPECT_EQ(pass().GetTaskValue(2, 5), 1);
    EXPECT_EQ(pass().GetTaskValue(4, 8), -3);
    // Two pairs were sent for kind 2, but only id 5 counts.
    EXPECT_EQ(pass().TaskValues(2).size(), 1u);
    EXPECT_FALSE(pass().closed());

    // Any state but 2 resets; 2 keeps.
    Send(396, R"({"state": 2})");
    EXPECT_EQ(pass().seasonId(), 1);
    Send(396, R"({"state": 7})");
    EXPECT_FALSE(pass().IsOpen());
    // After a reset the season and the claimed levels are -1, not 0, since 0 is a valid claimed
    // level meaning nothing taken yet.
    EXPECT_EQ(pass().seasonId(), -1);
    EXPECT_EQ(pass().claimedPaidLevel(), -1);
    EXPECT_TRUE(pass().TaskValues(1).empty());
}

// Kinds 1 and 2 are the daily fixed and random tasks, 3 and 4 the weekly ones. One value is put in
// each kind first, so that a replaced kind can be told from an untouched one.
TEST_F(BattlePassWindow, PeriodsProgressAndClaimedLevelsFromTheServer) {
    Send(397, Season(3, 0, 0, 0, 0,
                     R"("daily_fixed": [{"id": 1, "value": 1}], "daily_random": [{"id": 4, "value": 1}],)"
                     R"( "weekly_fixed": [{"id": 7, "value": 1}], "weekly_random": [{"id": 8, "value": 1}])"));
    // A daily period replaces kinds 1 and 2 only.
    Send(398, R"({"period": 1, "fixed": [{"id": 2, "value": 6}], "random": [{"id": 0, "value": 1}, {"id": 5, "value": 2}]})");
    // The period's list replaces the kind instead of merging into it: task 1 goes and only task 2
    // remains.
    EXPECT_EQ(pass().TaskValues(1).size(), 1u);
    EXPECT_EQ(pass().GetTaskValue(1, 2), 6);
    EXPECT_EQ(pass().GetTaskValue(1, 1), 0);
    EXPECT_EQ(pass().GetTaskValue(2, 5), 2);
    EXPECT_EQ(pass().GetTaskValue(2, 4), 0);
    EXPECT_EQ(pass().GetTaskValue(3, 7), 1);
    // The random list is left out on purpose: a weekly period replaces both weekly kinds, so a
    // missing list empties kind 4.
    Send(398, R"({"period": 2, "fixed": [{"id": 9, "value": 3}]})");
    EXPECT_EQ(pass().GetTaskValue(3, 9), 3);
    EXPECT_EQ(pass().GetTaskValue(3, 7), 0);
    EXPECT_TRUE(pass().TaskValues(4).empty());
    // The daily kinds are untouched by the weekly period.
    EXPECT_EQ(pass().GetTaskValue(1, 2), 6);
    // Kinds outside 1..4, a period 3 and a track 3 change nothing.
    Send(399, R"({"kind": 5, "task_id": 1, "value": 9})");
    Send(399, R"({"kind": 0, "task_id": 1, "value": 9})");
    Send(398, R"({"period": 3, "fixed": [{"id": 1, "value": 9}]})");
    Send(400, R"({"track": 3, "level": 9})");
    // Had the period of 3 been taken for a daily one, task 1 would now read 9 and task 2 would be
    // gone.
    EXPECT_EQ(pass().GetTaskValue(1, 1), 0);
    EXPECT_EQ(pass().GetTaskValue(1, 2), 6);
    EXPECT_EQ(pass().claimedFreeLevel(), 0);
    EXPECT_EQ(pass().claimedPaidLevel(), 0);
    // Track 1 is the free row of prizes and track 2 the paid one; each message moves only its own
    // claimed level.
    Send(400, R"({"track": 1, "level": 2})");
    Send(400, R"({"track": 2, "level": 1})");
    EXPECT_EQ(pass().claimedFreeLevel(), 2);
    EXPECT_EQ(pass().claimedPaidLevel(), 1);
    Send(401, R"({"level": 4, "exp": 30})");
    EXPECT_EQ(pass().level(), 4);
    EXPECT_EQ(pass().exp(), 30);
    // The purchase message carries the paid claimed level as well, and it overwrites the 1 set
    // just before.
    Send(404, R"({"bought": 1, "claimed_paid": 3})");
    EXPECT_TRUE(pass().passBought());
    EXPECT_EQ(pass().claimedPaidLevel(), 3);
    // This message has no fields; its arrival alone closes the battle pass, while the progress
    // stays.
    Send(403, "{}");
    EXPECT_TRUE(pass().closed());
}

TEST_F(BattlePassWindow, OpenFillsTheFixedPartsAndThePrizePage) {
    // Level 3, free prizes claimed to level 2, paid to level 1, pass not bought and not closed.
    Send(397, Season(3, 2, 1, 0, 0));
    OpenWindow();
    pass().Open(1);
    EXPECT_EQ(TextOf(16508), "Festival Pass");
    // The format takes the end time digit by digit, one %c each: 2612312359 fills 20%c%c/%c%c/%c%c
    // %c%c:%c%c.
    EXPECT_EQ(TextOf(16509), "Ends 2026/12/31 23:59");
    EXPECT_EQ(TextOf(16510), "Lv.3");
    auto* bar = dynamic_cast<CWndProgress*>(Child(16511));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum, 400u) << "the experience of level 4";
    EXPECT_EQ(bar->value, 40u);
    // The tab of the page shown is disabled, the others can be clicked.
    EXPECT_EQ(Tabs(), "dEEE");
    EXPECT_TRUE(Shown(16512));
    EXPECT_FALSE(Shown(16521));
    EXPECT_EQ(PageGlobal(), 1);
    EXPECT_TRUE(Shown(16514)) << "the pass is not bought";
    EXPECT_TRUE(Enabled(16506));
    EXPECT_TRUE(Enabled(16507));
    EXPECT_TRUE(Enabled(16520)) << "claimed free 2 below level 3";
    // The big prize above level 3 is level 5: its level text, its free item with the count.
    EXPECT_TRUE(Shown(16517));
    EXPECT_EQ(TextOf(16542), "Big prize at Lv5");
    // The count of item 503 at level 5, which WriteSeason sets equal to the level.
    EXPECT_EQ(TextOf(16518), "5");
    EXPECT_NE(Child(16518)->mainIcon, nullptr);
    EXPECT_EQ(TextOf(16519), "") << "no second free prize";
    EXPECT_EQ(Child(16519)->mainIcon, nullptr);
    EXPECT_EQ(ScrollRow(), 1) << "claimed free level 2, minus 1";
    // The tabs stack 60 pixels apart from (10, 25) of the window.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Child(16502 + i)->left, 110) << i;
        EXPECT_EQ(Child(16502 + i)->top, 75 + 60 * i) << i;
    }
    // Closed: the task tabs go, the extra tab moves up, no purchase is offered.
    Send(403, "{}");
    // The window is not opened again: the message itself brings the open window up to date.
    EXPECT_EQ(Tabs(), "d--E");
    // The tabs shown are stacked without gaps, so the extra tab drops from the fourth place, 75 +
    // 60 * 3 = 255, to the second, 75 + 60 * 1 = 135.
    EXPECT_EQ(Child(16505)->top, 135);
    EXPECT_FALSE(Enabled(16506));
    EXPECT_FALSE(Enabled(16507));
}

// Each case gives the level, the closed flag, the page asked for and the page expected. Level 15
// is the highest here, and there or when closed the pages 2 and 3 turn into page 1. Page 4 is not
// affected: at level 15 it still opens, with tabs "E--d".
TEST_F(BattlePassWindow, TaskPagesGiveWayToThePrizePageAtTheMaxLevelOrClosed) {
    struct Case {
        int level, closed, asked, shown;
        const char* tabs;
    } cases[] = {
        {3, 0, 2, 2, "EdEE"}, {3, 0, 3, 3, "EEdE"}, {3, 0, 4, 4, "EEEd"}, {15, 0, 2, 1, "d--E"},
        {15, 0, 3, 1, "d--E"}, {3, 1, 3, 1, "d--E"},  {15, 0, 4, 4, "E--d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " closed " + std::to_string(c.closed) + " page " + std::to_string(c.asked));
        // The season message resets the record, so neither the page nor the closed flag of the
        // case before carries over.
        Send(397, Season(c.level, 0, 0, 0, c.closed));
        OpenWindow();
        pass().Open(c.asked);
        EXPECT_EQ(pass().page(), c.shown);
        EXPECT_EQ(PageGlobal(), c.shown);
        EXPECT_EQ(Shown(16512), c.shown == 1);
        EXPECT_EQ(Shown(16521), c.shown == 2 || c.shown == 3);
        EXPECT_EQ(Shown(16533), c.shown == 4);
        EXPECT_EQ(Tabs(), c.tabs);
        if (c.level == 15) EXPECT_EQ(TextOf(16510), "Max level");
        // Each case must fill a new window, or controls left over from the last one could satisfy
        // the expectations.
        f_.ui().Wnd().DestroyWnd(wnd_->handle);
    }
}

// A last level of -1 marks the end row, which adds one row to the count. With a big prize at level
// 2, 8 levels give 9 rows but 7 levels give 7. With 15 levels and no big prize there is no end row
// either.
TEST_F(BattlePassWindow, PrizeRowsAndTheEndRow) {
    struct Case {
        int levels;
        std::vector<int> big;
        size_t rows;
        int last;
    } cases[] = {
        {15, {5, 15}, 16, -1}, {15, {}, 15, 15}, {5, {5}, 5, 5}, {8, {2}, 9, -1}, {7, {2}, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        // This replaces the season SetUp loaded, before the season message is sent against the new
        // table.
        Prepare(c.levels, c.big);
        Send(397, Season(1, 0, 0, 0, 0));
        OpenWindow();
        pass().Open(1);
        const std::vector<int> levels = PrizeRowLevels();
        // This must stop the test on a mismatch, since back() on an empty list is undefined.
        ASSERT_EQ(levels.size(), c.rows);
        EXPECT_EQ(levels.back(), c.last);
        // The last row is left out because it may be the end row; the rows before it must be
        // levels 1, 2, 3 and so on.
        for (size_t i = 0; i + 1 < levels.size(); ++i) EXPECT_EQ(levels[i], int(i) + 1);
        // Level 0 minus 1 would be -1; the position stays at 0.
        EXPECT_EQ(ScrollRow(), 0) << "claimed free level 0 scrolls to row 0";
        f_.ui().Wnd().DestroyWnd(wnd_->handle);
    }
}

TEST_F(BattlePassWindow, TheListScrollsToTheLowerClaimedLevelOnceThePassIsBought) {
    // Level 9, free claimed to 6 and paid to 3, so the two tracks would scroll to different rows:
    // 5 and 2.
    Send(397, Season(9, 6, 3, 0, 0));
    OpenWindow();
    pass().Open(1);
    EXPECT_EQ(ScrollRow(), 5) << "not bought: the free level";
    Send(404, R"({"bought": 1, "claimed_paid": 3})");
    // Once the pass is bought the lower of 6 and 3 counts, and 3 - 1 = 2. The message also moves
    // the list without the window being opened again.
    EXPECT_EQ(ScrollRow(), 2);
    EXPECT_FALSE(Shown(16514));
    EXPECT_FALSE(Enabled(16506));
    Send(400, R"({"track": 2, "level": 8})");
    // The paid level 8 has passed the free level 6, so the free one is now the lower and the row
    // is 6 - 1 = 5.
    EXPECT_EQ(ScrollRow(), 5);
    // At the max level with the task page asked for: the prize page, tabs laid out again.
    pass().ChangePage(2, false);
    // At level 9 the daily page is still allowed; the next message takes that right away.
    EXPECT_EQ(pass().page(), 2);
    Send(401, R"({"level": 15, "exp": 0})");
    EXPECT_EQ(pass().page(), 1);
    EXPECT_EQ(Tabs(), "d--E");
    EXPECT_EQ(TextOf(16510), "Max level");
    // There is no next level to take the needed experience from, so the bar's maximum is 0.
    EXPECT_EQ(dynamic_cast<CWndProgress*>(Child(16511))->maximum, 0u);
}

TEST_F(BattlePassWindow, TaskRowsComeUnfinishedFirstFixedBeforeRandomInAscendingIds) {
    // Daily fixed: 1 (2 of 5), 2 (2^31 - 1 of 1: finished), 3 (3 of 3), 99 (no record); daily
    // random: 4 (5 of 2), 5 (0 of 1). Weekly fixed 7 (7 of 7), weekly random 8 (0 of 1).
    Send(397, Season(3, 0, 0, 0, 0,
                     R"("daily_fixed": [{"id": 3, "value": 3}, {"id": 99, "value": 1}, {"id": 1, "value": 2},)"
                     R"( {"id": 2, "value": 2147483647}], "daily_random": [{"id": 5, "value": 0}, {"id": 4, "value": 5}],)"
                     R"( "weekly_fixed": [{"id": 7, "value": 7}], "weekly_random": [{"id": 8, "value": 0}])"));
    OpenWindow();
    pass().Open(2);
    // Task 1 (2 of 5) and task 5 (0 of 1) are unfinished and come first, fixed before random. The
    // finished ones follow as fixed 2 and 3, then random 4. A value past its target counts as
    // finished, even the largest int. Task 99 has no record and gets no row, and the order sent,
    // 3, 99, 1, 2, does not matter.
    EXPECT_EQ(TaskRows(), (std::vector<std::string>{"1:1", "2:5", "1:2", "1:3", "2:4"}));
    EXPECT_EQ(TextOf(16531), "Daily reset 05:30");
    // The ten characters of task_endtime go in one by one, with no separators in this format.
    EXPECT_EQ(TextOf(16532), "Tasks until 2612302359");
    for (int id = 16524; id <= 16529; ++id) EXPECT_FALSE(Shown(id)) << id;
    pass().ChangePage(3, false);
    // Being unfinished outranks being fixed: the random task 8 (0 of 1) stands before the fixed
    // task 7 (7 of 7).
    EXPECT_EQ(TaskRows(), (std::vector<std::string>{"4:8", "3:7"}));
    // 20930 splits into weekday 2, hour 09 and minute 30. Text 4141 is Sunday, so 4141 + 2 = 4143
    // gives "Tue".
    EXPECT_EQ(TextOf(16531), "Weekly reset Tue 09:30");
    // A period message refreshes the page shown.
    Send(398, R"({"period": 2, "fixed": [{"id": 7, "value": 1}], "random": [{"id": 8, "value": 1}]})");
    // Task 7 now has 1 of 7 and task 8 has 1 of 1, so the order turns round.
    EXPECT_EQ(TaskRows(), (std::vector<std::string>{"3:7", "4:8"}));
    // The lists' answers come from the record.
    EXPECT_EQ(UiBattlePassTaskValue(3, 7), 1);
    UiBattlePass seen;
    ASSERT_TRUE(UiBattlePassState(&seen));
    EXPECT_EQ(seen.level, 3);
    EXPECT_EQ(seen.paidClaimedLevel, 0);
    // The extra page.
    pass().ChangePage(4, false);
    EXPECT_EQ(TextOf(16543), "More to come");
    EXPECT_EQ(PageGlobal(), 4);
}

// Action 1 opens the window, 2 buys a level, 3 claims and 4 buys the pass. The purchases end in a
// system line or in a confirm window, never in a request. A claim goes out as soon as one track is
// below the level: free 5 and paid 3 at level 5 is enough even though the pass is not bought. When
// closed, both purchases stay silent even with the item in the bag.
TEST_F(BattlePassWindow, ActionsAnswerWithLinesScriptsOrTheClaim) {
    struct Case {
        const char* name;
        std::string season;  // "" leaves the battle pass not open
        bool own;
        std::map<int, int> bag;
        int action;
        std::vector<std::string> lines, calls;
        bool claim;
    } cases[] = {
        {"open", Season(3, 0, 0, 0, 0), true, {}, 1, {}, {"CloseActBoardWnd()", "CreateBattlePassWnd()"}, false},
        {"open while not open", "", true, {}, 1, {}, {}, false},
        {"level at the max", Season(15, 0, 0, 0, 0), true, {{502, 1}}, 2, {"Max level"}, {}, false},
        {"level without the item", Season(3, 0, 0, 0, 0), true, {{501, 1}}, 2, {"No level item"}, {}, false},
        {"level with the item", Season(3, 0, 0, 0, 0), true, {{502, 2}}, 2, {}, {"CreateBattlePassConfirm(2)"}, false},
        {"level without a character", Season(3, 0, 0, 0, 0), false, {}, 2, {}, {}, false},
        {"level closed", Season(3, 0, 0, 0, 1), true, {{502, 2}}, 2, {}, {}, false},
        {"claim free 5 paid 3 at 5", Season(5, 5, 3, 0, 0), true, {}, 3, {}, {}, true},
        {"claim all taken", Season(5, 5, 5, 1, 0), true, {}, 3, {}, {}, false},
        {"claim not open", "", true, {}, 3, {}, {}, false},
        {"pass bought", Season(3, 0, 0, 1, 0), true, {{501, 1}}, 4, {"Pass already bought"}, {}, false},
        {"pass without the item", Season(3, 0, 0, 0, 0), true, {}, 4, {"No pass item"}, {}, false},
        {"pass with the item", Season(3, 0, 0, 0, 0), true, {{501, 1}}, 4, {}, {"CreateBattlePassConfirm(4)"}, false},
        {"pass closed", Season(3, 0, 0, 0, 1), true, {{501, 1}}, 4, {}, {}, false},
        {"unknown action", Season(3, 0, 0, 0, 0), true, {{501, 1}}, 5, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any state but 2 resets the record, so a case with an empty season really runs with the
        // battle pass not open, whatever the case before left.
        Send(396, R"({"state": 0})");
        if (!c.season.empty()) Send(397, c.season);
        // Without a Bag no bag service is registered, which is how the cases with no own character
        // are made. The pointer lives to the end of the round, also when continue ends it, so no
        // bag reaches the next case.
        std::unique_ptr<Bag> bag = c.own ? std::make_unique<Bag>() : nullptr;
        if (bag) bag->items = c.bag;
        // Whatever the messages above caused is dropped, so that the calls, requests and lines
        // compared below come from the action alone.
        f_.ForgetRecordedCalls();
        f_.ForgetRequests();
        Lines();
        // Through the "game" row, as the window's scripts call it.
        ASSERT_TRUE(f_.Run("game.BattlePassAction(" + std::to_string(c.action) + ")"));
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(f_.RecordedCalls(), c.calls);
        if (!c.claim) {
            EXPECT_TRUE(f_.Requests().empty());
            continue;
        }
        ASSERT_EQ(f_.Requests().size(), 1u);
        std::string decoded;
        // The local server must accept the request bytes, so the test checks what the server reads
        // and not just that something was sent.
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        EXPECT_NE(decoded.find(R"("command": 74)"), std::string::npos) << decoded;
        EXPECT_NE(decoded.find(R"("value": 3)"), std::string::npos) << decoded;
    }
}

TEST_F(BattlePassWindow, TheClaimAnswerAsksAgainOnlyWithTheWindowOpen) {
    // With the paid track at 3 below level 5 there is still something to claim, so what holds the
    // request back below is the missing window or the flag.
    Send(397, Season(5, 5, 3, 0, 0));
    f_.ForgetRequests();
    Send(402, R"({"flag": 1})");
    EXPECT_TRUE(f_.Requests().empty()) << "no window";
    OpenWindow();
    pass().Open(1);
    // Flag 0 is sent before flag 1, while the request list is still empty, so the single request
    // counted afterwards must belong to flag 1.
    Send(402, R"({"flag": 0})");
    EXPECT_TRUE(f_.Requests().empty());
    Send(402, R"({"flag": 1})");
    ASSERT_EQ(f_.Requests().size(), 1u);
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
    EXPECT_NE(decoded.find(R"("command": 74)"), std::string::npos) << decoded;
}

// The same steps as pass().Open and pass().ChangePage, but run as script text, which also checks
// that the numbers reach the record.
TEST_F(BattlePassWindow, TheGameRowsOpenAndTurnThePages) {
    Send(397, Season(3, 0, 0, 0, 0));
    OpenWindow();
    ASSERT_TRUE(f_.Run("game.BattlePassOpen(3)"));
    EXPECT_EQ(pass().page(), 3);
    EXPECT_EQ(TextOf(16508), "Festival Pass");
    ASSERT_TRUE(f_.Run("game.BattlePassChangePage(1)"));
    EXPECT_EQ(pass().page(), 1);
    // Not open: a page change closes the window instead.
    Send(396, R"({"state": 0})");
    f_.ForgetRecordedCalls();
    ASSERT_TRUE(f_.Run("game.BattlePassChangePage(2)"));
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"CloseBattlePassWnd()"});
    // The reset set the page to -1, and the refused change must not store the 2 that was asked
    // for.
    EXPECT_EQ(pass().page(), -1);
}

// One tick of the command keys: Alt held and the battle pass's key (binding 34) pressed.
class AltAndKey : public CommandKeyInput {
public:
    AltAndKey(bool alt, int key) : alt_(alt), key_(key) {}
    // Binding 3 is Alt. It is only ever held, never newly pressed, while the key is both down and
    // pressed in the same tick, as when a player adds the key to a held Alt.
    bool Down(int binding) override { return (alt_ && binding == 3) || binding == key_; }
    bool Pressed(int binding) override { return binding == key_; }
    bool CancelPressed() override { return false; }
    bool QuickPressed(int) override { return false; }

private:
    bool alt_;
    int key_;
};

TEST_F(BattlePassWindow, AltAndTheBattlePassKeyAskTheScriptsForTheWindow) {
    Send(397, Season(3, 0, 0, 0, 0));
    f_.ForgetRecordedCalls();
    // Without Alt first, while the list of calls is empty, so that a call made by the key alone
    // would show.
    AltAndKey bare(false, 34);
    f_.stage().RunCommandKeys(bare, true);
    EXPECT_TRUE(f_.RecordedCalls().empty()) << "the key alone does nothing";
    AltAndKey alt(true, 34);
    f_.stage().RunCommandKeys(alt, true);
    // The same two calls, in the same order, as action 1 of the "game" row gives.
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"CloseActBoardWnd()", "CreateBattlePassWnd()"}));
}

TEST_F(BattlePassWindow, EveryStrictPrefixChangesNothing) {
    // The snapshot reads the tabs and the level text, so the window has to exist; without it they
    // would be constant and show no change.
    OpenWindow();
    // Everything a message may alter is put into one string, so one comparison covers the record,
    // the tasks of all four kinds and part of the window. A new field of the record is watched
    // only once it is added here.
    auto snapshot = [&] {
        std::string s;
        for (int v : {pass().seasonId(), pass().exp(), pass().level(), pass().claimedFreeLevel(), pass().claimedPaidLevel(),
                      int(pass().passBought()), int(pass().dataReceived()), pass().state(), int(pass().closed()), pass().page()})
            s += std::to_string(v) + " ";
        for (int kind = 1; kind <= 4; ++kind)
            for (const auto& [id, p] : pass().TaskValues(kind))
                s += std::to_string(kind) + ":" + std::to_string(id) + "=" + std::to_string(p.value) + " ";
        return s + Tabs() + " " + TextOf(16510);
    };
    // All the battle pass messages, 396 to 404; a new one has to be added to be swept.
    const int ids[] = {396, 397, 398, 399, 400, 401, 402, 403, 404};
    // Output printed while the cut messages are handled is caught and thrown away, so it does not
    // flood the test log.
    testing::internal::CaptureStdout();
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, snapshot);
    testing::internal::GetCapturedStdout();
}

}  // namespace
