// The large map in the running game world on a private Xvfb: after the program has entered the
// demo town, Alt+M (pressed through the XTEST extension) opens the large map over the town and
// Escape closes it; Alt+M twice opens and closes it.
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

// The large map's control (window 9310 at 260, 80; control 557 at 20, 30, 720 x 520) and the
// stage page's fill colour 587 (RGB565) as the PNG screenshot writes it.
constexpr int kMapX = 280, kMapY = 110, kMapW = 720, kMapH = 520;
constexpr int kFillR = 0, kFillG = 72, kFillB = 88, kTolerance = 8;

std::string TitleOf(const std::string& display) {
    std::string tree;
    if (ts::RunTool({"xwininfo", "-display", display, "-root", "-tree"}, &tree) != 0) return "";
    const size_t at = tree.find("\"Corvanta Global");
    if (at == std::string::npos) return "";
    const size_t end = tree.find('"', at + 1);
    return end == std::string::npos ? "" : tree.substr(at + 1, end - at - 1);
}

// The share of the map control's pixels in the stage page's fill colour; -1 while the picture
// is missing or still being written.
double FillShare(const std::string& path) {
    std::string out;
    const std::vector<std::string> args = {"python3",
                                           ts::SourceDir() + "/tests/client/app/png_region.py",
                                           path,
                                           std::to_string(kMapX),
                                           std::to_string(kMapY),
                                           std::to_string(kMapW),
                                           std::to_string(kMapH),
                                           std::to_string(kFillR),
                                           std::to_string(kFillG),
                                           std::to_string(kFillB),
                                           std::to_string(kTolerance)};
    if (ts::RunTool(args, &out) != 0) return -1;
    double share = -1;
    return std::sscanf(out.c_str(), "%lf", &share) == 1 ? share : -1;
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
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(app_test::PointServerListAt(game.path(), listDir.path(), server.login()));
    std::string ini = ts::ReadFile(game / "veyrun.ini");
    ASSERT_NE(ini.find("[SYSTEM]\r\n"), std::string::npos);
    ini.replace(ini.find("[SYSTEM]\r\n"), 10, "[SYSTEM]\r\nCapture = png\r\n");
    ts::WriteFile(game / "veyrun.ini", ini);

    app_test::ClientProcess client = app_test::StartClientProcess(
        game.path(), runtime.path(), {"-login", "Demo", "demo1234", "0"},
        {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"},
        std::string(VEYRUN_BINARY_DIR) + "/veyrun", "xvfb");
    auto err = [&] { return ts::ReadFile(client.errPath); };
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find("stage in game map 1\n") != std::string::npos; },
                              std::chrono::seconds(120)))
        << err() << server.Log();
    std::string title;
    ASSERT_TRUE(ts::WaitUntil([&] { return !(title = TitleOf(xvfb.display())).empty(); })) << err();
    const std::string keys = ts::SourceDir() + "/tests/client/app/xtest_keys.py";
    auto press = [&](const std::vector<std::string>& sequence) {
        std::vector<std::string> args = {"python3", keys, xvfb.display(), title};
        args.insert(args.end(), sequence.begin(), sequence.end());
        std::string keyErr;
        EXPECT_EQ(ts::RunTool(args, &keyErr), 0) << keyErr;
    };
    int shots = 0;
    // Screenshots until the map's fill share is as wanted (the key acts within a tick, the
    // screenshot a frame later); the share of the last one.
    auto shootUntil = [&](bool open) {
        double share = -1;
        ts::WaitUntil(
            [&] {
                press({"+Print"});
                press({"-Print"});
                char name[32];
                std::snprintf(name, sizeof name, "cap/cap%04d.png", shots);
                if (!ts::WaitUntil([&] { return (share = FillShare(game / name)) >= 0; })) return false;
                ++shots;
                return open ? share > 0.02 : share < 0.005;
            },
            std::chrono::seconds(60));
        return share;
    };
    // Keys go down, stay down until the screenshots show the map open or closed as wanted (a key
    // acts once when it goes down, and a loaded program may take long for a tick), and go up.
    auto keysUntil = [&](const std::vector<std::string>& keys, bool open) {
        std::vector<std::string> down, up;
        for (const std::string& k : keys) down.push_back("+" + k);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) up.push_back("-" + *k);
        press(down);
        const double share = shootUntil(open);
        press(up);
        return share;
    };

    EXPECT_LT(shootUntil(false), 0.005) << "the town without the large map";
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens the large map";
    // The open map stays beside the test's output for a look.
    char name[32];
    std::snprintf(name, sizeof name, "cap/cap%04d.png", shots - 1);
    const std::string kept = std::string(VEYRUN_BINARY_DIR) + "/Testing/stage-map-open.png";
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    std::filesystem::copy_file(game / name, kept, std::filesystem::copy_options::overwrite_existing);
    EXPECT_LT(keysUntil({"Escape"}, false), 0.005) << "Escape closes it";
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens it again";
    EXPECT_LT(keysUntil({"Alt_L", "m"}, false), 0.005) << "and Alt+M closes it";
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
}
