// JPEG decoding: a 1280 x 720 picture in output kind 0 beside libjpeg-turbo decoding it to RGB,
// and map tiles in random order over a 4096 x 4096 map through the tile index beside
// libjpeg-turbo decoding the same tiles as standalone 16 x 16 JPEGs, in the same run; the picture
// is also decoded both ways in turn, and the summary gives libjpeg-turbo's time over ours with
// its goal (>= 1.0).
// bench-link: gfx
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/gfx_blit_summary.h"
#include "gfx/image/jpeg_picture.h"

namespace {

// A picture with gradients and noise, compressed 4:2:0 at quality 85 by libjpeg-turbo.
std::vector<uint8_t> Compress(int w, int h, int x0, int y0, const std::vector<uint8_t>* source, int sourceW) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    std::mt19937 rng(3);
    while (c.next_scanline < c.image_height) {
        int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < w; ++x) {
            if (source) {
                std::memcpy(&row[3 * x], &(*source)[(static_cast<size_t>(y0 + y) * sourceW + x0 + x) * 3], 3);
            } else {
                row[3 * x] = static_cast<uint8_t>(x / 3 + (rng() & 15));
                row[3 * x + 1] = static_cast<uint8_t>(y / 2 + (rng() & 15));
                row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + (rng() & 7));
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    free(mem);
    return out;
}

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> jpg = Compress(1280, 720, 0, 0, nullptr, 0);
    return jpg;
}

void DecodeWithLibjpeg(const std::vector<uint8_t>& jpg, std::vector<uint8_t>& out) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpg.data(), jpg.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    size_t stride = static_cast<size_t>(d.output_width) * 3;
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = out.data() + d.output_scanline * stride;
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void BM_PictureKind0(benchmark::State& state) {
    const std::vector<uint8_t>& jpg = Frame();
    std::vector<uint8_t> out(1280 * 720 * 2);
    for (auto _ : state) {
        int w, h;
        JpegReadInfo(jpg.data(), jpg.size(), &w, &h);
        JpegDecodePixels(out.data(), 1280, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureKind0)->Unit(benchmark::kMillisecond);

void BM_PictureLibjpegRgb(benchmark::State& state) {
    const std::vector<uint8_t>& jpg = Frame();
    std::vector<uint8_t> out(1280 * 720 * 3);
    for (auto _ : state) {
        DecodeWithLibjpeg(jpg, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureLibjpegRgb)->Unit(benchmark::kMillisecond);

// Kind 0 and libjpeg-turbo's RGB timed in turn (ratio: ours / libjpeg-turbo's).
void BM_PictureKind0InTurn(benchmark::State& state) {
    const std::vector<uint8_t>& jpg = Frame();
    std::vector<uint8_t> ours(1280 * 720 * 2), theirs(1280 * 720 * 3);
    Paired(
        state,
        [&] {
            int w, h;
            JpegReadInfo(jpg.data(), jpg.size(), &w, &h);
            JpegDecodePixels(ours.data(), 1280, 0);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            DecodeWithLibjpeg(jpg, theirs);
            benchmark::DoNotOptimize(theirs.data());
        },
        "kind0", "libjpeg");
}
BENCHMARK(BM_PictureKind0InTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

// The map, its index, and 512 random tiles also compressed as standalone 16 x 16 pictures.
struct Map {
    std::vector<uint8_t> jpg, index;
    std::vector<std::pair<int, int>> tiles;
    std::vector<std::vector<uint8_t>> standalone;
    Map() {
        const int size = 4096;
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
        std::mt19937 rng(9);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 3];
                p[0] = static_cast<uint8_t>(x / 16 + (rng() & 15));
                p[1] = static_cast<uint8_t>(y / 16 + (rng() & 15));
                p[2] = static_cast<uint8_t>((x ^ y) + (rng() & 7));
            }
        jpg = Compress(size, size, 0, 0, &pixels, size);
        JpegBuildTileIndex(jpg.data(), jpg.size(), &index);
        for (int i = 0; i < 512; ++i) {
            int tx = static_cast<int>(rng() % 256), ty = static_cast<int>(rng() % 256);
            tiles.emplace_back(tx, ty);
            standalone.push_back(Compress(16, 16, tx * 16, ty * 16, &pixels, size));
        }
    }
};

const Map& TheMap() {
    static const Map map;
    return map;
}

void BM_MapTilesThroughIndex(benchmark::State& state) {
    const Map& m = TheMap();
    int w, h;
    if (!JpegTileOpen(m.jpg.data(), m.jpg.size(), m.index.data(), m.index.size(), &w, &h)) {
        state.SkipWithError("map did not open");
        return;
    }
    std::vector<uint8_t> out(16 * 16 * 2);
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = m.tiles[i++ & 511];
        JpegDecodeTile(t.first, t.second, 1, out.data(), 16, 0);
        benchmark::DoNotOptimize(out.data());
    }
    JpegTileClose();
    state.counters["tiles/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapTilesThroughIndex);

void BM_MapTilesLibjpegStandalone(benchmark::State& state) {
    const Map& m = TheMap();
    std::vector<uint8_t> out(16 * 16 * 3);
    size_t i = 0;
    for (auto _ : state) {
        DecodeWithLibjpeg(m.standalone[i++ & 511], out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["tiles/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapTilesLibjpegStandalone);

void PrintSummary(const summary::Results& r, FILE* out) {
    auto ns = [&](const char* name) {
        auto it = r.find(name);
        return it == r.end() ? 0.0 : it->second.realNsPerIteration;
    };
    auto turn = r.find("BM_PictureKind0InTurn/manual_time");
    const double alone = ns("BM_PictureKind0") > 0 ? ns("BM_PictureLibjpegRgb") / ns("BM_PictureKind0") : 0;
    const double inTurn = turn != r.end() && turn->second.counters.count("ratio") && turn->second.counters.at("ratio") > 0
                              ? 1.0 / turn->second.counters.at("ratio")
                              : 0;
    std::fprintf(out, "\nGoals (libjpeg-turbo's RGB time / kind 0's time)\n");
    auto goal = [&](const char* what, double v) {
        if (v > 0) std::fprintf(out, "  %-40s %6.2f  (goal >= 1.0: %s)\n", what, v, v >= 1.0 ? "met" : "not met");
    };
    goal("1280 x 720 picture, timed alone", alone);
    goal("1280 x 720 picture, timed in turn", inTurn);
}

}  // namespace

int main(int argc, char** argv) { return summary::Main(argc, argv, PrintSummary); }
