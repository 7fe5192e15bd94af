// The single-line edit over the real input layer: SDL text-input and key events under the dummy
// video driver reach a focused edit through the production input, and a paste comes from the
// SDL clipboard.
#include <gtest/gtest.h>

#include <string>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_edit.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/platform/input/input_fixture.h"

namespace {

class WndEditSdlInputTest : public InputTest {};

TEST_F(WndEditSdlInputTest, TypedTextKeysAndPasteReachTheFocusedEdit) {
    ui_harness::UiHarness h;
    SetUiInput(nullptr);  // the production input over the platform layer
    ASSERT_TRUE(h.LoadXml("setting\\edit_sdl.xml", R"(<root>
  <window id="1" class="3" style="8388609" range="20,20,200,16" limit="20"/>
</root>)"));
    CWndManagerEx& m = h.Wnd();
    auto* e = dynamic_cast<CWndEdit*>(m.CreateWnd(1, 0, 0, nullptr, 0));
    ASSERT_NE(e, nullptr);
    m.focusHandle = e->handle;
    const auto step = [&] {
        InputUpdate();
        m.ProcessInput();
        EndScriptTick();
    };

    Text("abc");
    step();
    EXPECT_STREQ(e->GetText(), "abc");
    EXPECT_STREQ(GetTypedText(), "") << "the edit empties the typed text it read";

    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_LEFT, false);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    step();
    EXPECT_STREQ(e->GetText(), "ac");
    EXPECT_EQ(e->caret, 1);

    // Ctrl+V pastes the SDL clipboard at the caret.
    ASSERT_EQ(SDL_SetClipboardText("XY"), 0) << SDL_GetError();
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_V, true, KMOD_LCTRL);
    Key(SDL_SCANCODE_V, false, KMOD_LCTRL);
    Key(SDL_SCANCODE_LCTRL, false);
    step();
    EXPECT_STREQ(e->GetText(), "aXYc");
    EXPECT_EQ(e->caret, 3);

    // Enter drops the focus: later typing reaches no edit.
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    step();
    EXPECT_EQ(m.focusHandle, 0u);
    Text("z");
    step();
    EXPECT_STREQ(e->GetText(), "aXYc");
    SDL_SetClipboardText("");
}

}  // namespace
