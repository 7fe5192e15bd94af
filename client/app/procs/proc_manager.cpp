// The proc manager's tick, drawing and switch, the kind factories and the theme of a proc.
#include "client/app/procs/proc_manager.h"

#include <cstdio>
#include <cstdlib>

#include "client/app/procs/theme.h"
#include "engine/script/script.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/render/render_state.h"
#include "platform/input/dxinput.h"
#include "platform/net/net.h"

namespace {

ProcFactory g_factories[kProcKindLast + 1] = {};
// The debug tools' proc kind (the map viewer), outside the game's kinds.
ProcFactory g_debugFactory = nullptr;
CProcManager* g_procManager = nullptr;

}  // namespace

void RegisterProcFactory(int kind, ProcFactory factory) {
    if (kind >= kProcKindFirst && kind <= kProcKindLast) g_factories[kind] = factory;
    if (kind == kProcDebugTool) g_debugFactory = factory;
}

ProcFactory GetProcFactory(int kind) {
    if (kind == kProcDebugTool) return g_debugFactory;
    return kind >= kProcKindFirst && kind <= kProcKindLast ? g_factories[kind] : nullptr;
}

CProcManager* GetProcManager() { return g_procManager; }

CProcManager::CProcManager() {
    if (!g_procManager) g_procManager = this;
}

CProcManager::~CProcManager() {
    proc_.reset();  // the proc's destructor runs its Exit
    if (g_procManager == this) g_procManager = nullptr;
}

bool CProcManager::Process() {
    bool result = true;
    if (proc_) {
        NetPollAll();
        // The poll may have switched procs through a callback; run whichever is current now.
        if (proc_) result = proc_->Process();
        ClearTypedText();
    }
    if (pendingKind_ != -1) {
        SwitchTo(pendingKind_);
        FrameTimerReset();
        pendingKind_ = -1;  // a kind written during the new proc's Init is lost
    } else {
        ScriptTickAll();
    }
    return result;
}

bool CProcManager::Draw() {
    if (proc_) return proc_->Draw();
    FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 0);
    return true;
}

bool CProcManager::SwitchTo(int kind) {
    // The old proc goes first, so its Exit (closing its connections) runs before anything of
    // the new one exists.
    proc_.reset();
    if (ProcFactory factory = GetProcFactory(kind)) proc_ = factory(this);
    kind_ = kind;
    // With VEYRUN_DEBUG set, each switch is a line on stderr (the road of a run can be followed).
    static const bool trace = std::getenv("VEYRUN_DEBUG") != nullptr;
    if (trace) std::fprintf(stderr, "proc %d%s\n", kind, proc_ ? "" : " (none)");
    if (!proc_) return false;
    proc_->spriteManager_ = spriteManager_;
    proc_->wndManager_ = wndManager_;
    return proc_->Init();
}

void CBaseProc::ApplyTheme(int themeId) { ApplyThemeTo(themeId, wndManager_); }
