// The maps' test world.
#include "tests/client/world/maps/maps_fixture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/support/fixture_cache.h"

namespace maps_test {

namespace {

// Gives names one spelling, so "Wnd01/W033_08" and "wnd01\w033_08" compare equal. The cast to
// unsigned char is needed because tolower is undefined for negative char values.
std::string Normalised(std::string s) {
    for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// The shape's name without the shape folder and the file suffix ("wnd01\w033_08").
std::string NameOf(ShapeHandle* shape) {
    // A null handle is logged under a name of its own, so a draw without a shape still shows up in
    // the log.
    if (!shape) return "null";
    std::string n = Normalised(shape->name);
    // "shape\" is six characters and ".shp" four. The name is normalised first, so these tests
    // need only the one spelling.
    if (n.starts_with("shape\\")) n.erase(0, 6);
    if (n.ends_with(".shp")) n.resize(n.size() - 4);
    return n;
}

// The values of the objects of the running test.
std::map<const CSprite*, CharacterValues>* g_values = nullptr;
// The query lambdas in Build capture nothing and reach the running world's values through
// g_values, which Build sets and the destructor clears. An object without values gives null, and
// find is used so that asking doesn't add an entry.
const CharacterValues* ValuesOf(const CSprite* o) {
    if (!g_values) return nullptr;
    auto it = g_values->find(o);
    return it == g_values->end() ? nullptr : &it->second;
}

// A plain stage for hidden positions (3: flag 0x20, 4: flag 0x60) and the stage rows the world
// pages name.
constexpr const char* kHiddenDesc = R"(# A small stage whose position is hidden.
[map]
version = 0x10006
cell = 32

[legend]
.  1  0  0
#  3  1  1

[grid]
##########
#........#
#........#
#........#
#........#
#........#
##########

[stage 3]
name.big5 = Hidden
name.eng = Hidden
map = map\hidden.mpc
brush = brush\demo.icn
msg = map\hidden.mpc
smap = smap\hidden
hidepos = 1

[stage 4]
name.big5 = Fog
name.eng = Fog
map = map\hidden.mpc
brush = brush\demo.icn
msg = map\hidden.mpc
smap = smap\hidden
hidepos = 1
fog = 1

[stage 7]
name.eng = Harbour
name.big5 = Harbour
map = map\hidden.mpc
brush = brush\demo.icn
smap = smap\hidden

[stage 41]
name.eng = Summit
name.big5 = Summit
map = map\hidden.mpc
brush = brush\demo.icn
smap = smap\hidden

[stage 73]
name.eng = North Pass
name.big5 = North Pass
map = map\hidden.mpc
brush = brush\demo.icn
smap = smap\hidden

[stage 76]
name.eng = Old Mine
name.big5 = Old Mine
map = map\hidden.mpc
brush = brush\demo.icn
smap = smap\hidden
)";

// Child ranges are relative to the parent, and the fixture's constants depend on them: control 272
// lies at 1090+10, 0+20, which is kMiniLeft, kMiniTop, and control 557 at 20+20, 10+30, which is
// kStageLeft, kStageTop. Change them together. Build replaces the @HANDLERS@ marker.
constexpr const char* kWindows = R"(<root>
  <color id="1" normal="255,255,255,255"/>
  <window id="100" class="1" style="1" range="1090,0,180,150"><child>270</child><child>271</child><child>272</child></window>
  <window id="270" class="2" style="1" range="0,0,180,16" fcolor="1"/>
  <window id="271" class="2" style="1" range="86,98,80,16" fcolor="1"/>
  <window id="272" class="12" style="1" range="10,20,160,110"/>
  <window id="200" class="2" style="1" range="20,10,760,560" fcolor="1"><child>557</child><child>12298</child><child>12299</child></window>
  <window id="557" class="12" style="1" range="20,30,720,520"@HANDLERS@/>
  <window id="12298" class="2" style="1" range="200,4,200,16" fcolor="1"/>
  <window id="12299" class="9" style="1" range="560,4,160,20"/>
  <window id="300" class="12" style="1" range="0,600,100,100"/>
</root>)";

}  // namespace

// Apart from the last place, each position is given for three screen sizes in proportion: 100,100
// at 800x600 becomes 128,128 at 1024x768 (times 1.28) and 160,120 at 1280x720 (times 1.6 and 1.2).
// The last place has stage 0 and is not among the six. Only the first place has a label of its
// own.
std::string TestWorldPages() {
    return R"(# The tests' world pages: world 1 with six places, world 2 without places.
[world 1]
800x600 = 400,300
1024x768 = 512,384
1280x720 = 640,360
colour = 0x2A5C8C

[place 1 1]
stage = 1
label = Morningwind
800x600 = 100,100
1024x768 = 128,128
1280x720 = 160,120

[place 1 2]
stage = 2
800x600 = 250,90
1024x768 = 320,115
1280x720 = 400,108

[place 1 3]
stage = 73
800x600 = 300,220
1024x768 = 384,282
1280x720 = 480,264

[place 1 4]
stage = 76
800x600 = 120,240
1024x768 = 154,307
1280x720 = 192,288

[place 1 5]
stage = 7
800x600 = 200,160
1024x768 = 256,205
1280x720 = 320,192

[place 1 6]
stage = 41
800x600 = 340,60
1024x768 = 435,77
1280x720 = 544,72

[place 1 7]
stage = 0
800x600 = 10,10
1024x768 = 10,10
1280x720 = 10,10

[world 2]
800x600 = 200,150
1024x768 = 256,192
1280x720 = 320,180
colour = 0x406080
)";
}

// ---- the log ----

namespace {
// A log entry with its kind and place; the other fields keep their defaults.
Drawn MapDrawEntry(std::string what, int x, int y, int layer) {
    Drawn d;
    d.what = std::move(what);
    d.x = x, d.y = y, d.layer = layer;
    return d;
}
}  // namespace

// Like the other drawing overrides, this logs the call and then passes it to UiPainter, so a test
// can check the log and the rendered frame of the same draw.
void DrawLog::FillRect(int x, int y, int w, int h, uint32_t colour, int layer) {
    Drawn d = MapDrawEntry("fill", x, y, layer);
    d.w = w, d.h = h, d.colour = colour;
    items.push_back(d);
    UiPainter::FillRect(x, y, w, h, colour, layer);
}
void DrawLog::FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) {
    Drawn d = MapDrawEntry("fillhalf", x, y, layer);
    d.w = w, d.h = h, d.colour = colour;
    // Only half fills record the clip rectangle in force; for other entries the clip fields stay
    // 0.
    d.clipX = clip_[0], d.clipY = clip_[1], d.clipW = clip_[2], d.clipH = clip_[3];
    items.push_back(d);
    UiPainter::FillRectHalf(x, y, w, h, colour, layer);
}
// The entry keeps the default scale 0x10000 and alpha false, so a plain draw reads like an
// unscaled one made through DrawShapeOp.
void DrawLog::DrawShape(int x, int y, ShapeHandle* shape, int layer) {
    items.push_back(MapDrawEntry(NameOf(shape), x, y, layer));
    UiPainter::DrawShape(x, y, shape, layer);
}
void DrawLog::DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                          int param) {
    Drawn d = MapDrawEntry(NameOf(shape), x, y, layer);
    // Of the operation only Alpha or not Alpha is kept, and param is not logged; both still reach
    // the painter.
    d.alpha = op == UiShapeOp::Alpha;
    d.scaleX = scaleX, d.scaleY = scaleY;
    items.push_back(d);
    UiPainter::DrawShapeOp(op, x, y, shape, layer, scaleX, scaleY, param);
}
void DrawLog::DrawText(const char* text, int x, int y, int layer, int colour, int shadow) {
    Drawn d = MapDrawEntry("text", x, y, layer);
    d.colour = static_cast<uint32_t>(colour);
    // A null text is logged as an empty string, as a std::string can't be built from null; the
    // painter gets the pointer as it came.
    d.text = text ? text : "";
    items.push_back(d);
    UiPainter::DrawText(text, x, y, layer, colour, shadow);
}
void DrawLog::SetClipRect(int x, int y, int w, int h) {
    // A copy of the painter's clip, kept so that FillRectHalf can log it. It must follow every
    // set, push and pop.
    clip_ = {x, y, w, h};
    UiPainter::SetClipRect(x, y, w, h);
}
// Saves the current clip without changing it, so draws after a push keep the same clip until
// SetClipRect is called.
int DrawLog::PushClipRect() {
    clipStack_.push_back(clip_);
    return UiPainter::PushClipRect();
}
int DrawLog::PopClipRect() {
    // With nothing saved, the copy stays as it is; the call still goes on to the painter, whose
    // result is returned.
    if (!clipStack_.empty()) clip_ = clipStack_.back(), clipStack_.pop_back();
    return UiPainter::PopClipRect();
}
// Matches a whole name or its last parts after a '\'. "w033_08" finds "wnd01\w033_08", where the
// character before the match, at 13-7-1 = 5, is '\'. "33_08" doesn't, as a '0' stands before it.
// The size test comes first so that this index can't fall below zero.
std::vector<Drawn> DrawLog::Of(const std::string& name) const {
    const std::string n = Normalised(name);
    std::vector<Drawn> out;
    for (const Drawn& d : items)
        if (d.what == n || (d.what.size() > n.size() && d.what.compare(d.what.size() - n.size(), n.size(), n) == 0 &&
                            d.what[d.what.size() - n.size() - 1] == '\\'))
            out.push_back(d);
    return out;
}

// ---- the world ----

MapsWorld::MapsWorld() = default;

// Takes the world down from the maps inwards: the maps go before the queries, stage, sprites,
// shapes and windows they were built on. Build may have stopped half way, so each step copes with
// a part that was never made. The working folder is restored last in the body, before the member
// dir_ is destroyed.
MapsWorld::~MapsWorld() {
    mini_.reset();
    big_.reset();
    maps::SetCharacterQueries(nullptr);
    g_values = nullptr;
    stage_.reset();
    if (sprites_) sprites_->DeleteAll();
    sprites_.reset();
    // The flag is set right after InitShapeSystem, so a Build that failed earlier doesn't shut
    // down a system that never started.
    if (shapes_) ShutdownShapes();
    ResetFonts();
    ui_.reset();
    if (tables_) {
        FreeXmlDefine();
        FreeStringTables();
    }
    cd_.reset();
}

// Returns false at the first step that fails and leaves the clearing up to the destructor. The
// order matters: worldkit writes the files that the table and shape steps read, and the windows
// must exist before the maps are attached to them.
bool MapsWorld::Build() {
    namespace fs = std::filesystem;
    // Comes first because the loaders below are given relative paths such as "msg.xml" and
    // "shape", which must resolve inside the temporary folder.
    cd_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
    CharSetSelectByName("big5");
    SetLanguage(1);
    ui_ = std::make_unique<ui_harness::UiHarness>(kWidth, kHeight);

    // Maps, Stage rows and mini-map pictures; world pages.
    const fs::path src = dir_ / "src";
    fs::create_directories(src);
    const std::string demo = testing_support::SourceDir() + "/tools/worldkit/demo";
    for (const char* n : {"town.desc", "field.desc", "demo.tiles"}) fs::copy_file(fs::path(demo) / n, src / n);
    testing_support::WriteFile(src / "hidden.desc", kHiddenDesc);
    if (map_test::Worldkit({"demo", src.string(), "-o", dir_.path()}) != 0) return false;
    // The town's picture at 8 pixels a cell (320 x 240), larger than the mini map's control.
    if (map_test::Worldkit({"minimap", (src / "town.desc").string(), "-o", dir_ / "smap/town8.png", "--scale", "8"}) != 0)
        return false;
    testing_support::WriteFile(dir_ / "pages.desc", TestWorldPages());
    if (map_test::Worldkit({"worldpage", dir_ / "pages.desc", "-o", dir_.path()}) != 0) return false;

    // The Stage table's flag set: the hidden-position bit 0x20 and its neighbour 0x40.
    {
        std::string stages = testing_support::ReadFile(dir_ / "setting/stage.xml");
        // The + 6 skips the six characters of "<root>", so the flags become its first children.
        // Stage 3 sets hidepos, 32 or 0x20; stage 4 also sets fog, 64 or 0x40, which makes 0x60.
        // This has to be written before LoadStageTable reads the file.
        stages.replace(stages.find("<root>") + 6, 0,
                       "\n  <flag __name__=\"hidepos\" __value__=\"32\"/>\n  <flag __name__=\"fog\" __value__=\"64\"/>");
        testing_support::WriteFile(dir_ / "setting/stage.xml", stages);
    }
    CreateStringArena();
    for (const TableSpec* spec : {&kStageTable}) spec->store->Allocate(static_cast<size_t>(spec->max));
    // Set before the first load that can fail, so the destructor frees the tables and strings in
    // that case as well.
    tables_ = true;
    if (!LoadSheetFile("setting/string/eng/stage_sheet.xml", 2)) return false;
    testing_support::WriteFile(dir_ / "msg.xml", R"(<root>
  <string id="4201" text="Stage"/><string id="4202" text="World 1"/><string id="4203" text="World 2"/>
  <string id="4204" text="World 3"/><string id="4205" text="World 4"/><string id="4206" text="World 5"/>
  <string id="4207" text="World 6"/>
</root>)");
    if (!LoadStringFile("msg.xml", 2)) return false;
    testing_support::WriteFile(dir_ / "stagedefine.xml", R"(<root><stage load="setting/stage.xml"/></root>)");
    if (!LoadStageTable("stagedefine.xml")) return false;

    // Shapes: boxes for the markers, plates and emblems; the pictures from worldkit's PNGs.
    std::vector<testing_support::BoxShape> boxes;
    // Only collects the box; the files are written together by MakeBoxShapes below, so every box
    // must be added before that call.
    auto box = [&](const std::string& name, int w, int h, uint32_t rgb) {
        boxes.push_back({dir_ / ("shape/" + name + ".shp"), w, h, rgb, 0, 0});
    };
    // Some colours occur more than once, so a marker is told apart by its name in the log and not
    // by its colour alone.
    const std::pair<const char*, uint32_t> markers[] = {
        {"wnd01/w033_09", 0xFFFFFF}, {"wnd01/w033_01", 0x00FF00}, {"wnd01/w033_02", 0x00C000}, {"wnd01/w033_03", 0x008000},
        {"wnd01/w033_04", 0x00FF80}, {"wnd01/w033_05", 0x80FF00}, {"wnd01/w033_08", 0x0080FF}, {"wnd01/w033_14", 0xFF00FF},
        {"wnd01/w033_06", 0xFF0000}, {"wnd01/w033_07", 0xFFFF00}, {"wnd01/w033_11", 0x808080}, {"wnd01/w033_15", 0x00FFFF},
        {"wnd01/w033_17", 0xFF8000}, {"wnd01/w033_16", 0xC06000}, {"quest/icon/quest_main_04", 0xFFD000},
        {"quest/icon/quest_main_05", 0x806800}, {"quest/icon/quest_dungeon_04", 0xD000FF},
        {"quest/icon/quest_dungeon_05", 0x680080}, {"quest/icon/quest_repeat_04", 0x00D0FF},
        {"quest/icon/quest_repeat_05", 0x006880}, {"wnd01/w065_20", 0xFF4040}, {"wnd01/w065_21", 0x802020},
        {"wnd01/w065_22", 0xFFFFFF}, {"wnd01/w065_23", 0x909090}, {"wnd01/w065_34", 0xFF00FF}, {"wnd01/w065_35", 0x800080},
        {"wnd01/w065_36", 0x00FFFF}, {"wnd01/w065_37", 0x008080}, {"wnd01/w026_04", 0xFF0000},
        {"wnd01/w064_06", 0x4040FF}, {"wnd01/w064_07", 0x40FF40}, {"wnd01/w064_08", 0xFF4040}, {"wnd01/w064_09", 0xFFFF40},
        {"wnd01/w064_10", 0xA0A0A0},
    };
    for (const auto& [name, rgb] : markers) box(name, 6, 6, rgb);
    // Even numbers are bright and odd ones dark, so neighbours in the series look different in a
    // rendered frame.
    for (int k = 24; k <= 33; ++k) box("wnd01/w065_" + std::to_string(k), 6, 6, k % 2 ? 0x006000 : 0x00E000);
    // The width grows with the number, from 12+8 = 20 pixels for plate 1 to 12+64 = 76 for plate
    // 8, so a layout that depends on a plate's width gives a different result for each number.
    for (int k = 1; k <= 8; ++k) {
        char n[32];
        std::snprintf(n, sizeof n, "wnd01/w046_%02d", k);
        box(n, 12 + 8 * k, 14, 0x303050);
        std::snprintf(n, sizeof n, "wnd01/w093_%02d", k);
        box(n, 12 + 8 * k, 14, 0x305030);
    }
    // The shape that SetNullShapeName names below.
    box("nullshp", 2, 2, 0xFF00FF);
    // Pictures of several sizes for the mapping checks.
    box("pic/p1", 60, 40, 0x204060);
    box("pic/p2", 300, 200, 0x206040);
    box("pic/p3", 517, 389, 0x402060);
    box("pic/p4", 1000, 90, 0x604020);
    box("pic/tiny", 3, 50, 0x604020);
    if (!testing_support::MakeBoxShapes(boxes)) return false;
    const std::string shapetool = std::string(VEYRUN_BINARY_DIR) + "/tools/shapetool/shapetool";
    fs::create_directories(dir_ / "shape/smap");
    std::vector<std::pair<std::string, std::string>> pictures;  // shape, png
    pictures.push_back({"smap/town8", "smap/town8.png"});
    for (const char* n : {"town", "field", "hidden"}) {
        pictures.push_back({std::string("smap/") + n, std::string("smap/") + n + ".png"});
        // The same PNG is encoded a second time under the name with "m" added, so both shapes of a
        // map have the same size and content.
        pictures.push_back({std::string("smap/") + n + "m", std::string("smap/") + n + ".png"});
    }
    // Tries six worlds but takes only those with a picture; the page description above defines
    // just worlds 1 and 2.
    for (int k = 1; k <= 6; ++k)
        if (fs::exists(dir_ / ("smap/world" + std::to_string(k) + ".png")))
            pictures.push_back({"smap/world" + std::to_string(k), "smap/world" + std::to_string(k) + ".png"});
    for (const auto& [shape, png] : pictures) {
        const std::string shp = dir_ / ("shape/" + shape + ".shp"), in = dir_ / png;
        if (testing_support::RunToolCached({shapetool, "encode", shp, in}, shp, {in}) != 0) return false;
    }
    SetNullShapeName("nullshp");
    InitShapeSystem("shape");
    shapes_ = true;
    if (!text_font::LoadPinnedFont()) return false;

    // Windows, Lua globals, the world and the maps.
    std::string xml = kWindows;
    // The marker is ten characters long and stands directly after an attribute's closing quote,
    // hence the leading space before the handlers.
    xml.replace(xml.find("@HANDLERS@"), 10, " " + ui_harness::UiHarness::LogHandlers());
    if (!ui_->LoadXml("maps.xml", xml)) return false;
    ui_->StartEventLog();
    // The globals hold the window handles that MiniWindow and StageWindow look up, so this must
    // run after LoadXml and before the two Attach calls.
    if (!ui_->RunLua("WND_MINIMAP = window.create(100) WND_STAGEMAP = window.create(200) SYSTEM_SCREEN_WIDTH = 1280"))
        return false;
    sprites_ = std::make_unique<CSpriteManager>();
    sprites_->Init();
    link_.sprites = sprites_.get();
    stage_ = std::make_unique<CStage>();
    g_values = &values_;
    // For an object without values the queries answer not an enemy, 0 or a null name, so a test
    // sets only what it needs.
    queries_.isEnemyOf = [](const CSprite* c, const CSprite*) { const auto* v = ValuesOf(c); return v && v->enemy; };
    queries_.stateValue = [](const CSprite* c) { const auto* v = ValuesOf(c); return v ? v->state : 0; };
    queries_.questKind = [](const CSprite* c) { const auto* v = ValuesOf(c); return v ? v->questKind : 0; };
    queries_.playerFlags = [](const CSprite* c) { const auto* v = ValuesOf(c); return v ? v->playerFlags : 0u; };
    queries_.classValue = [](const CSprite* c) { const auto* v = ValuesOf(c); return v ? v->classValue : 0; };
    // The pointer leads into the string held in values_. Adding values for other objects doesn't
    // move it, as map entries stay in place, but changing this name may.
    queries_.name = [](const CSprite* c) -> const char* {
        const auto* v = ValuesOf(c);
        return v ? v->name.c_str() : nullptr;
    };
    // Hands over the address of a member, which is why the destructor sets the queries back to
    // null.
    maps::SetCharacterQueries(&queries_);
    mini_ = std::make_unique<CMiniMap>(&wnd());
    big_ = std::make_unique<CStageMap>(&wnd());
    mini_->Attach(MiniWindow()->handle);
    big_->Attach(StageWindow()->handle);
    SetUiPainter(&log_);
    // No stage has been loaded yet, so the flags must be 0; stage flags left over from elsewhere
    // make Build fail.
    return maps::CurrentStageFlags() == 0;
}

bool MapsWorld::LoadStage(int stageId) { return stage_->Load(stageId, 0); }
void MapsWorld::EmptyStage(int width, int height) { stage_->CreateEmpty(width, height); }

// The first call creates the player's own object and makes it the main player; later calls move
// that same object. Positions are 16.16 fixed point, so pixel 100 is stored as 6553600.
CSprite* MapsWorld::SetOwn(int x, int y) {
    CSprite* own = sprites_->GetObject(sprites_->mainPlayer);
    if (!own) {
        own = sprites_->CreateBareObject(0x1102, 0, 0, 0, 0, 0);
        sprites_->mainPlayer = own->handle;
    }
    own->x = x * 65536, own->y = y * 65536;
    return own;
}

// Makes a new object on every call, and gives null without registering anything when the manager
// can't create one.
CSprite* MapsWorld::Add(ClassCode code, uint32_t serverId, int x, int y) {
    CSprite* o = sprites_->CreateBareObject(code, 0, 0, 0, 0, 0);
    if (!o) return nullptr;
    // Shifting as unsigned gives a negative place the right bits: -1 becomes 0xFFFF0000, which
    // read as signed is -65536, or -1 in 16.16 fixed point.
    o->x = static_cast<int32_t>(static_cast<uint32_t>(x) << 16), o->y = static_cast<int32_t>(static_cast<uint32_t>(y) << 16);
    sprites_->RegisterServerId(serverId, o->handle);
    return o;
}

// The handle is read from the Lua global on each call, so a script that assigns another window to
// it is followed.
CWndBase* MapsWorld::MiniWindow() { return wnd().GetWnd(GetLua().GetGlobalNumber("WND_MINIMAP")); }
CWndBase* MapsWorld::StageWindow() { return wnd().GetWnd(GetLua().GetGlobalNumber("WND_STAGEMAP")); }
CWndBase* MapsWorld::MiniHost() { return wnd().FindChild(MiniWindow()->handle, kMiniMapHostId); }
CWndBase* MapsWorld::StageHost() { return wnd().FindChild(StageWindow()->handle, kStageMapHostId); }

// Clearing first leaves one pass in the log; the clip copy is not reset. Nothing is rendered here,
// so the draw list is reset to keep these draws out of a later frame.
void MapsWorld::Draw() {
    log_.Clear();
    wnd().DrawAll();
    ResetDrawList();
}

// The harness does both the drawing and the rendering, so the log and the pixels come from the
// same pass.
void MapsWorld::Frame() {
    log_.Clear();
    ui_->Frame();
}

}  // namespace maps_test
