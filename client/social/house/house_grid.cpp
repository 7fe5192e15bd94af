// The house's room grid and the placement rules of furniture: the rooms, junctions and walls of
// each house size as tables, the region tests in single precision, wall side, snapping and the
// placement test of each placement kind.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/house/house_furniture.h"
#include "client/world/map/stage.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"

namespace {

// kHouseSlope: the slope of a room's edges: the single-precision value of 185 / 360. Every slope test converts
// the integer differences to float first, so points on an edge fall on the side the rules say.
constexpr float kHouseSlope = 0.5138889f;
// The quotient at a room's corner, 185 over 360, must equal this constant bit for bit, because
// InRegion decides edge points by comparing exactly such quotients with it.
static_assert(kHouseSlope == 185.0f / 360.0f);

// These are the region numbers that InRegion takes and that every HouseWallSnap stores, so the
// three must agree.
constexpr int kHouseFloorRegion = 3, kHouseLeftWall = 1, kHouseRightWall = 2;

// Offsets from the house origin, in steps of (390, 201) and (390, -201). A house uses the first
// entries up to its count in kHouseSizes, so reordering the table would change the rooms of the
// smaller sizes.
constexpr HousePoint kHouseFloorCells[] = {
    {0, 0},      {390, 201},  {780, 0},    {1170, -201}, {780, 402},   {1170, 201}, {1560, 0},
    {1170, 603}, {1560, 402}, {1950, 201}, {1560, 804},  {1950, 603},  {2340, 402},
};
// Entry i belongs to floor cell i. The centres are stored because they are not quite the cell plus
// (360, 0): cell (390, 201) has (747, 196), not (750, 201).
constexpr HousePoint kHouseRoomCentres[] = {
    {360, 0},     {747, 196},  {1134, -2},  {1521, -200}, {1134, 392},  {1521, 194}, {1908, -4},
    {1521, 588},  {1908, 390}, {2295, 192}, {1908, 784},  {2295, 586},  {2682, 388},
};
// Room-shaped cells that bridge the gaps between rooms. The first, (360, 185), lies edge to edge
// with room (0, 0) and reaches into room (390, 201). Only decorate 6 may stand on them.
constexpr HousePoint kHouseJunctionCells[] = {
    {360, 185},  {750, 16},   {1140, -185}, {720, 370},  {1110, 201}, {1500, 0},   {1890, -201},
    {1080, 555}, {1470, 386}, {1860, 185},  {1440, 740}, {1830, 571}, {2220, 370},
};
// GetHouseLayout cuts both tables with one count and SnapPosition reads them with one index.
static_assert(std::size(kHouseFloorCells) == std::size(kHouseRoomCentres));

// Each wall segment with its snap position and flip.
constexpr HouseWallSnap kHouseLeft0{{0, 0}, kHouseLeftWall, {180, 281}, 0};
// The snap is relative to the house origin, not to the segment: (569, 480) lies 179 and 279 past
// the segment's own (390, 201).
constexpr HouseWallSnap kHouseLeft1{{390, 201}, kHouseLeftWall, {569, 480}, 0};
constexpr HouseWallSnap kHouseLeft2{{780, 402}, kHouseLeftWall, {957, 677}, 0};
constexpr HouseWallSnap kHouseLeft3{{1170, 603}, kHouseLeftWall, {1346, 876}, 0};
constexpr HouseWallSnap kHouseLeft4{{1560, 804}, kHouseLeftWall, {1735, 1076}, 0};
constexpr HouseWallSnap kHouseRight0{{0, 0}, kHouseRightWall, {544, 279}, 1};
constexpr HouseWallSnap kHouseRight1{{390, 201}, kHouseRightWall, {934, 480}, 1};
constexpr HouseWallSnap kHouseRight780_0{{780, 0}, kHouseRightWall, {1328, 279}, 1};
constexpr HouseWallSnap kHouseRight780_402{{780, 402}, kHouseRightWall, {1325, 670}, 1};
constexpr HouseWallSnap kHouseRight1170_m201{{1170, -201}, kHouseRightWall, {1722, 78}, 1};
constexpr HouseWallSnap kHouseRight1170_201{{1170, 201}, kHouseRightWall, {1715, 473}, 1};
constexpr HouseWallSnap kHouseRight1170_603{{1170, 603}, kHouseRightWall, {1709, 869}, 1};
constexpr HouseWallSnap kHouseRight1560_402{{1560, 402}, kHouseRightWall, {2103, 668}, 1};
constexpr HouseWallSnap kHouseRight1560_804{{1560, 804}, kHouseRightWall, {2094, 1070}, 1};
constexpr HouseWallSnap kHouseRight1950_201{{1950, 201}, kHouseRightWall, {2497, 467}, 1};
constexpr HouseWallSnap kHouseRight1950_603{{1950, 603}, kHouseRightWall, {2488, 869}, 1};
constexpr HouseWallSnap kHouseRight2340_402{{2340, 402}, kHouseRightWall, {2880, 668}, 1};

// The wall segments of each size, in order.
constexpr HouseWallSnap kHouseWalls0[] = {kHouseLeft0, kHouseRight0};
// Walls cannot be a growing prefix as the cells are: the right wall of room (0, 0) goes once room
// (390, 201) is added. Left walls come first, and the first match wins in SnapPosition.
constexpr HouseWallSnap kHouseWalls1[] = {kHouseLeft0, kHouseLeft1, kHouseRight1};
constexpr HouseWallSnap kHouseWalls2[] = {kHouseLeft0, kHouseLeft1, kHouseRight1, kHouseRight780_0, kHouseRight1170_m201};
constexpr HouseWallSnap kHouseWalls3[] = {kHouseLeft0, kHouseLeft1, kHouseLeft2, kHouseRight780_402, kHouseRight1170_201};
constexpr HouseWallSnap kHouseWalls4[] = {kHouseLeft0, kHouseLeft1, kHouseLeft2, kHouseLeft3, kHouseRight1170_603};
constexpr HouseWallSnap kHouseWalls5[] = {kHouseLeft0, kHouseLeft1, kHouseLeft2, kHouseLeft3, kHouseRight1170_603, kHouseRight1560_402, kHouseRight1950_201};
constexpr HouseWallSnap kHouseWalls6[] = {kHouseLeft0,          kHouseLeft1,         kHouseLeft2,         kHouseLeft3,
                                     kHouseLeft4,          kHouseRight1560_804, kHouseRight1950_603, kHouseRight2340_402};

// The two counts are prefix lengths into the shared cell tables and must not exceed their 13
// entries; the walls are a separate list for each size.
struct HouseSizeRow {
    size_t floorCells, junctionCells;
    std::span<const HouseWallSnap> walls;
};
// Indexed by HouseSizeIndex, so it needs a row for each of 0 to 6. Size 2, for example, has the
// first 4 rooms and the first 3 junctions.
constexpr HouseSizeRow kHouseSizes[] = {
    {1, 0, kHouseWalls0}, {2, 1, kHouseWalls1}, {4, 3, kHouseWalls2}, {6, 5, kHouseWalls3},
    {8, 8, kHouseWalls4}, {10, 10, kHouseWalls5}, {13, 13, kHouseWalls6},
};

// The first frame of an OBJECT's "wait" animation, null when any step is missing.
ShapeHandle* HouseWaitFrame(uint32_t objectId) {
    ThingObject* object = FindThingObject(objectId);
    ThingFrameEntry* entry = object ? FindThingEntry(object, "wait") : nullptr;
    return entry ? GetThingFrameShape(entry, 0, true) : nullptr;
}

}  // namespace

// The result is always a valid row of kHouseSizes; a size of 9 gets the layout of size 0.
int HouseSizeIndex(int size) { return size >= 1 && size <= 6 ? size : 0; }

int HouseFurnitureLimitOfSize(int size) {
    static constexpr int kLimits[] = {35, 60, 100, 120, 140, 160, 180};
    // Unlike the layout, an unknown size does not fall back to size 0 here: size 7 holds no
    // pieces.
    return size >= 0 && size < int(std::size(kLimits)) ? kLimits[size] : 0;
}

HouseLayout GetHouseLayout(int size) {
    const HouseSizeRow& row = kHouseSizes[HouseSizeIndex(size)];
    // The spans view constant tables, so they stay valid after the call.
    return {std::span(kHouseFloorCells, row.floorCells), std::span(kHouseRoomCentres, row.floorCells),
            std::span(kHouseJunctionCells, row.junctionCells)};
}

std::span<const HouseWallSnap> GetWallSnapTable(int size) { return kHouseSizes[HouseSizeIndex(size)].walls; }

bool CHouseFurniture::InRegion(int x, int y, int region) const {
    // Differences in 64 bits: a point far off the map cannot overflow before it is refused.
    const int64_t dx = int64_t{x} - originX, dy = int64_t{y} - originY;
    const float fy = float(dy);
    switch (region) {
    case kHouseFloorRegion: {
        if (dy < -185 || dy > 185) return false;
        float s;
        // The floor is a diamond from (0, 0) to (720, 0), and each half is measured from its own
        // tip. At dx 180, dy 92 gives 0.511 and is inside, while 93 gives 0.517 and is outside.
        // The limits on dx also keep the divisor from being 0.
        if (dx > 0 && dx <= 360)
            s = fy / float(dx);
        else if (dx > 360 && dx < 720)
            s = fy / float(dx - 720);
        else
            return false;
        // The comparison is strict while the wall tests include equality, so a point on the shared
        // edge, such as (360, 185), belongs to the wall and not to the floor.
        return -kHouseSlope < s && s < kHouseSlope;
    }
    case kHouseLeftWall:
        if (dx <= 0 || dx > 360) return false;
        // The wall is a slanted band 360 high, starting at the floor edge. That edge rises to 185
        // at most and the far edge starts above 360, so one comparison settles either side of dy
        // 360. At dx 180 the band holds dy 93 to 452.
        if (dy <= 360) return fy / float(dx) >= kHouseSlope;
        return float(dy - 360) / float(dx) <= kHouseSlope;
    case kHouseRightWall: {
        if (dx < 360 || dx >= 720) return false;
        // Mirror image of the left wall, measured from the right tip. The divisor is negative,
        // which turns the comparisons round: at dx 540, 93 / -180 is -0.517 and passes, 92 / -180
        // is -0.511 and fails. Column 360 belongs to both walls.
        const float e = float(dx - 720);
        if (dy <= 360) return fy / e <= -kHouseSlope;
        return float(dy - 360) / e >= -kHouseSlope;
    }
    default: return false;
    }
}

bool CHouseFurniture::InLeftWallArea(int x, int y) const {
    if (InRegion(x, y, kHouseLeftWall)) return true;
    // The second left segment, at (390, 201), exists only from size 1 on.
    return houseSize != 0 && InRegion(x - 390, y - 201, kHouseLeftWall);
}

bool CHouseFurniture::TestWallSide(int x, int y) const {
    // Asked first because column 360 of a room lies in both walls; such a point counts as left and
    // is not mirrored.
    if (InLeftWallArea(x, y)) return false;
    for (const HouseWallSnap& w : GetWallSnapTable(houseSize))
        if (w.region == kHouseRightWall && InRegion(x - w.segment.x, y - w.segment.y, kHouseRightWall)) return true;
    return false;
}

bool CHouseFurniture::SnapPosition(int decorate, int* x, int* y, int* flip) const {
    if (!x || !y) return false;
    if (decorate == 1 || decorate == 2) {
        // The first matching segment wins. With size 0 and the origin at 0, (100, 200) becomes
        // (180, 281) with flip 0. The origin is added back so that the result is in the caller's
        // coordinates.
        for (const HouseWallSnap& w : GetWallSnapTable(houseSize)) {
            if (!InRegion(*x - w.segment.x, *y - w.segment.y, w.region)) continue;
            *x = w.snap.x + originX;
            *y = w.snap.y + originY;
            if (flip) *flip = w.flip;
            return true;
        }
        return false;
    }
    if (decorate == 4) {
        const HouseLayout layout = GetHouseLayout(houseSize);
        // With size 1 and the origin at 0, (700, 200) misses cell 0 because dy exceeds 185, falls
        // in cell 1 at (310, -1) and moves to (747, 196). The flip is left untouched for floor
        // pieces.
        for (size_t i = 0; i < layout.floorCells.size(); ++i) {
            const HousePoint cell = layout.floorCells[i];
            if (!InRegion(*x - cell.x, *y - cell.y, kHouseFloorRegion)) continue;
            *x = layout.roomCentres[i].x + originX;
            *y = layout.roomCentres[i].y + originY;
            return true;
        }
    }
    return false;
}

bool CHouseFurniture::InAnyWallEntry(int x, int y) const {
    // Uses the same table and test as SnapPosition, so a point accepted here for decorate 1 or 2
    // also has a slot to snap to.
    for (const HouseWallSnap& w : GetWallSnapTable(houseSize))
        if (InRegion(x - w.segment.x, y - w.segment.y, w.region)) return true;
    return false;
}

bool CHouseFurniture::InWallAllCorners(int w, int d, int x, int y) const {
    for (const HouseWallSnap& s : GetWallSnapTable(houseSize)) {
        const int px = x - s.segment.x, py = y - s.segment.y;
        // The points tested are the tips of a cross, w to each side and d up and down, not the
        // corners of a box. All four must lie in the same segment, so a piece cannot straddle two
        // walls.
        if (InRegion(px - w, py, s.region) && InRegion(px + w, py, s.region) && InRegion(px, py - d, s.region) &&
            InRegion(px, py + d, s.region))
            return true;
    }
    return false;
}

bool CHouseFurniture::InAnyRegion(int x, int y) const {
    // Junction cells are left out, matching the floor cells that SnapPosition searches for
    // decorate 4.
    for (const HousePoint& cell : GetHouseLayout(houseSize).floorCells)
        if (InRegion(x - cell.x, y - cell.y, kHouseFloorRegion)) return true;
    return false;
}

bool CHouseFurniture::FitsFloorMask(int w, int h, int x, int y) const {
    ShapeHandle* mask = HouseWaitFrame(kHouseFloorMaskObject);
    if (!mask) return false;
    const HouseLayout layout = GetHouseLayout(houseSize);
    // Here w and h are half extents. Each corner may hit the mask of a different room, so a piece
    // can span two rooms, but one corner without a hit refuses it.
    const int corners[4][2] = {{x - w, y - h}, {x - w, y + h}, {x + w, y - h}, {x + w, y + h}};
    for (const auto& corner : corners) {
        bool hit = false;
        for (const HousePoint& centre : layout.roomCentres) {
            const int64_t mx = int64_t{corner[0]} - originX - centre.x;
            // The mask is tested relative to the room's centre with y reversed: a corner below the
            // centre's y gives a positive value.
            const int64_t my = int64_t{centre.y} + originY - corner[1];
            // HitTestShape takes int, so a difference that does not fit counts as a miss for this
            // room instead of wrapping to a false position.
            if (mx < INT32_MIN || mx > INT32_MAX || my < INT32_MIN || my > INT32_MAX) continue;
            if (HitTestShape(mask, int(mx), int(my)) != 0) {
                hit = true;
                break;
            }
        }
        if (!hit) return false;
    }
    return true;
}

bool CHouseFurniture::CanPlace(uint32_t itemId, int x, int y) const {
    const ItemDefine* item = datas::GetItemData(int32_t(itemId));
    const FurnitureDefine* furniture = item ? datas::GetFurnitureData(item->param1) : nullptr;
    // Covers both an unknown item and an item whose param1 names no furniture.
    if (!furniture) return false;
    switch (furniture->decorate) {
    case 1:
    case 2: return InAnyWallEntry(x, y);
    case 3: {
        ShapeHandle* frame = HouseWaitFrame(item->outlook);
        if (!frame) return false;
        const int w = GetShapeWidth(frame) / 2, h = GetShapeHeight(frame) / 2;
        // A frame of 100 by 260 gives w 50 and h 130, so the vertical reach is 80. A frame wider
        // than it is high gets a reach of 0 rather than a negative one.
        return InWallAllCorners(w, std::max(h - w, 0), x, y);
    }
    case 4: return InAnyRegion(x, y);
    case 5: {
        ShapeHandle* frame = HouseWaitFrame(item->outlook);
        if (!frame) return false;
        // Quarters serve as half extents, so the box tested is half the frame's width and height:
        // 200 by 120 gives 50 and 30.
        return FitsFloorMask(GetShapeWidth(frame) / 4, GetShapeHeight(frame) / 4, x, y);
    }
    case 6: {
        const HouseLayout layout = GetHouseLayout(houseSize);
        bool inside = false;
        // A point in a junction or in a room is enough; the stage's cells are consulted only after
        // that.
        for (const HousePoint& cell : layout.junctionCells) inside = inside || InRegion(x - cell.x, y - cell.y, kHouseFloorRegion);
        inside = inside || InAnyRegion(x, y);
        if (!inside) return false;
        // Without a stage (cell size 0) nothing can be tested: refused rather than divided by 0.
        const CStage* stage = GetCurrentStage();
        const int cell = stage ? stage->CellSize() : 0;
        if (cell <= 0) return false;
        // The verdict also depends on the cursor's shape and mirroring, which must be set for the
        // dragged piece before the call. The cell comes from the stage coordinates, without
        // subtracting the house origin.
        return CheckAreaBlockOverlap(x / cell, y / cell, cursorShapeId, cursorMirrored);
    }
    default: return false;
    }
}

bool CHouseFurniture::IsGroupHidden(uint8_t group) const {
    const int s = HouseSizeIndex(houseSize);
    // Size 3 hides groups 10, 11 and 12; size 0, or an unknown size, hides none.
    return s >= 1 && group >= 10 && group <= 9 + s;
}
