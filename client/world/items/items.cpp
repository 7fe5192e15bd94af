// Item containers: slots, records made from server records, range searches.
#include "client/world/items/items.h"

#include <algorithm>
#include <limits>

#include "client/data/tables/item_tables.h"
#include "client/ui/lua/script_refs.h"
#include "engine/core/byte_reader.h"

// Keeps item records in a vector of owning slots, where a null entry is an empty slot and the
// vector's length sets the valid slot range. A record is filled either from a bare item id or from
// server bytes, and both ways look up the item's define before they touch a slot. The searches and
// the count share one clamped range walk, which ends early once its visitor returns false. The
// script token stands for this object's address, so it is revoked on destruction.
CItems::CItems() = default;

CItems::~CItems() {
    if (scriptToken_) GetScriptRefs().Revoke(scriptToken_);
}

void CItems::Reset(int n) {
    slots_.clear();
    slots_.resize(static_cast<size_t>(std::max(n, 0)));
}

void CItems::DeleteAll() {
    for (auto& slot : slots_) slot.reset();
}

void CItems::DeleteSlot(int slot) {
    if (slot >= 0 && slot < Size()) slots_[slot].reset();
}

CItem* CItems::GetAt(int slot) const { return slot >= 0 && slot < Size() ? slots_[slot].get() : nullptr; }

int32_t CItems::GetMoney() const {
    const CItem* money = GetAt(ItemSlot::kMoney);
    return money ? money->header.count : 0;
}

// A record already in the slot is reused rather than replaced, so pointers to it stay good across
// the call.
bool CItems::SetItemId(int slot, int itemId) {
    if (slot < 0 || slot >= Size()) return false;
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item) return false;
    auto& record = slots_[slot];
    if (!record) {
        record = std::make_unique<CItem>();
        record->container_ = this;
        record->header.slot = static_cast<uint16_t>(slot);
    }
    record->header.itemId = itemId;
    record->SetDef(item);
    return true;
}

bool CItems::SetFromRecord(std::span<const uint8_t> record) {
    ByteReader r(record);
    const int slot = r.u16(37);
    const int itemId = r.s32(8);
    // The slot number is an unsigned 16-bit field, so only its upper end needs a test.
    if (!r.ok() || slot >= Size()) return false;
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item) return false;
    auto& existing = slots_[slot];
    if (existing) return existing->Assign(item, record);
    // Filled before it is stored: when Assign fails, the slot stays empty instead of holding a
    // half-made record.
    auto made = std::make_unique<CItem>();
    made->container_ = this;
    made->header.slot = static_cast<uint16_t>(slot);
    if (!made->Assign(item, record)) return false;
    existing = std::move(made);
    return true;
}

template <class F>
void CItems::ForRange(int first, int last, F&& visit) const {
    // With 10 slots, a range of -3 to 50 visits slots 0 to 9; an empty container gives end = -1
    // and no visit.
    const int end = std::min(last, Size() - 1);
    for (int i = std::max(first, 0); i <= end; ++i)
        if (slots_[i] && !visit(*slots_[i])) return;
}

CItem* CItems::FindBySerial(int first, int last, uint64_t serial) const {
    CItem* found = nullptr;
    ForRange(first, last, [&](CItem& item) {
        if (item.header.serial == serial) found = &item;
        return !found;
    });
    return found;
}

CItem* CItems::FindById(int first, int last, int itemId) const {
    CItem* found = nullptr;
    ForRange(first, last, [&](CItem& item) {
        if (item.header.itemId == itemId) found = &item;
        return !found;
    });
    return found;
}

void CItems::SumCount(int first, int last, int itemId, int32_t* total) const {
    if (!total) return;
    // Starts from the caller's value, so calls over several ranges can add up in one total.
    int64_t sum = *total;
    ForRange(first, last, [&](CItem& item) {
        if (item.header.itemId == itemId) sum += item.header.count;
        return true;
    });
    *total = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t CItems::ScriptToken() {
    ScriptRefs& refs = GetScriptRefs();
    // A token that no longer resolves to this container is replaced by a new one.
    if (!scriptToken_ || refs.ResolveAny(scriptToken_, ScriptRefKind::ItemContainer) != this)
        scriptToken_ = refs.Issue(this, ScriptRefKind::ItemContainer, ScriptRefLife::Owned);
    return scriptToken_;
}
