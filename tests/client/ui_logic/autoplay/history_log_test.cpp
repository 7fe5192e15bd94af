// The auto-play history log: the time stamp against Python's strftime in Taipei time, an entry cut
// into lines by whole characters (a double-width character never split), and the history window's
// list keeping its newest 300 lines, reached from the robot scripts' log line through the stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui_logic/autoplay/history_log.h"
#include "client/world/links/world_links.h"
#include "engine/charset/charset.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace history_log_test {

using window_logic_test::WindowLogicHarness;

// The expected text comes from a separate Python process that sets its own time zone, so the two
// sides share only the input times. For example, 1767196799 must give 12/31 23:59:59 and the next
// second 01/01 00:00:00, although it is still 31 December in UTC.
TEST(AutoHistoryStamp, AgreesWithPythonsLocalTimeAcrossADayAndAYear) {
    testing_support::ScopedTimeZone taipei("Asia/Taipei");
    // Around midnight of 31 December 2025 to 1 January 2026 in Taipei (UTC+8), a leap day and a
    // summer afternoon.
    const int64_t times[] = {1767196799, 1767196800, 1767225599, 1767225600, 1709164800, 1719835202, 0};
    std::string expected;
    const std::string script =
        "import os, sys, time\nos.environ['TZ'] = 'Asia/Taipei'\ntime.tzset()\n"
        "for t in sys.argv[1:]: print(time.strftime('%m/%d %H:%M:%S', time.localtime(int(t))))\n";
    // With -c, Python puts "-c" itself in sys.argv[0], so the script's sys.argv[1:] holds exactly
    // the times appended below.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    for (int64_t t : times) argv.push_back(std::to_string(t));
    ASSERT_EQ(testing_support::RunTool(argv, &expected), 0);
    std::string got;
    // Python's print ends each stamp with a newline, so the same one is added here to let the
    // whole outputs be compared at once.
    for (int64_t t : times) got += AutoHistoryStamp(t) + "\n";
    EXPECT_EQ(got, expected);
}

TEST(AutoHistoryLines, CutsWideEntriesByWholeCharactersBelowFiftyColumns) {
    // The byte pairs below count as one character only under a double-byte charset, so this must
    // come before the first cut.
    CharSetSelectByName("big5");
    const std::string wide = "\xA4\xA4";  // one double-width Big5 character
    // Fifteen spaces are the width of a real stamp with its mark, "12/31 23:59:59>", so later
    // pieces line up under the first one's text. The width is fixed: the short stamp "S" gets the
    // same indent.
    const std::string indent(15, ' ');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // An entry of up to 50 columns stays whole, but a longer one is cut into pieces of at most 49.
    // So 120 columns give 49 + 49 + 22, and 26 wide characters (52 columns) break after 24,
    // because a 25th would reach column 50.
    const Case cases[] = {
        {"empty", "", {"S>"}},
        {"exactly 50 columns", std::string(50, 'a'), {"S>" + std::string(50, 'a')}},
        {"51 columns", std::string(51, 'a'), {"S>" + std::string(49, 'a'), indent + "aa"}},
        {"120 columns",
         std::string(120, 'b'),
         {"S>" + std::string(49, 'b'), indent + std::string(49, 'b'), indent + std::string(22, 'b')}},
        {"25 wide characters stay one line", [&] { std::string s; for (int i = 0; i < 25; ++i) s += wide; return s; }(),
         {[&] { std::string s = "S>"; for (int i = 0; i < 25; ++i) s += wide; return s; }()}},
        {"a wide character across column 50 moves whole", std::string(48, 'c') + wide + "dd",
         {"S>" + std::string(48, 'c'), indent + wide + "dd"}},
        {"wide characters fill 48 columns a piece", [&] { std::string s; for (int i = 0; i < 26; ++i) s += wide; return s; }(),
         {[&] { std::string s = "S>"; for (int i = 0; i < 24; ++i) s += wide; return s; }(), indent + wide + wide}},
        {"a lone lead byte at the end counts as one narrow character", std::string(50, 'e') + "\xA4",
         {"S>" + std::string(49, 'e'), indent + "e\xA4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AutoHistoryLines("S", c.text.c_str()), c.lines);
    }
    // Null gives no lines at all, unlike the empty text above, which still gives a line with the
    // bare stamp.
    EXPECT_TRUE(AutoHistoryLines("S", nullptr).empty());
    // At most 299 pieces: the rest of a very long entry is dropped.
    const std::vector<std::string> many = AutoHistoryLines("S", std::string(300 * 49, 'f').c_str());
    // The text would fill exactly 300 pieces of 49, so only the last one is lost.
    ASSERT_EQ(many.size(), 299u);
    EXPECT_EQ(many.back(), indent + std::string(49, 'f'));
}

constexpr int kHistoryWnd = 41100, kHistoryList = 41101;

class HistoryWindow : public testing::Test {
protected:
    void SetUp() override {
        // Window 41102 has no list control on purpose, for the test of a window that cannot show
        // the log.
        ASSERT_TRUE(h.GenerateWindows("window 41100 size=400,300\n  controls 41101 class=9 size=380,280\n"
                                      "window 41102 size=100,100\n"));
        ASSERT_TRUE(h.Run("HISTORY_LOG_LIST_RES_ID = 41101"));
        // The fixed clock gives all lines the same stamp, so the tests can compare whole rows.
        h.SetWallTime(1767196799, "Asia/Taipei");  // 12/31 23:59:59 in Taipei
    }
    CWndBase* List() { return h.Child(window, kHistoryList); }

    WindowLogicHarness h;
    // Null until a test opens the history window and stores it here, which must happen before
    // List() is used.
    CWndBase* window = nullptr;
};

TEST_F(HistoryWindow, ARobotLogLineReachesTheListWhichKeepsTheNewest300) {
    window = h.Open(kHistoryWnd, "WND_AUTOHISTORYLOG");
    ASSERT_NE(window, nullptr);
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->AddAutoHistoryLog("Picked up 3 herbs."));
    EXPECT_EQ(WindowLogicHarness::ListRows(List()), std::vector<std::string>{"12/31 23:59:59>Picked up 3 herbs."});

    for (int i = 1; i <= 301; ++i) ASSERT_TRUE(link->AddAutoHistoryLog(("entry " + std::to_string(i)).c_str()));
    const std::vector<std::string> rows = WindowLogicHarness::ListRows(List());
    ASSERT_EQ(rows.size(), 300u);
    // The first line and 301 entries make 302 rows, so the two oldest, the herbs line and "entry
    // 1", are gone.
    EXPECT_EQ(rows.front(), "12/31 23:59:59>entry 2");
    EXPECT_EQ(rows.back(), "12/31 23:59:59>entry 301");

    // A wide entry adds its three lines.
    ASSERT_TRUE(link->AddAutoHistoryLog(std::string(120, 'z').c_str()));
    const std::vector<std::string> after = WindowLogicHarness::ListRows(List());
    ASSERT_EQ(after.size(), 300u);
    // The 120 columns take rows 297 to 299 as 49 + 49 + 22, pushing out three older rows.
    EXPECT_EQ(after[297], "12/31 23:59:59>" + std::string(49, 'z'));
    EXPECT_EQ(after[299], std::string(15, ' ') + std::string(22, 'z'));
}

TEST_F(HistoryWindow, AnswersByWhatTheWindowGlobalNames) {
    StageWindowUi& side = h.side();
    // Null text is refused even with no window open, where other text is answered with true.
    EXPECT_FALSE(side.AddAutoHistoryLine(nullptr));
    EXPECT_TRUE(side.AddAutoHistoryLine("no window")) << "WND_AUTOHISTORYLOG names no window";
    CWndBase* bare = h.Open(41102, "WND_AUTOHISTORYLOG");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(side.AddAutoHistoryLine("a window without the list"));
    // The global is not reset here, so it still names the destroyed window, which is answered
    // differently from naming none.
    h.ui().Wnd().DestroyWnd(bare->handle);
    EXPECT_FALSE(side.AddAutoHistoryLine("a window that is gone"));
}

}  // namespace history_log_test
