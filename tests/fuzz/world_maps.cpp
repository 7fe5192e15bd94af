// Fuzz target: the mini map and the large map drawn over states the input chooses: the map size
// (0 included), the pictures (missing, tiny, wide), the own position, up to 48 objects of every
// marked class at any position (the extremes of 32 bits, -1000), with flags, object ids, enemy
// and quest answers, party members, the tracked object, flag points, labels, jump points, the
// auto-play areas, the screen width, the page and the mouse; the rest of the input is a world
// page's map file read through the bounded entry reader. Every page is drawn and recorded.
// fuzz-link: client_world
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_shape_files.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/maps/mini_map.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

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

// A null name is treated as an empty one and refused; only maps.xml is served.
bool Loader(const char* name, std::string& out) {
    if (std::string(name ? name : "") != "maps.xml") return false;
    out = kWindows;
    return true;
}

// The answers the input chose, by object handle's slot.
struct Answers {
    bool enemy = false;
    int state = 0, quest = 0, cls = 0;
    uint32_t playerFlags = 0;
};
// The 4096 entries match the 0xFFF mask, so no handle can index outside the array: 0x12345 uses
// entry 0x345.
Answers g_answers[4096];
const Answers& AnswersOf(const CSprite* o) { return g_answers[o->handle & 0xFFF]; }

// The maps, the stage link and the character queries are given addresses of members here, so a
// World must stay in place once built.
struct World {
    CWndManagerEx windows;
    world_test::RecordingStage link;
    world_test::RecordingProgression progression;
    std::unique_ptr<CSpriteManager> sprites;
    std::unique_ptr<CStage> stage;
    std::unique_ptr<CMiniMap> mini;
    std::unique_ptr<CStageMap> big;
    maps::CharacterQueries queries;

    // The order matters: the working directory is changed before the relative shape paths are
    // written and opened, the window resource is loaded before the script creates windows from it,
    // and the maps attach last, to the handles that script stored. Setup failures that are checked
    // abort the process, so no input runs on a half-built world.
    World() {
        char dir[] = "/tmp/veyrunfuzzXXXXXX";
        // mkdtemp replaces the X characters in place, which is why dir is a writable array.
        if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
        namespace fs = std::filesystem;
        for (const char* d : {"shape/wnd01", "shape/quest/icon", "shape/pic"}) fs::create_directories(d);
        for (const char* n : {"w033_01", "w033_02", "w033_03", "w033_04", "w033_05", "w033_06", "w033_07", "w033_08",
                              "w033_09", "w033_11", "w033_14", "w033_15", "w033_16", "w033_17", "w065_20", "w065_21",
                              "w026_04", "w046_01", "w046_02", "w093_01", "w093_02", "w064_06", "w064_07"})
            bench_shapes::WriteFile(std::string("shape/wnd01/") + n + ".shp", bench_shapes::SolidFrame(6, 6, 0x55, false));
        bench_shapes::WriteFile("shape/quest/icon/quest_main_04.shp", bench_shapes::SolidFrame(8, 8, 0x66, false));
        // Wider than the large map's 720 by 520 picture window, while the next one is taller than
        // it; the last two are smaller than any marker picture written above.
        bench_shapes::WriteFile("shape/pic/wide.shp", bench_shapes::SolidFrame(900, 40, 0x22, false));
        bench_shapes::WriteFile("shape/pic/tall.shp", bench_shapes::SolidFrame(40, 700, 0x22, false));
        bench_shapes::WriteFile("shape/pic/tiny.shp", bench_shapes::SolidFrame(3, 3, 0x22, false));
        bench_shapes::WriteFile("shape/pic/one.shp", bench_shapes::SolidFrame(1, 1, 0x22, false));
        StartRenderer();
        SetScreenSize(1280, 720);
        InitShapeSystem("shape");
        windows.SetScreenSize(1280, 720);
        windows.SetXmlFileLoader(&Loader);
        windows.Init();
        if (!windows.LoadWindowResource("maps.xml", false) || !InitWindowLua(&windows)) std::abort();
        CLuaObj* lua = GetLuaObj();
        // The script creates both windows and numbers the auto-play settings 1 to 10. The entry
        // point fills its stored values under the same numbers, so the two must change together.
        const std::string globals =
            "WND_MINIMAP = window.create(100) WND_STAGEMAP = window.create(200) "
            "AF_BOL_ISSHOWAREA = 1 AF_INT_ORGPOSX = 2 AF_INT_ORGPOSY = 3 AF_INT_AUTOFIGHTRANGE = 4 AF_INT_ORGMAPID = 5 "
            "DATAID_AUTO_GATHER_ISSHOWAREA = 6 DATAID_AUTO_GATHER_ORGPOSX = 7 DATAID_AUTO_GATHER_ORGPOSY = 8 "
            "DATAID_AUTO_GATHER_RANGE = 9 DATAID_AUTO_GATHER_ORGMAPID = 10";
        if (!lua || !lua->RunBuffer(globals.data(), globals.size(), "fuzz", nullptr)) std::abort();
        sprites = std::make_unique<CSpriteManager>();
        sprites->Init();
        link.sprites = sprites.get();
        stage = std::make_unique<CStage>();
        // The callbacks capture nothing and read only g_answers; this one ignores its second
        // argument, so being an enemy is a property of one object here.
        queries.isEnemyOf = [](const CSprite* c, const CSprite*) { return AnswersOf(c).enemy; };
        queries.stateValue = [](const CSprite* c) { return AnswersOf(c).state; };
        queries.questKind = [](const CSprite* c) { return AnswersOf(c).quest; };
        queries.playerFlags = [](const CSprite* c) { return AnswersOf(c).playerFlags; };
        queries.classValue = [](const CSprite* c) { return AnswersOf(c).cls; };
        maps::SetCharacterQueries(&queries);
        mini = std::make_unique<CMiniMap>(&windows);
        big = std::make_unique<CStageMap>(&windows);
        // Reads the handle the script stored, so it has to follow RunBuffer.
        mini->Attach(GetLua().GetGlobalNumber("WND_MINIMAP"));
        big->Attach(GetLua().GetGlobalNumber("WND_STAGEMAP"));
    }
};

// Five of the eight choices are fixed edge values, the rest a random position from 0 to limit
// inclusive: with limit 200, a drawn 500 gives 500 % 201 = 98. A limit of 0 would leave nothing to
// choose from, so the raw 16-bit value is used instead.
int32_t Position(FuzzBytes& in, int limit) {
    switch (in.U8() % 8) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return -1000;
        case 3: return -1;
        case 4: return limit;
        default: return limit > 0 ? static_cast<int32_t>(in.U16() % (limit + 1)) : in.U16();
    }
}

// Indexed with % 6, so a new entry needs that number changed at each use; pic\missing has no file
// behind it.
const char* const kPictures[] = {"pic\\wide", "pic\\tall", "pic\\tiny", "pic\\one", "pic\\missing", ""};
// Includes format directives, which would be acted on if a name were used as a format string, and
// a lone byte that is not valid UTF-8.
const char* const kNames[] = {"", "Aster", "Birch", "%s%n%d", "\xA4"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& w = *new World;  // kept to the end of the process
    FuzzBytes in{data, size};
    // One byte value in four gives a size of 0; otherwise it is 0 to 5999, drawn separately for
    // each axis.
    const int mapW = in.U8() % 4 == 0 ? 0 : in.U16() % 6000, mapH = in.U8() % 4 == 0 ? 0 : in.U16() % 6000;
    w.stage->CreateEmpty(mapW, mapH);
    w.mini->SetPicture(kPictures[in.U8() % 6]);
    w.big->SetStagePicture(kPictures[in.U8() % 6]);
    w.mini->markers = in.U8() % 4 != 0;
    w.big->stageMarkers = in.U8() % 4 != 0;
    w.big->stageLabels = in.U8() % 4 != 0;
    w.big->worldOwners = in.U8() % 2 != 0;
    w.big->worldNames = in.U8() % 2 != 0;
    // Ranges from -1 to 7.
    w.big->page = in.U8() % 9 - 1;
    w.big->currentStage = in.U8();
    w.big->selectedLabel = kNames[in.U8() % 5];
    const int width = in.U16() % 1400;
    // The same width goes to Lua here and to WorldSizeSet below, so both describe one screen.
    const std::string screen = "SYSTEM_SCREEN_WIDTH = " + std::to_string(width);
    GetLuaObj()->RunBuffer(screen.data(), screen.size(), "fuzz", nullptr);

    // The own character and the objects.
    w.sprites->DeleteAll();
    if (in.U8() % 8 != 0) {
        CSprite* own = w.sprites->CreateBareObject(0x1102, 0, 0, 0, 0, 0);
        // Coordinates keep the whole part in the upper 16 bits. Shifting as unsigned keeps
        // negative values well defined: -1000 becomes 0xFC180000, which reads back as -1000.
        own->x = static_cast<int32_t>(static_cast<uint32_t>(Position(in, mapW)) << 16);
        own->y = static_cast<int32_t>(static_cast<uint32_t>(Position(in, mapH)) << 16);
        w.sprites->mainPlayer = own->handle;
    }
    const ClassCode codes[] = {maps::kOtherPlayerCode, maps::kNpcCode, maps::kStaticObjectCode, 0x80000402, 0x1102};
    const int count = in.U8() % 49;
    w.link.party.clear();
    for (int i = 0; i < count; ++i) {
        CSprite* o = w.sprites->CreateBareObject(codes[in.U8() % 5], 0, 0, 0, 0, 0);
        // Ends the list early when no object could be created; those already made stay.
        if (!o) break;
        o->x = static_cast<int32_t>(static_cast<uint32_t>(Position(in, mapW)) << 16);
        o->y = static_cast<int32_t>(static_cast<uint32_t>(Position(in, mapH)) << 16);
        o->spriteFlags = in.U8() % 2 ? maps::kMarkerHiddenSpriteFlag : 0;
        o->objectId = in.U8() % 4 == 0 ? maps::kAlwaysMarkedObjectId : 0;
        Answers& a = g_answers[o->handle & 0xFFF];
        const uint8_t v = in.U8();
        // One byte supplies all five answers. For v = 0x47 the object is an enemy, has the
        // unmarked state, quest 8 + 17 % 5 = 10, class 4 and the hidden flag.
        a = {(v & 1) != 0, v & 2 ? maps::kUnmarkedMonsterState : 0, 8 + (v >> 2) % 5, (v >> 4) % 6,
             v & 0x40 ? maps::kHiddenPlayerFlag : 0u};
        // Runs from 1 to 256, so it is never 0, and two objects may draw the same id. The tracked
        // id below runs from 0 to 255 and may match no object.
        const uint32_t serverId = 1 + in.U8();
        w.sprites->RegisterServerId(serverId, o->handle);
        if (in.U8() % 4 == 0)
            w.link.party.push_back({in.U8() % 2 != 0, serverId, in.U8() % 4, Position(in, 200), Position(in, 200)});
    }
    w.link.trackedServerId = in.U8();
    w.link.highlightedName = kNames[in.U8() % 5];
    w.link.flagStage = in.U8() % 3;
    for (auto& p : w.link.flagPoints) p[0] = Position(in, mapW), p[1] = Position(in, mapH);
    std::vector<StageMapLabel> labels;
    // Up to seven labels, reused for the named characters, the jump points and one of the six
    // place lists.
    for (int i = in.U8() % 8; i > 0; --i) labels.push_back({Position(in, 200), Position(in, 200), kNames[in.U8() % 5], in.U8() % 6});
    w.link.namedNpcs = labels;
    w.link.jumpPoints = labels;
    w.link.placeLabels[in.U8() % 6] = labels;
    w.progression.ints.clear();
    w.progression.trueBools = {1, 6};
    // Covers the numbers 2 to 10 from the setup script, with positions and ranges drawn alike, so
    // a range can be negative or extreme too.
    for (int id = 2; id <= 10; ++id) w.progression.ints.push_back({id, Position(in, 300)});
    // (Clicks post events that nothing here delivers: the mouse only hovers.)
    w.big->OnMouse(0, Position(in, 800), Position(in, 600), 0, 0);
    const char* worldPicture = kPictures[in.U8() % 6];

    // The rest as a world page.
    const std::string path = WriteFuzzInputFile("world.mpc", in.p, in.n);
    // The map file holds whatever bytes the choices above left over, possibly none; the page load
    // is skipped if the file could not be written.
    if (!path.empty()) w.big->LoadWorldPage(0, WorldSizeSet(width), worldPicture, path.c_str());

    w.mini->Draw(0, 0);
    w.big->Draw(0, 0);
    // Draws each world page whatever page was chosen above, since Draw alone depends on that
    // choice.
    for (int world = 1; world <= kWorldCount; ++world) w.big->DrawWorldPage(world);
    w.big->DrawStagePage();
    w.windows.DrawAll();
    // Drops the recorded drawing, so that it does not pile up from one input to the next.
    ResetDrawList();
    return 0;
}
