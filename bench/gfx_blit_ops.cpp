// Visible megapixels per second of each sprite op on 64 x 96 sprites (about two thirds opaque)
// into a 1280 x 720 RGB565 target, beside the references in the same run: memcpy of the same
// runs, SDL2's RLE colour-key and RLE per-pixel-alpha blits, and pixman OVER with an a8 mask.
// The ratios are printed after the cases.
// bench-link: gfx PkgConfig::PIXMAN PkgConfig::SDL2
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "bench/gfx_blit_cases.h"
#include "bench/gfx_blit_summary.h"
#include "gfx/blit/blitter.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

using namespace blit_cases;

const char* const kRate = "MP/s";

void SetRate(benchmark::State& state, int64_t pixels) {
    state.counters[kRate] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void RunOp(benchmark::State& state, const OpCase& o) {
    Scene& sc = TheScene();
    // Benchmark calls this once per trial run: count the covered pixels once per op.
    static std::map<const OpCase*, std::vector<int>> cache;
    auto found = cache.find(&o);
    if (found == cache.end()) found = cache.emplace(&o, VisiblePixels(sc, o)).first;
    const std::vector<int>& counts = found->second;
    DrawCommand c = MakeCommand(o);
    int64_t pixels = 0;
    unsigned i = 0;
    for (auto _ : state) {
        const unsigned j = i++ & (kPositions - 1);
        c.x = sc.positions[j].x, c.y = sc.positions[j].y;
        c.frame = FrameOf(sc, o.alpha, static_cast<int>(j % kVariants));
        DispatchDrawOp(c);
        pixels += counts[j];
    }
    SetRate(state, pixels);
}

// Plain copies as the game draws them: 256 recorded into the draw list, then one flush.
void BM_CopyThroughDrawList(benchmark::State& state) {
    Scene& sc = TheScene();
    static const bool started = [] {
        SetScreenSize(kW, kH);
        if (!StartRenderer()) return false;
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        return true;
    }();
    if (!started) {
        state.SkipWithError("renderer did not start");
        return;
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int j = 0; j < kPositions; ++j) {
            RecordFrames(sc.positions[j].x, sc.positions[j].y, FrameOf(sc, false, j % kVariants), 1000);
            pixels += sc.set.pictures[j % kVariants].opaqueCount;
        }
        sc.Attach();
        FlushDrawList();
        ResetDrawList();
    }
    SetRate(state, pixels);
}
BENCHMARK(BM_CopyThroughDrawList);

// ---- References.

// memcpy of each stored run into its target row: the bytes a plain copy must move.
void BM_MemcpyRuns(benchmark::State& state) {
    Scene& sc = TheScene();
    std::vector<std::vector<sprites::Run>> runs;
    for (const auto& p : sc.set.pictures) runs.push_back(sprites::Runs(p));
    int64_t pixels = 0;
    unsigned i = 0;
    for (auto _ : state) {
        const unsigned j = i++ & (kPositions - 1);
        const sprites::Picture& p = sc.set.pictures[j % kVariants];
        uint16_t* origin = sc.target.data() + static_cast<size_t>(sc.positions[j].y) * kW + sc.positions[j].x;
        for (const sprites::Run& r : runs[j % kVariants])
            std::memcpy(origin + r.row * kW + r.column, &p.pixels[static_cast<size_t>(r.row) * sprites::kWidth + r.column],
                        static_cast<size_t>(r.count) * 2);
        benchmark::ClobberMemory();
        pixels += p.opaqueCount;
    }
    SetRate(state, pixels);
}

struct SdlSurface {
    SDL_Surface* s = nullptr;
    ~SdlSurface() {
        if (s) SDL_FreeSurface(s);
    }
};

// SDL_BlitSurface of RLE-accelerated sprites: colour key (16-bit source) or per-pixel alpha
// (32-bit ARGB source, alpha widened from the sprite's 5 bits) into an RGB565 surface.
// The RGB565 target as an SDL surface and one RLE-encoded SDL surface per sprite variant;
// false (with SDL's error) when SDL did not RLE-encode them.
bool MakeSdlSprites(Scene& sc, bool alpha, SdlSurface& dst, std::vector<SdlSurface>& srcs, std::string& error) {
    dst.s = SDL_CreateRGBSurfaceWithFormatFrom(sc.target.data(), kW, kH, 16, kW * 2, SDL_PIXELFORMAT_RGB565);
    srcs.resize(kVariants);
    for (int v = 0; v < kVariants && dst.s; ++v) {
        const sprites::Picture& p = sc.set.pictures[v];
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, sprites::kWidth, sprites::kHeight, alpha ? 32 : 16,
                                                        alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB565);
        srcs[v].s = s;
        if (!s) break;
        for (int y = 0; y < sprites::kHeight; ++y)
            for (int x = 0; x < sprites::kWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * sprites::kWidth + x;
                auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
                if (!alpha) {
                    const uint16_t c = p.opaque[i] ? p.pixels[i] : sprites::kKeyColour;
                    std::memcpy(row + 2 * x, &c, 2);
                    continue;
                }
                const uint32_t c = p.pixels[i], a5 = p.opaque[i] ? p.alpha[i] : 0;
                const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
                const uint32_t argb = ((a5 << 3) | (a5 >> 2)) << 24 | ((r << 3) | (r >> 2)) << 16 |
                                      ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
                std::memcpy(row + 4 * x, &argb, 4);
            }
        if (alpha) SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        else SDL_SetColorKey(s, SDL_TRUE, sprites::kKeyColour);
        SDL_SetSurfaceRLE(s, 1);
        SDL_Rect at{kMargin, 0, 0, 0};
        SDL_BlitSurface(s, nullptr, dst.s, &at);  // encodes the runs
    }
    for (const SdlSurface& s : srcs)
        if (!s.s || !SDL_HasSurfaceRLE(s.s)) {
            error = SDL_GetError();
            return false;
        }
    return true;
}

void SdlBlit(benchmark::State& state, bool alpha) {
    Scene& sc = TheScene();
    SdlSurface dst;
    std::vector<SdlSurface> srcs;
    std::string error;
    if (!MakeSdlSprites(sc, alpha, dst, srcs, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t pixels = 0;
    unsigned i = 0;
    for (auto _ : state) {
        const unsigned j = i++ & (kPositions - 1);
        SDL_Rect at{sc.positions[j].x, sc.positions[j].y, 0, 0};
        SDL_BlitSurface(srcs[j % kVariants].s, nullptr, dst.s, &at);
        pixels += sc.set.pictures[j % kVariants].opaqueCount;
    }
    SetRate(state, pixels);
}
void BM_SdlRleColourKey(benchmark::State& state) { SdlBlit(state, false); }
void BM_SdlRleAlpha(benchmark::State& state) { SdlBlit(state, true); }

// The copy op and SDL's RLE colour-key blit of the same 256 sprites, timed in turn inside each
// iteration (the order alternating), so that both see the same machine: on a shared machine the
// separate cases drift apart between runs, this ratio does not.
void BM_CopyBesideSdlPaired(benchmark::State& state) {
    Scene& sc = TheScene();
    SdlSurface dst;
    std::vector<SdlSurface> srcs;
    std::string error;
    if (!MakeSdlSprites(sc, false, dst, srcs, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const OpCase* copy = nullptr;
    for (const OpCase& o : kOps)
        if (std::string(o.name) == "Copy") copy = &o;
    if (!copy) {
        state.SkipWithError("no copy case");
        return;
    }
    DrawCommand c = MakeCommand(*copy);
    auto ours = [&] {
        for (int j = 0; j < kPositions; ++j) {
            c.x = sc.positions[j].x, c.y = sc.positions[j].y;
            c.frame = FrameOf(sc, false, static_cast<int>(j % kVariants));
            DispatchDrawOp(c);
        }
    };
    auto sdl = [&] {
        for (int j = 0; j < kPositions; ++j) {
            SDL_Rect at{sc.positions[j].x, sc.positions[j].y, 0, 0};
            SDL_BlitSurface(srcs[j % kVariants].s, nullptr, dst.s, &at);
        }
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, sdlTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const bool runOurs = (half == 0) == oursFirst;
            const auto start = Clock::now();
            if (runOurs) ours();
            else sdl();
            benchmark::ClobberMemory();
            (runOurs ? oursTime : sdlTime) += Clock::now() - start;
        }
        oursFirst = !oursFirst;
    }
    state.counters["copy_over_sdl"] =
        oursTime.count() > 0 ? static_cast<double>(sdlTime.count()) / static_cast<double>(oursTime.count()) : 0.0;
}
BENCHMARK(BM_CopyBesideSdlPaired);

// pixman OVER of an r5g6b5 sprite through an a8 mask (alpha widened from 5 bits, 0 outside the
// sprite) into the r5g6b5 target.
void BM_PixmanOverA8(benchmark::State& state) {
    Scene& sc = TheScene();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(sc.target.data()), kW * 2);
    std::vector<std::vector<uint8_t>> masks(kVariants);
    std::vector<pixman_image_t*> srcs, maskImages;
    for (int v = 0; v < kVariants; ++v) {
        sprites::Picture& p = sc.set.pictures[v];
        masks[v].resize(p.alpha.size());
        for (size_t i = 0; i < p.alpha.size(); ++i) {
            const uint32_t a5 = p.opaque[i] ? p.alpha[i] : 0;
            masks[v][i] = static_cast<uint8_t>((a5 << 3) | (a5 >> 2));
        }
        srcs.push_back(pixman_image_create_bits(PIXMAN_r5g6b5, sprites::kWidth, sprites::kHeight,
                                                reinterpret_cast<uint32_t*>(p.pixels.data()), sprites::kWidth * 2));
        maskImages.push_back(pixman_image_create_bits(PIXMAN_a8, sprites::kWidth, sprites::kHeight,
                                                      reinterpret_cast<uint32_t*>(masks[v].data()), sprites::kWidth));
    }
    int64_t pixels = 0;
    unsigned i = 0;
    for (auto _ : state) {
        const unsigned j = i++ & (kPositions - 1);
        const int v = static_cast<int>(j % kVariants);
        pixman_image_composite32(PIXMAN_OP_OVER, srcs[v], maskImages[v], dst, 0, 0, 0, 0, sc.positions[j].x,
                                 sc.positions[j].y, sprites::kWidth, sprites::kHeight);
        pixels += sc.set.pictures[v].opaqueCount;
    }
    SetRate(state, pixels);
    for (int v = 0; v < kVariants; ++v) {
        pixman_image_unref(srcs[v]);
        pixman_image_unref(maskImages[v]);
    }
    pixman_image_unref(dst);
}

// pixman OVER of a premultiplied a8r8g8b8 sprite into the r5g6b5 target: pixman's own fast
// path for sprites with alpha, shown beside the a8-mask case.
void BM_PixmanOver8888(benchmark::State& state) {
    Scene& sc = TheScene();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(sc.target.data()), kW * 2);
    std::vector<std::vector<uint32_t>> argb(kVariants);
    std::vector<pixman_image_t*> srcs;
    for (int v = 0; v < kVariants; ++v) {
        const sprites::Picture& p = sc.set.pictures[v];
        argb[v].resize(p.pixels.size());
        for (size_t i = 0; i < p.pixels.size(); ++i) {
            const uint32_t a5 = p.opaque[i] ? p.alpha[i] : 0, a = (a5 << 3) | (a5 >> 2), c = p.pixels[i];
            const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
            const uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
            argb[v][i] = a << 24 | (r8 * a / 255) << 16 | (g8 * a / 255) << 8 | (b8 * a / 255);
        }
        srcs.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, sprites::kWidth, sprites::kHeight, argb[v].data(),
                                                sprites::kWidth * 4));
    }
    int64_t pixels = 0;
    unsigned i = 0;
    for (auto _ : state) {
        const unsigned j = i++ & (kPositions - 1);
        const int v = static_cast<int>(j % kVariants);
        pixman_image_composite32(PIXMAN_OP_OVER, srcs[v], nullptr, dst, 0, 0, 0, 0, sc.positions[j].x, sc.positions[j].y,
                                 sprites::kWidth, sprites::kHeight);
        pixels += sc.set.pictures[v].opaqueCount;
    }
    SetRate(state, pixels);
    for (pixman_image_t* s : srcs) pixman_image_unref(s);
    pixman_image_unref(dst);
}

BENCHMARK(BM_MemcpyRuns);
BENCHMARK(BM_SdlRleColourKey);
BENCHMARK(BM_SdlRleAlpha);
BENCHMARK(BM_PixmanOverA8);
BENCHMARK(BM_PixmanOver8888);

std::string OpName(const OpCase& o) { return std::string("BM_Op/") + o.name; }

void PrintSummary(const summary::Results& r, FILE* out) {
    auto rate = [&](const std::string& name) { return summary::Counter(r, name, kRate); };
    const double memcpyRate = rate("BM_MemcpyRuns"), sdlKey = rate("BM_SdlRleColourKey"), sdlAlpha = rate("BM_SdlRleAlpha"),
                 pixman = rate("BM_PixmanOverA8"), pixman8888 = rate("BM_PixmanOver8888");
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::fprintf(out, "\nSprite ops, visible MP/s and ratios to the references of this run\n");
    std::fprintf(out, "  %-20s %10s %8s %8s %8s\n", "case", "MP/s", "/memcpy", "/SDL", "/pixman");
    for (const OpCase& o : kOps) {
        const double v = rate(OpName(o));
        if (v <= 0) continue;
        auto cell = [&](double reference) {
            char text[32] = "-";
            if (reference > 0) std::snprintf(text, sizeof text, "%.2f", v / reference);
            return std::string(text);
        };
        std::fprintf(out, "  %-20s %10.1f %8s %8s %8s\n", o.name, v, cell(memcpyRate).c_str(),
                     cell(o.alpha ? sdlAlpha : sdlKey).c_str(), cell(pixman).c_str());
    }
    const std::pair<const char*, double> references[] = {{"memcpy runs", memcpyRate},
                                                         {"SDL RLE colour key", sdlKey},
                                                         {"SDL RLE alpha", sdlAlpha},
                                                         {"pixman OVER a8", pixman},
                                                         {"pixman OVER 8888", pixman8888}};
    for (const auto& [what, v] : references)
        if (v > 0) std::fprintf(out, "  %-20s %10.1f\n", what, v);
    auto goal = [&](const char* what, double v, double want) {
        if (v > 0) std::fprintf(out, "  %-48s %6.2f  (goal >= %.1f: %s)\n", what, v, want, v >= want ? "met" : "not met");
    };
    std::fprintf(out, "Goals\n");
    goal("copy / memcpy of the same runs", ratio(rate("BM_Op/Copy"), memcpyRate), 0.5);
    goal("copy / SDL RLE colour-key blit", ratio(rate("BM_Op/Copy"), sdlKey), 1.2);
    goal("copy / SDL RLE colour-key blit, timed in turn", summary::Counter(r, "BM_CopyBesideSdlPaired", "copy_over_sdl"), 1.5);
    goal("alpha, fixed pairs / pixman OVER a8", ratio(rate("BM_Op/AlphaFixedPairs"), pixman), 1.0);
    goal("alpha, per-command pairs / pixman OVER a8", ratio(rate("BM_Op/AlphaCommandPairs"), pixman), 1.0);
    goal("alpha, fixed pairs / SDL RLE alpha", ratio(rate("BM_Op/AlphaFixedPairs"), sdlAlpha), 2.0);
    goal("alpha, per-command pairs / SDL RLE alpha", ratio(rate("BM_Op/AlphaCommandPairs"), sdlAlpha), 1.0);
    auto beside = [&](const char* what, double v) {
        if (v > 0) std::fprintf(out, "  %-48s %6.2f  (beside the goals)\n", what, v);
    };
    beside("copy through the draw list / SDL RLE colour key", ratio(rate("BM_CopyThroughDrawList"), sdlKey));
    beside("copy through the draw list / memcpy of the runs", ratio(rate("BM_CopyThroughDrawList"), memcpyRate));
    beside("alpha, fixed pairs / pixman OVER 8888", ratio(rate("BM_Op/AlphaFixedPairs"), pixman8888));
}

}  // namespace

int main(int argc, char** argv) {
    for (const OpCase& o : kOps) benchmark::RegisterBenchmark(OpName(o).c_str(), [&o](benchmark::State& s) { RunOp(s, o); });
    return summary::Main(argc, argv, PrintSummary);
}
