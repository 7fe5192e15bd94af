// The Shop, OnlineGift, Roulette, Prestige and Mall tables: shop item lists from the one shop
// file, gifts for minutes online, roulette events, prestige ranks and item-mall entries.
#pragma once
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

inline constexpr const char* kShopFile = "setting\\shop.xml";
constexpr int kShopMaxItems = 1024;

#define VR_SHOP_FIELDS(X, R) X(R, Int, item_count, "item_count", 1, 0, 0, 0)

#define VR_ONLINEGIFT_FIELDS(X, R)                      \
    X(R, Int, OnlineMinute, "OnlineMinute", 1, 0, 0, 0) \
    X(R, Int, gift_count, "gift_count", 1, 0, 0, 0)     \
    X(R, Int, item, "item%d", 3, 1, 0, 0)               \
    X(R, Int, num, "num%d", 3, 1, 0, 0)

#define VR_ROULETTE_FIELDS(X, R)                            \
    X(R, Int, id, "id", 1, 0, 0, 0)                         \
    X(R, Sheet, name, "name", 1, 0, 0, 24)                  \
    X(R, Text, start_time, "start_time", 1, 0, 10, 0)       \
    X(R, Text, end_time, "end_time", 1, 0, 10, 0)           \
    X(R, Int, npc_icon, "npc_icon", 1, 0, 0, 0)             \
    X(R, Int, board_icon, "board_icon", 1, 0, 0, 0)         \
    X(R, Int, token_id, "token_id", 1, 0, 0, 0)             \
    X(R, Int, expense_count, "expense_count", 1, 0, 0, 0)   \
    X(R, Int, free_max, "free_max", 1, 0, 0, 0)             \
    X(R, Int, free_countdown, "free_countdown", 1, 0, 0, 0) \
    X(R, Int, prizes_id, "prizes_id", 1, 0, 0, 0)

#define VR_PRESTIGE_FIELDS(X, R)                                                                                  \
    X(R, Int, id, "id", 1, 0, 0, 0) X(R, Int, prestige_value, "prestige_value", 1, 0, 0, 0)                        \
    X(R, Int, HP, "HP", 1, 0, 0, 0) X(R, Int, hp_def, "hp_def", 1, 0, 0, 0) X(R, Int, MP, "MP", 1, 0, 0, 0)        \
    X(R, Int, SP, "SP", 1, 0, 0, 0) X(R, Int, mp_def, "mp_def", 1, 0, 0, 0) X(R, Int, attack, "attack", 1, 0, 0, 0) \
    X(R, Int, defend, "defend", 1, 0, 0, 0) X(R, Int, magic_attack, "magic_attack", 1, 0, 0, 0)                    \
    X(R, Int, magic_defend, "magic_defend", 1, 0, 0, 0) X(R, Int, hit, "hit", 1, 0, 0, 0)                          \
    X(R, Int, dodge, "dodge", 1, 0, 0, 0) X(R, Int, lightning_resist, "lightning_resist", 1, 0, 0, 0)              \
    X(R, Int, fire_resist, "fire_resist", 1, 0, 0, 0) X(R, Int, ice_resist, "ice_resist", 1, 0, 0, 0)              \
    X(R, Int, acid_resist, "acid_resist", 1, 0, 0, 0) X(R, Int, con_resist, "con_resist", 1, 0, 0, 0)              \
    X(R, Int, spr_resist, "spr_resist", 1, 0, 0, 0) X(R, Int, critical, "critical", 1, 0, 0, 0)                    \
    X(R, Int, move_speed, "move_speed", 1, 0, 0, 0) X(R, Int, attack_speed, "attack_speed", 1, 0, 0, 0)            \
    X(R, Int, weight, "weight", 1, 0, 0, 0) X(R, Int, phsical_damage, "phsical_damage", 1, 0, 0, 0)                \
    X(R, Int, magic_damage, "magic_damage", 1, 0, 0, 0) X(R, Int, phsical_offset, "phsical_offset", 1, 0, 0, 0)    \
    X(R, Int, magic_offset, "magic_offset", 1, 0, 0, 0) X(R, Int, phsical_hit, "phsical_hit", 1, 0, 0, 0)          \
    X(R, Int, phsical_rebound, "phsical_rebound", 1, 0, 0, 0)                                                     \
    X(R, Int, magic_rebound, "magic_rebound", 1, 0, 0, 0) X(R, Int, phsical_evade, "phsical_evade", 1, 0, 0, 0)    \
    X(R, Int, double_exp, "double_exp", 1, 0, 0, 0) X(R, Int, double_skillexp, "double_skillexp", 1, 0, 0, 0)      \
    X(R, Int, double_drop, "double_drop", 1, 0, 0, 0) X(R, Int, gather_speed, "gather_speed", 1, 0, 0, 0)          \
    X(R, Int, make_speed, "make_speed", 1, 0, 0, 0) X(R, Sheet, name, "name", 1, 0, 0, 64)

#define VR_MALL_FIELDS(X, R)                              \
    X(R, Int, item, "item", 1, 0, 0, 0)                   \
    X(R, Flags, flag, "flag", 1, 0, 0, 0)                 \
    X(R, Int, sort, "sort", 1, 0, 0, 0)                   \
    X(R, Int, type, "type", 1, 0, 0, 0)                   \
    X(R, Int, number, "number", 1, 0, 0, 0)               \
    X(R, Int, price, "price", 1, 0, 0, 0)                 \
    X(R, Int, special_price, "special_price", 1, 0, 0, 0) \
    X(R, Int, time_limit, "time_limit", 1, 0, 0, 0)       \
    X(R, Int, amountlimit, "amountlimit", 1, 0, 0, 0)     \
    X(R, Int, gift, "gift", 1, 0, 0, 0)                   \
    X(R, Int, gift_num, "gift_num", 1, 0, 0, 0)

struct ShopDefine {
    VR_SHOP_FIELDS(VR_FIELD_MEMBER, ShopDefine)
    std::vector<int32_t> items;  // item_count ids, owned by the record
};
struct OnlineGiftDefine {
    VR_ONLINEGIFT_FIELDS(VR_FIELD_MEMBER, OnlineGiftDefine)
};
struct RouletteDefine {
    VR_ROULETTE_FIELDS(VR_FIELD_MEMBER, RouletteDefine)
};
struct PrestigeDefine {
    VR_PRESTIGE_FIELDS(VR_FIELD_MEMBER, PrestigeDefine)
};
// The Mall table: the master loader never runs its loader; in the game the server's mall records
// (message 95) fill it through ResetServerMall and PlaceServerMallRecord, and the tools and tests
// load it on their own (LoadMallTable, released by FreeMallTable).
struct MallDefine {
    VR_MALL_FIELDS(VR_FIELD_MEMBER, MallDefine)
    uint64_t setmask;  // bit n - 1 for each number n in 1..63 of the "setflag" text
    // What only the server's records carry: the value that message 96 changes, the sale's date
    // (ten digits and a zero byte, empty unless the server sent exactly ten characters) and two
    // further values.
    uint32_t updateValue;
    char dateText[11];
    uint32_t extraValue;
    uint32_t extraValue2;
};
// Mall ids run from 1 to this.
constexpr int kMallHighestId = 40000;

extern const TableSpec kShopTable;
extern const TableSpec kOnlineGiftTable;
extern const TableSpec kRouletteTable;
extern const TableSpec kPrestigeTable;
extern const TableSpec kMallTable;

bool LoadShopFile(const char* path);
bool LoadShopStep(const char* systemFile);
bool LoadOnlineGiftTable(const char* systemFile);
bool LoadRouletteTable(const char* systemFile);
bool LoadPrestigeTable(const char* systemFile);
// Allocates the Mall store when needed and reads the files of the "mall" element.
bool LoadMallTable(const char* systemFile);
void FreeMallTable();
// The server's mall: an empty table of every mall id (what was there is freed).
void ResetServerMall();
// A fresh zeroed record at the mall id (1 to 40000), replacing one that was there; the table is
// made when missing. Null (nothing changed) for another id.
MallDefine* PlaceServerMallRecord(int id);
bool ReadShopRecord(pugi::xml_node node, CTableFile& file);
bool ReadOnlineGiftRecord(pugi::xml_node node, CTableFile& file);
bool ReadRouletteRecord(pugi::xml_node node, CTableFile& file);
bool ReadPrestigeRecord(pugi::xml_node node, CTableFile& file);
bool ReadMallRecord(pugi::xml_node node, CTableFile& file);
// The set mask of a "setflag" text: numbers separated by blanks, commas or tabs; each n in
// 1..63 sets bit n - 1, anything else is passed over.
uint64_t ParseMallSetMask(const char* text);

namespace datas {
const ShopDefine* GetShopData(int id);
const OnlineGiftDefine* GetOnlineGiftData(int id);
const RouletteDefine* GetRouletteData(int id);
const PrestigeDefine* GetPrestigeData(int id);
const MallDefine* GetMallData(int id);
int GetRouletteHighestId();
}  // namespace datas
