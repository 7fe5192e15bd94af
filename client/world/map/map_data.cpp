// Map files: the whole file is read through the pak layer and decoded with the bounds-checked
// reader into new storage, which replaces the map's content only when everything needed decoded.
#include "client/world/map/map_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"

namespace {

// The whole file through the pak layer, read straight into one buffer: room for the declared size
// (at most 64 MiB at first, growing only as bytes really arrive), and the read fails when fewer
// bytes than declared arrive.
class MapFileBytes {
public:
    static constexpr size_t kFirstRoom = size_t{64} << 20;
    // False when the file cannot be opened or read.
    bool Load(const char* fileName) {
        if (!fileName || !*fileName) return false;
        const int handle = PakOpen(fileName, 0);
        if (handle < 0) return false;
        const size_t declared = PakGetSize(handle);
        size_t room = std::min(declared, kFirstRoom), got = 0;
        data_ = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(room, 1));
        // One read may deliver fewer bytes than asked, so reading goes on until the declared size
        // is reached or a read brings nothing.
        while (got < declared) {
            if (got == room) {
                // Doubles up to the declared size: a 200 MiB file gets room for 64, then 128, then
                // 200 MiB.
                const size_t more = std::min(declared, room * 2);
                auto grown = std::make_unique_for_overwrite<uint8_t[]>(more);
                std::memcpy(grown.get(), data_.get(), got);
                data_ = std::move(grown);
                room = more;
            }
            const uint32_t n = PakRead(handle, data_.get() + got, static_cast<uint32_t>(room - got));
            if (n == 0) break;
            got += n;
        }
        PakClose(handle);
        // A file of declared size 0 counts as a failed read too.
        if (got != declared || declared == 0) {
            data_.reset();
            return false;
        }
        size_ = got;
        return true;
    }
    // The view borrows the buffer, so spans cut from it, such as the XML blocks, must not outlive
    // this object.
    operator std::span<const uint8_t>() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// Unpacks a seven-byte cell from the low end of v: two 16-bit fields, then three bytes. The top
// byte belongs to the next cell and is dropped. Bytes 34 12 78 56 01 02 03 (hex) give 0x1234,
// 0x5678, 1, 2, 3.
inline MapCell Cell7(uint64_t v) {
    return MapCell{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), static_cast<uint8_t>(v >> 32),
                   static_cast<uint8_t>(v >> 40), static_cast<uint8_t>(v >> 48)};
}

// Keeps the low 32 bits, so coordinates from extreme file values wrap instead of overflowing a
// signed int: 2147483648 becomes -2147483648.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The entry table (y as stored); false when the table does not lie inside the file.
bool DecodeEntries(std::span<const uint8_t> file, const MapFileHeader& h, std::vector<MapEntry>& out) {
    out.clear();
    int eb = h.EntryBytes();
    // A version without an entry layout, or a count of 0 or less, is a success with no entries;
    // callers must not take an empty list for a failure.
    if (eb == 0 || h.entryCount <= 0) return true;
    ByteReader r(file);
    if (h.entryOffset < 0 || !r.hasRecords(static_cast<size_t>(h.entryOffset), static_cast<size_t>(h.entryCount), eb))
        return false;
    out.resize(static_cast<size_t>(h.entryCount));
    for (size_t i = 0; i < out.size(); ++i) {
        auto rec = r.bytes(static_cast<size_t>(h.entryOffset) + i * eb, eb);
        out[i] = eb == kMapEntrySize ? MapEntry::FromBytes74(rec) : MapEntry::FromBytes67(rec);
    }
    return r.ok();
}

// One XML block ("a u32 length, then that many bytes") at offset; false when it runs past the file.
bool BlockAt(std::span<const uint8_t> file, int32_t offset, std::span<const uint8_t>& out) {
    ByteReader r(file);
    if (offset < 0) return false;
    uint32_t length = r.u32(static_cast<size_t>(offset));
    out = r.bytes(static_cast<size_t>(offset) + 4, length);
    // One test covers both reads, since a failed length read leaves the reader failed.
    return r.ok();
}

}  // namespace

namespace {

// The part both entry layouts share: object, position, flags, facing, kind and record (bytes 0..23).
void ReadEntryHead(ByteReader& r, MapEntry& e) {
    e.objectId = r.s32(0);
    e.x = r.s32(4);
    e.y = r.s32(8);
    e.z = r.s32(12);
    e.flags = r.s32(16);
    e.facing = r.u8(20);
    e.kind = r.u8(21);
    e.recordId = r.u16(22);
}

void ReadReservedTail(ByteReader& r, size_t offset, MapEntry& e) {
    const std::span<const uint8_t> tail = r.bytes(offset, e.reserved38.size());
    if (r.ok()) std::copy(tail.begin(), tail.end(), e.reserved38.begin());
}

}  // namespace

MapEntry MapEntry::FromBytes74(std::span<const uint8_t> bytes) {
    MapEntry e;
    ByteReader r(bytes);
    // Short input gives a default entry and no error, so the caller has to check the table's
    // extent first, as DecodeEntries does.
    if (!r.has(0, kMapEntrySize)) return e;
    ReadEntryHead(r, e);
    e.eventId = r.s32(24);
    e.layerMode = r.u8(28);
    e.space = r.u8(29);
    e.reserved30 = r.s32(30);
    e.lightId = r.s32(34);
    ReadReservedTail(r, 38, e);
    return e;
}

MapEntry MapEntry::FromBytes67(std::span<const uint8_t> bytes) {
    MapEntry e;
    ByteReader r(bytes);
    if (!r.has(0, kMapOldEntrySize)) return e;
    ReadEntryHead(r, e);
    // The old layout keeps the event id in one byte instead of four and has no field for
    // reserved30, which stays at its default. Those 3 + 4 bytes are the whole difference between
    // 74 and 67.
    e.eventId = r.u8(24);
    e.layerMode = r.u8(25);
    e.space = r.u8(26);
    // The last 40 bytes become offsets 34..73: the light id and the reserved tail.
    e.lightId = r.s32(27);
    ReadReservedTail(r, 31, e);
    return e;
}

bool MapFileHeader::Read(std::span<const uint8_t> file, bool withExt) {
    ByteReader r(file);
    if (!r.has(0, kMapHeaderSize) || std::memcmp(file.data(), "MAP\0", 4) != 0) return false;
    columns = r.s32(4);
    rows = r.s32(8);
    version = r.s32(12);
    cellWidth = r.s32(16);
    cellHeight = r.s32(20);
    entryOffset = r.s32(24);
    entryCount = r.s32(28);
    eventOffset = r.s32(32);
    eventSize = r.s32(36);
    terrainListOffset = r.s32(52);
    terrainListCount = r.s32(56);
    textOffset = r.s32(60);
    // The extended header is read only on request: GetMapFileSize holds just the base header's
    // bytes, and asking for more would make it fail on maps from 0x10004 on.
    hasExt = withExt && version >= 0x10004;
    if (hasExt) {
        if (!r.has(kMapHeaderSize, kMapExtHeaderSize)) return false;
        pathOffset = r.s32(68);
        spawnOffset = r.s32(76);
        spawnGroupCount = r.s32(80);
    }
    return r.ok();
}

int MapFileHeader::EntryBytes() const {
    if (version >= 0x10000) return kMapEntrySize;
    return version == 0x500 ? kMapOldEntrySize : 0;
}

// Both directions are measured with cellWidth, because Load treats cells as square. The products
// are taken in 64 bits here; Load repeats them in int only after this check has passed.
bool MapFileHeader::SizeUsable() const {
    if (columns <= 0 || rows <= 0 || cellWidth <= 0) return false;
    return int64_t{columns} * cellWidth <= kMapMaxPixels && int64_t{rows} * cellWidth <= kMapMaxPixels;
}

void CMapData::Clear() {
    cellSize_ = mapWidth_ = mapHeight_ = columns_ = rows_ = version_ = 0;
    cells_.reset();
    entries_.clear();
    entries_.shrink_to_fit();
    // Swapping with an empty vector gives the memory back, which clear() alone would not do.
    // Pointers handed out by GetPath end here.
    for (auto& p : paths_) std::vector<MapPathNode>().swap(p);
}

bool CMapData::Load(const char* fileName) {
    MapFileBytes bytes;
    MapFileHeader h;
    // Any failure in this function empties the map; the map loaded before is not kept.
    if (!bytes.Load(fileName) || !h.Read(bytes, true) || !h.IsMapVersion() || !h.SizeUsable()) {
        Clear();
        return false;
    }
    std::span<const uint8_t> file(bytes);
    ByteReader r(file);

    // Cells: stored from the top row down; memory row 0 is the bottom.
    const size_t columns = static_cast<size_t>(h.columns), rows = static_cast<size_t>(h.rows);
    const size_t cellBytes = static_cast<size_t>(h.CellBytes()), rowBytes = columns * cellBytes;
    size_t pos = h.CellsOffset();
    if (!r.hasRecords(pos, rows, rowBytes)) {
        Clear();
        return false;
    }
    auto cells = std::make_unique_for_overwrite<MapCell[]>(rows * columns);
    for (size_t i = 0; i < rows; ++i) {
        // The row's span was checked above; its cells are decoded field by field inside it.
        ByteReader row(r.bytes(pos + i * rowBytes, rowBytes));
        // Turns the rows over: of 3 rows, file row 0 lands in memory row 2 and file row 2 in
        // memory row 0.
        MapCell* out = cells.get() + (rows - 1 - i) * columns;
        if (cellBytes == 7) {
            // Eight bytes at a time for all but the row's last cell, which may end the file.
            size_t c = 0, at = 0;
            // Each 8-byte read borrows one byte from the cell after it. With 3 columns a row has
            // 21 bytes: reads at 0 and 7 fit, but one at 14 would need 22, so the last cell is
            // read field by field.
            for (; c + 1 < columns; ++c, at += 7) out[c] = Cell7(row.u64(at));
            out[c] = MapCell{row.u16(at), row.u16(at + 2), row.u8(at + 4), row.u8(at + 5), row.u8(at + 6)};
        } else {
            // In the six-byte cell the first field is a single byte, widened to 16 bits; the other
            // fields are as in the seven-byte cell.
            for (size_t c = 0, at = 0; c < columns; ++c, at += 6)
                out[c] = MapCell{row.u8(at), row.u16(at + 1), row.u8(at + 3), row.u8(at + 4), row.u8(at + 5)};
        }
    }
    pos += rows * rowBytes;

    // Entries: a table that does not fit leaves the map without entries; loading goes on.
    std::vector<MapEntry> entries;
    if (DecodeEntries(file, h, entries)) {
        // Leaves pos just after the entry table, which is where the paths start in versions that
        // give no offset for them.
        if (!entries.empty()) pos = static_cast<size_t>(h.entryOffset) + entries.size() * h.EntryBytes();
    } else {
        entries.clear();
    }

    const int cellSize = h.cellWidth;
    const int mapWidth = h.columns * cellSize, mapHeight = h.rows * cellSize;

    // Paths.
    std::array<std::vector<MapPathNode>, kMapPathSlots> paths;
    if (h.version >= 0x10001) {
        int64_t offset = 0;
        // Versions 0x10001 and 0x10002 have their paths at pos, 0x10003 right after the event
        // block, and later ones where the header says. An offset of 0 or less falls back to pos.
        if (h.version == 0x10003) offset = int64_t{h.eventOffset} + h.eventSize;
        else if (h.version >= 0x10004) offset = h.pathOffset;
        if (offset > 0) {
            if (offset > static_cast<int64_t>(file.size())) {
                Clear();
                return false;
            }
            pos = static_cast<size_t>(offset);
        }
        r.seek(pos);
        uint32_t count = r.next32();
        // Each path has a head of four 32-bit values, so a count above remaining / 16 cannot be
        // true and is refused before the loop.
        if (!r.ok() || count > r.remaining() / 16) {
            Clear();
            return false;
        }
        for (uint32_t p = 0; p < count; ++p) {
            int32_t id = static_cast<int32_t>(r.next32());
            int32_t open = static_cast<int32_t>(r.next32());
            int32_t points = static_cast<int32_t>(r.next32());
            r.next32();
            if (!r.ok()) break;
            // Skipped before the id is checked, so a path without points may carry any id.
            if (points <= 0) continue;
            // An id out of range, a second path with the same id, or more points than the file has
            // left (24 bytes each) fails the whole load through the check after the loop.
            if (id < 0 || id >= kMapPathSlots || !paths[id].empty() || static_cast<size_t>(points) > r.remaining() / 24) {
                r.fail();
                break;
            }
            auto& nodes = paths[id];
            // Sized once, before any linking: the nodes point at each other inside this vector,
            // and growing it later would leave those pointers dangling.
            nodes.resize(static_cast<size_t>(points));
            for (int32_t i = 0; i < points; ++i) {
                int32_t x = static_cast<int32_t>(r.next32());
                int32_t y = static_cast<int32_t>(r.next32());
                MapPathNode& n = nodes[i];
                n.value1 = static_cast<int32_t>(r.next32());
                n.value2 = static_cast<int32_t>(r.next32());
                r.skip(8);
                n.column = Wrap32(int64_t{x} / cellSize);
                // Stored y runs down from the top, while rows count up from the bottom. With a map
                // height of 320 and cells of 32, y = 0 gives 319 / 32 = row 9 and y = 319 gives
                // row 0.
                n.row = Wrap32((int64_t{mapHeight} - y - 1) / cellSize);
                if (i > 0) {
                    n.prev = &nodes[i - 1];
                    nodes[i - 1].next = &n;
                }
            }
            // Closes the path into a loop through next only; the first node's prev is left alone.
            // Code that follows next on such a path never meets a null and needs its own stop.
            if (points > 2 && open == 0) nodes.back().next = &nodes.front();
        }
        if (!r.ok()) {
            Clear();
            return false;
        }
    }

    // Turns y over to count from the bottom: at height 320, a stored 0 becomes 319. Only Load does
    // this; the other users of DecodeEntries get y as stored.
    for (auto& e : entries) e.y = Wrap32(int64_t{mapHeight} - e.y - 1);
    cellSize_ = cellSize;
    mapWidth_ = mapWidth;
    mapHeight_ = mapHeight;
    columns_ = h.columns;
    rows_ = h.rows;
    version_ = h.version;
    cells_ = std::move(cells);
    entries_ = std::move(entries);
    // Moving a vector hands over its buffer, so the nodes keep their addresses and their prev and
    // next links stay valid.
    for (int i = 0; i < kMapPathSlots; ++i) paths_[i] = std::move(paths[i]);
    return true;
}

void CMapData::CreateEmpty(int width, int height) {
    Clear();
    cellSize_ = 32;
    // Rounds up to whole cells of 32 pixels: a width of 100 gives 4 columns and a map width of
    // 128.
    columns_ = width > 0 ? static_cast<int>((int64_t{width} + 31) / 32) : 0;
    rows_ = height > 0 ? static_cast<int>((int64_t{height} + 31) / 32) : 0;
    mapWidth_ = columns_ * 32;
    mapHeight_ = rows_ * 32;
    // This form of make_unique value-initializes the cells, unlike the overwrite form in Load,
    // where every cell is written anyway.
    cells_ = std::make_unique<MapCell[]>(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
}

const MapPathNode* CMapData::GetPath(int id) const {
    // Null for an id out of range or a path without nodes. The returned node belongs to the map
    // and lasts until the next Load, CreateEmpty or Clear.
    if (id < 0 || id >= kMapPathSlots || paths_[id].empty()) return nullptr;
    return &paths_[id].front();
}

bool CMapData::LoadJumpPoints(int mapId, const char* fileName, std::vector<MapJumpPoint>& list) {
    MapFileBytes bytes;
    MapFileHeader h;
    if (!bytes.Load(fileName) || !h.Read(bytes, true) || !h.IsMapVersion() || !h.SizeUsable()) return false;
    // Older versions yield no jump points, which is a success that leaves the list as it was.
    if (h.version < 0x10003) return true;
    std::vector<MapEntry> entries;
    if (!DecodeEntries(bytes, h, entries)) entries.clear();
    if (h.eventOffset <= 0) return true;
    std::span<const uint8_t> block;
    CMsgEvent events;
    if (!BlockAt(bytes, h.eventOffset, block) ||
        !events.ParseEvents(reinterpret_cast<const char*>(block.data()), block.size()))
        return false;
    const int64_t mapHeight = int64_t{h.rows} * h.cellWidth;
    std::vector<MapJumpPoint> found;
    for (const auto& item : events.Events()) {
        const MsgEvent& ev = item.second;
        for (const auto& trigger : ev.triggers) {
            if (trigger.contact != 3) continue;
            for (const auto& action : trigger.actions) {
                if (action.id != 3) continue;
                // The event gets its place from the first entry carrying its id; later entries
                // with the same id are ignored, and an event without an entry gives no jump point.
                auto entry = std::find_if(entries.begin(), entries.end(), [&ev](const MapEntry& e) { return e.eventId == ev.id; });
                if (entry == entries.end()) continue;
                MapJumpPoint jp;
                jp.mapId = mapId;
                jp.destination = action.params[0].value;
                // Rounds to the nearest multiple of 32 pixels, whatever the map's own cell size: x
                // = 47 gives column 1, x = 48 gives column 2. The row is measured from the bottom
                // edge, so at height 320 a stored y of 300 gives 20 / 32, rounded to 1.
                jp.column = Wrap32(static_cast<int64_t>(std::floor(entry->x / 32.0 + 0.5)));
                jp.row = Wrap32(static_cast<int64_t>(std::floor((mapHeight - entry->y) / 32.0 + 0.5)));
                found.push_back(jp);
            }
        }
    }
    // Appends, so one list can gather the points of several maps; loading the same map twice into
    // it stores its points twice.
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

// One list for the whole process, made on the first call and handed out by reference, so changes
// by one caller are seen by the others.
std::vector<MapJumpPoint>& GetJumpPointList() {
    static std::vector<MapJumpPoint> list;
    return list;
}

bool GetMapFileSize(const char* fileName, int* width, int* height) {
    uint8_t header[kMapHeaderSize];
    int hnd = fileName ? PakOpen(fileName, 0) : -1;
    if (hnd < 0) return false;
    // Only the base header is read, not the whole file, and a short read counts as failure. The
    // outputs are written only on success.
    bool read = PakRead(hnd, header, sizeof header) == sizeof header;
    PakClose(hnd);
    MapFileHeader h;
    if (!read || !h.Read(std::span<const uint8_t>(header, sizeof header), false) || !h.SizeUsable()) return false;
    // SizeUsable measured the rows with cellWidth; the height reported here uses cellHeight, so
    // that product needs its own limit.
    if (h.cellHeight <= 0 || int64_t{h.rows} * h.cellHeight > kMapMaxPixels) return false;
    if (width) *width = h.columns * h.cellWidth;
    if (height) *height = h.rows * h.cellHeight;
    return true;
}

int ReadMapEntries(const char* fileName, MapEntry* buffer, size_t capacity) {
    MapFileBytes bytes;
    MapFileHeader h;
    if (!bytes.Load(fileName) || !h.Read(bytes, false) || !h.IsMapVersion()) return 0;
    std::vector<MapEntry> entries;
    if (!DecodeEntries(bytes, h, entries)) return 0;
    // A null buffer asks for the number of entries, so a caller can size its buffer and call
    // again. A result of 0 can mean a failure as well as a map without entries.
    if (!buffer) return static_cast<int>(entries.size());
    size_t n = std::min(capacity, entries.size());
    std::copy_n(entries.begin(), n, buffer);
    return static_cast<int>(n);
}

bool GetMapSpawnPoint(const char* fileName, int group, int* x, int* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    MapFileBytes bytes;
    MapFileHeader h;
    if (!bytes.Load(fileName) || !h.Read(bytes, true) || h.version < 0x10005) return false;
    if (h.spawnOffset < 0) return false;
    ByteReader r(bytes);
    r.seek(static_cast<size_t>(h.spawnOffset));
    for (int32_t g = 0; g < h.spawnGroupCount && r.ok(); ++g) {
        uint32_t id = r.next32();
        uint32_t points = r.next32();
        if (!r.ok()) return false;
        // A matching group with no points is passed over as well, so a later group with the same
        // id can still answer, and the modulo below never divides by 0.
        if (id != static_cast<uint32_t>(group) || points == 0) {
            // Taken in 64 bits, since a 32-bit point count times 8 could wrap and slip past the
            // test against the remaining bytes.
            uint64_t skip = uint64_t{points} * 8;
            if (skip > r.remaining()) return false;
            r.skip(static_cast<size_t>(skip));
            continue;
        }
        uint32_t index = static_cast<uint32_t>(CrtRand()) % points;
        // Lets an index through when it ends exactly at the end of the file; the ok() test after
        // the two reads catches that case.
        if (uint64_t{index} * 8 > r.remaining()) return false;
        r.skip(size_t{index} * 8);
        uint32_t px = r.next32();
        uint32_t py = r.next32();
        if (!r.ok()) return false;
        if (x) *x = static_cast<int32_t>(px);
        // Turned over like the entries in Load, but with the height taken from cellHeight: 10 rows
        // of 32 and a stored 0 give 319.
        if (y) *y = Wrap32(int64_t{h.cellHeight} * h.rows - int64_t{py} - 1);
        return true;
    }
    // When no group matched, the answer is still true as long as the table read well, with x and y
    // left at 0.
    return r.ok();
}

bool LoadMapEventBlocks(const char* fileName, CMsgEvent& out) {
    MapFileBytes bytes;
    MapFileHeader h;
    if (!bytes.Load(fileName) || !h.Read(bytes, true) || !h.IsMapVersion()) return false;
    // Both blocks are parsed into locals first, so a failure in either one leaves out untouched. A
    // block the version or its offset rules out is passed on empty.
    CMsgEvent events, texts;
    std::span<const uint8_t> block;
    if (h.version >= 0x10003 && h.eventOffset > 0) {
        if (!BlockAt(bytes, h.eventOffset, block) ||
            !events.ParseEvents(reinterpret_cast<const char*>(block.data()), block.size()))
            return false;
    }
    if (h.version >= 0x10004 && h.textOffset > 0) {
        if (!BlockAt(bytes, h.textOffset, block) ||
            !texts.ParseTexts(reinterpret_cast<const char*>(block.data()), block.size()))
            return false;
    }
    out.TakeBlocks(events, texts);
    return true;
}
