// The local server's samples of message 31 for the stone game and the number grid, each cut
// short at every length, dispatched into a running game of its kind: a cut message changes
// nothing the game shows (its pictures, board or grid, status and state); the whole one is then
// applied.
#include <gtest/gtest.h>

#include <string>

#include "client/progression/minigame/number_grid.h"
#include "client/progression/minigame/stone_game.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace mini_game_prefix_test {

using namespace mini_game_fixture;

class GameStepPrefixes : public TableGames {
protected:
    std::string Snapshot() {
        std::string out = Pictures() + " | " + TextOf(1020) + TextOf(1114) + " | ";
        if (auto* stones = dynamic_cast<CMiniGame01*>(Game())) {
            out += std::to_string(stones->running()) + " " + std::to_string(stones->lastMover()) + " ";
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
        if (name.rfind("31", 0) != 0 || (name.size() > 2 && name[2] != '.' && name[2] != '-') || sample.size() < 4) continue;
        const int step = sample[2] | sample[3] << 8;
        const int kind = step >= 20 && step <= 23 ? 1 : step >= 31 && step <= 34 ? 2 : 0;
        if (!kind) continue;
        SCOPED_TRACE(name);
        Start(kind);
        // A game under way: the stone game running, the number grid arranged and called.
        if (kind == 1) {
            Step(22);
            Step(20, R"("result": 0, "x": 32, "y": 32, "mover": 2, "first": 1, "second": 2, "third": 3)");
        } else {
            Step(31);
            for (int cell = 0; cell < 25; ++cell)
                Game()->OnMouse(Game()->windowHandle, cell % 5 * 38, cell / 5 * 38, 0, kLeftPress);
            Step(32, R"("caller": 1002)");
        }
        const std::string before = Snapshot();
        for (size_t length = 0; length < sample.size(); ++length) {
            f.Receive(std::vector<uint8_t>(sample.begin(), sample.begin() + std::ptrdiff_t(length)));
            ASSERT_NE(Game(), nullptr) << length << " bytes";
            ASSERT_EQ(Snapshot(), before) << length << " bytes";
        }
        f.Receive(sample);
        ASSERT_NE(Game(), nullptr);
        ++swept;
        Step(4);
    }
    EXPECT_GE(swept, 8) << "samples of steps 20 to 23 and 31 to 34";
}

}  // namespace mini_game_prefix_test
