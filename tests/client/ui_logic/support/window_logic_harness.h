// Test support for the in-game window logic: a stage proc (StageHarness, without a server) and
// the headless window toolkit (UiHarness) together, with the real window side registered
// (RegisterUiLogicLinks), the window Lua state with the "window", "game" and "system" libraries,
// the recorders of the Lua functions the client calls by name (recorders.lua), and helpers to
// make windows, fire their events, read their controls and read the requests sent.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace window_logic_test {

class WindowLogicHarness {
public:
    // withProc: the stage proc is made at once (it registers "game" and "system").
    explicit WindowLogicHarness(bool withProc = true, int width = 640, int height = 480);
    ~WindowLogicHarness();
    WindowLogicHarness(const WindowLogicHarness&) = delete;
    WindowLogicHarness& operator=(const WindowLogicHarness&) = delete;

    // The proc: made (again) or ended; the window side and the Lua state stay.
    void MakeProc();
    void EndProc();
    bool HasProc() const { return stage_ != nullptr; }
    CStageProc& stage() { return stage_->stage(); }
    StageWindowUi& side() { return GetStageWindowUi(); }
    ui_harness::UiHarness& ui() { return ui_; }

    // ---- windows and Lua ----
    // Window definitions from a small text (the <root> element is added around it).
    bool LoadWindows(const std::string& definitions);
    // Runs Lua text; false (and the error in the test's output) when it failed.
    bool Run(const std::string& code);
    // The value of a Lua expression as a boolean, a number or a text.
    bool True(const std::string& expression);
    double Number(const std::string& expression);
    std::string Text(const std::string& expression);
    // A top-level window of that definition (the Lua global `global` holds its handle when given).
    CWndBase* Open(int defId, const char* global = nullptr, IWndNotify* notify = nullptr);
    CWndBase* Child(CWndBase* parent, int defId);
    // Fires a window event (kind, p1, p2) on the control; answers the handler's result.
    int Fire(CWndBase* control, int kind, uint32_t p1, uint32_t p2);
    // A control's text, shown and enabled flags and user value.
    static std::string ControlText(CWndBase* control);
    static bool Shown(CWndBase* control) { return control && control->visible; }
    static bool Enabled(CWndBase* control) { return control && control->enabled; }

    // ---- the functions the client calls by name (recorders.lua) ----
    // "name(arg, arg)" lines of the recorded calls, in order; Forget empties the record.
    std::vector<std::string> RecordedCalls();
    void ForgetRecordedCalls();

private:
    ui_harness::UiHarness ui_;
    std::unique_ptr<stage_test::StageHarness> stage_;
};

// ---- requests ----

// A little-endian field of a captured frame (offset counted from the frame's first byte, the
// length word included); fails the test when the frame is too short.
uint64_t FrameField(const std::vector<uint8_t>& frame, size_t offset, size_t width);
// The local test server's decoder over the frames: fails on any violation; answers its output.
::testing::AssertionResult DecodeWithLocalServer(const std::vector<std::vector<uint8_t>>& frames,
                                                 std::string* decoded = nullptr);

}  // namespace window_logic_test
