// The party messages, each described by its field list (message_fields.h): the invitation (35), the whole list (36),
// one member's change (37) and one member's fresh record (38). The party list decodes the
// 98-byte member records themselves (CGroupData::Decode).
#pragma once
#include <cstdint>
#include <string>

#include "client/stage/party/group_data.h"
#include "client/stage/net/message_fields.h"

// Message 35: the inviter's character id, name (a 33-byte field) and the invitation kind (0 or 1).
#define VR_GROUP_INVITE_FIELDS(F, R) F(U32, inviterId, 2, 1) F(Name, name, 6, 33) F(U8, kind, 39, 1)
struct GroupInviteRecord {
    VR_GROUP_INVITE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GroupInviteRecord, VR_GROUP_INVITE_FIELDS)
void DecodeGroupInvite(MsgReader& reader, GroupInviteRecord& out);

// Message 36: the party id, loot rule, leader id and record count, then the member records (the
// block from the party id on, as the party list takes it).
#define VR_GROUP_INFO_FIELDS(F, R) F(U32, partyId, 2, 1) F(U8, lootRule, 6, 1) F(I32, leaderId, 7, 1) F(U8, count, 11, 1)
struct GroupInfoRecord {
    VR_GROUP_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage block;  // a view into the message: the header and the records the count names
};
VR_MESSAGE_FIELDS(GroupInfoRecord, VR_GROUP_INFO_FIELDS)
constexpr size_t kGroupBlockAt = 2;
static_assert(MsgFields<GroupInfoRecord>::kEnd == kGroupBlockAt + CGroupData::kBlockHeader);
void DecodeGroupInfo(MsgReader& reader, GroupInfoRecord& out);

// Message 37: the change kind, the member's character id and, for kind 1 (a member joins), the
// name after them (other kinds may end after the id).
#define VR_GROUP_MEMBER_UPDATE_FIELDS(F, R) F(U8, kind, 2, 1) F(U32, characterId, 7, 1)
struct GroupMemberUpdate {
    VR_GROUP_MEMBER_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::string name;
};
VR_MESSAGE_FIELDS(GroupMemberUpdate, VR_GROUP_MEMBER_UPDATE_FIELDS)
void DecodeGroupMemberUpdate(MsgReader& reader, GroupMemberUpdate& out);

// Message 38: one member's record.
#define VR_GROUP_MEMBER_RECORD_FIELDS(F, R) F(Bytes, record, 2, CGroupData::kRecordSize)
struct GroupMemberRecordMessage {
    VR_GROUP_MEMBER_RECORD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GroupMemberRecordMessage, VR_GROUP_MEMBER_RECORD_FIELDS)
void DecodeGroupMemberRecord(MsgReader& reader, GroupMemberRecordMessage& out);
