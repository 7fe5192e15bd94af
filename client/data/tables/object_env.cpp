/*
 * Decodes the object definition file into a map from object id to record. Load reaches the one
 * instance, LoadFile gathers the file's bytes, LoadBytes checks the header, and ReadRecords walks
 * the entries, handing each to ReadRecord. One ByteReader carries the position through all the
 * decoding, so each step must consume exactly its own bytes for the next to start in the right
 * place. Pointers given out by Find belong to the map and die when a later load or Clear empties
 * it.
 */
#include "client/data/tables/object_env.h"

#include <cstring>

#include "engine/core/byte_reader.h"
#include "engine/io/ramfile.h"

namespace {

// A list of (x, y) pairs: its count, then the pairs. A count of zero or less is an empty list;
// a count the remaining bytes cannot hold fails before anything is allocated for it.
bool ReadPointList(ByteReader& in, std::vector<int16_t>& xs, std::vector<int16_t>& ys) {
    int32_t count = static_cast<int32_t>(in.next32());
    if (!in.ok()) return false;
    if (count <= 0) return true;
    size_t n = static_cast<size_t>(count);
    // A pair is two 16-bit values, 4 bytes, so a count of 3 needs 12 bytes still unread.
    if (!in.hasRecords(in.pos(), n, 4)) {
        in.fail();
        return false;
    }
    xs.resize(n);
    ys.resize(n);
    for (size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<int16_t>(in.next16());
        ys[i] = static_cast<int16_t>(in.next16());
    }
    return in.ok();
}

}  // namespace

CObjectEnvData::~CObjectEnvData() = default;

CObjectEnvData& CObjectEnvData::Instance() {
    static CObjectEnvData instance;
    return instance;
}

bool CObjectEnvData::Load() { return Instance().LoadFile(kObjectEnvFile); }

bool CObjectEnvData::LoadFile(const char* path) {
    CRamFile file;
    if (!path || !file.Open(path, CRamFile::kReadPak)) return false;
    // The whole file, then a bounds-checked decode of it.
    std::vector<uint8_t> bytes;
    uint8_t chunk[CRamFile::kBufferSize];
    // A chunk may come back shorter than the buffer, so only the n bytes just read are appended; a
    // result of 0 ends the loop.
    for (uint32_t n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    file.Close();
    return LoadBytes(bytes.data(), bytes.size());
}

bool CObjectEnvData::LoadBytes(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    auto header = in.nextBytes(kHeaderSize);
    if (!in.ok() || std::memcmp(header.data(), "OBJM", 4) != 0) return false;
    // The version is taken at offset 8 through a second reader over the header, which leaves the
    // main reader standing at byte 32, where the count begins.
    uint32_t version = ByteReader(header.data(), header.size()).u32(8);
    if (version < kMinVersion) return false;
    return ReadRecords(in, version);
}

bool CObjectEnvData::ReadRecords(ByteReader& file, uint32_t version) {
    int32_t count = static_cast<int32_t>(file.next32());
    if (!file.ok()) return false;
    Clear();
    if (count <= 0) return true;
    // Each entry takes at least 165 bytes, so a count of 10 needs 1650. Entries with filled lists
    // need more, which ReadRecord checks as it goes.
    if (!file.hasRecords(file.pos(), static_cast<size_t>(count), kMinEntrySize)) {
        file.fail();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = static_cast<int32_t>(file.next32());
        if (!file.ok()) {
            Clear();
            return false;
        }
        auto record = std::make_unique<ObjectDefine>();
        if (!ReadRecord(file, version, *record)) {
            Clear();
            return false;
        }
        // A repeated id frees the earlier record and keeps the later one, so Count can be lower
        // than the count in the file.
        records_[id] = std::move(record);
    }
    return true;
}

bool CObjectEnvData::ReadRecord(ByteReader& file, uint32_t /*version*/, ObjectDefine& r) {
    // Every accepted version carries every field, info_v2 included.
    auto name = file.nextBytes(sizeof r.name);
    // All 28 bytes are copied as they stand and no terminator is added, so readers must bound the
    // name by its size.
    if (file.ok()) std::memcpy(r.name, name.data(), sizeof r.name);
    for (int32_t& v : r.info) v = static_cast<int32_t>(file.next32());
    r.info_v2 = static_cast<int32_t>(file.next32());
    for (int32_t& v : r.params) v = static_cast<int32_t>(file.next32());
    for (int32_t& v : r.values) v = static_cast<int32_t>(file.next32());
    r.kind = file.next8();
    r.value_before_anchor = static_cast<int32_t>(file.next32());
    r.anchor_x = static_cast<int32_t>(file.next32());
    r.anchor_y = static_cast<int32_t>(file.next32());
    // This one check covers all the fixed fields above, so it relies on the reader staying failed
    // after a short read.
    if (!file.ok()) return false;
    if (!ReadPointList(file, r.block_x, r.block_y) || !ReadPointList(file, r.list2_x, r.list2_y) ||
        !ReadPointList(file, r.list3_x, r.list3_y))
        return false;
    // The last list's five-byte entries are read and dropped.
    int32_t dropped = static_cast<int32_t>(file.next32());
    if (!file.ok()) return false;
    if (dropped > 0) {
        if (!file.hasRecords(file.pos(), static_cast<size_t>(dropped), 5)) {
            file.fail();
            return false;
        }
        // Skipping still matters though the data is unused: 3 entries move the reader 15 bytes on,
        // to the id of the next object.
        file.skip(static_cast<size_t>(dropped) * 5);
    }
    return file.ok();
}

void CObjectEnvData::Clear() { records_.clear(); }

const ObjectDefine* CObjectEnvData::Find(int32_t id) const {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}
