// The paper-doll rules: worn items, costumes and the full costume dressing a look.
#include "client/world/chars/paper_doll.h"

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"

namespace {

// Fills a WornLook from the worn items and costumes that the lookups in DollWear return.
// DressFullCostume builds the whole look from one record and returns true, or returns false
// without touching it. Otherwise DressWornItems lays down the items and DressCostumes sets its
// slots over them, so the worn items have to come first. Head modes are 0 for none, 1 for half and
// 2 for full, where full wins if both flags are set.
int HeadModeOf(const DollWear& wear, uint32_t flags) {
    if (!wear.headShown) return 0;
    return flags & DollDefine::kHeadFull ? 2 : flags & DollDefine::kHeadHalf ? 1 : 0;
}

// What an item's or a record's flag word says at its place: the head mode, the body or back swap.
void PlaceFlags(const DollWear& wear, int place, uint32_t flags, WornLook& w) {
    // Each place writes its own field alone and also clears it, so a later record at the same
    // place can undo an earlier swap.
    if (place == 0) w.headMode = HeadModeOf(wear, flags);
    if (place == 1) w.bodySwap = (flags & DollDefine::kBodySwap) != 0;
    if (place == 6) w.backSwap = (flags & DollDefine::kBackSwap) != 0;
}

// Calling an empty std::function throws, so an unset lookup is treated as an empty place.
const ItemDefine* At(const std::function<const ItemDefine*(int)>& lookup, int place) {
    return lookup ? lookup(place) : nullptr;
}

// Pair 7 from a mount costume: the ride, then the robot over it.
void MountPair(const DollWear& wear, const DollDefine& doll, WornLook& w) {
    // With mountNeedsItem set, a mount costume shows only over a worn mount of the matching kind;
    // otherwise its flags suffice.
    const ItemDefine* rideItem = wear.mountNeedsItem ? At(wear.worn, 7) : nullptr;
    auto shows = [&](uint32_t kind) { return !wear.mountNeedsItem || (rideItem && rideItem->type == kind); };
    if ((doll.flag & DollDefine::kRide) && shows(kItemKindRide)) w.look.SetSlot(7, doll.ride, 0);
    if ((doll.flag & DollDefine::kRobot) && shows(kItemKindRobot)) w.look.SetSlot(7, doll.robot, 0);
}

}  // namespace

bool IsCostumeItem(const ItemDefine* item) { return item && item->type == kItemKindCostume; }

bool MountCostumeFits(const DollDefine& doll, uint32_t rideItemKind) {
    return (rideItemKind == kItemKindRide && (doll.flag & DollDefine::kRide)) ||
           (rideItemKind == kItemKindRobot && (doll.flag & DollDefine::kRobot));
}

const DollDefine* CostumeRecord(const DollWear& wear, const ItemDefine* item) {
    // For a costume item, outlook is the id of its doll record rather than a shape to draw.
    return IsCostumeItem(item) && wear.dolls ? wear.dolls(static_cast<int>(item->outlook)) : nullptr;
}

bool DressFullCostume(const DollWear& wear, WornLook& w) {
    const DollDefine* doll = CostumeRecord(wear, At(wear.costume, 1));
    if (!doll || !(doll->flag & DollDefine::kFullCostume)) return false;
    w.headMode = 2;
    // The look is started anew here, so pair 7 can only be filled afterwards: first the worn
    // mount, then a mount costume over it.
    w.look.Init(doll->body + CharLook::kShapeIdBase);
    if (const ItemDefine* mount = At(wear.worn, 7); mount && !IsCostumeItem(mount))
        w.look.SetSlot(7, static_cast<int32_t>(mount->outlook), static_cast<int32_t>(mount->shine));
    if (const DollDefine* mountDoll = CostumeRecord(wear, At(wear.costume, 7))) MountPair(wear, *mountDoll, w);
    return true;
}

void DressWornItems(const DollWear& wear, WornLook& w) {
    for (int place = 0; place < CharLook::kPairs; ++place) {
        const ItemDefine* item = At(wear.worn, place);
        if (!item || IsCostumeItem(item)) {
            // Without a head item to draw, an old head mode must not remain.
            if (place == 0) w.headMode = 0;
            continue;
        }
        w.look.SetSlot(place, static_cast<int32_t>(item->outlook), static_cast<int32_t>(item->shine));
        PlaceFlags(wear, place, item->flag, w);
    }
    if (const ItemDefine* weapon = At(wear.worn, 2);
        weapon && (weapon->type == kItemKindTwoHandA || weapon->type == kItemKindTwoHandB)) {
        // A two-handed weapon is moved to pair 3, replacing whatever the off hand put there, and
        // pair 2 is emptied.
        w.look.pairs[3] = w.look.pairs[2];
        w.look.pairs[2] = {};
    }
    // A costume in either hand clears both pairs, so no worn weapon shows beside it.
    if (IsCostumeItem(At(wear.costume, 2)) || IsCostumeItem(At(wear.costume, 3)))
        w.look.pairs[2] = w.look.pairs[3] = {};
}

void DressCostumes(const DollWear& wear, WornLook& w) {
    for (int n = 0; n < CharLook::kPairs; ++n) {
        const int place = kDollPlaceOrder[n];
        const DollDefine* doll = CostumeRecord(wear, At(wear.costume, place));
        if (!doll) continue;
        const uint32_t f = doll->flag;
        if (f & DollDefine::kHead) w.look.SetSlot(0, doll->head, 0);
        if (f & DollDefine::kBody) w.look.SetSlot(1, doll->body, 0);
        if ((f & DollDefine::kMainHand) && (f & DollDefine::kOffHand)) {
            // A record with both hand flags fills a single pair; the off hand is used only when
            // mainhand is 0.
            if (doll->mainhand != 0)
                w.look.SetSlot(2, doll->mainhand, 0);
            else if (doll->offhand != 0)
                w.look.SetSlot(3, doll->offhand, 0);
            ++n;  // the next place in the order is skipped
        } else if (f & DollDefine::kOffHand) {
            w.look.SetSlot(3, doll->offhand, 0);
        } else if ((f & DollDefine::kMainHand) && (place == 2 || place == 3)) {
            // A main hand shape goes to the place the costume is worn in, so the same record can
            // dress either hand.
            w.look.SetSlot(place, doll->mainhand, 0);
        }
        if (f & DollDefine::kHands) w.look.SetSlot(4, doll->hands, 0);
        if (f & DollDefine::kFeet) w.look.SetSlot(5, doll->feet, 0);
        if (f & DollDefine::kBack) w.look.SetSlot(6, doll->back, 0);
        MountPair(wear, *doll, w);
        PlaceFlags(wear, place, f, w);
    }
}
