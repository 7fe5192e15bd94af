// Terrain backgrounds: a map's ground drawn from the tile set's brushes (one repeating texture
// per terrain tile id), with the textures of higher-layer neighbours blended over each cell
// through the pen's transition masks.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "client/world/map/map_data.h"

// Transition masks: columns x rows masks of bytesPerMask bytes (8 bits per pixel).
class CMapPen {
public:
    CMapPen() = default;
    virtual ~CMapPen() = default;
    CMapPen(const CMapPen&) = delete;
    CMapPen& operator=(const CMapPen&) = delete;

    // Reads "%s%s.p00"; a missing or unusable file gives the empty default (16 x 16 zero masks).
    // False when the default was taken.
    bool Load(const char* fileName, int tileWidth, int tileHeight);
    void SetEmpty(int tileWidth, int tileHeight);
    int MaskCount() const { return columns_ * rows_; }
    size_t BytesPerItem() const { return bytesPerItem_; }
    // Item k's bytes, or null beyond the last.
    const uint8_t* Item(int k) const {
        return k >= 0 && k < MaskCount() ? reinterpret_cast<const uint8_t*>(data_.data()) + size_t(k) * bytesPerItem_ : nullptr;
    }

protected:
    int columns_ = 0, rows_ = 0;
    int bitsPerPixel_ = 8;
    size_t bytesPerItem_ = 0;
    std::vector<uint16_t> data_;  // 16-bit units keep 16-bit tiles aligned; bytes read through char
};

// One terrain texture: columns x rows tiles, 8-bit with a palette or 16-bit.
class CMapBrush : public CMapPen {
public:
    // Reads "%s%s.b%02x"; a missing or unusable file gives the empty default (4 x 4 tiles,
    // 8-bit, staggered, black). False when the default was taken.
    bool Load(const char* fileName, int tileWidth, int tileHeight);
    void SetEmpty(int tileWidth, int tileHeight);
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    bool Staggered() const { return stagger_ == 1; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    const uint16_t* Palette() const { return bitsPerPixel_ == 8 ? palette_.data() : nullptr; }
    void SetPen(const CMapPen* pen) { pen_ = pen; }

private:
    int stagger_ = 0;
    std::array<uint16_t, 256> palette_{};
    const CMapPen* pen_ = nullptr;
};

class CBaseMap {
public:
    virtual ~CBaseMap() = default;
    virtual bool Load(const char* tileSetFile, const char* mapFile) = 0;
    virtual void SetView(int x, int y) = 0;

    int TileWidth() const { return tileWidth_; }
    int TileHeight() const { return tileHeight_; }
    int ViewX() const { return viewX_; }
    int ViewY() const { return viewY_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

protected:
    int tileWidth_ = 32, tileHeight_ = 32;
    int viewWidth_ = 0, viewHeight_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
    int columns_ = 0, rows_ = 0;
    int viewX_ = 0, viewY_ = 0;
};

struct TerrainOverlay {
    int id = 0;
    uint8_t mask = 0;
};

class CIconMap : public CBaseMap {
public:
    static constexpr int kMaxTileIds = 512;
    static constexpr int kMaxTileSize = 256;

    CIconMap(int viewWidth, int viewHeight, bool bits15, int mapWidth, int mapHeight);
    ~CIconMap() override;

    // The stage's cells: row 0 the bottom row; gridColumns x gridRows cells.
    void update(int mapWidth, int mapHeight, const MapCell* const* rows, int gridColumns, int gridRows);
    bool Load(const char* tileSetFile, const char* mapFile) override;
    void Prepare();
    void SetView(int x, int y) override;
    void SetViewSize(int width, int height);
    void DrawTerrain(int left, int top, int right, int bottom, int layer);
    void DrawCell(int column, int row, int x, int y, int layer);

    // The higher-layer neighbours of a cell in ascending layer order (count at most 8).
    int CollectOverlays(int column, int row);
    std::span<const TerrainOverlay> Overlays() const { return {overlays_.data(), static_cast<size_t>(overlayCount_)}; }
    // Byte offsets (for tests and tools) and addresses of a brush tile and of a mask.
    int BrushTileIndex(const CMapBrush& brush, int column, int row) const;
    const uint8_t* BrushTileAddress(const CMapBrush& brush, int column, int row) const;
    int MaskNumber(int column, int mask) const { return blendTable_[mask & 0xFF] * 2 + (column & 1); }
    const uint8_t* MaskAddress(int column, int mask) const;
    // The brush that draws a tile id (the empty default when the map gave it none).
    const CMapBrush& BrushFor(int id) const;
    bool HasBrush(int id) const { return id >= 0 && id < kMaxTileIds && brushes_[id]; }
    const CMapPen& Pen() const { return pen_; }

    int GetTerrainLayer(int id) const { return id >= 0 && id < kMaxTileIds ? layers_[id] : 0; }
    void SetTerrainLayer(int id, int layer) {
        if (id >= 0 && id < kMaxTileIds) layers_[id] = layer;
    }
    // Tile id at a column and a row counted from the top; -1 outside the map.
    int TileAt(int column, int row) const;
    int BlendNumber(int mask) const { return blendTable_[mask & 0xFF]; }
    static void BuildBlendTable(std::array<int32_t, 256>& table);
    bool Prepared() const { return prepared_; }

    // The terrain cache: 2048 slots of one tile, direct-mapped on (row mod 32, column mod 64).
    static constexpr int kCacheSlots = 2048;
    bool CacheUsable() const;
    bool AllocCache();
    bool CacheAllocated() const { return cache_ != nullptr; }
    void FillCache(int row, const std::vector<int>& columns);
    // Tag of a slot: the column and row whose pixels it holds, or (-1, -1).
    std::pair<int, int> SlotTag(int slot) const { return tags_[slot]; }
    static int SlotOf(int column, int row) { return (row & 31) * 64 + (column & 63); }

private:
    friend void CheckTerrainCacheStart();
    friend void CompareTerrainCache(CIconMap& terrain);
    bool SlotHolds(int column, int row) const {
        const auto& t = tags_[SlotOf(column, row)];
        return t.first == column && t.second == row;
    }
    uint16_t* SlotPixels(int slot) const { return cache_ + size_t(slot) * slotPixels_; }

    std::array<int32_t, 256> blendTable_{};
    std::array<TerrainOverlay, 8> overlays_{};
    int overlayCount_ = 0;
    int layerListCount_ = 0;
    std::array<uint16_t, kMaxTileIds> layerList_{};
    CMapPen pen_;
    std::array<std::unique_ptr<CMapBrush>, kMaxTileIds> brushes_;
    CMapBrush emptyBrush_;
    const MapCell* const* rowTable_ = nullptr;  // row 0 the bottom
    int gridColumns_ = 0, gridRows_ = 0;
    std::array<int32_t, kMaxTileIds> layers_{};
    bool prepared_ = false;
    bool bypass_ = false;
    // Slot memory and the staging strip (64 tiles wide), 16-byte aligned inside their blocks.
    std::unique_ptr<uint8_t[]> cacheBlock_, stagingBlock_;
    uint16_t* cache_ = nullptr;
    uint16_t* staging_ = nullptr;
    size_t slotPixels_ = 0;
    bool cacheTried_ = false;
    std::array<std::pair<int32_t, int32_t>, kCacheSlots> tags_;
};

// 1 by default; 0 switches the cache off ("noterraincache"); 2 checks it every frame against
// uncached drawing and logs to "terraincache_check.log" ("terraincachecheck").
void SetTerrainCacheMode(int mode);
int GetTerrainCacheMode();
// At the start of each rendered frame, before anything is recorded: fills the cache slots of
// the current terrain's view and, in mode 2, runs the check.
void CheckTerrainCacheStart();
void CompareTerrainCache(CIconMap& terrain);

// The current terrain (the last one constructed and not yet destroyed), or null.
CIconMap* GetCurrentTerrain();
