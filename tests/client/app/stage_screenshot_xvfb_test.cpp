// The game world on a private Xvfb: the program logs in to the local login server with "-login",
// enters the demo town, and Print Screen (pressed through the XTEST extension, captures as PNG)
// writes a screenshot of the town that a zlib-only PNG reader in Python finds full of colours and
// without a black middle, where the own character stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class StageScreenshotXvfb : public app_test::XvfbProgram {};

TEST_F(StageScreenshotXvfb, PrintScreenInTheTownShowsTheTown) {
    if (!Enter()) return;
    PictureStats stats;
    const std::string shot = Shoot([&](const std::string& path) { return ReadStats(path, &stats); });
    ASSERT_FALSE(shot.empty()) << Err();
    EXPECT_EQ(StopClient(), 0) << Err();
    // The screenshot stays beside the test's output for a look.
    Keep(shot, "stage-town-screenshot.png");
    EXPECT_EQ(stats.width, 1280);
    EXPECT_EQ(stats.height, 720);
    EXPECT_GE(stats.colours, 64) << "Testing/stage-town-screenshot.png";
    EXPECT_LT(stats.darkMiddle, 0.25) << "Testing/stage-town-screenshot.png";
}

// The test server's hour command (written to its command file) turns the town's hour to midnight
// and back to noon: the night tune is chosen and screenshots darken, then the day tune comes back
// with the light. Each hour holds until the screenshots have seen it.
TEST_F(StageScreenshotXvfb, MidnightDarkensTheTownAndNoonBringsTheLightBack) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands})) return;
    auto command = [&](const std::string& line) { std::ofstream(commands, std::ios::app) << line << "\n"; };
    ASSERT_TRUE(WaitForLine("stage music music\\02.ogg\n")) << Err();
    // Screenshots until one's middle is as bright as asked (the light fades over two seconds);
    // the mean brightness of the last one.
    auto shootUntil = [&](const std::function<bool(double)>& wanted) {
        double mean = -1;
        ts::WaitUntil(
            [&] {
                PictureStats stats;
                if (Shoot([&](const std::string& path) { return ReadStats(path, &stats); }).empty()) return false;
                mean = stats.meanMiddle;
                return wanted(mean);
            },
            std::chrono::seconds(60));
        return mean;
    };
    const double noon = shootUntil([](double) { return true; });
    command("hour 0");
    ASSERT_TRUE(WaitForLine("stage music music\\03.ogg\n")) << Err();
    const double midnight = shootUntil([&](double mean) { return mean < noon * 0.5; });
    EXPECT_LT(midnight, noon * 0.5) << "noon " << noon;
    command("hour 12");
    ASSERT_TRUE(WaitForLine("stage music music\\02.ogg\n", 2)) << Err();
    const double noonAgain = shootUntil([&](double mean) { return mean > noon * 0.9; });
    EXPECT_GT(noonAgain, noon * 0.9) << "noon " << noon;
    EXPECT_EQ(StopClient(), 0) << Err();
}

// Other players come into view around the own character and leave again: the test server's
// "crowd 24" (written to its command file) brings 24 players onto the two rings of cells around
// the own character (message 1), "crowd 0" takes them away (message 7). A screenshot with them
// differs from the town without them in many pixels; once they left, the town is back.
TEST_F(StageScreenshotXvfb, PlayersComingIntoViewAreDrawnAndGoneOnceTheyLeave) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    // The town stands still: the other player neither walks nor leaves during the test.
    if (!Enter({"--commands", commands, "--walk-interval", "3600", "--rejoin-interval", "3600"})) return;
    // The town alone in five shots: every pixel that the town's animations (the effects by the
    // spawn point) change finds its colour in one of them.
    std::vector<std::string> towns;
    for (int k = 0; k < 5; ++k) {
        towns.push_back(Shoot());
        ASSERT_FALSE(towns.back().empty()) << Err();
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
                const std::string shot = lastShot = Shoot();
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
    ASSERT_TRUE(ts::WaitUntil([&] {
        return server_.Log().find("\"count\": 24, \"event\": \"crowd\"") != std::string::npos;
    })) << server_.Log();
    command("crowd 0");
    const int gone = shootUntil([](int n) { return n == 0; });
    EXPECT_EQ(gone, 0) << "the town without the crowd again";
    std::printf("pixels unlike the town: %d with the crowd, %d after it left\n", withCrowd, gone);
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!crowdPicture.empty()) Keep(crowdPicture, "stage-crowd-screenshot.png");
}
