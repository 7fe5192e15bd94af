// The world test scene on the demo town: the background with its overlays as golden pictures,
// the overlays held by their input slots, and the depth map hiding an object behind scenery pixel
// for pixel (screen row r against depth row r - vertical offset).
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/object_env.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/world/terrain/icon_map.h"
#include "engine/config/ini_store.h"
#include "gfx/depth/dynamic_zmap.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/scene/world_scene.h"

namespace {

using world_test::WorldScene;

// The town is 40 x 30 cells of 32 pixels (1280 x 960); (640, 480) is its centre.
constexpr int kTownCentreX = 640, kTownCentreY = 480;
// The part of that view the golden pictures keep: a house's corner, open ground and the fountain.
constexpr int kTownPartX = 224, kTownPartY = 96;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.Build());
        ASSERT_TRUE(scene.LoadStage(1));
    }
    WorldScene scene;
};

TEST_F(SceneTest, TownBackgroundWithAndWithoutTheCellOverlay) {
    const auto plain = scene.Frame(kTownCentreX, kTownCentreY);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-centre", plain, kTownPartX, kTownPartY, 320, 160));
    StageFrameOptions forced;
    forced.forceOverlay = true;
    const auto overlay = scene.Frame(kTownCentreX, kTownCentreY, forced);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-cell-overlay", overlay, kTownPartX, kTownPartY, 320, 160));
    // Blocked walls are blended with blue, the fountain's walk-blocked water with green: cell
    // (0, 15) is the west wall, (12, 20) water.
    auto at = [&](const std::vector<uint16_t>& f, int mapX, int mapY) {
        return f[static_cast<size_t>(scene.ScreenY(mapY)) * scene.width() + scene.ScreenX(mapX)];
    };
    const int wallX = 16, wallY = 15 * 32 + 16, waterX = 12 * 32 + 16, waterY = 20 * 32 + 16;
    auto half = [](uint16_t d, uint16_t c) { return static_cast<uint16_t>(((d & 0xF7DE) + (c & 0xF7DE)) >> 1); };
    EXPECT_NE(at(plain, wallX, wallY), at(overlay, wallX, wallY));
    EXPECT_EQ(at(overlay, wallX, wallY), half(at(plain, wallX, wallY), 31));
    EXPECT_EQ(at(overlay, waterX, waterY), half(at(plain, waterX, waterY), 0x07E0));
    // Open grass is untouched.
    EXPECT_EQ(at(plain, 2 * 32 + 16, 10 * 32 + 16), at(overlay, 2 * 32 + 16, 10 * 32 + 16));
}

TEST_F(SceneTest, OverlaysFollowTheirInputSlots) {
    ASSERT_TRUE(scene.StartInput());
    const auto plain = scene.Frame(kTownCentreX, kTownCentreY);
    StageFrameOptions forced;
    forced.forceOverlay = true;
    const auto overlay = scene.Frame(kTownCentreX, kTownCentreY, forced);
    StageFrameOptions debug;
    debug.debugAllowed = true;
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY, debug), plain);
    scene.HoldSlot(6, true);
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY, debug), overlay);
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY), plain);  // debug not allowed
    scene.HoldSlot(6, false);
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY, debug), plain);
    // Without the shell's device nothing shows, even while held.
    scene.HoldSlot(6, true);
    scene.shell().inputDevice = -1;
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY, debug), plain);
}

TEST_F(SceneTest, DepthRowOverlayWhileSlotFourIsHeld) {
    ASSERT_TRUE(scene.StartInput());
    StageFrameOptions debug;
    debug.debugAllowed = true;
    const auto plain = scene.Frame(kTownCentreX, kTownCentreY, debug);
    scene.HoldSlot(4, true);
    const auto rows = scene.Frame(kTownCentreX, kTownCentreY, debug);
    // With nothing drawn into the depth map every row is 0x7FFF.
    for (int r = 0; r < scene.height(); ++r)
        ASSERT_EQ(rows[static_cast<size_t>(r) * scene.width() + 100], 0x7FFF) << r;
    EXPECT_NE(rows, plain);
    scene.HoldSlot(4, false);
    EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY, debug), plain);
}

// Each weather of a stage (kinds 1 to 5 at density 3) over the town after 120 ticks with the
// camera on the town's centre: drawn in the frame after the map objects, the same for the same
// seed, a golden part each.
TEST_F(SceneTest, EachWeatherOverTheTown) {
    const auto clear = scene.Frame(kTownCentreX, kTownCentreY);
    for (int kind = 1; kind <= 5; ++kind) {
        ASSERT_TRUE(scene.StartWeather(kind, 100u + static_cast<unsigned>(kind))) << kind;
        scene.TickWeather(120, kTownCentreX, kTownCentreY);
        const auto frame = scene.Frame(kTownCentreX, kTownCentreY);
        EXPECT_NE(frame, clear) << kind;
        EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-weather-" + std::to_string(kind), frame, kTownPartX, kTownPartY,
                                            320, 160))
            << kind;
        ASSERT_TRUE(scene.StartWeather(kind, 100u + static_cast<unsigned>(kind)));
        scene.TickWeather(120, kTownCentreX, kTownCentreY);
        EXPECT_EQ(scene.Frame(kTownCentreX, kTownCentreY), frame) << kind;
    }
}

// ---- objects: scenery depth and the house-editing footprint ---------------------------------------

const char* kSceneDefinitions = R"(
[OBJECT]
Sequence = 9001
Directory = scene
Flags = 0x40000
Sprite = wait TREE
[OBJECT]
Sequence = 9002
Directory = scene
Process = 4
Sprite = wait CHAIR
[OBJECT]
Sequence = 9003
Directory = scene
Sprite = wait CHAIR
)";

// One footprint record for OBJECT 9002: three cells in an L, and one for 9003 (no house class).
const char* kSceneFootprints = R"PY(
import struct, sys
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
def record(oid, block):
    b = struct.pack('<i', oid) + b'chair'.ljust(28, b'\0')
    b += struct.pack('<11i', *range(11)) + struct.pack('<i', 0) + struct.pack('<10i', *range(10))
    b += struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<B', 0) + struct.pack('<iii', 0, 0, 0)
    return b + pts(block) + pts([]) + pts([]) + struct.pack('<i', 0)
recs = [record(9002, [(0, 0), (1, 0), (0, 1)]), record(9003, [(0, 0)])]
open(sys.argv[1], 'wb').write(b'OBJM' + struct.pack('<I', 7) + struct.pack('<I', 0x10000) + bytes(20)
                              + struct.pack('<i', len(recs)) + b''.join(recs))
)PY";

class SceneObjectTest : public SceneTest {
protected:
    void SetUp() override {
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        SceneTest::SetUp();
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        // The tree: 64 x 96 with its hot spot at the middle of its lowest row.
        ASSERT_TRUE(world_test::MakeFixtureShapes(scene.folder(), {{"scene\\TREE", 64, 96, 0x206020, 32, 95},
                                                                   {"scene\\CHAIR", 8, 8, 0x804020, 0, 0}}));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(scene.folder() + "/objects.def", kSceneDefinitions), 0);
    }
    void TearDown() override {
        ResetSoftCursor();
        CObjectEnvData::Instance().Clear();
        scene.sprites().DeleteAll();
        FreeAllThings();
        IniClose();
        ShutdownShapes();
        SetNullShapeName("");
    }
    // A scenery tree standing at a map point; its picture is clipped away (the map object kinds
    // that draw scenery at its screen place come later), so only its depth counts.
    void PlantTree(int mapX, int mapY) {
        CSprite* o = scene.sprites().CreateObject(9001, 0, mapX << 16, mapY << 16, 0, 0);
        ASSERT_NE(o, nullptr);
        o->SetLayer(-1);
        o->clipX = -100, o->clipY = -100, o->clipW = 1, o->clipH = 1;
        scene.stage().RefreshDepthMap();
    }
};

// An object of w x h standing at a map point behind the tree: drawn depth-tested with its map y
// as depth; every pixel is hidden exactly where the depth row the screen row reads is nearer.
void ExpectHiddenWhereTheDepthMapSays(WorldScene& scene, int mapX, int mapY, int w, int h, const char* golden) {
    const auto before = scene.Frame(mapX, mapY);
    scene.Record(mapX, mapY);
    const int sx = scene.ScreenX(mapX), sy = scene.ScreenY(mapY) - h + 1;
    FillRectZ(sx, sy, w, h, 0xF81F, 2500, 2, mapY);
    std::vector<uint16_t> after(before.size());
    RenderToBuffer(after.data(), scene.width() * 2);
    if (golden) {
        EXPECT_TRUE(scene.MatchesGoldenPart(golden, after, sx - 64, sy - 48, 208, 160));
    }
    const auto& table = scene.stage().DepthRowTable();
    const int offset = scene.stage().VerticalOffset();
    int hidden = 0, shown = 0;
    for (int r = std::max(sy, 0); r < std::min(sy + h, scene.height()); ++r) {
        const int16_t* depthRow = table[static_cast<size_t>(r - offset)];
        for (int c = std::max(sx, 0); c < std::min(sx + w, scene.width()); ++c) {
            const size_t i = static_cast<size_t>(r) * scene.width() + c;
            const bool visible = mapY < depthRow[c];
            ASSERT_EQ(after[i], visible ? 0xF81F : before[i]) << r << "," << c;
            (visible ? shown : hidden)++;
        }
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
}

TEST_F(SceneObjectTest, AnObjectBehindSceneryIsHiddenPixelForPixel) {
    PlantTree(600, 400);
    // The tree's depth is its map y (400); the object at map y 420 stands behind it.
    ExpectHiddenWhereTheDepthMapSays(scene, 590, 420, 80, 60, "scene-depth-behind-tree");
    // In front of the tree (map y 380) nothing is hidden.
    scene.Record(600, 400);
    const int sx = scene.ScreenX(590), sy = scene.ScreenY(380) - 59;
    FillRectZ(sx, sy, 40, 60, 0xF81F, 2500, 2, 380);
    std::vector<uint16_t> front(static_cast<size_t>(scene.width()) * scene.height());
    RenderToBuffer(front.data(), scene.width() * 2);
    for (int r = sy; r < sy + 60; ++r)
        for (int c = sx; c < sx + 40; ++c) ASSERT_EQ(front[static_cast<size_t>(r) * scene.width() + c], 0xF81F);
}

TEST_F(SceneObjectTest, TheTopEdgeReadsDepthRowsShiftedByTheVerticalOffset) {
    ASSERT_EQ(scene.stage().VerticalOffset(), -8);
    // The camera's view top is map y 480 + 368 - 1 = 847 (top-down 112); a tree whose top pokes
    // above the screen's top edge and an object across that edge behind it.
    PlantTree(640, 800);
    scene.Frame(640, 480);
    ExpectHiddenWhereTheDepthMapSays(scene, 620, 820, 80, 40, nullptr);
    const auto& table = scene.stage().DepthRowTable();
    // Screen row 0 reads depth row 8; the first eight rows of the table are above the screen.
    EXPECT_GE(table.size(), static_cast<size_t>(scene.height() + 8));
}

TEST_F(SceneObjectTest, TheTopEdgeGoldenPicture) {
    PlantTree(640, 820);
    ExpectHiddenWhereTheDepthMapSays(scene, 620, 840, 80, 40, nullptr);
    // A golden of the object across the top edge behind the tree, the camera fixed.
    scene.Record(640, 480);
    FillRectZ(scene.ScreenX(620), -10, 80, 40, 0xF81F, 2500, 2, 840);
    std::vector<uint16_t> frame(static_cast<size_t>(scene.width()) * scene.height());
    RenderToBuffer(frame.data(), scene.width() * 2);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-depth-top-edge", frame, 576, 0, 160, 64));
}

TEST_F(SceneObjectTest, DepthRowOverlayShowsTheTreesDepth) {
    ASSERT_TRUE(scene.StartInput());
    PlantTree(600, 400);
    StageFrameOptions debug;
    debug.debugAllowed = true;
    scene.HoldSlot(4, true);
    const auto rows = scene.Frame(600, 400, debug);
    // The tree's rows hold its map y (400 = 0x0190) where its picture has pixels.
    const int treeLeft = scene.ScreenX(600 - 32), treeBottom = scene.ScreenY(400);
    EXPECT_EQ(rows[static_cast<size_t>(treeBottom) * scene.width() + treeLeft + 10], 400);
    EXPECT_EQ(rows[static_cast<size_t>(treeBottom) * scene.width() + treeLeft - 10], 0x7FFF);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-depth-rows-tree", rows, treeLeft - 48, treeBottom - 120, 160, 144));
}

TEST_F(SceneObjectTest, HouseEditingFootprintOverlay) {
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kSceneFootprints, scene.folder() + "/footprints.tic"}), 0);
    ASSERT_TRUE(CObjectEnvData::Instance().LoadFile((scene.folder() + "/footprints.tic").c_str()));
    ASSERT_TRUE(scene.StartInput());
    ASSERT_EQ(FindThingObject(9002)->classCode, 4u);
    StageFrameOptions forced;
    forced.forceOverlay = true;
    // The cursor carries the chair: at the mouse over an open cell next to the fountain the L of
    // three cells shows blue where open and red on the water.
    SetCursorShape(9002);
    scene.Frame(kTownCentreX, kTownCentreY);
    const int column = 11, row = 19;  // the water starts at (12, 18) .. (15, 20)
    scene.MoveMouse(scene.ScreenX(column * 32 + 10), scene.ScreenY(row * 32 + 10));
    const auto frame = scene.Frame(kTownCentreX, kTownCentreY, forced);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-footprint", frame, kTownPartX, kTownPartY, 320, 160));
    // The same check the house editor makes.
    EXPECT_FALSE(CheckAreaBlockOverlap(column, row, 9002, false));  // (12, 19) is water
    EXPECT_TRUE(CheckAreaBlockOverlap(column, row, 9002, true));    // mirrored: (10, 19), (11, 18)
    // Without the house class or a footprint, or without a definition: always true.
    EXPECT_TRUE(CheckAreaBlockOverlap(0, 0, 9003, false));
    EXPECT_TRUE(CheckAreaBlockOverlap(0, 0, 9001, false));
    EXPECT_TRUE(CheckAreaBlockOverlap(0, 0, 424242, false));
    // An object without the house class carried by the cursor shows no footprint.
    SetCursorShape(9003);
    const auto plainOverlay = scene.Frame(kTownCentreX, kTownCentreY, forced);
    EXPECT_NE(plainOverlay, frame);
}

}  // namespace
