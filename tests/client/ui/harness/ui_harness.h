// The headless UI harness: a window manager over window definitions given as XML text (served
// from memory through the manager's file loader) or as files made at test time, a manual
// clock, a recording painter that forwards each call and writes it as one readable line, and
// frames rendered into the harness's own buffer and compared with golden pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"

namespace ui_harness {

// Files served to the XML readers before the pak layer is asked (names compared without case,
// either separator).
void SetMemoryFile(const std::string& name, const std::string& text);
void ClearMemoryFiles();
bool MemoryFileLoader(const char* name, std::string& out);

// Forwards every call to the production painter and records it as a line such as
// "fill 10,20 100x40 c=F79E layer 4000", "clip push 0,0 200x120",
// "text box at 4,6 c=FFFF s=7BEF \"text\" cells 20 lines 2 gap 1 layer 4000" or
// "shape alpha at 5,6 scale 10000,10000 p=0 layer 4000" (scales in hexadecimal).
class RecordingPainter : public UiPainter {
public:
    void FillRect(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void DrawShape(int x, int y, ShapeHandle* shape, int layer) override;
    void DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) override;
    void DrawBitmapMasked(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask) override;
    void DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                     int param) override;
    void DrawText(const char* text, int x, int y, int layer, int colour, int shadow) override;
    int DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow) override;
    int DrawRichTextN(const char* text, int x, int y, int layer, int colour, int shadow, int cellLimit) override;
    int DrawTextBox(const char* text, int x, int y, int layer, int colour, int shadow, int widthCells, int lines,
                    int lineGap) override;
    void SetClipRect(int x, int y, int w, int h) override;
    int PushClipRect() override;
    int PopClipRect() override;
    void GetFont() override;
    void SetFont(int slot) override;
    void PopFont() override;
    void SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) override;
    void SetDrawLevel(int level) override;
    void SetColorRemapTable(const uint16_t* table) override;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Text() const;  // the lines joined with '\n'
    void Clear() { lines_.clear(); }

private:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    std::vector<std::string> lines_;
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
};

// Scripted input: what the test sets is what the window manager reads on the next tick. A press
// holds the button and counts as pressed for one tick; wheel and Tab last one tick; typed text
// and edit keys stay until the reader clears them or the tick ends. ClearMouseState hides the
// buttons for the rest of the tick.
class ScriptedInput : public UiInput {
public:
    void GetMousePos(int* x, int* y) override;
    int GetMouseWheel() override { return wheel_; }
    bool MouseIsDown(int button) override;
    bool MouseIsPressed(int button) override;
    bool TabPressed() override { return tab_; }
    bool CommandKeyIsDown(int slot) override { return slot >= 0 && slot < 8 && commandKeys_[slot]; }
    const int32_t* GetEditKeyQueue() override;
    void ClearEditKey(int code) override;
    const char* GetTypedText() override { return typed_.c_str(); }
    // Empties the typed text and the edit-key queue, as the platform does.
    void ClearTypedText() override;
    const char* GetClipboardText() override { return clipboard_.c_str(); }
    void SetClipboardText(const char* text) override { clipboard_ = text ? text : ""; }
    void SetMousePos(int x, int y) override;
    void ClearMouseState() override;

    void Mouse(int x, int y) { x_ = x, y_ = y; }
    void Press(int button);
    void Release(int button);
    void Wheel(int n) { wheel_ = n; }
    void Tab() { tab_ = true; }
    void Type(const std::string& text) { typed_ += text; }
    void Key(int32_t code) { editKeys_.push_back(code); }
    void SetCommandKey(int slot, bool down) { if (slot >= 0 && slot < 8) commandKeys_[slot] = down; }
    void EndTick();

    int X() const { return x_; }
    int Y() const { return y_; }
    int SetMousePosCalls() const { return setMousePosCalls_; }
    int ClearMouseStateCalls() const { return clearMouseCalls_; }

private:
    int x_ = 0, y_ = 0, wheel_ = 0;
    bool down_[2] = {}, pressed_[2] = {}, tab_ = false, cleared_ = false;
    bool commandKeys_[8] = {};
    std::string typed_, clipboard_;
    std::vector<int32_t> editKeys_, editQueue_;
    int setMousePosCalls_ = 0, clearMouseCalls_ = 0;
};

// One call of a logged Lua handler.
struct LoggedEvent {
    std::string name;
    WndHandle handle = 0;
    int32_t defId = 0;
    uint32_t p1 = 0, p2 = 0;
};

class UiHarness {
public:
    explicit UiHarness(int width = 320, int height = 240);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    CWndManagerEx& Wnd() { return *wnd_; }
    ManualClock& Clock() { return clock_; }
    RecordingPainter& Log() { return painter_; }
    // Serves the text as the file and loads it as a window resource file.
    bool LoadXml(const std::string& name, const std::string& text, bool runScripts = false);
    // Scripted input and ticks. Each tick: ProcessInput, the script references' end of tick
    // and the clock advanced by one logic tick (1/60 s). Tick returns the last ProcessInput.
    ScriptedInput& In() { return input_; }
    void Mouse(int x, int y) { input_.Mouse(x, y); }
    void Press(int button = 0) { input_.Press(button); }
    void Release(int button = 0) { input_.Release(button); }
    void Wheel(int n) { input_.Wheel(n); }
    void Tab() { input_.Tab(); }
    void Type(const std::string& text) { input_.Type(text); }
    template <class... Codes>
    void Keys(Codes... codes) {
        (input_.Key(static_cast<int32_t>(codes)), ...);
    }
    WndHandle Tick(int n = 1);

    // The Lua event log: starts the global Lua state with a helper script whose functions
    // Log<EventName> (LogOnCommand, LogOnDrop, ...) append (event name, handle, definition id, p1,
    // p2) to a Lua table and return the value set for the event (1 by default). Lua code set
    // with SetEventAction runs inside the handler first, with h, id, p1 and p2 in scope and the
    // natives harness_destroy(handle), harness_create(id, parent) and harness_show(handle, on).
    void StartEventLog();
    // The handler attributes of every event for a definition ("OnCommand=\"LogOnCommand\" ..."),
    // OnUpdate only when asked.
    static std::string LogHandlers(bool withUpdate = false);
    void SetEventResult(const std::string& eventName, int result);
    void SetEventAction(const std::string& eventName, const std::string& luaCode);
    std::vector<LoggedEvent> Events();
    // The logged event names joined by spaces ("OnMoveIn OnDrag").
    std::string EventNames();
    void ClearEvents();
    // Runs Lua text in the global state; false when it failed.
    bool RunLua(const std::string& code);

    // DrawAll and the software cursor, then the recorded frame rendered into the harness's
    // buffer (cleared to black).
    void Frame();
    const std::vector<uint16_t>& Pixels() const { return pixels_; }
    uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Compares the last frame with tests/data/client/ui/<name>.png.
    ::testing::AssertionResult ExpectGolden(const std::string& name) const;
    // Shows the last frame unscaled in a real window on a private Xvfb server through the video
    // layer and reads the screen back until it equals the frame (or the wait deadline passes).
    // NoServer when no X server could be started (the caller skips).
    enum class XvfbResult { Equal, Differs, NoServer };
    XvfbResult ShowOnXvfb(std::string* message) const;

private:
    int width_, height_;
    ManualClock clock_;
    RecordingPainter painter_;
    std::unique_ptr<CWndManagerEx> wnd_;
    ScriptedInput input_;
    bool luaStarted_ = false;
    std::vector<uint16_t> pixels_;
};

}  // namespace ui_harness
