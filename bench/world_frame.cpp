// One in-game frame of the world test scene (the demo town built by worldkit, 1280 x 720,
// scrolling 4 pixels a frame, terrain cache warm, depth strips redrawn, four lights, the town's
// scenery placed from its map entries with the demo's pictures and shadows, and 48 dressed
// characters of the demo along the camera's road, standing, riding and in the robot pose, with
// their shadows; the characters' pictures come from the demo game folder's data2.pak, so the demo
// target must be built, else the frame has no characters and says so): the world's
// recording work alone, recording and flushing together, and beside them the draw list's own
// flush of the same recorded commands in the same run. The aim: recording costs less than the
// flush.
// bench-link: client_world
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/data/loader/table_description.h"
#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/stage_tables.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_figures.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/pak/pak.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kW = 1280, kH = 720;

class FrameBenchHost : public UiHost {
public:
    int ScreenWidth() const override { return kW; }
    int ScreenHeight() const override { return kH; }
    bool ShadowSwitch() const override { return true; }
};

// The source tree: VEYRUN_SOURCE_DIR, else from this file's path (absolute, or relative to the
// build folder the benchmark lives in).
std::filesystem::path SourceRoot() {
    if (const char* env = std::getenv("VEYRUN_SOURCE_DIR")) return env;
    std::filesystem::path file(__FILE__);
    if (file.is_relative()) file = std::filesystem::canonical("/proc/self/exe").parent_path() / file;
    return file.parent_path().parent_path();
}

// The demo's scenery pictures (content/demo/pictures.py, then shapetool) under shape/demo of the
// current folder; false when a tool failed.
bool MakeSceneryShapes() {
    const char* names[] = {"TREE0", "TREEs", "ROCK0", "ROCKs", "HOUSE0", "HOUSEs", "LAMP0", "LAMPs", "FLOWER0", "WELL0"};
    std::string command = "python3 '" + (SourceRoot() / "content/demo/pictures.py").string() + "' . ";
    for (const char* n : names) command += std::string(n) + " ";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    const std::string shapetool = (std::filesystem::canonical("/proc/self/exe").parent_path() / "tools/shapetool/shapetool").string();
    std::filesystem::create_directories("shape/demo");
    char name[64], spot[64];
    int made = 0;
    bool ok = true;
    while (std::fscanf(p, "%63s %63s", name, spot) == 2) {
        const std::string encode = "'" + shapetool + "' encode --hotspot " + spot + " shape/demo/" + name + ".shp " + name +
                                   ".png >/dev/null";
        ok = ok && std::system(encode.c_str()) == 0;
        ++made;
    }
    return pclose(p) == 0 && ok && made == static_cast<int>(sizeof names / sizeof names[0]);
}

// The demo's characters: their definitions (pictures.py) in chars.def, their pictures from the
// demo game folder's data2.pak (copied here and mounted), the tables and drawing order of its
// chardef.xml; false when a part is missing.
bool LoadDemoCharacters() {
    const std::filesystem::path demo = std::filesystem::canonical("/proc/self/exe").parent_path() / "demo/game/data2.pak";
    std::error_code error;
    std::filesystem::create_directories("setting");
    if (!std::filesystem::copy_file(demo, "data2.pak", std::filesystem::copy_options::overwrite_existing, error) ||
        !std::filesystem::copy_file(SourceRoot() / "content/demo/setting/chardef.xml", "setting/chardef.xml",
                                    std::filesystem::copy_options::overwrite_existing, error))
        return false;
    const std::string command = "python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pictures; "
                                "sys.stdout.write(pictures.character_definitions())' '" +
                                (SourceRoot() / "content/demo").string() + "' > chars.def";
    if (std::system(command.c_str()) != 0) return false;
    PakInit();
    if (PakMount("data2.pak", 0) <= 0 || LoadThingsFile("chars.def") < 0) return false;
    LoadCharDefTables(kCharDefFilePath);
    return LoadCharDef();
}

// 48 characters in two rows along the camera's road: both sexes, the six looks, every facing,
// one in four riding the horse and one in eight the robot.
std::vector<CharFigure> RoadCharacters(int mapWidth) {
    std::vector<CharFigure> out;
    const int32_t looks[4][8] = {{20127, 20263, 0, 0, 0, 0, 20058, 0},
                                 {0, 20129, 0, 0, 0, 0, 0, 0},
                                 {20127, 20264, 22001, 0, 0, 0, 0, 0},
                                 {0, 20263, 22001, 0, 0, 0, 20058, 0}};
    for (int i = 0; i < 48; ++i) {
        CharFigure f;
        f.x = 100 + (mapWidth - 200) * (i / 2) / 24;
        f.y = i % 2 ? 440 : 520;
        f.sex = static_cast<uint8_t>(i % 2);
        f.hairStyle = static_cast<uint8_t>(i % 7);
        f.ride = static_cast<uint16_t>(i % 8 == 7 ? 2 : i % 4 == 3 ? 1 : 0);
        f.facing = (i * 37) & 0xFF;
        for (int n = 0; n < 8; ++n) f.look.SetSlot(n, looks[i % 4][n], 0);
        out.push_back(f);
    }
    return out;
}

struct FrameScene {
    std::filesystem::path folder;
    FrameBenchHost host;
    CZBuffer depth;
    std::unique_ptr<CSpriteManager> sprites;
    std::unique_ptr<CStage> stage;
    std::vector<uint16_t> frame = std::vector<uint16_t>(size_t(kW) * kH);
    int x = 200, y = 480;
    int characters = 0;
    bool ok = false;

    FrameScene() {
        folder = std::filesystem::temp_directory_path() / ("veyrun-bench-frame-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string command = "python3 '" + (SourceRoot() / "tools/worldkit/worldkit.py").string() + "' demo '" +
                                    (SourceRoot() / "tools/worldkit/demo").string() + "' -o '" + folder.string() +
                                    "' >/dev/null";
        if (std::system(command.c_str()) != 0) return;
        std::filesystem::current_path(folder);
        FILE* f = std::fopen("define.xml", "wb");
        if (!f) return;
        std::fputs("<root><stage load=\"setting/stage.xml\"/></root>", f);
        std::fclose(f);
        CreateStringArena();
        kStageTable.store->Allocate(static_cast<size_t>(kStageTable.max));
        if (!LoadStageTable("define.xml")) return;
        SetUiHost(&host);
        if (StartRenderer() != 1) return;
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        sprites = std::make_unique<CSpriteManager>();
        sprites->Init();
        sprites->SetViewSize(kW, kH);
        sprites->InitStamps();
        sprites->ambientLevel = 96;
        if (!MakeSceneryShapes()) return;
        InitShapeSystem("shape");
        if (LoadThingsFile((SourceRoot() / "content/demo/setting/objects.def").c_str()) < 0) return;
        stage = std::make_unique<CStage>();
        stage->SetDepthSources(&depth, sprites.get());
        ok = stage->Load(1, 0);
        if (ok) {
            PlaceMapEntries(*sprites, stage->Entries());
            stage->RefreshDepthMap();
            if (LoadDemoCharacters()) {
                ResetSharedShapes();
                sprites->Init();
                characters = PlaceCharFigures(*sprites, RoadCharacters(stage->MapWidth()));
            }
            if (characters == 0) std::fprintf(stderr, "world_frame: no characters (build the demo target)\n");
        }
        // Warm the terrain cache and the depth map.
        for (int i = 0; i < 4; ++i) Flush();
    }
    ~FrameScene() {
        if (sprites) sprites->DeleteAll();
        stage.reset();
        sprites.reset();
        FreeAllThings();
        FreeCharDefTables();
        ResetSharedShapes();
        ShutdownShapes();
        PakShutdown();
        SetUiHost(nullptr);
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    // The in-game frame with four lights around the camera; the camera scrolls 4 pixels a frame
    // back and forth across the town.
    void Record() {
        x += 4;
        if (x > stage->MapWidth() - 200) x = 200;
        DrawStageFrame(*stage, nullptr, x, y, {});
        sprites->Clear();
        for (int i = 0; i < 4; ++i) sprites->AddLight(200 + 250 * i, 300 + 40 * i, 10 + i, 24);
        sprites->DrawAll();
        sprites->Apply(stage->ViewX(), stage->ViewY());
    }
    void Flush() {
        Record();
        RenderToBuffer(frame.data(), kW * 2);
    }
};

FrameScene& Scene() {
    static FrameScene scene;
    return scene;
}

void BM_WorldFrameRecording(benchmark::State& state) {
    FrameScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo scene did not build (python3 and worldkit needed)");
        return;
    }
    for (auto _ : state) {
        s.Record();
        state.PauseTiming();
        ResetDrawList();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WorldFrameRecording)->Unit(benchmark::kMicrosecond);

void BM_WorldFrameRecordAndFlush(benchmark::State& state) {
    FrameScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo scene did not build");
        return;
    }
    for (auto _ : state) s.Flush();
}
BENCHMARK(BM_WorldFrameRecordAndFlush)->Unit(benchmark::kMicrosecond);

// The reference: the draw list's flush of the same recorded frame.
void BM_DrawListFlushOfTheFrame(benchmark::State& state) {
    FrameScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the demo scene did not build");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.Record();
        state.ResumeTiming();
        RenderToBuffer(s.frame.data(), kW * 2);
    }
}
BENCHMARK(BM_DrawListFlushOfTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
