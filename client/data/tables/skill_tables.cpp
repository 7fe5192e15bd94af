// Skill, Make and Mat as table descriptions; Make derives its material count.
#include "client/data/tables/skill_tables.h"

#include <string>

namespace {

// The field macros are expanded here into descriptor arrays, and a TableSpec joins each array to
// its record store, its id limits and any hooks. Loading runs downwards: a Load function passes
// the spec's tag and a Read function to LoadTableList, and the Read function gives its node, with
// the spec, to ReadTableRecord. The datas functions then answer from the same specs and stores, so
// they depend on the matching table having been loaded first.
constexpr FieldDesc kSkillFields[] = {VR_SKILL_FIELDS(VR_FIELD_DESC, SkillDefine)};
constexpr FieldDesc kMakeFields[] = {VR_MAKE_FIELDS(VR_FIELD_DESC, MakeDefine)};
constexpr FieldDesc kMatFields[] = {VR_MAT_FIELDS(VR_FIELD_DESC, MatDefine)};

RecordStore<SkillDefine> g_skills;
RecordStore<MakeDefine> g_makes;
RecordStore<MatDefine> g_mats;

// Pairs after a gap still count.
void CountMaterials(void* record, int, pugi::xml_node, CTableFile&) {
    MakeDefine* make = static_cast<MakeDefine*>(record);
    make->mat_count = 0;
    // A pair needs both values above 0: mat 5, 0, 7 with num 2, 4, 1 gives 2. The result tells how
    // many pairs are in use, not where they sit, so readers must still test all five slots.
    for (int i = 0; i < 5; ++i)
        if (make->mat[i] > 0 && make->num[i] > 0) ++make->mat_count;
}

void DescribeMake(const void* record, int, std::string& out) {
    out += "mat_count = " + std::to_string(static_cast<const MakeDefine*>(record)->mat_count) + "\n";
}

}  // namespace

const TableSpec kSkillTable{.name = "Skill", .tag = "skill", .max = 37, .lowest = 1, .sheetBase = 1280000000,
                            .fields = kSkillFields, .store = &g_skills};
// mat_count has no descriptor in kMakeFields, so the two hooks fill it and print it.
const TableSpec kMakeTable{.name = "Make", .tag = "make", .max = 4097, .lowest = 1, .sheetBase = 0,
                           .fields = kMakeFields, .store = &g_makes, .afterRead = CountMaterials,
                           .describe = DescribeMake};
const TableSpec kMatTable{.name = "Mat", .tag = "mat", .max = 1101, .lowest = 1, .sheetBase = 1190000000,
                          .fields = kMatFields, .store = &g_mats};

bool ReadSkillRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kSkillTable, node, file); }
bool ReadMakeRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kMakeTable, node, file); }
bool ReadMatRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kMatTable, node, file); }
bool LoadSkillTable(const char* systemFile) { return LoadTableList(systemFile, kSkillTable.tag, ReadSkillRecord); }
bool LoadMakeTable(const char* systemFile) { return LoadTableList(systemFile, kMakeTable.tag, ReadMakeRecord); }
bool LoadMatTable(const char* systemFile) { return LoadTableList(systemFile, kMatTable.tag, ReadMatRecord); }

namespace datas {
const SkillDefine* GetSkillData(int id) { return GetRecordAs<SkillDefine>(kSkillTable, id); }
const MakeDefine* GetMakeData(int id) { return GetRecordAs<MakeDefine>(kMakeTable, id); }
const MatDefine* GetMatData(int id) { return GetRecordAs<MatDefine>(kMatTable, id); }

bool IsSkillUsedByMake(int skillId) {
    // The bound is the table's max less one (4097 - 1); change both together.
    for (int id = 1; id <= 4096; ++id) {
        const MakeDefine* make = g_makes.Get(id);
        if (!make) continue;
        for (int32_t s : make->skill)
            if (s == skillId) return true;
    }
    return false;
}

bool IsSkillExclusive(int skillId, int otherSkillId) {
    const SkillDefine* skill = g_skills.Get(skillId);
    // Only skillId's own record is consulted, so swapping the arguments can change the answer.
    return skill && (otherSkillId == skill->exclusive1 || otherSkillId == skill->exclusive2);
}
}  // namespace datas
