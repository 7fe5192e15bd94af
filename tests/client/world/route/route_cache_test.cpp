// The route cache: the daily cache file read and written as the start-up does, over stages whose
// maps worldkit writes (their manifests say which jump points a reader must find), with the wall
// clock and the time zone set by the test; and the cache write stopped part way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/world/route/route_cache.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::ScopedChdir;
using testing_support::ScopedTimeZone;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace route_cache_test {

// 2026-12-14 20:00 UTC: already 2026-12-15 in a zone eight hours east.
constexpr int64_t kWallSeconds = 1797278400;
constexpr const char* kToday = "2026-12-15";
constexpr const char* kYesterday = "2026-12-14";

struct Jump {
    int destination, x, y;  // y from the top of the map, as stored
};

// A 10 x 6 cell map whose jump entries each carry their own event (contact 3, action 3).
std::string StageDesc(int stageId, const std::string& mapFile, const std::vector<Jump>& jumps) {
    std::string d = "[map]\nversion = 0x10006\ncell = 32\n[legend]\n. 1 0 0\n[grid]\n";
    for (int r = 0; r < 6; ++r) d += "..........\n";
    d += "[entries]\n";
    for (size_t i = 0; i < jumps.size(); ++i)
        d += "object=7001 x=" + std::to_string(jumps[i].x) + " y=" + std::to_string(jumps[i].y) + " kind=3 event=" +
             std::to_string(30 + i) + "\n";
    d += "object=5001 x=40 y=40 kind=1 event=99\n[events]\n";
    for (size_t i = 0; i < jumps.size(); ++i)
        d += "event id=" + std::to_string(30 + i) + " cursor=3\n  trigger id=1 contact=3\n    act id=3 params=" +
             std::to_string(jumps[i].destination) + ",1\n";
    // A talk event (contact 1) and a jump action under a contact-1 trigger are no jump points.
    d += "event id=99 cursor=1\n  trigger id=1 contact=1\n    act id=3 params=77,1\n";
    d += "[stage " + std::to_string(stageId) + "]\nname.eng = S" + std::to_string(stageId) + "\nmap = " + mapFile + "\n";
    return d;
}

RouteCacheEntry Entry(int from, int to, int x, int y) {
    RouteCacheEntry e;
    e.mapId = from, e.destination = to, e.column = x, e.row = y;
    return e;
}

std::vector<std::vector<int>> Rows(const std::vector<RouteCacheEntry>& list) {
    std::vector<std::vector<int>> rows;
    for (const RouteCacheEntry& e : list) rows.push_back({e.mapId, e.destination, e.column, e.row});
    return rows;
}

std::string CacheText(const std::string& date, const std::vector<std::vector<int>>& rows) {
    std::string text = date + "\n";
    for (const auto& r : rows)
        text += std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + " " + std::to_string(r[3]) + "\n";
    return text;
}

// A temporary folder as the current one, the wall clock and the time zone set.
class RouteCacheClock : public ::testing::Test {
protected:
    void SetUp() override {
        clock.SetWallMicroseconds(kWallSeconds * 1000000);
        SetClockSource(&clock);
    }
    void TearDown() override { SetClockSource(nullptr); }

    TempDir dir;
    ScopedChdir cd{dir.path()};
    ScopedTimeZone zone{"XST-8"};
    ManualClock clock;
};

// A game folder in a temporary folder: the Stage table of seven ids (1, 2, 3 with maps and jump
// points; 4 without a record; 5 naming a missing map; 6 a map with a wrong magic; 7 jumping back
// to 1), the wall clock and the time zone set.
class RouteCacheFolder : public RouteCacheClock {
protected:
    void SetUp() override {
        RouteCacheClock::SetUp();
        std::filesystem::create_directories(dir / "map");
        struct Made {
            int id;
            std::string name;
            std::vector<Jump> jumps;
        };
        const std::vector<Made> made = {
            {1, "s1", {{2, 300, 100}, {3, 48, 100}, {7, 16, 190}}},
            {2, "s2", {{1, 0, 0}}},
            {3, "s3", {}},
            {6, "s6", {{1, 64, 64}}},
            {7, "s7", {{1, 100, 150}, {2, 310, 10}}},
        };
        std::vector<std::string> descs;
        for (const Made& m : made) {
            const std::string desc = dir / (m.name + ".desc");
            WriteFile(desc, StageDesc(m.id, "map\\" + m.name + ".mpc", m.jumps));
            ASSERT_EQ(map_test::Worldkit({"map", desc, "-o", dir / ("map/" + m.name + ".mpc")}), 0);
            descs.push_back(desc);
        }
        WriteFile(dir / "s5.desc", StageDesc(5, "map\\missing.mpc", {}));
        descs.push_back(dir / "s5.desc");
        ASSERT_EQ(map_test::Worldkit({"broken", dir / "map/s6.mpc", "wrong-magic", "-o", dir / "map/s6.mpc"}), 0);
        std::vector<std::string> args = {"stage"};
        args.insert(args.end(), descs.begin(), descs.end());
        args.insert(args.end(), {"-o", dir.path()});
        ASSERT_EQ(map_test::Worldkit(args), 0);
        WriteFile(dir / "sys.xml", R"(<root><stage load="stage.xml"/></root>)");
        CreateStringArena();
        kStageTable.store->Allocate(static_cast<size_t>(kStageTable.max));
        ASSERT_TRUE(LoadStageTable("sys.xml"));
        ASSERT_EQ(datas::GetStageHighestId(), 7);
        ASSERT_EQ(datas::GetStageData(4), nullptr);
        // What a reader must find, from worldkit's manifests, stage by stage in id order.
        for (int id : {1, 2, 3, 7}) {
            const Json::Value m = map_test::ReadJson(dir / ("map/s" + std::to_string(id) + ".mpc.json"));
            for (const Json::Value& j : m["jump_points"]) expected.push_back({id, j[0].asInt(), j[1].asInt(), j[2].asInt()});
        }
        ASSERT_EQ(expected.size(), 6u);
    }
    void TearDown() override {
        RouteCacheClock::TearDown();
        GetRouteCacheEntries().clear();
        FreeXmlDefine();
        FreeStringTables();
    }
    void RemoveMaps() { std::filesystem::remove_all(dir / "map"); }
    std::string CacheFile() const { return dir / "save/misc/RouteMap.txt"; }

    std::vector<std::vector<int>> expected;
};

TEST_F(RouteCacheClock, TodayIsTheLocalDateOfTheWallClock) {
    EXPECT_EQ(GetTodayText(), kToday);
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(GetTodayText(), kYesterday);
    clock.SetWallMicroseconds(int64_t{946684799} * 1000000);  // 1999-12-31 23:59:59 UTC
    EXPECT_EQ(GetTodayText(), "1999-12-31");
}

TEST_F(RouteCacheFolder, AFirstStartCollectsEveryStagesJumpPointsInIdOrderAndWritesThem) {
    EXPECT_TRUE(InitRouteCache());
    EXPECT_EQ(Rows(GetRouteCacheEntries()), expected);
    EXPECT_EQ(ReadFile(CacheFile()), CacheText(kToday, expected));
    // A second start the same day reads the file alone: the maps are gone.
    RemoveMaps();
    EXPECT_TRUE(InitRouteCache());
    EXPECT_EQ(Rows(GetRouteCacheEntries()), expected);
    EXPECT_EQ(ReadFile(CacheFile()), CacheText(kToday, expected));
    // Nothing but the cache file is left in its folder.
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir / "save/misc")) ++files, (void)f;
    EXPECT_EQ(files, 1);
}

// The start-up with a cache file already there (or not): which list it ends with and what the
// file then holds.
TEST_F(RouteCacheFolder, TheCacheFileOfTheDayDecides) {
    struct Case {
        const char* name;
        bool exists;
        std::string content;
        bool fromMaps;  // else the list is the file's lines
        std::vector<std::vector<int>> fileRows;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", true, {}},
        {"dated yesterday: ignored and rewritten", true, CacheText(kYesterday, {{9, 9, 9, 9}}), true, {}},
        {"dated tomorrow: ignored", true, CacheText("2026-12-16", {{9, 9, 9, 9}}), true, {}},
        {"dated today: used though the maps changed", true, CacheText(kToday, {{1, 2, 5, 6}, {2, 1, 7, 8}}), false,
         {{1, 2, 5, 6}, {2, 1, 7, 8}}},
        {"empty: valid, no jump points", true, "", false, {}},
        {"today with \\r\\n line ends", true, std::string(kToday) + "\r\n1 2 5 6\r\n2 1 7 8\r\n", false,
         {{1, 2, 5, 6}, {2, 1, 7, 8}}},
        {"today, last line without a line end", true, std::string(kToday) + "\n1 2 5 6\n2 1 7 8", false,
         {{1, 2, 5, 6}, {2, 1, 7, 8}}},
        {"today, lines without four integers skipped", true,
         std::string(kToday) + "\n1 2 3\nabc\n\n1 2 x 4\n 3\t4  5 6 extra\n-1 +2 3 4\n4294967297 1 2 3\n7 8 9 10", false,
         {{3, 4, 5, 6}, {-1, 2, 3, 4}, {7, 8, 9, 10}}},
        {"a first line that only starts with today's date", true, std::string(kToday) + " \n1 2 5 6\n", true, {}},
        {"a blank first line", true, "\n" + std::string(kToday) + "\n1 2 5 6\n", true, {}},
        {"today alone", true, kToday, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "save");
        if (c.exists) {
            std::filesystem::create_directories(dir / "save/misc");
            WriteFile(CacheFile(), c.content);
        }
        EXPECT_TRUE(InitRouteCache());
        if (c.fromMaps) {
            EXPECT_EQ(Rows(GetRouteCacheEntries()), expected);
            EXPECT_EQ(ReadFile(CacheFile()), CacheText(kToday, expected));
        } else {
            EXPECT_EQ(Rows(GetRouteCacheEntries()), c.fileRows);
            EXPECT_EQ(ReadFile(CacheFile()), c.content) << "a file of the day is not rewritten";
        }
    }
}

TEST_F(RouteCacheFolder, FoldersThatCannotBeMadeLeaveTheListBuiltAndNothingWritten) {
    WriteFile(dir / "save", "a file where the folder would be");
    EXPECT_FALSE(InitRouteCache());
    EXPECT_EQ(Rows(GetRouteCacheEntries()), expected);
    EXPECT_EQ(ReadFile(dir / "save"), "a file where the folder would be");
}

TEST_F(RouteCacheClock, ReadingAppendsAndAFileOfAnotherDayAddsNothing) {
    std::vector<RouteCacheEntry> list = {Entry(4, 4, 4, 4)};
    WriteFile(dir / "a.txt", CacheText(kToday, {{1, 2, 3, 4}}));
    WriteFile(dir / "b.txt", CacheText(kYesterday, {{5, 6, 7, 8}}));
    EXPECT_TRUE(ReadRouteCache(list, "a.txt"));
    EXPECT_FALSE(ReadRouteCache(list, "b.txt"));
    EXPECT_FALSE(ReadRouteCache(list, "none.txt"));
    EXPECT_EQ(Rows(list), (std::vector<std::vector<int>>{{4, 4, 4, 4}, {1, 2, 3, 4}}));
}

TEST(RouteCacheLines, ParseAsTheCLibraryReadsFourIntegers) {
    struct Case {
        const char* line;
        bool ok;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"1 2 3 4", true, {1, 2, 3, 4}},
        {"  -5\t+6\v7 8 trailing words", true, {-5, 6, 7, 8}},
        {"1-2 3 4", true, {1, -2, 3, 4}},
        {"2147483647 -2147483648 0 0", true, {2147483647, -2147483648, 0, 0}},
        {"2147483648 1 1 1", false, {}},
        {"1 2 3", false, {}},
        {"1 2 3 -", false, {}},
        {"x1 2 3 4", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        RouteCacheEntry e;
        ASSERT_EQ(ParseRouteLine(c.line, e), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ((std::vector<int>{e.mapId, e.destination, e.column, e.row}), c.values) << c.line;
        }
    }
}

// ---- the write stopped part way -----------------------------------------------------------------

class RouteCacheWrite : public RouteCacheClock {
protected:
    void SetUp() override {
        RouteCacheClock::SetUp();
        for (int i = 0; i < 40; ++i) list.push_back(Entry(i + 1, i + 2, 1000 + i, 2000 + i));
        WriteFile(dir / "RouteMap.txt", old);
    }
    void TearDown() override {
        SetRouteCacheWriteHook(nullptr);
        RouteCacheClock::TearDown();
    }
    // The names in the folder besides RouteMap.txt.
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            if (f.path().filename() != "RouteMap.txt") names.push_back(f.path().filename());
        return names;
    }

    std::vector<RouteCacheEntry> list;
    const std::string old = CacheText(kYesterday, {{5, 6, 7, 8}, {6, 5, 8, 7}});
};

TEST_F(RouteCacheWrite, AFailedLineKeepsThePreviousFileAndRemovesTheTemporaryOne) {
    for (int failAt : {1, 2, 17, 41}) {
        SCOPED_TRACE(failAt);
        int seen = 0;
        SetRouteCacheWriteHook([&](int lines) {
            seen = lines;
            return lines < failAt;
        });
        EXPECT_FALSE(WriteRouteCache(list, "RouteMap.txt"));
        EXPECT_EQ(seen, failAt) << "nothing is written after the failed line";
        EXPECT_EQ(ReadFile(dir / "RouteMap.txt"), old);
        EXPECT_TRUE(Others().empty());
    }
    SetRouteCacheWriteHook(nullptr);
    EXPECT_TRUE(WriteRouteCache(list, "RouteMap.txt"));
    std::vector<std::vector<int>> rows = Rows(list);
    EXPECT_EQ(ReadFile(dir / "RouteMap.txt"), CacheText(kToday, rows));
    EXPECT_TRUE(Others().empty());
}

// A real short write: the file size limit of a child process stops the write inside line 6, as a
// full disk would.
TEST_F(RouteCacheWrite, AFullDiskInTheMiddleKeepsThePreviousFile) {
    const size_t limit = CacheText(kToday, {}).size() + 4 * std::string("1 2 1000 2000\n").size() + 5;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        _exit(WriteRouteCache(list, "RouteMap.txt") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write is not taken for a success";
    EXPECT_EQ(ReadFile(dir / "RouteMap.txt"), old);
    EXPECT_TRUE(Others().empty());
}

// A child process killed while it writes: the final name still holds the previous file whole; the
// half file is the temporary one beside it.
TEST_F(RouteCacheWrite, AProcessKilledInTheMiddleLeavesThePreviousFile) {
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        SetRouteCacheWriteHook([&](int lines) {
            if (lines == 11) {
                char c = 1;
                if (write(ready[1], &c, 1) != 1) _exit(4);
                if (read(hold[0], &c, 1) < 0) _exit(5);  // killed while waiting here
            }
            return true;
        });
        WriteRouteCache(list, "RouteMap.txt");
        _exit(6);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(hold[1]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadFile(dir / "RouteMap.txt"), old);
    const std::vector<std::string> others = Others();
    ASSERT_EQ(others.size(), 1u);
    std::vector<std::vector<int>> rows = Rows(list);
    rows.resize(10);
    EXPECT_EQ(ReadFile(dir / others[0]), CacheText(kToday, rows));
    // The next write replaces the file whole.
    EXPECT_TRUE(WriteRouteCache(list, "RouteMap.txt"));
    EXPECT_EQ(ReadFile(dir / "RouteMap.txt"), CacheText(kToday, Rows(list)));
}

}  // namespace route_cache_test
