// The decoder of another player's stall (50).
#include "client/stage/net/stall_messages.h"

#include "client/stage/net/enter_messages.h"

// Decodes the fixed fields, then the sell records, whose item tails vary in length, then the buy
// records of fixed size. The buys begin where the last sell record ends, so the sells must be
// walked first. A failure stops the decode and can leave the output partly filled.
void DecodeSaleTradeOpen(MsgReader& r, SaleTradeOpenRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    size_t end = MsgFields<SaleTradeOpenRecord>::kEnd;
    RecordWalk walk = r.walk(end, o.sells, TailRecordLayout{kSaleTradeLeadBytes, kItemRecordSize, kItemTailLengthAt},
                             "sell records");
    if (!r.ok()) return;
    o.sellEntries.reserve(walk.remaining());
    size_t at = 0, size = 0;
    while (walk.Next(at, size)) {
        // The walk yields the item record's offset, and the lead lies just before it: an item at
        // 63 has its serial at 43.
        const size_t lead = at - kSaleTradeLeadBytes;
        o.sellEntries.push_back({r.u32(lead, "serial"), r.u32(lead + 4, "serial"), r.i32(lead + 8, "count"),
                                 r.i32(lead + 12, "price"), r.i32(lead + 16, "extra"), r.span(at, size, "item")});
        end = at + size;
    }
    // A walk that ended early has failed the reader.
    if (!r.ok()) return;
    if (o.sellEntries.size() != o.sells) {
        r.Fail(end, "sell records");
        return;
    }
    const RecordRange buys = r.records(end, o.buys, kSaleTradeBuyBytes, "buy records");
    if (!r.ok()) return;
    o.buyEntries.reserve(buys.count);
    for (size_t k = 0; k < buys.count; ++k) {
        const size_t b = buys.at(k);
        o.buyEntries.push_back({r.u32(b, "item id"), r.u32(b + 4, "item id"), r.i32(b + 8, "count"),
                                r.i32(b + 12, "price"), r.i32(b + 16, "extra"), {}});
    }
}
