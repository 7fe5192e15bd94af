// The stone game (kind 1) through the stage proc's message 31 and its window: clicks that take a
// cell and send it, the server's stones with their marker, turn markers, status and counters,
// the results and the resignation, and the framework around the game (its window, pictures and
// script reference from start to end).
#include <gtest/gtest.h>

#include "client/progression/minigame/stone_game.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace stone_game_test {

using namespace mini_game_fixture;

class StoneGame : public TableGames {
protected:
    CMiniGame01& Stones() { return *static_cast<CMiniGame01*>(Game()); }
    // A stone of the server: result, pixel position, mover and the three counters 3, 2, 1.
    void Stone(int result, int x, int y, int mover) {
        Step(20, "\"result\": " + std::to_string(result) + ", \"x\": " + std::to_string(x) + ", \"y\": " +
                     std::to_string(y) + ", \"mover\": " + std::to_string(mover) +
                     ", \"first\": 3, \"second\": 2, \"third\": 1");
    }
    void Click(int x, int y, uint32_t code = kLeftPress) { Stones().OnMouse(Stones().windowHandle, x, y, 0, code); }
    std::string Displays() {
        std::string out;
        for (int c = 1021; c <= 1026; ++c) out += (c > 1021 ? " " : "") + TextOf(c);
        return out;
    }
    int TakenCells() {
        int n = 0;
        for (int r = 0; r < kStoneBoardSide; ++r)
            for (int c = 0; c < kStoneBoardSide; ++c) n += Stones().CellFree(c, r) ? 0 : 1;
        return n;
    }
};

// Clicks: only a left press, on this client's turn, while the game runs, on a free cell of the
// board (pixels / 16, truncating toward zero) sends the cell.
TEST_F(StoneGame, AClickTakesAFreeCellOnTheOwnTurn) {
    struct Case {
        const char* what;
        bool ownSecond;     // this client is player 2
        bool begun;         // step 22 came
        int lastMover;      // a server stone of this mover first (0: none)
        int x, y;
        uint32_t code;
        std::vector<std::string> sent;
    };
    const std::string cell0 = R"({"column": 0, "command": "place stone", "row": 0, "sub_command": 20})";
    const Case cases[] = {
        {"x 239 is column 14", false, true, 0, 239, 17, kLeftPress,
         {R"({"column": 14, "command": "place stone", "row": 1, "sub_command": 20})"}},
        {"x 240 is off the board", false, true, 0, 240, 17, kLeftPress, {}},
        {"-15 and -1 truncate to column and row 0", false, true, 0, -15, -1, kLeftPress, {cell0}},
        {"-16 is off the board", false, true, 0, -16, 0, kLeftPress, {}},
        {"y 240 is off the board", false, true, 0, 0, 240, kLeftPress, {}},
        {"before play begins", false, false, 0, 0, 0, kLeftPress, {}},
        {"a held button is no press", false, true, 0, 0, 0, 1, {}},
        {"a right press", false, true, 0, 0, 0, 0x80000002u, {}},
        {"player 2 waits for player 1", true, true, 0, 0, 0, kLeftPress, {}},
        {"player 2 after player 1's stone", true, true, 1, 0, 0, kLeftPress, {cell0}},
        {"player 1 after player 2's stone", false, true, 2, 0, 0, kLeftPress, {cell0}},
        {"player 1 after its own stone", false, true, 1, 0, 0, kLeftPress, {}},
        {"mover -1 leaves player 2 to move", false, true, -1, 0, 0, kLeftPress, {}},
        {"mover -1 as player 2", true, true, -1, 0, 0, kLeftPress, {cell0}},
        {"mover 7 leaves player 2 to move", false, true, 7, 0, 0, kLeftPress, {}},
        {"the server's stone took the cell", false, true, 2, 230, 239, kLeftPress, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1, c.ownSecond);
        Step(21);
        if (c.begun) Step(22);
        if (c.lastMover) Stone(0, 224, 224, c.lastMover);
        f.ForgetRequests();
        Click(c.x, c.y, c.code);
        EXPECT_EQ(Sent(), c.sent);
        // The cell is taken at once: a second click on it sends nothing.
        Click(c.x, c.y, c.code);
        EXPECT_TRUE(f.Requests().empty());
        Step(4);
        ASSERT_EQ(Game(), nullptr);
    }
}

// The server's stones: the cell of the pixels taken when it lies on the board, the mover's stone
// and the one marker 9 pixels into the cell, status, give-up button, turn markers and the
// counters in the mover's order.
TEST_F(StoneGame, TheServersStonesShowTurnMarkerAndCounters) {
    struct Case {
        const char* what;
        int x, y, mover;
        int taken;  // cells taken afterwards
        const char* pictures;
        const char* status;
        bool giveUp;
        int turnOne, turnTwo;
        const char* displays;
    };
    const Case cases[] = {
        {"player 1 (this client) moved", 32, 48, 1, 1, "64101@41,57 64111@41,57", "T1003", false, 1018, 1029,
         "03 02 01 02 03 01"},
        {"player 2 moved", 224, 224, 2, 1, "64102@233,233 64111@233,233", "T1002", true, 1028, 1019,
         "02 03 01 03 02 01"},
        {"x 9999 takes no cell", 9999, 0, 2, 0, "64102@10008,9 64111@10008,9", "T1002", true, 1028, 1019,
         "02 03 01 03 02 01"},
        {"y -16 takes no cell", 16, -16, 1, 0, "64101@25,-7 64111@25,-7", "T1003", false, 1018, 1029,
         "03 02 01 02 03 01"},
        {"mover 7 is nobody's: an odd stone, the turn markers stay", 16, 16, 7, 1, "64101@25,25 64111@25,25", "T1002", true,
         1028, 1019, "02 03 01 03 02 01"},
        {"mover -1 is nobody's", 16, 16, -1, 1, "64101@25,25 64111@25,25", "T1002", true, 1028, 1019,
         "02 03 01 03 02 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        Step(21);
        Step(22);
        EXPECT_EQ(Stones().lastMover(), 0);
        Stone(0, c.x, c.y, c.mover);
        EXPECT_EQ(Stones().lastMover(), c.mover);
        EXPECT_EQ(TakenCells(), c.taken);
        EXPECT_EQ(Pictures(), c.pictures);
        EXPECT_EQ(TextOf(1020), c.status);
        EXPECT_EQ(Enabled(1013), c.giveUp);
        EXPECT_EQ(IconOf(1018), c.turnOne);
        EXPECT_EQ(IconOf(1019), c.turnTwo);
        EXPECT_EQ(Displays(), c.displays);
        EXPECT_TRUE(Stones().running());
        Step(4);
    }
}

// The marker follows the last stone (one marker); a new game (21) clears board and pictures and
// shows the names; a short stone message changes nothing.
TEST_F(StoneGame, OneMarkerFollowsTheLastStoneAndANewGameClearsTheBoard) {
    Start(1);
    Step(21);
    EXPECT_EQ(TextOf(1014), "Aster");
    EXPECT_EQ(TextOf(1016), "Wren");
    EXPECT_EQ(TextOf(1020), "T1001");
    EXPECT_EQ(IconOf(1018), 1018);
    EXPECT_EQ(IconOf(1019), 1019);
    Step(22);
    EXPECT_EQ(TextOf(1020), "T1002");
    EXPECT_EQ(IconOf(1018), 1028);
    Stone(0, 0, 0, 1);
    Stone(0, 16, 0, 2);
    EXPECT_EQ(Pictures(), "64101@9,9 64102@25,9 64111@25,9");
    std::vector<uint8_t> cut = stage_test::EncodeServerMessage(
        31, R"({"step": 20, "result": 0, "x": 32, "y": 0, "mover": 1, "first": 0, "second": 0, "third": 0})");
    cut.pop_back();
    f.Receive(cut);
    EXPECT_EQ(Pictures(), "64101@9,9 64102@25,9 64111@25,9") << "a short message is dropped";
    EXPECT_EQ(Stones().lastMover(), 2);
    Step(21);
    EXPECT_EQ(Pictures(), "");
    EXPECT_EQ(TakenCells(), 0);
    EXPECT_EQ(Stones().lastMover(), 0);
    Stone(0, 48, 0, 1);
    EXPECT_EQ(Pictures(), "64101@57,9 64111@57,9") << "the old marker's handle is not reused";
}

// Results of a stone (1 the mover won, anything else drawn) and of a resignation: the status,
// the banner pair, result window 1071, the give-up button off and the game stopped.
TEST_F(StoneGame, ResultsShowTheirBannersAndStopTheGame) {
    struct Case {
        const char* what;
        int step;            // 20 or 23
        int result, mover;   // step 20
        uint32_t loser;      // step 23
        int lastMover;       // a stone before (step 23)
        const char* status;
        const char* banners;
        const char* displays;
        int turnOne, turnTwo;
    };
    const Case cases[] = {
        {"this client won", 20, 1, 1, 0, 0, "T1004", "64105@100,50 64108@1,1", "03 02 01 02 03 01", 1028, 1019},
        {"the other player won", 20, 1, 2, 0, 0, "T1005", "64106@80,94 64109@1,1", "02 03 01 03 02 01", 1028, 1019},
        {"drawn", 20, 2, 2, 0, 0, "T1006", "64107@110,70 64110@1,1", "02 03 01 03 02 01", 1028, 1019},
        {"result -1 is drawn", 20, -1, 1, 0, 0, "T1006", "64107@110,70 64110@1,1", "03 02 01 02 03 01", 1028, 1019},
        {"this client resigned", 23, 0, 0, kOwnId, 0, "T1007", "64106@80,94 64109@1,1", "06 05  05 06 ", 1028, 1019},
        {"the other resigned after player 2's stone", 23, 0, 0, kOtherId, 2, "T1008", "64105@100,50 64108@1,1",
         "05 06 01 06 05 01", 1018, 1029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        Step(21);
        Step(22);
        if (c.lastMover) Stone(0, 0, 0, c.lastMover);
        const size_t before = Game()->Pictures().size();
        if (c.step == 20) Stone(c.result, 0, 0, c.mover);
        else Step(23, "\"loser\": " + std::to_string(c.loser) + ", \"first\": 5, \"second\": 6");
        const std::vector<MiniGamePicture> all = Game()->Pictures();
        std::string banners;
        for (size_t i = all.size() - 2; i < all.size(); ++i)
            banners += (banners.empty() ? "" : " ") + std::to_string(all[i].objectId) + "@" + std::to_string(all[i].x) +
                       "," + std::to_string(all[i].y);
        EXPECT_EQ(all.size(), before + (c.step == 20 ? 4 : 2) - (c.step == 20 && before ? 1 : 0));
        EXPECT_EQ(banners, c.banners);
        EXPECT_EQ(TextOf(1020), c.status);
        EXPECT_NE(Control(1071), nullptr) << "the result window";
        EXPECT_FALSE(Enabled(1013));
        EXPECT_FALSE(Stones().running());
        EXPECT_EQ(Displays(), c.displays);
        EXPECT_EQ(IconOf(1018), c.turnOne);
        EXPECT_EQ(IconOf(1019), c.turnTwo);
        f.ForgetRequests();
        Click(100, 100);
        EXPECT_EQ(Sent(), std::vector<std::string>{}) << "no clicks after the end";
        Step(4);
    }
}

// The framework around a real game: the window where the layout keeps it (or 300 pixels left of
// the screen's right edge), the board hosting the game through the script reference, leaving
// clearing the pictures, the end deleting game, window and pictures and leaving the reference
// naming nothing.
TEST_F(StoneGame, TheGameItsWindowAndItsReferenceFromStartToEnd) {
    ASSERT_TRUE(f.Run("Wnd_MINIGAME_X = 30 Wnd_MINIGAME_Y = 20"));
    Start(1);
    CWndManagerEx& wnd = f.ui().Wnd();
    CWndBase* window = wnd.GetWnd(Game()->windowHandle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->left, 30);
    EXPECT_EQ(window->top, 20);
    const WndHandle gameWindow = Game()->windowHandle;
    auto* board = dynamic_cast<CWndCustom*>(Control(1010));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(f.Run("REF = game.getminigame() window.seticustom(" + std::to_string(board->handle) + ", REF)"));
    EXPECT_EQ(board->content, static_cast<IWndCustom*>(Game()));
    const uint32_t ref = uint32_t(f.Number("REF"));
    ASSERT_NE(ref, 0u);

    Step(21);
    Step(22);
    // A press on the board through the window manager reaches the game.
    f.ui().Mouse(board->left + 3 * 16 + 2, board->top + 2 * 16 + 2);
    f.ui().Press();
    f.ui().Tick();
    f.ui().Release();
    f.ui().Tick();
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"column": 3, "command": "place stone", "row": 2, "sub_command": 20})"});
    Stone(0, 48, 32, 1);
    EXPECT_EQ(Pictures(), "64101@57,41 64111@57,41");

    ASSERT_TRUE(f.Run("game.leave()"));
    EXPECT_EQ(Pictures(), "") << "leaving clears the pictures at once";
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"command": "leave", "sub_command": 2})"});
    ASSERT_NE(Game(), nullptr) << "the game lives until the server ends it";

    Step(4);
    EXPECT_EQ(Game(), nullptr);
    EXPECT_EQ(wnd.GetWnd(gameWindow), nullptr);
    EXPECT_EQ(GetScriptRefs().ResolveAny(ref, ScriptRefKind::MiniGame), nullptr);
    EXPECT_EQ(f.Number("game.getminigame()"), 0);
    ASSERT_TRUE(f.Run("window.seticustom(1, REF)")) << "a stale reference names nothing";

    // A saved position of -1 puts the next game's window at (screen width - 300, 100).
    ASSERT_TRUE(f.Run("Wnd_MINIGAME_X = -1 Wnd_MINIGAME_Y = 20"));
    Start(1);
    window = wnd.GetWnd(Game()->windowHandle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->left, 1024 - 300);
    EXPECT_EQ(window->top, 100);
}

}  // namespace stone_game_test
