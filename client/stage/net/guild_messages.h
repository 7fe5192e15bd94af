// The own guild's messages, each described by its field list (message_fields.h): a guild event
// (83), the notice (84), the guild block (85), the member list (86), an invitation (87) and the
// guild check (90).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "client/stage/net/message_fields.h"

inline constexpr size_t kGuildBlockSize = 240;
inline constexpr size_t kGuildMemberRecordSize = 53;

// Message 83: the character id (a rank index or a stage id by event), the event, a name and two
// values.
#define VR_GUILD_EVENT_FIELDS(F, R) \
    F(U32, subject, 2, 1) F(U8, event, 10, 1) F(Name, name, 11, 33) F(U32, a, 44, 1) F(U32, b, 48, 1)
struct GuildEventRecord {
    VR_GUILD_EVENT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildEventRecord, VR_GUILD_EVENT_FIELDS)

// Message 84: the notice, a text to the message end.
#define VR_GUILD_NOTICE_FIELDS(F, R) F(Text, notice, 6, 0)
struct GuildNoticeRecord {
    VR_GUILD_NOTICE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildNoticeRecord, VR_GUILD_NOTICE_FIELDS)

// Message 85: the guild block.
#define VR_GUILD_DATA_FIELDS(F, R) F(Bytes, block, 6, kGuildBlockSize)
struct GuildDataRecord {
    VR_GUILD_DATA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildDataRecord, VR_GUILD_DATA_FIELDS)

// Message 86: the count, then the member records (a view into the message, checked against it).
#define VR_GUILD_MEMBER_LIST_FIELDS(F, R) F(U8, count, 6, 1)
struct GuildMemberListRecord {
    VR_GUILD_MEMBER_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage records;
};
VR_MESSAGE_FIELDS(GuildMemberListRecord, VR_GUILD_MEMBER_LIST_FIELDS)
void DecodeGuildMemberList(MsgReader& reader, GuildMemberListRecord& out);

// Message 87: the inviter's name, then the guild's name to the message end.
#define VR_GUILD_INVITE_FIELDS(F, R) F(Name, inviter, 6, 33) F(Text, guild, 39, 0)
struct GuildInviteRecord {
    VR_GUILD_INVITE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildInviteRecord, VR_GUILD_INVITE_FIELDS)

// Message 90: the byte that asks for an answer.
#define VR_GUILD_CHECK_FIELDS(F, R) F(U8, ask, 135, 1)
struct GuildCheckRecord {
    VR_GUILD_CHECK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildCheckRecord, VR_GUILD_CHECK_FIELDS)

// The guild-application messages. The records are views into the message, checked against it.
inline constexpr size_t kGuildApplyEntrySize = 56, kGuildApplyPagedSize = 60, kGuildApplicantSize = 48;

// Message 421: the count, then paged records (the page, then the entry).
#define VR_GUILD_APPLY_LIST_FIELDS(F, R) F(U32, count, 6, 1)
struct GuildApplyListRecord {
    VR_GUILD_APPLY_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage records;
};
VR_MESSAGE_FIELDS(GuildApplyListRecord, VR_GUILD_APPLY_LIST_FIELDS)
void DecodeGuildApplyList(MsgReader& reader, GuildApplyListRecord& out);

// Message 422: a guild's name and its information text.
#define VR_GUILD_APPLY_INFO_FIELDS(F, R) F(Name, guild, 6, 33) F(Text, text, 39, 0)
struct GuildApplyInfoRecord {
    VR_GUILD_APPLY_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildApplyInfoRecord, VR_GUILD_APPLY_INFO_FIELDS)

// Message 423: the answer to an application (applied or withdrawn), the result and the guild's
// entry, whose word at 48 names its browsing page.
#define VR_GUILD_APPLY_ANSWER_FIELDS(F, R) \
    F(U8, applied, 6, 1) F(U32, result, 7, 1) F(Bytes, entry, 11, kGuildApplyEntrySize)
struct GuildApplyAnswerRecord {
    VR_GUILD_APPLY_ANSWER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildApplyAnswerRecord, VR_GUILD_APPLY_ANSWER_FIELDS)

// Message 424: one browsing page: the page, the count, then the entries.
#define VR_GUILD_APPLY_PAGE_FIELDS(F, R) F(U32, page, 6, 1) F(U32, count, 10, 1)
struct GuildApplyPageRecord {
    VR_GUILD_APPLY_PAGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage entries;
};
VR_MESSAGE_FIELDS(GuildApplyPageRecord, VR_GUILD_APPLY_PAGE_FIELDS)
void DecodeGuildApplyPage(MsgReader& reader, GuildApplyPageRecord& out);

// Message 425: one entry, the search's result (page 0).
#define VR_GUILD_APPLY_FOUND_FIELDS(F, R) F(Bytes, entry, 6, kGuildApplyEntrySize)
struct GuildApplyFoundRecord {
    VR_GUILD_APPLY_FOUND_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GuildApplyFoundRecord, VR_GUILD_APPLY_FOUND_FIELDS)

// Message 426: the count, then the applicant records.
#define VR_GUILD_APPLY_REVIEW_FIELDS(F, R) F(U32, count, 6, 1)
struct GuildApplyReviewRecord {
    VR_GUILD_APPLY_REVIEW_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage records;
};
VR_MESSAGE_FIELDS(GuildApplyReviewRecord, VR_GUILD_APPLY_REVIEW_FIELDS)
void DecodeGuildApplyReview(MsgReader& reader, GuildApplyReviewRecord& out);
