// Item, investitem, Adv, CustomAdv, Itemset and Jeweleffect as table descriptions; their
// after-read hooks derive the attack pair, the Adv entries and the item set links.
#include "client/data/tables/item_tables.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads six XML tables into global record stores and hands out typed pointers into them. A load
// call gives LoadTableList the table's tag and its record reader; the reader passes one node to
// ReadTableRecord together with the table's description, which names the fields, the store and the
// optional hooks. The hooks on Item, Adv and Itemset turn raw values into the form callers use.
// The Itemset hook writes into records of the Item store, so the Item table has to be loaded
// first.
constexpr FieldDesc kItemFields[] = {VR_ITEM_FIELDS(VR_FIELD_DESC, ItemDefine)};
constexpr FieldDesc kInvestItemFields[] = {VR_INVESTITEM_FIELDS(VR_FIELD_DESC, InvestItemDefine)};
constexpr FieldDesc kAdvFields[] = {VR_ADV_FIELDS(VR_FIELD_DESC, AdvDefine)};
constexpr FieldDesc kCustomAdvFields[] = {VR_CUSTOMADV_FIELDS(VR_FIELD_DESC, CustomAdvDefine)};
constexpr FieldDesc kItemsetFields[] = {VR_ITEMSET_FIELDS(VR_FIELD_DESC, ItemsetDefine)};
constexpr FieldDesc kJeweleffectFields[] = {VR_JEWELEFFECT_FIELDS(VR_FIELD_DESC, JeweleffectDefine)};

RecordStore<ItemDefine> g_items;
RecordMapStore<InvestItemDefine> g_investItems;
RecordStore<AdvDefine> g_advs;
RecordStore<CustomAdvDefine> g_customAdvs;
RecordStore<ItemsetDefine> g_itemsets;
RecordStore<JeweleffectDefine> g_jeweleffects;

// The flag word always carries bit 31; (attack, attack_range) becomes (minimum, maximum).
void FinishItem(void* record, int, pugi::xml_node, CTableFile&) {
    ItemDefine* item = static_cast<ItemDefine*>(record);
    item->flag |= kItemFlagLoaded;
    // Sum and difference are taken in 64 bits because they can overflow int32, then cut back to
    // its range. Attack 100 with range 20 becomes 80 and 120. The hook must run once per record: a
    // second run would treat 80 and 120 as centre and spread and give -40 and 200.
    int64_t a = item->attack, r = item->attack_range;
    auto clamp = [](int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    item->attack = clamp(a - r);
    item->attack_range = clamp(a + r);
}

void DescribeItem(const void* record, int, std::string& out) {
    out += "set_id = " + std::to_string(static_cast<const ItemDefine*>(record)->set_id) + "\n";
}

// The bonus kinds of the Adv ranges, in the order their entries are appended.
struct BonusKind {
    // A stem, not a whole attribute name: "hp" is read from hp_from and hp_to.
    const char* name;
    int kind;
};
constexpr BonusKind kBonusKinds[] = {
    {"hp", 1},
    {"mp", 3},
    {"sp", 5},
    {"attack", 8},
    {"attack_range", 17},
    {"defend", 10},
    {"magic_attack", 11},
    {"magic_defend", 12},
    {"hit", 13},
    {"dodge", 14},
    {"lightning_attack", 18},
    {"lightning_resist", 22},
    {"fire_attack", 19},
    {"fire_resist", 23},
    {"ice_attack", 20},
    {"ice_resist", 24},
    {"acid_attack", 21},
    {"acid_resist", 25},
    {"con_resist", 26},
    {"spr_resist", 27},
    {"critical", 40},
    {"move_speed", 15},
    {"attack_speed", 16},
    {"attack_distance", 17},
    {"slayer_param", 41},
    {"break", 42},
    {"dur", 43},
    {"add_skilllevel", 44},
    {"skilllevel_limit", 45},
    {"max_weight", 7},
    {"param1", 48},
    {"gather_speed", 57},
    {"make_speed", 58},
};
// The 33 rows above plus one magic entry make 34. ReadAdvEntries appends on the strength of this
// count, so a new row needs a larger kAdvMaxEntries.
static_assert(std::size(kBonusKinds) + 1 == kAdvMaxEntries);

// Appends the range entries first and the magic entry last. It counts up from the current
// entry_count, which must therefore be 0 on entry.
void ReadAdvEntries(void* record, int, pugi::xml_node node, CTableFile& file) {
    AdvDefine* adv = static_cast<AdvDefine*>(record);
    for (const BonusKind& b : kBonusKinds) {
        int32_t from = 0, to = 0;
        file.ReadInt(node, (std::string(b.name) + "_from").c_str(), &from);
        file.ReadInt(node, (std::string(b.name) + "_to").c_str(), &to);
        // A pair is dropped only when both ends are 0; (0, 5) is kept. Dropped pairs leave no gap,
        // so an entry's index does not tell its kind.
        if (from != 0 || to != 0) adv->entry[adv->entry_count++] = {b.kind, from, to};
    }
    const char* magic = file.ReadRaw(node, "magic");
    if (!magic || !*magic) return;
    // strtok_r writes terminators into the text it splits, so it works on a copy and leaves the
    // node's own text intact.
    std::string copy(magic);
    int count = 0;
    for (char *save = nullptr, *word = strtok_r(copy.data(), " ,\t", &save); word;
         word = strtok_r(nullptr, " ,\t", &save)) {
        if (count == kAdvMaxMagicIds) break;  // the list holds at most 10 ids
        // A word without digits yields 0 and still takes a place in the list. The clamp matters
        // where long is wider than int.
        long v = std::strtol(word, nullptr, 10);
        adv->magic_ids[count++] = static_cast<int32_t>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    }
    // Here the from field carries the number of ids: "101, 102" gives {46, 2, 0}. Text made only
    // of separators leaves count at 0 and adds no entry.
    if (count > 0) adv->entry[adv->entry_count++] = {kAdvMagicKind, count, 0};
}

// Ignores the record id: an Adv record is filed by bonus type and level, which is why GetAdvData
// takes a slot. The result is -1 when either is out of range.
int PlaceAdv(const void* record, int) {
    const AdvDefine* adv = static_cast<const AdvDefine*>(record);
    return AdvSlot(adv->adv_type, adv->level);
}

// Writes one line per entry: a range prints as "entry = 1 10 20", a magic list of two ids as
// "entry = 46 2 101 102".
void DescribeAdv(const void* record, int, std::string& out) {
    const AdvDefine* adv = static_cast<const AdvDefine*>(record);
    for (int i = 0; i < adv->entry_count; ++i) {
        const AdvEntry& e = adv->entry[i];
        out += "entry = " + std::to_string(e.kind) + " " + std::to_string(e.from);
        if (e.kind == kAdvMagicKind) {
            for (int j = 0; j < e.from; ++j) out += " " + std::to_string(adv->magic_ids[j]);
        } else {
            out += " " + std::to_string(e.to);
        }
        out += '\n';
    }
}

// Each piece of the set that names an existing item links that item to this set.
void LinkItemset(void* record, int id, pugi::xml_node, CTableFile&) {
    const ItemsetDefine* set = static_cast<const ItemsetDefine*>(record);
    // Only these seven fields are item ids to link; the fields two to seven of the record are not
    // followed.
    for (int32_t piece : {set->head, set->body, set->mainhand, set->offhand, set->hands, set->feet, set->back}) {
        if (piece == 0) continue;
        // An item named by several sets keeps the id of the set linked last. A piece without an
        // Item record is passed over, so sets read before their items would link nothing.
        if (ItemDefine* item = g_items.GetMutable(piece)) item->set_id = id;
    }
}

int PlaceById(const void*, int id) { return id; }
const void* LookupInvestItem(int id) { return g_investItems.Get(id); }

}  // namespace

// The extern declaration in the header gives this const object external linkage. Designated
// initialisers must follow the member order of TableSpec, here and in the descriptions below.
const TableSpec kItemTable{.name = "Item", .tag = "item", .max = 90001, .lowest = 1, .sheetBase = 1140000000,
                           .fields = kItemFields, .store = &g_items, .afterRead = FinishItem,
                           .describe = DescribeItem};
// The only table here with its own lookup. Its ids have no lower limit, and PlaceById files each
// record under its id unchanged.
const TableSpec kInvestItemTable{.name = "investitem", .tag = "investitem", .max = 0, .lowest = INT_MIN,
                                 .sheetBase = 0, .fields = kInvestItemFields, .store = &g_investItems,
                                 .placement = PlaceById, .lookup = LookupInvestItem, .storeOnly = true};
// The limit of 4159 is one above 27 types times 154 slots. It has to grow along with the ranges
// accepted by AdvSlot.
const TableSpec kAdvTable{.name = "Adv", .tag = "adv", .max = 4159, .lowest = 1, .sheetBase = 0, .fields = kAdvFields,
                          .store = &g_advs, .afterRead = ReadAdvEntries, .describe = DescribeAdv,
                          .placement = PlaceAdv};
const TableSpec kCustomAdvTable{.name = "CustomAdv", .tag = "customadv", .max = 90001, .lowest = 1, .sheetBase = 0,
                                .fields = kCustomAdvFields, .store = &g_customAdvs};
const TableSpec kItemsetTable{.name = "Itemset", .tag = "itemset", .max = 601, .lowest = 1, .sheetBase = 1150000000,
                              .fields = kItemsetFields, .store = &g_itemsets, .afterRead = LinkItemset};
const TableSpec kJeweleffectTable{.name = "Jeweleffect", .tag = "jeweleffect", .max = 1001, .lowest = 1,
                                  .sheetBase = 0, .fields = kJeweleffectFields, .store = &g_jeweleffects};

int AdvSlot(int advType, int level) {
    if (advType < 0 || advType > 26 || level < 1 || level > 170) return -1;
    // Five levels share a slot, and slots start at 1. Type 0 with levels 1 to 5 gives 1, type 1
    // with level 12 gives 154 + 2 + 1 = 157, and the highest result is 26 * 154 + 33 + 1 = 4038.
    return advType * 154 + (level - 1) / 5 + 1;
}

// These readers bind a table description to the generic ReadTableRecord, which gives them the
// common signature LoadTableList is called with.
bool ReadItemRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kItemTable, node, file); }
bool ReadInvestItemRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kInvestItemTable, node, file); }
bool ReadAdvRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kAdvTable, node, file); }
bool ReadCustomAdvRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kCustomAdvTable, node, file); }
bool ReadItemsetRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kItemsetTable, node, file); }
bool ReadJeweleffectRecord(pugi::xml_node node, CTableFile& file) {
    return ReadTableRecord(kJeweleffectTable, node, file);
}

bool LoadItemTable(const char* systemFile) { return LoadTableList(systemFile, kItemTable.tag, ReadItemRecord); }
bool LoadInvestItemTable(const char* systemFile) {
    return LoadTableList(systemFile, kInvestItemTable.tag, ReadInvestItemRecord);
}
bool LoadAdvTable(const char* systemFile) { return LoadTableList(systemFile, kAdvTable.tag, ReadAdvRecord); }
bool LoadCustomAdvTable(const char* systemFile) {
    return LoadTableList(systemFile, kCustomAdvTable.tag, ReadCustomAdvRecord);
}
bool LoadItemsetTable(const char* systemFile) { return LoadTableList(systemFile, kItemsetTable.tag, ReadItemsetRecord); }
bool LoadJeweleffectTable(const char* systemFile) {
    return LoadTableList(systemFile, kJeweleffectTable.tag, ReadJeweleffectRecord);
}

namespace datas {
const ItemDefine* GetItemData(int id) { return GetRecordAs<ItemDefine>(kItemTable, id); }
const AdvDefine* GetAdvData(int slot) { return GetRecordAs<AdvDefine>(kAdvTable, slot); }
const CustomAdvDefine* GetCustomAdvData(int id) { return GetRecordAs<CustomAdvDefine>(kCustomAdvTable, id); }
const ItemsetDefine* GetItemsetData(int id) { return GetRecordAs<ItemsetDefine>(kItemsetTable, id); }
const JeweleffectDefine* GetJeweleffectData(int id) { return GetRecordAs<JeweleffectDefine>(kJeweleffectTable, id); }
// Asks the map store directly instead of going through the table description as the getters above
// do.
const InvestItemDefine* GetInvestItemData(int id) { return g_investItems.Get(id); }
// The const protects the pointers in the array, not the items they point to, so a change made
// through it alters the shared record.
ItemDefine* const* GetItemArray() { return g_items.Array(); }
size_t GetInvestItemCount() { return g_investItems.Count(); }
}  // namespace datas
