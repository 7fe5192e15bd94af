// Pet, petattrib, Petaspect, Petskill and Petstar as table descriptions; the Npc mirror of each
// pet, the Petaspect kind index and the level lookup over the Petstar thresholds.
#include "client/data/tables/pet_tables.h"

#include <climits>
#include <cstring>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/npc_tables.h"

namespace {

// Each field list is expanded twice, into struct members in the header and into descriptors here,
// so a field added to the list reaches both.
constexpr FieldDesc kPetFields[] = {VR_PET_FIELDS(VR_FIELD_DESC, PetDefine)};
constexpr FieldDesc kPetattribFields[] = {VR_PETATTRIB_FIELDS(VR_FIELD_DESC, PetattribDefine)};
constexpr FieldDesc kPetaspectFields[] = {VR_PETASPECT_FIELDS(VR_FIELD_DESC, PetaspectDefine)};
constexpr FieldDesc kPetskillFields[] = {VR_PETSKILL_FIELDS(VR_FIELD_DESC, PetskillDefine)};
constexpr FieldDesc kPetstarFields[] = {VR_PETSTAR_FIELDS(VR_FIELD_DESC, PetstarDefine)};

RecordStore<PetDefine> g_pets;
RecordStore<PetattribDefine> g_petattribs;
RecordStore<PetaspectDefine> g_petaspects;
RecordStore<PetskillDefine> g_petskills;
// Row g holds the Petaspect ids of group g; only the first g_kindCounts[g] entries are filled and
// the rest are 0.
int32_t g_kindIds[kPetaspectKindGroups][kPetaspectKindIds];
int32_t g_kindCounts[kPetaspectKindGroups];

// Takes 64-bit input so that a sum or difference of two 32-bit values arrives whole: 2147483647 +
// 1 comes out as 2147483647 and does not wrap.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// The picture count, then the pet's Npc record: picture, a copy of the name, kind, the eight
// values move_speed .. shadow and the three sounds; every other field 0 and every other text the
// empty text, so readers of the Npc table never meet a null text.
void FinishPet(void* record, int id, pugi::xml_node, CTableFile&) {
    PetDefine* pet = static_cast<PetDefine*>(record);
    // A zero ends the count even if a later picture is set: pic 5, pic2 0, pic3 7 gives 1.
    pet->pic_count = pet->pic == 0 ? 0 : pet->pic2 == 0 ? 1 : pet->pic3 == 0 ? 2 : 3;
    NpcDefine npc{};
    npc.pic = pet->pic;
    npc.name = DataTextStore().StoreText(pet->name);
    npc.kind = pet->kind;
    npc.move_speed = pet->move_speed;
    npc.attack_speed = pet->attack_speed;
    npc.attack_distance = pet->attack_distance;
    npc.critical = pet->critical;
    npc.break_ = pet->break_;
    npc.shoot = pet->shoot;
    npc.shoot_height = pet->shoot_height;
    npc.shadow = pet->shadow;
    npc.sound_normal = DataTextStore().StoreText(pet->sound_normal);
    npc.sound_attack = DataTextStore().StoreText(pet->sound_attack);
    npc.sound_dead = DataTextStore().StoreText(pet->sound_dead);
    // The zeroed record starts with null text pointers, so a text field added to the Npc list has
    // to be filled in this function too.
    for (const char*& voice : npc.voice) voice = GetEmptyText();
    // The mirror is stored under the pet's own id, so an Npc record already at that id gives way
    // to it.
    PlaceNpcRecord(id, npc);
}

void DescribePet(const void* record, int, std::string& out) {
    out += "pic_count = " + std::to_string(static_cast<const PetDefine*>(record)->pic_count) + "\n";
}

// Flattens the pair into one index, level running fastest: kind 2, level 5 gives 2 * 181 + 5 =
// 367. The range check comes first because an oversized level would otherwise land in the next
// kind's row. A pair out of range gives -1.
int PetattribSlot(int kind, int level) {
    if (kind < 0 || kind >= kPetattribKinds || level < 0 || level >= kPetattribLevels) return -1;
    return kind * kPetattribLevels + level;
}

void FinishPetattrib(void* record, int, pugi::xml_node, CTableFile&) {
    PetattribDefine* p = static_cast<PetattribDefine*>(record);
    // Both inputs are saved before either field is written, since the upper bound needs the
    // original attack. From here on the two fields hold the low and high attack: 100 with range 15
    // becomes 85 and 115.
    const int64_t a = p->attack, r = p->attack_range;
    p->attack = Clamp32(a - r);
    p->attack_range = Clamp32(a + r);
}

// The position comes from the record's own kind and level; the id passed in is ignored.
int PlacePetattrib(const void* record, int) {
    const PetattribDefine* p = static_cast<const PetattribDefine*>(record);
    return PetattribSlot(p->kind, p->level);
}

const void* LookupPetattrib(int kind, int level) { return datas::GetPetattribData(kind, level); }

// Serves both as the table's release hook and as the first step of a rebuild.
void ClearKindIndex() {
    std::memset(g_kindIds, 0, sizeof g_kindIds);
    std::memset(g_kindCounts, 0, sizeof g_kindCounts);
}
RecordStore<PetstarDefine> g_petstars;

// The threshold of a Petstar record's column; false when the record is missing.
bool Threshold(int id, uint32_t column, int* out) {
    const PetstarDefine* s = g_petstars.Get(id);
    if (!s) return false;
    // The order of this array defines the column numbers. The column is not checked here, so the
    // caller must keep it at 7 or below.
    const int32_t values[8] = {s->HP, s->MP, s->attack, s->defend, s->magic_attack, s->magic_defend, s->hit, s->dodge};
    *out = values[column];
    return true;
}

}  // namespace

const TableSpec kPetTable{.name = "Pet", .tag = "pet", .max = 35001, .lowest = 1, .sheetBase = 1210000000,
                          .fields = kPetFields, .store = &g_pets, .afterRead = FinishPet, .describe = DescribePet};
// The size is 24 * 181 = 4344, one past the highest slot, 4343 for kind 23 and level 180. The
// lowest id is 0 because kind 0 with level 0 maps there.
const TableSpec kPetattribTable{.name = "petattrib", .tag = "petattrib", .max = kPetattribKinds * kPetattribLevels,
                                .lowest = 0, .sheetBase = 0, .fields = kPetattribFields, .store = &g_petattribs,
                                .afterRead = FinishPetattrib, .placement = PlacePetattrib,
                                .lookupPair = LookupPetattrib};
// The kind index names records of this table by id, so its clearing is tied to the table's release
// hook.
const TableSpec kPetaspectTable{.name = "Petaspect", .tag = "petaspect", .max = 513, .lowest = 1,
                                .sheetBase = 1220000000, .fields = kPetaspectFields, .store = &g_petaspects,
                                .release = ClearKindIndex};
const TableSpec kPetskillTable{.name = "Petskill", .tag = "petskill", .max = 513, .lowest = 1,
                               .sheetBase = 1230000000, .fields = kPetskillFields, .store = &g_petskills};
const TableSpec kPetstarTable{.name = "Petstar", .tag = "petstar", .max = 100, .lowest = 1, .sheetBase = 0,
                              .fields = kPetstarFields, .store = &g_petstars};

// The Read functions bind a table description to the shared record reader, giving the plain
// function that LoadTableList takes together with the table's tag.
bool ReadPetRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetTable, node, file); }
bool ReadPetattribRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetattribTable, node, file); }
bool ReadPetaspectRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetaspectTable, node, file); }
bool LoadPetTable(const char* systemFile) { return LoadTableList(systemFile, kPetTable.tag, ReadPetRecord); }
bool LoadPetattribTable(const char* systemFile) {
    return LoadTableList(systemFile, kPetattribTable.tag, ReadPetattribRecord);
}
bool LoadPetaspectTable(const char* systemFile) {
    return LoadTableList(systemFile, kPetaspectTable.tag, ReadPetaspectRecord);
}

// Negative groups and groups of 32 and above are left out; a group keeps at most 513 ids.
bool BuildPetaspectKindIndex(const char*) {
    // Counts must restart at 0, or a second build would append the same ids again.
    ClearKindIndex();
    for (int id = 1; id < kPetaspectTable.max; ++id) {
        const PetaspectDefine* a = g_petaspects.Get(id);
        // Empty ids and groups outside 0..31 are passed over before the group is used as an array
        // index.
        if (!a || a->group < 0 || a->group >= kPetaspectKindGroups) continue;
        int32_t& count = g_kindCounts[a->group];
        // The count is both the next free position and the length: ids 4 and 9 in group 2 give the
        // row 4, 9 and a count of 2.
        if (count < kPetaspectKindIds) g_kindIds[a->group][count++] = id;
    }
    return true;
}

bool ReadPetskillRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetskillTable, node, file); }
bool ReadPetstarRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kPetstarTable, node, file); }
bool LoadPetskillTable(const char* systemFile) {
    return LoadTableList(systemFile, kPetskillTable.tag, ReadPetskillRecord);
}
bool LoadPetstarTable(const char* systemFile) { return LoadTableList(systemFile, kPetstarTable.tag, ReadPetstarRecord); }

namespace datas {
const PetDefine* GetPetData(int id) { return GetRecordAs<PetDefine>(kPetTable, id); }

const PetattribDefine* GetPetattribData(int kind, int level) {
    // The same slot function places records and finds them, so storing and lookup cannot disagree
    // on the layout.
    int slot = PetattribSlot(kind, level);
    if (slot < 0) {
        DataReport("Get %s Data Error, Kind:%d >= MAX:%d, ID:%d >= MAX:%d", "Petattrib", kind, kPetattribKinds, level,
                kPetattribLevels);
        return nullptr;
    }
    return g_petattribs.Get(slot);
}

const PetaspectDefine* GetPetaspectData(int id) { return GetRecordAs<PetaspectDefine>(kPetaspectTable, id); }
int GetPetaspectKindCount(int group) {
    return group >= 0 && group < kPetaspectKindGroups ? g_kindCounts[group] : 0;
}
// The pointer leads to the whole row, so callers must stop after GetPetaspectKindCount entries.
const int32_t* GetPetaspectKindIds(int group) {
    return group >= 0 && group < kPetaspectKindGroups ? g_kindIds[group] : nullptr;
}

const PetskillDefine* GetPetskillData(int id) { return GetRecordAs<PetskillDefine>(kPetskillTable, id); }
const PetstarDefine* GetPetstarData(int id) { return GetRecordAs<PetstarDefine>(kPetstarTable, id); }

int GetLevelFromValue(int value, uint32_t column) {
    // The column is checked here on behalf of Threshold, which indexes with it directly.
    if (value == 0 || column > 7) return 0;
    // Level i covers the values from its own threshold up to, but not including, the next. With
    // thresholds 100, 200 and 350 in records 1 to 3, 200 and 250 both give level 2.
    for (int i = 1; i <= 79; ++i) {
        int lo, hi;
        // A level needs both of its bounds, so a missing record 5 rules out levels 4 and 5.
        if (!Threshold(i, column, &lo) || !Threshold(i + 1, column, &hi)) continue;
        if (lo <= value && value < hi) return i;
    }
    int first;
    if (!Threshold(1, column, &first)) return 0;
    // Record 80 has no upper bound in the loop, so a value at or above its threshold ends up here
    // as 80, while one below the first threshold, negatives included, gives 0.
    return value < first ? 0 : 80;
}
}  // namespace datas
