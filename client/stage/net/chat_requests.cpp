// The chat requests of the game world.
#include "client/stage/net/chat_requests.h"

#include <cstring>

#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "engine/timing/engine_math.h"

namespace {

// One constant a line: the request index's test reads them.
constexpr int kChatOutId = 1;
constexpr int kSayOutId = 14;
constexpr int kSpecialChatOutId = 307;
constexpr int kChannelChatOutId = 294;
constexpr int kWhisperOutId = 295;
constexpr int kShoutOutId = 296;
constexpr int kTranslateOutId = 359;
constexpr size_t kLanguageCodeChars = 18;
constexpr size_t kLineLimit = 160, kLongShoutLimit = 1024;

// A line of speech: the text at 2 with its zero byte.
int64_t SpeechLength(const char* text) { return int64_t(RequestTextLength(text, kLineLimit)) + 3; }
bool SendSpeech(RequestWriter& writer, const char* text) {
    writer.textz(2, text, kLineLimit);
    return SendRequest(writer);
}

}  // namespace

bool SendChat(const char* text) {
    if (!text) text = "";
    // No limit of its own: a line longer than a request can hold is not sent at all (the writer
    // refuses the length, counted in 64 bits); otherwise its whole characters (a broken character
    // at the end of the text is not written, and the length counts what is).
    const size_t whole = std::strlen(text);
    const size_t n = int64_t(whole) + 3 > MaxRequestBody() ? whole : RequestTextLength(text, whole);
    RequestWriter writer(kChatOutId, int64_t(n) + 3);
    writer.textz(2, text, n);
    return SendRequest(writer);
}

bool SendSay(const char* text) {
    RequestWriter writer(kSayOutId, SpeechLength(text));
    return SendSpeech(writer, text);
}

bool SendSpecialChat(const char* text) {
    RequestWriter writer(kSpecialChatOutId, SpeechLength(text));
    return SendSpeech(writer, text);
}

bool SendChannelChat(int channel, const char* text, uint32_t conversationId) {
    if (!text || !*text) return false;
    const size_t n = RequestTextLength(text, kLineLimit);
    RequestWriter writer(kChannelChatOutId, int64_t(n) + 12);
    writer.u32(2, 0);
    writer.u8(6, uint32_t(channel));
    writer.u32(7, conversationId);
    writer.textz(11, text, kLineLimit);
    return SendRequest(writer);
}

bool SendWhisper(const char* name, const char* text) {
    const size_t n = RequestTextLength(text, kLineLimit);
    RequestWriter writer(kWhisperOutId, int64_t(n) + 42);
    writer.name32(6, name);
    writer.textz(41, text, kLineLimit);
    return SendRequest(writer);
}

bool SendChatRoomOpen(int kind, const char* roomName, uint32_t friendId) {
    const auto name = RequestTextField<65>(roomName ? roomName : "");
    return SendFixedRequest(kChatRoomOpenLayout, {0u, uint32_t(kind), 0u, std::span<const uint8_t>(name), friendId});
}
bool SendChatRoomList() { return SendFixedRequest(kChatRoomListLayout, {0u, uint32_t(kChatRoomKind)}); }
bool SendChatRoomMemberAdd(uint32_t characterId, uint32_t conversationId) {
    return SendFixedRequest(kChatRoomAddLayout, {characterId, conversationId});
}
bool SendChatRoomMemberRemove(uint32_t characterId, uint32_t conversationId) {
    return SendFixedRequest(kChatRoomRemoveLayout, {characterId, conversationId});
}
bool SendChatRoomHandOver(uint32_t roomId, uint32_t characterId) {
    return SendFixedRequest(kChatRoomMasterLayout, {0u, 0u, roomId, characterId});
}

bool SendShout(int kind, const char* text) {
    const size_t limit = kind == 0 || kind == 1 || kind == 12 ? kLongShoutLimit : kLineLimit;
    const size_t n = RequestTextLength(text, limit);
    RequestWriter writer(kShoutOutId, int64_t(n) + 16);
    writer.u8(6, uint32_t(kind));
    writer.u16(7, uint32_t(n + 1));
    writer.u16(13, 0);
    writer.textz(15, text, limit);
    return SendRequest(writer);
}

bool SendTranslate(const char* text, const char* language, uint64_t taskId) {
    if (!text || !*text) return false;
    if (!language) language = "";
    // No limit of its own, as the plain chat line: whole characters, or nothing when too long.
    const size_t whole = std::strlen(text);
    const size_t n = int64_t(whole) + 43 > MaxRequestBody() ? whole : RequestTextLength(text, whole);
    RequestWriter writer(kTranslateOutId, int64_t(n) + 43);
    writer.u8(2, 1);
    writer.u64(10, taskId);
    writer.bytes(18, language, strnlen(language, kLanguageCodeChars));
    writer.textz(42, text, n);
    const bool sent = SendRequest(writer);
    if (sent)
        DebugPrint("Sending translate packet: taskID=%llu, length=%d, lang=%s\n", static_cast<unsigned long long>(taskId),
                   static_cast<int>(n), language);
    return sent;
}
