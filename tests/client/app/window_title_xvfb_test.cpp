// The running program on a private Xvfb: its window title read with xwininfo, Print Screen pressed
// through the XTEST extension saving numbered JPEG pictures that djpeg reads, and a whole start-up
// that starts no process (strace follows every child).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/support/xvfb_screen.h"

namespace {

using testing_support::ReadFile;

const char kReportEnd[] =
    "[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n"
    "=================================================\n";

// Runs argv in the folder with the environment, stdout to out; waits for the Steam report's end
// (the last start-up step), calls whileRunning, then ends the client with SIGTERM. The exit status.
int RunUntilStarted(const std::vector<std::string>& args, const std::string& folder, std::vector<std::string> env,
                    const std::string& out, const std::function<void()>& whileRunning) {
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Leak checks stay off in the child: the X11 and OpenGL libraries keep memory at exit, and
    // the leak checker cannot run under strace.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return -1;
    const bool started = testing_support::WaitUntil([&] { return ReadFile(out).find(kReportEnd) != std::string::npos; });
    if (started) whileRunning();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!started) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Program() { return std::string(VEYRUN_BINARY_DIR) + "/veyrun"; }

TEST(WindowTitleXvfbTest, XwininfoShowsTheGamesName) {
    if (!testing_support::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    XvfbScreen xvfb;
    if (!xvfb.Start(1280, 720)) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build veyrun";
    app_test::DemoCopy game;
    testing_support::TempDir runtime;
    std::string tree;
    const int status = RunUntilStarted({Program()}, game.path(),
                                       {"DISPLAY=" + xvfb.display(), "SDL_AUDIODRIVER=dummy",
                                        "XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + runtime.path(),
                                        "PATH=/usr/bin:/bin"},
                                       game / "out.txt", [&] {
                                           testing_support::WaitUntil([&] {
                                               testing_support::RunTool(
                                                   {"xwininfo", "-display", xvfb.display(), "-root", "-tree"}, &tree);
                                               return tree.find("\"Corvanta Global\"") != std::string::npos;
                                           });
                                       });
    EXPECT_EQ(status, 0) << ReadFile(game / "out.txt.err");
    EXPECT_NE(tree.find("\"Corvanta Global\""), std::string::npos) << tree;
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

TEST(WindowTitleXvfbTest, PrintScreenSavesNumberedJpegPictures) {
    if (!testing_support::HaveTool("djpeg")) GTEST_SKIP() << "no djpeg";
    XvfbScreen xvfb;
    if (!xvfb.Start(1280, 720)) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build veyrun";
    app_test::DemoCopy game;
    testing_support::TempDir runtime;
    const std::string keys = testing_support::SourceDir() + "/tests/client/app/xtest_keys.py";
    std::pair<int, int> first, second;
    bool thirdAfterTwoPresses = false;
    auto press = [&](const std::string& key) {
        std::string err;
        EXPECT_EQ(testing_support::RunTool({"python3", keys, xvfb.display(), "Corvanta Global", key}, &err), 0) << err;
    };
    const int status = RunUntilStarted(
        {Program()}, game.path(),
        {"DISPLAY=" + xvfb.display(), "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.path(),
         "HOME=" + runtime.path(), "PATH=/usr/bin:/bin"},
        game / "out.txt", [&] {
            // A player's press: down, then up a moment later (two calls, so the client sees
            // them in different ticks). One press saves one picture.
            press("+Print");
            press("-Print");
            testing_support::WaitUntil([&] { return (first = JpegSize(game / "cap/cap0000.jpg")).first > 0; });
            press("+Print");
            press("-Print");
            testing_support::WaitUntil([&] { return (second = JpegSize(game / "cap/cap0001.jpg")).first > 0; });
            thirdAfterTwoPresses = std::filesystem::exists(game / "cap/cap0002.jpg");
        });
    EXPECT_EQ(status, 0) << ReadFile(game / "out.txt.err");
    EXPECT_EQ(first, std::make_pair(1280, 720));
    EXPECT_EQ(second, std::make_pair(1280, 720));
    EXPECT_FALSE(thirdAfterTwoPresses);
}

TEST(WindowTitleXvfbTest, AWholeStartUpStartsNoProcess) {
    if (!testing_support::HaveTool("strace")) GTEST_SKIP() << "no strace";
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build veyrun";
    app_test::DemoCopy game;
    testing_support::TempDir runtime;
    const std::string trace = game / "trace.txt";
    const int status = RunUntilStarted({"strace", "-f", "-qq", "-e", "trace=execve,execveat", "-o", trace, Program()},
                                       game.path(),
                                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.path(),
                                        "HOME=" + runtime.path(), "PATH=/usr/bin:/bin"},
                                       game / "out.txt", [&] {
                                           // strace would detach on SIGTERM: end the client itself
                                           // (its pid begins each line of the trace).
                                           const pid_t client = std::atoi(ReadFile(trace).c_str());
                                           if (client <= 0) return;
                                           kill(client, SIGTERM);
                                           testing_support::WaitUntil([&] { return kill(client, 0) != 0; });
                                       });
    if (status == -1) GTEST_SKIP() << "strace could not be started";
    const std::string text = ReadFile(trace);
    if (text.find("ptrace") != std::string::npos || text.empty()) GTEST_SKIP() << "strace cannot trace here: " << text;
    // The one execve is strace starting the program itself.
    size_t calls = 0;
    for (size_t at = text.find("execve"); at != std::string::npos; at = text.find("execve", at + 1)) ++calls;
    EXPECT_EQ(calls, 1u) << text;
    EXPECT_FALSE(std::filesystem::exists(game / "tmp_data.temp"));
    EXPECT_EQ(status, 0);
}

}  // namespace
