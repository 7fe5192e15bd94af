// The fusion lists of "setting\fuse.xml": one list for entries of type 1 and one for every other
// type, each an ordered map by item id and an array of 10,000 entries by fuse id.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuseDefine {
    int32_t item_id;
    int32_t fuse_id;
    int32_t value;  // -1 when the attribute is absent
    int32_t type;
};

constexpr int kFuseArraySize = 10000;
constexpr char kFuseFilePath[] = "setting\\fuse.xml";

struct XmlNode;
bool ReadFuseRecordType1(XmlNode* node);
bool ReadFuseRecord(XmlNode* node);

// Read through the engine's XML reader; its texts go to the loaders' standard output. False when
// the file cannot be opened.
bool LoadFuseFile(const char* path);
// Step 30's first half: the fuse file at its fixed path.
bool LoadFuseStep(const char* systemFile);
void FreeFuseLists();

namespace datas {
// The value of an item id's entry (0 when none) and the entry at a fuse id (null when none).
int GetFuseValue(bool type1, int itemId);
const FuseDefine* GetFuseEntry(bool type1, int fuseId);
size_t GetFuseCount(bool type1);  // entries in the list's map
}  // namespace datas
