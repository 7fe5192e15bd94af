// Building a 1280 x 720 view's light map (Clear, 200 stamps of sizes 2 to 22, Apply) beside the
// renderer flushing the recorded light pass over the same frame, and beside a memset of the map,
// in the same run; the ratios are the counters "x flush" and "x memset".
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "client/world/light/light.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kW = 1280, kH = 720, kLayer = 3964, kLights = 200;

struct Scene {
    std::vector<uint16_t> target = std::vector<uint16_t>(static_cast<size_t>(kW) * kH, 0x8C71);
    CLight light;
    int xs[kLights], ys[kLights], ids[kLights];
    bool ok = false;
    Scene() {
        if (!StartRenderer()) return;
        SetScreenSize(kW, kH);
        light.SetViewSize(kW, kH);
        light.drawLayer = kLayer;
        uint32_t seed = 7;
        for (int i = 0; i < kLights; ++i) {
            seed = seed * 1103515245u + 12345u;
            xs[i] = static_cast<int>((seed >> 8) % kW);
            seed = seed * 1103515245u + 12345u;
            ys[i] = static_cast<int>((seed >> 8) % kH);
            ids[i] = 2 + i % 21;
        }
        ok = true;
    }
    void Build() {
        light.Clear();
        for (int i = 0; i < kLights; ++i) light.AddLight(xs[i], ys[i], ids[i], 20);
        light.Apply(8, 8);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

double g_build = 0, g_flush = 0, g_memset = 0;

void Report(benchmark::State& state) {
    if (g_build > 0 && g_flush > 0) state.counters["x flush"] = g_build / g_flush;
    if (g_build > 0 && g_memset > 0) state.counters["x memset"] = g_build / g_memset;
}

// Kind 0: Clear, 200 stamps and the recording of the pass; 1: the flush of the recorded pass;
// 2: a memset of the light map. Each times only its own part.
template <int Kind>
void Timed(benchmark::State& state, double& out) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("renderer did not start");
    std::vector<uint8_t> copy(static_cast<size_t>(s.light.Stride()) * s.light.Rows());
    int64_t ns = 0;
    for (auto _ : state) {
        if (Kind == 1) {
            state.PauseTiming();
            s.Build();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (Kind == 0) {
            s.Build();
        } else if (Kind == 1) {
            RenderToBuffer(s.target.data(), kW * 2);
        } else {
            std::memset(copy.data(), 50, copy.size());
            benchmark::ClobberMemory();
        }
        ns += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        if (Kind == 0) {
            state.PauseTiming();
            ResetDrawList();
            state.ResumeTiming();
        }
    }
    out = state.iterations() ? static_cast<double>(ns) / static_cast<double>(state.iterations()) : 0;
    Report(state);
}

void BM_LightMemset(benchmark::State& state) { Timed<2>(state, g_memset); }
void BM_LightFlush(benchmark::State& state) { Timed<1>(state, g_flush); }
void BM_LightBuildMap(benchmark::State& state) { Timed<0>(state, g_build); }
BENCHMARK(BM_LightMemset);
BENCHMARK(BM_LightFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightBuildMap)->Unit(benchmark::kMicrosecond);

}  // namespace
