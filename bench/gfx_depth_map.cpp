// Scrolling depth map speed: frames of a 1280 x 720 view moving 4 pixels a frame (back and forth)
// over 200 occluding objects whose depth data are cached; the exposed strips are redrawn through
// CZBuffer::DrawObjectDepth. The reference, in the same process, fills the same strips with
// memset and merges the same objects as dense width x height depth images (minimum per pixel).
// bench-link: gfx
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_temp_folder.h"
#include "gfx/depth/dynamic_zmap.h"
#include "gfx/shape/shape_cache.h"

namespace {

constexpr int kViewW = 1280, kViewH = 720, kStep = 4, kTravel = 2800;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A tree-like 0x200 frame: one or two runs a row, hot-spot at the bottom centre.
std::vector<uint8_t> TreeFile(std::mt19937& rng, int w, int h) {
    struct R { int row, col, n; };
    std::vector<R> runs;
    for (int y = 0; y < h; ++y) {
        const int half = y < h * 2 / 3 ? w / 2 - std::abs(y - h / 3) * w / (2 * h) : w / 10;
        const int a = std::max(0, w / 2 - half - static_cast<int>(rng() % 3)), e = std::min(w, w / 2 + half + 1);
        if (e - a > 8 && rng() % 3 == 0) {
            const int m = a + (e - a) / 2;
            runs.push_back({y, a, m - 2 - a}), runs.push_back({y, m + 2, e - m - 2});
        } else if (e > a) {
            runs.push_back({y, a, e - a});
        }
    }
    size_t pixels = 0;
    for (const R& r : runs) pixels += static_cast<size_t>(r.n);
    const size_t total = runs.size() + static_cast<size_t>(h), records = 80 + 4 * static_cast<size_t>(h);
    const size_t at = records + 8 * total;
    std::vector<uint8_t> b(at + 2 * pixels, 0x11);
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), 0);
    Put32(b, 0, 0x53484C54), Put32(b, 4, 1), Put32(b, 8, 2), Put32(b, 12, 0x200);
    Put32(b, 0x14, static_cast<uint32_t>(w)), Put32(b, 0x18, static_cast<uint32_t>(h));
    Put32(b, 0x1C, static_cast<uint32_t>(w / 2)), Put32(b, 0x20, static_cast<uint32_t>(h - 4));
    Put32(b, 0x24, static_cast<uint32_t>(total)), Put32(b, 0x28, static_cast<uint32_t>(pixels));
    size_t record = records, pixel = at, next = 0;
    for (int y = 0; y < h; ++y) {
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        for (; next < runs.size() && runs[next].row == y; ++next) {
            Put32(b, record, static_cast<uint32_t>(runs[next].n) | static_cast<uint32_t>(runs[next].col) << 16);
            Put32(b, record + 4, static_cast<uint32_t>(pixel));
            record += 8, pixel += 2 * static_cast<size_t>(runs[next].n);
        }
        record += 8;
    }
    return b;
}

struct Object {
    uint32_t id;
    ShapeHandle* shape;
    int x, y, z;
    bool perColumn, mirrored;
    int left, top, w, h;         // the image's rectangle in the world
    std::vector<int16_t> dense;  // w x h depth values of the object (0x7FFF where none), rows top first
};

struct Scene {
    std::vector<Object> objects;
    CZBuffer depth;
    Scene() {
        const std::string dir = EnterBenchTempFolder();
        std::error_code made;
        if (!std::filesystem::create_directories(dir + "/shape", made)) std::abort();
        std::mt19937 rng(7);
        InitShapeSystem("shape");
        SetLocalShapeCacheSize(0x200000, 0x4000000);
        std::vector<ShapeHandle*> shapes;
        for (int s = 0; s < 16; ++s) {
            const std::vector<uint8_t> f = TreeFile(rng, 80 + static_cast<int>(rng() % 160), 120 + static_cast<int>(rng() % 180));
            const std::string name = "shape/t" + std::to_string(s) + ".shp";
            FILE* out = std::fopen(name.c_str(), "wb");
            if (!out || std::fwrite(f.data(), 1, f.size(), out) != f.size()) std::abort();
            std::fclose(out);
            shapes.push_back(LoadLocalShape(("t" + std::to_string(s)).c_str()));
            if (!shapes.back() || shapes.back()->state != kShapeReady) std::abort();
        }
        for (uint32_t i = 0; i < 200; ++i) {
            const uint32_t s = rng() % shapes.size();
            Object o{s, shapes[s], static_cast<int>(rng() % (kTravel + kViewW + 64)), static_cast<int>(rng() % 900),
                     static_cast<int>(rng() % 2000), s % 2 == 1, rng() % 2 == 0, 0, 0, 0, 0, {}};
            const ZShapeData* d = depth.GetDepthData(o.id, o.shape, o.perColumn);
            if (!d) std::abort();
            o.w = d->width, o.h = d->height;
            o.top = o.y + GetShapeOffsetY(o.shape);
            o.left = o.mirrored ? o.x + 1 - GetShapeOffsetX(o.shape) - o.w : o.x + GetShapeOffsetX(o.shape);
            std::vector<int16_t> grid;
            if (!DecodeDepthRuns(*d, &grid)) std::abort();
            o.dense.assign(grid.size(), kDepthEmpty);
            for (int r = 0; r < o.h; ++r)
                for (int c = 0; c < o.w; ++c)
                    o.dense[static_cast<size_t>(r) * o.w + c] =
                        grid[static_cast<size_t>(r) * o.w + (o.mirrored ? o.w - 1 - c : c)];
            objects.push_back(std::move(o));
        }
    }
};
Scene& TheScene() {
    static Scene s;
    return s;
}

void DrawObjects(CZBuffer& buffer, int x, int y, int w, int h, void* user) {
    for (const Object& o : static_cast<Scene*>(user)->objects)
        buffer.DrawObjectDepth(o.id, o.shape, o.x - x, o.y - y, o.z, 0, 0, w, h, o.perColumn, o.mirrored);
}

// The reference redraw of one strip: memset, then every object's dense image merged by minimum.
void DenseStrip(Scene& s, int16_t* const* rows, int sx, int sy, int w, int h) {
    for (int i = 0; i < h; ++i) std::memset(rows[i], 0x7F, static_cast<size_t>(w) * 2);  // 0x7F7F: far
    for (const Object& o : s.objects) {
        const int x0 = std::max(o.left, sx), x1 = std::min(o.left + o.w, sx + w);
        const int y0 = std::max(o.top, sy), y1 = std::min(o.top + o.h, sy + h);
        if (x0 >= x1 || y0 >= y1) continue;
        const int16_t z = static_cast<int16_t>(o.z);
        for (int y = y0; y < y1; ++y) {
            const int16_t* src = &o.dense[static_cast<size_t>(y - o.top) * o.w + (x0 - o.left)];
            int16_t* dst = rows[y - sy] + (x0 - sx);
            for (int i = 0; i < x1 - x0; ++i) {
                const int16_t v = src[i];
                const int16_t d = static_cast<int16_t>(v + z);
                dst[i] = v != kDepthEmpty && d < dst[i] ? d : dst[i];
            }
        }
    }
}

struct Walk {
    CDynamicZMap map;
    std::vector<const int16_t*> rows;
    int x = 0, dir = kStep;
    Walk() {
        map.Init(kViewW, kViewH, 0, 0);
        rows.resize(static_cast<size_t>(map.RingHeight()));
        map.SetRowTable(rows.data());
        map.Scroll(0, 100);
        map.ClearStrips();
    }
    void Next() {
        if (x + dir < 0 || x + dir > kTravel) dir = -dir;
        x += dir;
        map.Scroll(x, 100);
    }
};

void BM_DepthStripsRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    Walk walk;
    for (auto _ : state) {
        walk.Next();
        RedrawDepthStrips(walk.map, s.depth, &DrawObjects, &s);
        benchmark::DoNotOptimize(walk.rows[0]);
    }
}
BENCHMARK(BM_DepthStripsRedraw)->Unit(benchmark::kMicrosecond);

void BM_DepthStripsDenseReference(benchmark::State& state) {
    Scene& s = TheScene();
    Walk walk;
    for (auto _ : state) {
        walk.Next();
        int x, y, w, h;
        if (walk.map.GetStrip1(&x, &y, &w, &h)) DenseStrip(s, walk.map.GetStrip1Rows(), x, y, w, h);
        if (walk.map.GetStrip2(&x, &y, &w, &h)) DenseStrip(s, walk.map.GetStrip2Rows(), x, y, w, h);
        walk.map.ClearStrips();
        benchmark::DoNotOptimize(walk.rows[0]);
    }
}
BENCHMARK(BM_DepthStripsDenseReference)->Unit(benchmark::kMicrosecond);

}  // namespace
