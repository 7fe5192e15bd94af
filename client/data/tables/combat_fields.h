// The combat stats that the item, NPC, magic, pet and collection tables list in the same order,
// described once: magic attack and defence, hit, dodge, the four elements, and the con and spr
// resistances. A table chooses how each stat and each element becomes rows.
#pragma once
#include "client/data/loader/table_description.h"

// One stat: a value, or a range (the value and its "_to" upper end).
#define VR_STAT(X, R, m) VR_FIELD(X, R, Int, m)
#define VR_STAT_RANGE(X, R, m) VR_FIELD(X, R, Int, m) VR_FIELD(X, R, Int, m##_to)
// One element: its attack, resistance and chance; its attack and resistance as ranges; or its
// resistance alone.
#define VR_ELEMENT(X, R, e) VR_STAT(X, R, e##_attack) VR_STAT(X, R, e##_resist) VR_STAT(X, R, e##_prob)
#define VR_ELEMENT_RANGES(X, R, e) VR_STAT_RANGE(X, R, e##_attack) VR_STAT_RANGE(X, R, e##_resist)
#define VR_ELEMENT_RESIST(X, R, e) VR_STAT(X, R, e##_resist)

// The block, with S making the rows of a stat and E those of an element.
#define VR_COMBAT_FIELDS(X, R, S, E)                                         \
    S(X, R, magic_attack) S(X, R, magic_defend) S(X, R, hit) S(X, R, dodge) \
    E(X, R, lightning) E(X, R, fire) E(X, R, ice) E(X, R, acid)             \
    S(X, R, con_resist) S(X, R, spr_resist)
