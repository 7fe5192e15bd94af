// The battle pass file check and its registration with the master data loader.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "client/progression/battle_pass/battle_pass.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

class BattlePassTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_ / "setting"); }
    void TearDown() override {
        SetBattlePassLoader(nullptr);
        FreeXmlDefine();
    }
    TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(BattlePassTest, AMissingFileIsReportedOnStdoutAndFails) {
    ClearLoadFailureNote();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadBattlePassData());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadBattlePassData Err, No File\n");
    EXPECT_EQ(LoadFailureNote(), "setting\\battlepass.xml");
    WriteFile(dir_ / "setting/battlepass.xml", "<root/>");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadBattlePassData());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(BattlePassTest, TheRegisteredLoaderRunsAsStep47AndFailsTheLoad) {
    for (const char* f : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml"})
        WriteFile(dir_ / (std::string("setting/") + f), "<root/>");
    WriteFile(dir_ / "sys.xml", "<root/>");
    RegisterBattlePassLoader();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LoadXmlDefine: step 47 LoadBattlePassData failed: setting\\battlepass.xml\n");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("LoadBattlePassData Err, No File\n"), std::string::npos);
    WriteFile(dir_ / "setting/battlepass.xml", "<root/>");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    testing::internal::GetCapturedStdout();
}

}  // namespace
