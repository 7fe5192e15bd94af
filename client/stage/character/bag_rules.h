// The own bag's rules: the rented part (slots 60 to 69, the rented bag in slot 742), the extra
// slots of the equipped bag (slot 7) from 70, the item lock by action kind, and the small item
// tests of the item senders. Pure functions over the own container and an injected time.
#pragma once
#include <array>
#include <cstdint>

class CItem;
class CItems;
struct ItemDefine;

namespace bag_rules {

constexpr int kBagItemSlot = 7;
constexpr int kRentedBagSlot = 742;
constexpr int kBaseBagLast = 59;
constexpr int kRentedFirst = 60, kRentedLast = 69;
constexpr int kExtraFirst = 70, kExtraLast = 169;
// The extra slots end at 169: above it lie the bank, the house and other containers.
constexpr int64_t kMaxExtraSlots = kExtraLast - kExtraFirst + 1;

// The rented bag exists and has no expiry (0) or one later than `nowSeconds`.
bool IsRentedBagActive(const CItems& own, int64_t nowSeconds);
// The extra slots of the equipped bag: its stored slot value, its record's "param1" and its
// further slot bonus, summed in 64 bits and kept within 0 to 100; 0 without a bag.
int32_t BagCapacity(const CItems& own);
// The capacity raised to the highest occupied extra slot (70 to 169).
int32_t BagSize(const CItems& own);
// A slot up to 69 plus the capacity, or above 169; slots 60 to 69 only while the rented bag is
// active.
bool IsBagSlotUsable(const CItems& own, int slot, int64_t nowSeconds);

// Action kinds of the item lock (0 to 12).
bool IsItemLockedForAction(const ItemDefine* define, uint32_t flags, int action);
bool IsEquipmentLikeType(int type);
bool IsType9to12or63(int type);
// True when none of the nine references holds an item.
bool AllNineSlotsEmpty(const std::array<const CItem*, 9>& items);

}  // namespace bag_rules
