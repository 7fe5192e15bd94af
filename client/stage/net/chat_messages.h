// The chat-line messages, each described by its field list (message_fields.h): what a speaker
// says (23), the bubble that closes (24), the head texts (67) and the translation answers (408).
#pragma once
#include <cstdint>
#include <string_view>

#include "client/stage/net/message_fields.h"

// Message 23: the speaker's server id and name, then the text (a parameter message or plain).
#define VR_CHAT_MESSAGE_FIELDS(F, R) F(U32, serverId, 2, 1) F(Name, name, 6, 35) F(Text, text, 41, 0)
struct ChatMessageRecord {
    VR_CHAT_MESSAGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ChatMessageRecord, VR_CHAT_MESSAGE_FIELDS)

// Message 24: the object whose bubble closes.
#define VR_OBJECT_BUBBLE_CLEAR_FIELDS(F, R) F(U32, serverId, 2, 1)
struct ObjectBubbleClearRecord {
    VR_OBJECT_BUBBLE_CLEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectBubbleClearRecord, VR_OBJECT_BUBBLE_CLEAR_FIELDS)

// Message 67: the object, what the text is for (0 its bubble, 1 its title, 2 the head-text
// popup), the text.
#define VR_OBJECT_HEAD_TEXT_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, kind, 6, 1) F(Text, text, 7, 0)
struct ObjectHeadTextRecord {
    VR_OBJECT_HEAD_TEXT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectHeadTextRecord, VR_OBJECT_HEAD_TEXT_FIELDS)

// Message 408: whether the translation succeeded, its task, the translated text.
#define VR_TRANSLATE_RESULT_FIELDS(F, R) F(U8, success, 2, 1) F(U64, taskId, 11, 1) F(Text, text, 43, 0)
struct TranslateResultRecord {
    VR_TRANSLATE_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TranslateResultRecord, VR_TRANSLATE_RESULT_FIELDS)
