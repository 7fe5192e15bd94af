// Map objects' drawing: DrawAll over 2,000 map objects on an empty 1280 x 1024 map, each with a
// shadow, a light and the depth-tested form of the draw table, beside recording the same frames
// (each object's picture and its shadow) with plain DrawShapeAlphaZ calls in the same run: the
// cost of the layer bands, the screen tests, the table, the shadow's tint and the light on top of
// the recording itself.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_shape_files.h"
#include "bench/bench_temp_folder.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kMapObjects = 2000;

std::vector<uint8_t> SolidFrame(int w, int h) { return bench_shapes::SolidFrame(w, h, 0x44, false); }
using bench_shapes::WriteFile;

struct MapObjectScene {
    std::unique_ptr<CStage> stage;
    CSpriteManager manager;
    struct Plain {
        int x, y, depth;
        ShapeHandle* shape;
        ShapeHandle* shadow;
        int layer;
    };
    std::vector<Plain> plain;
    std::vector<CMapObject*> objects;
    MapObjectScene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/scenery");
        WriteFile("shape/scenery/tree.shp", SolidFrame(24, 32));
        WriteFile("shape/scenery/tres.shp", SolidFrame(24, 8));
        FILE* f = std::fopen("scenery.def", "w");
        if (!f) std::abort();
        std::fputs("[OBJECT]\nSequence = 1\nProcess = 2\nFlags = 0x400000\nDirectory = scenery\nSprite = wait TREE\n", f);
        std::fclose(f);
        StartRenderer();
        SetScreenSize(1280, 720);
        SetClipRect(0, 0, 1280, 720);
        InitShapeSystem("shape");
        if (LoadThingsFile("scenery.def") < 0 || !PreloadThingById(1, nullptr)) std::abort();
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(1280, 1024);
        manager.Init();
        std::mt19937 rng(3);
        const MapView v = CurrentMapView();
        for (int i = 0; i < kMapObjects; ++i) {
            auto* o = dynamic_cast<CMapObject*>(manager.CreateObject(1, 0, static_cast<int32_t>(rng() % 1260) << 16,
                                                                     static_cast<int32_t>(300 + rng() % 700) << 16, 0, 0));
            if (!o) std::abort();
            o->lightId = 1;
            const int mapY = o->y >> 16;
            plain.push_back({(o->x >> 16) - v.viewX, v.mapHeight - mapY - v.viewY - 1 + v.verticalOffset, mapY,
                             o->GetCurrentShape(), nullptr, o->GetDrawLayer(mapY)});
            objects.push_back(o);
        }
        // The first frame loads every shadow.
        manager.DrawAll();
        ResetDrawList();
        for (size_t i = 0; i < plain.size(); ++i) plain[i].shadow = objects[i]->shadowShape;
    }
};

MapObjectScene& TheMapObjectScene() {
    static MapObjectScene scene;
    return scene;
}

void BM_MapObjectsBesidePlainZ(benchmark::State& state) {
    MapObjectScene& s = TheMapObjectScene();
    Paired(
        state,
        [&] {
            s.manager.DrawAll();
            ResetDrawList();
        },
        [&] {
            for (const auto& p : s.plain) {
                DrawShapeAlphaZ(p.x, p.y, p.shape, p.layer, 2, p.depth);
                DrawShapeAlphaZ(p.x, p.y, p.shadow, kShadowLayer, 2, p.depth);
            }
            ResetDrawList();
        },
        "map_objects", "plain_z");
}
BENCHMARK(BM_MapObjectsBesidePlainZ)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
