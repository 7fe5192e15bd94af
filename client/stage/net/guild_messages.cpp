// Decoders of the own guild's messages with a counted part.
#include "client/stage/net/guild_messages.h"

void DecodeGuildMemberList(MsgReader& r, GuildMemberListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<GuildMemberListRecord>::kEnd, o.count, kGuildMemberRecordSize, "members");
    if (r.ok()) o.records = r.span(range.offset, range.count * range.size, "members");
}

void DecodeGuildApplyList(MsgReader& r, GuildApplyListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<GuildApplyListRecord>::kEnd, o.count, kGuildApplyPagedSize, "guilds");
    if (r.ok()) o.records = r.span(range.offset, range.count * range.size, "guilds");
}

void DecodeGuildApplyPage(MsgReader& r, GuildApplyPageRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range = r.records(MsgFields<GuildApplyPageRecord>::kEnd, o.count, kGuildApplyEntrySize, "guilds");
    if (r.ok()) o.entries = r.span(range.offset, range.count * range.size, "guilds");
}

void DecodeGuildApplyReview(MsgReader& r, GuildApplyReviewRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const RecordRange range =
        r.records(MsgFields<GuildApplyReviewRecord>::kEnd, o.count, kGuildApplicantSize, "applicants");
    if (r.ok()) o.records = r.span(range.offset, range.count * range.size, "applicants");
}
