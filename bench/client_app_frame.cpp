// The client's frame and start-up on the demo game folder under SDL's dummy drivers.
// - One logic tick plus one Render of a proc that fills the 1280 x 720 frame black and draws three
//   shapes, presented at its own size, beside a memcpy of the same frame buffer (reported as
//   frame copies; the scaled presentation is measured in platform_video_present).
// - Start-up to the first presented frame and back through OnExit, beside an SDL window created
//   and destroyed under the same driver.
// Build the demo folder first (the default build does: target "demo").
// bench-link: client_app test_support
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_demo_client.h"
#include "client/app/procs/proc_manager.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "platform/video/dxvideo.h"

namespace {

// Fills the frame black and draws three of the demo's shapes.
class FrameBenchProc : public CBaseProc {
public:
    explicit FrameBenchProc(CProcManager* m) : CBaseProc(m) {}
    bool Init() override {
        for (const char* name : {"demo\\logo0", "demo\\ring0", "demo\\panell0"}) shapes_.push_back(LoadLocalShape(name));
        return true;
    }
    void Exit() override {}
    bool Process() override { return true; }
    bool Draw() override {
        FillRect(0, 0, GetScreenWidth(), GetScreenHeight(), 0, 1);
        int x = 100;
        for (ShapeHandle* s : shapes_) {
            if (s) DrawShape(x, 200, s, 2);
            x += 350;
        }
        return true;
    }

private:
    std::vector<ShapeHandle*> shapes_;
};

std::unique_ptr<CBaseProc> MakeFrameBenchProc(CProcManager* m) { return std::make_unique<FrameBenchProc>(m); }

// A client whose first proc (kind 5) is the bench proc.
struct StartedClient : BenchDemoClient {
    StartedClient() : BenchDemoClient(RegisterBenchProc()) {}
    ~StartedClient() { RegisterProcFactory(5, nullptr); }
    static int RegisterBenchProc() {
        RegisterProcFactory(5, MakeFrameBenchProc);
        return -1;
    }
};

void BM_TickAndRender(benchmark::State& state) {
    StartedClient c;
    if (!c.ok) {
        state.SkipWithError("the client did not start on the demo folder (build the demo target)");
        return;
    }
    for (auto _ : state) c.Frame();
    state.counters["width"] = GetScreenWidth();
    state.counters["height"] = GetScreenHeight();
}
BENCHMARK(BM_TickAndRender)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint16_t> from(1280 * 720, 0x1234), to(1280 * 720);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

// Both in turn in one loop: frames per memcpy of the frame.
void BM_TickAndRenderInFrameCopies(benchmark::State& state) {
    StartedClient c;
    if (!c.ok) {
        state.SkipWithError("the client did not start on the demo folder (build the demo target)");
        return;
    }
    std::vector<uint16_t> from(1280 * 720, 0x1234), to(1280 * 720);
    double frame = 0, copy = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        c.Frame();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["frame_copies"] = copy > 0 ? frame / copy : 0;
    state.counters["scaled"] = IsOutputScaled() ? 1 : 0;
}
BENCHMARK(BM_TickAndRenderInFrameCopies)->Unit(benchmark::kMicrosecond);

void BM_StartUpFirstFrameAndExit(benchmark::State& state) {
    for (auto _ : state) {
        StartedClient c;
        if (!c.ok) {
            state.SkipWithError("the client did not start on the demo folder (build the demo target)");
            return;
        }
        c.Frame();
    }
}
BENCHMARK(BM_StartUpFirstFrameAndExit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SdlWindowCreateAndDestroy(benchmark::State& state) {
    BenchDummyDrivers();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    for (auto _ : state) {
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
        benchmark::DoNotOptimize(w);
        if (w) SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlWindowCreateAndDestroy)->Unit(benchmark::kMillisecond);

}  // namespace
