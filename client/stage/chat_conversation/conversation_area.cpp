// Channel lines, whispers, shouts and the conversations' messages. Every message is decoded
// whole (the member entries walked with each entry's end checked against the message) before
// anything changes.
#include "client/stage/chat_conversation/conversation_area.h"

#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/chat_lines/chat_lines_area.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "engine/util/format_checked.h"

namespace {

// Bounds the stack buffers in which ConversationText and the failed-whisper branch of OnWhisper
// format their lines.
constexpr size_t kSystemLineBytes = 1024;
// Marks a server text meant for the room banner; OnShout cuts it off before showing the rest.
constexpr std::string_view kCentreNoticePrefix = "#&";
// Counts the title's text bytes alone; the array that holds it has one more for the terminator.
constexpr size_t kRoomTitleBytes = 64;
// The offset just after the common header. Entries of 291 and 292, the title of 288 and the name
// of 289 all start here; 293 carries its name one byte later.
constexpr size_t kMemberEntriesAt = 13;

// A text of the string table with a name, as a line of the chat (kind 7) or a text for a room
// or conversation window.
std::string ConversationText(int textId, const char* name) {
    char line[kSystemLineBytes] = {};
    // A null name becomes an empty string, because kMembersText is shown without one and a text
    // argument must not be a null pointer.
    FormatChecked(line, sizeof line, GetMsgString(textId), name ? name : "");
    return line;
}
// The formatted string is a temporary that lives until AddSystemMessage returns, so its pointer is
// good for that call only.
void ConversationLine(int textId, const char* name) {
    CStageProc::AddSystemMessage(ConversationText(textId, name).c_str(), kSystemLineKind, 0, nullptr);
}

// Holds copies rather than views, so an entry does not depend on the message bytes once it is
// decoded. The name array has room for 32 characters and a terminator.
struct MemberEntry {
    uint8_t serverNumber = 0;
    char name[33] = {};
    uint32_t characterId = 0;
    uint32_t value = 0;
    uint8_t flag = 0;
};

// The entry whose fixed part starts at `at` and which occupies `size` bytes (40 + L): the value
// (the logo index) and flag (the head kind) only when its tail holds both, never from the bytes
// after it; without them the member has no logo (value -1 as unsigned) and head kind 0.
MemberEntry ReadMemberEntry(MsgReader& r, size_t at, size_t size) {
    MemberEntry e;
    e.value = UINT32_MAX;
    // The fixed part is the server number at +0, 33 name bytes at +1 to +33, the id at +34 to +37
    // and the tail length at +38.
    e.serverNumber = r.u8(at, "server number");
    CopyMessageText(e.name, r.name(at + 1, 33, "name"));
    e.characterId = r.u32(at + 34, "character id");
    // The limit is 45 bytes: an entry with L = 4 is 44 long and keeps the defaults, one with L = 5
    // is 45 long and gives the value at +40 to +43 and the flag at +44.
    if (size >= ConversationArea::kMemberEntryBytes + ConversationArea::kMemberValueTail) {
        e.value = r.u32(at + ConversationArea::kMemberEntryBytes, "member value");
        e.flag = r.u8(at + ConversationArea::kMemberEntryBytes + 4, "member flag");
    }
    return e;
}

// Tells the walk how to size an entry: 40 fixed bytes plus the length stored at +38, so after an
// entry with L = 5 the next one starts 45 bytes on.
constexpr TailRecordLayout kMemberEntryLayout{0, ConversationArea::kMemberEntryBytes, ConversationArea::kMemberTailLengthAt};

// Message 291: the header, then every entry; an entry that runs past the message fails it whole.
struct ConversationMembersRecord {
    ConversationMembersHeader header;
    std::vector<MemberEntry> entries;
};
// Reads the header first because its count drives the walk. The walk hands out the start and full
// size of one entry at a time, and ReadMemberEntry needs that size to decide whether the tail
// holds a value.
void DecodeConversationMembers(MsgReader& r, ConversationMembersRecord& o) {
    DecodeMessageFields(r, o.header);
    // After a failed header the count means nothing, so the walk must not start from it.
    if (!r.ok()) return;
    RecordWalk walk = r.walk(kMemberEntriesAt, o.header.count, kMemberEntryLayout, "member entries");
    size_t at = 0, size = 0;
    while (walk.Next(at, size)) o.entries.push_back(ReadMemberEntry(r, at, size));
}

// Message 292: the header and its one entry, walked like the entries of 291.
struct ConversationInfoRecord {
    ConversationHeaderRecord header;
    MemberEntry entry;
};
void DecodeConversationInfo(MsgReader& r, ConversationInfoRecord& o) {
    DecodeMessageFields(r, o.header);
    if (!r.ok()) return;
    // The count is fixed at 1, which gives this single entry the same bounds check as the list in
    // 291. If the walk yields nothing, the entry keeps its defaults.
    RecordWalk walk = r.walk(kMemberEntriesAt, 1, kMemberEntryLayout, "member entry");
    size_t at = 0, size = 0;
    if (walk.Next(at, size)) o.entry = ReadMemberEntry(r, at, size);
}

// Messages 288, 289 and 293: the header, and what the kind brings: the room title of kind 6
// (288; up to 64 bytes, to the message end at most) or the member's name of kind 8 (289 at 13,
// 293 at 14, the name of its member entry).
struct ConversationEventRecord {
    ConversationHeaderRecord header;
    char title[kRoomTitleBytes + 1] = {};
    char name[33] = {};
};
// Reads the title only for an accepted room. In a refusal or a private conversation it stays
// empty, and the message need not carry one.
void DecodeJoinResult(MsgReader& r, ConversationEventRecord& o) {
    DecodeMessageFields(r, o.header);
    if (r.ok() && o.header.status == 0 && o.header.kind == ConversationArea::kRoomKind)
        CopyMessageText(o.title, r.text(kMemberEntriesAt, "room title"));
}
// The offset is a template argument so that each instance is a plain decoder with the signature
// DecodeThenApply takes: 13 for message 289 and 14 for 293.
template <size_t NameAt>
void DecodeConversationEvent(MsgReader& r, ConversationEventRecord& o) {
    DecodeMessageFields(r, o.header);
    // The reader's state is tested first, since status and kind are meaningful only after the
    // header was read whole. A public room's message goes on undecoded, so its name is not read
    // here.
    if (r.ok() && o.header.status == 0 && o.header.kind == ConversationArea::kPrivateKind)
        CopyMessageText(o.name, r.name(NameAt, 33, "name"));
}

}  // namespace

// The handlers here call this only after ChatTableHasRoom has confirmed the id. They pass false
// for layout when a join was refused and true when a conversation ends.
void ConversationArea::CloseConversation(uint32_t id, bool layout) {
    CStageProc::CloseChatRoomWnd(id);
    context_.Social().ChatTableRemoveMembers(id);
    context_.Social().ChatTableRemoveWnd(id);
    if (layout) CStageProc::LayoutChatWnds();
}

void ConversationArea::OnChatRoomJoinResult(StageMessage message) {
    DecodeThenApply<ConversationEventRecord>(message, DecodeJoinResult, [&](const ConversationEventRecord& m) {
        const ConversationHeaderRecord& h = m.header;
        ISocialRecords& social = context_.Social();
        // A private conversation enters the table through message 292, so a result for an id that
        // is not there is ignored, whether it reports success or failure.
        if (h.kind == kPrivateKind && !social.ChatTableHasRoom(h.roomId)) return;
        if (h.status != 0) {
            // A refused join removes the conversation's table entry too, so later messages for
            // this id are ignored. A refused public room has nothing to undo here.
            if (h.kind == kPrivateKind) CloseConversation(h.roomId, false);
            return;
        }
        if (h.kind == kRoomKind) {
            // The name is null while the own character is not in the world; the directory then
            // gets an empty owner name.
            const char* own = context_.OwnNameInWorld();
            CStageProc::OnOwnChatRoomOpened(m.title);
            social.RoomDirectoryAdd(h.roomId, m.title, own ? own : "", 1, kOwnRoomCapacity);
        } else if (h.kind == kPrivateKind) {
            CStageProc::ShowConversationWnd(h.roomId);
        }
    });
}

// For a private conversation this ends the whole conversation, whoever left, unlike
// OnChatRoomMemberLeave, which keeps it open when another member goes.
void ConversationArea::OnChatRoomClosed(StageMessage message) {
    DecodeThenApply<ConversationEventRecord>(message, DecodeConversationEvent<kMemberEntriesAt>,
                                             [&](const ConversationEventRecord& m) {
        const ConversationHeaderRecord& h = m.header;
        if (h.status != 0) return;
        if (h.kind == kRoomKind) {
            context_.Social().ChatRoomSideMessage(message);
        } else if (h.kind == kPrivateKind && context_.Social().ChatTableHasRoom(h.roomId)) {
            // The line goes to the general chat and not to the conversation window, because that
            // window is closed in the next step. The own departure is not announced.
            if (h.characterId != context_.OwnId()) ConversationLine(kMemberLeftText, m.name);
            CloseConversation(h.roomId, true);
        }
    });
}

void ConversationArea::OnFriendSystemMessage(StageMessage message) {
    DecodeThenApply<FriendSystemRecord>(message, DecodeMessageFields<FriendSystemRecord>, [&](const FriendSystemRecord& m) {
        // Only the public room kind is acted on; other kinds are dropped after decoding.
        if (m.kind == kRoomKind) context_.Social().ChatRoomSideMessage(message);
    });
}

void ConversationArea::OnChatRoomMembers(StageMessage message) {
    DecodeThenApply<ConversationMembersRecord>(message, DecodeConversationMembers, [&](const ConversationMembersRecord& m) {
        ISocialRecords& social = context_.Social();
        const uint32_t id = m.header.roomId;
        switch (m.header.kind) {
        case kRoomKind: social.ChatRoomSideMessage(message); break;
        case kPrivateKind:
            // Members are added only to a conversation already in the table; a list for an unknown
            // id leaves everything unchanged.
            if (!social.ChatTableHasRoom(id)) return;
            for (const MemberEntry& e : m.entries) social.ChatTableAddMember(id, e.characterId, e.flag, e.name, e.value);
            ConversationLine(kMembersText, nullptr);
            // Forwarded last, when the table already holds the listed members.
            social.ChatRoomSideMessage(message);
            break;
        // Writes one line for each member except the player: a list of three that includes the own
        // id gives two lines.
        case kNoticeKind:
            for (const MemberEntry& e : m.entries)
                if (e.characterId != context_.OwnId()) ConversationLine(kNoticeMemberText, e.name);
            break;
        default: break;
        }
    });
}

// Handles one joining member, who may be the player. The own entry opens the window, another
// member's entry adds a line to it, and a private conversation is recorded in the table in both
// cases.
void ConversationArea::OnChatRoomInfo(StageMessage message) {
    DecodeThenApply<ConversationInfoRecord>(message, DecodeConversationInfo, [&](const ConversationInfoRecord& m) {
        const ConversationHeaderRecord& h = m.header;
        const MemberEntry& e = m.entry;
        ISocialRecords& social = context_.Social();
        if (h.status != 0) {
            // Of the failures only status 2 of a public room is passed on; the rest end here
            // without a trace.
            if (h.status == 2 && h.kind == kRoomKind) social.ChatRoomSideMessage(message);
            return;
        }
        const bool own = e.characterId == context_.OwnId();
        switch (h.kind) {
        case kRoomKind:
            // In a public room the id alone does not identify the player: an entry with the own id
            // but another server number is treated as another member.
            if (own && e.serverNumber == context_.OwnServerNumber()) {
                CStageProc::CreateChatRoomWnd(h.roomId);
            } else {
                social.ChatRoomSideMessage(message);
                CStageProc::AddChatRoomLine(ConversationText(kRoomJoinedText, e.name).c_str());
            }
            break;
        case kPrivateKind:
            // Room and member are recorded before any window call. This runs for every joining
            // member, so the id may already be in the table.
            social.ChatTableAddRoom(h.roomId);
            social.ChatTableAddMember(h.roomId, e.characterId, e.flag, e.name, e.value);
            if (own) {
                CStageProc::OpenChatRoomWnd(h.roomId, e.name);
            } else {
                social.ChatRoomSideMessage(message);
                CStageProc::AddChatRoomText(ConversationText(kJoinedText, e.name).c_str(), h.roomId);
            }
            break;
        case kNoticeKind:
            if (!own) ConversationLine(kNoticeMemberText, e.name);
            break;
        default: break;
        }
    });
}

void ConversationArea::OnChatRoomMemberLeave(StageMessage message) {
    DecodeThenApply<ConversationEventRecord>(message, DecodeConversationEvent<kMemberEntriesAt + 1>,
                                             [&](const ConversationEventRecord& m) {
        const ConversationHeaderRecord& h = m.header;
        ISocialRecords& social = context_.Social();
        if (h.status != 0) return;
        if (h.kind == kRoomKind) {
            social.ChatRoomSideMessage(message);
        } else if (h.kind == kPrivateKind && social.ChatTableHasRoom(h.roomId)) {
            // When the player is the one leaving, the conversation is closed and the handler ends,
            // since there is no window left to write to.
            if (h.characterId == context_.OwnId()) {
                CloseConversation(h.roomId, true);
                return;
            }
            // The window stays open for the others, so the line goes into it. The name comes from
            // the message, not from the table the member is about to leave.
            CStageProc::AddChatRoomText(ConversationText(kMemberLeftText, m.name).c_str(), h.roomId);
            social.ChatTableRemoveMember(h.roomId, h.characterId);
            social.ChatRoomSideMessage(message);
        }
    });
}

// Updates the directory by name, while the window also learns whether the player is the master,
// decided by comparing ids and not names.
void ConversationArea::OnChatRoomMaster(StageMessage message) {
    DecodeThenApply<RoomMasterRecord>(message, DecodeMessageFields<RoomMasterRecord>, [&](const RoomMasterRecord& m) {
        context_.Social().RoomDirectorySetMaster(m.roomId, m.master);
        CStageProc::ShowChatRoomMaster(m.roomId, m.master, m.masterId == context_.OwnId());
    });
}

void ConversationArea::OnChatRoomsClosed(StageMessage message) {
    DecodeThenApply<RoomsClosedRecord>(message, DecodeMessageFields<RoomsClosedRecord>, [&](const RoomsClosedRecord& m) {
        // The message may concern another character; only the own id empties the player's rooms.
        if (m.characterId != context_.OwnId()) return;
        ISocialRecords& social = context_.Social();
        // The ids come from the conversation table, so the windows must be closed before
        // ChatTableClear empties it.
        for (uint32_t id : social.ChatTableRoomIds()) CStageProc::CloseChatRoomWnd(id);
        social.ChatTableClear();
        CStageProc::DestroyChatRoomWnds();
        social.RoomDirectoryClear();
    });
}

void ConversationArea::OnChatRoomNotice(StageMessage message) {
    DecodeThenApply<RoomNoticeRecord>(message, DecodeMessageFields<RoomNoticeRecord>, [](const RoomNoticeRecord& m) {
        // The copy provides the terminated string that the chat call needs.
        const std::string text(m.text);
        CStageProc::AddChatNoticeLine(m.name, int(m.textId), text.c_str());
    });
}

void ConversationArea::OnChannelChat(StageMessage message) {
    DecodeThenApply<ChannelChatRecord>(message, DecodeMessageFields<ChannelChatRecord>, [&](const ChannelChatRecord& m) {
        // Tested before the routing, so an empty line reaches neither the chat nor the chat-room
        // side.
        if (m.text.empty()) return;
        // A public room's line and a private conversation's go to the chat-room side whole.
        if (m.kind == kRoomKind || m.kind == kPrivateKind) {
            context_.Social().ChatRoomSideMessage(message);
            return;
        }
        // The remaining kinds with a chat line are 4, 5 and 14, the same numbers the chat input
        // sends its party, guild and watch channels with.
        if (m.kind != 4 && m.kind != 5 && m.kind != 14) return;
        const std::string text = ChatMessageText(m.text);
        CStageProc::AddChatLine(text.c_str(), CStageProc::ChatKindToFilterGroup(m.kind), m.name, false);
    });
}

void ConversationArea::OnWhisper(StageMessage message) {
    DecodeThenApply<WhisperRecord>(message, DecodeMessageFields<WhisperRecord>, [this](const WhisperRecord& m) {
        // A status other than 0 reports that the player's own whisper failed, so the line names
        // the receiver and nothing is filtered or recorded.
        if (m.status != 0) {
            char line[kSystemLineBytes] = {};
            FormatChecked(line, sizeof line, GetMsgString(kWhisperFailedText), m.receiver);
            CStageProc::AddSystemMessage(line, kSystemLineKind, 0, nullptr);
            return;
        }
        // Flags 0x8 or 0xC pass the black list, 0x4 does not. The result also goes to
        // AddWhisperLine.
        const bool passes = (m.flags & kPassesBlackList) != 0;
        if (!passes && context_.Social().NameListContains(kBlockedSet, m.sender)) return;
        const std::string text(m.text);
        CStageProc::AddWhisperLine(text.c_str(), m.sender, m.receiver, passes);
        const char* own = context_.OwnNameInWorld();
        // Only a whisper addressed to the player records its sender, so the echo of an own whisper
        // to someone else adds nothing. The lookup keeps a known partner from being added again.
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
                // "#&Hello" queues "Hello" as a room banner; "Hello" alone is shown as a server
                // banner.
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
                // The kind selects the speaker number: 13 gives 1, 15 gives 2, and 11 and 16 give
                // 0.
                const int speaker = m.kind == 13 ? 1 : m.kind == 15 ? 2 : 0;
                CStageProc::QueueChatRoomMessage(text.c_str(), m.name, m.senderId, speaker, m.value, unfiltered, system);
                break;
            }
            case 18:
                // The speech is tied to its speaker by the sender id alone; the name and the flags
                // are not used.
                CStageProc::QueueNpcSpeech(text.c_str(), m.senderId);
                break;
            default:
                break;
        }
    });
}
