// The list control's hot paths beside references in the same process:
//   10,000 AddItem calls of own-text rows and a Clear, beside an std::vector<ListItem> emplacing
//   the same records (text copied, flags set) and cleared (aim: within 2x);
//   the Draw of a visible 20 x 5 grid by lines (texts in the system fonts of slot 0, every
//   fifth cell highlighted) recorded and flushed beside a memcpy of the 1280 x 720 frame buffer.
// Paired cases run both sides in turn and report `ratio`.
// bench-link: client_ui
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_ui_screen.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kW = 1280, kH = 720;

bool ListBenchLoader(const char* name, std::string& out) {
    if (std::strcmp(name, "bench.xml") != 0) return false;
    out = R"(<root>
      <window id="1" class="9" style="0x10001" range="0,0,400,300" cols="1" rows="10"/>
      <window id="2" class="9" style="0x10001" range="20,20,1240,600" cols="20" rows="5" gapx="2" gapy="2"
              fcolor="1" bcolor="2"/>
      <color id="1" normal="255,255,255,255" focus="255,255,0,255"/>
      <color id="2" normal="0,0,0,0" focus="40,60,160,255"/>
    </root>)";
    return true;
}

struct ListScene {
    CWndManagerEx m;
    CWndList* rows = nullptr;
    CWndList* grid = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kW) * kH);
    std::vector<std::string> texts;

    ListScene() {
        StartBenchScreen(m, kW, kH, &ListBenchLoader);
        rows = dynamic_cast<CWndList*>(m.CreateWnd(1, 0, 0, nullptr, 0));
        grid = dynamic_cast<CWndList*>(m.CreateWnd(2, 0, 0, nullptr, 0));
        for (int i = 0; i < 10'000; ++i) texts.push_back("Member " + std::to_string(i) + " Lv." + std::to_string(i % 99));
        for (int i = 0; i < 100; ++i) {
            grid->AddItem(kListItemText, texts[static_cast<size_t>(i)].c_str(), 0);
            if (i % 5 == 0) grid->SetItemState(grid->GetItem(i), kWndStateFocus);
        }
    }
};

ListScene& Scene() {
    static ListScene scene;
    return scene;
}

void BM_AddItemClearBesideVector(benchmark::State& state) {
    ListScene& s = Scene();
    std::vector<ListItem> records;
    Paired(
        state,
        [&] {
            for (int i = 0; i < 10'000; ++i) s.rows->AddItem(kListItemText, s.texts[static_cast<size_t>(i)].c_str(), 0);
            s.rows->Clear();
        },
        [&] {
            for (int i = 0; i < 10'000; ++i) {
                ListItem& item = records.emplace_back();
                item.flags = kListItemText | kListItemInUse;
                std::strncpy(item.text, s.texts[static_cast<size_t>(i)].c_str(), ListItem::kTextSize - 2);
            }
            benchmark::DoNotOptimize(records.data());
            records.clear();
            records.shrink_to_fit();
        },
        "additem", "vector");
}
BENCHMARK(BM_AddItemClearBesideVector)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GridDrawBesideMemcpy(benchmark::State& state) {
    ListScene& s = Scene();
    DrawBesideFrameCopy(state, s.frame, kW, [&] { s.grid->Draw(); });
}
BENCHMARK(BM_GridDrawBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
