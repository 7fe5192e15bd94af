// The screen adjustment proc in the client on the demo folder, started by "Jump = 8": mouse
// clicks through the game window's event path, pad buttons from SDL's virtual joystick, the
// confirmation's effects on the game window, Lua and the window manager, and the guide picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/app/gameWnd.h"
#include "client/app/procs/adjust_overscan_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "platform/input/dxinput.h"
#include "platform/window/dxerror.h"
#include "tests/client/app/app_test_support.h"
#include "tests/client/app/virtual_pad_fixture.h"

namespace {

namespace ts = testing_support;

class AdjustOverScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        RegisterPreGameProcs();
        SetClockSource(&clock_);
        std::string ini = ts::ReadFile(game_ / "veyrun.ini");
        const size_t line = ini.find('\n', ini.find("[SYSTEM]"));
        ASSERT_NE(line, std::string::npos) << ini;
        ini.insert(line + 1, "Jump = 8\r\n");
        ts::WriteFile(game_ / "veyrun.ini", ini);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        wnd_ = client_->wnd.get();
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
        ASSERT_EQ(wnd_->procManager_->kind(), kProcAdjustOverScan);
    }
    void TearDown() override {
        DeletePadControl();
        client_.reset();
        SetClockSource(nullptr);
    }
    CAdjustOverScanProc* Proc() const { return dynamic_cast<CAdjustOverScanProc*>(wnd_->procManager_->proc()); }
    void Tick() {
        clock_.Advance(17);
        wnd_->Update();
    }
    // A press and release of a mouse button, each followed by a tick.
    void Click(Uint8 button) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = button;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = 640, e.button.y = 360;
            wnd_->WindowProc(e);
            Tick();
        }
    }
    std::string Margins() const {
        const OverScanRect& r = Proc()->rect;
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    }

    ManualClock clock_{100000};
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
};

TEST_F(AdjustOverScanTest, LeftClicksWalkTheMarginsToTheLargestAndBack) {
    EXPECT_EQ(Margins(), "0,0 1280x720");
    const char* expected[] = {"16,8 1248x704", "32,16 1216x688", "48,24 1184x672", "64,32 1152x656",
                              "80,40 1120x640", "64,32 1152x656", "48,24 1184x672"};
    for (const char* margins : expected) {
        Click(SDL_BUTTON_LEFT);
        EXPECT_EQ(Margins(), margins);
    }
    EXPECT_EQ(Proc()->direction, 0);
}

TEST_F(AdjustOverScanTest, ARightClickStoresTheAreaEverywhereAndGoesOnToTheLogo) {
    Click(SDL_BUTTON_LEFT);
    Click(SDL_BUTTON_LEFT);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    wnd_->WindowProc(e);
    clock_.Advance(17);
    wnd_->Update();
    EXPECT_EQ(wnd_->screenRect_[0], 32);
    EXPECT_EQ(wnd_->screenRect_[1], 16);
    EXPECT_EQ(wnd_->screenRect_[2], 1216);
    EXPECT_EQ(wnd_->screenRect_[3], 688);
    EXPECT_EQ(GetLua().GetGlobalInt("SYSTEM_SCREEN_WIDTH"), 1216);
    EXPECT_EQ(GetLua().GetGlobalInt("SYSTEM_SCREEN_HEIGHT"), 688);
    EXPECT_EQ(wnd_->wndManager_->screenRect.right, 1215);
    EXPECT_EQ(wnd_->wndManager_->screenRect.bottom, 687);
    EXPECT_EQ(wnd_->wndManager_->moveLimits.left, 2);
    EXPECT_EQ(wnd_->wndManager_->moveLimits.right, 1213);
    EXPECT_EQ(wnd_->wndManager_->moveLimits.bottom, 685);
    Tick();
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
    // The next save writes the four keys.
    wnd_->SaveSettings();
    const std::string ini = ts::ReadFile(game_ / "veyrun.ini");
    for (const char* line : {"ScreenLeft = 32", "ScreenTop = 16", "ScreenWidth = 1216", "ScreenHeight = 688"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

TEST_F(AdjustOverScanTest, ConfirmingWithoutAClickKeepsTheWholeFrame) {
    Click(SDL_BUTTON_RIGHT);
    EXPECT_EQ(wnd_->screenRect_[0], 0);
    EXPECT_EQ(wnd_->screenRect_[2], 1280);
    EXPECT_EQ(wnd_->screenRect_[3], 720);
}

TEST_F(AdjustOverScanTest, TheGuidePictureAtMargins32And16) {
    Click(SDL_BUTTON_LEFT);
    Click(SDL_BUTTON_LEFT);
    wnd_->Render();
    EXPECT_TRUE(app_test::MatchesGolden("overscan_guide", app_test::Frame(1280, 720), 1280, 720));
}

// Pad slots 1, 32 and 33 on the virtual joystick's buttons 1, 2 and 3.
class AdjustOverScanPadTest : public VirtualPadTest {
protected:
    void SetUp() override {
        VirtualPadTest::SetUp();
        InputResetDevice(device_);
        for (int slot = 0; slot <= 33; ++slot)
            InputAddKey(device_, slot == 1 ? 1 : slot == 32 ? 2 : slot == 33 ? 3 : 40 + slot);
        CreatePadControl(device_, nullptr);
        proc_ = std::make_unique<CAdjustOverScanProc>(&manager_);
        proc_->rect = {0, 0, 1280, 720};
    }
    void TearDown() override {
        proc_.reset();
        VirtualPadTest::TearDown();
    }
    // A button pressed for one tick, then released.
    void Press(int button) {
        SDL_JoystickSetVirtualButton(stick_, button, SDL_PRESSED);
        Tick();
        proc_->Process();
        SDL_JoystickSetVirtualButton(stick_, button, SDL_RELEASED);
        Tick();
        proc_->Process();
    }
    CProcManager manager_;
    std::unique_ptr<CAdjustOverScanProc> proc_;
};

TEST_F(AdjustOverScanPadTest, Buttons33And32GrowAndShrinkAndButton1Confirms) {
    Press(3);
    Press(3);
    EXPECT_EQ(proc_->rect.left, 32);
    EXPECT_EQ(proc_->rect.top, 16);
    Press(2);
    EXPECT_EQ(proc_->rect.left, 16);
    Press(2);
    Press(2);  // nothing smaller: the direction turns to growing
    EXPECT_EQ(proc_->rect.left, 0);
    EXPECT_EQ(proc_->direction, 1);
    EXPECT_EQ(proc_->state, 7);
    Press(1);
    EXPECT_EQ(proc_->state, 0);
    EXPECT_EQ(manager_.pendingKind_, kProcLogo);
}

TEST(OverScanRect, StepsStopAtTheirLimits) {
    OverScanRect r{0, 0, 800, 600};
    EXPECT_FALSE(r.Shrink());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.Grow());
    EXPECT_FALSE(r.Grow());
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 520);
    OverScanRect odd{0, 40, 100, 100};  // the top margin is already at its largest
    EXPECT_FALSE(odd.Grow());
    EXPECT_EQ(odd.left, 0);
}

TEST(OverScanGuide, TheCaptionPictureFollowsTheFrameWidth) {
    EXPECT_STREQ(OverScanCaptionShape(1280), "PS3\\OVSN04");
    EXPECT_STREQ(OverScanCaptionShape(1920), "PS3\\OVSN04");
    EXPECT_STREQ(OverScanCaptionShape(1100), "PS3\\OVSN06");
    EXPECT_STREQ(OverScanCaptionShape(1024), "PS3\\OVSN06");
    EXPECT_STREQ(OverScanCaptionShape(1023), "PS3\\OVSN05");
    EXPECT_STREQ(OverScanCaptionShape(800), "PS3\\OVSN05");
}

}  // namespace
