// Characters walking, beside plain map objects: one tick (UpdateAll) of 500 characters walking
// along their paths on a 200 x 200 cell map (path steps, the running animation, the occupation
// bits, the mount's own entries, the timers), beside 500 plain map objects moved with
// CSprite::MoveTo at the same speeds in the same run. A character whose path ends gets a new one.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_shape_files.h"
#include "bench/bench_temp_folder.h"
#include "bench/bench_thread_clock.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"

namespace {


constexpr int kWalkers = 500;
constexpr int kMapCells = 200;

void LoadDefinitions() {
    EnterBenchTempFolder();
    std::filesystem::create_directories("shape/walker");
    for (int i = 0; i < 4; ++i)
        bench_shapes::WriteFile("shape/walker/a" + std::to_string(i) + ".shp", bench_shapes::SolidFrame(16, 24, 0x44, true));
    FILE* f = std::fopen("walker.def", "w");
    if (!f) std::abort();
    std::fputs("[OBJECT]\nSequence = 1\nDirectory = walker\nProcess = 0x80000202\n"
               "Sprite = Wait A0 #4 A1\nSprite = Run A0 #2 A1 A2 A3\n"
               "[OBJECT]\nSequence = 2\nDirectory = walker\nSprite = Wait A0 #2 A1 A2 A3\n",
               f);
    std::fclose(f);
    StartRenderer();
    SetScreenSize(1280, 720);
    InitShapeSystem("shape");
    if (LoadThingsFile("walker.def") < 0 || !PreloadThingById(1, nullptr) || !PreloadThingById(2, nullptr)) std::abort();
}

struct Scene {
    std::unique_ptr<CStage> stage;
    CSpriteManager chars, plain;
    std::vector<CCharObject*> walkers;
    std::vector<CSprite*> movers;
    std::vector<int32_t> speeds;
    std::mt19937 rng{7};
    Scene() {
        LoadDefinitions();
        InitPathBuffers();
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(kMapCells * 32, kMapCells * 32);
        for (int i = 0; i < 2000; ++i) stage->SetCellFlags(static_cast<int>(rng() % kMapCells), static_cast<int>(rng() % kMapCells), 1, 0);
        SetCurrentCheckPath(stage.get());
        chars.Init();
        plain.Init();
        for (int i = 0; i < kWalkers; ++i) {
            const int32_t x = static_cast<int32_t>(rng() % (kMapCells * 32)) << 16, y = static_cast<int32_t>(rng() % (kMapCells * 32)) << 16;
            auto* c = dynamic_cast<CCharObject*>(chars.CreateObject(1, 0, x, y, 0, 0));
            CSprite* s = plain.CreateObject(2, 0, x, y, 0, 0);
            if (!c || !s) std::abort();
            c->occupation = 1;
            c->walkSpeed = 50 + static_cast<int32_t>(rng() % 200);
            walkers.push_back(c);
            movers.push_back(s);
            speeds.push_back(c->WalkStepSpeed());
        }
    }
    void NewGoals() {
        for (size_t i = 0; i < walkers.size(); ++i) {
            CCharObject* c = walkers[i];
            if (c->moveSpeed == 0) {
                const int gx = (c->x >> 16) + static_cast<int>(rng() % 801) - 400, gy = (c->y >> 16) + static_cast<int>(rng() % 801) - 400;
                c->WalkToPoint(gx, gy);
            }
            CSprite* s = movers[i];
            if (!(s->updateFlags & kUpdateMoving))
                s->MoveTo(static_cast<int32_t>(rng() % (kMapCells * 32)) << 16, static_cast<int32_t>(rng() % (kMapCells * 32)) << 16, speeds[i]);
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// One tick of each side; goals are renewed between the timed ticks (paths found outside the
// measurement). Reports each side's mean time and ratio = characters / plain objects, and the
// mean time of the path searches between the ticks.
void BM_CharactersWalking(benchmark::State& state) {
    Scene& s = TheScene();
    double chars = 0, plain = 0, goals = 0;
    for (auto _ : state) {
        const auto g0 = ThreadCpuClock::now();
        s.NewGoals();
        auto t0 = ThreadCpuClock::now();
        goals += std::chrono::duration<double>(t0 - g0).count();
        s.chars.UpdateAll();
        auto t1 = ThreadCpuClock::now();
        s.plain.UpdateAll();
        auto t2 = ThreadCpuClock::now();
        chars += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    state.counters["characters_us"] = chars / static_cast<double>(state.iterations()) * 1e6;
    state.counters["plain_us"] = plain / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = plain > 0 ? chars / plain : 0;
    // The path searches of the renewed goals (outside the tick and the ratio): what a tick in
    // which that many characters are sent walking would add.
    state.counters["new_paths_us"] = goals / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_CharactersWalking)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
