// The stall messages, each described by its field list (message_fields.h): the own stall's
// confirmed content (48: the counts of sell and buy entries, the entries follow), a sale from it
// (51) or a purchase by it (74), and another player's stall (50). The own stall's closing (49)
// has no fields.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

// Message 48: s sell entries and b buy entries of 16 bytes follow from byte 10.
#define VR_STALL_ITEM_LIST_FIELDS(F, R) F(U32, sells, 2, 1) F(U32, buys, 6, 1)
struct StallItemListRecord {
    VR_STALL_ITEM_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StallItemListRecord, VR_STALL_ITEM_LIST_FIELDS)

// Messages 51 and 74: the id (a serial for 51, an item id for 74) and the count sold or bought.
#define VR_STALL_COUNT_FIELDS(F, R) F(U64, key, 2, 1) F(U32, count, 10, 1)
struct StallCountRecord {
    VR_STALL_COUNT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StallCountRecord, VR_STALL_COUNT_FIELDS)

// Message 50: another player's stall: the owner's name, s sell records and b buy records. A sell
// record is 20 bytes (64-bit serial, count, price, extra) followed by a server item record (85
// bytes and its tail, whose 16-bit length is at the item record's byte 50); a buy record is 20
// bytes (64-bit item id, count, price, extra).
#define VR_SALE_TRADE_FIELDS(F, R) F(Name, owner, 2, 33) F(U32, sells, 35, 1) F(U32, buys, 39, 1)
inline constexpr size_t kSaleTradeLeadBytes = 20, kSaleTradeBuyBytes = 20;
struct SaleTradeEntry {
    uint32_t idLow = 0, idHigh = 0;  // the serial of a sell entry, the item id of a buy entry
    int32_t count = 0, price = 0, extra = 0;
    StageMessage item;  // a sell entry's item record (a view into the message)
    uint64_t Id() const { return uint64_t(idHigh) << 32 | idLow; }
};
struct SaleTradeOpenRecord {
    VR_SALE_TRADE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<SaleTradeEntry> sellEntries, buyEntries;
};
VR_MESSAGE_FIELDS(SaleTradeOpenRecord, VR_SALE_TRADE_FIELDS)
// Every sell record, its item record's tail included, and every buy record are checked against
// the message before any is taken; counts beyond it fail the decode.
void DecodeSaleTradeOpen(MsgReader& reader, SaleTradeOpenRecord& out);
