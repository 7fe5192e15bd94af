// The fuse file's two lists.
#include "client/data/tables/fuse_file.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "client/data/table/data_log.h"
#include "engine/config/xml_parse.h"
#include "engine/util/format_checked.h"

namespace {

// Reads fuse elements into two separate lists and looks them up by item id or fuse id.
// LoadFuseFile sends each element to one list by its type, and ReadInto checks it, stores it and
// indexes it. The entries vector owns the records, while byItem and byFuse hold bare pointers to
// them, so the three must be cleared together. Pointers from GetFuseEntry last until the next
// successful load or FreeFuseLists.
struct FuseList {
    std::vector<std::unique_ptr<FuseDefine>> entries;  // owner of every entry read
    std::map<int, FuseDefine*> byItem;
    std::array<FuseDefine*, kFuseArraySize> byFuse{};
    void Clear() {
        byItem.clear();
        byFuse.fill(nullptr);
        entries.clear();
    }
};

FuseList g_type1, g_other;

// A signed value in -2,147,483,647 .. 2,147,483,647; false when absent or out of range.
bool ReadValue(XmlNode* node, const char* name, int32_t* out) {
    // Read as 64 bits so that a number too large for 32 is seen and refused rather than cut. On
    // failure out is left untouched.
    int64_t v = 0;
    if (XmlGetAttrInt64(node, name, 1, &v) != 0) return false;
    if (v < -2147483647LL || v > 2147483647LL) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Nothing is stored unless item_id, fuse_id and type can all be read. A repeated item or fuse id
// points its lookup at the later entry; the earlier one stays owned in entries.
bool ReadInto(FuseList& list, XmlNode* node) {
    int32_t item = 0, fuse = 0, type = 0;
    if (!ReadValue(node, "item_id", &item) || !ReadValue(node, "fuse_id", &fuse) || !ReadValue(node, "type", &type))
        return false;
    auto entry = std::make_unique<FuseDefine>();
    entry->item_id = item;
    entry->fuse_id = fuse;
    entry->type = type;
    // An out-of-range value also ends up as -1, just like an absent one.
    if (!ReadValue(node, "value", &entry->value)) entry->value = -1;
    list.byItem[item] = entry.get();
    // A fuse id outside the array goes into the map only.
    if (fuse >= 0 && fuse < kFuseArraySize) list.byFuse[static_cast<size_t>(fuse)] = entry.get();
    list.entries.push_back(std::move(entry));
    return true;
}

}  // namespace

bool ReadFuseRecordType1(XmlNode* node) { return ReadInto(g_type1, node); }
bool ReadFuseRecord(XmlNode* node) { return ReadInto(g_other, node); }

bool LoadFuseFile(const char* path) {
    DataPrintStdout(FormatCheckedString("> File:\\%s\n", path ? path : "").c_str());
    if (XmlOpen(path) != 0) {
        DataPrintStdout(FormatCheckedString("  > Can't Find pFile:%s\n", path ? path : "").c_str());
        SetLoadFailureNote(path ? path : "");
        return false;
    }
    XmlGetParser()->ResetNodePath();
    // The lists are cleared only after the file has opened, so a failed open keeps what was loaded
    // before.
    g_type1.Clear();
    g_other.Clear();
    for (XmlNode* node = XmlFindNode("fuse"); XmlIsNode(node); node = XmlNextNode(node)) {
        int type = 0;
        // An element without a readable type goes to the other list's reader, which then refuses
        // it. Refused records are skipped and do not fail the load.
        bool hasType = XmlGetAttrInt(node, "type", 1, &type) == 0;
        if (hasType && type == 1)
            ReadFuseRecordType1(node);
        else
            ReadFuseRecord(node);
    }
    XmlGetParser()->ResetNodePath();
    XmlClose();
    DataPrintStdout("  > done.\n");
    return true;
}

bool LoadFuseStep(const char*) { return LoadFuseFile(kFuseFilePath); }

void FreeFuseLists() {
    g_type1.Clear();
    g_other.Clear();
}

namespace datas {
// The result 0 can mean no entry or a stored 0, while -1 marks an entry without a usable value.
int GetFuseValue(bool type1, int itemId) {
    const FuseList& l = type1 ? g_type1 : g_other;
    auto it = l.byItem.find(itemId);
    return it == l.byItem.end() ? 0 : it->second->value;
}
const FuseDefine* GetFuseEntry(bool type1, int fuseId) {
    const FuseList& l = type1 ? g_type1 : g_other;
    return fuseId >= 0 && fuseId < kFuseArraySize ? l.byFuse[static_cast<size_t>(fuseId)] : nullptr;
}
// Counts distinct item ids, so repeated ids count once.
size_t GetFuseCount(bool type1) { return (type1 ? g_type1 : g_other).byItem.size(); }
}  // namespace datas
