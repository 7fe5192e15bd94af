// A member row of the "game" library: 10^6 Lua calls of a three-argument StageRow forwarder (the
// arguments read by type, the stage proc checked, the member called) beside a hand-written
// lua_CFunction doing the same reads, check and call (aim: within 1.2x), timed in turn within
// every iteration; reports ours / hand-written as `ratio`.
// bench-link: client_ui_logic
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_paired.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/lua/game_rows.h"

namespace {

constexpr int kCalls = 1000000;

// The member the rows forward to.
struct ForwardTarget {
    uint32_t sum = 0;
    void Forward(LuaNum handle, LuaNum id, LuaInt value) { sum += handle.value ^ id.value ^ uint32_t(value.value); }
};
ForwardTarget target;

}  // namespace

// Member rows of this class run on `target` while a stage proc lives, as the window side's do.
template <>
ForwardTarget* StageRowObject<ForwardTarget>() {
    return CurrentStageProc ? &target : nullptr;
}

namespace {

// The same reads written by hand with the binder's number reader (count check and
// luaL_checknumber's error only on its slow path), so the ratio is the adapter's own cost.
int HandWritten(lua_State* L) {
    const uint32_t handle = LuaTruncToUnsigned(LuaCheckedNumber(L, 1));
    const uint32_t id = LuaTruncToUnsigned(LuaCheckedNumber(L, 2));
    const int32_t value = LuaRoundToInt(LuaCheckedNumber(L, 3));
    if (CurrentStageProc) target.sum += handle ^ id ^ uint32_t(value);
    return 0;
}

struct State {
    State() {
        manager.wndManager_ = &wnd;
        InitWindowLua(&wnd);
        proc = std::make_unique<CStageProc>(&manager);
        CurrentStageProc = proc.get();
        L = GetLuaObj()->state();
        lua_register(L, "row", StageRow<&ForwardTarget::Forward>);
        lua_register(L, "hand", HandWritten);
        luaL_loadstring(L,
                        "function RunRow(n) for i = 1, n do row(i, 7, 3) end end\n"
                        "function RunHand(n) for i = 1, n do hand(i, 7, 3) end end\n");
        lua_pcall(L, 0, 0, 0);
    }
    ~State() {
        proc.reset();
        DestroyWindowLua();
    }
    void RunLoop(const char* name) {
        lua_getglobal(L, name);
        lua_pushnumber(L, kCalls);
        lua_pcall(L, 1, 0, 0);
        benchmark::DoNotOptimize(target.sum);
    }
    CWndManagerEx wnd;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    lua_State* L = nullptr;
};

State& S() {
    static State s;
    return s;
}

void BM_StageRowOverHandWrittenPaired(benchmark::State& state) {
    Paired(state, [] { S().RunLoop("RunRow"); }, [] { S().RunLoop("RunHand"); }, "stage_row", "hand_written");
}

}  // namespace

BENCHMARK(BM_StageRowOverHandWrittenPaired)->UseManualTime()->Unit(benchmark::kMillisecond);
