// The game window's frame: the paced logic ticks (Update), the drawn frame with the bars around
// the game area (Render), the debug overlay and the screenshot.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/program.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/shell_services.h"
#include "client/world/terrain/icon_map.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/script/script.h"
#include "engine/startup/startup_globals.h"
#include "engine/timing/frame_pacing.h"
#include "engine/timing/profiler.h"
#include "engine/util/format_checked.h"
#include "gfx/blit/blitter.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "platform/input/dxinput.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"
#include "platform/video/dxvideo.h"

namespace {

// Runs the game loop in two halves and times both with the profiler sections keyed here. Update
// naps and returns until a frame is due, then runs the logic ticks through the proc manager and
// looks for the screenshot key. Render fills the bars, lets the proc manager draw, puts the
// overlay and the cursor on top and ends the frame. The debug overlay reads the same sections back
// as its timing lines, so a key must mean the same in all three. SaveScreenshot draws the procs
// once more and renders them into its own pixel buffer.
enum ProfileKey : int32_t { kProcTicks = 1, kProcDrawing = 2, kWholeUpdate = 3, kWholeRender = 4, kIdleSleep = 5 };
constexpr int kPrintScreenSlot = 4;  // of the default keyboard device
constexpr int kOverlayLayer = 4095;
constexpr int kWhite = 0xFFFF;

}  // namespace

void CGameWnd::Update() {
    if (TakeQuitSignal()) Close();
    Profiler& profiler = GetProfiler();
    // Not due yet: the nap is timed under its own key, which the overlay shows in brackets on the
    // Loop line, and no tick, cursor step or key check happens in this pass.
    if (!FrameIsDue()) {
        profiler.Begin(kIdleSleep);
        FrameIdleSleep(cpuDelay_);
        profiler.End(kIdleSleep, 0);
        return;
    }
    profiler.Begin(kWholeUpdate);
    profiler.Begin(kProcTicks);
    // One due frame runs loopCount_ ticks, so a value of 3 advances logicTicks_ by 3 for a single
    // pass; the cursor animation and FrameEnd below still happen once.
    for (int i = 0; i < loopCount_; ++i) {
        CDXWnd::Update();
        CountUpdateTick();
        ++logicTicks_;
        // Holding the grave key in debug mode freezes the procs, unless an Alt key is down too.
        // Only Process is skipped: the base update, the tick counters and the end of the script
        // tick still run.
        const bool paused = debug_ && InputIsDown(commandKeys_, kCmdGrave) && !InputIsDown(commandKeys_, kCmdLeftAlt) &&
                            !InputIsDown(commandKeys_, kCmdRightAlt);
        if (!paused && procManager_) procManager_->Process();
        ShellEndScriptTick();
    }
    profiler.End(kProcTicks, 0);
    ShellAnimateCursor();
    FrameEnd();
    profiler.End(kWholeUpdate, 0);
    if (KeyIsPressed(kPrintScreenSlot)) SaveScreenshot();
    StampShapeClock();
}

namespace {

// When the program was loaded (its static initialisation, before main runs).
const std::chrono::steady_clock::time_point g_programLoaded = std::chrono::steady_clock::now();

// With VEYRUN_DEBUG set, the first frame a proc drew is a line on stderr with the milliseconds
// since the program was loaded (what a player waits before the first picture).
void TraceFirstProcFrame(const CProcManager* procs) {
    // Starts out as true when the variable is unset, so the environment is read once and later
    // frames leave at the next line. While no proc exists the flag stays false and the next frame
    // tries again.
    static bool traced = std::getenv("VEYRUN_DEBUG") == nullptr;
    if (traced || !procs || !procs->proc()) return;
    traced = true;
    const auto waited = std::chrono::steady_clock::now() - g_programLoaded;
    std::fprintf(stderr, "first frame of proc %d after %lld ms\n", procs->kind(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
}

}  // namespace

void CGameWnd::Render() {
    if (!FrameShouldDraw()) return;
    // In the foreground the pause is cpuDelay_ milliseconds, and 0 means none. In the background
    // or minimised it is a fixed 1 ms, so the loop yields the processor even with cpuDelay_ at 0.
    if (active() && !minimised() && IsForegroundProcess()) {
        if (cpuDelay_ > 0) ClockSleep(static_cast<uint32_t>(cpuDelay_));
    } else {
        ClockSleep(1);
    }
    Profiler& profiler = GetProfiler();
    profiler.Begin(kWholeRender);
    CheckTerrainCacheStart();

    int originX = 0, originY = 0;
    GetDrawOrigin(&originX, &originY);
    // The bars are measured from the corner of the whole screen, so the origin is set to zero for
    // them and put back before the procs draw.
    SetDrawOrigin(0, 0);
    const int sw = GetScreenWidth(), sh = GetScreenHeight();
    const int left = screenRect_[0], top = screenRect_[1], width = screenRect_[2], height = screenRect_[3];
    const struct {
        int x, y, w, h;
    } bars[] = {
        {0, 0, sw, top},
        {0, top, left, height},
        {left + width, top, sw - width - left, height},
        {0, top + height, sw, sh - height - top},
    };
    // Bars without area are skipped. With a 1280 x 720 screen and a game area of 128, 0, 1024,
    // 720, the top and bottom bars have height 0, and the left and right ones are 128 wide, the
    // right one starting at x = 1152.
    for (const auto& b : bars)
        if (b.w > 0 && b.h > 0) FillRect(b.x, b.y, b.w, b.h, 0, 0);
    SetDrawOrigin(originX, originY);

    profiler.Begin(kProcDrawing);
    if (procManager_) procManager_->Draw();
    profiler.End(kProcDrawing, 0);
    // Comes after kProcDrawing is closed, so the cost of the overlay counts towards kWholeRender
    // but not towards the procs' drawing time.
    DrawDebugOverlay();
    ShellDrawSoftCursor();
    EndFrame();
    TraceFirstProcFrame(procManager_.get());
    profiler.End(kWholeRender, 0);
    FrameDrawn();
    FrameStampTime();
}

void CGameWnd::DrawDebugOverlay() {
    // Cleared before the switch is tested, so LastOverlayLines is empty rather than stale once the
    // overlay is off.
    overlayLines_.clear();
    if (!debugOverlay_) return;
    FillRectHalf(0, 4, 240, 154, 0, kOverlayLayer);
    char line[256];
    // Stores and draws whatever the shared buffer holds now, so each format call needs its own
    // emit before the next one overwrites the text. The row follows from the number of stored
    // lines: the first is at y = 18, the second at 32, and the optional rate line pushes the later
    // ones down by 14.
    auto emit = [&] {
        overlayLines_.emplace_back(line);
        DrawText(line, 4, 18 + 14 * static_cast<int>(overlayLines_.size() - 1), kOverlayLayer, kWhite, 0);
    };
    FormatChecked(line, sizeof line, "Width=%2d,Height=%2d", GetScreenWidth(), GetScreenHeight());
    emit();
    FormatChecked(line, sizeof line, "Display Width=%2d,Height=%2d", GetOutputWidth(), GetOutputHeight());
    emit();
    FormatChecked(line, sizeof line, "FPS=%2d", GetMeasuredFps());
    emit();
    FormatChecked(line, sizeof line, "SPR=%4d", ShellSpritesInUse(spriteManager_.get()));
    emit();
    FormatChecked(line, sizeof line, "WND=%d/%d", ShellUsedWindowSlots(wndManager_.get()), 4096);
    emit();
    FormatChecked(line, sizeof line, "SHP=%5d", GetFlushedCount());
    emit();
    FormatChecked(line, sizeof line, "SND=%2d", SoundGetSourceCount());
    emit();
    FormatChecked(line, sizeof line, "SHPMEM=%lu", ShellThingsMemoryUsed());
    emit();
    FormatChecked(line, sizeof line, "Script:%d", ScriptGetInstanceCount());
    emit();
    if (InputIsDown(commandKeys_, kCmdRightShift)) {
        const int game = ShellGameConnection();
        FormatChecked(line, sizeof line, "SBPS = %.2f, RBPS = %.2f", static_cast<double>(NetGetSendRate(game)),
                      static_cast<double>(NetGetRecvRate(game)));
        emit();
    }
    Profiler& p = GetProfiler();
    FormatChecked(line, sizeof line, "ProcRun=%.2f/%.2f", p.GetAverageMs(kProcTicks), p.GetMaxMs(kProcTicks));
    emit();
    FormatChecked(line, sizeof line, "ProcRender=%.2f/%.2f", p.GetAverageMs(kProcDrawing), p.GetMaxMs(kProcDrawing));
    emit();
    FormatChecked(line, sizeof line, "Loop=%.2f/%.2f(%.2f/%.2f)", p.GetAverageMs(kWholeUpdate), p.GetMaxMs(kWholeUpdate),
                  p.GetAverageMs(kIdleSleep), p.GetMaxMs(kIdleSleep));
    emit();
    // When Render calls this, kWholeRender is still open, so the time of the frame being drawn is
    // not finished yet.
    FormatChecked(line, sizeof line, "Render=%.2f/%.2f/%.2f", p.GetLastMs(kWholeRender), p.GetAverageMs(kWholeRender),
                  p.GetMaxMs(kWholeRender));
    emit();
}

bool CGameWnd::SaveScreenshot() {
    static const char* const kTypes[] = {"jpg", "png", "tga"};
    bool known = false;
    for (const char* t : kTypes) known = known || std::string(captureType_) == t;
    // A type no writer knows writes nothing, so no name is taken and nothing is announced.
    if (!known) return false;

    FileMakeDir("cap");
    char name[64] = {};
    int handle = -1;
    // Tries cap0000 upwards until a file can be created. A failure with the file present means the
    // number is taken and the next is tried; a failure without it ends the search at once instead
    // of repeating it 10000 times.
    for (int n = 0; n < 10000; ++n) {
        FormatChecked(name, sizeof name, "cap\\cap%04d.%s", n, captureType_);
        // Taking the name and creating the file are one step: five clients share "cap".
        handle = FileCreateNew(name);
        if (handle >= 0) break;
        if (!FileExists(name)) return false;  // the folder cannot be written
    }
    if (handle < 0) return false;
    // The empty file stays behind to hold the name while the picture is made; ShellWritePicture is
    // later given the same name.
    FileClose(handle);

    // Repeats the proc and cursor drawing for the picture; the bars and the debug overlay of
    // Render are not repeated here.
    if (procManager_) procManager_->Draw();
    ShellDrawSoftCursor();
    // The server name and time are stamped only while left Ctrl and left Alt are both held. The
    // index is tested for being negative before the cast, since -1 stands for no saved server.
    if (InputIsDown(commandKeys_, kCmdLeftCtrl) && InputIsDown(commandKeys_, kCmdLeftAlt) && savedServerIndex_ >= 0 &&
        static_cast<size_t>(savedServerIndex_) < serverList_.size()) {
        FillRectHalf(0, 0, GetScreenWidth(), 16, 0, kOverlayLayer);
        // The current font is remembered because the stamp switches to font 1, and later text must
        // find the old one selected.
        const int font = GetFont();
        SetFont(1);
        const time_t now = static_cast<time_t>(ClockWallSeconds());
        struct tm local {};
        localtime_r(&now, &local);
        DrawTextF(2, 2, kOverlayLayer, 0xFFFF, 0x7BEF, "%s(%02d/%02d% 02d:%02d)",
                  serverList_[static_cast<size_t>(savedServerIndex_)].name, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
        SetFont(font);
    }

    const int width = GetScreenWidth(), height = GetScreenHeight();
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The second argument is the row length in bytes: two for each 16-bit pixel.
    RenderToBuffer(pixels.data(), width * 2);
    if (GetPixelBits() == 15) {
        // Widens 5-5-5 pixels to 5-6-5: red and green move up one bit, and the top green bit is
        // copied into the new lowest one so that full green stays full. 0x03E0 becomes 0x07C0 |
        // 0x0020 = 0x07E0, and white 0x7FFF becomes 0xFFFF.
        for (uint16_t& p : pixels) p = static_cast<uint16_t>(((p & 0x7FE0) << 1) | ((p & 0x0200) >> 4) | (p & 0x001F));
    }
    if (!ShellWritePicture(name, captureType_, pixels.data(), width, height)) {
        // Removes the file that held the name, so a failed write leaves no empty picture and frees
        // the number.
        FileDelete(name);
        return false;
    }
    ShowSystemNotice(0, name);
    return true;
}
