// Pet tables: skill lines (Petskill) and the per-star thresholds (Petstar) with the level they
// give a value.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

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

extern const TableSpec kPetskillTable;
extern const TableSpec kPetstarTable;

bool LoadPetskillTable(const char* systemFile);
bool LoadPetstarTable(const char* systemFile);
bool ReadPetskillRecord(pugi::xml_node node, CTableFile& file);
bool ReadPetstarRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const PetskillDefine* GetPetskillData(int id);
const PetstarDefine* GetPetstarData(int id);
// The level 0..80 a value reaches in a column (0 HP, 1 MP, 2 attack, 3 defend, 4 magic_attack,
// 5 magic_defend, 6 hit, 7 dodge) of the Petstar thresholds; 0 for a value of 0 or another
// column. A missing Petstar record matches no level.
int GetLevelFromValue(int value, uint32_t column);
}  // namespace datas
