// The requests that carry a line the player typed: plain chat (also an unknown slash command and
// the scripts' chat), speech lines, channel lines, whispers and shouts. Texts are cut by whole
// characters of the client code page to their limit before the length is counted; a body that
// does not fit the length word or the network library's limit is not sent (traced as a request
// overflow).
#pragma once
#include <cstdint>

// The whole line, no limit of its own (out-id 1).
bool SendChat(const char* text);
// A speech line (mode 0, out-id 14) and a line of speech mode 6 (out-id 307): 160 bytes.
bool SendSay(const char* text);
bool SendSpecialChat(const char* text);
// A line to a channel (4 and 5 from the chat prefixes, others from the chat window's speech
// modes) or, with a conversation id, to that conversation (out-id 294): 160 bytes; an empty
// text sends nothing.
bool SendChannelChat(int channel, const char* text, uint32_t conversationId = 0);
// A line to one player by name (at most 32 bytes) (out-id 295): 160 bytes.
bool SendWhisper(const char* name, const char* text);
// A shout of a kind (out-id 296): 1024 bytes for kinds 0, 1 and 12, 160 for the others.
bool SendShout(int kind, const char* text);
// The conversations (public chat rooms, kind 6; private conversations with friends, kind 8):
// open one (out-id 288: a room's name of at most 64 bytes, or the friend's character id), list
// the rooms (290), add a character to a conversation (292), take one out (293) and hand a room
// to another member (297).
inline constexpr int kChatRoomKind = 6, kPrivateConversationKind = 8;
bool SendChatRoomOpen(int kind, const char* roomName, uint32_t friendId);
bool SendChatRoomList();
bool SendChatRoomMemberAdd(uint32_t characterId, uint32_t conversationId);
bool SendChatRoomMemberRemove(uint32_t characterId, uint32_t conversationId);
bool SendChatRoomHandOver(uint32_t roomId, uint32_t characterId);
// Asks the server to translate a chat line (out-id 359) into the language of the code (at most
// 18 characters) for a translation task; an empty text sends nothing. The debug line names the
// task, the text's length and the language, never the player's text.
bool SendTranslate(const char* text, const char* language, uint64_t taskId);
