// Character and world tables: classes, clothes rules, doll look sets, furniture, crops, catchable
// pets, and the jump points between maps with their classes; the lookups over classes and
// furniture items.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_CLASS_FIELDS(X, R)                   \
    X(R, Sheet, text1, "text1", 1, 0, 0, 32)    \
    X(R, Sheet, text2, "text2", 1, 0, 1, 32)    \
    X(R, Sheet, text3, "text3", 1, 0, 2, 300)
struct ClassDefine {
    VR_CLASS_FIELDS(VR_FIELD_MEMBER, ClassDefine)
};

#define VR_CLOTHESRULE_FIELDS(X, R)                         \
    X(R, Int, id, "id", 1, 0, 0, 0)                         \
    X(R, Int, basepowervalue, "basepowervalue", 1, 0, 0, 0) \
    X(R, Int, power, "power", 1, 0, 0, 0)                   \
    X(R, Int, attrvalue, "attrvalue", 1, 0, 0, 0)
struct ClothesruleDefine {
    VR_CLOTHESRULE_FIELDS(VR_FIELD_MEMBER, ClothesruleDefine)
};
constexpr int kClothesruleEntries = 23;

#define VR_DOLL_FIELDS(X, R)                    \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)       \
    X(R, Int, head, "head", 1, 0, 0, 0)         \
    X(R, Int, body, "body", 1, 0, 0, 0)         \
    X(R, Int, mainhand, "mainhand", 1, 0, 0, 0) \
    X(R, Int, offhand, "offhand", 1, 0, 0, 0)   \
    X(R, Int, hands, "hands", 1, 0, 0, 0)       \
    X(R, Int, feet, "feet", 1, 0, 0, 0)         \
    X(R, Int, back, "back", 1, 0, 0, 0)         \
    X(R, Int, ride, "ride", 1, 0, 0, 0)         \
    X(R, Int, robot, "robot", 1, 0, 0, 0)       \
    X(R, Int, cltntype, "cltntype", 1, 0, 0, 0)
struct DollDefine {
    // Bits of flag: the layers the record dresses, and what the head, body and back show. The
    // body and back bits mean the same in a worn item's own flag word.
    static constexpr uint32_t kHead = 0x1, kBody = 0x2, kMainHand = 0x4, kOffHand = 0x8, kHands = 0x10, kFeet = 0x20,
                              kBack = 0x40, kRide = 0x80, kRobot = 0x100;
    static constexpr uint32_t kHeadHalf = 0x200;   // the hair drawn in the short style
    static constexpr uint32_t kHeadFull = 0x400;   // no hair drawn
    static constexpr uint32_t kBodySwap = 0x800;   // the body's look drawn on layer 10, not 3
    static constexpr uint32_t kBackSwap = 0x1000;  // the back's look drawn on layer 11, not 5
    // A full costume (one body picture for the whole figure); on a weapon costume, its own
    // missile and bare-handed attack.
    static constexpr uint32_t kFullCostume = 0x2000;
    VR_DOLL_FIELDS(VR_FIELD_MEMBER, DollDefine)
};

#define VR_FURNITURE_FIELDS(X, R)               \
    X(R, Int, decorate, "decorate", 1, 0, 0, 0) \
    X(R, Int, type, "type", 1, 0, 0, 0)         \
    X(R, Int, score, "score", 1, 0, 0, 0)       \
    X(R, Text, param1, "param1", 1, 0, 20, 0)   \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)
struct FurnitureDefine {
    VR_FURNITURE_FIELDS(VR_FIELD_MEMBER, FurnitureDefine)
};

#define VR_CROPS_FIELDS(X, R)                           \
    X(R, Int, id, "id", 1, 0, 0, 0)                     \
    X(R, Int, obdid, "obdid", 1, 0, 0, 0)               \
    X(R, Sheet, name, "name", 1, 0, 0, 32)              \
    X(R, Int, croptype, "croptype", 1, 0, 0, 0)         \
    X(R, Int, cropdropdata, "cropdropdata", 1, 0, 0, 0) \
    X(R, Int, elseprize, "elseprize", 1, 0, 0, 0)       \
    X(R, Int, elseprizenum, "elseprizenum", 1, 0, 0, 0) \
    X(R, Int, fertilizenum, "fertilizenum", 1, 0, 0, 0) \
    X(R, Int, waternum, "waternum", 1, 0, 0, 0)         \
    X(R, Int, totalcropnum, "totalcropnum", 1, 0, 0, 0) \
    X(R, Int, ownercropnum, "ownercropnum", 1, 0, 0, 0) \
    X(R, Int, growtime, "growtime", 1, 0, 0, 0)         \
    X(R, Sheet, description, "description", 1, 0, 1, 1200)
struct CropsDefine {
    VR_CROPS_FIELDS(VR_FIELD_MEMBER, CropsDefine)
};

#define VR_CATCHPET_FIELDS(X, R)                    \
    X(R, Int, id, "id", 1, 0, 0, 0)                 \
    X(R, Int, monster_id, "monster_id", 1, 0, 0, 0) \
    X(R, Int, pet_id, "pet_id", 1, 0, 0, 0)         \
    X(R, Int, prob, "prob", 1, 0, 0, 0)
struct CatchPetDefine {
    VR_CATCHPET_FIELDS(VR_FIELD_MEMBER, CatchPetDefine)
};

#define VR_JUMPMAP_FIELDS(X, R)                 \
    X(R, Int, id, "id", 1, 0, 0, 0)             \
    X(R, Int, stageid, "stageid", 1, 0, 0, 0)   \
    X(R, Sheet, name, "name", 1, 0, 0, 50)      \
    X(R, Sheet, name2, "name2", 1, 0, 1, 50)    \
    X(R, Int, destx, "destx", 1, 0, 0, 0)       \
    X(R, Int, desty, "desty", 1, 0, 0, 0)       \
    X(R, Int, class_, "class%d", 5, 1, 0, 0)
struct JumpMapDefine {
    VR_JUMPMAP_FIELDS(VR_FIELD_MEMBER, JumpMapDefine)
};

#define VR_JUMPMAPCLASS_FIELDS(X, R)   \
    X(R, Int, id, "id", 1, 0, 0, 0)    \
    X(R, Sheet, name, "name", 1, 0, 0, 26)
struct JumpMapClassDefine {
    VR_JUMPMAPCLASS_FIELDS(VR_FIELD_MEMBER, JumpMapClassDefine)
};

extern const TableSpec kClassTable;
extern const TableSpec kClothesruleTable;
extern const TableSpec kDollTable;
extern const TableSpec kFurnitureTable;
extern const TableSpec kCropsTable;
extern const TableSpec kCatchPetTable;
extern const TableSpec kJumpMapTable;
extern const TableSpec kJumpMapClassTable;

bool LoadClassTable(const char* systemFile);
bool LoadClothesruleTable(const char* systemFile);
bool LoadDollTable(const char* systemFile);
bool LoadFurnitureTable(const char* systemFile);
bool LoadCropsTable(const char* systemFile);
bool LoadCatchPetTable(const char* systemFile);
bool LoadJumpMapTable(const char* systemFile);
bool LoadJumpMapClassTable(const char* systemFile);
bool ReadClassRecord(pugi::xml_node node, CTableFile& file);
bool ReadClothesruleRecord(pugi::xml_node node, CTableFile& file);
bool ReadDollRecord(pugi::xml_node node, CTableFile& file);
bool ReadFurnitureRecord(pugi::xml_node node, CTableFile& file);
bool ReadCropsRecord(pugi::xml_node node, CTableFile& file);
bool ReadCatchPetRecord(pugi::xml_node node, CTableFile& file);
bool ReadJumpMapRecord(pugi::xml_node node, CTableFile& file);
bool ReadJumpMapClassRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const ClassDefine* GetClassData(int id);          // 1..20
const ClassDefine* GetClassDataFromZero(int id);  // 0..20
ClothesruleDefine* const* GetClothesruleArray();  // index = id 0..22, null while not loaded
const DollDefine* GetDollData(int id);
const FurnitureDefine* GetFurnitureData(int id);
const CropsDefine* GetCropsData(int id);
const CatchPetDefine* GetCatchPetData(int id);
const JumpMapDefine* GetJumpMapData(int id);
const JumpMapClassDefine* GetJumpMapClassData(int id);
// The highest ids stored, up to which the jump-map windows walk their tables.
int GetJumpMapHighestId();
int GetJumpMapClassHighestId();

// The class 1..20 whose summed pt values over the 9 skills (0 = no skill) is highest, the lower
// class on a tie; 0 when no sum is above 0. A skill without a Skill record adds nothing.
int GetClassBySkills(const int32_t skills[9]);
// The first (flag 0) or second text of a class's record (class 0 included); the empty text when
// the class has no record.
const char* GetClassValue(int flag, int classId);
const char* GetClassValueBySkills(int flag, const int32_t skills[9]);
// An item object's furniture: item points at the object's first field, its item id. The id is the
// item's param1 when that names a Furniture record, else 0 (also for a null object).
int GetItemFurnitureId(const int32_t* item);
const FurnitureDefine* GetItemFurniture(const int32_t* item);
}  // namespace datas
