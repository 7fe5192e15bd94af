// The pad control moving the focus: with SDL's virtual joystick, a direction of the stick moves the
// focus and the mouse to the nearest navigable window when the focused window under the mouse
// does not handle the direction itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include "client/app/procs/pad_control.h"
#include "platform/input/input_device.h"
#include "tests/client/app/virtual_pad_fixture.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

class PadNavigationTest : public VirtualPadTest {
protected:
    // The device keeps its default slots: the stick directions 32 to 35, buttons 0 and 1.
    void StickX(Sint16 x) {
        SDL_JoystickSetVirtualAxis(stick_, 0, x);
        Tick();
    }
};

TEST_F(PadNavigationTest, TheStickToTheRightMovesFocusAndMouseToTheNearestControl) {
    ui_harness::UiHarness h;
    ASSERT_TRUE(h.LoadXml("setting\\pad.xml", R"(<root>
  <window id="60" class="1" style="1" range="0,0,300,200"><child>61</child><child>62</child></window>
  <window id="61" class="1" style="1" range="10,50,20,20"/>
  <window id="62" class="1" style="1" range="40,50,20,20"/>
</root>)"));
    CWndManagerEx& m = h.Wnd();
    CWndBase* panel = m.CreateWnd(60, 0, 0, nullptr, 0);
    ASSERT_NE(panel, nullptr);
    CWndBase* a = m.FindChild(panel->handle, 61);
    CWndBase* b = m.FindChild(panel->handle, 62);
    for (CWndBase* w : {a, b}) {
        w->classCode = kWndKindButton;
        m.AddNavigable(w);
    }
    h.Mouse(20, 60);
    EXPECT_EQ(h.Tick(), a->handle);
    CreatePadControl(device_, &m);
    CPadControl* pad = GetPadControl();
    m.focusHandle = a->handle;  // the base window under the mouse refuses the direction
    pad->Update(0);              // no button
    EXPECT_EQ(m.focusHandle, a->handle);
    StickX(32767);
    pad->Update(0);
    EXPECT_EQ(m.focusHandle, b->handle);
    EXPECT_EQ(h.In().X(), 50);
    EXPECT_EQ(h.In().Y(), 60);
    StickX(0);
    // Outside the user-interface mode nothing moves.
    m.focusHandle = a->handle;
    pad->SetUiMode(false);
    StickX(32767);
    pad->Update(0);
    EXPECT_EQ(m.focusHandle, a->handle);
}

}  // namespace
