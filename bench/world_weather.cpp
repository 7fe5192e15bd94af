// One frame of weather: a tick (SetParams) and DrawFrame of 256 rain particles and of 256 petals,
// recorded into the draw list, beside recording the same 256 commands with DrawShapeAdditive and
// DrawShape at precomputed positions in the same run; the flush of those commands into a
// 1280 x 720 frame is timed beside. Counters: "x plain" = weather / plain recording,
// "x flush" = weather / flush. The side-by-side runs alternate a weather frame and a plain
// recording inside each iteration and report the ratio of their medians, which stays steady on a
// loaded machine where the separate runs drift.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "client/world/objects/sf_effect.h"
#include "engine/core/engine.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"

namespace {

constexpr int kW = 1280, kH = 720, kCount = 256;

// The effect with wrapped bitmaps as its sprites (no shape files needed).
struct BenchEffect : CSFEffect {
    void Use(ShapeHandle* a, ShapeHandle* b) { shape_ = a, shape2_ = b; }
};

struct Scene {
    std::vector<uint16_t> target = std::vector<uint16_t>(static_cast<size_t>(kW) * kH, 0x4208);
    std::vector<uint16_t> drop = std::vector<uint16_t>(2 * 11, 0x39E7), petal = std::vector<uint16_t>(4 * 3, 0xFB59);
    ShapeHandle* dropShape = nullptr;
    ShapeHandle* petalShape = nullptr;
    BenchEffect rain, petals;
    std::vector<int> xs, ys;
    bool ok = false;
    Scene() {
        if (!StartRenderer()) return;
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        dropShape = WrapBitmapAsShape(drop.data(), 2, 11, 0, 0, 4);
        petalShape = WrapBitmapAsShape(petal.data(), 4, 3, 0, 0, 8);
        CrtRandSeed(1);
        rain.Init(CSFEffect::kRain, 2, kCount);
        rain.Use(dropShape, dropShape);
        petals.Init(CSFEffect::kPetals, 0, kCount);
        petals.Use(petalShape, petalShape);
        for (const WeatherParticle& p : rain.Particles()) {
            xs.push_back(static_cast<int>(static_cast<uint32_t>(p.x) % kW));
            ys.push_back(static_cast<int>(static_cast<uint32_t>(p.y) % kH));
        }
        ok = dropShape && petalShape;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

struct Figures {
    double weather = 0, plain = 0, flush = 0;
};
Figures g_rain, g_petals;

// Kind 0: tick and DrawFrame; 1: the same number of commands at precomputed positions; 2: the
// flush of the recorded commands. Each times only its own part.
template <int Kind, bool Petals>
void Timed(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("renderer did not start");
    BenchEffect& effect = Petals ? s.petals : s.rain;
    ShapeHandle* shape = Petals ? s.petalShape : s.dropShape;
    Figures& f = Petals ? g_petals : g_rain;
    int64_t ns = 0, view = 0;
    for (auto _ : state) {
        if (Kind == 2) {
            state.PauseTiming();
            effect.DrawFrame();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (Kind == 0) {
            ++view;
            effect.SetParams(static_cast<int>(view), static_cast<int>(view / 2), 0);
            effect.DrawFrame();
        } else if (Kind == 1) {
            for (int i = 0; i < kCount; ++i) {
                if (Petals) DrawShape(s.xs[static_cast<size_t>(i)], s.ys[static_cast<size_t>(i)], shape, kWeatherLayer);
                else DrawShapeAdditive(s.xs[static_cast<size_t>(i)], s.ys[static_cast<size_t>(i)], shape, kWeatherLayer);
            }
        } else {
            RenderToBuffer(s.target.data(), kW * 2);
        }
        ns += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        if (Kind != 2) {
            state.PauseTiming();
            ResetDrawList();
            state.ResumeTiming();
        }
    }
    const double per = state.iterations() ? static_cast<double>(ns) / static_cast<double>(state.iterations()) : 0;
    (Kind == 0 ? f.weather : Kind == 1 ? f.plain : f.flush) = per;
    if (f.weather > 0 && f.plain > 0) state.counters["x plain"] = f.weather / f.plain;
    if (f.weather > 0 && f.flush > 0) state.counters["x flush"] = f.weather / f.flush;
}

void BM_RainPlainRecording(benchmark::State& state) { Timed<1, false>(state); }
void BM_RainFlush(benchmark::State& state) { Timed<2, false>(state); }
void BM_RainTickAndDraw(benchmark::State& state) { Timed<0, false>(state); }
void BM_PetalsPlainRecording(benchmark::State& state) { Timed<1, true>(state); }
void BM_PetalsFlush(benchmark::State& state) { Timed<2, true>(state); }
void BM_PetalsTickAndDraw(benchmark::State& state) { Timed<0, true>(state); }
double Median(std::vector<int64_t>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return static_cast<double>(v[v.size() / 2]);
}

template <bool Petals>
void SideBySide(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("renderer did not start");
    BenchEffect& effect = Petals ? s.petals : s.rain;
    ShapeHandle* shape = Petals ? s.petalShape : s.dropShape;
    std::vector<int64_t> weather, plain;
    int64_t view = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ++view;
        effect.SetParams(static_cast<int>(view), static_cast<int>(view / 2), 0);
        effect.DrawFrame();
        auto t1 = std::chrono::steady_clock::now();
        weather.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        ResetDrawList();
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            if (Petals) DrawShape(s.xs[static_cast<size_t>(i)], s.ys[static_cast<size_t>(i)], shape, kWeatherLayer);
            else DrawShapeAdditive(s.xs[static_cast<size_t>(i)], s.ys[static_cast<size_t>(i)], shape, kWeatherLayer);
        }
        t1 = std::chrono::steady_clock::now();
        plain.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        ResetDrawList();
    }
    const double w = Median(weather), p = Median(plain);
    state.counters["weather us"] = w / 1000;
    state.counters["plain us"] = p / 1000;
    if (p > 0) state.counters["x plain"] = w / p;
}
void BM_RainSideBySide(benchmark::State& state) { SideBySide<false>(state); }
void BM_PetalsSideBySide(benchmark::State& state) { SideBySide<true>(state); }

BENCHMARK(BM_RainPlainRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RainFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RainTickAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PetalsPlainRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PetalsFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PetalsTickAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RainSideBySide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PetalsSideBySide)->Unit(benchmark::kMicrosecond);

}  // namespace
