// The demo's store on a private Xvfb: the local server's product list (its "mall products"
// command: five products in three chunks) opens the product window in the middle of the screen
// with a Buy button on each shown row, and its "Top up" button asks the server for the top-up
// page's token (out-id 366); the server's answer hands the page, token and all, to the browser
// program of web.ini (a recorder beside a link to the program), while the program's own output
// shows the page's scheme and host only.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace store_window_xvfb_test {

namespace ts = testing_support;

// The product window (320 x 200) centred on the 1280 x 720 screen at (480, 260): its rows of 44
// pixels from (490, 284), each row's Buy button at (220, 10) of the row (colour 9043, its text in
// the middle: the left of the button is plain), and "Top up" at (10, 166).
const app_test::Rect kFirstBuy = {490 + 220 + 3, 284 + 10 + 3, 14, 18};
const app_test::Rect kThirdBuy = {490 + 220 + 3, 284 + 88 + 10 + 3, 14, 18};
constexpr int kTopUpX = 480 + 10 + 12, kTopUpY = 260 + 166 + 12;

// The top-up page the server answers the token request with; its query is the login token.
const char kTopUpPage[] = "https://pay.example/r?t=SECRET";

int StoreRequests(const login_test::LoginServerProcess& server, int request) {
    int n = 0;
    for (const Json::Value& e : server.Events()) n += e["event"].asString() == "store" && e["request"].asInt() == request;
    return n;
}

}  // namespace store_window_xvfb_test

using namespace store_window_xvfb_test;

class StoreWindowXvfb : public app_test::XvfbProgram {};

TEST_F(StoreWindowXvfb, TheServersProductsFillTheProductWindowAndTopUpOpensTheTokenPage) {
    namespace fs = std::filesystem;
    // The program runs with a browser that records what it is handed.
    const std::string record = UseRecordingBrowser();

    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600", "--store-url", kTopUpPage})) return;

    // The button colour 9043 as drawn over the row panel (16, 32, 56; the panel is 8, 12, 16).
    const app_test::Colour buy{16, 32, 56, 6};
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> rows = {{kFirstBuy, buy}, {kThirdBuy, buy}};
    std::vector<double> shares;
    std::ofstream(commands, std::ios::app) << "mall products\n";
    const std::string shot = ShootUntil(rows, [](const std::vector<double>& s) { return s[0] > 0.8 && s[1] > 0.8; }, &shares);
    ASSERT_EQ(shares.size(), rows.size()) << Err();
    if (shares[0] <= 0.8 || shares[1] <= 0.8) Keep(shot, "store_window.png");
    ASSERT_GT(shares[0], 0.8) << "the first row's Buy button\n" << Err() << server_.Log();
    ASSERT_GT(shares[1], 0.8) << "the third row's Buy button";

    // "Top up": the token request reaches the server (again while a click is not taken yet).
    const bool asked = ts::WaitUntil(
        [&] {
            Click(kTopUpX, kTopUpY);
            return ts::WaitUntil([&] { return StoreRequests(server_, 366) > 0; }, std::chrono::seconds(3));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(asked) << server_.Log();

    // The answer's page reaches the browser whole; the program's lines name its scheme and
    // host, never the token.
    EXPECT_TRUE(ts::WaitUntil([&] { return fs::exists(record); }, std::chrono::seconds(90))) << Out() << Err();
    EXPECT_EQ(ts::ReadFile(record), std::string(kTopUpPage) + "\n");
    EXPECT_EQ(StopClient(), 0) << Err();
    EXPECT_NE(Out().find("https://pay.example"), std::string::npos) << Out();
    EXPECT_EQ(Out().find("SECRET"), std::string::npos) << Out();
    EXPECT_EQ(Err().find("SECRET"), std::string::npos) << Err();
}
