// The rules of using one own item on another: which item kinds can be equipped or worn, which
// dragged kinds a tool kind takes in the targeting modes 12 and 14, the success percentage of an
// item pair, and the bonuses of the own character's special state.
#pragma once

// Kinds 2 to 5, 9 to 17, 63, 75 and 76.
bool IsEquippableItemKind(int kind);
// Kinds 2 to 17, 24, 25, 63 and 75 to 77.
bool IsWearableItemKind(int kind);
// Mode 12: a tool of kind 29 takes the kinds 2 to 5, 9 to 17 and 63; a tool of kind 80 the kinds
// 75 and 76; any other tool nothing.
bool IsMode12TargetKind(int draggedKind, int toolKind);
// Mode 14: a tool of kind 38 takes every equippable kind, of kind 50 kind 25, of kind 54 kind 23;
// any other tool nothing.
bool IsMode14TargetKind(int draggedKind, int toolKind);
// The success percentage of an item pair by the first grade (0 to 4) and two keys (0 to 20):
// 0 when the third key exceeds the second, else the smaller of 100 - 10 x grade and
// 80 - 10 x grade + 2 x (second - third); grade 3 with keys 4 and 3 holds 55. Every index is
// clamped to the table (below 0 counts as 0, above the last as the last).
int GetItemPairRule(int grade, int second, int third);
// The rate bonus of a special state (1 to 5; 0 none) for an item kind and level: kind 37 gives 4
// a state; kinds 38 and 50 give 5 (state 1) and 10 (state 2) at level 0, 10 for state 3, and for
// states 4 and 5 10 at level 0 and 20 at level 1; anything else 0.
int GetStateRateBonus(int state, int kind, int level);
// Rate B of mode 14 before the bonuses of states and the own character: 100 for a second grade of
// 2 or less, else server bonus - 10 x grade + 120, raised to at least 20 with a server bonus of 0
// and to at least 40 with any other.
int ItemRateBBase(int secondGrade, int serverBonus);
