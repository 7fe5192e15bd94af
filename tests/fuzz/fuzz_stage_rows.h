// What the window-logic fuzz targets share: a stage proc made directly over a window manager
// (without Init or a server, as the tests' offline stage is) and a call of a "game" row with
// numbers, whose Lua errors are dropped.
#pragma once
#include <initializer_list>
#include <memory>

#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

struct OfflineStageProc {
    explicit OfflineStageProc(CWndManagerEx* wnd) {
        manager.wndManager_ = wnd;
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = wnd;
    }
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
};

inline void CallFuzzGameRow(lua_State* L, const char* row, std::initializer_list<double> args) {
    lua_getglobal(L, "game");
    if (!lua_istable(L, -1)) {
        lua_settop(L, 0);
        return;
    }
    lua_getfield(L, -1, row);
    for (double a : args) lua_pushnumber(L, a);
    lua_pcall(L, int(args.size()), LUA_MULTRET, 0);
    lua_settop(L, 0);
}
