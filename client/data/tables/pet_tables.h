// Pet tables: pet kinds (Pet, each also put into the Npc table), attribute values by kind and
// level (petattrib), aspect questions (Petaspect) with their index by group, skill lines
// (Petskill) and the per-star thresholds (Petstar) with the level they give a value.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"
#include "client/data/tables/combat_fields.h"

#define VR_PET_FIELDS(X, R)                                  \
    VR_FIELD(X, R, Int, id)                                  \
    VR_FIELD(X, R, Int, peticon)                             \
    VR_FIELD(X, R, UInt, pic)                                \
    VR_FIELD(X, R, UInt, pic2)                               \
    VR_FIELD(X, R, UInt, pic3)                               \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 24)                  \
    VR_FIELD(X, R, Int, rank)                                \
    VR_FIELD(X, R, Int, pet_type)                            \
    VR_FIELD(X, R, UInt, kind)                               \
    VR_FIELD(X, R, Int, exp_index)                           \
    VR_FIELD(X, R, Int, next_rank1)                          \
    VR_FIELD(X, R, Int, next_rank2)                          \
    VR_FIELD(X, R, Int, aspect_factor)                       \
    VR_FIELD(X, R, Int, aspect_index)                        \
    VR_FIELD(X, R, Int, skill1_index)                        \
    VR_FIELD(X, R, Int, skill2_index)                        \
    VR_FIELD(X, R, Int, skill3_index)                        \
    VR_FIELD(X, R, Int, HP)                                  \
    VR_FIELD(X, R, Int, hp_to)                               \
    VR_FIELD(X, R, Int, MP)                                  \
    VR_FIELD(X, R, Int, mp_to)                               \
    VR_STAT_RANGE(X, R, attack)                              \
    VR_STAT_RANGE(X, R, defend)                              \
    VR_COMBAT_FIELDS(X, R, VR_STAT_RANGE, VR_ELEMENT_RANGES) \
    VR_FIELD(X, R, Int, move_speed)                          \
    VR_FIELD(X, R, Int, attack_speed)                        \
    VR_FIELD(X, R, Int, attack_distance)                     \
    VR_FIELD(X, R, Int, critical)                            \
    X(R, Int, break_, "break", 1, 0, 0, 0)                   \
    VR_FIELD(X, R, Int, shoot)                               \
    VR_FIELD(X, R, Int, shoot_height)                        \
    VR_FIELD(X, R, Int, shadow)                              \
    VR_FIELD_TEXT(X, R, Text, sound_normal, 8, 0)            \
    VR_FIELD_TEXT(X, R, Text, sound_attack, 8, 0)            \
    VR_FIELD_TEXT(X, R, Text, sound_dead, 8, 0)
struct PetDefine {
    VR_PET_FIELDS(VR_FIELD_MEMBER, PetDefine)
    int32_t pic_count;  // pic, pic2, pic3 counted from pic up to the first zero
};

#define VR_PETATTRIB_FIELDS(X, R)               \
    VR_FIELD(X, R, Int, kind)                   \
    VR_FIELD(X, R, Int, level)                  \
    VR_FIELD(X, R, Int, HP)                     \
    VR_FIELD(X, R, Int, MP)                     \
    VR_FIELD(X, R, Int, attack)                 \
    VR_FIELD(X, R, Int, attack_range)           \
    VR_FIELD(X, R, Int, defend)                 \
    VR_COMBAT_FIELDS(X, R, VR_STAT, VR_ELEMENT)
struct PetattribDefine {
    VR_PETATTRIB_FIELDS(VR_FIELD_MEMBER, PetattribDefine)
};
constexpr int kPetattribKinds = 24;
constexpr int kPetattribLevels = 181;

#define VR_PETASPECT_FIELDS(X, R)            \
    VR_FIELD(X, R, Int, group)               \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 200) \
    VR_FIELD_TEXT(X, R, Sheet, text1, 1, 80) \
    VR_FIELD_TEXT(X, R, Sheet, text2, 2, 80) \
    VR_FIELD_TEXT(X, R, Sheet, text3, 3, 80) \
    VR_FIELD(X, R, Int, aspect1)             \
    VR_FIELD(X, R, Int, aspect2)             \
    VR_FIELD(X, R, Int, aspect3)
struct PetaspectDefine {
    VR_PETASPECT_FIELDS(VR_FIELD_MEMBER, PetaspectDefine)
};
// The Petaspect kind index: groups 0..31, each with up to 513 ids.
constexpr int kPetaspectKindGroups = 32;
constexpr int kPetaspectKindIds = 513;

#define VR_PETSKILL_FIELDS(X, R)                   \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 24)        \
    VR_FIELD(X, R, Int, magic_type)                \
    X(R, Int, magic_lv, "magic_lv%d", 26, 1, 0, 0)
struct PetskillDefine {
    VR_PETSKILL_FIELDS(VR_FIELD_MEMBER, PetskillDefine)
};

// HP .. dodge are the columns 0..7 of datas::GetLevelFromValue.
#define VR_PETSTAR_FIELDS(X, R)       \
    VR_FIELD(X, R, Int, id)           \
    VR_FIELD(X, R, Int, HP)           \
    VR_FIELD(X, R, Int, MP)           \
    VR_FIELD(X, R, Int, attack)       \
    VR_FIELD(X, R, Int, defend)       \
    VR_FIELD(X, R, Int, magic_attack) \
    VR_FIELD(X, R, Int, magic_defend) \
    VR_FIELD(X, R, Int, hit)          \
    VR_FIELD(X, R, Int, dodge)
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
