// Item-slot controls: the container slot a slot control shows (its index and the container
// kind), from the control's definition id, over one range table built once.
#pragma once
#include <vector>

// One range of slot controls. A control id in [first, last] shows container `kind` (1 the own
// character's container, 2 the bank, 5 the mall storage) at slot firstSlot + (id - first), plus
// 25 x the current page when the range is paged. The label only describes the range.
struct SlotRange {
    enum class Page { None, Bag, Mall };
    int first = 0;
    int last = 0;
    int kind = 0;
    const char* label = "";
    int firstSlot = 0;
    Page page = Page::None;
};

// The pages the paged ranges read: the stage's current bag page (0 to 3) and mall item page.
struct SlotPages {
    int bag = 0;
    int mall = 0;
};

// Appends one range; the two bounds are stored as the smaller and the larger of the two given.
void AddSlotRange(std::vector<SlotRange>& table, int first, int last, int kind, const char* label, int firstSlot,
                  SlotRange::Page page = SlotRange::Page::None);
// The whole table in search order (the bank safes 10 to 24 as one 15-slot range each, 18 ids
// apart).
std::vector<SlotRange> BuildSlotCtrlRanges();
// The table, built on first use.
const std::vector<SlotRange>& SlotCtrlRanges();

// The slot index a control shows, or -1 when the id is no item slot.
int CtrlIdToSlotIndex(int ctrlId, const SlotPages& pages);
// The container kind (1, 2 or 5) of a control, or -1.
int GetSlotKindByCtrlId(int ctrlId);
// True for the equipment slots 1 to 12, the badge (250) and the pet implant (633).
bool IsEquipmentSlotIndex(int slot);
