// Fixed rules over item kinds: which kind and flag word may occupy which item slot, the slot
// ranges, flag bit <-> slot tables, the item-type stack limits, and the item lookups that
// combine the Item table with fixed rules (look index, attribute labels, display names, fusion
// rates).
#pragma once
#include <cstddef>
#include <cstdint>

struct ItemDefine;

namespace ItemRule {
bool IsKindInGroup(uint32_t kind, uint32_t flags, uint32_t slot);
bool InitKindTable();

bool IsEquipSlot(uint32_t slot);
bool IsBagSlot(uint32_t slot);
bool IsSlot170To229Or572To631(uint32_t slot);
bool IsSlot231To240(uint32_t slot);
bool IsFlagSlot(uint32_t slot);
bool IsFlagSlotB(uint32_t slot);
bool IsSlot251To350(uint32_t slot);
bool IsSlot351To400(uint32_t slot);
bool IsSlot451(uint32_t slot);
bool IsSlot452To551(uint32_t slot);
bool IsSlot552To561(uint32_t slot);
bool IsSlot562To571(uint32_t slot);
bool IsSlot633(uint32_t slot);
bool IsSlot634To673(uint32_t slot);
bool IsKindLevelSlot(uint32_t slot);
bool IsSlot691(uint32_t slot);
bool IsSlot692To741(uint32_t slot);
bool IsEquipOrKind23Slot(uint32_t slot);

// Mask of a slot (0 when the slot has none).
uint32_t EquipSlotMask(uint32_t slot);
uint32_t FlagSlotMask(uint32_t slot);
bool EquipFlagFits(uint32_t flags, uint32_t slot);
bool FlagSlotFits(uint32_t flags, uint32_t slot);
// True and the first slot whose bit the flag word holds; out untouched otherwise.
bool FlagToValueA(uint32_t flags, uint32_t* slot);
bool FlagToValueB(uint32_t flags, uint32_t* slot);
// Kinds 75..77 with level 1..3 (its low 8 bits).
bool KindLevelSlot(uint32_t kind, uint32_t level, uint32_t* slot);
bool KindLevelSlotFits(uint32_t kind, uint32_t slot);
}  // namespace ItemRule

// The largest stack of an item type (types 0..82; 1 for any other, compared unsigned).
int GetItemTypeStackLimit(int type);
// A record of type 26 or 27 whose flag word has the stackable bit 0x10000000.
bool IsStackableType26Or27(const ItemDefine* item);

namespace datas {
int GetKindLookBase(uint32_t kind);
int GetLookIndex(uint32_t kind, int level, int variant);
// The label text of an attribute kind ("" for kinds without one).
const char* GetAttribNameId(int kind);
// The item's display name for a count into out (size bytes, cut by whole characters, always
// terminated); false and "" when the item is missing or of type 32 or 39.
bool FormatItemName(int id, char* out, size_t size, int count);
int CalcFuseRate(int a, int b, int param1);
int CalcFuseRateFlat(int param1);
}  // namespace datas
