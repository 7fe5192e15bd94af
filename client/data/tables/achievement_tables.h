// Achievements with their two-level type list, collections with their index by type and level,
// crowns, login gifts, the links of the activity icons and the activity board.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_ACHIEVEMENT_FIELDS(X, R)                              \
    X(R, Int, id, "id", 1, 0, 0, 0)                              \
    X(R, Int, main_type, "main_type", 1, 0, 0, 0)                \
    X(R, Int, sub_type, "sub_type", 1, 0, 0, 0)                  \
    X(R, Sheet, main_type_text, "main_type_text", 1, 0, 0, 40)   \
    X(R, Sheet, sub_type_text, "sub_type_text", 1, 0, 1, 40)     \
    X(R, Sheet, name, "name", 1, 0, 2, 40)                       \
    X(R, Int, special_name, "special_name", 1, 0, 0, 0)          \
    X(R, Int, rule_type, "rule_type", 1, 0, 0, 0)                \
    X(R, Int, rule_param, "rule_param%d", 9, 1, 0, 0)            \
    X(R, Int, ach_points, "ach_points", 1, 0, 0, 0)              \
    X(R, Int, visible, "visible", 1, 0, 0, 0)                    \
    X(R, Int, broadcast, "broadcast", 1, 0, 0, 0)                \
    X(R, Sheet, description, "description", 1, 0, 3, 1200)       \
    X(R, Int, ach_disable, "ach_disable", 1, 0, 0, 0)

#define VR_COLLECTION_FIELDS(X, R)                                                                      \
    X(R, Int, id, "id", 1, 0, 0, 0) X(R, Int, level, "level", 1, 0, 0, 0) X(R, Int, type, "type", 1, 0, 0, 0) \
    X(R, Int, cltn_value, "cltn_value", 1, 0, 0, 0) X(R, Int, HP, "HP", 1, 0, 0, 0)                      \
    X(R, Int, hp_def, "hp_def", 1, 0, 0, 0) X(R, Int, MP, "MP", 1, 0, 0, 0) X(R, Int, SP, "SP", 1, 0, 0, 0) \
    X(R, Int, mp_def, "mp_def", 1, 0, 0, 0) X(R, Int, attack, "attack", 1, 0, 0, 0)                      \
    X(R, Int, defend, "defend", 1, 0, 0, 0) X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)          \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0) X(R, Int, hit, "hit", 1, 0, 0, 0)                \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0) X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0)    \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0) X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)    \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0) X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)    \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0) X(R, Int, critical, "critical", 1, 0, 0, 0)          \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0) X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)  \
    X(R, Int, weight, "weight", 1, 0, 0, 0) X(R, Int, phsical_damage, "phsical_damage", 1, 0, 0, 0)      \
    X(R, Int, magic_damage, "magic_damage", 1, 0, 0, 0) X(R, Int, phsical_offset, "phsical_offset", 1, 0, 0, 0) \
    X(R, Int, magic_offset, "magic_offset", 1, 0, 0, 0) X(R, Int, phsical_hit, "phsical_hit", 1, 0, 0, 0) \
    X(R, Int, phsical_rebound, "phsical_rebound", 1, 0, 0, 0)                                           \
    X(R, Int, magic_rebound, "magic_rebound", 1, 0, 0, 0) X(R, Int, phsical_evade, "phsical_evade", 1, 0, 0, 0) \
    X(R, Int, double_exp, "double_exp", 1, 0, 0, 0) X(R, Int, double_skillexp, "double_skillexp", 1, 0, 0, 0) \
    X(R, Int, double_drop, "double_drop", 1, 0, 0, 0) X(R, Int, gather_speed, "gather_speed", 1, 0, 0, 0) \
    X(R, Int, make_speed, "make_speed", 1, 0, 0, 0) X(R, Sheet, name, "name", 1, 0, 0, 64)

#define VR_CROWN_FIELDS(X, R)                      \
    X(R, Int, id, "id", 1, 0, 0, 0)                \
    X(R, Int, prestige, "prestige", 1, 0, 0, 0)    \
    X(R, Sheet, name, "name", 1, 0, 0, 32)         \
    X(R, Sheet, text2, "text2", 1, 0, 1, 32)       \
    X(R, Int, value, "value", 1, 0, 0, 0)          \
    X(R, Int, hide, "hide", 1, 0, 0, 0)

#define VR_LOGINGIFT_FIELDS(X, R)                   \
    X(R, Int, days, "days", 1, 0, 0, 0)             \
    X(R, Int, gift_count, "gift_count", 1, 0, 0, 0) \
    X(R, Int, item, "item%d", 3, 1, 0, 0)           \
    X(R, Int, num, "num%d", 3, 1, 0, 0)

#define VR_ACTIVITYURL_FIELDS(X, R)       \
    X(R, Int, icon, "icon", 1, 0, 0, 0)   \
    X(R, Text, url, "url", 1, 0, 256, 0)

struct AchievementDefine {
    VR_ACHIEVEMENT_FIELDS(VR_FIELD_MEMBER, AchievementDefine)
};
struct CollectionDefine {
    VR_COLLECTION_FIELDS(VR_FIELD_MEMBER, CollectionDefine)
};
struct CrownDefine {
    VR_CROWN_FIELDS(VR_FIELD_MEMBER, CrownDefine)
};
struct LoginGiftDefine {
    VR_LOGINGIFT_FIELDS(VR_FIELD_MEMBER, LoginGiftDefine)
};
struct ActivityURLDefine {
    VR_ACTIVITYURL_FIELDS(VR_FIELD_MEMBER, ActivityURLDefine)
};

struct ActBoardEntry {
    int32_t id, type, btnicon;
    char name[25];
    char start_time[11];
    char end_time[11];
    int32_t sort, param1, param2, param3;
};

constexpr int kCollectionTypes = 9;
constexpr int kCollectionLevels = 500;
inline constexpr const char* kActBoardFile = "setting\\actboard.xml";

extern const TableSpec kAchievementTable;
extern const TableSpec kCollectionTable;
extern const TableSpec kCrownTable;
extern const TableSpec kLoginGiftTable;
extern const TableSpec kActivityURLTable;

bool LoadAchievementTable(const char* systemFile);
bool LoadCollectionTable(const char* systemFile);
bool LoadCrownTable(const char* systemFile);
bool LoadLoginGiftTable(const char* systemFile);
bool LoadActivityURLTable(const char* systemFile);
bool ReadAchievementRecord(pugi::xml_node node, CTableFile& file);
bool ReadCollectionRecord(pugi::xml_node node, CTableFile& file);
bool ReadCrownRecord(pugi::xml_node node, CTableFile& file);
bool ReadLoginGiftRecord(pugi::xml_node node, CTableFile& file);
bool ReadActivityURLRecord(pugi::xml_node node, CTableFile& file);

// The achievement type list, built once after every table is loaded.
void BuildAchievementTypes();
// The activity board: entries open at load time with a positive sort and type, by sort.
void LoadActBoard(const char* path);
bool LoadActBoardStep(const char* systemFile);
const std::map<int32_t, ActBoardEntry>& ActBoard();
void ReleaseActBoard();

namespace datas {
const AchievementDefine* GetAchievementData(int id);
const CollectionDefine* GetCollectionData(int id);
const CrownDefine* GetCrownData(int id);
const LoginGiftDefine* GetLoginGiftData(int id);
const ActivityURLDefine* GetActivityURLData(int id);
// The type list indexed directly: an index outside it gives "" or 0.
int GetAchievementMainTypeCount();
const char* GetAchievementMainType(int mainType);
int GetAchievementSubTypeCount(int mainType);
const char* GetAchievementTypeText(int mainType, int subType);
// Collection ids by type 0..8 and level 1..499 (0 = none), and records per type.
int GetCollectionByTypeLevel(int type, int level);
int GetCollectionTypeCount(int type);
int CalcCltnBasePoint(int kind, int grade);
int CalcCltnPoint(int level, int value, int kind, int grade);
}  // namespace datas
