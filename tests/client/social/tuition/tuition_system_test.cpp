// The tutorial tip store in the fixture's own working folder: which events call which Lua
// function and what reaches the record file, the files read back (bounds, cut lines, old
// versions, tip ids), the queue and counters, names made of the identity, a save killed in the
// middle, and the four "game" functions that do nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/social/tuition/tuition_system.h"
#include "client/ui_logic/lua/game_library.h"
#include "engine/charset/charset.h"
#include "engine/util/text_convert.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

namespace fs = std::filesystem;

// SetUp replaces each of these with a recording stub, so a function missing from this list would
// neither show up in Calls() nor follow tip_answer.
constexpr const char* kEventFunctions[] = {
    "TuitionEventFirstTalk",        "TuitionEventFirstGather",         "TuitionEventFirstQuestGot",
    "TuitionEventFirstDead",        "TuitionEventFirstLowHp",          "TuitionEventFirstFight",
    "TuitionEventFirstLV",          "TuitionEventFirstSkillUp",        "TuitionEventFirstCreateWnd",
    "TuitionEventFirstGotItemType", "TuitionEventFirstLoginMap",       "TuitionEventFirstLowEQDur",
    "TuitionEventFirstChooseClass", "TuitionEventFirstGetTalkMessage", "TuitionEventFirstEndTalkMessage",
};

// Both paths spell out the identity that Store() sets, (3, "acc", "hero"), so the two must change
// together. A store with any other identity reads and writes other files.
constexpr const char* kRecordFile = "save/data/TipRecord_3_acc_hero.data";
constexpr const char* kScrollFile = "save/data/TipScroll_3_acc_hero.data";

// Gives an empty string when the file can't be opened, so a missing file and an empty one look
// alike here; tests that care use fs::exists or FilesUnder. Binary mode keeps line ends as they
// are for exact comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every regular file under the folder, relative, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
    // Directory iteration has no defined order, so without the sort two listings of the same files
    // could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
}

class TuitionStore : public ::testing::Test {
protected:
    void SetUp() override {
        // FileNamesComeFromTheIdentity counts bytes of converted text, and its two-byte characters
        // depend on this character set.
        CharSetSelect(kCharSetBig5);
        // The sixteen event functions record their calls and answer tip_answer[name] (true
        // unless set to false); "TuitionResetTips" records.
        std::string code = "tip_answer = {}\n";
        // Each stub looks up tip_answer when it is called, not when it is made, so a test can swap
        // the whole table later. An unset name gives nil, and nil ~= false is true, which makes
        // true the default answer.
        for (const char* name : kEventFunctions)
            code += std::string("do local r = harness_recorder('") + name + "') " + name +
                    " = function(...) r(...) return tip_answer['" + name + "'] ~= false end end\n";
        ASSERT_TRUE(f_.Run(code));
        f_.Record({"TuitionResetTips"});
    }
    std::string Path(const std::string& relative) const { return f_.folder() / relative; }
    // Empties the log as it reads it, so each call returns only what was recorded since the
    // previous one. Tests also call it just to discard what setup caused.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = f_.RecordedCalls();
        f_.ForgetRecordedCalls();
        return calls;
    }
    // A store of the identity (3, "acc", "hero") made in the working folder.
    std::unique_ptr<CTuitionSystem> Store() {
        auto store = std::make_unique<CTuitionSystem>();
        store->SetIdentity(3, "acc", "hero");
        return store;
    }
    // Flattens the queue to (id, value) pairs, oldest first, so one comparison checks order,
    // length and content.
    std::vector<std::pair<int, int>> Queue(const CTuitionSystem& s) {
        std::vector<std::pair<int, int>> q;
        for (int i = 0; i < s.GetCount(); ++i) q.emplace_back(s.GetTipId(i), s.GetTipValue(i));
        return q;
    }

    stage_test::FeatureFixture f_{false};
};

TEST_F(TuitionStore, EventsCallTheirFunctionOnceAndAppendTheirRecord) {
    // Each case fires its events on a new store, then compares the Lua calls and the exact bytes
    // of the record file. Kinds 4, 17, 0 and -3 have no function, so they leave neither a call nor
    // a record.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> fired;  // in order
        const char* falseFunction;                       // answers false, or null
        std::vector<std::string> calls;
        std::string recordFile;  // whole content; "-" when no file may exist
    };
    const Case cases[] = {
        {"kinds without a function", {{4, 1}, {17, 1}, {0, 1}, {-3, 1}}, nullptr, {}, "-"},
        {"the same pair twice after a true answer", {{1, 7}, {1, 7}}, nullptr, {"TuitionEventFirstTalk(7)"}, "1 7\n"},
        {"another argument is another event",
         {{1, 7}, {1, 8}},
         nullptr,
         {"TuitionEventFirstTalk(7)", "TuitionEventFirstTalk(8)"},
         "1 7\n1 8\n"},
        {"kinds called without their argument",
         {{5, 9}, {6, 2}, {7, 3}, {13, 4}, {14, 5}},
         nullptr,
         {"TuitionEventFirstDead()", "TuitionEventFirstLowHp()", "TuitionEventFirstFight()",
          "TuitionEventFirstLowEQDur()", "TuitionEventFirstChooseClass()"},
         "5 9\n6 2\n7 3\n13 4\n14 5\n"},
        {"the last kind with a negative argument", {{16, -2}}, nullptr, {"TuitionEventFirstEndTalkMessage(-2)"}, "16 -2\n"},
        {"a false answer records nothing and asks again",
         {{2, 1}, {2, 1}},
         "TuitionEventFirstGather",
         {"TuitionEventFirstGather(1)", "TuitionEventFirstGather(1)"},
         "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("save"));
        // Assigning a new table clears the false answer of an earlier case; then at most one
        // function is set to answer false.
        ASSERT_TRUE(f_.Run(std::string("tip_answer = {}") + (c.falseFunction ? std::string(" tip_answer['") +
                                                                                   c.falseFunction + "'] = false"
                                                                             : "")));
        auto store = Store();
        Calls();
        for (auto [kind, argument] : c.fired) store->FireEvent(kind, argument);
        EXPECT_EQ(Calls(), c.calls);
        if (c.recordFile == "-") {
            // The whole working folder is searched, not just the record path, so a file written
            // under another name would fail here too.
            EXPECT_EQ(FilesUnder(f_.folder().path()), std::vector<std::string>{});
        } else {
            EXPECT_EQ(ReadAll(Path(kRecordFile)), c.recordFile);
            // What was appended is what a fresh store reads back.
            auto again = Store();
            again->Load();
            // The set collapses repeats: {1, 7} fired twice is one record, while {1, 7} and {1, 8}
            // are two.
            const std::set<std::pair<int32_t, int32_t>> distinct(c.fired.begin(), c.fired.end());
            ASSERT_EQ(again->recordCount(), int(distinct.size()));
            for (auto [kind, argument] : c.fired) EXPECT_TRUE(again->HasRecord(kind, argument));
        }
    }
}

// A file made by the test, then Load: the records, queue and flag it gives.
TEST_F(TuitionStore, LoadReadsBothFilesWithinTheirBounds) {
    std::string pairs150;
    for (int i = 1; i <= 150; ++i) pairs150 += std::to_string(i) + " " + std::to_string(-i) + "\n";
    struct Case {
        const char* name;
        std::string record, scroll;  // "-": no file
        int records;
        std::pair<int, int> lastRecord;
        std::vector<std::pair<int, int>> queue;
        bool enabled;
    };
    // A record pair counts only if its line is complete: "3 3" without a newline is dropped
    // although both numbers are there. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits; it
    // stops the reading instead, so the good line "3 3" after it is lost as well. In the scroll
    // the second line is the flag, where 7 counts as on. With another version even the flag is
    // ignored, so tips stay enabled despite the 0.
    const Case cases[] = {
        {"150 pairs keep the first 100", pairs150, "-", 100, {100, -100}, {}, true},
        {"a cut last line", "1 1\n2 22\n3 3", "-", 2, {2, 22}, {}, true},
        {"a line cut after its first number", "1 1\n4", "-", 1, {1, 1}, {}, true},
        {"a number beyond 32 bits ends the reading", "1 1\n4294967297 2\n3 3\n", "-", 1, {1, 1}, {}, true},
        {"the lowest 32-bit number is taken", "-2147483648 2147483647\n", "-", 1, {INT32_MIN, INT32_MAX}, {}, true},
        {"another version is not read", "-", "VER1.1\n0\n5 6\n", 0, {}, {}, true},
        {"a scroll without a flag", "-", "VER1.0\n", 0, {}, {}, true},
        {"tip ids above 90000 are skipped", "-", "VER1.0\n0\n90001 1\n90000 2\n-5 3\n", 0, {},
         {{90000, 2}, {-5, 3}}, false},
        {"ten tips keep the last eight", "-",
         "VER1.0\n7\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n8 8\n9 9\n10 10\n", 0, {},
         {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}, true},
        {"a pair cut in the scroll", "-", "VER1.0\n1\n1 1\n2", 0, {}, {{1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("save"));
        auto store = Store();
        // Left from before: Load forgets it.
        store->AddTip(77, 77, false);
        // DisableTips writes the scroll, with tip 77 and flag 0 in it. The file has to be removed
        // afterwards, or the cases without a scroll would load that state back and prove nothing
        // about Load clearing it.
        store->DisableTips();
        fs::remove(Path(kScrollFile));
        if (c.record != "-") f_.WriteFile(kRecordFile, c.record);
        if (c.scroll != "-") f_.WriteFile(kScrollFile, c.scroll);
        store->Load();
        ASSERT_EQ(store->recordCount(), c.records);
        // With no records there is no last one to look at, and lastRecord is just a filler in
        // those cases.
        if (c.records) {
            EXPECT_EQ(store->record(c.records - 1).kind, c.lastRecord.first);
            EXPECT_EQ(store->record(c.records - 1).argument, c.lastRecord.second);
        }
        EXPECT_EQ(Queue(*store), c.queue);
        // The scroll holds only id and value, so a loaded tip starts with its timer at 0 even if
        // it was running when saved.
        for (int i = 0; i < store->GetCount(); ++i) EXPECT_EQ(store->tipTimer(i), 0);
        EXPECT_EQ(store->tipsEnabled(), c.enabled);
    }
}

TEST_F(TuitionStore, ScrollWrittenByTheStoreReadsBackTheSameQueueAndFlag) {
    auto store = Store();
    store->AddTip(5, 50, true);
    EXPECT_EQ(ReadAll(Path(kScrollFile)), "VER1.0\n1\n5 50\n");
    // The tip is only in memory for now; the next call that saves writes the whole queue and takes
    // it along, as the three-tip file below shows.
    store->AddTip(-7, 0, false);  // not saved by itself
    EXPECT_EQ(ReadAll(Path(kScrollFile)), "VER1.0\n1\n5 50\n");
    store->AddTip(90000, -1, true);
    store->DisableTips();
    EXPECT_EQ(ReadAll(Path(kScrollFile)), "VER1.0\n0\n5 50\n-7 0\n90000 -1\n");
    // The third argument of AddTip decides the timer as well as the save: true starts it at 600,
    // false leaves it at 0.
    EXPECT_EQ(store->tipTimer(0), 600);
    EXPECT_EQ(store->tipTimer(1), 0);

    auto again = Store();
    again->Load();
    EXPECT_EQ(Queue(*again), (std::vector<std::pair<int, int>>{{5, 50}, {-7, 0}, {90000, -1}}));
    EXPECT_FALSE(again->tipsEnabled());
    // RemoveTip returns the id of the removed tip and saves at once. The flag stays 0 in the new
    // file, so a removal doesn't turn tips back on.
    EXPECT_EQ(again->RemoveTip(1), -7);
    EXPECT_EQ(ReadAll(Path(kScrollFile)), "VER1.0\n0\n5 50\n90000 -1\n");
}

TEST_F(TuitionStore, QueueDropsTheOldestAndRemovesByIndex) {
    auto store = Store();
    Calls();
    // Nine tips go into a queue of eight, so tip 1 falls out and ids 2 to 9 remain. Dropping it
    // causes no extra TuitionResetTips: there are nine calls for nine adds.
    for (int i = 1; i <= 9; ++i) store->AddTip(i, i * 10, false);
    EXPECT_EQ(Calls(), std::vector<std::string>(9, "TuitionResetTips()"));
    ASSERT_EQ(store->GetCount(), 8);
    EXPECT_EQ(store->GetTipId(0), 2);
    EXPECT_EQ(store->GetTipId(7), 9);
    EXPECT_FALSE(fs::exists(Path(kScrollFile)));

    // Index 3 of 2, 3, 4, 5, ... is id 5; the later tips move up to close the gap.
    EXPECT_EQ(store->RemoveTip(3), 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{"TuitionResetTips()"});
    EXPECT_EQ(Queue(*store), (std::vector<std::pair<int, int>>{{2, 20}, {3, 30}, {4, 40}, {6, 60}, {7, 70},
                                                               {8, 80}, {9, 90}}));
    const std::string saved = ReadAll(Path(kScrollFile));
    EXPECT_EQ(saved, "VER1.0\n1\n2 20\n3 30\n4 40\n6 60\n7 70\n8 80\n9 90\n");

    store->PushTipNum();
    // PushTipNum hands the queue length to Lua through this global.
    EXPECT_EQ(f_.Number("TUITION_TIP_NUM"), 7);

    // Indexes outside the queue and the counters change and save nothing.
    store->SetCounters(1, 9);
    // Seven tips are left, so 7 is the first index past the end though still below the capacity of
    // eight, and 8 is past both. A refused removal returns 0.
    EXPECT_EQ(store->RemoveTip(7), 0);
    EXPECT_EQ(store->RemoveTip(8), 0);
    EXPECT_EQ(store->RemoveTip(-1), 0);
    EXPECT_EQ(store->GetTipId(20), 0);
    EXPECT_EQ(store->GetTipValue(-1), 0);
    store->TickTipTimer(9);
    store->SetCounters(5, 1);
    store->SetCounters(-1, 1);
    EXPECT_EQ(store->DecCounter(5), -1);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(store->GetCount(), 7);
    EXPECT_EQ(ReadAll(Path(kScrollFile)), saved);
    // The 9 at index 1 is the witness: it must survive the SetCounters calls with 5 and -1, which
    // are outside the valid range 0 to 4.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store->counter(i), i == 1 ? 9 : 1) << i;

    // Counters count down to -1 and stay there; timers to 0.
    EXPECT_EQ(store->DecCounter(0), 0);
    EXPECT_EQ(store->DecCounter(0), -1);
    EXPECT_EQ(store->DecCounter(0), -1);
    auto fresh = Store();
    // A counter never set reaches -1 on its first call, while counter 0 above held 1 and needed
    // two.
    EXPECT_EQ(fresh->DecCounter(4), -1);
    fresh->AddTip(1, 1, true);
    // One tick more than the 600 the timer starts with, to show that it stops at 0 and does not go
    // negative.
    for (int i = 0; i < 601; ++i) fresh->TickTipTimer(0);
    EXPECT_EQ(fresh->tipTimer(0), 0);
}

TEST_F(TuitionStore, FileNamesComeFromTheIdentity) {
    // "ab" and 29 two-byte characters: 60 bytes, cut within 39 by whole characters to 38.
    std::string longName;
    std::string utf8 = "ab";
    for (int i = 0; i < 29; ++i) utf8 += "郵";
    ASSERT_TRUE(Utf8ToAnsiString(longName, utf8.c_str()));
    // 2 + 29 * 2 = 60 bytes confirms that each character became two bytes, which the cut length
    // below relies on.
    ASSERT_EQ(longName.size(), 60u);
    std::string cutUtf8 = "ab";
    // 2 + 18 * 2 = 38 bytes; a 19th character would need 40, and a plain cut at 39 would split it.
    // The expected file name is built in UTF-8, while ownerFirst() returns the converted bytes.
    for (int i = 0; i < 18; ++i) cutUtf8 += "郵";

    struct Case {
        const char* name;
        std::string first, second;
        std::string folderFile;  // "": no file may be written
    };
    const Case cases[] = {
        {"a long name", longName, "x", "TipRecord_3_" + cutUtf8 + "_x.data"},
        {"a name with a folder", "../x", "hero", ""},
        {"a name with a separator", "a\\b", "hero", ""},
        {"an empty name", "", "hero", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("save"));
        CTuitionSystem store;
        store.SetIdentity(3, c.first.c_str(), c.second.c_str());
        EXPECT_LE(std::strlen(store.ownerFirst()), 39u);
        store.FireEvent(1, 1);
        store.AddTip(1, 1, true);
        store.DisableTips();
        if (c.folderFile.empty()) {
            EXPECT_EQ(FilesUnder(f_.folder().path()), std::vector<std::string>{});
            // The Lua function answered true, yet the event isn't kept in memory either when the
            // identity can't form a file name.
            EXPECT_EQ(store.recordCount(), 0);
        } else {
            EXPECT_EQ(ReadAll(Path("save/data/" + c.folderFile)), "1 1\n");
            EXPECT_EQ(store.ownerFirst(), longName.substr(0, 38));
        }
    }
}

// A child saves the scroll again and again (each save a queue of eight consecutive tips) and is
// killed in the middle: the scroll is one whole save.
TEST_F(TuitionStore, ScrollSaveKilledInTheMiddleLeavesAWholeScroll) {
    fs::create_directories(Path("save/data"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child has its own copy of the Lua state. Removing the recorded function keeps the
        // endless loop from filling the call log, and the store has to cope with its absence.
        f_.Run("TuitionResetTips = nil");
        CTuitionSystem store;
        store.SetIdentity(3, "acc", "hero");
        // The loop never ends, so the child can't return into the test framework and run the rest
        // of the tests a second time.
        for (int i = 1;; ++i) store.AddTip(i, i * 1000, true);
    }
    // Wait until the child has saved past its eighth tip (the first tip queued is then 2 or more).
    int first = 0;
    for (;;) {
        const std::string text = ReadAll(Path(kScrollFile));
        // Before the first save the text is empty and sscanf does not return 1, so the loop goes
        // on. A first id of 2 means ids 2 to 9 are queued, so every later save holds exactly eight
        // tips.
        if (std::sscanf(text.c_str(), "VER1.0\n1\n%d", &first) == 1 && first >= 2) break;
        int status = 0;
        // WNOHANG returns 0 while the child is running; without this check a child that died early
        // would leave the parent looping forever.
        ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child ended";
        sched_yield();
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child to be gone ensures that nothing writes the scroll while it is read for
    // the final check.
    waitpid(child, &status, 0);
    const std::string text = ReadAll(Path(kScrollFile));
    ASSERT_EQ(std::sscanf(text.c_str(), "VER1.0\n1\n%d", &first), 1) << text;
    std::string expected = "VER1.0\n1\n";
    // The first id fixes the rest: if it is 5, the file must run from "5 5000" to "12 12000". A
    // cut file or a mix of two saves can't match.
    for (int i = first; i < first + 8; ++i) expected += std::to_string(i) + " " + std::to_string(i * 1000) + "\n";
    EXPECT_EQ(text, expected);
}

TEST_F(TuitionStore, GameFunctionsAnswerNothingAndWriteNothing) {
    RegisterGameLibraries();
    // Taken after the registration, so that only files made by the four calls would count as a
    // difference.
    const auto before = FilesUnder(f_.folder().path());
    for (const char* name : {"addtuitiontip", "gettuitiontipinfo", "throwtuitionevent", "removetuitiontip"}) {
        SCOPED_TRACE(name);
        // select('#', ...) counts the returned values, which tells returning nothing (0) from
        // returning nil (1).
        EXPECT_EQ(f_.Number(std::string("select('#', game.") + name + "(1, 2, 1))"), 0);
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(FilesUnder(f_.folder().path()), before);
}

}  // namespace
