// The Npc table: non-player characters and monsters, with the records that pets put into it.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_NPC_FIELDS(X, R)                                     \
    X(R, UInt, pic, "pic", 1, 0, 0, 0)                          \
    X(R, Sheet, name, "name", 1, 0, 0, 32)                      \
    X(R, Int, level, "level", 1, 0, 0, 0)                       \
    X(R, Int, AI, "AI", 1, 0, 0, 0)                             \
    X(R, Int, SimAI, "SimAI", 1, 0, 0, 0)                       \
    X(R, Int, SimAI2, "SimAI2", 1, 0, 0, 0)                     \
    X(R, Int, SimAI3, "SimAI3", 1, 0, 0, 0)                     \
    X(R, UInt, kind, "kind", 1, 0, 0, 0)                        \
    X(R, Int, alignment, "alignment", 1, 0, 0, 0)               \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)                       \
    X(R, Int, HP, "HP", 1, 0, 0, 0)                             \
    X(R, Int, MP, "MP", 1, 0, 0, 0)                             \
    X(R, Int, attack, "attack", 1, 0, 0, 0)                     \
    X(R, Int, attack_range, "attack_range", 1, 0, 0, 0)         \
    X(R, Int, defend, "defend", 1, 0, 0, 0)                     \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)         \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0)         \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                           \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)                       \
    X(R, Int, lightning_attack, "lightning_attack", 1, 0, 0, 0) \
    X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0) \
    X(R, Int, lightning_prob, "lightning_prob", 1, 0, 0, 0)     \
    X(R, Int, fire_attack, "fire_attack", 1, 0, 0, 0)           \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0)           \
    X(R, Int, fire_prob, "fire_prob", 1, 0, 0, 0)               \
    X(R, Int, ice_attack, "ice_attack", 1, 0, 0, 0)             \
    X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)             \
    X(R, Int, ice_prob, "ice_prob", 1, 0, 0, 0)                 \
    X(R, Int, acid_attack, "acid_attack", 1, 0, 0, 0)           \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0)           \
    X(R, Int, acid_prob, "acid_prob", 1, 0, 0, 0)               \
    X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)             \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0)             \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0)             \
    X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)         \
    X(R, Int, attack_distance, "attack_distance", 1, 0, 0, 0)   \
    X(R, Int, critical, "critical", 1, 0, 0, 0)                 \
    X(R, Int, break_, "break", 1, 0, 0, 0)                      \
    X(R, Int, shoot, "shoot", 1, 0, 0, 0)                       \
    X(R, Int, shoot_height, "shoot_height", 1, 0, 0, 0)         \
    X(R, Int, shadow, "shadow", 1, 0, 0, 0)                     \
    X(R, UInt, exp, "exp", 1, 0, 0, 0)                          \
    X(R, Int, magic_prob, "magic_prob", 1, 0, 0, 0)             \
    X(R, Int, magic_assis, "magic_assis%d", 2, 1, 0, 0)         \
    X(R, Int, magic_heal, "magic_heal%d", 2, 1, 0, 0)           \
    X(R, Int, magic_combat, "magic_combat%d", 4, 1, 0, 0)       \
    X(R, Int, summon, "summon", 1, 0, 0, 0)                     \
    X(R, Int, summon_num, "summon_num", 1, 0, 0, 0)             \
    X(R, Int, summon_life, "summon_life", 1, 0, 0, 0)           \
    X(R, Text, sound_normal, "sound_normal", 1, 0, 8, 0)        \
    X(R, Text, sound_attack, "sound_attack", 1, 0, 8, 0)        \
    X(R, Text, sound_dead, "sound_dead", 1, 0, 8, 0)            \
    X(R, Text, voice, "voice%d", 6, 1, 8, 0)                    \
    X(R, Int, aggressive, "aggressive", 1, 0, 0, 0)             \
    X(R, Int, move_range, "move_range", 1, 0, 0, 0)             \
    X(R, Int, fear, "fear", 1, 0, 0, 0)                         \
    X(R, Int, monster_drop_adj, "monster_drop_adj", 1, 0, 0, 0) \
    X(R, Int, drop_id, "drop_id", 1, 0, 0, 0)

// The assist and heal lists are read from two attributes each, the combat list from four.
struct NpcDefine {
    VR_NPC_FIELDS(VR_FIELD_MEMBER, NpcDefine)
    // The entries above 0 of each list (entries are not packed); fear holds 0 or 1.
    int32_t assist_count;
    int32_t heal_count;
    int32_t combat_count;
};

extern const TableSpec kNpcTable;

bool LoadNpcTable(const char* systemFile);
bool ReadNpcRecord(pugi::xml_node node, CTableFile& file);

// Stores a copy of the record at the id, replacing (and freeing) any record there; an id outside
// the table is dropped. The Pet table's loader places its Npc mirrors this way.
void PlaceNpcRecord(int id, const NpcDefine& record);

namespace datas {
const NpcDefine* GetNpcData(int id);
NpcDefine* const* GetNpcArray();
size_t GetObjectSequenceCount();  // the object-sequence map, which stays empty
}  // namespace datas
