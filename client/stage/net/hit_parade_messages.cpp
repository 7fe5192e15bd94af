// Decoders of the hit parade's messages: the counted entries are checked against the message
// (the product in 64 bits) before any is taken.
#include "client/stage/net/hit_parade_messages.h"

void DecodeHitParadeEntry(MsgReader& r, HitParadeEntryRecord& o) {
    o.entries = DecodeCountedRecordBytes(r, o, kRankingEntrySize, "entries");
}
void DecodeHitParadeList(MsgReader& r, HitParadeListRecord& o) {
    o.entries = DecodeCountedRecordBytes(r, o, kRankingPageEntrySize, "entries");
}
void DecodeHitParadeHouse(MsgReader& r, HitParadeHouseRecord& o) {
    o.entries = DecodeCountedRecordBytes(r, o, kHouseRankingEntrySize, "entries");
}
