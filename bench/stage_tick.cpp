// One in-game tick of the stage proc on the demo town with 300 objects in view (the town's
// scenery, other players around the own character and windows attached to every tenth of them):
// CStageProc::UpdateInGame + DrawInGame beside the same world work without the stage's own steps
// (the sprite manager's UpdateAll and the world's draw of the terrain, DrawAll and the light, and
// the windows), and the recorded frame beside the draw list's own flush of it, in the same run,
// on the demo game folder under SDL's dummy drivers. The aims: the stage's own steps add less than
// 10 % to the world's update and draw (ratio below 1.1), and recording costs less than the flush.
// Build the demo folder first (the default build does: target "demo").
// bench-link: client_stage test_support
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_demo_client.h"
#include "bench/bench_idle_proc.h"
#include "bench/bench_paired.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kTown = 1;
constexpr int kObjectsInView = 300;
constexpr int kAttachedWindow = 2587;

struct TickScene {
    TickScene() : client(Register()) {
        if (!client.ok) return;
        CProcManager* manager = client.client->wnd->procManager_.get();
        proc = std::make_unique<CStageProc>(manager);
        proc->spriteManager_ = manager->spriteManager_;
        proc->wndManager_ = manager->wndManager_;
        proc->zBuffer = std::make_unique<CZBuffer>();
        proc->EnterStage(kTown, 0, 0);
        CSpriteManager& sprites = *proc->spriteManager_;
        CSprite* own = proc->GetOrCreatePlayerObject(1, true);
        if (!own || !proc->stage) return;
        const int cx = proc->stage->MapWidth() / 64, cy = proc->stage->MapHeight() / 64;
        proc->SetObjectCell(own, cx, cy, true);
        sprites.mainPlayer = own->handle;
        proc->UpdateCamera();
        // Other players around the own character until 300 objects are in the table.
        for (uint32_t id = 2; sprites.GetUsedCount() < kObjectsInView; ++id) {
            CSprite* other = proc->GetOrCreatePlayerObject(id, false);
            if (!other) break;
            proc->SetObjectCell(other, cx - 12 + int(id * 7 % 25), cy - 8 + int(id * 5 % 17), true);
            if (id % 10 == 0 && proc->wndManager_->Definitions().count(kAttachedWindow))
                if (CWndBase* w = proc->wndManager_->CreateWnd(kAttachedWindow, 0, 0, nullptr))
                    proc->AttachWndToObject(1, other->handle, w->handle, 0, -40, -1, 0, true);
        }
        objects = sprites.GetUsedCount();
        proc->updateState = &CStageProc::UpdateInGame;
        frame.resize(size_t(g_render.screenWidth) * size_t(g_render.screenHeight));
        ok = true;
    }
    ~TickScene() {
        if (proc) {
            proc->updateState = nullptr;
            proc->Exit();
        }
    }
    static int Register() {
        RegisterIdleProc();
        return 5;
    }
    void StageTick() {
        proc->UpdateInGame();
        proc->DrawInGame();
    }
    // The same world work without the stage's steps.
    void WorldTick() {
        CSpriteManager& sprites = *proc->spriteManager_;
        sprites.UpdateAll();
        CSprite* own = proc->OwnCharacter();
        DrawStageFrame(*proc->stage, &sprites, own->x >> 16, own->y >> 16, {});
        proc->wndManager_->DrawAll();
    }
    void Flush() { RenderToBuffer(frame.data(), g_render.screenWidth * 2); }

    BenchDemoClient client;
    std::unique_ptr<CStageProc> proc;
    std::vector<uint16_t> frame;
    int objects = 0;
    bool ok = false;
};

TickScene& Scene() {
    static TickScene scene;
    return scene;
}

void BM_StageTickBesideWorldTick(benchmark::State& state) {
    TickScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo client did not start (build the demo target)");
        return;
    }
    Paired(
        state,
        [&] {
            s.StageTick();
            ResetDrawList();
        },
        [&] {
            s.WorldTick();
            ResetDrawList();
        },
        "stage_tick", "world_tick");
    state.counters["objects"] = s.objects;
}
BENCHMARK(BM_StageTickBesideWorldTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The tick recorded beside the draw list's flush of the frame it recorded.
void BM_StageTickBesideItsFlush(benchmark::State& state) {
    TickScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo client did not start (build the demo target)");
        return;
    }
    double record = 0, flush = 0;
    for (auto _ : state) {
        ResetDrawList();
        const auto t0 = std::chrono::steady_clock::now();
        s.StageTick();
        const auto t1 = std::chrono::steady_clock::now();
        s.Flush();
        const auto t2 = std::chrono::steady_clock::now();
        record += std::chrono::duration<double>(t1 - t0).count();
        flush += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["record_us"] = record / n * 1e6;
    state.counters["flush_us"] = flush / n * 1e6;
    state.counters["ratio"] = flush > 0 ? record / flush : 0.0;
}
BENCHMARK(BM_StageTickBesideItsFlush)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Where the stage's tick goes: each update step's mean time and the draw's, as counters
// ("step<N>_us" for the steps that take 1 us or more, "draw_us").
struct StepClock {
    std::chrono::steady_clock::time_point last;
    int running = 0;
    double spent[36] = {};
};
StepClock& Steps() {
    static StepClock clock;
    return clock;
}
void TimeStep(int number, const char*) {
    StepClock& c = Steps();
    const auto now = std::chrono::steady_clock::now();
    if (c.running) c.spent[c.running] += std::chrono::duration<double>(now - c.last).count();
    c.running = number;
    c.last = now;
}

void BM_StageTickSteps(benchmark::State& state) {
    TickScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo client did not start (build the demo target)");
        return;
    }
    StepClock& c = Steps();
    c = StepClock{};
    double draw = 0;
    s.proc->inGameStepHook = TimeStep;
    for (auto _ : state) {
        s.proc->UpdateInGame();
        TimeStep(0, "");
        const auto t0 = std::chrono::steady_clock::now();
        s.proc->DrawInGame();
        draw += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ResetDrawList();
    }
    s.proc->inGameStepHook = nullptr;
    const double n = double(state.iterations());
    for (int i = 1; i <= 35; ++i)
        if (c.spent[i] / n >= 1e-6) state.counters["step" + std::to_string(i) + "_us"] = c.spent[i] / n * 1e6;
    state.counters["draw_us"] = draw / n * 1e6;
}
BENCHMARK(BM_StageTickSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
