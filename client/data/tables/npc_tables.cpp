// Npc as a table description; its after-read hook derives the attack pair, the magic list counts
// and the fear flag.
#include "client/data/tables/npc_tables.h"

#include <climits>
#include <map>
#include <string>

namespace {

constexpr FieldDesc kNpcFields[] = {VR_NPC_FIELDS(VR_FIELD_DESC, NpcDefine)};

RecordStore<NpcDefine> g_npcs;
// Object sequences by name: the reader of definition files that would fill it is never run, so
// the map is created empty with the table and freed with it.
std::map<std::string, int32_t> g_objectSequences;
void ReleaseObjectSequences() { g_objectSequences.clear(); }

template <size_t N>
int32_t CountAboveZero(const int32_t (&list)[N]) {
    int32_t n = 0;
    for (int32_t v : list)
        if (v > 0) ++n;
    return n;
}

void FinishNpc(void* record, int, pugi::xml_node, CTableFile&) {
    NpcDefine* npc = static_cast<NpcDefine*>(record);
    const int64_t a = npc->attack, r = npc->attack_range;
    auto clamp = [](int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    npc->attack = clamp(a - r);
    npc->attack_range = clamp(a + r);
    npc->assist_count = CountAboveZero(npc->magic_assis);
    npc->heal_count = CountAboveZero(npc->magic_heal);
    npc->combat_count = CountAboveZero(npc->magic_combat);
    npc->fear = npc->fear != 0 ? 1 : 0;
}

void DescribeNpc(const void* record, int, std::string& out) {
    const NpcDefine* npc = static_cast<const NpcDefine*>(record);
    out += "assist_count = " + std::to_string(npc->assist_count) + "\n";
    out += "heal_count = " + std::to_string(npc->heal_count) + "\n";
    out += "combat_count = " + std::to_string(npc->combat_count) + "\n";
}

}  // namespace

const TableSpec kNpcTable{.name = "Npc", .tag = "npc", .max = 35001, .lowest = 1, .sheetBase = 1200000000,
                          .fields = kNpcFields, .store = &g_npcs, .afterRead = FinishNpc,
                          .release = ReleaseObjectSequences, .describe = DescribeNpc};

bool ReadNpcRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kNpcTable, node, file); }
bool LoadNpcTable(const char* systemFile) { return LoadTableList(systemFile, kNpcTable.tag, ReadNpcRecord); }

void PlaceNpcRecord(int id, const NpcDefine& record) {
    if (id < 0 || id >= kNpcTable.max) return;
    void* copy = g_npcs.NewRecord();
    *static_cast<NpcDefine*>(copy) = record;
    g_npcs.Place(id, copy);
}

namespace datas {
const NpcDefine* GetNpcData(int id) { return GetRecordAs<NpcDefine>(kNpcTable, id); }
NpcDefine* const* GetNpcArray() { return g_npcs.Array(); }
size_t GetObjectSequenceCount() { return g_objectSequences.size(); }
}  // namespace datas
