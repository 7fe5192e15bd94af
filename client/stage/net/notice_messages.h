// The messages by which the server talks to the player, each described by its field list
// (message_fields.h): system texts (13), NPC talk (18), action results (82), the picture
// challenge (94), the second password's answer (99) and keypad pictures (100), notice boxes and
// the notice value (103 to 106), the server's banner text (380) and option value (381). Messages
// 0, 107, 108, 111 and 382 carry no fields.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/stage/net/message_fields.h"

// Message 13: the code acted on first, the chat kind, then the parameterised text.
#define VR_SYSTEM_MESSAGE_FIELDS(F, R) F(U16, code, 2, 1) F(U8, kind, 4, 1) F(Text, text, 7, 0)
struct SystemMessageRecord {
    VR_SYSTEM_MESSAGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SystemMessageRecord, VR_SYSTEM_MESSAGE_FIELDS)

// Message 18: the talk id (0 closes the talk window), the face, the counts of strings and
// options and the reward byte (bit 7: the player selects one; the low bits: the count). The
// option values, the string pairs and the reward block follow.
#define VR_NPC_TALK_FIELDS(F, R) \
    F(U32, talkId, 2, 1) F(U16, face, 6, 1) F(U8, stringCount, 8, 1) F(U8, optionCount, 9, 1) F(U8, rewardByte, 10, 1)
struct NpcTalkRecord {
    static constexpr int kOptionsUsed = 6, kRewards = 6;
    VR_NPC_TALK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    // The first six option values (0 beyond the count).
    std::array<uint32_t, kOptionsUsed> options{};
    // The string pairs: the slot's number as sent (any value) and its text.
    struct TalkText {
        int64_t slot = -1;
        std::string text;
    };
    std::vector<TalkText> texts;
    // The six reward entries of the block (the count says how many are shown).
    std::array<uint32_t, kRewards> rewardItems{}, rewardCounts{};
};
VR_MESSAGE_FIELDS(NpcTalkRecord, VR_NPC_TALK_FIELDS)
constexpr size_t kNpcTalkOptionsAt = 11;
// Every part must lie inside the message: the option values and the unread words after them,
// the strings (the walk stops at the message end), then the 48-byte reward block.
void DecodeNpcTalk(MsgReader& reader, NpcTalkRecord& out);

// Message 82: the result code.
#define VR_ACTION_RESULT_FIELDS(F, R) F(U16, code, 6, 1)
struct ActionResultRecord {
    VR_ACTION_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ActionResultRecord, VR_ACTION_RESULT_FIELDS)

// Message 94: the challenge values and the encoded picture of the given size.
#define VR_CAPTCHA_FIELDS(F, R) F(U32, a, 2, 1) F(U32, b, 6, 1) F(U32, size, 10, 1)
struct CaptchaRecord {
    VR_CAPTCHA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage picture;  // a view into the message
};
VR_MESSAGE_FIELDS(CaptchaRecord, VR_CAPTCHA_FIELDS)
void DecodeCaptcha(MsgReader& reader, CaptchaRecord& out);

// Message 99: 0 accepted, else refused with a lockout in seconds (0 or less: none).
#define VR_SAFE_VERIFY_RESULT_FIELDS(F, R) F(U16, result, 2, 1) F(I32, lockoutSeconds, 4, 1)
struct SafeVerifyResultRecord {
    VR_SAFE_VERIFY_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SafeVerifyResultRecord, VR_SAFE_VERIFY_RESULT_FIELDS)

// Message 100: the sizes of the ten keypad pictures, then the pictures in a row (their sum,
// taken in 64 bits, must lie inside the message).
#define VR_SAFE_VERIFY_PICTURES_FIELDS(F, R) F(U32, sizes, 2, 10)
struct SafeVerifyPicturesRecord {
    VR_SAFE_VERIFY_PICTURES_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::array<StageMessage, 10> frames;  // views into the message
};
VR_MESSAGE_FIELDS(SafeVerifyPicturesRecord, VR_SAFE_VERIFY_PICTURES_FIELDS)
void DecodeSafeVerifyPictures(MsgReader& reader, SafeVerifyPicturesRecord& out);

// Message 103: the text of the notice box.
#define VR_NOTICE_BOX_FIELDS(F, R) F(Text, text, 2, 0)
struct NoticeBoxRecord {
    VR_NOTICE_BOX_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NoticeBoxRecord, VR_NOTICE_BOX_FIELDS)

// Message 104: the notice value at 6.
#define VR_NOTICE_WATCH_SET_FIELDS(F, R) F(U32, value, 6, 1)
struct NoticeWatchSetRecord {
    VR_NOTICE_WATCH_SET_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NoticeWatchSetRecord, VR_NOTICE_WATCH_SET_FIELDS)

// Message 105: the value of the second notice's buttons, then its text.
#define VR_NOTICE_BOX2_FIELDS(F, R) F(U32, value, 2, 1) F(Text, text, 6, 0)
struct NoticeBox2Record {
    VR_NOTICE_BOX2_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NoticeBox2Record, VR_NOTICE_BOX2_FIELDS)

// Message 106: the notice value at 2.
#define VR_NOTICE_WATCH_ON_FIELDS(F, R) F(U32, value, 2, 1)
struct NoticeWatchOnRecord {
    VR_NOTICE_WATCH_ON_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NoticeWatchOnRecord, VR_NOTICE_WATCH_ON_FIELDS)

// Message 380: a text id, a selector and a text (shown by id, or as sent when the id is 0).
#define VR_SERVER_TEXT_FIELDS(F, R) F(I32, textId, 2, 1) F(U16, selector, 6, 1) F(Text, text, 8, 0)
struct ServerTextRecord {
    VR_SERVER_TEXT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ServerTextRecord, VR_SERVER_TEXT_FIELDS)

// Message 381: the server option value.
#define VR_SERVER_OPTION_FIELDS(F, R) F(U16, value, 2, 1)
struct ServerOptionRecord {
    VR_SERVER_OPTION_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ServerOptionRecord, VR_SERVER_OPTION_FIELDS)
