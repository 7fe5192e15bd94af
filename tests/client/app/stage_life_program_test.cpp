// The game world's life in the program itself: veyrun in a copy of the demo game folder logs in
// to the local login server, whose message 4 names its game port; the stage proc is created,
// connects and sends nothing before the server's first frame, shows the lost-connection box when
// the server goes, and leaves on SIGTERM writing no quest-track file. With "-teststage" it never
// connects. The server's fight shows in the debug output as numbers, sounds and the fallen's box.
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
        ASSERT_TRUE(server_.Start(ServerArgs()));
        ASSERT_TRUE(app_test::PointServerListAt(game_.path(), listDir_.path(), server_.login(), server_.picture()));
    }
    void TearDown() override {
        if (client_.pid > 0) StopStageRoadClient(client_);
    }
    // Requests before the game port's first frame are violations in its log.
    virtual std::vector<std::string> ServerArgs() const { return {"--game-first-delay", "1"}; }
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

// The server's fight: a second after entering, the slime strikes the own character eight times
// (two misses), the other player once, and the character falls; the town stands still. In the
// same session the other player joins the party a second after entering, and the picture port
// serves the demo's faces (made by the demo's pictures.py).
class StageFightProgram : public StageLifeProgram {
protected:
    void SetUp() override {
        ASSERT_EQ(sts::RunTool({"python3", sts::SourceDir() + "/content/demo/pictures.py", "--faces", faces_.path()}), 0);
        StageLifeProgram::SetUp();
    }
    std::vector<std::string> ServerArgs() const override {
        return {"--fight-after", "1", "--walk-interval", "3600", "--rejoin-interval", "3600",
                "--party-after", "1", "--pictures", faces_.path()};
    }
    // The program's debug lines that begin with `prefix`, the rest of each.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        const std::string err = Err();
        for (size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) {
            if (at > 0 && err[at - 1] != '\n') continue;
            out.push_back(err.substr(at + prefix.size(), err.find('\n', at) - at - prefix.size()));
        }
        return out;
    }
    // The sum of the 565 pixels of a face as pictures.py draws it (its colours are exact in 565).
    static std::string FaceSum(const std::string& name) {
        std::string out;
        const std::string code = "import sys; sys.path.insert(0, sys.argv[1]); import pictures\n"
                                 "c = pictures.player_face(*pictures.FACES[sys.argv[2]])\n"
                                 "print('%08x' % (sum((r >> 3) << 11 | (g >> 2) << 5 | b >> 3 "
                                 "for row in c.rows for r, g, b, a in row) & 0xFFFFFFFF), end='')";
        if (sts::RunTool({"python3", "-c", code, sts::SourceDir() + "/content/demo", name}, &out) != 0) return "";
        return out;
    }
    sts::TempDir faces_;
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

// Without a display the fight is followed through the program's debug output: a number over the
// struck character for each strike in the server's order (a miss shows 0), a sound for each
// (a miss its own), the other player's number, and the box for the fallen once it falls; then the
// party member's face where it arrives.
TEST_F(StageFightProgram, TheFightsNumbersAndSoundsAndTheFallenBoxAndThePartyMembersFace) {
    client_ = StartStageRoadClient(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"});
    ASSERT_TRUE(sts::WaitUntil([&] { return !Lines("stage dead options ").empty(); }, std::chrono::seconds(120)))
        << Err() << server_.Log();
    EXPECT_EQ(Lines("stage number over "), (std::vector<std::string>{"20001 30", "20001 0", "20001 45", "20001 30",
                                                                     "20001 25", "20001 0", "20001 52", "20001 28",
                                                                     "30001 12"}));
    EXPECT_EQ(Lines("stage sound "),
              (std::vector<std::string>{"hit.wav", "miss.wav", "hit.wav", "hit.wav", "hit.wav", "miss.wav", "hit.wav",
                                        "hit.wav", "hit.wav"}));
    EXPECT_EQ(Lines("stage dead options "), std::vector<std::string>{"0"});
    // The party member's face: asked for by the party window (character id 30001, the picture
    // "NN_Wren.png"), served, and shown in his party panel with the pixels pictures.py drew.
    const std::string sum = FaceSum("Wren");
    ASSERT_EQ(sum.size(), 8u);
    EXPECT_TRUE(sts::WaitUntil([&] { return !Lines("stage picture ").empty(); }, std::chrono::seconds(60)))
        << Err() << server_.Log();
    EXPECT_EQ(Lines("stage picture "), std::vector<std::string>{"30001 " + sum + " party panel 0"});
    EXPECT_NE(server_.Log().find("_Wren.png"), std::string::npos) << server_.Log();
    EXPECT_EQ(StopStageRoadClient(client_), 0) << Err();
}
