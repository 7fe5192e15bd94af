// The decoder of the exchanges already made (395).
#include "client/stage/net/exchange_messages.h"

// Reads the count, checks the 8-byte pairs after it and flattens them into one vector, key before
// value, so three pairs give six elements.
void DecodeExchangeUpdate(MsgReader& r, ExchangeUpdateRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<ExchangeUpdateRecord>::kEnd, o.count, kExchangePairSize, "pairs");
    if (!r.ok()) return;
    o.pairs.reserve(range.count * 2);
    for (size_t k = 0; k < range.count; ++k) {
        o.pairs.push_back(r.i32(range.at(k), "key"));
        o.pairs.push_back(r.i32(range.at(k) + 4, "value"));
    }
}
