// The house messages' counted parts: furniture records and vote notes, each count checked
// against the message (in 64 bits) before any record is read.
#include "client/stage/net/house_messages.h"

#include <algorithm>

namespace {

void ReadFurnitureRecords(MsgReader& r, size_t offset, uint64_t count, std::vector<HouseFurnitureRecord>& out) {
    const RecordRange range = r.records(offset, count, kHouseFurnitureBytes, "furniture");
    if (!r.ok()) return;
    out.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), out[k]);
}

}  // namespace

void DecodeFurnitureInfo(MsgReader& r, FurnitureInfoRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok() && o.mode == 1) ReadFurnitureRecords(r, MsgFields<FurnitureInfoRecord>::kEnd, o.count, o.records);
}

void DecodeHouseRefresh(MsgReader& r, HouseRefreshRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok()) ReadFurnitureRecords(r, MsgFields<HouseRefreshRecord>::kEnd, o.count, o.records);
}

void DecodeHouseViewVote(MsgReader& r, HouseViewVoteRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<HouseViewVoteRecord>::kEnd, o.count, kHouseVoteNoteBytes, "notes");
    if (!r.ok()) return;
    // A page holds at most 30 notes; more announced are not kept.
    o.notes.resize(std::min<size_t>(range.count, kHouseVoteNotesPerPage));
    for (size_t k = 0; k < o.notes.size(); ++k) {
        const size_t at = range.at(k);
        HouseVoteNote& note = o.notes[k];
        note.senderId = r.u32(at, "sender");
        CopyMessageText(note.senderName, r.name(at + 4, 36, "sender name"));
        note.time = r.u32(at + 40, "time");
        CopyMessageText(note.text, r.name(at + 44, 256, "note"));
    }
}
