// The maps' drawing: one frame of the mini map and one of the large map's stage page with 2,000
// objects in the server-id map (other players, party members, monsters, NPCs with and without
// quest icons, static objects), recorded, each beside recording the same markers with plain
// DrawShape calls from a prepared list in the same run: the cost of the server-id walk, the
// class and character tests and the mapping on top of the recording itself.
// bench-link: client_world ui_harness test_support
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_shape_files.h"
#include "bench/bench_temp_folder.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/maps/mini_map.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/world/fakes/recording_links.h"

namespace {

// Builds one scene of windows, sprites and small shape files on first use, then times the maps'
// own drawing against a replay of the marker calls captured from that scene. Setup is ordered:
// files before the shape system, windows before the maps that attach to them, objects and queries
// before the capture. Both benchmarks share the scene and reset the draw list after each
// recording, so commands do not pile up between samples.
constexpr int kObjects = 2000;
constexpr int kMapW = 4000, kMapH = 3000;

// The script in the scene's constructor creates windows 100 and 200 by number, and the child
// entries name the other windows by id, so these ids have to be changed in step.
constexpr const char* kWindows = R"(<root>
  <window id="100" class="1" style="1" range="1090,0,180,150"><child>270</child><child>271</child><child>272</child></window>
  <window id="270" class="2" style="1" range="0,0,180,16"/>
  <window id="271" class="2" style="1" range="86,98,80,16"/>
  <window id="272" class="12" style="1" range="10,20,160,110"/>
  <window id="200" class="2" style="1" range="20,10,760,560"><child>557</child><child>12298</child><child>12299</child></window>
  <window id="557" class="12" style="1" range="20,30,720,520"/>
  <window id="12298" class="2" style="1" range="200,4,200,16"/>
  <window id="12299" class="9" style="1" range="560,4,160,20"/>
</root>)";

// Per-object character values read through the maps' query table.
struct Values {
    bool enemy = false;
    int questKind = 0;
};
std::vector<Values>* g_values = nullptr;
// Takes the low 16 bits of the handle as the index: 0x00030005 reads entry 5. A missing table or
// an index past its end gives null, which both queries turn into a default answer.
const Values* ValuesOf(const CSprite* o) {
    const size_t i = static_cast<size_t>(o->handle & 0xFFFF);
    return g_values && i < g_values->size() ? &(*g_values)[i] : nullptr;
}

// Has to stay where it was constructed: the global pointer and the query table hold addresses of
// its members. Members are destroyed in reverse order, so the two maps go before the harness they
// were built on.
struct MapsScene {
    std::unique_ptr<ui_harness::UiHarness> ui;
    world_test::RecordingStage link;
    std::unique_ptr<CSpriteManager> sprites;
    std::unique_ptr<CStage> stage;
    std::unique_ptr<CMiniMap> mini;
    std::unique_ptr<CStageMap> big;
    std::vector<Values> values;
    maps::CharacterQueries queries;
    struct Plain {
        int x, y;
        ShapeHandle* shape;
        int layer;
    };
    std::vector<Plain> miniPlain, stagePlain;

    MapsScene() {
        EnterBenchTempFolder();
        namespace fs = std::filesystem;
        fs::create_directories("shape/wnd01");
        fs::create_directories("shape/quest/icon");
        fs::create_directories("shape/smap");
        for (const char* n : {"w033_01", "w033_02", "w033_03", "w033_04", "w033_05", "w033_06", "w033_07", "w033_08",
                              "w033_09", "w033_11", "w033_14", "w033_15", "w033_16", "w033_17", "w065_20", "w065_21",
                              "w065_22", "w065_23", "w065_34", "w065_35", "w065_36", "w065_37", "w026_04"})
            bench_shapes::WriteFile(std::string("shape/wnd01/") + n + ".shp", bench_shapes::SolidFrame(6, 6, 0x55, false));
        for (const char* n : {"main", "dungeon", "repeat"})
            for (const char* p : {"_04", "_05"})
                bench_shapes::WriteFile(std::string("shape/quest/icon/quest_") + n + p + ".shp",
                                        bench_shapes::SolidFrame(8, 8, 0x66, false));
        bench_shapes::WriteFile("shape/smap/big.shp", bench_shapes::SolidFrame(400, 300, 0x22, false));
        bench_shapes::WriteFile("shape/smap/bigm.shp", bench_shapes::SolidFrame(400, 300, 0x22, false));
        bench_shapes::WriteFile("shape/nullshp.shp", bench_shapes::SolidFrame(2, 2, 0x11, false));

        ui = std::make_unique<ui_harness::UiHarness>(1280, 720);
        SetUiPainter(nullptr);  // the production painter, not the harness's logging one
        SetNullShapeName("nullshp");
        InitShapeSystem("shape");
        if (!ui->LoadXml("maps.xml", kWindows)) std::abort();
        ui->StartEventLog();  // the window library's Lua state
        // Leaves the two windows in globals that the Attach calls further down read back; the
        // width matches the 1280 given to the harness.
        if (
            !ui->RunLua("WND_MINIMAP = window.create(100) WND_STAGEMAP = window.create(200) SYSTEM_SCREEN_WIDTH = 1280"))
            std::abort();
        sprites = std::make_unique<CSpriteManager>();
        sprites->Init();
        link.sprites = sprites.get();
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(kMapW, kMapH);

        // The own character in the middle, four party members, then the mix.
        CSprite* own = sprites->CreateBareObject(0x1102, 0, kMapW / 2 << 16, kMapH / 2 << 16, 0, 0);
        // The own character gets no server id here, so the 2,000 registered objects do not include
        // it.
        sprites->mainPlayer = own->handle;
        // A fixed seed repeats the scene from run to run of one build. Adding or removing a draw
        // shifts the values that follow it.
        std::mt19937 rng(7);
        // The NPC code is listed twice, so about half of the 1,996 mixed objects are NPCs and
        // about a quarter each are players and static objects.
        const ClassCode codes[] = {maps::kOtherPlayerCode, maps::kNpcCode, maps::kNpcCode, maps::kStaticObjectCode};
        for (int i = 0; i < kObjects; ++i) {
            const ClassCode code = i < 4 ? maps::kOtherPlayerCode : codes[rng() % 4];
            CSprite* o = sprites->CreateBareObject(code, 0, static_cast<int32_t>(rng() % kMapW) << 16,
                                                   static_cast<int32_t>(rng() % kMapH) << 16, 0, 0);
            if (!o) std::abort();
            const uint32_t serverId = 1000 + static_cast<uint32_t>(i);
            sprites->RegisterServerId(serverId, o->handle);
            const size_t slot = static_cast<size_t>(o->handle & 0xFFFF);
            // The handle decides the slot, so entries are not simply appended: slot 7 with three
            // entries grows the vector to eight, and the gap keeps the defaults.
            if (values.size() <= slot) values.resize(slot + 1);
            if (i < 4) link.party.push_back({true, serverId, 0, 0, 0});
            if (code == maps::kNpcCode) {
                values[slot].enemy = rng() % 2 == 0;
                // One NPC in four on average gets 9, 10 or 11; the others keep 0, the same answer
                // the query gives for an object without an entry.
                values[slot].questKind = rng() % 4 == 0 ? 9 + static_cast<int>(rng() % 3) : 0;
            }
        }
        g_values = &values;
        queries.isEnemyOf = [](const CSprite* c, const CSprite*) {
            const Values* v = ValuesOf(c);
            return v && v->enemy;
        };
        queries.questKind = [](const CSprite* c) {
            const Values* v = ValuesOf(c);
            return v ? v->questKind : 0;
        };
        maps::SetCharacterQueries(&queries);

        mini = std::make_unique<CMiniMap>(&ui->Wnd());
        big = std::make_unique<CStageMap>(&ui->Wnd());
        mini->SetPicture("smap\\big");
        big->SetStagePicture("smap\\bigm");
        mini->Attach(GetLua().GetGlobalNumber("WND_MINIMAP"));
        big->Attach(GetLua().GetGlobalNumber("WND_STAGEMAP"));
        big->page = 0;

        // What each map draws, once, taken from a painter that keeps the marker draws.
        miniPlain = Capture([&] { mini->DrawContent(); });
        stagePlain = Capture([&] { big->DrawStagePage(); });
    }

    // The shapes a draw records, as a prepared list.
    template <typename Draw>
    std::vector<Plain> Capture(Draw draw) {
        // Only the two calls overridden here enter the list; anything else drawn goes to the base
        // painter and is absent from the replay.
        struct Keep : UiPainter {
            std::vector<Plain>* out;
            void DrawShape(int x, int y, ShapeHandle* shape, int layer) override { out->push_back({x, y, shape, layer}); }
            // Drops the operation and its three extra numbers, so the replay records a plain shape
            // at the same place and layer.
            void DrawShapeOp(UiShapeOp, int x, int y, ShapeHandle* shape, int layer, int, int, int) override {
                out->push_back({x, y, shape, layer});
            }
        };
        std::vector<Plain> list;
        Keep keep;
        keep.out = &list;
        // The call hands back the painter it replaces, which must be put back before the local one
        // goes out of scope.
        UiPainter* previous = SetUiPainter(&keep);
        draw();
        SetUiPainter(previous);
        ResetDrawList();
        return list;
    }
};

MapsScene& TheMapsScene() {
    static MapsScene scene;
    return scene;
}

// The reset is part of the timed work, as it is on the map side, so it weighs on both.
void RecordPlain(const std::vector<MapsScene::Plain>& list) {
    for (const auto& p : list) DrawShape(p.x, p.y, p.shape, p.layer);
    ResetDrawList();
}

// Leaves the commands in the draw list so that the caller can read their count.
void RecordPlainKeep(const std::vector<MapsScene::Plain>& list) {
    for (const auto& p : list) DrawShape(p.x, p.y, p.shape, p.layer);
}

void BM_MiniMapBesidePlain(benchmark::State& state) {
    MapsScene& s = TheMapsScene();
    Paired(
        state,
        [&] {
            s.mini->DrawContent();
            ResetDrawList();
        },
        [&] { RecordPlain(s.miniPlain); }, "mini_map", "plain");
    state.counters["markers"] = static_cast<double>(s.miniPlain.size());
    // One more frame outside the timing, only to count its commands. Without the reset before the
    // replay, plain_cmds would include the map's own commands.
    s.mini->DrawContent();
    state.counters["cmds"] = GetRecordedCount();
    ResetDrawList();
    RecordPlainKeep(s.miniPlain);
    state.counters["plain_cmds"] = GetRecordedCount();
    ResetDrawList();
}
// Manual time makes the library report the durations handed to it, not the wall time of an
// iteration that runs both sides.
BENCHMARK(BM_MiniMapBesidePlain)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StagePageBesidePlain(benchmark::State& state) {
    MapsScene& s = TheMapsScene();
    Paired(
        state,
        [&] {
            s.big->DrawStagePage();
            ResetDrawList();
        },
        [&] { RecordPlain(s.stagePlain); }, "stage_page", "plain");
    state.counters["markers"] = static_cast<double>(s.stagePlain.size());
}
BENCHMARK(BM_StagePageBesidePlain)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
