// Dressed characters' drawing: DrawAll over 200 characters with twelve paper-doll records each
// (layer sync, the order table, the twelve recorded draws) and the flush of the frame, beside
// recording the same 2,400 frames with plain DrawShapeAlphaScaledZ calls and flushing them in the
// same run: the cost of the paper doll on top of the recording and the blits themselves.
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
#include "client/data/tables/chardef.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kCharacters = 200;
constexpr int kWidth = 1280, kHeight = 720;

// Solid frames standing on their position (hot spot at the bottom centre).
std::vector<uint8_t> SolidFrame(int w, int h, uint8_t fill) { return bench_shapes::SolidFrame(w, h, fill, true); }
using bench_shapes::WriteFile;

struct CharacterScene {
    std::unique_ptr<CStage> stage;
    CSpriteManager manager;
    struct Plain {
        int x, y, depth, layer, scaleX;
        ShapeHandle* shape;
    };
    std::vector<Plain> plain;
    std::vector<uint16_t> frame = std::vector<uint16_t>(static_cast<size_t>(kWidth) * kHeight);

    CharacterScene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/chr");
        std::filesystem::create_directories("setting");
        // The body (1100) and eight looks of a boy (30001..30008: look values 20001..20008), each
        // with five stored views, and the hair (1301).
        std::string defs = "[OBJECT]\nSequence = 1100\nProcess = 0x80000102\nDirectory = chr\nSprite = Wait B00* #4 B10*\n"
                           "[OBJECT]\nSequence = 1301\nDirectory = chr\nSprite = Wait H00*\n";
        for (int g = 0; g < 5; ++g) {
            WriteFile("shape/chr/B0" + std::to_string(g) + ".shp", SolidFrame(24, 60, 0x31));
            WriteFile("shape/chr/B1" + std::to_string(g) + ".shp", SolidFrame(24, 59, 0x32));
            WriteFile("shape/chr/H0" + std::to_string(g) + ".shp", SolidFrame(20, 12, 0x33));
        }
        for (int look = 1; look <= 8; ++look) {
            const std::string name = "L" + std::to_string(look);
            for (int g = 0; g < 5; ++g)
                WriteFile("shape/chr/" + name + "0" + std::to_string(g) + ".shp", SolidFrame(12 + 2 * look, 8 + 4 * look, 0x40));
            defs += "[OBJECT]\nSequence = " + std::to_string(30000 + look) + "\nDirectory = chr\nSprite = Wait " + name + "0*\n";
            defs += "[OBJECT]\nSequence = " + std::to_string(32000 + look) + "\nDirectory = chr\nSprite = Wait " + name + "0*\n";
        }
        FILE* f = std::fopen("chars.def", "w");
        if (!f) std::abort();
        std::fputs(defs.c_str(), f);
        std::fclose(f);
        // The drawing order: every layer once, the body third.
        std::string xml = "<?xml version=\"1.0\"?>\n<root><boy number=\"1100\"/><bhair><number>1301</number></bhair>\n";
        for (const char* pose : {"stand", "ride", "robot"})
            for (const char* g : {"b", "bl", "l", "fl", "f"})
                xml += std::string("<") + pose + "_" + g + " l1=\"5\" l2=\"11\" l3=\"0\" l4=\"4\" l5=\"3\" l6=\"10\" l7=\"2\" "
                       "l8=\"9\" l9=\"1\" l10=\"7\" l11=\"6\" l12=\"8\"/>\n";
        f = std::fopen("setting/chardef.xml", "w");
        if (!f) std::abort();
        std::fputs((xml + "</root>\n").c_str(), f);
        std::fclose(f);

        StartRenderer();
        SetScreenSize(kWidth, kHeight);
        SetClipRect(0, 0, kWidth, kHeight);
        InitShapeSystem("shape");
        if (LoadThingsFile("chars.def") < 0) std::abort();
        LoadCharDefTables("setting/chardef.xml");
        if (!LoadCharDef()) std::abort();
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(kWidth, 1024);
        manager.Init();
        std::mt19937 rng(7);
        CharLook look;
        // Seven looks and three second looks: with the body and the hair, twelve records.
        for (int n = 0; n < 7; ++n) look.SetSlot(n, 20001 + n, n == 1 || n == 4 || n == 5 ? 20008 : 0);
        const MapView v = CurrentMapView();
        for (int i = 0; i < kCharacters; ++i) {
            auto* c = dynamic_cast<CCharObject*>(manager.CreateObject(1100, 0, static_cast<int32_t>(20 + rng() % 1240) << 16,
                                                                      static_cast<int32_t>(400 + rng() % 560) << 16, 0, 0));
            if (!c) std::abort();
            c->SetSex(1);
            c->EnableDollLayers(true);
            c->SetLook(look);
            c->RebuildLook(CCharObject::kRebuildAll);
            c->SetDirection(static_cast<int32_t>(rng() % 256) << 16);
        }
        // The first frame loads every frame and syncs the layers; the plain side draws the same
        // frames at the same points.
        manager.DrawAll();
        ResetDrawList();
        for (CRoomCell* cell = manager.drawList.head; cell; cell = cell->drawLinks.next) {
            auto* c = static_cast<CCharObject*>(static_cast<CSprite*>(cell));
            const int group = c->GetDirectionGroup();
            const int mapY = c->y >> 16;
            const int x = (c->x >> 16) - v.viewX, y = v.mapHeight - mapY - v.viewY - 1 + v.verticalOffset;
            for (int i = 0; i < kCharDefPositions; ++i) {
                const int m = CharDefLayerAt(0, group, i);
                for (const CharDollLayer* l : {c->PrimaryLayer(m), m != 0 ? c->SecondaryLayer(m) : nullptr})
                    if (l && l->entry)
                        plain.push_back({x, y, mapY, c->GetDrawLayer(mapY), c->mirrorSign * 0x10000,
                                         GetThingFrameShape(l->entry, l->entry->frameCount > 1 ? group : 0, false)});
            }
        }
    }
};

CharacterScene& TheCharacterScene() {
    static CharacterScene scene;
    return scene;
}

void BM_CharactersBesidePlainScaledZ(benchmark::State& state) {
    CharacterScene& s = TheCharacterScene();
    Paired(
        state,
        [&] {
            s.manager.DrawAll();
            RenderToBuffer(s.frame.data(), kWidth * 2);
        },
        [&] {
            for (const auto& p : s.plain) DrawShapeAlphaScaledZ(p.x, p.y, p.shape, p.layer, p.scaleX, 0x10000, 2, p.depth);
            RenderToBuffer(s.frame.data(), kWidth * 2);
        },
        "characters", "plain_scaled_z");
    state.counters["frames"] = static_cast<double>(s.plain.size());
}
BENCHMARK(BM_CharactersBesidePlainScaledZ)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
