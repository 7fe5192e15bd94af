/*
 * Turns the id of an item-slot control into a container slot index and a container kind by
 * searching one table of id ranges. The table is built on the first lookup and stays unchanged for
 * the rest of the process. Both lookups share the same linear search, so they agree on which ids
 * are slots and answer -1 for the others. An index identifies an item only together with its kind,
 * because different containers reuse the same numbers.
 */
#include "client/ui_logic/items/slot_index.h"

#include <algorithm>

#include "client/world/items/item.h"

// Named rather than file-local: the library compiles in unity batches.
namespace slot_index_impl {

constexpr int kCharacter = 1;
constexpr int kBank = 2;
constexpr int kMallStorage = 5;

// Bank safes 10 to 24: control ranges of 15 ids every 18 ids from 24854, slots from 171.
constexpr int kSafeCtrlFirst = 24854;
constexpr int kSafeCtrlStride = 18;
constexpr int kLaterSafes = 15;
constexpr int kLaterSafeFirstSlot = 171;

// Both bounds are inclusive. The returned pointer refers into the static table, so it stays valid
// after the call; null means the id lies in no range.
const SlotRange* FindSlotRange(int ctrlId) {
    for (const SlotRange& r : SlotCtrlRanges()) {
        if (ctrlId >= r.first && ctrlId <= r.last) return &r;
    }
    return nullptr;
}

}  // namespace slot_index_impl

// The label pointer is stored without copying the text, so it must outlive the table, as string
// literals do. firstSlot belongs to the smaller bound, even when the bounds are given in reverse.
void AddSlotRange(std::vector<SlotRange>& table, int first, int last, int kind, const char* label, int firstSlot,
                  SlotRange::Page page) {
    SlotRange r;
    r.first = std::min(first, last);
    r.last = std::max(first, last);
    r.kind = kind;
    r.label = label;
    r.firstSlot = firstSlot;
    r.page = page;
    table.push_back(r);
}

std::vector<SlotRange> BuildSlotCtrlRanges() {
    using namespace slot_index_impl;  // function scope: nothing leaks into the batch
    using P = SlotRange::Page;
    std::vector<SlotRange> t;
    AddSlotRange(t, 3151, 3200, kCharacter, "carried", ItemSlot::kCarryFirst);
    AddSlotRange(t, 3801, 3825, kCharacter, "bag", ItemSlot::kBagFirst, P::Bag);
    AddSlotRange(t, 3901, 3912, kCharacter, "equipment", ItemSlot::kEquipFirst);
    AddSlotRange(t, 2101, 2215, kBank, "bank", ItemSlot::kBankFirst);
    AddSlotRange(t, 12502, 12526, kCharacter, "mall", ItemSlot::kMallFirst, P::Mall);
    AddSlotRange(t, 12542, 12551, kMallStorage, "mall storage", ItemSlot::kMallStorageFirst);
    AddSlotRange(t, 2016, 2023, kCharacter, "costume", ItemSlot::kCostumeFirst);
    AddSlotRange(t, 3913, 3913, kCharacter, "badge", ItemSlot::kBadge);
    AddSlotRange(t, 14800, 14899, kCharacter, "doll bag", ItemSlot::kDollBagFirst);
    // Continues the range above without a break: id 14950 gives kDollBagFirst + 150.
    AddSlotRange(t, 14900, 14999, kCharacter, "doll bag", ItemSlot::kDollBagFirst + 100);
    AddSlotRange(t, 27100, 27199, kCharacter, "house storage", ItemSlot::kFurnitureFirst);
    AddSlotRange(t, 27016, 27016, kCharacter, "house", ItemSlot::kHouse);
    AddSlotRange(t, 27210, 27219, kCharacter, "pet eggs", ItemSlot::kPetEggFirst);
    AddSlotRange(t, 27240, 27249, kCharacter, "monster eggs", ItemSlot::kMonsterEggFirst);
    AddSlotRange(t, 2216, 2260, kBank, "safes 7 to 9", ItemSlot::kSafeFirst);
    for (int k = 0; k < kLaterSafes; ++k) {
        int first = kSafeCtrlFirst + kSafeCtrlStride * k;
        // For k = 1 this covers ids 24872 to 24886, starting at slot 186. The three ids between
        // neighbouring safes match no range.
        AddSlotRange(t, first, first + ItemSlot::kSafeSlots - 1, kBank, "safes 10 to 24",
                     kLaterSafeFirstSlot + ItemSlot::kSafeSlots * k);
    }
    AddSlotRange(t, 16026, 16026, kCharacter, "pet implant", ItemSlot::kPetFitting);
    AddSlotRange(t, 18001, 18040, kCharacter, "new pet implant", ItemSlot::kPetFittingFirst);
    AddSlotRange(t, 16110, 16118, kCharacter, "pet equipment", ItemSlot::kPetEquipFirst);
    AddSlotRange(t, 19016, 19016, kCharacter, "speech bubble", ItemSlot::kBubble);
    AddSlotRange(t, 19111, 19160, kCharacter, "speech-bubble bag", ItemSlot::kBubbleBagFirst);
    return t;
}

const std::vector<SlotRange>& SlotCtrlRanges() {
    static const std::vector<SlotRange> table = BuildSlotCtrlRanges();
    return table;
}

int CtrlIdToSlotIndex(int ctrlId, const SlotPages& pages) {
    const SlotRange* r = slot_index_impl::FindSlotRange(ctrlId);
    if (!r) return -1;
    // With bag page 2, id 3803 gives kBagFirst + 2, then 50 more for the two pages before it.
    int slot = r->firstSlot + (ctrlId - r->first);
    if (r->page == SlotRange::Page::Bag) slot += ItemSlot::kBagPageSlots * pages.bag;
    if (r->page == SlotRange::Page::Mall) slot += ItemSlot::kMallPageSlots * pages.mall;
    return slot;
}

int GetSlotKindByCtrlId(int ctrlId) {
    const SlotRange* r = slot_index_impl::FindSlotRange(ctrlId);
    return r ? r->kind : -1;
}

// Tests the number alone, so the caller must know the slot is in the character's container: bank
// control 24948 also maps to 250, the badge's number.
bool IsEquipmentSlotIndex(int slot) {
    return (slot >= ItemSlot::kEquipFirst && slot <= ItemSlot::kEquipLast) || slot == ItemSlot::kBadge ||
           slot == ItemSlot::kPetFitting;
}
