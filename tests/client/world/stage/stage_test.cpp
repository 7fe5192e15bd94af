// The stage: view geometry, the current-stage pointer, loading through the Stage table and from
// files, the cell tests with their edge cases, and the blocked answers of a stage whose load failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/map/stage.h"
#include "client/world/terrain/icon_map.h"
#include "gfx/depth/dynamic_zmap.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string StageTestDesc() { return testing_support::SourceDir() + "/tests/client/world/stage/stage_small.desc"; }
std::string StageTestTiles() { return testing_support::SourceDir() + "/tests/client/world/terrain/terrain64_tiles.desc"; }

// A folder with map\small.mpc, the t64 tile set under tiles\ and the Stage rows, loaded through
// the data library from a small define file.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shell.screenWidth = 1280, shell.screenHeight = 720;
        ASSERT_EQ(map_test::Worldkit({"map", StageTestDesc(), "-o", dir / "map/small.mpc"}), 0);
        ASSERT_EQ(map_test::Worldkit({"tiles", StageTestTiles(), "-o", dir / "tiles"}), 0);
        ASSERT_EQ(map_test::Worldkit({"stage", StageTestDesc(), "-o", dir.path()}), 0);
        WriteFile(dir / "sys.xml",
                  R"(<root><stage load="stage.xml"/><furniture load="furniture.xml"/></root>)");
        WriteFile(dir / "furniture.xml",
                  R"(<root><furniture id="3" type="10" param1="map\house3.mpc"/>)"
                  R"(<furniture id="4" type="9" param1="map\other.mpc"/></root>)");
        ASSERT_EQ(StartRenderer(), 1);
        CreateStringArena();
        for (const TableSpec* spec : {&kStageTable, &kFurnitureTable}) spec->store->Allocate(static_cast<size_t>(spec->max));
        ASSERT_TRUE(LoadStageTable("sys.xml"));
        ASSERT_TRUE(LoadFurnitureTable("sys.xml"));
    }
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
    }

    TempDir dir;
    ScopedChdir cd{dir.path()};
    world_test::RecordingShell shell;
};

using StageLoadTest = StageFixture;

// ---- geometry ---------------------------------------------------------------------------------------

TEST(StageGeometryTest, ViewSizesFromTheScreenTable) {
    struct Case {
        int screenW, screenH, viewW, viewH, halfW, halfH, offset;
    };
    const Case cases[] = {
        {1280, 720, 1280, 736, 640, 368, -8}, {1366, 768, 1376, 768, 688, 384, 0}, {800, 600, 800, 608, 400, 304, -4},
        {2048, 1600, 2048, 1600, 1024, 800, 0}, {1, 1, 32, 32, 16, 16, -15},
    };
    world_test::RecordingShell shell;
    for (const Case& c : cases) {
        shell.screenWidth = c.screenW, shell.screenHeight = c.screenH;
        CStage stage;
        EXPECT_EQ(stage.ViewWidth(), c.viewW) << c.screenW;
        EXPECT_EQ(stage.ViewHeight(), c.viewH) << c.screenH;
        EXPECT_EQ(stage.HalfViewWidth(), c.halfW);
        EXPECT_EQ(stage.HalfViewHeight(), c.halfH);
        EXPECT_EQ(stage.VerticalOffset(), c.offset);
        // ResizeView follows a display-mode change.
        shell.screenWidth = 640, shell.screenHeight = 480;
        stage.ResizeView();
        EXPECT_EQ(stage.ViewWidth(), 640);
        EXPECT_EQ(stage.ViewHeight(), 480);
        EXPECT_EQ(stage.VerticalOffset(), 0);
    }
}

TEST(StageGeometryTest, WithoutTheShellTheRenderersScreenSize) {
    const int oldW = g_render.screenWidth, oldH = g_render.screenHeight;
    g_render.screenWidth = 1000, g_render.screenHeight = 500;
    CStage stage;
    EXPECT_EQ(stage.ViewWidth(), 1024);
    EXPECT_EQ(stage.ViewHeight(), 512);
    EXPECT_EQ(stage.VerticalOffset(), -6);
    g_render.screenWidth = oldW, g_render.screenHeight = oldH;
}

TEST(StageGeometryTest, TheCurrentStageIsTheLastConstructed) {
    EXPECT_EQ(GetCurrentStage(), nullptr);
    {
        auto first = std::make_unique<CStage>();
        EXPECT_EQ(GetCurrentStage(), first.get());
        CStage second;
        EXPECT_EQ(GetCurrentStage(), &second);
        SetCurrentCheckPath(first.get());
        first.reset();  // not the current stage: the pointer stays; its check-path pointer goes
        EXPECT_EQ(GetCurrentStage(), &second);
        EXPECT_EQ(CurrentCheckPath(), nullptr);
    }
    EXPECT_EQ(GetCurrentStage(), nullptr);
}

// ---- loading --------------------------------------------------------------------------------------

TEST_F(StageLoadTest, LoadsMapTerrainAndObjectFileThroughTheStageTable) {
    CStage stage;
    ASSERT_TRUE(stage.Load(7, 0));
    EXPECT_EQ(stage.StageId(), 7);
    EXPECT_EQ(stage.Columns(), 12);
    EXPECT_EQ(stage.Rows(), 10);
    ASSERT_NE(stage.Terrain(), nullptr);
    EXPECT_TRUE(stage.Terrain()->Prepared());
    ASSERT_NE(stage.DepthMap(), nullptr);
    EXPECT_EQ(stage.DepthMap()->ViewWidth(), 1280);
    // The depth row table covers every screen row after the vertical shift.
    EXPECT_GE(stage.DepthRowTable().size(), size_t{720 + 8});
    // The object file's entries with y turned into map y (320 - y - 1).
    ASSERT_EQ(stage.ExtraEntryCount(), 2);
    EXPECT_EQ(stage.ExtraEntries()[0].objectId, 6001);
    EXPECT_EQ(stage.ExtraEntries()[0].y, 320 - 120 - 1);
    EXPECT_EQ(stage.ExtraEntries()[1].y, 320 - 60 - 1);
    EXPECT_EQ(stage.ExtraEntries()[1].lightId, 1);
    // The map's own entries are map y as CMapData gives them.
    EXPECT_EQ(stage.EntryCount(), 2);
}

TEST_F(StageLoadTest, AMissingObjectFileOnlyLeavesTheExtraEntriesEmpty) {
    CStage stage;
    ASSERT_TRUE(stage.Load(7, 0));
    ASSERT_TRUE(stage.Load(10, 0));
    EXPECT_EQ(stage.ExtraEntryCount(), 0);
    EXPECT_EQ(stage.StageId(), 10);
}

TEST_F(StageLoadTest, HouseMapFileByFurnitureRecord) {
    char file[64];
    const StageDefine* house = datas::GetStageData(500);
    ASSERT_NE(house, nullptr);
    GetStageMapFile(house, 500, 0, file, sizeof file);
    EXPECT_STREQ(file, "map\\default.mpc");
    GetStageMapFile(house, 500, 3, file, sizeof file);
    EXPECT_STREQ(file, "map\\house3.mpc");
    GetStageMapFile(house, 500, 4, file, sizeof file);  // type 9 is not a house map
    EXPECT_STREQ(file, "map\\default.mpc");
    GetStageMapFile(datas::GetStageData(7), 7, 3, file, sizeof file);
    EXPECT_STREQ(file, "map\\small.mpc");
    char small[8];
    GetStageMapFile(house, 500, 0, small, sizeof small);  // cut to the buffer
    EXPECT_STREQ(small, "map\\def");
    // The house stage loads its default map.
    std::filesystem::copy_file(dir / "map/small.mpc", dir / "map/default.mpc");
    CStage stage;
    EXPECT_TRUE(stage.Load(500, 0));
    EXPECT_EQ(stage.StageId(), 500);
}

TEST_F(StageLoadTest, MapSizeAndSpawnPointFromTheRecordsFile) {
    int w = 0, h = 0, x = -1, y = -1;
    ASSERT_TRUE(GetStageMapSize(7, &w, &h));
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 320);
    ASSERT_TRUE(GetStageSpawnPoint(7, 1, &x, &y));
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 320 - 200 - 1);
    EXPECT_FALSE(GetStageMapSize(11, &w, &h));
    EXPECT_FALSE(GetStageSpawnPoint(11, 1, &x, &y));
}

// Every cell test of a stage whose load failed answers blocked, and nothing is drawn.
void ExpectStageAnswersBlocked(CStage& stage) {
    EXPECT_FALSE(stage.Loaded());
    for (int c = -1; c <= 12; ++c) {
        for (int r = -1; r <= 10; ++r) {
            EXPECT_EQ(stage.CanStep(c, r, 0, 0, 0, 0), 0);
            EXPECT_EQ(stage.CanStep(c, r, 1, 1, 0, 0), 0);
            EXPECT_EQ(stage.IsCellFree(c, r, 0, 0, 0), 0);
            EXPECT_FALSE(stage.IsCellOpen(c, r));
            EXPECT_EQ(stage.GetCellFlags(c, r), 0);
            EXPECT_EQ(stage.GetCellByte(c * 32, r * 32), 0);
            stage.SetOccupied(c * 32, r * 32, 1);
            EXPECT_FALSE(stage.IsOccupied(c, r));
        }
    }
    EXPECT_EQ(stage.IsLineFree(0, 0, 64 << 16, 64 << 16, 0, 0), 0);
    int c = 3, r = 3;
    EXPECT_FALSE(stage.FindFreeCellNear(&c, &r, 4, 0, 0));
    // Conversions as usual.
    EXPECT_EQ(stage.PixelToCell(100 << 16), 3);
    EXPECT_EQ(stage.CellToPixelMin(3, 1), 112);
    ResetDrawList();
    stage.SetView(100, 100);
    stage.DrawBackground(0, 0, true, true);
    EXPECT_EQ(GetRecordedCount(), 0);
}

TEST_F(StageLoadTest, FailedLoadsAnswerBlockedAndDrawNothing) {
    struct Case {
        int id;
        const char* what;
    };
    for (const Case& c : {Case{11, "no record"}, Case{8, "no map"}, Case{9, "no tile set"}}) {
        CStage stage;
        ASSERT_TRUE(stage.Load(7, 0));  // a good load first, so that the failure frees it
        stage.SetOccupied(100, 100, 1);
        EXPECT_FALSE(stage.Load(c.id, 0)) << c.what;
        if (c.id != 11) ExpectStageAnswersBlocked(stage);
    }
    // A missing record leaves the loaded stage as it was (nothing was freed yet).
    CStage stage;
    ASSERT_TRUE(stage.Load(7, 0));
    EXPECT_FALSE(stage.Load(11, 0));
    EXPECT_TRUE(stage.Loaded());
    CStage never;
    ExpectStageAnswersBlocked(never);
}

TEST_F(StageLoadTest, LargeViewsLoadAndDraw) {
    for (auto [w, h] : {std::pair{1366, 768}, std::pair{2048, 1600}}) {
        shell.screenWidth = w, shell.screenHeight = h;
        SetScreenSize(w, h);
        SetClipRect(0, 0, w, h);
        CStage stage;
        ASSERT_TRUE(stage.Load(7, 0));
        EXPECT_GE(static_cast<int>(stage.DepthRowTable().size()), h - stage.VerticalOffset());
        stage.SetView(200, 150);
        ResetDrawList();
        stage.DrawBackground(0, 0, false, true);
        EXPECT_GT(GetRecordedCount(), 0);
        ResetDrawList();
    }
}

TEST_F(StageLoadTest, EmptyStageReachesEveryRowOfItsDepthBuffer) {
    CStage stage;
    stage.CreateEmpty(640, 1500);
    EXPECT_EQ(stage.StageId(), 0);
    EXPECT_EQ(stage.DepthRowTable().size(), 1500u);  // past the design's 1,120 rows
    EXPECT_EQ(stage.Columns(), 20);
    EXPECT_TRUE(stage.IsCellOpen(0, 0));
    EXPECT_TRUE(stage.IsCellFree(19, 46, 0, 3, 1));
    stage.SetOccupied(10, 10, 1);
    EXPECT_EQ(stage.IsCellFree(0, 0, 0, 3, 1), 0);
    // Loading afterwards replaces the empty grid.
    ASSERT_TRUE(stage.Load(7, 0));
    EXPECT_EQ(stage.Columns(), 12);
    EXPECT_FALSE(stage.IsOccupied(0, 0));
}

// ---- cell tests -----------------------------------------------------------------------------------

class StageCellTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_TRUE(stage.Load(7, 0));
    }
    CStage stage;
};

TEST_F(StageCellTest, TheDesignsEdgeCases) {
    // Cell rows count from the bottom: row 3 is the text row "#....#.....#".
    EXPECT_EQ(stage.GetCellFlags(5, 3), 1);
    EXPECT_EQ(stage.GetCellFlags(7, 6), 2);  // water
    EXPECT_EQ(stage.GetCellByte(7 * 32 + 5, 7 * 32 + 31), 5);  // sand's layer byte
    // CanStep from (5, 5) by (1, 1) fails when (5, 6) is blocked though (6, 6) is free.
    EXPECT_EQ(stage.CanStep(5, 5, 1, 1, 0, 1), 1);
    stage.SetCellFlags(5, 6, 1, 0);
    EXPECT_EQ(stage.GetCellFlags(6, 6), 0);
    EXPECT_EQ(stage.CanStep(5, 5, 1, 1, 0, 1), 0);
    stage.SetCellFlags(5, 6, 0, 1);
    EXPECT_EQ(stage.CanStep(5, 5, 1, 1, 0, 1), 1);
    // Conversions with 32-pixel cells.
    EXPECT_EQ(stage.CellToPixelMin(3, 1), 112);
    EXPECT_EQ(stage.CellToPixelMax(3, 1), 111);
    EXPECT_EQ(stage.CellToPixelMin(3, 0), 96);
    EXPECT_EQ(stage.CellToPixelMax(3, 0), 127);
    EXPECT_EQ(stage.PixelToCell(127 << 16), 3);
    EXPECT_EQ(stage.PixelToCell(128 << 16), 4);
    // FindFreeCellNear with radius 1 on open ground: (c, r + 1).
    int c = 2, r = 2;
    ASSERT_TRUE(stage.FindFreeCellNear(&c, &r, 1, 0, 3));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 3);
}

TEST_F(StageCellTest, MasksOccupationAndTheGridEdge) {
    // Water is blocked only for walking (bit 1).
    EXPECT_EQ(stage.IsCellFree(7, 6, 0, 1, 0), 1);
    EXPECT_EQ(stage.IsCellFree(7, 6, 0, 2, 0), 0);
    EXPECT_FALSE(stage.IsCellOpen(7, 6));
    EXPECT_TRUE(stage.IsCellOpen(1, 1));
    // Occupation by pixel point; occupiedToo decides whether it counts.
    stage.SetOccupied(1 * 32 + 4, 1 * 32 + 30, 1);
    EXPECT_EQ(stage.IsCellFree(1, 1, 0, 3, 1), 0);
    EXPECT_EQ(stage.IsCellFree(1, 1, 0, 3, 0), 1);
    stage.SetOccupied(2 * 32, 32, 0);  // size 0 changes nothing
    EXPECT_EQ(stage.IsCellFree(2, 1, 0, 3, 1), 1);
    stage.ClearOccupied(1 * 32 + 4, 1 * 32 + 30, 1);
    EXPECT_EQ(stage.IsCellFree(1, 1, 0, 3, 1), 1);
    // Outside the grid: blocked, flags and layer 0, nothing occupied; the server objects'
    // (-1000, -1000) is outside.
    for (auto [x, y] : {std::pair{-1000, -1000}, std::pair{-1, 10}, std::pair{384, 10}, std::pair{10, 320}}) {
        EXPECT_EQ(stage.GetCellByte(x, y), 0);
        stage.SetOccupied(x, y, 1);
    }
    EXPECT_EQ(stage.GetCellFlags(-1, 0), 0);
    EXPECT_EQ(stage.GetCellFlags(12, 0), 0);
    EXPECT_EQ(stage.CanStep(11, 5, 1, 0, 0, 0), 0);
    EXPECT_EQ(stage.CanStep(0, 0, -1, -1, 0, 0), 0);
    EXPECT_EQ(stage.CanStep(INT32_MAX, 0, 1, 0, 0, 0), 0);
    stage.SetCellFlags(-1, -1, 1, 0);
    stage.SetCellFlags(0, 0, 0, 1);
    EXPECT_TRUE(stage.IsCellOpen(0, 0));
    // Equal points walk nowhere and answer true.
    EXPECT_EQ(stage.IsLineFree(50 << 16, 50 << 16, 50 << 16, 50 << 16, 0, 3), 1);
    // Into the wall block and along open ground.
    EXPECT_EQ(stage.IsLineFree(48 << 16, 48 << 16, 48 << 16, 250 << 16, 0, 1), 1);
    EXPECT_EQ(stage.IsLineFree(48 << 16, 112 << 16, 250 << 16, 112 << 16, 0, 1), 0);
}

TEST_F(StageCellTest, FindFreeCellNearSkipsBlockedAndOccupiedCells) {
    // Around (5, 4): (5, 5) is open, so radius 1 gives it; occupy it and the next of the order.
    int c = 5, r = 4;
    ASSERT_TRUE(stage.FindFreeCellNear(&c, &r, 1, 0, 3));
    EXPECT_EQ(std::pair(c, r), std::pair(5, 5));
    stage.SetOccupied(5 * 32, 5 * 32, 1);
    c = 5, r = 4;
    ASSERT_TRUE(stage.FindFreeCellNear(&c, &r, 1, 0, 3));
    EXPECT_EQ(std::pair(c, r), std::pair(6, 4));  // (c + d - k, r - k) with k = 0
    // A walled corner cell with radius 0 finds nothing; a wall cell itself is never returned.
    c = 0, r = 0;
    EXPECT_FALSE(stage.FindFreeCellNear(&c, &r, 0, 0, 3));
    EXPECT_EQ(std::pair(c, r), std::pair(0, 0));
    c = 0, r = 0;
    ASSERT_TRUE(stage.FindFreeCellNear(&c, &r, 2, 0, 3));
    EXPECT_EQ(std::pair(c, r), std::pair(1, 1));
    // Far outside the map: a radius short of its nearest cell finds nothing; a huge one ends at
    // the farthest cell and finds the first open one in the visiting order.
    c = -500, r = -500;
    EXPECT_FALSE(stage.FindFreeCellNear(&c, &r, 1000, 0, 3));
    EXPECT_TRUE(stage.FindFreeCellNear(&c, &r, 1 << 30, 0, 3));
    EXPECT_EQ(std::pair(c, r), std::pair(1, 1));
}

TEST_F(StageCellTest, ViewFollowsTheCameraAndClampsAtTheMap) {
    shell.screenWidth = 320, shell.screenHeight = 200;
    stage.ResizeView();
    EXPECT_EQ(stage.ViewWidth(), 320);
    EXPECT_EQ(stage.ViewHeight(), 224);
    EXPECT_EQ(stage.VerticalOffset(), -12);
    ASSERT_NE(stage.DepthMap(), nullptr);
    EXPECT_EQ(stage.DepthMap()->ViewHeight(), 224);
    stage.SetView(160, 200);
    // x - 160 = 0; map height 320 - 112 - 200 - 1 = 7.
    EXPECT_EQ(stage.ViewX(), 0);
    EXPECT_EQ(stage.ViewY(), 7);
    EXPECT_EQ(stage.ViewBottom(), 320 - 7 - 224);
    EXPECT_EQ(stage.DepthMap()->OriginX(), 0);
    EXPECT_EQ(stage.DepthMap()->OriginY(), 0);
    // Far right and up: the terrain keeps a tile of margin inside the map.
    stage.SetView(10000, 10000);
    EXPECT_EQ(stage.ViewX(), 384 - (320 + 32));
    EXPECT_EQ(stage.ViewY(), 0);
    stage.RefreshDepthMap();
    EXPECT_EQ(stage.DepthMap()->OriginX(), 32);
}

}  // namespace
