// One in-game tick of a crowded town: 500 server objects in view, each carrying three attached
// windows (name plate, HP bar, bubble); the stage's work is dispatching 100 moves (message 5)
// through the proc's receive operation and the update of the attached windows. Beside it in the
// same run, the same work done by direct calls: the 100 moves made on the sprite manager (the
// object found by its server id, the walk's speed factor from the start, end and present
// position, the walk started), and the 1,500 windows moved to their objects and shown from a
// plain array of the same windows and offsets; and the draw list's own flush of one 1280 x 720
// frame of the same scene. Reports microseconds of each and the ratios stage / direct and
// stage / flush (the aim: within 1.5 times the direct calls and under a quarter of the flush).
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_shape_files.h"
#include "bench/bench_stage_proc.h"
#include "bench/bench_temp_folder.h"
#include "bench/bench_thread_clock.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"

namespace {


constexpr int kObjects = 500, kMoves = 100, kW = 1280, kH = 720;
constexpr uint32_t kFirstId = 70000;

std::string g_windows;

struct Move {
    uint32_t serverId;
    int32_t x0, y0, x1, y1;
    std::vector<uint8_t> message;
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An object's three windows with their offsets, as the direct side holds them.
struct DirectWindows {
    ObjectHandle object;
    std::array<WndHandle, 3> windows;
    std::array<int32_t, 3> dx, dy;
};

struct TownScene {
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    std::vector<Move> moves[2];
    std::vector<DirectWindows> direct;
    std::vector<uint16_t> frame = std::vector<uint16_t>(size_t(kW) * kH);

    TownScene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/bench");
        bench_shapes::WriteFile("shape/bench/fig.shp", bench_shapes::SolidFrame(32, 48, 0x44, true));
        FILE* f = std::fopen("town.def", "w");
        if (!f) std::abort();
        std::fputs("[OBJECT]\nSequence = 1\nProcess = 0x80000001\nDirectory = bench\nSprite = wait FIG\n", f);
        std::fclose(f);
        StartRenderer();
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        InitShapeSystem("shape");
        if (LoadThingsFile("town.def") < 0 || !PreloadThingById(1, nullptr)) std::abort();
        sprites.Init();
        sprites.spaceValue = 0;
        g_windows = "<root>\n"
                    "  <color id=\"9801\" normal=\"30,40,90,160\"/>\n"
                    "  <window id=\"13010\" class=\"1\" style=\"0x1\" range=\"0,0,80,16\" bcolor=\"9801\"/>\n"
                    "  <window id=\"13011\" class=\"1\" style=\"0x1\" range=\"0,0,40,6\" bcolor=\"9801\"/>\n"
                    "  <window id=\"13020\" class=\"1\" style=\"0x1\" range=\"0,0,120,32\" bcolor=\"9801\"/>\n"
                    "</root>\n";
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = g_windows;
            return true;
        });
        if (!wnd.LoadWindowResource("setting\\town.xml", false)) std::abort();
        proc = MakeBenchStageProc(wnd, sprites, manager);
        for (int i = 0; i < kObjects; ++i) {
            CSprite* o = proc->GetOrCreateObject(kFirstId + uint32_t(i), 1);
            if (!o) std::abort();
            proc->SetObjectCell(o, 40 + (i * 37) % (kW - 80), 60 + (i * 53) % (kH - 80), false);
            const int slots[3] = {kSlotNamePlate, kSlotHpBar, kSlotInvitation};
            const int defs[3] = {13010, 13011, 13020};
            DirectWindows d{o->handle, {}, {}, {}};
            for (int k = 0; k < 3; ++k) {
                CWndBase* w = wnd.CreateWnd(defs[k], 0, 0, nullptr);
                if (!w) std::abort();
                proc->AttachWndToObject(slots[k], o->handle, w->handle, kAttachCentre, kAttachCentre, -1, 0, false);
                const AttachedWnd* r = proc->attachedWnds.Find(slots[k], o->handle);
                if (!r) std::abort();
                d.windows[size_t(k)] = w->handle;
                d.dx[size_t(k)] = r->offsetX;
                d.dy[size_t(k)] = r->offsetY;
            }
            direct.push_back(d);
        }
        // Two sets of 100 moves (every fifth object walks 24 pixels and back), used in turn.
        for (int set = 0; set < 2; ++set) {
            for (int m = 0; m < kMoves; ++m) {
                const uint32_t id = kFirstId + uint32_t(m * (kObjects / kMoves));
                CSprite* o = sprites.GetObject(sprites.FindHandleByServerId(id));
                const int32_t x = o->x >> 16, y = o->y >> 16;
                Move mv{id, x, y, set == 0 ? x + 24 : x, y, {}};
                if (set == 1) mv.x0 = x + 24;
                mv.message.assign(24, 0);
                mv.message[0] = 5;
                Put32(mv.message, 2, id);
                Put32(mv.message, 6, uint32_t(mv.x0));
                Put32(mv.message, 10, uint32_t(mv.y0));
                Put32(mv.message, 14, uint32_t(mv.x1));
                Put32(mv.message, 18, uint32_t(mv.y1));
                mv.message[22] = 100;
                moves[set].push_back(std::move(mv));
            }
        }
    }
};

TownScene& TheTown() {
    static TownScene scene;
    return scene;
}

void BM_StageTickBesideDirectMovesAndFlush(benchmark::State& state) {
    TownScene& s = TheTown();
    double stage = 0, direct = 0, flush = 0, attached = 0, directMoves = 0;
    using Clock = ThreadCpuClock;
    auto sec = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    int set = 0;
    bool stageFirst = true;
    for (auto _ : state) {
        const std::vector<Move>& ms = s.moves[set];
        set ^= 1;
        // The objects start each side at the same place.
        auto reset = [&] {
            for (const Move& m : ms)
                s.sprites.GetObject(s.sprites.FindHandleByServerId(m.serverId))->SetPosition(m.x0 << 16, m.y0 << 16);
        };
        double stageTick = 0, directTick = 0;
        auto runStage = [&] {
            reset();
            const auto t0 = Clock::now();
            for (const Move& m : ms) s.proc->OnReceive(1, m.message.data(), int(m.message.size()));
            const auto t1 = Clock::now();
            s.proc->UpdateAttachedWnds();
            const auto t2 = Clock::now();
            stageTick = sec(t0, t2);
            attached += sec(t1, t2);
        };
        auto runDirect = [&] {
            reset();
            const auto t3 = Clock::now();
            for (const Move& m : ms) {
                CSprite* o = s.sprites.GetObject(s.sprites.FindHandleByServerId(m.serverId));
                if (!o) continue;
                const double path = std::hypot(double(m.x1 - m.x0), double(m.y1 - m.y0));
                const double f =
                    path == 0 ? 1.0 : std::hypot(double(m.x1 - (o->x >> 16)), double(m.y1 - (o->y >> 16))) / path;
                if (f > 2.0) o->SetPosition(m.x1 << 16, m.y1 << 16);
                else o->MoveTo(m.x1 << 16, m.y1 << 16, int32_t(100 * 4 / 100.0 * f * 65536.0));
            }
            const auto t3b = Clock::now();
            const int viewX = 0, viewY = 0;
            for (const DirectWindows& d : s.direct) {
                CSprite* o = s.sprites.GetObject(d.object);
                if (!o) continue;
                int sx = 0, sy = 0;
                o->GetScreenPos(&sx, &sy);
                for (size_t k = 0; k < d.windows.size(); ++k)
                    if (CWndBase* w = s.wnd.GetWnd(d.windows[k])) {
                        w->MoveTo(sx - viewX + d.dx[k], sy - viewY + d.dy[k]);
                        w->Show(true);
                    }
            }
            const auto t4 = Clock::now();
            directTick = sec(t3, t4);
            directMoves += sec(t3, t3b);
        };
        // Each side runs first every other tick, so neither always finds the other's data in the
        // caches.
        if (stageFirst) runStage(), runDirect();
        else runDirect(), runStage();
        stageFirst = !stageFirst;
        stage += stageTick;
        direct += directTick;
        ResetDrawList();
        s.sprites.DrawAll();
        s.wnd.DrawAll();
        const auto t5 = Clock::now();
        RenderToBuffer(s.frame.data(), kW * 2);
        const auto t6 = Clock::now();
        benchmark::DoNotOptimize(s.frame.data());
        flush += sec(t5, t6);
        state.SetIterationTime(stageTick + directTick + sec(t5, t6));
    }
    const double n = double(state.iterations());
    state.counters["stage_us"] = stage / n * 1e6;
    state.counters["attached_us"] = attached / n * 1e6;
    state.counters["direct_us"] = direct / n * 1e6;
    state.counters["direct_moves_us"] = directMoves / n * 1e6;
    state.counters["flush_us"] = flush / n * 1e6;
    state.counters["stage_per_direct"] = direct > 0 ? stage / direct : 0;
    state.counters["stage_per_flush"] = flush > 0 ? stage / flush : 0;
}
BENCHMARK(BM_StageTickBesideDirectMovesAndFlush)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
