// The demo's roulette on a private Xvfb: in the town no wheel shows; once the local server opens
// the merchant's roulette (its "roulette" command: message 390 with a free spin ready) the window
// script shows the wheel with its prize log beside it; a click on the start button spins, the
// local server answers the spin with the first seat's prize, and once the wheel has stopped the
// prize log lists it (the date of its row, light grey, where the empty list shows nothing); the
// pointer resting on the prize label and on the log's row shows their tooltips.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class RouletteWindowXvfb : public app_test::XvfbProgram {};

TEST_F(RouletteWindowXvfb, TheMerchantsWheelSpinsAndItsLogListsThePrize) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The wheel lies at (140, 80) on its dark brown background (below its title), the log at
    // (480, 80); the log's first row writes its date in light grey from (512, 126).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{150, 105, 40, 20}, {40, 24, 16, 14}},
        {{492, 105, 40, 4}, {40, 24, 16, 14}},
        {{510, 122, 120, 20}, {198, 195, 198, 40}},
    };
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0] + shares[1], 1.0) << "no wheel before the roulette opens";

    std::ofstream(commands, std::ios::app) << "roulette\n";
    std::string shot;
    const bool opened = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[0] > 0.9 && shares[1] > 0.9;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(opened) << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) : "-");
    EXPECT_LT(shares[2], 0.01) << "an empty log";
    if (!shot.empty()) Keep(shot, "stage-roulette-open-screenshot.png");

    // The start button (the free spin) at (240, 280) of the wheel's (100, 200, 130, 24). A loaded
    // program may miss a click: it is clicked again while no row shows (a click during a spin
    // does nothing; one after it spins again, which lists its prize as well).
    const bool listed = ts::WaitUntil(
        [&] {
            Press({"@305,292"});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[2] > 0.03;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(listed) << (shares.size() == 3 ? std::to_string(shares[2]) : "-");
    if (!shot.empty()) Keep(shot, "stage-roulette-screenshot.png");

    // Tooltips (dark blue behind their light text) follow the pointer: the prize list of the
    // "Prizes" label at (160, 280) reaches down over the town, a log row's over the log.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> tips = {
        {{215, 395, 60, 20}, {20, 40, 70, 12}},
        {{625, 190, 40, 20}, {20, 40, 70, 12}},
    };
    for (size_t i = 0; i < tips.size(); ++i) {
        Press({i == 0 ? "~190,292" : "~600,135"});
        const bool shown = ts::WaitUntil(
            [&] {
                shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, {tips[i]}, &shares); });
                return !shot.empty() && shares.size() == 1 && shares[0] > 0.5;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(shown) << i << ": " << (shares.size() == 1 ? std::to_string(shares[0]) : "-");
        if (!shot.empty()) Keep(shot, "stage-roulette-tooltip" + std::to_string(i) + "-screenshot.png");
    }
    EXPECT_EQ(StopClient(), 0) << Err();
}
