// Star cards from "setting\star_client.xml": per card its properties, turn and upgrade numbers,
// and the card exchanges by group; the range readers of the engine's XML values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/config/xml_parse.h"

inline constexpr const char* kStarCardFile = "setting\\star_client.xml";

struct StarCardInfo {
    int32_t turn;
    int32_t upgrade;
    std::map<uint8_t, int32_t> properties;
};

struct StarExchangeEntry {
    int32_t card;
    std::map<int32_t, int32_t> materials;  // card key -> count
};

// The value (index 1) when low <= value <= high; else 0 is stored and the answer is false.
bool XmlReadByteInRange(XmlNode* node, const char* name, uint8_t* out, uint8_t low, uint8_t high);
bool XmlReadIntInRange(XmlNode* node, const char* name, int32_t* out, int32_t low, int32_t high);

// False when the file cannot be opened.
bool LoadStarCardInfo(const char* path);
bool LoadStarExchange(const char* path);
int StarCardKeyRank(int32_t key);
const std::map<int32_t, StarCardInfo>& StarCardInfoTable();
const std::map<int32_t, std::vector<StarExchangeEntry>>& StarExchangeTable();
size_t StarExchangeCount();  // entries over all groups
void ReleaseStarCards();
// "turn", "upgrade" and "properties" lines (the tools print them); false without a record.
bool DescribeStarCard(int32_t key, std::string& out);

namespace datas {
int32_t MakeStarCardKey(int a, int b, int c);
}  // namespace datas

// The master loader's steps over the fixed file: false when it cannot be opened (the load
// order ignores their results).
bool LoadStarCardInfoStep(const char* systemFile);
bool LoadStarExchangeStep(const char* systemFile);
