// The demo's battle-pass window on a private Xvfb: in the town no battle-pass window shows; once
// the local server has reported the demo's season (its "battlepass" command: messages 397 and
// 398), Alt+L (the battle pass's action 1) has the window script open the window and the battle
// pass fill it, and a Print Screen shows the window with its prize columns where the empty
// window shows only its background.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class BattlePassWindowXvfb : public app_test::XvfbProgram {};

TEST_F(BattlePassWindowXvfb, TheServersSeasonAndAltLOpenTheWindowWithItsPrizes) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The window lies at (470, 90) on its dark background; its prize list at (546, 160) shows one
    // column a level, each a blue plate 56 pixels wide: the first and the fifth column's plates,
    // and the window's background below the tabs.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{556, 230, 30, 60}, {36, 52, 96, 14}},
        {{796, 230, 30, 60}, {36, 52, 96, 14}},
        {{476, 440, 50, 60}, {18, 22, 44, 14}},
    };
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0] + shares[1] + shares[2], 1.0) << "no battle-pass window before the season";

    std::ofstream(commands, std::ios::app) << "battlepass\n";
    std::string shot;
    // Alt+L asks for the window; until the season has arrived the battle pass is not open and the
    // key does nothing, so it is pressed again while no window shows.
    const bool shown = ts::WaitUntil(
        [&] {
            Press({"+Alt_L", "l", "-Alt_L"});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[0] > 0.9 && shares[1] > 0.9 &&
                   shares[2] > 0.9;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(shown) << "shares "
                       << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) + " " +
                                                    std::to_string(shares[2])
                                              : std::string("-"));
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!shot.empty()) Keep(shot, "stage-battle-pass-screenshot.png");
}
