// The item fuse window's state: the own items placed in its four fuse slots (serial and bag slot)
// and what the server reported last, and the fuse request built from it.
#pragma once
#include <array>
#include <cstdint>

class CItem;

class CItemFuse {
public:
    static constexpr int kSlots = 4;
    // Index 0 to 3: the item's serial and bag slot, or an empty slot without an item; any other
    // index changes nothing.
    void SetSlot(int index, const CItem* item);
    // The slot's serial; 0 for an empty slot and an index outside 0 to 3.
    uint64_t GetSlotSerial(int index) const;
    uint16_t GetBagSlot(int index) const;
    void ClearSlot(int index);
    void ClearSlots();
    // The slots and the result.
    void Reset();
    void ClearResult();
    // The server's answers: value A (state 1) or value B (state 2).
    void SetResultA(int32_t id);
    void SetResultB(int32_t id);
    int32_t ResultA() const { return resultA_; }
    int32_t ResultB() const { return resultB_; }
    int32_t ResultState() const { return resultState_; }
    // Whether a slot holds the item's serial (false for no item, and for serial 0).
    bool Contains(const CItem* item) const;
    bool ContainsSerial(uint64_t serial) const;
    // The fuse request (out-id 327) on the game connection: the mode, then the bag slots of fuse
    // slots 0, 3, 1 and 2 in that order; false when nothing was sent.
    bool SendFuse(int mode) const;

private:
    struct Slot {
        uint64_t serial = 0;
        uint16_t bagSlot = 0;
    };
    std::array<Slot, kSlots> slots_{};
    int32_t resultA_ = 0, resultB_ = 0, resultState_ = 0;
};
