// Pet tables: pet kinds (Pet, each also put into the Npc table), attribute values by kind and
// level (petattrib), aspect questions (Petaspect) with their index by group, skill lines
// (Petskill) and the per-star thresholds (Petstar) with the level they give a value.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_PET_FIELDS(X, R)                                           \
    X(R, Int, id, "id", 1, 0, 0, 0)                                   \
    X(R, Int, peticon, "peticon", 1, 0, 0, 0)                         \
    X(R, UInt, pic, "pic", 1, 0, 0, 0)                                \
    X(R, UInt, pic2, "pic2", 1, 0, 0, 0)                              \
    X(R, UInt, pic3, "pic3", 1, 0, 0, 0)                              \
    X(R, Sheet, name, "name", 1, 0, 0, 24)                            \
    X(R, Int, rank, "rank", 1, 0, 0, 0)                               \
    X(R, Int, pet_type, "pet_type", 1, 0, 0, 0)                       \
    X(R, UInt, kind, "kind", 1, 0, 0, 0)                              \
    X(R, Int, exp_index, "exp_index", 1, 0, 0, 0)                     \
    X(R, Int, next_rank1, "next_rank1", 1, 0, 0, 0)                   \
    X(R, Int, next_rank2, "next_rank2", 1, 0, 0, 0)                   \
    X(R, Int, aspect_factor, "aspect_factor", 1, 0, 0, 0)             \
    X(R, Int, aspect_index, "aspect_index", 1, 0, 0, 0)               \
    X(R, Int, skill1_index, "skill1_index", 1, 0, 0, 0)               \
    X(R, Int, skill2_index, "skill2_index", 1, 0, 0, 0)               \
    X(R, Int, skill3_index, "skill3_index", 1, 0, 0, 0)               \
    X(R, Int, HP, "HP", 1, 0, 0, 0)                                   \
    X(R, Int, hp_to, "hp_to", 1, 0, 0, 0)                             \
    X(R, Int, MP, "MP", 1, 0, 0, 0)                                   \
    X(R, Int, mp_to, "mp_to", 1, 0, 0, 0)                             \
    X(R, Int, attack, "attack", 1, 0, 0, 0)                           \
    X(R, Int, attack_to, "attack_to", 1, 0, 0, 0)                     \
    X(R, Int, defend, "defend", 1, 0, 0, 0)                           \
    X(R, Int, defend_to, "defend_to", 1, 0, 0, 0)                     \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)               \
    X(R, Int, magic_attack_to, "magic_attack_to", 1, 0, 0, 0)         \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0)               \
    X(R, Int, magic_defend_to, "magic_defend_to", 1, 0, 0, 0)         \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                                 \
    X(R, Int, hit_to, "hit_to", 1, 0, 0, 0)                           \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)                             \
    X(R, Int, dodge_to, "dodge_to", 1, 0, 0, 0)                       \
    X(R, Int, lightning_attack, "lightning_attack", 1, 0, 0, 0)       \
    X(R, Int, lightning_attack_to, "lightning_attack_to", 1, 0, 0, 0) \
    X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0)       \
    X(R, Int, lightning_resist_to, "lightning_resist_to", 1, 0, 0, 0) \
    X(R, Int, fire_attack, "fire_attack", 1, 0, 0, 0)                 \
    X(R, Int, fire_attack_to, "fire_attack_to", 1, 0, 0, 0)           \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0)                 \
    X(R, Int, fire_resist_to, "fire_resist_to", 1, 0, 0, 0)           \
    X(R, Int, ice_attack, "ice_attack", 1, 0, 0, 0)                   \
    X(R, Int, ice_attack_to, "ice_attack_to", 1, 0, 0, 0)             \
    X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)                   \
    X(R, Int, ice_resist_to, "ice_resist_to", 1, 0, 0, 0)             \
    X(R, Int, acid_attack, "acid_attack", 1, 0, 0, 0)                 \
    X(R, Int, acid_attack_to, "acid_attack_to", 1, 0, 0, 0)           \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0)                 \
    X(R, Int, acid_resist_to, "acid_resist_to", 1, 0, 0, 0)           \
    X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)                   \
    X(R, Int, con_resist_to, "con_resist_to", 1, 0, 0, 0)             \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0)                   \
    X(R, Int, spr_resist_to, "spr_resist_to", 1, 0, 0, 0)             \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0)                   \
    X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)               \
    X(R, Int, attack_distance, "attack_distance", 1, 0, 0, 0)         \
    X(R, Int, critical, "critical", 1, 0, 0, 0)                       \
    X(R, Int, break_, "break", 1, 0, 0, 0)                            \
    X(R, Int, shoot, "shoot", 1, 0, 0, 0)                             \
    X(R, Int, shoot_height, "shoot_height", 1, 0, 0, 0)               \
    X(R, Int, shadow, "shadow", 1, 0, 0, 0)                           \
    X(R, Text, sound_normal, "sound_normal", 1, 0, 8, 0)              \
    X(R, Text, sound_attack, "sound_attack", 1, 0, 8, 0)              \
    X(R, Text, sound_dead, "sound_dead", 1, 0, 8, 0)
struct PetDefine {
    VR_PET_FIELDS(VR_FIELD_MEMBER, PetDefine)
    int32_t pic_count;  // pic, pic2, pic3 counted from pic up to the first zero
};

#define VR_PETATTRIB_FIELDS(X, R)                               \
    X(R, Int, kind, "kind", 1, 0, 0, 0)                         \
    X(R, Int, level, "level", 1, 0, 0, 0)                       \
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
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0)
struct PetattribDefine {
    VR_PETATTRIB_FIELDS(VR_FIELD_MEMBER, PetattribDefine)
};
constexpr int kPetattribKinds = 24;
constexpr int kPetattribLevels = 181;

#define VR_PETASPECT_FIELDS(X, R)             \
    X(R, Int, group, "group", 1, 0, 0, 0)     \
    X(R, Sheet, name, "name", 1, 0, 0, 200)   \
    X(R, Sheet, text1, "text1", 1, 0, 1, 80)  \
    X(R, Sheet, text2, "text2", 1, 0, 2, 80)  \
    X(R, Sheet, text3, "text3", 1, 0, 3, 80)  \
    X(R, Int, aspect1, "aspect1", 1, 0, 0, 0) \
    X(R, Int, aspect2, "aspect2", 1, 0, 0, 0) \
    X(R, Int, aspect3, "aspect3", 1, 0, 0, 0)
struct PetaspectDefine {
    VR_PETASPECT_FIELDS(VR_FIELD_MEMBER, PetaspectDefine)
};
// The Petaspect kind index: groups 0..31, each with up to 513 ids.
constexpr int kPetaspectKindGroups = 32;
constexpr int kPetaspectKindIds = 513;

#define VR_PETSKILL_FIELDS(X, R)                      \
    X(R, Sheet, name, "name", 1, 0, 0, 24)            \
    X(R, Int, magic_type, "magic_type", 1, 0, 0, 0)   \
    X(R, Int, magic_lv, "magic_lv%d", 26, 1, 0, 0)
struct PetskillDefine {
    VR_PETSKILL_FIELDS(VR_FIELD_MEMBER, PetskillDefine)
};

// HP .. dodge are the columns 0..7 of datas::GetLevelFromValue.
#define VR_PETSTAR_FIELDS(X, R)                           \
    X(R, Int, id, "id", 1, 0, 0, 0)                       \
    X(R, Int, HP, "HP", 1, 0, 0, 0)                       \
    X(R, Int, MP, "MP", 1, 0, 0, 0)                       \
    X(R, Int, attack, "attack", 1, 0, 0, 0)               \
    X(R, Int, defend, "defend", 1, 0, 0, 0)               \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)   \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0)   \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                     \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)
struct PetstarDefine {
    VR_PETSTAR_FIELDS(VR_FIELD_MEMBER, PetstarDefine)
};

extern const TableSpec kPetTable;
extern const TableSpec kPetattribTable;
extern const TableSpec kPetaspectTable;
extern const TableSpec kPetskillTable;
extern const TableSpec kPetstarTable;

bool LoadPetTable(const char* systemFile);
bool LoadPetattribTable(const char* systemFile);
bool LoadPetaspectTable(const char* systemFile);
bool LoadPetskillTable(const char* systemFile);
bool LoadPetstarTable(const char* systemFile);
bool ReadPetRecord(pugi::xml_node node, CTableFile& file);
bool ReadPetattribRecord(pugi::xml_node node, CTableFile& file);
bool ReadPetaspectRecord(pugi::xml_node node, CTableFile& file);
// The load step after Petaspect and Petskill: rebuilds the kind index (always true).
bool BuildPetaspectKindIndex(const char* systemFile);
bool ReadPetskillRecord(pugi::xml_node node, CTableFile& file);
bool ReadPetstarRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const PetDefine* GetPetData(int id);
// The record at (kind 0..23, level 0..180); outside, the text "Get Petattrib Data Error, ..."
// goes to the diagnostic sink and the result is null.
const PetattribDefine* GetPetattribData(int kind, int level);
const PetaspectDefine* GetPetaspectData(int id);
// The Petaspect ids of a group 0..31 in id order; 0 ids and null for any other group.
int GetPetaspectKindCount(int group);
const int32_t* GetPetaspectKindIds(int group);
const PetskillDefine* GetPetskillData(int id);
const PetstarDefine* GetPetstarData(int id);
// The level 0..80 a value reaches in a column (0 HP, 1 MP, 2 attack, 3 defend, 4 magic_attack,
// 5 magic_defend, 6 hit, 7 dodge) of the Petstar thresholds; 0 for a value of 0 or another
// column. A missing Petstar record matches no level.
int GetLevelFromValue(int value, uint32_t column);
}  // namespace datas
