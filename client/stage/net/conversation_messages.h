// The channel, whisper and shout messages, each described by its field list (message_fields.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "client/stage/net/message_fields.h"

// Message 294: a channel line: the sender, the channel kind, the sender's name and the text (a
// parameter message or plain).
#define VR_CHANNEL_CHAT_FIELDS(F, R) F(U32, senderId, 2, 1) F(U8, kind, 6, 1) F(Name, name, 11, 33) F(Text, text, 44, 0)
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
