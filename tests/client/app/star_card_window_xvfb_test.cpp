// The demo's star-card window on a private Xvfb: in the town no star-card window shows; once the
// local server reports the feature modules (its "modules" command: login and online rewards and
// the star cards), the window script opens the star-card window and the module fills it, and a
// Print Screen shows the equipped cards and the bingo board's lit and unlit cells where the
// window definitions place them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class StarCardWindowXvfb : public app_test::XvfbProgram {};

TEST_F(StarCardWindowXvfb, TheServersModulesOpenTheStarCardWindowWithTheCards) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The window lies at (8, 96); each card picture is 24 x 32 with a figure in its middle:
    // equipped card 1 (name 1, an orange disc) at (16, 120), equipped card 3 (rank 3: gold rim)
    // at (76, 120), bingo cell 1 (lit, name 1) at (16, 244) and cell 5 (unlit: grey) at (44, 280).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{25, 133, 6, 6}, {230, 120, 60, 14}},
        {{76, 120, 24, 2}, {240, 200, 96, 14}},
        {{25, 257, 6, 6}, {230, 120, 60, 14}},
        {{54, 293, 4, 6}, {110, 110, 120, 14}},
    };
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0] + shares[1] + shares[2] + shares[3], 2.0) << "no star-card window before the modules";

    std::ofstream(commands, std::ios::app) << "modules\n";
    std::string shot;
    const bool shown = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[0] > 0.9 && shares[1] > 0.9 &&
                   shares[2] > 0.9 && shares[3] > 0.9;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(shown) << "shares " << (shares.size() == 4 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) +
                                                                 " " + std::to_string(shares[2]) + " " +
                                                                 std::to_string(shares[3])
                                                           : std::string("-"));
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!shot.empty()) Keep(shot, "stage-star-card-screenshot.png");
}
