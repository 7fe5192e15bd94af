// The channel, whisper and shout messages, each described by its field list (message_fields.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "client/stage/net/message_fields.h"

// Message 294: a channel line: the sender, the channel kind, the conversation (room) id for a
// conversation line, the sender's name and the text (a
// parameter message or plain).
#define VR_CHANNEL_CHAT_FIELDS(F, R) \
    F(U32, senderId, 2, 1) F(U8, kind, 6, 1) F(U32, roomId, 7, 1) F(Name, name, 11, 33) F(Text, text, 44, 0)
struct ChannelChatRecord {
    VR_CHANNEL_CHAT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ChannelChatRecord, VR_CHANNEL_CHAT_FIELDS)

// Message 295: a whisper: its status (0 delivered), sender and receiver, the flags (bit 3: it
// passes the black list) and the text.
#define VR_WHISPER_FIELDS(F, R) \
    F(U16, status, 6, 1) F(Name, sender, 8, 33) F(Name, receiver, 41, 33) F(U8, flags, 74, 1) F(Text, text, 76, 0)
struct WhisperRecord {
    VR_WHISPER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(WhisperRecord, VR_WHISPER_FIELDS)

// Message 296: a shout or a server text: the sender, the kind, the sender's name, the portrait
// value, the flags (bit 2 system, bit 3 unfiltered) and the text.
#define VR_SHOUT_FIELDS(F, R)                                                                        \
    F(U32, senderId, 2, 1) F(U8, kind, 6, 1) F(Name, name, 9, 33) F(U32, value, 42, 1) F(U16, flags, 46, 1) \
    F(Text, text, 48, 0)
struct ShoutRecord {
    VR_SHOUT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ShoutRecord, VR_SHOUT_FIELDS)

// The common header of messages 288, 289, 292 and 293: the character concerned, the status (0
// success), the kind (6 public room, 8 private conversation, 14 notice) and the room or
// conversation id.
#define VR_CONVERSATION_HEADER_FIELDS(F, R) F(U32, characterId, 2, 1) F(U16, status, 6, 1) F(U8, kind, 8, 1) F(U32, roomId, 9, 1)
struct ConversationHeaderRecord {
    VR_CONVERSATION_HEADER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ConversationHeaderRecord, VR_CONVERSATION_HEADER_FIELDS)

// Message 290: the kind.
#define VR_FRIEND_SYSTEM_FIELDS(F, R) F(U8, kind, 6, 1)
struct FriendSystemRecord {
    VR_FRIEND_SYSTEM_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FriendSystemRecord, VR_FRIEND_SYSTEM_FIELDS)

// Message 291: a value, the kind, the room or conversation id and the count of member entries
// that follow from 13.
#define VR_CONVERSATION_MEMBERS_FIELDS(F, R) F(U32, value, 2, 1) F(U8, kind, 6, 1) F(U32, roomId, 7, 1) F(U16, count, 11, 1)
struct ConversationMembersHeader {
    VR_CONVERSATION_MEMBERS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ConversationMembersHeader, VR_CONVERSATION_MEMBERS_FIELDS)

// Message 292: the common header and one member entry's fixed part (server number, name,
// character id, the length of its tail).
#define VR_CONVERSATION_INFO_FIELDS(F, R)                                                                 \
    VR_CONVERSATION_HEADER_FIELDS(F, R)                                                                   \
    F(U8, serverNumber, 13, 1) F(Name, name, 14, 33) F(U32, memberId, 47, 1) F(U16, tailLength, 51, 1)
struct ConversationInfoHeader {
    VR_CONVERSATION_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ConversationInfoHeader, VR_CONVERSATION_INFO_FIELDS)

// Message 297: the new master's character id, the room id and the master's name.
#define VR_ROOM_MASTER_FIELDS(F, R) F(U32, masterId, 2, 1) F(U32, roomId, 7, 1) F(Name, master, 11, 32)
struct RoomMasterRecord {
    VR_ROOM_MASTER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RoomMasterRecord, VR_ROOM_MASTER_FIELDS)

// Message 301: every room closed for a character.
#define VR_ROOMS_CLOSED_FIELDS(F, R) F(U32, characterId, 2, 1)
struct RoomsClosedRecord {
    VR_ROOMS_CLOSED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RoomsClosedRecord, VR_ROOMS_CLOSED_FIELDS)

// Message 313: a room notice: a name, the format text's id and the text.
#define VR_ROOM_NOTICE_FIELDS(F, R) F(Name, name, 2, 33) F(U32, textId, 35, 1) F(Text, text, 39, 0)
struct RoomNoticeRecord {
    VR_ROOM_NOTICE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RoomNoticeRecord, VR_ROOM_NOTICE_FIELDS)
