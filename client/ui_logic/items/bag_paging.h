// The pages of the own bag that the package window lets the player show.
#pragma once

class CItems;

// The last bag page (0 to 3) that can be shown: the highest page that the bag item's capacity
// reaches, or the highest page that holds an item (items beyond the capacity stay reachable),
// whichever is larger; 0 without a bag item and without items in the bag.
int LastUsableBagPage(const CItems& own);
