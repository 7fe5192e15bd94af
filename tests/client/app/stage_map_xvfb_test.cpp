// The large map in the running game world on a private Xvfb: after the program has entered the
// demo town, Alt+M (pressed through the XTEST extension) opens the large map over the town and
// Escape closes it; Alt+M twice opens and closes it. The test server's flag point (message 314)
// shows on both maps.
// Screenshots (Print Screen, PNG) are read with a zlib-only PNG reader in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/support/xvfb_screen.h"

namespace stage_map_xvfb_test {

namespace ts = testing_support;

struct Rect {
    int x, y, w, h;
};
struct Colour {
    int r, g, b, tolerance;
};
// The large map's control (window 9310 at 260, 80; control 557 at 20, 30, 720 x 520) and the
// mini map's (window 9300 at 1092, 4; control 272 at 12, 20, 160 x 110).
constexpr Rect kLargeMap = {280, 110, 720, 520}, kMiniMap = {1104, 24, 160, 110};
// The stage page's fill colour 587 (RGB565) and the first flag point's marker (255, 140, 30)
// as the PNG screenshot writes them.
constexpr Colour kFill = {0, 72, 88, 8}, kFlag = {255, 142, 24, 12};

// The shares of the pixels near a colour in each rectangle of a screenshot: the large map's fill
// share and the flag shares of the mini map and of the large map. False while the picture is
// missing or still being written.
struct Shares {
    double fill = -1, flagOnMini = 0, flagOnLarge = 0;
};
bool ReadShares(const std::string& path, Shares* out) {
    std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_region.py", path};
    const std::pair<Rect, Colour> groups[] = {{kLargeMap, kFill}, {kMiniMap, kFlag}, {kLargeMap, kFlag}};
    for (const auto& [r, c] : groups)
        for (int v : {r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.tolerance}) args.push_back(std::to_string(v));
    std::string text;
    if (ts::RunTool(args, &text) != 0) return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf", &out->fill, &out->flagOnMini, &out->flagOnLarge) == 3;
}

// The number of screenshots in the game folder's "cap" folder.
int CaptureCount(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        n += it->path().extension() == ".png";
    return n;
}

}  // namespace stage_map_xvfb_test

using namespace stage_map_xvfb_test;

TEST(StageMapXvfb, AltMOpensTheLargeMapAndEscapeClosesIt) {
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
    // The flag points: the first at the town's middle (stage 1) a second after entering.
    ASSERT_TRUE(server.Start({"--flags-after", "1:1:640:480"}));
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
    const std::string keys = ts::SourceDir() + "/tests/client/app/xtest_keys.py";
    auto press = [&](const std::vector<std::string>& sequence) {
        std::vector<std::string> args = {"python3", keys, xvfb.display(), title};
        args.insert(args.end(), sequence.begin(), sequence.end());
        std::string keyErr;
        EXPECT_EQ(ts::RunTool(args, &keyErr), 0) << keyErr;
    };
    Shares seen;
    // One new screenshot (Print is pressed again while none comes), read when whole; the newest
    // is read, so that a late screenshot of an earlier press never stands for the present.
    auto shoot = [&] {
        const std::string folder = game / "cap";
        const int before = CaptureCount(folder);
        return ts::WaitUntil(
            [&] {
                press({"+Print"});
                press({"-Print"});
                return ts::WaitUntil(
                    [&] {
                        const int count = CaptureCount(folder);
                        if (count <= before) return false;
                        char name[32];
                        std::snprintf(name, sizeof name, "/cap%04d.png", count - 1);
                        return ReadShares(folder + name, &seen);
                    },
                    std::chrono::seconds(20));
            },
            std::chrono::seconds(60));
    };
    auto shownIs = [&](bool open) { return open ? seen.fill > 0.02 : seen.fill >= 0 && seen.fill < 0.005; };
    // Screenshots until the large map shows open or closed as wanted; its fill share then.
    auto shootUntil = [&](bool open) {
        ts::WaitUntil([&] { return shoot() && shownIs(open); }, std::chrono::seconds(60));
        return seen.fill;
    };
    // Keys go down, stay down until the screenshots show the map open or closed as wanted (a key
    // acts once when it goes down, and a loaded program may take long for a tick), and go up; a
    // screenshot after that shows that the program has seen them go up (so that the next press
    // is a press again).
    auto keysUntil = [&](const std::vector<std::string>& keys, bool open) {
        std::vector<std::string> down, up;
        for (const std::string& k : keys) down.push_back("+" + k);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) up.push_back("-" + *k);
        press(down);
        const double share = shootUntil(open);
        press(up);
        const Shares kept = seen;
        shoot();
        seen = kept;
        return share;
    };

    EXPECT_LT(shootUntil(false), 0.005) << "the town without the large map";
    // Message 314 brings the flag point onto the mini map.
    ASSERT_TRUE(ts::WaitUntil([&] { return shoot() && shownIs(false) && seen.flagOnMini > 0.0005; },
                              std::chrono::seconds(60)))
        << seen.flagOnMini << server.Log();
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens the large map";
    EXPECT_GT(seen.flagOnLarge, 0.00002) << "the flag point on the large map";
    EXPECT_LT(keysUntil({"Escape"}, false), 0.005) << "Escape closes it";
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens it again";
    EXPECT_LT(keysUntil({"Alt_L", "m"}, false), 0.005) << "and Alt+M closes it";
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
}
