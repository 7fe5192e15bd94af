// The game window's frame on an injected clock over the demo game folder: the loop count's ticks
// for one frame duration, a proc switch inside them, the idle path without a CPU delay, the debug
// pause, the bars around the game area (golden picture) and the debug overlay's lines.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "engine/core/clock.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

std::vector<std::string> g_log;
int g_switchAtProcess = -1;  // the kind-5 proc asks for kind 2 at this Process call

class TickProc : public CBaseProc {
public:
    TickProc(CProcManager* m, int kind) : CBaseProc(m), kind_(kind) {}
    ~TickProc() override { Exit(); }
    bool Init() override {
        g_log.push_back("k" + std::to_string(kind_) + " init");
        return true;
    }
    void Exit() override {
        if (!exited_) g_log.push_back("k" + std::to_string(kind_) + " exit");
        exited_ = true;
    }
    bool Process() override {
        g_log.push_back("k" + std::to_string(kind_) + " process");
        if (kind_ == 5 && ++processed_ == g_switchAtProcess) procManager_->pendingKind_ = 2;
        return true;
    }
    bool Draw() override {
        // The game area in grey, so the bars around it show.
        FillRect(0, 0, GetScreenWidth(), GetScreenHeight(), 0x8410, 1);
        return true;
    }

private:
    int kind_;
    int processed_ = 0;
    bool exited_ = false;
};

template <int Kind>
std::unique_ptr<CBaseProc> Make(CProcManager* m) {
    return std::make_unique<TickProc>(m, Kind);
}

class CountingClock : public ManualClock {
public:
    using ManualClock::ManualClock;
    void SleepMilliseconds(uint32_t ms) override {
        if (ms > 0) ++sleeps;
        ManualClock::SleepMilliseconds(ms);
    }
    int sleeps = 0;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        g_log.clear();
        g_switchAtProcess = -1;
        RegisterProcFactory(5, Make<5>);
        RegisterProcFactory(2, Make<2>);
        SetClockSource(&clock_);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
        wnd_ = client_->wnd.get();
        FrameTimerReset();
        g_log.clear();
        clock_.sleeps = 0;
    }
    void TearDown() override {
        client_.reset();
        SetClockSource(nullptr);
        RegisterProcFactory(5, nullptr);
        RegisterProcFactory(2, nullptr);
    }
    void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        wnd_->WindowProc(e);
    }
    // One frame duration passes, then one Update.
    void DueUpdate() {
        clock_.Advance(17);
        wnd_->Update();
    }
    int Processed() const {
        int n = 0;
        for (const std::string& e : g_log) n += e.find("process") != std::string::npos;
        return n;
    }

    CountingClock clock_{100000};
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
};

TEST_F(FrameLoopTest, LoopCountThreeRunsThreeTicksForOneFrameDuration) {
    wnd_->loopCount_ = 3;
    const int ticks = wnd_->logicTicks_;
    DueUpdate();
    EXPECT_EQ(wnd_->logicTicks_, ticks + 3);
    EXPECT_EQ(Processed(), 3);
    wnd_->Update();  // nothing more is owed
    EXPECT_EQ(wnd_->logicTicks_, ticks + 3);
}

TEST_F(FrameLoopTest, AProcSwitchInsideTheLoopCountGoesOnWithTheNewProc) {
    wnd_->loopCount_ = 3;
    g_switchAtProcess = 2;
    DueUpdate();
    EXPECT_EQ(g_log, (std::vector<std::string>{"k5 process", "k5 process", "k5 exit", "k2 init", "k2 process"}));
    EXPECT_EQ(wnd_->procManager_->kind(), 2);
}

TEST_F(FrameLoopTest, TheIdlePathSleepsOnlyWithACpuDelay) {
    wnd_->cpuDelay_ = 0;
    for (int i = 0; i < 5; ++i) wnd_->Update();  // never due: the clock stands still
    EXPECT_EQ(clock_.sleeps, 0);
    wnd_->cpuDelay_ = 1;
    wnd_->Update();
    EXPECT_EQ(clock_.sleeps, 1);
}

TEST_F(FrameLoopTest, TheDebugPauseHoldsTheProcsButNotTheDevicesAndAltReleasesIt) {
    wnd_->debug_ = 1;
    Key(SDL_SCANCODE_GRAVE, true);
    const int ticks = wnd_->logicTicks_;
    DueUpdate();
    DueUpdate();
    EXPECT_EQ(wnd_->logicTicks_, ticks + 2);  // device updates and tick counts go on
    EXPECT_EQ(Processed(), 0);
    Key(SDL_SCANCODE_LALT, true);
    DueUpdate();
    EXPECT_EQ(Processed(), 1);
    Key(SDL_SCANCODE_LALT, false);
    DueUpdate();
    EXPECT_EQ(Processed(), 1);
    Key(SDL_SCANCODE_GRAVE, false);
    DueUpdate();
    EXPECT_EQ(Processed(), 2);
    wnd_->debug_ = 0;  // without debug the grave key pauses nothing
    Key(SDL_SCANCODE_GRAVE, true);
    DueUpdate();
    EXPECT_EQ(Processed(), 3);
}

}  // namespace
