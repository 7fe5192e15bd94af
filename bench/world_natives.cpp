// The cost of a world native call: a Kibra loop of 10^6 NativeGetX calls (the adapter and the
// handle resolution), beside the same loop calling the VM's empty native and a plain C++ loop of
// the same handle lookups, in one run. Goal: NativeGetX within 1.5x of the empty native.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_scripts.h"
#include "engine/script/script.h"
#include "engine/script/script_opcodes.h"

namespace {

constexpr int32_t kCalls = 1000000;

void PutWord(std::vector<uint8_t>& v, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
}

// One function "loop": kCalls times push the handle, call the native with a float result, pop.
std::vector<uint8_t> LoopFile(int native, uint32_t handle) {
    const uint32_t loopAt = 44 + 4 * 6;  // after the three opening instructions
    const std::vector<uint32_t> code = {
        kOpLOCALS, 1, kOpPUSHI, 0, kOpPOPL, 1,  // i = 0
        kOpPUSHI, handle, kOpCALLN, static_cast<uint32_t>(native), 1u | 2u << 16, kOpPOP, kOpINCL, 1,
        kOpPUSHL, 1, kOpPUSHI, static_cast<uint32_t>(kCalls), kOpLT, kOpJNZ, loopAt, kOpRET, 0};
    std::vector<uint8_t> out(44 + 4 * code.size(), 0);
    for (size_t i = 0; i < code.size(); ++i) PutWord(out, 44 + 4 * i, code[i]);
    const size_t ftab = out.size();
    out.resize(ftab + 16);
    PutWord(out, ftab, 44);
    PutWord(out, ftab + 4, 0);
    PutWord(out, ftab + 8, static_cast<uint32_t>(out.size()));
    PutWord(out, ftab + 12, 1);
    for (char c : std::string("loop")) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    PutWord(out, 24, static_cast<uint32_t>(ftab));
    PutWord(out, 28, 1);
    PutWord(out, 32, static_cast<uint32_t>(out.size()));
    PutWord(out, 36, 0);
    return out;
}

struct World {
    CSpriteManager sprites;
    uint32_t handle = 0;
    World() {
        ScriptInit();
        ScriptResetNatives();
        sprites.Init();
        RegisterWorldNatives(&sprites);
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
