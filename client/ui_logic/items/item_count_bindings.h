// The live numbers the item slots show: an item's count, looked up again by container, slot and
// serial each time a control reads it (an item that was deleted or replaced reads as nothing, so
// no control holds a pointer into an item), and the own money. The records live here and are
// named by BoundNumber script references.
#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "client/ui/wnd/wnd_bound_value.h"

class ItemCountBindings {
public:
    // The owner revokes the records (RevokeAll) before they go; the destructor does not, since the
    // window side's bindings live until the program's exit, after the reference table has gone.
    ItemCountBindings() = default;
    ~ItemCountBindings() = default;
    ItemCountBindings(const ItemCountBindings&) = delete;
    ItemCountBindings& operator=(const ItemCountBindings&) = delete;

    // The token of the count of the item with `serial` in the slot of the proc's container of
    // that kind (CStageProc::GetContainer); one record per container slot, which follows the
    // serial given last. 0 when the reference table is full.
    uint32_t CountToken(int container, int slot, uint64_t serial);
    // The token of the own money (the proc's money mirror).
    uint32_t MoneyToken();
    // Every record's reference revoked and the records dropped (the proc goes).
    void RevokeAll();

private:
    struct CountRecord {
        WndBoundNumber bound;
        int container = 0;
        int slot = 0;
        uint64_t serial = 0;
    };
    static bool ReadCount(const void* record, uint32_t* out);
    static bool ReadMoney(const void* unused, uint32_t* out);

    std::map<std::pair<int, int>, CountRecord> counts_;
    WndBoundNumber money_ = WndBoundNumber::Computed(&ReadMoney, nullptr);
};
