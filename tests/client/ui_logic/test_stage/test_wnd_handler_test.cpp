// The test stage's handler in a running window manager: the console edit's Enter runs its line
// (the edit emptied, the line in the proc's history), "win" opens and replaces the test window
// with the handler as its notify object, the history keys recall lines, and the chat's
// "freewin" reaches the console's member.
#include <gtest/gtest.h>

#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/test_stage/test_wnd_handler.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace test_wnd_handler_test {

using window_logic_test::WindowLogicHarness;

constexpr const char* kToolWindows = R"(window 61 size=300,24
  controls 62 class=3 at=0,0 size=300,20
window 43001 size=100,100
window 43002 size=100,100
)";

class TestWndHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kToolWindows));
        console = h.Open(61, nullptr, &handler);
        ASSERT_NE(console, nullptr);
        edit = dynamic_cast<CWndEdit*>(h.Child(console, 62));
        ASSERT_NE(edit, nullptr);
    }
    void Type(const char* line) {
        edit->SetText(line);
        h.Fire(edit, kWndOnEditInput, 0, 0);
    }
    CWndManagerEx& Windows() { return *GetLuaWindowManager(); }
    WindowLogicHarness h;
    CTestWndHandler handler;
    CWndBase* console = nullptr;
    CWndEdit* edit = nullptr;
};

TEST_F(TestWndHandlerTest, TheConsoleEditRunsItsLineAndEmptiesItself) {
    Type("WIN 43001");
    EXPECT_STREQ(edit->GetText(), "");
    ASSERT_EQ(h.stage().chatInput.history.size(), 1u);
    EXPECT_EQ(h.stage().chatInput.history.back(), "WIN 43001");
    const uint32_t first = handler.console().testWnd;
    ASSERT_NE(Windows().GetWnd(first), nullptr);
    EXPECT_EQ(handler.console().testWndId, 43001);
    // The second window replaces the first.
    Type("win 43002");
    EXPECT_EQ(Windows().GetWnd(first), nullptr);
    CWndBase* second = Windows().GetWnd(handler.console().testWnd);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->definitionId, 43002);
    // Its events come to the handler.
    const int before = handler.events;
    h.Fire(second, kWndOnCommand, 0, 0);
    EXPECT_EQ(handler.events, before + 1);
    // An empty line runs nothing and enters no history.
    Type("");
    EXPECT_EQ(h.stage().chatInput.history.size(), 2u);
}

TEST_F(TestWndHandlerTest, TheHistoryKeysRecallTypedLines) {
    Type("time 5");
    Type("light 3");
    h.Fire(edit, kWndOnEnter, 3, 0);
    EXPECT_STREQ(edit->GetText(), "light 3");
    h.Fire(edit, kWndOnEnter, 3, 0);
    EXPECT_STREQ(edit->GetText(), "time 5");
    h.Fire(edit, kWndOnEnter, 4, 0);
    EXPECT_STREQ(edit->GetText(), "light 3");
}

TEST_F(TestWndHandlerTest, ScriptRunsItsChunkInTheWindowLuaState) {
    Type("script console_ran = 1 + 1");
    Type("@ console_at = 3");
    Type("@console_not = 4");
    EXPECT_EQ(h.Number("console_ran"), 2);
    EXPECT_EQ(h.Number("console_at"), 3);
    EXPECT_TRUE(h.True("console_not == nil"));
}

}  // namespace test_wnd_handler_test
