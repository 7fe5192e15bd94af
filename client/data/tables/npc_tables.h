// The Npc table: non-player characters and monsters, with the records that pets put into it.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"
#include "client/data/tables/combat_fields.h"

#define VR_NPC_FIELDS(X, R)                               \
    VR_FIELD(X, R, UInt, pic)                             \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 32)               \
    VR_FIELD(X, R, Int, level)                            \
    VR_FIELD(X, R, Int, AI)                               \
    VR_FIELD(X, R, Int, SimAI)                            \
    VR_FIELD(X, R, Int, SimAI2)                           \
    VR_FIELD(X, R, Int, SimAI3)                           \
    VR_FIELD(X, R, UInt, kind)                            \
    VR_FIELD(X, R, Int, alignment)                        \
    VR_FIELD(X, R, Flags, flag)                           \
    VR_FIELD(X, R, Int, HP)                               \
    VR_FIELD(X, R, Int, MP)                               \
    VR_FIELD(X, R, Int, attack)                           \
    VR_FIELD(X, R, Int, attack_range)                     \
    VR_FIELD(X, R, Int, defend)                           \
    VR_COMBAT_FIELDS(X, R, VR_STAT, VR_ELEMENT)           \
    VR_FIELD(X, R, Int, move_speed)                       \
    VR_FIELD(X, R, Int, attack_speed)                     \
    VR_FIELD(X, R, Int, attack_distance)                  \
    VR_FIELD(X, R, Int, critical)                         \
    X(R, Int, break_, "break", 1, 0, 0, 0)                \
    VR_FIELD(X, R, Int, shoot)                            \
    VR_FIELD(X, R, Int, shoot_height)                     \
    VR_FIELD(X, R, Int, shadow)                           \
    VR_FIELD(X, R, UInt, exp)                             \
    VR_FIELD(X, R, Int, magic_prob)                       \
    X(R, Int, magic_assis, "magic_assis%d", 2, 1, 0, 0)   \
    X(R, Int, magic_heal, "magic_heal%d", 2, 1, 0, 0)     \
    X(R, Int, magic_combat, "magic_combat%d", 4, 1, 0, 0) \
    VR_FIELD(X, R, Int, summon)                           \
    VR_FIELD(X, R, Int, summon_num)                       \
    VR_FIELD(X, R, Int, summon_life)                      \
    VR_FIELD_TEXT(X, R, Text, sound_normal, 8, 0)         \
    VR_FIELD_TEXT(X, R, Text, sound_attack, 8, 0)         \
    VR_FIELD_TEXT(X, R, Text, sound_dead, 8, 0)           \
    X(R, Text, voice, "voice%d", 6, 1, 8, 0)              \
    VR_FIELD(X, R, Int, aggressive)                       \
    VR_FIELD(X, R, Int, move_range)                       \
    VR_FIELD(X, R, Int, fear)                             \
    VR_FIELD(X, R, Int, monster_drop_adj)                 \
    VR_FIELD(X, R, Int, drop_id)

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
