// Quick clicks and key taps through the whole input path: SDL events queued by the test (a press
// and its release together, as a touchpad tap or an input tool delivers them within one frame),
// the main window's loop, the input layer and the production input of the window manager. Every
// press is seen by a tick before its release, so buttons, check boxes, list rows and the Tab key
// of edit fields all take a tap.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_list.h"
#include "platform/input/dxinput.h"
#include "platform/window/dxwnd.h"
#include "platform/window/dxwnd_devices.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

using ui_harness::UiHarness;

constexpr int kWidth = 240, kHeight = 120;

// The game window's shape: each Update is one logic tick of the window manager.
class TickingWindow : public CDXWnd {
public:
    CWndManagerEx* windows = nullptr;
    int ticks = 0;
    void Update() override {
        CDXWnd::Update();
        if (windows) windows->ProcessInput();
        EndScriptTick();
        ++ticks;
    }
};

// A push button (11), a check box (12), a list of four rows (13) and two edit fields (14, 15)
// under one parent (10).
std::string ScreenXml() {
    const std::string log = UiHarness::LogHandlers();
    return "<root><window id='10' class='1' style='1' range='0,0,240,120'>"
           "<child>11</child><child>12</child><child>13</child><child>14</child><child>15</child></window>"
           "<window id='11' class='5' style='0x1' range='10,10,40,16' " + log + "/>"
           "<window id='12' class='5' style='0x100001' range='60,10,40,16' " + log + "/>"
           "<window id='13' class='9' style='0x4000001' range='10,40,100,64' rows='4' " + log + "/>"
           "<window id='14' class='3' style='0x21' range='130,40,90,16' limit='16' " + log + "/>"
           "<window id='15' class='3' style='0x21' range='130,70,90,16' limit='16' " + log + "/>"
           "</root>";
}

class QuickInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResetDxDevices();
        testing::internal::CaptureStdout();  // the display-mode list
        wnd_ = std::make_unique<TickingWindow>();
        ASSERT_TRUE(wnd_->RegisterGameWindow(nullptr, "_VEYRUNONL_", "", nullptr, 101));
        ASSERT_TRUE(started_ = wnd_->OnInit(kWidth, kHeight, 16, kDxNoSound | kDxWindowInput));
        Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        ui_ = std::make_unique<UiHarness>(kWidth, kHeight);
        SetUiInput(nullptr);  // the production input over the input layer
        ui_->StartEventLog();
        ASSERT_TRUE(ui_->LoadXml("setting\\quick.xml", ScreenXml()));
        parent_ = ui_->Wnd().CreateWnd(10, 0, 0, nullptr, 0);
        ASSERT_NE(parent_, nullptr);
        list_ = dynamic_cast<CWndList*>(Child(13));
        ASSERT_NE(list_, nullptr);
        for (const char* row : {"one", "two", "three", "four"}) ASSERT_TRUE(list_->AddItem(kListItemText, row, 0));
        wnd_->windows = &ui_->Wnd();
        Ticks(2);
    }
    void TearDown() override {
        ui_.reset();
        if (started_) wnd_->OnExit();
        wnd_.reset();
        ResetDxDevices();
        testing::internal::GetCapturedStdout();
    }

    CWndBase* Child(int id) { return ui_->Wnd().FindChild(parent_->handle, id); }
    static SDL_Event WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event MouseEvent(Uint32 type, int x, int y, Uint32 heldMask) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.state = heldMask;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x, e.button.y = y;
        }
        return e;
    }
    static SDL_Event KeyEvent(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        return e;
    }
    // Runs the window's loop until n more ticks have run (events waiting are handed over on
    // the way, in the loop's own order).
    void Ticks(int n) {
        const int until = wnd_->ticks + n;
        for (int pass = 0; wnd_->ticks < until && pass < 10000; ++pass) wnd_->RunLoopStep();
        ASSERT_EQ(wnd_->ticks, until) << "the loop ran no ticks";
    }
    // The pointer rests over (x, y) for a tick, then a press and its release arrive together.
    void Tap(int x, int y) {
        Push(MouseEvent(SDL_MOUSEMOTION, x, y, 0));
        Ticks(1);
        ui_->ClearEvents();
        Push(MouseEvent(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LMASK));
        Push(MouseEvent(SDL_MOUSEBUTTONUP, x, y, 0));
        Ticks(3);
    }
    std::string Commands(int id) {
        std::string out;
        for (const auto& e : ui_->Events())
            if (e.defId == id && e.name == "OnCommand") out += (out.empty() ? "" : " ") + std::to_string(e.p1);
        return out;
    }

    std::unique_ptr<TickingWindow> wnd_;
    bool started_ = false;
    std::unique_ptr<UiHarness> ui_;
    CWndBase* parent_ = nullptr;
    CWndList* list_ = nullptr;
};

TEST_F(QuickInputTest, ATapInOneFramePressesAButtonAndACheckBox) {
    Tap(30, 18);
    EXPECT_NE(Commands(11), "") << ui_->EventNames();
    auto* box = dynamic_cast<CWndButton*>(Child(12));
    ASSERT_NE(box, nullptr);
    Tap(80, 18);
    EXPECT_NE(Commands(12), "") << ui_->EventNames();
    EXPECT_TRUE(box->GetCheckFlag());
    Tap(80, 18);
    EXPECT_FALSE(box->GetCheckFlag()) << "a second tap checks it off";
}

TEST_F(QuickInputTest, ATapInOneFramePressesTheListRowUnderIt) {
    // Rows of 16 pixels from y = 40: the third row's middle, then the first's.
    Tap(50, 40 + 2 * 16 + 8);
    EXPECT_EQ(Commands(13), "2") << ui_->EventNames();
    Tap(50, 40 + 8);
    EXPECT_EQ(Commands(13), "0") << ui_->EventNames();
}

TEST_F(QuickInputTest, ATabTappedInOneFrameMovesTheFocusToTheNextField) {
    ui_->Wnd().focusHandle = Child(14)->handle;
    Push(KeyEvent(SDL_SCANCODE_TAB, true));
    Push(KeyEvent(SDL_SCANCODE_TAB, false));
    Ticks(3);
    EXPECT_EQ(ui_->Wnd().focusHandle, Child(15)->handle);
    // Three taps, six events in one frame: three moves (to the first field, the second, the first).
    for (bool down : {true, false, true, false, true, false}) Push(KeyEvent(SDL_SCANCODE_TAB, down));
    Ticks(7);
    EXPECT_EQ(ui_->Wnd().focusHandle, Child(14)->handle);
}

}  // namespace
