// The Item table and the tables around it: investment items, the random bonus ranges (Adv),
// fixed bonus sets (CustomAdv), item sets (Itemset) and jewel effects (Jeweleffect).
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"
#include "client/data/tables/combat_fields.h"

// Defines the record layouts of six tables and declares the functions that load, read and look
// them up. Each field list is a macro that takes another macro: expanded with VR_FIELD_MEMBER it
// produces the struct members, and in the .cpp with VR_FIELD_DESC the descriptors that drive
// reading. A field added to a list therefore appears in both places at once. Members written
// directly in a struct are outside the descriptors and are filled by the after-read hooks. Load
// Item before Itemset, because loading sets writes into item records.
#define VR_ITEM_FIELDS(X, R)                         \
    VR_FIELD(X, R, UInt, icon)                       \
    VR_FIELD(X, R, UInt, outlook)                    \
    VR_FIELD(X, R, UInt, shine)                      \
    VR_FIELD_TEXT(X, R, Sheet, prefix, 0, 24)        \
    VR_FIELD_TEXT(X, R, Sheet, name, 1, 48)          \
    VR_FIELD(X, R, Flags, flag)                      \
    VR_FIELD(X, R, UInt, type)                       \
    VR_FIELD(X, R, Int, target)                      \
    VR_FIELD(X, R, Int, effect)                      \
    VR_FIELD(X, R, Int, effect_size)                 \
    VR_FIELD(X, R, Int, color)                       \
    VR_FIELD(X, R, Int, sex)                         \
    VR_FIELD(X, R, Int, enchant)                     \
    VR_FIELD(X, R, Int, level)                       \
    X(R, Int, skill, "skill%d", 5, 1, 0, 0)          \
    VR_FIELD(X, R, Int, skill_level)                 \
    VR_FIELD(X, R, Int, alignment)                   \
    VR_FIELD(X, R, Int, rank)                        \
    VR_FIELD(X, R, Int, HP)                          \
    VR_FIELD(X, R, Int, hp_def)                      \
    VR_FIELD(X, R, Int, MP)                          \
    VR_FIELD(X, R, Int, mp_def)                      \
    VR_FIELD(X, R, Int, SP)                          \
    VR_FIELD(X, R, Int, attack)                      \
    VR_FIELD(X, R, Int, attack_range)                \
    VR_FIELD(X, R, Int, defend)                      \
    VR_COMBAT_FIELDS(X, R, VR_STAT, VR_ELEMENT)      \
    VR_FIELD(X, R, Int, critical)                    \
    VR_FIELD(X, R, Int, move_speed)                  \
    VR_FIELD(X, R, Int, attack_speed)                \
    VR_FIELD(X, R, Int, attack_distance)             \
    VR_FIELD(X, R, Int, slayer)                      \
    VR_FIELD(X, R, Int, slayer_param)                \
    X(R, Int, break_, "break", 1, 0, 0, 0)           \
    VR_FIELD(X, R, Int, dur)                         \
    VR_FIELD(X, R, Int, add_skill)                   \
    VR_FIELD(X, R, Int, add_skill_level)             \
    VR_FIELD(X, R, Int, gather_speed)                \
    VR_FIELD(X, R, Int, magic)                       \
    VR_FIELD(X, R, Int, magic_prob)                  \
    VR_FIELD(X, R, Int, time)                        \
    VR_FIELD(X, R, Int, weight)                      \
    VR_FIELD(X, R, Int, max_weight)                  \
    VR_FIELD(X, R, Int, price)                       \
    VR_FIELD(X, R, Int, recycle)                     \
    VR_FIELD(X, R, Int, param1)                      \
    VR_FIELD(X, R, Int, param2)                      \
    X(R, Int, compose, "compose%d", 3, 1, 0, 0)      \
    VR_FIELD_TEXT(X, R, Sheet, description, 2, 1200) \
    VR_FIELD(X, R, Int, level_limit)                 \
    VR_FIELD(X, R, Flags, dbflag)                    \
    VR_FIELD(X, R, Int, bind_count)                  \
    VR_FIELD(X, R, Int, quality_color)               \
    VR_FIELD(X, R, Int, log_level)                   \
    VR_FIELD(X, R, Int, use_formula)                 \
    VR_FIELD(X, R, Int, make_speed)                  \
    VR_FIELD(X, R, Int, effect_num)                  \
    VR_FIELD_TEXT(X, R, Text, delete_time, 16, 0)

// An item's flag word always carries this bit after loading.
constexpr uint32_t kItemFlagLoaded = 0x80000000u;

// The values are not all as written in the table. After loading, attack holds the minimum and
// attack_range the maximum, both limited to the int32 range, and flag has kItemFlagLoaded added.
struct ItemDefine {
    // Expands to the member declarations, so the order of the list is also the order of the
    // members. The attribute "break" is a C++ keyword and therefore has the member name break_.
    VR_ITEM_FIELDS(VR_FIELD_MEMBER, ItemDefine)
    int32_t set_id;  // the item set that lists this item as a piece (written by the Itemset load)
};

// A list of two plain integers; no hook changes them after reading.
#define VR_INVESTITEM_FIELDS(X, R) \
    VR_FIELD(X, R, Int, exploit)   \
    VR_FIELD(X, R, Int, exp)
// Looked up by id through GetInvestItemData, which is separate from the item lookup.
struct InvestItemDefine {
    VR_INVESTITEM_FIELDS(VR_FIELD_MEMBER, InvestItemDefine)
};

// One Adv entry: (kind, from, to) for a range; (46, number of ids, 0) for the magic list.
struct AdvEntry {
    // The meaning of from depends on kind, so check kind first: {1, 10, 20} is the range 10 to 20,
    // while {46, 3, 0} says that three ids are stored in magic_ids.
    int32_t kind, from, to;
};
// One entry for each of the 33 bonus ranges plus the magic entry. A static_assert in the .cpp ties
// this number to the bonus list, so the two must change together.
constexpr int kAdvMaxEntries = 34;
// Ids after the tenth in the magic attribute are ignored.
constexpr int kAdvMaxMagicIds = 10;
// No bonus range uses this kind, so it alone tells the magic entry from a range.
constexpr int kAdvMagicKind = 46;
// Only these three values come through the field list; the ranges and the magic ids are read by
// the after-read hook. adv_type and level together decide the slot.
#define VR_ADV_FIELDS(X, R)       \
    VR_FIELD(X, R, Int, adv_type) \
    VR_FIELD(X, R, Int, level)    \
    VR_FIELD(X, R, Int, value)
// A record is filed by AdvSlot(adv_type, level), not by its own id. Types 0 to 26 and levels 1 to
// 170 have a slot.
struct AdvDefine {
    VR_ADV_FIELDS(VR_FIELD_MEMBER, AdvDefine)
    int32_t entry_count;
    // Only the first entry_count elements are filled, packed without gaps. Search by kind rather
    // than by a fixed index, since pairs of zeros are left out.
    AdvEntry entry[kAdvMaxEntries];
    int32_t magic_ids[kAdvMaxMagicIds];  // the ids of the magic entry, owned by the record
};

// The two numbered patterns stand for five attributes each, prop1 to prop5 and value1 to value5,
// held as arrays whose index 0 is number 1.
#define VR_CUSTOMADV_FIELDS(X, R)           \
    VR_FIELD(X, R, Int, adv_type)           \
    X(R, Int, prop, "prop%d", 5, 1, 0, 0)   \
    X(R, Int, value, "value%d", 5, 1, 0, 0)
// Found by record id, unlike AdvDefine, which is found by slot.
struct CustomAdvDefine {
    VR_CUSTOMADV_FIELDS(VR_FIELD_MEMBER, CustomAdvDefine)
};

// The fields head to back hold item ids, with 0 for no piece. The Itemset load follows them and
// sets set_id on each item it finds; it does not touch two to seven.
#define VR_ITEMSET_FIELDS(X, R)             \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 30) \
    VR_FIELD(X, R, Int, head)               \
    VR_FIELD(X, R, Int, body)               \
    VR_FIELD(X, R, Int, mainhand)           \
    VR_FIELD(X, R, Int, offhand)            \
    VR_FIELD(X, R, Int, hands)              \
    VR_FIELD(X, R, Int, feet)               \
    VR_FIELD(X, R, Int, back)               \
    VR_FIELD(X, R, Int, two)                \
    VR_FIELD(X, R, Int, three)              \
    VR_FIELD(X, R, Int, four)               \
    VR_FIELD(X, R, Int, five)               \
    VR_FIELD(X, R, Int, six)                \
    VR_FIELD(X, R, Int, seven)
// The link runs both ways: the set names its pieces, and a linked item's set_id leads back through
// GetItemsetData. An item listed by several sets points only to the one linked last.
struct ItemsetDefine {
    VR_ITEMSET_FIELDS(VR_FIELD_MEMBER, ItemsetDefine)
};

// The number sits inside the attribute name and starts at 2, so array index 0 is equipment2eff and
// index 6 is equipment8eff. The same shift applies to the eff2 and eff3 groups.
#define VR_JEWELEFFECT_FIELDS(X, R)                         \
    VR_FIELD(X, R, Int, weaponeff)                          \
    X(R, Int, equipmenteff, "equipment%deff", 7, 2, 0, 0)   \
    VR_FIELD(X, R, Int, shieldeff)                          \
    VR_FIELD(X, R, Int, weaponeff2)                         \
    X(R, Int, equipmenteff2, "equipment%deff2", 7, 2, 0, 0) \
    VR_FIELD(X, R, Int, shieldeff2)                         \
    VR_FIELD(X, R, Int, weaponeff3)                         \
    X(R, Int, equipmenteff3, "equipment%deff3", 7, 2, 0, 0) \
    VR_FIELD(X, R, Int, shieldeff3)                         \
    VR_FIELD(X, R, Int, levellow)                           \
    VR_FIELD(X, R, Int, levelup)
struct JeweleffectDefine {
    VR_JEWELEFFECT_FIELDS(VR_FIELD_MEMBER, JeweleffectDefine)
};

// Without extern, a const object at namespace scope would be private to each source file that
// includes this header.
extern const TableSpec kItemTable;
extern const TableSpec kInvestItemTable;
extern const TableSpec kAdvTable;
extern const TableSpec kCustomAdvTable;
extern const TableSpec kItemsetTable;
extern const TableSpec kJeweleffectTable;

bool LoadItemTable(const char* systemFile);
bool LoadInvestItemTable(const char* systemFile);
bool LoadAdvTable(const char* systemFile);
bool LoadCustomAdvTable(const char* systemFile);
// Call after LoadItemTable: pieces whose items are not yet loaded are skipped without a link.
bool LoadItemsetTable(const char* systemFile);
bool LoadJeweleffectTable(const char* systemFile);
// The Read functions handle a single record node and run the table's hooks; the Load functions
// above pass them on as callbacks.
bool ReadItemRecord(pugi::xml_node node, CTableFile& file);
bool ReadInvestItemRecord(pugi::xml_node node, CTableFile& file);
bool ReadAdvRecord(pugi::xml_node node, CTableFile& file);
bool ReadCustomAdvRecord(pugi::xml_node node, CTableFile& file);
bool ReadItemsetRecord(pugi::xml_node node, CTableFile& file);
bool ReadJeweleffectRecord(pugi::xml_node node, CTableFile& file);

// The Adv slot of a bonus type 0..26 and level 1..170; -1 outside.
int AdvSlot(int advType, int level);

namespace datas {
const ItemDefine* GetItemData(int id);
// Takes a slot from AdvSlot, not a record id. Level 7 of type 0, for example, is in slot 2.
const AdvDefine* GetAdvData(int slot);
const CustomAdvDefine* GetCustomAdvData(int id);
const ItemsetDefine* GetItemsetData(int id);
const JeweleffectDefine* GetJeweleffectData(int id);
const InvestItemDefine* GetInvestItemData(int id);  // null when absent
ItemDefine* const* GetItemArray();
size_t GetInvestItemCount();
}  // namespace datas
