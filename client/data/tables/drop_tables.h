// The Drop, Exchange, ExchangeGroup and Gcontrib tables: what monsters and containers drop,
// the exchanges of materials for prizes with their groups, and the contribution entries.
#pragma once
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

constexpr int kDropItems = 20;
constexpr int kDropAdvProbs = 5;

// Fields the loader computes (money range, probability sum, the item list with its stop rules,
// the running adv sums) are described as well, so the tools print them in record order.
#define VR_DROP_FIELDS(X, R)                                            \
    X(R, UInt, money_low, "money_low", 1, 0, 0, 0)                      \
    X(R, UInt, money_high, "money_high", 1, 0, 0, 0)                    \
    X(R, Int, num, "num", 1, 0, 0, 0)                                   \
    X(R, UInt, factor, "factor", 1, 0, 0, 0)                            \
    X(R, UInt, prob_sum, "prob_sum", 1, 0, 0, 0)                        \
    X(R, Int, item, "item%d", kDropItems, 1, kFieldList, 0)             \
    X(R, Int, count, "count%d", kDropItems, 1, kFieldList, 0)           \
    X(R, UInt, prob, "prob%d", kDropItems, 1, kFieldList, 0)            \
    X(R, Int, item_count, "item_count", 1, 0, 0, 0)                     \
    X(R, UInt, adv_factor, "adv_factor", 1, 0, 0, 0)                    \
    X(R, UInt, adv_prob, "adv_prob%d", kDropAdvProbs, 1, kFieldList, 0) \
    X(R, Int, adv_count, "adv_count", 1, 0, 0, 0)                       \
    X(R, Sheet, name, "name", 1, 0, 0, 48)

#define VR_EXCHANGE_FIELDS(X, R)                 \
    X(R, Int, id, "id", 1, 0, 0, 0)              \
    X(R, Int, group, "group", 1, 0, 0, 0)        \
    X(R, Sheet, name, "name", 1, 0, 0, 40)       \
    X(R, Int, prize, "prize%d", 4, 1, 0, 0)      \
    X(R, Int, pnum, "pnum%d", 4, 1, 0, 0)        \
    X(R, Int, mat, "mat%d", 4, 1, 0, 0)          \
    X(R, Int, mnum, "mnum%d", 4, 1, 0, 0)        \
    X(R, Int, sort, "sort", 1, 0, 0, 0)          \
    X(R, Int, limittype, "limittype", 1, 0, 0, 0) \
    X(R, Int, param1, "param1", 1, 0, 0, 0)      \
    X(R, Int, param2, "param2", 1, 0, 0, 0)

#define VR_EXCHANGEGROUP_FIELDS(X, R)      \
    X(R, Sheet, name, "name", 1, 0, 0, 24) \
    X(R, Int, group, "group", 1, 0, 0, 0)

#define VR_GCONTRIB_FIELDS(X, R)         \
    X(R, Int, id, "id", 1, 0, 0, 0)      \
    X(R, Int, item, "item", 1, 0, 0, 0)  \
    X(R, Int, num, "num", 1, 0, 0, 0)    \
    X(R, Int, fame, "fame", 1, 0, 0, 0)

struct DropDefine {
    VR_DROP_FIELDS(VR_FIELD_MEMBER, DropDefine)
};
struct ExchangeDefine {
    VR_EXCHANGE_FIELDS(VR_FIELD_MEMBER, ExchangeDefine)
};
struct ExchangeGroupDefine {
    VR_EXCHANGEGROUP_FIELDS(VR_FIELD_MEMBER, ExchangeGroupDefine)
};
struct GcontribDefine {
    VR_GCONTRIB_FIELDS(VR_FIELD_MEMBER, GcontribDefine)
};

extern const TableSpec kDropTable;
extern const TableSpec kExchangeTable;
extern const TableSpec kExchangeGroupTable;
extern const TableSpec kGcontribTable;

bool LoadDropTable(const char* systemFile);
bool LoadExchangeTable(const char* systemFile);
bool LoadExchangeGroupTable(const char* systemFile);
bool LoadGcontribTable(const char* systemFile);
bool ReadDropRecord(pugi::xml_node node, CTableFile& file);
bool ReadExchangeRecord(pugi::xml_node node, CTableFile& file);
bool ReadExchangeGroupRecord(pugi::xml_node node, CTableFile& file);
bool ReadGcontribRecord(pugi::xml_node node, CTableFile& file);

namespace datas {
const DropDefine* GetDropData(int id);
const ExchangeDefine* GetExchangeData(int id);
const ExchangeGroupDefine* GetExchangeGroupData(int id);
const GcontribDefine* GetGcontribData(int id);
// The highest Gcontrib id stored, up to which game code walks the table.
int GetGcontribHighestId();
}  // namespace datas
