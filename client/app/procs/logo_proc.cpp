// The logo proc: starts "ShowLogo" with the frame size and leaves when the script asks.
#include "client/app/procs/logo_proc.h"

#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "engine/timing/frame_pacing.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"

void DrawBlackAndObjects(CSpriteManager* sprites) {
    FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 0);
    if (sprites) sprites->DrawAll();
}

bool CLogoProc::Init() {
    if (wndManager_) wndManager_->queuedEventCount = 0;
    FrameTimerReset();
    // Without the script the proc waits for ever, as designed; the content is at fault.
    if (ScriptStart(nullptr, "ShowLogo", {g_render.screenWidth, g_render.screenHeight}) == 0)
        TraceRecord("ShowLogo:notStarted");
    ShowSoftCursor(false);
    return true;
}

void CLogoProc::Exit() {
    if (spriteManager_) spriteManager_->DeleteAll();
}

bool CLogoProc::Process() {
    if (spriteManager_) spriteManager_->UpdateAll();
    return true;
}

bool CLogoProc::Draw() {
    DrawBlackAndObjects(spriteManager_);
    return true;
}
