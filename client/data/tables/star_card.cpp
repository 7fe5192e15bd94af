// Star card tables: the two loaders over the engine's XML reader and the range readers.
#include "client/data/tables/star_card.h"

#include "client/data/table/data_log.h"
#include "engine/util/format_checked.h"

namespace {

// Two loaders read card and exchange nodes from XML into two maps, cards by a packed key of rank,
// name and level, and exchanges by group. Each loader empties its own map, opens the file, walks
// the nodes of its kind and closes the file again. The range readers turn a missing or
// out-of-range value into 0, so a bad value does not stop a load. The table accessors return
// references to the live maps, so a later load or release changes what their holders see.
std::map<int32_t, StarCardInfo> g_cards;
std::map<int32_t, std::vector<StarExchangeEntry>> g_exchanges;

// This is one above the lowest 32-bit value, so -2147483648 itself counts as out of range and is
// read as 0.
constexpr int32_t kIntLow = -2147483647;
constexpr int32_t kIntHigh = 2147483647;

bool ReadNumberedByte(XmlNode* node, const char* pattern, int n, uint8_t* out, uint8_t low, uint8_t high) {
    char name[32];
    FormatChecked(name, sizeof name, pattern, n);
    return XmlReadByteInRange(node, name, out, low, high);
}

}  // namespace

namespace datas {
int32_t MakeStarCardKey(int a, int b, int c) {
    // Packs the three numbers in decimal: rank 9, name 12, level 3 gives 90000 + 1200 + 3 = 91203.
    // Keys stay distinct as long as b and c are at most 99, which the loaders' ranges ensure. Each
    // argument is first cut to its low byte.
    return static_cast<int32_t>((a & 0xFF) * 10000 + (b & 0xFF) * 100 + (c & 0xFF));
}
}  // namespace datas

bool XmlReadByteInRange(XmlNode* node, const char* name, uint8_t* out, uint8_t low, uint8_t high) {
    int v = 0;
    // The value is compared as an int before it is narrowed, so 300 is rejected instead of
    // wrapping to 44.
    bool ok = XmlGetAttrInt(node, name, 1, &v) == 0 && v >= low && v <= high;
    *out = ok ? static_cast<uint8_t>(v) : 0;
    return ok;
}

bool XmlReadIntInRange(XmlNode* node, const char* name, int32_t* out, int32_t low, int32_t high) {
    int v = 0;
    bool ok = XmlGetAttrInt(node, name, 1, &v) == 0 && v >= low && v <= high;
    *out = ok ? v : 0;
    return ok;
}

bool LoadStarCardInfo(const char* path) {
    // Clearing comes before opening, so after a failed open the table is empty and holds no older
    // cards.
    g_cards.clear();
    if (XmlOpen(path) != 0) {
        SetLoadFailureNote(path);
        return false;
    }
    for (XmlNode* node = XmlFindNode("cardInfo"); XmlIsNode(node); node = XmlNextNode(node)) {
        StarCardInfo info{};
        int32_t id = 0;
        uint8_t rank = 0, name = 0, level = 0;
        XmlReadIntInRange(node, "id", &id, kIntLow, kIntHigh);
        XmlReadByteInRange(node, "rank", &rank, 1, 10);
        XmlReadByteInRange(node, "name", &name, 1, 99);
        XmlReadByteInRange(node, "level", &level, 1, 99);
        // Cards of rank 9 skip the first property, turn and upgrade; the last two then keep the 0
        // from the initialiser.
        if (rank != 9) {
            uint8_t prop = 0;
            int32_t value = 0;
            XmlReadByteInRange(node, "prop1", &prop, 0, 255);
            XmlReadIntInRange(node, "value1", &value, kIntLow, kIntHigh);
            // The first property is stored without testing the reads, so an absent prop1 files its
            // value under number 0.
            info.properties[prop] = value;
            XmlReadIntInRange(node, "turn", &info.turn, kIntLow, kIntHigh);
            XmlReadIntInRange(node, "upgrade", &info.upgrade, kIntLow, kIntHigh);
        }
        for (int n = 2; n <= 3; ++n) {
            uint8_t prop = 0;
            int32_t value = 0;
            char name2[16];
            FormatChecked(name2, sizeof name2, "value%d", n);
            // The second and third properties are stored only when number and value are both
            // valid. A number that repeats replaces the earlier value.
            if (ReadNumberedByte(node, "prop%d", n, &prop, 0, 255) && XmlReadIntInRange(node, name2, &value, kIntLow, kIntHigh))
                info.properties[prop] = value;
        }
        // A later card with the same rank, name and level replaces the earlier one.
        g_cards[datas::MakeStarCardKey(rank, name, level)] = std::move(info);
    }
    XmlClose();
    return true;
}

bool LoadStarExchange(const char* path) {
    g_exchanges.clear();
    if (XmlOpen(path) != 0) {
        SetLoadFailureNote(path);
        return false;
    }
    for (XmlNode* node = XmlFindNode("exchange"); XmlIsNode(node); node = XmlNextNode(node)) {
        int32_t id = 0, group = 0;
        uint8_t rank = 0, name = 0;
        XmlReadIntInRange(node, "id", &id, kIntLow, kIntHigh);
        bool ok = XmlReadIntInRange(node, "group", &group, kIntLow, kIntHigh);
        // The read stands to the left of && so that it runs even after an earlier failure; the
        // other way round, rank would be left at 0.
        ok = XmlReadByteInRange(node, "exchangeRank", &rank, 1, 10) && ok;
        ok = XmlReadByteInRange(node, "exchangeName", &name, 1, 99) && ok;
        // A bad value is only noted; the entry is made with 0 in its place.
        if (!ok) DataReport("LoadStarExchange: exchange id %d has a missing or invalid group, rank or name", id);
        // The card received always has level 1: rank 3, name 7 gives key 30701.
        StarExchangeEntry entry{datas::MakeStarCardKey(rank, name, 1), {}};
        for (int n = 1; n <= 4; ++n) {
            uint8_t matRank = 0, matName = 0, matLevel = 0;
            int32_t count = 0;
            char numName[16];
            FormatChecked(numName, sizeof numName, "matNum%d", n);
            bool any = ReadNumberedByte(node, "matRank%d", n, &matRank, 1, 10);
            any = ReadNumberedByte(node, "matName%d", n, &matName, 1, 99) || any;
            any = ReadNumberedByte(node, "matLevel%d", n, &matLevel, 1, 99) || any;
            any = XmlReadIntInRange(node, numName, &count, kIntLow, kIntHigh) || any;
            // The first material slot is kept even when nothing in it is valid. From the second
            // on, a slot with no valid value ends the list, so slot 4 is not read after an empty
            // slot 3.
            if (n >= 2 && !any) break;
            // Two slots naming the same card do not add up; the later count stands.
            entry.materials[datas::MakeStarCardKey(matRank, matName, matLevel)] = count;
        }
        g_exchanges[group].push_back(std::move(entry));
    }
    XmlClose();
    return true;
}

int StarCardKeyRank(int32_t key) { return key / 10000; }
const std::map<int32_t, StarCardInfo>& StarCardInfoTable() { return g_cards; }
const std::map<int32_t, std::vector<StarExchangeEntry>>& StarExchangeTable() { return g_exchanges; }

size_t StarExchangeCount() {
    size_t n = 0;
    for (const auto& [group, list] : g_exchanges) n += list.size();
    return n;
}

void ReleaseStarCards() {
    g_cards.clear();
    g_exchanges.clear();
}

bool DescribeStarCard(int32_t key, std::string& out) {
    // find is used because operator[] would insert an empty card for an unknown key.
    auto it = g_cards.find(key);
    if (it == g_cards.end()) return false;
    out += "turn = " + std::to_string(it->second.turn) + "\nupgrade = " + std::to_string(it->second.upgrade) +
           "\nproperties =";
    for (const auto& [number, value] : it->second.properties)
        out += " " + std::to_string(number) + ":" + std::to_string(value);
    out += '\n';
    return true;
}

// Both steps ignore their argument and read the same file; each loader picks out its own node
// name.
bool LoadStarCardInfoStep(const char*) {
    return LoadStarCardInfo(kStarCardFile);
}

bool LoadStarExchangeStep(const char*) {
    return LoadStarExchange(kStarCardFile);
}
