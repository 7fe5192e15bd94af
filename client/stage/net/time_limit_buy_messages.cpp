// The decoder of the offer list (430).
#include "client/stage/net/time_limit_buy_messages.h"

void DecodeTimeLimitList(MsgReader& r, TimeLimitListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    if (o.count < 0) {
        r.Fail(2, "count");
        return;
    }
    const RecordRange range =
        r.records(MsgFields<TimeLimitListRecord>::kEnd, uint64_t(o.count), kTimeLimitOfferSize, "offers");
    if (!r.ok()) return;
    o.offers.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), o.offers[k]);
}
