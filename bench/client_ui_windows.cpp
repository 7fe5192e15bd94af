// The window manager's hot paths beside references in the same process:
//   GetWnd of 10^7 handles beside an std::unordered_map<uint32_t, CWndBase*> lookup of the same
//   handles (aim: at least 3x faster);
//   DrawAll of 1,000 windows (200 top-level 120 x 60 windows with four 40 x 20 children each,
//   every second background at half alpha) beside recording the same fills directly through
//   FillRect and FillRectHalf (aim: the walk adds under 25%);
//   the same frame recorded and flushed beside a memcpy of the 1280 x 720 frame buffer (aim:
//   under 4x the copy);
//   one tick's ProcessInput over the same windows (the mouse resting over the middle of the
//   screen, no button) beside a loop calling an empty virtual function on every window (the
//   walk's floor), and beside the memcpy of the frame buffer (aim: under a quarter of the copy);
//   DrawAll of 50 framed 120 x 60 windows (nine pieces each, 450 pieces) beside recording the
//   same pieces at the same places directly with DrawShapeAlpha (aim: under 20% overhead).
// Paired cases run both sides in turn and report `ratio`.
// bench-link: client_ui
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_paired.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"

namespace {

constexpr int kW = 1280, kH = 720;

bool Loader(const char* name, std::string& out) {
    if (std::strcmp(name, "bench.xml") != 0) return false;
    out = R"(<root>
      <window id="1" class="1" style="1" range="0,0,120,60" bcolor="1"><child>3</child><child>3</child><child>3</child><child>3</child></window>
      <window id="2" class="1" style="1" range="0,0,120,60" bcolor="2"><child>4</child><child>4</child><child>4</child><child>4</child></window>
      <window id="3" class="1" style="1" range="0,0,40,20" bcolor="1"/>
      <window id="4" class="1" style="1" range="0,0,40,20" bcolor="2"/>
      <color id="1" normal="200,100,50,255"/>
      <color id="2" normal="50,100,200,128"/>
    </root>)";
    return true;
}

struct Scene {
    CWndManagerEx m;
    std::vector<WndHandle> handles;
    struct Fill {
        int x, y, w, h;
        uint32_t colour;
        bool half;
    };
    std::vector<Fill> fills;
    std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kW) * kH);

    Scene() {
        StartRenderer();
        SetScreenSize(kW, kH);
        m.SetScreenSize(kW, kH);
        m.SetXmlFileLoader(&Loader);
        m.Init();
        m.LoadWindowResource("bench.xml", false);
        std::mt19937 rng(7);
        for (int i = 0; i < 200; ++i) {
            CWndBase* w = m.CreateWnd(i % 2 ? 2 : 1, 0, 0, nullptr, 0);
            w->MoveTo(static_cast<int>(rng() % (kW - 120)), static_cast<int>(rng() % (kH - 60)));
            int c = 0;
            for (WndHandle h : w->children) {
                CWndBase* child = m.GetWnd(h);
                child->MoveTo(w->left + (c % 2) * 60 + 10, w->top + (c / 2) * 30 + 5);
                ++c;
            }
        }
        for (CWndBase* w = m.Bottom()->next; w != m.Top(); w = w->next) {
            handles.push_back(w->handle);
            const ColorEntry& e = w->bgColors->entry[0];
            fills.push_back({w->left, w->top, w->Width(), w->Height(),
                             static_cast<uint32_t>((e.r >> 3) << 11 | (e.g & 0xFC) << 3 | e.b >> 3), e.a != 255});
        }
    }
    void Direct() {
        for (const Fill& f : fills) {
            if (f.half)
                FillRectHalf(f.x, f.y, f.w, f.h, f.colour, 4000);
            else
                FillRect(f.x, f.y, f.w, f.h, f.colour, 4000);
        }
    }
};

Scene& S() {
    static Scene scene;
    return scene;
}

std::vector<uint32_t> Lookups(const Scene& s) {
    std::mt19937 rng(3);
    std::vector<uint32_t> keys(1 << 16);
    for (uint32_t& k : keys) k = s.handles[rng() % s.handles.size()];
    return keys;
}

void BM_GetWndBesideUnorderedMap(benchmark::State& state) {
    Scene& s = S();
    const std::vector<uint32_t> keys = Lookups(s);
    std::unordered_map<uint32_t, CWndBase*> map;
    for (WndHandle h : s.handles) map[h] = s.m.GetWnd(h);
    constexpr int kLookups = 10'000'000;
    Paired(
        state,
        [&] {
            uintptr_t sum = 0;
            for (int i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(s.m.GetWnd(keys[i & 0xFFFF]));
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            uintptr_t sum = 0;
            for (int i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(map.find(keys[i & 0xFFFF])->second);
            benchmark::DoNotOptimize(sum);
        },
        "getwnd", "unordered_map");
}
BENCHMARK(BM_GetWndBesideUnorderedMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_DrawAllBesideDirectFills(benchmark::State& state) {
    Scene& s = S();
    Paired(
        state,
        [&] {
            ResetDrawList();
            s.m.DrawAll();
        },
        [&] {
            ResetDrawList();
            s.Direct();
        },
        "drawall", "direct");
}
BENCHMARK(BM_DrawAllBesideDirectFills)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameBesideMemcpy(benchmark::State& state) {
    Scene& s = S();
    std::vector<uint16_t> copy(s.frame.size());
    Paired(
        state,
        [&] {
            s.m.DrawAll();
            RenderToBuffer(s.frame.data(), kW * 2);
        },
        [&] {
            std::memcpy(copy.data(), s.frame.data(), s.frame.size() * 2);
            benchmark::DoNotOptimize(copy.data());
        },
        "frame", "memcpy");
}
BENCHMARK(BM_FrameBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The mouse resting over the middle of the screen; no button, wheel or key.
struct RestingInput : UiInput {
    void GetMousePos(int* x, int* y) override { *x = kW / 2, *y = kH / 2; }
    int GetMouseWheel() override { return 0; }
    bool MouseIsDown(int) override { return false; }
    bool MouseIsPressed(int) override { return false; }
    bool TabPressed() override { return false; }
};

void BM_ProcessInputBesideEmptyVirtual(benchmark::State& state) {
    Scene& s = S();
    RestingInput input;
    UiInput* previous = SetUiInput(&input);
    std::vector<CWndBase*> windows;
    for (WndHandle h : s.handles) windows.push_back(s.m.GetWnd(h));
    Paired(
        state,
        [&] { benchmark::DoNotOptimize(s.m.ProcessInput()); },
        [&] {
            for (CWndBase* w : windows) w->ProcessInactive();
            benchmark::ClobberMemory();
        },
        "processinput", "empty_virtual");
    SetUiInput(previous);
}
BENCHMARK(BM_ProcessInputBesideEmptyVirtual)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_ProcessInputBesideMemcpy(benchmark::State& state) {
    Scene& s = S();
    RestingInput input;
    UiInput* previous = SetUiInput(&input);
    std::vector<uint16_t> copy(s.frame.size());
    Paired(
        state,
        [&] { benchmark::DoNotOptimize(s.m.ProcessInput()); },
        [&] {
            std::memcpy(copy.data(), s.frame.data(), s.frame.size() * 2);
            benchmark::DoNotOptimize(copy.data());
        },
        "processinput", "memcpy");
    SetUiInput(previous);
}
BENCHMARK(BM_ProcessInputBesideMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Fifty framed windows: 8 x 8 corners, 104 x 8 and 8 x 44 edges, a 104 x 44 centre, so each
// frame draws its nine pieces once; the pieces show wrapped bitmaps.
bool FrameLoader(const char* name, std::string& out) {
    if (std::strcmp(name, "frames.xml") != 0) return false;
    out = R"(<root>
      <window id="1" class="1" style="0x81" range="0,0,120,60" puzzle1="1" puzzle2="1" puzzle3="1" puzzle4="1"
              puzzle5="1" puzzle6="1" puzzle7="1" puzzle8="1" puzzle9="1"/>
      <icon id="1"/>
    </root>)";
    return true;
}

// Keeps where each piece was drawn, so the direct side records the same pieces.
class PieceLog : public UiPainter {
public:
    struct Piece {
        int x, y;
        ShapeHandle* shape;
    };
    void DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int sx, int sy, int p) override {
        pieces.push_back({x, y, shape});
        UiPainter::DrawShapeOp(op, x, y, shape, layer, sx, sy, p);
    }
    std::vector<Piece> pieces;
};

struct FrameScene {
    CWndManagerEx m;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(104 * 44, 0x7BEF);
    std::vector<ShapeHandle*> shapes;
    std::vector<PieceLog::Piece> pieces;

    FrameScene() {
        StartRenderer();
        SetScreenSize(kW, kH);
        m.SetScreenSize(kW, kH);
        m.SetXmlFileLoader(&FrameLoader);
        m.Init();
        m.LoadWindowResource("frames.xml", false);
        const int sizes[9][2] = {{8, 8}, {104, 8}, {8, 8}, {8, 44}, {8, 44}, {8, 8}, {104, 8}, {8, 8}, {104, 44}};
        for (const auto& sz : sizes) shapes.push_back(WrapBitmapAsShape(pixels.data(), sz[0], sz[1], 0, 0, 104 * 2));
        std::mt19937 rng(11);
        for (int i = 0; i < 50; ++i) {
            CWndBase* w = m.CreateWnd(1, 0, 0, nullptr, 0);
            w->MoveTo(static_cast<int>(rng() % (kW - 120)), static_cast<int>(rng() % (kH - 60)));
            for (int p = 0; p < 9; ++p) w->framePieces[p]->SetShape(shapes[p]);
        }
        PieceLog log;
        UiPainter* previous = SetUiPainter(&log);
        ResetDrawList();
        m.DrawAll();
        ResetDrawList();
        SetUiPainter(previous);
        pieces = log.pieces;
    }
    ~FrameScene() {
        m.DestroyAllWindows();
        for (ShapeHandle* h : shapes) FreeShape(h);
    }
};

FrameScene& F() {
    static FrameScene scene;
    return scene;
}

void BM_FramesBesideDirectShapes(benchmark::State& state) {
    FrameScene& s = F();
    if (s.pieces.size() != 450) state.SkipWithError("the frames did not draw 450 pieces");
    Paired(
        state,
        [&] {
            ResetDrawList();
            s.m.DrawAll();
        },
        [&] {
            ResetDrawList();
            for (const PieceLog::Piece& p : s.pieces) DrawShapeAlpha(p.x, p.y, p.shape, 4000);
        },
        "frames", "direct");
    state.counters["pieces"] = static_cast<double>(s.pieces.size());
}
BENCHMARK(BM_FramesBesideDirectShapes)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
