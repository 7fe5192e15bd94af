// Drop, Exchange, ExchangeGroup and Gcontrib as table descriptions, with the Drop record's
// derived fields as its after-read hook.
#include "client/data/tables/drop_tables.h"

namespace {

constexpr FieldDesc kDropFields[] = {VR_DROP_FIELDS(VR_FIELD_DESC, DropDefine)};
constexpr FieldDesc kExchangeFields[] = {VR_EXCHANGE_FIELDS(VR_FIELD_DESC, ExchangeDefine)};
constexpr FieldDesc kExchangeGroupFields[] = {VR_EXCHANGEGROUP_FIELDS(VR_FIELD_DESC, ExchangeGroupDefine)};
constexpr FieldDesc kGcontribFields[] = {VR_GCONTRIB_FIELDS(VR_FIELD_DESC, GcontribDefine)};

RecordStore<DropDefine> g_drops;
RecordStore<ExchangeDefine> g_exchanges;
RecordStore<ExchangeGroupDefine> g_exchangeGroups;
RecordStore<GcontribDefine> g_gcontribs;

// Money as a range in 32-bit unsigned arithmetic; the items up to the first missing item or
// count (an item without its count stays in its field, uncounted) with their probability sum;
// the adv probabilities as running sums. The item, count and prob fields were read by the
// record reader as the scalar reads would read them (a missing one is 0), so the list is cut
// from those values rather than looked up again by name.
void FinishDrop(void* record, int, pugi::xml_node node, CTableFile& file) {
    DropDefine* d = static_cast<DropDefine*>(record);
    uint32_t money = 0, range = 0;
    file.ReadUInt(node, "money", &money);
    file.ReadUInt(node, "money_range", &range);
    d->money_low = money - range;
    d->money_high = money + range;
    d->prob_sum = 0;
    int n = 0;
    while (n < kDropItems && d->item[n] != 0 && d->count[n] != 0) d->prob_sum += d->prob[n++];
    d->item_count = n;
    // Entry n keeps its item (0, or an item without its count); everything after the cut is 0.
    for (int i = n; i < kDropItems; ++i) {
        if (i != n) d->item[i] = 0;
        d->count[i] = 0;
        d->prob[i] = 0;
    }
    for (int i = 1; i < kDropAdvProbs; ++i) d->adv_prob[i] += d->adv_prob[i - 1];
    d->adv_count = kDropAdvProbs;
}

}  // namespace

const TableSpec kDropTable{.name = "Drop", .tag = "drop", .max = 40001, .lowest = 1, .sheetBase = 1100000000,
                           .fields = kDropFields, .store = &g_drops, .afterRead = FinishDrop};
const TableSpec kExchangeTable{.name = "Exchange", .tag = "exchange", .max = 50000, .lowest = 1,
                               .sheetBase = 1110000000, .fields = kExchangeFields, .store = &g_exchanges};
const TableSpec kExchangeGroupTable{.name = "ExchangeGroup", .tag = "exchangegroup", .max = 21, .lowest = 1,
                                    .sheetBase = 1120000000, .fields = kExchangeGroupFields, .store = &g_exchangeGroups};
const TableSpec kGcontribTable{.name = "Gcontrib", .tag = "gcontrib", .max = 513, .lowest = 1, .sheetBase = 0,
                               .fields = kGcontribFields, .store = &g_gcontribs};

#define VR_DROP_TABLE_FUNCTIONS(Name)                                                                          \
    bool Read##Name##Record(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(k##Name##Table, node, file); } \
    bool Load##Name##Table(const char* systemFile) {                                                           \
        return LoadTableList(systemFile, k##Name##Table.tag, Read##Name##Record);                             \
    }
VR_DROP_TABLE_FUNCTIONS(Drop)
VR_DROP_TABLE_FUNCTIONS(Exchange)
VR_DROP_TABLE_FUNCTIONS(ExchangeGroup)
VR_DROP_TABLE_FUNCTIONS(Gcontrib)
#undef VR_DROP_TABLE_FUNCTIONS

namespace datas {
const DropDefine* GetDropData(int id) { return GetRecordAs<DropDefine>(kDropTable, id); }
const ExchangeDefine* GetExchangeData(int id) { return GetRecordAs<ExchangeDefine>(kExchangeTable, id); }
const ExchangeGroupDefine* GetExchangeGroupData(int id) {
    return GetRecordAs<ExchangeGroupDefine>(kExchangeGroupTable, id);
}
const GcontribDefine* GetGcontribData(int id) { return GetRecordAs<GcontribDefine>(kGcontribTable, id); }
int GetGcontribHighestId() { return g_gcontribs.Highest(); }
}  // namespace datas
