// "-teststage" in the client program started on the demo game folder (headless): with the debug
// setting of veyrun.ini the program goes straight into the stage proc and enters the test map
// 999 without a server; without it the option is ignored and the program takes the normal road
// through the logo to the loading screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"

namespace {

namespace ets = testing_support;

class TestStageProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    void TearDown() override {
        if (client_.pid > 0) app_test::StopClientProcess(client_);
    }
    // The game folder's debug setting.
    void SetDebug(bool on) {
        const std::string path = game_ / "veyrun.ini";
        std::string ini = ets::ReadFile(path);
        const size_t at = ini.find("Debug = ");
        ASSERT_NE(at, std::string::npos) << ini;
        ini.replace(at, 9, on ? "Debug = 1" : "Debug = 0");
        ets::WriteFile(path, ini);
    }
    std::string Err() const { return ets::ReadFile(client_.errPath); }

    ets::TempDir runtime_;
    app_test::DemoCopy game_;
    app_test::ClientProcess client_;
};

TEST_F(TestStageProgramTest, TheOptionEntersTheTestMapOnlyWithTheDebugSetting) {
    // Without the debug setting: the logo (proc 5), then the loading screen (proc 7); never the
    // stage proc (proc 1).
    SetDebug(false);
    client_ = app_test::StartClientProcess(game_.path(), runtime_.path(), {"-teststage"}, {},
                                           std::string(VEYRUN_BINARY_DIR) + "/veyrun", "nodebug");
    ASSERT_TRUE(ets::WaitUntil([&] { return Err().find("proc 7\n") != std::string::npos; })) << Err();
    EXPECT_EQ(Err().find("proc 1\n"), std::string::npos) << Err();
    EXPECT_EQ(Err().find("stage enter map"), std::string::npos) << Err();
    EXPECT_NE(Err().find("proc 5\n"), std::string::npos) << Err();
    EXPECT_EQ(app_test::StopClientProcess(client_), 0) << Err();

    // With it: the stage proc first, which loads map 999, and the program runs until it is ended.
    SetDebug(true);
    client_ = app_test::StartClientProcess(game_.path(), runtime_.path(), {"-teststage"}, {},
                                           std::string(VEYRUN_BINARY_DIR) + "/veyrun", "debug");
    ASSERT_TRUE(ets::WaitUntil([&] { return Err().find("stage enter map 999\n") != std::string::npos; })) << Err();
    const std::string err = Err();
    EXPECT_EQ(err.find("proc "), err.find("proc 1\n")) << err;
    EXPECT_EQ(err.find("proc 5\n"), std::string::npos) << err;
    EXPECT_EQ(app_test::StopClientProcess(client_), 0) << Err();
}

}  // namespace
