// The conversation area of the game world: channel lines (message 294), whispers (295) with the
// black list and the recent whisper partners, and shouts and server texts (296) with their
// destinations (the chat, the banners and the speaker queues).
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

    class Context {
    public:
        virtual ~Context() = default;
        virtual ISocialRecords& Social() = 0;
        // The own character's name while it stands in the world, else null.
        virtual const char* OwnNameInWorld() = 0;
    };
    explicit ConversationArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Conversation).
    void OnChannelChat(StageMessage message);
    void OnWhisper(StageMessage message);
    void OnShout(StageMessage message);

private:
    Context& context_;
};
