// The loaded map of the game world: the map file's cells and entries, the terrain that draws the
// ground, the scrolling depth map that hides objects behind scenery, the cell occupation, the
// view geometry, and the cell tests that characters, path finders and house editing ask.
#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/map/map_view.h"
#include "client/world/path/check_path.h"

class CIconMap;
class CDynamicZMap;
class CZBuffer;
class CSpriteManager;
struct StageDefine;

constexpr int kHouseStageId = 500;
constexpr int kHouseFurnitureType = 10;
constexpr const char* kHouseDefaultMapFile = "map\\default.mpc";
// Draw layers of the overlays.
constexpr int kStageTerrainLayer = 1;
constexpr int kStageDepthOverlayLayer = 3998;
constexpr int kStageCellOverlayLayer = 3999;
// Slots of the game window's first input device that show the overlays while held.
constexpr int kStageCellOverlaySlot = 6;
constexpr int kStageDepthOverlaySlot = 4;
// Overlay colours (RGB565).
constexpr uint32_t kStageBlockedColour = 31;      // blue
constexpr uint32_t kStageWalkBlockedColour = 2016;  // green
constexpr uint32_t kStageFootprintBlockedColour = 0xF800;  // red
// The step of IsLineFree: about 1.07 pixels in 16.16.
constexpr double kLineStep = 69905.0;

class CStage : public CMapData, public ICheckPath {
public:
    // Becomes the current stage; view sizes from the game window's screen size.
    CStage();
    ~CStage() override;
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // Geometry.
    void ResizeView();
    void SetView(int x, int y);
    void RefreshDepthMap();
    // Fills the strips that the depth map reports as newly exposed with the depth of the
    // occluding objects (through the depth sources) and clears the reports.
    void RedrawDepthStrips();

    // Loading. Load looks up the Stage record and then runs LoadFiles, which map tools and tests
    // call with files given directly (objectFile may be null or empty).
    bool Load(int stageId, int furnitureId);
    bool LoadFiles(const char* mapFile, const char* tileSetFile, const char* objectFile, int stageId);
    // An empty map of that size with no terrain; the stage id is the one given (tools and tests).
    void CreateEmpty(int width, int height, int stageId = 0);
    bool CreateDepthMap();

    // The cell tests of the path finders.
    int CanStep(int column, int row, int dx, int dy, int placement, int mask) override;
    int IsCellFree(int column, int row, int placement, int mask, int occupiedToo) override;
    int IsLineFree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int placement, int mask) override;
    int PixelToCell(int32_t v) override;
    int CellToPixelMin(int n, int placement) override;
    int CellToPixelMax(int n, int placement) override;

    // Further cell questions. Outside the grid (or without a loaded map) flags and layer are 0
    // and nothing is open or free.
    bool IsCellOpen(int column, int row) const;
    int GetCellFlags(int column, int row) const;
    int GetCellByte(int x, int y) const;
    void SetCellFlags(int column, int row, int add, int remove);
    void SetOccupied(int x, int y, int size);
    void ClearOccupied(int x, int y, int size);
    // The cell under a pixel point as a character's tick uses it, found once: its occupation bit
    // (what SetOccupied and ClearOccupied change) and its ground layer (GetCellByte). Outside the
    // grid, without a loaded map or with cell size 0 it has neither (occupying changes nothing,
    // the layer is 0). Valid until the map is loaded again.
    struct CellSpot {
        uint8_t* occupation = nullptr;
        const MapCell* cell = nullptr;
        uint8_t bit = 0;
        int Layer() const { return cell ? cell->layer : 0; }
        void Occupy(int size) const {
            if (size > 0 && occupation) *occupation |= bit;
        }
        void Vacate(int size) const {
            if (size > 0 && occupation) *occupation &= static_cast<uint8_t>(~bit);
        }
    };
    CellSpot SpotAt(int x, int y) const {
        // Cell sizes are nearly always powers of two: floor division is an arithmetic shift.
        const int cs = CellSize();
        if (cs <= 0 || (cs & (cs - 1)) != 0 || occupation_.empty()) return SpotAtAnySize(x, y);
        const int shift = std::countr_zero(static_cast<unsigned>(cs));
        const int column = x >> shift, row = y >> shift;
        if (static_cast<unsigned>(column) >= static_cast<unsigned>(Columns()) ||
            static_cast<unsigned>(row) >= static_cast<unsigned>(Rows()))
            return {};
        return {const_cast<uint8_t*>(occupation_.data()) + static_cast<size_t>(row) * static_cast<size_t>(occupationPitch_) + (column >> 3),
                CellRow(row) + column, static_cast<uint8_t>(1u << (column & 7))};
    }
    bool IsOccupied(int column, int row) const;
    bool FindFreeCellNear(int* column, int* row, int radius, int placement, int mask);
    // A spell's step from one cell to another: false when a cell is outside the grid; true when
    // the new cell and the two side cells (old column, new row) and (new column, old row) have
    // flag bit 0 clear (the strict test: bits 0 and 1).
    bool IsFlightStepFree(int oldColumn, int oldRow, int column, int row) const;
    bool IsFlightStepFreeStrict(int oldColumn, int oldRow, int column, int row) const;

    // Terrain, the cell overlay, the house-editing footprint overlay and the depth-row overlay.
    void DrawBackground(int x, int y, bool debugAllowed, bool force);
    // The depth-row overlay alone (what input slot 4 shows; map tools ask for it directly).
    void DrawDepthRowOverlay(int x, int y);

    // Whoever drives the stage hands it the depth buffer it owns and the sprite manager whose
    // scenery fills the depth strips; without both, exposed strips stay empty (nothing hidden).
    void SetDepthSources(CZBuffer* buffer, CSpriteManager* sprites) {
        depthBuffer_ = buffer;
        depthSprites_ = sprites;
    }

    // Views of the state.
    bool Loaded() const { return terrain_ != nullptr; }
    CIconMap* Terrain() const { return terrain_.get(); }
    CDynamicZMap* DepthMap() const { return depthMap_.get(); }
    int ViewBottom() const { return viewBottom_; }
    int StageId() const { return stageId_; }
    int HalfViewWidth() const { return halfViewWidth_; }
    int HalfViewHeight() const { return halfViewHeight_; }
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    int VerticalOffset() const { return verticalOffset_; }
    // The terrain's view origin (0, 0 without terrain).
    int ViewX() const;
    int ViewY() const;
    // The view as the objects on the map draw in it.
    MapView View() const;
    int ExtraEntryCount() const { return static_cast<int>(extraEntries_.size()); }
    const std::vector<MapEntry>& ExtraEntries() const { return extraEntries_; }
    // The depth row table (view rows plus one depth block, or the empty stage's rows).
    const std::vector<const int16_t*>& DepthRowTable() const { return depthRows_; }

private:
    void ComputeViewSize();
    void FreeContent();
    // Hands the engine the depth row table shifted by the vertical offset.
    void PublishDepthRows();
    void ScrollDepthMap();
    uint8_t* OccupationByte(int column, int row, uint8_t* bit) const;
    CellSpot SpotAtAnySize(int x, int y) const;
    void DrawCellOverlay(int x, int y);
    void DrawFootprintOverlay(int x, int y);

    // Fields in the design's order after the bases.
    std::unique_ptr<CIconMap> terrain_;
    std::unique_ptr<CDynamicZMap> depthMap_;
    std::vector<const int16_t*> depthRows_;
    int viewBottom_ = 0;
    uint16_t stageId_ = 0;
    int halfViewWidth_ = 0, halfViewHeight_ = 0;
    int viewWidth_ = 0, viewHeight_ = 0;
    int verticalOffset_ = 0;
    std::vector<uint8_t> occupation_;
    int occupationPitch_ = 0;
    std::vector<int16_t> pixelDepth_;
    std::vector<MapEntry> extraEntries_;
    // Beside the design's fields: the terrain's row table of the map's cells (row 0 the bottom),
    std::vector<const MapCell*> cellRows_;
    // Beside the design's fields: the screen height the sizes came from, the depth sources.
    int screenWidth_ = 0, screenHeight_ = 0;
    CZBuffer* depthBuffer_ = nullptr;
    CSpriteManager* depthSprites_ = nullptr;
};

// The current stage: the last one constructed and not yet destroyed, or null.
CStage* GetCurrentStage();

// The map file of a stage: for the house stage the file of the furniture id's Furniture record
// when its type is 10, else "map\default.mpc"; for other stages the record's map file. The
// result is written into buffer (cut to its size).
void GetStageMapFile(const StageDefine* record, int stageId, int furnitureId, char* buffer, size_t size);
bool GetStageMapSize(int stageId, int* width, int* height);
bool GetStageSpawnPoint(int stageId, int groupId, int* x, int* y);
// Whether an OBJECT with a footprint may stand at (column, row): true without a definition, for
// a class code with neither bit 31 nor bit 2, or without a footprint; else every footprint cell
// must be open on the current stage (false without one).
bool CheckAreaBlockOverlap(int column, int row, int objectId, bool mirrored);
