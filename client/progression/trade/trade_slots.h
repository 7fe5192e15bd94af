// The record of a running player trade: the serials of the own offer, which keep those items from
// being used, dragged or locked elsewhere, and owned copies of the items both sides have put into
// the eight slots (made from the server's item records of the trade window's item message).
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "client/world/items/item.h"

class CTradeSlots {
public:
    static constexpr int kSlots = 8;

    // Every serial 0 and the sixteen item records empty.
    void Init();
    // The slot's item record made from the server record of an item the table knows: false (the
    // slot unchanged) for a slot outside 0 to 7, an item id without a record or a record too
    // short for its type. The own variant also keeps the item's serial.
    bool SetOwnSlot(int slot, std::span<const uint8_t> record);
    bool SetPartnerSlot(int slot, std::span<const uint8_t> record);
    // The slot's item record for slots 0 to 7 (empty records included), null otherwise.
    const CItem* GetOwnItem(int slot) const;
    const CItem* GetPartnerItem(int slot) const;
    // True when the serial (not 0) is one of the own offer's.
    bool ContainsSerial(uint64_t serial) const {
        if (serial == 0) return false;
        for (uint64_t s : ownSerials)
            if (s == serial) return true;
        return false;
    }
    // Slot 0 to 7 of the own offer holds an item.
    bool HasSlot(int slot) const { return slot >= 0 && slot < kSlots && ownSerials[size_t(slot)] != 0; }
    // The own offer's serials 0 (the item records stay until the next trade fills them).
    void ClearSerials() { ownSerials.fill(0); }
    // Both sides emptied: the serials and the sixteen item records (every end of a trade).
    void Clear() { Init(); }

    std::array<uint64_t, kSlots> ownSerials{};
    std::array<CItem, kSlots> ownItems;
    std::array<CItem, kSlots> partnerItems;

private:
    static bool Fill(CItem& item, std::span<const uint8_t> record);
};
