// Terrain frames: one 1280 x 736 view recorded and flushed into a buffer with the cache filled
// and with the cache off, and the cache fill of one newly exposed column, beside a memcpy of the
// frame's bytes in the same run.
// bench-link: client_world
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/terrain/icon_map.h"
#include "engine/core/byte_reader.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kW = 1280, kH = 736, kTile = 32;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A tile set of four terrains on four layers (two 8-bit and two 16-bit brushes) and a full pen.
struct Scene {
    std::string folder;
    CMapData map;
    std::vector<const MapCell*> rows;
    std::unique_ptr<CIconMap> terrain;
    std::vector<uint16_t> frame = std::vector<uint16_t>(size_t(kW) * kH);

    Scene() {
        folder = "/tmp/veyrun-bench-terrain-" + std::to_string(getpid()) + "/";
        mkdir(folder.c_str(), 0700);
        std::vector<uint8_t> icn(36 + 1024 + 8);
        ByteWriter w(icn.data(), icn.size());
        w.putBytes(0, "ICON", 4);
        w.put32(8, 4);
        w.put32(16, kTile);
        w.put32(20, kTile);
        w.put32(24, 4);
        const uint16_t order[4] = {4, 1, 2, 3};
        for (int i = 0; i < 4; ++i) w.put16(36 + i * 2, order[i]);
        WriteFile(folder + "b.icn", icn);
        std::vector<uint8_t> pen(32 + 96 * kTile * kTile);
        ByteWriter p(pen.data(), pen.size());
        p.put32(4, 2);
        p.put32(8, 48);
        p.put32(12, 8);
        for (size_t i = 32; i < pen.size(); ++i) pen[i] = static_cast<uint8_t>((i * 7) & 31);
        WriteFile(folder + "b.p00", pen);
        for (int id = 1; id <= 4; ++id) {
            const int bpp = id % 2 ? 8 : 16;
            std::vector<uint8_t> b(52 + (bpp == 8 ? 512 : 0) + 4 * kTile * kTile * bpp / 8);
            ByteWriter bw(b.data(), b.size());
            bw.put32(8, 2);
            bw.put32(12, 2);
            bw.put32(16, 1);
            bw.put32(20, bpp);
            for (size_t i = 52; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * (id + 3));
            char name[32];
            std::snprintf(name, sizeof name, "b.b%02x", id);
            WriteFile(folder + name, b);
        }
        // A 200 x 120 map of blobs.
        const int cols = 200, rowsN = 120;
        // Cells, the used-terrain list, then an empty path table (its count at the path offset).
        std::vector<uint8_t> m(96 + size_t(cols) * rowsN * 7 + 8 + 4);
        ByteWriter mw(m.data(), m.size());
        mw.putBytes(0, "MAP", 4);
        mw.put32(4, cols);
        mw.put32(8, rowsN);
        mw.put32(12, 0x10006);
        mw.put32(16, kTile);
        mw.put32(20, kTile);
        mw.put32(52, static_cast<uint32_t>(96 + size_t(cols) * rowsN * 7));
        mw.put32(56, 4);
        mw.put32(68, static_cast<uint32_t>(96 + size_t(cols) * rowsN * 7 + 8));
        for (int r = 0; r < rowsN; ++r)
            for (int c = 0; c < cols; ++c)
                mw.put16(96 + (size_t(r) * cols + c) * 7, static_cast<uint16_t>(1 + ((c / 5 + r / 4 + (c * r) % 3) % 4)));
        for (int i = 0; i < 4; ++i) mw.put16(96 + size_t(cols) * rowsN * 7 + i * 2, static_cast<uint16_t>(i + 1));
        WriteFile(folder + "m.mpc", m);
        if (!map.Load((folder + "m.mpc").c_str()) || map.Columns() != cols) {
            std::fprintf(stderr, "the bench map does not load\n");
            std::abort();
        }
        for (int r = 0; r < map.Rows(); ++r) rows.push_back(map.CellRow(r));
        StartRenderer();
        SetScreenSize(kW, kH);
        terrain = std::make_unique<CIconMap>(kW, kH, false, map.MapWidth(), map.MapHeight());
        terrain->update(map.MapWidth(), map.MapHeight(), rows.data(), map.Columns(), map.Rows());
        terrain->Load((folder + "b.icn").c_str(), (folder + "m.mpc").c_str());
        terrain->Prepare();
    }
    void Frame() {
        CheckTerrainCacheStart();
        terrain->DrawTerrain(0, 0, kW, kH, 1);
        RenderToBuffer(frame.data(), kW * 2);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_TerrainFrameCached(benchmark::State& state) {
    Scene& s = TheScene();
    SetTerrainCacheMode(1);
    s.terrain->SetView(1000, 700);
    s.Frame();  // fills the slots
    for (auto _ : state) s.Frame();
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 2);
}
BENCHMARK(BM_TerrainFrameCached)->Unit(benchmark::kMicrosecond);

void BM_TerrainFrameUncached(benchmark::State& state) {
    Scene& s = TheScene();
    SetTerrainCacheMode(0);
    s.terrain->SetView(1000, 700);
    for (auto _ : state) s.Frame();
    SetTerrainCacheMode(1);
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 2);
}
BENCHMARK(BM_TerrainFrameUncached)->Unit(benchmark::kMicrosecond);

// The view moves right by one tile each iteration: one new column of 24 cells to fill (on the map
// loaded above, so the cells exist; once in about 160 moves the view wraps to the map's left edge
// and refills everything).
void BM_TerrainFillOneColumn(benchmark::State& state) {
    Scene& s = TheScene();
    SetTerrainCacheMode(1);
    int x = 0;
    s.terrain->SetView(x, 300);
    CheckTerrainCacheStart();
    for (auto _ : state) {
        x = (x + kTile) % (s.map.MapWidth() - kW - kTile);
        s.terrain->SetView(x, 300);
        CheckTerrainCacheStart();
    }
}
BENCHMARK(BM_TerrainFillOneColumn)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrameReference(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 2);
}
BENCHMARK(BM_MemcpyFrameReference)->Unit(benchmark::kMicrosecond);

}  // namespace
