// The login screen of the demo game folder under SDL's dummy drivers:
// - one frame of the window toolkit on the login screen (ProcessInput, DrawAll, and the flush of
//   what DrawAll recorded into the 1280 x 720 frame) beside a memcpy of that frame (aim: under one
//   copy);
// - the whole frame of the login proc (one logic tick and one Render: backdrop, banner, windows,
//   present) beside the same memcpy, for scale;
// - the time from start-up with the login proc as the first proc to its first presented frame
//   (client_app_frame measures an SDL window created and destroyed beside it).
// Build the demo folder first (the default build does: target "demo").
// bench-link: client_app test_support
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_demo_client.h"
#include "bench/bench_paired.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/procs/proc_manager.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/render_state.h"

namespace {

// A client whose first proc is the login proc.
struct LoginScreenClient : BenchDemoClient {
    LoginScreenClient() : BenchDemoClient(RegisterLoginProcs()) {}
    static int RegisterLoginProcs() {
        RegisterPreGameProcs();
        return kProcLogin;
    }
    bool OnLoginScreen() const {
        return ok && client->wnd->procManager_ && client->wnd->procManager_->kind() == kProcLogin &&
               client->wnd->wndManager_;
    }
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


}  // namespace
