// Side files read with the engine's XML reader: reward activities and conditions (under an
// injected clock and TZ=Asia/Taipei, times checked against Python's time.mktime), world bosses
// through the master loader, pet inlay settings and star cards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/pet_inlay.h"
#include "client/data/tables/reward_condition.h"
#include "client/data/tables/star_card.h"
#include "client/data/tables/world_boss.h"
#include "engine/core/clock.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedTimeZone;

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Texts are joined without a separator, so comparing the whole string with one message also proves
// that no second message was sent.
std::string g_sinkTexts;
void CollectSink(const char* text) { g_sinkTexts += text; }

// A folder of side files, the clock at 2025-06-01 00:00 Taipei time, the diagnostic sink and
// stdout collected.
class SideFileTest : public ::testing::Test {
protected:
    // The clock is installed before anything loads, because the reward loader compares end times
    // with it to drop expired activities.
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "setting");
        // The manual clock counts in microseconds while kNow is in seconds; the 64-bit product,
        // about 1.7e15, fits easily.
        clock_.SetWallMicroseconds(kNow * 1000000);
        SetClockSource(&clock_);
        g_sinkTexts.clear();
        SetDataLogSink(CollectSink);
    }
    // Detaches the sink and the clock before the members go away, since clock_ belongs to this
    // object and the global source would otherwise point at a dead one. The tables are global too
    // and are released so that no record reaches the next test.
    void TearDown() override {
        SetDataLogSink(nullptr);
        SetClockSource(nullptr);
        RewardCond::Release();
        WorldBoss::Release();
        ReleasePetInlaySettings();
        ReleaseStarCards();
    }
    // Adds the root element itself, so callers pass just the inner elements; an empty body still
    // gives a valid document.
    void Write(const std::string& name, const std::string& body) { WriteFile(dir_ / name, "<root>" + body + "</root>"); }
    // Replaces *out with the stdout of this one load. The diagnostics go to the sink instead and
    // are not part of it.
    bool LoadRewards(std::string* out) {
        testing::internal::CaptureStdout();
        bool ok = RewardCond::LoadAll();
        *out = testing::internal::GetCapturedStdout();
        return ok;
    }
    static constexpr int64_t kNow = 1748707200;  // 2025-06-01 00:00 in Asia/Taipei
    // Has to be in force while times are parsed: they are read as local time, and kNow matches
    // "2506010000" in this zone.
    ScopedTimeZone tz_{"Asia/Taipei"};
    ManualClock clock_;
    TempDir dir_;
    // Follows dir_ because it needs its path, and is destroyed before it for the same reason.
    ScopedChdir cd_{dir_.path()};
};

// Builds an activity that passes the field checks by default. Times are written as two digits each
// for year, month, day, hour and minute, and the default range, January 2024 to the end of
// December 2026, contains the test clock. Further attributes such as setid go into extra.
std::string Activity(int id, int type, const std::string& extra = "", const char* start = "2401010000",
                     const char* end = "2612310000") {
    return "<rewardcondition id=\"" + std::to_string(id) + "\" type=\"" + std::to_string(type) +
           "\" param1=\"0\" btnicon=\"1\" title=\"T" + std::to_string(id) + "\" start_time=\"" + start + "\" end_time=\"" +
           end + "\" " + extra + "/>";
}
// The index is the condition's own id and id names the activity it belongs to. The default extra
// supplies a reward item; a caller that replaces it must give an item again, or the condition is
// refused.
std::string Condition(int index, int id, const std::string& extra = "item1=\"5\" count1=\"1\"") {
    return "<RewardCondition_Schedule index=\"" + std::to_string(index) + "\" id=\"" + std::to_string(id) + "\" " + extra +
           "/>";
}
// Expected progress line for an activity built by Activity(); a test that changes its times must
// pass the same ones here.
std::string Loaded(int id, const char* start = "2401010000", const char* end = "2612310000") {
    return "[RC] Activity " + std::to_string(id) + " [T" + std::to_string(id) + "] loaded (start=" + start + ", end=" + end +
           ")\n";
}

// Runs one pair of files per case through the whole load. Activities are read before conditions,
// so a fault in a condition still leaves the "loaded" lines of the activities on stdout, while a
// fault in an activity leaves the lines of those before it.
TEST_F(SideFileTest, RewardConditionCases) {
    struct Case {
        const char* name;
        std::string activities, schedules;
        bool ok;
        std::string error;   // the diagnostic text
        // The trailing underscore is needed because stdout may be a macro.
        std::string stdout_;
    };
    // Type 2 may occur once per set id, and an activity without setid counts for all sets: it
    // clashes with an earlier type 2 that has a set, and a later one with a set clashes with it.
    // Sets "2, 1" after "1" fail on 1. Type 4 may share a set. Expiry is no error: an end of
    // 2505312359 is one minute before the clock's 2506010000, so activity 2 and its condition are
    // skipped and the load succeeds, but an activity left with no condition fails it.
    const Case cases[] = {
        {"loads", Activity(1, 1), Condition(10, 1), true, "",
         Loaded(1) + "[RC] Loaded 1 conditions for 1 schedules\n"},
        {"start_after_end", Activity(1, 1, "", "2401011200", "2312311200"), "", false,
         "[RewardCondition] Activity(id=1) time invalid (start=2401011200, end=2312311200)", ""},
        {"nine_digits", Activity(1, 1, "", "240101120"), "", false,
         "[RewardCondition] Activity(id=1) time invalid (start=240101120, end=2612310000)", ""},
        {"month_13", Activity(1, 1, "", "2413011200"), "", false,
         "[RewardCondition] Activity(id=1) time invalid (start=2413011200, end=2612310000)", ""},
        {"expired", Activity(1, 1) + Activity(2, 1, "", "2401010000", "2505312359"), Condition(10, 1) + Condition(11, 2), true,
         "",
         Loaded(1) + "[RC] Activity 2 expired, skipped\n[RC] Condition (cond_id=11, id=2) schedule not active, skipped\n"
                     "[RC] Loaded 1 conditions for 1 schedules\n"},
        {"type_2_on_two_sets", Activity(1, 2, "setid=\"1\"") + Activity(2, 2, "setid=\"2\""),
         Condition(10, 1) + Condition(11, 2), true, "", Loaded(1) + Loaded(2) + "[RC] Loaded 2 conditions for 2 schedules\n"},
        {"type_2_global_conflict", Activity(1, 2, "setid=\"1\"") + Activity(2, 2, "setid=\"2\"") + Activity(3, 2), "", false,
         "[RewardCondition] Activity(id=3) global type=2 conflicts with existing setid", Loaded(1) + Loaded(2)},
        {"type_2_duplicate_set", Activity(1, 2, "setid=\"1\"") + Activity(2, 2, "setid=\"2, 1\""), "", false,
         "[RewardCondition] Activity(id=2) duplicate type=2 on setid=1", Loaded(1)},
        {"type_2_after_global", Activity(1, 2) + Activity(2, 2, "setid=\"4\""), "", false,
         "[RewardCondition] Activity(id=2) duplicate type=2 on setid=4", Loaded(1)},
        {"type_4_same_sets", Activity(1, 4, "setid=\"1\"") + Activity(2, 4, "setid=\"1\""),
         Condition(10, 1, "param1=\"3\" item1=\"5\" count1=\"1\"") + Condition(11, 2, "param1=\"3\" item1=\"5\" count1=\"1\""),
         true, "", Loaded(1) + Loaded(2) + "[RC] Loaded 2 conditions for 2 schedules\n"},
        {"item_count_mismatch", Activity(1, 1), Condition(10, 1, "item1=\"5\" count1=\"1\" item2=\"5\" count2=\"0\""), false,
         "[RewardCondition] Condition(id=1,cond_id=10) item2/count2 mismatch (item=5, count=0)", Loaded(1)},
        {"filter_id", Activity(1, 5), Condition(10, 1, "param1=\"0\" item1=\"5\" count1=\"1\""), false,
         "[RewardCondition] Condition(id=1,cond_id=10) type=5 requires param1 (filter ID)", Loaded(1)},
        {"duplicate_index", Activity(1, 1) + Activity(2, 3), Condition(10, 1) + Condition(10, 2), false,
         "[RewardCondition] Duplicate Condition(cond_id=10) across schedules", Loaded(1) + Loaded(2)},
        {"no_reward_item", Activity(1, 1), Condition(10, 1, "param1=\"1\""), false,
         "[RewardCondition] Condition(id=1,cond_id=10) has no reward item", Loaded(1)},
        {"no_condition", Activity(1, 1), "", false, "[RewardCondition] Activity(id=1)[T1] has no condition", Loaded(1)},
        {"only_inactive_conditions", Activity(1, 1), Condition(10, 2), false,
         "[RewardCondition] Activity(id=1)[T1] has no condition",
         Loaded(1) + "[RC] Condition (cond_id=10, id=2) schedule not active, skipped\n[RC] Loaded 0 conditions for 0 schedules\n"},
        {"condition_without_id", Activity(1, 1), Condition(10, 0), false,
         "[RewardCondition] Condition(cond_id=10) missing or invalid id", Loaded(1)},
        {"duplicate_activity", Activity(1, 1) + Activity(1, 3), "", false, "[RewardCondition] Duplicate Activity(id=1)",
         Loaded(1)},
        {"type_22", Activity(1, 22), "", false, "[RewardCondition] Activity(id=1) type missing or invalid", ""},
        {"btnicon_0", "<rewardcondition id=\"1\" type=\"1\" param1=\"0\" btnicon=\"0\"/>", "", false,
         "[RewardCondition] Activity(id=1) btnicon missing or invalid", ""},
        {"param1_negative", "<rewardcondition id=\"1\" type=\"1\" param1=\"-1\" btnicon=\"1\"/>", "", false,
         "[RewardCondition] Activity(id=1) param1 (season_id) missing or invalid", ""},
        {"ids_below_1_skipped", "<rewardcondition id=\"0\"/>" + Activity(1, 1),
         Condition(0, 1) + Condition(10, 1), true, "", Loaded(1) + "[RC] Loaded 1 conditions for 1 schedules\n"},
    };
    for (const Case& c : cases) {
        // Both files are rewritten for each case, so an empty schedules text means a file with a
        // bare root, not an absent file.
        Write("setting/rewardcondition.xml", c.activities);
        Write("setting/rewardcondition_schedule.xml", c.schedules);
        g_sinkTexts.clear();
        std::string out;
        // Nothing is released between cases. Most of them use activity id 1 again, so LoadAll()
        // has to drop the earlier records itself or the next case would report a duplicate.
        EXPECT_EQ(LoadRewards(&out), c.ok) << c.name;
        EXPECT_EQ(g_sinkTexts, c.error) << c.name;
        EXPECT_EQ(out, c.stdout_) << c.name;
    }
}

// Calls LoadActivities() alone, which keeps the later rule that an activity needs a condition out
// of these cases.
TEST_F(SideFileTest, RewardSetIds) {
    struct Case {
        const char* setid;
        bool ok;
        std::vector<int32_t> ids;
        const char* error;
    };
    // The list is split at commas only, so "5 x" is one bad token, while blanks around a number
    // are trimmed. An empty token is an error. A 0 is not: "0,5" loads with an empty list and the
    // 5 is not kept.
    const Case cases[] = {
        {"3, 4", true, {3, 4}, ""},
        {"3,x", false, {}, "[RewardCondition] Activity(id=1) setid invalid token: 'x'"},
        {"0,5", true, {}, ""},
        {"7  \t", true, {7}, ""},
        {"3,-4", false, {}, "[RewardCondition] Activity(id=1) setid invalid token: '-4'"},
        {"3,,4", false, {}, "[RewardCondition] Activity(id=1) setid invalid token: ''"},
        {"5 x", false, {}, "[RewardCondition] Activity(id=1) setid invalid token: '5 x'"},
    };
    for (const Case& c : cases) {
        Write("setting/rewardcondition.xml", Activity(1, 1, std::string("setid=\"") + c.setid + "\""));
        g_sinkTexts.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(RewardCond::LoadActivities(), c.ok) << c.setid;
        // The progress lines are captured just to keep them out of the test output; the result is
        // dropped.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_sinkTexts, c.error) << c.setid;
        const RewardActivity* a = RewardCond::GetActivity(1);
        // A refused list leaves no activity 1 behind, neither the new one nor the one an earlier
        // case loaded.
        ASSERT_EQ(a != nullptr, c.ok) << c.setid;
        if (a) {
            EXPECT_EQ(a->set_ids, c.ids) << c.setid;
        }
    }
}

TEST_F(SideFileTest, RewardLookupsAndMissingFiles) {
    const std::string title(80, 'x');
    Write("setting/rewardcondition.xml", "<rewardcondition id=\"1\" type=\"4\" param1=\"0\" btnicon=\"1\" sort=\"3\" title=\"" +
                                             title + "\" start_time=\"2401010000\" end_time=\"2612310000\"/>");
    // Condition 10 skips item2 and condition 11 starts at item2, so a gap among the reward slots
    // must not hide the later ones.
    Write("setting/rewardcondition_schedule.xml",
          Condition(10, 1, "param1=\"7\" param2=\"8\" item1=\"5\" count1=\"1\" item3=\"9\" count3=\"2\"") +
              Condition(11, 1, "param1=\"1\" item2=\"6\" count2=\"4\""));
    std::string out;
    ASSERT_TRUE(LoadRewards(&out));
    const RewardActivity* a = RewardCond::GetActivity(1);
    ASSERT_NE(a, nullptr);
    // The title field holds 64 bytes with its terminator, so 63 of the 80 characters remain.
    EXPECT_EQ(std::string(a->title), std::string(63, 'x'));
    EXPECT_EQ(a->sort, 3);
    EXPECT_STREQ(a->start_text, "2401010000");
    const RewardCondition* c = RewardCond::FindCondition(1, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->item3, 9);
    EXPECT_EQ(c->count3, 2);
    // The first argument is the activity type: types 4 and 5 take the value from param2, here 8,
    // while type 1 takes it from param1, here 7.
    EXPECT_EQ(RewardCond::ConditionValue(4, *c), 8);
    EXPECT_EQ(RewardCond::ConditionValue(5, *c), 8);
    EXPECT_EQ(RewardCond::ConditionValue(1, *c), 7);
    EXPECT_EQ(RewardCond::FindCondition(1, 12), nullptr);
    EXPECT_EQ(RewardCond::GetConditions(1)->size(), 2u);
    // An activity without conditions gives a null pointer and not an empty list, so callers have
    // to test before they use the result.
    EXPECT_EQ(RewardCond::GetConditions(2), nullptr);
    EXPECT_EQ(RewardCond::ConditionCount(), 2u);
    // Missing files: not errors; a loaded activity without its schedule file has no condition.
    std::filesystem::remove(dir_ / "setting/rewardcondition_schedule.xml");
    EXPECT_FALSE(LoadRewards(&out));
    EXPECT_EQ(out, "[RC] Activity 1 [" + title.substr(0, 63) + "] loaded (start=2401010000, end=2612310000)\n"
                   "[RC] rewardcondition_schedule.xml not found\n");
    std::filesystem::remove(dir_ / "setting/rewardcondition.xml");
    // Without the activity file the load ends early and succeeds; the schedule file is gone as
    // well, but no line is printed for it. The records of the previous load are cleared.
    EXPECT_TRUE(LoadRewards(&out));
    EXPECT_EQ(out, "[RC] rewardcondition.xml not found\n");
    EXPECT_EQ(RewardCond::ActivityCount(), 0u);
}

TEST_F(SideFileTest, RewardTimesAgreeWithMktime) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // The range runs from the start of 2000 ("00") to the last minute of 2099 ("99"), since the
    // two year digits are added to 2000.
    const char* texts[] = {"2401011200", "2312311200", "2506010000", "9912312359", "0001010000"};
    // Arguments after the script become sys.argv[1:], so python prints one number per text in the
    // same order. The final -1 lets mktime work out daylight saving itself.
    std::vector<std::string> args = {"python3", "-c",
                                      "import os,sys,time\nos.environ['TZ']='Asia/Taipei'; time.tzset()\n"
                                      "for t in sys.argv[1:]:\n"
                                      "  v=[int(t[i:i+2]) for i in range(0,10,2)]\n"
                                      "  print(int(time.mktime((2000+v[0],v[1],v[2],v[3],v[4],0,0,0,-1))))\n"};
    for (const char* t : texts) args.push_back(t);
    std::string out;
    ASSERT_EQ(RunTool(args, &out), 0);
    size_t at = 0;
    // Walks the output line by line in step with the texts: at marks the start of the current
    // number and moves past its line end.
    for (const char* t : texts) {
        size_t end = out.find('\n', at);
        EXPECT_EQ(RewardCond::ParseTime(t), std::stoll(out.substr(at, end - at))) << t;
        at = end + 1;
    }
    EXPECT_EQ(RewardCond::ParseTime("2506010000"), kNow);
    // 0 stands for an invalid time: a month of 13, eleven digits and an empty text all give it.
    EXPECT_EQ(RewardCond::ParseTime("2413010000"), 0);
    EXPECT_EQ(RewardCond::ParseTime("25060100001"), 0);
    EXPECT_EQ(RewardCond::ParseTime(""), 0);
}

// Stdout that comes with each master load in these tests. The setup has no prestige table, so ids
// 1 to 5 each print a failure, and the load goes on regardless.
const std::string kLoadPrints =
    "> File:\\setting\\fuse.xml\n  > done.\nPrestigeData load failed! i:1 \nPrestigeData load failed! i:2 \n"
    "PrestigeData load failed! i:3 \nPrestigeData load failed! i:4 \nPrestigeData load failed! i:5 \n";

// World bosses through the master loader (the Stage table holds map 3 with parallel copies).
class WorldBossTest : public SideFileTest {
protected:
    // The base part goes first, as it creates the setting folder that the files below are written
    // to. Stage 3 has parallel copies and stage 2 has none, which is what the map cases depend on.
    void SetUp() override {
        SideFileTest::SetUp();
        CreateStringArena();
        WriteFile(dir_ / "sys.xml", "<root><string/><stage load=\"stage.xml\"/></root>");
        Write("stage.xml", "<stage id=\"2\"/><stage id=\"3\" max_parallel=\"2\"/>");
        // The loader gets these side files with no records in them, so that the world boss file
        // decides the result. That one is written by Load().
        Write("setting/fuse.xml", "");
        Write("setting/shop.xml", "");
        Write("setting/rewardcondition.xml", "");
    }
    // Undoes SetUp in reverse: the loader's tables and strings first, then the base class with its
    // sink, clock and side tables.
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
        SideFileTest::TearDown();
    }
    // Writes the bosses, runs the master loader and hands back in *out what it printed after the
    // fixed opening lines. The stderr text is left in err_.
    bool Load(const std::string& bosses, std::string* out) {
        Write("setting/worldboss.xml", bosses);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool ok = LoadXmlDefine("sys.xml");
        *out = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        // The fuse file's progress texts and the Prestige print come first.
        const std::string fuse = kLoadPrints;
        // Calling rfind with position 0 tests for a prefix. If the prefix differs, the text is
        // left uncut so that the failure message shows it whole.
        EXPECT_EQ(out->rfind(fuse, 0), 0u) << *out;
        if (out->rfind(fuse, 0) == 0) out->erase(0, fuse.size());
        return ok;
    }
    std::string err_;
};

TEST_F(WorldBossTest, SpawnTimesAndMaps) {
    struct Case {
        const char* element;
        bool ok;
        const char* stdout_;
    };
    // Hours go up to 23 and minutes up to 59, and a negative hour is refused. A boss may not stand
    // on a map with parallel copies, so map 3 fails, while map 2 and the unlisted map 500 pass.
    // The last case names map 3 as well but is disabled, so it is skipped before that check.
    const Case cases[] = {
        {R"(<worldboss id="7" spawn_time="23:59"/>)", true, ""},
        {R"(<worldboss id="7" spawn_time="24:00"/>)", false, "LoadWorldBoss spawn_time Set Err, ID(7)\n"},
        {R"(<worldboss id="7" spawn_time="12:60"/>)", false, "LoadWorldBoss spawn_time Set Err, ID(7)\n"},
        {R"(<worldboss id="7" spawn_time="-1:30"/>)", false, "LoadWorldBoss spawn_time Set Err, ID(7)\n"},
        {R"(<worldboss id="7" map_id="3"/>)", false, "LoadWorldBoss 有平行空間,ID(7)\n"},
        {R"(<worldboss id="7" map_id="2"/>)", true, ""},
        {R"(<worldboss id="7" map_id="500"/>)", true, ""},
        {R"(<worldboss id="7" enable="0" map_id="3"/>)", true, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Load(c.element, &out), c.ok) << c.element;
        EXPECT_EQ(out, c.stdout_) << c.element;
        EXPECT_EQ(err_, c.ok ? "" : "LoadXmlDefine: step 49 WorldBoss::Load failed: setting\\worldboss.xml\n") << c.element;
    }
}

// The elements are chosen to follow one another: boss 1 sets a time and coordinates, and the two
// elements for boss 5 leave them out.
TEST_F(WorldBossTest, RecordsDefaultsDuplicatesAndTheCarriedWorkingRecord) {
    std::string out;
    ASSERT_TRUE(Load(R"(<worldboss id="4" enable="0"/><worldboss id="1" spawn_time="10:20" coord_1="5,6" coord_2="7"/>)"
                     R"(<worldboss id="5" monster_id="1" display="3" broadcast="0"/>)"
                     R"(<worldboss id="5" monster_id="2" ranking="1"><bgm_file>)" + std::string(100, 'b') +
                         R"(</bgm_file></worldboss><worldboss monster_id="9"/>)",
                     &out));
    // A repeated id is reported on stdout but does not fail the load.
    EXPECT_EQ(out, "重複世界王編號, ID(5)\n");
    WorldBossInfo info{};
    EXPECT_FALSE(WorldBoss::GetInfo(4, &info));
    EXPECT_FALSE(WorldBoss::GetInfo(-1, &info));
    // Bosses 1 and 5 remain: 4 is disabled, the second 5 replaces the first, and the last element
    // has no id.
    EXPECT_EQ(WorldBoss::Count(), 2u);
    ASSERT_TRUE(WorldBoss::GetInfo(1, &info));
    EXPECT_EQ(info.spawn_hour, 10);
    EXPECT_EQ(info.spawn_minute, 20);
    EXPECT_EQ(info.coord_1_x, 5);
    EXPECT_EQ(info.coord_1_y, 6);
    EXPECT_EQ(info.coord_2_x, 7);
    // "7" has no second number, so y becomes 0.
    EXPECT_EQ(info.coord_2_y, 0);
    // An absent attribute such as the life time or the map reads as -1, not 0.
    EXPECT_EQ(info.alive_time, -1);
    EXPECT_EQ(info.map_id, -1);
    EXPECT_EQ(info.display, 0);
    ASSERT_TRUE(WorldBoss::GetInfo(5, &info));
    EXPECT_EQ(info.monster_id, 2);  // the later element wins
    EXPECT_EQ(info.ranking, 1);
    // The second element for boss 5 is not merged with the first, whose display value is gone.
    EXPECT_EQ(info.display, 0);
    EXPECT_EQ(std::string(info.bgm_file), std::string(63, 'b'));
    // Without "spawn_time" or "coord_N" a boss keeps what the boss before it had.
    EXPECT_EQ(info.spawn_hour, 10);
    EXPECT_EQ(info.spawn_minute, 20);
    EXPECT_EQ(info.coord_1_x, 5);
    ASSERT_TRUE(Load(R"(<worldboss id="5" display="3"/>)", &out));
    ASSERT_TRUE(WorldBoss::GetInfo(5, &info));
    // A display of 3 is stored as 1, so the field works as a yes or no.
    EXPECT_EQ(info.display, 1);
    std::string described;
    ASSERT_TRUE(WorldBoss::Describe(5, described));
    // Hour and minute are 0 here although the previous load ended with 10:20: values carry over
    // between the elements of one load, not from one load to the next. Position 0 makes this a
    // comparison with the start of the text.
    EXPECT_EQ(described.rfind("id = 5\nmonster_id = -1\nspawn_weekday = -1\nspawn_hour = 0\nspawn_minute = 0\n"
                              "spawn_second = 0\nmap_id = -1\ncoord_1_x = 0\ncoord_1_y = 0\n", 0),
              0u)
        << described;
    EXPECT_NE(described.find("\nbgm_file = \nmap_canTeleport = 0\nbroadcast = 0\nranking = 0\nboss_icon = -1\n"
                             "broadcast_text = -1\ndisplay = 1\n"),
              std::string::npos);
}

TEST_F(WorldBossTest, MissingFileFailsTheLoadSilently) {
    // Load() is not used in this test, so the file was never written; remove() then does nothing,
    // and the line just makes the condition explicit.
    std::filesystem::remove(dir_ / "setting/worldboss.xml");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kLoadPrints);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadXmlDefine: step 49 WorldBoss::Load failed: setting\\worldboss.xml\n");
}

// Step i, counted from 0, gets reward i + 1 and level 10 * i, so the entry at index 39 must read
// 40 and 390.
std::string PetEquip(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<PetEquip RewardNum=\"" + std::to_string(i + 1) + "\" RequireLevel=\"" + std::to_string(10 * i) + "\"/>";
    return s;
}

TEST_F(SideFileTest, PetInlaySettings) {
    Write("setting/pet_inlay.xml",
          "<ItemID Priority1=\"1\" Priority4=\"4\"/>" + PetEquip(41) +
              R"(<SlotEffect EffectID="1" SlotAttrib="3" SlotOpenCount="2" SlotEffectAttrib1="70" SlotEffectValue1="5")"
              R"( SlotEffectAttrib2="1"><SlotEffectValue2>6</SlotEffectValue2></SlotEffect>)"
              R"(<SlotEffect SlotAttrib="9"/>)"
              R"(<SlotEffect EffectID="2" SlotAttrib="14" SlotEffectAttrib1="1" SlotEffectValue1="5" SlotEffectAttrib2="1" SlotEffectValue2="9"/>)");
    LoadPetInlaySettings();
    // The file has 41 steps but the table holds 40, and the surplus one is dropped.
    EXPECT_EQ(PetEquipStepCount(), 40u);
    EXPECT_EQ(PetEquipSteps().reward[39], 40);
    EXPECT_EQ(PetEquipSteps().level[39], 390);
    // The element without an EffectID is not stored and does not fail the read, even though its
    // SlotAttrib of 9 would be refused in an effect with an id.
    ASSERT_EQ(PetSlotEffectTable().size(), 2u);
    const PetSlotEffect& one = PetSlotEffectTable().at(1);
    EXPECT_EQ(one.SlotAttrib, 3);
    EXPECT_EQ(one.SlotOpenCount, 2);
    // The second value comes from a child element, and the map sorts by attribute, so 1 stands
    // before 70.
    EXPECT_EQ(one.bonuses, (std::map<int32_t, int32_t>{{1, 6}, {70, 5}}));
    EXPECT_EQ(PetSlotEffectTable().at(2).bonuses, (std::map<int32_t, int32_t>{{1, 5}}));  // the first value kept
    // The flag can be changed only for an effect that is in the table; an unknown id such as 3
    // answers false.
    EXPECT_TRUE(SetPetSlotEffectUnlocked(2, true));
    EXPECT_EQ(PetSlotEffectTable().at(2).unlocked, 1);
    EXPECT_FALSE(SetPetSlotEffectUnlocked(3, true));

    struct Case {
        const char* name;
        std::string effects;
        bool ok;
        // Number of effects in the table after the read, counting those accepted before the faulty
        // one.
        size_t stored;
    };
    // Reading stops at the first bad effect but keeps those before it: in "value_0_at_2" effect 1
    // stays and effect 2 is refused for its value of 0. An effect needs at least one bonus, and
    // both its slot attribute and its bonus kinds must be in the allowed lists. A file with no
    // effect at all also answers false.
    const Case cases[] = {
        {"no_bonus_at_1", R"(<SlotEffect EffectID="1" SlotAttrib="3"/>)", false, 0},
        {"value_0_at_2",
         R"(<SlotEffect EffectID="1" SlotAttrib="3" SlotEffectAttrib1="1" SlotEffectValue1="5"/>)"
         R"(<SlotEffect EffectID="2" SlotAttrib="3" SlotEffectAttrib1="1" SlotEffectValue1="5" SlotEffectAttrib2="3" SlotEffectValue2="0"/>)",
         false, 1},
        {"slot_attrib_9", R"(<SlotEffect EffectID="1" SlotAttrib="9" SlotEffectAttrib1="1" SlotEffectValue1="5"/>)", false, 0},
        {"bonus_kind_2", R"(<SlotEffect EffectID="1" SlotAttrib="3" SlotEffectAttrib1="2" SlotEffectValue1="5"/>)", false, 0},
        {"none", "", false, 0},
    };
    for (const Case& c : cases) {
        Write("setting/pet_inlay.xml", c.effects);
        // The read functions work on whichever file is open, so each call stands between
        // XmlOpen(), which gives 0 on success, and XmlClose().
        ASSERT_EQ(XmlOpen(kPetInlayFile), 0);
        EXPECT_EQ(ReadPetSlotEffects(), c.ok) << c.name;
        XmlClose();
        // Converting to std::string compares the text and not the pointers. The case without
        // effects checks the answer alone and says nothing about the table.
        if (c.name != std::string("none")) {
            EXPECT_EQ(PetSlotEffectTable().size(), c.stored) << c.name;
        }
    }
    // A "PetEquip" without its level stops the steps with false.
    Write("setting/pet_inlay.xml", PetEquip(2) + "<PetEquip RewardNum=\"1\"/>");
    ASSERT_EQ(XmlOpen(kPetInlayFile), 0);
    // The two complete steps before the faulty one stay in the table.
    EXPECT_FALSE(ReadPetEquipSteps());
    XmlClose();
    EXPECT_EQ(PetEquipStepCount(), 2u);
    // A missing file: zeros and an empty table.
    std::filesystem::remove(dir_ / "setting/pet_inlay.xml");
    LoadPetInlaySettings();
    EXPECT_EQ(PetEquipStepCount(), 0u);
    EXPECT_EQ(PetEquipSteps().reward[0], 0);
    EXPECT_TRUE(PetSlotEffectTable().empty());
}

TEST(SideFileKinds, InlayAttribKinds) {
    std::vector<int> attrib, slot;
    // Scans from just below the lowest kind to just above the highest, so values next to either
    // end are tested too.
    for (int v = -1; v <= 101; ++v) {
        if (IsInlayAttribKind(v)) attrib.push_back(v);
        if (IsInlaySlotAttrib(v)) slot.push_back(v);
    }
    // Bonuses allow the slot kinds plus 70, 80, 90 and 100. That is why the cases above fail on
    // slot attribute 9 and bonus kind 2.
    EXPECT_EQ(attrib, (std::vector<int>{1, 3, 8, 10, 11, 12, 13, 14, 70, 80, 90, 100}));
    EXPECT_EQ(slot, (std::vector<int>{1, 3, 8, 10, 11, 12, 13, 14}));
}

TEST_F(SideFileTest, StarCards) {
    // The key is rank * 10000 + name * 100 + level: 30000 + 1200 + 5 = 31205.
    EXPECT_EQ(datas::MakeStarCardKey(3, 12, 5), 31205);
    // Each part is cut to 8 bits first: 259 becomes 3, 256 becomes 0 and -1 becomes 255, which
    // gives 30000 + 0 + 255.
    EXPECT_EQ(datas::MakeStarCardKey(259, 256, -1), 30255);
    EXPECT_EQ(StarCardKeyRank(31205), 3);
    Write("setting/star_client.xml",
          R"(<cardInfo id="1" rank="3" name="12" level="5" prop1="4" value1="40" prop3="6" value3="60" turn="2" upgrade="3"/>)"
          R"(<cardInfo id="2" rank="9" name="1" level="1" prop1="4" value1="40" prop2="5" value2="50" turn="2" upgrade="3"/>)"
          R"(<cardInfo id="3" rank="2" name="1" level="1" prop2="7"/>)"
          R"(<cardInfo id="4" rank="11" name="2" level="3" prop1="256" value1="1"/>)"
          R"(<exchange id="1" group="4" exchangeRank="3" exchangeName="12" matRank1="1" matName1="2" matLevel1="3"/>)"
          R"(<exchange id="2" group="4" exchangeRank="2" exchangeName="1" matRank1="1" matName1="1" matLevel1="1" matNum1="5")"
          R"( matLevel2="4" matRank3="1" matName3="1" matLevel3="1" matNum3="7"/>)"
          R"(<exchange id="3" group="1"/>)");
    // Cards and exchanges share one file but are read by separate calls, each filling its own
    // table.
    LoadStarCardInfo(kStarCardFile);
    LoadStarExchange(kStarCardFile);
    const auto& cards = StarCardInfoTable();
    ASSERT_EQ(cards.size(), 4u);
    const StarCardInfo& c = cards.at(31205);
    EXPECT_EQ(c.turn, 2);
    EXPECT_EQ(c.upgrade, 3);
    // The absent prop2 does not end the list, so prop3 is still entered.
    EXPECT_EQ(c.properties, (std::map<uint8_t, int32_t>{{4, 40}, {6, 60}}));
    const StarCardInfo& nine = cards.at(90101);
    // Rank 9 is a special case: turn, upgrade and the first property are given in the file but not
    // taken over, and just the second property remains.
    EXPECT_EQ(nine.turn, 0);
    EXPECT_EQ(nine.upgrade, 0);
    EXPECT_EQ(nine.properties, (std::map<uint8_t, int32_t>{{5, 50}}));
    // Property 7 has no value and is not entered, while the absent first property is entered as
    // 0:0.
    EXPECT_EQ(cards.at(20101).properties, (std::map<uint8_t, int32_t>{{0, 0}}));
    EXPECT_EQ(cards.at(203).properties, (std::map<uint8_t, int32_t>{{0, 1}}));  // rank 11 and prop1 256 count as 0
    std::string described;
    ASSERT_TRUE(DescribeStarCard(31205, described));
    EXPECT_EQ(described, "turn = 2\nupgrade = 3\nproperties = 4:40 6:60\n");

    const auto& groups = StarExchangeTable();
    ASSERT_EQ(groups.at(4).size(), 2u);
    // An exchange names no level for its card, and the key is built with level 1: 30000 + 1200 +
    // 1.
    EXPECT_EQ(groups.at(4)[0].card, 31201);
    // Material key 10203 comes from rank 1, name 2 and level 3; without a matNum the count is 0.
    EXPECT_EQ(groups.at(4)[0].materials, (std::map<int32_t, int32_t>{{10203, 0}}));
    EXPECT_EQ(groups.at(4)[1].card, 20101);
    // The second material holds only a level: entered with zeros elsewhere; the third repeats
    // the first key and keeps the last count; the fourth is absent.
    EXPECT_EQ(groups.at(4)[1].materials, (std::map<int32_t, int32_t>{{4, 0}, {10101, 7}}));
    ASSERT_EQ(groups.at(1).size(), 1u);
    // With rank and name absent, the fixed level alone makes the key 1.
    EXPECT_EQ(groups.at(1)[0].card, 1);
    // The first material is entered even when the file gives none, hence the 0:0 pair.
    EXPECT_EQ(groups.at(1)[0].materials, (std::map<int32_t, int32_t>{{0, 0}}));
    // Counts exchanges over both groups, two in group 4 and one in group 1, not the groups
    // themselves.
    EXPECT_EQ(StarExchangeCount(), 3u);
    // A missing file empties both.
    std::filesystem::remove(dir_ / "setting/star_client.xml");
    LoadStarCardInfo(kStarCardFile);
    LoadStarExchange(kStarCardFile);
    EXPECT_TRUE(StarCardInfoTable().empty());
    EXPECT_EQ(StarExchangeCount(), 0u);
}

}  // namespace
