// The event boards and the quiz window through the window side and the "game" rows: numbers as
// digit icons on the crystal, resource and final-tower boards (made by their Lua functions), the
// quiz window's question number, answer result and chance marks, and the quiz requests read from
// the capture sink and passed to the local server's decoder.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui_logic/events/score_boards.h"
#include "client/world/chars/player_object.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace score_boards_test {

using window_logic_test::WindowLogicHarness;

constexpr int kCrystalBoard = 24400, kResourceBoard = 24401, kTowerBoard = 24760, kQuizWnd = 24753;

// The three boards and the quiz window with its digits, marks and result picture; the icons of
// the digits (12900-12909, 24410-24439) and of the quiz marks.
std::string EventWindows() {
    std::string d;
    auto icons = [&d](int first, int last) {
        for (int id = first; id <= last; ++id) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    };
    icons(12900, 12909);
    icons(24410, 24439);
    icons(27759, 27770);
    icons(12754, 12773);
    d += R"(window 24400 size=100,30
  controls 24405-24408 class=2 at=0,0 size=10,10 step=12,0
window 24401 size=200,30 at=0,40
  controls 24415-24418 class=2 at=0,0 size=10,10 step=12,0
  controls 24421-24424 class=2 at=50,0 size=10,10 step=12,0
  controls 24426-24430 class=2 at=100,0 size=10,10 step=12,0
window 24760 size=100,30 at=0,80
  controls 24762-24765 class=2 at=0,0 size=10,10 step=12,0
window 12750 size=200,30 at=0,200
  controls 12754-12761 class=2 at=0,0 size=10,10 step=12,0
window 24753 size=200,100 at=0,120
  controls 24778-24785 class=2 at=0,0 size=10,10 step=12,0
  controls 24789 class=2 at=0,20 size=10,10
)";
    return d;
}

// The creating functions as scripts write them: one window a board, kept while it exists; each
// records the notify reference it was given.
constexpr const char* kBoardScripts = R"(
board_refs = {}
local function Board(global, id)
  return function(notify)
    board_refs[#board_refs + 1] = notify
    if not (_G[global] and _G[global] ~= 0 and window.isexist(_G[global])) then
      _G[global] = window.create(id, 0, 0, 0) or 0
    end
  end
end
CreateCrystalScoreBoardWnd = Board("WND_CRYSTAL_SCORE_BOARD", 24400)
CreateResourceAndScoreBoardWnd = Board("WND_RESOURCE_SCORE_BOARD", 24401)
CreateFinalTowerBoardWnd = Board("WND_FINAL_TOWER", 24760)
CreateRoundKillBoardWnd = Board("WND_ROUNDKILL_BOARD", 12750)
)";

class EventBoards : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(EventWindows()));
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(h.Run(kBoardScripts));
    }
    CWndBase* Board(const char* global) {
        const uint32_t handle = uint32_t(h.Number(global));
        return handle ? h.ui().Wnd().GetWnd(WndHandle(handle)) : nullptr;
    }
    // The icon of each control of the board (-1: none).
    std::map<int, int> Icons(const char* global, std::initializer_list<int> controls) {
        std::map<int, int> icons;
        CWndBase* board = Board(global);
        for (int id : controls) icons[id] = board ? h.ControlIcon(h.Child(board, id)) : -2;
        return icons;
    }

    WindowLogicHarness h;
    CPlayerObject* own = nullptr;
};

// Each board as its callers draw it: the icons its digit controls show afterwards.
TEST_F(EventBoards, NumbersShowAsDigitIconsUnitsFirst) {
    struct Case {
        const char* what;
        int side;
        std::function<void()> draw;
        const char* board;
        std::map<int, int> icons;
    };
    const std::vector<Case> cases = {
        {"crystal kind 1: the hundreds of 123 are dropped", 1, [] { CStageProc::ShowScoreDigits(1, 123); },
         "WND_CRYSTAL_SCORE_BOARD", {{24406, 24413}, {24405, 24412}, {24408, -1}, {24407, -1}}},
        {"crystal kind 2 from the plain digits", 1, [] { CStageProc::ShowScoreDigits(2, 45); },
         "WND_CRYSTAL_SCORE_BOARD", {{24408, 12905}, {24407, 12904}, {24406, -1}}},
        {"a crystal kind other than 1 and 2 opens the board only", 1, [] { CStageProc::ShowScoreDigits(3, 45); },
         "WND_CRYSTAL_SCORE_BOARD", {{24405, -1}, {24406, -1}, {24407, -1}, {24408, -1}}},
        {"team score kind 5, side 1's icons", 1, [] { CStageProc::ShowTeamScore(5, 7, 24420); },
         "WND_RESOURCE_SCORE_BOARD", {{24418, 24427}, {24417, 24420}, {24416, -1}}},
        {"team score kind 8, five digits of side 2's icons", 2, [] { CStageProc::ShowTeamScore(8, 12345, 24430); },
         "WND_RESOURCE_SCORE_BOARD", {{24430, 24435}, {24429, 24434}, {24428, 24433}, {24427, 24432}, {24426, 24431}}},
        {"message 315 on side 1: both boards, kinds 1, 2 and 4 to 8", 1,
         [] { CStageProc::ShowStageScores(true, 7, 42, true, 1, 2, 3, 4, 98765); }, "WND_RESOURCE_SCORE_BOARD",
         {{24416, 24421}, {24415, 24420}, {24418, 24422}, {24422, 24423}, {24424, 24424}, {24430, 24425},
          {24426, 24429}}},
        {"message 315 on side 2 picks the icons from 24430", 2,
         [] { CStageProc::ShowStageScores(true, 7, 42, true, 16, 0, 0, 0, 0); }, "WND_RESOURCE_SCORE_BOARD",
         {{24416, 24436}, {24415, 24431}, {24418, 24430}}},
        {"message 315's crystal scores", 2, [] { CStageProc::ShowStageScores(true, 7, 42, false, 1, 1, 1, 1, 1); },
         "WND_CRYSTAL_SCORE_BOARD", {{24406, 24417}, {24405, 24410}, {24408, 12902}, {24407, 12904}}},
        {"side 0: the resource board opens with no digits", 0,
         [] { CStageProc::ShowStageScores(false, 0, 0, true, 1, 2, 3, 4, 5); }, "WND_RESOURCE_SCORE_BOARD",
         {{24416, -1}, {24418, -1}, {24422, -1}, {24424, -1}, {24430, -1}}},
        {"the final tower: 5 minutes 37 seconds", 1, [] { CStageProc::ShowFinalTowerBoard(5, 37); },
         "WND_FINAL_TOWER", {{24763, 12905}, {24762, 12900}, {24765, 12907}, {24764, 12903}}},
        {"the final tower: the two lowest digits of 123 minutes, a negative number as 0", 1,
         [] { CStageProc::ShowFinalTowerBoard(123, -4); }, "WND_FINAL_TOWER",
         {{24763, 12903}, {24762, 12902}, {24765, 12900}, {24764, 12900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* global : {"WND_CRYSTAL_SCORE_BOARD", "WND_RESOURCE_SCORE_BOARD", "WND_FINAL_TOWER"})
            if (CWndBase* board = Board(global)) h.ui().Wnd().DestroyWnd(board->handle);
        own->pairC = uint16_t(c.side);
        c.draw();
        CWndBase* board = Board(c.board);
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(WindowLogicHarness::Shown(board));
        std::map<int, int> shown;
        for (const auto& [id, icon] : c.icons) shown[id] = h.ControlIcon(h.Child(board, id));
        EXPECT_EQ(shown, c.icons);
    }
}

// The switches of message 315 hide a board that is open; the boards get the window-event table as
// a notify reference (never an address: the same small token each time).
// The round-kill board: three digits of the first number from icon 12754, five of the second
// from 12764, leading zeros hidden but the units; -1 leaves a number's digits as they were; the
// board is shown or hidden after.
TEST_F(EventBoards, RoundKillBoardHidesLeadingZeros) {
    const std::initializer_list<int> firstRow = {12756, 12755, 12754}, secondRow = {12760, 12759, 12758, 12757, 12761};
    auto digits = [&](std::initializer_list<int> controls) {
        std::string out;
        CWndBase* board = Board("WND_ROUNDKILL_BOARD");
        for (int id : controls) {
            CWndBase* digit = board ? h.Child(board, id) : nullptr;
            if (!digit) return std::string("<none>");
            out += WindowLogicHarness::Shown(digit) ? std::to_string(h.ControlIcon(digit) - (id <= 12756 ? 12754 : 12764)) : "_";
        }
        return out;  // units first
    };
    CStageProc::ShowRoundKillBoard(7, 40213, true);
    EXPECT_EQ(digits(firstRow), "7__");
    EXPECT_EQ(digits(secondRow), "31204");
    EXPECT_TRUE(WindowLogicHarness::Shown(Board("WND_ROUNDKILL_BOARD")));
    CStageProc::ShowRoundKillBoard(-1, 100, true);
    EXPECT_EQ(digits(firstRow), "7__") << "-1 leaves the first number";
    EXPECT_EQ(digits(secondRow), "001__");
    CStageProc::ShowRoundKillBoard(0, -1, false);
    EXPECT_EQ(digits(firstRow), "0__") << "zero shows its units";
    EXPECT_EQ(digits(secondRow), "001__");
    EXPECT_FALSE(WindowLogicHarness::Shown(Board("WND_ROUNDKILL_BOARD")));
    CStageProc::ShowRoundKillBoard(123456, -1, true);
    EXPECT_EQ(digits(firstRow), "654") << "digits past the row are not shown";
}

TEST_F(EventBoards, StageScoresHideBoardsAndPassTheNotifyReference) {
    own->pairC = 1;
    CStageProc::ShowStageScores(true, 1, 2, true, 1, 2, 3, 4, 5);
    ASSERT_TRUE(WindowLogicHarness::Shown(Board("WND_CRYSTAL_SCORE_BOARD")));
    ASSERT_TRUE(WindowLogicHarness::Shown(Board("WND_RESOURCE_SCORE_BOARD")));
    CStageProc::ShowStageScores(false, 1, 2, true, 1, 2, 3, 4, 5);
    EXPECT_FALSE(WindowLogicHarness::Shown(Board("WND_CRYSTAL_SCORE_BOARD")));
    EXPECT_TRUE(WindowLogicHarness::Shown(Board("WND_RESOURCE_SCORE_BOARD")));
    CStageProc::ShowStageScores(true, 1, 2, false, 1, 2, 3, 4, 5);
    EXPECT_TRUE(WindowLogicHarness::Shown(Board("WND_CRYSTAL_SCORE_BOARD")));
    EXPECT_FALSE(WindowLogicHarness::Shown(Board("WND_RESOURCE_SCORE_BOARD")));
    const double ref = h.Number("board_refs[1]");
    EXPECT_GT(ref, 0);
    EXPECT_LT(ref, 65536.0 * 65536.0);
    EXPECT_TRUE(h.True("(function() for _, r in ipairs(board_refs) do if r ~= board_refs[1] then return false end end "
                       "return #board_refs == 6 end)()"));
}

// Event value 9 keeps the event's map: on that map the crystal and resource boards show and the
// speech mode becomes 6 (only with a side); on another map the open boards hide and the mode goes
// back to 0; SetCurSpeechIcon runs only when the mode changes.
TEST_F(EventBoards, EventMapShowsTheBoardsAndSwitchesTheSpeechMode) {
    ASSERT_TRUE(h.Run("SYSTEM_CUR_SPEECH = 0; icon_calls = 0; function SetCurSpeechIcon() icon_calls = icon_calls + 1 end"));
    struct Case {
        uint32_t map, eventMap;
        int side;
        bool boards;
        int speech, iconCalls;
    };
    const std::vector<Case> cases = {
        {12, 12, 0, true, 0, 0},   // no side: the boards only
        {12, 12, 2, true, 6, 1},   // with a side: the camp channel
        {12, 12, 1, true, 6, 1},   // already 6: no second icon call
        {13, 12, 1, false, 0, 2},  // another map: hidden, back to 0
        {13, 0, 1, false, 0, 2},   // no event map
    };
    for (const Case& c : cases) {
        h.stage().currentMapId = c.map;
        own->pairC = uint16_t(c.side);
        h.stage().Events().OnEventObjectValue(own, 9, c.eventMap);
        EXPECT_EQ(WindowLogicHarness::Shown(Board("WND_CRYSTAL_SCORE_BOARD")), c.boards) << c.map << "/" << c.eventMap;
        EXPECT_EQ(WindowLogicHarness::Shown(Board("WND_RESOURCE_SCORE_BOARD")), c.boards) << c.map << "/" << c.eventMap;
        EXPECT_EQ(h.Number("SYSTEM_CUR_SPEECH"), c.speech) << c.map << "/" << c.side;
        EXPECT_EQ(h.Number("icon_calls"), c.iconCalls) << c.map << "/" << c.side;
    }
}

// The final tower's board is destroyed and can be made again; a board without its digit controls
// (here the second number's) shows what it can.
TEST_F(EventBoards, FinalTowerBoardIsDestroyedAndMadeAgain) {
    CStageProc::ShowFinalTowerBoard(1, 2);
    ASSERT_NE(Board("WND_FINAL_TOWER"), nullptr);
    CStageProc::DestroyFinalTowerBoard();
    EXPECT_EQ(Board("WND_FINAL_TOWER"), nullptr);
    h.ui().Wnd().DestroyWnd(h.Child(h.Open(kTowerBoard, "WND_FINAL_TOWER"), 24764)->handle);
    CStageProc::ShowFinalTowerBoard(12, 34);
    CWndBase* board = Board("WND_FINAL_TOWER");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(h.ControlIcon(h.Child(board, 24763)), 12902);
    EXPECT_EQ(h.ControlIcon(h.Child(board, 24762)), 12901);
    EXPECT_EQ(h.ControlIcon(h.Child(board, 24765)), -1);
}

class QuizWindow : public EventBoards {
protected:
    void SetUp() override {
        EventBoards::SetUp();
        quiz = h.Open(kQuizWnd, "WND_QUESTION");
        ASSERT_NE(quiz, nullptr);
    }
    int Icon(int id) { return h.ControlIcon(h.Child(quiz, id)); }
    std::vector<std::string> Sent() { return window_logic_test::TakeSentHex(capture); }

    stage_test::RequestCapture capture;
    CWndBase* quiz = nullptr;
};

TEST_F(QuizWindow, QuestionNumberAndResultPictures) {
    struct Number {
        int n, tens, ones;
    };
    for (const Number& c : {Number{7, 12900, 12907}, Number{123, 12902, 12903}, Number{40, 12904, 12900}}) {
        h.stage().SetQuestionNumber(c.n);
        EXPECT_EQ(Icon(24784), c.tens) << c.n;
        EXPECT_EQ(Icon(24785), c.ones) << c.n;
    }
    CWndBase* result = h.Child(quiz, 24789);
    result->Show(false);
    result->Enable(false);
    CStageProc::SetQuestionResult(2);
    EXPECT_EQ(Icon(24789), -1);
    EXPECT_FALSE(WindowLogicHarness::Shown(result));
    CStageProc::SetQuestionResult(1);
    EXPECT_EQ(Icon(24789), 27761);
    EXPECT_TRUE(WindowLogicHarness::Shown(result));
    EXPECT_TRUE(WindowLogicHarness::Enabled(result));
    CStageProc::SetQuestionResult(0);
    EXPECT_EQ(Icon(24789), 27759);
}

// The chance marks: each row's first 3 - used marks get the row's icon, the others keep theirs.
TEST_F(QuizWindow, ChanceMarksFollowTheClampedCounters) {
    struct Case {
        uint32_t first, second;
        std::vector<int> marks;  // 24780, 24779, 24778, 24783, 24782, 24781
    };
    constexpr int kOld = 27760;
    const std::vector<Case> cases = {
        {3, 3, {kOld, kOld, kOld, kOld, kOld, kOld}},
        {0, 2, {27770, 27770, 27770, 27768, kOld, kOld}},
        {5, uint32_t(-1), {kOld, kOld, kOld, 27768, 27768, 27768}},
        {1, 0, {27770, 27770, kOld, 27768, 27768, 27768}},
    };
    for (const Case& c : cases) {
        for (int id : {24780, 24779, 24778, 24783, 24782, 24781}) h.Child(quiz, id)->SetIcon(kOld, nullptr);
        h.stage().Quiz().State().firstCounter = c.first;
        h.stage().Quiz().State().secondCounter = c.second;
        CStageProc::UpdateQuestionChances();
        std::vector<int> marks;
        for (int id : {24780, 24779, 24778, 24783, 24782, 24781}) marks.push_back(Icon(id));
        EXPECT_EQ(marks, c.marks) << c.first << ", " << int32_t(c.second);
    }
}

// The quiz rows' requests: joining with the two guild options, the heart and the star only while
// their counters are above 0, the quiz map and then the script's "DestroyGotoQtMapWnd".
TEST_F(QuizWindow, RowsSendTheQuizRequests) {
    h.stage().Quiz().State().shift = 2;
    ASSERT_TRUE(h.Run("GUILD_USE_BEATIFYITEM = 1; GUILD_USE_EXPBELL = 1; game.QTJoin()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0400" "5201" "01" "01"}));
    EXPECT_EQ(h.stage().Quiz().State().shift, 0);
    ASSERT_TRUE(h.Run("GUILD_USE_BEATIFYITEM = 0; GUILD_USE_EXPBELL = nil; game.QTJoin()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0400" "5201" "00" "00"}));
    ASSERT_TRUE(h.Run("GUILD_USE_BEATIFYITEM = 2; GUILD_USE_EXPBELL = 1; game.QTJoin()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0400" "5201" "00" "01"}));

    h.stage().Quiz().State().firstCounter = 0;
    h.stage().Quiz().State().secondCounter = 0;
    ASSERT_TRUE(h.Run("game.UseHeart(); game.UseStar()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    h.stage().Quiz().State().firstCounter = 1;
    ASSERT_TRUE(h.Run("game.UseHeart(); game.UseStar()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0200" "5401"}));
    h.stage().Quiz().State().secondCounter = 3;
    ASSERT_TRUE(h.Run("game.UseStar()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0200" "5501"}));

    ASSERT_TRUE(h.Run("order = {}; DestroyGotoQtMapWnd = function() order[#order + 1] = 'destroy' end"));
    h.ForgetRecordedCalls();
    ASSERT_TRUE(h.Run("game.gotoqtmap(); game.QTHelp()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0200" "5001"}));
    EXPECT_EQ(h.Text("table.concat(order, ',')"), "destroy");
}

// The demo's crystal board with its window file and script: the event values of a map event (the
// local server's crystal command) make it, fill both sides' digits and turn the speech mode.
TEST(DemoCrystalBoard, TheEventValuesShowTheBoardWithBothSidesDigits) {
    namespace ts = testing_support;
    WindowLogicHarness h;
    CPlayerObject* own = h.EnterOwnCharacter(1001, "Aster");
    ASSERT_NE(own, nullptr);
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_eventboard.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    // The plain digits come with the quiz's window file.
    std::string digits;
    for (int d = 0; d < 10; ++d) digits += "<icon id=\"" + std::to_string(12900 + d) + "\" dir=\"wnd\" normal=\"a\"/>";
    ASSERT_TRUE(h.LoadWindows(digits + xml.substr(open + 6, close - open - 6)));
    ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/eventboard.lua")));
    ASSERT_TRUE(h.Run("SYSTEM_CUR_SPEECH = 0 function SetCurSpeechIcon() end"));
    h.stage().currentMapId = 0x10005;
    EventsArea& events = h.stage().Events();
    events.OnEventObjectValue(own, 1, 1);
    events.OnEventObjectValue(own, 2, 12);
    events.OnEventObjectValue(own, 3, 7);
    events.OnEventObjectValue(own, 9, 0x10005);
    CWndBase* board = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_CRYSTAL_SCORE_BOARD"))));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(WindowLogicHarness::Shown(board));
    std::vector<int> icons;
    for (int control : {24406, 24405, 24408, 24407}) icons.push_back(h.ControlIcon(h.Child(board, control)));
    EXPECT_EQ(icons, (std::vector<int>{24412, 24411, 12907, 12900}));
    EXPECT_EQ(h.Number("SYSTEM_CUR_SPEECH"), 6);
}

}  // namespace score_boards_test
