// The game window's start-up over the demo game folder under SDL's dummy drivers: every step in
// order, each failing step with its engine error code and exact error text (and a clean OnExit
// after it), the two required files, and the loop ended by SIGTERM through OnExit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/app/program.h"
#include "client/world/objects/sf_effect.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/util/weather_control.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

using app_test::DemoCopy;
using app_test::InProcessClient;

std::string StepText(const char* tag, int line) {
    std::string tail = "Unknown error.(File=gameWnd.cpp, Line=" + std::to_string(line) + ", Code=80004005)";
    return tag ? std::string(tag) + "\n\n=>" + tail : tail;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    }
    void TearDown() override {
        SetStartupStepFault(0);
    }
    DemoCopy game_;
};

TEST_F(StartupTest, ACompleteFolderRunsTheTwentySixStepsInOrder) {
    InProcessClient client(game_.path());
    ASSERT_TRUE(client.Start()) << GetDxErrorText();
    std::vector<int> expected;
    for (int i = 1; i <= kStartupStepCount; ++i) expected.push_back(i);
    EXPECT_EQ(client.wnd->StartupTrace(), expected);
    EXPECT_STREQ(GetDxErrorText(), "");
    EXPECT_EQ(GetGameWnd(), client.wnd.get());
    ASSERT_NE(client.wnd->procManager_, nullptr);
    EXPECT_EQ(client.wnd->procManager_->kind(), 5);  // the start proc kind
    EXPECT_GE(client.wnd->commandKeys_, 0);
    EXPECT_GE(client.wnd->functionKeys_, 0);
    EXPECT_TRUE(client.wnd->runWhenInactive_);
    EXPECT_TRUE(client.wnd->utf8Title_);
    // The game area defaults to the whole frame buffer.
    EXPECT_EQ(client.wnd->screenRect_[2], GetScreenWidth());
    EXPECT_EQ(client.wnd->screenRect_[3], GetScreenHeight());
}

// One row per step: a failure there gives the step's engine error code and error text.
TEST_F(StartupTest, EachFailingStepReportsItsCodeAndTextAndShutsDownCleanly) {
    const StartupStepRow* steps = StartupSteps();
    for (int i = 0; i < kStartupStepCount; ++i) {
        const StartupStepRow& row = steps[i];
        SCOPED_TRACE("step " + std::to_string(row.step));
        SetStartupStepFault(row.step);
        {
            InProcessClient client(game_.path());
            EXPECT_FALSE(client.Start());
            EXPECT_EQ(client.wnd->StartupTrace().back(), row.step);
            EXPECT_EQ(client.wnd->StartupTrace().size(), static_cast<size_t>(row.step));
            EXPECT_EQ(GetEngineError(), row.engineError);
            EXPECT_EQ(GetDxErrorText(), row.line ? StepText(row.tag, row.line) : std::string());
        }  // OnExit after the partial start-up (ASan watches it)
        SetStartupStepFault(0);
    }
}

TEST_F(StartupTest, TheFailingStepsOfTheDesignHaveTheirCodesLinesAndTags) {
    struct Expect {
        int step, code, line;
        const char* tag;
    };
    const Expect expected[] = {{1, 3, 1521, nullptr}, {2, 1, 1535, "cset"},  {11, 1, 1613, "svrx"},
                               {12, 1, 1620, "sysf"}, {14, 1, 1649, "obje"}, {16, 4, 1659, nullptr},
                               {18, 4, 1670, nullptr}, {22, 1, 1714, "fnt"}, {23, 1, 1725, "sc"}};
    for (const Expect& e : expected) {
        const StartupStepRow& row = StartupSteps()[e.step - 1];
        EXPECT_EQ(row.step, e.step);
        EXPECT_EQ(row.engineError, e.code) << e.step;
        EXPECT_EQ(row.line, e.line) << e.step;
        EXPECT_STREQ(row.tag ? row.tag : "", e.tag ? e.tag : "") << e.step;
    }
}

// The required files are missing in turn (taken out of the archive by an empty loose folder
// would not hide them, so the archive is rebuilt without them).
TEST_F(StartupTest, AMissingRequiredFileStopsBeforeTheVideoDeviceExists) {
    const struct {
        const char* archive;
        const char* entry;
        int line;
        const char* text;
    } cases[] = {
        {"music.pak", "music\\39.ogg", 1489, "lost file 39.ogg"},
        {"data2.pak", "brush\\brush.b5a", 1497, "lost file brush.b5a"},
    };
    for (const auto& c : cases) {
        DemoCopy game;
        const std::string paktool = std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool";
        ASSERT_EQ(testing_support::RunTool({paktool, "delete", game / c.archive, c.entry}), 0) << c.entry;
        InProcessClient client(game.path());
        EXPECT_FALSE(client.Start());
        EXPECT_EQ(client.wnd->StartupTrace().back(), 5);  // the devices start at step 7
        EXPECT_EQ(GetEngineError(), 6);
        EXPECT_EQ(GetDxErrorText(), StepText(c.text, c.line));
    }
}

TEST_F(StartupTest, AMissingSystemFileFailsAtTheCharacterSet) {
    const std::string paktool = std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool";
    ASSERT_EQ(testing_support::RunTool({paktool, "delete", game_ / "data1.pak", "setting\\system_global.xml"}), 0);
    InProcessClient client(game_.path());
    EXPECT_FALSE(client.Start());
    EXPECT_EQ(client.wnd->StartupTrace().back(), 2);
    EXPECT_EQ(GetEngineError(), 1);
    EXPECT_EQ(GetDxErrorText(), StepText("cset", 1535));
}

TEST_F(StartupTest, SigtermEndsTheLoopThroughTheWindowsClose) {
    InstallQuitSignals();
    InProcessClient client(game_.path());
    ASSERT_TRUE(client.Start());
    std::raise(SIGTERM);
    client.wnd->RunMessageLoop();  // the first update turns the signal into the close
    EXPECT_TRUE(client.wnd->quit());
    EXPECT_FALSE(TakeQuitSignal());
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

namespace {

TEST_F(StartupTest, AnObjectFileThatFailsStopsStartUpWithSysf) {
    // A loose define file in the game folder is found before the archive's.
    std::filesystem::create_directories(game_ / "setting");
    testing_support::WriteFile(game_ / "setting/system_global.xml",
                               "<root><charset charset=\"5\"/><object load=\"setting\\missing_object.xml\"/></root>");
    InProcessClient client(game_.path());
    EXPECT_FALSE(client.Start());
    EXPECT_EQ(client.wnd->StartupTrace().back(), 12);
    EXPECT_EQ(GetEngineError(), 1);
    EXPECT_EQ(GetDxErrorText(), StepText("sysf", 1620));
    EXPECT_EQ(client.wnd->systemObjectNames_, std::vector<std::string>{"setting\\missing_object.xml"});
}

// The world's weather effect is what weather controllers make once the client has started.
TEST_F(StartupTest, StartUpRegistersTheWeatherEffect) {
    SetWeatherEffectFactory(nullptr);
    InProcessClient client(game_.path());
    ASSERT_TRUE(client.Start()) << GetDxErrorText();
    ASSERT_NE(GetWeatherEffectFactory(), nullptr);
    CWeatherControl weather;
    weather.Start(5, 1, 0, 0);
    EXPECT_NE(dynamic_cast<CSFEffect*>(weather.Effect()), nullptr);
}

}  // namespace
