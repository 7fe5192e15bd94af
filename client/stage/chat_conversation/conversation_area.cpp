// Channel lines, whispers and shouts.
#include "client/stage/chat_conversation/conversation_area.h"

#include <string>

#include "client/data/strings/string_tables.h"
#include "client/stage/chat_lines/chat_lines_area.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "engine/util/format_checked.h"

namespace {

constexpr size_t kSystemLineBytes = 1024;
constexpr std::string_view kCentreNoticePrefix = "#&";

}  // namespace

void ConversationArea::OnChannelChat(StageMessage message) {
    DecodeThenApply<ChannelChatRecord>(message, DecodeMessageFields<ChannelChatRecord>, [](const ChannelChatRecord& m) {
        if (m.text.empty()) return;
        // Kinds 6 and 8 are the chat rooms' and the private conversations', which are not kept yet.
        if (m.kind != 4 && m.kind != 5 && m.kind != 14) return;
        const std::string text = ChatMessageText(m.text);
        CStageProc::AddChatLine(text.c_str(), CStageProc::ChatKindToFilterGroup(m.kind), m.name, false);
    });
}

void ConversationArea::OnWhisper(StageMessage message) {
    DecodeThenApply<WhisperRecord>(message, DecodeMessageFields<WhisperRecord>, [this](const WhisperRecord& m) {
        if (m.status != 0) {
            char line[kSystemLineBytes] = {};
            FormatChecked(line, sizeof line, GetMsgString(kWhisperFailedText), m.receiver);
            CStageProc::AddSystemMessage(line, kSystemLineKind, 0, nullptr);
            return;
        }
        const bool passes = (m.flags & kPassesBlackList) != 0;
        if (!passes && context_.Social().NameListContains(kBlockedSet, m.sender)) return;
        const std::string text(m.text);
        CStageProc::AddWhisperLine(text.c_str(), m.sender, m.receiver, passes);
        const char* own = context_.OwnNameInWorld();
        if (own && std::string_view(own) == m.receiver && !context_.Social().NameListContains(kPartnerSet, m.sender))
            context_.Social().AddToNameList(kPartnerSet, m.sender);
    });
}

void ConversationArea::OnShout(StageMessage message) {
    DecodeThenApply<ShoutRecord>(message, DecodeMessageFields<ShoutRecord>, [](const ShoutRecord& m) {
        const std::string text = ChatMessageText(m.text);
        const bool unfiltered = (m.flags & kUnfilteredShout) != 0, system = (m.flags & kSystemShout) != 0;
        switch (m.kind) {
            case 0:
            case 1:
            case 12:
                if (std::string_view(text).starts_with(kCentreNoticePrefix))
                    CStageProc::QueueRoomBanner(text.c_str() + kCentreNoticePrefix.size());
                else
                    CStageProc::ShowServerBanner(text.c_str());
                break;
            case 2:
            case 10:
                CStageProc::AddChatLine(text.c_str(), CStageProc::ChatKindToFilterGroup(m.kind), m.name, unfiltered);
                break;
            case 11:
            case 13:
            case 15:
            case 16: {
                const int speaker = m.kind == 13 ? 1 : m.kind == 15 ? 2 : 0;
                CStageProc::QueueChatRoomMessage(text.c_str(), m.name, m.senderId, speaker, m.value, unfiltered, system);
                break;
            }
            case 18:
                CStageProc::QueueNpcSpeech(text.c_str(), m.senderId);
                break;
            default:
                break;
        }
    });
}
