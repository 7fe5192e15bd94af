// The house's room grid: the region tests at their edges, the wall side, snapping, the placement
// test of each placement kind over object definitions with "wait" frames of chosen sizes and a
// floor mask made by shapetool, the hidden groups, and a sweep over every point of the house area.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/world_tables.h"
#include "client/social/house/house_furniture.h"
#include "client/world/map/stage.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/box_shapes.h"
#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace house_grid_test {

// Furniture by placement kind: 1 and 2 wall pieces, 3 a tall and 13 a wide free wall piece, 4 a
// floor piece, 5 a floor piece inside the mask, 6 an area piece, 7 a kind no rule knows.
const char* kFurniture = R"(<furniture id="1" decorate="1"/><furniture id="2" decorate="2"/>)"
                         R"(<furniture id="3" decorate="3"/><furniture id="13" decorate="3"/>)"
                         R"(<furniture id="4" decorate="4"/><furniture id="5" decorate="5"/>)"
                         R"(<furniture id="6" decorate="6"/><furniture id="7" decorate="7"/>)"
                         R"(<furniture id="8" decorate="3"/>)";
// Items: 5801-5807 of the kinds above (5803 tall, 5813 wide); 5808 a kind-3 piece whose OBJECT
// has no definition; 5809 names no Furniture record.
const char* kItems = R"(<item id="5801" type="58" param1="1" outlook="6601"/>)"
                     R"(<item id="5802" type="58" param1="2" outlook="6601"/>)"
                     R"(<item id="5803" type="58" param1="3" outlook="6603"/>)"
                     R"(<item id="5813" type="58" param1="13" outlook="6613"/>)"
                     R"(<item id="5804" type="58" param1="4" outlook="6601"/>)"
                     R"(<item id="5805" type="58" param1="5" outlook="6605"/>)"
                     R"(<item id="5806" type="58" param1="6" outlook="6601"/>)"
                     R"(<item id="5807" type="58" param1="7" outlook="6601"/>)"
                     R"(<item id="5808" type="58" param1="8" outlook="6699"/>)"
                     R"(<item id="5809" type="58" param1="99" outlook="6601"/>)";

// T: 40 x 120 (tall), W: 120 x 40 (wide), S: 8 x 8, M: the floor mask, 200 x 100 around its centre.
const std::vector<testing_support::ShapeBox> kBoxes = {
    {"T", 40, 120, 0, 0}, {"W", 120, 40, 0, 0}, {"S", 8, 8, 0, 0}, {"M", 200, 100, 100, 50}};

const char* kObjects = "[OBJECT]\nSequence = 6601\nDirectory = fur\nSprite = Wait S\n"
                       "[OBJECT]\nSequence = 6603\nDirectory = fur\nSprite = Wait T\n"
                       "[OBJECT]\nSequence = 6613\nDirectory = fur\nSprite = Wait W\n"
                       "[OBJECT]\nSequence = 6605\nDirectory = fur\nSprite = Wait S\n"
                       "[OBJECT]\nSequence = 62009\nDirectory = fur\nSprite = Wait M\n"
                       "[OBJECT]\nSequence = 6604\nProcess = 0x80000004\n";

// Footprints: object 6604 blocks the cell right of its own.
const char* kGridFootprints = R"PY(
import struct, sys
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
def record(oid, block):
    b = struct.pack('<i', oid) + b'piece'.ljust(28, b'\0')
    b += struct.pack('<11i', *range(11)) + struct.pack('<i', 0) + struct.pack('<10i', *range(10))
    b += struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<B', 0) + struct.pack('<iii', 0, 0, 0)
    return b + pts(block) + pts([]) + pts([]) + struct.pack('<i', 0)
recs = [record(6604, [(1, 0)])]
open(sys.argv[1], 'wb').write(b'OBJM' + struct.pack('<I', 7) + struct.pack('<I', 0x10000) + bytes(20)
                              + struct.pack('<i', len(recs)) + b''.join(recs))
)PY";

// A store at a size with its origin.
CHouseFurniture HouseAt(int size, int ox = 0, int oy = 0) {
    CHouseFurniture h;
    h.houseSize = uint8_t(size);
    h.originX = ox;
    h.originY = oy;
    return h;
}

class HouseGrid : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kFurnitureTable, LoadFurnitureTable, kFurniture));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
        ASSERT_TRUE(testing_support::MakeBoxShapes(f_.folder().path() + "/shape/fur", kBoxes));
        f_.WriteFile("objects.def", kObjects);
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
    }
    void TearDown() override { FreeAllThings(); }

    stage_test::FeatureFixture f_;
};

}  // namespace house_grid_test

using namespace house_grid_test;

TEST(HouseGridTables, SizesUsePrefixesAndOutOfRangeSizesAreSizeZero) {
    const size_t floors[] = {1, 2, 4, 6, 8, 10, 13}, junctions[] = {0, 1, 3, 5, 8, 10, 13}, walls[] = {2, 3, 5, 5, 5, 7, 8};
    for (int s = 0; s <= 6; ++s) {
        EXPECT_EQ(GetHouseLayout(s).floorCells.size(), floors[s]) << s;
        EXPECT_EQ(GetHouseLayout(s).roomCentres.size(), floors[s]) << s;
        EXPECT_EQ(GetHouseLayout(s).junctionCells.size(), junctions[s]) << s;
        EXPECT_EQ(GetWallSnapTable(s).size(), walls[s]) << s;
    }
    for (int s : {-1, 7, 255}) {
        EXPECT_EQ(HouseSizeIndex(s), 0) << s;
        EXPECT_EQ(GetWallSnapTable(s).size(), 2u) << s;
    }
    // Every snap lies in its own segment's region, so snapping a snapped piece keeps it there.
    CHouseFurniture h;
    for (const HouseWallSnap& w : GetWallSnapTable(6))
        EXPECT_TRUE(h.InRegion(w.snap.x - w.segment.x, w.snap.y - w.segment.y, w.region)) << w.snap.x << "," << w.snap.y;
}

// The region tests at their edges, with the origin away from (0, 0).
TEST(HouseGridRegions, EdgesFallOnTheSideTheRulesSay) {
    const int ox = 1000, oy = 600;
    const CHouseFurniture h = HouseAt(0, ox, oy);
    struct Case {
        int dx, dy;
        bool floor, left, right;
    };
    const Case cases[] = {
        {360, 200, false, true, true},    // the shared corner column holds both walls
        {360, 0, true, false, false},     // the room's middle
        {360, 185, false, true, true},    // on the floor's upper edge: not floor, the walls' lower edge
        {72, 37, false, true, false},     // the left edge's slope exactly (37 / 72 = 185 / 360 in float)
        {72, 36, true, false, false},
        {72, -37, false, false, false},   // the lower floor edge
        {648, 37, false, false, true},    // the right edge's slope exactly
        {0, 0, false, false, false},      // dx = 0 and 720 are in no region
        {0, 200, false, false, false},
        {720, 0, false, false, false},
        {720, 200, false, false, false},
        {1, 0, true, false, false},
        {719, 0, true, false, false},
        {180, 452, false, true, false},   // below the left wall's top edge (360 + 92.5)
        {180, 453, false, false, false},
        {540, 452, false, false, true},
        {540, 453, false, false, false},
        {360, 186, false, true, true},
        {360, -185, false, false, false},
        {361, 0, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.InRegion(ox + c.dx, oy + c.dy, 3), c.floor) << c.dx << "," << c.dy;
        EXPECT_EQ(h.InRegion(ox + c.dx, oy + c.dy, 1), c.left) << c.dx << "," << c.dy;
        EXPECT_EQ(h.InRegion(ox + c.dx, oy + c.dy, 2), c.right) << c.dx << "," << c.dy;
        EXPECT_FALSE(h.InRegion(ox + c.dx, oy + c.dy, 0));
        EXPECT_FALSE(h.InRegion(ox + c.dx, oy + c.dy, 4));
    }
}

TEST(HouseGridRegions, TheLeftWallComesFirstInTheWallSideTest) {
    struct Case {
        int size, cx, cy;
        bool right;
    };
    // The shared corner column (360, 200) of the room at (cx, cy).
    const Case cases[] = {
        {0, 0, 0, false},     {1, 0, 0, false},     {1, 390, 201, false}, {3, 390, 201, false},
        {3, 780, 402, true},  {4, 780, 402, false}, {0, 390, 201, false}, {2, 780, 0, true},
        {3, 780, 0, false},   {6, 2340, 402, true}, {5, 2340, 402, false},
    };
    for (const Case& c : cases) {
        const CHouseFurniture h = HouseAt(c.size, -50, 70);
        EXPECT_EQ(h.TestWallSide(-50 + c.cx + 360, 70 + c.cy + 200), c.right) << c.size << " (" << c.cx << "," << c.cy << ")";
    }
    // Off the corner column the right wall of the first room mirrors at size 0.
    EXPECT_TRUE(HouseAt(0).TestWallSide(540, 200));
    EXPECT_FALSE(HouseAt(0).TestWallSide(180, 200));
}

TEST(HouseGridRegions, SnappingToWallSlotsAndRoomCentres) {
    const int ox = 100, oy = -40;
    struct Case {
        int size, decorate, x, y;
        bool snapped;
        int sx, sy, flip;
    };
    const Case cases[] = {
        // Size 0: any point of the single floor goes to the room's centre; the flip stays.
        {0, 4, ox + 10, oy + 2, true, ox + 360, oy, 7},
        {0, 4, ox + 700, oy - 5, true, ox + 360, oy, 7},
        {0, 4, ox + 360, oy + 185, false, ox + 360, oy + 185, 7},
        // The second room of size 1.
        {1, 4, ox + 390 + 360, oy + 201 + 50, true, ox + 747, oy + 196, 7},
        {0, 4, ox + 390 + 360, oy + 201 + 50, false, ox + 390 + 360, oy + 201 + 50, 7},
        // Wall pieces: the slot and flip of the segment.
        {0, 1, ox + 100, oy + 200, true, ox + 180, oy + 281, 0},
        {0, 2, ox + 600, oy + 200, true, ox + 544, oy + 279, 1},
        {3, 1, ox + 780 + 600, oy + 402 + 200, true, ox + 1325, oy + 670, 1},
        {2, 1, ox + 780 + 600, oy + 200, true, ox + 1328, oy + 279, 1},
        {3, 1, ox + 780 + 600, oy + 200, false, ox + 780 + 600, oy + 200, 7},
        // The corner column: the left wall is listed first.
        {0, 1, ox + 360, oy + 200, true, ox + 180, oy + 281, 0},
        // Other kinds are not snapped.
        {0, 3, ox + 100, oy + 200, false, ox + 100, oy + 200, 7},
        {0, 5, ox + 10, oy, false, ox + 10, oy, 7},
    };
    for (const Case& c : cases) {
        const CHouseFurniture h = HouseAt(c.size, ox, oy);
        int x = c.x, y = c.y, flip = 7;
        EXPECT_EQ(h.SnapPosition(c.decorate, &x, &y, &flip), c.snapped) << c.size << "/" << c.decorate << " " << c.x;
        EXPECT_EQ(x, c.sx) << c.size << "/" << c.decorate << " " << c.x;
        EXPECT_EQ(y, c.sy) << c.size << "/" << c.decorate << " " << c.x;
        EXPECT_EQ(flip, c.flip) << c.size << "/" << c.decorate << " " << c.x;
    }
}

TEST(HouseGridRegions, GroupsHiddenBySize) {
    struct Case {
        int size, group;
        bool hidden;
    };
    const Case cases[] = {{0, 10, false}, {1, 10, true}, {1, 11, false}, {2, 12, false}, {3, 12, true},
                          {6, 15, true},  {6, 16, false}, {6, 9, false}, {7, 10, false}, {3, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HouseAt(c.size).IsGroupHidden(uint8_t(c.group)), c.hidden) << c.size << " " << c.group;
}

TEST_F(HouseGrid, PlacementByKind) {
    const int ox = 300, oy = 200;
    CStage stage;
    stage.CreateEmpty(4096, 2048);
    ASSERT_EQ(GetCurrentStage(), &stage);
    ASSERT_GT(stage.CellSize(), 0);
    struct Case {
        int size;
        uint32_t item;
        int dx, dy;
        bool placed;
    };
    const Case cases[] = {
        // Wall pieces in any wall segment of the size; the (780, 0) right wall only from size 2.
        {0, 5801, 100, 200, true},
        {0, 5802, 600, 200, true},
        {0, 5801, 360, 0, false},
        {2, 5801, 780 + 540, 200, true},
        {3, 5801, 780 + 540, 200, false},
        // A tall frame (40 x 120) probes 40 above and below; a wide one (120 x 40) only sideways.
        {0, 5803, 180, 133, true},
        {0, 5803, 180, 132, false},
        {0, 5813, 180, 132, true},
        {0, 5813, 180, 122, false},
        {0, 5803, 180, 412, true},
        {0, 5803, 180, 413, false},
        {0, 5808, 180, 200, false},  // no OBJECT definition
        // Floor pieces on any floor cell of the size.
        {0, 5804, 360, 0, true},
        {0, 5804, 360, 185, false},
        {1, 5804, 390 + 360, 201, true},
        {0, 5804, 390 + 360, 201, false},
        // Inside the floor mask at a room centre: the 8 x 8 frame probes 2 around the point.
        {0, 5805, 360, 0, true},
        {0, 5805, 360 + 97, 0, true},
        {0, 5805, 360 + 98, 0, false},
        {0, 5805, 360 - 98, 0, true},
        {0, 5805, 360 - 99, 0, false},
        {0, 5805, 360, 48, true},   // the mask's rows count downward from its centre
        {0, 5805, 360, 49, false},
        {0, 5805, 360, -47, true},
        {0, 5805, 360, -48, false},
        {1, 5805, 747, 196, true},
        // Area pieces on a floor or a junction cell (the cursor's shape has no footprint).
        {0, 5806, 360, 0, true},
        {0, 5806, 360 + 360, 185, false},
        {1, 5806, 360 + 360, 185, true},
        {0, 5806, 360, 300, false},
        // Kinds no rule knows and items without a Furniture record.
        {0, 5807, 360, 0, false},
        {0, 5809, 360, 0, false},
        {0, 4711, 360, 0, false},
    };
    for (const Case& c : cases) {
        const CHouseFurniture h = HouseAt(c.size, ox, oy);
        EXPECT_EQ(h.CanPlace(c.item, ox + c.dx, oy + c.dy), c.placed)
            << "size " << c.size << " item " << c.item << " at " << c.dx << "," << c.dy;
    }
}

TEST_F(HouseGrid, AreaPiecesNeedAStageAndOpenCells) {
    CHouseFurniture h = HouseAt(0, 0, 0);
    // No stage: the cell size is 0 and no area piece is placed.
    ASSERT_EQ(GetCurrentStage(), nullptr);
    EXPECT_FALSE(h.CanPlace(5806, 360, 0));
    EXPECT_TRUE(h.CanPlace(5804, 360, 0));
    // The dragged shape 6604 blocks the cell right of its own (left when mirrored).
    const std::string tic = (std::filesystem::path(f_.folder().path()) / "veyrun.tic").string();
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kGridFootprints, tic}), 0);
    ASSERT_TRUE(CObjectEnvData::Instance().LoadFile(tic.c_str()));
    CStage stage;
    stage.CreateEmpty(2048, 1024);
    const int cell = stage.CellSize();
    ASSERT_GT(cell, 0);
    h.cursorShapeId = 6604;
    const int column = 360 / cell;
    EXPECT_TRUE(h.CanPlace(5806, 360, 0));
    stage.SetCellFlags(column + 1, 0, 1, 0);
    EXPECT_FALSE(h.CanPlace(5806, 360, 0));
    h.cursorMirrored = true;
    EXPECT_TRUE(h.CanPlace(5806, 360, 0));
    stage.SetCellFlags(column - 1, 0, 1, 0);
    EXPECT_FALSE(h.CanPlace(5806, 360, 0));
    CObjectEnvData::Instance().Clear();
}

// Every integer point of a 3,000 x 2,000 area around the house: no point is both floor and wall
// of one cell, the two walls share only the column dx = 360, a snap always lands on the size's
// list, and the placement test of every kind answers without dividing by zero or reading outside.
TEST_F(HouseGrid, SweepOverTheHouseArea) {
    const int ox = 0, oy = 0;
    const CHouseFurniture base = HouseAt(0, ox, oy);
    for (int y = -700; y < 1300; ++y) {
        for (int x = -150; x < 2850; ++x) {
            const bool floor = base.InRegion(x, y, 3), left = base.InRegion(x, y, 1), right = base.InRegion(x, y, 2);
            if (floor && (left || right)) ADD_FAILURE() << "floor and wall at " << x << "," << y;
            if (left && right && x != 360) ADD_FAILURE() << "both walls at " << x << "," << y;
        }
    }
    CStage stage;
    stage.CreateEmpty(3072, 2048);
    const uint32_t items[] = {5801, 5802, 5803, 5813, 5804, 5805, 5806, 5807};
    for (int size = 0; size <= 6; ++size) {
        const CHouseFurniture h = HouseAt(size, ox, oy);
        const auto walls = GetWallSnapTable(size);
        const HouseLayout layout = GetHouseLayout(size);
        for (int y = -700; y < 1300; y += 7) {
            for (int x = -150; x < 2850; ++x) {
                int sx = x, sy = y, flip = -1;
                if (h.SnapPosition(1, &sx, &sy, &flip)) {
                    const bool listed = std::any_of(walls.begin(), walls.end(), [&](const HouseWallSnap& w) {
                        return w.snap.x + ox == sx && w.snap.y + oy == sy && w.flip == flip;
                    });
                    if (!listed) ADD_FAILURE() << "size " << size << " wall snap " << sx << "," << sy;
                    if (!h.CanPlace(5801, x, y)) ADD_FAILURE() << "size " << size << " snapped but refused " << x << "," << y;
                }
                sx = x, sy = y;
                if (h.SnapPosition(4, &sx, &sy, &flip)) {
                    const bool listed = std::any_of(layout.roomCentres.begin(), layout.roomCentres.end(),
                                                    [&](const HousePoint& p) { return p.x + ox == sx && p.y + oy == sy; });
                    if (!listed) ADD_FAILURE() << "size " << size << " floor snap " << sx << "," << sy;
                }
                if (x % 5 == 0)
                    for (uint32_t item : items) (void)h.CanPlace(item, x, y);
            }
        }
    }
}
