// An item container: one record per slot (a character's items, the bank, the mall storage, the
// windows showing other people's items). The container owns its records; a pointer to a record
// holds only until the next item message changes that slot, so callers look items up on each use.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "client/world/items/item.h"

class CItems {
public:
    CItems();
    virtual ~CItems();
    CItems(const CItems&) = delete;
    CItems& operator=(const CItems&) = delete;

    // Deletes every record and makes n empty slots (n below 0 makes none).
    void Reset(int n);
    // Deletes every record; the number of slots stays.
    void DeleteAll();
    void DeleteSlot(int slot);
    CItem* GetAt(int slot) const;
    int32_t GetMoney() const;
    int Size() const { return static_cast<int>(slots_.size()); }

    // Inside the container and with an item record: the slot's record (made when needed) gets
    // the id and the record; false otherwise.
    bool SetItemId(int slot, int itemId);
    // A server item record: its slot number must lie inside the container and its id have an
    // item record; the slot's record (made when needed) is assigned from it. False, and nothing
    // changed, otherwise (also for a record too short for what it declares).
    bool SetFromRecord(std::span<const uint8_t> record);

    // Searches over slots first..min(last, Size() - 1), skipping empty slots.
    CItem* FindBySerial(int first, int last, uint64_t serial) const;
    CItem* FindById(int first, int last, int itemId) const;
    void SumCount(int first, int last, int itemId, int32_t* total) const;

    // The container's script reference (kind "item container"), issued on first use and revoked
    // when the container goes; 0 when the table is full.
    uint32_t ScriptToken();

private:
    template <class F>
    void ForRange(int first, int last, F&& visit) const;

    std::vector<std::unique_ptr<CItem>> slots_;
    uint32_t scriptToken_ = 0;
};
