// The logo and loading procs on the demo game folder, headless, on an injected clock: the logo's
// script leads to the loading proc; the loading proc's three pictures, its worker thread started
// once at tick 180, the fade and the request for the login proc at the ticks the rules give; the
// shut-down's wait for the data-loading flag; the load-stop request; a Print Screen of the
// loading screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "client/app/procs/loading_proc.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/data/loader/master_loader.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/window_loading.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "gfx/image/png_picture.h"
#include "gfx/render/render_state.h"
#include "tests/client/app/app_test_support.h"

namespace {

// The worker's work in the held test: waits until the test lets it go on.
struct HeldWork {
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }
    // Each test starts with the worker held again (the flag outlives a test in the process).
    static void Rearm() {
        std::lock_guard<std::mutex> lock(mutex);
        released = false;
    }
    static void Hold() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [] { return released; });
    }
    static inline std::mutex mutex;
    static inline std::condition_variable cv;
    static inline bool released = false;
};

// Waits (in real time, bounded) until the worker has cleared both flags or reached its work.
template <typename Condition>
bool ProcsWaitFor(Condition condition) {
    for (int i = 0; i < 20000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

class PreGameProcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        SetMaxFrameSize(1280, 720);
        RegisterPreGameProcs();
        HeldWork::Rearm();
        SetClockSource(&clock_);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        wnd_ = client_->wnd.get();
    }
    void TearDown() override {
        client_.reset();
        SetClockSource(nullptr);
        RegisterProcFactory(kProcLogo, nullptr);
        RegisterProcFactory(kProcLoading, nullptr);
        SetLoadingWorkHook(nullptr);
        SetMaxFrameSize(0, 0);
    }
    void Start(int kind) {
        wnd_->startProcKind_ = kind;
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
    }
    // One frame duration passes, then one Update: one logic tick.
    void Tick() {
        clock_.Advance(17);
        wnd_->Update();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
    CLoadingProc* Loading() const { return dynamic_cast<CLoadingProc*>(wnd_->procManager_->proc()); }
    CSprite* Picture(int i) const {
        CLoadingProc* proc = Loading();
        return proc ? wnd_->spriteManager_->GetObject(proc->picture(i)) : nullptr;
    }
    bool WorkerDone() const { return ProcsWaitFor([] { return !IsWindowLoading() && !IsDataLoading(); }); }

    ManualClock clock_{100000};
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
};

TEST_F(PreGameProcsTest, TheLogoHidesTheCursorRestartsThePacingAndItsScriptLeadsToTheLoadingProc) {
    clock_.Advance(5000);  // owed time that only the logo's pacing restart forgets
    Start(kProcLogo);
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
    EXPECT_FALSE(GetSoftCursorState().shown);
    EXPECT_LT(FrameTimeDebt(), GetFrameDuration());
    EXPECT_EQ(ScriptIsFunctionRunning("ShowLogo", nullptr), 1);
    // The script's title object appears on the first tick, then the script waits two seconds.
    Tick();
    EXPECT_EQ(wnd_->spriteManager_->GetUsedCount(), 1);
    int ticks = 1;
    while (wnd_->procManager_->kind() == kProcLogo && ticks < 600) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLoading);
    EXPECT_GE(ticks, 120);
    EXPECT_LE(ticks, 122);
    EXPECT_EQ(wnd_->spriteManager_->GetUsedCount(), 3);  // the logo's objects went with its Exit
}

TEST_F(PreGameProcsTest, TheLoadingProcStartsItsThreadOnceAtTick180AndLeadsToTheLoginProc) {
    Start(kProcLoading);
    ASSERT_NE(Loading(), nullptr);
    // The three pictures at the rules' places around the frame's centre.
    const int cx = g_render.screenWidth / 2, cy = g_render.screenHeight / 2;
    const struct {
        int32_t id;
        int x, y;
    } expected[3] = {{716, cx + 12, cy + 25}, {720, cx, cy + 36}, {721, cx, cy + 55}};
    for (int i = 0; i < 3; ++i) {
        CSprite* o = Picture(i);
        ASSERT_NE(o, nullptr) << i;
        EXPECT_EQ(o->objectId, expected[i].id);
        EXPECT_EQ(o->x, expected[i].x << 16);
        EXPECT_EQ(o->y, expected[i].y << 16);
    }
    Ticks(179);
    EXPECT_EQ(Loading()->threadStarts(), 0);
    EXPECT_FALSE(IsDataLoading());
    Tick();  // 180
    EXPECT_EQ(Loading()->threadStarts(), 1);
    EXPECT_EQ(Loading()->counter(), 181);
    ASSERT_TRUE(WorkerDone());
    Tick();  // 181: the worker has ended
    EXPECT_EQ(Loading()->state(), 1);
    Tick();  // 182: the pictures start their 60-tick fade
    EXPECT_EQ(Loading()->state(), 2);
    ASSERT_NE(Picture(0), nullptr);
    EXPECT_NE(Picture(0)->updateFlags & kUpdateFading, 0u);
    Ticks(59);  // 241
    for (int i = 0; i < 3; ++i) EXPECT_NE(Picture(i), nullptr) << i;
    Tick();  // 242: the fade has ended and removed them
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Picture(i), nullptr) << i;
    Ticks(30);  // 272: 90 ticks after the fade began
    EXPECT_EQ(Loading()->state(), 3);
    EXPECT_EQ(Loading()->threadStarts(), 1);
    Tick();  // 273: the login proc is asked for
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogin);
}

TEST_F(PreGameProcsTest, ALoadStopRequestLeavesTheProcInState4) {
    Start(kProcLoading);
    RequestLoadStop();
    Ticks(180);
    ASSERT_TRUE(WorkerDone());
    Ticks(2);
    ASSERT_NE(Loading(), nullptr);
    EXPECT_EQ(Loading()->state(), 4);
    Ticks(200);
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLoading);
    EXPECT_NE(Picture(0), nullptr);  // no fade
}

TEST_F(PreGameProcsTest, ACloseInTheFirstThreeSecondsDoesNotWait) {
    Start(kProcLoading);
    Ticks(100);
    ASSERT_FALSE(Loading()->threadStarted());
    wnd_->Close();
    client_->Finish();  // a wait here would never end: no worker runs to clear the flag
    EXPECT_FALSE(IsDataLoading());
}

TEST_F(PreGameProcsTest, ACloseWhileTheWorkerHoldsTheDataFlagWaitsUntilItIsCleared) {
    SetLoadingWorkHook(&HeldWork::Hold);
    Start(kProcLoading);
    Ticks(180);
    // The worker has cleared the window flag and now holds the data flag.
    ASSERT_TRUE(ProcsWaitFor([] { return !IsWindowLoading(); }));
    EXPECT_TRUE(IsDataLoading());
    // The worker goes on only once the shut-down waits for it; the shut-down then returns with
    // the flag cleared.
    std::atomic<bool> finished{false}, awaited{false}, finishedBeforeRelease{false};
    std::thread releaser([&] {
        awaited = ProcsWaitFor([&] { return IsLoadingThreadAwaited() || finished.load(); }) && !finished.load();
        finishedBeforeRelease = finished.load();
        HeldWork::Release();
    });
    wnd_->Close();
    client_->Finish();
    finished = true;
    releaser.join();
    EXPECT_TRUE(awaited) << "the shut-down waited for the worker";
    EXPECT_FALSE(finishedBeforeRelease);
    EXPECT_FALSE(IsDataLoading());
}

TEST_F(PreGameProcsTest, APrintScreenOfTheLoadingScreenShowsItsPicturesUntilTheyHaveFaded) {
    wnd_->captureType_[0] = 'p', wnd_->captureType_[1] = 'n', wnd_->captureType_[2] = 'g';
    // Without a login proc behind it, what is left after the fade is the black frame.
    RegisterProcFactory(kProcLogin, nullptr);
    Start(kProcLoading);
    // What Print Screen saves (the frame rendered into the picture), read back; the lit pixels in
    // a box around the frame's centre.
    auto printScreen = [&](const char* name) {
        EXPECT_TRUE(wnd_->SaveScreenshot());
        std::vector<uint16_t> pixels(1280 * 720);
        const std::vector<uint8_t> bytes = testing_support::ReadBytes(game_ / name);
        int w = 0, h = 0;
        EXPECT_TRUE(!bytes.empty() && GetPngInfo(bytes.data(), bytes.size(), &w, &h) && w == 1280 && h == 720 &&
                    DecodePngMemory(pixels.data(), bytes.size(), 0))
            << name;
        int lit = 0;
        for (int y = 360 - 100; y < 360 + 80; ++y)
            for (int x = 640 - 160; x < 640 + 160; ++x) lit += pixels[static_cast<size_t>(y) * 1280 + x] != 0;
        return lit;
    };
    Ticks(30);
    EXPECT_GT(printScreen("cap/cap0000.png"), 1000);
    Ticks(150);  // the worker starts at tick 180
    ASSERT_TRUE(WorkerDone());
    Ticks(420);  // ten seconds later: faded, and no proc draws after it
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogin);
    EXPECT_EQ(printScreen("cap/cap0001.png"), 0);
}

}  // namespace
