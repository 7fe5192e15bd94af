// The dressing of a slot figure from its worn items and their paper-doll records.
#include "client/app/procs/char_dress.h"

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"

namespace {

constexpr uint32_t kDollCostume = 0x2000;
constexpr uint32_t kDollHead = 1, kDollBody = 2, kDollMainHand = 4, kDollOffHand = 8, kDollHands = 0x10,
                   kDollFeet = 0x20, kDollBack = 0x40, kDollRide = 0x80, kDollRobot = 0x100;
constexpr uint32_t kHeadFull = 0x400, kHeadHalf = 0x200, kBodyFlag = 0x800, kBackFlag = 0x1000;
constexpr int kDollOrder[8] = {2, 3, 4, 5, 6, 7, 0, 1};

int HeadModeOf(uint32_t flag) { return flag & kHeadFull ? 2 : flag & kHeadHalf ? 1 : 0; }

}  // namespace

FigureDress DressFigure(const CharSlotRecord& record, const DressItemLookup& items, const DressDollLookup& dolls) {
    FigureDress d;
    const uint32_t flags = record.flags;
    if (flags & kCharSlotFlagDefaultOutfit) {
        d.dollLayers = true;
        d.look = GetDefaultLookA();
        d.setLook = true;
        d.rebuildMask = -1;
        return d;
    }
    if (record.formObjectId != 0) {
        d.changeThing = static_cast<int32_t>(record.formObjectId);
        return d;
    }
    d.dollLayers = true;
    auto itemAt = [&](int p) -> const ItemDefine* {
        const uint32_t id = record.equipment[p];
        return id != 0 && items ? items(id) : nullptr;
    };
    auto isDoll = [](const ItemDefine* item) { return item && item->type == kItemKindPaperDoll; };
    auto dollOf = [&](const ItemDefine* item) -> const DollDefine* {
        return isDoll(item) && dolls ? dolls(static_cast<int>(item->outlook)) : nullptr;
    };

    // A full costume: one body picture and the ride or robot as the extra pair.
    if (const DollDefine* costume = dollOf(itemAt(1)); costume && (costume->flag & kDollCostume)) {
        d.fullCostume = true;
        d.headMode = 2;
        d.look.Init(costume->body + CharLook::kShapeIdBase);
        const ItemDefine* item7 = itemAt(7);
        if (isDoll(item7)) {
            if (const DollDefine* doll7 = dollOf(item7)) {
                if (doll7->flag & kDollRide) d.extraPair = {doll7->ride, 0};
                if (doll7->flag & kDollRobot) d.extraPair = {doll7->robot, 0};
            }
        } else if (item7) {
            d.extraPair = {static_cast<int32_t>(item7->outlook), static_cast<int32_t>(item7->shine)};
        }
        d.setLook = true;
        d.rebuildMask = CCharObject::kRebuildCostume;
        return d;
    }

    const bool special = (flags & kCharSlotFlagSpecial) != 0;
    CharLook& look = d.look;
    for (int p = 0; p < CharLook::kPairs; ++p) {
        if (special && p == 1) {
            look.SetSlot(1, 129, 0);
            continue;
        }
        const ItemDefine* item = itemAt(p);
        if (item && !isDoll(item)) {
            look.SetSlot(p, static_cast<int32_t>(item->outlook), static_cast<int32_t>(item->shine));
            if (p == 0) d.headMode = HeadModeOf(item->flag);
            if (p == 1) d.bodyFlag = (item->flag & kBodyFlag) != 0;
            if (p == 6) d.backFlag = (item->flag & kBackFlag) != 0;
        } else {
            look.SetSlot(p, 0, 0);
            if (p == 0) d.headMode = 0;
        }
    }
    const ItemDefine* item2 = itemAt(2);
    if (item2 && (item2->type == kItemKindTwoHandA || item2->type == kItemKindTwoHandB)) {
        look.pairs[3] = look.pairs[2];
        look.pairs[2] = {};
    }
    if (isDoll(item2)) look.pairs[2] = look.pairs[3] = {};
    if (isDoll(itemAt(3))) look.pairs[2] = look.pairs[3] = {};

    for (int n = 0; n < CharLook::kPairs; ++n) {
        const int p = kDollOrder[n];
        if (special && p == 1) continue;
        const DollDefine* doll = dollOf(itemAt(p));
        if (!doll) continue;
        const uint32_t f = doll->flag;
        if (f & kDollHead) look.SetSlot(0, doll->head, 0);
        if (f & kDollBody) look.SetSlot(1, doll->body, 0);
        if ((f & kDollMainHand) && (f & kDollOffHand)) {
            if (doll->mainhand != 0)
                look.SetSlot(2, doll->mainhand, 0);
            else if (doll->offhand != 0)
                look.SetSlot(3, doll->offhand, 0);
            ++n;  // the next place in the order is skipped
        } else if (f & kDollOffHand) {
            look.SetSlot(3, doll->offhand, 0);
        } else if (f & kDollMainHand) {
            if (p == 2) look.SetSlot(2, doll->mainhand, 0);
            if (p == 3) look.SetSlot(3, doll->mainhand, 0);
        }
        if (f & kDollHands) look.SetSlot(4, doll->hands, 0);
        if (f & kDollFeet) look.SetSlot(5, doll->feet, 0);
        if (f & kDollBack) look.SetSlot(6, doll->back, 0);
        if (f & kDollRide) look.SetSlot(7, doll->ride, 0);
        if (f & kDollRobot) look.SetSlot(7, doll->robot, 0);
        if (p == 0) d.headMode = HeadModeOf(f);
        if (p == 1) d.bodyFlag = (f & kBodyFlag) != 0;
        if (p == 6) d.backFlag = (f & kBackFlag) != 0;
    }
    if (look.SetSlot1Default()) d.bodyFlag = true;
    look.ToShapeIds();
    d.extraPair = look.pairs[7];
    d.setLook = true;
    d.rebuildMask = CCharObject::kRebuildAll;
    return d;
}

FigureDress DressFigure(const CharSlotRecord& record) {
    return DressFigure(
        record, [](uint32_t id) { return datas::GetItemData(static_cast<int>(id)); },
        [](int id) { return datas::GetDollData(id); });
}

void ApplyFigureDress(CSprite* figure, const FigureDress& dress) {
    if (!figure) return;
    if (dress.changeThing != 0) {
        if (auto* c = dynamic_cast<CCharObject*>(figure)) c->EnableDollLayers(false);
        figure->ChangeThing(dress.changeThing, false);
        return;
    }
    auto* c = dynamic_cast<CCharObject*>(figure);
    if (!c) return;
    c->EnableDollLayers(dress.dollLayers);
    c->costume = dress.fullCostume;
    c->headCovering = dress.headMode;
    c->layer3Swap = dress.bodyFlag;
    c->layer5Swap = dress.backFlag;
    if (dress.setLook) c->SetLook(dress.look);
    // The extra pair is the ride.
    c->rideId = static_cast<uint16_t>(dress.extraPair.value);
    c->rideValue = static_cast<uint16_t>(dress.extraPair.extra);
    if (dress.rebuildMask != 0) c->RebuildLook(dress.rebuildMask);
}
