// A conversation's line: decoded whole (sender, kind, conversation, name, text), the text's
// banned words masked (colour codes kept), then "name: text" (text 597) written into the
// conversation's lines window; while that window is hidden, a line from someone else marks the
// conversation's small window.
#include "client/social/chatroom/chat_room_side.h"

#include "client/data/strings/msg_format.h"
#include "client/social/chatroom/chat_rooms.h"
#include "client/social/words/word_filter.h"
#include "client/stage/net/chat_requests.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

constexpr uint16_t kConversationLineMessage = 294;
constexpr int kConversationLineText = 597;
constexpr int kUnreadConversationIcon = 2932;
constexpr size_t kConversationLineBytes = 1024;

struct ConversationLine {
    uint32_t senderId = 0;
    uint8_t kind = 0;
    uint32_t conversation = 0;
    char name[33] = {};
    char text[kConversationLineBytes + 1] = {};
};

bool DecodeConversationLine(std::span<const uint8_t> message, ConversationLine& o) {
    MsgReader r(message);
    o.senderId = r.u32(2, "sender id");
    o.kind = r.u8(6, "kind");
    o.conversation = r.u32(7, "conversation");
    CopyMessageText(o.name, r.name(11, 33, "name"));
    CopyMessageText(o.text, r.text(44, "text"));
    return r.ok() && r.id() == kConversationLineMessage;
}

void AddPrivateRoomLine(CStageProc& proc, const CChatRoomTable& conversations, ConversationLine& m) {
    CWndManagerEx* windows = proc.wndManager_;
    if (!proc.OwnCharacter() || !m.text[0] || !windows) return;
    const uint32_t recorded = conversations.FindWnd(m.conversation);
    CWndBase* frame = recorded ? windows->GetWnd(recorded) : nullptr;
    CWndBase* full = frame && frame->appdata ? windows->GetWnd(frame->appdata) : nullptr;
    if (!full) return;
    FilterBannedWords(m.text, true, true);
    char line[kConversationLineBytes];
    FormatMsgString(line, sizeof line, kConversationLineText, m.name, m.text);
    CStageProc::AddChatRoomText(line, m.conversation);
    if (m.senderId != proc.Character().Own().id && !full->visible)
        frame->SetIcon(kUnreadConversationIcon, nullptr);
}

}  // namespace

void ChatRoomSideMessage(CStageProc& proc, const CChatRoomTable& conversations, std::span<const uint8_t> message) {
    ConversationLine line;
    if (DecodeConversationLine(message, line) && line.kind == kPrivateConversationKind)
        AddPrivateRoomLine(proc, conversations, line);
}
