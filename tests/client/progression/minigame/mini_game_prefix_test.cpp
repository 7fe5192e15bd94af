// The local server's samples of message 31 for the four table games, each cut short at every
// length, dispatched into a running game of its kind: a cut message changes nothing the game
// shows (its pictures, board, grid or table, status and state); the whole one is then applied.
#include <gtest/gtest.h>

#include <string>

#include "client/progression/minigame/card_game.h"
#include "client/progression/minigame/flipping_stones.h"
#include "client/progression/minigame/number_grid.h"
#include "client/progression/minigame/stone_game.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace mini_game_prefix_test {

using namespace mini_game_fixture;

class GameStepPrefixes : public TableGames {
protected:
    // Flattens the running game into one string, so that a single comparison covers all of it.
    // Values that no picture or text shows, such as whose turn it is, are added through the casts,
    // of which only the one for the running kind succeeds.
    std::string Snapshot() {
        // One status text for each of the four games. TextOf gives an empty text for a control the
        // current window lacks, so all four can be read whatever the kind.
        std::string out = Pictures() + " | " + TextOf(1020) + TextOf(1114) + TextOf(9020) + TextOf(8010) + " | ";
        if (auto* cards = dynamic_cast<CMiniGame03*>(Game())) {
            out += std::to_string(cards->inDeal()) + std::to_string(cards->started()) + std::to_string(cards->freeLead()) +
                   " " + std::to_string(cards->turnValue()) + " " + std::to_string(cards->tableType()) + " " +
                   std::to_string(cards->playerCount()) + " ";
            for (const PlayingCard& c : cards->hand()) out += std::to_string(c.value()) + ",";
            for (const PlayingCard& c : cards->tableCards()) out += std::to_string(c.value()) + ",";
            for (int p = 1; p <= 3; ++p) out += std::to_string(cards->OpponentCards(p)) + ",";
            for (const auto& r : cards->scores()) out += std::to_string(r.total) + "/" + std::to_string(r.lastChange) + ",";
        }
        if (auto* flips = dynamic_cast<CMiniGame04*>(Game())) {
            out += std::to_string(flips->state()) + " " + std::to_string(flips->turn()) + " " +
                   std::to_string(flips->testColour()) + " ";
            for (int32_t v : flips->board()) out += std::to_string(v);
            for (int32_t v : flips->scratch()) out += std::to_string(v);
        }
        if (auto* stones = dynamic_cast<CMiniGame01*>(Game())) {
            out += std::to_string(stones->running()) + " " + std::to_string(stones->lastMover()) + " ";
            // CellFree takes the column first, so the board is written row by row.
            for (int r = 0; r < kStoneBoardSide; ++r)
                for (int c = 0; c < kStoneBoardSide; ++c) out += stones->CellFree(c, r) ? "." : "x";
        }
        if (auto* grid = dynamic_cast<CMiniGame02*>(Game())) {
            out += std::to_string(grid->state()) + " " + std::to_string(grid->lastCalled()) + " " +
                   std::to_string(grid->caller());
            for (int n = 1; n <= 25; ++n) out += grid->Called(n) ? "c" : ".";
        }
        return out;
    }
};

TEST_F(GameStepPrefixes, CutGameStepsChangeNothing) {
    int swept = 0;
    for (const auto& [name, sample] : stage_test::ServerSamples()) {
        // Accepts "31" alone or followed by a dot or a dash, which keeps out longer numbers such
        // as "310". Four bytes are needed because the step is read from bytes 2 and 3.
        if (name.rfind("31", 0) != 0 || (name.size() > 2 && name[2] != '.' && name[2] != '-') || sample.size() < 4) continue;
        // The step is stored low byte first: bytes 20 and 0 give step 20.
        const int step = sample[2] | sample[3] << 8;
        const int kind = step >= 20 && step <= 23   ? 1
                         : step >= 31 && step <= 34 ? 2
                         : step == 2 || (step >= 25 && step <= 28) ? 3
                         : step >= 35 && step <= 38 ? 4
                                                    : 0;
        // Other steps are skipped, among them 3 and 4, which the test sends itself around each
        // sample.
        if (!kind) continue;
        SCOPED_TRACE(name);
        // Each sample gets a newly started game, because the whole sample applied at the end of a
        // pass may change the state.
        Start(kind);
        // A game under way: the stone game running, the number grid arranged and called.
        if (kind == 1) {
            Step(22);
            Step(20, R"("result": 0, "x": 32, "y": 32, "mover": 2, "first": 1, "second": 2, "third": 3)");
        } else if (kind == 3) {
            // Three players as the samples have them, dealt, with a play on the table.
            Step(3, R"("own_id": 1001, "kind": 3, "players": [{"id": 1001, "name": "Aster"}, {"id": 1002, "name": "Wren"},)"
                    R"( {"id": 1003, "name": "Rook"}])");
            Step(25, R"("totals": [100000, 100000, 100000])");
            Step(26, R"("turn": 1, "cards": [41, 0, 13, 26, 39, 5, 18, 31, 44, 7, 20, 33, 46])");
            // One card on the table, the other four places filled with -1. Card 14 is not among
            // the thirteen dealt in the step before.
            Step(27, R"("game_over": 0, "new_trick": 1, "turn": 0, "type": 1, "cards": [14, -1, -1, -1, -1])");
        } else if (kind == 4) {
            Step(35, R"("turn": 1)");
            Step(36, R"("next": 2, "column": 2, "row": 4, "no_move": 0, "nothing_placed": 0)");
        } else {
            Step(31);
            // Clicks every cell once, row by row: cell 7 is at x 2 * 38 = 76 and y 1 * 38 = 38.
            for (int cell = 0; cell < 25; ++cell)
                Game()->OnMouse(Game()->windowHandle, cell % 5 * 38, cell / 5 * 38, 0, kLeftPress);
            Step(32, R"("caller": 1002)");
        }
        // Taken once, after the preparation, and compared after every cut, so a change is caught
        // at the first length that causes it.
        const std::string before = Snapshot();
        // Runs from the empty message to one byte short of the whole; the length in the failure
        // text tells which cut got through.
        for (size_t length = 0; length < sample.size(); ++length) {
            f.Receive(std::vector<uint8_t>(sample.begin(), sample.begin() + std::ptrdiff_t(length)));
            ASSERT_NE(Game(), nullptr) << length << " bytes";
            ASSERT_EQ(Snapshot(), before) << length << " bytes";
        }
        // For the whole message only the game's survival is checked, not what it changed.
        f.Receive(sample);
        ASSERT_NE(Game(), nullptr);
        ++swept;
        Step(4);
    }
    // Guards against a sweep that passes because the filter matched nothing. The listed steps
    // number 17, so 22 also requires several samples for some of them.
    EXPECT_GE(swept, 22) << "samples of steps 20 to 23, 31 to 34, 2, 25 to 28 and 35 to 38";
}

}  // namespace mini_game_prefix_test
