// Object definitions from "setting\veyrun.tic": one record per object id, of which the client
// uses the footprint (the grid cells, relative to the object's cell, that the object blocks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ByteReader;

inline constexpr const char* kObjectEnvFile = "setting\\veyrun.tic";

struct ObjectDefine {
    char name[28];
    int32_t info[11];
    int32_t info_v2;
    int32_t params[10];
    int32_t values[4];
    uint8_t kind;
    int32_t value_before_anchor;
    int32_t anchor_x;
    int32_t anchor_y;
    std::vector<int16_t> block_x, block_y;
    std::vector<int16_t> list2_x, list2_y;
    std::vector<int16_t> list3_x, list3_y;
};

class CObjectEnvData {
public:
    // File layout.
    static constexpr size_t kHeaderSize = 32;
    static constexpr uint32_t kMinVersion = 0x10000;
    // The fixed part of a record plus its four list counts: the least bytes a record takes.
    static constexpr size_t kFixedRecordSize = 149;
    static constexpr size_t kMinRecordSize = kFixedRecordSize + 3 * 4;
    // An entry is the id followed by the record.
    static constexpr size_t kMinEntrySize = 4 + kMinRecordSize;

    CObjectEnvData() = default;
    virtual ~CObjectEnvData();
    CObjectEnvData(const CObjectEnvData&) = delete;
    CObjectEnvData& operator=(const CObjectEnvData&) = delete;

    // The one instance of the program.
    static CObjectEnvData& Instance();
    // Loads "setting\veyrun.tic" into the global instance; true on success.
    static bool Load();

    // Reads the file through the pak layer, checks the header, reads the records.
    bool LoadFile(const char* path);
    // The header checks and the records over the file's bytes.
    bool LoadBytes(const uint8_t* data, size_t size);
    // The count and every (id, record) entry; the map is cleared only once the count was read,
    // and emptied again on any failure after that.
    bool ReadRecords(ByteReader& file, uint32_t version);
    // One record, field by field; false when the bytes end inside it or a count cannot fit.
    static bool ReadRecord(ByteReader& file, uint32_t version, ObjectDefine& record);
    void Clear();
    // The record of an object id, or null.
    const ObjectDefine* Find(int32_t id) const;
    size_t Count() const { return records_.size(); }
    const std::map<int32_t, std::unique_ptr<ObjectDefine>>& Records() const { return records_; }

private:
    std::map<int32_t, std::unique_ptr<ObjectDefine>> records_;
};
