// The Magic table: skill effects, spells and statuses, with the magic group table (group ->
// magic id by magic level) and the lookups over all magic records.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_MAGIC_FIELDS(X, R)                                       \
    X(R, UInt, icon, "icon", 1, 0, 0, 0)                            \
    X(R, UInt, small_icon, "small_icon", 1, 0, 0, 0)                \
    X(R, Int, effect, "effect", 1, 0, 0, 0)                         \
    X(R, Int, action, "action", 1, 0, 0, 0)                         \
    X(R, Int64, magic_status, "magic_status", 1, 0, 0, 0)           \
    X(R, UInt, magic_effect, "magic_effect", 1, 0, 0, 0)            \
    X(R, Sheet, name, "name", 1, 0, 0, 50)                          \
    X(R, Int, equip1, "equip1", 1, 0, 0, 0)                         \
    X(R, Int, equip2, "equip2", 1, 0, 0, 0)                         \
    X(R, Int, skill, "skill%d", 5, 1, 0, 0)                         \
    X(R, Int, skill_level, "skill_level", 1, 0, 0, 0)               \
    X(R, Int, alignment, "alignment", 1, 0, 0, 0)                   \
    X(R, Int, rank, "rank", 1, 0, 0, 0)                             \
    X(R, Int, target, "target", 1, 0, 0, 0)                         \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)                           \
    X(R, Int, shoot_range, "shoot_range", 1, 0, 0, 0)               \
    X(R, Int, range, "range", 1, 0, 0, 0)                           \
    X(R, Int, cost_mp, "cost_mp", 1, 0, 0, 0)                       \
    X(R, Int, cost_sp, "cost_sp", 1, 0, 0, 0)                       \
    X(R, Int, damage, "damage", 1, 0, 0, 0)                         \
    X(R, Int, damage_range, "damage_range", 1, 0, 0, 0)             \
    X(R, Int, HP, "HP", 1, 0, 0, 0)                                 \
    X(R, Int, hp_def, "hp_def", 1, 0, 0, 0)                         \
    X(R, Int, MP, "MP", 1, 0, 0, 0)                                 \
    X(R, Int, mp_def, "mp_def", 1, 0, 0, 0)                         \
    X(R, Int, SP, "SP", 1, 0, 0, 0)                                 \
    X(R, Int, attack, "attack", 1, 0, 0, 0)                         \
    X(R, Int, defend, "defend", 1, 0, 0, 0)                         \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)             \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0)             \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                               \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)                           \
    X(R, Int, lightning_attack, "lightning_attack", 1, 0, 0, 0)     \
    X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0)     \
    X(R, Int, lightning_prob, "lightning_prob", 1, 0, 0, 0)         \
    X(R, Int, fire_attack, "fire_attack", 1, 0, 0, 0)               \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0)               \
    X(R, Int, fire_prob, "fire_prob", 1, 0, 0, 0)                   \
    X(R, Int, ice_attack, "ice_attack", 1, 0, 0, 0)                 \
    X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)                 \
    X(R, Int, ice_prob, "ice_prob", 1, 0, 0, 0)                     \
    X(R, Int, acid_attack, "acid_attack", 1, 0, 0, 0)               \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0)               \
    X(R, Int, acid_prob, "acid_prob", 1, 0, 0, 0)                   \
    X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)                 \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0)                 \
    X(R, Int, critical, "critical", 1, 0, 0, 0)                     \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0)                 \
    X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)             \
    X(R, Int, slayer, "slayer", 1, 0, 0, 0)                         \
    X(R, Int, slayer_param, "slayer_param", 1, 0, 0, 0)             \
    X(R, Int, weight, "weight", 1, 0, 0, 0)                         \
    X(R, Int, status_param, "status_param", 1, 0, 0, 0)             \
    X(R, Int, high_power, "high_power", 1, 0, 0, 0)                 \
    X(R, Int, low_power, "low_power", 1, 0, 0, 0)                   \
    X(R, Int, cast_time, "cast_time", 1, 0, 0, 0)                   \
    X(R, Int, hit_time, "hit_time", 1, 0, 0, 0)                     \
    X(R, Int, magic_time, "magic_time", 1, 0, 0, 0)                 \
    X(R, Int, period, "period", 1, 0, 0, 0)                         \
    X(R, Int, time, "time", 1, 0, 0, 0)                             \
    X(R, Int, add_magic, "add_magic", 1, 0, 0, 0)                   \
    X(R, Int, add_magic_prob, "add_magic_prob", 1, 0, 0, 0)         \
    X(R, Int, replace, "replace", 1, 0, 0, 0)                       \
    X(R, Int, rule, "rule", 1, 0, 0, 0)                             \
    X(R, Int, param1, "param1", 1, 0, 0, 0)                         \
    X(R, Int, param2, "param2", 1, 0, 0, 0)                         \
    X(R, Int, param3, "param3", 1, 0, 0, 0)                         \
    X(R, Int, damage_coefficient, "damage_coefficient", 1, 0, 0, 0) \
    X(R, Int, phsical_damage, "phsical_damage", 1, 0, 0, 0)         \
    X(R, Int, magic_damage, "magic_damage", 1, 0, 0, 0)             \
    X(R, Int, phsical_offset, "phsical_offset", 1, 0, 0, 0)         \
    X(R, Int, magic_offset, "magic_offset", 1, 0, 0, 0)             \
    X(R, Int, phsical_hit, "phsical_hit", 1, 0, 0, 0)               \
    X(R, Int, phsical_rebound, "phsical_rebound", 1, 0, 0, 0)       \
    X(R, Int, magic_rebound, "magic_rebound", 1, 0, 0, 0)           \
    X(R, Int, pet_absorb, "pet_absorb", 1, 0, 0, 0)                 \
    X(R, Int, revenge, "revenge", 1, 0, 0, 0)                       \
    X(R, Int, phsical_evade, "phsical_evade", 1, 0, 0, 0)           \
    X(R, Int, repeat, "repeat", 1, 0, 0, 0)                         \
    X(R, Int, repeat_period, "repeat_period", 1, 0, 0, 0)           \
    X(R, Int, group, "group", 1, 0, 0, 0)                           \
    X(R, Int, magic_level, "magic_level", 1, 0, 0, 0)               \
    X(R, Int, double_exp, "double_exp", 1, 0, 0, 0)                 \
    X(R, Int, double_skillexp, "double_skillexp", 1, 0, 0, 0)       \
    X(R, Int, double_drop, "double_drop", 1, 0, 0, 0)               \
    X(R, Int, gather_speed, "gather_speed", 1, 0, 0, 0)             \
    X(R, Int, make_speed, "make_speed", 1, 0, 0, 0)                 \
    X(R, Sheet, description, "description", 1, 0, 1, 1200)

// The bit the status mark rule sets in magic_status.
constexpr int64_t kMagicStatusMark = 0x10000;
// A loaded magic_effect at or above this value fails the load.
constexpr uint32_t kMagicEffectLimit = 0x10000000u;

struct MagicDefine {
    VR_MAGIC_FIELDS(VR_FIELD_MEMBER, MagicDefine)
};

extern const TableSpec kMagicTable;

bool LoadMagicTable(const char* systemFile);
bool ReadMagicRecord(pugi::xml_node node, CTableFile& file);

// The post-load check: false when a Magic record's magic_effect is 0x10000000 or more.
bool CheckLoadedTables();

namespace datas {
const MagicDefine* GetMagicData(int id);
MagicDefine* const* GetMagicArray();
// The magic id of a group at level 1..5; 0 when the group or level has none.
int GetMagicByGroupLevel(int group, int level);
// True when some Magic record (ids 1..25000) names the skill among skill1..skill5.
bool IsSkillUsedByMagic(int skillId);
// The lowest Magic id 1..25000 whose effect equals the value; 0 when none.
int FindMagicByEffect(int effect);
size_t GetMagicGroupCount();
}  // namespace datas
