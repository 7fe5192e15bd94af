// System-font text: 2,000 glyphs a frame of mixed CJK and Latin with the cells warm, recorded and
// flushed, beside SDL2_ttf's TTF_RenderUTF8_Blended of the same text and font file; and the cell
// miss path beside FreeType's own FT_Load_Char with rendering. Both report glyphs per second.
// bench-link: gfx PkgConfig::SDL2TTF PkgConfig::SDL2
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/util/text_convert.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/font/windows_font.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kW = 1280, kH = 720, kSize = 16, kLines = 20, kPerLine = 100;

std::string FontFile() {
    std::string path;
    if (FILE* p = popen("fc-match -f '%{file}' 'WenQuanYi Micro Hei'", "r")) {
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) path.append(buf, n);
        pclose(p);
    }
    return path;
}

// 20 lines of 100 characters: half CJK (200 distinct) and half Latin (40 distinct), as UTF-8.
std::vector<std::string> Lines() {
    const std::string latin = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    std::vector<std::string> lines;
    int cjk = 0, lat = 0;
    for (int l = 0; l < kLines; ++l) {
        std::u16string w;
        for (int i = 0; i < kPerLine; ++i) {
            if (i % 2) w += static_cast<char16_t>(0x4E00 + (cjk++ % 200) * 7);
            else w += static_cast<char16_t>(latin[static_cast<size_t>(lat++ % 40)]);
        }
        std::string u;
        WideToUtf8(u, w);
        lines.push_back(u);
    }
    return lines;
}

struct Scene {
    std::vector<std::string> lines = Lines();
    std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kW) * kH);
    Scene() {
        CharSetSelectByName("utf8");
        StartRenderer();
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        ResetFonts();
        for (int part : {kFontPartHalf, kFontPartFull}) {
            SetFontFile(1, part, "WenQuanYi Micro Hei");
            SetFontKind(1, part, kFontKindSystem);
            SetFontMetrics(1, part, part == kFontPartHalf ? 8 : 16, 16, 0, 0);
            SetFontSize(1, part, kSize, 0, 0);
        }
        CreateFonts();
    }
    void Frame() {
        for (int l = 0; l < kLines; ++l) DrawText(lines[static_cast<size_t>(l)].c_str(), 0, l * 18, 1, 0xFFFF, 0);
        RenderToBuffer(frame.data(), kW * 2);
    }
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

void BM_SystemFontFrame(benchmark::State& state) {
    Scene& s = GetScene();
    s.Frame();  // cells warm
    for (auto _ : state) {
        s.Frame();
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines * kPerLine, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SystemFontFrame)->Unit(benchmark::kMicrosecond);

void BM_Reference_SdlTtfBlended(benchmark::State& state) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        state.SkipWithError("TTF_Init failed");
        return;
    }
    TTF_Font* font = TTF_OpenFont(FontFile().c_str(), kSize);
    if (!font) {
        state.SkipWithError("TTF_OpenFont failed");
        return;
    }
    const std::vector<std::string> lines = Lines();
    const SDL_Color white = {255, 255, 255, 255};
    for (auto _ : state) {
        for (const std::string& l : lines) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, l.c_str(), white);
            benchmark::DoNotOptimize(surface);
            SDL_FreeSurface(surface);
        }
    }
    TTF_CloseFont(font);
    state.counters["glyphs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines * kPerLine, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_SdlTtfBlended)->Unit(benchmark::kMicrosecond);

// The miss path: every glyph a character not in the cache (a frame apart, so cells are reused).
void BM_SystemFontMiss(benchmark::State& state) {
    CharSetSelectByName("utf8");
    std::unique_ptr<CWindowsFont, int (*)(CWindowsFont*)> font(
        CreateSystemFont(16, 16, kSize, 0, 0, "WenQuanYi Micro Hei", 300), DestroySystemFont);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    int code = 0;
    for (auto _ : state) {
        RenderFontGlyph(font.get(), 0x4E00 + code, 0xFFFF);
        code = (code + 1) % 4000;
        ResetDrawList();
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SystemFontMiss);

void BM_Reference_FreeTypeLoadChar(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, FontFile().c_str(), 0, &face)) {
        state.SkipWithError("FreeType failed");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kSize);
    int code = 0;
    for (auto _ : state) {
        FT_Load_Char(face, 0x4E00 + code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        code = (code + 1) % 4000;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_FreeTypeLoadChar);

}  // namespace
