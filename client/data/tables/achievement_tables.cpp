// Achievement, Collection, Crown, LoginGift and ActivityURL as table descriptions; the
// achievement type list, the collection index, the collection points and the activity board.
#include "client/data/tables/achievement_tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/data/loader/load_support.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"

namespace {

// Holds five record tables, each a TableSpec that ties a field list, a record store and optional
// hooks together, and the data derived from them. A Load function hands its list file to
// LoadTableList, and the matching Read function passes an element on to ReadTableRecord with the
// table's spec. The hooks reset achievement type indices, index collections and recount login
// gifts. BuildAchievementTypes needs the achievement store filled first, because it numbers the
// type texts found there and writes the numbers back into the records. The activity board bypasses
// the stores and goes from its own XML file into a map.
constexpr FieldDesc kAchievementFields[] = {VR_ACHIEVEMENT_FIELDS(VR_FIELD_DESC, AchievementDefine)};
constexpr FieldDesc kCollectionFields[] = {VR_COLLECTION_FIELDS(VR_FIELD_DESC, CollectionDefine)};
constexpr FieldDesc kCrownFields[] = {VR_CROWN_FIELDS(VR_FIELD_DESC, CrownDefine)};
constexpr FieldDesc kLoginGiftFields[] = {VR_LOGINGIFT_FIELDS(VR_FIELD_DESC, LoginGiftDefine)};
constexpr FieldDesc kActivityURLFields[] = {VR_ACTIVITYURL_FIELDS(VR_FIELD_DESC, ActivityURLDefine)};

RecordStore<AchievementDefine> g_achievements;
RecordStore<CollectionDefine> g_collections;
RecordStore<CrownDefine> g_crowns;
RecordStore<LoginGiftDefine> g_loginGifts;
RecordStore<ActivityURLDefine> g_activityUrls;

// One main type with its sub type texts, each text once. A position in these vectors is the index
// stored in a record, so reordering or erasing entries would leave the records pointing at other
// texts.
struct AchievementMainType {
    std::string text;
    std::vector<std::string> subTypes;
};
std::vector<AchievementMainType> g_achievementTypes;

// A cell holds a collection id; 0 can mean an empty cell because the lowest id of kCollectionTable
// is 1.
int g_collectionIndex[kCollectionTypes][kCollectionLevels];
int g_collectionCount[kCollectionTypes];

// Keyed by sort, so walking the map gives the entries in ascending display order.
std::map<int32_t, ActBoardEntry> g_actBoard;

// The type indices are set by the type list built after the load, never from the file.
void ClearAchievementTypes(void* record, int, pugi::xml_node, CTableFile&) {
    AchievementDefine* a = static_cast<AchievementDefine*>(record);
    a->main_type = 0;
    a->sub_type = 0;
}
void ReleaseAchievementTypes() { g_achievementTypes.clear(); }

// Types 0..8 and levels 1..499 are indexed; other records are loaded, not indexed.
void IndexCollection(void* record, int id, pugi::xml_node, CTableFile&) {
    const CollectionDefine* c = static_cast<const CollectionDefine*>(record);
    if (c->level <= 0 || c->level >= kCollectionLevels || c->type < 0 || c->type >= kCollectionTypes) return;
    // When two records share a type and level, the later one takes the cell, yet both are counted
    // below.
    g_collectionIndex[c->type][c->level] = id;
    ++g_collectionCount[c->type];
}
// IndexCollection only ever adds to the counts, so they must be zeroed before the collections are
// read again or the old records would be counted twice.
void ReleaseCollectionIndex() {
    std::memset(g_collectionIndex, 0, sizeof g_collectionIndex);
    std::memset(g_collectionCount, 0, sizeof g_collectionCount);
}

// Gifts up to the first missing item or count (an item without its count stays, uncounted).
void CountLoginGifts(void* record, int, pugi::xml_node node, CTableFile& file) {
    LoginGiftDefine* g = static_cast<LoginGiftDefine*>(record);
    // The arrays and the count are rebuilt from the element itself, so nothing that stood in the
    // record before survives, a gift_count from the file included.
    for (int i = 0; i < 3; ++i) g->item[i] = g->num[i] = 0;
    g->gift_count = 0;
    char name[16];
    for (int i = 0; i < 3; ++i) {
        int32_t item = 0, num = 0;
        std::snprintf(name, sizeof name, "item%d", i + 1);
        if (!file.ReadInt(node, name, &item) || item == 0) break;
        g->item[i] = item;
        std::snprintf(name, sizeof name, "num%d", i + 1);
        // The item is stored before its count is checked. With item1=500, num1=2, item2=600 and no
        // num2, item becomes {500, 600, 0}, num {2, 0, 0} and gift_count 1; item3 is not looked
        // at.
        if (!file.ReadInt(node, name, &num) || num == 0) break;
        g->num[i] = num;
        ++g->gift_count;
    }
}

// The fallback stands in whenever XmlGetAttrInt returns anything but 0; an attribute that is
// present with the value 0 gives 0, not the fallback.
int ReadOr(XmlNode* node, const char* name, int fallback) {
    int v = 0;
    return XmlGetAttrInt(node, name, 1, &v) == 0 ? v : fallback;
}

}  // namespace

// The max is exclusive where BuildAchievementTypes uses it as its loop bound: 6001 makes 6000 the
// last id visited.
const TableSpec kAchievementTable{.name = "Achievement", .tag = "achievement", .max = 6001, .lowest = 1,
                                  .sheetBase = 1010000000, .fields = kAchievementFields, .store = &g_achievements,
                                  .afterRead = ClearAchievementTypes, .release = ReleaseAchievementTypes};
const TableSpec kCollectionTable{.name = "Collection", .tag = "collection", .max = 2001, .lowest = 1,
                                 .sheetBase = 1070000000, .fields = kCollectionFields, .store = &g_collections,
                                 .afterRead = IndexCollection, .release = ReleaseCollectionIndex};
const TableSpec kCrownTable{.name = "Crown", .tag = "crown", .max = 1025, .lowest = 1, .sheetBase = 1090000000,
                            .fields = kCrownFields, .store = &g_crowns};
const TableSpec kLoginGiftTable{.name = "LoginGift", .tag = "logingift", .max = 11, .lowest = 1, .sheetBase = 0,
                                .fields = kLoginGiftFields, .store = &g_loginGifts, .afterRead = CountLoginGifts};
const TableSpec kActivityURLTable{.name = "ActivityURL", .tag = "activityurl", .max = 21, .lowest = 1, .sheetBase = 0,
                                  .fields = kActivityURLFields, .store = &g_activityUrls};

// The name is pasted into k<Name>Table, Read<Name>Record and Load<Name>Table, so a new table needs
// its spec defined above under that pattern and both functions declared in the header.
#define VR_ACHIEVEMENT_TABLE_FUNCTIONS(Name)                                                                   \
    bool Read##Name##Record(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(k##Name##Table, node, file); } \
    bool Load##Name##Table(const char* systemFile) {                                                           \
        return LoadTableList(systemFile, k##Name##Table.tag, Read##Name##Record);                             \
    }
VR_ACHIEVEMENT_TABLE_FUNCTIONS(Achievement)
VR_ACHIEVEMENT_TABLE_FUNCTIONS(Collection)
VR_ACHIEVEMENT_TABLE_FUNCTIONS(Crown)
VR_ACHIEVEMENT_TABLE_FUNCTIONS(LoginGift)
VR_ACHIEVEMENT_TABLE_FUNCTIONS(ActivityURL)
#undef VR_ACHIEVEMENT_TABLE_FUNCTIONS

void BuildAchievementTypes() {
    g_achievementTypes.clear();
    // Ids are walked in ascending order, so types are numbered by first appearance. If ids 1, 2
    // and 3 carry A/x, B/x and A/y, they get the index pairs 0/0, 1/0 and 0/1.
    for (int id = 1; id < kAchievementTable.max; ++id) {
        AchievementDefine* a = g_achievements.GetMutable(id);
        if (!a || a->ach_disable != 0 || a->visible == 0 || !a->main_type_text[0] || !a->sub_type_text[0]) continue;
        a->main_type = -1;
        a->sub_type = -1;
        size_t i = 0;
        while (i < g_achievementTypes.size() && g_achievementTypes[i].text != a->main_type_text) ++i;
        if (i == g_achievementTypes.size()) g_achievementTypes.push_back({a->main_type_text, {}});
        // The reference is taken only after the push_back above, which may move the elements of
        // the vector.
        std::vector<std::string>& subs = g_achievementTypes[i].subTypes;
        size_t j = 0;
        while (j < subs.size() && subs[j] != a->sub_type_text) ++j;
        if (j == subs.size()) subs.emplace_back(a->sub_type_text);
        a->main_type = static_cast<int32_t>(i);
        a->sub_type = static_cast<int32_t>(j);
    }
}

void LoadActBoard(const char* path) {
    // Clearing comes before the open, so a file that cannot be opened leaves an empty board and
    // not the previous one.
    g_actBoard.clear();
    if (XmlOpen(path) != 0) return;
    for (XmlNode* node = XmlFindNode("actboard"); XmlIsNode(node); node = XmlNextNode(node)) {
        ActBoardEntry e{};
        // The -1 defaults matter for type and sort: an entry without either fails the positive
        // test at the end of the loop and is dropped.
        e.id = ReadOr(node, "id", -1);
        e.type = ReadOr(node, "type", -1);
        e.sort = ReadOr(node, "sort", -1);
        e.param1 = ReadOr(node, "param1", -1);
        e.param2 = ReadOr(node, "param2", -1);
        e.param3 = ReadOr(node, "param3", -1);
        e.btnicon = ReadOr(node, "btnicon", 0);
        if (e.btnicon < 0) e.btnicon = 0;
        // The sheet id is summed in 64 bits; entry 7 takes its name from 1020000007.
        CopyCharsN(e.name, GetSheetString(1020000000LL + e.id, 0, 4096), 24);
        if (XmlGetAttrString(node, "start_time", 1, e.start_time, sizeof e.start_time) != 0) std::snprintf(e.start_time, sizeof e.start_time, "0");
        if (XmlGetAttrString(node, "end_time", 1, e.end_time, sizeof e.end_time) != 0) std::snprintf(e.end_time, sizeof e.end_time, "0");
        // The window is tested only here, so an entry stays on the board after its end time until
        // the next load. Two entries with the same sort share one key, and the later replaces the
        // earlier.
        if (!IsOutsideTimeWindow(e.start_time, e.end_time) && e.sort > 0 && e.type > 0) g_actBoard[e.sort] = e;
    }
    XmlClose();
}

// Ignores its argument and reports success even when the board file cannot be opened, so a missing
// board does not count as a failed load.
bool LoadActBoardStep(const char*) {
    LoadActBoard(kActBoardFile);
    return true;
}

const std::map<int32_t, ActBoardEntry>& ActBoard() { return g_actBoard; }
void ReleaseActBoard() { g_actBoard.clear(); }

namespace datas {
const AchievementDefine* GetAchievementData(int id) { return GetRecordAs<AchievementDefine>(kAchievementTable, id); }
const CollectionDefine* GetCollectionData(int id) { return GetRecordAs<CollectionDefine>(kCollectionTable, id); }
const CrownDefine* GetCrownData(int id) { return GetRecordAs<CrownDefine>(kCrownTable, id); }
const LoginGiftDefine* GetLoginGiftData(int id) { return GetRecordAs<LoginGiftDefine>(kLoginGiftTable, id); }
const ActivityURLDefine* GetActivityURLData(int id) { return GetRecordAs<ActivityURLDefine>(kActivityURLTable, id); }

int GetAchievementMainTypeCount() { return static_cast<int>(g_achievementTypes.size()); }
// The returned text belongs to the type list and is valid until that list is rebuilt or released.
const char* GetAchievementMainType(int mainType) {
    if (mainType < 0 || static_cast<size_t>(mainType) >= g_achievementTypes.size()) return GetEmptyText();
    return g_achievementTypes[static_cast<size_t>(mainType)].text.c_str();
}
int GetAchievementSubTypeCount(int mainType) {
    if (mainType < 0 || static_cast<size_t>(mainType) >= g_achievementTypes.size()) return 0;
    return static_cast<int>(g_achievementTypes[static_cast<size_t>(mainType)].subTypes.size());
}
const char* GetAchievementTypeText(int mainType, int subType) {
    // A main type outside the list has a sub type count of 0, so this one test rejects a bad index
    // of either kind.
    if (subType < 0 || subType >= GetAchievementSubTypeCount(mainType)) return GetEmptyText();
    return g_achievementTypes[static_cast<size_t>(mainType)].subTypes[static_cast<size_t>(subType)].c_str();
}

int GetCollectionByTypeLevel(int type, int level) {
    // Level 0 passes the check but is never indexed, so it gives 0 like an empty cell.
    if (type < 0 || type >= kCollectionTypes || level < 0 || level >= kCollectionLevels) return 0;
    return g_collectionIndex[type][level];
}
int GetCollectionTypeCount(int type) { return type < 0 || type >= kCollectionTypes ? 0 : g_collectionCount[type]; }

namespace {
// Grades 0, 1 and 2 give 1, 2 and 5; any other grade gives 0, which brings both point formulas to
// 0.
int GradeFactor(int grade) {
    static constexpr int kFactor[] = {1, 2, 5};
    return grade >= 0 && grade < 3 ? kFactor[grade] : 0;
}
}  // namespace

// Kind 1 at grade 2 gives 10 * 5 = 50; a kind outside 0..3 gives 0.
int CalcCltnBasePoint(int kind, int grade) {
    static constexpr int kKind[] = {7, 10, 5, 5};
    return (kind >= 0 && kind < 4 ? kKind[kind] : 0) * GradeFactor(grade);
}

int CalcCltnPoint(int level, int value, int kind, int grade) {
    static constexpr int kKind[] = {225, 45, 72, 32, 30, 100, 75};
    const double factor = kind >= 0 && kind < 7 ? kKind[kind] : 0;
    // The square as a 32-bit product, wrapped as on the machine this was written for.
    const int32_t square = static_cast<int32_t>(static_cast<uint32_t>(level) * static_cast<uint32_t>(level));
    double x = factor * (static_cast<double>(square) * 0.3 + value) * 0.01 * 0.0072;
    // Rounding up comes before the grade factor. Level 10, value 50, kind 0, grade 1: 225 * (30 +
    // 50) * 0.01 * 0.0072 = 1.296, rounded to 2, times 2 is 4; multiplying first would give 3.
    x = std::ceil(x);
    // Kind 5 is rated one grade higher: grade 0 uses factor 2, grade 1 uses 5, and grade 2 falls
    // outside the table and gives 0.
    return static_cast<int>(GradeFactor(kind == 5 ? grade + 1 : grade) * x);
}
}  // namespace datas
