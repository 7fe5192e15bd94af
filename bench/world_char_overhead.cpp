// A crowded town's chatter: one tick and one recorded frame (UpdateAll, DrawAll) of 200
// single-definition characters, each with a speech bubble of 40 bytes, a head text and a
// state-effect object over it, beside recording the same frame's shapes and texts directly with
// the drawing calls (each shape and text at the point the objects drew it) in the same run. The
// aim: within 1.5 times the direct recording. Text is drawn in a glyph font that fonttool makes
// from DejaVu Sans (without it the texts record nothing on both sides and the run says so).
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <unistd.h>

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
#include "client/data/tables/magic_tables.h"
#include "client/data/text/text_functions.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kCharacters = 200;
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kEffectMagic = 100;

using bench_shapes::WriteFile;

void WriteText(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) std::abort();
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// Slots 0 and 1 from a glyph font of DejaVu Sans made by fonttool; false when it is missing.
bool LoadGlyphFont() {
    const std::string fonttool = (std::filesystem::canonical("/proc/self/exe").parent_path() / "tools/fonttool/fonttool").string();
    FILE* p = popen("fc-match -f '%{file}' 'DejaVu Sans:lang=en'", "r");
    if (!p) return false;
    char path[512] = {};
    const bool got = std::fgets(path, sizeof path, p) != nullptr;
    pclose(p);
    if (!got || !*path) return false;
    const std::string command = "'" + fonttool + "' glyphfont --half --codepage 950 '" + path + "' 12 half.fnt >/dev/null && '" +
                                fonttool + "' glyphfont --codepage 950 '" + path + "' 12 full.fnt >/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::string define = "<define>";
    for (const char* id : {"0", "1"})
        define += std::string("<font id=\"") + id + "\" englishfont=\"half.fnt\" englishtype=\"16\" chinesefont=\"full.fnt\" chinesetype=\"16\"/>";
    WriteText("fonts.xml", define + "</define>");
    CharSetSelectByName("big5");
    ResetFonts();
    return InitFonts("fonts.xml") && GetHalfFontWidth() > 0;
}

struct OverheadScene {
    std::unique_ptr<CStage> stage;
    CSpriteManager manager;
    bool fonts = false;
    // The direct side: every shape and text where the objects drew it.
    struct Shape {
        int x, y, layer, depth;
        ShapeHandle* shape;
        bool scaledZ;
    };
    struct Text {
        std::string text;
        int x, y, layer, colour, shadow;
    };
    std::vector<Shape> shapes;
    std::vector<Text> texts;

    OverheadScene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/chr");
        std::filesystem::create_directories("setting");
        WriteFile("shape/chr/BODY.shp", bench_shapes::SolidFrame(24, 60, 0x31, true));
        WriteFile("shape/chr/EFFECT.shp", bench_shapes::SolidFrame(14, 14, 0x52, true));
        WriteFile("shape/chr/HEAD.shp", bench_shapes::SolidFrame(30, 11, 0x63, true));
        WriteFile("shape/chr/BUBBLE.shp", bench_shapes::SolidFrame(160, 52, 0x74, true));
        WriteText("chars.def",
                  "[OBJECT]\nSequence = 1100\nProcess = 0x80000102\nDirectory = chr\nSprite = Wait BODY\n"
                  "[OBJECT]\nSequence = 691\nProcess = 2\nDirectory = chr\nSprite = Wait EFFECT\n"
                  "[OBJECT]\nSequence = 681\nProcess = 2\nDirectory = chr\nSprite = Wait HEAD\n"
                  "[OBJECT]\nSequence = 9102\nProcess = 0x1002\nDirectory = chr\nSprite = Wait BUBBLE\n");
        WriteText("setting/chardef.xml",
                  "<?xml version=\"1.0\"?>\n<root><bubble_group number=\"1\" lbubble=\"2\" mbubble=\"2\" bbubble=\"2\"/>"
                  "<bubble_data number=\"2\" obdnum=\"9102\" toffsetx=\"0\" toffsety=\"30\" tcolor=\"2105376\"/></root>\n");
        StartRenderer();
        SetScreenSize(kWidth, kHeight);
        SetClipRect(0, 0, kWidth, kHeight);
        fonts = LoadGlyphFont();
        InitShapeSystem("shape");
        if (LoadThingsFile("chars.def") < 0) std::abort();
        LoadCharDefTables("setting/chardef.xml");
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        auto* magic = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        magic->magic_effect = 14;  // the state kind whose effect object is OBJECT 691
        kMagicTable.store->Place(kEffectMagic, magic);
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(kWidth, 1024);
        manager.Init();
        // The characters stand on the ground floor (cell byte 0): without an own character to
        // set the floor, the layered-cell rule would hide them and draw nothing.
        manager.spaceValue = 0;
        std::mt19937 rng(11);
        for (int i = 0; i < kCharacters; ++i) {
            auto* c = dynamic_cast<CCharObject*>(manager.CreateObject(1100, 0, static_cast<int32_t>(20 + rng() % 1240) << 16,
                                                                      static_cast<int32_t>(400 + rng() % 560) << 16, 0, 0));
            if (!c) std::abort();
            c->SetState(kEffectMagic, 3600000);
            c->ShowHeadText(681, true, "");
            std::string line = "chat line " + std::to_string(i) + " in the town square ";
            line.resize(40, '.');
            c->ShowSpeechBubble(line.c_str());
            // The bubbles outlive the run (their 300 ticks would end them during it).
            if (auto* b = dynamic_cast<CSpeechBubble*>(manager.GetObject(static_cast<ObjectHandle>(c->bubbleObject)))) {
                b->lifeTicks = INT32_MAX;
                if (CTextSprite* t = b->Text()) t->lifeTicks = INT32_MAX;
            }
        }
        // The first frame loads every shape; then the direct side is taken from the objects.
        manager.UpdateAll();
        manager.DrawAll();
        ResetDrawList();
        const MapView v = CurrentMapView();
        for (CRoomCell* cell = manager.drawList.head; cell; cell = cell->drawLinks.next) {
            auto* o = static_cast<CSprite*>(cell);
            const int mapY = o->y >> 16;
            const int x = (o->x >> 16) - v.viewX, y = v.mapHeight - mapY - v.viewY - 1 + v.verticalOffset - (o->z >> 16);
            if (auto* t = dynamic_cast<CTextSprite*>(o)) {
                const uint32_t fg = static_cast<uint32_t>(t->colour) & 0xFFFF;
                texts.push_back({t->text, x, y, t->drawLayer, static_cast<int>(fg), static_cast<int>((fg >> 1) & 0x7BEF)});
            } else if (auto* b = dynamic_cast<CSpeechBubble*>(o)) {
                shapes.push_back({x, y, b->drawLayer, mapY, b->GetCurrentShape(), false});
            } else if (auto* m = dynamic_cast<CMapObject*>(o)) {
                shapes.push_back({x, y, m->GetDrawLayer(mapY), mapY, m->GetCurrentShape(), true});
            }
        }
        // Both sides must record the same frame, or the comparison says nothing.
        objectCommands = RecordedBy([&] { manager.DrawAll(); });
        directCommands = RecordedBy([&] { DrawDirect(); });
        if (objectCommands == 0 || objectCommands != directCommands) {
            std::fprintf(stderr, "the objects record %d commands, the direct side %d\n", objectCommands, directCommands);
            std::abort();
        }
    }
    int objectCommands = 0, directCommands = 0;
    // The commands one side records in a frame.
    template <typename Draw>
    static int RecordedBy(Draw draw) {
        ResetDrawList();
        draw();
        const int n = GetRecordedCount();
        ResetDrawList();
        return n;
    }
    void DrawDirect() {
        for (const Shape& s : shapes) {
            if (s.scaledZ)
                DrawShapeAlphaScaledZ(s.x, s.y, s.shape, s.layer, 0x10000, 0x10000, 2, s.depth);
            else
                DrawShape(s.x, s.y, s.shape, s.layer);
        }
        const int old = GetFont();
        SetFont(1);
        for (const Text& t : texts) {
            const int c = TextDisplayWidth(t.text.c_str());
            const int h = GetHalfFontHeight();
            const int cols = std::min(20, c);
            const int lines = c / 20 + (c % 20 ? 1 : 0);
            DrawTextBox(t.text.c_str(), t.x - cols * GetHalfFontWidth() / 2, t.y - h * lines / 2, t.layer, t.colour, t.shadow, 20,
                        4, 0);
        }
        SetFont(old);
    }
};

OverheadScene& TheOverheadScene() {
    static OverheadScene scene;
    return scene;
}

void BM_OverheadObjectsBesideDirectRecording(benchmark::State& state) {
    OverheadScene& s = TheOverheadScene();
    if (!s.fonts) state.SetLabel("no DejaVu Sans glyph font: texts record nothing");
    Paired(
        state,
        [&] {
            s.manager.UpdateAll();
            s.manager.DrawAll();
            ResetDrawList();
        },
        [&] {
            s.DrawDirect();
            ResetDrawList();
        },
        "objects", "direct");
    state.counters["shapes"] = static_cast<double>(s.shapes.size());
    state.counters["texts"] = static_cast<double>(s.texts.size());
    state.counters["commands"] = static_cast<double>(s.objectCommands);
}
BENCHMARK(BM_OverheadObjectsBesideDirectRecording)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
