// The conversation area of the game world: channel lines (message 294), whispers (295) with the
// black list and the recent whisper partners, shouts and server texts (296) with their
// destinations (the chat, the banners and the speaker queues), and the conversations (288 to 293,
// 297, 301, 313): private conversations (kind 8) kept in the conversation table with their
// windows, public rooms (kind 6) handed to the chat-room side, notices (kind 14) as chat lines.
#pragma once
#include <cstdint>

#include "client/stage/net/conversation_messages.h"
#include "client/stage/net/msg_reader.h"

class ISocialRecords;

class ConversationArea {
public:
    // The name sets of the black list: 0 the recent whisper partners, 1 the blocked names.
    static constexpr int kPartnerSet = 0, kBlockedSet = 1;
    // Whisper flag bit 3 and shout flags bit 2 (system) and 3 (unfiltered).
    static constexpr uint32_t kPassesBlackList = 0x8, kSystemShout = 0x4, kUnfilteredShout = 0x8;
    // The text of a whisper that did not reach its receiver (the receiver's name).
    static constexpr int kWhisperFailedText = 180;
    // The conversations' kinds and texts: a member left (599, the name), members listed (600),
    // a member joined a conversation (598) or a room (620), someone on the notice side (1846).
    static constexpr int kRoomKind = 6, kPrivateKind = 8, kNoticeKind = 14;
    static constexpr int kMemberLeftText = 599, kMembersText = 600, kJoinedText = 598, kRoomJoinedText = 620,
                         kNoticeMemberText = 1846;
    // A member entry: 40 bytes, the last two the length L of its tail; the member value and flag
    // start the tail (an entry with L below 5 holds neither).
    static constexpr size_t kMemberEntryBytes = 40, kMemberTailLengthAt = 38, kMemberValueTail = 5;
    // The own public room's capacity as the room list shows it.
    static constexpr int kOwnRoomCapacity = 50;

    class Context {
    public:
        virtual ~Context() = default;
        virtual ISocialRecords& Social() = 0;
        // The own character's name while it stands in the world, else null.
        virtual const char* OwnNameInWorld() = 0;
        virtual uint32_t OwnId() = 0;
        // The server number the player entered through.
        virtual int OwnServerNumber() = 0;
    };
    explicit ConversationArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Conversation).
    void OnChannelChat(StageMessage message);
    void OnWhisper(StageMessage message);
    void OnShout(StageMessage message);
    void OnChatRoomJoinResult(StageMessage message);
    void OnChatRoomClosed(StageMessage message);
    void OnFriendSystemMessage(StageMessage message);
    void OnChatRoomMembers(StageMessage message);
    void OnChatRoomInfo(StageMessage message);
    void OnChatRoomMemberLeave(StageMessage message);
    void OnChatRoomMaster(StageMessage message);
    void OnChatRoomsClosed(StageMessage message);
    void OnChatRoomNotice(StageMessage message);

    // Closing a conversation: its windows, its members, then the conversation itself; the chat
    // windows are stacked again when asked.
    void CloseConversation(uint32_t id, bool layout);

private:
    Context& context_;
};
