// The battle pass: the file check and its registration with the master data loader; the tables
// of the current season (which season is current, its settings, prizes and tasks, the big prize)
// and every fault of the three files failing the load with its line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "client/data/loader/load_support.h"
#include "client/data/tables/item_tables.h"
#include "client/progression/battle_pass/battle_pass.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs the loader and LoadXmlDefine against real files in a temporary working folder. What they
// load and register outlives a single test, so TearDown has to undo it. The table contents are
// left to BattlePassTablesTest; here the file is just missing or an empty root.
class BattlePassTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_ / "setting"); }
    void TearDown() override {
        // RegisterBattlePassLoader changes state outside the fixture. Without this reset, a later
        // test that calls LoadXmlDefine in the same process would still run the battle pass step
        // and depend on its file.
        test_loaders::SetBattlePassLoader(nullptr);
        FreeXmlDefine();
    }
    // Must stay declared before cd_: members are built in this order, so the folder exists when
    // cd_ enters it, and they are destroyed in reverse, so cd_ goes before the folder does.
    TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(BattlePassTest, AMissingFileIsReportedOnStdoutAndFails) {
    // The note is kept between loads, so it is cleared first; otherwise the text checked below
    // could come from an earlier failure.
    ClearLoadFailureNote();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadBattlePassData());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadBattlePassData Err, No File\n");
    // The note spells the path with a backslash, while the file written next with a forward slash
    // is the one the loader finds. Compare against the spelling, not against a path on disk.
    EXPECT_EQ(LoadFailureNote(), "setting\\battlepass.xml");
    // A root without any season is enough for success: the loader fails on an absent file, not on
    // an empty one, and prints nothing.
    WriteFile(dir_ / "setting/battlepass.xml", "<root/>");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadBattlePassData());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(BattlePassTest, TheRegisteredLoaderRunsAsStep47AndFailsTheLoad) {
    // Standard error is compared as a whole below, so the battle pass has to be the one step that
    // reports. These empty roots, together with sys.xml, leave setting/battlepass.xml as the
    // single file whose absence shows.
    for (const char* f : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml"})
        WriteFile(dir_ / (std::string("setting/") + f), "<root/>");
    WriteFile(dir_ / "sys.xml", "<root/>");
    RegisterBattlePassLoader();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LoadXmlDefine: step 47 LoadBattlePassData failed: setting\\battlepass.xml\n");
    // Searched for rather than compared whole, so that other steps of the master load may print on
    // standard output without breaking this test.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("LoadBattlePassData Err, No File\n"), std::string::npos);
    WriteFile(dir_ / "setting/battlepass.xml", "<root/>");
    // GoogleTest allows one capture of a stream at a time, so this one has to be closed below even
    // though its text is dropped; the result is all that counts here.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    testing::internal::GetCapturedStdout();
}

}  // namespace

// ---- the tables ----

namespace {

using Attrs = std::map<std::string, std::string>;
// With can add or overwrite an attribute but not remove one, so a case that needs it missing sets
// this marker and Element then leaves it out. That keeps "absent" apart from "0", which the loader
// may treat differently: daytask_resettime is a fault when absent and midnight when "0".
constexpr const char* kAbsent = "<absent>";

// Attributes come out in the map's alphabetical order, not in the order written in the test.
// Values are not escaped, so they must not hold quotes, ampersands or angle brackets.
std::string Element(const char* tag, const Attrs& attrs) {
    std::string xml = std::string("<") + tag;
    for (const auto& [name, value] : attrs)
        if (value != kAbsent) xml += " " + name + "=\"" + value + "\"";
    return xml + "/>\n";
}

// Takes the base by value, so kSeason and the other shared rows stay untouched; where both maps
// hold a name, the value from changes wins.
Attrs With(Attrs base, const Attrs& changes) {
    for (const auto& [name, value] : changes) base[name] = value;
    return base;
}

// The current season (2) of a valid set: 1 January to 30 June 2026, tasks until 29 June; its
// prizes are group 7, its daily tasks groups 11 (fixed) and 12 (two of three at random, reset at
// 23:59), its weekly tasks 21 and 22 (one of two, reset on Saturday 23:59).
const Attrs kSeason = {
    {"id", "2"}, {"start_time", "2601010000"}, {"end_time", "2606302359"}, {"task_endtime", "2606292359"},
    {"openpay_itemid", "501"}, {"uplevel_itemid", "502"}, {"prize_groupid", "7"}, {"day_fixtask_groupid", "11"},
    {"day_randomtask_groupid", "12"}, {"day_randomtask_count", "2"}, {"daytask_resettime", "2359"},
    {"week_fixtask_groupid", "21"}, {"week_randomtask_groupid", "22"}, {"week_randomtask_count", "1"},
    {"weektask_resettime", "62359"},
};

// Fifteen levels of group 7 (big prizes at 5 and 15; level 1 with both free and both paid
// prizes), and two rows of group 8 that another season would read.
std::vector<Attrs> Prizes() {
    std::vector<Attrs> rows;
    // Level n lands at index n - 1 with 100 * n experience, so level 9 has 900. The fault cases
    // address rows by this index: prize(0, ...) is level 1 and prize(14, ...) is level 15.
    for (int level = 1; level <= 15; ++level)
        rows.push_back({{"groupid", "7"}, {"level", std::to_string(level)}, {"exp", std::to_string(100 * level)},
                        {"bigprize", level == 5 || level == 15 ? "1" : "0"}, {"freeprize_itemid1", "501"},
                        {"freeprize_itemcount1", "1"}});
    // Fills all four prize slots of level 1, so one row can serve the fault cases of each slot.
    // The counts above one, 20 and 5, go with item 503, the one item in the fixture's table with
    // the stack flag.
    rows[0] = With(rows[0], {{"freeprize_itemid2", "503"}, {"freeprize_itemcount2", "20"}, {"payprize_itemid1", "502"},
                             {"payprize_itemcount1", "1"}, {"payprize_itemid2", "503"}, {"payprize_itemcount2", "5"}});
    // Experience 0 and the jump from level 1 to level 9 would both be faults in a group that is
    // read, so a valid load also proves that rows of other groups are skipped before the checks.
    rows.push_back({{"groupid", "8"}, {"level", "1"}, {"exp", "0"}});
    rows.push_back({{"groupid", "8"}, {"level", "9"}, {"exp", "5"}});
    return rows;
}

// Tasks: 11 holds ids 1-3, 12 ids 4-6, 21 id 7, 22 ids 8-9; group 30 belongs to no table (and
// would fail every check).
std::vector<Attrs> Tasks() {
    std::vector<Attrs> rows;
    // Ids 1 to 9 are added in order, so the task with id n is at index n - 1, which the fault
    // cases rely on. A new row belongs at the end, or their indexes and expected ids shift.
    auto task = [&](int group, int id, const char* rule, const char* p1, const char* p2) {
        rows.push_back({{"groupid", std::to_string(group)}, {"id", std::to_string(id)}, {"ruletype", rule},
                        {"exp", "10"}, {"param1", p1}, {"param2", p2}, {"param3", "0"}});
    };
    task(11, 1, "3863", "5", "0");
    // For this rule param2 is checked as a kind: 6 is accepted here, while the fault cases show 0
    // and 7 refused, each with a different line.
    task(11, 2, "3887", "1", "6");
    // For this rule param2 is an item id and has to exist in the item table, as 501 does; the
    // fault case uses 999, which does not.
    task(11, 3, "3888", "2", "501");
    task(12, 4, "3865", "1", "0");
    task(12, 5, "3886", "1", "0");
    task(12, 6, "3870", "3", "0");
    task(21, 7, "3863", "7", "0");
    task(22, 8, "3863", "1", "0");
    task(22, 9, "3863", "2", "0");
    task(30, 0, "3864", "0", "0");
    return rows;
}

// By default a complete, valid set. A test changes just what it is about, so any failure of the
// load comes from that change. Clearing prizeFile or taskFile leaves the file out altogether,
// whatever rows are held.
struct BattlePassFiles {
    Attrs season = kSeason;
    std::vector<Attrs> prizes = Prizes();
    std::vector<Attrs> tasks = Tasks();
    bool prizeFile = true, taskFile = true;
};

// Builds the three files from a BattlePassFiles, sets the clock and loads. The item table and the
// strings have to be in place before Load, because the season and prize checks look items up and
// the season's name is not in its XML. The loaded data is reached through free functions, so
// TearDown releases it for the next test.
class BattlePassTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Items 501 and 502 do not stack and 503 does, which is why a count of 3 for 502 is a
        // fault and a count of 20 for 503 is not. Items 998 and 999 have to stay undefined, since
        // the fault cases use them as unknown ids.
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable,
                                 R"(<flag __name__="stack" __value__="0x10000000"/><item id="501"/><item id="502"/>)"
                                 R"(<item id="503" stack="1"/>)"));
        ASSERT_TRUE(f_.LoadStrings({{1030000002, "Summer Festival Season Pass"}}));
    }
    void TearDown() override { ReleaseBattlePassData(); }

    // Writes the three files (a past season 1 and a future season 3 around the given one) and
    // sets the wall clock to the local time of the text; the load's result and its output.
    bool Load(const BattlePassFiles& files, const char* now, std::string* out) {
        std::string seasons = "<root>\n";
        seasons += Element("battlepass", With(kSeason, {{"id", "1"}, {"start_time", "2501010000"},
                                                        {"end_time", "2512312359"}, {"task_endtime", "2512302359"}}));
        // Covers the whole of 2026 and stands before the season under test, yet must never become
        // current. With the clock at 2607010000 it is the one element whose dates match, and the
        // expected result is still no season.
        seasons += Element("battlepass", {{"id", "0"}, {"start_time", "2601010000"}, {"end_time", "2612312359"}});
        seasons += Element("battlepass", files.season);
        seasons += Element("battlepass", With(kSeason, {{"id", "3"}, {"start_time", "2701010000"},
                                                        {"end_time", "2712312359"}, {"task_endtime", "2712302359"}}));
        f_.WriteFile("setting/battlepass.xml", seasons + "</root>\n");
        std::string prizes = "<root>\n", tasks = "<root>\n";
        for (const Attrs& p : files.prizes) prizes += Element("battlepassprize", p);
        for (const Attrs& t : files.tasks) tasks += Element("battlepasstask", t);
        // A test may call Load several times in one folder. Without removing the files of the
        // previous call, a case with prizeFile or taskFile off would find the old file and load
        // successfully.
        std::filesystem::remove(f_.folder() / "setting/battlepassprize.xml");
        std::filesystem::remove(f_.folder() / "setting/battlepasstask.xml");
        if (files.prizeFile) f_.WriteFile("setting/battlepassprize.xml", prizes + "</root>\n");
        if (files.taskFile) f_.WriteFile("setting/battlepasstask.xml", tasks + "</root>\n");
        // The text is read as local time, so a test that wants another time zone has to set it
        // before calling Load. The clock takes microseconds, hence the factor of a million.
        f_.clock().SetWallMicroseconds(CompactDateTimeSeconds(now) * 1000000);
        testing::internal::CaptureStdout();
        // Kept in a variable so that the capture is closed before returning, whether the load
        // succeeded or not; an open capture would break the next call.
        const bool loaded = LoadBattlePassData();
        *out = testing::internal::GetCapturedStdout();
        return loaded;
    }

    stage_test::FeatureFixture f_{false};
};

// The local time of a ten-digit text as Python's time.mktime gives it in the zone of TZ.
int64_t PythonLocalTime(int year, int month, int day, int hour, int minute) {
    std::string out;
    // The final -1 leaves it to Python to decide whether daylight saving time applies, as the
    // ten-digit text does not say.
    const std::string script = "import time; print(int(time.mktime((" + std::to_string(year) + "," +
                               std::to_string(month) + "," + std::to_string(day) + "," + std::to_string(hour) + "," +
                               std::to_string(minute) + ",0,0,0,-1))))";
    // If Python is missing or fails the result is -1, which matches no season time, so the
    // comparison fails instead of passing unnoticed.
    return RunTool({"python3", "-c", script}, &out) == 0 ? std::atoll(out.c_str()) : -1;
}

}  // namespace

TEST_F(BattlePassTablesTest, TheCurrentSeasonItsPrizesAndItsTasksInTwoZones) {
    for (const char* zone : {"Asia/Taipei", "UTC"}) {
        SCOPED_TRACE(zone);
        // Has to come before Load: both the clock setting and the season's start and end are
        // worked out in the zone in force at that moment.
        testing_support::ScopedTimeZone tz(zone);
        std::string out;
        ASSERT_TRUE(Load({}, "2606151200", &out)) << out;
        EXPECT_EQ(out, "");
        const BattlePassSettings& s = GetBattlePassSettings();
        EXPECT_EQ(s.seasonId, 2);
        EXPECT_EQ(s.startTime, PythonLocalTime(2026, 1, 1, 0, 0));
        EXPECT_EQ(s.endTime, PythonLocalTime(2026, 6, 30, 23, 59));
        // The full name is 27 bytes long and is cut after 23, right behind the blank that follows
        // "Season", so the blank at the end of the expected text belongs there.
        EXPECT_STREQ(GetBattlePassName(), "Summer Festival Season ") << "23 bytes";
        EXPECT_STREQ(GetBattlePassTaskEndText(), "2606292359");
        EXPECT_EQ(GetBattlePassOpenPayItem(), 501);
        EXPECT_EQ(GetBattlePassUpLevelItem(), 502);
        EXPECT_EQ(GetBattlePassMaxLevel(), 15);
        // The reset time is hours and minutes run together: 2359 gives hour 23 and minute 59.
        EXPECT_EQ(GetBattlePassDayResetHour(), 23);
        EXPECT_EQ(GetBattlePassDayResetMinute(), 59);
        // The weekly reset puts the weekday in front of the same four digits: 62359 splits into
        // weekday 6, hour 23 and minute 59.
        EXPECT_EQ(GetBattlePassWeekResetWeekday(), 6);
        EXPECT_EQ(GetBattlePassWeekResetHour(), 23);
        EXPECT_EQ(GetBattlePassWeekResetMinute(), 59);
        ASSERT_NE(GetBattlePassPrize(1), nullptr);
        // The arrays count from zero while the attributes count from one, so payCount[1] is
        // payprize_itemcount2.
        EXPECT_EQ(GetBattlePassPrize(1)->payCount[1], 5);
        EXPECT_EQ(GetBattlePassPrize(9)->exp, 900) << "group 8's level 9 is not read";
        EXPECT_EQ(GetBattlePassPrize(16), nullptr);
        std::vector<size_t> sizes;
        // Kinds 1 to 4 are the daily fixed, daily random, weekly fixed and weekly random tasks.
        // Kinds 0 and 5 lie just outside and must give an empty list.
        for (int kind = 0; kind <= 5; ++kind) sizes.push_back(BattlePassTasks(kind).size());
        EXPECT_EQ(sizes, (std::vector<size_t>{0, 3, 3, 1, 2, 0}));
        EXPECT_EQ(GetBattlePassDayFixTask(2)->param[1], 6);
        // Task 1 exists, but among the fixed daily tasks. The lookup goes by task id within its
        // own table, not by position, so it must not return the first random task.
        EXPECT_EQ(GetBattlePassDayRandomTask(1), nullptr);
        EXPECT_EQ(GetBattlePassWeekRandomTask(9)->param[0], 2);
    }
}

TEST_F(BattlePassTablesTest, WhichSeasonIsCurrent) {
    std::string out;
    const struct {
        const char* now;
        int season;
    } cases[] = {
        {"2606302359", 2},  // the end's own second is still in the season
        {"2601010000", 2},
        {"2512312359", 1},
        {"2607010000", -1},  // between seasons: no battle pass, and no failure
        {"2701010000", 3},
    };
    // The loads follow each other without a release in between. The case between seasons comes
    // after one that loaded season 1, so its empty prize list also shows that a new load drops the
    // old data.
    for (const auto& c : cases) {
        EXPECT_TRUE(Load({}, c.now, &out)) << c.now << ": " << out;
        EXPECT_EQ(GetBattlePassSettings().seasonId, c.season) << c.now;
        EXPECT_EQ(BattlePassPrizes().empty(), c.season == -1) << c.now << ": no season, no prizes";
    }
}

TEST_F(BattlePassTablesTest, BigPrizes) {
    std::string out;
    ASSERT_TRUE(Load({}, "2606151200", &out)) << out;
    const struct {
        int level, prize;
    } cases[] = {{0, 5}, {4, 5}, {5, 15}, {14, 15}, {15, 15}, {40, 15}};
    // The result is the first big prize strictly above the given level: 4 gives 5, but 5 already
    // gives 15. From the last one on, there is nothing above and the last big prize stays, so 15
    // and 40 both give 15.
    for (const auto& c : cases) EXPECT_EQ(FindBattlePassBigPrize(c.level)->level, c.prize) << c.level;
    BattlePassFiles none;
    // A group without a big prize is valid and still loads; callers of FindBattlePassBigPrize have
    // to expect null then, even with prizes present.
    for (Attrs& p : none.prizes) p["bigprize"] = "0";
    ASSERT_TRUE(Load(none, "2606151200", &out)) << out;
    EXPECT_EQ(FindBattlePassBigPrize(0), nullptr);
}

TEST_F(BattlePassTablesTest, ATaskOfAGroupTwoTablesShareLandsInBoth) {
    BattlePassFiles files;
    // Group 11 now serves the daily and the weekly fixed tasks, so its three rows must be added to
    // both tables rather than stop at the first match. Task 7 of group 21 is no longer read.
    files.season["week_fixtask_groupid"] = "11";
    std::string out;
    ASSERT_TRUE(Load(files, "2606151200", &out)) << out;
    EXPECT_EQ(BattlePassTasks(1).size(), 3u);
    EXPECT_EQ(BattlePassTasks(3).size(), 3u);
    EXPECT_NE(GetBattlePassWeekFixTask(3), nullptr);
}

// Each failure of the three loaders from one fixture: the line on standard output, exactly, and
// the load failing.
TEST_F(BattlePassTablesTest, EveryFaultFailsTheLoadWithItsLine) {
    struct Case {
        // Applied to a fresh, valid set just before each load, so the faults do not add up from
        // one case to the next.
        std::function<void(BattlePassFiles&)> change;
        const char* line;
    };
    // The changes are copied into the returned function because it runs long after this call has
    // ended. The date faults are a month 13, a day 32, a text of nine digits instead of ten, and a
    // task end later than the season's end.
    auto season = [](Attrs changes) { return [changes](BattlePassFiles& f) { f.season = With(f.season, changes); }; };
    // The row is an index, not a level. Setting row 2 to level 4 makes the levels run 1, 2, 4, so
    // after level 2 the loader looks for 2+1 and names that in its line.
    auto prize = [](size_t row, Attrs changes) {
        return [row, changes](BattlePassFiles& f) { f.prizes[row] = With(f.prizes[row], changes); };
    };
    auto task = [](size_t row, Attrs changes) {
        return [row, changes](BattlePassFiles& f) { f.tasks[row] = With(f.tasks[row], changes); };
    };
    // Adds rows that are valid in themselves, so that just the count is wrong: 3 + 8 makes 11
    // fixed daily tasks against a limit of 10, 3 + 18 makes 21 random daily ones and 2 + 19 makes
    // 21 random weekly ones against 20. Ids start at 100 to stay clear of ids 1 to 9.
    auto moreTasks = [](int group, int first, int count) {
        return [=](BattlePassFiles& f) {
            for (int i = 0; i < count; ++i)
                f.tasks.push_back({{"groupid", std::to_string(group)}, {"id", std::to_string(first + i)},
                                   {"ruletype", "3863"}, {"exp", "1"}, {"param1", "1"}});
        };
    };
    // The random task count is checked twice. Eleven is refused with the season's own settings,
    // while 4 passes there and fails once the tasks are read, because group 12 has just 3. An
    // absent fixed task group shows up as group -1 and ends as a count fault, since no task
    // belongs to it.
    const Case cases[] = {
        {season({{"start_time", "2613010000"}}), "LoadBattlePassData szStartTime Is Err, ID(2)\n"},
        {season({{"start_time", "260101000"}}), "LoadBattlePassData szStartTime Is Err, ID(2)\n"},
        {season({{"end_time", "2606322359"}}), "LoadBattlePassData szEndTime Is Err, ID(2)\n"},
        {season({{"task_endtime", kAbsent}}), "LoadBattlePassData szTaskEndTime Is Err, ID(2)\n"},
        {season({{"task_endtime", "2607010000"}}), "LoadBattlePassData szTaskEndTime > szEndTime, ID(2)\n"},
        {season({{"openpay_itemid", "0"}}), "LoadBattlePassData nOpenPayItemID Err(Item ID Err), ID(2)\n"},
        {season({{"openpay_itemid", "999"}}), "LoadBattlePassData nOpenPayItemID Err(No Item Data), ID(2)\n"},
        {season({{"uplevel_itemid", kAbsent}}), "LoadBattlePassData nUpLevelItemID Err(Item ID Err), ID(2)\n"},
        {season({{"prize_groupid", "0"}}), "LoadBattlePassData nPrizeGroupID <= 0, ID(2)\n"},
        {season({{"day_randomtask_count", "11"}}), "LoadBattlePassData DayRandomTaskCount Err, ID(2)\n"},
        {season({{"daytask_resettime", kAbsent}}), "LoadBattlePassData stDayTaskResetTime NULL, ID(2)\n"},
        {season({{"daytask_resettime", "10000"}}), "LoadBattlePassData stDayTaskResetTime err, ID(2)\n"},
        {season({{"daytask_resettime", "2400"}}), "LoadBattlePassData stDayTaskResetTime hour err, ID(2)\n"},
        {season({{"daytask_resettime", "2360"}}), "LoadBattlePassData stDayTaskResetTime minute err, ID(2)\n"},
        {season({{"week_randomtask_count", "0"}}), "LoadBattlePassData WeekRandomTaskCount Err, ID(2)\n"},
        {season({{"weektask_resettime", kAbsent}}), "LoadBattlePassData stWeekTaskResetTime NULL, ID(2)\n"},
        {season({{"weektask_resettime", "100000"}}), "LoadBattlePassData stWeekTaskResetTime err, ID(2)\n"},
        {season({{"weektask_resettime", "72359"}}), "LoadBattlePassData stWeekTaskResetTime week err, ID(2)\n"},
        {season({{"weektask_resettime", "62459"}}), "LoadBattlePassData stWeekTaskResetTime hour err, ID(2)\n"},
        {season({{"weektask_resettime", "62360"}}), "LoadBattlePassData stWeekTaskResetTime minute err, ID(2)\n"},
        {[](BattlePassFiles& f) { f.prizeFile = false; }, "LoadBattlePassPrizeData Load File Err\n"},
        {prize(0, {{"level", "0"}}), "LoadBattlePassPrizeData Level Err, GroupID(7)\n"},
        {prize(14, {{"level", "101"}}), "LoadBattlePassPrizeData Level Err, GroupID(7)\n"},
        {prize(2, {{"level", "4"}}), "LoadBattlePassPrizeData Next Level(2+1) Err, GroupID(7)\n"},
        {prize(0, {{"exp", "0"}}), "LoadBattlePassPrizeData Exp Err, Level(1), GroupID(7)\n"},
        {prize(0, {{"freeprize_itemid1", "999"}}), "LoadBattlePassPrizeData nFreePrizeItem1 Err(No Item Data), Level(1), GroupID(7)\n"},
        {prize(0, {{"freeprize_itemcount2", "0"}}), "LoadBattlePassPrizeData nFreePrizeItem2 Err(Item Count Err), Level(1), GroupID(7)\n"},
        {prize(0, {{"payprize_itemcount1", "3"}}), "LoadBattlePassPrizeData nPayPrizeItem1 Err(Item Stack Count Err), Level(1), GroupID(7)\n"},
        {prize(0, {{"payprize_itemid2", "998"}}), "LoadBattlePassPrizeData nPayPrizeItem2 Err(No Item Data), Level(1), GroupID(7)\n"},
        {season({{"prize_groupid", "9"}}), "LoadBattlePassPrizeData Err, No Prize Data, GroupID(9)\n"},
        {[](BattlePassFiles& f) { f.taskFile = false; }, "LoadBattlePassTaskData Load File Err\n"},
        {task(0, {{"id", "0"}}), "LoadBattlePassTaskData id Err, GroupID(11)\n"},
        {task(1, {{"exp", "0"}}), "LoadBattlePassTaskData Exp Err, ID(2)\n"},
        {task(0, {{"ruletype", "3864"}}), "LoadBattlePassTaskData Rule(3864) Err, ID(1)\n"},
        {task(0, {{"ruletype", "3889"}}), "LoadBattlePassTaskData Rule(3889) Err, ID(1)\n"},
        {task(0, {{"param1", "0"}}), "LoadBattlePassTaskData nParams1 Err, ID(1)\n"},
        {task(4, {{"param1", "-1"}}), "LoadBattlePassTaskData nParams1 Err, ID(5)\n"},
        {task(1, {{"param2", "0"}}), "LoadBattlePassTaskData nParams1 Or nParams2 Err, ID(2)\n"},
        {task(1, {{"param2", "7"}}), "LoadBattlePassTaskData nParams2 Kind Err, ID(2)\n"},
        {task(2, {{"param1", "0"}}), "LoadBattlePassTaskData nParams1 Or nParams2 Err, ID(3)\n"},
        {task(2, {{"param2", "999"}}), "LoadBattlePassTaskData nParams2 ItemID Err, ID(3)\n"},
        {moreTasks(11, 100, 8), "LoadBattlePassTaskData Day Fix Task Count Err, Max(10), GroupID(11)\n"},
        {season({{"day_fixtask_groupid", kAbsent}}), "LoadBattlePassTaskData Day Fix Task Count Err, Max(10), GroupID(-1)\n"},
        {moreTasks(12, 100, 18), "LoadBattlePassTaskData Day Random Task Count Err, Data(21), Max(20), GroupID(12)\n"},
        {season({{"day_randomtask_count", "4"}}), "LoadBattlePassTaskData Day Random Task Count Err, Data(3), Setting(4), GroupID(12)\n"},
        {season({{"week_fixtask_groupid", "23"}}), "LoadBattlePassTaskData Week Fix Task Count Err, Max(10), GroupID(23)\n"},
        {moreTasks(22, 100, 19), "LoadBattlePassTaskData Week Random Task Count Err, Data(21), Max(20), GroupID(22)\n"},
        {season({{"week_randomtask_count", "3"}}), "LoadBattlePassTaskData Week Random Task Count Err, Data(2), Setting(3), GroupID(22)\n"},
    };
    for (const Case& c : cases) {
        BattlePassFiles files;
        c.change(files);
        std::string out;
        // The clock stands inside season 2, the one that the season cases alter and whose groups
        // the altered prizes and tasks belong to.
        EXPECT_FALSE(Load(files, "2606151200", &out)) << c.line;
        // Compared whole, so a load that went on after the first fault and printed a second line
        // would fail here too.
        EXPECT_EQ(out, c.line);
    }
    // The limits themselves are accepted.
    for (const Attrs& limits : {Attrs{{"daytask_resettime", "2359"}, {"weektask_resettime", "62359"}},
                                Attrs{{"daytask_resettime", "0"}, {"weektask_resettime", "0"}, {"day_randomtask_count", "3"}}}) {
        BattlePassFiles files;
        // The second set is the lower end: "0" is 00:00 for the daily reset and weekday 0 at 00:00
        // for the weekly one, both distinct from an absent value. Its random task count of 3 uses
        // up exactly the three tasks of group 12.
        files.season = With(files.season, limits);
        std::string out;
        EXPECT_TRUE(Load(files, "2606151200", &out)) << out;
    }
}
