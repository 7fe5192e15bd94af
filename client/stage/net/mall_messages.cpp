// The decoders of the item mall's counted messages (95, 97 and 435).
#include "client/stage/net/mall_messages.h"

#include <algorithm>

// Fills the mall's lists from a fixed part and the counted records behind it. The first two
// decoders size their vectors only after the whole range was checked, while the last one shortens
// its count to fit and keeps a view.
void DecodeAutoMallData(MsgReader& r, AutoMallDataRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok() || o.flags == 0) return;
    const uint32_t count = r.u32(3, "count");
    const RecordRange range = r.records(kMallRecordsAt, count, kMallRecordSize, "mall records");
    if (!r.ok()) return;
    o.records.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), o.records[k]);
}

void DecodeMallBagList(MsgReader& r, MallBagListRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange range = r.records(MsgFields<MallBagListRecord>::kEnd, o.count, kMallBagEntrySize, "mall bag");
    if (!r.ok()) return;
    o.entries.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), o.entries[k]);
}

void DecodeMallRecordList(MsgReader& r, MallRecordListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok() || o.count <= 0) return;
    // The fixed part was read, so the subtraction cannot wrap. With 200 bytes behind it, 200 / 77
    // leaves 2 whole records, even for a count of 5.
    const size_t held = (r.size() - MsgFields<MallRecordListRecord>::kEnd) / kPendingCoinRecordSize;
    const size_t n = std::min(held, size_t(o.count));
    o.records = r.span(MsgFields<MallRecordListRecord>::kEnd, n * kPendingCoinRecordSize, "records");
}
