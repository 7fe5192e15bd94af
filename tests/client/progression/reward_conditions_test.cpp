// The reward-condition activities through the stage's handlers of the local server's messages 405
// to 407: the activities sorted by their records, the claimable set, the mini-map icon, the
// reward window opened and closed by game.OpenRC with its lists, title and detail, the claim
// request (checked by the local server's decoder) and messages that break their length rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/reward_condition.h"
#include "client/progression/reward/reward_cond_info.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/world/items/item_fixtures.h"

namespace reward_conditions_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// 1 January 2027, 12:00 UTC.
constexpr int64_t kNow = 1798804800;

// Three activities: 1 a level activity (kind 1, shown second), 2 an item activity (kind 4, shown
// first) and 5 a kind without texts; activity 3 has no record.
const char* const kActivities =
    R"(<root><rewardcondition id="1" type="1" param1="0" btnicon="40" title="Level gifts" start_time="2601010000" end_time="3012312359" sort="2"/>)"
    R"(<rewardcondition id="2" type="4" param1="0" btnicon="42" title="Herb hunt" start_time="2601010000" end_time="2706301800" sort="1"/>)"
    R"(<rewardcondition id="5" type="11" param1="0" btnicon="44" title="Odd" start_time="2601010000" end_time="2706301800" sort="3"/></root>)";
// Activity 1: levels 5 and 10; activity 2: 4 and 9 herbs (item 3001); activity 5: one condition.
const char* const kConditions =
    R"(<root><RewardCondition_Schedule index="10" id="1" param1="5" item1="3001" count1="3"/>)"
    R"(<RewardCondition_Schedule index="11" id="1" param1="10" item1="3001" count1="1" item2="3002" count2="2"/>)"
    R"(<RewardCondition_Schedule index="20" id="2" param1="3001" param2="4" item1="3002" count1="1"/>)"
    R"(<RewardCondition_Schedule index="21" id="2" param1="3001" param2="9" item1="3002" count1="5"/>)"
    R"(<RewardCondition_Schedule index="50" id="5" param1="1" item1="3002" count1="1"/></root>)";

// The reward window (its activity list, title, detail, condition list; the claim button made
// under the window) and the mini map with its icon.
const char* const kWindows =
    R"(<window id="16731" class="1" style="1" range="0,0,500,300"><child>16732</child><child>16735</child><child>16737</child><child>16738</child></window>)"
    R"(<window id="16732" class="0x200009" style="0x5000001" range="0,0,160,300" cols="1" rows="5"/>)"
    R"(<window id="16735" class="2" style="1" range="170,0,300,20" fcolor="1" title=""/>)"
    R"(<window id="16737" class="2" style="1" range="170,250,300,20" fcolor="1" title=""/>)"
    R"(<window id="16738" class="0x100009" style="0x5000001" range="170,30,330,200" cols="1" rows="3"/>)"
    R"(<window id="16741" class="5" style="1" range="0,0,40,20" title="Claim"/>)"
    R"(<window id="16400" class="1" style="1" range="0,0,100,100"><child>16742</child></window>)"
    R"(<window id="16742" class="1" style="0" range="0,0,40,40"/>)";

// The NPC records of a test, released when it goes.
struct NpcStore {
    // The store belongs to the global NPC table, not to this struct. Construction allocates room
    // for the table's full range of records and destruction releases it, so copying is deleted: a
    // second owner would release the same store twice.
    NpcStore() { kNpcTable.store->Allocate(size_t(kNpcTable.max)); }
    ~NpcStore() { kNpcTable.store->Release(); }
    NpcStore(const NpcStore&) = delete;
    NpcStore& operator=(const NpcStore&) = delete;
};

// One condition as message 405 carries it. The claimed flag defaults to 0, so {10, 7} is condition
// 10 with progress 7, not claimed, and {11, 1, 1} is a claimed one.
struct Condition {
    int key;
    uint64_t value;
    int claimed = 0;
};
// One activity of a 405 message. A count that differs from the number of conditions makes a
// message that contradicts itself, which the layout test needs.
struct ActivityValues {
    int id;
    std::vector<Condition> conditions;
    int count = -1;  // the announced condition count (-1: as many as given)
};
// Builds the values of message 405 for the encoder: {{1, {{10, 7}}}} becomes {"activities":
// [{"id": 1, "conditions": [{"key": 10, "value": 7, "claimed": 0}]}]}. The number of activities is
// not written here, so a test that wants a wrong one writes its own JSON.
std::string ListValues(const std::vector<ActivityValues>& activities) {
    std::string json = "{\"activities\": [";
    for (size_t k = 0; k < activities.size(); ++k) {
        const ActivityValues& a = activities[k];
        json += (k ? ", " : "") + std::string("{\"id\": ") + std::to_string(a.id);
        // A count of 0 is written, a negative one is left out. An announced count of -1 therefore
        // cannot come from this helper, and the layout test spells that message out by hand.
        if (a.count >= 0) json += ", \"count\": " + std::to_string(a.count);
        json += ", \"conditions\": [";
        for (size_t c = 0; c < a.conditions.size(); ++c)
            json += (c ? ", " : "") + std::string("{\"key\": ") + std::to_string(a.conditions[c].key) + ", \"value\": " +
                    std::to_string(a.conditions[c].value) + ", \"claimed\": " + std::to_string(a.conditions[c].claimed) + "}";
        json += "]}";
    }
    return json + "]}";
}
// Values of message 406, the progress of one condition. The value is printed as a full 64-bit
// number, so 1 << 32 goes out as 4294967296.
std::string Progress(int activity, int key, uint64_t value, int claimed = 0) {
    return "{\"activity_id\": " + std::to_string(activity) + ", \"key\": " + std::to_string(key) +
           ", \"value\": " + std::to_string(value) + ", \"claimed\": " + std::to_string(claimed) + "}";
}
// Values of message 407, the answer to a claim. Result 0 marks the condition claimed; the tests
// use 3 as a refusal.
std::string Claimed(int activity, int key, int result) {
    return "{\"activity_id\": " + std::to_string(activity) + ", \"key\": " + std::to_string(key) +
           ", \"result\": " + std::to_string(result) + "}";
}

class RewardConditions : public ::testing::Test {
protected:
    // The two XML files must be written before LoadAll runs, and the strings and windows must be
    // in place before a test opens the reward window. The item names set here are what "Gather
    // Herb" and "Herb gathered" are made from.
    void SetUp() override {
        items_.AddItem(3001, 0).name = "Herb";
        items_.AddItem(3002, 0).name = "Potion";
        f_.WriteFile("setting/rewardcondition.xml", kActivities);
        f_.WriteFile("setting/rewardcondition_schedule.xml", kConditions);
        // The clock stands inside the period of all three activities: they start at 2601010000 and
        // the earliest end is 2706301800, which the activity row shows as 2027/06/30 18:00.
        f_.clock().SetWallMicroseconds(kNow * 1000000);
        // The loader's output is captured to keep it out of the test log. Its result is kept in a
        // variable and asserted after the capture has ended, because a failing assertion returns
        // at once and would leave the capture open.
        testing::internal::CaptureStdout();
        const bool loaded = RewardCond::LoadAll();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
        // Activity titles are found under 1310000000 plus the activity id. 4071 and 4086 are the
        // condition and detail texts of kind 1, 4074 and 4089 those of kind 4.
        ASSERT_TRUE(f_.LoadStrings({{1310000001, "Level gifts title"},
                                    {1310000002, "Herb hunt title"},
                                    {4071, "Reach level %I64u"},
                                    {4086, "Your level: %I64u"},
                                    {4074, "Gather %s x%I64u"},
                                    {4089, "%s gathered: %I64u"}}));
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        // The mini map is opened before any message is received, since message 405 shows the icon
        // that sits in it.
        miniMap_ = f_.Open(16400, "WND_MINIMAP");
        ASSERT_NE(miniMap_, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the activity tables go while the item
    // table and the stage still exist.
    void TearDown() override { RewardCond::Release(); }

    CRewardCondInfo& rc() { return f_.progression().rewardConditions; }
    void Send(int id, const std::string& values) { f_.Receive(EncodeServerMessage(id, values)); }
    CWndManagerEx& Windows() { return f_.ui().Wnd(); }
    // Finds the reward window by its definition id, or null while none has been made. A closed
    // window is still found, with visible at 0, so a test for closing checks that field and not
    // the pointer.
    CWndBase* Window() {
        for (WndHandle h : Windows().TopDownOrder())
            if (CWndBase* w = Windows().GetWnd(h); w && w->definitionId == CRewardCondInfo::kWindowDef) return w;
        return nullptr;
    }
    // Null without a reward window. Text then gives "(none)" and the row helpers give no rows, so
    // a missing window shows up as a failed comparison and not as a crash.
    CWndBase* Control(int id) { return Window() ? Windows().FindChild(Window()->handle, id) : nullptr; }
    std::string Text(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Control(id));
        return s && s->GetText() ? s->GetText() : "(none)";
    }
    // The tracked activities: "id:key=value[c]" for each condition.
    std::string Tracked() {
        // The activities come in their stored order, followed by the claimable ids, each with a
        // "!". "2{20=3;} 1{10=7c;} !2" would mean that 2 is shown first, condition 10 is claimed
        // and activity 2 has something to claim.
        std::string out;
        for (const CRewardCondInfo::Activity& a : rc().activities()) {
            out += (out.empty() ? "" : " ") + std::to_string(a.id) + "{";
            for (const auto& [key, p] : a.progress)
                out += std::to_string(key) + "=" + std::to_string(p.value) + (p.claimed ? "c" : "") + ";";
            out += "}";
        }
        for (int32_t id : rc().claimable()) out += " !" + std::to_string(id);
        return out;
    }
    // Each row reads "id icon name [end text]", with a star on the selected one. A row without
    // data gives "(null)", so it still counts in the comparison.
    std::vector<std::string> ActivityRows() {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<CWndList*>(Control(CRewardCondInfo::kActivityList));
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            const auto* row = static_cast<const RCActivityRow*>(list->GetItemData(i));
            rows.push_back(row ? std::to_string(row->id) + " " + std::to_string(row->icon) + " " + row->name + " [" +
                                     row->endText + "]" + (list->GetSelIndex() == i ? "*" : "")
                               : "(null)");
        }
        return rows;
    }
    // Each row reads "activity/condition target description", then the first two reward slots as
    // item x count. An unused slot reads 0x0.
    std::vector<std::string> ConditionRows() {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<CWndList*>(Control(CRewardCondInfo::kConditionList));
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            const auto* row = static_cast<const RCConditionRow*>(list->GetItemData(i));
            rows.push_back(row ? std::to_string(row->activityId) + "/" + std::to_string(row->conditionId) + " " +
                                     std::to_string(row->required) + " " + row->description + " " +
                                     std::to_string(row->itemIds[0]) + "x" + std::to_string(row->itemCounts[0]) + " " +
                                     std::to_string(row->itemIds[1]) + "x" + std::to_string(row->itemCounts[1])
                               : "(null)");
        }
        return rows;
    }
    // Decodes the recorded requests and then forgets them, so the next check starts from none. A
    // test that counts requests must do so before calling this.
    std::string Sent() {
        std::string decoded;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        f_.ForgetRequests();
        return decoded;
    }

    // Declared before the stage fixture and so destroyed after it: the item records outlive the
    // stage.
    ItemTableFixture items_;
    FeatureFixture f_;
    CWndBase* miniMap_ = nullptr;
};

TEST_F(RewardConditions, TheWindowListsTheSortedActivitiesAndToggles) {
    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    EXPECT_EQ(Window(), nullptr) << "nothing before the activities arrived";
    CWndBase* icon = Windows().FindChild(miniMap_->handle, CRewardCondInfo::kMiniMapIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->visible, 0);

    // The activities are sent in the order 1, 3, 2 to show the sorting. Condition 10 holds 7
    // against a target of 5, which makes activity 1 claimable; 11 (2 of 10), 20 (3 of 4) and 21 (1
    // of 9) fall short, and 30 has no record to give a target.
    Send(405, ListValues({{1, {{10, 7}, {11, 2}}}, {3, {{30, 1}}}, {2, {{20, 3}, {21, 1}}}}));
    EXPECT_EQ(Tracked(), "2{20=3;21=1;} 1{10=7;11=2;} 3{30=1;} !1") << "by display order, no record last";
    EXPECT_TRUE(rc().received());
    EXPECT_NE(icon->visible, 0);

    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    CWndBase* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->visible, 0);
    EXPECT_EQ(window->left, (WndScreenSize(true) - 500) / 2) << "centred on the screen";
    EXPECT_EQ(window->top, (WndScreenSize(false) - 300) / 2);
    // Opening selects the first row, which is activity 2 because its sort value is 1. Activity 3
    // has no record, so its row keeps the id but has icon 0, no name and no end text.
    EXPECT_EQ(ActivityRows(), (std::vector<std::string>{"2 42 Herb hunt [~2027/06/30 18:00 END]*",
                                                        "1 40 Level gifts [~2030/12/31 23:59 END]", "3 0  []"}));
    EXPECT_EQ(Text(CRewardCondInfo::kTitle), "Herb hunt title");
    // For the item kind, param1 names the item and param2 is the target: 3001 and 4 give "Gather
    // Herb x4". The level kind takes its target from param1.
    EXPECT_EQ(ConditionRows(),
              (std::vector<std::string>{"2/20 4 Gather Herb x4 3002x1 0x0", "2/21 9 Gather Herb x9 3002x5 0x0"}));
    // The detail does not follow the selected condition: it is the larger of 3 (condition 20) and
    // 1 (condition 21).
    EXPECT_EQ(Text(CRewardCondInfo::kDetail), "Herb gathered: 3") << "the largest progress of the activity";
    EXPECT_EQ(rc().selectedActivity(), 2);
    EXPECT_EQ(rc().selectedCondition(), 20);

    // The activity list's selection moving to the second row selects that activity.
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    ASSERT_NE(services, nullptr);
    // Calls the service directly in place of a click in the list. Title, condition rows and detail
    // must all change with it, the detail to 7, the larger of 7 and 2.
    services->SelectActivity(1);
    EXPECT_EQ(Text(CRewardCondInfo::kTitle), "Level gifts title");
    EXPECT_EQ(ConditionRows(), (std::vector<std::string>{"1/10 5 Reach level 5 3001x3 0x0",
                                                         "1/11 10 Reach level 10 3001x1 3002x2"}));
    EXPECT_EQ(Text(CRewardCondInfo::kDetail), "Your level: 7");
    // The notice follows the claimable set, not the selection: activity 1 has a reached, unclaimed
    // condition and activity 2 has none.
    EXPECT_TRUE(services->HasRewardNotice(1));
    EXPECT_FALSE(services->HasRewardNotice(2));

    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    ASSERT_EQ(Window(), window);
    EXPECT_EQ(window->visible, 0) << "the second call closes it";
    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    EXPECT_NE(window->visible, 0);
    EXPECT_EQ(rc().selectedActivity(), 2) << "opened again on the first activity";

    // An empty list arrives: the window does not open again, the icon stays.
    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    // The call just before closed the window, so the next one would show it again if the list
    // still had activities.
    Send(405, ListValues({}));
    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    EXPECT_EQ(window->visible, 0);
    EXPECT_NE(icon->visible, 0) << "this record never hides its icon";
}

// Message 406 writes the progress of one condition, adding the key if it is new; message 407 with
// result 0 marks a condition already there. Both append an activity that is not tracked yet, and
// the claimable set is brought up to date after each change.
TEST_F(RewardConditions, ProgressAndClaimAnswersChangeSingleConditions) {
    Send(405, ListValues({{1, {{10, 4}}}, {2, {{20, 3}}}}));
    ASSERT_EQ(Tracked(), "2{20=3;} 1{10=4;}");
    struct Case {
        const char* what;
        int id;
        std::string values;
        const char* tracked;
    };
    // The cases run in order on the same record, so an expected string carries what the cases
    // above it left behind, and moving one changes those below. In the first, the low 32 bits of 1
    // << 32 are 0: a comparison that dropped the high half would see 0 against the target of 5.
    // Condition 29 has no target, so even 100 does not count as reached.
    const Case cases[] = {
        {"a high half of 1 reaches a target of 5", 406, Progress(1, 10, uint64_t{1} << 32), "2{20=3;} 1{10=4294967296;} !1"},
        {"a failed claim changes nothing", 407, Claimed(1, 10, 3), "2{20=3;} 1{10=4294967296;} !1"},
        {"a claim", 407, Claimed(1, 10, 0), "2{20=3;} 1{10=4294967296c;}"},
        {"the claim of an unknown key", 407, Claimed(1, 12, 0), "2{20=3;} 1{10=4294967296c;}"},
        {"an item activity reaches 4", 406, Progress(2, 20, 4), "2{20=4;} 1{10=4294967296c;} !2"},
        {"a condition without a record", 406, Progress(2, 29, 100), "2{20=4;29=100;} 1{10=4294967296c;} !2"},
        {"a new activity is appended", 406, Progress(7, 70, 1), "2{20=4;29=100;} 1{10=4294967296c;} 7{70=1;} !2"},
        {"key 0 only appends", 406, Progress(8, 0, 9), "2{20=4;29=100;} 1{10=4294967296c;} 7{70=1;} 8{} !2"},
        {"claimed by progress", 406, Progress(2, 20, 4, 1), "2{20=4c;29=100;} 1{10=4294967296c;} 7{70=1;} 8{}"},
        {"a claim appends its activity", 407, Claimed(9, 1, 0), "2{20=4c;29=100;} 1{10=4294967296c;} 7{70=1;} 8{} 9{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(c.id, c.values);
        EXPECT_EQ(Tracked(), c.tracked);
    }
}

TEST_F(RewardConditions, AReachedConditionRefreshesTheOpenWindowsRows) {
    Send(405, ListValues({{2, {{20, 1}, {21, 1}}}}));
    ASSERT_TRUE(f_.Run("game.OpenRC()"));
    ASSERT_EQ(Text(CRewardCondInfo::kDetail), "Herb gathered: 1");
    auto* list = dynamic_cast<CWndList*>(Control(CRewardCondInfo::kConditionList));
    ASSERT_NE(list, nullptr);
    // The detail follows every change of the selected activity; the rows are made again (the
    // selection back on the first row) only when a condition's reached or claimed state changes.
    list->SetSel(0, false, true);
    // The second row serves as a marker: if the selection is found on row 0 later, the rows were
    // made again.
    list->SetSel(1, true, true);
    // Condition 21 stands at 2 of 9, so its state stays the same while the activity's largest
    // progress goes from 1 to 2.
    Send(406, Progress(2, 21, 2));
    EXPECT_EQ(Text(CRewardCondInfo::kDetail), "Herb gathered: 2");
    EXPECT_EQ(list->GetSelIndex(), 1) << "not reached yet: the rows stay";
    // Condition 20 passes its target of 4, which changes its state, and 5 becomes the largest
    // progress.
    Send(406, Progress(2, 20, 5));
    EXPECT_EQ(Text(CRewardCondInfo::kDetail), "Herb gathered: 5");
    EXPECT_EQ(list->GetSelIndex(), 0) << "reached: the rows are made again";
    uint64_t value = 0;
    // Starts at a value that is neither flag state, so the 0 checked below must have been written
    // by the call.
    uint8_t claimed = 9;
    ASSERT_TRUE(UiRewardProgress(2, 20, &value, &claimed)) << "the condition list reads the record";
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(claimed, 0);
    // Activity 2 is tracked but has no progress under key 22, and the lookup reports that by
    // returning false.
    EXPECT_FALSE(UiRewardProgress(2, 22, &value, &claimed));
}

TEST_F(RewardConditions, AClaimIsSentOnlyForATrackedUnclaimedConditionWithAKey) {
    // Condition 10 is unclaimed at 9 of 5, condition 11 is already claimed, and the third has key
    // 0.
    Send(405, ListValues({{1, {{10, 9}, {11, 1, 1}, {0, 5}}}}));
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    ASSERT_NE(services, nullptr);
    struct Case {
        int activity, key;
        bool sent;
    };
    // The refused claims are, in order: already claimed, key 0, a key the activity does not have,
    // an activity that is not tracked, and a negative key.
    const Case cases[] = {{1, 10, true}, {1, 11, false}, {1, 0, false}, {1, 12, false}, {4, 10, false}, {1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.activity) + "/" + std::to_string(c.key));
        services->ClaimReward(c.activity, c.key);
        if (!c.sent) {
            EXPECT_TRUE(f_.Requests().empty());
            // Clears the record even when the check above failed, so a request sent by mistake is
            // not counted against the next case.
            f_.ForgetRequests();
            continue;
        }
        // Counted before Sent(), which empties the record.
        ASSERT_EQ(f_.Requests().size(), 1u);
        const std::string decoded = Sent();
        EXPECT_EQ(decoded, "{\"fields\": {\"activity_id\": 1, \"key\": 10}, \"id\": 367, \"name\": \"RewardClaim\", "
                           "\"violations\": []}\n");
    }
}

TEST_F(RewardConditions, MessagesThatBreakTheirLayoutAreDroppedWhole) {
    // The broken messages below carry other values (99 and 9) for these same conditions, so even a
    // partly applied message would change the string.
    Send(405, ListValues({{1, {{10, 4}}}, {2, {{20, 3}}}}));
    const std::string before = Tracked();
    // Encoded correctly first and then cut by its last byte, so the length is the one thing wrong
    // with it. The claim below is cut in the same way.
    std::vector<uint8_t> shortProgress = EncodeServerMessage(406, Progress(1, 10, 9));
    shortProgress.pop_back();
    std::vector<uint8_t> shortClaim = EncodeServerMessage(407, Claimed(1, 10, 0));
    shortClaim.pop_back();
    std::vector<uint8_t> negative = EncodeServerMessage(405, ListValues({{1, {{10, 99}}}}));
    // These four bytes hold the number of activities. With all bits set they read as -1 when taken
    // as a signed 32-bit integer.
    negative[2] = negative[3] = negative[4] = negative[5] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In the first case activity 1 is complete and only activity 2 lies about its count. Activity
    // 1 must still keep its 4, so the handler may not apply activities before the whole message
    // has proved good.
    const Case cases[] = {
        {"405 whose second activity announces 3 conditions with 2 present",
         EncodeServerMessage(405, ListValues({{1, {{10, 99}}}, {2, {{20, 9}, {21, 9}}, 3}}))},
        {"405 announcing more activities than present",
         EncodeServerMessage(405, "{\"count\": 3, \"activities\": [{\"id\": 1, \"conditions\": []}]}")},
        {"405 with a negative count", negative},
        {"405 with a condition count of -1", EncodeServerMessage(405, "{\"activities\": [{\"id\": 1, \"count\": -1}]}")},
        {"405 with a count that cannot fit", EncodeServerMessage(405, "{\"count\": 2147483647}")},
        {"406 one byte short", shortProgress},
        {"407 one byte short", shortClaim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_.Receive(c.bytes);
        EXPECT_EQ(Tracked(), before);
    }
    const int ids[] = {405, 406, 407};
    // The state compared during the sweep adds the selection and the received flag to the tracked
    // activities, so a cut message that touched just those would be noticed too.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        return Tracked() + " selected " + std::to_string(rc().selectedActivity()) + "/" +
               std::to_string(rc().selectedCondition()) + (rc().received() ? " received" : "");
    });
}

// The text functions are static and take the kind, a parameter and a value, so this test needs
// strings and one NPC record but no loaded activities.
TEST(RewardConditionTexts, EachKindHasItsTextsAndOtherKindsNone) {
    // Must come before PlaceNpcRecord, which needs the allocated table. Declared ahead of the
    // stage fixture, it is also released after it.
    NpcStore npcs;
    FeatureFixture f;
    // Every string has its own letter or wording, upper case for conditions and lower case for
    // details, so the result tells which id was picked: kind 13 must reach 4080 (M), kind 17 3831
    // (Q) and kind 20 4085 (T).
    ASSERT_TRUE(f.LoadStrings({{4071, "A%I64u"}, {4076, "F%I64u"}, {4080, "M%I64u"}, {3831, "Q%I64u"}, {3832, "U%I64u"},
                               {4085, "T%I64u"}, {4086, "a%I64u"}, {4098, "q%I64u"}, {4102, "u%I64u"},
                               {4075, "%s hunted %I64u"}, {4090, "%s: %I64u"}}));
    NpcDefine wolf{};
    wolf.name = "Wolf";
    PlaceNpcRecord(61, wolf);
    struct Case {
        int kind;
        const char* condition;
        const char* detail;
    };
    // Kinds 6, 13 and 20 have a condition text but an empty detail; 10, 22 and 0 have neither. The
    // value is the largest 64-bit one, so a signed or 32-bit conversion would print another
    // number.
    const Case cases[] = {{1, "A18446744073709551615", "a18446744073709551615"},
                          {6, "F18446744073709551615", ""},
                          {13, "M18446744073709551615", ""},
                          {17, "Q18446744073709551615", "q18446744073709551615"},
                          {20, "T18446744073709551615", ""},
                          {21, "U18446744073709551615", "u18446744073709551615"},
                          {5, "Wolf hunted 18446744073709551615", "Wolf: 18446744073709551615"},
                          {10, "", ""},
                          {22, "", ""},
                          {0, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // 61 is the NPC's record number for kind 5, where it becomes "Wolf". The other kinds
        // listed show just the value.
        EXPECT_EQ(CRewardCondInfo::ConditionText(c.kind, 61, UINT64_MAX), c.condition);
        EXPECT_EQ(CRewardCondInfo::DetailText(c.kind, 61, UINT64_MAX), c.detail);
    }
    // A long name and value are cut to the row's 127 bytes.
    ASSERT_TRUE(f.LoadStrings({{4075, std::string(120, 'x') + "%s%I64u"}}));
    // The 120 letters and "Wolf" take 124 bytes, which leaves room for three digits of 123456789.
    EXPECT_EQ(CRewardCondInfo::ConditionText(5, 61, 123456789), std::string(120, 'x') + "Wolf123");
}

}  // namespace reward_conditions_test
