// The multi-line static's hot paths beside references in the same process:
//   10,000 AddText calls of 80-byte lines of mixed Big5 and Latin text with colour codes into a
//   static of capacity 200 and 40 columns, beside plain std::string copies of the same bytes (the
//   floor; aim: within 20x);
//   the Draw of a full 20-line static (system fonts of slot 0) recorded and flushed beside a
//   memcpy of the 1280 x 720 frame buffer (aim: under one copy).
// Paired cases run both sides in turn and report `ratio`.
// bench-link: client_ui
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_ui_screen.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kW = 1280, kH = 720;

bool TextBenchLoader(const char* name, std::string& out) {
    if (std::strcmp(name, "bench.xml") != 0) return false;
    out = R"(<root>
      <window id="1" class="4" style="1" range="0,0,400,200" fcolor="1" lines="20" words="40"/>
      <window id="2" class="4" style="1" range="100,100,600,400" fcolor="1" lines="20" words="60"/>
      <color id="1" normal="255,255,255,255"/>
    </root>)";
    return true;
}

// 80 bytes: Big5 characters, Latin words and two colour codes.
std::vector<std::string> MixedLines() {
    const char* wide[] = {"\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB", "\xA4\x43", "\xA4\x4B"};
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        std::string s = "/c#FF8040";
        for (int k = 0; s.size() < 40; ++k) s += wide[(i + k) % 8];
        s += " word/c* and more, ";
        while (s.size() < 80) s += static_cast<char>('a' + (i + static_cast<int>(s.size())) % 26);
        s.resize(80);
        lines.push_back(s);
    }
    return lines;
}

struct TextScene {
    CWndManagerEx m;
    CWndMultiStatic* history = nullptr;
    CWndMultiStatic* full = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kW) * kH);
    std::vector<std::string> lines = MixedLines();

    TextScene() {
        StartBenchScreen(m, kW, kH, &TextBenchLoader);
        history = dynamic_cast<CWndMultiStatic*>(m.CreateWnd(1, 0, 0, nullptr, 0));
        full = dynamic_cast<CWndMultiStatic*>(m.CreateWnd(2, 0, 0, nullptr, 0));
        history->SetMaxLines(200);
        for (int i = 0; i < 20; ++i) full->AddText(lines[static_cast<size_t>(i)].c_str(), 0);
    }
};

TextScene& Scene() {
    static TextScene scene;
    return scene;
}

void BM_AddTextBesideStringCopies(benchmark::State& state) {
    TextScene& s = Scene();
    std::vector<std::string> copies(200);
    Paired(
        state,
        [&] {
            for (int i = 0; i < 10'000; ++i) s.history->AddText(s.lines[static_cast<size_t>(i) & 63].c_str(), 0);
        },
        [&] {
            for (int i = 0; i < 10'000; ++i) copies[static_cast<size_t>(i) % 200] = s.lines[static_cast<size_t>(i) & 63];
            benchmark::DoNotOptimize(copies.data());
        },
        "addtext", "string_copies");
}
BENCHMARK(BM_AddTextBesideStringCopies)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawBesideMemcpy(benchmark::State& state) {
    TextScene& s = Scene();
    DrawBesideFrameCopy(state, s.frame, kW, [&] { s.full->Draw(); });
}
BENCHMARK(BM_DrawBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
