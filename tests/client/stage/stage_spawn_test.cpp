// The stage objects of a map entry on worldkit maps: NPC entries fill the NPC position table with
// their cells, mat entries the point lists with the 15-cell rule, placed objects take the layers
// of their entries, the exposed depth strips are redrawn, a map change leaves none of the old
// map's objects, and the house map's yard stands at its entrance.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/world/map/stage.h"
#include "client/world/maps/mini_map.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/depth/dynamic_zmap.h"
#include "gfx/render/render_state.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace spawn_test {

namespace ts = testing_support;

constexpr int kNpcPoint = 7101, kMatPoint = 7102, kScenery = 7103;

const char* kDefinitions = "[OBJECT]\nSequence = 7101\nProcess = 0x80000202\n"
                           "[OBJECT]\nSequence = 7102\nProcess = 0x80000104\n"
                           "[OBJECT]\nSequence = 7103\nProcess = 2\n"
                           // The yard's decoration and post and the house object of level 1.
                           "[OBJECT]\nSequence = 62009\nProcess = 2\n"
                           "[OBJECT]\nSequence = 62240\nProcess = 2\n"
                           "[OBJECT]\nSequence = 62002\nProcess = 2\n";

// Two maps of 48 x 32 cells: the first with NPC points, mat points and scenery, the second with
// one scenery object and one NPC point of its own.
std::string MapDesc(int stage, const std::string& entries, const std::string& mapName = "") {
    std::string desc = "[map]\nversion = 0x10006\ncell = 32\n\n[legend]\n. 1 0 0\n\n[grid]\n";
    for (int r = 0; r < 32; ++r) desc += std::string(48, '.') + "\n";
    desc += "\n[entries]\n" + entries;
    const std::string name = mapName.empty() ? "spawn" + std::to_string(stage) : mapName;
    desc += "\n[stage " + std::to_string(stage) + "]\nname.eng = " + name + "\nmap = map\\" + name +
            ".mpc\nbrush = tiles\\t64.icn\n";
    return desc;
}

const char* kFirstEntries =
    // NPC 11 "Elder" twice (the first cell stays), NPC 0 (no record) and NPC 12 (no name).
    "object=7101 x=100 y=200 record=11\n"
    "object=7101 x=900 y=300 record=11\n"
    "object=7101 x=300 y=300 record=0\n"
    "object=7101 x=400 y=300 record=12\n"
    "object=7101 x=1200 y=640 record=13\n"
    // Mat 1..3 select list 0 (index 20): the second lies 8 cells from the first and is not added.
    "object=7102 x=64 y=64 record=1\n"
    "object=7102 x=320 y=320 record=2\n"
    "object=7102 x=640 y=96 record=3\n"
    // Mat 4: index 255 (list 5); mat 5: index 7, no list; mat 0: no record.
    "object=7102 x=800 y=800 record=4\n"
    "object=7102 x=96 y=96 record=5\n"
    "object=7102 x=96 y=96 record=0\n"
    // Scenery with layer modes and spaces.
    "object=7103 x=200 y=500 layermode=0 space=0\n"
    "object=7103 x=260 y=500 layermode=1 space=1\n"
    "object=7103 x=320 y=500 layermode=2 space=3\n"
    "object=7103 x=380 y=500 layermode=7 space=2\n";

// The NPC point also carries the house entrance's kind, which means nothing outside a house map.
const char* kSecondEntries = "object=7103 x=500 y=500\nobject=7101 x=640 y=320 record=13 kind=101\n";
// The house map (stage 500, its default room file): one scenery object and the entrance.
const char* kHouseEntries = "object=7103 x=900 y=300\nobject=7777 x=200 y=800 kind=101\n";

class SpawnStageObjects : public testing::Test {
protected:
    void SetUp() override {
        if (!ts::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
        const std::string worldkit = ts::SourceDir() + "/tools/worldkit/worldkit.py";
        ts::WriteFile(dir_ / "spawn31.desc", MapDesc(31, kFirstEntries));
        ts::WriteFile(dir_ / "spawn32.desc", MapDesc(32, kSecondEntries));
        // Stage 51 (a record without a built map) is one of the two stages without map overlays.
        ts::WriteFile(dir_ / "spawn51.desc", MapDesc(51, kSecondEntries));
        ts::WriteFile(dir_ / "spawn500.desc", MapDesc(500, kHouseEntries, "default"));
        for (int stage : {31, 32, 500}) {
            const std::string name = "spawn" + std::to_string(stage);
            const std::string file = stage == 500 ? "default" : name;
            ASSERT_EQ(ts::RunTool({"python3", worldkit, "map", dir_ / (name + ".desc"), "-o", dir_ / ("map/" + file + ".mpc")}),
                      0);
        }
        ASSERT_EQ(ts::RunTool({"python3", worldkit, "tiles",
                               ts::SourceDir() + "/tests/client/world/terrain/terrain64_tiles.desc", "-o", dir_ / "tiles"}),
                  0);
        ASSERT_EQ(ts::RunTool({"python3", worldkit, "stage", dir_ / "spawn31.desc", dir_ / "spawn32.desc", dir_ / "spawn51.desc",
                               dir_ / "spawn500.desc", "-o", dir_.path()}),
                  0);
        ts::WriteFile(dir_ / "sys.xml", R"(<root><stage load="stage.xml"/></root>)");
        ts::WriteFile(dir_ / "objects.def", kDefinitions);
        ASSERT_EQ(StartRenderer(), 1);
        CreateStringArena();
        kStageTable.store->Allocate(size_t(kStageTable.max));
        ASSERT_TRUE(LoadStageTable("sys.xml"));
        kNpcTable.store->Allocate(size_t(kNpcTable.max));
        kMatTable.store->Allocate(size_t(kMatTable.max));
        AddNpc(11, "Elder");
        AddNpc(12, "");
        AddNpc(13, "Keeper");
        const int matIndex[] = {0, 20, 20, 20, 255, 7};
        for (int id = 1; id <= 5; ++id) {
            auto* mat = static_cast<MatDefine*>(kMatTable.store->NewRecord());
            mat->skill = matIndex[id];
            kMatTable.store->Place(id, mat);
        }
        ASSERT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        h_.stage().spriteManager_ = &sprites_;
    }
    void TearDown() override {
        h_.stage().stage.reset();
        h_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
        kNpcTable.store->Release();
        kMatTable.store->Release();
        FreeXmlDefine();
        FreeStringTables();
        ShutdownRenderer();
    }
    void AddNpc(int id, const char* name) {
        NpcDefine npc{};
        npc.name = name;
        PlaceNpcRecord(id, npc);
    }
    // The map cell of an entry as worldkit's manifest gives it (map y, counted from the bottom).
    StageCell ManifestCell(int stage, int index) {
        const StageCell at = ManifestPixel("spawn" + std::to_string(stage), index);
        return {at.x / 32, at.y / 32};
    }
    // The map pixel of an entry as worldkit's manifest gives it (map y, counted from the bottom).
    StageCell ManifestPixel(const std::string& map, int index) {
        std::string out;
        const std::string script =
            "import json,sys; e=json.load(open(sys.argv[1]))['entries'][int(sys.argv[2])]; print(e['x'], e['y'])";
        EXPECT_EQ(ts::RunTool({"python3", "-c", script, dir_ / ("map/" + map + ".mpc.json"), std::to_string(index)}, &out), 0);
        StageCell at;
        std::sscanf(out.c_str(), "%d %d", &at.x, &at.y);
        return at;
    }
    int LiveObjects() {
        int n = 0;
        for (CRoomCell* c = sprites_.drawList.head; c; c = c->drawLinks.next) ++n;
        return n;
    }

    ts::TempDir dir_;
    ts::ScopedChdir cd_{dir_.path()};
    CSpriteManager sprites_;
    stage_test::StageHarness h_;
};

}  // namespace spawn_test

using namespace spawn_test;

TEST_F(SpawnStageObjects, NpcTablePointListsLayersAndAMapChange) {
    CStageProc& proc = h_.stage();
    proc.EnterStage(31, 0, 0);
    ASSERT_TRUE(proc.stage && proc.stage->Loaded());

    // The NPC position table: the first cell of each named NPC, nothing for id 0 or an empty name.
    const std::map<std::string, StageCell>& npcs = proc.places.Npcs();
    ASSERT_EQ(npcs.size(), 2u);
    ASSERT_NE(proc.places.FindNpc("Elder"), nullptr);
    const StageCell elder = ManifestCell(31, 0), keeper = ManifestCell(31, 4);
    EXPECT_EQ(proc.places.FindNpc("Elder")->x, elder.x);
    EXPECT_EQ(proc.places.FindNpc("Elder")->y, elder.y);
    ASSERT_NE(proc.places.FindNpc("Keeper"), nullptr);
    EXPECT_EQ(proc.places.FindNpc("Keeper")->x, keeper.x);
    EXPECT_EQ(proc.places.FindNpc("Keeper")->y, keeper.y);

    // List 0 holds mats 1 and 3 (2 lies within 15 cells of 1), list 5 mat 4, the others nothing.
    const std::vector<StagePoint>& first = proc.places.Points(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].value, 1);
    EXPECT_EQ(first[1].value, 3);
    EXPECT_EQ(first[0].cellX, ManifestCell(31, 5).x);
    EXPECT_EQ(first[0].cellY, ManifestCell(31, 5).y);
    ASSERT_EQ(proc.places.Points(5).size(), 1u);
    EXPECT_EQ(proc.places.Points(5)[0].value, 4);
    for (int list : {1, 2, 3, 4}) EXPECT_TRUE(proc.places.Points(list).empty()) << list;

    // Only the scenery became objects: their draw layers by layer mode and their visibility layers.
    ASSERT_EQ(proc.placedObjects.size(), 4u);
    struct Want {
        int32_t drawLayer, layer;
    };
    const Want want[] = {{0, -1}, {3964, 0}, {2072, 3}, {6, 2}};
    for (size_t k = 0; k < 4; ++k) {
        CSprite* o = sprites_.GetObject(proc.placedObjects[k]);
        ASSERT_NE(o, nullptr) << k;
        EXPECT_EQ(o->objectId, kScenery);
        EXPECT_EQ(o->drawLayer, want[k].drawLayer) << k;
        EXPECT_EQ(o->layerValue, want[k].layer) << k;
    }
    EXPECT_EQ(LiveObjects(), 4);

    // The map change: none of the old map's objects or places stay.
    const std::vector<uint32_t> old = proc.placedObjects;
    proc.EnterStage(32, 0, 0);
    for (uint32_t handle : old) EXPECT_EQ(sprites_.GetObject(handle), nullptr);
    ASSERT_EQ(proc.placedObjects.size(), 1u);
    EXPECT_EQ(LiveObjects(), 1);
    EXPECT_EQ(proc.places.FindNpc("Elder"), nullptr);
    ASSERT_NE(proc.places.FindNpc("Keeper"), nullptr);
    EXPECT_EQ(proc.places.FindNpc("Keeper")->x, ManifestCell(32, 1).x);
    EXPECT_TRUE(proc.places.Points(0).empty());
    EXPECT_TRUE(proc.places.Points(5).empty());
}

// Stage 51 turns the markers of the mini map and of the stage page off; the next map turns them on.
TEST_F(SpawnStageObjects, MapMarkersAreOffOnTheStagesWithoutOverlays) {
    CStageProc& proc = h_.stage();
    ASSERT_TRUE(proc.miniMap && proc.stageMap);
    proc.EnterStage(51, 0, 0);
    EXPECT_FALSE(proc.miniMap->markers);
    EXPECT_FALSE(proc.stageMap->stageMarkers);
    proc.EnterStage(31, 0, 0);
    EXPECT_TRUE(proc.miniMap->markers);
    EXPECT_TRUE(proc.stageMap->stageMarkers);
}

TEST_F(SpawnStageObjects, StageObjectRefreshRedrawsTheExposedDepthStrips) {
    CStageProc& proc = h_.stage();
    proc.EnterStage(31, 0, 0);
    ASSERT_TRUE(proc.stage && proc.stage->Loaded());
    CDynamicZMap* depth = proc.stage->DepthMap();
    ASSERT_NE(depth, nullptr);
    int x, y, w, hgt;
    EXPECT_FALSE(depth->GetStrip2(&x, &y, &w, &hgt)) << "the entry leaves no strip unredrawn";
    // A rebuild reports the whole view; the region update draws it and clears the reports.
    depth->Invalidate();
    depth->Scroll(proc.stage->ViewX(), proc.stage->ViewY());
    ASSERT_TRUE(depth->GetStrip2(&x, &y, &w, &hgt));
    proc.UpdateDepthRegions();
    EXPECT_FALSE(depth->GetStrip1(&x, &y, &w, &hgt));
    EXPECT_FALSE(depth->GetStrip2(&x, &y, &w, &hgt));
    proc.RefreshStageObjects();
    EXPECT_FALSE(depth->GetStrip2(&x, &y, &w, &hgt));
}

// A player seen again is shown whole and stays: its fade-out and pending removal are dropped; the
// own character found again is made anew.
TEST_F(SpawnStageObjects, PlayersFoundAgainAreShownWhole) {
    ts::WriteFile(dir_ / "players.def", "[OBJECT]\nSequence = 1000\nProcess = 0x80000001\n"
                                        "[OBJECT]\nSequence = 999\nProcess = 0x80000001\n");
    ASSERT_GE(LoadThingsFile((dir_ / "players.def").c_str()), 0);
    CStageProc& proc = h_.stage();
    CSprite* other = proc.GetOrCreatePlayerObject(77, false);
    ASSERT_NE(other, nullptr);
    const uint32_t handle = other->handle;
    other->FadeOutAndRemove(32, 0, 8);
    sprites_.UpdateAll();
    EXPECT_LT(other->opacity, 32);
    EXPECT_EQ(proc.GetOrCreatePlayerObject(77, false), other);
    EXPECT_EQ(other->opacity, 32);
    for (int i = 0; i < 20; ++i) sprites_.UpdateAll();
    ASSERT_EQ(sprites_.GetObject(handle), other) << "still there after the fade's length";
    EXPECT_EQ(other->opacity, 32);
    CSprite* own = proc.GetOrCreatePlayerObject(78, true);
    ASSERT_NE(own, nullptr);
    const uint32_t ownHandle = own->handle;
    CSprite* again = proc.GetOrCreatePlayerObject(78, true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->handle, ownHandle);
    EXPECT_EQ(sprites_.GetObject(ownHandle), nullptr);
}

// The house map's entrance (its kind-101 entry) is the yard's origin, moved by (16, -16); the yard
// of the entry's level stands with the map's own objects and goes with them: entering the house
// again builds it once, another map (even with a kind-101 entry) has none.
TEST_F(SpawnStageObjects, TheHouseYardStandsAtTheEntranceAndGoesWithTheMap) {
    CStageProc& proc = h_.stage();
    using Made = std::tuple<int, int, int, int, bool>;  // object, x, y, draw layer, mirrored
    auto yard = [&] {
        std::vector<Made> made;
        for (uint32_t handle : proc.placedObjects)
            if (CSprite* o = sprites_.GetObject(handle); o && o->objectId != kScenery)
                made.emplace_back(o->objectId, o->x >> 16, o->y >> 16, o->drawLayer, (o->spriteFlags & kSpriteMirrored) != 0);
        return made;
    };
    const StageCell entrance = ManifestPixel("default", 1);
    const int x0 = entrance.x + 16, y0 = entrance.y - 16;
    // Level 1: the decorations and posts of every level and of levels 1 to 6, its mirrored post,
    // and its house object last at the origin.
    const std::vector<Made> level1 = {
        {62009, x0 + 360, y0, 3, false},       {62240, x0 + 180, y0 + 281, 6, false}, {62009, x0 + 747, y0 + 196, 3, false},
        {62240, x0 + 569, y0 + 480, 6, false}, {62240, x0 + 934, y0 + 480, 6, true},  {62002, x0, y0, 7, false},
    };
    for (int visit = 0; visit < 2; ++visit) {
        proc.EnterStage(500, 0, 1);
        ASSERT_TRUE(proc.stage && proc.stage->Loaded());
        EXPECT_EQ(proc.houseYardLevel, 1);
        EXPECT_EQ(yard(), level1) << "visit " << visit;
        EXPECT_EQ(LiveObjects(), 1 + int(level1.size())) << "visit " << visit;
    }
    const std::vector<uint32_t> house = proc.placedObjects;
    proc.EnterStage(32, 0, 1);
    for (uint32_t handle : house) EXPECT_EQ(sprites_.GetObject(handle), nullptr);
    EXPECT_EQ(proc.houseYardLevel, 0);
    EXPECT_TRUE(yard().empty());
    EXPECT_EQ(LiveObjects(), 1);
}
