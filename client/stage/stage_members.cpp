// Small members of the stage proc that windows and scripts ask: the stall licence's level and the
// sale tax it gives, the furniture state values and the shape ids by kind, each one table.
#include <array>
#include <utility>

#include "client/stage/stage_proc.h"
#include "client/world/items/item.h"

namespace {

// The bag slot of the stall licence.
constexpr int kLicenceSlot = 241;
// The licences with a level of their own; any other item counts from item 2725 in threes.
constexpr std::pair<int32_t, int> kLicenceLevels[] = {{511, 1}, {512, 2}, {513, 3}, {15718, 4}, {15719, 5}, {15720, 6}};
constexpr uint32_t kLicenceBase = 2725;
// The sale tax in per cent by licence level 1 to 6.
constexpr std::array<int, 7> kSaleTax = {0, 5, 15, 25, 30, 35, 45};
// The furniture state value by kind 0 to 6.
constexpr std::array<int, 7> kFurnitureStateValues = {35, 60, 100, 120, 140, 160, 180};
// The shape ids of kinds 2 to 6; every other kind has the first.
constexpr int kFirstKindShape = 11595;
constexpr int kFirstShapedKind = 2, kLastShapedKind = 6;

}  // namespace

int CStageProc::GetStallLicenceLevel() {
    const CItem* licence = ownItems.GetAt(kLicenceSlot);
    if (!licence) return 0;
    const int32_t id = licence->header.itemId;
    for (const auto& [item, level] : kLicenceLevels)
        if (id == item) return level;
    // Unsigned, as the licences count: an id below the base wraps around.
    return int((uint32_t(id) - kLicenceBase) / 3 + 1);
}

int CStageProc::GetSaleTaxPercent() {
    const int level = GetStallLicenceLevel();
    return level >= 1 && level < int(kSaleTax.size()) ? kSaleTax[size_t(level)] : 0;
}

int CStageProc::FurnitureStateValue(int kind) {
    return kind >= 0 && kind < int(kFurnitureStateValues.size()) ? kFurnitureStateValues[size_t(kind)] : 0;
}

int CStageProc::ShapeIdByKind(int kind) {
    return kind >= kFirstShapedKind && kind <= kLastShapedKind ? kFirstKindShape + kind - 1 : kFirstKindShape;
}
