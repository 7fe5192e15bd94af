// The paper-doll rules in one place: which worn items are costumes, how the worn items and then
// the costumes' records dress a character's eight look pairs, and the full costume. The
// character selection's slot figures and the stage's characters both dress through them.
#pragma once
#include <cstdint>
#include <functional>

#include "client/world/chars/char_look.h"

struct ItemDefine;
struct DollDefine;

// Item kinds the dressing looks at: a costume's look value names its paper-doll record.
inline constexpr uint32_t kItemKindCostume = 46;
inline constexpr uint32_t kItemKindTwoHandA = 15, kItemKindTwoHandB = 16;
inline constexpr uint32_t kItemKindRobot = 24, kItemKindRide = 25;
// The order in which the costumes dress the places.
inline constexpr int kDollPlaceOrder[CharLook::kPairs] = {2, 3, 4, 5, 6, 7, 0, 1};

bool IsCostumeItem(const ItemDefine* item);
// A mount costume fits the item in the ride place when it has a ride for a ride item or a robot
// for a robot item.
bool MountCostumeFits(const DollDefine& doll, uint32_t rideItemKind);

// What a character wears, place by place (0 head .. 7 ride), and the switches that change it.
struct DollWear {
    // The item worn at a place and the costume item that dresses it (the same item for a
    // character that wears its costumes in its equipment places); null when there is none.
    std::function<const ItemDefine*(int place)> worn;
    std::function<const ItemDefine*(int place)> costume;
    // The paper-doll record of an id; null when missing.
    std::function<const DollDefine*(int id)> dolls;
    // false: the head mode stays 0 (costumes hidden or the costume heads switched off).
    bool headShown = true;
    // A mount costume dresses pair 7 only while the ride place holds an item of its kind (a
    // ride for the ride, a robot for the robot).
    bool mountNeedsItem = false;
};

// What the worn items make of the look.
struct WornLook {
    CharLook look;
    int headMode = 0;  // 0 hair shown, 1 short hair, 2 no hair
    bool bodySwap = false;
    bool backSwap = false;
};

// The paper-doll record of a costume item (null for another item or a missing record).
const DollDefine* CostumeRecord(const DollWear& wear, const ItemDefine* item);

// A full costume at place 1: the look becomes its one body picture (as a shape id), head mode 2,
// and pair 7 the ride item's look or the mount costume's. False (nothing changed) without one.
bool DressFullCostume(const DollWear& wear, WornLook& w);
// The worn items that are not costumes, place by place, with the two-handed move and the hand
// costumes clearing both hands.
void DressWornItems(const DollWear& wear, WornLook& w);
// The costumes over them, in the doll order; the main-and-off-hand record skips the next place.
void DressCostumes(const DollWear& wear, WornLook& w);
