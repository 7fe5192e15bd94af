// Class, Clothesrule, Doll, Furniture, Crops, CatchPet, JumpMap and JumpMapClass as table
// descriptions, and the class and furniture lookups.
#include "client/data/tables/world_tables.h"

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/skill_tables.h"

namespace {

// Ties eight XML tables to the shared table code: each has a field array expanded from its macro
// list, a record store, and a spec that joins the two. The macro-made Load functions hand the
// spec's tag and the matching Read function to LoadTableList, and the Read functions pass the spec
// on to ReadTableRecord. The lookups in datas go through the same specs and stores. Two groups of
// helpers build on them: finding a class from nine skills, and finding the furniture of an item,
// which also depend on the skill and item tables.
constexpr FieldDesc kClassFields[] = {VR_CLASS_FIELDS(VR_FIELD_DESC, ClassDefine)};
constexpr FieldDesc kClothesruleFields[] = {VR_CLOTHESRULE_FIELDS(VR_FIELD_DESC, ClothesruleDefine)};
constexpr FieldDesc kDollFields[] = {VR_DOLL_FIELDS(VR_FIELD_DESC, DollDefine)};
constexpr FieldDesc kFurnitureFields[] = {VR_FURNITURE_FIELDS(VR_FIELD_DESC, FurnitureDefine)};
constexpr FieldDesc kCropsFields[] = {VR_CROPS_FIELDS(VR_FIELD_DESC, CropsDefine)};
constexpr FieldDesc kCatchPetFields[] = {VR_CATCHPET_FIELDS(VR_FIELD_DESC, CatchPetDefine)};
constexpr FieldDesc kJumpMapFields[] = {VR_JUMPMAP_FIELDS(VR_FIELD_DESC, JumpMapDefine)};
constexpr FieldDesc kJumpMapClassFields[] = {VR_JUMPMAPCLASS_FIELDS(VR_FIELD_DESC, JumpMapClassDefine)};

// The record type of a store has to be the struct its spec's field array was expanded for.
RecordStore<ClassDefine> g_classes;
RecordStore<ClothesruleDefine> g_clothesrules;
RecordStore<DollDefine> g_dolls;
RecordStore<FurnitureDefine> g_furniture;
RecordStore<CropsDefine> g_crops;
RecordStore<CatchPetDefine> g_catchPets;
RecordStore<JumpMapDefine> g_jumpMaps;
RecordStore<JumpMapClassDefine> g_jumpMapClasses;

// Fits the typed lookup to the untyped pointer the spec expects. Class is the only table here that
// sets one, and it makes id 0 reachable although the spec's lowest id is 1.
const void* LookupClassFromZero(int id) { return datas::GetClassDataFromZero(id); }

}  // namespace

// max is one past the highest id: 21 with lowest 1 gives the classes 1..20.
const TableSpec kClassTable{.name = "Class", .tag = "class", .max = 21, .lowest = 1, .sheetBase = 1060000000,
                            .fields = kClassFields, .store = &g_classes, .lookup = LookupClassFromZero};
// The only table here whose ids begin at 0; the other seven begin at 1.
const TableSpec kClothesruleTable{.name = "Clothesrule", .tag = "clothesrule", .max = kClothesruleEntries,
                                  .lowest = 0, .sheetBase = 0, .fields = kClothesruleFields, .store = &g_clothesrules};
// sheetBase is 0 for the tables without Sheet fields. The four that have such fields (Class,
// Crops, JumpMap and JumpMapClass) each carry a base of their own.
const TableSpec kDollTable{.name = "Doll", .tag = "doll", .max = 12001, .lowest = 1, .sheetBase = 0,
                           .fields = kDollFields, .store = &g_dolls};
const TableSpec kFurnitureTable{.name = "Furniture", .tag = "furniture", .max = 3001, .lowest = 1, .sheetBase = 0,
                                .fields = kFurnitureFields, .store = &g_furniture};
const TableSpec kCropsTable{.name = "Crops", .tag = "crops", .max = 3000, .lowest = 1, .sheetBase = 1080000000,
                            .fields = kCropsFields, .store = &g_crops};
// The tag differs from the table name here. The Load function passes the tag, so "catch" is what
// LoadTableList receives.
const TableSpec kCatchPetTable{.name = "CatchPet", .tag = "catch", .max = 5000, .lowest = 1, .sheetBase = 0,
                               .fields = kCatchPetFields, .store = &g_catchPets};
const TableSpec kJumpMapTable{.name = "JumpMap", .tag = "jumpmap", .max = 1001, .lowest = 1, .sheetBase = 1160000000,
                              .fields = kJumpMapFields, .store = &g_jumpMaps};
const TableSpec kJumpMapClassTable{.name = "JumpMapClass", .tag = "jumpmapclass", .max = 51, .lowest = 1,
                                   .sheetBase = 1170000000, .fields = kJumpMapClassFields, .store = &g_jumpMapClasses};

// Name is pasted into three identifiers: Doll uses kDollTable and defines ReadDollRecord and
// LoadDollTable. The spelling must therefore agree with the spec above and the declarations in the
// header.
#define VR_WORLD_TABLE_FUNCTIONS(Name)                                                                         \
    bool Read##Name##Record(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(k##Name##Table, node, file); } \
    bool Load##Name##Table(const char* systemFile) {                                                           \
        return LoadTableList(systemFile, k##Name##Table.tag, Read##Name##Record);                             \
    }
VR_WORLD_TABLE_FUNCTIONS(Class)
VR_WORLD_TABLE_FUNCTIONS(Clothesrule)
VR_WORLD_TABLE_FUNCTIONS(Doll)
VR_WORLD_TABLE_FUNCTIONS(Furniture)
VR_WORLD_TABLE_FUNCTIONS(Crops)
VR_WORLD_TABLE_FUNCTIONS(CatchPet)
VR_WORLD_TABLE_FUNCTIONS(JumpMap)
VR_WORLD_TABLE_FUNCTIONS(JumpMapClass)
#undef VR_WORLD_TABLE_FUNCTIONS

namespace datas {
const ClassDefine* GetClassData(int id) { return GetRecordAs<ClassDefine>(kClassTable, id); }
// Passes 0 as the lowest id in place of the spec's 1, so the record of class 0 can be fetched as
// well.
const ClassDefine* GetClassDataFromZero(int id) {
    return static_cast<const ClassDefine*>(GetTableRecord(kClassTable, id, 0));
}
// Hands out the store's own pointer array without any bounds check; the caller keeps the index
// within 0..22 and tests each entry for null.
ClothesruleDefine* const* GetClothesruleArray() { return g_clothesrules.Array(); }
const DollDefine* GetDollData(int id) { return GetRecordAs<DollDefine>(kDollTable, id); }
const FurnitureDefine* GetFurnitureData(int id) { return GetRecordAs<FurnitureDefine>(kFurnitureTable, id); }
const CropsDefine* GetCropsData(int id) { return GetRecordAs<CropsDefine>(kCropsTable, id); }
const CatchPetDefine* GetCatchPetData(int id) { return GetRecordAs<CatchPetDefine>(kCatchPetTable, id); }
const JumpMapDefine* GetJumpMapData(int id) { return GetRecordAs<JumpMapDefine>(kJumpMapTable, id); }
const JumpMapClassDefine* GetJumpMapClassData(int id) {
    return GetRecordAs<JumpMapClassDefine>(kJumpMapClassTable, id);
}
int GetJumpMapHighestId() { return g_jumpMaps.Highest(); }
int GetJumpMapClassHighestId() { return g_jumpMapClasses.Highest(); }

int GetClassBySkills(const int32_t skills[9]) {
    // 64-bit sums keep the added pt values of nine skills clear of the 32-bit limit.
    int64_t sums[20] = {};
    for (int i = 0; i < 9; ++i) {
        // An id that appears in two slots is added twice.
        if (skills[i] == 0) continue;
        const SkillDefine* skill = GetSkillData(skills[i]);
        if (!skill) continue;
        for (int c = 0; c < 20; ++c) sums[c] += skill->pt[c];
    }
    int best = 0;
    int64_t bestSum = 0;
    for (int c = 0; c < 20; ++c) {
        // The strict comparison keeps the first of equal sums: with 5 at c = 2 and again at c = 7,
        // best stays 3. Since bestSum starts at 0, sums of 0 or less leave best at 0.
        if (sums[c] > bestSum) {
            bestSum = sums[c];
            best = c + 1;
        }
    }
    return best;
}

const char* GetClassValue(int flag, int classId) {
    const ClassDefine* c = GetClassDataFromZero(classId);
    // The shared empty text instead of null lets callers use the result directly.
    if (!c) return GetEmptyText();
    // Any flag other than 0 selects the second text.
    return flag == 0 ? c->text1 : c->text2;
}

// When no class wins, GetClassBySkills gives 0, and the text then comes from the record of class 0
// if there is one.
const char* GetClassValueBySkills(int flag, const int32_t skills[9]) {
    return GetClassValue(flag, GetClassBySkills(skills));
}

int GetItemFurnitureId(const int32_t* item) {
    if (!item) return 0;
    const ItemDefine* def = GetItemData(*item);
    // 0 is refused before the furniture lookup, because 0 is this function's answer for no
    // furniture.
    if (!def || def->param1 == 0 || !GetFurnitureData(def->param1)) return 0;
    return def->param1;
}

const FurnitureDefine* GetItemFurniture(const int32_t* item) {
    int id = GetItemFurnitureId(item);
    // A non-zero id has already been found in the Furniture table, so this second lookup finds the
    // same record.
    return id == 0 ? nullptr : GetFurnitureData(id);
}
}  // namespace datas
