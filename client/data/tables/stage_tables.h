// The Stage, Theme, Treasuremap and Word tables: stages of the game world with their value
// remapping, colour themes, treasure maps and word entries.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_STAGE_FIELDS(X, R)                         \
    X(R, Sheet, name, "name", 1, 0, 0, 24)            \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)             \
    X(R, Text, map, "map", 1, 0, 32, 0)               \
    X(R, Text, brush, "brush", 1, 0, 32, 0)           \
    X(R, Text, msg, "msg", 1, 0, 32, 0)               \
    X(R, Text, smap, "smap", 1, 0, 32, 0)             \
    X(R, Text, music1, "music1", 1, 0, 32, 0)         \
    X(R, Text, music2, "music2", 1, 0, 32, 0)         \
    X(R, Int, light, "light", 1, 0, 0, 0)             \
    X(R, Int, weather, "weather", 1, 0, 0, 0)         \
    X(R, Int, max_parallel, "max_parallel", 1, 0, 0, 0) \
    X(R, Int, dynamictype, "dynamictype", 1, 0, 0, 0) \
    X(R, Int, playernum, "playernum", 1, 0, 0, 0)     \
    X(R, Int, alignment, "alignment", 1, 0, 0, 0)     \
    X(R, Int, coercereturn, "coercereturn", 1, 0, 0, 0) \
    X(R, Int, original_domain_id, "original_domain_id", 1, 0, 0, 0) \
    X(R, Text, deco, "deco", 1, 0, 32, 0)

#define VR_THEME_FIELDS(X, R) X(R, UInt, bias_color, "bias_color", 1, 0, 0, 0)

#define VR_TREASUREMAP_FIELDS(X, R)                   \
    X(R, Sheet, name, "name", 1, 0, 0, 30)            \
    X(R, UInt, outlook, "outlook", 1, 0, 0, 0)        \
    X(R, Int, drop, "drop", 1, 0, 0, 0)               \
    X(R, Int, monster, "monster%02d", 6, 1, 0, 0)     \
    X(R, Int, stage, "stage%02d", 12, 1, 0, 0)        \
    X(R, Int, tag, "tag%02d", 10, 1, 0, 0)

#define VR_WORD_FIELDS(X, R)                          \
    X(R, Int, id, "id", 1, 0, 0, 0)                   \
    X(R, Int, proto, "proto", 1, 0, 0, 0)             \
    X(R, Int, num, "num", 1, 0, 0, 0)                 \
    X(R, Int, method, "method", 1, 0, 0, 0)           \
    X(R, Int, type, "type", 1, 0, 0, 0)               \
    X(R, Int, collect, "collect", 1, 0, 0, 0)         \
    X(R, Int, word, "word%d", 12, 1, 0, 0)

struct StageDefine {
    VR_STAGE_FIELDS(VR_FIELD_MEMBER, StageDefine)
};

// Colour slot: red, green, blue and a fourth byte that stays 0.
struct ThemeColor {
    uint8_t red, green, blue, unused;
};
struct ThemeDefine {
    ThemeColor color[16];  // slot 0 stays zero; slots 1..15 from "color_def"
    VR_THEME_FIELDS(VR_FIELD_MEMBER, ThemeDefine)
};

struct TreasuremapDefine {
    VR_TREASUREMAP_FIELDS(VR_FIELD_MEMBER, TreasuremapDefine)
};

struct WordDefine {
    VR_WORD_FIELDS(VR_FIELD_MEMBER, WordDefine)
};

extern const TableSpec kStageTable;
extern const TableSpec kThemeTable;
extern const TableSpec kTreasuremapTable;
extern const TableSpec kWordTable;

bool LoadStageTable(const char* systemFile);
bool LoadThemeTable(const char* systemFile);
bool LoadTreasuremapTable(const char* systemFile);
bool LoadWordTable(const char* systemFile);
bool ReadStageRecord(pugi::xml_node node, CTableFile& file);
bool ReadThemeRecord(pugi::xml_node node, CTableFile& file);
bool ReadTreasuremapRecord(pugi::xml_node node, CTableFile& file);
bool ReadWordRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const StageDefine* GetStageData(int id);
const ThemeDefine* GetThemeData(int id);
const TreasuremapDefine* GetTreasuremapData(int id);
const WordDefine* GetWordData(int id);
// The arrays (index = id) and their highest stored ids.
StageDefine* const* GetStageArray();
int GetStageHighestId();
ThemeDefine* const* GetThemeArray();
TreasuremapDefine* const* GetTreasuremapArray();
WordDefine* const* GetWordArray();
// The value with its low 16 bits replaced when they are a key of the stage's mapping; map ids
// outside 0..1000 (by their low 16 bits) answer the value unchanged.
int MapStageValue(int mapId, int value);
}  // namespace datas

// The stage value mappings (one ordered map per stage id 0..1000), filled from "mapping".
constexpr int kStageMappingCount = 1001;
void ClearStageMappings();
