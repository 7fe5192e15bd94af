// The Item table and the tables around it: investment items, the random bonus ranges (Adv),
// fixed bonus sets (CustomAdv), item sets (Itemset) and jewel effects (Jeweleffect).
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_ITEM_FIELDS(X, R)                                  \
    X(R, UInt, icon, "icon", 1, 0, 0, 0)                      \
    X(R, UInt, outlook, "outlook", 1, 0, 0, 0)                \
    X(R, UInt, shine, "shine", 1, 0, 0, 0)                    \
    X(R, Sheet, prefix, "prefix", 1, 0, 0, 24)                \
    X(R, Sheet, name, "name", 1, 0, 1, 48)                    \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)                     \
    X(R, UInt, type, "type", 1, 0, 0, 0)                      \
    X(R, Int, target, "target", 1, 0, 0, 0)                   \
    X(R, Int, effect, "effect", 1, 0, 0, 0)                   \
    X(R, Int, effect_size, "effect_size", 1, 0, 0, 0)         \
    X(R, Int, color, "color", 1, 0, 0, 0)                     \
    X(R, Int, sex, "sex", 1, 0, 0, 0)                         \
    X(R, Int, enchant, "enchant", 1, 0, 0, 0)                 \
    X(R, Int, level, "level", 1, 0, 0, 0)                     \
    X(R, Int, skill, "skill%d", 5, 1, 0, 0)                   \
    X(R, Int, skill_level, "skill_level", 1, 0, 0, 0)         \
    X(R, Int, alignment, "alignment", 1, 0, 0, 0)             \
    X(R, Int, rank, "rank", 1, 0, 0, 0)                       \
    X(R, Int, HP, "HP", 1, 0, 0, 0)                           \
    X(R, Int, hp_def, "hp_def", 1, 0, 0, 0)                   \
    X(R, Int, MP, "MP", 1, 0, 0, 0)                           \
    X(R, Int, mp_def, "mp_def", 1, 0, 0, 0)                   \
    X(R, Int, SP, "SP", 1, 0, 0, 0)                           \
    X(R, Int, attack, "attack", 1, 0, 0, 0)                   \
    X(R, Int, attack_range, "attack_range", 1, 0, 0, 0)       \
    X(R, Int, defend, "defend", 1, 0, 0, 0)                   \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)       \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0)       \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                         \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)                     \
    X(R, Int, lightning_attack, "lightning_attack", 1, 0, 0, 0) \
    X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0) \
    X(R, Int, lightning_prob, "lightning_prob", 1, 0, 0, 0)   \
    X(R, Int, fire_attack, "fire_attack", 1, 0, 0, 0)         \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0)         \
    X(R, Int, fire_prob, "fire_prob", 1, 0, 0, 0)             \
    X(R, Int, ice_attack, "ice_attack", 1, 0, 0, 0)           \
    X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)           \
    X(R, Int, ice_prob, "ice_prob", 1, 0, 0, 0)               \
    X(R, Int, acid_attack, "acid_attack", 1, 0, 0, 0)         \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0)         \
    X(R, Int, acid_prob, "acid_prob", 1, 0, 0, 0)             \
    X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)           \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0)           \
    X(R, Int, critical, "critical", 1, 0, 0, 0)               \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0)           \
    X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)       \
    X(R, Int, attack_distance, "attack_distance", 1, 0, 0, 0) \
    X(R, Int, slayer, "slayer", 1, 0, 0, 0)                   \
    X(R, Int, slayer_param, "slayer_param", 1, 0, 0, 0)       \
    X(R, Int, break_, "break", 1, 0, 0, 0)                    \
    X(R, Int, dur, "dur", 1, 0, 0, 0)                         \
    X(R, Int, add_skill, "add_skill", 1, 0, 0, 0)             \
    X(R, Int, add_skill_level, "add_skill_level", 1, 0, 0, 0) \
    X(R, Int, gather_speed, "gather_speed", 1, 0, 0, 0)       \
    X(R, Int, magic, "magic", 1, 0, 0, 0)                     \
    X(R, Int, magic_prob, "magic_prob", 1, 0, 0, 0)           \
    X(R, Int, time, "time", 1, 0, 0, 0)                       \
    X(R, Int, weight, "weight", 1, 0, 0, 0)                   \
    X(R, Int, max_weight, "max_weight", 1, 0, 0, 0)           \
    X(R, Int, price, "price", 1, 0, 0, 0)                     \
    X(R, Int, recycle, "recycle", 1, 0, 0, 0)                 \
    X(R, Int, param1, "param1", 1, 0, 0, 0)                   \
    X(R, Int, param2, "param2", 1, 0, 0, 0)                   \
    X(R, Int, compose, "compose%d", 3, 1, 0, 0)               \
    X(R, Sheet, description, "description", 1, 0, 2, 1200)   \
    X(R, Int, level_limit, "level_limit", 1, 0, 0, 0)         \
    X(R, Flags, dbflag, "dbflag", 1, 0, 0, 0)                 \
    X(R, Int, bind_count, "bind_count", 1, 0, 0, 0)           \
    X(R, Int, quality_color, "quality_color", 1, 0, 0, 0)     \
    X(R, Int, log_level, "log_level", 1, 0, 0, 0)             \
    X(R, Int, use_formula, "use_formula", 1, 0, 0, 0)         \
    X(R, Int, make_speed, "make_speed", 1, 0, 0, 0)           \
    X(R, Int, effect_num, "effect_num", 1, 0, 0, 0)           \
    X(R, Text, delete_time, "delete_time", 1, 0, 16, 0)

// An item's flag word always carries this bit after loading.
constexpr uint32_t kItemFlagLoaded = 0x80000000u;

struct ItemDefine {
    VR_ITEM_FIELDS(VR_FIELD_MEMBER, ItemDefine)
    int32_t set_id;  // the item set that lists this item as a piece (written by the Itemset load)
};

#define VR_INVESTITEM_FIELDS(X, R)            \
    X(R, Int, exploit, "exploit", 1, 0, 0, 0) \
    X(R, Int, exp, "exp", 1, 0, 0, 0)
struct InvestItemDefine {
    VR_INVESTITEM_FIELDS(VR_FIELD_MEMBER, InvestItemDefine)
};

// One Adv entry: (kind, from, to) for a range; (46, number of ids, 0) for the magic list.
struct AdvEntry {
    int32_t kind, from, to;
};
constexpr int kAdvMaxEntries = 34;
constexpr int kAdvMaxMagicIds = 10;
constexpr int kAdvMagicKind = 46;
#define VR_ADV_FIELDS(X, R)                     \
    X(R, Int, adv_type, "adv_type", 1, 0, 0, 0) \
    X(R, Int, level, "level", 1, 0, 0, 0)       \
    X(R, Int, value, "value", 1, 0, 0, 0)
struct AdvDefine {
    VR_ADV_FIELDS(VR_FIELD_MEMBER, AdvDefine)
    int32_t entry_count;
    AdvEntry entry[kAdvMaxEntries];
    int32_t magic_ids[kAdvMaxMagicIds];  // the ids of the magic entry, owned by the record
};

#define VR_CUSTOMADV_FIELDS(X, R)               \
    X(R, Int, adv_type, "adv_type", 1, 0, 0, 0) \
    X(R, Int, prop, "prop%d", 5, 1, 0, 0)       \
    X(R, Int, value, "value%d", 5, 1, 0, 0)
struct CustomAdvDefine {
    VR_CUSTOMADV_FIELDS(VR_FIELD_MEMBER, CustomAdvDefine)
};

#define VR_ITEMSET_FIELDS(X, R)                 \
    X(R, Sheet, name, "name", 1, 0, 0, 30)      \
    X(R, Int, head, "head", 1, 0, 0, 0)         \
    X(R, Int, body, "body", 1, 0, 0, 0)         \
    X(R, Int, mainhand, "mainhand", 1, 0, 0, 0) \
    X(R, Int, offhand, "offhand", 1, 0, 0, 0)   \
    X(R, Int, hands, "hands", 1, 0, 0, 0)       \
    X(R, Int, feet, "feet", 1, 0, 0, 0)         \
    X(R, Int, back, "back", 1, 0, 0, 0)         \
    X(R, Int, two, "two", 1, 0, 0, 0)           \
    X(R, Int, three, "three", 1, 0, 0, 0)       \
    X(R, Int, four, "four", 1, 0, 0, 0)         \
    X(R, Int, five, "five", 1, 0, 0, 0)         \
    X(R, Int, six, "six", 1, 0, 0, 0)           \
    X(R, Int, seven, "seven", 1, 0, 0, 0)
struct ItemsetDefine {
    VR_ITEMSET_FIELDS(VR_FIELD_MEMBER, ItemsetDefine)
};

#define VR_JEWELEFFECT_FIELDS(X, R)                          \
    X(R, Int, weaponeff, "weaponeff", 1, 0, 0, 0)            \
    X(R, Int, equipmenteff, "equipment%deff", 7, 2, 0, 0)    \
    X(R, Int, shieldeff, "shieldeff", 1, 0, 0, 0)            \
    X(R, Int, weaponeff2, "weaponeff2", 1, 0, 0, 0)          \
    X(R, Int, equipmenteff2, "equipment%deff2", 7, 2, 0, 0)  \
    X(R, Int, shieldeff2, "shieldeff2", 1, 0, 0, 0)          \
    X(R, Int, weaponeff3, "weaponeff3", 1, 0, 0, 0)          \
    X(R, Int, equipmenteff3, "equipment%deff3", 7, 2, 0, 0)  \
    X(R, Int, shieldeff3, "shieldeff3", 1, 0, 0, 0)          \
    X(R, Int, levellow, "levellow", 1, 0, 0, 0)              \
    X(R, Int, levelup, "levelup", 1, 0, 0, 0)
struct JeweleffectDefine {
    VR_JEWELEFFECT_FIELDS(VR_FIELD_MEMBER, JeweleffectDefine)
};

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
bool LoadItemsetTable(const char* systemFile);
bool LoadJeweleffectTable(const char* systemFile);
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
const AdvDefine* GetAdvData(int slot);
const CustomAdvDefine* GetCustomAdvData(int id);
const ItemsetDefine* GetItemsetData(int id);
const JeweleffectDefine* GetJeweleffectData(int id);
const InvestItemDefine* GetInvestItemData(int id);  // null when absent
ItemDefine* const* GetItemArray();
size_t GetInvestItemCount();
}  // namespace datas
