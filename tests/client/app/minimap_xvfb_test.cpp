// The mini map in the running game world on a private Xvfb: the test server makes the other
// player of the town a party member (message 36), and both maps mark him with the first party
// marker instead of the other-player marker; a click on the "Map" button under the mini map
// (pointer and button through the XTEST extension) opens the large map and a second click
// closes it. Screenshots (Print Screen, PNG) are read with a zlib-only PNG reader in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/support/xvfb_screen.h"

namespace minimap_xvfb_test {

namespace ts = testing_support;

struct Area {
    int x, y, w, h;
};
struct Tint {
    int r, g, b, tolerance;
};
// The large map's control (window 9310 at 260, 80; control 557 at 20, 30, 720 x 520), the mini
// map's (window 9300 at 1092, 4; control 272 at 12, 20, 160 x 110) and the centre of its "Map"
// button (control 125 at 136, 132, 44 x 16).
constexpr Area kLarge = {280, 110, 720, 520}, kMini = {1104, 24, 160, 110};
constexpr int kButtonX = 1092 + 136 + 22, kButtonY = 4 + 132 + 8;
// As the PNG screenshot writes them: the stage page's fill (colour 587), the first party marker
// (60, 230, 90; on the large map it blinks with its half-bright twin) and the other-player
// marker (80, 150, 255).
constexpr Tint kFill = {0, 72, 88, 8}, kParty = {57, 231, 90, 12}, kPartyDim = {24, 113, 41, 12},
               kOther = {82, 150, 255, 12};

// The shares of the pixels near a colour: the large map's fill, the party marker on the mini
// map and on the large map, the other-player marker on the mini map, the party marker's dim
// twin on the large map. False while the picture
// is missing or still being written.
struct Seen {
    double fill = -1, partyOnMini = 0, partyOnLarge = 0, otherOnMini = 0, dimPartyOnLarge = 0;
};
bool ReadSeen(const std::string& path, Seen* out) {
    std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_region.py", path};
    const std::pair<Area, Tint> groups[] = {
        {kLarge, kFill}, {kMini, kParty}, {kLarge, kParty}, {kMini, kOther}, {kLarge, kPartyDim}};
    for (const auto& [a, t] : groups)
        for (int v : {a.x, a.y, a.w, a.h, t.r, t.g, t.b, t.tolerance}) args.push_back(std::to_string(v));
    std::string text;
    if (ts::RunTool(args, &text) != 0) return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &out->fill, &out->partyOnMini, &out->partyOnLarge,
                       &out->otherOnMini, &out->dimPartyOnLarge) == 5;
}

int PngCount(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        n += it->path().extension() == ".png";
    return n;
}

}  // namespace minimap_xvfb_test

using namespace minimap_xvfb_test;

TEST(MiniMapXvfb, PartyMemberMarkedOnBothMapsAndTheMapButtonOpensAndClosesTheLargeMap) {
    if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    if (!ts::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    XvfbScreen xvfb;
    if (!xvfb.Start(1280, 720)) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    app_test::DemoCopy game;
    ts::TempDir runtime, listDir;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    login_test::LoginServerProcess server;
    // The party of the own character and the town's other player, a second after entering.
    ASSERT_TRUE(server.Start({"--party-after", "1"}));
    ASSERT_TRUE(app_test::PointServerListAt(game.path(), listDir.path(), server.login()));
    ASSERT_TRUE(app_test::TurnOnPngCapture(game.path()));

    app_test::ClientProcess client = app_test::StartClientProcess(
        game.path(), runtime.path(), {"-login", "Demo", "demo1234", "0"},
        {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"},
        std::string(VEYRUN_BINARY_DIR) + "/veyrun", "xvfb");
    auto err = [&] { return ts::ReadFile(client.errPath); };
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find("stage in game map 1\n") != std::string::npos; },
                              std::chrono::seconds(120)))
        << err() << server.Log();
    std::string title;
    ASSERT_TRUE(ts::WaitUntil([&] { return !(title = app_test::ClientWindowTitle(xvfb.display())).empty(); })) << err();
    const std::string tool = ts::SourceDir() + "/tests/client/app/xtest_keys.py";
    auto act = [&](const std::vector<std::string>& sequence) {
        std::vector<std::string> args = {"python3", tool, xvfb.display(), title};
        args.insert(args.end(), sequence.begin(), sequence.end());
        std::string toolErr;
        EXPECT_EQ(ts::RunTool(args, &toolErr), 0) << toolErr;
    };
    Seen seen;
    // One new screenshot (Print is pressed again while none comes), the newest read when whole.
    auto shoot = [&] {
        const std::string folder = game / "cap";
        const int before = PngCount(folder);
        return ts::WaitUntil(
            [&] {
                act({"+Print"});
                act({"-Print"});
                return ts::WaitUntil(
                    [&] {
                        const int count = PngCount(folder);
                        if (count <= before) return false;
                        char name[32];
                        std::snprintf(name, sizeof name, "/cap%04d.png", count - 1);
                        return ReadSeen(folder + name, &seen);
                    },
                    std::chrono::seconds(20));
            },
            std::chrono::seconds(60));
    };
    auto open = [&] { return seen.fill > 0.02; };
    auto closed = [&] { return seen.fill >= 0 && seen.fill < 0.005; };

    // Message 36 turns the other player's marker on the mini map into the party marker.
    ASSERT_TRUE(ts::WaitUntil([&] { return shoot() && closed() && seen.partyOnMini > 0.0003; },
                              std::chrono::seconds(60)))
        << seen.partyOnMini << " " << err() << server.Log();
    EXPECT_EQ(seen.otherOnMini, 0) << "the party member has no other-player marker";

    // The pointer rests over the button (a screenshot after the move shows that the program has
    // seen it there), then a click; the screenshots wait for the map to open.
    act({"~" + std::to_string(kButtonX) + "," + std::to_string(kButtonY)});
    shoot();
    const std::string click = "@" + std::to_string(kButtonX) + "," + std::to_string(kButtonY);
    act({click});
    EXPECT_TRUE(ts::WaitUntil([&] { return shoot() && open(); }, std::chrono::seconds(60))) << seen.fill;
    EXPECT_GT(seen.partyOnLarge + seen.dimPartyOnLarge, 0.00002) << "the party member on the large map";
    act({click});
    EXPECT_TRUE(ts::WaitUntil([&] { return shoot() && closed(); }, std::chrono::seconds(60))) << seen.fill;
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
}
