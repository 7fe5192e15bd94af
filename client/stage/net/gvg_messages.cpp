// The decoders of the guild-versus-guild lists (371, 373, 374) and the guild's battle
// information (372).
#include "client/stage/net/gvg_messages.h"

namespace {

// The count's records of `size` bytes from the end of the fixed part, each read by its field
// list; nothing is kept when the message does not hold them all.
template <class List, class Entry>
void DecodeCounted(MsgReader& r, List& o, std::vector<Entry>& out, size_t size, const char* field) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<List>::kEnd, o.count, size, field);
    if (!r.ok()) return;
    out.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), out[k]);
}

}  // namespace

void DecodeGvGBattleList(MsgReader& r, GvGBattleListRecord& o) {
    DecodeCounted(r, o, o.entries, kGvGBattleEntrySize, "battles");
}

void DecodeGvGRankList(MsgReader& r, GvGRankListRecord& o) { DecodeCounted(r, o, o.records, kGvGRankRecordSize, "ranks"); }

void DecodeGvGShopList(MsgReader& r, GvGShopListRecord& o) { DecodeCounted(r, o, o.records, kGvGShopRecordSize, "goods"); }

void DecodeGvGInfo(MsgReader& r, GvGInfoRecord& o) {
    DecodeMessageFields(r, o);
    DecodeFieldsAt(r, kGvGPointBlockOffset, o.pointBlock);
}
