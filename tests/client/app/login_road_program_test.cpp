// The automatic login of the program itself: veyrun in a copy of the demo game folder, its
// server list pointing at the local login server, logs in with "-login" or VEYRUN_LOGIN,
// enters slot 0 and connects to the game port that message 4 names.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"

extern char** environ;

namespace {

namespace ts = testing_support;

using LoginRoadChild = app_test::ClientProcess;

LoginRoadChild StartLoginRoadClient(const std::string& folder, const std::string& runtime,
                                    const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                                    std::string program = std::string(VEYRUN_BINARY_DIR) + "/veyrun") {
    return app_test::StartClientProcess(folder, runtime, args, extraEnv, std::move(program), "road");
}

int StopLoginRoadClient(LoginRoadChild& c) { return app_test::StopClientProcess(c); }

class LoginRoadProgram : public ::testing::Test {
protected:
    virtual std::vector<std::string> ServerArgs() const { return {}; }
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_TRUE(server_.Start(ServerArgs()));
        // The server list inside data1.pak names the server's login port.
        ASSERT_TRUE(app_test::PointServerListAt(game_.path(), listDir_.path(), server_.login()));
    }
    void TearDown() override {
        if (client_.pid > 0) StopLoginRoadClient(client_);
    }
    bool GameConnected() const { return server_.Log().find("\"server\": \"game\"") != std::string::npos; }
    // Login requests of an id in the server's log (and how many said the password was right).
    size_t Requests(int id, size_t* passwordOk = nullptr) const {
        const std::vector<Json::Value> requests = server_.LoginRequests(id);
        if (passwordOk) {
            *passwordOk = 0;
            for (const Json::Value& v : requests) *passwordOk += v["password_ok"].asBool();
        }
        return requests.size();
    }
    // The proc kinds the client switched to, in order, from its stderr.
    std::string Procs() const {
        std::string out;
        const std::string err = ts::ReadFile(client_.errPath);
        for (size_t at = err.find("proc "); at != std::string::npos; at = err.find("proc ", at + 1)) {
            if (at > 0 && err[at - 1] != '\n') continue;
            out += err[at + 5];
        }
        return out;
    }

    ts::TempDir runtime_, listDir_;
    app_test::DemoCopy game_;
    login_test::LoginServerProcess server_;
    LoginRoadChild client_;
};

// The game port sends every message id cut short and with mutated fields after its first frame.
class GameSweepProgram : public LoginRoadProgram {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--game-sweep", "7"}; }
};

// The world: the server moves the character to the field after a second, on the same server or
// to its second game port, and closes the connection later.
class EnterWorldProgram : public LoginRoadProgram {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--warp-after", "1:2", "--kick-after", "8"}; }
};
class EnterWorldFarProgram : public LoginRoadProgram {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--warp-after", "1:2:far"}; }
};

// A character created on the local server, on the server's start map (the demo town by default,
// or the map of --start-map).
class CreatedCharacterProgram : public LoginRoadProgram {
protected:
    // Creates "Nova" in slot 2 as the character selection does; the new slot's map id.
    std::string CreateCharacter() {
        std::string out;
        const std::string script =
            "import sys; sys.path.insert(0, sys.argv[1]); import game_client as gc; "
            "print(gc.create_character(int(sys.argv[2]), 2, 'Nova'))";
        EXPECT_EQ(ts::RunTool({login_test::LoginServerProcess::Python(), "-c", script,
                               ts::SourceDir() + "/tests/tools/loginserver", std::to_string(server_.login())},
                              &out),
                  0)
            << out;
        return out;
    }
};
class UnenterableMapProgram : public CreatedCharacterProgram {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--start-map", "4000"}; }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

TEST_F(CreatedCharacterProgram, ACreatedCharacterEntersTheTown) {
    ASSERT_EQ(CreateCharacter(), "1\n");
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "2"}, {});
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find("stage in game map 1\n") != std::string::npos; },
                              std::chrono::seconds(120)))
        << err() << server_.Log();
    EXPECT_EQ(err().find("(not loaded)"), std::string::npos) << err();
    EXPECT_NE(server_.Log().find("\"name\": \"Nova\""), std::string::npos);
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << err();
}

// A map without a stage record: the world is left at once for the character selection (a second
// login), whose box names the data error; the getter's error line is written once, as a line.
TEST_F(UnenterableMapProgram, AMapWithoutAStageRecordLeadsBackToTheCharacterSelectionWithABox) {
    ASSERT_EQ(CreateCharacter(), "4000\n");
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "2"}, {});
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    // The box's text as a line of its own (the stage's debug line also names it).
    const std::string box = "\nMap 4000 cannot be entered: the stage table has no record 4000.\n";
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find(box) != std::string::npos; }, std::chrono::seconds(120)))
        << err() << server_.Log();
    EXPECT_EQ(Procs(), "23143") << err();
    EXPECT_EQ(Requests(2), 3u);  // the creation's, the program's and its second login
    EXPECT_EQ(Requests(6), 1u);
    const std::string line = "Get Stage Data Error, ID:4000 >= MAX:1001";
    EXPECT_EQ(Count(err(), line), 1u) << err();
    EXPECT_EQ(Count(err(), line + "\n"), 1u) << err();
    EXPECT_EQ(err().find("stage in game"), std::string::npos) << err();
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << err();
    // Nothing more of it while the character selection ran.
    EXPECT_EQ(Count(err(), line), 1u) << err();
    EXPECT_EQ(Count(err(), box), 1u) << err();
}

TEST_F(LoginRoadProgram, LoginOptionLogsInAndEntersTheGamePort) {
    // Sound mode 1 must survive the save (its line is written back).
    std::string ini = ts::ReadFile(game_ / "veyrun.ini");
    ini.replace(ini.find("[SYSTEM]\r\n"), 10, "[SYSTEM]\r\nSound = 1\r\n");
    ts::WriteFile(game_ / "veyrun.ini", ini);
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"}, {});
    ASSERT_TRUE(ts::WaitUntil([&] { return GameConnected(); })) << ts::ReadFile(client_.errPath) << server_.Log();
    size_t ok = 0;
    EXPECT_EQ(Requests(2, &ok), 1u);
    EXPECT_EQ(ok, 1u);
    EXPECT_EQ(Requests(17), 0u);
    EXPECT_EQ(Requests(6), 1u);
    EXPECT_EQ(Procs().substr(0, 3), "231") << ts::ReadFile(client_.errPath);
    // The password is never printed.
    EXPECT_EQ(ts::ReadFile(client_.outPath).find("demo1234"), std::string::npos);
    EXPECT_EQ(ts::ReadFile(client_.errPath).find("demo1234"), std::string::npos);
    EXPECT_EQ(server_.Log().find("demo1234"), std::string::npos);
    EXPECT_EQ(StopLoginRoadClient(client_), 0);
    // The settings file the character proc saved: CR LF, the chosen row, sound kept.
    ini = ts::ReadFile(game_ / "veyrun.ini");
    EXPECT_NE(ini.find("[LOGIN]\r\nSET = 0\r\n"), std::string::npos) << ini;
    std::string out;
    ASSERT_EQ(ts::RunTool({login_test::LoginServerProcess::Python(), "-c",
                           "import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                           "c.read(sys.argv[1]); print(c['LOGIN']['SET'], c['SYSTEM']['Sound'], c['SYSTEM']['Debug'])",
                           game_ / "veyrun.ini"},
                          &out),
              0);
    EXPECT_EQ(out, "0 1 1\n");
}

TEST_F(LoginRoadProgram, EnvironmentLoginShowsTheLogoAndLoadingScreensFirst) {
    // The character selection's box about the missing second password, as the demo's source
    // table holds it (UTF-8): headless, its text goes to stderr in the locale's character set.
    std::string boxText;
    ASSERT_EQ(ts::RunTool({login_test::LoginServerProcess::Python(), "-c",
                           "import sys, xml.etree.ElementTree as E\n"
                           "t = E.parse(sys.argv[1]).find(\".//string[@id='357']\").get('text')\n"
                           "sys.stdout.buffer.write(t.encode('utf-8'))",
                           ts::SourceDir() + "/content/demo/setting/big5/msg.xml"},
                          &boxText),
              0);
    ASSERT_FALSE(boxText.empty());
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {},
                                   {"VEYRUN_LOGIN=Demo demo1234 0", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(ts::WaitUntil([&] { return GameConnected(); }, std::chrono::seconds(60)))
        << ts::ReadFile(client_.errPath) << server_.Log();
    EXPECT_EQ(Procs().substr(0, 5), "57231") << ts::ReadFile(client_.errPath);
    size_t ok = 0;
    EXPECT_EQ(Requests(2, &ok), 1u);
    EXPECT_EQ(ok, 1u);
    EXPECT_EQ(StopLoginRoadClient(client_), 0);
    EXPECT_NE(ts::ReadFile(client_.errPath).find(boxText + "\n"), std::string::npos) << ts::ReadFile(client_.errPath);
    EXPECT_EQ(ts::RunTool({login_test::LoginServerProcess::Python(), "-c",
                           "import sys; open(sys.argv[1], 'rb').read().decode('utf-8')", client_.errPath}),
              0);
}

TEST_F(GameSweepProgram, KeepsTheGameConnectionThroughEveryMessageIdAndShowsTheLostBoxWhenClosed) {
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"}, {});
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    // The sweep ends with a 1-byte message, id 511 and id 512, in that order.
    const std::string last = "stage drop NetEvent:badPrtType id 512 len 2\n";
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find(last) != std::string::npos; }, std::chrono::seconds(180)))
        << err() << server_.Log();
    const std::string seen = err();
    EXPECT_NE(seen.find("stage drop NetEvent:shortPacket id -1 len 1\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(" id 511 "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("stage connection lost"), std::string::npos) << seen;
    // The server notes the sweep after its last send, which the client may have read already.
    EXPECT_TRUE(ts::WaitUntil([&] { return server_.Log().find("\"event\": \"sweep\"") != std::string::npos; }));
    // The server goes away: the client shows the lost-connection box and keeps running. A server
    // ended with requests of the client still unread resets the connection rather than closing
    // it, which the client reports as an error (166) instead of a close (165).
    server_.Stop();
    ASSERT_TRUE(ts::WaitUntil([&] {
        const std::string e = err();
        return e.find("stage connection lost box 165\n") != std::string::npos ||
               e.find("stage connection lost box 166\n") != std::string::npos;
    })) << err();
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << err();
}

namespace {

// A static HTTP server on a free port of 127.0.0.1 serving one folder (the patch server tree), as
// the launcher's patch host.
class StaticHttpServer {
public:
    bool Start(const std::string& root) {
        portFile_ = dir_ / "port";
        const std::string script =
            "import functools, http.server, os, sys\n"
            "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
            "http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None\n"
            "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
            "open(sys.argv[2] + '.tmp', 'w').write(str(server.server_port))\n"
            "os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"
            "server.serve_forever()\n";
        std::vector<std::string> args = {login_test::LoginServerProcess::Python(), "-c", script, root, portFile_};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return false;
        }
        if (!ts::WaitUntil([&] { return access(portFile_.c_str(), F_OK) == 0; })) return false;
        port_ = std::atoi(ts::ReadFile(portFile_).c_str());
        return port_ > 0;
    }
    ~StaticHttpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    ts::TempDir dir_;
    std::string portFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The demo installation's road headless, as the README's run command takes it with a display: the
// launcher updates an installation of version 1.0.0.1 to 1.0.0.2 from a local patch server, then
// the program its Start button runs ("./corvan.dat" in the installation) logs in to the local login
// server and reaches the character selection. The step to 1.0.0.2 adds a loose server list naming
// the login server's port; the installation's own list (in data1.pak) names another, so a login
// shows that the client read the patched content.
class DemoLauncherRoad : public LoginRoadProgram {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        for (const char* program : {"veyrun", "start", "tools/patchtool/patchtool"})
            ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/" + program)) << "build " << program;
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_TRUE(server_.Start());
    }
    // Runs a program with the test's configuration and runtime folders in `folder`.
    int RunIn(const std::string& folder, std::vector<std::string> args, std::string* out = nullptr) {
        std::vector<std::string> command = {"env", "-C", folder, "XDG_CONFIG_HOME=" + config_.path(),
                                            "XDG_RUNTIME_DIR=" + runtime_.path()};
        command.insert(command.end(), args.begin(), args.end());
        return ts::RunTool(command, out);
    }

    ts::TempDir config_, tree_;
};

}  // namespace

TEST_F(DemoLauncherRoad, UpdatesTheInstallationAndTheStartedClientReadsThePatchedContent) {
    namespace fs = std::filesystem;
    const std::string patchtool = std::string(VEYRUN_BINARY_DIR) + "/tools/patchtool/patchtool";
    const std::string game = game_.path();
    // Version 1.0.0.2: the same folder with a loose server list naming the test's login server.
    const std::string next = tree_ / "next";
    fs::copy(game, next, fs::copy_options::recursive);
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/server.xml");
    const std::string from = "port=\"6900\"";
    ASSERT_NE(xml.find(from), std::string::npos);
    xml.replace(xml.find(from), from.size(), "port=\"" + std::to_string(server_.login()) + "\"");
    ts::WriteFile(fs::path(next) / "server.xml", xml);
    ASSERT_EQ(ts::RunTool({patchtool, "step", "--old", game, "--new", next, "--out", tree_ / "www/zelk-patch",
                           "--version", "1.0.0.2", "--ver-from", "1.0.0.0"}),
              0);
    // The installation at 1.0.0.1, with the client under the name the launcher starts.
    fs::create_symlink(std::string(VEYRUN_BINARY_DIR) + "/veyrun", fs::path(game) / "corvan.dat");
    ts::WriteFile(fs::path(game) / "reg.ini",
                  "[PROFILE]\nGameName = Corvanta Global\nVersion = 1.0.0.1\nGameDir = " + game + "\n");
    StaticHttpServer http;
    ASSERT_TRUE(http.Start(tree_ / "www"));
    ASSERT_EQ(RunIn(game, {patchtool, "setting", "PatchHost", "127.0.0.1"}), 0);
    ASSERT_EQ(RunIn(game, {patchtool, "setting", "UpdatePort", std::to_string(http.port())}), 0);

    std::string out;
    ASSERT_EQ(RunIn(game, {std::string(VEYRUN_BINARY_DIR) + "/start", "--update"}, &out), 0) << out;
    EXPECT_NE(ts::ReadFile(fs::path(game) / "reg.ini").find("Version = 1.0.0.2"), std::string::npos)
        << ts::ReadFile(fs::path(game) / "reg.ini");
    EXPECT_EQ(ts::ReadFile(fs::path(game) / "server.xml"), xml);

    // The launcher's Start button runs "./corvan.dat" in the installation; the player's login is
    // typed by the automatic login here.
    client_ = StartLoginRoadClient(game, runtime_.path(), {}, {"VEYRUN_LOGIN=Demo demo1234"}, "./corvan.dat");
    // Past the data loads (logo, loading), logged in and at the character selection.
    ASSERT_TRUE(ts::WaitUntil([&] { return Procs().find('3') != std::string::npos; }, std::chrono::seconds(60)))
        << ts::ReadFile(client_.errPath) << server_.Log();
    EXPECT_EQ(Procs().substr(0, 4), "5723") << ts::ReadFile(client_.errPath);
    size_t ok = 0;
    EXPECT_EQ(Requests(2, &ok), 1u);
    EXPECT_EQ(ok, 1u);
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << ts::ReadFile(client_.errPath);
}

TEST_F(EnterWorldProgram, EntersTheTownMovesToTheFieldAndShowsTheLostBoxOnAKick) {
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"}, {});
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    auto seen = [&](const std::string& line) {
        return ts::WaitUntil([&] { return err().find(line) != std::string::npos; }, std::chrono::seconds(120));
    };
    ASSERT_TRUE(seen("stage in game map 1\n")) << err() << server_.Log();
    ASSERT_TRUE(seen("stage leaves game step 10\n")) << err();
    ASSERT_TRUE(seen("stage in game map 2\n")) << err() << server_.Log();
    ASSERT_TRUE(seen("stage connection lost box 165\n")) << err();
    const std::string text = err();
    EXPECT_NE(text.find("stage step 3 -> 4\n"), std::string::npos);
    EXPECT_NE(text.find("stage step 11 -> 12\n"), std::string::npos);
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << err();
}

TEST_F(EnterWorldFarProgram, MovesToTheSecondGameServer) {
    client_ = StartLoginRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"}, {});
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    auto seen = [&](const std::string& line) {
        return ts::WaitUntil([&] { return err().find(line) != std::string::npos; }, std::chrono::seconds(120));
    };
    ASSERT_TRUE(seen("stage in game map 1\n")) << err() << server_.Log();
    ASSERT_TRUE(seen("stage leaves game step 0\n")) << err();
    ASSERT_TRUE(seen("stage in game map 2\n")) << err() << server_.Log();
    EXPECT_EQ(err().find("stage connection lost"), std::string::npos) << err();
    EXPECT_NE(server_.Log().find("\"port\": \"game2\""), std::string::npos);
    EXPECT_EQ(StopLoginRoadClient(client_), 0) << err();
}
