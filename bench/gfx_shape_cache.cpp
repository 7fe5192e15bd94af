// Shape cache speed. Hits: LoadLocalShape of 20,000 resident names beside a std::unordered_map
// lookup of the same normalised names. Misses: loading 64 x 96 frames (0x200 kind 2 and kind 4,
// 0x300) from a cached pack, in MB/s of member bytes, beside memcpy of the member bytes and
// beside libpng decoding the same pictures.
// bench-link: gfx PkgConfig::PNG
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_temp_folder.h"
#include "gfx/blit/blitter.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_pixels.h"

namespace {

constexpr int kW = 64, kH = 96;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 64 x 96 frame, about two thirds opaque, in the given format and kind.
std::vector<uint8_t> Frame(int format, int kind) {
    const int bpp = format == 0x300 ? (kind == 4 ? 2 : 1) : (kind == 4 ? 4 : 2);
    std::vector<std::array<int, 3>> runs;  // row, column, count
    for (int y = 0; y < kH; ++y) runs.push_back({y, y % 16, 44}), runs.push_back({y, 62, 2});
    const size_t total = runs.size() + kH;
    size_t pixels = 0;
    for (auto& r : runs) pixels += static_cast<size_t>(r[2]);
    const size_t records = 80 + 4 * kH, palette = records + 8 * total, at = palette + (format == 0x300 ? 512 : 0);
    std::vector<uint8_t> b(at + pixels * static_cast<size_t>(bpp), 0x5A);
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), 0);
    Put32(b, 0, 0x53484C54), Put32(b, 4, 1), Put32(b, 8, static_cast<uint32_t>(kind));
    Put32(b, 12, static_cast<uint32_t>(format)), Put32(b, 0x14, kW), Put32(b, 0x18, kH);
    Put32(b, 0x24, static_cast<uint32_t>(total)), Put32(b, 0x28, static_cast<uint32_t>(pixels));
    if (format == 0x300) Put32(b, 0x40, 1);
    size_t record = records, pixel = at;
    for (int y = 0; y < kH; ++y) {
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        for (auto& r : runs) {
            if (r[0] != y) continue;
            Put32(b, record, static_cast<uint32_t>(r[2]) | static_cast<uint32_t>(r[1]) << 16);
            Put32(b, record + 4, static_cast<uint32_t>(pixel));
            record += 8, pixel += static_cast<size_t>(r[2] * bpp);
        }
        record += 8;
    }
    return b;
}

// A folder with one pack of `members` copies of `frame`, and the shape system inside it.
struct Scene {
    std::string folder;
    std::vector<std::string> names;
    size_t memberBytes = 0;
    Scene(const std::vector<uint8_t>& frame, int members) {
        folder = EnterBenchTempFolder();
        ShapePackBuilder pack;
        for (int i = 0; i < members; ++i) {
            names.push_back("m" + std::to_string(i));
            pack.AddEntry(names.back().c_str(), frame.data(), static_cast<uint32_t>(frame.size()), false);
        }
        if (!pack.Save("p.pak")) std::abort();
        memberBytes = frame.size();
        ShutdownShapes();
        InitShapeSystem("");
        SetLocalShapeCacheSize(0x200000, 0x7FFF0000);
        GetLocalShapeCache()->OpenShapePack("", "p.pak");
    }
    ~Scene() {
        ShutdownShapes();
        std::remove((folder + "/p.pak").c_str());
        rmdir(folder.c_str());
    }
};

bool Started() {
    static int started = StartBlitter(0);
    return started == 1;
}

void BM_LoadLocalShapeHits(benchmark::State& state) {
    Started();
    Scene scene(Frame(0x200, 2), 20000);
    for (auto& n : scene.names) LoadLocalShape(n.c_str());
    for (auto _ : state)
        for (auto& n : scene.names) benchmark::DoNotOptimize(LoadLocalShape(n.c_str()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.names.size()));
}
BENCHMARK(BM_LoadLocalShapeHits)->Unit(benchmark::kMillisecond);

void BM_ReferenceUnorderedMapHits(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("m" + std::to_string(i)), map[names.back()] = i;
    for (auto _ : state)
        for (auto& n : names) {
            // The same normalisation the cache does, then the lookup.
            std::string key = n + ".SHP";
            for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            benchmark::DoNotOptimize(map.find(key));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ReferenceUnorderedMapHits)->Unit(benchmark::kMillisecond);

const int kFormats[3][2] = {{0x200, 2}, {0x200, 4}, {0x300, 2}};

void BM_LoadFromCachedPackMisses(benchmark::State& state) {
    Started();
    const auto& fk = kFormats[state.range(0)];
    Scene scene(Frame(fk[0], fk[1]), 64);
    CShapeManager* cache = GetLocalShapeCache();
    for (auto _ : state) {
        cache->DropAllFrames();
        for (auto& n : scene.names) benchmark::DoNotOptimize(LoadLocalShape(n.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene.memberBytes * scene.names.size()));
}
BENCHMARK(BM_LoadFromCachedPackMisses)->Arg(0)->Arg(1)->Arg(2);

void BM_ReferenceMemcpyMembers(benchmark::State& state) {
    const auto& fk = kFormats[state.range(0)];
    const std::vector<uint8_t> frame = Frame(fk[0], fk[1]);
    std::vector<uint8_t> out(frame.size());
    for (auto _ : state)
        for (int i = 0; i < 64; ++i) {
            std::memcpy(out.data(), frame.data(), frame.size());
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size() * 64));
}
BENCHMARK(BM_ReferenceMemcpyMembers)->Arg(0)->Arg(1)->Arg(2);

// The same 64 x 96 picture as an RGBA PNG, decoded by libpng; bytes counted as the shape
// member's bytes, so the MB/s compare like for like.
void BM_ReferenceLibpngDecode(benchmark::State& state) {
    const auto& fk = kFormats[state.range(0)];
    const size_t memberBytes = Frame(fk[0], fk[1]).size();
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 31 % 251);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW, image.height = kH, image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(rgba.size());
    for (auto _ : state)
        for (int i = 0; i < 64; ++i) {
            png_image read{};
            read.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&read, png.data(), size);
            read.format = PNG_FORMAT_RGBA;
            png_image_finish_read(&read, nullptr, out.data(), 0, nullptr);
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(memberBytes * 64));
}
BENCHMARK(BM_ReferenceLibpngDecode)->Arg(0)->Arg(1)->Arg(2);

// The kind-4 pixel conversion alone on each path the processor has, over one member's pixels
// (64 x 96, in the cache), in MB/s of file pixels.
void BM_ConvertAlphaPixels(benchmark::State& state) {
    const auto path = static_cast<PixelPath>(state.range(0));
    if (path > BestPixelPath()) return state.SkipWithError("not on this processor");
    const size_t count = static_cast<size_t>(kW) * kH;
    std::vector<uint8_t> src(4 * count), colour(2 * count), alpha(2 * count);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31 % 251);
    for (auto _ : state) {
        ConvertAlphaPixels(path, src.data(), count, colour.data(), alpha.data(), false);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ConvertAlphaPixels)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
