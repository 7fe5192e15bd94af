// The game world's life in the program itself: veyrun in a copy of the demo game folder logs in
// to the local login server, whose message 4 names its game port; the stage proc is created,
// connects and sends nothing before the server's first frame, shows the lost-connection box when
// the server goes, and leaves on SIGTERM writing no quest-track file. With "-teststage" it never
// connects.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"

extern char** environ;

namespace {

namespace sts = testing_support;

using StageRoadClient = app_test::ClientProcess;

StageRoadClient StartStageRoadClient(const std::string& folder, const std::string& runtime,
                                     const std::vector<std::string>& args) {
    return app_test::StartClientProcess(folder, runtime, args, {}, std::string(VEYRUN_BINARY_DIR) + "/veyrun", "stage");
}

int StopStageRoadClient(StageRoadClient& c) { return app_test::StopClientProcess(c); }

class StageLifeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // Requests before the game port's first frame are violations in its log.
        ASSERT_TRUE(server_.Start({"--game-first-delay", "1"}));
        ASSERT_TRUE(app_test::PointServerListAt(game_.path(), listDir_.path(), server_.login()));
    }
    void TearDown() override {
        if (client_.pid > 0) StopStageRoadClient(client_);
    }
    std::string Err() const { return sts::ReadFile(client_.errPath); }
    bool GameConnected() const { return server_.Log().find("\"server\": \"game\"") != std::string::npos; }
    bool NoQuestTrackFile() const {
        const std::filesystem::path data = std::filesystem::path(game_.path()) / "save" / "data";
        if (!std::filesystem::exists(data)) return true;
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().filename().string().rfind("Quest_", 0) == 0) return false;
        return true;
    }

    sts::TempDir runtime_, listDir_;
    app_test::DemoCopy game_;
    login_test::LoginServerProcess server_;
    StageRoadClient client_;
};

}  // namespace

TEST_F(StageLifeProgram, CreatedConnectsWaitsForTheServerAndLeavesOnTerm) {
    client_ = StartStageRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"});
    ASSERT_TRUE(sts::WaitUntil([&] { return GameConnected(); }, std::chrono::seconds(60))) << Err() << server_.Log();
    const std::string err = Err();
    EXPECT_LT(err.find("stage created\n"), err.find("stage init\n")) << err;
    EXPECT_NE(err.find("stage init\n"), std::string::npos) << err;
    // The first frame comes a second after the connect; nothing is sent before it (a lower bound
    // of the time covered, not a condition of the result).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(server_.Log().find("\"event\": \"violation\""), std::string::npos) << server_.Log();
    server_.Stop();
    // The killed server closes its socket: an orderly end (box 165), or a reset (box 166) when
    // the client's last message was still unread in the server's socket, which a loaded machine
    // makes likely. Either box leads out of the stage.
    ASSERT_TRUE(sts::WaitUntil([&] {
        const std::string e = Err();
        return e.find("stage connection lost box 165\n") != std::string::npos ||
               e.find("stage connection lost box 166\n") != std::string::npos;
    })) << Err();
    EXPECT_EQ(StopStageRoadClient(client_), 0) << Err();
    const std::string end = Err();
    EXPECT_NE(end.find("stage exit\n"), std::string::npos) << end;
    EXPECT_LT(end.find("stage exit\n"), end.find("stage destroyed\n")) << end;
    EXPECT_TRUE(NoQuestTrackFile());
}

TEST_F(StageLifeProgram, TestStageNeverConnects) {
    client_ = StartStageRoadClient(game_.path(), runtime_.path(),
                                   {"-teststage", "-IP", "127.0.0.1", "-Port", std::to_string(server_.game())});
    ASSERT_TRUE(sts::WaitUntil([&] { return Err().find("stage init teststage\n") != std::string::npos; },
                               std::chrono::seconds(60)))
        << Err();
    EXPECT_EQ(StopStageRoadClient(client_), 0) << Err();
    const std::string end = Err();
    EXPECT_NE(end.find("stage destroyed\n"), std::string::npos) << end;
    EXPECT_EQ(end.find("stage connect"), std::string::npos) << end;
    EXPECT_FALSE(GameConnected()) << server_.Log();
}
