// The window-logic harness as a later window test uses it: a window made from a small
// definition, a button whose Lua handler calls a "game" row, the request it sends read by field
// and by the local server's decoder, a control's text, the recorded calls of the functions the
// client calls by name, and the harness's clock across a tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_definition.h"
#include "engine/core/clock.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

TEST(WindowLogicHarness, AButtonsHandlerSendsACommandAndTheWindowShowsWhatItDid) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="800" class="1" style="1" range="0,0,200,100"><child>801</child><child>802</child></window>
  <window id="801" class="5" style="0x10021" range="10,10,80,20" fcolor="1" title="Sort" OnCommand="OnCommandSort"/>
  <window id="802" class="2" style="1" range="10,40,180,16" fcolor="1" title=""/>)"));
    ASSERT_TRUE(h.Run("function OnCommandSort(handle, id, p1, p2) "
                      "  game.netcommand(81, p1) "
                      "  window.settitle(window.find(WND_SORT, 802), 'sorted ' .. p1) "
                      "  CreateSplitItemWnd(p1, p2) "
                      "  return 1 "
                      "end"));
    CWndBase* window = h.Open(800, "WND_SORT");
    ASSERT_NE(window, nullptr);
    CWndBase* button = h.Child(window, 801);
    CWndBase* line = h.Child(window, 802);
    ASSERT_TRUE(button && line);
    EXPECT_TRUE(WindowLogicHarness::Shown(button));
    EXPECT_TRUE(WindowLogicHarness::Enabled(button));

    stage_test::RequestCapture capture;
    // Engine time moves by ticks; wall time (UTC) is set where a window shows dates.
    h.ui().Clock().SetWallMicroseconds(1767225600LL * 1000000);  // 2026-01-01 00:00 UTC
    const uint64_t before = h.ui().Clock().MonotonicNanoseconds();
    h.Fire(button, kWndEvCommand, 3, 9);
    h.ui().Tick();
    EXPECT_GT(h.ui().Clock().MonotonicNanoseconds(), before) << "a tick advances the harness's clock";
    EXPECT_GE(ClockWallMicroseconds() / 1000000, 1767225600LL);

    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    EXPECT_EQ(FrameField(frame, 2, 2), 22u) << "out-id";
    EXPECT_EQ(FrameField(frame, 4, 1), 81u) << "command";
    EXPECT_EQ(FrameField(frame, 5, 4), 3u) << "value";
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded));
    EXPECT_NE(decoded.find(R"("command": 81)"), std::string::npos) << decoded;
    EXPECT_EQ(WindowLogicHarness::ControlText(line), "sorted 3");
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"CreateSplitItemWnd(3, 9)"}));
    h.ForgetRecordedCalls();
    EXPECT_TRUE(h.RecordedCalls().empty());
}
