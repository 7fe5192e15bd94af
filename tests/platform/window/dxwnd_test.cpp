// The main window headless under SDL's dummy drivers: a small game window runs paced frames and
// closes, start-up failures produce the error text, the loop's inactive and minimised rules,
// the Alt+Enter and Alt+F4 switches, and device events leading to one re-enumeration.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/input/dxinput.h"
#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"
#include "platform/window/dxwnd.h"
#include "platform/window/dxwnd_devices.h"

namespace {

class TestGameWindow : public CDXWnd {
public:
    int updates = 0, renders = 0, closeAfterUpdates = -1, closeAfterRenders = -1;
    int toggled = 0, devicesChanged = 0, userEvents = 0;
    // Per tick: 'P' when the left button or the Enter key went down in it, else '.'.
    std::string leftPressed, enterPressed;
    void Update() override {
        CDXWnd::Update();
        leftPressed += MouseIsPressed(0) ? 'P' : '.';
        enterPressed += KeyIsPressed(0) ? 'P' : '.';
        if (++updates == closeAfterUpdates) Close();
    }
    void Render() override {
        if (++renders == closeAfterRenders) Close();
    }
    void OnFullScreenToggled() override { ++toggled; }
    void OnInputDevicesChanged() override { ++devicesChanged; }
    void WindowProc(const SDL_Event& e) override {
        if (e.type == SDL_USEREVENT) ++userEvents;
        CDXWnd::WindowProc(e);
    }
};

class DxWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
        ResetDxDevices();
        SetMaxFrameSize(1280, 720);
        wnd_ = std::make_unique<TestGameWindow>();
        ASSERT_TRUE(wnd_->RegisterGameWindow(nullptr, "_VEYRUNONL_", "", nullptr, 101));
        testing::internal::CaptureStdout();  // the display-mode list
    }
    void TearDown() override {
        // A failure's message was written while stdout was captured: show it again.
        const std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(out.c_str(), stdout);
        if (started_) wnd_->OnExit();
        wnd_.reset();
        ResetDxDevices();
        SetMaxFrameSize(1280, 720);
        SDL_QuitSubSystem(SDL_INIT_TIMER);
    }
    bool Start(int w, int h, int flags) {
        started_ = wnd_->OnInit(w, h, 16, flags);
        return started_;
    }
    void Push(Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event e{};
        e.type = type;
        e.window.event = windowEvent;
        SDL_PushEvent(&e);
    }
    void Key(SDL_Scancode sc, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void Dispatch() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) wnd_->WindowProc(e);
    }
    // Closes the window from a timer, for loops that sleep in the event queue.
    static Uint32 CloseLater(Uint32, void* w) {
        static_cast<CDXWnd*>(w)->Close();
        return 0;
    }

    std::unique_ptr<TestGameWindow> wnd_;
    bool started_ = false;
};

TEST_F(DxWndTest, RunsFramesWhileActiveAndCloses) {
    ASSERT_TRUE(Start(640, 480, 0x0C));
    EXPECT_EQ(GetDXWnd(), wnd_.get());
    EXPECT_EQ(VideoPresenterKind(), 1);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    wnd_->closeAfterRenders = 10;
    wnd_->RunMessageLoop();
    EXPECT_TRUE(wnd_->quit());
    EXPECT_EQ(wnd_->renders, 10);
    EXPECT_EQ(wnd_->updates, 10);
    EXPECT_STREQ(GetDxErrorText(), "");
}

TEST_F(DxWndTest, PressesAndReleasesInOneFrameReachTheTicksInTurn) {
    ASSERT_TRUE(Start(640, 480, 0x0E));
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    // A click, then two taps of Enter, all queued before the first tick.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 10, e.button.y = 10;
        SDL_PushEvent(&e);
    }
    for (bool down : {true, false, true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&e);
    }
    wnd_->closeAfterUpdates = 6;
    wnd_->RunMessageLoop();
    // Each release waits for the tick that saw its press; the Enter taps follow the click's
    // release, one tick apart.
    EXPECT_EQ(wnd_->leftPressed, "P.....");
    EXPECT_EQ(wnd_->enterPressed, ".P.P..");
}

TEST_F(DxWndTest, VideoFailureWritesTheErrorText) {
    EXPECT_FALSE(Start(0, 0, 0x0C));
    std::string text = GetDxErrorText();
    EXPECT_EQ(text.rfind("Unknown error.(File=dxvideo.cpp, Line=", 0), 0u) << text;
    EXPECT_NE(text.find(", Code=80070057)"), std::string::npos) << text;
    InputShutdown();
}

TEST_F(DxWndTest, SoundFailureStartsWithoutSound) {
    static int shutdowns;  // the hook is a plain function: counted here, from 0 in every run
    shutdowns = 0;
    DxDevices().soundInit = [](SDL_Window*, bool, int) {
        SetDxError(0x80004005, "/src/platform/sound/dxsound.cpp", 77);
        return false;
    };
    DxDevices().soundShutdown = [] { ++shutdowns; };
    ASSERT_TRUE(Start(640, 480, 0x0C));
    EXPECT_STREQ(GetDxErrorText(), "Unknown error.(File=dxsound.cpp, Line=77, Code=80004005)");
    wnd_->OnExit();
    started_ = false;
    EXPECT_EQ(shutdowns, 1);
    // Flag bit 1: the sound layer is not started at all.
    ClearDxErrorText();
    ASSERT_TRUE(Start(640, 480, 0x0E));
    EXPECT_STREQ(GetDxErrorText(), "");
}

TEST_F(DxWndTest, MinimisedWithoutRunInBackgroundNeitherUpdatesNorRenders) {
    ASSERT_TRUE(Start(640, 480, 0x0C));
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    Push(SDL_USEREVENT);
    SDL_TimerID timer = SDL_AddTimer(100, CloseLater, wnd_.get());
    wnd_->RunMessageLoop();
    SDL_RemoveTimer(timer);
    EXPECT_TRUE(wnd_->minimised());
    EXPECT_EQ(wnd_->userEvents, 1);  // events are still handled while it sleeps
    EXPECT_EQ(wnd_->updates, 0);
    EXPECT_EQ(wnd_->renders, 0);
}

TEST_F(DxWndTest, RunInBackgroundUpdatesButDoesNotRender) {
    ASSERT_TRUE(Start(640, 480, 0x0C));
    wnd_->runWhenInactive_ = true;
    wnd_->closeAfterUpdates = 5;
    wnd_->RunMessageLoop();
    EXPECT_FALSE(wnd_->active());
    EXPECT_EQ(wnd_->updates, 5);
    EXPECT_EQ(wnd_->renders, 0);
}

TEST_F(DxWndTest, AltEnterAndAltF4FollowTheirSwitches) {
    SetMaxFrameSize(0, 0);
    ASSERT_TRUE(Start(1024, 768, 0x0C));  // the dummy display's one mode
    wnd_->fullScreenSwitchAllowed_ = false;
    wnd_->altF4Closes_ = false;
    Key(SDL_SCANCODE_RETURN, KMOD_LALT);
    Key(SDL_SCANCODE_F4, KMOD_LALT);
    Dispatch();
    Dispatch();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_FALSE(wnd_->quit());
    EXPECT_FALSE(wnd_->OnSysCommand(kScMaximize, 0));  // the system maximises as usual

    wnd_->fullScreenSwitchAllowed_ = true;
    Key(SDL_SCANCODE_RETURN, KMOD_RALT);
    Dispatch();
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(wnd_->toggled, 1);
    EXPECT_TRUE(wnd_->OnSysCommand(kScMaximize | 2, 0));
    EXPECT_FALSE(IsFullScreen());
    wnd_->altF4Closes_ = true;
    Key(SDL_SCANCODE_F4, KMOD_LALT);
    Dispatch();
    Dispatch();
    EXPECT_TRUE(wnd_->quit());
}

TEST_F(DxWndTest, TwoDeviceEventsLeadToOneReenumeration) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    ASSERT_TRUE(Start(640, 480, 0x04));  // controllers enumerated (bit 3 clear)
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0), 0);
    Dispatch();
    for (int i = 0; i < 30; ++i) wnd_->Update();
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0), 0);
    Dispatch();
    std::vector<int> changedAt;
    for (int i = 0; i < 200; ++i) {
        int before = wnd_->devicesChanged;
        wnd_->Update();
        if (wnd_->devicesChanged != before) changedAt.push_back(i + 1);
    }
    EXPECT_EQ(changedAt, std::vector<int>{60});  // 60 frames after the last event
    EXPECT_EQ(GetJoystickCount(), 2);
    wnd_->OnExit();
    started_ = false;
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(DxWndTest, ActivationCountsDownVolumeRefreshes) {
    static int applied = 0;
    applied = 0;
    DxDevices().soundApplyVolumes = [] { ++applied; };
    ASSERT_TRUE(Start(640, 480, 0x0C));
    wnd_->SetActive(true);
    for (int i = 0; i < 100; ++i) wnd_->Update();
    EXPECT_EQ(applied, 60);
    wnd_->SetActive(false);
    wnd_->SetActive(true);
    for (int i = 0; i < 10; ++i) wnd_->Update();
    EXPECT_EQ(applied, 70);
}

}  // namespace
