// Item rules of the window code.
#include "client/ui_logic/items/item_window_rules.h"

#include <iterator>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/text/text_formatters.h"
#include "client/world/chars/player_object.h"

namespace {

// Turns item, shop and recipe records into the answers the windows need, mostly by looking up type
// numbers, flags and tables. A stat line goes from its attribute code through a table row to a
// field, a name text and a format text; the attack line is built apart because it combines two
// fields. The other functions accept a null record and answer 0 or false for it. Two of them also
// depend on the own character's items or skills, which they reach through the current stage proc.
constexpr int kStatFormat = 4509, kSpeedFormat = 4504, kAttackPairFormat = 4505;
constexpr int kAttackCode = 8, kAttackName = 520;

// The attribute codes: the record's field, its name text and its format text, and how the value
// is read (SP in thousandths, the gathering and making speeds as reductions).
enum class Read : uint8_t { Plain, Thousandths, Negated };
// A row points at a member of the record, so a new attribute of the same field type needs only a
// new row. The rows are searched from the top and the first matching code wins, so a code must
// stand here once.
constexpr struct StatRow {
    int code;
    int32_t ItemDefine::*field;
    int nameText, formatText;
    Read read;
} kStatRows[] = {
    {1, &ItemDefine::HP, 571, kStatFormat, Read::Plain},
    {3, &ItemDefine::MP, 572, kStatFormat, Read::Plain},
    {5, &ItemDefine::SP, 2042, kStatFormat, Read::Thousandths},
    {7, &ItemDefine::max_weight, 586, kStatFormat, Read::Plain},
    {10, &ItemDefine::defend, 521, kStatFormat, Read::Plain},
    {11, &ItemDefine::magic_attack, 522, kStatFormat, Read::Plain},
    {12, &ItemDefine::magic_defend, 523, kStatFormat, Read::Plain},
    {13, &ItemDefine::hit, 524, kStatFormat, Read::Plain},
    {14, &ItemDefine::dodge, 525, kStatFormat, Read::Plain},
    {15, &ItemDefine::move_speed, 529, kSpeedFormat, Read::Plain},
    {16, &ItemDefine::attack_speed, 594, kStatFormat, Read::Plain},
    {18, &ItemDefine::lightning_attack, 532, kStatFormat, Read::Plain},
    {19, &ItemDefine::fire_attack, 533, kStatFormat, Read::Plain},
    {20, &ItemDefine::ice_attack, 534, kStatFormat, Read::Plain},
    {21, &ItemDefine::acid_attack, 535, kStatFormat, Read::Plain},
    {22, &ItemDefine::lightning_resist, 536, kStatFormat, Read::Plain},
    {23, &ItemDefine::fire_resist, 537, kStatFormat, Read::Plain},
    {24, &ItemDefine::ice_resist, 538, kStatFormat, Read::Plain},
    {25, &ItemDefine::acid_resist, 539, kStatFormat, Read::Plain},
    {26, &ItemDefine::con_resist, 526, kStatFormat, Read::Plain},
    {27, &ItemDefine::spr_resist, 527, kStatFormat, Read::Plain},
    {40, &ItemDefine::critical, 528, kStatFormat, Read::Plain},
    {43, &ItemDefine::dur, 2165, kStatFormat, Read::Plain},
    {57, &ItemDefine::gather_speed, 700, kSpeedFormat, Read::Negated},
    {58, &ItemDefine::make_speed, 975, kSpeedFormat, Read::Negated},
};

// The value is widened to 64 bits before the sign is turned, since the lowest 32-bit number has no
// positive counterpart. Division drops the fraction: an SP of 2999 reads as 2, and 999 as 0. A
// gathering speed of -15 reads as 15.
int ValueOf(const StatRow& row, const ItemDefine& item) {
    const int64_t value = item.*row.field;
    switch (row.read) {
        case Read::Thousandths: return int(value / 1000);
        case Read::Negated: return int(-value);
        default: return int(value);
    }
}

constexpr uint32_t kKindGroupFlag = 0x80;
constexpr uint32_t kDollType = 46, kRideType = 81, kPetType = 23;
constexpr uint32_t kRideSlot = 691, kPetSlot = 633;

}  // namespace

bool FormatItemStatLine(char* buffer, size_t size, const ItemDefine& item, int code, bool average) {
    if (code == kAttackCode) {
        // Both ends are computed in 64 bits so that a large attack plus its range cannot overflow.
        // Attack 50 with range 8 gives 42 and 58.
        const int64_t low = int64_t(item.attack) - item.attack_range, high = int64_t(item.attack) + item.attack_range;
        const char* name = GetMsgString(kAttackName);
        // The two ends lie evenly around the attack, so their average is the attack itself; a
        // range of 0 takes this path too.
        if (average || low == high) return FormatStatValue(buffer, size, name, int((low + high) / 2), kStatFormat);
        FormatMsgString(buffer, size, kAttackPairFormat, name, low, high);
        return true;
    }
    for (const StatRow& row : kStatRows)
        if (row.code == code) return FormatStatValue(buffer, size, GetMsgString(row.nameText), ValueOf(row, item), row.formatText);
    return false;
}

int ItemTypeToCltnGroup(const ItemDefine* item) {
    if (!item) return 0;
    const uint32_t type = item->type;
    if ((type >= 9 && type <= 16) || type == 63) return 1;
    if (type == 17) return 3;
    if (type >= 20 && type <= 22) return 4;
    if (type == 26) return 2;
    return 0;
}

std::optional<std::array<int32_t, 5>> GetCltnCell(int row, int column, int id) {
    std::array<int32_t, 5> slots{};
    // Id 65535 is still looked up, 65536 is refused before the lookup.
    if (row < 0 || row > 7 || column < 0 || column > 3 || id < 0 || id > 0xFFFF) return std::nullopt;
    if (!UiCollectionCell(row, column, id, &slots)) return std::nullopt;
    return slots;
}

int32_t GetCltnCategoryIndex(int index) { return UiCollectionScore(index >= 0 && index <= 7 ? index : 8); }

int ItemKindGroup(const ItemDefine* item) {
    if (!item || !(item->flag & kKindGroupFlag)) return 0;
    if (item->type >= 68 && item->type <= 70) return 2;
    return item->type == kRideType ? 0 : 1;
}

// The order of the tests decides. A doll takes its slot from value A or gets none, and a ride
// ignores its flags. A type 23 pet whose flag yields a value B takes that slot, and falls back to
// the fixed pet slot only when the flag yields none.
uint32_t GetEquipSlotForItem(const ItemDefine* item, uint32_t petSlot) {
    if (!item) return 0;
    uint32_t slot = 0;
    if (item->type == kDollType) return ItemRule::FlagToValueA(item->flag, &slot) ? slot : 0;
    if (item->type == kRideType) return kRideSlot;
    if (ItemRule::FlagToValueB(item->flag, &slot)) return slot;
    if (item->type == kPetType) return kPetSlot;
    if (item->type >= 75 && item->type <= 77) return petSlot;
    return 0;
}

bool ShopHasItemType(const ShopDefine* shop, uint32_t type) {
    if (!shop) return false;
    for (int32_t id : shop->items) {
        // Goods ids without an item record are passed over, so they cannot match or end the
        // search.
        const ItemDefine* item = datas::GetItemData(id);
        if (item && item->type == type) return true;
    }
    return false;
}

int GetItemQualityColour(int slot) {
    const CItem* item = CurrentStageProc && slot > 0 ? CurrentStageProc->ownItems.GetAt(slot) : nullptr;
    return item && item->define ? item->define->quality_color : 0;
}

bool HasAllLifeSkills(const MakeDefine* recipe) {
    if (!recipe) return false;
    // Stays null when the own character is not a player object, and then the first skill the
    // recipe names fails the test below.
    const auto* own = CurrentStageProc ? dynamic_cast<const CPlayerObject*>(CurrentStageProc->OwnCharacter()) : nullptr;
    for (size_t k = 0; k < std::size(recipe->skill); ++k)
        if (recipe->skill[k] != 0 && !(own && own->HasLifeSkillLevel(recipe->skill[k], recipe->level[k]))) return false;
    return true;
}
