// The demo's making window on a private Xvfb: the local server's "make" command puts the recipes'
// materials into the bag and opens the smith's window (message 75), which lists the weapons with
// the wooden sword chosen and its logs drawn plainly; Max and Add queue one sword, after which
// the bag no longer covers the sword's logs beside the queue and they are greyed; Start sends the
// order, the queue's time shows and counts down, and the server makes the sword.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class MakeWindowXvfb : public app_test::XvfbProgram {};

TEST_F(MakeWindowXvfb, TheSmithsWindowQueuesASwordGreysItsLogsAndCountsDown) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600", "--make-time-scale", "0.25"})) return;
    const app_test::Rect at = app_test::DemoWindowRange("window_make.xml", 2800);
    ASSERT_GT(at.w, 0);
    auto abs = [&](int id, int dx = -1, int dy = -1) {
        const app_test::Rect r = app_test::DemoWindowRange("window_make.xml", id);
        return std::to_string(at.x + r.x + (dx < 0 ? r.w / 2 : dx)) + "," + std::to_string(at.y + r.y + (dy < 0 ? r.h / 2 : dy));
    };
    const app_test::Rect slot = app_test::DemoWindowRange("window_make.xml", 2824);
    const app_test::Rect time = app_test::DemoWindowRange("window_make.xml", 2835);
    const app_test::Rect queue = app_test::DemoWindowRange("window_make.xml", 2831);
    // The window's dark background below its buttons; the ore chunk of the first material slot
    // (grey brown, drawn at half light when greyed); light text in the queue and its time.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{at.x + 320, at.y + 290, 100, 10}, {34, 30, 24, 10}},
        {{at.x + slot.x + 4, at.y + slot.y + 4, 28, 28}, {120, 110, 100, 12}},
        {{at.x + queue.x + 2, at.y + queue.y + 2, 200, 40}, {255, 240, 200, 60}},
        {{at.x + time.x, at.y + time.y, 160, 16}, {255, 240, 200, 60}},
    };
    std::vector<double> shares;
    std::string shot;
    // A button takes a click once the pointer is over it: the pointer moves there first.
    auto click = [&](const std::string& point) {
        Press({"~" + point});
        Press({"@" + point});
    };
    auto shoot = [&] {
        shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
        return !shot.empty() && shares.size() == groups.size();
    };
    auto events = [&](const std::string& step) {
        std::vector<int> recipes;
        for (const Json::Value& e : server_.Events())
            if (e["event"].asString() == "make" && e["step"].asString() == step) recipes.push_back(e["recipe"].asInt());
        return recipes;
    };

    std::ofstream(commands, std::ios::app) << "make\n";
    const bool opened = ts::WaitUntil([&] { return shoot() && shares[0] > 0.9 && shares[1] > 0.1; }, std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-make-open-screenshot.png");
    ASSERT_TRUE(opened) << (shares.size() == 4 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) : "-")
                        << server_.Log();

    // Max then Add queue the sword (a missed click is made again; a second Add only says it is
    // queued already).
    const bool swordQueued = ts::WaitUntil(
        [&] {
            click(abs(31002));
            click(abs(2822));
            return shoot() && shares[2] > 0.003;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-make-queued-screenshot.png");
    ASSERT_TRUE(swordQueued) << (shares.size() == 4 ? std::to_string(shares[2]) : "-");

    // The queued sword needs the bag's two logs already: the logs it shows are greyed.
    const bool greyed = ts::WaitUntil([&] { return shoot() && shares[0] > 0.9 && shares[1] < 0.02; }, std::chrono::seconds(60));
    if (!shot.empty()) Keep(shot, "stage-make-greyed-screenshot.png");
    ASSERT_TRUE(greyed) << (shares.size() == 4 ? std::to_string(shares[1]) : "-");

    // Start making: the server makes the sword after its time while the queue's time counts down.
    const bool started = ts::WaitUntil(
        [&] {
            click(abs(2807));
            return ts::WaitUntil([&] { return !events("started").empty(); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(started) << server_.Log();
    const bool counting = ts::WaitUntil([&] { return shoot() && shares[3] > 0.003; }, std::chrono::seconds(60));
    if (!shot.empty()) Keep(shot, "stage-make-countdown-screenshot.png");
    EXPECT_TRUE(counting) << (shares.size() == 4 ? std::to_string(shares[3]) : "-");
    const bool made = ts::WaitUntil([&] { return !events("made").empty(); }, std::chrono::seconds(90));
    ASSERT_TRUE(made) << server_.Log();
    EXPECT_EQ(events("made")[0], 1);
    EXPECT_EQ(server_.Log().find("violation"), std::string::npos) << server_.Log();
}
