// The sprite manager's walks and lookups beside plain containers in the same run:
// UpdateAll + DrawAll (recording) over 5,000 moving objects made from an OBJECT definition whose
// four-frame ring animates them, beside a std::vector loop calling the same two
// virtual operations on the same objects (the cost of the intrusive lists and the deferred
// deletion), and GetObject on random live handles beside indexing a plain array (by a random
// index, and by the slot part of the same handles).
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_temp_folder.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kObjects = 5000;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 16 x 16 "TLHS" frame (format 0x200) with one run per row.
std::vector<uint8_t> Frame() {
    constexpr int w = 16, h = 16;
    const size_t records = 80 + 4 * h, at = records + 16 * h;
    std::vector<uint8_t> b(at + static_cast<size_t>(w * h) * 2, 0x44);
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), 0);
    Put32(b, 0, 0x53484C54), Put32(b, 4, 1), Put32(b, 8, 2), Put32(b, 12, 0x200);
    Put32(b, 0x14, w), Put32(b, 0x18, h), Put32(b, 0x24, 2 * h), Put32(b, 0x28, w * h);
    for (int y = 0; y < h; ++y) {
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(records + 16 * y));
        Put32(b, records + 16 * static_cast<size_t>(y), w);
        Put32(b, records + 16 * static_cast<size_t>(y) + 4, static_cast<uint32_t>(at + 2 * w * y));
    }
    return b;
}

// A folder with the frames and the definition, loaded.
void LoadDefinition() {
    EnterBenchTempFolder();
    std::filesystem::create_directories("shape/walker");
    const std::vector<uint8_t> frame = Frame();
    for (int i = 0; i < 4; ++i) {
        FILE* f = std::fopen(("shape/walker/a" + std::to_string(i) + ".shp").c_str(), "wb");
        if (!f || std::fwrite(frame.data(), 1, frame.size(), f) != frame.size()) std::abort();
        std::fclose(f);
    }
    FILE* f = std::fopen("walker.def", "w");
    if (!f) std::abort();
    std::fputs("[OBJECT]\nSequence = 1\nDirectory = walker\nSprite = Wait A0 #1 A1 #2 A2 #1 A3 #3\n", f);
    std::fclose(f);
    StartRenderer();
    SetScreenSize(1280, 720);
    SetClipRect(0, 0, 1280, 720);
    InitShapeSystem("shape");
    if (LoadThingsFile("walker.def") < 0 || !PreloadThingById(1, nullptr)) std::abort();
}

struct Scene {
    CSpriteManager manager;
    std::vector<CSprite*> objects;
    std::vector<ObjectHandle> handles;
    Scene() {
        LoadDefinition();
        manager.Init();
        std::mt19937 rng(1);
        for (int i = 0; i < kObjects; ++i) {
            CSprite* s = manager.CreateObject(1, 0, static_cast<int32_t>(rng() % 1200) << 16,
                                              static_cast<int32_t>(rng() % 700) << 16, 0, 0);
            if (!s) std::abort();
            s->drawLayer = static_cast<int32_t>(rng() % 4096);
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
        ResetDrawList();
    }
}
BENCHMARK(BM_ManagerUpdateDraw)->Unit(benchmark::kMicrosecond);

void BM_VectorUpdateDraw(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        for (CSprite* o : s.objects) o->Update();
        for (CSprite* o : s.objects)
            if (s.manager.IsLayerVisible(o->layerValue)) o->Draw();
        ResetDrawList();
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

// The same handles as GetObject receives, each indexing a plain array of objects by its slot
// part: what the lookup costs beyond the array read it replaces.
void BM_ArrayIndexBySlot(benchmark::State& state) {
    Scene& s = TheScene();
    const std::vector<uint32_t> picks = RandomPicks();
    std::vector<CSprite*> bySlot(static_cast<size_t>(s.manager.HighestSlot()) + 1);
    for (size_t i = 0; i < s.handles.size(); ++i) bySlot[s.handles[i] & 0xFFFF] = s.objects[i];
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(bySlot[s.handles[picks[i & 0xFFFF]] & 0xFFFF]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ArrayIndexBySlot)->Unit(benchmark::kMillisecond);

double Median(std::vector<int64_t>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return static_cast<double>(v[v.size() / 2]);
}

// GetObject and both array readings alternated in blocks of 10^6 lookups inside each iteration,
// reported as the ratio of their medians (steady on a loaded machine, where runs one after the
// other see different loads).
void BM_GetObjectSideBySide(benchmark::State& state) {
    Scene& s = TheScene();
    const std::vector<uint32_t> picks = RandomPicks();
    std::vector<CSprite*> bySlot(static_cast<size_t>(s.manager.HighestSlot()) + 1);
    for (size_t i = 0; i < s.handles.size(); ++i) bySlot[s.handles[i] & 0xFFFF] = s.objects[i];
    constexpr int kBlock = 1'000'000;
    std::vector<int64_t> lookup, array, slot;
    auto timed = [](auto&& body) {
        const auto t0 = std::chrono::steady_clock::now();
        uintptr_t sum = 0;
        for (int i = 0; i < kBlock; ++i) sum += body(i);
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        for (int b = 0; b < kLookups / kBlock; ++b) {
            lookup.push_back(timed([&](int i) { return reinterpret_cast<uintptr_t>(s.manager.GetObject(s.handles[picks[i & 0xFFFF]])); }));
            array.push_back(timed([&](int i) { return reinterpret_cast<uintptr_t>(s.objects[picks[i & 0xFFFF]]); }));
            slot.push_back(timed([&](int i) { return reinterpret_cast<uintptr_t>(bySlot[s.handles[picks[i & 0xFFFF]] & 0xFFFF]); }));
        }
    }
    const double l = Median(lookup), a = Median(array), sl = Median(slot);
    state.counters["x array"] = l / a;
    state.counters["x array by slot"] = l / sl;
}
BENCHMARK(BM_GetObjectSideBySide)->Unit(benchmark::kMillisecond);

}  // namespace
