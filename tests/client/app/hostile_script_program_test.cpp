// A window script that attacks the sandbox, in the program itself: veyrun in a copy of the demo
// game folder whose pre-game script (a loose file over the archive's) also unpacks a huge range,
// takes the "game" and "system" libraries' names, leaves raising finalisers and makes every read
// of an unknown global raise; the client still logs in through the local servers and enters the
// first map, the libraries' registration traced as a name conflict.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"

namespace {

namespace ts = testing_support;

constexpr char kHostileAppendix[] =
    "\n-- Added by the test.\n"
    "pcall(unpack, {}, -2^31, 2^31 - 1)\n"
    "game = 5\n"
    "system = {}\n"
    "for i = 1, 50 do getmetatable(newproxy(true)).__gc = function() error('finaliser ' .. i) end end\n"
    "setmetatable(_G, {__index = function(t, k) error('no global ' .. tostring(k)) end})\n";

class HostileScriptProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_TRUE(server_.Start());
        ASSERT_TRUE(app_test::PointServerListAt(game_.path(), listDir_.path(), server_.login()));
        const std::string script = ts::ReadFile(ts::SourceDir() + "/content/demo/script/pregame.lua");
        ASSERT_FALSE(script.empty());
        std::filesystem::create_directories(game_ / "script");
        ts::WriteFile(game_ / "script/pregame.lua", script + kHostileAppendix);
    }
    void TearDown() override {
        if (client_.pid > 0) app_test::StopClientProcess(client_);
    }

    ts::TempDir runtime_, listDir_;
    app_test::DemoCopy game_;
    login_test::LoginServerProcess server_;
    app_test::ClientProcess client_;
};

}  // namespace

TEST_F(HostileScriptProgram, TheClientStillEntersTheWorld) {
    client_ = app_test::StartClientProcess(game_.path(), runtime_.path(), {"-login", "Demo", "demo1234", "0"}, {},
                                           std::string(VEYRUN_BINARY_DIR) + "/veyrun", "hostile");
    auto err = [&] { return ts::ReadFile(client_.errPath); };
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find("stage in game map 1\n") != std::string::npos; },
                              std::chrono::seconds(120)))
        << err() << server_.Log();
    const std::string text = err();
    EXPECT_NE(text.find("name conflict for module 'game'"), std::string::npos) << text;
    EXPECT_EQ(text.find("Lua panic"), std::string::npos) << text;
    EXPECT_EQ(app_test::StopClientProcess(client_), 0) << err();
}
