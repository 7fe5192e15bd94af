// The item fuse window's state and its request.
#include "client/ui_logic/items/item_fuse.h"

#include "client/stage/net/request_index.h"
#include "client/world/items/item.h"

namespace {
// Keeps the fuse slots as copied serials and bag slots, so no item pointer is held here, and
// builds the request from those copies. The accessors that take an index share one range test,
// which makes a bad index read as an empty slot and write nothing. The results are kept apart from
// the slots and can be cleared alone.
bool IsFuseSlot(int index) { return index >= 0 && index < CItemFuse::kSlots; }
}  // namespace

void CItemFuse::SetSlot(int index, const CItem* item) {
    if (!IsFuseSlot(index)) return;
    slots_[index] = item ? Slot{item->header.serial, item->header.slot} : Slot{};
}

uint64_t CItemFuse::GetSlotSerial(int index) const { return IsFuseSlot(index) ? slots_[index].serial : 0; }

uint16_t CItemFuse::GetBagSlot(int index) const { return IsFuseSlot(index) ? slots_[index].bagSlot : 0; }

void CItemFuse::ClearSlot(int index) {
    if (IsFuseSlot(index)) slots_[index] = {};
}

void CItemFuse::ClearSlots() { slots_ = {}; }

void CItemFuse::Reset() {
    ClearSlots();
    ClearResult();
}

void CItemFuse::ClearResult() { resultA_ = resultB_ = resultState_ = 0; }

void CItemFuse::SetResultA(int32_t id) {
    // Value B is left as it was; the state tells which of the two arrived last.
    resultA_ = id;
    resultState_ = 1;
}

void CItemFuse::SetResultB(int32_t id) {
    resultB_ = id;
    resultState_ = 2;
}

bool CItemFuse::Contains(const CItem* item) const { return item && ContainsSerial(item->header.serial); }

bool CItemFuse::ContainsSerial(uint64_t serial) const {
    // Serial 0 marks an empty slot, so without this test it would match the first empty one.
    if (serial == 0) return false;
    for (const Slot& s : slots_)
        if (s.serial == serial) return true;
    return false;
}

bool CItemFuse::SendFuse(int mode) const {
    // The mode is cut to its low byte, so 257 goes out as 1.
    return SendFixedRequest(kFuseLayout, {uint32_t(uint8_t(mode)), slots_[0].bagSlot, slots_[3].bagSlot,
                                          slots_[1].bagSlot, slots_[2].bagSlot});
}
