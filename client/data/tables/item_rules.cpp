// Item-kind rules, stack limits and the item lookups.
#include "client/data/tables/item_rules.h"

#include <string>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "engine/charset/charset.h"

namespace ItemRule {

namespace {
// Decides by number ranges and small constant tables which slots an item kind may occupy, and
// derives stack limits, look indexes, display names and fuse rates for items. IsKindInGroup is the
// centre of the slot rules: it combines the bag range, the masks behind EquipFlagFits and
// FlagSlotFits, and the slots computed by KindLevelSlot. The functions keep no state of their own,
// so they can be called in any order, but FormatItemName needs the item table loaded and
// GetAttribNameId takes its texts from the message strings.
bool In(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Pairs a slot number with its flag bit. Several slots may share a bit, so the way from slot to
// mask is unique but the way back is not.
struct SlotMask {
    uint32_t slot, mask;
};
// Constant tables: nothing to build at run time, so the first use needs no guard.
constexpr SlotMask kEquipMasks[] = {{1, 0x1},   {2, 0x2},   {3, 0x4},    {4, 0x8},  {5, 0x10},
                                    {6, 0x20},  {7, 0x40},  {8, 0x80},   {9, 0x80}, {10, 0x100},
                                    {11, 0x4},  {12, 0x8},  {250, 0x8000}};
// The bits run from 0x1 to 0x40 and then jump to 0x100, so a flag of 0x80 alone matches no slot
// here.
constexpr SlotMask kFlagSlotMasks[] = {{242, 0x1},  {243, 0x2},  {244, 0x4},  {245, 0x8},
                                       {246, 0x10}, {247, 0x20}, {248, 0x40}, {249, 0x100}};
// Flag bit -> slot, searched in order.
constexpr SlotMask kFlagToEquip[] = {{1, 0x1},  {2, 0x2},  {3, 0x4},  {4, 0x8},   {5, 0x10},
                                     {6, 0x20}, {7, 0x40}, {8, 0x80}, {10, 0x100}, {250, 0x8000}};

// An unlisted slot gives mask 0, which makes the Fits tests below false whatever the flags are.
uint32_t MaskOf(const SlotMask* table, size_t n, uint32_t slot) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].slot == slot) return table[i].mask;
    return 0;
}

// The first row that shares a bit with the flags wins, so table order decides when several bits
// are set. A null slot asks only whether there is a match, and on false the output is not written.
bool FirstSlot(const SlotMask* table, size_t n, uint32_t flags, uint32_t* slot) {
    for (size_t i = 0; i < n; ++i)
        if (flags & table[i].mask) {
            if (slot) *slot = table[i].slot;
            return true;
        }
    return false;
}
}  // namespace

bool IsEquipSlot(uint32_t slot) { return In(slot, 1, 12) || slot == 250; }
bool IsBagSlot(uint32_t slot) { return In(slot, 20, 169); }
bool IsSlot170To229Or572To631(uint32_t slot) { return In(slot, 170, 229) || In(slot, 572, 631); }
bool IsSlot231To240(uint32_t slot) { return In(slot, 231, 240); }
bool IsFlagSlot(uint32_t slot) { return In(slot, 242, 249); }
bool IsFlagSlotB(uint32_t slot) { return IsFlagSlot(slot); }
bool IsSlot251To350(uint32_t slot) { return In(slot, 251, 350); }
bool IsSlot351To400(uint32_t slot) { return In(slot, 351, 400); }
bool IsSlot451(uint32_t slot) { return slot == 451; }
bool IsSlot452To551(uint32_t slot) { return In(slot, 452, 551); }
bool IsSlot552To561(uint32_t slot) { return In(slot, 552, 561); }
bool IsSlot562To571(uint32_t slot) { return In(slot, 562, 571); }
bool IsSlot633(uint32_t slot) { return slot == 633; }
bool IsSlot634To673(uint32_t slot) { return In(slot, 634, 673); }
// These nine slots are the ones KindLevelSlot produces: three kinds times three levels.
bool IsKindLevelSlot(uint32_t slot) { return In(slot, 674, 682); }
bool IsSlot691(uint32_t slot) { return slot == 691; }
bool IsSlot692To741(uint32_t slot) { return In(slot, 692, 741); }
bool IsEquipOrKind23Slot(uint32_t slot) { return IsEquipSlot(slot) || slot == 633 || In(slot, 634, 673); }

uint32_t EquipSlotMask(uint32_t slot) { return MaskOf(kEquipMasks, std::size(kEquipMasks), slot); }
uint32_t FlagSlotMask(uint32_t slot) { return MaskOf(kFlagSlotMasks, std::size(kFlagSlotMasks), slot); }
bool EquipFlagFits(uint32_t flags, uint32_t slot) { return (flags & EquipSlotMask(slot)) != 0; }
bool FlagSlotFits(uint32_t flags, uint32_t slot) { return (flags & FlagSlotMask(slot)) != 0; }
bool FlagToValueA(uint32_t flags, uint32_t* slot) {
    return FirstSlot(kFlagSlotMasks, std::size(kFlagSlotMasks), flags, slot);
}
// Bits shared by two equipment slots give the lower one: 0x4 gives 3 and not 11, and 0x80 gives 8
// and not 9. With 0x84 the result is 3, since its row comes first.
bool FlagToValueB(uint32_t flags, uint32_t* slot) {
    return FirstSlot(kFlagToEquip, std::size(kFlagToEquip), flags, slot);
}

bool KindLevelSlot(uint32_t kind, uint32_t level, uint32_t* slot) {
    // Only the low byte counts as the level, so 258 is treated as level 2.
    level &= 0xFF;
    if (kind < 75 || kind > 77 || level < 1 || level > 3) return false;
    // Each level takes three slots in a row, one for each kind. Kind 75 at level 1 gives 671 + 0 +
    // 3 = 674, and kind 77 at level 3 gives 671 + 2 + 9 = 682.
    if (slot) *slot = 671 + (kind - 75) + 3 * level;
    return true;
}

// The level is not known here, so all three are tried: kind 76 fits slots 675, 678 and 681.
bool KindLevelSlotFits(uint32_t kind, uint32_t slot) {
    for (uint32_t level = 1; level <= 3; ++level) {
        uint32_t s;
        if (KindLevelSlot(kind, level, &s) && s == slot) return true;
    }
    return false;
}

bool IsKindInGroup(uint32_t kind, uint32_t flags, uint32_t slot) {
    // Slot 0 and kind 1 belong only to each other. This test comes first, so the next line can
    // refuse kind 1 for every other slot.
    if (slot == 0) return kind == 1;
    if (kind > 82 || kind == 1) return false;
    const bool bag = IsBagSlot(slot);
    switch (kind) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
        case 14: case 15: case 16: case 17: case 20: case 21: case 22: case 24: case 25: case 26: case 27:
        case 47: case 63: case 68: case 69: case 70:
            // These kinds go in the bag or in an equipment slot whose bit is set in flags. With
            // flags 0x80 both slots 8 and 9 fit.
            return bag || EquipFlagFits(flags, slot);
        case 23: return bag || slot == 633 || In(slot, 634, 673) || In(slot, 552, 561);
        // Kinds 32 and 39 have slot ranges of their own and, unlike the other cases, are not
        // accepted in the bag.
        case 32: return IsSlot170To229Or572To631(slot);
        case 39: return IsSlot231To240(slot);
        // Here flags are read against the 242 to 249 table, so bit 0x1 means slot 242 and not
        // equipment slot 1.
        case 46: return IsSlot251To350(slot) || bag || FlagSlotFits(flags, slot);
        case 57: return bag || slot == 451;
        case 58: return bag || In(slot, 452, 551);
        case 59: return bag || In(slot, 562, 571);
        case 75: case 76: case 77: return bag || KindLevelSlotFits(kind, slot);
        case 81: return bag || In(slot, 692, 741) || slot == 691;
        default: return bag;
    }
}

// The slot rules do not depend on this call, since IsKindInGroup stores nothing. It runs each kind
// once, drops the answers and returns true.
bool InitKindTable() {
    for (uint32_t kind = 0; kind <= 82; ++kind) (void)IsKindInGroup(kind, 0, 1);
    return true;
}

}  // namespace ItemRule

int GetItemTypeStackLimit(int type) {
    // The cast turns a negative type into a very large number, so one test sends both ends of the
    // bad range to a limit of 1.
    uint32_t t = static_cast<uint32_t>(type);
    if (t > 82) return 1;
    switch (t) {
        case 0: case 27: case 67: return 1000;
        case 1: case 64: return 2000000000;
        case 55: return 10;
        case 40: case 44: case 56: case 65: case 66: return 200;
        default:
            if ((t >= 28 && t <= 38) || (t >= 47 && t <= 54) || (t >= 60 && t <= 62) || (t >= 72 && t <= 74) ||
                (t >= 78 && t <= 80))
                return 200;
            return 1;
    }
}

// Looks at a flag bit of the single item, which the limit by type above does not consider. A null
// item is not stackable.
bool IsStackableType26Or27(const ItemDefine* item) {
    return item && (item->type == 26 || item->type == 27) && (item->flag & 0x10000000u) != 0;
}

namespace datas {

int GetKindLookBase(uint32_t kind) {
    static constexpr int8_t kBase[83] = {
        -1, -1, 0,  3,  6,  9,  12, 13, 14, 15, 15, 16, 16, 17, 19, 18, 18, 20, -1, -1, -1, -1, -1, -1, 21, 22, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, 23, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 24, 25, 26, -1, -1, -1, -1, -1};
    // -1 marks a kind without a look, and some kinds share a base. Kinds 2 to 5 are spaced three
    // apart to leave room for the variants that GetLookIndex adds.
    return kind > 82 ? -1 : kBase[kind];
}

int GetLookIndex(uint32_t kind, int level, int variant) {
    int v = 0;
    if (kind >= 2 && kind <= 5) v = variant == 0x21 ? 1 : variant == 0x22 ? 2 : 0;
    int base = GetKindLookBase(kind);
    if (base < 0) return 0;
    // Each base owns 154 indexes and each index covers five levels, so a block lasts up to level
    // 770. Kind 3 with variant 0x22 at level 12 gives 1 + 154 * (3 + 2) + 2 = 773. Results for
    // real levels start at 1, which leaves 0 to mean no look.
    return 1 + 154 * (base + v) + (level - 1) / 5;
}

const char* GetAttribNameId(int kind) {
    static constexpr struct {
        int kind, text;
    } kLabels[] = {{1, 571},   {3, 572},   {5, 710},   {7, 586},   {8, 520},   {10, 521},  {11, 522},
                   {12, 523},  {13, 524},  {14, 525},  {15, 529},  {16, 594},  {17, 2169}, {18, 532},
                   {19, 533},  {20, 534},  {21, 535},  {22, 536},  {23, 537},  {24, 538},  {25, 539},
                   {26, 526},  {27, 527},  {40, 528},  {42, 2166}, {43, 2165}, {44, 2167}, {45, 2168},
                   {48, 2163}, {57, 2161}, {58, 2162}};
    // An unlisted kind gives an empty string rather than null.
    for (const auto& l : kLabels)
        if (l.kind == kind) return GetMsgString(l.text);
    return "";
}

bool FormatItemName(int id, char* out, size_t size, int count) {
    if (!out || size == 0) return false;
    // Emptied before the item is looked up, so every later failure leaves an empty string in the
    // caller's buffer.
    out[0] = 0;
    const ItemDefine* item = GetItemData(id);
    if (!item || item->type == 32 || item->type == 39) return false;
    // A record that code placed rather than the table reader may leave its texts null.
    const std::string prefix = item->prefix ? item->prefix : "", name = item->name ? item->name : "";
    std::string text;
    if (count == 0) {
        text = prefix + name;
    } else if (id == 1) {
        // For item 1 the count goes in front and the prefix is left out; languages 4 and 5 put a
        // space between count and name. Other items show the count behind the name, as in
        // "name(3)", and leave it off when it is 1.
        int lang = GetLanguageIndex();
        text = std::to_string(count) + (lang == 4 || lang == 5 ? " " : "") + name;
    } else {
        text = prefix + name;
        if (count != 1) text += "(" + std::to_string(count) + ")";
    }
    // One byte of the buffer is kept for the terminator, and the limit is capped so that a huge
    // size still fits an int.
    CopyCharsN(out, text.c_str(), static_cast<int>(size - 1 > 0x7FFFFFFF ? 0x7FFFFFFF : size - 1));
    return true;
}

int CalcFuseRate(int a, int b, int param1) {
    // 64-bit arithmetic so that extreme values cannot overflow before the clamp.
    int64_t t = static_cast<int64_t>(b) * 100 / 40 - static_cast<int64_t>(a) * 9 + 60;
    // The base rate is held to 0..80 before the bonus, so the bonus always counts from at most 80.
    // With a = 5 and b = 20 the base is 50 - 45 + 60 = 65, and a param1 of 10010 adds 10 for 75.
    t = t < 0 ? 0 : t > 80 ? 80 : t;
    t += param1 % 10000;
    return static_cast<int>(t > 100 ? 100 : t);
}

// Starts from the highest base of CalcFuseRate and uses the same last four digits of param1: 10015
// gives 95.
int CalcFuseRateFlat(int param1) { return param1 % 10000 + 80; }

}  // namespace datas
