// Achievements with their two-level type list, collections with their index by type and level,
// crowns, login gifts, the links of the activity icons and the activity board.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"
#include "client/data/tables/combat_fields.h"

// Declares the records, table specs, loaders and queries for achievements, collections, crowns,
// login gifts, activity links and the activity board. Each field list is a macro over an operation
// X and a record type R; it is expanded here into struct members and again in the table
// descriptions, so a field added to a list reaches both. The tables are loaded first, then
// BuildAchievementTypes runs, and only after that do the type list queries in datas have anything
// to return.
#define VR_ACHIEVEMENT_FIELDS(X, R)                   \
    VR_FIELD(X, R, Int, id)                           \
    VR_FIELD(X, R, Int, main_type)                    \
    VR_FIELD(X, R, Int, sub_type)                     \
    VR_FIELD_TEXT(X, R, Sheet, main_type_text, 0, 40) \
    VR_FIELD_TEXT(X, R, Sheet, sub_type_text, 1, 40)  \
    VR_FIELD_TEXT(X, R, Sheet, name, 2, 40)           \
    VR_FIELD(X, R, Int, special_name)                 \
    VR_FIELD(X, R, Int, rule_type)                    \
    X(R, Int, rule_param, "rule_param%d", 9, 1, 0, 0) \
    VR_FIELD(X, R, Int, ach_points)                   \
    VR_FIELD(X, R, Int, visible)                      \
    VR_FIELD(X, R, Int, broadcast)                    \
    VR_FIELD_TEXT(X, R, Sheet, description, 3, 1200)  \
    VR_FIELD(X, R, Int, ach_disable)

// The level and type fields place a record in the index by type and level; a record outside the
// indexed ranges can be reached only by its id.
#define VR_COLLECTION_FIELDS(X, R)                     \
    VR_FIELD(X, R, Int, id)                            \
    VR_FIELD(X, R, Int, level)                         \
    VR_FIELD(X, R, Int, type)                          \
    VR_FIELD(X, R, Int, cltn_value)                    \
    VR_FIELD(X, R, Int, HP)                            \
    VR_FIELD(X, R, Int, hp_def)                        \
    VR_FIELD(X, R, Int, MP)                            \
    VR_FIELD(X, R, Int, SP)                            \
    VR_FIELD(X, R, Int, mp_def)                        \
    VR_FIELD(X, R, Int, attack)                        \
    VR_FIELD(X, R, Int, defend)                        \
    VR_COMBAT_FIELDS(X, R, VR_STAT, VR_ELEMENT_RESIST) \
    VR_FIELD(X, R, Int, critical)                      \
    VR_FIELD(X, R, Int, move_speed)                    \
    VR_FIELD(X, R, Int, attack_speed)                  \
    VR_FIELD(X, R, Int, weight)                        \
    VR_FIELD(X, R, Int, phsical_damage)                \
    VR_FIELD(X, R, Int, magic_damage)                  \
    VR_FIELD(X, R, Int, phsical_offset)                \
    VR_FIELD(X, R, Int, magic_offset)                  \
    VR_FIELD(X, R, Int, phsical_hit)                   \
    VR_FIELD(X, R, Int, phsical_rebound)               \
    VR_FIELD(X, R, Int, magic_rebound)                 \
    VR_FIELD(X, R, Int, phsical_evade)                 \
    VR_FIELD(X, R, Int, double_exp)                    \
    VR_FIELD(X, R, Int, double_skillexp)               \
    VR_FIELD(X, R, Int, double_drop)                   \
    VR_FIELD(X, R, Int, gather_speed)                  \
    VR_FIELD(X, R, Int, make_speed)                    \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 64)

#define VR_CROWN_FIELDS(X, R)                \
    VR_FIELD(X, R, Int, id)                  \
    VR_FIELD(X, R, Int, prestige)            \
    VR_FIELD_TEXT(X, R, Sheet, name, 0, 32)  \
    VR_FIELD_TEXT(X, R, Sheet, text2, 1, 32) \
    VR_FIELD(X, R, Int, value)               \
    VR_FIELD(X, R, Int, hide)

// The numbered fields call X directly: "item%d" with 3 and 1 stands for item1 to item3, held in
// item[0] to item[2]. CountLoginGifts builds the same names and loops to 3 itself, so a longer
// list means changing both places.
#define VR_LOGINGIFT_FIELDS(X, R)         \
    VR_FIELD(X, R, Int, days)             \
    VR_FIELD(X, R, Int, gift_count)       \
    X(R, Int, item, "item%d", 3, 1, 0, 0) \
    X(R, Int, num, "num%d", 3, 1, 0, 0)

#define VR_ACTIVITYURL_FIELDS(X, R)        \
    VR_FIELD(X, R, Int, icon)              \
    VR_FIELD_TEXT(X, R, Text, url, 256, 0)

// After reading, main_type and sub_type are 0; BuildAchievementTypes then sets them to positions
// in the type list. It passes over records that are disabled, invisible or lack either type text,
// so 0 alone does not show that a record is listed.
struct AchievementDefine {
    VR_ACHIEVEMENT_FIELDS(VR_FIELD_MEMBER, AchievementDefine)
};
struct CollectionDefine {
    VR_COLLECTION_FIELDS(VR_FIELD_MEMBER, CollectionDefine)
};
struct CrownDefine {
    VR_CROWN_FIELDS(VR_FIELD_MEMBER, CrownDefine)
};
// Only the first gift_count entries are complete pairs. The item after them may be set while its
// num is 0, so loops should stop at gift_count and not at the first empty item.
struct LoginGiftDefine {
    VR_LOGINGIFT_FIELDS(VR_FIELD_MEMBER, LoginGiftDefine)
};
struct ActivityURLDefine {
    VR_ACTIVITYURL_FIELDS(VR_FIELD_MEMBER, ActivityURLDefine)
};

// One board entry, filled by LoadActBoard. A missing id or param is -1, a missing or negative
// btnicon is 0, and a time that cannot be read is the text "0". Entries on the board have a
// positive sort and type.
struct ActBoardEntry {
    int32_t id, type, btnicon;
    // One byte more than the 24 that LoadActBoard passes to CopyCharsN, so the two numbers must
    // change together.
    char name[25];
    char start_time[11];
    char end_time[11];
    int32_t sort, param1, param2, param3;
};

constexpr int kCollectionTypes = 9;
// Sizes the index and bounds its checks. Column 0 stays empty, so 500 columns hold levels 1 to
// 499.
constexpr int kCollectionLevels = 500;
inline constexpr const char* kActBoardFile = "setting\\actboard.xml";

// These declarations give the specs external linkage; a const object at namespace scope would
// otherwise be local to its source file.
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
// The signature has to match RecordFn, since the loaders pass these functions to LoadTableList.
bool ReadAchievementRecord(pugi::xml_node node, CTableFile& file);
bool ReadCollectionRecord(pugi::xml_node node, CTableFile& file);
bool ReadCrownRecord(pugi::xml_node node, CTableFile& file);
bool ReadLoginGiftRecord(pugi::xml_node node, CTableFile& file);
bool ReadActivityURLRecord(pugi::xml_node node, CTableFile& file);

// The achievement type list, built once after every table is loaded.
void BuildAchievementTypes();
// The activity board: entries open at load time with a positive sort and type, by sort.
void LoadActBoard(const char* path);
// Takes a file name like the table loaders but does not use it; the path is always kActBoardFile.
bool LoadActBoardStep(const char* systemFile);
// Refers to the live map, so references and iterators into it end with the next LoadActBoard or
// ReleaseActBoard.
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
// Counts indexed records, not filled levels: two records of one type and level add 2.
int GetCollectionTypeCount(int type);
int CalcCltnBasePoint(int kind, int grade);
// An unknown kind gives 0, and so does a grade outside 0..2, except that kind 5 looks up grade + 1
// and so accepts -1..1.
int CalcCltnPoint(int level, int value, int kind, int grade);
}  // namespace datas
