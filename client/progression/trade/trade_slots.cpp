// The trade record's slots: owned item records made from the server's records.
#include "client/progression/trade/trade_slots.h"

#include "client/data/tables/item_tables.h"
#include "engine/core/byte_reader.h"

namespace {
// The item id's place in the server item record.
constexpr size_t kRecordItemIdAt = 8;
}  // namespace

void CTradeSlots::Init() {
    ownSerials.fill(0);
    for (CItem& item : ownItems) item = CItem();
    for (CItem& item : partnerItems) item = CItem();
}

// The new item is built in a local and copied over the slot's item only after each check has
// passed, so a failure at any step leaves the slot as it was.
bool CTradeSlots::Fill(CItem& item, std::span<const uint8_t> record) {
    ByteReader reader(record);
    const int32_t itemId = reader.s32(kRecordItemIdAt);
    // The id takes bytes 8 to 11, so a record under 12 bytes stops here, before the table lookup.
    if (!reader.ok()) return false;
    const ItemDefine* define = datas::GetItemData(itemId);
    if (!define) return false;
    CItem made;
    if (!made.Assign(define, record)) return false;
    item = made;
    return true;
}

bool CTradeSlots::SetOwnSlot(int slot, std::span<const uint8_t> record) {
    if (slot < 0 || slot >= kSlots || !Fill(ownItems[size_t(slot)], record)) return false;
    // ContainsSerial and HasSlot read this array and not the items, so it must be set with the
    // item; a failed Fill returns earlier and keeps the old serial.
    ownSerials[size_t(slot)] = ownItems[size_t(slot)].header.serial;
    return true;
}

bool CTradeSlots::SetPartnerSlot(int slot, std::span<const uint8_t> record) {
    return slot >= 0 && slot < kSlots && Fill(partnerItems[size_t(slot)], record);
}

const CItem* CTradeSlots::GetOwnItem(int slot) const {
    return slot >= 0 && slot < kSlots ? &ownItems[size_t(slot)] : nullptr;
}

const CItem* CTradeSlots::GetPartnerItem(int slot) const {
    return slot >= 0 && slot < kSlots ? &partnerItems[size_t(slot)] : nullptr;
}
