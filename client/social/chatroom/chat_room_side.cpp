// The chat-room window updates. Public rooms: the list of the friend window (control 1213: name,
// master, "count/capacity"; the row value is the room id), the room's window "WND_CHATROOM" (1237
// its lines, 1240 its name, 1241 its master, 1242 its members) and its minimised form. Private
// rooms: the full window of each recorded small window (2913 its lines, 2917 its members).
// Member rows show the member's head picture; their value is the member id (the server number of
// a public room's member is kept in the row's word, which a text row does not use otherwise).
#include "client/social/chatroom/chat_room_side.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/procs/face_pictures.h"
#include "client/app/procs/file_proc.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/server_list.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/social/chatroom/chat_rooms.h"
#include "client/social/words/word_filter.h"
#include "client/stage/net/chat_requests.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/stage_pictures.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

// A named namespace: the library is built in unity batches, where file-local names meet.
namespace chat_room_side {

// These six ids are the messages DecodeRoomMessage accepts; with another id it returns false and
// nothing is applied.
constexpr uint16_t kRoomClosedMessage = 289, kRoomListMessage = 290, kMembersMessage = 291, kMemberMessage = 292,
                   kLeaveMessage = 293, kLineMessage = 294;
// The arguments given to FormatMsgString follow each text's own order: 597 takes name and line,
// 713 takes server name, name and line, 621 takes the name alone.
constexpr int kLineText = 597, kServerLineText = 713, kLeftText = 621;
constexpr int kRoomList = 1213, kRoomLines = 1237, kRoomName = 1240, kRoomMaster = 1241, kRoomMembers = 1242;
constexpr int kPrivateLines = 2913, kPrivateMembers = 2917;
constexpr int kUnreadRoomIcon = 1245, kUnreadPrivateIcon = 2932;
constexpr size_t kLineBytes = 1024;
// A room entry is 2 bytes of members, 2 of capacity, 4 of id, 65 of name and 33 of master, 106 in
// all. The first one follows the count, which fills bytes 7 and 8.
constexpr size_t kRoomEntryBytes = 106, kRoomEntriesAt = 9, kMemberEntriesAt = 13;
// The fixed part of a member entry is server number (1), name (33) and id (4), then the tail's
// length at 38, which makes 40. The part of the tail read here is a 4-byte logo index and a 1-byte
// head kind.
constexpr size_t kMemberEntryBytes = 40, kMemberTailLengthAt = 38, kMemberLookBytes = 5;
constexpr int kHeadSize = 50, kClassLogos = 12;
// A room belongs to this group when its top four bits are exactly 9: 0x90000012 does, 0xb0000012
// does not, although it has the same bits set and one more.
constexpr uint32_t kServerRoomMask = 0xf0000000u, kServerRoomBits = 0x90000000u;
constexpr std::string_view kSystemMaster = "#SYSTEM#";
constexpr int kPrivateWndLeft = 153, kPrivateWndStep = 20, kPrivateWndAboveChat = 4;

// ---- the messages as read here ----

struct RoomListEntry {
    uint16_t members = 0, capacity = 0;
    uint32_t id = 0;
    char name[65] = {};
    char master[33] = {};
};

// A member as message 291 lists it, or as message 292 brings it (then with the character id
// that picture requests use). A tail shorter than the logo index and head kind gives neither.
struct MemberLook {
    uint8_t serverNumber = 0;
    char name[33] = {};
    uint32_t memberId = 0;
    // Equal to the member id in message 291, a separate id in message 292, and 0 for a leaving
    // member, whose head is not loaded.
    uint32_t pictureId = 0;
    // The default -1 lies outside the logo range, so a member without a tail gets a default head
    // chosen by headKind.
    int32_t logoIndex = -1;
    int32_t headKind = 0;
};

// One record serves all six messages, so only the fields of the message at hand are filled and the
// rest keep their defaults. After a successful decode of 292 or 293, members holds exactly one
// entry, which the handlers rely on when they call front().
struct RoomMessage {
    uint16_t id = 0;
    uint8_t kind = 0;
    // Message 289 puts its status here, so that Apply can test it against 0 like the sub-kind of
    // the other messages.
    uint16_t subKind = 0;
    uint32_t roomId = 0;
    uint32_t actorId = 0;  // the member (292, 293) or the sender (294)
    // The number the message declares; FillPublicRoomMembers records it as the room's member
    // count, the own character included if the server counts it.
    uint16_t count = 0;
    std::vector<RoomListEntry> rooms;
    std::vector<MemberLook> members;
    char name[33] = {};
    char text[kLineBytes + 1] = {};
};

// A tail under five bytes leaves the defaults of MemberLook untouched; bytes beyond the fifth are
// ignored, so a longer tail is still accepted.
void ReadLook(MsgReader& r, size_t lookAt, size_t tailLength, MemberLook& m) {
    if (tailLength < kMemberLookBytes) return;
    m.logoIndex = r.i32(lookAt, "logo index");
    m.headKind = r.u8(lookAt + 4, "head kind");
}

// The head a member's arrival and leaving share: the member, the sub-kind, the room's kind and id,
// the member's server number and name.
MemberLook ReadMemberHeader(MsgReader& r, RoomMessage& o) {
    // The fields lie end to end: id at 2, sub-kind at 6, kind at 8, room at 9, server number at
    // 13, name at 14. The 33-byte name ends at 47, where message 292 goes on with its own fields.
    o.actorId = r.u32(2, "member id");
    o.subKind = r.u16(6, "sub-kind");
    o.kind = r.u8(8, "kind");
    o.roomId = r.u32(9, "room id");
    MemberLook m;
    m.memberId = o.actorId;
    m.serverNumber = r.u8(13, "server number");
    CopyMessageText(m.name, r.name(14, 33, "name"));
    return m;
}

// Fills o field by field and lets the reader gather failures; the r.ok() at the end decides for
// the whole message. After false, o may be partly filled and must not be used.
bool DecodeRoomMessage(std::span<const uint8_t> message, RoomMessage& o) {
    MsgReader r(message);
    o.id = r.id();
    switch (o.id) {
    case kRoomListMessage: {
        o.kind = r.u8(6, "kind");
        o.count = r.u16(7, "count");
        // With three rooms the entries start at 9, 115 and 221, and the message must reach byte
        // 327.
        const RecordRange range = r.records(kRoomEntriesAt, o.count, kRoomEntryBytes, "rooms");
        for (size_t i = 0; r.ok() && i < range.count; ++i) {
            RoomListEntry e;
            const size_t at = range.at(i);
            e.members = r.u16(at, "member count");
            e.capacity = r.u16(at + 2, "capacity");
            e.id = r.u32(at + 4, "room id");
            CopyMessageText(e.name, r.name(at + 8, 65, "room name"));
            CopyMessageText(e.master, r.name(at + 73, 33, "master"));
            o.rooms.push_back(e);
        }
        break;
    }
    case kMembersMessage: {
        o.kind = r.u8(6, "kind");
        o.roomId = r.u32(7, "room id");
        o.count = r.u16(11, "count");
        // The count sets how far the walk goes, so a header that could not be read ends here.
        if (!r.ok()) break;
        // Entries vary in length, so each one's place depends on the tail of the one before: a
        // first entry at 13 with a tail of 5 takes 45 bytes and the second starts at 58.
        RecordWalk walk = r.walk(kMemberEntriesAt, o.count, {0, kMemberEntryBytes, kMemberTailLengthAt}, "members");
        size_t at = 0, size = 0;
        while (walk.Next(at, size)) {
            MemberLook m;
            m.serverNumber = r.u8(at, "server number");
            CopyMessageText(m.name, r.name(at + 1, 33, "name"));
            m.memberId = m.pictureId = r.u32(at + 34, "member id");
            // size covers the fixed part and the tail, so what is left after 40 bytes is the
            // tail's length, for example 45 - 40 = 5.
            ReadLook(r, at + kMemberEntryBytes, size - kMemberEntryBytes, m);
            o.members.push_back(m);
        }
        break;
    }
    case kMemberMessage: {
        MemberLook m = ReadMemberHeader(r, o);
        m.pictureId = r.u32(47, "character id");
        const uint16_t tail = r.u16(51, "tail length");
        // The tail has to end inside the message: a tail of 5 needs at least 58 bytes. Failing the
        // reader here makes the final r.ok() refuse the message even when the tail is too short to
        // be read by ReadLook.
        if (r.ok() && size_t(53) + tail > r.size()) r.Fail(53, "tail");
        ReadLook(r, 53, tail, m);
        o.members.push_back(m);
        break;
    }
    case kLeaveMessage:
        o.members.push_back(ReadMemberHeader(r, o));
        break;
    case kLineMessage:
        // The sender comes first and the kind after it; the 33-byte name at 11 ends at 44, where
        // the line's text begins.
        o.actorId = r.u32(2, "sender id");
        o.kind = r.u8(6, "kind");
        o.roomId = r.u32(7, "room id");
        CopyMessageText(o.name, r.name(11, 33, "name"));
        CopyMessageText(o.text, r.text(44, "text"));
        break;
    case kRoomClosedMessage:
        o.subKind = r.u16(6, "status");
        o.kind = r.u8(8, "kind");
        o.roomId = r.u32(9, "room id");
        break;
    default:
        return false;
    }
    return r.ok();
}

// ---- windows ----

class RoomWindows {
public:
    // The object lives for one message and only refers to the stage proc and the two records, so
    // whatever must last from one message to the next belongs in those or in the windows.
    RoomWindows(CStageProc& proc, CChatRoomTable& rooms, CChatRoomDirectory& directory)
        : proc_(proc), rooms_(rooms), directory_(directory) {}

    void Apply(const RoomMessage& m);

private:
    // Lua globals hold the windows' handles by name. A handle of 0 means no window, and the
    // manager is not asked for it.
    CWndBase* Global(const char* name) const {
        const uint32_t handle = uint32_t(GetLua().GetGlobalNumber(name));
        return proc_.wndManager_ && handle ? proc_.wndManager_->GetWnd(handle) : nullptr;
    }
    template <class T>
    T* Child(const CWndBase* wnd, int id) const {
        // Gives null for a missing parent, a missing manager, or a control of another type.
        // Callers can therefore pass the result of Global or PrivateFull straight in and test only
        // the final pointer.
        return wnd && proc_.wndManager_ ? dynamic_cast<T*>(proc_.wndManager_->FindChild(wnd->handle, id)) : nullptr;
    }
    // Compares the id alone, without the server number, and is false while there is no own
    // character.
    bool IsOwn(uint32_t id) const { return proc_.OwnCharacter() && id == proc_.Character().Own().id; }
    // A private room's small window (recorded) and its full window (the small one's user value).
    CWndBase* PrivateFull(uint32_t room, CWndBase** small = nullptr) const {
        // Two steps lead to the full window: the table gives the small window's handle by room id,
        // and that window's user value is the full window's handle. When asked for, small is set
        // even if it is null.
        const uint32_t recorded = rooms_.FindWnd(room);
        CWndBase* frame = recorded && proc_.wndManager_ ? proc_.wndManager_->GetWnd(recorded) : nullptr;
        if (small) *small = frame;
        // A frame can only have come from the manager, so the manager needs no second test here.
        return frame && frame->appdata ? proc_.wndManager_->GetWnd(frame->appdata) : nullptr;
    }

    void RefreshChatRoomList(const RoomMessage& m);
    void OnPublicRoomMember(const RoomMessage& m);
    void FillPublicRoomMembers(const RoomMessage& m);
    void OnPublicRoomLeave(const RoomMessage& m);
    void AddPublicRoomLine(RoomMessage m);
    void OnPublicRoomGone(const RoomMessage& m);
    void OnPrivateRoomMember(const RoomMessage& m);
    void FillPrivateRoomMembers(const RoomMessage& m);
    void OnPrivateRoomLeave(const RoomMessage& m);
    void AddPrivateRoomLine(RoomMessage m);

    void RewriteRoomRow(CWndList* list, int row) const;
    void RewriteRoomRows(uint32_t room, bool firstOnly) const;
    void AppendMemberRow(CWndList* list, const MemberLook& m, int32_t logoIndex, int32_t headKind, bool withServer);
    void LoadMemberHead(ListItem* row, const char* name, int32_t logoIndex, int32_t headKind, uint32_t pictureId);
    void DestroyGlobal(const char* name);
    bool FilteredLine(RoomMessage& m) const;

    CStageProc& proc_;
    CChatRoomTable& rooms_;
    CChatRoomDirectory& directory_;
};

// A null list gives -1 like a value that is not found, so a result of 0 or more also proves that
// the list exists.
int FindRow(const CWndList* list, uint32_t value) {
    for (int row = 0; list && row < list->GetItemCount(); ++row)
        if (list->GetItem(row)->appValue == value) return row;
    return -1;
}

// A room the server runs carries a decimal text id as its name; anything that is no number, or
// a number past 64 bits, names text 0.
int64_t SystemRoomTextId(std::string_view name) {
    int64_t id = 0;
    // from_chars skips no spaces and stops at the first character that is no digit: "1203" gives
    // 1203, "12ab" gives 12, and " 5" gives 0.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    return error == std::errc() && end != name.data() ? id : 0;
}

// The text comes from the directory and not from the message, so the directory must be changed
// first. Three members of twenty read "03/20". A room the directory does not know leaves its row
// as it was.
void RoomWindows::RewriteRoomRow(CWndList* list, int row) const {
    ChatRoomEntry room;
    if (!list->GetItem(row) || !directory_.GetRoom(list->GetItem(row)->appValue, &room)) return;
    list->SetSubItem(row, 1, kListItemText, FormatCheckedString("%02d/%d", room.memberCount, room.capacity).c_str(), 0);
    if (ListItem* cell = list->GetChildItem(row, 1)) cell->appValue = uint32_t(room.capacity);
}

// Rewrites the rows whose value is the room id, or just the first of them when firstOnly is set.
// Without the friend window nothing happens.
void RoomWindows::RewriteRoomRows(uint32_t room, bool firstOnly) const {
    auto* list = Child<CWndList>(Global("WND_FRIEND"), kRoomList);
    for (int row = 0; list && row < list->GetItemCount(); ++row) {
        if (list->GetItem(row)->appValue != room) continue;
        RewriteRoomRow(list, row);
        if (firstOnly) return;
    }
}

// Puts a stand-by head into the row first and the member's own picture over it afterwards, so the
// row has an image even when there is no picture file yet.
void RoomWindows::LoadMemberHead(ListItem* row, const char* name, int32_t logoIndex, int32_t headKind,
                                 uint32_t pictureId) {
    // The unsigned comparison also turns away negative values: -1 becomes 4294967295. Index 0
    // names charlogo01.tga and index 11 charlogo12.tga.
    if (uint32_t(logoIndex) < uint32_t(kClassLogos)) {
        const std::string logo = FormatCheckedString("bmp\\CharacterLogo\\charlogo%02d.tga", logoIndex + 1);
        LoadHeadImage(nullptr, &row->icon, logo.c_str(), kHeadSize, kHeadSize, false);
    } else {
        LoadHeadImage(nullptr, &row->icon, headKind == 1 ? "bmp\\head01.tga" : "bmp\\head02.tga", kHeadSize, kHeadSize,
                      true);
    }
    // The name is the server's: one that is no single safe file name loads and asks for nothing.
    const std::string file = FacePictureName(GetLoginState().serverId, name);
    const std::string path = FacePicturePath(file);
    if (path.empty()) return;
    if (FileExists(path.c_str())) LoadHeadImage(nullptr, &row->icon, path.c_str(), kHeadSize, kHeadSize, true);
    // The request does not depend on the file test above: a member whose picture is already on
    // disk is asked for again too, once CanRequestAgain allows it for this id.
    if (proc_.fileProc && proc_.fileProc->CanRequestAgain(pictureId, ClockWallSeconds()))
        proc_.fileProc->RequestPicture(file.c_str(), pictureId);
}

// Logo and head kind are passed apart from the look because private rooms take them from the room
// table and public rooms from the message. The row's value is the member id, by which FindRow
// finds the row when the member leaves.
void RoomWindows::AppendMemberRow(CWndList* list, const MemberLook& m, int32_t logoIndex, int32_t headKind,
                                  bool withServer) {
    if (!list->AddItem(kListItemText, "", 0)) return;
    // AddItem has succeeded, so the new row is the last one.
    ListItem* row = list->GetItem(list->GetItemCount() - 1);
    row->appValue = m.memberId;
    if (withServer) row->word = m.serverNumber;
    LoadMemberHead(row, m.name, logoIndex, headKind, m.pictureId);
}

// The global is set to 0 even when no window was found, so that a later Global call for this name
// finds nothing instead of using a dead handle.
void RoomWindows::DestroyGlobal(const char* name) {
    if (CWndBase* wnd = Global(name)) proc_.wndManager_->DestroyWnd(wnd->handle);
    GetLua().SetGlobalInt(name, 0);
}

// The line's text, masked and cut to whole characters already, with colour codes allowed; false
// when there is nothing to say.
bool RoomWindows::FilteredLine(RoomMessage& m) const {
    if (!m.text[0]) return false;
    // Masks the text in place. The two line handlers take their message by value for this reason,
    // and the decoded message stays as it came.
    FilterBannedWords(m.text, true, true);
    return true;
}

// Rebuilds the list and the directory together from one message. Without the list control the
// message is dropped and the directory keeps its former rooms.
void RoomWindows::RefreshChatRoomList(const RoomMessage& m) {
    auto* list = Child<CWndList>(Global("WND_FRIEND"), kRoomList);
    if (!list) return;
    list->Clear();
    // This forgets the members seen in rooms as well as the rooms.
    directory_.Clear();
    for (const RoomListEntry& e : m.rooms) {
        char name[65] = {};
        // The comparison with a string_view compares the characters, not the pointers. For such a
        // room the name field holds a text id, and the text it names is shown and stored instead.
        if (e.master == kSystemMaster)
            StrCopyN(name, GetMsgString(SystemRoomTextId(e.name)), int(sizeof name - 1));
        else
            StrCopyN(name, e.name, int(sizeof name - 1));
        if (list->AddItem(kListItemText, name, 0)) {
            const int row = list->GetItemCount() - 1;
            list->GetItem(row)->appValue = e.id;
            list->SetSubItem(row, 0, kListItemText, e.master, 0);
            list->SetSubItem(row, 1, kListItemText, FormatCheckedString("%02d/%d", int(e.members), int(e.capacity)).c_str(), 0);
            if (ListItem* cell = list->GetChildItem(row, 1)) cell->appValue = e.capacity;
        }
        // The directory gets the room even if no row could be added. It keeps the first entry of a
        // repeated id, while the list shows a row for each.
        directory_.AddRoom({e.id, name, e.master, e.members, e.capacity});
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

// Sub-kind 0 is an arrival and adds one to the room's count; sub-kind 2 takes the room out of the
// directory and the list. Other values change nothing.
void RoomWindows::OnPublicRoomMember(const RoomMessage& m) {
    if (m.subKind != 0 && m.subKind != 2) return;
    // The directory changes before the row, because RewriteRoomRow reads the new count from it: an
    // arrival in a room at "03/20" shows "04/20".
    if (m.subKind == 0)
        directory_.IncMembers(m.roomId);
    else
        directory_.RemoveRoom(m.roomId);
    auto* rooms = Child<CWndList>(Global("WND_FRIEND"), kRoomList);
    if (const int row = FindRow(rooms, m.roomId); row >= 0) {
        if (m.subKind == 0)
            RewriteRoomRow(rooms, row);
        else
            rooms->DeleteItem(row);
    }
    if (m.subKind != 0) return;
    auto* members = Child<CWndList>(Global("WND_CHATROOM"), kRoomMembers);
    if (!members) return;
    const MemberLook& look = m.members.front();
    AppendMemberRow(members, look, look.logoIndex, look.headKind, true);
    directory_.AddMember(look.serverNumber, look.memberId, look.headKind, look.name, look.logoIndex);
    // Only the first row is selected by itself; with more rows the player's selection stays where
    // it is.
    if (members->GetItemCount() == 1) members->SetSel(0, true, true);
}

// The room is the one stored in the window's user value, not the id in the message, and it serves
// for the count, the name and master texts and the list rows alike.
void RoomWindows::FillPublicRoomMembers(const RoomMessage& m) {
    CWndBase* wnd = Global("WND_CHATROOM");
    if (!wnd) return;
    const uint32_t room = wnd->appdata;
    directory_.SetMembers(room, m.count);
    auto* members = Child<CWndList>(wnd, kRoomMembers);
    for (const MemberLook& look : m.members) {
        // The own character gets no row and no member record, though the count set above is the
        // message's full count.
        if (IsOwn(look.memberId)) continue;
        directory_.AddMember(look.serverNumber, look.memberId, look.headKind, look.name, look.logoIndex);
        if (members) AppendMemberRow(members, look, look.logoIndex, look.headKind, true);
    }
    if (members && members->GetItemCount() > 0) members->SetSel(0, true, true);
    ChatRoomEntry entry;
    if (directory_.GetRoom(room, &entry)) {
        if (auto* name = Child<CWndStatic>(wnd, kRoomName)) name->SetText(entry.name.c_str());
        if (auto* master = Child<CWndStatic>(wnd, kRoomMaster)) master->SetText(entry.master.c_str());
    }
    RewriteRoomRows(room, false);
}

// The own character's leaving closes the room's windows; another member's leaving writes a line
// and takes out that member's row and record. The count goes down first, since the row rewritten
// at the end reads it.
void RoomWindows::OnPublicRoomLeave(const RoomMessage& m) {
    const MemberLook& look = m.members.front();
    directory_.DecMembers(m.roomId);
    const bool ownId = IsOwn(look.memberId);
    // The id alone is not enough to know the own character in a public room, whose members may
    // come from several servers, so the server number must match as well.
    if (ownId && look.serverNumber == uint32_t(GetLoginState().serverId)) {
        directory_.ClearMembers();
        DestroyGlobal("WND_CHATROOM");
        DestroyGlobal("WND_CHATROOM_MIN");
        // The private rooms' windows take the places beside the chat window.
        const CWndBase* chat = Global("WND_CHAT");
        // k grows only for windows that still exist, so the row has no gaps: the lefts are 153,
        // 173, 193 and so on, in the order of the room ids.
        int k = 0;
        for (uint32_t handle : rooms_.GetWnds()) {
            CWndBase* wnd = proc_.wndManager_ ? proc_.wndManager_->GetWnd(handle) : nullptr;
            if (!wnd) continue;
            if (chat) wnd->MoveTo(kPrivateWndLeft + kPrivateWndStep * k, chat->top - kPrivateWndAboveChat);
            ++k;
        }
    }
    // After the own character has left, the global is 0 and this finds no window.
    CWndBase* wnd = Global("WND_CHATROOM");
    if (wnd && !ownId) {
        char line[kLineBytes] = {};
        FormatMsgString(line, sizeof line, kLeftText, look.name);
        CStageProc::AddChatRoomLine(line);
        directory_.RemoveMember(look.serverNumber, look.memberId);
        auto* members = Child<CWndList>(wnd, kRoomMembers);
        if (const int row = FindRow(members, look.memberId); row >= 0) members->DeleteItem(row);
    }
    RewriteRoomRows(m.roomId, true);
}

// Needs the room's window, open or hidden; without it the line is dropped.
void RoomWindows::AddPublicRoomLine(RoomMessage m) {
    CWndBase* wnd = Global("WND_CHATROOM");
    if (!proc_.OwnCharacter() || !wnd || !FilteredLine(m)) return;
    char line[kLineBytes] = {};
    if ((m.roomId & kServerRoomMask) == kServerRoomBits) {
        // As designed, the server is the server-list entry whose id is the value at offset 2.
        const CGameWnd* game = GetGameWnd();
        const ServerInfo* server = game ? game->FindServerByIdOrNull(int(m.actorId)) : nullptr;
        // An unknown server leaves its place in the text empty and the line is still shown.
        FormatMsgString(line, sizeof line, kServerLineText, server ? server->name : "", m.name, m.text);
    } else {
        FormatMsgString(line, sizeof line, kLineText, m.name, m.text);
    }
    CStageProc::AddChatRoomLine(line);
    // The unread icon marks a line by someone else that arrives while the room's window is hidden.
    if (!IsOwn(m.actorId) && !wnd->visible)
        if (CWndBase* minimised = Global("WND_CHATROOM_MIN")) minimised->SetIcon(kUnreadRoomIcon, nullptr);
}

void RoomWindows::OnPublicRoomGone(const RoomMessage& m) {
    directory_.RemoveRoom(m.roomId);
    directory_.ClearMembers();
    auto* rooms = Child<CWndList>(Global("WND_FRIEND"), kRoomList);
    if (!rooms) return;
    if (const int row = FindRow(rooms, m.roomId); row >= 0) rooms->DeleteItem(row);
    DestroyGlobal("WND_CHATROOM_MIN");
    // The layout runs last, when the minimised window is gone and its global is 0.
    CStageProc::LayoutChatWnds();
}

// Head kind and logo index come from the room table, so the table must hold the member before this
// runs. For an unknown member it gives 0 and -1, which LoadMemberHead turns into head02.tga.
void RoomWindows::OnPrivateRoomMember(const RoomMessage& m) {
    CWndBase* full = proc_.OwnCharacter() && m.subKind == 0 ? PrivateFull(m.roomId) : nullptr;
    auto* members = Child<CWndList>(full, kPrivateMembers);
    if (!members) return;
    const MemberLook& look = m.members.front();
    AppendMemberRow(members, look, rooms_.GetLogoIndex(look.memberId), rooms_.GetHeadKind(look.memberId), false);
    if (members->GetItemCount() == 1) members->SetSel(0, true, true);
}

// As with public rooms the own character is left out, but nothing is recorded here: the member
// table is only read.
void RoomWindows::FillPrivateRoomMembers(const RoomMessage& m) {
    auto* members = Child<CWndList>(PrivateFull(m.roomId), kPrivateMembers);
    if (!members) return;
    for (const MemberLook& look : m.members)
        if (!IsOwn(look.memberId))
            AppendMemberRow(members, look, rooms_.GetLogoIndex(look.memberId), rooms_.GetHeadKind(look.memberId), false);
    if (members->GetItemCount() > 0) members->SetSel(0, true, true);
}

void RoomWindows::OnPrivateRoomLeave(const RoomMessage& m) {
    auto* members = Child<CWndList>(proc_.OwnCharacter() ? PrivateFull(m.roomId) : nullptr, kPrivateMembers);
    // The header's actor id is the leaving member's id. A window that is not there ends in a null
    // list, for which FindRow gives -1.
    if (const int row = FindRow(members, m.actorId); row >= 0) members->DeleteItem(row);
}

// An empty text is turned away before the windows are looked up. Both the small and the full
// window are needed: the full one takes the line, the small one the unread icon.
void RoomWindows::AddPrivateRoomLine(RoomMessage m) {
    CWndBase* small = nullptr;
    CWndBase* full = proc_.OwnCharacter() && m.text[0] ? PrivateFull(m.roomId, &small) : nullptr;
    if (!full || !FilteredLine(m)) return;
    char line[kLineBytes] = {};
    FormatMsgString(line, sizeof line, kLineText, m.name, m.text);
    if (auto* lines = Child<CWndMultiStatic>(full, kPrivateLines)) lines->AddLine(line, 0, WndLineData{}, 0);
    // small cannot be null here, because the full window was reached through it.
    if (!IsOwn(m.actorId) && !full->visible) small->SetIcon(kUnreadPrivateIcon, nullptr);
}

// Sends the message to the public or the private handler by its kind; a message of any other kind
// does nothing. Room lists and closings are handled for public rooms only, and leaving and closing
// count only with sub-kind or status 0.
void RoomWindows::Apply(const RoomMessage& m) {
    const bool room = m.kind == kChatRoomKind, conversation = m.kind == kPrivateConversationKind;
    switch (m.id) {
    case kRoomListMessage:
        if (room) RefreshChatRoomList(m);
        break;
    case kMemberMessage:
        if (room) OnPublicRoomMember(m);
        if (conversation) OnPrivateRoomMember(m);
        break;
    case kMembersMessage:
        if (room) FillPublicRoomMembers(m);
        if (conversation) FillPrivateRoomMembers(m);
        break;
    case kLeaveMessage:
        if (room && m.subKind == 0) OnPublicRoomLeave(m);
        if (conversation && m.subKind == 0) OnPrivateRoomLeave(m);
        break;
    case kLineMessage:
        if (room) AddPublicRoomLine(m);
        if (conversation) AddPrivateRoomLine(m);
        break;
    case kRoomClosedMessage:
        if (room && m.subKind == 0) OnPublicRoomGone(m);
        break;
    default:
        break;
    }
}

}  // namespace chat_room_side

// A message that fails to decode is dropped without a sign to the caller.
void ChatRoomSideMessage(CStageProc& proc, CChatRoomTable& rooms, CChatRoomDirectory& directory,
                         std::span<const uint8_t> message) {
    chat_room_side::RoomMessage decoded;
    if (chat_room_side::DecodeRoomMessage(message, decoded))
        chat_room_side::RoomWindows(proc, rooms, directory).Apply(decoded);
}
