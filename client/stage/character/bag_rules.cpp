// The own bag's rules (see the header).
#include "client/stage/character/bag_rules.h"

#include <algorithm>

#include "client/data/tables/item_tables.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"

namespace bag_rules {

namespace {
constexpr uint32_t kUserLocked = ItemHeader::kFlagUserLocked;

// A missing definition gives -1, which is in none of the type lists below.
int TypeOf(const ItemDefine* define) { return define ? int(define->type) : -1; }
bool In(int type, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); }
}  // namespace

bool IsRentedBagActive(const CItems& own, int64_t nowSeconds) {
    const CItem* bag = own.GetAt(kRentedBagSlot);
    if (!bag) return false;
    // Read as unsigned, so a limit with its top bit set stays a large positive time. A limit of 0
    // never runs out, and at the very second of the limit the bag is already inactive.
    const int64_t expiry = uint32_t(bag->header.timeLimit);
    return expiry == 0 || expiry > nowSeconds;
}

int32_t BagCapacity(const CItems& own) {
    const CItem* bag = own.GetAt(kBagItemSlot);
    if (!bag) return 0;
    // The bag's own byte value plus its record's first parameter; no other field adds slots.
    const int64_t sum = int64_t(bag->header.byteValue) + (bag->define ? int64_t(bag->define->param1) : 0);
    // The sum is made in 64 bits and clamped before it is narrowed, so large or negative
    // parameters cannot wrap.
    return int32_t(std::clamp<int64_t>(sum, 0, kMaxExtraSlots));
}

int32_t BagSize(const CItems& own) {
    int32_t size = BagCapacity(own);
    // Looks from the last extra slot downwards for an item beyond the capacity, so that it stays
    // visible. With capacity 4 and an item at kExtraFirst + 6, the size is 7.
    for (int slot = kExtraLast; slot >= kExtraFirst + size; --slot)
        if (own.GetAt(slot)) return slot - kExtraFirst + 1;
    return size;
}

bool IsBagSlotUsable(const CItems& own, int slot, int64_t nowSeconds) {
    if (slot >= kRentedFirst && slot <= kRentedLast && !IsRentedBagActive(own, nowSeconds)) return false;
    // With capacity 4, the four slots after kRentedLast are usable and the rest up to kExtraLast
    // are not. Slots beyond kExtraLast are not limited here.
    return slot <= kRentedLast + BagCapacity(own) || slot > kExtraLast;
}

bool IsEquipmentLikeType(int type) { return (type >= 2 && type <= 17) || In(type, {24, 25, 47, 63, 75, 76, 77}); }

bool IsType9to12or63(int type) { return (type >= 9 && type <= 12) || type == 63; }

bool IsItemLockedForAction(const ItemDefine* define, uint32_t flags, int action) {
    if (!(flags & kUserLocked)) return false;
    // These actions are barred for any locked item, even one without a definition. Actions 5 to 9
    // depend on the type: a locked item of type 46 is barred from 5 and 8 but not from 6.
    if ((action >= 0 && action <= 4) || action == 10 || action == 11) return true;
    if (action < 5 || action > 9 || !define) return false;
    const int type = TypeOf(define);
    switch (action) {
    case 5: return IsEquipmentLikeType(type) || In(type, {23, 46, 58, 81});
    case 6: return IsEquipmentLikeType(type) || In(type, {23, 58});
    case 7: return type == 58;
    case 8: return In(type, {46, 81});
    // Only action 9 gets here, since the range test above has returned for the others.
    default: return type == 55;
    }
}

bool AllNineSlotsEmpty(const std::array<const CItem*, 9>& items) {
    return std::all_of(items.begin(), items.end(), [](const CItem* i) { return i == nullptr; });
}

}  // namespace bag_rules
