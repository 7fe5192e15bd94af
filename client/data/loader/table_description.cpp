// The generic record reader, getter and record printer over table descriptions.
#include "client/data/loader/table_description.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"

namespace {

// Reads XML nodes into plain structs, and prints them again, guided by field descriptions that
// give each member's offset, kind and count. ReadTableRecord fills defaults, matches attributes
// through a cached FieldIndex, then runs the flag pass and the table's hooks before placing the
// record. DescribeRecord walks the same descriptions to print it. FieldAt trusts the description,
// so offset, kind and count must agree with the struct.
template <class T>
T& FieldAt(void* record, const FieldDesc& f, int i) {
    return reinterpret_cast<T*>(static_cast<char*>(record) + f.offset)[i];
}
template <class T>
const T& FieldAt(const void* record, const FieldDesc& f, int i) {
    return reinterpret_cast<const T*>(static_cast<const char*>(record) + f.offset)[i];
}

// The attribute names of one description as one document names them (ALIAS applied), so a
// record is read in one pass over its attributes: each attribute is matched first against the
// entry after the last one matched (files list their attributes in a steady order), else by
// hash; no field scans the record's attributes.
struct FieldIndex {
    struct Entry {
        std::string name;
        uint16_t field;
        uint16_t element;
        int32_t sameName;  // the next entry with the same attribute name, -1 none
        int32_t head;      // the first entry with this attribute name
    };
    // Together with spec this identifies what the index was built for; a change in either forces a
    // rebuild.
    uint64_t serial = 0;
    const TableSpec* spec = nullptr;
    std::vector<Entry> entries;
    std::unordered_map<std::string_view, int32_t> byName;  // first entry of each name
    // Comparing serials avoids clearing a "seen" list for each record; 0 means not read yet.
    std::vector<uint32_t> stamp;                           // record serial an entry was read in
    uint32_t recordSerial = 0;

    void Build(const TableSpec& s, const CTableFile& file) {
        spec = &s;
        serial = file.Serial();
        entries.clear();
        byName.clear();
        for (size_t fi = 0; fi < s.fields.size(); ++fi) {
            const FieldDesc& f = s.fields[fi];
            // These kinds have no attribute of their own to match: flags are read in a separate
            // pass and sheet texts come from the string tables.
            if (f.kind == FieldKind::Flags || f.kind == FieldKind::Sheet) continue;
            for (int i = 0; i < f.count; ++i) {
                std::string attr = FieldAttributeName(f, i);
                entries.push_back({std::string(file.ResolveAlias(std::string_view(attr))), static_cast<uint16_t>(fi),
                                   static_cast<uint16_t>(i), -1, -1});
            }
        }
        // Walking backwards makes each chain start at its lowest entry. If entries 2 and 5 share a
        // name, 5 enters the map first, then 2 links to 5 and takes its place.
        for (int32_t e = static_cast<int32_t>(entries.size()) - 1; e >= 0; --e) {
            // The key is a view into the entry's own string, so entries must not grow or move
            // while byName is in use.
            auto [it, inserted] = byName.try_emplace(entries[e].name, e);
            if (!inserted) {
                entries[e].sameName = it->second;
                it->second = e;
            }
        }
        // Lets a match on a later entry of a chain still start from the chain's first entry.
        for (auto& [name, first] : byName)
            for (int32_t e = first; e >= 0; e = entries[e].sameName) entries[e].head = first;
        stamp.assign(entries.size(), 0);
        recordSerial = 0;
    }
};

FieldIndex& IndexFor(const TableSpec& spec, const CTableFile& file) {
    // One index is shared by all tables, so reading one table's records in a row is cheap, while
    // switching between tables rebuilds it each time. The reference is good until a call with
    // another pair.
    static FieldIndex index;
    if (index.spec != &spec || index.serial != file.Serial()) index.Build(spec, file);
    return index;
}

void ReadField(void* record, const FieldDesc& f, int i, pugi::xml_attribute a, const CTableFile& file) {
    switch (f.kind) {
        case FieldKind::Int: FieldAt<int32_t>(record, f, i) = file.IntValue(a); break;
        case FieldKind::UInt: FieldAt<uint32_t>(record, f, i) = file.UIntValue(a); break;
        case FieldKind::Int64: FieldAt<int64_t>(record, f, i) = file.Int64Value(a); break;
        // The record keeps only the pointer, so the text lasts no longer than the store.
        case FieldKind::Text: FieldAt<const char*>(record, f, i) = DataTextStore().StoreTextN(a.value(), f.p1); break;
        case FieldKind::Flags:
        case FieldKind::Sheet: break;
    }
}

}  // namespace

std::string FieldAttributeName(const FieldDesc& field, int i) {
    // A single field's name is used as it stands, even if it holds a percent sign.
    if (field.count <= 1) return field.name;
    // A numbered pattern holds one "%d" or "%0Nd"; it is filled here rather than through the
    // printf family.
    std::string pattern = field.name;
    size_t at = pattern.find('%');
    if (at == std::string::npos) return pattern;
    size_t end = at + 1;
    size_t width = 0;
    bool zero = end < pattern.size() && pattern[end] == '0';
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') width = width * 10 + (pattern[end++] - '0');
    // With pattern "item%02d", first 1 and i 4 the number is 5, padded to "item05".
    std::string number = std::to_string(field.first + i);
    if (number.size() < width) number.insert(0, width - number.size(), zero ? '0' : ' ');
    return pattern.substr(0, at) + number + pattern.substr(end < pattern.size() ? end + 1 : end);
}

bool ReadTableRecord(const TableSpec& spec, pugi::xml_node node, CTableFile& file) {
    int32_t id = 0;
    if (!file.ReadInt(node, "id", &id)) return false;
    // With a placement function the id need not be a slot, so the range test applies only without
    // one.
    if (!spec.placement && (id < 0 || id >= spec.max)) return false;
    RecordStoreBase& store = *spec.store;
    void* record = store.NewRecord();
    // Text and sheet pointers are set before any attribute is read, so a missing attribute leaves
    // an empty text, which DescribeRecord can append without a null test.
    for (const FieldDesc& f : spec.fields) {
        for (int i = 0; i < f.count; ++i) {
            if (f.kind == FieldKind::Text)
                FieldAt<const char*>(record, f, i) = GetEmptyText();
            else if (f.kind == FieldKind::Sheet)
                FieldAt<const char*>(record, f, i) = GetSheetString(spec.sheetBase + id, f.p1, f.p2);
        }
    }
    FieldIndex& index = IndexFor(spec, file);
    // When the counter wraps to 0, old stamps could match new serials, so all are cleared and
    // counting restarts at 1.
    if (++index.recordSerial == 0) {
        std::fill(index.stamp.begin(), index.stamp.end(), 0);
        index.recordSerial = 1;
    }
    const uint32_t serial = index.recordSerial;
    size_t expected = 0;
    const size_t n = index.entries.size();
    for (pugi::xml_attribute a : node.attributes()) {
        const char* name = a.name();
        int32_t e = -1;
        if (expected < n && std::strcmp(index.entries[expected].name.c_str(), name) == 0) {
            e = index.entries[expected].head;
        } else {
            auto it = index.byName.find(std::string_view(name));
            if (it == index.byName.end()) continue;
            e = it->second;
        }
        // One attribute may feed several fields, so the whole chain of equal names is read.
        for (; e >= 0; e = index.entries[e].sameName) {
            if (index.stamp[e] == serial) continue;  // the first attribute of a name wins
            index.stamp[e] = serial;
            const FieldIndex::Entry& entry = index.entries[e];
            ReadField(record, spec.fields[entry.field], entry.element, a, file);
            // May equal n after the last entry, which the test above guards against.
            expected = static_cast<size_t>(e) + 1;
        }
    }
    for (const FieldDesc& f : spec.fields) {
        if (f.kind != FieldKind::Flags) continue;
        uint32_t word = 0;
        if (file.ReadFlagSet(node, f.name, &word)) FieldAt<uint32_t>(record, f, 0) = word;
    }
    // Runs once all described fields are filled and before placement, so both hooks can rely on
    // them.
    if (spec.afterRead) spec.afterRead(record, id, node, file);
    int slot = spec.placement ? spec.placement(record, id) : id;
    // A negative slot rejects the record, which no slot holds yet and so must be deleted here.
    if (slot < 0) {
        store.DeleteRecord(record);
        return false;
    }
    store.Place(slot, record);
    return true;
}

const void* GetTableRecord(const TableSpec& spec, int id, int lowest) {
    uint32_t u = static_cast<uint32_t>(id);
    // As unsigned, a negative id becomes huge: -1 turns into 4294967295 and fails the upper test.
    if (u < static_cast<uint32_t>(lowest) || u >= static_cast<uint32_t>(spec.max)) {
        DataReport("Get %s Data Error, ID:%d >= MAX:%d", spec.name, id, spec.max);
        return nullptr;
    }
    return spec.store->At(static_cast<int>(u));
}

namespace {

bool PrintsAsList(const FieldDesc& f) {
    // Only number kinds qualify, because p1 has another meaning for text and sheet fields.
    return f.count > 1 && f.p1 == kFieldList &&
           (f.kind == FieldKind::Int || f.kind == FieldKind::UInt || f.kind == FieldKind::Int64);
}

}  // namespace

std::string FieldListName(const FieldDesc& field) {
    std::string pattern = field.name;
    size_t at = pattern.find('%');
    if (at == std::string::npos) return pattern;
    size_t end = at + 1;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') ++end;
    // Drops the whole number pattern: "rate%02d" becomes "rate", and three values print as "rate =
    // 1 2 3".
    return pattern.substr(0, at) + pattern.substr(end < pattern.size() ? end + 1 : end);
}

void DescribeRecord(const TableSpec& spec, const void* record, int id, std::string& out) {
    if (!record) return;
    char number[32];
    for (const FieldDesc& f : spec.fields) {
        const bool list = PrintsAsList(f);
        if (list) out += FieldListName(f) + " =";
        for (int i = 0; i < f.count; ++i) {
            if (list) {
                out += ' ';
            } else {
                out += FieldAttributeName(f, i);
                out += " = ";
            }
            switch (f.kind) {
                case FieldKind::Int: std::snprintf(number, sizeof number, "%" PRId32, FieldAt<int32_t>(record, f, i)); break;
                case FieldKind::UInt:
                case FieldKind::Flags: std::snprintf(number, sizeof number, "%" PRIu32, FieldAt<uint32_t>(record, f, i)); break;
                case FieldKind::Int64: std::snprintf(number, sizeof number, "%" PRId64, FieldAt<int64_t>(record, f, i)); break;
                case FieldKind::Text:
                // Text goes straight to the output, as it may exceed the buffer; emptying number
                // makes the shared append below add nothing.
                case FieldKind::Sheet: number[0] = 0; out += FieldAt<const char*>(record, f, i); break;
            }
            out += number;
            if (!list) out += '\n';
        }
        if (list) out += '\n';
    }
    if (spec.describe) spec.describe(record, id, out);
}
