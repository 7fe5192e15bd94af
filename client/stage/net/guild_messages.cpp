// Decoders of the own guild's messages with a counted part.
#include "client/stage/net/guild_messages.h"

// Each decoder hands its record and a fixed entry size to one shared helper and keeps the view it
// returns, which is valid only while the message is.
void DecodeGuildMemberList(MsgReader& r, GuildMemberListRecord& o) {
    o.records = DecodeCountedRecordBytes(r, o, kGuildMemberRecordSize, "members");
}
void DecodeGuildApplyList(MsgReader& r, GuildApplyListRecord& o) {
    o.records = DecodeCountedRecordBytes(r, o, kGuildApplyPagedSize, "guilds");
}
// These entries are 56 bytes; the page number stands once in the header.
void DecodeGuildApplyPage(MsgReader& r, GuildApplyPageRecord& o) {
    o.entries = DecodeCountedRecordBytes(r, o, kGuildApplyEntrySize, "guilds");
}
void DecodeGuildApplyReview(MsgReader& r, GuildApplyReviewRecord& o) {
    o.records = DecodeCountedRecordBytes(r, o, kGuildApplicantSize, "applicants");
}
