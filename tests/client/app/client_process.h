// The client program as a child process of a test: started in a game folder under SDL's dummy
// drivers with its own runtime folder and the debug lines on (VEYRUN_DEBUG), its standard output
// and error in files of that folder; ended with SIGTERM as a closed window ends it. And the demo
// server list pointed at a test server's login port inside a copy of the demo's data1.pak.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace app_test {

struct ClientProcess {
    pid_t pid = -1;
    std::string outPath, errPath;
};

// `program` is the client binary unless another path (the installation's own name for it) is
// given; `name` names the output files (<name>.out, <name>.err) in the folder.
inline ClientProcess StartClientProcess(const std::string& folder, const std::string& runtime,
                                        const std::vector<std::string>& args,
                                        const std::vector<std::string>& extraEnv = {},
                                        std::string program = std::string(VEYRUN_BINARY_DIR) + "/veyrun",
                                        const std::string& name = "road") {
    ClientProcess c;
    c.outPath = folder + "/" + name + ".out";
    c.errPath = folder + "/" + name + ".err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            v.rfind("VEYRUN_LOGIN=", 0) == 0 || v.rfind("VEYRUN_DEBUG=", 0) == 0)
            continue;
        // A variable that extraEnv sets anew (the sanitizer's options of a child with a display)
        // takes extraEnv's value.
        bool replaced = false;
        for (const std::string& x : extraEnv) replaced = replaced || x.rfind(v.substr(0, v.find('=') + 1), 0) == 0;
        if (replaced) continue;
        env.push_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    // A default that extraEnv gives a value of its own (a display's video driver) is left out.
    for (const std::string e : {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "VEYRUN_DEBUG=1"}) {
        const std::string key = e.substr(0, e.find('=') + 1);
        bool given = false;
        for (const std::string& x : extraEnv) given = given || x.rfind(key, 0) == 0;
        if (!given) env.push_back(e);
    }
    for (const std::string& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = {program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, c.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, c.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&c.pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    return c;
}

// SIGTERM, then the exit status (128 + signal when a signal ended it).
inline int StopClientProcess(ClientProcess& c) {
    if (c.pid <= 0) return -1;
    kill(c.pid, SIGTERM);
    int status = 0;
    waitpid(c.pid, &status, 0);
    c.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The server list inside `game`'s data1.pak names `loginPort` (written through `listDir`), and
// `picturePort` as the first server's picture port when it is given.
inline ::testing::AssertionResult PointServerListAt(const std::string& game, const std::string& listDir, int loginPort,
                                                    int picturePort = 0) {
    namespace ts = testing_support;
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/server.xml");
    const std::string from = "port=\"6900\"";
    const size_t at = xml.find(from);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no login port 6900 in server.xml";
    xml.replace(at, from.size(), "port=\"" + std::to_string(loginPort) + "\"");
    const std::string fromPicture = "fport=\"6910\"";
    const size_t pictureAt = xml.find(fromPicture);
    if (picturePort > 0 && pictureAt == std::string::npos)
        return ::testing::AssertionFailure() << "no picture port 6910 in server.xml";
    if (picturePort > 0) xml.replace(pictureAt, fromPicture.size(), "fport=\"" + std::to_string(picturePort) + "\"");
    ts::WriteFile(listDir + "/server.xml", xml);
    const std::string paktool = std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool";
    if (ts::RunTool({paktool, "delete", game + "/data1.pak", "server.xml"}) != 0 ||
        ts::RunTool({paktool, "add", "--root", listDir, game + "/data1.pak", listDir + "/server.xml"}) != 0)
        return ::testing::AssertionFailure() << "paktool failed";
    return ::testing::AssertionSuccess();
}

// The title of the program's top-level window on an X display (its name line in xwininfo's tree,
// "Corvanta Global" and what follows), "" while there is none.
inline std::string ClientWindowTitle(const std::string& display) {
    std::string tree;
    if (testing_support::RunTool({"xwininfo", "-display", display, "-root", "-tree"}, &tree) != 0) return "";
    const size_t at = tree.find("\"Corvanta Global");
    if (at == std::string::npos) return "";
    const size_t end = tree.find('"', at + 1);
    return end == std::string::npos ? "" : tree.substr(at + 1, end - at - 1);
}

// Turns on Print Screen captures as PNG (into the folder's "cap") in a game folder's veyrun.ini.
inline ::testing::AssertionResult TurnOnPngCapture(const std::string& game) {
    const std::string path = game + "/veyrun.ini";
    std::string ini = testing_support::ReadFile(path);
    const size_t at = ini.find("[SYSTEM]\r\n");
    if (at == std::string::npos) return ::testing::AssertionFailure() << path << " has no [SYSTEM] section";
    ini.replace(at, 10, "[SYSTEM]\r\nCapture = png\r\n");
    testing_support::WriteFile(path, ini);
    return ::testing::AssertionSuccess();
}

// Presets the activity board's hide date (the settings file's ActboardHideDate, a local calendar
// day as yyyymmdd) to today in a game folder's veyrun.ini, so that the board, which opens on
// entering the world, stays closed as it does for a player who hid it for today.
inline ::testing::AssertionResult HideActivityBoardToday(const std::string& game) {
    const std::string path = game + "/veyrun.ini";
    std::string ini = testing_support::ReadFile(path);
    const size_t at = ini.find("[OPTION]\r\n");
    if (at == std::string::npos) return ::testing::AssertionFailure() << path << " has no [OPTION] section";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return ::testing::AssertionFailure() << "no local time";
    const int date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    ini.replace(at, 10, "[OPTION]\r\nActboardHideDate = " + std::to_string(date) + "\r\n");
    testing_support::WriteFile(path, ini);
    return ::testing::AssertionSuccess();
}

}  // namespace app_test
