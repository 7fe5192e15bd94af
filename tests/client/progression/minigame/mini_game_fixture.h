// What the table-game tests share: the stage proc with its real records, the games' windows
// (the stone game's 1001 with result window 1071, the number grid's 1141) with their controls,
// their texts, OBJECT definitions for every picture the games make, and a started game of a
// kind with this client as player 1 (id 1001, "Aster") against "Wren" (1002). Messages come from
// the local server's encoders.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/progression/minigame/mini_game.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace mini_game_fixture {

inline constexpr uint32_t kOwnId = 1001, kOtherId = 1002;
inline constexpr uint32_t kLeftPress = 0x80000001u;

// The games' window definitions (without the <root> element) and the OBJECT definitions of
// every picture they make.
std::string TableGameWindows();
std::string TableGameObjects();

class TableGames : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Message 31 of a step with its fields (a JSON object's members, "" for none).
    void Step(int step, const std::string& fields = "");
    // Step 3 for a kind with both players (this client first unless swapped).
    void Start(int kind, bool ownSecond = false);
    CMiniGame* Game() { return f.progression().miniGame.get(); }
    CWndBase* Control(int defId);
    // The text a static shows, "" when it is missing.
    std::string TextOf(int defId);
    // The definition id of the icon a control shows (among the games' icons), 0 for none.
    int IconOf(int defId);
    bool Enabled(int defId);
    bool Shown(int defId);
    // The game's pictures as "object@x,y" in drawing order.
    std::string Pictures();
    // The local server's decoding of the requests sent since the last call, each line's fields
    // after the out-id.
    std::vector<std::string> Sent();

    stage_test::FeatureFixture f;
};

}  // namespace mini_game_fixture
