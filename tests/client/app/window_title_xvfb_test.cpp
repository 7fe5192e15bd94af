// The running program on a private Xvfb: its window title read with xwininfo, Print Screen pressed
// through the XTEST extension saving numbered JPEG pictures that djpeg reads; and a whole start-up
// under SDL's dummy drivers that starts no process (strace follows every child).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace {

using testing_support::ReadFile;

const char kReportEnd[] =
    "[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n"
    "=================================================\n";

std::string Program() { return std::string(VEYRUN_BINARY_DIR) + "/veyrun"; }

class WindowTitleXvfbTest : public app_test::XvfbProgram {
protected:
    // The program started on the screen until the Steam report's end (the last start-up step).
    bool StartUp() {
        if (!Start()) return false;
        EXPECT_TRUE(testing_support::WaitUntil([&] { return Out().find(kReportEnd) != std::string::npos; })) << Err();
        return !HasFailure();
    }
};

TEST_F(WindowTitleXvfbTest, XwininfoShowsTheGamesName) {
    if (!testing_support::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    if (!StartUp()) return;
    std::string tree;
    testing_support::WaitUntil([&] {
        testing_support::RunTool({"xwininfo", "-display", xvfb_.display(), "-root", "-tree"}, &tree);
        return tree.find("\"Corvanta Global\"") != std::string::npos;
    });
    EXPECT_EQ(StopClient(), 0) << Err();
    EXPECT_NE(tree.find("\"Corvanta Global\""), std::string::npos) << tree;
}

// The size of the program's window as xwininfo lists it ("Corvanta Global": (...)  WxH+X+Y);
// {0, 0} while there is none.
std::pair<int, int> ClientWindowSize(const std::string& display) {
    std::string tree;
    if (testing_support::RunTool({"xwininfo", "-display", display, "-root", "-tree"}, &tree) != 0) return {0, 0};
    const size_t at = tree.find("\"Corvanta Global");
    const size_t classEnd = at == std::string::npos ? at : tree.find(')', at);
    int w = 0, h = 0;
    if (classEnd == std::string::npos || std::sscanf(tree.c_str() + classEnd + 1, " %dx%d", &w, &h) != 2) return {0, 0};
    return {w, h};
}

TEST_F(WindowTitleXvfbTest, A1280By720WindowStaysOnA1280By800Desktop) {
    // The X desktop lists only its own size as a display mode; the settings' 1280 x 720 fits it
    // as a window, so it is kept rather than falling back to 800 x 600.
    if (!testing_support::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    screenWidth_ = 1280, screenHeight_ = 800;
    if (!StartUp()) return;
    std::pair<int, int> size;
    testing_support::WaitUntil([&] { return (size = ClientWindowSize(xvfb_.display())) == std::make_pair(1280, 720); });
    const std::string out = Out();
    EXPECT_EQ(StopClient(), 0) << Err();
    EXPECT_EQ(out.find("[Resolution]"), std::string::npos) << out;
    EXPECT_EQ(size, std::make_pair(1280, 720)) << out;
}

// The width and height in the PPM header that djpeg writes for a whole JPEG file; {0, 0} while the
// file is missing, still being written or not a picture.
std::pair<int, int> JpegSize(const std::string& path) {
    std::string ppm;
    if (testing_support::RunTool({"djpeg", "-pnm", path}, &ppm) != 0) return {0, 0};
    int w = 0, h = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d", &w, &h) != 2) return {0, 0};
    return {w, h};
}

TEST_F(WindowTitleXvfbTest, PrintScreenSavesNumberedJpegPictures) {
    if (!testing_support::HaveTool("djpeg")) GTEST_SKIP() << "no djpeg";
    if (!StartUp()) return;
    title_ = "Corvanta Global";  // the window's title before any login
    // A player's press: down, then up a moment later (two calls, so the client sees them in
    // different ticks). One press saves one picture.
    std::pair<int, int> first, second;
    Press({"+Print"});
    Press({"-Print"});
    testing_support::WaitUntil([&] { return (first = JpegSize(Game("cap/cap0000.jpg"))).first > 0; });
    Press({"+Print"});
    Press({"-Print"});
    testing_support::WaitUntil([&] { return (second = JpegSize(Game("cap/cap0001.jpg"))).first > 0; });
    const bool thirdAfterTwoPresses = std::filesystem::exists(Game("cap/cap0002.jpg"));
    EXPECT_EQ(StopClient(), 0) << Err();
    EXPECT_EQ(first, std::make_pair(1280, 720));
    EXPECT_EQ(second, std::make_pair(1280, 720));
    EXPECT_FALSE(thirdAfterTwoPresses);
}

TEST_F(WindowTitleXvfbTest, AWholeStartUpStartsNoProcess) {
    const std::string strace = "/usr/bin/strace";
    if (access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace";
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build veyrun";
    app_test::DemoCopy game;
    testing_support::TempDir runtime;
    const std::string trace = game / "trace.txt";
    // Under SDL's dummy drivers; the leak checker cannot run under strace.
    app_test::ClientProcess tracer = app_test::StartClientProcess(
        game.path(), runtime.path(), {"-f", "-qq", "-e", "trace=execve,execveat", "-o", trace, Program()},
        {"ASAN_OPTIONS=detect_leaks=0", "HOME=" + runtime.path(), "PATH=/usr/bin:/bin"}, strace, "trace");
    const bool started =
        testing_support::WaitUntil([&] { return ReadFile(tracer.outPath).find(kReportEnd) != std::string::npos; });
    // strace would detach on SIGTERM: end the client itself (its pid begins each line of the trace).
    const pid_t client = started ? std::atoi(ReadFile(trace).c_str()) : 0;
    if (client > 0) {
        kill(client, SIGTERM);
        testing_support::WaitUntil([&] { return kill(client, 0) != 0; });
    }
    const int status = app_test::StopClientProcess(tracer);
    const std::string text = ReadFile(trace);
    if (text.find("ptrace") != std::string::npos || text.empty()) GTEST_SKIP() << "strace cannot trace here: " << text;
    EXPECT_TRUE(started) << ReadFile(tracer.errPath);
    // The one execve is strace starting the program itself.
    size_t calls = 0;
    for (size_t at = text.find("execve"); at != std::string::npos; at = text.find("execve", at + 1)) ++calls;
    EXPECT_EQ(calls, 1u) << text;
    EXPECT_FALSE(std::filesystem::exists(game / "tmp_data.temp"));
    EXPECT_EQ(status, 0);
}

}  // namespace
