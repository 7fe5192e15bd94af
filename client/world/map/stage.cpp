// The stage: geometry, loading, the cell tests and the background with its debug overlays.
#include "client/world/map/stage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "client/data/tables/object_env.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/terrain/icon_map.h"
#include "gfx/depth/dynamic_zmap.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/render_state.h"
#include "gfx/things/things_manager.h"
#include "platform/input/dxinput.h"

namespace {

// Set by the CStage constructor, so the stage constructed last is the current one. It does not own
// the stage.
CStage* g_currentStage = nullptr;

// C++ division rounds toward zero, so the quotient drops by one when there is a remainder and the
// signs differ: -1 / 24 gives 0 and becomes -1. d must not be 0.
int FloorDivAnySize(int64_t v, int d) {
    int64_t q = v / d;
    if ((v % d != 0) && ((v < 0) != (d < 0))) --q;
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Floor division, so that points left of or below the map fall outside the grid. Cell sizes are
// nearly always powers of two, whose floor division is an arithmetic shift (kept inline for the
// cell tests that every character makes every tick).
inline int FloorDiv(int64_t v, int d) {
    // The bit test accepts powers of two only. For 32 the shift is 5, and -33 gives -2 where plain
    // division would give -1.
    if (d > 0 && (d & (d - 1)) == 0)
        return static_cast<int>(std::clamp<int64_t>(v >> std::countr_zero(static_cast<unsigned>(d)), INT32_MIN, INT32_MAX));
    return FloorDivAnySize(v, d);
}

// Without a UI host the device is -1 and the answer is false, with no input query.
bool SlotHeld(int slot) {
    UiHost* host = GetUiHost();
    const int device = host ? host->CommandKeyDevice() : -1;
    return device >= 0 && InputIsDown(device, slot);
}

// The strip callback: the scenery of the visible draw lists into the strip.
struct DepthDrawContext {
    // Filled on the stack by CStage::RedrawDepthStrips, so the pointer handed to the callback is
    // good only during that call. sprites may be null, in which case nothing is drawn.
    CSpriteManager* sprites;
    int stageHeight;
};
void DrawDepthStrip(CZBuffer& buffer, int stripX, int stripY, int width, int height, void* user) {
    auto* ctx = static_cast<DepthDrawContext*>(user);
    if (ctx->sprites) ctx->sprites->RenderZ(buffer, stripX, stripY, width, height, ctx->stageHeight);
}

// The footprint-carrying OBJECT of an id: its definition's class code has bit 31 or bit 2 and
// its footprint record has cells; null otherwise.
const ObjectDefine* FootprintOf(int objectId) {
    // Callers read null as "no footprint": CheckAreaBlockOverlap then answers true and the
    // footprint overlay draws nothing.
    const ThingObject* thing = FindThingObject(static_cast<uint32_t>(objectId));
    if (!thing) return nullptr;
    if ((thing->classCode & 0x80000004u) == 0) return nullptr;
    const ObjectDefine* define = CObjectEnvData::Instance().Find(objectId);
    if (!define || define->block_x.empty()) return nullptr;
    return define;
}

}  // namespace

CStage* GetCurrentStage() { return g_currentStage; }

// ---- construction and geometry ------------------------------------------------------------------

CStage::CStage() {
    // The view size is needed before any load, because LoadFiles builds the terrain and the depth
    // map from it.
    g_currentStage = this;
    ComputeViewSize();
}

CStage::~CStage() {
    // FreeContent leaves pixelDepth_ alone, hence the separate clear.
    FreeContent();
    pixelDepth_.clear();
    // A newer stage may already have registered itself; only this stage's own registration is
    // withdrawn.
    if (g_currentStage == this) g_currentStage = nullptr;
    // The comparison is made on the ICheckPath base pointer. Without the reset, the path code
    // would keep a pointer to a destroyed stage.
    if (CurrentCheckPath() == static_cast<ICheckPath*>(this)) SetCurrentCheckPath(nullptr);
}

void CStage::ComputeViewSize() {
    UiHost* host = GetUiHost();
    int w = host ? host->ScreenWidth() : 0, h = host ? host->ScreenHeight() : 0;
    // Falls back to the renderer's size when there is no host or it reports no usable size.
    if (w <= 0 || h <= 0) w = g_render.screenWidth, h = g_render.screenHeight;
    w = std::max(w, 0), h = std::max(h, 0);
    screenWidth_ = w, screenHeight_ = h;
    // Both sides are rounded up to a multiple of 32: a height of 1080 becomes 1088 and
    // verticalOffset_ is -4. The offset lies between -15 and 0, and PublishDepthRows relies on it
    // never being positive.
    viewWidth_ = (w + 31) / 32 * 32;
    viewHeight_ = (h + 31) / 32 * 32;
    halfViewWidth_ = viewWidth_ / 2;
    halfViewHeight_ = viewHeight_ / 2;
    verticalOffset_ = (h - viewHeight_) / 2;
}

int CStage::ViewX() const { return terrain_ ? terrain_->ViewX() : 0; }
int CStage::ViewY() const { return terrain_ ? terrain_->ViewY() : 0; }

// A snapshot by value; it does not follow later calls of SetView or ResizeView.
MapView CStage::View() const {
    MapView v;
    v.mapHeight = MapHeight();
    v.viewX = ViewX(), v.viewY = ViewY();
    v.viewWidth = viewWidth_, v.viewHeight = viewHeight_;
    v.verticalOffset = verticalOffset_;
    v.viewBottom = viewBottom_;
    return v;
}

void CStage::ResizeView() {
    ComputeViewSize();
    if (!terrain_) {
        // The empty stage keeps its pixel depth buffer; the engine's height follows the screen.
        if (!pixelDepth_.empty()) PublishDepthRows();
        return;
    }
    // The old depth map has the old view size, so it and its published rows go first. The terrain
    // gets the new size before CreateDepthMap, which reads the view origin back from it. If no map
    // can be made, the rows stay withdrawn.
    depthMap_.reset();
    SetDepthRows(nullptr, 0, 0);
    terrain_->SetViewSize(viewWidth_, viewHeight_);
    if (CreateDepthMap()) terrain_->Prepare();
}

// x and y are the map point to centre on, y counted from the bottom, while the terrain's origin
// counts from the top. With map height 2000, half view height 544 and y 1000, the requested top is
// 2000 - 544 - 1000 - 1 = 455. The 64-bit sums keep extreme input from overflowing.
void CStage::SetView(int x, int y) {
    if (!terrain_) return;
    terrain_->SetView(static_cast<int>(std::clamp<int64_t>(int64_t{x} - halfViewWidth_, INT32_MIN, INT32_MAX)),
                      static_cast<int>(std::clamp<int64_t>(int64_t{MapHeight()} - halfViewHeight_ - y - 1, INT32_MIN,
                                                           INT32_MAX)));
    // Must follow the terrain's SetView, since the depth map scrolls to the origin read back from
    // the terrain.
    ScrollDepthMap();
    // Also uses the origin the terrain reports: a top of 455 with a view height of 1088 gives 2000
    // - 455 - 1088 = 457.
    viewBottom_ = MapHeight() - terrain_->ViewY() - viewHeight_;
}

// For when the depth content must be rebuilt though the view has not moved: after Invalidate it
// takes the same path as a view move.
void CStage::RefreshDepthMap() {
    if (!depthMap_) return;
    depthMap_->Invalidate();
    ScrollDepthMap();
}

void CStage::ScrollDepthMap() {
    if (!depthMap_) return;
    depthMap_->Scroll(ViewX(), ViewY());
    RedrawDepthStrips();
}

void CStage::RedrawDepthStrips() {
    if (!depthMap_) return;
    DepthDrawContext ctx{depthSprites_, MapHeight()};
    // The leading :: selects the free function; inside the class the plain name would find this
    // member instead.
    if (depthBuffer_) {
        ::RedrawDepthStrips(*depthMap_, *depthBuffer_, DrawDepthStrip, &ctx);
    } else {
        // Nobody draws scenery into the strips: they are still emptied.
        CZBuffer empty;
        ::RedrawDepthStrips(*depthMap_, empty, nullptr, nullptr);
    }
}

// Hands the engine a pointer into depthRows_, so that vector must not be resized while its rows
// are published. A depth map takes precedence over the pixel buffer of an empty stage; with
// neither, the rows are withdrawn.
void CStage::PublishDepthRows() {
    if (depthMap_) {
        // Screen row r reads depth row r - vertical offset; the table holds the view rows and
        // one more depth block, so every screen row has a row.
        const size_t shift = static_cast<size_t>(-verticalOffset_);
        // With an offset of -4 the first four rows are skipped. A table no longer than that has
        // nothing to publish, and the subtraction below would wrap around.
        if (depthRows_.size() <= shift) {
            SetDepthRows(nullptr, 0, 0);
            return;
        }
        const int rows = static_cast<int>(std::min<size_t>(depthRows_.size() - shift, static_cast<size_t>(screenHeight_)));
        SetDepthRows(depthRows_.data() + shift, viewWidth_, rows);
    } else if (!pixelDepth_.empty()) {
        // Without a depth map, the rows are as wide as the whole map and start at row 0, with no
        // shift.
        SetDepthRows(depthRows_.data(), MapWidth(), static_cast<int>(depthRows_.size()));
    } else {
        SetDepthRows(nullptr, 0, 0);
    }
}

bool CStage::CreateDepthMap() {
    // The old map holds a raw pointer to the table in depthRows_, so it is destroyed before the
    // table is assigned again.
    depthMap_.reset();
    SetDepthRows(nullptr, 0, 0);
    auto map = std::make_unique<CDynamicZMap>();
    // The new map stays local until Init succeeds; on failure depthMap_ is null and nothing is
    // published.
    if (!map->Init(viewWidth_, viewHeight_, MapWidth(), MapHeight())) return false;
    depthRows_.assign(static_cast<size_t>(map->RingHeight()), nullptr);
    map->SetRowTable(depthRows_.data());
    depthMap_ = std::move(map);
    // The table's rows exist from here on; exposed strips are drawn by the next view move.
    depthMap_->Scroll(ViewX(), ViewY());
    // Comes last because PublishDepthRows chooses its case by depthMap_ and uses the table's size.
    PublishDepthRows();
    return true;
}

// ---- loading --------------------------------------------------------------------------------------

void CStage::FreeContent() {
    // The engine's rows are withdrawn before their memory is released. The inherited map grid and
    // pixelDepth_ are not touched here. An emptied occupation_ also makes the cell tests treat the
    // stage as unloaded, even while the grid still exists.
    SetDepthRows(nullptr, 0, 0);
    occupation_.clear();
    occupationPitch_ = 0;
    terrain_.reset();
    depthMap_.reset();
    depthRows_.clear();
    extraEntries_.clear();
    cellRows_.clear();
}

// The house stage takes its map from the furniture, or the default file if the furniture does not
// fit; other stages use their record, which may be null and then gives an empty name.
void GetStageMapFile(const StageDefine* record, int stageId, int furnitureId, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* file = "";
    if (stageId == kHouseStageId) {
        const FurnitureDefine* furniture = datas::GetFurnitureData(furnitureId);
        file = furniture && furniture->type == kHouseFurnitureType && furniture->param1 ? furniture->param1
                                                                                         : kHouseDefaultMapFile;
    } else if (record && record->map) {
        file = record->map;
    }
    // A long name is cut to size - 1 characters, so the result is terminated in every case; a
    // 260-byte buffer holds at most 259.
    const size_t n = std::min(std::strlen(file), size - 1);
    std::memcpy(buffer, file, n);
    buffer[n] = '\0';
}

bool CStage::Load(int stageId, int furnitureId) {
    const StageDefine* record = datas::GetStageData(stageId);
    // An unknown stage id returns before anything is freed, so the present content survives. A
    // failure inside LoadFiles empties the stage instead.
    if (!record) return false;
    char file[260];
    GetStageMapFile(record, stageId, furnitureId, file, sizeof file);
    return LoadFiles(file, record->brush, record->msg, stageId);
}

bool CStage::LoadFiles(const char* mapFile, const char* tileSetFile, const char* objectFile, int stageId) {
    FreeContent();
    // Every failure after this point ends in the same empty state. FreeContent runs before Clear
    // because cellRows_ and the terrain were given pointers into the grid that Clear drops.
    auto fail = [this] {
        FreeContent();
        Clear();
        stageId_ = 0;
        return false;
    };
    if (!mapFile || !CMapData::Load(mapFile)) return fail();
    // The object file is optional: if it cannot be read, the load goes on without extra entries.
    if (objectFile && *objectFile) {
        const int n = ReadMapEntries(objectFile, nullptr, 0);
        if (n > 0) {
            extraEntries_.resize(static_cast<size_t>(n));
            // The first call only counts, this one reads. The list is then cut to what was really
            // written, so no blank entries remain.
            const int got = ReadMapEntries(objectFile, extraEntries_.data(), extraEntries_.size());
            if (got > 0) {
                extraEntries_.resize(static_cast<size_t>(got));
                // ReadMapEntries gives y from the top. In a map 2000 pixels high, 0 becomes 1999
                // and 1999 becomes 0.
                for (MapEntry& e : extraEntries_) e.y = static_cast<int32_t>(int64_t{MapHeight()} - e.y - 1);
            } else {
                extraEntries_.clear();
            }
        }
    }
    // Row pointers into the grid, bottom row first, for the terrain's update below. They hold only
    // while the grid is not reallocated.
    for (int r = 0; r < Rows(); ++r) cellRows_.push_back(CellRow(r));
    terrain_ = std::make_unique<CIconMap>(viewWidth_, viewHeight_, false, MapWidth(), MapHeight());
    terrain_->update(MapWidth(), MapHeight(), cellRows_.data(), Columns(), Rows());
    // Unlike the object file, the tile set is required; without it the whole load fails.
    if (!tileSetFile || !terrain_->Load(tileSetFile, mapFile)) return fail();
    if (!CreateDepthMap()) return fail();
    terrain_->Prepare();
    stageId_ = static_cast<uint16_t>(stageId);
    // The pixel depth of an earlier empty stage is dropped only now that the depth map has taken
    // over.
    pixelDepth_.clear();
    // One bit per cell, each row padded to whole bytes: 100 columns take 13 bytes. SpotAtAnySize
    // and OccupationByte index with this same pitch.
    occupationPitch_ = (Columns() + 7) / 8;
    occupation_.assign(static_cast<size_t>(occupationPitch_) * static_cast<size_t>(Rows()), 0);
    return true;
}

// Makes a stage without terrain or depth map: SetView and DrawBackground do nothing and the view
// origin stays at 0. Depth is kept for every map pixel instead.
void CStage::CreateEmpty(int width, int height, int stageId) {
    FreeContent();
    CMapData::CreateEmpty(width, height);
    // Negative sizes become 0 before the casts to size_t, where they would turn into huge lengths.
    width = std::max(width, 0), height = std::max(height, 0);
    pixelDepth_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kDepthEmpty);
    // Every row of the buffer is reachable (not only the first 1,120).
    depthRows_.resize(static_cast<size_t>(height));
    // The rows point into pixelDepth_, so it gets its final size first and must not be reallocated
    // afterwards.
    for (int r = 0; r < height; ++r) depthRows_[static_cast<size_t>(r)] = pixelDepth_.data() + static_cast<size_t>(r) * width;
    PublishDepthRows();
    stageId_ = static_cast<uint16_t>(stageId);
    occupationPitch_ = (Columns() + 7) / 8;
    occupation_.assign(static_cast<size_t>(occupationPitch_) * static_cast<size_t>(Rows()), 0);
}

// Reads the file named in the stage record without loading the stage; the furniture choice of
// GetStageMapFile does not apply here.
bool GetStageMapSize(int stageId, int* width, int* height) {
    const StageDefine* record = datas::GetStageData(stageId);
    if (!record || !record->map) return false;
    return GetMapFileSize(record->map, width, height);
}

bool GetStageSpawnPoint(int stageId, int groupId, int* x, int* y) {
    const StageDefine* record = datas::GetStageData(stageId);
    if (!record || !record->map) return false;
    return GetMapSpawnPoint(record->map, groupId, x, y);
}

// ---- cell tests -----------------------------------------------------------------------------------

namespace {
// A cell (column + dx, row + dy) in 64 bits, so no test overflows.
bool CellIndex(int64_t c, int64_t r, int* column, int* row) {
    // On false the two outputs are not written, so callers must test the answer before using them.
    if (c < INT32_MIN || c > INT32_MAX || r < INT32_MIN || r > INT32_MAX) return false;
    *column = static_cast<int>(c), *row = static_cast<int>(r);
    return true;
}
}  // namespace

namespace {
// A diagonal step from (5,5) to (6,6) tests (6,6), (5,6) and (6,5), but not the start. On a
// straight step one of the side cells is the start itself, so a blocked start refuses it, unlike
// in CanStep.
bool FlightStepFree(const CStage& s, int oldColumn, int oldRow, int column, int row, int mask) {
    auto inside = [&](int c, int r) { return c >= 0 && c < s.Columns() && r >= 0 && r < s.Rows(); };
    // The bounds need their own test because GetCellFlags answers 0 outside the grid, which would
    // count as free.
    if (!inside(oldColumn, oldRow) || !inside(column, row)) return false;
    return (s.GetCellFlags(column, row) & mask) == 0 && (s.GetCellFlags(oldColumn, row) & mask) == 0 &&
           (s.GetCellFlags(column, oldRow) & mask) == 0;
}
}  // namespace

// Mask 1 lets flight cross cells that are blocked for walking only; the strict form's mask 3
// refuses those too.
bool CStage::IsFlightStepFree(int oldColumn, int oldRow, int column, int row) const {
    return FlightStepFree(*this, oldColumn, oldRow, column, row, 1);
}
bool CStage::IsFlightStepFreeStrict(int oldColumn, int oldRow, int column, int row) const {
    return FlightStepFree(*this, oldColumn, oldRow, column, row, 3);
}

// 0 can also mean that there is no such cell or no loaded stage. IsCellOpen tells these apart by
// answering false.
int CStage::GetCellFlags(int column, int row) const {
    const MapCell* cell = CellAt(column, row);
    return cell && !occupation_.empty() ? cell->flags : 0;
}

bool CStage::IsCellOpen(int column, int row) const {
    const MapCell* cell = CellAt(column, row);
    return cell && !occupation_.empty() && (cell->flags & 3) == 0;
}

int CStage::GetCellByte(int x, int y) const { return SpotAt(x, y).Layer(); }

CStage::CellSpot CStage::SpotAtAnySize(int x, int y) const {
    const int cs = CellSize();
    if (cs <= 0 || occupation_.empty()) return {};
    // With floor division x = -1 falls in column -1 and CellAt refuses it; truncation would put it
    // in column 0.
    const int column = FloorDiv(x, cs), row = FloorDiv(y, cs);
    const MapCell* cell = CellAt(column, row);
    if (!cell) return {};
    // With a pitch of 13, column 21 of row 2 is byte 2 * 13 + 2 = 28, and its bit is 1 << 5 =
    // 0x20.
    return {const_cast<uint8_t*>(occupation_.data()) + static_cast<size_t>(row) * occupationPitch_ + column / 8, cell,
            static_cast<uint8_t>(1u << (column & 7))};
}

void CStage::SetCellFlags(int column, int row, int add, int remove) {
    MapCell* cell = CellAt(column, row);
    if (!cell || occupation_.empty()) return;
    // Removal comes before addition, so a bit named in both ends up set.
    cell->flags = static_cast<uint16_t>((cell->flags & ~remove) | add);
}

// bit is written only when the result is not null.
uint8_t* CStage::OccupationByte(int column, int row, uint8_t* bit) const {
    if (occupation_.empty() || !CellAt(column, row)) return nullptr;
    *bit = static_cast<uint8_t>(1u << (column & 7));
    return const_cast<uint8_t*>(occupation_.data()) + static_cast<size_t>(row) * occupationPitch_ + column / 8;
}

bool CStage::IsOccupied(int column, int row) const {
    uint8_t bit = 0;
    const uint8_t* b = OccupationByte(column, row, &bit);
    return b && (*b & bit);
}

void CStage::SetOccupied(int x, int y, int size) { SpotAt(x, y).Occupy(size); }

void CStage::ClearOccupied(int x, int y, int size) { SpotAt(x, y).Vacate(size); }

// Neither the start cell nor the occupation bits are tested. A diagonal step also needs both side
// cells free, so nothing slips between two blocked corners: from (4,7) by (1,-1) it tests (5,6),
// (4,6) and (5,7).
int CStage::CanStep(int column, int row, int dx, int dy, int /*placement*/, int mask) {
    auto freeOf = [&](int64_t c, int64_t r) {
        int cc, rr;
        if (!CellIndex(c, r, &cc, &rr)) return false;
        const MapCell* cell = CellAt(cc, rr);
        return cell && !occupation_.empty() && (cell->flags & mask) == 0;
    };
    const int64_t c = column, r = row;
    if (!freeOf(c + dx, r + dy)) return 0;
    if (dx != 0 && dy != 0 && (!freeOf(c, r + dy) || !freeOf(c + dx, r))) return 0;
    return 1;
}

int CStage::IsCellFree(int column, int row, int /*placement*/, int mask, int occupiedToo) {
    const MapCell* cell = CellAt(column, row);
    if (!cell || occupation_.empty() || (cell->flags & mask) != 0) return 0;
    // Only the value 1 turns on the occupation test; other non-zero values do not.
    if (occupiedToo == 1 && IsOccupied(column, row)) return 0;
    return 1;
}

namespace {
// A whole pixel's cell, dividing toward zero (a point just left of the map is in column 0); a
// power-of-two size shifts the non-negative pixels.
int TruncatedCell(int pixel, int cs) {
    // Negative pixels must take the division: -5 / 32 is 0, while -5 >> 5 would be -1.
    if (pixel >= 0 && (cs & (cs - 1)) == 0) return pixel >> std::countr_zero(static_cast<unsigned>(cs));
    return pixel / cs;
}

// std::floor of a value inside the 32-bit range, without the library call.
int32_t FloorToInt32(double v) {
    // The cast cuts toward zero, so -2.5 first becomes -2, which is larger than the value and is
    // lowered to -3.
    const auto t = static_cast<int32_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
}
}  // namespace

// v is a 16.16 position; the shift drops its fraction. Without a grid a cell counts as 32 pixels,
// as in the other conversions.
int CStage::PixelToCell(int32_t v) { return TruncatedCell(v >> 16, CellSize() > 0 ? CellSize() : 32); }

// First pixel of cell n, moved half a cell on for an odd placement: with 32-pixel cells, cell 3
// gives 96 or 112.
int CStage::CellToPixelMin(int n, int placement) {
    const int64_t cs = CellSize() > 0 ? CellSize() : 32;
    return static_cast<int>(int64_t{n} * cs + ((placement & 1) ? cs / 2 : 0));
}

// Last pixel, inclusive: cell 3 gives 127. With an odd placement it ends at mid-cell, so a first
// cell 3 and a last cell 4 span 112 to 143.
int CStage::CellToPixelMax(int n, int placement) {
    const int64_t cs = CellSize() > 0 ? CellSize() : 32;
    return static_cast<int>((placement & 1) ? int64_t{n} * cs + cs / 2 - 1 : (int64_t{n} + 1) * cs - 1);
}

// Walks the segment in steps of kLineStep and asks CanStep each time the cell changes. The
// starting cell is never tested, so a line that stays inside one cell is free even if that cell is
// blocked.
int CStage::IsLineFree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int placement, int mask) {
    // Equal points: the step would divide by zero; the walk stays where it starts.
    if (x0 == x1 && y0 == y1) return 1;
    const double ex = x1, ey = y1;
    const double dx = ex - x0, dy = ey - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The direction scaled to length kLineStep: for dx 3 and dy 4 the factors are 0.6 and 0.8.
    double sx = dx / length * kLineStep, sy = dy / length * kLineStep;
    double px = x0, py = y0;
    const int cs = CellSize() > 0 ? CellSize() : 32;
    int column = TruncatedCell(x0 >> 16, cs), row = TruncatedCell(y0 >> 16, cs);
    // Each step advances the longer component by at least kLineStep / sqrt(2); the bound only
    // guards against a component that floating point never lets land.
    const double bound = length / (kLineStep / 2) + 8;
    for (double steps = 0; (sx != 0 || sy != 0) && steps < bound; steps += 1) {
        if (sx != 0) {
            // A component that would reach or pass its end is set exactly to it, and its step
            // becomes 0 to mark it as arrived. The loop ends when both have arrived.
            if (sx > 0 ? px + sx >= ex : px + sx <= ex) px = ex, sx = 0;
            else px += sx;
        }
        if (sy != 0) {
            if (sy > 0 ? py + sy >= ey : py + sy <= ey) py = ey, sy = 0;
            else py += sy;
        }
        const int c = TruncatedCell(FloorToInt32(px) >> 16, cs);
        const int r = TruncatedCell(FloorToInt32(py) >> 16, cs);
        if (c != column || r != row) {
            // Only the new cell and, on a diagonal, its side cells are tested, so kLineStep has to
            // stay small against a cell or cells in between would be skipped.
            if (!CanStep(column, row, c - column, r - row, placement, mask)) return 0;
            column = c, row = r;
        }
    }
    return 1;
}

// Tries rings of growing distance |dc| + |dr| and takes the first free, unoccupied cell. The
// starting cell itself is not tried, and column and row change only on success.
bool CStage::FindFreeCellNear(int* column, int* row, int radius, int placement, int mask) {
    if (!column || !row) return false;
    const int64_t c = *column, r = *row;
    auto tryCell = [&](int64_t cc, int64_t rr) {
        int ci, ri;
        if (!CellIndex(cc, rr, &ci, &ri) || !IsCellFree(ci, ri, placement, mask, 1)) return false;
        *column = ci, *row = ri;
        return true;
    };
    // No grid cell lies farther than the farthest corner, so the walk stops there.
    const int64_t lastC = std::max(Columns() - 1, 0), lastR = std::max(Rows() - 1, 0);
    // With 10 columns and c = 2, the column part is max(2, 7) = 7. Without this limit a large
    // radius would walk rings wholly outside the grid.
    const int64_t farthest = std::max(std::abs(c), std::abs(c - lastC)) + std::max(std::abs(r), std::abs(r - lastR));
    const int64_t limit = std::min<int64_t>(radius, farthest);
    for (int64_t d = 1; d <= limit; ++d) {
        // The four loops cover one side each, d cells per side, so no cell is tried twice. For d =
        // 1 the order is (c, r+1), (c+1, r), (c, r-1), (c-1, r), which decides between equally
        // near cells.
        for (int64_t j = 0; j < d; ++j)
            if (tryCell(c + j, r + d - j)) return true;
        for (int64_t k = 0; k < d; ++k)
            if (tryCell(c + d - k, r - k)) return true;
        for (int64_t l = 0; l < d; ++l)
            if (tryCell(c - l, r - d + l)) return true;
        for (int64_t m = 0; m < d; ++m)
            if (tryCell(c - d + m, r + m)) return true;
    }
    return false;
}

// True means that the object fits: every footprint cell is open, or it has no footprint. A
// footprint without a current stage gives false.
bool CheckAreaBlockOverlap(int column, int row, int objectId, bool mirrored) {
    const ObjectDefine* define = FootprintOf(objectId);
    if (!define) return true;
    const CStage* stage = GetCurrentStage();
    if (!stage) return false;
    const size_t n = std::min(define->block_x.size(), define->block_y.size());
    for (size_t i = 0; i < n; ++i) {
        const int64_t dx = define->block_x[i], dy = define->block_y[i];
        // Footprint rows count downward while map rows count upward, so dy is subtracted. At
        // (10,20), offset (2,3) means (12,17), or (8,17) when mirrored.
        const int64_t c = mirrored ? int64_t{column} - dx : int64_t{column} + dx, r = int64_t{row} - dy;
        if (c < INT32_MIN || c > INT32_MAX || r < INT32_MIN || r > INT32_MAX) return false;
        if (!stage->IsCellOpen(static_cast<int>(c), static_cast<int>(r))) return false;
    }
    return true;
}

// ---- drawing --------------------------------------------------------------------------------------

void CStage::DrawBackground(int x, int y, bool debugAllowed, bool force) {
    if (!terrain_) return;
    // The offset, zero or negative, centres a view taller than the screen, so the surplus is split
    // between top and bottom.
    terrain_->DrawTerrain(x, y + verticalOffset_, viewWidth_, viewHeight_, kStageTerrainLayer);
    // force shows the cell and footprint overlays without the key or debugAllowed; the depth
    // overlay below needs both.
    if ((debugAllowed && SlotHeld(kStageCellOverlaySlot)) || force) {
        DrawCellOverlay(x, y);
        DrawFootprintOverlay(x, y);
    }
    if (debugAllowed && SlotHeld(kStageDepthOverlaySlot)) DrawDepthRowOverlay(x, y);
}

void CStage::DrawCellOverlay(int x, int y) {
    const int cs = CellSize();
    if (cs <= 0) return;
    const int vx = ViewX(), vy = ViewY();
    // Rows counted from the top of the map, as the view is.
    const int firstColumn = vx / cs, lastColumn = std::min(Columns() - 1, (vx + viewWidth_) / cs);
    const int firstTop = vy / cs, lastTop = std::min(Rows() - 1, (vy + viewHeight_) / cs);
    for (int top = firstTop; top <= lastTop; ++top) {
        // With 60 rows, the topmost line on the map is row 59.
        const int row = Rows() - 1 - top;
        const int sy = y + verticalOffset_ + top * cs - vy;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // A cell with both bits set is shown as fully blocked.
            const int flags = GetCellFlags(column, row);
            if (flags & 1) FillRectHalf(x + column * cs - vx, sy, cs, cs, kStageBlockedColour, kStageCellOverlayLayer);
            else if (flags & 2)
                FillRectHalf(x + column * cs - vx, sy, cs, cs, kStageWalkBlockedColour, kStageCellOverlayLayer);
        }
    }
}

void CStage::DrawFootprintOverlay(int x, int y) {
    const ObjectDefine* define = FootprintOf(GetCursorShapeId());
    const int cs = CellSize();
    if (!define || cs <= 0) return;
    const bool mirrored = IsCursorMirrored();
    // The cell under the mouse.
    const int64_t mapX = int64_t{GetMouseX()} - x + ViewX();
    const int64_t top = int64_t{GetMouseY()} - y - verticalOffset_ + ViewY();
    // Turns the distance from the top into map y: with height 2000 and 32-pixel cells, top 0 is y
    // 1999, row 62. A mouse off the map gives a cell outside the grid, which IsCellOpen reports as
    // not open.
    const int column = FloorDiv(mapX, cs), row = FloorDiv(int64_t{MapHeight()} - 1 - top, cs);
    const size_t n = std::min(define->block_x.size(), define->block_y.size());
    for (size_t i = 0; i < n; ++i) {
        const int dx = define->block_x[i], dy = define->block_y[i];
        // Same offsets as in CheckAreaBlockOverlap, so the overlay marks the cells which that test
        // looks at.
        const int c = mirrored ? column - dx : column + dx, r = row - dy;
        const int sx = x + c * cs - ViewX();
        const int sy = y + verticalOffset_ + (Rows() - 1 - r) * cs - ViewY();
        // Here kStageBlockedColour marks an open cell, although DrawCellOverlay uses it for
        // blocked ones.
        FillRectHalf(sx, sy, cs, cs, IsCellOpen(c, r) ? kStageBlockedColour : kStageFootprintBlockedColour,
                     kStageCellOverlayLayer);
    }
}

void CStage::DrawDepthRowOverlay(int x, int y) {
    if (!depthMap_) return;
    // The table can hold more rows than the view, so the smaller number counts.
    const int rows = std::min<int>(viewHeight_, static_cast<int>(depthRows_.size()));
    for (int j = 0; j < rows; ++j) {
        // Each depth row is drawn as a bitmap one pixel high, its 16-bit depths taken directly as
        // pixel values; rows without memory are skipped.
        const int16_t* row = depthRows_[static_cast<size_t>(j)];
        if (row)
            DrawBitmap(x, y + verticalOffset_ + j, viewWidth_, 1, reinterpret_cast<const uint16_t*>(row),
                       kStageDepthOverlayLayer);
    }
}
