// Stage, Theme, Treasuremap and Word as table descriptions, with the stage value mapping and
// the theme colours as their after-read hooks.
#include "client/data/tables/stage_tables.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Plain fields go through the descriptor arrays and the generic loader, as the specs lay out,
// while two kinds of value need hooks. Stage mappings are parsed into maps kept beside the
// records, one for each stage id, and MapStageValue consults them later. Theme colours are
// unpacked into the record itself. Because the mappings live outside the stage store, the Stage
// spec also names a release hook that empties them.
constexpr FieldDesc kStageFields[] = {VR_STAGE_FIELDS(VR_FIELD_DESC, StageDefine)};
constexpr FieldDesc kThemeFields[] = {VR_THEME_FIELDS(VR_FIELD_DESC, ThemeDefine)};
constexpr FieldDesc kTreasuremapFields[] = {VR_TREASUREMAP_FIELDS(VR_FIELD_DESC, TreasuremapDefine)};
constexpr FieldDesc kWordFields[] = {VR_WORD_FIELDS(VR_FIELD_DESC, WordDefine)};

RecordStore<StageDefine> g_stages;
RecordStore<ThemeDefine> g_themes;
RecordStore<TreasuremapDefine> g_treasuremaps;
RecordStore<WordDefine> g_words;

// The vector is built on the first call, so it does not depend on the order in which globals are
// initialised. It gets its full size at once, which makes every id from 0 to 1000 a valid index.
std::vector<std::map<int, int>>& StageMappings() {
    static std::vector<std::map<int, int>> maps(kStageMappingCount);
    return maps;
}

// Whole numbers separated by blanks, commas and tabs, each taken by its leading digits (a
// word without digits counts as 0), form (key, value) pairs; a key of -1 is not stored and the
// next number starts the pair again.
void ReadStageMapping(void*, int id, pugi::xml_node node, CTableFile& file) {
    // Without a mapping text the stage's map stays as it was.
    const char* text = file.ReadRaw(node, "mapping");
    if (!text) return;
    // The index is not tested here; it relies on the spec's max and kStageMappingCount both being
    // 1001. New pairs join whatever the map already holds, since only ClearStageMappings empties
    // it.
    std::map<int, int>& map = StageMappings()[static_cast<size_t>(id)];
    // strtok_r writes terminators into the text it splits, so it must work on a copy and not on
    // the reader's string.
    std::string copy(text);
    bool haveKey = false;
    int key = 0;
    for (char* save = nullptr, *word = strtok_r(copy.data(), " ,\t", &save); word;
         word = strtok_r(nullptr, " ,\t", &save)) {
        errno = 0;
        long v = std::strtol(word, nullptr, 10);
        // long can be wider than int, so the number is clamped: 3000000000 becomes 2147483647.
        int number = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        if (!haveKey) {
            // Only a key of -1 is skipped; as a value it is stored. "10 20 -1 30 40" gives 10 ->
            // 20 and 30 -> 40, and "5 -1" gives 5 -> -1.
            if (number == -1) continue;
            key = number;
            haveKey = true;
        } else {
            // A repeated key keeps its last value. A key left without a value at the end of the
            // text is dropped.
            map[key] = number;
            haveKey = false;
        }
    }
}

// The pairs come out in ascending key order, not in the order of the file, because the map is
// sorted.
void DescribeStageMapping(const void*, int id, std::string& out) {
    out += "mapping =";
    if (id >= 0 && id < kStageMappingCount)
        for (const auto& [from, to] : StageMappings()[static_cast<size_t>(id)])
            out += " " + std::to_string(from) + " " + std::to_string(to);
    out += '\n';
}

// Slots 1..15 from the "color_def" values (attributes, then child elements).
void ReadThemeColors(void* record, int, pugi::xml_node node, CTableFile& file) {
    ThemeDefine* theme = static_cast<ThemeDefine*>(record);
    file.ReadIntList(
        node, "color_def",
        [theme](int value, int index) {
            // Value 0 of the list goes to slot 1 and value 14 to slot 15; further values are
            // ignored.
            if (index < 0 || index > 14) return;
            // Going through an unsigned type keeps the shifts well defined for negative input. The
            // bytes are red, green, blue from the top: 16744512 (0xFF8040) gives 255, 128, 64, and
            // bits 24 to 31 are dropped.
            uint32_t v = static_cast<uint32_t>(value);
            theme->color[index + 1] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                       static_cast<uint8_t>(v), 0};
        },
        true);
}

void DescribeThemeColors(const void* record, int, std::string& out) {
    const ThemeDefine* theme = static_cast<const ThemeDefine*>(record);
    out += "color =";
    // Packs each slot back into one decimal number, the reverse of the reading hook. All 16 slots
    // are printed, so the first number belongs to slot 0.
    for (const ThemeColor& c : theme->color)
        out += " " + std::to_string((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
    out += '\n';
}

}  // namespace

const TableSpec kStageTable{.name = "Stage", .tag = "stage", .max = 1001, .lowest = 1, .sheetBase = 1290000000,
                            .fields = kStageFields, .store = &g_stages, .afterRead = ReadStageMapping,
                            .release = ClearStageMappings, .describe = DescribeStageMapping};
const TableSpec kThemeTable{.name = "Theme", .tag = "theme", .max = 32, .lowest = 1, .sheetBase = 0,
                            .fields = kThemeFields, .store = &g_themes, .afterRead = ReadThemeColors,
                            .describe = DescribeThemeColors};
const TableSpec kTreasuremapTable{.name = "Treasuremap", .tag = "treasuremap", .max = 201, .lowest = 1,
                                  .sheetBase = 1300000000, .fields = kTreasuremapFields, .store = &g_treasuremaps};
const TableSpec kWordTable{.name = "Word", .tag = "word", .max = 257, .lowest = 1, .sheetBase = 0,
                           .fields = kWordFields, .store = &g_words};

bool ReadStageRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kStageTable, node, file); }
bool ReadThemeRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kThemeTable, node, file); }
bool ReadTreasuremapRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kTreasuremapTable, node, file); }
bool ReadWordRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kWordTable, node, file); }

bool LoadStageTable(const char* systemFile) { return LoadTableList(systemFile, kStageTable.tag, ReadStageRecord); }
bool LoadThemeTable(const char* systemFile) { return LoadTableList(systemFile, kThemeTable.tag, ReadThemeRecord); }
bool LoadTreasuremapTable(const char* systemFile) {
    return LoadTableList(systemFile, kTreasuremapTable.tag, ReadTreasuremapRecord);
}
bool LoadWordTable(const char* systemFile) { return LoadTableList(systemFile, kWordTable.tag, ReadWordRecord); }

void ClearStageMappings() {
    // Empties the maps but keeps the vector's size, so indexing by stage id stays valid
    // afterwards.
    for (std::map<int, int>& m : StageMappings()) m.clear();
}

namespace datas {

const StageDefine* GetStageData(int id) { return GetRecordAs<StageDefine>(kStageTable, id); }
const ThemeDefine* GetThemeData(int id) { return GetRecordAs<ThemeDefine>(kThemeTable, id); }
const TreasuremapDefine* GetTreasuremapData(int id) { return GetRecordAs<TreasuremapDefine>(kTreasuremapTable, id); }
const WordDefine* GetWordData(int id) { return GetRecordAs<WordDefine>(kWordTable, id); }

StageDefine* const* GetStageArray() { return g_stages.Array(); }
int GetStageHighestId() { return g_stages.Highest(); }
ThemeDefine* const* GetThemeArray() { return g_themes.Array(); }
TreasuremapDefine* const* GetTreasuremapArray() { return g_treasuremaps.Array(); }
WordDefine* const* GetWordArray() { return g_words.Array(); }

int MapStageValue(int mapId, int value) {
    // Only the low 16 bits select the stage: 0x00020007 means stage 7, while -1 becomes 65535 and
    // falls outside the range.
    uint32_t map = static_cast<uint32_t>(mapId) & 0xFFFF;
    if (map >= static_cast<uint32_t>(kStageMappingCount)) return value;
    const std::map<int, int>& m = StageMappings()[map];
    // The lookup key lies in 0..65535, so mapping keys outside that range never match.
    auto it = m.find(static_cast<int>(static_cast<uint32_t>(value) & 0xFFFF));
    if (it == m.end()) return value;
    // The high half of the value is kept and only the low half is exchanged. With a mapping 5 ->
    // 9, 0x00030005 becomes 0x00030009.
    return static_cast<int>((static_cast<uint32_t>(value) & 0xFFFF0000u) | (static_cast<uint32_t>(it->second) & 0xFFFF));
}

}  // namespace datas
