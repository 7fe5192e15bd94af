// The headless UI harness.
#include "tests/client/ui/harness/ui_harness.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cctype>
#include <cstdio>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/soft_cursor.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "tests/support/golden.h"
#include "tests/support/xvfb_screen.h"

namespace ui_harness {

namespace {

// Lower-cases the name and turns each '/' into '\', so "UI/Main.xml" and "ui\main.xml" reach the
// same entry. The cast to unsigned char is needed because tolower is undefined for negative char
// values.
std::string Key(const std::string& name) {
    std::string k = name;
    for (char& c : k) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

// One map for the whole process, built on first use. It outlives a harness, so the harness
// destructor empties it to keep one test's files from the next.
std::map<std::string, std::string>& Files() {
    static std::map<std::string, std::string> files;
    return files;
}

// Keeps the low 16 bits and pads to four digits: 0x1F800 gives "F800", and a colour of -1 passed
// as an int gives "FFFF".
std::string Hex(uint32_t colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", colour & 0xFFFF);
    return buf;
}

std::string Rect(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

void SetMemoryFile(const std::string& name, const std::string& text) { Files()[Key(name)] = text; }
void ClearMemoryFiles() { Files().clear(); }

// Memory files win over files on disk with the same name, and an empty memory file still counts as
// found.
bool MemoryFileLoader(const char* name, std::string& out) {
    if (!name) return false;
    auto it = Files().find(Key(name));
    if (it != Files().end()) {
        out = it->second;
        return true;
    }
    // Files made at test time: through the file layer, as the readers do by default.
    uint8_t* buf = nullptr;
    // Success is judged by the buffer, not the count. The buffer belongs to this function, so it
    // is copied out and then released with MemFree.
    const uint32_t n = LoadWholeFile(name, &buf);
    if (!buf) return false;
    out.assign(reinterpret_cast<const char*>(buf), n);
    MemFree(buf);
    return true;
}

// As in the other overrides, the line is added before the base painter does the real drawing, so a
// test gets both the log and the pixels. The UiPainter:: prefix is what stops the call from
// recursing.
void RecordingPainter::FillRect(int x, int y, int w, int h, uint32_t colour, int layer) {
    Add("fill " + Rect(x, y, w, h) + " c=" + Hex(colour) + " layer " + std::to_string(layer));
    UiPainter::FillRect(x, y, w, h, colour, layer);
}
void RecordingPainter::FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) {
    Add("half " + Rect(x, y, w, h) + " c=" + Hex(colour) + " layer " + std::to_string(layer));
    UiPainter::FillRectHalf(x, y, w, h, colour, layer);
}
void RecordingPainter::DrawShape(int x, int y, ShapeHandle* shape, int layer) {
    Add("shape at " + std::to_string(x) + "," + std::to_string(y) + (shape ? "" : " null") + " layer " +
        std::to_string(layer));
    UiPainter::DrawShape(x, y, shape, layer);
}
void RecordingPainter::DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) {
    Add("bitmap " + Rect(x, y, w, h) + " layer " + std::to_string(layer));
    UiPainter::DrawBitmap(x, y, w, h, pixels, layer);
}
void RecordingPainter::DrawBitmapMasked(int x, int y, int w, int h, const uint16_t* pixels, int layer,
                                        const uint8_t* mask) {
    // Without a mask the line reads the same as one from DrawBitmap, so the log does not tell the
    // two calls apart.
    Add(std::string(mask ? "masked bitmap " : "bitmap ") + Rect(x, y, w, h) + " layer " + std::to_string(layer));
    UiPainter::DrawBitmapMasked(x, y, w, h, pixels, layer, mask);
}
void RecordingPainter::DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                                   int param) {
    // The longest result is 38 characters plus the terminator: two eight-digit hex scales and an
    // eleven-character p. Scales are logged in hex, so 256 shows as 100.
    char scale[48];
    std::snprintf(scale, sizeof scale, " scale %X,%X p=%d", static_cast<unsigned>(scaleX), static_cast<unsigned>(scaleY),
                  param);
    Add(std::string("shape ") + UiShapeOpName(op) + " at " + std::to_string(x) + "," + std::to_string(y) +
        (shape ? "" : " null") + scale + " layer " + std::to_string(layer));
    UiPainter::DrawShapeOp(op, x, y, shape, layer, scaleX, scaleY, param);
}
// Null text is logged as "" just like an empty string, but the base painter still receives the
// null pointer.
void RecordingPainter::DrawText(const char* text, int x, int y, int layer, int colour, int shadow) {
    Add("text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) + " \"" +
        (text ? text : "") + "\" layer " + std::to_string(layer));
    UiPainter::DrawText(text, x, y, layer, colour, shadow);
}
// The base painter's return value is passed through, so callers that use it behave as they would
// without recording.
int RecordingPainter::DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow) {
    Add("rich text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) +
        " \"" + (text ? text : "") + "\" layer " + std::to_string(layer));
    return UiPainter::DrawRichText(text, x, y, layer, colour, shadow);
}
int RecordingPainter::DrawRichTextN(const char* text, int x, int y, int layer, int colour, int shadow, int cellLimit) {
    Add("rich text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) +
        " \"" + (text ? text : "") + "\" cells " + std::to_string(cellLimit) + " layer " + std::to_string(layer));
    return UiPainter::DrawRichTextN(text, x, y, layer, colour, shadow, cellLimit);
}
int RecordingPainter::DrawTextBox(const char* text, int x, int y, int layer, int colour, int shadow, int widthCells,
                                  int lines, int lineGap) {
    Add("text box at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) +
        " \"" + (text ? text : "") + "\" cells " + std::to_string(widthCells) + " lines " + std::to_string(lines) +
        " gap " + std::to_string(lineGap) + " layer " + std::to_string(layer));
    return UiPainter::DrawTextBox(text, x, y, layer, colour, shadow, widthCells, lines, lineGap);
}
void RecordingPainter::SetClipRect(int x, int y, int w, int h) {
    Add("clip set " + Rect(x, y, w, h));
    UiPainter::SetClipRect(x, y, w, h);
}
// The clip rectangle is read before the push, so the line shows the one in force at the time of
// the call.
int RecordingPainter::PushClipRect() {
    int x = 0, y = 0, w = 0, h = 0;
    ::GetClipRect(&x, &y, &w, &h);
    Add("clip push " + Rect(x, y, w, h));
    return UiPainter::PushClipRect();
}
int RecordingPainter::PopClipRect() {
    Add("clip pop");
    return UiPainter::PopClipRect();
}
void RecordingPainter::GetFont() {
    Add("font save");
    UiPainter::GetFont();
}
void RecordingPainter::SetFont(int slot) {
    Add("font " + std::to_string(slot));
    UiPainter::SetFont(slot);
}
void RecordingPainter::PopFont() {
    Add("font restore");
    UiPainter::PopFont();
}
void RecordingPainter::SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) {
    Add("palette shift " + std::to_string(channel) + " " + std::to_string(shiftWord) + " c=" + Hex(colour) + " " +
        std::to_string(packed));
    UiPainter::SetPaletteShift(channel, shiftWord, colour, packed);
}
void RecordingPainter::SetDrawLevel(int level) {
    Add("level " + std::to_string(level));
    UiPainter::SetDrawLevel(level);
}
// Only whether a table is given is logged; two different tables leave the same line.
void RecordingPainter::SetColorRemapTable(const uint16_t* table) {
    Add(table ? "remap on" : "remap off");
    UiPainter::SetColorRemapTable(table);
}

// The last line ends in a newline too, and an empty log gives an empty string. Expected texts have
// to match that.
std::string RecordingPainter::Text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

// ---- scripted input ----

void ScriptedInput::GetMousePos(int* x, int* y) {
    if (x) *x = x_;
    if (y) *y = y_;
}
// After ClearMouseState both buttons read as up until EndTick. down_ itself is kept, so a button
// still held shows as down again on the next tick.
bool ScriptedInput::MouseIsDown(int button) { return button >= 0 && button < 2 && !cleared_ && down_[button]; }
bool ScriptedInput::MouseIsPressed(int button) {
    return button >= 0 && button < 2 && !cleared_ && pressed_[button];
}
// Returns a copy of the keys closed by a 0. The copy lives in a member so the pointer stays usable
// after the return, but the next call rebuilds it and may move it.
const int32_t* ScriptedInput::GetEditKeyQueue() {
    editQueue_ = editKeys_;
    editQueue_.push_back(0);
    return editQueue_.data();
}
// As the platform's queue: every entry holding the code becomes 0 in place (a reader that holds
// the queue sees it), and the queue keeps its length.
void ScriptedInput::ClearEditKey(int code) {
    // Both lists are changed: editKeys_ so that later GetEditKeyQueue calls no longer give the
    // key, editQueue_ for a reader already holding the pointer.
    for (int32_t& k : editKeys_)
        if (k == code) k = 0;
    for (int32_t& k : editQueue_)
        if (k == code) k = 0;
}
void ScriptedInput::ClearTypedText() {
    typed_.clear();
    editKeys_.clear();
    // The handed-out copy is zeroed rather than emptied, so a reader still holding the pointer
    // sees an ended queue.
    std::fill(editQueue_.begin(), editQueue_.end(), 0);
}
void ScriptedInput::SetMousePos(int x, int y) {
    x_ = x;
    y_ = y;
    ++setMousePosCalls_;
}
void ScriptedInput::ClearMouseState() {
    cleared_ = true;
    ++clearMouseCalls_;
}
// Sets the held state, which lasts until Release, and the pressed state, which EndTick drops after
// one tick. Buttons other than 0 and 1 are ignored.
void ScriptedInput::Press(int button) {
    if (button < 0 || button > 1) return;
    down_[button] = true;
    pressed_[button] = true;
}
// Also drops the pressed state, so a Press and Release with no tick between them goes unseen by
// the windows.
void ScriptedInput::Release(int button) {
    if (button < 0 || button > 1) return;
    down_[button] = false;
    pressed_[button] = false;
}
// Ends what lasts a single tick. The pointer position and held buttons carry over, so a drag can
// span several ticks.
void ScriptedInput::EndTick() {
    pressed_[0] = pressed_[1] = false;
    wheel_ = 0;
    tab_ = false;
    cleared_ = false;
    typed_.clear();
    editKeys_.clear();
}

// ---- the Lua event log ----

namespace {

// Lua calls the functions below as plain C functions with no harness argument, so they find the
// current harness here. The constructor sets it and the destructor clears it.
UiHarness* g_harness = nullptr;

int HarnessDestroy(lua_State* L) {
    if (g_harness) g_harness->Wnd().DestroyWnd(LuaTruncToUnsigned(luaL_checknumber(L, 1)));
    return 0;
}
// The second argument may be left out and counts as 0. The handle is pushed as a signed number, so
// one with its top bit set reaches the script negative; a failed creation returns 0.
int HarnessCreate(lua_State* L) {
    CWndBase* w = nullptr;
    if (g_harness)
        w = g_harness->Wnd().CreateWnd(static_cast<int>(luaL_checknumber(L, 1)),
                                       LuaTruncToUnsigned(luaL_optnumber(L, 2, 0)), 0, nullptr, 0);
    lua_pushnumber(L, w ? static_cast<int32_t>(w->handle) : 0);
    return 1;
}
// An unknown handle does nothing. A missing second argument reads as false and so hides the
// window.
int HarnessShow(lua_State* L) {
    if (g_harness)
        if (CWndBase* w = g_harness->Wnd().GetWnd(LuaTruncToUnsigned(luaL_checknumber(L, 1))))
            w->Show(lua_toboolean(L, 2) != 0);
    return 0;
}

// Defines a global function "Log" plus the name for each event name. The event is stored before
// its action runs, so events the action triggers come later in the log. The result is looked up
// after the action, which may therefore change it; an unset result becomes 1, while a set 0 is
// returned as 0.
const char kEventLogScript[] = R"(
harness_events = {}
harness_results = {}
harness_actions = {}
local function logger(name)
  return function(h, id, p1, p2)
    local log = harness_events
    log[#log + 1] = {name, h, id, p1, p2}
    local action = harness_actions[name]
    if action then action(h, id, p1, p2) end
    local r = harness_results[name]
    if r == nil then r = 1 end
    return r
  end
end
for name in string.gmatch(harness_names, "%S+") do _G["Log" .. name] = logger(name) end
)";

}  // namespace

// Lua is started once per harness, but the script runs on each call, so calling again empties the
// log and drops the results and actions set so far.
void UiHarness::StartEventLog() {
    if (!luaStarted_) {
        InitWindowLua(wnd_.get());
        luaStarted_ = true;
    }
    CLuaObj* lua = GetLuaObj();
    if (!lua || !lua->state()) return;
    lua_State* L = lua->state();
    lua_register(L, "harness_destroy", HarnessDestroy);
    lua_register(L, "harness_create", HarnessCreate);
    lua_register(L, "harness_show", HarnessShow);
    std::string names;
    int count = 0;
    const WndEventName* table = WndEventNames(&count);
    // The names are joined with spaces because the script splits them on whitespace. The global
    // must be set before the script runs, as its last line reads it.
    for (int i = 0; i < count; ++i) names += std::string(table[i].name) + " ";
    lua_pushstring(L, names.c_str());
    lua_setglobal(L, "harness_names");
    EXPECT_TRUE(RunLua(kEventLogScript));
}

// Builds attributes to paste into a window's XML: an entry named Foo gives Foo="LogFoo" with a
// leading space. The functions named there exist only after StartEventLog. Update events are left
// out unless asked for.
std::string UiHarness::LogHandlers(bool withUpdate) {
    std::string out;
    int count = 0;
    const WndEventName* table = WndEventNames(&count);
    for (int i = 0; i < count; ++i) {
        if (table[i].code == kWndEvNothing || (table[i].code == kWndEvUpdate && !withUpdate)) continue;
        out += std::string(" ") + table[i].name + "=\"Log" + table[i].name + "\"";
    }
    return out;
}

// A Lua error fails the test without stopping it, so callers that depend on the code having run
// should check the result.
bool UiHarness::RunLua(const std::string& code) {
    CLuaObj* lua = GetLuaObj();
    std::string message;
    const bool ok = lua && lua->RunBuffer(code.data(), code.size(), "harness", &message);
    if (!ok) ADD_FAILURE() << "Lua: " << message;
    return ok;
}

// The name is pasted into Lua source between quotes, so it must not hold quotes or backslashes.
// The result stays in force until it is set again or StartEventLog is called.
void UiHarness::SetEventResult(const std::string& eventName, int result) {
    RunLua("harness_results[\"" + eventName + "\"] = " + std::to_string(result));
}

// The code becomes a function body that can use h, id, p1 and p2. It runs on each later event of
// that name, and ClearEvents does not remove it.
void UiHarness::SetEventAction(const std::string& eventName, const std::string& luaCode) {
    RunLua("harness_actions[\"" + eventName + "\"] = function(h, id, p1, p2) " + luaCode + " end");
}

std::vector<LoggedEvent> UiHarness::Events() {
    std::vector<LoggedEvent> out;
    CLuaObj* lua = GetLuaObj();
    if (!lua || !lua->state()) return out;
    lua_State* L = lua->state();
    lua_getglobal(L, "harness_events");
    if (lua_istable(L, -1)) {
        const int n = static_cast<int>(lua_objlen(L, -1));
        // Lua arrays start at 1. In each round the row and then its fields are pushed and popped
        // again, so the log table is back at index -1 for the next round.
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            LoggedEvent e;
            for (int f = 1; f <= 5; ++f) {
                lua_rawgeti(L, -1, f);
                if (f == 1) {
                    const char* name = lua_tostring(L, -1);
                    // The name is copied before the pop, since the pointer belongs to a Lua
                    // string.
                    e.name = name ? name : "";
                } else {
                    // An argument the event did not pass is nil in the row, and lua_tonumber reads
                    // it as 0.
                    const uint32_t v = LuaTruncToUnsigned(lua_tonumber(L, -1));
                    if (f == 2) e.handle = v;
                    // The id goes back to signed, so 0xFFFFFFFF becomes -1.
                    if (f == 3) e.defId = static_cast<int32_t>(v);
                    if (f == 4) e.p1 = v;
                    if (f == 5) e.p2 = v;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            out.push_back(e);
        }
    }
    // Stands outside the table check because lua_getglobal pushes a value even when the global is
    // nil.
    lua_pop(L, 1);
    return out;
}

std::string UiHarness::EventNames() {
    std::string out;
    for (const LoggedEvent& e : Events()) out += (out.empty() ? "" : " ") + e.name;
    return out;
}

// Only the log is replaced; results and actions stay. The loggers look up the global on each call,
// so they write to the new table.
void UiHarness::ClearEvents() { RunLua("harness_events = {}"); }

// Windows see the scripted input first, and only then are its one-tick parts dropped. Returns the
// result of the last tick alone, or 0 when n is 0.
WndHandle UiHarness::Tick(int n) {
    WndHandle result = 0;
    for (int i = 0; i < n; ++i) {
        result = wnd_->ProcessInput();
        EndScriptTick();
        input_.EndTick();
        // The step is 16666666 ns after integer division, so 60 ticks advance the clock by
        // 999999960 ns, just short of a second. Tests waiting for a full second need one tick
        // more.
        clock_.AdvanceNanoseconds(1000000000u / 60);
    }
    return result;
}

// Input, clock, renderer and painter are process-wide and are set before the window manager is
// created. Because of these shared settings, only one harness should live at a time.
UiHarness::UiHarness(int width, int height) : width_(width), height_(height) {
    g_harness = this;
    SetUiInput(&input_);
    SetClockSource(&clock_);
    StartRenderer();
    ::SetScreenSize(width, height);
    ResetDrawList();
    SetUiPainter(&painter_);
    wnd_ = std::make_unique<CWndManagerEx>();
    wnd_->SetScreenSize(width, height);
    wnd_->SetXmlFileLoader(&MemoryFileLoader);
    wnd_->Init();
    pixels_.assign(static_cast<size_t>(width) * height, 0);
}

UiHarness::~UiHarness() {
    // Lua goes first because it was started with a pointer to the window manager. The manager then
    // goes while input, painter and renderer are still in place.
    if (luaStarted_) DestroyWindowLua();
    wnd_.reset();
    SetUiInput(nullptr);
    if (g_harness == this) g_harness = nullptr;
    SetUiPainter(nullptr);
    ResetDrawList();
    ShutdownRenderer();
    ClearMemoryFiles();
    SetClockSource(nullptr);
}

// The text is stored under the name and then loaded by that name, so it replaces an earlier memory
// file and stays there for later loads.
bool UiHarness::LoadXml(const std::string& name, const std::string& text, bool runScripts) {
    SetMemoryFile(name, text);
    return wnd_->LoadWindowResource(name.c_str(), runScripts);
}

// The cursor is drawn after the windows. The buffer is zeroed first, so places nothing draws on
// are 0 instead of showing the last frame. The pitch is in bytes: 800 pixels of 16 bits make 1600.
void UiHarness::Frame() {
    wnd_->DrawAll();
    DrawSoftCursor();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderToBuffer(pixels_.data(), width_ * 2);
}

::testing::AssertionResult UiHarness::ExpectGolden(const std::string& name) const {
    return testing_support::MatchesGoldenPng("client/ui", name, pixels_, width_, height_);
}

// Sends the pixels of the last Frame through the real video layer and reads them back from the X
// screen. NoServer is kept apart from Differs so a caller can tell a machine without an X server
// from a wrong picture.
UiHarness::XvfbResult UiHarness::ShowOnXvfb(std::string* message) const {
    std::string ignored;
    std::string& why = message ? *message : ignored;
    XvfbScreen server;
    if (!server.Start(width_ * 2, height_ * 2)) {
        why = "no X server could be started";
        return XvfbResult::NoServer;
    }
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string oldDriver = old ? old : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const auto restoreDriver = [&] { setenv("SDL_VIDEODRIVER", oldDriver.empty() ? "dummy" : oldDriver.c_str(), 1); };
    // What the X11 driver's system libraries keep for the life of the process is not ours.
    VEYRUN_LSAN_IGNORE_BEGIN();
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    VEYRUN_LSAN_IGNORE_END();
    if (!started) {
        why = std::string("SDL video: ") + SDL_GetError();
        restoreDriver();
        return XvfbResult::Differs;
    }
    VEYRUN_LSAN_IGNORE_BEGIN();
    SDL_Window* window = SDL_CreateWindow("ui", 0, 0, 1, 1, SDL_WINDOW_BORDERLESS);
    const bool video = window && VideoStart(window, width_, height_, 16, false, false);
    VEYRUN_LSAN_IGNORE_END();
    XvfbResult result = XvfbResult::Differs;
    // Scaled output is refused, as screen pixels would then no longer match the buffer one to one.
    uint16_t* fb = video && !IsOutputScaled() ? VideoGetFrameBuffer() : nullptr;
    if (!fb) {
        why = window ? "the video layer did not start unscaled" : std::string("window: ") + SDL_GetError();
    } else {
        // The pitch is in bytes and is halved to count 16-bit pixels. Rows are stepped by it and
        // not by width_, since a row may be longer than the picture.
        const int pitch = GetScreenPitch() / 2;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) fb[static_cast<size_t>(y) * pitch + x] = At(x, y);
        size_t mismatches = 0;
        bool equal = false;
        const auto until = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
        std::vector<uint32_t> seen;
        // The X server shows the window in its own time, so the picture is presented and read
        // again until it matches or the deadline passes. The body runs at least once.
        do {
            VideoPresent();
            SDL_PumpEvents();
            int wx = 0, wy = 0;
            // Asked anew in each round, because the window need not stand at the position it was
            // created with.
            SDL_GetWindowPosition(window, &wx, &wy);
            if (server.ReadPixels(wx, wy, width_, height_, &seen)) {
                mismatches = 0;
                for (int y = 0; y < height_; ++y)
                    for (int x = 0; x < width_; ++x) {
                        const uint32_t c = seen[static_cast<size_t>(y) * width_ + x];
                        // Packs the 8-bit channels back to 5, 6 and 5 bits by dropping the low
                        // ones: 0xFF0000 gives 31 << 11, which is 0xF800. How the low bits were
                        // filled on the way to the screen thus makes no difference.
                        const uint16_t back =
                            static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
                        if (back != At(x, y)) ++mismatches;
                    }
                equal = mismatches == 0;
            }
            if (!equal) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (!equal && std::chrono::steady_clock::now() < until);
        result = equal ? XvfbResult::Equal : XvfbResult::Differs;
        if (!equal) why = std::to_string(mismatches) + " pixels differ";
    }
    PinSystemGraphicsLibraries();
    // Taken down in the reverse of the starting order: the video layer uses the window, and the
    // window needs the SDL video subsystem.
    if (video) VideoShutdown();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    restoreDriver();
    return result;
}

}  // namespace ui_harness
