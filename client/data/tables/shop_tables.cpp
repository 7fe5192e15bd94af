// Shop, OnlineGift, Roulette, Prestige and Mall as table descriptions; the shop lists, the online
// gift count and the mall set mask as after-read hooks.
#include "client/data/tables/shop_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Describes five tables, each with its field list, store and id range, and passes XML nodes to the
// shared reader through small per-table functions. Hooks that run after a record is read derive
// what plain fields cannot hold: the shop's item list, the usable gift count and the mall's set
// mask. Shop comes from one named file, while the others are loaded through the system file's
// lists. The Mall store can also be filled record by record from server data, which bypasses the
// reader and its hook.
constexpr FieldDesc kShopFields[] = {VR_SHOP_FIELDS(VR_FIELD_DESC, ShopDefine)};
constexpr FieldDesc kOnlineGiftFields[] = {VR_ONLINEGIFT_FIELDS(VR_FIELD_DESC, OnlineGiftDefine)};
constexpr FieldDesc kRouletteFields[] = {VR_ROULETTE_FIELDS(VR_FIELD_DESC, RouletteDefine)};
constexpr FieldDesc kPrestigeFields[] = {VR_PRESTIGE_FIELDS(VR_FIELD_DESC, PrestigeDefine)};
constexpr FieldDesc kMallFields[] = {VR_MALL_FIELDS(VR_FIELD_DESC, MallDefine)};

RecordStore<ShopDefine> g_shops;
RecordStore<OnlineGiftDefine> g_onlineGifts;
RecordStore<RouletteDefine> g_roulettes;
RecordStore<PrestigeDefine> g_prestiges;
RecordStore<MallDefine> g_malls;

// "item1", "item2", ... as attributes or child elements, up to the first missing one.
void ReadShopItems(void* record, int, pugi::xml_node node, CTableFile& file) {
    ShopDefine* shop = static_cast<ShopDefine*>(record);
    shop->items.clear();
    char name[16];
    // The list has no gaps: with item1, item2 and item4 present only two items are stored. At most
    // kShopMaxItems are read.
    for (int n = 1; n <= kShopMaxItems; ++n) {
        int32_t item = 0;
        std::snprintf(name, sizeof name, "item%d", n);
        if (!file.ReadInt(node, name, &item, true)) break;
        shop->items.push_back(item);
    }
    shop->items.shrink_to_fit();
    // Replaces whatever the "item_count" field held, so the count matches the list that was
    // actually read.
    shop->item_count = static_cast<int32_t>(shop->items.size());
}

void DescribeShopItems(const void* record, int, std::string& out) {
    out += "items =";
    for (int32_t item : static_cast<const ShopDefine*>(record)->items) out += " " + std::to_string(item);
    out += '\n';
}

// Gifts up to the first missing item or count (an item without its count stays, uncounted).
void CountOnlineGifts(void* record, int, pugi::xml_node node, CTableFile& file) {
    OnlineGiftDefine* g = static_cast<OnlineGiftDefine*>(record);
    // The described fields may already hold values, so they are cleared and read again in order.
    // With item1=5, num1=2, no item2 and item3=9, item[2] ends as 0 and gift_count as 1.
    for (int i = 0; i < 3; ++i) g->item[i] = g->num[i] = 0;
    g->gift_count = 0;
    char name[16];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "item%d", i + 1);
        file.ReadInt(node, name, &g->item[i]);
        if (g->item[i] == 0) break;
        std::snprintf(name, sizeof name, "num%d", i + 1);
        file.ReadInt(node, name, &g->num[i]);
        if (g->num[i] == 0) break;
        ++g->gift_count;
    }
}

void ReadMallSetMask(void* record, int, pugi::xml_node node, CTableFile& file) {
    // A null text is accepted by ParseMallSetMask and gives an empty mask.
    static_cast<MallDefine*>(record)->setmask = ParseMallSetMask(file.ReadRaw(node, "setflag"));
}

void DescribeMallSetMask(const void* record, int, std::string& out) {
    out += "setmask = " + std::to_string(static_cast<const MallDefine*>(record)->setmask) + "\n";
}

// The shop file is named directly rather than listed: its records are placed by id here.
int PlaceShop(const void*, int id) { return id >= 0 && id < 257 ? id : -1; }

}  // namespace

// PlaceShop repeats the bound 257, so the two must be changed together.
const TableSpec kShopTable{.name = "Shop", .tag = "shop", .max = 257, .lowest = 1, .sheetBase = 0,
                           .fields = kShopFields, .store = &g_shops, .afterRead = ReadShopItems,
                           .describe = DescribeShopItems, .placement = PlaceShop};
const TableSpec kOnlineGiftTable{.name = "OnlineGift", .tag = "onlinegift", .max = 11, .lowest = 1, .sheetBase = 0,
                                 .fields = kOnlineGiftFields, .store = &g_onlineGifts, .afterRead = CountOnlineGifts};
const TableSpec kRouletteTable{.name = "Roulette", .tag = "roulette", .max = 1025, .lowest = 1, .sheetBase = 1270000000,
                               .fields = kRouletteFields, .store = &g_roulettes};
const TableSpec kPrestigeTable{.name = "Prestige", .tag = "prestige", .max = 2001, .lowest = 1, .sheetBase = 1240000000,
                               .fields = kPrestigeFields, .store = &g_prestiges};
// max is kMallHighestId + 1, so that the highest mall id still has an entry; keep the two in step.
const TableSpec kMallTable{.name = "Mall", .tag = "mall", .max = 40001, .lowest = 1, .sheetBase = 0,
                           .fields = kMallFields, .store = &g_malls, .afterRead = ReadMallSetMask,
                           .describe = DescribeMallSetMask};

uint64_t ParseMallSetMask(const char* text) {
    if (!text) return 0;
    uint64_t mask = 0;
    // strtok_r writes zero bytes into the text it splits, so it works on a copy and the caller's
    // text stays intact.
    std::string copy(text);
    for (char *save = nullptr, *word = strtok_r(copy.data(), " ,\t", &save); word;
         word = strtok_r(nullptr, " ,\t", &save)) {
        // strtol sets errno on overflow but does not clear it, so a leftover value would reject a
        // good number.
        errno = 0;
        const long n = std::strtol(word, nullptr, 10);
        // "1, 3 70" sets bits 0 and 2, giving 5, and passes over 70. The range check also keeps
        // the shift at 62 or less. Only leading digits matter, so "4x" counts as 4.
        if (errno == 0 && n >= 1 && n <= 63) mask |= uint64_t{1} << (n - 1);
    }
    return mask;
}

bool ReadShopRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kShopTable, node, file); }

bool LoadShopFile(const char* path) { return LoadTableFile(path, kShopTable.tag, ReadShopRecord); }

// The system file argument is ignored; it is there to fit the signature of a load step.
bool LoadShopStep(const char*) { return LoadShopFile(kShopFile); }

// Defines the Read and Load pair of one table and relies on a spec called k<Name>Table. Shop and
// Mall are written out instead, since Shop reads a single file and Mall may have to allocate its
// store first.
#define VR_SHOP_TABLE_FUNCTIONS(Name)                                                                          \
    bool Read##Name##Record(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(k##Name##Table, node, file); } \
    bool Load##Name##Table(const char* systemFile) {                                                           \
        return LoadTableList(systemFile, k##Name##Table.tag, Read##Name##Record);                             \
    }
VR_SHOP_TABLE_FUNCTIONS(OnlineGift)
VR_SHOP_TABLE_FUNCTIONS(Roulette)
VR_SHOP_TABLE_FUNCTIONS(Prestige)
#undef VR_SHOP_TABLE_FUNCTIONS

bool ReadMallRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kMallTable, node, file); }

bool LoadMallTable(const char* systemFile) {
    // Allocates only when the store has no entries, so loading into an existing mall does not
    // empty it first.
    if (g_malls.Entries() == 0) g_malls.Allocate(static_cast<size_t>(kMallTable.max));
    return LoadTableList(systemFile, kMallTable.tag, ReadMallRecord);
}

void FreeMallTable() { g_malls.Release(); }

// Frees the old records, so pointers from GetMallData must not be kept across this call.
void ResetServerMall() { g_malls.Allocate(static_cast<size_t>(kMallTable.max)); }

MallDefine* PlaceServerMallRecord(int id) {
    // Checked before the store is touched, so a bad id does not even create the table.
    if (id < 1 || id > kMallHighestId) return nullptr;
    if (g_malls.Entries() == 0) ResetServerMall();
    auto* record = static_cast<MallDefine*>(g_malls.NewRecord());
    g_malls.Place(id, record);
    // The record is already in the store when the caller gets it to fill in. ReadMallSetMask does
    // not run on this path, so setmask stays 0 unless the caller sets it.
    return record;
}

namespace datas {
const ShopDefine* GetShopData(int id) { return GetRecordAs<ShopDefine>(kShopTable, id); }
const OnlineGiftDefine* GetOnlineGiftData(int id) { return GetRecordAs<OnlineGiftDefine>(kOnlineGiftTable, id); }
const RouletteDefine* GetRouletteData(int id) { return GetRecordAs<RouletteDefine>(kRouletteTable, id); }
const PrestigeDefine* GetPrestigeData(int id) { return GetRecordAs<PrestigeDefine>(kPrestigeTable, id); }
// The pointer goes stale when the same id is placed again, or when the store is reset or freed.
const MallDefine* GetMallData(int id) { return GetRecordAs<MallDefine>(kMallTable, id); }
int GetRouletteHighestId() { return g_roulettes.Highest(); }
}  // namespace datas
