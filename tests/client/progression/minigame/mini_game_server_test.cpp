// Whole games against the local game server's scripted referee: the town's other player offers
// a game, the client accepts it and plays it to the end through the games' own clicks and rows;
// the server's log holds no violation of a request's layout or of the game's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/progression/minigame/card_game.h"
#include "client/progression/minigame/flipping_stones.h"
#include "client/progression/minigame/number_grid.h"
#include "client/progression/minigame/stone_game.h"
#include "client/progression/stage/progression_records.h"
#include "client/stage/minigame/minigame_area.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace mini_game_server_test {

using mini_game_fixture::kLeftPress;

std::string Kinds() {
    return "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n" +
           mini_game_fixture::TableGameObjects();
}

class GamesAgainstTheReferee : public stage_test::WorldEntryTest {
protected:
    GamesAgainstTheReferee() : WorldEntryTest(kinds_.c_str(), true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterProgressionStageRecords();
        ResetMiniGameKinds();
        ASSERT_TRUE(InitWindowLua(&wnd));
        RegisterGameLibraries();
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = "<root>" + mini_game_fixture::TableGameWindows() + "<color id=\"1\" normal=\"255,255,255,255\"/></root>";
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource("setting\\minigame.xml", false));
        ASSERT_TRUE(server_.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
        proc_ = ConnectStage(server_.game());
        ASSERT_NE(proc_, nullptr);
        ASSERT_TRUE(TickUntil([&] { return proc_->waitingStep == -1 && proc_->IsEntered() && proc_->OwnCharacter(); }));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        RegisterProgressionRecords(nullptr);
        DestroyWindowLua();
    }
    bool Say(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
    bool Lua(const std::string& code) { return GetLuaObj()->RunBuffer(code.data(), code.size(), "test"); }
    CMiniGame* Game() { return static_cast<ProgressionRecords&>(proc_->progression()).miniGame.get(); }
    // Offered by the town's other player with a chat command and accepted.
    void Accept(const char* command, int kind) {
        ASSERT_TRUE(Say(command));
        ASSERT_TRUE(TickUntil([&] { return proc_->MiniGame().OfferId() != 0 && proc_->MiniGame().Kind() == kind; }));
        proc_->MiniGame().SendJoinMiniGame(1);
        ASSERT_TRUE(TickUntil([&] { return Game() != nullptr; }));
        ASSERT_EQ(Game()->gameKind(), kind);
    }
    int Count(int32_t objectId) {
        const std::vector<MiniGamePicture> all = Game()->Pictures();
        return int(std::count_if(all.begin(), all.end(), [&](const MiniGamePicture& p) { return p.objectId == objectId; }));
    }
    std::string TextOf(int defId) {
        auto* s = dynamic_cast<CWndStatic*>(maps::ChildOf(&wnd, wnd.GetWnd(Game()->windowHandle), defId));
        return s ? s->ShownText() : "(none)";
    }

    static inline const std::string kinds_ = Kinds();
    stage_test::GameServerProcess server_;
    CStageProc* proc_ = nullptr;
};

// Five stones along the top row against the referee's answers along the bottom one: the fifth
// wins; the board, banners, result window, counters and the stopped game show it.
TEST_F(GamesAgainstTheReferee, AStoneGameWonInFiveMoves) {
    ASSERT_NO_FATAL_FAILURE(Accept("game", 1));
    auto& stones = *static_cast<CMiniGame01*>(Game());
    ASSERT_TRUE(TickUntil([&] { return stones.running(); }));
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        stones.OnMouse(stones.windowHandle, column * 16 + 5, 7, 0, kLeftPress);
        EXPECT_FALSE(stones.CellFree(column, 0)) << "taken at once";
        // The referee answers on the bottom row.
        if (column < 4) ASSERT_TRUE(TickUntil([&] { return !stones.CellFree(column, 14); }));
        else ASSERT_TRUE(TickUntil([&] { return !stones.running(); }));
    }
    EXPECT_EQ(stones.lastMover(), 1);
    EXPECT_EQ(Count(64101), 5);
    EXPECT_EQ(Count(64102), 4);
    EXPECT_EQ(Count(64111), 1);
    EXPECT_EQ(Count(64105), 1) << "the win banner";
    EXPECT_EQ(Count(64108), 1);
    EXPECT_NE(maps::ChildOf(&wnd, wnd.GetWnd(stones.windowHandle), 1071), nullptr);
    EXPECT_EQ(TextOf(1021), "01");
    EXPECT_EQ(TextOf(1022), "00");
    EXPECT_EQ(TextOf(1025), "01");
    proc_->MiniGame().SendLeaveGame();
    ASSERT_TRUE(TickUntil([&] { return Game() == nullptr; }));
    EXPECT_EQ(server_.Violations(), "");
    EXPECT_EQ(server_.Lines("bad"), "");
}

// The resignation: the loss pair shows for this client.
TEST_F(GamesAgainstTheReferee, AResignedStoneGameShowsTheLoss) {
    ASSERT_NO_FATAL_FAILURE(Accept("game", 1));
    auto& stones = *static_cast<CMiniGame01*>(Game());
    ASSERT_TRUE(TickUntil([&] { return stones.running(); }));
    ASSERT_TRUE(Lua("game.giveup01()"));
    ASSERT_TRUE(TickUntil([&] { return !stones.running(); }));
    EXPECT_EQ(Count(64106), 1);
    EXPECT_EQ(Count(64109), 1);
    EXPECT_EQ(server_.Violations(), "");
}

// A number grid arranged at random, sent and called to the end: every called number of the own
// grid carries one mark, and the game is over.
TEST_F(GamesAgainstTheReferee, ANumberGridCalledToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Accept("game 2", 2));
    auto& grid = *static_cast<CMiniGame02*>(Game());
    ASSERT_TRUE(TickUntil([&] { return grid.state() == CMiniGame02::kArranging; }));
    ASSERT_TRUE(Lua("game.autoselectnum() game.sendstart()"));
    ASSERT_TRUE(TickUntil([&] { return grid.state() == CMiniGame02::kPlaying && grid.caller() == grid.ownId; }));
    int calls = 0;
    while (grid.state() == CMiniGame02::kPlaying && calls < 25) {
        ASSERT_TRUE(TickUntil([&] { return grid.state() != CMiniGame02::kPlaying || grid.caller() == grid.ownId; }));
        if (grid.state() != CMiniGame02::kPlaying) break;
        int cell = 0;
        while (cell < 25 && grid.Called(grid.grid()[size_t(cell)])) ++cell;
        ASSERT_LT(cell, 25);
        const int marks = Count(64242);
        grid.OnMouse(grid.windowHandle, cell % 5 * 38 + 1, cell / 5 * 38 + 1, 0, kLeftPress);
        ++calls;
        // The server marks this call and answers with its own.
        ASSERT_TRUE(TickUntil([&] { return grid.state() != CMiniGame02::kPlaying || Count(64242) == marks + 2; }));
    }
    EXPECT_EQ(grid.state(), CMiniGame02::kOver);
    int called = 0;
    for (int n = 1; n <= 25; ++n) called += grid.Called(n) ? 1 : 0;
    EXPECT_EQ(Count(64242), called);
    EXPECT_GE(called, 5);
    EXPECT_EQ(server_.Violations(), "");
    EXPECT_EQ(server_.Lines("bad"), "");
}

// A flipping-stones game played to its end: on each of its turns the client takes the first cell
// that encloses something (or passes when the server says it has no move) and answers the
// server's move checks; at the end neither colour has a move, and every stone has one picture of
// its colour. The server checks every move and every answer.
TEST_F(GamesAgainstTheReferee, AFlippingStonesGameToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Accept("game 4", 4));
    auto& flips = *static_cast<CMiniGame04*>(Game());
    ASSERT_TRUE(TickUntil([&] { return flips.state() == CMiniGame04::kPlaying; }));
    // The pass button, which the server enables when this client has no move.
    auto passOffered = [&] {
        CWndBase* pass = maps::ChildOf(&wnd, wnd.GetWnd(flips.windowHandle), 8016);
        return pass && pass->enabled;
    };
    auto hasMove = [&] {
        for (int cell = 0; cell < kFlipCells; ++cell)
            if (flips.board()[size_t(cell)] == 0 && CountFlips(flips.board(), cell / kFlipSide, cell % kFlipSide, 1) > 0)
                return true;
        return false;
    };
    int passes = 0;
    int turns = 0;
    while (flips.state() == CMiniGame04::kPlaying && turns < 64) {
        ASSERT_TRUE(TickUntil([&] { return flips.state() != CMiniGame04::kPlaying || flips.turn() == 1; }));
        if (flips.state() != CMiniGame04::kPlaying) break;
        const FlipBoard before = flips.board();
        ++turns;
        if (!hasMove()) {
            EXPECT_TRUE(passOffered());
            ++passes;
            ASSERT_TRUE(Lua("game.game04pass()"));
        } else {
            int cell = 0;
            while (cell < kFlipCells &&
                   (before[size_t(cell)] != 0 || CountFlips(before, cell / kFlipSide, cell % kFlipSide, 1) == 0))
                ++cell;
            ASSERT_LT(cell, kFlipCells) << "the server gave the turn to a colour without a move";
            flips.OnMouse(flips.windowHandle, cell / kFlipSide * kFlipCellPixels + 3,
                          cell % kFlipSide * kFlipCellPixels + 3, 0, kLeftPress);
        }
        // The answer changes the board (this move, or the other player's after a pass).
        ASSERT_TRUE(TickUntil([&] {
            return flips.state() != CMiniGame04::kPlaying || (flips.board() != before && flips.turn() == 1);
        }));
    }
    EXPECT_EQ(flips.state(), CMiniGame04::kOver);
    int stones[3] = {};
    for (int cell = 0; cell < kFlipCells; ++cell) {
        const int32_t colour = flips.board()[size_t(cell)];
        ASSERT_TRUE(colour >= 0 && colour <= 2);
        ++stones[colour];
        if (colour == 0)
            for (int c : {1, 2}) EXPECT_EQ(CountFlips(flips.board(), cell / kFlipSide, cell % kFlipSide, c), 0) << cell;
        else
            EXPECT_NE(flips.PictureOn(cell), 0u) << cell;
    }
    EXPECT_EQ(Count(64246), stones[1]);
    EXPECT_EQ(Count(64247), stones[2]);
    EXPECT_GT(stones[1] + stones[2], 20) << turns << " turns, " << passes << " passes";
    EXPECT_EQ(Count(64236) + Count(64238) + Count(64240), 1) << "one result banner";
    EXPECT_EQ(server_.Violations(), "");
    EXPECT_EQ(server_.Lines("bad"), "");
}

// The surrender ends the game early as this client's loss.
TEST_F(GamesAgainstTheReferee, AFlippingStonesSurrender) {
    ASSERT_NO_FATAL_FAILURE(Accept("game 4", 4));
    auto& flips = *static_cast<CMiniGame04*>(Game());
    ASSERT_TRUE(TickUntil([&] { return flips.state() == CMiniGame04::kPlaying; }));
    ASSERT_TRUE(Lua("game.game04surrender()"));
    ASSERT_TRUE(TickUntil([&] { return flips.state() == CMiniGame04::kOver; }));
    EXPECT_EQ(Count(64238), 1);
    EXPECT_EQ(server_.Violations(), "");
}

// A card round for two played to its end through the window rows: the client leads with the
// opening card, then plays the first single that beats the table or passes; the server checks
// every play, and the deal's results balance.
TEST_F(GamesAgainstTheReferee, ACardRoundToTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Accept("game 3", 3));
    auto& cards = *static_cast<CMiniGame03*>(Game());
    ASSERT_TRUE(TickUntil([&] { return cards.inDeal(); }));
    ASSERT_EQ(cards.playerCount(), 2);
    auto over = [&] { return Count(64108) + Count(64109) > 0; };
    auto window = [&](int position) { return maps::ChildOf(&wnd, wnd.GetWnd(cards.windowHandle), 9021 + position); };
    bool first = true;
    int turns = 0;
    while (!over() && turns < 40) {
        ASSERT_TRUE(TickUntil([&] { return over() || cards.turnValue() % 2 == 0; }));
        if (over()) break;
        ++turns;
        const PlayingCard onTable = cards.tableCards()[0];
        const uint32_t otherShown = cards.PlayedAt(1)[0];
        int pick = -1;
        for (int p = 0; p < kHandCards && pick < 0; ++p) {
            if (!window(p)) continue;
            const PlayingCard card = cards.hand()[size_t(p)];
            std::array<PlayingCard, 5> a{}, t{};
            a[0] = card;
            t[0] = onTable;
            if (first ? card.value() == kOpeningCard : cards.tableType() == kNoHand || BeatsTable(kSingle, a, t)) pick = p;
        }
        first = false;
        if (pick >= 0) {
            ASSERT_TRUE(Lua("game.selectcard03(0, " + std::to_string(pick) + ")"));
            CWndBase* play = maps::ChildOf(&wnd, wnd.GetWnd(cards.windowHandle), 9013);
            ASSERT_TRUE(play && play->enabled) << "a single onto a single or a free lead";
            ASSERT_TRUE(Lua("game.selectok03()"));
        } else {
            ASSERT_TRUE(Lua("game.pass03()"));
        }
        // Answered: the other player's place shows what he did next.
        ASSERT_TRUE(TickUntil([&] { return over() || cards.PlayedAt(1)[0] != otherShown; }));
    }
    ASSERT_TRUE(over());
    ASSERT_TRUE(TickUntil([&] { return !cards.inDeal(); })) << "the deal's results";
    EXPECT_EQ(cards.scores()[0].total + cards.scores()[1].total, 200000);
    EXPECT_NE(cards.scores()[0].total, 100000);
    EXPECT_EQ(server_.Violations(), "") << server_.Lines("mini game");
    EXPECT_EQ(server_.Lines("bad"), "");
}

}  // namespace mini_game_server_test
