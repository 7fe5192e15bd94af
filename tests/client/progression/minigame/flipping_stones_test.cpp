// The flipping-stones game (kind 4): the flip count against positions written out here, and the
// game through the stage proc's message 31 and its window: clicks that send only enclosing moves,
// the server's moves with their flips and pictures, passes, the move checks on the scratch board
// and the end.
#include <gtest/gtest.h>

#include "client/progression/minigame/flipping_stones.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace flipping_stones_test {

using namespace mini_game_fixture;

// A board from eight rows (top first), each eight cells from column 0: '.' empty, 'x' colour 1,
// 'o' colour 2.
FlipBoard BoardOf(const std::array<const char*, 8>& rows) {
    FlipBoard board{};
    for (int r = 0; r < kFlipSide; ++r)
        for (int c = 0; c < kFlipSide; ++c) {
            const char k = rows[size_t(r)][c];
            board[size_t(c * kFlipSide + r)] = k == 'x' ? 1 : k == 'o' ? 2 : 0;
        }
    return board;
}

// Directions in FlipRuns' order: up-left, up, up-right, left, right, down-left, down, down-right.
TEST(FlipCount, RunsPerDirection) {
    struct Case {
        const char* what;
        std::array<const char*, 8> rows;
        int column, row, colour;
        std::array<int, 8> runs;
    };
    const std::array<const char*, 8> start = {"........", "........", "........", "...xo...",
                                              "...ox...", "........", "........", "........"};
    const std::array<const char*, 8> star = {"x..x..x.", ".o.o.o..", "..ooo...", ".xo.oox.",
                                             "..ooo...", ".x.o.x..", "...x....", "........"};
    const Case cases[] = {
        {"the start: one stone to the right", start, 2, 4, 1, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"the start: one stone below", start, 4, 2, 1, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"the start: nothing next to the other colour", start, 0, 0, 1, {}},
        {"all eight directions", star, 3, 3, 1, {2, 2, 2, 1, 2, 1, 2, 1}},
        {"the other colour encloses nothing there", star, 3, 3, 2, {}},
        {"a corner: three directions at most",
         {".oox....", "oo......", "x.o.....", "...x....", "........", "........", "........", "........"},
         0, 0, 1, {0, 0, 0, 0, 2, 0, 1, 2}},
        {"a run to the edge counts nothing",
         {".ooooooo", "o.......", "o.......", "o.......", "o.......", "o.......", "o.......", "o......."}, 0, 0, 1, {}},
        {"a run stopped by an empty cell counts nothing",
         {".oo.x...", "........", "........", "........", "........", "........", "........", "........"}, 0, 0, 1, {}},
        {"the far corner, up and left",
         {"x.......", ".o......", "..o.....", "...o....", "....o...", ".....o..", "......o.", "......ox"}, 7, 7, 1,
         {6, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlipBoard board = BoardOf(c.rows);
        EXPECT_EQ(FlipRuns(board, c.column, c.row, c.colour), c.runs);
        int total = 0;
        for (int n : c.runs) total += n;
        EXPECT_EQ(CountFlips(board, c.column, c.row, c.colour), total);
    }
    for (auto [column, row] : {std::pair{-1, 0}, {8, 3}, {2, 8}, {0, -1}})
        EXPECT_EQ(CountFlips(BoardOf(start), column, row, 1), 0) << column << "," << row;
}

TEST(FlipCount, ApplyTurnsEveryEnclosedStone) {
    FlipBoard board = BoardOf({"x..x..x.", ".o.o.o..", "..ooo...", ".xo.oox.", "..ooo...", ".x.o.x..", "...x....", "........"});
    const std::vector<int> turned = ApplyFlips(board, 3, 3, 1);
    EXPECT_EQ(turned.size(), 13u);
    FlipBoard expected =
        BoardOf({"x..x..x.", ".x.x.x..", "..xxx...", ".xx.xxx.", "..xxx...", ".x.x.x..", "...x....", "........"});
    EXPECT_EQ(board, expected) << "the placed cell itself is left to the caller";
}

class FlippingStones : public TableGames {
protected:
    CMiniGame04& Flips() { return *static_cast<CMiniGame04*>(Game()); }
    // A started game as its window's script opens it (game.initgame04), then play begins.
    void Begin(int turn = 1, bool ownSecond = false) {
        Start(4, ownSecond);
        Flips().InitGame();
        Step(35, "\"turn\": " + std::to_string(turn));
        f.ForgetRequests();
    }
    void Click(int column, int row, uint32_t code = kLeftPress) {
        Flips().OnMouse(Flips().windowHandle, column * kFlipCellPixels + 13, row * kFlipCellPixels + 26, 0, code);
    }
    void Move(int next, int column, int row, int noMove = 0, int nothingPlaced = 0) {
        Step(36, "\"next\": " + std::to_string(next) + ", \"column\": " + std::to_string(column) + ", \"row\": " +
                     std::to_string(row) + ", \"no_move\": " + std::to_string(noMove) +
                     ", \"nothing_placed\": " + std::to_string(nothingPlaced));
    }
    void Check(int mode, int colour, int column = 0, int row = 0) {
        Step(37, "\"mode\": " + std::to_string(mode) + ", \"colour\": " + std::to_string(colour) + ", \"column\": " +
                     std::to_string(column) + ", \"row\": " + std::to_string(row));
    }
    // The board as eight rows of 'x', 'o' and '.'.
    std::string Rows(const FlipBoard& board) {
        std::string out;
        for (int r = 0; r < kFlipSide; ++r) {
            for (int c = 0; c < kFlipSide; ++c) {
                const int32_t v = board[size_t(c * kFlipSide + r)];
                out += v == 1 ? 'x' : v == 2 ? 'o' : '.';
            }
            out += r < kFlipSide - 1 ? "/" : "";
        }
        return out;
    }
    // Every stone has exactly one picture of its colour at its cell, and there is no other
    // stone picture.
    void ExpectPicturesInStep() {
        int stones = 0, pictures = 0;
        for (int cell = 0; cell < kFlipCells; ++cell) {
            const int32_t v = Flips().board()[size_t(cell)];
            if (v == 0) continue;
            ++stones;
            const int x = cell / kFlipSide * kFlipCellPixels + 14, y = cell % kFlipSide * kFlipCellPixels + 14;
            int here = 0;
            for (const MiniGamePicture& p : Game()->Pictures())
                if (p.x == x && p.y == y) here += p.objectId == (v == 1 ? 64246 : 64247) ? 1 : 100;
            EXPECT_EQ(here, 1) << "cell " << cell;
        }
        for (const MiniGamePicture& p : Game()->Pictures()) pictures += p.objectId == 64246 || p.objectId == 64247;
        EXPECT_EQ(pictures, stones);
    }
};

TEST_F(FlippingStones, PlayBeginsWithTheFourStones) {
    Begin(1);
    EXPECT_EQ(Flips().state(), CMiniGame04::kPlaying);
    EXPECT_EQ(Rows(Flips().board()), "......../......../......../...xo.../...ox.../......../......../........");
    EXPECT_EQ(Game()->Pictures().size(), 4u);
    ExpectPicturesInStep();
    EXPECT_EQ(TextOf(8002), "Aster");
    EXPECT_EQ(TextOf(8003), "Wren");
    EXPECT_EQ(TextOf(8010), "T1013");
    EXPECT_TRUE(Enabled(8017));
    EXPECT_EQ(IconOf(8013), 8004);
    // The other player begins.
    Step(4);
    ASSERT_EQ(Game(), nullptr);
    Begin(2);
    EXPECT_EQ(TextOf(8010), "T1003");
    EXPECT_FALSE(Enabled(8017));
    EXPECT_EQ(IconOf(8014), 8005);
}

// Clicks: only a left press on this client's turn while playing, on an empty cell of the board
// that encloses something, sends the move; the board waits for the server.
TEST_F(FlippingStones, OnlyAnEnclosingClickSendsAMove) {
    struct Case {
        const char* what;
        int turn;
        int x, y;
        uint32_t code;
        std::vector<std::string> sent;
    };
    const std::string move24 = R"({"column": 2, "command": "place flip stone", "pass": 0, "row": 4, "sub_command": 32})";
    const Case cases[] = {
        {"an enclosing cell", 1, 2 * 27 + 26, 4 * 27, kLeftPress, {move24}},
        {"an empty cell enclosing nothing", 1, 0, 0, kLeftPress, {}},
        {"a run that ends at an empty cell", 1, 5 * 27, 4 * 27, kLeftPress, {}},
        {"an occupied cell", 1, 3 * 27, 3 * 27, kLeftPress, {}},
        {"x 216 is column 8", 1, 216, 4 * 27, kLeftPress, {}},
        {"y -27 is row -1", 1, 2 * 27, -27, kLeftPress, {}},
        {"the other player's turn", 2, 2 * 27 + 1, 4 * 27 + 1, kLeftPress, {}},
        {"a turn of nobody", 5, 2 * 27 + 1, 4 * 27 + 1, kLeftPress, {}},
        {"a held button", 1, 2 * 27 + 1, 4 * 27 + 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(c.turn);
        Flips().OnMouse(Flips().windowHandle, c.x, c.y, 0, c.code);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Enabled(8017), c.sent.empty() && c.turn == 1) << "the turn button goes with the move";
        EXPECT_EQ(Rows(Flips().board()), "......../......../......../...xo.../...ox.../......../......../........");
        Step(4);
        ASSERT_EQ(Game(), nullptr);
    }
    // Before play begins nothing is sent.
    Start(4);
    f.ForgetRequests();
    Click(2, 4);
    EXPECT_TRUE(Sent().empty());
}

// The server's moves: the stone, its flips with their pictures; a pass changes only the turn and
// the status; a place off the board places nothing but the turn still changes.
TEST_F(FlippingStones, MovesFlipAndPassesOnlyChangeTheTurn) {
    Begin(1);
    Move(2, 2, 4);
    EXPECT_EQ(Rows(Flips().board()), "......../......../......../...xo.../..xxx.../......../......../........");
    ExpectPicturesInStep();
    EXPECT_EQ(Flips().turn(), 2);
    EXPECT_EQ(TextOf(8010), "T1003");
    EXPECT_EQ(IconOf(8013), 8002);
    EXPECT_EQ(IconOf(8014), 8005);
    Move(1, 2, 5);  // colour 2 at (2, 5) turns (3, 4)
    EXPECT_EQ(Rows(Flips().board()), "......../......../......../...xo.../..xox.../..o...../......../........");
    ExpectPicturesInStep();
    EXPECT_EQ(TextOf(8010), "T1013");
    EXPECT_TRUE(Enabled(8017));
    EXPECT_FALSE(Enabled(8016));
    const std::string before = Rows(Flips().board());
    const std::string pictures = Pictures();
    // A pass reported for player 1: only the turn and the status change.
    Move(2, 6, 6, 0, 1);
    EXPECT_EQ(Rows(Flips().board()), before);
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_EQ(Flips().turn(), 2);
    EXPECT_EQ(TextOf(8010), "T1003");
    // The other player's move leaves this client without a move: the pass button and its text.
    Move(1, 0, 0, 1, 1);
    EXPECT_EQ(TextOf(8010), "T1017");
    EXPECT_TRUE(Enabled(8016));
    f.ForgetRequests();
    Flips().Press(MiniGamePress::Pass, 0, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"column": 0, "command": "place flip stone", "pass": 1, "row": 0, "sub_command": 32})"});
    EXPECT_FALSE(Enabled(8016));
    // Places off the board place and flip nothing; the turn still changes.
    for (auto [column, row] : {std::pair{8, 3}, {3, -1}, {99, 99}, {-2147483647 - 1, 0}}) {
        SCOPED_TRACE(testing::Message() << column << "," << row);
        const int32_t turn = Flips().turn();
        Move(3 - turn, column, row);
        EXPECT_EQ(Rows(Flips().board()), before);
        EXPECT_EQ(Flips().turn(), 3 - turn);
        ExpectPicturesInStep();
    }
}

// Move checks: mode 1 simulates the move of the player to move on a copy of the board; other
// modes test that copy as it stands; the answer tells whether the tested colour has a move.
TEST_F(FlippingStones, MoveChecksTestTheSimulatedPosition) {
    Begin(1);
    Move(1, 5, 3);  // colour 1 turns (4, 3); colour 1 still to move
    ASSERT_EQ(Rows(Flips().board()), "......../......../......../...xxx../...ox.../......../......../........");
    f.ForgetRequests();
    const std::string answer = R"({"command": "move check answer", "mode": %d, "no_move": %d, "repeat": %d, "sub_command": 33})";
    auto expect = [&](int mode, int noMove, int repeat) {
        char line[160];
        std::snprintf(line, sizeof line, answer.c_str(), mode, noMove, repeat);
        EXPECT_EQ(Sent(), std::vector<std::string>{line});
    };
    // Colour 1 at (2, 4) would take the last stone of colour 2: then colour 2 has no move ...
    Check(1, 2, 2, 4);
    expect(1, 1, 0);
    // ... and neither has colour 1 in that position, though it has one on the live board.
    Check(2, 1);
    expect(2, 1, 1);
    Check(7, 1);
    expect(7, 1, 1);
    EXPECT_EQ(Rows(Flips().board()), "......../......../......../...xxx../...ox.../......../......../........")
        << "the live board is not touched";
    // A mode-1 check at a place off the board copies the live board and simulates nothing.
    for (auto [column, row] : {std::pair{99, 0}, {0, -1}, {8, 8}}) {
        Check(1, 1, column, row);
        expect(1, 0, 0);
        EXPECT_EQ(Flips().scratch(), Flips().board());
    }
    Check(3, 2);
    expect(3, 0, 0);
    EXPECT_EQ(Flips().testColour(), 2);
}

// The end: banners, texts with their two values, displays and the result controls.
TEST_F(FlippingStones, TheEndShowsItsResult) {
    struct Case {
        const char* what;
        int result, early;
        bool ownSecond;
        std::string pictures, status;
        std::vector<std::pair<int, std::string>> displays;
    };
    const Case cases[] = {
        {"a draw", 3, 0, false, "64240@210,50 64241@0,0", "T1016[33:31]", {{8006, "05"}, {8009, "05"}}},
        {"won as player 1", 1, 0, false, "64236@215,40 64237@0,0", "T1014[33:31]", {{8004, "12"}, {8008, "12"}}},
        {"won as player 2", 2, 0, true, "64236@215,40 64237@0,0", "T1014[33:31]", {{8007, "12"}, {8005, "12"}}},
        {"won early", 1, 1, false, "64236@215,40 64237@0,0", "T1008", {{8004, "12"}}},
        {"lost", 2, 0, false, "64238@210,50 64239@0,0", "T1015[33:31]", {{8007, "12"}, {8005, "12"}}},
        {"lost early", 2, 1, false, "64238@210,50 64239@0,0", "T1007", {}},
        {"a result of nobody", 9, 0, false, "64238@210,50 64239@0,0", "T1015[33:31]", {{8004, ""}, {8007, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(4, c.ownSecond);
        Flips().InitGame();
        Step(38, "\"result\": " + std::to_string(c.result) +
                     ", \"value\": 12, \"draw_value\": 5, \"text_first\": 33, \"text_second\": 31, \"ended_early\": " +
                     std::to_string(c.early));
        EXPECT_EQ(Flips().state(), CMiniGame04::kOver);
        EXPECT_EQ(Pictures(), c.pictures);
        EXPECT_EQ(TextOf(8010), c.status);
        for (auto [id, text] : c.displays) EXPECT_EQ(TextOf(id), text) << id;
        EXPECT_TRUE(Shown(8018));
        EXPECT_TRUE(Shown(8019));
        EXPECT_FALSE(Enabled(8016));
        EXPECT_FALSE(Enabled(8017));
        Step(4);
        ASSERT_EQ(Game(), nullptr);
    }
}

// A new game clears board, pictures and controls.
TEST_F(FlippingStones, ANewGameClearsEverything) {
    Begin(1);
    Move(2, 2, 4);
    Flips().Press(MiniGamePress::NewGame, 0, 0);
    EXPECT_EQ(Flips().state(), CMiniGame04::kIdle);
    EXPECT_EQ(Flips().turn(), 0);
    EXPECT_EQ(Flips().board(), FlipBoard{});
    EXPECT_EQ(Pictures(), "");
    EXPECT_EQ(TextOf(8010), "T1001");
    EXPECT_EQ(IconOf(8013), 8002);
    EXPECT_EQ(IconOf(8014), 8003);
    EXPECT_FALSE(Enabled(8016));
    EXPECT_FALSE(Enabled(8017));
    EXPECT_FALSE(Shown(8018));
    // A second start shows four stones, not eight.
    Step(35, "\"turn\": 1");
    Step(35, "\"turn\": 1");
    ExpectPicturesInStep();
}

}  // namespace flipping_stones_test
