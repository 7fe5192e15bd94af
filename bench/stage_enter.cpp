// Entering a map: CStageProc::EnterStage on the demo town (the stage load, the rooms, the auto-walk
// grid, the placed objects, the exit labels read from the map file again, the camera and the
// display name) beside CStage::Load of the same stage alone, in the same run, on the demo game
// folder under SDL's dummy drivers. The aim: entering stays within 2x of the load alone.
// Build the demo folder first (the default build does: target "demo").
// bench-link: client_stage test_support
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_demo_client.h"
#include "bench/bench_idle_proc.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/depth/zbuffer.h"

namespace {

// A client whose first proc (kind 5) does nothing: the demo's archives and tables are loaded.
struct IdleClient : BenchDemoClient {
    IdleClient() : BenchDemoClient(Register()) {}
    ~IdleClient() { RegisterProcFactory(5, nullptr); }
    static int Register() {
        RegisterIdleProc();
        return -1;
    }
};

IdleClient& Client() {
    static IdleClient client;
    return client;
}

constexpr int kTown = 1;

void BM_StageLoadAlone(benchmark::State& state) {
    if (!Client().ok) {
        state.SkipWithError("the demo client did not start (build the demo target)");
        return;
    }
    for (auto _ : state) {
        CStage stage;
        benchmark::DoNotOptimize(stage.Load(kTown, 0));
    }
}

void BM_EnterStage(benchmark::State& state) {
    if (!Client().ok) {
        state.SkipWithError("the demo client did not start (build the demo target)");
        return;
    }
    CProcManager* manager = Client().client->wnd->procManager_.get();
    CStageProc proc(manager);
    proc.spriteManager_ = manager->spriteManager_;
    proc.wndManager_ = manager->wndManager_;
    proc.zBuffer = std::make_unique<CZBuffer>();
    for (auto _ : state) {
        proc.EnterStage(kTown, 0, 0);
        benchmark::DoNotOptimize(proc.placedObjects.size());
    }
    state.counters["placed"] = double(proc.placedObjects.size());
    state.counters["labels"] = double(proc.exitLabels.size());
    proc.Exit();
}

BENCHMARK(BM_StageLoadAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterStage)->Unit(benchmark::kMillisecond);

}  // namespace
