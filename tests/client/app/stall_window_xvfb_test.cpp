// The demo's own stall on a private Xvfb: the character's stall setup file names the sword and
// the herbs for sale; the local server's "stall" command gives the stall licence (the bag's
// items arrive, so the setup is read again) and puts up the other player's sign; Alt+B opens the
// bag, whose Stall button opens the setup window, which shows the two rows for sale and the
// licence line. After each click the test waits for a picture the program takes itself, so the
// next click comes after the frame that handled the one before.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace stall_window_xvfb_test {

namespace ts = testing_support;

// The bag at (460, 150) (window_items.xml) with its Stall button at (76, 238), 60 x 20.
constexpr int kStallButtonX = 460 + 76 + 30, kStallButtonY = 150 + 238 + 10;

// The demo character's sword (bag slot 20) and herbs (slot 21) for sale, as the stall setup file
// keeps them (server 1, "Aster").
const char* kSetup =
    "[SALE]\r\nMessage = Fine wares\r\n\r\n"
    "[SELL]\r\nID1 = 1\r\nID2 = 1\r\nNum = 1\r\nPrice = 400\r\n\r\n"
    "[SELL]\r\nID1 = 1\r\nID2 = 2\r\nNum = 5\r\nPrice = 15\r\n\r\n";

bool StallEvent(const login_test::LoginServerProcess& server, const char* step) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "stall" && e["step"].asString() == step) return true;
    return false;
}

}  // namespace stall_window_xvfb_test

using namespace stall_window_xvfb_test;

class StallWindowXvfb : public app_test::XvfbProgram {};

TEST_F(StallWindowXvfb, TheBagsStallButtonShowsTheSetupWithTwoRowsForSaleAndTheLicence) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600", "--walk-interval", "600"})) return;
    std::filesystem::create_directories(Game("save/data"));
    ts::WriteFile(Game("save/data/01Aster.txt"), kSetup);
    std::ofstream(commands, std::ios::app) << "stall\n";
    ASSERT_TRUE(ts::WaitUntil([&] { return StallEvent(server_, "signs"); }, std::chrono::seconds(60))) << server_.Log();

    const app_test::Rect sale = app_test::DemoWindowRange("window_stall.xml", 33001);
    const app_test::Rect list = app_test::DemoWindowRange("window_stall.xml", 3082);
    const app_test::Rect licence = app_test::DemoWindowRange("window_stall.xml", 3096);
    ASSERT_GT(sale.w, 0);
    // The list's rows are a third of its height each; a row's picture sits at its left. The
    // window's dark background under its buttons; the rows' pictures (anything but the list's
    // background); the licence line's light text.
    const int rowH = list.h / 3;
    auto picture = [&](int row) {
        return app_test::Rect{sale.x + list.x + 4, sale.y + list.y + row * rowH + 6, 30, rowH - 12};
    };
    const app_test::Colour listGround = {40, 46, 34, 10}, text = {255, 245, 210, 40};
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{sale.x + 350, sale.y + 350, 60, 20}, {28, 36, 52, 8}},
        {picture(0), listGround},
        {picture(1), listGround},
        {picture(2), listGround},
        {{sale.x + licence.x, sale.y + licence.y, licence.w, licence.h}, text},
    };
    std::vector<double> shares;
    std::string shot;
    auto shoot = [&] {
        shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
        return !shot.empty() && shares.size() == groups.size();
    };

    // Alt+B, then the bag's Stall button; each followed by a picture the program takes itself. A
    // click the busy program did not take is repeated.
    const bool shown = ts::WaitUntil(
        [&] {
            Press({"+Alt_L", "+b"});
            Press({"-b", "-Alt_L"});
            Shoot();
            Click(kStallButtonX, kStallButtonY);
            Shoot();
            return ts::WaitUntil([&] { return shoot() && shares[0] > 0.9; }, std::chrono::seconds(10));
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-stall-setup-screenshot.png");
    ASSERT_TRUE(shown) << Err() << server_.Log();
    // Two rows with their pictures, the third empty, and the licence line.
    ASSERT_TRUE(ts::WaitUntil([&] { return shoot() && shares[1] < 0.7 && shares[2] < 0.7 && shares[4] > 0.02; },
                              std::chrono::seconds(30)))
        << shares[1] << " " << shares[2] << " " << shares[3] << " " << shares[4] << "\n"
        << Err();
    EXPECT_GT(shares[3], 0.9) << "no third row";
    for (const Json::Value& e : server_.Events()) EXPECT_NE(e["event"].asString(), "violation") << server_.Log();
}
