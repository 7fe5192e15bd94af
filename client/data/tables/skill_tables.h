// The Skill, Make and Mat tables: character skills with their class affinities, making recipes
// and gathering points.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

// Each table's fields are listed once, in a macro that applies X to every field. With
// VR_FIELD_MEMBER the list becomes the struct's members, and with VR_FIELD_DESC it becomes the
// descriptor array in the .cpp, so the two cannot drift apart in names or order. R carries the
// record type through to X. To add a plain field, add one line to the list; a value that is
// computed after reading belongs in the struct, outside the macro.
#define VR_SKILL_FIELDS(X, R)                           \
    X(R, Sheet, name, "name", 1, 0, 0, 16)              \
    X(R, UInt, icon, "icon", 1, 0, 0, 0)                \
    X(R, Flags, grow, "grow", 1, 0, 0, 0)               \
    X(R, Int, attack, "attack", 1, 0, 0, 0)             \
    X(R, Int, defend, "defend", 1, 0, 0, 0)             \
    X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0) \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0) \
    X(R, Int, hit, "hit", 1, 0, 0, 0)                   \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0)               \
    X(R, Int, con, "con", 1, 0, 0, 0)                   \
    X(R, Int, spr, "spr", 1, 0, 0, 0)                   \
    X(R, Int, capa, "capa", 1, 0, 0, 0)                 \
    X(R, Int, exclusive1, "exclusive1", 1, 0, 0, 0)     \
    X(R, Int, exclusive2, "exclusive2", 1, 0, 0, 0)     \
    X(R, Sheet, description, "description", 1, 0, 1, 1200) \
    X(R, Int, pt, "pt%d", 20, 1, 0, 0)
struct SkillDefine {
    VR_SKILL_FIELDS(VR_FIELD_MEMBER, SkillDefine)
};

// An entry such as "skill%d", 5, 1 describes five numbered values counted from 1, so skill1 lands
// in skill[0] and skill5 in skill[4]. mat and num run in parallel: mat[i] and num[i] form one
// pair, which is what the material count relies on.
#define VR_MAKE_FIELDS(X, R)                 \
    X(R, Int, item, "item", 1, 0, 0, 0)      \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)    \
    X(R, Int, stack, "stack", 1, 0, 0, 0)    \
    X(R, Int, skill, "skill%d", 5, 1, 0, 0)  \
    X(R, Int, level, "level%d", 5, 1, 0, 0)  \
    X(R, Int, adv, "adv", 1, 0, 0, 0)        \
    X(R, Int, prob, "prob", 1, 0, 0, 0)      \
    X(R, Int, mat, "mat%d", 5, 1, 0, 0)      \
    X(R, Int, num, "num%d", 5, 1, 0, 0)      \
    X(R, Int, time, "time", 1, 0, 0, 0)      \
    X(R, Int, extramake, "extramake", 1, 0, 0, 0)
// mat_count stands outside the field list, so it gets no descriptor and is not looked up in the
// XML; the table's after-read hook sets it.
struct MakeDefine {
    VR_MAKE_FIELDS(VR_FIELD_MEMBER, MakeDefine)
    int32_t mat_count;  // pairs (matN, numN) whose two values are both above 0
};

// Here the numbers have two digits: the 16 values are mat01 to mat16, unlike mat1 to mat5 in Make.
// The member break_ carries an underscore because break is a C++ keyword, while the XML name stays
// "break".
#define VR_MAT_FIELDS(X, R)                          \
    X(R, UInt, pic, "pic", 1, 0, 0, 0)               \
    X(R, Sheet, name, "name", 1, 0, 0, 32)           \
    X(R, Int, limit, "limit", 1, 0, 0, 0)            \
    X(R, Int, respawn, "respawn", 1, 0, 0, 0)        \
    X(R, Int, gather, "gather", 1, 0, 0, 0)          \
    X(R, Int, break_, "break", 1, 0, 0, 0)           \
    X(R, Int, skill, "skill", 1, 0, 0, 0)            \
    X(R, Int, skilllevel, "skilllevel", 1, 0, 0, 0)  \
    X(R, UInt, equip, "equip", 1, 0, 0, 0)           \
    X(R, Int, mat, "mat%02d", 16, 1, 0, 0)           \
    X(R, UInt, prob, "prob%02d", 16, 1, 0, 0)        \
    X(R, UInt, probnone, "probnone", 1, 0, 0, 0)
struct MatDefine {
    VR_MAT_FIELDS(VR_FIELD_MEMBER, MatDefine)
};

// A const object at namespace scope has internal linkage by default. These declarations, seen by
// the .cpp before its definitions, are what let other sources link to the specs.
extern const TableSpec kSkillTable;
extern const TableSpec kMakeTable;
extern const TableSpec kMatTable;

bool LoadSkillTable(const char* systemFile);
bool LoadMakeTable(const char* systemFile);
bool LoadMatTable(const char* systemFile);
bool ReadSkillRecord(pugi::xml_node node, CTableFile& file);
bool ReadMakeRecord(pugi::xml_node node, CTableFile& file);
bool ReadMatRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const SkillDefine* GetSkillData(int id);
const MakeDefine* GetMakeData(int id);
const MatDefine* GetMatData(int id);
// True when some Make record (ids 1..4096) names the skill among skill1..skill5.
bool IsSkillUsedByMake(int skillId);
// True when other is exclusive1 or exclusive2 of the skill's record (false without a record).
bool IsSkillExclusive(int skillId, int otherSkillId);
}  // namespace datas
