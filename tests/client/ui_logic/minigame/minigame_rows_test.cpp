// The mini-game windows' rows: each forwarding row reaches only a running game of its kind, in
// the state and counter the number game needs; the give-up, surrender and start commands read
// byte for byte from the capture sink and accepted by the local server's decoder; the game's
// script reference resolves to the running game only while that game lives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/minigame/minigame_rows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace minigame_rows_test {

using window_logic_test::WindowLogicHarness;

const char* PressName(MiniGamePress press) {
    switch (press) {
        case MiniGamePress::TakeBackNumber: return "take back";
        case MiniGamePress::ClearNumbers: return "clear";
        case MiniGamePress::AutoSelectNumbers: return "auto select";
        case MiniGamePress::SendNumbers: return "send";
        case MiniGamePress::NewGame: return "new game";
        case MiniGamePress::SelectCard: return "select card";
        case MiniGamePress::ConfirmSelection: return "confirm";
        case MiniGamePress::Pass: return "pass";
    }
    return "?";
}

// A running game that records the presses it receives.
class FakeGame : public UiMiniGame {
public:
    FakeGame(int kind, int state = 0, int counter = 0) : kind_(kind), state_(state), counter_(counter) {}
    WndHandle OnMouse(WndHandle, int, int, int, uint32_t) override { return 0; }
    void Draw(int, int) override {}
    int gameKind() const override { return kind_; }
    void SetGameWindow(WndHandle wnd) override { window = wnd; }
    int numberState() const override { return state_; }
    int numberCounter() const override { return counter_; }
    void Press(MiniGamePress press, WndHandle wnd, int position) override {
        std::string text = PressName(press);
        if (wnd || position) text += " " + std::to_string(wnd) + "," + std::to_string(position);
        presses.push_back(text);
    }

    WndHandle window = 0;
    std::vector<std::string> presses;

private:
    int kind_, state_, counter_;
};

class FakeServices : public UiMiniGameServices {
public:
    UiMiniGame* RunningMiniGame() override { return game.get(); }
    std::unique_ptr<FakeGame> game;
};

class MiniGameRows : public testing::Test {
protected:
    std::vector<std::string> Sent() { return window_logic_test::TakeSentHex(capture); }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    FakeServices services;
    UiServiceRegistration<UiMiniGameServices> registration{&services};
};

// Every forwarding row with its kind and press: no game, a game of each other kind, and its own
// game (the number game in state 1 with one number placed, where every one of its rows acts).
TEST_F(MiniGameRows, EachForwardingRowReachesOnlyARunningGameOfItsKind) {
    struct Case {
        const char* lua;
        int kind;
        std::string press;
    } cases[] = {
        {"game.setnumback()", 2, "take back"},     {"game.numclearall()", 2, "clear"},
        {"game.autoselectnum()", 2, "auto select"}, {"game.initgame()", 2, "new game"},
        {"game.selectcard03(4321, 3)", 3, "select card 4321,3"},
        {"game.selectok03()", 3, "confirm"},        {"game.pass03()", 3, "pass"},
        {"game.game04pass()", 4, "pass"},           {"game.initgame04()", 4, "new game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        services.game.reset();
        ASSERT_TRUE(h.Run(c.lua));
        for (int kind = 1; kind <= 4; ++kind) {
            services.game = std::make_unique<FakeGame>(kind, 1, 2);
            ASSERT_TRUE(h.Run(c.lua));
            EXPECT_EQ(services.game->presses, kind == c.kind ? std::vector<std::string>{c.press}
                                                             : std::vector<std::string>{})
                << "game kind " << kind;
        }
    }
    EXPECT_TRUE(Sent().empty());
}

// The number game's rows against its state and counter (the counter is the next number to place,
// 26 once all 25 are placed; a counter outside 1 to 26 is refused).
TEST_F(MiniGameRows, NumberGameRowsNeedTheirStateAndCounter) {
    struct Case {
        const char* lua;
        int state, counter;
        bool acts;
    } cases[] = {
        {"game.setnumback()", 1, 1, false},   // nothing placed yet
        {"game.setnumback()", 1, 2, true},
        {"game.setnumback()", 1, 26, true},
        {"game.setnumback()", 1, 27, false},  // out of range
        {"game.setnumback()", 2, 10, false},  // playing
        {"game.sendstart()", 1, 25, false},   // 24 numbers placed
        {"game.sendstart()", 1, 26, true},
        {"game.sendstart()", 0, 26, false},
        {"game.numclearall()", 1, 26, true},
        {"game.numclearall()", 3, 5, false},
        {"game.numclearall()", 1, 0, false},
        {"game.autoselectnum()", 1, 1, true},
        {"game.autoselectnum()", 1, -4, false},
        {"game.autoselectnum()", 2, 1, false},
        {"game.initgame()", 3, 99, true},     // a new round in any state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lua) + " state " + std::to_string(c.state) + " counter " +
                     std::to_string(c.counter));
        services.game = std::make_unique<FakeGame>(2, c.state, c.counter);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(services.game->presses.size(), c.acts ? 1u : 0u);
    }
}

// The commands that need no game object: give up (21), surrender (34), both 4 bytes; the start
// command without an argument sends 0.
TEST_F(MiniGameRows, GameCommandsReadFromTheSink) {
    struct Case {
        const char* lua;
        std::vector<std::string> frames;
    } cases[] = {
        {"game.giveup01()", {"0400" "1000" "1500"}},
        {"game.game04surrender()", {"0400" "1000" "2200"}},
        {"game.start()", {"0800" "1000" "0300" "00000000"}},
        {"game.start(7)", {"0800" "1000" "0300" "07000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Sent(), c.frames);
    }
    // The same with a game of another kind running: the commands do not look at the game.
    services.game = std::make_unique<FakeGame>(3);
    ASSERT_TRUE(h.Run("game.giveup01()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"0400" "1000" "1500"});
}

// The number of the running game: below 2^31, stable while the game runs, 0 once it ended; the
// earlier number names nothing afterwards, not even a later game.
TEST_F(MiniGameRows, GameReferenceLivesWithTheGame) {
    EXPECT_EQ(h.Number("game.getminigame()"), 0);
    services.game = std::make_unique<FakeGame>(2, 1, 1);
    const double first = h.Number("game.getminigame()");
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 2147483648.0);
    EXPECT_EQ(h.Number("game.getminigame()"), first);
    EXPECT_EQ(GetScriptRefs().Resolve<IWndCustom>(uint32_t(first), ScriptRefKind::MiniGame),
              static_cast<IWndCustom*>(services.game.get()));

    const std::string n = std::to_string(uint32_t(first));
    ASSERT_TRUE(h.Run("game.setminigamewnd(501, " + n + ")"));
    EXPECT_EQ(services.game->window, 501u);
    ASSERT_TRUE(h.Run("game.setminigamewnd(502)"));
    EXPECT_EQ(services.game->window, 502u);
    ASSERT_TRUE(h.Run("game.setminigamewnd(503, " + std::to_string(uint32_t(first) + 1) + ")"));  // forged
    EXPECT_EQ(services.game->window, 502u);

    // The game ends: its number goes with it.
    services.game.reset();
    EXPECT_EQ(h.Number("game.getminigame()"), 0);
    EXPECT_EQ(GetScriptRefs().ResolveAny(uint32_t(first), ScriptRefKind::MiniGame), nullptr);
    ASSERT_TRUE(h.Run("game.setminigamewnd(504, " + n + ")"));

    // A later game (possibly at the same address) is not named by the old number.
    services.game = std::make_unique<FakeGame>(2, 1, 1);
    ASSERT_TRUE(h.Run("game.setminigamewnd(505, " + n + ")"));
    EXPECT_EQ(services.game->window, 0u);
    const double second = h.Number("game.getminigame()");
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

// Without a stage proc every row does nothing and the reference is 0.
TEST_F(MiniGameRows, NothingWithoutAStage) {
    services.game = std::make_unique<FakeGame>(2, 1, 26);
    h.EndProc();
    EXPECT_EQ(h.Number("game.getminigame()"), 0);
    ASSERT_TRUE(h.Run("game.sendstart(); game.setminigamewnd(9); game.giveup01()"));
    EXPECT_TRUE(services.game->presses.empty());
    EXPECT_EQ(services.game->window, 0u);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace minigame_rows_test
