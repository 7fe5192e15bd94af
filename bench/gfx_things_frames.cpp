// Drawing objects through their definitions: 1,000 objects a frame, each resolving its current
// frame (GetThingFrameShape, frames resident) and drawing it with DrawShape, beside recording the
// same frames through the recorder alone (RecordFrames with the frame already at hand). The
// paired case runs both in turn and reports things / recorder as `ratio` (aim: below 1.2).
// bench-link: gfx
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_temp_folder.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kObjects = 1000, kFrames = 8, kW = 32, kH = 48;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A kW x kH 0x200 frame with one run per row.
std::vector<uint8_t> Frame(int shift) {
    const size_t runs = 2 * kH, records = 80 + 4 * kH, at = records + 8 * runs;
    const int count = kW - 8;
    std::vector<uint8_t> b(at + static_cast<size_t>(kH) * count * 2, 0x33);
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), 0);
    Put32(b, 0, 0x53484C54), Put32(b, 4, 1), Put32(b, 8, 2), Put32(b, 12, 0x200);
    Put32(b, 0x14, kW), Put32(b, 0x18, kH), Put32(b, 0x24, static_cast<uint32_t>(runs));
    Put32(b, 0x28, static_cast<uint32_t>(kH * count));
    size_t record = records, pixel = at;
    for (int y = 0; y < kH; ++y) {
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        Put32(b, record, static_cast<uint32_t>(count) | static_cast<uint32_t>((y + shift) % 8) << 16);
        Put32(b, record + 4, static_cast<uint32_t>(pixel));
        record += 16, pixel += static_cast<size_t>(count) * 2;
    }
    return b;
}

struct Scene {
    struct Object {
        ThingFrameEntry* entry;
        int frame, x, y, layer;
    };
    std::vector<Object> objects;
    std::vector<const ShapeFrame*> frames;  // the reference's frames, resolved once

    Scene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/walker");
        for (int f = 0; f < kFrames; ++f) {
            const std::vector<uint8_t> bytes = Frame(f);
            char name[64];
            std::snprintf(name, sizeof name, "shape/walker/W%02d.shp", f);
            FILE* out = std::fopen(name, "wb");
            if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
            std::fclose(out);
        }
        FILE* def = std::fopen("walker.def", "w");
        if (!def) std::abort();
        std::fputs("[OBJECT]\nSequence = 1\nDirectory = walker\nSprite = walk W00*8* #3\n", def);
        std::fclose(def);
        StartRenderer();
        SetScreenSize(1280, 720);
        SetClipRect(0, 0, 1280, 720);
        InitShapeSystem("shape");
        if (LoadThingsFile("walker.def") < 0) std::abort();
        ThingObject* o = FindThingObject(1);
        if (!PreloadThingEntries(o, "WALK")) std::abort();
        ThingFrameEntry* walk = FindThingEntry(o, "WALK");
        for (int f = 0; f < kFrames; ++f) frames.push_back(GetThingFrameShape(walk, f, false)->frame);
        uint32_t seed = 7;
        for (int i = 0; i < kObjects; ++i) {
            seed = seed * 1103515245u + 12345u;
            objects.push_back({walk, i % kFrames, static_cast<int>(seed >> 8) % 1200, static_cast<int>(seed >> 20) % 680,
                               static_cast<int>(seed % 4096)});
        }
    }
    void Things() {
        for (const Object& o : objects) DrawShape(o.x, o.y, GetThingFrameShape(o.entry, o.frame, false), o.layer);
        ResetDrawList();
    }
    void RecorderAlone() {
        for (const Object& o : objects) RecordFrames(o.x, o.y, frames[static_cast<size_t>(o.frame)], o.layer);
        ResetDrawList();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ThingFramesDrawn1000(benchmark::State& state) {
    Scene& sc = TheScene();
    for (auto _ : state) sc.Things();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ThingFramesDrawn1000)->Unit(benchmark::kMicrosecond);

void BM_ReferenceRecorderAlone1000(benchmark::State& state) {
    Scene& sc = TheScene();
    for (auto _ : state) sc.RecorderAlone();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReferenceRecorderAlone1000)->Unit(benchmark::kMicrosecond);

// Both in turn each iteration, in alternating order; ratio = things / recorder alone.
void BM_ThingFramesRatio(benchmark::State& state) {
    Scene& sc = TheScene();
    using Clock = std::chrono::steady_clock;
    double things = 0, alone = 0;
    bool thingsFirst = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (thingsFirst) sc.Things();
        else sc.RecorderAlone();
        const auto t1 = Clock::now();
        if (thingsFirst) sc.RecorderAlone();
        else sc.Things();
        const auto t2 = Clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t2 - t1).count();
        const double t = thingsFirst ? first : second, r = thingsFirst ? second : first;
        thingsFirst = !thingsFirst;
        things += t, alone += r;
        state.SetIterationTime(t);
    }
    state.counters["recorder_us"] = alone / static_cast<double>(state.iterations()) * 1e6;
    state.counters["things_us"] = things / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = alone > 0 ? things / alone : 0.0;
}
BENCHMARK(BM_ThingFramesRatio)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
