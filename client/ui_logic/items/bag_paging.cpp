/*
 * Finds the last bag page to show by scanning the pages downward, first against capacity, then for
 * items.
 */
#include "client/ui_logic/items/bag_paging.h"

#include <algorithm>

#include "client/stage/character/bag_rules.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"

int LastUsableBagPage(const CItems& own) {
    const int capacity = bag_rules::BagCapacity(own);
    int byCapacity = 0;
    for (int page = ItemSlot::kBagPages - 1; page > 0; --page) {
        // A capacity that exactly fills the lower pages does not open this one.
        if (ItemSlot::kBagPageSlots * page < capacity) {
            byCapacity = page;
            break;
        }
    }
    int inUse = 0;
    // The inner break leaves only the slot loop; the inUse test ends the page loop.
    for (int page = ItemSlot::kBagPages - 1; page > 0 && inUse == 0; --page) {
        for (int slot = ItemSlot::BagPageFirst(page); slot <= ItemSlot::BagPageLast(page); ++slot) {
            if (own.GetAt(slot)) {
                inUse = page;
                break;
            }
        }
    }
    return std::max(byCapacity, inUse);
}
