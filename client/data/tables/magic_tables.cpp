// Magic as a table description; its after-read hook derives the damage pair, the coefficient,
// the status mark and the group entry.
#include "client/data/tables/magic_tables.h"

#include <array>
#include <climits>
#include <map>
#include <string>

#include "client/data/table/data_log.h"

namespace {

// Loads Magic records into g_magics and, in the same pass, builds g_magicGroups, an index from
// group and level to record id. FinishMagic rewrites the fields of each record in place and then
// enters its id in the index. The index is cleared through the table's release hook, so it does
// not outlive the records it names. CheckLoadedTables and the lookups scan or query this shared
// state and are useful only after the load.
constexpr FieldDesc kMagicFields[] = {VR_MAGIC_FIELDS(VR_FIELD_DESC, MagicDefine)};
constexpr int kMagicMax = 25001;
constexpr int kGroupLevels = 5;

RecordStore<MagicDefine> g_magics;
std::map<int, std::array<int32_t, kGroupLevels>> g_magicGroups;

// Callers must compute in 64 bits first; an int32 overflow before the call could not be undone
// here.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// The (magic_status, magic_effect) pairs that carry the status mark.
struct StatusPair {
    int64_t status;
    uint32_t effect;
};
constexpr StatusPair kMarkedStatus[] = {{2, 1}, {4, 2}, {0, 3}, {7, 4}, {2055, 5}, {8, 6}, {24, 7}, {2055, 14}, {0, 26}};

// Damage 50 with range 10 becomes 40 and 60, and a coefficient of 0 is raised to 10. Running it
// twice on a record would spread the damage pair again.
void FinishMagic(void* record, int id, pugi::xml_node, CTableFile&) {
    MagicDefine* m = static_cast<MagicDefine*>(record);
    const int64_t d = m->damage, r = m->damage_range;
    m->damage = Clamp32(d - r);
    m->damage_range = Clamp32(d + r);
    m->damage_coefficient = m->damage_coefficient < 10 ? 10 : m->damage_coefficient > 500 ? 500 : m->damage_coefficient;
    for (const StatusPair& p : kMarkedStatus) {
        // Both values must match exactly, not just share bits: status 2055 with effect 5 becomes
        // 67591, while 2055 with effect 6 stays unmarked.
        if (m->magic_status == p.status && m->magic_effect == p.effect) {
            m->magic_status |= kMagicStatusMark;
            break;
        }
    }
    // A level outside 1..5 has no place in the five-entry group: the record is kept, the group
    // table is left alone.
    if (m->group > 0 && m->magic_level >= 1 && m->magic_level <= kGroupLevels) {
        auto [it, added] = g_magicGroups.try_emplace(m->group);
        if (added) it->second.fill(0);
        // A later record with the same group and level replaces the id. Levels never filled stay
        // 0, which GetMagicByGroupLevel returns for "none".
        it->second[m->magic_level - 1] = id;
    }
}

void ReleaseMagicGroups() { g_magicGroups.clear(); }

}  // namespace

const TableSpec kMagicTable{.name = "Magic", .tag = "magic", .max = kMagicMax, .lowest = 1, .sheetBase = 1180000000,
                            .fields = kMagicFields, .store = &g_magics, .afterRead = FinishMagic,
                            .release = ReleaseMagicGroups};

bool ReadMagicRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kMagicTable, node, file); }
bool LoadMagicTable(const char* systemFile) { return LoadTableList(systemFile, kMagicTable.tag, ReadMagicRecord); }

bool CheckLoadedTables() {
    for (int id = 0; id < kMagicMax; ++id) {
        const MagicDefine* m = g_magics.Get(id);
        if (m && m->magic_effect >= kMagicEffectLimit) {
            // Scanning upwards, the note names the lowest offending id and the check stops there.
            SetLoadFailureNote("Magic " + std::to_string(id) + " magic_effect " + std::to_string(m->magic_effect));
            return false;
        }
    }
    return true;
}

namespace datas {
const MagicDefine* GetMagicData(int id) { return GetRecordAs<MagicDefine>(kMagicTable, id); }
MagicDefine* const* GetMagicArray() { return g_magics.Array(); }

int GetMagicByGroupLevel(int group, int level) {
    if (level < 1 || level > kGroupLevels) return 0;
    auto it = g_magicGroups.find(group);
    return it == g_magicGroups.end() ? 0 : it->second[level - 1];
}

// Walks the whole id range until a match, so avoid calling it in tight loops. A skillId of 0
// matches a record with 0 in any of its five skill fields.
bool IsSkillUsedByMagic(int skillId) {
    for (int id = 1; id < kMagicMax; ++id) {
        const MagicDefine* m = g_magics.Get(id);
        if (!m) continue;
        for (int32_t s : m->skill)
            if (s == skillId) return true;
    }
    return false;
}

int FindMagicByEffect(int effect) {
    for (int id = 1; id < kMagicMax; ++id) {
        const MagicDefine* m = g_magics.Get(id);
        if (m && m->effect == effect) return id;
    }
    return 0;
}

size_t GetMagicGroupCount() { return g_magicGroups.size(); }
}  // namespace datas
