// The offline stage proc of the stage benchmarks: a proc over the scene's own window and sprite
// managers, with the window Lua state made for the window manager.
#pragma once
#include <memory>

#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"

inline std::unique_ptr<CStageProc> MakeBenchStageProc(CWndManagerEx& wnd, CSpriteManager& sprites,
                                                      CProcManager& manager) {
    InitWindowLua(&wnd);
    manager.wndManager_ = &wnd;
    manager.spriteManager_ = &sprites;
    auto proc = std::make_unique<CStageProc>(&manager);
    proc->wndManager_ = &wnd;
    proc->spriteManager_ = &sprites;
    return proc;
}
