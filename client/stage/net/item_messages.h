// The item messages after the world entry: the changes of the own containers (27), the bank
// (78, and 89 behind the second password) and another player's equipment (110), each decoded
// whole into one record before anything is applied. Every item record is checked against the
// message, its tail included, before it is taken.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/enter_messages.h"
#include "client/stage/net/message_fields.h"

// count item records from offset laid out as `layout` into out; a record running past the
// message end, or fewer records than the count, fails the reader.
void DecodeItemRecords(MsgReader& reader, size_t offset, uint64_t count, const TailRecordLayout& layout,
                       std::vector<ItemRecordView>& out);

// Message 27: changes of the own containers. Kind 1 puts the record into the container its kind
// names; kind 2 empties a container's slot; a change of another kind is one byte.
struct ItemChange {
    static constexpr uint8_t kStore = 1, kDelete = 2;
    uint8_t kind = 0;
    StageMessage record;  // kind 1
    uint8_t container = 0;  // kind 2
    uint16_t slot = 0;      // kind 2
};
#define VR_ITEMS_CHANGE_FIELDS(F, R) F(U32, count, 2, 1)
struct ItemsChangeRecord {
    VR_ITEMS_CHANGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<ItemChange> changes;
};
VR_MESSAGE_FIELDS(ItemsChangeRecord, VR_ITEMS_CHANGE_FIELDS)
constexpr size_t kItemDeleteChangeSize = 8;
void DecodeItemsChange(MsgReader& reader, ItemsChangeRecord& out);

// Messages 78 and 89: the bank's records; the code is the mode times 1000 plus the count.
#define VR_STORAGE_OPEN_FIELDS(F, R) F(U32, code, 2, 1)
struct StorageOpenRecord {
    VR_STORAGE_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    uint32_t mode() const { return code / 1000; }
    std::vector<ItemRecordView> records;
};
VR_MESSAGE_FIELDS(StorageOpenRecord, VR_STORAGE_OPEN_FIELDS)
void DecodeStorageOpen(MsgReader& reader, StorageOpenRecord& out);

// Message 110: another player's equipment: the name, then the records without leading bytes.
constexpr TailRecordLayout kItemRecordLayout{0, kItemRecordSize, kItemTailLengthAt};
#define VR_EQUIP_VIEW_FIELDS(F, R) F(Name, name, 2, 33) F(U32, count, 35, 1)
struct EquipViewRecord {
    VR_EQUIP_VIEW_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<ItemRecordView> records;
};
VR_MESSAGE_FIELDS(EquipViewRecord, VR_EQUIP_VIEW_FIELDS)
void DecodeEquipView(MsgReader& reader, EquipViewRecord& out);
