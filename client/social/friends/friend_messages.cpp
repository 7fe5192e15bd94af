// The friend and black-list messages: each is decoded whole through a MsgReader (fixed parts as
// field lists; the list's entries and the black list's packed names checked against the
// message's end) and only then applied. Statuses above 10 are kept as 10 (off-line); names and
// texts end inside their fields and are kept as their whole characters within 32 bytes.
#include "client/social/friends/friend_messages.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/social/stage/social_records.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite.h"
#include "engine/util/client_utils.h"

namespace {

// Turns friend messages into changes of the friend list and black list, then brings the open
// friend window into line. Each handler fetches the social records, decodes into a local record
// and, once decoding succeeds, updates the list before touching the tree, because rows carry just
// a serial and the list holds the data. Without an open window the tree step is skipped and the
// list still changes. The friend_tree functions find, remove and place rows in either of two
// layouts, by status or by group, and the two senders at the end answer status queries and refuse
// requests.
constexpr int kFriendTree = 2330;
constexpr int kRequestBubble = 2356, kRequestBubbleText = 2357;
constexpr int kBubbleSlot = 1, kBubbleTicks = 1800;
constexpr int kAskedText = 186, kAddedText = 228, kNoticeText = 230;
// A larger count in a list message is not cut to this number: the entries are left unread.
constexpr uint32_t kListLimit = 100;
// Both variable parts begin right after the 4-byte count at offset 6. An entry is 4 bytes of
// serial, 33 of name, 33 of group name and 4 of info value, 74 together.
constexpr size_t kEntryAt = 10, kEntrySize = 74, kNamesAt = 10;
// Formatted lines keep at most 127 characters.
constexpr size_t kLineBytes = 128;

// Compared as unsigned, so a value that would be negative as a signed number also becomes
// off-line: 3 stays 3, while 11 and 0xFFFFFFFF become 10.
int32_t StoredStatus(uint32_t status) { return status > uint32_t(kFriendOffline) ? kFriendOffline : int32_t(status); }


// The friend window's tree while the window is open (its Lua handle resolves) and its tree is
// the friend tree; null otherwise.
CWndItemTree* OpenFriendTree(CStageProc& proc, CWndBase** window = nullptr) {
    CWndManagerEx* windows = proc.wndManager_;
    if (!windows) return nullptr;
    // A zero handle counts as a closed window and is not looked up.
    const WndHandle handle = GetLua().GetGlobalNumber("WND_FRIEND");
    CWndBase* wnd = handle ? windows->GetWnd(handle) : nullptr;
    if (!wnd) return nullptr;
    // Written before the tree is looked for, so a caller can learn that the window is open even
    // when the result is null. It is not written when the window is closed, so callers start with
    // null.
    if (window) *window = wnd;
    return dynamic_cast<CWndItemTree*>(windows->FindChild(handle, kFriendTree));
}
// Asks for the window alone; the tree pointer is ignored on purpose.
bool FriendWindowOpen(CStageProc& proc) {
    CWndBase* wnd = nullptr;
    OpenFriendTree(proc, &wnd);
    return wnd != nullptr;
}

void ShowLine(const char* text) { UiWindowLogic().AddSystemMessage(text, kSystemLineKind); }
void ShowText(int textId) {
    char line[kLineBytes];
    FormatMsgString(line, sizeof line, textId);
    ShowLine(line);
}
void ShowTextWithName(int textId, const char* name) {
    char line[kLineBytes];
    FormatMsgString(line, sizeof line, textId, name);
    ShowLine(line);
}

// ---- the messages' records ----

struct FriendListEntry {
    // The two texts have 33 bytes, 32 for characters and one for the closing zero, matching the
    // width of the fields in the message.
    uint32_t serial = 0;
    char name[33] = {};
    char group[33] = {};
    int32_t infoValue = 0;
};
// Each F names a field's type, member, byte offset and length or count. The same list declares the
// struct's members and describes them to the decoder, so offsets are edited in one place. The
// entries that follow the count are variable and are read by DecodeFriendList.
#define VR_FRIEND_LIST_FIELDS(F, R) F(U32, count, 6, 1)
struct FriendListRecord {
    VR_FRIEND_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<FriendListEntry> entries;
};

// The fields follow one another without padding: the text at 7 takes 33 bytes, so the status
// starts at 40, and the name at 100 ends the fixed part at 133. Numbers may therefore sit at
// unaligned offsets.
#define VR_FRIEND_ONLINE_FIELDS(F, R)                                                                   \
    F(U8, answered, 6, 1) F(Name, infoText, 7, 33) F(U32, status, 40, 1) F(U32, serial, 44, 1)          \
    F(Bytes, details, 48, 11) F(Bytes, values, 59, 41) F(Name, name, 100, 33)
struct FriendOnlineRecord {
    VR_FRIEND_ONLINE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

#define VR_FRIEND_REQUEST_FIELDS(F, R) F(U16, result, 6, 1) F(Name, name, 8, 33)
struct FriendRequestRecord {
    VR_FRIEND_REQUEST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

// Carries much the same data as the on-line message but in another order, with the name ahead of
// the status, so the two lists cannot be swapped. The fixed part ends at 134.
#define VR_FRIEND_ADDED_FIELDS(F, R)                                                                    \
    F(U16, result, 6, 1) F(U32, serial, 8, 1) F(Name, infoText, 12, 33) F(Name, name, 45, 33)           \
    F(U32, status, 78, 1) F(Bytes, details, 82, 11) F(Bytes, values, 93, 41)
struct FriendAddedRecord {
    VR_FRIEND_ADDED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

#define VR_FRIEND_NOTICE_FIELDS(F, R) F(Name, name, 6, 33)
struct FriendNoticeRecord {
    VR_FRIEND_NOTICE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

#define VR_FRIEND_STATUS_FIELDS(F, R) F(U32, serial, 6, 1) F(Name, infoText, 10, 33) F(I32, infoValue, 43, 1) F(U32, status, 47, 1)
struct FriendStatusRecord {
    VR_FRIEND_STATUS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

// Shared by the handlers for removal and for going off-line, which both need just the serial.
#define VR_FRIEND_SERIAL_FIELDS(F, R) F(U32, serial, 6, 1)
struct FriendSerialRecord {
    VR_FRIEND_SERIAL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

#define VR_FRIEND_PROFILE_FIELDS(F, R) F(U32, serial, 6, 1) F(Bytes, values, 10, 41)
struct FriendProfileRecord {
    VR_FRIEND_PROFILE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

#define VR_BLACK_LIST_FIELDS(F, R) F(U32, count, 6, 1)
struct BlackListRecord {
    VR_BLACK_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<std::string> names;
};

}  // namespace

// Ties each record to the list that declared its members. The handler table takes its minimum
// lengths from these through MsgFields, so a changed list changes the length check too.
VR_MESSAGE_FIELDS(FriendListRecord, VR_FRIEND_LIST_FIELDS)
VR_MESSAGE_FIELDS(FriendOnlineRecord, VR_FRIEND_ONLINE_FIELDS)
VR_MESSAGE_FIELDS(FriendRequestRecord, VR_FRIEND_REQUEST_FIELDS)
VR_MESSAGE_FIELDS(FriendAddedRecord, VR_FRIEND_ADDED_FIELDS)
VR_MESSAGE_FIELDS(FriendNoticeRecord, VR_FRIEND_NOTICE_FIELDS)
VR_MESSAGE_FIELDS(FriendStatusRecord, VR_FRIEND_STATUS_FIELDS)
VR_MESSAGE_FIELDS(FriendSerialRecord, VR_FRIEND_SERIAL_FIELDS)
VR_MESSAGE_FIELDS(FriendProfileRecord, VR_FRIEND_PROFILE_FIELDS)
VR_MESSAGE_FIELDS(BlackListRecord, VR_BLACK_LIST_FIELDS)

namespace {

// ---- decoders ----

// Entries are read only for a count the list takes (1 to 100); any other count empties the list.
void DecodeFriendList(MsgReader& r, FriendListRecord& o) {
    DecodeMessageFields(r, o);
    // A count outside the range returns with the reader still good, so the message is applied with
    // no entries. That differs from a failed read, which leaves the list untouched.
    if (!r.ok() || o.count < 1 || o.count > kListLimit) return;
    // Checks the whole block against the message once, before memory is sized from the count. Two
    // entries need bytes 10 to 157.
    const RecordRange entries = r.records(kEntryAt, o.count, kEntrySize, "entries");
    if (!r.ok()) return;
    o.entries.resize(entries.count);
    for (size_t i = 0; i < entries.count; ++i) {
        // The second entry starts at 84, so its name is at 88, its group at 121 and its info value
        // at 154.
        const size_t at = entries.at(i);
        FriendListEntry& e = o.entries[i];
        e.serial = r.u32(at, "serial");
        CopyMessageText(e.name, r.name(at + 4, 33, "name"));
        CopyMessageText(e.group, r.name(at + 37, 33, "group name"));
        e.infoValue = r.i32(at + 70, "info value");
    }
}

// Names packed one after another, each ending in its zero byte inside the message: a count
// larger than the names present, or a last name cut by the message's end, fails the whole
// message (a message cut short changes nothing).
void DecodeBlackList(MsgReader& r, BlackListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const StageMessage bytes = r.rest(kNamesAt, "names");
    size_t at = 0;
    // The count comes from the message and is not limited here, but each name uses up at least its
    // zero byte, so the loop cannot outlast the message.
    for (uint32_t k = 0; k < o.count && r.ok(); ++k) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != 0) ++end;
        // The scan ran out of bytes before a zero. With a count of 2 and the bytes a, b, 0, c, d,
        // the first name ends at 2, the second scan starts at 3 and reaches the end at 5, and the
        // failure is reported at offset 13.
        if (end >= bytes.size()) {
            r.Fail(kNamesAt + at, "names");
            break;
        }
        char name[33] = {};
        // Only the stored copy is shortened to the 32-byte limit; the scan position still moves
        // past the full name, so the next one is read from its true start.
        CopyMessageText(name, std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, end - at));
        o.names.emplace_back(name);
        at = end + 1;
    }
}

// ---- the tree ----

void RebuildTree(CStageProc& proc, const CFriendList& list) {
    // The builders work from the list's present contents, so the list must be complete before this
    // is called.
    if (!FriendWindowOpen(proc)) return;
    if (list.groupedView)
        proc.BuildFriendGroupTree();
    else
        proc.BuildFriendStatusTree();
}

// ---- what the messages do ----

void OnFriendList(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendListRecord>(message, DecodeFriendList, [&](const FriendListRecord& o) {
        CFriendList& list = social->friends;
        // Clearing comes first because AddFriend ignores a serial it already holds; otherwise old
        // records and groups would survive the new list.
        list.RemoveAll();
        for (const FriendListEntry& e : o.entries) {
            // The list message has no status, info text or profile blocks, so a friend starts
            // off-line with these empty until a later message fills them.
            list.AddFriend(e.serial, "", e.name, e.group, e.infoValue, kFriendOffline, {}, {});
            if (!e.group[0]) continue;
            // The group has to exist, and the friend has to be in the list, before AddToGroup
            // accepts the pair. Friends who share a group repeat AddGroup without effect.
            list.AddGroup(e.group);
            list.AddToGroup(e.group, e.serial);
        }
        RebuildTree(proc, list);
    });
}

void OnFriendUpdate(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendOnlineRecord>(message, DecodeMessageFields<FriendOnlineRecord>, [&](const FriendOnlineRecord& o) {
        CFriendList& list = social->friends;
        const FriendRecord* record = list.FindFriend(o.serial);
        // An unknown serial ends here, so no status answer is sent for someone who is not on the
        // list.
        if (!record) return;
        // Saved now because record points into the list and SetFriendState overwrites the status
        // it shows.
        const int32_t oldStatus = record->Status;
        if (!list.SetFriendState(o.serial, StoredStatus(o.status), o.infoText, o.name, o.values, o.details))
            return;
        // Zero asks for the own status in return; any other value is taken as needing no reply.
        if (o.answered == 0) SendFriendStatusAnswer(o.serial, list.ownStatus);
        // Only a friend who was off-line changes place. One who was on-line already keeps the row,
        // with the new data in the record.
        if (oldStatus != kFriendOffline) return;
        if (CWndItemTree* tree = OpenFriendTree(proc)) {
            // The old row goes first, or the friend would be listed twice. The group name read
            // next is still the right one, since SetFriendState does not touch it.
            friend_tree::RemoveFriendRow(*tree, o.serial);
            friend_tree::PlaceOnline(*tree, o.serial, list.groupedView, record->GroupName);
        }
    });
}

// The invitation bubble over the own character: window 2356 with the text in 2357, in head slot
// 1 for 1,800 ticks, replacing a bubble already there.
void ShowRequestBubble(CStageProc& proc, const char* name) {
    CWndManagerEx* windows = proc.wndManager_;
    CSprite* own = proc.OwnCharacter();
    // The bubble hangs on the own character, so without one nothing is created.
    if (!windows || !own) return;
    CWndBase* bubble = windows->CreateWnd(kRequestBubble, 0, 0, nullptr);
    if (!bubble) return;
    char line[kLineBytes];
    FormatMsgString(line, sizeof line, kAskedText, name);
    // A missing text control leaves the bubble without the line, but it is still attached below.
    if (auto* text = dynamic_cast<CWndStatic*>(windows->FindChild(bubble->handle, kRequestBubbleText))) text->SetText(line);
    // Centres the bubble on the character, one unit to the right: a width of 200 gives -99.
    const int32_t x = -bubble->Width() / 2 + 1;
    // Places the bubble's top its full height plus 9 above the frame offset: an offset of -80 and
    // a height of 60 give -149. The sum is formed in 64 bits and clamped so that the cast to 32
    // bits keeps its value.
    const int64_t y = std::clamp<int64_t>(int64_t{own->GetFrameOffsetY()} - 9 - bubble->Height(), INT32_MIN, INT32_MAX);
    proc.AttachWndToObject(kBubbleSlot, own->handle, bubble->handle, x, int32_t(y), kBubbleTicks, 0, true);
}

void OnFriendRequest(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendRequestRecord>(message, DecodeMessageFields<FriendRequestRecord>, [&](const FriendRequestRecord& o) {
        switch (o.result) {
            case 0:
                // Tested before the option, so a blocked name or a present friend gets no bubble
                // and no refusal either, even with NoFriend on.
                if (social->blackList.Contains(CBlackList::kBlocked, o.name) || social->friends.HasName(o.name)) return;
                // With the option on, the request is refused at once and the player sees nothing.
                if (ScriptOptionOn("NoFriend")) {
                    SendFriendRefuse();
                    return;
                }
                ShowRequestBubble(proc, o.name);
                return;
            // Results other than 0 just show a line. 11, 12 and 19 give the same texts as in
            // OnFriendAdded, while 14 is handled only here.
            case 11: ShowTextWithName(182, o.name); return;
            case 12: ShowTextWithName(224, o.name); return;
            case 14: ShowTextWithName(230, o.name); return;
            case 19: ShowText(229); return;
            default: return;
        }
    });
}

void OnFriendAdded(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendAddedRecord>(message, DecodeMessageFields<FriendAddedRecord>, [&](const FriendAddedRecord& o) {
        switch (o.result) {
            // The only result that leaves the switch and goes on to add the friend; the others
            // return from the lambda.
            case 0: break;
            case 11: ShowTextWithName(182, o.name); return;
            case 12: ShowTextWithName(224, o.name); return;
            case 13:
            case 19: ShowText(229); return;
            default: return;
        }
        CFriendList& list = social->friends;
        // Has to be read before AddFriend, after which the lookup would succeed in either case.
        const bool present = list.FindFriend(o.serial) != nullptr;
        // The message has no group or info value, so a new friend starts ungrouped with 0.
        list.AddFriend(o.serial, o.infoText, o.name, "", 0, StoredStatus(o.status), o.values, o.details);
        // A friend listed already keeps its row (and its record).
        if (!present)
            if (CWndItemTree* tree = OpenFriendTree(proc)) friend_tree::PlaceAdded(*tree, o.serial, list.groupedView);
        // Shown for a friend who was listed already as well, since only the row depends on
        // present.
        ShowTextWithName(kAddedText, o.name);
    });
}

void OnFriendNotice(CStageProc&, StageMessage message) {
    // Needs no social records: the notice changes no list and only prints a line.
    DecodeThenApply<FriendNoticeRecord>(message, DecodeMessageFields<FriendNoticeRecord>,
                                        [&](const FriendNoticeRecord& o) { ShowTextWithName(kNoticeText, o.name); });
}

void OnFriendStatus(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendStatusRecord>(message, DecodeMessageFields<FriendStatusRecord>, [&](const FriendStatusRecord& o) {
        // Updates the record alone and leaves the tree as it is. The result is ignored, so an
        // unknown serial has no effect.
        social->friends.SetFriendStatus(o.serial, StoredStatus(o.status), o.infoValue, o.infoText);
    });
}

void OnFriendRemove(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendSerialRecord>(message, DecodeMessageFields<FriendSerialRecord>, [&](const FriendSerialRecord& o) {
        // RemoveFriend also takes the serial out of its group; for an unknown serial the tree is
        // not searched.
        if (!social->friends.RemoveFriend(o.serial)) return;
        if (CWndItemTree* tree = OpenFriendTree(proc)) friend_tree::RemoveFriendRow(*tree, o.serial);
    });
}

void OnFriendOffline(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendSerialRecord>(message, DecodeMessageFields<FriendSerialRecord>, [&](const FriendSerialRecord& o) {
        CFriendList& list = social->friends;
        // Success proves that the record exists, which is why the FindFriend result further down
        // is used without a null test.
        if (!list.SetStatus(o.serial, kFriendOffline)) return;
        CWndItemTree* tree = OpenFriendTree(proc);
        if (!tree) return;
        // Removed and placed again because an off-line friend belongs elsewhere: under the other
        // heading in the status tree, or behind the on-line ones in a group.
        friend_tree::RemoveFriendRow(*tree, o.serial);
        friend_tree::PlaceOffline(*tree, o.serial, list.groupedView, list.FindFriend(o.serial)->GroupName);
    });
}

void OnFriendProfile(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<FriendProfileRecord>(message, DecodeMessageFields<FriendProfileRecord>, [&](const FriendProfileRecord& o) {
        // The row is rewritten only after the record holds the new values, and only for a known
        // friend.
        if (!social->friends.SetProfile(o.serial, o.values)) return;
        if (CWndItemTree* tree = OpenFriendTree(proc)) friend_tree::RewriteFriendRow(*tree, o.serial);
    });
}

void OnBlacklistContents(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<BlackListRecord>(message, DecodeBlackList, [&](const BlackListRecord& o) {
        // Adds to the names already held instead of replacing them; the set drops duplicates.
        // Empty names, which the decoder lets through, are left out here.
        for (const std::string& name : o.names)
            if (!name.empty()) social->blackList.Add(CBlackList::kBlocked, name.c_str());
        CWndBase* wnd = nullptr;
        OpenFriendTree(proc, &wnd);
        // Depends on the window, not on the friend tree, so the lists are refreshed even when
        // OpenFriendTree finds no tree.
        if (wnd) proc.RefreshNameLists(wnd->handle);
    });
}

// The friend rows of the message list: id, handler and the minimum length (the fixed part).
struct FriendHandlerRow {
    int id;
    MessageHandlerFn handler;
    size_t minLength;
};
// The lengths cover the fixed parts only, for example 10 bytes for message 39 and 133 for message
// 40. Entries and packed names lie beyond them, so the decoders of 39 and 64 check those
// themselves.
const FriendHandlerRow kFriendHandlers[] = {
    {39, OnFriendList, MsgFields<FriendListRecord>::kEnd},
    {40, OnFriendUpdate, MsgFields<FriendOnlineRecord>::kEnd},
    {41, OnFriendRequest, MsgFields<FriendRequestRecord>::kEnd},
    {42, OnFriendAdded, MsgFields<FriendAddedRecord>::kEnd},
    {43, OnFriendNotice, MsgFields<FriendNoticeRecord>::kEnd},
    {44, OnFriendStatus, MsgFields<FriendStatusRecord>::kEnd},
    {45, OnFriendRemove, MsgFields<FriendSerialRecord>::kEnd},
    {46, OnFriendOffline, MsgFields<FriendSerialRecord>::kEnd},
    {47, OnFriendProfile, MsgFields<FriendProfileRecord>::kEnd},
    {64, OnBlacklistContents, MsgFields<BlackListRecord>::kEnd},
};

// ---- tree rows ----

const FriendTreeRow* RowData(const ListItem* item) { return item ? static_cast<const FriendTreeRow*>(item->data) : nullptr; }
// False for an empty row, for one without data and for a group heading, so callers may pass
// whatever GetItem or GetChildItem returns.
bool IsFriendRow(const ListItem* item, uint32_t serial) {
    const FriendTreeRow* row = RowData(item);
    const auto* member = row ? std::get_if<FriendMemberRow>(row) : nullptr;
    return member && member->serial == serial;
}
const FriendGroupRow* GroupOf(const ListItem* item) {
    const FriendTreeRow* row = RowData(item);
    return row ? std::get_if<FriendGroupRow>(row) : nullptr;
}
// A group row is a row of the tree's top level.
bool IsGroupRow(const CWndList& tree, int row) { return !tree.IsChildItem(row) && GroupOf(tree.GetItem(row)); }

// A friend row's data, owned by the list from the moment it is set.
void* NewFriendRow(uint32_t serial) { return new FriendTreeRow(FriendMemberRow{serial}); }

int GroupRowNamed(const CWndList& tree, const char* name) {
    for (int row = 0; row < tree.GetItemCount(); ++row)
        if (IsGroupRow(tree, row)) {
            // Not null here, because IsGroupRow has just found group data on the same row.
            const FriendGroupRow* group = GroupOf(tree.GetItem(row));
            // The kind is compared as well, so a heading of another kind that happens to bear the
            // same name is not taken for the group.
            if (group->kind == FriendGroupKind::Group && group->name == name) return row;
        }
    return -1;
}
// Friend rows and the visible children of expanded headings are stepped over. The result is -1
// when no heading is left, which PlaceChild refuses and PlaceTop takes as the end.
int FirstGroupRowFrom(const CWndList& tree, int from) {
    for (int row = from; row < tree.GetItemCount(); ++row)
        if (IsGroupRow(tree, row)) return row;
    return -1;
}

// A child of the row at pos (-1: the last), its data set on it.
bool PlaceChild(CWndList& tree, int row, int pos, uint32_t serial) {
    // A negative row is how the searches report a missing heading. The row data is allocated only
    // after the insertion worked, so a refusal leaves nothing to free.
    if (row < 0 || !tree.InsertChildItem(row, pos, 0, ListValue(), 0)) return false;
    // The count already includes the new child: a heading that had 3 children now has 4, and the
    // new one is at 3.
    const int at = pos < 0 ? tree.GetChildCount(row) - 1 : pos;
    tree.SetChildItemData(row, at, NewFriendRow(serial));
    return true;
}
// A top-level row at pos (-1 or past the end: the last).
bool PlaceTop(CWndList& tree, int pos, uint32_t serial) {
    // Taken before the insertion, so with 5 rows a pos of -1 gives 5, the index the new last row
    // will have.
    const int at = pos < 0 || pos >= tree.GetItemCount() ? tree.GetItemCount() : pos;
    if (!tree.InsertItem(at, 0, ListValue(), 0)) return false;
    tree.SetItemData(at, NewFriendRow(serial));
    return true;
}

}  // namespace

namespace friend_tree {

bool RemoveFriendRow(CWndList& tree, uint32_t serial) {
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        const ListItem* item = tree.GetItem(row);
        // Catches friends at the top level and those under an expanded heading, whose children
        // appear as rows of their own.
        if (IsFriendRow(item, serial)) return tree.DeleteItemTree(row);
        // Only a collapsed heading has to be searched through its children; those of an expanded
        // one come up in the outer loop.
        if (!GroupOf(item) || (item->flags & kListItemExpanded)) continue;
        // Returns straight after deleting, so the shifted indices are never used.
        for (int n = 0; n < tree.GetSubItemCount(row); ++n)
            if (IsFriendRow(tree.GetChildItem(row, n), serial)) return tree.DeleteSubItem(row, n);
    }
    return false;
}

bool PlaceOnline(CWndList& tree, uint32_t serial, bool groupedView, const char* groupName) {
    // In the status tree the first row is the on-line heading. An empty tree gives -1, which makes
    // PlaceChild return false.
    if (!groupedView) return PlaceChild(tree, tree.GetItemCount() > 0 ? 0 : -1, 0, serial);
    if (!groupName || !groupName[0]) return PlaceTop(tree, 0, serial);
    // Goes in as the group's first child; when the tree has no row for the group, nothing is
    // placed and the result is false.
    return PlaceChild(tree, GroupRowNamed(tree, groupName), 0, serial);
}

bool PlaceOffline(CWndList& tree, uint32_t serial, bool groupedView, const char* groupName) {
    // The search starts at 1 to pass the on-line heading. If that is expanded with 3 friends in
    // rows 1 to 3, the off-line heading is found at row 4.
    if (!groupedView) return PlaceChild(tree, FirstGroupRowFrom(tree, 1), 0, serial);
    // Last in the group, so off-line friends collect behind the on-line ones that PlaceOnline puts
    // in front.
    if (groupName && groupName[0]) return PlaceChild(tree, GroupRowNamed(tree, groupName), -1, serial);
    // Directly ahead of the first group, behind the other ungrouped friends: with two of them in
    // rows 0 and 1 the new row becomes 2 and the group moves to 3. Without groups it goes to the
    // end.
    return PlaceTop(tree, FirstGroupRowFrom(tree, 0), serial);
}

bool PlaceAdded(CWndList& tree, uint32_t serial, bool groupedView) {
    // No group name is needed, because OnFriendAdded creates the record without a group.
    if (groupedView) return PlaceTop(tree, 0, serial);
    return PlaceChild(tree, tree.GetItemCount() > 0 ? 0 : -1, 0, serial);
}

bool RewriteFriendRow(CWndList& tree, uint32_t serial) {
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        ListItem* item = tree.GetItem(row);
        if (!IsFriendRow(item, serial)) {
            if (!GroupOf(item) || (item->flags & kListItemExpanded)) continue;
            // Cleared so that it doubles as the found flag: the loop over the children stops as
            // soon as it is set, and null afterwards means the search goes on with the next row.
            item = nullptr;
            for (int n = 0; n < tree.GetSubItemCount(row) && !item; ++n)
                if (IsFriendRow(tree.GetChildItem(row, n), serial)) item = tree.GetChildItem(row, n);
            if (!item) continue;
        }
        void* old = item->data;
        // The new data is in place before the old is freed, so the item never points to released
        // memory. The row itself stays where it is, which keeps its position and flags.
        item->data = NewFriendRow(serial);
        tree.FreeItemData(old);
        return true;
    }
    return false;
}

}  // namespace friend_tree

bool SendFriendStatusAnswer(uint32_t serial, int32_t ownStatus) {
    // The status is cast because the request takes unsigned 32-bit values and a braced list does
    // not allow the narrowing from a signed variable.
    return SendFixedRequest(kFriendStatusAnswerLayout, {serial, uint32_t(ownStatus)});
}

bool SendFriendRefuse() { return SendFixedRequest(kFriendRefuseLayout, {}); }

void RegisterFriendMessageHandlers() {
    // A further message needs only its row in kFriendHandlers; the length passed on is the minimum
    // for that id.
    for (const FriendHandlerRow& row : kFriendHandlers) RegisterMessageHandler(row.id, row.handler, static_cast<int>(row.minLength));
}
