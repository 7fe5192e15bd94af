// The Lua binding's costs. From Lua: 10^6 calls of a bound function taking a handle and returning
// a number, beside a hand-written lua_CFunction doing the same reads (aim: within 1.1x) and beside
// a call of an empty Lua function. From native code: 10^6 CallWith4Ints beside the raw
// lua_getfield + four pushes + lua_pcall sequence (aim: within 1.2x). The paired cases time both
// in turn within every iteration and report the ratio.
// bench-link: client_ui
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"

namespace {

constexpr int kCalls = 1000000;

uint32_t HandleValue(LuaNum handle) { return handle.value ^ 0x5A5A; }

// The same reads written by hand: the count check, the number reader, the unsigned push.
int HandWritten(lua_State* L) {
    LuaCheckCount(L, 1);
    const uint32_t handle = LuaTruncToUnsigned(luaL_checknumber(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>(handle ^ 0x5A5A));
    return 1;
}

struct State {
    State() {
        InitWindowLua(nullptr);
        L = GetLuaObj()->state();
        lua_register(L, "bound", LuaFn<&HandleValue>);
        lua_register(L, "hand", HandWritten);
        const char* chunk =
            "function empty(h) return h end\n"
            "function RunBound(n) local s = 0 for i = 1, n do s = s + bound(i) end return s end\n"
            "function RunHand(n) local s = 0 for i = 1, n do s = s + hand(i) end return s end\n"
            "function RunEmpty(n) local s = 0 for i = 1, n do s = s + empty(i) end return s end\n"
            "function Four(a, b, c, d) end";
        luaL_loadstring(L, chunk);
        lua_pcall(L, 0, 0, 0);
    }
    ~State() { DestroyWindowLua(); }
    void RunLoop(const char* name) {
        lua_getglobal(L, name);
        lua_pushnumber(L, kCalls);
        lua_pcall(L, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    void RunCallWith4Ints() {
        CLua& lua = GetLua();
        for (int i = 0; i < kCalls; ++i) lua.CallWith4Ints("Four", i, 2, 3, 4);
    }
    void RunRawCalls() {
        for (int i = 0; i < kCalls; ++i) {
            lua_getfield(L, LUA_GLOBALSINDEX, "Four");
            lua_pushnumber(L, i);
            lua_pushnumber(L, 2);
            lua_pushnumber(L, 3);
            lua_pushnumber(L, 4);
            if (lua_pcall(L, 4, 0, 0) != 0) lua_pop(L, 1);
        }
    }
    lua_State* L = nullptr;
};

State& S() {
    static State s;
    return s;
}

void BM_BoundFunctionFromLua(benchmark::State& state) {
    for (auto _ : state) S().RunLoop("RunBound");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_HandWrittenFunctionFromLua(benchmark::State& state) {
    for (auto _ : state) S().RunLoop("RunHand");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_EmptyLuaFunctionFromLua(benchmark::State& state) {
    for (auto _ : state) S().RunLoop("RunEmpty");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_CallWith4Ints(benchmark::State& state) {
    for (auto _ : state) S().RunCallWith4Ints();
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_RawGetfieldAndPcall(benchmark::State& state) {
    for (auto _ : state) S().RunRawCalls();
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Both sides in turn within every iteration (the order alternates); reports ours / reference.
template <class Ours, class Reference>
void InTurn(benchmark::State& state, Ours ours, Reference reference) {
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, referenceTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const bool runOurs = (half == 0) == oursFirst;
            const auto start = Clock::now();
            if (runOurs) ours();
            else reference();
            (runOurs ? oursTime : referenceTime) += Clock::now() - start;
        }
        oursFirst = !oursFirst;
    }
    state.counters["ratio"] = referenceTime.count() > 0
                                  ? static_cast<double>(oursTime.count()) / static_cast<double>(referenceTime.count())
                                  : 0;
}

void BM_BoundOverHandWrittenPaired(benchmark::State& state) {
    InTurn(state, [] { S().RunLoop("RunBound"); }, [] { S().RunLoop("RunHand"); });
}
void BM_BoundOverEmptyLuaPaired(benchmark::State& state) {
    InTurn(state, [] { S().RunLoop("RunBound"); }, [] { S().RunLoop("RunEmpty"); });
}
void BM_CallWith4IntsOverRawPaired(benchmark::State& state) {
    InTurn(state, [] { S().RunCallWith4Ints(); }, [] { S().RunRawCalls(); });
}

}  // namespace

BENCHMARK(BM_BoundFunctionFromLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenFunctionFromLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLuaFunctionFromLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallWith4Ints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGetfieldAndPcall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundOverHandWrittenPaired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundOverEmptyLuaPaired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallWith4IntsOverRawPaired)->Unit(benchmark::kMillisecond);
