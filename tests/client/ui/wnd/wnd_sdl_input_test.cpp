// Input routing over the real input layer: SDL mouse events under the dummy video driver reach
// the window manager through the production input, hover two windows and move one.
#include <gtest/gtest.h>

#include <string>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/platform/input/input_fixture.h"

namespace {

class WndSdlInputTest : public InputTest {};

TEST_F(WndSdlInputTest, SdlMouseEventsHoverWindowsAndMoveOne) {
    ui_harness::UiHarness h;
    SetUiInput(nullptr);  // the production input over the platform layer
    SetInputViewport(320, 240, 640, 480);
    const std::string log = ui_harness::UiHarness::LogHandlers();
    ASSERT_TRUE(h.LoadXml("setting\\sdl.xml", R"(<root>
  <window id="1" class="1" style="4097" range="20,20,60,40")" + log + R"(/>
  <window id="2" class="1" style="1" range="200,100,40,40")" + log + R"(/>
</root>)"));
    h.StartEventLog();
    CWndManagerEx& m = h.Wnd();
    CWndBase* a = m.CreateWnd(1, 0, 0, nullptr, 0);
    CWndBase* b = m.CreateWnd(2, 0, 0, nullptr, 0);
    ASSERT_TRUE(a && b);
    const auto step = [&] {
        InputUpdate();
        const WndHandle hit = m.ProcessInput();
        EndScriptTick();
        return hit;
    };
    const auto names = [&](WndHandle handle) {
        std::string out;
        for (const auto& e : h.Events())
            if (e.handle == handle && (e.name == "OnMoveIn" || e.name == "OnMoveOut")) out += e.name + " ";
        return out;
    };

    Mouse(SDL_MOUSEMOTION, 80, 80);  // frame (40, 40): over the first window
    EXPECT_EQ(step(), a->handle);
    Mouse(SDL_MOUSEMOTION, 440, 240);  // frame (220, 120): over the second
    EXPECT_EQ(step(), b->handle);
    Mouse(SDL_MOUSEMOTION, 600, 20);  // nothing
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(names(a->handle), "OnMoveIn OnMoveOut ");
    EXPECT_EQ(names(b->handle), "OnMoveIn OnMoveOut ");

    // Press on the movable window, move with the button held, release.
    Mouse(SDL_MOUSEMOTION, 80, 80);
    step();
    Mouse(SDL_MOUSEBUTTONDOWN, 80, 80, SDL_BUTTON_LEFT);
    EXPECT_EQ(step(), a->handle);
    EXPECT_EQ(m.movingHandle, a->handle);
    Mouse(SDL_MOUSEMOTION, 120, 100, 0, SDL_BUTTON_LMASK);  // frame (60, 50)
    step();
    EXPECT_EQ(a->left, 40);
    EXPECT_EQ(a->top, 30);
    Mouse(SDL_MOUSEBUTTONUP, 120, 100, SDL_BUTTON_LEFT);
    step();
    EXPECT_EQ(m.movingHandle, 0u);
    Mouse(SDL_MOUSEMOTION, 160, 160);
    step();
    EXPECT_EQ(a->left, 40) << "the move ended with the release";
}

}  // namespace
