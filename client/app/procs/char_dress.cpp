// The dressing of a slot figure from its worn items and their paper-doll records.
#include "client/app/procs/char_dress.h"

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/paper_doll.h"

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
    // A slot figure wears its costumes in its equipment places; a special character's body is
    // its own (pair 1 is 129 and place 1 is not looked at).
    const bool special = (flags & kCharSlotFlagSpecial) != 0;
    auto itemAt = [&](int p) -> const ItemDefine* {
        const uint32_t id = record.equipment[p];
        return id != 0 && items ? items(id) : nullptr;
    };
    auto dressedAt = [&](int p) { return special && p == 1 ? nullptr : itemAt(p); };
    WornLook w;

    // A full costume: one body picture, and the ride or robot as the extra pair.
    if (DressFullCostume(DollWear{itemAt, itemAt, dolls}, w)) {
        d.fullCostume = true;
        d.headMode = w.headMode;
        d.extraPair = w.look.pairs[7];
        w.look.pairs[7] = {};
        d.look = w.look;
        d.setLook = true;
        d.rebuildMask = CCharObject::kRebuildCostume;
        return d;
    }

    const DollWear wear{dressedAt, dressedAt, dolls};
    DressWornItems(wear, w);
    if (special) w.look.SetSlot(1, 129, 0);
    DressCostumes(wear, w);
    if (w.look.SetSlot1Default()) w.bodySwap = true;
    w.look.ToShapeIds();
    d.look = w.look;
    d.headMode = w.headMode;
    d.bodyFlag = w.bodySwap;
    d.backFlag = w.backSwap;
    d.extraPair = w.look.pairs[7];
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
