// The in-game frame: one tick's 35 steps in their order, the cursor table and the furniture
// cursor, whether the mouse goes to the map, the cancel button, the NPC talk window's clicks,
// the hit-parade and mall requests, window 24150 once a run, the robot save, the quest-mark queue
// and the countdowns with their shared elapsed-seconds rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_cursor.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/core/clock.h"
#include "gfx/render/render_state.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"


namespace stage_frame_test {

using stage_test::SeamCallsOf;

// The update's steps as the in-game frame orders them.
const char* const kPartSteps[35] = {
    "clear click", "walk marker", "timing report", "network", "timers", "auto sort", "pad",
    "deferred refresh", "windows", "room", "talk clicks", "objects", "cancel", "stage click",
    "camera", "attached windows", "hit counter", "screen effect", "light and countdowns", "feature ticks",
    "cursor reset", "cursor", "command keys", "mall refresh", "banners and notices", "second password hint",
    "house editor", "robot save", "hit parade", "modules", "world bosses", "timed mall entries",
    "quest resets", "quest marks", "steam callbacks"};

// Window 13002 differs from 13001 in style bit 0x40, which the input test needs. Definition 245 is
// the text control that the talk test puts inside a 13003 window, and 24150 is the second password
// hint.
const char* kWindows =
    "<root>\n"
    "  <window id=\"13001\" class=\"1\" style=\"0x1\" range=\"0,0,40,20\"/>\n"
    "  <window id=\"13002\" class=\"1\" style=\"0x41\" range=\"50,0,40,20\"/>\n"
    "  <window id=\"13003\" class=\"1\" style=\"0x1\" range=\"0,100,200,100\"/>\n"
    "  <window id=\"245\" class=\"13\" style=\"1\" range=\"0,0,200,60\" lines=\"3\" words=\"10\"/>\n"
    "  <window id=\"24150\" class=\"1\" style=\"0x1\" range=\"0,0,10,10\"/>\n"
    "</root>\n";

// The hooks capture nothing, so they reach the log through this static. It outlives a single test,
// which is why SetUp empties it.
std::vector<int>& StepLog() {
    static std::vector<int> log;
    return log;
}

// Puts a proc straight into the in-game state, with a clock and an input the test moves by hand
// and windows read from kWindows. The seams member stands before the harness, so the recorders are
// in place when the proc is built and still there when it is destroyed.
class InGameFrame : public testing::Test {
protected:
    void SetUp() override {
        SetClockSource(&clock);
        SetScreenSize(320, 240);
        previousInput = SetUiInput(&input);
        ASSERT_TRUE(InitWindowLua(&h.wnd));
        // The loader ignores the path and hands out kWindows, so the resource name in the next
        // call needs no file on disk.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        ASSERT_TRUE(h.wnd.LoadWindowResource("setting\\frame.xml", false));
        // The tests call UpdateInGame directly, yet the state must name it too: a tick ends after
        // the network step when the state has changed, as AMessageThatLeavesTheWorldEndsTheTick
        // shows.
        proc().updateState = &CStageProc::UpdateInGame;
        // The flag lives in the login state and not in the proc, so a hint created by an earlier
        // test would otherwise suppress it here.
        GetLoginState().secondPasswordHintCreated = false;
        StepLog().clear();
    }
    // The hook and the state are cleared while the proc still exists. The input and clock pointers
    // are put back because they point at members that die with the fixture.
    void TearDown() override {
        proc().inGameStepHook = nullptr;
        proc().updateState = nullptr;
        DestroyWindowLua();
        SetUiInput(previousInput);
        SetClockSource(nullptr);
    }
    CStageProc& proc() { return h.stage(); }
    // A window of the definition named by a Lua global.
    WndHandle Named(const char* global, int defId) {
        // The proc finds these windows through Lua globals, so the handle is stored under the
        // global's name. A failed creation gives 0 and leaves the global as it was.
        CWndBase* w = h.wnd.CreateWnd(defId, 0, 0, nullptr);
        if (!w) return 0;
        GetLua().SetGlobalInt(global, int(w->handle));
        return w->handle;
    }
    void Show(WndHandle w, bool on) { h.wnd.GetWnd(w)->Show(on); }
    // EndTick closes the input after the update, so a scripted press counts for one tick.
    void Tick() {
        proc().UpdateInGame();
        input.EndTick();
    }
    // Moves the wall clock without ticking; n may be negative. The 64-bit factor matters for large
    // steps: 1000000 seconds are 10^12 microseconds, far beyond an int.
    void Seconds(int n) { clock.SetWallMicroseconds(clock.WallMicroseconds() + int64_t{n} * 1000000); }
    std::vector<std::string> FramesOf(const stage_test::RequestCapture& c) {
        std::vector<std::string> out;
        for (const auto& f : c.frames()) out.push_back(testing_support::Hex(std::string(f.begin(), f.end())));
        return out;
    }

    ManualClock clock;
    ui_harness::ScriptedInput input;
    UiInput* previousInput = nullptr;
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
};

}  // namespace stage_frame_test

using namespace stage_frame_test;

TEST_F(InGameFrame, OneTickRunsTheStepsInTheirOrder) {
    std::span<const CStageProc::InGameStep> steps = CStageProc::InGameSteps();
    ASSERT_EQ(steps.size(), 35u);
    // Numbers start at 1 while the index starts at 0, so steps[13] is number 14, "stage click".
    // The hooks below rely on these numbers.
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, int(i) + 1);
        EXPECT_STREQ(steps[i].name, kPartSteps[i]);
    }
    proc().inGameStepHook = [](int number, const char*) { StepLog().push_back(number); };
    Seconds(20);  // the robot check and the timed-entries step are due
    Tick();
    std::vector<int> expected;
    for (int i = 1; i <= 35; ++i) expected.push_back(i);
    EXPECT_EQ(StepLog(), expected);
    // The feature records and the window side hear their steps in the frame's order.
    std::vector<std::string> order;
    for (const auto& call : stage_test::SeamCalls()) order.push_back(call.name);
    // Other recorded calls may stand between these names, but the filter keeps repeats. A step
    // that calls one of them twice therefore fails as surely as a step out of order.
    const std::vector<std::string> wanted = {
        "TickRoulette", "TickActivityBoard", "TickTimeLimitOffers", "StepServerBanner", "StepHeadPictureMessage",
        "StepNoticeAnimations", "StepNotices", "CreateWndWithHandler", "StepHouseEditor", "RobotIsDirty",
        "UpdateModules", "UpdateWorldBossCountdowns", "TimedMallEntriesDue", "StepQuestResetPeriods"};
    std::vector<std::string> seen;
    for (const std::string& name : order)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) seen.push_back(name);
    EXPECT_EQ(seen, wanted);
}

// The hook plays a message that changes the state during step 4, the network step. Steps 5 to 35
// must then not run, since they would work on a world that has been left.
TEST_F(InGameFrame, AMessageThatLeavesTheWorldEndsTheTick) {
    proc().inGameStepHook = [](int number, const char*) {
        StepLog().push_back(number);
        if (number == 4) CurrentStageProc->updateState = &CStageProc::UpdateWaiting;
    };
    // A hook without captures reaches the proc through this global, so the test points it at its
    // own proc for the tick and puts the old value back.
    CStageProc* saved = CurrentStageProc;
    CurrentStageProc = &proc();
    Tick();
    CurrentStageProc = saved;
    EXPECT_EQ(StepLog(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(StageCursor, TableOfTheCursorModes) {
    // mode -> cursor id with hover cursor 5 (H marks the hover cursor).
    constexpr int H = -5;
    // Mode 29, the furniture cursor, is left out and checked at the end. Modes 37, 500 and -1 lie
    // outside the known range and fall back to the hover cursor.
    const int table[][2] = {{0, H},   {1, 21},  {2, 22},  {3, 23},  {4, H},    {5, H},    {6, H},   {7, 24},
                            {8, 24},  {9, 25},  {10, 27}, {11, 27}, {12, 29},  {13, 28},  {14, 28}, {15, H},
                            {16, H},  {17, 83}, {18, 83}, {19, 83}, {20, 83},  {21, 29},  {22, 83}, {23, 27},
                            {24, 27}, {25, 27}, {26, 105}, {27, 27}, {28, 745}, {30, 27},  {31, 27}, {32, 83},
                            {33, 746}, {34, 747}, {35, 752}, {36, 752}, {37, H},  {500, H}, {-1, H}};
    for (const auto& row : table) {
        const CursorChoice c = CursorForMode(row[0], 5, 0);
        EXPECT_FALSE(c.furniture) << row[0];
        EXPECT_EQ(c.cursorId, row[1] == H ? 5 : row[1]) << "mode " << row[0];
        // Where the hover cursor shows through, cursor 1 turns into 19 when the own state is 2.
        // State 3, or another hover cursor such as 5, leaves it unchanged.
        if (row[1] == H) {
            EXPECT_EQ(CursorForMode(row[0], 1, 2).cursorId, 19) << "hover 1 with own state 2, mode " << row[0];
            EXPECT_EQ(CursorForMode(row[0], 1, 3).cursorId, 1);
            EXPECT_EQ(CursorForMode(row[0], 5, 2).cursorId, 5);
        }
    }
    EXPECT_TRUE(CursorForMode(29, 5, 0).furniture);
}

TEST(StageCursor, FurnitureCursor) {
    FurnitureCursorFacts f;
    f.iconId = 400;
    f.alternativeId = 401;
    f.recordFlags = 1;
    f.kind = 5;
    EXPECT_EQ(FurnitureCursorFor(f).cursorId, 400) << "the pending bag item: the icon";
    f.moving = true;
    // Both values have bit 0x80 set, which selects the alternative picture; 0x40 alone does not.
    // The piece must also be moving and have bit 0 in its record flags.
    for (int rotation : {0x80, 0xC0}) {
        f.rotation = rotation;
        EXPECT_EQ(FurnitureCursorFor(f).cursorId, 401) << "moved and turned: the alternative picture";
    }
    f.rotation = 0x40;
    EXPECT_EQ(FurnitureCursorFor(f).cursorId, 400);
    f.rotation = 0x80;
    f.recordFlags = 0;
    EXPECT_EQ(FurnitureCursorFor(f).cursorId, 400) << "no alternative look";
    // Scale by kind.
    for (int kind = 1; kind <= 6; ++kind) {
        // 0x8000 is half of 0x10000, so kinds 1, 2 and 4 are drawn at half the scale of kinds 3, 5
        // and 6.
        f.kind = kind;
        EXPECT_EQ(FurnitureCursorFor(f).scale, kind == 1 || kind == 2 || kind == 4 ? 0x8000 : 0x10000) << kind;
    }
    // Mirroring: the record's bit 1 for a bag item, the piece's own state while moving, and the
    // wall test for kinds 1 to 3 (inverted by bit 1).
    struct Case {
        bool moving, ownMirror;
        uint32_t flags;
        int kind;
        bool wall, mirrored;
    };
    // The kind 3 rows show the inversion for a moving piece with bit 1: wall false gives mirrored,
    // wall true gives not mirrored. The kind 2 row is a bag item with the same bit and stays
    // mirrored on a true wall test. Kind 4 ignores the wall test.
    const Case cases[] = {
        {false, false, 0, 5, false, false}, {false, false, 2, 5, false, true}, {true, true, 0, 5, false, true},
        {true, false, 2, 5, false, false},  {false, false, 0, 1, true, true},  {false, false, 0, 4, true, false},
        {false, false, 2, 2, true, true},   {true, false, 2, 3, false, true},  {true, false, 2, 3, true, false},
    };
    for (const Case& c : cases) {
        FurnitureCursorFacts g;
        g.moving = c.moving;
        g.ownMirror = c.ownMirror;
        g.recordFlags = c.flags;
        g.kind = c.kind;
        g.wallMirror = c.wall;
        EXPECT_EQ(FurnitureCursorFor(g).mirrored, c.mirrored)
            << c.moving << c.ownMirror << c.flags << " kind " << c.kind << " wall " << c.wall;
    }
}

// No bag item is pending and no piece is moving, so the furniture mode has nothing to draw and
// ChooseCursor falls back to mode 0.
TEST_F(InGameFrame, PlacingWithoutFurnitureEndsTheMode) {
    proc().cursorMode = kCursorModeFurniture;
    proc().ChooseCursor(1);
    EXPECT_EQ(proc().cursorMode, 0);
}

TEST_F(InGameFrame, StageInputFreeOverItsCases) {
    input.Mouse(100, 100);
    EXPECT_TRUE(proc().IsStageInputFree(0)) << "no window hovered";
    const WndHandle plain = h.wnd.CreateWnd(13001, 0, 0, nullptr)->handle;
    const WndHandle through = h.wnd.CreateWnd(13002, 0, 0, nullptr)->handle;
    EXPECT_FALSE(proc().IsStageInputFree(plain));
    EXPECT_TRUE(proc().IsStageInputFree(through)) << "style 0x40 lets clicks through";
    // These four windows block the stage while they are shown, even with no window under the
    // mouse. Each one is hidden before the next is made, so a refusal can come from the window
    // just created.
    for (const char* global : {"WND_NPCSALE", "WND_SKILLS_CHANGE", "WND_EXCHANGE", "WND_ROULETTE"}) {
        const WndHandle w = Named(global, 13001);
        EXPECT_FALSE(proc().IsStageInputFree(0)) << global;
        Show(w, false);
        EXPECT_TRUE(proc().IsStageInputFree(0)) << global << " hidden";
    }
    h.wnd.SetHelpMode(true);
    EXPECT_FALSE(proc().IsStageInputFree(0)) << "help cursor";
    h.wnd.SetHelpMode(false);
    // The screen is 320 by 240, so x runs from 0 to 319 and y from 0 to 239. The points 320 and
    // 240 are the first ones outside.
    for (auto [x, y] : {std::pair{-1, 10}, {320, 10}, {10, 240}, {10, -3}}) {
        input.Mouse(x, y);
        EXPECT_FALSE(proc().IsStageInputFree(0)) << x << "," << y;
    }
}

TEST_F(InGameFrame, RouletteOpenGivesCursorOneAndNoClick) {
    Named("WND_ROULETTE", 13001);
    input.Mouse(200, 200);
    // A value other than 1, so that the 1 read afterwards must come from the tick.
    proc().hoverCursor = 7;
    Tick();
    EXPECT_EQ(proc().hoverCursor, 1);
}

TEST_F(InGameFrame, CancelButtonClearsTheModeBeforeTheClick) {
    proc().cursorMode = 12;
    input.Mouse(200, 200);
    input.Press(1);
    // Step 13 is the cancel and step 14 the stage click. Reading the mode at 14 proves that the
    // press has already cleared it, so the same press cannot act in the old mode.
    proc().inGameStepHook = [](int number, const char*) {
        if (number == 14) StepLog().push_back(CurrentStageProc->cursorMode);
    };
    CStageProc* saved = CurrentStageProc;
    CurrentStageProc = &proc();
    Tick();
    CurrentStageProc = saved;
    EXPECT_EQ(StepLog(), std::vector<int>{0}) << "the mode is 0 when the click is handled";
    proc().cursorMode = 12;
    Tick();
    EXPECT_EQ(proc().cursorMode, 12) << "no press: the mode stays";
}

TEST_F(InGameFrame, TalkClicks) {
    const WndHandle talk = Named("WND_MESSAGE", 13003);
    ASSERT_NE(h.wnd.CreateWnd(245, talk, 0, nullptr), nullptr);
    auto* text = dynamic_cast<CWndMultiStaticEx*>(h.wnd.FindChild(talk, 245));
    ASSERT_NE(text, nullptr);
    text->SetText("a long line of the NPC that types itself letter by letter");
    GetLua().SetGlobalInt("MESSAGE_IS_TALK", 1);
    stage_test::RequestCapture capture;
    // The text is still typing, so this press completes it and sends nothing. The steps are driven
    // directly here, which is why EndTick has to follow each call by hand.
    input.Press(1);
    proc().UpdateTalkClicks();
    input.EndTick();
    EXPECT_TRUE(text->IsFinished()) << "the first click shows the whole text";
    EXPECT_TRUE(capture.frames().empty());
    input.Press(1);
    proc().UpdateTalkClicks();
    input.EndTick();
    input.Press(0);
    proc().UpdateTalkClicks();
    input.EndTick();
    // A frame is a 16-bit length, a 16-bit id and the body, low byte first: 0300 counts the id and
    // one byte, 0b00 is id 11, and 01 is the body. Both buttons send the same answer.
    EXPECT_EQ(FramesOf(capture), (std::vector<std::string>{"03000b0001", "03000b0001"}));
    capture.clear();
    // With an option list or a reward choice open, a plain click must not answer for the player.
    // Each global goes back to 0, so the two cases stay apart.
    for (const char* global : {"MESSAGE_OPTION1", "MESSAGE_SELECT_REWARD"}) {
        GetLua().SetGlobalInt(global, 1);
        for (int button : {0, 1}) {
            input.Press(button);
            proc().UpdateTalkClicks();
            input.EndTick();
        }
        GetLua().SetGlobalInt(global, 0);
    }
    EXPECT_TRUE(capture.frames().empty()) << "a choice waits for its answer";
    GetLua().SetGlobalInt("MESSAGE_IS_TALK", 0);
    input.Press(0);
    proc().UpdateTalkClicks();
    EXPECT_TRUE(capture.frames().empty()) << "not a talk";
}

// The request hangs on the change from shown to hidden. Two ticks with the window open and a
// second tick after closing add nothing. In the frame, 1600 is id 22 and 1c is command 28.
TEST_F(InGameFrame, ClosingTheHitParadeSendsCommand28Once) {
    const WndHandle w = Named("WND_HITPARADEWIN", 13001);
    stage_test::RequestCapture capture;
    Tick();
    Tick();
    Show(w, false);
    Tick();
    Tick();
    EXPECT_EQ(FramesOf(capture), std::vector<std::string>{"070016001c00000000"});
}

TEST_F(InGameFrame, MallOpenForTenMinutesAsksThreeTimes) {
    Named("WND_MALL", 13001);
    // Opening the mall asked for its data.
    proc().mallRefreshTime = ClockWallSeconds();
    int asked = 0;
    int64_t last = proc().mallRefreshTime;
    // The ticks run at seconds 0 to 599. Three evenly spaced requests fit when the spacing is 150
    // to 199 seconds: 3 x 199 is 597, while a fourth at 4 x 150 would fall on second 600.
    for (int second = 0; second < 600; ++second) {
        Tick();
        if (proc().mallRefreshTime != last) ++asked, last = proc().mallRefreshTime;
        Seconds(1);
    }
    EXPECT_EQ(asked, 3);
}

TEST_F(InGameFrame, SecondPasswordHintOncePerRun) {
    // A non-zero answer stands for a created window, which lets the proc mark the hint as done.
    stage_test::SeamAnswers()["CreateWndWithHandler"] = 1;
    Tick();
    Tick();
    {
        // A second proc in the same run must not create the window again, because the mark is kept
        // in the login state that both share.
        stage_test::StageHarness other;
        other.stage().updateState = &CStageProc::UpdateInGame;
        other.stage().UpdateInGame();
        other.stage().updateState = nullptr;
    }
    EXPECT_EQ(SeamCallsOf("CreateWndWithHandler").size(), 1u);
    EXPECT_EQ(SeamCallsOf("CreateWndWithHandler")[0].args, std::vector<std::string>{"24150"});
}

TEST_F(InGameFrame, NoHintWithASecondPassword) {
    proc().Character().Own().secondPasswordSet = 1;
    Tick();
    EXPECT_TRUE(SeamCallsOf("CreateWndWithHandler").empty());
}

TEST_F(InGameFrame, DirtyRobotDataIsSavedAfterTenSeconds) {
    stage_test::SeamAnswers()["RobotIsDirty"] = 1;
    proc().robotSaveTime = ClockWallSeconds();
    // The limit is exclusive: 10 seconds after the stored time nothing is saved, and the 11th
    // second triggers the save.
    Seconds(10);
    Tick();
    EXPECT_TRUE(SeamCallsOf("RobotSave").empty()) << "not before more than 10 seconds";
    Seconds(1);
    Tick();
    EXPECT_EQ(SeamCallsOf("RobotSave").size(), 1u);
    stage_test::SeamAnswers()["RobotIsDirty"] = 0;
    Seconds(11);
    Tick();
    EXPECT_EQ(SeamCallsOf("RobotSave").size(), 1u) << "clean: nothing saved";
}

TEST_F(InGameFrame, QuestMarkQueueServesOnePairEveryTenUpdates) {
    ASSERT_TRUE(proc().QueueQuestMarkNames("a1", "a2"));
    ASSERT_TRUE(proc().QueueQuestMarkNames("b1", "b2"));
    ASSERT_TRUE(proc().QueueQuestMarkNames("c1", "c2"));
    std::vector<size_t> served;
    for (int i = 0; i < 40; ++i) {
        Tick();
        served.push_back(SeamCallsOf("UpdateQuestMarksByName").size());
    }
    // served[i] is the total after i + 1 ticks, so index 8 is the ninth tick and index 9 the
    // tenth. With three pairs queued, the fourth group of ten adds nothing.
    EXPECT_EQ(served[8], 0u);
    EXPECT_EQ(served[9], 1u);
    EXPECT_EQ(served[19], 2u);
    EXPECT_EQ(served[29], 3u);
    EXPECT_EQ(served[39], 3u);
    const auto calls = SeamCallsOf("UpdateQuestMarksByName");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"a1", "a2"}));
    // Serving a1 moves the last pair into its place, so the queue c, b follows a, b, c. The order
    // of arrival is not kept.
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"c1", "c2"})) << "the last pair takes the first place";
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"b1", "b2"}));
}

TEST_F(InGameFrame, QuestMarkQueueTakesAHundredDistinctPairsWithAName) {
    CStageProc& p = proc();
    EXPECT_FALSE(p.QueueQuestMarkNames("Morningwind", "")) << "no name";
    EXPECT_FALSE(p.QueueQuestMarkNames("Morningwind", nullptr)) << "no name";
    EXPECT_TRUE(p.QueueQuestMarkNames("", "Elder")) << "a name without a text";
    EXPECT_TRUE(p.QueueQuestMarkNames("Morningwind", "Elder"));
    EXPECT_FALSE(p.QueueQuestMarkNames("Morningwind", "Elder")) << "the same pair again";
    // Each text is kept to 40 bytes, so pairs that differ after them are the same pair.
    const std::string forty(40, 'n');
    EXPECT_TRUE(p.QueueQuestMarkNames("", (forty + "a").c_str()));
    EXPECT_FALSE(p.QueueQuestMarkNames("", (forty + "b").c_str()));
    EXPECT_EQ(std::string(p.ChatLines().QueuedQuestMarkNames()[2].second), forty);
    // A Big5 character over byte 40 is left out whole, never halved.
    const std::string across = std::string(39, 'm') + "\xA4\x40";
    // The text has 41 bytes: 39 letters and a two-byte character whose second byte would be number
    // 41. Cutting at 40 would split it, so 39 bytes remain.
    EXPECT_TRUE(p.QueueQuestMarkNames(across.c_str(), across.c_str()));
    EXPECT_EQ(std::string(p.ChatLines().QueuedQuestMarkNames()[3].first), std::string(39, 'm'));
    EXPECT_EQ(std::string(p.ChatLines().QueuedQuestMarkNames()[3].second), std::string(39, 'm'));
    // Four pairs are queued by now, so the loop adds 96 with distinct names to reach the limit of
    // 100.
    for (int i = int(p.ChatLines().QueuedQuestMarkNames().size()); i < 100; ++i)
        EXPECT_TRUE(p.QueueQuestMarkNames("t", ("npc" + std::to_string(i)).c_str()));
    EXPECT_FALSE(p.QueueQuestMarkNames("t", "npc100")) << "the hundred-and-first pair";
    EXPECT_EQ(int(p.ChatLines().QueuedQuestMarkNames().size()), 100);
}

TEST_F(InGameFrame, CountdownsShareTheElapsedSecondsRule) {
    CStageProc& p = proc();
    p.SmallWindows().FarmPlots()[3].item = 77;
    p.SmallWindows().FarmPlots()[3].ripenSeconds = 100;
    p.SmallWindows().FarmPlots()[3].secondSeconds = 0;
    p.SmallWindows().FarmPlots()[4].ripenSeconds = 100;  // nothing planted
    p.Quiz().State().countdown = 50;
    p.Quiz().State().joinCountdown = 300;
    p.DailyEvent().FinalTower().remaining = 600;
    // The three countdowns remember their own last clock value, so they are called together to see
    // the same steps of time.
    auto all = [&] {
        p.CountDownTimedEntries();
        p.CountDownQuiz();
        p.CountDownFinalTower();
    };
    Seconds(5);
    all();
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].ripenSeconds, 100u) << "the first call only stores the clock";
    EXPECT_EQ(p.Quiz().State().countdown, 50);
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 600);
    all();
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].ripenSeconds, 100u) << "the clock has not advanced";
    Seconds(7);
    all();
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].ripenSeconds, 93u);
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].secondSeconds, 0u) << "a zero countdown stays";
    EXPECT_EQ(p.SmallWindows().FarmPlots()[4].ripenSeconds, 100u);
    EXPECT_EQ(p.Quiz().State().countdown, 43);
    EXPECT_EQ(p.Quiz().State().joinCountdown, 293);
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 593);
    // Going back an hour must not add 3600 seconds to the countdowns. They lose one second
    // instead: 93 becomes 92, 43 becomes 42 and 593 becomes 592.
    Seconds(-3600);
    all();
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].ripenSeconds, 92u) << "a clock going backwards costs one second";
    EXPECT_EQ(p.Quiz().State().countdown, 42);
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 592);
    // The tower after a pause only stores the clock.
    p.DailyEvent().FinalTower().paused = true;
    Seconds(20);
    all();
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 592);
    p.DailyEvent().FinalTower().paused = false;
    // While paused, the tower kept storing the clock without counting. The first call after the
    // pause does the same, so neither of the two 20-second steps is charged. The quiz goes from 42
    // to 22 and then to 2.
    Seconds(20);
    all();
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 592) << "first call after the pause";
    Seconds(2);
    all();
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 590);
    EXPECT_EQ(p.Quiz().State().countdown, 0) << "42 seconds have passed since";
    // Large steps clamp at 0.
    Seconds(1000000);
    all();
    EXPECT_EQ(p.SmallWindows().FarmPlots()[3].ripenSeconds, 0u);
    EXPECT_EQ(p.Quiz().State().countdown, -1) << "reached 0 with the tower's seconds, then the end step ran once";
    EXPECT_EQ(p.DailyEvent().FinalTower().remaining, 0);
}

TEST_F(InGameFrame, TimedMallEntriesAskEveryFourteenSecondsAtMost) {
    stage_test::SeamAnswers()["TimedMallEntriesDue"] = 1;
    stage_test::RequestCapture capture;
    proc().timedMallRequestTime = ClockWallSeconds();
    // The ticks cover seconds 0 to 30, counted from the stored request time. Two waits of 14
    // seconds fit and a third does not. The frames carry id 22 like the hit parade's, with command
    // 0x15, which is 21.
    for (int i = 0; i <= 30; ++i) {
        Tick();
        Seconds(1);
    }
    EXPECT_EQ(FramesOf(capture), (std::vector<std::string>{"070016001500000000", "070016001500000000"}));
}
