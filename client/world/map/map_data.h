// A ".mpc" map file in memory: header, cell rows (row 0 at the bottom), placed entries with y
// turned into map y, and the 1,024 path slots; plus the plain readers that look at one part of
// a map file (size, entries, spawn points, jump points).
#pragma once
#include <array>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "client/world/map/msg_event.h"

// Layout constants of the file.
constexpr int kMapHeaderSize = 64;
constexpr int kMapExtHeaderSize = 32;
constexpr int kMapEntrySize = 74;
constexpr int kMapOldEntrySize = 67;
constexpr int kMapPathSlots = 1024;
constexpr int32_t kMapMinVersion = 0x500;
// Positions are 16.16 in 32 bits, so no map side may exceed this many pixels.
constexpr int64_t kMapMaxPixels = 32767;

// Without member initialisers so that a loaded grid is written once; MapCell{} is all zero.
struct MapCell {
    uint16_t tile;    // terrain tile id
    uint16_t flags;   // bit 0 blocked, bit 1 blocked for walking only
    uint8_t reserved0;
    uint8_t layer;    // layer value of the ground
    uint8_t reserved1;
};

// A placed entry in its 74-byte form, every field kept.
struct MapEntry {
    int32_t objectId = 0;
    int32_t x = 0;
    int32_t y = 0;  // from the top in the file; map y once loaded
    int32_t z = 0;
    int32_t flags = 0;
    uint8_t facing = 0;
    uint8_t kind = 0;
    uint16_t recordId = 0;
    int32_t eventId = 0;
    uint8_t layerMode = 0;
    uint8_t space = 0;
    int32_t reserved30 = 0;
    int32_t lightId = 0;
    std::array<uint8_t, 36> reserved38{};

    // Decoders of the two stored forms; the span holds exactly one record.
    static MapEntry FromBytes74(std::span<const uint8_t> bytes);
    static MapEntry FromBytes67(std::span<const uint8_t> bytes);
};

struct MapPathNode {
    int32_t column = 0;
    int32_t row = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    MapPathNode* prev = nullptr;
    MapPathNode* next = nullptr;
};

struct MapJumpPoint {
    int32_t mapId = 0;
    int32_t destination = 0;  // the jump action's first parameter
    int32_t column = 0;
    int32_t row = 0;
};

// The 64-byte header and the 32-byte extended header, as stored.
struct MapFileHeader {
    int32_t columns = 0, rows = 0, version = 0, cellWidth = 0, cellHeight = 0;
    int32_t entryOffset = 0, entryCount = 0, eventOffset = 0, eventSize = 0;
    int32_t terrainListOffset = 0, terrainListCount = 0, textOffset = 0;
    bool hasExt = false;
    int32_t pathOffset = 0, spawnOffset = 0, spawnGroupCount = 0;

    // Reads the header and, when asked, the extended header of versions 0x10004 and later;
    // false on a short read or a wrong magic (the version is not tested here).
    bool Read(std::span<const uint8_t> file, bool withExt);
    bool IsMapVersion() const { return version >= kMapMinVersion; }
    size_t CellsOffset() const { return static_cast<size_t>(kMapHeaderSize + (hasExt ? kMapExtHeaderSize : 0)); }
    int CellBytes() const { return version >= 0x10006 ? 7 : 6; }
    // Bytes per stored entry for this version: 74, 67 (0x500) or 0 (0x501..0xFFFF: no entries).
    int EntryBytes() const;
    // Columns, rows and cell width above 0 and both map sides at most 32,767 pixels.
    bool SizeUsable() const;
};

class CMapData : public CMsgEvent {
public:
    CMapData() = default;
    ~CMapData() override = default;

    // Reads the whole map. On failure the map is left empty (no cells, entries or paths).
    bool Load(const char* fileName);
    // An all-zero grid of 32-pixel cells covering width x height pixels.
    void CreateEmpty(int width, int height);
    // Appends the jump points of a map file to the list; maps before version 0x10003 add none.
    static bool LoadJumpPoints(int mapId, const char* fileName, std::vector<MapJumpPoint>& list);

    int CellSize() const { return cellSize_; }
    int MapWidth() const { return mapWidth_; }
    int MapHeight() const { return mapHeight_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int Version() const { return version_; }

    // Row 0 is the bottom row; null outside the grid.
    MapCell* CellRow(int row) { return row >= 0 && row < rows_ ? cells_.get() + static_cast<size_t>(row) * columns_ : nullptr; }
    const MapCell* CellRow(int row) const { return const_cast<CMapData*>(this)->CellRow(row); }
    MapCell* CellAt(int column, int row) {
        MapCell* r = CellRow(row);
        return r && column >= 0 && column < columns_ ? r + column : nullptr;
    }
    const MapCell* CellAt(int column, int row) const { return const_cast<CMapData*>(this)->CellAt(column, row); }

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const std::vector<MapEntry>& Entries() const { return entries_; }
    // The first node of a path, or null (ids outside 0..1023 too).
    const MapPathNode* GetPath(int id) const;

protected:
    void Clear();

private:
    int cellSize_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
    int columns_ = 0, rows_ = 0;
    int version_ = 0;
    std::unique_ptr<MapCell[]> cells_;
    std::vector<MapEntry> entries_;
    // Each slot owns its nodes; node links point into the slot's own vector, which never grows
    // after loading.
    std::array<std::vector<MapPathNode>, kMapPathSlots> paths_;
};

// The process-wide jump-point list of the route code, created on first use.
std::vector<MapJumpPoint>& GetJumpPointList();

// width = columns x cell width, height = rows x cell height, from the header only.
bool GetMapFileSize(const char* fileName, int* width, int* height);
// With a null buffer: the number of entries the file holds (0 on failure). With a buffer of
// capacity entries: reads at most that many (y as stored) and answers how many were written.
int ReadMapEntries(const char* fileName, MapEntry* buffer, size_t capacity);
// A random point of a spawn group (y as map y); (0, 0) and true when the group is absent.
bool GetMapSpawnPoint(const char* fileName, int group, int* x, int* y);
// The event and conversation blocks of a map file into a CMsgEvent (versions before 0x10003
// have none and succeed with both maps empty).
bool LoadMapEventBlocks(const char* fileName, CMsgEvent& out);
