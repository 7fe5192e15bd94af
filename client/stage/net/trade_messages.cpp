// Decoders of the player trade's messages.
#include "client/stage/net/trade_messages.h"

#include "client/stage/net/item_messages.h"

// Each decoder reads the fixed fields first; the name and item decoders go on only if that
// succeeded.
void DecodeTradeRequest(MsgReader& r, TradeRequestRecord& o) { DecodeMessageFields(r, o); }

void DecodeTradeName(MsgReader& r, TradeNameRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok()) CopyMessageText(o.name, o.text);
}

void DecodeTradeItem(MsgReader& r, TradeItemRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    std::vector<ItemRecordView> one;
    DecodeItemRecords(r, kTradeItemRecordAt, 1, kItemRecordLayout, one);
    // The record is left untouched unless exactly one item was decoded.
    if (r.ok() && one.size() == 1) o.record = one[0].record;
}
