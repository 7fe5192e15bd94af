// How a character slot's figure is dressed: a pure function from the slot record and the item
// and paper-doll lookups to the figure's look and flags, then applied to the figure.
#pragma once
#include <cstdint>
#include <functional>

#include "client/app/net/login_messages.h"
#include "client/world/chars/char_object.h"

struct ItemDefine;
struct DollDefine;

using DressItemLookup = std::function<const ItemDefine*(uint32_t id)>;
using DressDollLookup = std::function<const DollDefine*(int id)>;

struct FigureDress {
    // 0: dressed from the items; a changed form switches the figure's OBJECT instead.
    int32_t changeThing = 0;
    bool dollLayers = false;
    CharLook look;
    CharLookPair extraPair;
    int headMode = 0;
    bool bodyFlag = false;
    bool backFlag = false;
    bool fullCostume = false;
    // The rebuild mask (-1 every layer, 102 a full costume); 0: no rebuild.
    int rebuildMask = 0;
    bool setLook = false;
    bool operator==(const FigureDress&) const = default;
};

FigureDress DressFigure(const CharSlotRecord& record, const DressItemLookup& items, const DressDollLookup& dolls);
// The data tables' lookups (null while their tables are not loaded).
FigureDress DressFigure(const CharSlotRecord& record);

class CSprite;
// Applies the dress to a figure (its look part when it is a character object).
void ApplyFigureDress(CSprite* figure, const FigureDress& dress);
