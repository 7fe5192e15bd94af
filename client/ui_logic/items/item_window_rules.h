// Item rules of the window code: an item record's attribute lines by attribute code, the
// collection group and kind group of an item record, the collection book's cells and scores, the equipment slot an item goes to, and
// whether a shop sells a type.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct ItemDefine;
struct MakeDefine;
struct ShopDefine;

// The line of one attribute code of the record (its name text and format text from the code
// table): false for a code not in the table and for a value of 0. Code 8 is the attack pair
// (attack - range, attack + range): its average with `average`, else the pair through text 4505
// when it differs.
bool FormatItemStatLine(char* buffer, size_t size, const ItemDefine& item, int code, bool average);
// The collection group (0 to 4) of an item record's type; 0 for a null record.
int ItemTypeToCltnGroup(const ItemDefine* item);
// The collection book's cell: the five slot values of key `id` in row (type 0..7) and column
// (page 0..3); none without the book, the entry, or for a row or column outside it.
std::optional<std::array<int32_t, 5>> GetCltnCell(int row, int column, int id);
// The collection score of a category: types 0..7 their own, any other index the total (entry 8).
int32_t GetCltnCategoryIndex(int index);
// 0 unless the record has flag 0x80; then 2 for types 68 to 70, 0 for type 81, else 1.
int ItemKindGroup(const ItemDefine* item);
// The own equipment slot an item record goes to (0: none); the equipment pets of types 75 to 77
// take their slot from the character's pet equipment (petSlot, 0 when unknown).
uint32_t GetEquipSlotForItem(const ItemDefine* item, uint32_t petSlot = 0);
// Whether any goods item of the shop has the item type.
bool ShopHasItemType(const ShopDefine* shop, uint32_t type);
// The quality of an own item: the record's quality of the item in the own bag slot (above 0);
// 0 for an empty slot, without a proc, and for the pending furniture records (negative slots),
// which the house editor keeps.
int GetItemQualityColour(int slot);
// Whether the own character has every life skill a recipe names: each non-zero skill of the five
// at the level in the same position or above, and active. A recipe naming none passes; a null
// recipe, or a named skill without an own character, does not.
bool HasAllLifeSkills(const MakeDefine* recipe);
