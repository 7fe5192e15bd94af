// The Magic table: skill effects, spells and statuses, with the magic group table (group ->
// magic id by magic level) and the lookups over all magic records.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"
#include "client/data/tables/combat_fields.h"

#define VR_MAGIC_FIELDS(X, R)                        \
    VR_FIELD(X, R, UInt, icon)                       \
    VR_FIELD(X, R, UInt, small_icon)                 \
    VR_FIELD(X, R, Int, effect)                      \
    VR_FIELD(X, R, Int, action)                      \
    VR_FIELD(X, R, Int64, magic_status)              \
    VR_FIELD(X, R, UInt, magic_effect)               \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 50)          \
    VR_FIELD(X, R, Int, equip1)                      \
    VR_FIELD(X, R, Int, equip2)                      \
    X(R, Int, skill, "skill%d", 5, 1, 0, 0)          \
    VR_FIELD(X, R, Int, skill_level)                 \
    VR_FIELD(X, R, Int, alignment)                   \
    VR_FIELD(X, R, Int, rank)                        \
    VR_FIELD(X, R, Int, target)                      \
    VR_FIELD(X, R, Flags, flag)                      \
    VR_FIELD(X, R, Int, shoot_range)                 \
    VR_FIELD(X, R, Int, range)                       \
    VR_FIELD(X, R, Int, cost_mp)                     \
    VR_FIELD(X, R, Int, cost_sp)                     \
    VR_FIELD(X, R, Int, damage)                      \
    VR_FIELD(X, R, Int, damage_range)                \
    VR_FIELD(X, R, Int, HP)                          \
    VR_FIELD(X, R, Int, hp_def)                      \
    VR_FIELD(X, R, Int, MP)                          \
    VR_FIELD(X, R, Int, mp_def)                      \
    VR_FIELD(X, R, Int, SP)                          \
    VR_FIELD(X, R, Int, attack)                      \
    VR_FIELD(X, R, Int, defend)                      \
    VR_COMBAT_FIELDS(X, R, VR_STAT, VR_ELEMENT)      \
    VR_FIELD(X, R, Int, critical)                    \
    VR_FIELD(X, R, Int, move_speed)                  \
    VR_FIELD(X, R, Int, attack_speed)                \
    VR_FIELD(X, R, Int, slayer)                      \
    VR_FIELD(X, R, Int, slayer_param)                \
    VR_FIELD(X, R, Int, weight)                      \
    VR_FIELD(X, R, Int, status_param)                \
    VR_FIELD(X, R, Int, high_power)                  \
    VR_FIELD(X, R, Int, low_power)                   \
    VR_FIELD(X, R, Int, cast_time)                   \
    VR_FIELD(X, R, Int, hit_time)                    \
    VR_FIELD(X, R, Int, magic_time)                  \
    VR_FIELD(X, R, Int, period)                      \
    VR_FIELD(X, R, Int, time)                        \
    VR_FIELD(X, R, Int, add_magic)                   \
    VR_FIELD(X, R, Int, add_magic_prob)              \
    VR_FIELD(X, R, Int, replace)                     \
    VR_FIELD(X, R, Int, rule)                        \
    VR_FIELD(X, R, Int, param1)                      \
    VR_FIELD(X, R, Int, param2)                      \
    VR_FIELD(X, R, Int, param3)                      \
    VR_FIELD(X, R, Int, damage_coefficient)          \
    VR_FIELD(X, R, Int, phsical_damage)              \
    VR_FIELD(X, R, Int, magic_damage)                \
    VR_FIELD(X, R, Int, phsical_offset)              \
    VR_FIELD(X, R, Int, magic_offset)                \
    VR_FIELD(X, R, Int, phsical_hit)                 \
    VR_FIELD(X, R, Int, phsical_rebound)             \
    VR_FIELD(X, R, Int, magic_rebound)               \
    VR_FIELD(X, R, Int, pet_absorb)                  \
    VR_FIELD(X, R, Int, revenge)                     \
    VR_FIELD(X, R, Int, phsical_evade)               \
    VR_FIELD(X, R, Int, repeat)                      \
    VR_FIELD(X, R, Int, repeat_period)               \
    VR_FIELD(X, R, Int, group)                       \
    VR_FIELD(X, R, Int, magic_level)                 \
    VR_FIELD(X, R, Int, double_exp)                  \
    VR_FIELD(X, R, Int, double_skillexp)             \
    VR_FIELD(X, R, Int, double_drop)                 \
    VR_FIELD(X, R, Int, gather_speed)                \
    VR_FIELD(X, R, Int, make_speed)                  \
    VR_FIELD_TEXT(X, R, Sheet, description, 1, 1200)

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
