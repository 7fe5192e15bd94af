// The sprite manager's walks and lookups beside plain containers in the same run:
// UpdateAll + DrawAll over 5,000 moving objects beside a std::vector loop calling the same two
// virtual operations on the same objects (the cost of the intrusive lists and the deferred
// deletion), and GetObject on random live handles beside indexing a plain array.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "client/world/objects/sprite_manager.h"

namespace {

constexpr int kObjects = 5000;

struct Scene {
    CSpriteManager manager;
    std::vector<CSprite*> objects;
    std::vector<ObjectHandle> handles;
    Scene() {
        manager.Init();
        std::mt19937 rng(1);
        for (int i = 0; i < kObjects; ++i) {
            CSprite* s = manager.CreateBareObject(2, 0, static_cast<int32_t>(rng() % 2000) << 16,
                                                  static_cast<int32_t>(rng() % 2000) << 16, 0, 0);
            s->SetVelocityAngle(static_cast<int>(rng() % 256), 0x18000);
            objects.push_back(s);
            handles.push_back(s->handle);
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ManagerUpdateDraw(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.manager.UpdateAll();
        s.manager.DrawAll();
    }
}
BENCHMARK(BM_ManagerUpdateDraw)->Unit(benchmark::kMicrosecond);

void BM_VectorUpdateDraw(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        for (CSprite* o : s.objects) o->Update();
        for (CSprite* o : s.objects)
            if (s.manager.IsLayerVisible(o->layerValue)) o->Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorUpdateDraw)->Unit(benchmark::kMicrosecond);

constexpr int kLookups = 10'000'000;

std::vector<uint32_t> RandomPicks() {
    std::mt19937 rng(2);
    std::vector<uint32_t> picks(1 << 16);
    for (auto& p : picks) p = rng() % kObjects;
    return picks;
}

void BM_GetObject(benchmark::State& state) {
    Scene& s = TheScene();
    const std::vector<uint32_t> picks = RandomPicks();
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(s.manager.GetObject(s.handles[picks[i & 0xFFFF]]));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetObject)->Unit(benchmark::kMillisecond);

void BM_ArrayIndex(benchmark::State& state) {
    Scene& s = TheScene();
    const std::vector<uint32_t> picks = RandomPicks();
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(s.objects[picks[i & 0xFFFF]]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ArrayIndex)->Unit(benchmark::kMillisecond);

}  // namespace
