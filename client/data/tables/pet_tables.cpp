// Petskill and Petstar as table descriptions; the level lookup over the Petstar thresholds.
#include "client/data/tables/pet_tables.h"

namespace {

constexpr FieldDesc kPetskillFields[] = {VR_PETSKILL_FIELDS(VR_FIELD_DESC, PetskillDefine)};
constexpr FieldDesc kPetstarFields[] = {VR_PETSTAR_FIELDS(VR_FIELD_DESC, PetstarDefine)};

RecordStore<PetskillDefine> g_petskills;
RecordStore<PetstarDefine> g_petstars;

// The threshold of a Petstar record's column; false when the record is missing.
bool Threshold(int id, uint32_t column, int* out) {
    const PetstarDefine* s = g_petstars.Get(id);
    if (!s) return false;
    const int32_t values[8] = {s->HP, s->MP, s->attack, s->defend, s->magic_attack, s->magic_defend, s->hit, s->dodge};
    *out = values[column];
    return true;
}

}  // namespace

const TableSpec kPetskillTable{.name = "Petskill", .tag = "petskill", .max = 513, .lowest = 1,
                               .sheetBase = 1230000000, .fields = kPetskillFields, .store = &g_petskills};
const TableSpec kPetstarTable{.name = "Petstar", .tag = "petstar", .max = 100, .lowest = 1, .sheetBase = 0,
                              .fields = kPetstarFields, .store = &g_petstars};

bool ReadPetskillRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetskillTable, node, file); }
bool ReadPetstarRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetstarTable, node, file); }
bool LoadPetskillTable(const char* systemFile) {
    return LoadTableList(systemFile, kPetskillTable.tag, ReadPetskillRecord);
}
bool LoadPetstarTable(const char* systemFile) { return LoadTableList(systemFile, kPetstarTable.tag, ReadPetstarRecord); }

namespace datas {
const PetskillDefine* GetPetskillData(int id) { return GetRecordAs<PetskillDefine>(kPetskillTable, id); }
const PetstarDefine* GetPetstarData(int id) { return GetRecordAs<PetstarDefine>(kPetstarTable, id); }

int GetLevelFromValue(int value, uint32_t column) {
    if (value == 0 || column > 7) return 0;
    for (int i = 1; i <= 79; ++i) {
        int lo, hi;
        if (!Threshold(i, column, &lo) || !Threshold(i + 1, column, &hi)) continue;
        if (lo <= value && value < hi) return i;
    }
    int first;
    if (!Threshold(1, column, &first)) return 0;
    return value < first ? 0 : 80;
}
}  // namespace datas
