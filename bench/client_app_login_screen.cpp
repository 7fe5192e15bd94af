// The login screen of the demo game folder under SDL's dummy drivers:
// - one frame of the window toolkit on the login screen (ProcessInput, DrawAll, and the flush of
//   what DrawAll recorded into the 1280 x 720 frame) beside a memcpy of that frame (aim: under one
//   copy);
// - the whole frame of the login proc (one logic tick and one Render: backdrop, banner, windows,
//   present) beside the same memcpy, for scale;
// - the time from start-up with the login proc as the first proc to its first presented frame,
//   beside an SDL window created and destroyed under the same driver.
// Build the demo folder first (the default build does: target "demo").
// bench-link: client_app test_support
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_paired.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/procs/proc_manager.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

void LoginBenchDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A client started on a copy of the demo folder whose first proc is the login proc.
struct LoginScreenClient {
    LoginScreenClient() {
        LoginBenchDrivers();
        // Presented at its own size (the dummy display's 1024 x 768 would scale it down).
        SetUsableAreaOverride(1920, 1080);
        RegisterPreGameProcs();
        SetClockSource(&clock);
        client = std::make_unique<app_test::InProcessClient>(game.path());
        client->wnd->startProcKind_ = kProcLogin;
        ok = client->Start();
    }
    ~LoginScreenClient() {
        client.reset();
        SetUsableAreaOverride(0, 0);
        SetClockSource(nullptr);
    }
    // One frame duration passes: one tick, one Render.
    void Frame() {
        clock.Advance(17);
        client->wnd->Update();
        client->wnd->Render();
    }
    bool OnLoginScreen() const {
        return ok && client->wnd->procManager_ && client->wnd->procManager_->kind() == kProcLogin &&
               client->wnd->wndManager_;
    }
    ManualClock clock{100000};
    app_test::DemoCopy game;
    std::unique_ptr<app_test::InProcessClient> client;
    bool ok = false;
};

void BM_LoginScreenToolkitBesideFrameCopy(benchmark::State& state) {
    LoginScreenClient c;
    for (int i = 0; i < 3; ++i) c.Frame();
    if (!c.OnLoginScreen()) {
        state.SkipWithError("the client did not reach the login screen on the demo folder (build the demo target)");
        return;
    }
    CWndManager& windows = *c.client->wnd->wndManager_;
    const int width = GetScreenWidth(), height = GetScreenHeight();
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    DrawBesideFrameCopy(state, frame, width, [&] {
        windows.ProcessInput();
        windows.DrawAll();
    });
    // The panels' pixels, so that a screen without its windows does not pass for a fast one.
    double drawn = 0;
    for (uint16_t p : frame) drawn += p != 0;
    state.counters["window_pixels"] = drawn;
}
BENCHMARK(BM_LoginScreenToolkitBesideFrameCopy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LoginScreenWholeFrameBesideFrameCopy(benchmark::State& state) {
    LoginScreenClient c;
    c.Frame();
    if (!c.OnLoginScreen()) {
        state.SkipWithError("the client did not reach the login screen on the demo folder (build the demo target)");
        return;
    }
    std::vector<uint16_t> from(static_cast<size_t>(GetScreenWidth()) * GetScreenHeight(), 0x1234), to(from.size());
    Paired(
        state, [&] { c.Frame(); },
        [&] {
            std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
            benchmark::DoNotOptimize(to.data());
        },
        "frame", "memcpy");
}
BENCHMARK(BM_LoginScreenWholeFrameBesideFrameCopy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_StartUpToFirstLoginFrame(benchmark::State& state) {
    for (auto _ : state) {
        LoginScreenClient c;
        c.Frame();
        if (!c.OnLoginScreen()) {
            state.SkipWithError("the client did not reach the login screen on the demo folder (build the demo target)");
            return;
        }
    }
}
BENCHMARK(BM_StartUpToFirstLoginFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoginBenchSdlWindow(benchmark::State& state) {
    LoginBenchDrivers();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    for (auto _ : state) {
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
        benchmark::DoNotOptimize(w);
        if (w) SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_LoginBenchSdlWindow)->Unit(benchmark::kMillisecond);

}  // namespace
