// The screen adjustment proc: margin steps, the guide pictures and the confirmation.
#include "client/app/procs/adjust_overscan_proc.h"

#include "client/app/gameWnd.h"
#include "client/app/procs/pad_control.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "platform/input/dxinput.h"

namespace {
constexpr int kGuideLayer = 4095;
constexpr int kMirror = -65536;  // a scale of -1.0 in 16.16 fixed point
constexpr int kPadShrinkButton = 32, kPadGrowButton = 33, kPadConfirmButton = 1;
}  // namespace

const char* OverScanCaptionShape(int frameWidth) {
    return frameWidth >= 1280 ? "PS3\\OVSN04" : frameWidth >= 1024 ? "PS3\\OVSN06" : "PS3\\OVSN05";
}

bool OverScanRect::Grow() {
    // Both limits are reached on the same step, the fifth: 5 x 16 = 80 and 5 x 8 = 40. A 1280 x
    // 720 frame goes to 16, 8, 1248, 704 after one step and to 80, 40, 1120, 640 after five.
    if (left + 16 > 80 || top + 8 > 40) return false;
    left += 16, top += 8, width -= 32, height -= 16;
    return true;
}

bool OverScanRect::Shrink() {
    // The exact reverse of Grow; the test keeps left and top from going below 0, so the area never
    // exceeds the frame it started from.
    if (left <= 15 || top <= 7) return false;
    left -= 16, top -= 8, width += 32, height += 16;
    return true;
}

CAdjustOverScanProc::CAdjustOverScanProc(CProcManager* manager) : CBaseProc(manager) {
    // Starts with no margins, the area being the whole frame.
    rect = {0, 0, g_render.screenWidth, g_render.screenHeight};
}

bool CAdjustOverScanProc::Init() {
    if (wndManager_) wndManager_->queuedEventCount = 0;
    FrameTimerReset();
    ShowSoftCursor(false);
    return true;
}

bool CAdjustOverScanProc::Process() {
    if (state != 7) return true;
    // 1. The left button walks the margins to their largest and back.
    if (MouseIsPressed(0)) {
        if (direction == 1) {
            // At a limit the same click turns round and takes a step the other way, so no click is
            // without effect: at a left margin of 80 Grow fails, direction becomes 0 and Shrink
            // goes to 64.
            if (!rect.Grow()) direction = 0, rect.Shrink();
        } else if (!rect.Shrink()) {
            direction = 1, rect.Grow();
        }
    }
    // 2. The pad's buttons 32 (smaller margins) and 33 (larger).
    CPadControl* pad = GetPadControl();
    const int device = pad ? pad->device() : -1;
    if (device >= 0) {
        if (InputIsPressed(device, kPadShrinkButton)) {
            // The pad moves in a fixed sense and does not turn round by itself; hitting a limit
            // only sets direction, so that the next mouse click leads away from it.
            if (!rect.Shrink()) direction = 1;
        } else if (InputIsPressed(device, kPadGrowButton)) {
            if (!rect.Grow()) direction = 0;
        }
    }
    // 3. Confirmation: the area becomes the game window's screen rectangle.
    if (MouseIsPressed(1) || (device >= 0 && InputIsPressed(device, kPadConfirmButton))) {
        if (CGameWnd* game = GetGameWnd()) {
            game->screenRect_[0] = rect.left, game->screenRect_[1] = rect.top;
            game->screenRect_[2] = rect.width, game->screenRect_[3] = rect.height;
        }
        GetLua().SetGlobalInt("SYSTEM_SCREEN_WIDTH", rect.width);
        GetLua().SetGlobalInt("SYSTEM_SCREEN_HEIGHT", rect.height);
        if (wndManager_) {
            // Edges are inclusive and start at 0, since the margins themselves go only into the
            // game window's rectangle. A width of 1280 gives a right edge of 1279 and a move limit
            // of 1277, two pixels inside.
            wndManager_->screenRect = {0, 0, rect.width - 1, rect.height - 1};
            wndManager_->moveLimits = {2, 2, rect.width - 3, rect.height - 3};
        }
        if (procManager_) procManager_->pendingKind_ = kProcLogo;
        // From here Process returns at once and Draw fills the frame instead of drawing the guide,
        // until the manager acts on the pending kind.
        state = 0;
    }
    return true;
}

bool CAdjustOverScanProc::Draw() {
    if (state == 7) {
        DrawGuide();
    } else {
        FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 4000);
    }
    return true;
}

void CAdjustOverScanProc::DrawGuide() {
    const int fw = g_render.screenWidth, fh = g_render.screenHeight;
    FillRect(0, 0, fw, fh, 0, kGuideLayer);
    if (ShapeHandle* shape = LoadLocalShape(OverScanCaptionShape(fw))) DrawShape(0, 0, shape, kGuideLayer);
    // Last column and row inside the area: left 16 and width 1248 give 1263, as far from 1279 as
    // 16 is from 0.
    const int right = rect.left + rect.width - 1, bottom = rect.top + rect.height - 1;
    if (ShapeHandle* corner = LoadLocalShape("PS3\\OVSN03")) {
        DrawShape(rect.left, rect.top, corner, kGuideLayer);
        // One corner picture serves all four corners, turned over by a negative scale on the axis
        // that needs it.
        DrawShapeScaled(right, rect.top, corner, kGuideLayer, kMirror, 65536);
        DrawShapeScaled(rect.left, bottom, corner, kGuideLayer, 65536, kMirror);
        DrawShapeScaled(right, bottom, corner, kGuideLayer, kMirror, kMirror);
    }
    if (ShapeHandle* mark = LoadLocalShape("PS3\\OVSN02")) {
        DrawShape(fw / 2, rect.top, mark, kGuideLayer);
        DrawShapeScaled(fw / 2, bottom, mark, kGuideLayer, 65536, kMirror);
    }
    if (ShapeHandle* side = LoadLocalShape("PS3\\OVSN01")) {
        DrawShape(rect.left, fh / 2, side, kGuideLayer);
        DrawShapeScaled(right, fh / 2, side, kGuideLayer, kMirror, 65536);
    }
}
