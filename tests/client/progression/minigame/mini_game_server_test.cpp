// Whole games against the local game server's scripted referee: the town's other player offers
// a game, the client accepts it and plays it to the end through the games' own clicks and rows;
// the server's log holds no violation of a request's layout or of the game's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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

}  // namespace mini_game_server_test
