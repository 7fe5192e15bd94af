// The game world on a private Xvfb: the program logs in to the local login server with "-login",
// enters the demo town, and Print Screen (pressed through the XTEST extension, captures as PNG)
// writes a screenshot of the town that a zlib-only PNG reader in Python finds full of colours and
// without a black middle, where the own character stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/support/xvfb_screen.h"

namespace stage_screenshot_test {

namespace ts = testing_support;

struct PictureStats {
    int width = 0, height = 0, colours = 0;
    double darkMiddle = 1.0, meanMiddle = 0.0;
};

// The stats of a whole PNG file; width 0 while it is missing or still being written.
PictureStats ReadStats(const std::string& path) {
    PictureStats s;
    std::string out;
    if (ts::RunTool({"python3", ts::SourceDir() + "/tests/client/app/png_stats.py", path}, &out) != 0) return s;
    if (std::sscanf(out.c_str(), "%d %d %d %lf %lf", &s.width, &s.height, &s.colours, &s.darkMiddle, &s.meanMiddle) != 5)
        s.width = 0;
    return s;
}

}  // namespace stage_screenshot_test

using namespace stage_screenshot_test;

TEST(StageScreenshotXvfb, PrintScreenInTheTownShowsTheTown) {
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
    std::string keyErr;
    EXPECT_EQ(ts::RunTool({"python3", keys, xvfb.display(), title, "+Print"}, &keyErr), 0) << keyErr;
    EXPECT_EQ(ts::RunTool({"python3", keys, xvfb.display(), title, "-Print"}, &keyErr), 0) << keyErr;
    const std::string shot = game / "cap/cap0000.png";
    PictureStats stats;
    ASSERT_TRUE(ts::WaitUntil([&] { return (stats = ReadStats(shot)).width > 0; })) << err();
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
    // The screenshot stays beside the test's output for a look.
    const std::string kept = std::string(VEYRUN_BINARY_DIR) + "/Testing/stage-town-screenshot.png";
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(stats.width, 1280);
    EXPECT_EQ(stats.height, 720);
    EXPECT_GE(stats.colours, 64) << kept;
    EXPECT_LT(stats.darkMiddle, 0.25) << kept;
}

// The test server's hour switch turns the town's hour to midnight and back to noon: the night tune
// is chosen and screenshots darken, then the day tune comes back with the light.
TEST(StageScreenshotXvfb, MidnightDarkensTheTownAndNoonBringsTheLightBack) {
    if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    if (!ts::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    XvfbScreen xvfb;
    if (!xvfb.Start(1280, 720)) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    app_test::DemoCopy game;
    ts::TempDir runtime, listDir;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    login_test::LoginServerProcess server;
    ASSERT_TRUE(server.Start({"--hour-after", "4:0,14:12"}));
    ASSERT_TRUE(app_test::PointServerListAt(game.path(), listDir.path(), server.login()));
    ASSERT_TRUE(app_test::TurnOnPngCapture(game.path()));
    app_test::ClientProcess client = app_test::StartClientProcess(
        game.path(), runtime.path(), {"-login", "Demo", "demo1234", "0"},
        {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"},
        std::string(VEYRUN_BINARY_DIR) + "/veyrun", "xvfb");
    auto err = [&] { return ts::ReadFile(client.errPath); };
    auto seen = [&](const std::string& line, size_t count) {
        return ts::WaitUntil(
            [&] {
                const std::string text = err();
                size_t n = 0;
                for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
                return n >= count;
            },
            std::chrono::seconds(120));
    };
    ASSERT_TRUE(seen("stage in game map 1\n", 1)) << err() << server.Log();
    ASSERT_TRUE(seen("stage music music\\02.ogg\n", 1)) << err();
    std::string title;
    ASSERT_TRUE(ts::WaitUntil([&] { return !(title = app_test::ClientWindowTitle(xvfb.display())).empty(); })) << err();
    const std::string keys = ts::SourceDir() + "/tests/client/app/xtest_keys.py";
    int shots = 0;
    // Presses Print Screen until a screenshot's middle is as bright as asked (the light fades over
    // two seconds); the mean brightness of the last one.
    auto shootUntil = [&](const std::function<bool(double)>& wanted) {
        double mean = -1;
        ts::WaitUntil(
            [&] {
                std::string keyErr;
                ts::RunTool({"python3", keys, xvfb.display(), title, "+Print"}, &keyErr);
                ts::RunTool({"python3", keys, xvfb.display(), title, "-Print"}, &keyErr);
                char name[32];
                std::snprintf(name, sizeof name, "cap/cap%04d.png", shots);
                PictureStats stats;
                if (!ts::WaitUntil([&] { return (stats = ReadStats(game / name)).width > 0; })) return false;
                ++shots;
                mean = stats.meanMiddle;
                return wanted(mean);
            },
            std::chrono::seconds(60));
        return mean;
    };
    const double noon = shootUntil([](double) { return true; });
    ASSERT_TRUE(seen("stage music music\\03.ogg\n", 1)) << err();
    const double midnight = shootUntil([&](double mean) { return mean < noon * 0.5; });
    EXPECT_LT(midnight, noon * 0.5) << "noon " << noon;
    ASSERT_TRUE(seen("stage music music\\02.ogg\n", 2)) << err();
    const double noonAgain = shootUntil([&](double mean) { return mean > noon * 0.9; });
    EXPECT_GT(noonAgain, noon * 0.9) << "noon " << noon;
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
}

// Other players come into view around the own character and leave again: the test server's
// "crowd 24" (written to its command file) brings 24 players onto the two rings of cells around
// the own character (message 1), "crowd 0" takes them away (message 7). A screenshot with them
// differs from the town without them in many pixels; once they left, the town is back.
TEST(StageScreenshotXvfb, PlayersComingIntoViewAreDrawnAndGoneOnceTheyLeave) {
    if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    if (!ts::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    XvfbScreen xvfb;
    if (!xvfb.Start(1280, 720)) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    app_test::DemoCopy game;
    ts::TempDir runtime, listDir, control;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const std::string commands = control / "commands.txt";
    login_test::LoginServerProcess server;
    // The town stands still: the other player neither walks nor leaves during the test.
    ASSERT_TRUE(server.Start({"--commands", commands, "--walk-interval", "3600", "--rejoin-interval", "3600"}));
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
    int shots = 0;
    // Presses Print Screen and waits for the whole picture; its path ("" when none came).
    auto shoot = [&] {
        std::string keyErr;
        ts::RunTool({"python3", keys, xvfb.display(), title, "+Print"}, &keyErr);
        ts::RunTool({"python3", keys, xvfb.display(), title, "-Print"}, &keyErr);
        char name[32];
        std::snprintf(name, sizeof name, "cap/cap%04d.png", shots);
        const std::string path = game / name;
        if (!ts::WaitUntil([&] { return ReadStats(path).width > 0; })) return std::string();
        ++shots;
        return path;
    };
    // The town alone in five shots: every pixel that the town's animations (the effects by the
    // spawn point) change finds its colour in one of them.
    std::vector<std::string> towns;
    for (int k = 0; k < 5; ++k) {
        towns.push_back(shoot());
        ASSERT_FALSE(towns.back().empty()) << err();
    }
    // The pixels of a shot unlike the town in every one of its shots (-1 when they cannot be
    // compared).
    auto unlikeTown = [&](const std::string& shot) {
        std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot};
        args.insert(args.end(), towns.begin(), towns.end());
        std::string out;
        if (ts::RunTool(args, &out) != 0) return -1;
        return std::atoi(out.c_str());
    };
    // Shoots until the count of pixels unlike the town is as wanted; the last count and shot.
    std::string lastShot;
    auto shootUntil = [&](const std::function<bool(int)>& wanted) {
        int last = -1;
        ts::WaitUntil(
            [&] {
                const std::string shot = lastShot = shoot();
                last = shot.empty() ? -1 : unlikeTown(shot);
                return last >= 0 && wanted(last);
            },
            std::chrono::seconds(150));
        return last;
    };
    // A command line appended whole to the server's command file.
    auto command = [&](const std::string& line) { std::ofstream(commands, std::ios::app) << line << "\n"; };
    command("crowd 24");
    const int withCrowd = shootUntil([](int n) { return n > 10000; });
    const std::string crowdPicture = lastShot;
    EXPECT_GT(withCrowd, 10000) << "24 players of about 32 x 48 pixels";
    ASSERT_TRUE(ts::WaitUntil([&] { return server.Log().find("\"count\": 24, \"event\": \"crowd\"") != std::string::npos; }))
        << server.Log();
    command("crowd 0");
    const int gone = shootUntil([](int n) { return n == 0; });
    EXPECT_EQ(gone, 0) << "the town without the crowd again";
    std::printf("pixels unlike the town: %d with the crowd, %d after it left\n", withCrowd, gone);
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
    const std::string kept = std::string(VEYRUN_BINARY_DIR) + "/Testing/stage-crowd-screenshot.png";
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    if (!crowdPicture.empty())
        std::filesystem::copy_file(crowdPicture, kept, std::filesystem::copy_options::overwrite_existing);
}
