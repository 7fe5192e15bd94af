// The cost of a world native call: a Kibra loop of 10^6 NativeGetX calls (the adapter and the
// handle resolution), beside the same loop calling the VM's empty native and a plain C++ loop of
// the same handle lookups, in one run. Goal: NativeGetX within 1.5x of the empty native.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_script_file.h"
#include "engine/script/script_opcodes.h"

namespace {

constexpr int32_t kCalls = 1000000;

// One function "loop": kCalls times push the handle, call the native with a float result, pop.
std::vector<uint8_t> LoopFile(int native, uint32_t handle) {
    const uint32_t loopAt = 44 + 4 * 6;  // after the three opening instructions
    const std::vector<uint32_t> code = {
        kOpLOCALS, 1, kOpPUSHI, 0, kOpPOPL, 1,  // i = 0
        kOpPUSHI, handle, kOpCALLN, static_cast<uint32_t>(native), 1u | 2u << 16, kOpPOP, kOpINCL, 1,
        kOpPUSHL, 1, kOpPUSHI, static_cast<uint32_t>(kCalls), kOpLT, kOpJNZ, loopAt, kOpRET, 0};
    return bench_script::FunctionFile("loop", code);
}

struct World {
    CSpriteManager sprites;
    uint32_t handle = 0;
    World() {
        bench_script::StartWorldScripts(sprites);
        for (int i = 0; i < 500; ++i) sprites.CreateBareObject(0, 0, i << 16, i << 16, 0, 0);
        handle = sprites.CreateBareObject(0, 0, 7 << 16, 9 << 16, 0, 0)->handle;
    }
};
World& TheWorld() {
    static World w;
    return w;
}

void RunLoop(benchmark::State& state, int native) {
    World& w = TheWorld();
    const std::vector<uint8_t> file = LoopFile(native, w.handle);
    ScriptUnloadFile(0);
    if (ScriptLoadMemoryAt(file.data(), file.size(), "loop", 0) != 0) {
        state.SkipWithError("the loop did not load");
        return;
    }
    for (auto _ : state) {
        ScriptStart(nullptr, "loop");
        ScriptTickAll();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void NativeGetXLoop(benchmark::State& state) { RunLoop(state, 49); }
void EmptyNativeLoop(benchmark::State& state) { RunLoop(state, 1023); }
void PlainLookupLoop(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        float sum = 0;
        for (int32_t i = 0; i < kCalls; ++i) {
            uint32_t h = w.handle;
            benchmark::DoNotOptimize(h);
            CSprite* o = w.sprites.GetObject(h);
            sum += o ? static_cast<float>(o->x / 65536.0) : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

}  // namespace

BENCHMARK(NativeGetXLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyNativeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLookupLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
