// A click on the demo town in the running program on a private Xvfb walks the own character: the
// pointer and the left button go through the XTEST extension, the walking script sends request 4
// whose last point lies in the clicked cell (the local server's log), the server answers with the
// move (message 5), and Print Screen after the walk differs from the town before it around the
// clicked point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace stage_click_xvfb_test {

namespace ts = testing_support;

// The town is as wide as the screen (40 cells of 32 pixels), so the view's x is 0 and screen
// column 19 is map column 19: the road that runs through every row of the town.
constexpr int kCell = 32;
constexpr int kClickX = 19 * kCell + 16, kClickY = 300;

// The last point of the first request 4 in the server's log (the click's walk; while the button
// stays down the walk toward the held mouse sends more); false while there is none.
bool FirstWalkPoint(const login_test::LoginServerProcess& server, int* x, int* y) {
    for (const Json::Value& e : server.Events()) {
        if (e["event"].asString() != "request" || e["id"].asInt() != 4) continue;
        const Json::Value& points = e["fields"]["points"];
        if (!points.isArray() || points.empty()) return false;
        const Json::Value& last = points[points.size() - 1];
        *x = last[0].asInt();
        *y = last[1].asInt();
        return true;
    }
    return false;
}

// The server's sends of message 5 (moves) so far.
int MovesSent(const login_test::LoginServerProcess& server) {
    int n = 0;
    for (const Json::Value& e : server.Events()) n += e["event"].asString() == "send" && e["id"].asInt() == 5;
    return n;
}

}  // namespace stage_click_xvfb_test

using namespace stage_click_xvfb_test;

class StageClickXvfb : public app_test::XvfbProgram {};

TEST_F(StageClickXvfb, AClickOnTheTownWalksTheOwnCharacterThere) {
    // The town stands still but for the own character: the other player neither walks nor leaves.
    if (!Enter({"--self-move", "--walk-interval", "3600", "--rejoin-interval", "3600"})) return;
    // The town in five shots: the pixels that the town's animations change find their colour in
    // one of them.
    std::vector<std::string> towns;
    for (int k = 0; k < 5; ++k) {
        towns.push_back(Shoot());
        ASSERT_FALSE(towns.back().empty()) << Err();
    }
    const int movesBefore = MovesSent(server_);

    // The pointer rests over the point (a screenshot shows the program has seen it there), then the
    // button stays down until a screenshot shows the program has seen it, and goes up.
    const std::string at = std::to_string(kClickX) + "," + std::to_string(kClickY);
    Press({"~" + at});
    Shoot();
    Press({"+@" + at});
    Shoot();
    Press({"-@"});

    // The program names the map point it walks to; the walking script's request ends in its cell.
    ASSERT_TRUE(WaitForLine("stage walk to ")) << Err();
    const std::string err = Err();
    int mapX = -1, mapY = -1;
    ASSERT_EQ(std::sscanf(err.c_str() + err.find("stage walk to "), "stage walk to %d,%d", &mapX, &mapY), 2) << err;
    EXPECT_EQ(mapX, kClickX) << "the view's x is 0 on a map as wide as the screen";
    int x = -1, y = -1;
    ASSERT_TRUE(ts::WaitUntil([&] { return FirstWalkPoint(server_, &x, &y); })) << server_.Log();
    EXPECT_EQ(x / kCell, mapX / kCell) << server_.Log();
    EXPECT_EQ(y / kCell, mapY / kCell) << server_.Log();
    ASSERT_TRUE(ts::WaitUntil([&] { return MovesSent(server_) > movesBefore; })) << server_.Log();

    // Once the character stands in the clicked cell, the pixels around the clicked point are
    // unlike the town in every shot from before the walk.
    auto unlikeTownAroundClick = [&](const std::string& shot) {
        std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot};
        args.insert(args.end(), towns.begin(), towns.end());
        args.push_back("--box");
        for (int v : {kClickX - kCell, kClickY - 2 * kCell, 2 * kCell, 3 * kCell}) args.push_back(std::to_string(v));
        std::string out;
        if (ts::RunPythonScript(args, &out) != 0) return -1;
        return std::atoi(out.c_str());
    };
    int unlike = -1;
    std::string last;
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            last = Shoot();
            unlike = last.empty() ? -1 : unlikeTownAroundClick(last);
            return unlike > 200;
        },
        std::chrono::seconds(120)))
        << unlike;
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!last.empty()) Keep(last, "stage-click-screenshot.png");
}
