// Decoders of the party messages.
#include "client/stage/net/party_messages.h"

void DecodeGroupInvite(MsgReader& r, GroupInviteRecord& o) { DecodeMessageFields(r, o); }

void DecodeGroupInfo(MsgReader& r, GroupInfoRecord& o) {
    DecodeMessageFields(r, o);
    // The count has to be decoded first, as it sets the length: 3 records give 10 + 3 * 98 = 304
    // bytes from offset 2.
    o.block = r.span(kGroupBlockAt, CGroupData::kBlockHeader + size_t(o.count) * CGroupData::kRecordSize, "records");
}

void DecodeGroupMemberUpdate(MsgReader& r, GroupMemberUpdate& o) {
    DecodeMessageFields(r, o);
    // kEnd is 11, the byte after the id at 7 to 10.
    if (r.ok() && o.kind == 1) o.name = std::string(r.text(MsgFields<GroupMemberUpdate>::kEnd, "name"));
}

void DecodeGroupMemberRecord(MsgReader& r, GroupMemberRecordMessage& o) { DecodeMessageFields(r, o); }
