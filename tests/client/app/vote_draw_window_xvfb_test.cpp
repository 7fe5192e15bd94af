// The demo's vote draw on a private Xvfb: once the local server sends a vote-draw list (its
// "votedraw" command: message 437 with three prize rows) the window script shows the vote-draw
// window; a tick beside the first row chooses it, Draw opens the confirmation over the list, and
// Confirm sends the draw (request 369 with the ticked row), which the server decodes and logs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class VoteDrawWindowXvfb : public app_test::XvfbProgram {};

TEST_F(VoteDrawWindowXvfb, ATickedPrizeRowIsDrawnThroughItsConfirmation) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The window lies at (120, 100) on its dark violet background (below its rows at its left
    // edge); the confirmation's prize list, lighter violet, over the rows (an empty part of it
    // at (250, 250), where the window's own list has no row).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{124, 376, 12, 12}, {30, 26, 52, 14}},
        {{250, 250, 20, 10}, {44, 40, 70, 14}},
    };
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0], 0.9) << "no vote draw before the list comes";

    std::ofstream(commands, std::ios::app) << "votedraw\n";
    std::string shot = ShootUntil(groups, [](const std::vector<double>& s) { return s[0] > 0.9; }, &shares);
    ASSERT_GT(shares[0], 0.9) << "the vote-draw window\n" << Err() << server_.Log();
    EXPECT_LT(shares[1], 0.1) << "no confirmation yet";
    Keep(shot, "stage-vote-draw-screenshot.png");

    // The first row's tick at (130, 140), then Draw at (260, 372). A loaded program may miss a
    // click: both are clicked again while no confirmation shows (a missed tick leaves the row
    // unticked, Draw is refused and the next round ticks it; only the first row is ever ticked).
    shot = ShootUntil(groups, [](const std::vector<double>& s) { return s[1] > 0.9; }, &shares, [&] {
        Click(137, 147);
        Click(295, 382);
    });
    Keep(shot, "stage-vote-draw-confirm-screenshot.png");
    ASSERT_GT(shares[1], 0.9) << "the confirmation\n" << Err() << server_.Log();

    // Confirm at (230, 310) sends the draw and closes both windows.
    const bool sent = ts::WaitUntil(
        [&] {
            if (server_.Log().find("VoteDraw") != std::string::npos) return true;
            Click(268, 320);
            return server_.Log().find("VoteDraw") != std::string::npos;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(sent) << server_.Log();
    const std::string log = server_.Log();
    EXPECT_NE(log.find("3001, 2, 3002, 1"), std::string::npos) << log;
    shot = ShootUntil(groups, [](const std::vector<double>& s) { return s[0] < 0.5 && s[1] < 0.5; }, &shares);
    EXPECT_FALSE(shot.empty()) << "the windows close after the draw";
}
