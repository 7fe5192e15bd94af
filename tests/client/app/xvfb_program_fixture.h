// The running program on a private Xvfb, for the tests that look at its real X11 window, press
// its keys and read its screenshots: started in a copy of the demo game folder with its own
// runtime and home folders. For the game world, the local login server is started with the
// test's own options and the program with "-login", and the test goes on once the program has
// entered the demo town and its window has its title. Keys are pressed through the XTEST
// extension (xtest_keys.py); Print Screen captures are PNG pictures read only once they are whole.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/support/xvfb_screen.h"

namespace app_test {

// A rectangle of a screenshot and a colour with the tolerance of each of its channels.
struct Rect {
    int x, y, w, h;
};
struct Colour {
    int r, g, b, tolerance;
};

// For each rectangle and colour, the share (0 to 1) of the rectangle's pixels near the colour in a
// whole PNG picture (png_region.py); false while the picture is missing or still being written.
inline bool ReadTintShares(const std::string& path, const std::vector<std::pair<Rect, Colour>>& groups,
                           std::vector<double>* shares) {
    std::vector<std::string> args = {"python3", testing_support::SourceDir() + "/tests/client/app/png_region.py", path};
    for (const auto& [r, c] : groups)
        for (int v : {r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.tolerance}) args.push_back(std::to_string(v));
    std::string text;
    if (testing_support::RunPythonScript(args, &text) != 0) return false;
    shares->clear();
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
        const double share = std::strtod(at, &end);
        if (end == at) break;
        shares->push_back(share);
    }
    return shares->size() == groups.size();
}

// The rectangle of a window in a window file of the demo (its "range"); w 0 when the file has no
// such window.
inline Rect DemoWindowRange(const std::string& file, int id) {
    const std::string text = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/" + file);
    const size_t at = text.find("<window id=\"" + std::to_string(id) + "\"");
    const size_t range = at == std::string::npos ? at : text.find("range=\"", at);
    Rect r{0, 0, 0, 0};
    if (range == std::string::npos || range > text.find('>', at) ||
        std::sscanf(text.c_str() + range, "range=\"%d,%d,%d,%d\"", &r.x, &r.y, &r.w, &r.h) != 4)
        return Rect{0, 0, 0, 0};
    return r;
}

// The demo's chat window as it stands on a 1280 x 720 screen (its file places it there): every
// screenshot writes its line into it, so pictures of the world compared with each other leave it
// out.
inline Rect DemoChatWindow() { return DemoWindowRange("window_chat.xml", 9330); }

class XvfbProgram : public ::testing::Test {
protected:
    // Starts the screen and the program with `args`; false when the test skips (a tool is
    // missing) or has failed, and it returns then.
    bool Start(const std::vector<std::string>& args = {}) {
        StartScreen();
        if (capturePng_ && !IsSkipped() && !HasFailure()) {
            EXPECT_TRUE(TurnOnPngCapture(game_->path()));
        }
        if (!IsSkipped() && !HasFailure()) AddExtraOptions();
        if (!IsSkipped() && !HasFailure()) StartProgram(args);
        return !IsSkipped() && !HasFailure();
    }

    // Starts the screen, the login server with `serverArgs` and the program, and waits for the
    // town; false when the test skips or has failed.
    bool Enter(const std::vector<std::string>& serverArgs = {}) {
        EnterTown(serverArgs);
        return !IsSkipped() && !HasFailure();
    }

    void TearDown() override {
        if (client_.pid > 0) StopClientProcess(client_);
    }

    // Runs the program from a folder of its own (a link to the build's program, else a copy) whose
    // web.ini names a recording browser: a script that writes its arguments, one a line, whole into
    // the file this answers ("<browser>.record"). Call before starting.
    std::string UseRecordingBrowser() {
        namespace fs = std::filesystem;
        program_ = programDir_ / "veyrun";
        std::error_code linkError;
        fs::create_hard_link(std::string(VEYRUN_BINARY_DIR) + "/veyrun", program_, linkError);
        if (linkError) fs::copy_file(std::string(VEYRUN_BINARY_DIR) + "/veyrun", program_);
        const std::string browser = programDir_ / "browser";
        testing_support::WriteFile(browser, "#!/bin/sh\n"
                                            "printf '%s\\n' \"$@\" > \"$0.record.tmp\" && mv \"$0.record.tmp\" \"$0.record\"\n");
        fs::permissions(browser, fs::perms::owner_all, fs::perm_options::replace);
        testing_support::WriteFile(programDir_ / "web.ini", "[WEB]\nBrowser = " + browser + "\n");
        return browser + ".record";
    }

    // Ends the program as a closed window ends it: its exit status.
    int StopClient() { return StopClientProcess(client_); }

    std::string Out() const { return testing_support::ReadFile(client_.outPath); }
    std::string Err() const { return testing_support::ReadFile(client_.errPath); }
    // A path in the game folder.
    std::string Game(const std::string& name) const { return *game_ / name; }

    // Waits until the program's debug output holds `line` `count` times.
    bool WaitForLine(const std::string& line, size_t count = 1) const {
        return testing_support::WaitUntil(
            [&] {
                const std::string text = Err();
                size_t n = 0;
                for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
                return n >= count;
            },
            std::chrono::seconds(120));
    }

    // Acts out X keysym names in the window ("+name" down, "-name" up, a bare name both).
    // A key or button let go too soon after it went down may fall in the tick that saw it go down,
    // and a program that reads their state once a tick never sees it: a release waits until the
    // last press is kMinHold old (a busy program under the sanitizers takes that long for a tick).
    void Press(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"python3", testing_support::SourceDir() + "/tests/client/app/xtest_keys.py",
                                         xvfb_.display(), title_};
        args.insert(args.end(), keys.begin(), keys.end());
        bool releases = false, holds = false;
        for (const std::string& key : keys) {
            releases = releases || key.rfind("-", 0) == 0;
            holds = holds || key.rfind("+", 0) == 0;
        }
        if (releases) std::this_thread::sleep_until(lastHold_ + kMinHold);
        std::string err;
        EXPECT_EQ(testing_support::RunPythonScript(args, &err), 0) << err;
        if (holds) lastHold_ = std::chrono::steady_clock::now();
    }
    static constexpr std::chrono::milliseconds kMinHold{300};
    mutable std::chrono::steady_clock::time_point lastHold_{};

    // A click at a point of the screen: the pointer goes there first (a button takes a click only
    // once the pointer is over it).
    void Click(int x, int y) const {
        const std::string at = std::to_string(x) + "," + std::to_string(y);
        Press({"~" + at});
        Press({"+@" + at});
        Press({"-@"});
    }

    // The same with the right (menu) button.
    void RightClick(int x, int y) const {
        const std::string at = std::to_string(x) + "," + std::to_string(y);
        Press({"~" + at});
        Press({"+#" + at});
        Press({"-#"});
    }

    // Shoots until the shares of the groups pass `done` (running `between` before each picture);
    // the last picture ("" when none came).
    std::string ShootUntil(const std::vector<std::pair<Rect, Colour>>& groups,
                           const std::function<bool(const std::vector<double>&)>& done, std::vector<double>* shares,
                           const std::function<void()>& between = {}) {
        std::string shot;
        testing_support::WaitUntil(
            [&] {
                if (between) between();
                shot = Shoot([&](const std::string& path) { return ReadTintShares(path, groups, shares); });
                return !shot.empty() && shares->size() == groups.size() && done(*shares);
            },
            std::chrono::seconds(90));
        return shot;
    }

    // Presses Print Screen (again while no picture comes) and waits for a new picture that `read`
    // reads whole; the newest is read, so that a late picture of an earlier press never stands for
    // the present one. Its path, "" when none came.
    std::string Shoot(const std::function<bool(const std::string&)>& read = ReadsWhole) {
        const std::string folder = *game_ / "cap";
        const int before = CaptureCount(folder);
        std::string path;
        const bool shot = testing_support::WaitUntil(
            [&] {
                Press({"+Print"});
                Press({"-Print"});
                return testing_support::WaitUntil(
                    [&] {
                        const int count = CaptureCount(folder);
                        if (count <= before) return false;
                        char name[32];
                        std::snprintf(name, sizeof name, "/cap%04d.png", count - 1);
                        path = folder + name;
                        return read(path);
                    },
                    std::chrono::seconds(20));
            },
            std::chrono::seconds(60));
        return shot ? path : std::string();
    }

    // A copy of a picture beside the test's output for a look.
    static void Keep(const std::string& picture, const std::string& name) {
        const std::string kept = std::string(VEYRUN_BINARY_DIR) + "/Testing/" + name;
        std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
        std::error_code ignored;
        std::filesystem::copy_file(picture, kept, std::filesystem::copy_options::overwrite_existing, ignored);
    }

    // A whole PNG picture's size, its count of distinct colours, and in its middle third the share
    // of near-black pixels and the mean channel value (png_stats.py); false while it is missing
    // or still being written.
    struct PictureStats {
        int width = 0, height = 0, colours = 0;
        double darkMiddle = 1.0, meanMiddle = 0.0;
    };
    static bool ReadStats(const std::string& path, PictureStats* stats) {
        std::string out;
        if (testing_support::RunPythonScript({"python3", testing_support::SourceDir() + "/tests/client/app/png_stats.py", path},
                                     &out) != 0)
            return false;
        return std::sscanf(out.c_str(), "%d %d %d %lf %lf", &stats->width, &stats->height, &stats->colours,
                           &stats->darkMiddle, &stats->meanMiddle) == 5;
    }

    // The screen's size; a test may change it before starting.
    int screenWidth_ = 1280, screenHeight_ = 720;
    // Whether the program asks the test's server for pictures (else the list's port, unserved).
    bool usePicturePort_ = false;
    // Whether Start turns on Print Screen captures as PNG (Enter always does).
    bool capturePng_ = false;
    // Lines added to the game folder's [OPTION] section before the program starts
    // ("MaxRenderWidth = 0\r\n..."), when not empty. Screenshots draw a frame of their own, so
    // the window is drawn 15 times a second: several sessions share the machine's cores.
    std::string extraOptions_ = "DrawRateLimit = 15\r\n";
    // Whether the activity board opens on entering the world (else it is hidden for today, and
    // the world's middle stays clear).
    bool showActivityBoard_ = false;
    // The program to start when not the build's own (a copy beside files it reads from its folder).
    std::string program_;
    XvfbScreen xvfb_;
    std::optional<DemoCopy> game_;  // made once the demo is known to be built
    testing_support::TempDir runtime_, listDir_, programDir_;
    login_test::LoginServerProcess server_;
    ClientProcess client_;
    std::string title_;

private:
    void StartScreen() {
        namespace fs = std::filesystem;
        if (!xvfb_.Start(screenWidth_, screenHeight_)) GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(fs::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(fs::exists(DemoGameFolder() + "/data1.pak")) << "build the demo target";
        game_.emplace();
        fs::permissions(runtime_.path(), fs::perms::owner_all, fs::perm_options::replace);
    }

    void AddExtraOptions() {
        if (extraOptions_.empty()) return;
        const std::string path = game_->path() + "/veyrun.ini";
        std::string ini = testing_support::ReadFile(path);
        const size_t at = ini.find("[OPTION]\r\n");
        ASSERT_NE(at, std::string::npos) << path << " has no [OPTION] section";
        ini.insert(at + 10, extraOptions_);
        testing_support::WriteFile(path, ini);
    }

    void StartProgram(const std::vector<std::string>& args) {
        // The display libraries keep memory for the process: no leak check in the program. Its
        // settings (the key store under $HOME/.config) stay in the test's own folder. Mesa's
        // software OpenGL (the display server has no other) draws in the program's own thread:
        // its worker threads, one a core, cost a third of a session's time in handing over a
        // frame that takes little to draw, and several sessions run at once.
        client_ = StartClientProcess(game_->path(), runtime_.path(), args,
                                     {"DISPLAY=" + xvfb_.display(), "SDL_VIDEODRIVER=x11",
                                      "ASAN_OPTIONS=detect_leaks=0", "HOME=" + runtime_.path(), "LP_NUM_THREADS=0"},
                                     program_.empty() ? std::string(VEYRUN_BINARY_DIR) + "/veyrun" : program_, "xvfb");
        ASSERT_GT(client_.pid, 0);
    }

    void EnterTown(const std::vector<std::string>& serverArgs) {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        if (!testing_support::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        if (IsSkipped()) return;
        ASSERT_TRUE(server_.Start(serverArgs));
        ASSERT_TRUE(PointServerListAt(game_->path(), listDir_.path(), server_.login(), usePicturePort_ ? server_.picture() : 0));
        ASSERT_TRUE(TurnOnPngCapture(game_->path()));
        ASSERT_NO_FATAL_FAILURE(AddExtraOptions());
        if (!showActivityBoard_) {
            ASSERT_TRUE(HideActivityBoardToday(game_->path()));
        }
        ASSERT_NO_FATAL_FAILURE(StartProgram({"-login", "Demo", "demo1234", "0"}));
        ASSERT_TRUE(WaitForLine("stage in game map 1\n")) << Err() << server_.Log();
        ASSERT_TRUE(testing_support::WaitUntil([&] { return !(title_ = ClientWindowTitle(xvfb_.display())).empty(); }))
            << Err();
    }

    static bool ReadsWhole(const std::string& path) {
        PictureStats stats;
        return ReadStats(path, &stats);
    }

    static int CaptureCount(const std::string& folder) {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            n += it->path().extension() == ".png";
        return n;
    }
};

}  // namespace app_test
