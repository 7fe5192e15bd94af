// The record of a running player trade: the eight serials of the own offer and the item records
// of both sides. Filled by the trade messages once they exist.
#pragma once
#include <array>
#include <cstdint>

class CTradeSlots {
public:
    static constexpr int kSlots = 8;
    bool ContainsSerial(uint64_t serial) const {
        if (serial == 0) return false;
        for (uint64_t s : ownSerials)
            if (s == serial) return true;
        return false;
    }
    void ClearSerials() { ownSerials.fill(0); }

    std::array<uint64_t, kSlots> ownSerials{};
};
