// Decoders of the hit parade's messages: the counted entries are checked against the message
// (the product in 64 bits) before any is taken.
#include "client/stage/net/hit_parade_messages.h"

namespace {
template <class Record>
void DecodeRankingEntries(MsgReader& r, Record& o, size_t size) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<Record>::kEnd, o.count, size, "entries");
    if (r.ok()) o.entries = r.span(range.offset, range.count * range.size, "entries");
}
}  // namespace

void DecodeHitParadeEntry(MsgReader& r, HitParadeEntryRecord& o) { DecodeRankingEntries(r, o, kRankingEntrySize); }
void DecodeHitParadeList(MsgReader& r, HitParadeListRecord& o) { DecodeRankingEntries(r, o, kRankingPageEntrySize); }
void DecodeHitParadeHouse(MsgReader& r, HitParadeHouseRecord& o) { DecodeRankingEntries(r, o, kHouseRankingEntrySize); }
