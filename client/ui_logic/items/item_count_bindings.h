// The live numbers the item windows show: an item's count, looked up again by container, slot and
// serial each time a control reads it (an item that was deleted or replaced reads as nothing, so
// no control holds a pointer into an item), the own money and the carried weight. The records live here and are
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
    // The carried weight and its bar's range, read from the proc's own-character mirror
    // (attributes 6 and 7): 0, the weight limit (99999 while the limit is below 1), the weight.
    struct WeightTokens {
        uint32_t zero = 0, maximum = 0, weight = 0;
    };
    WeightTokens WeightTokensOf();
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
    static bool ReadZero(const void* unused, uint32_t* out);
    static bool ReadWeight(const void* unused, uint32_t* out);
    static bool ReadWeightMaximum(const void* unused, uint32_t* out);

    std::map<std::pair<int, int>, CountRecord> counts_;
    WndBoundNumber money_ = WndBoundNumber::Computed(&ReadMoney, nullptr);
    WndBoundNumber zero_ = WndBoundNumber::Computed(&ReadZero, nullptr);
    WndBoundNumber weight_ = WndBoundNumber::Computed(&ReadWeight, nullptr);
    WndBoundNumber weightMaximum_ = WndBoundNumber::Computed(&ReadWeightMaximum, nullptr);
};
