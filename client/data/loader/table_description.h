// The declarative table mechanism: a data table is described once (its name, tag, entry count,
// sheet base, fields and hooks) and read by one generic record reader; its records live in one
// id-indexed store and are reached through one generic getter. A record struct and its field
// list come from the same X-macro list, so a field cannot be declared in one and missed in the
// other.
//
// A field list is a macro taking (X, R) and calling X(R, kind, member, name, count, first, p1,
// p2) once per field:
//   kind   Int, UInt, Int64 (numbers), Flags (a flag set named by name), Text (p1 = byte limit,
//          stored through the data text store), Sheet (p1 = column, p2 = byte limit, the sheet
//          text of the table's sheet base + id);
//   name   the attribute name, or with count > 1 a numbered pattern ("pt%d", "area%02d") whose
//          numbers run from first;
//   count  1 for one value, else the array length;
//   p1     for a numbered Int, UInt or Int64 field, kFieldList when the tools print it as one
//          list ("item = 3 0 7", named by the pattern without its number) rather than one line
//          per attribute.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "client/data/table/table_file.h"

enum class FieldKind : uint8_t { Int, UInt, Int64, Flags, Text, Sheet };

constexpr int32_t kFieldList = 1;

template <FieldKind K>
struct FieldScalar;
template <>
struct FieldScalar<FieldKind::Int> { using type = int32_t; };
template <>
struct FieldScalar<FieldKind::UInt> { using type = uint32_t; };
template <>
struct FieldScalar<FieldKind::Int64> { using type = int64_t; };
template <>
struct FieldScalar<FieldKind::Flags> { using type = uint32_t; };
template <>
struct FieldScalar<FieldKind::Text> { using type = const char*; };
template <>
struct FieldScalar<FieldKind::Sheet> { using type = const char*; };

template <FieldKind K, int N>
struct FieldStorage { using type = typename FieldScalar<K>::type[N]; };
template <FieldKind K>
struct FieldStorage<K, 1> { using type = typename FieldScalar<K>::type; };
template <FieldKind K, int N>
using FieldType = typename FieldStorage<K, N>::type;

struct FieldDesc {
    const char* name;
    FieldKind kind;
    uint16_t count;
    uint16_t first;
    uint32_t offset;
    int32_t p1;
    int32_t p2;
};

// A row of one value whose attribute is named as its member (the name is stated once), and the
// same for a text or sheet text with its p1 and p2.
#define VR_FIELD(X, R, kind, member) X(R, kind, member, #member, 1, 0, 0, 0)
#define VR_FIELD_TEXT(X, R, kind, member, p1, p2) X(R, kind, member, #member, 1, 0, p1, p2)

// The two expansions of a field list: members of the record struct, and its descriptions.
#define VR_FIELD_MEMBER(R, kind, member, name, count, first, p1, p2) FieldType<FieldKind::kind, count> member;
#define VR_FIELD_DESC(R, kind, member, name, count, first, p1, p2) \
    FieldDesc{name, FieldKind::kind, count, first, static_cast<uint32_t>(offsetof(R, member)), p1, p2},

// Owner of one table's records: an array of entries indexed by slot (the id unless the table
// places its records otherwise), the highest slot stored and the number of records.
class RecordStoreBase {
public:
    virtual ~RecordStoreBase() = default;
    virtual void Allocate(size_t entries) = 0;  // zero-filled; frees what was there
    virtual void Release() = 0;                 // every record, then the array
    virtual void Clear() = 0;                   // every record; the array stays
    virtual void* NewRecord() const = 0;        // zero-initialised
    virtual void DeleteRecord(void* record) const = 0;
    // Takes the record; a record already in the slot is freed at once. A slot outside the
    // store frees the record.
    virtual void Place(int slot, void* record) = 0;
    virtual const void* At(int slot) const = 0;
    virtual size_t Entries() const = 0;
    int Highest() const { return highest_; }
    size_t Count() const { return count_; }

protected:
    int highest_ = 0;
    size_t count_ = 0;
};

template <class T>
class RecordStore final : public RecordStoreBase {
    static_assert(std::is_standard_layout_v<T>, "records are described by offsets");

public:
    RecordStore() = default;
    ~RecordStore() override { Release(); }
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    void Allocate(size_t entries) override {
        Release();
        slots_.assign(entries, nullptr);
    }
    void Release() override {
        Clear();
        slots_.clear();
        slots_.shrink_to_fit();
    }
    // Visits only the slots that were ever filled.
    void Clear() override {
        for (int slot : used_) {
            delete slots_[slot];
            slots_[slot] = nullptr;
        }
        used_.clear();
        highest_ = 0;
        count_ = 0;
    }
    void* NewRecord() const override { return new T{}; }
    void DeleteRecord(void* record) const override { delete static_cast<T*>(record); }
    void Place(int slot, void* record) override {
        T* r = static_cast<T*>(record);
        if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) {
            delete r;
            return;
        }
        if (slots_[slot]) {
            delete slots_[slot];
        } else {
            ++count_;
            used_.push_back(slot);
        }
        slots_[slot] = r;
        if (slot > highest_) highest_ = slot;
    }
    const void* At(int slot) const override { return Get(slot); }
    size_t Entries() const override { return slots_.size(); }

    // The array (index = slot), null while not allocated.
    T* const* Array() const { return slots_.empty() ? nullptr : slots_.data(); }
    const T* Get(int slot) const { return GetMutable(slot); }
    T* GetMutable(int slot) const {
        return slot >= 0 && static_cast<size_t>(slot) < slots_.size() ? slots_[slot] : nullptr;
    }

private:
    std::vector<T*> slots_;
    std::vector<int> used_;
};

// Owner of the records of a table kept by id without an upper bound (an ordered map).
template <class T>
class RecordMapStore final : public RecordStoreBase {
public:
    RecordMapStore() = default;
    ~RecordMapStore() override { Release(); }
    RecordMapStore(const RecordMapStore&) = delete;
    RecordMapStore& operator=(const RecordMapStore&) = delete;

    void Allocate(size_t) override { Release(); }
    void Clear() override { Release(); }
    void Release() override {
        for (auto& [id, p] : records_) delete p;
        records_.clear();
        highest_ = 0;
        count_ = 0;
    }
    void* NewRecord() const override { return new T{}; }
    void DeleteRecord(void* record) const override { delete static_cast<T*>(record); }
    void Place(int slot, void* record) override {
        T*& at = records_[slot];
        if (at)
            delete at;
        else
            ++count_;
        at = static_cast<T*>(record);
        if (slot > highest_) highest_ = slot;
    }
    const void* At(int slot) const override { return Get(slot); }
    size_t Entries() const override { return records_.size(); }
    const T* Get(int slot) const {
        auto it = records_.find(slot);
        return it == records_.end() ? nullptr : it->second;
    }

private:
    std::map<int, T*> records_;
};

struct TableSpec {
    const char* name;        // the getter's table text ("Stage")
    const char* tag;         // the record element and define-file element ("stage")
    int max;                 // entries; ids 0..max-1 are stored
    int lowest;              // lowest id the getter accepts
    int64_t sheetBase;       // 0: the table has no sheet texts
    std::span<const FieldDesc> fields;
    RecordStoreBase* store;
    // Derived fields, after the described fields were read (null: none).
    void (*afterRead)(void* record, int id, pugi::xml_node node, CTableFile& file) = nullptr;
    // What the table owns beside its records, freed by the release (null: nothing).
    void (*release)() = nullptr;
    // Derived fields printed after the described ones by the tools ("name = value" lines).
    void (*describe)(const void* record, int id, std::string& out) = nullptr;
    // Where a record goes when not at its id (-1 drops it); with a placement the id needs no
    // range (it only has to be present).
    int (*placement)(const void* record, int id) = nullptr;
    // The lookup the tools use instead of the array getter (tables kept in a map).
    const void* (*lookup)(int id) = nullptr;
    // The lookup the tools use for tables reached by two keys (the only way they are shown).
    const void* (*lookupPair)(int first, int second) = nullptr;
    // Listed by the tools as a store rather than a table.
    bool storeOnly = false;
};

// Shared rules of the record readers: "id" required (signed; negative ids and ids at or above
// max are skipped), a zero-initialised record, present attributes read by their kind (texts cut
// into the data text store, absent texts the shared empty text, sheet texts from the sheet
// table), the after-read hook, then the record placed at its id, replacing (and freeing) any
// earlier one. The result is not looked at by the drivers.
bool ReadTableRecord(const TableSpec& spec, pugi::xml_node node, CTableFile& file);

// The getter rule: ids taken unsigned; outside lowest..max-1 the text "Get %s Data Error,
// ID:%d >= MAX:%d" goes to the diagnostic sink and the result is null.
const void* GetTableRecord(const TableSpec& spec, int id, int lowest);
template <class T>
const T* GetRecordAs(const TableSpec& spec, int id) {
    return static_cast<const T*>(GetTableRecord(spec, id, spec.lowest));
}

// The attribute name of element i of a field (the pattern filled in for numbered fields).
std::string FieldAttributeName(const FieldDesc& field, int i);
// The name a list field prints under: its pattern without the number ("adv_prob%d" -> "adv_prob").
std::string FieldListName(const FieldDesc& field);
// "<field> = <value>" lines in description order (a list field as one line of values separated
// by blanks), then the table's derived fields.
void DescribeRecord(const TableSpec& spec, const void* record, int id, std::string& out);
