// The friend window's requests and local moves.
#include "client/social/friends/friend_actions.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/social/friends/friend_messages.h"
#include "client/social/friends/friend_requests.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite.h"
#include "engine/util/client_utils.h"

namespace {

constexpr int kTreeControl = 2330, kPartnerNames = 2336, kBlockedNames = 2337;
constexpr int kNameEdit = 2353, kGroupEdit = 2368;
constexpr int kInvitationBubbleSlot = 1;
// Group names and black-list names are cut to this length before they are compared, stored or
// sent; an invited name is passed on uncut.
constexpr int kFriendNameBytes = 32;

void FriendActionLine(int textId, const char* name = nullptr) {
    UiWindowLogic().AddSystemMessage(MsgStringF(textId, name ? name : "").c_str(), kSystemLineKind);
}

// Looks the window up afresh through the handle in the Lua global, so a zero handle gives null and
// the callers simply skip their window updates.
CWndBase* FriendWindow(CStageProc& proc) {
    CWndManagerEx* windows = proc.wndManager_;
    const uint32_t handle = GetLua().GetGlobalNumber("WND_FRIEND");
    return windows && handle ? windows->GetWnd(handle) : nullptr;
}
// Null when the window or the control is absent, and also when the control is of another type than
// T, so one null test covers all three cases.
template <class T>
T* FriendControl(CStageProc& proc, int id) {
    CWndBase* wnd = FriendWindow(proc);
    return wnd ? dynamic_cast<T*>(proc.wndManager_->FindChild(wnd->handle, id)) : nullptr;
}
// The text of a window's edit control ("" when either is missing).
std::string ControlText(CStageProc& proc, uint32_t window, int id) {
    CWndManagerEx* windows = proc.wndManager_;
    auto* control = windows && window ? dynamic_cast<CWndStatic*>(windows->FindChild(window, id)) : nullptr;
    // GetText may give null, which must not reach the std::string constructor.
    return control && control->GetText() ? control->GetText() : "";
}
// A name cut to 32 bytes of whole characters.
std::string FriendName32(const std::string& text) {
    // The extra byte keeps room for the terminator after a name of the full 32 bytes.
    char out[kFriendNameBytes + 1] = {};
    StrCopyN(out, text.c_str(), kFriendNameBytes);
    return out;
}

const FriendTreeRow* TreeRowData(const ListItem* item) {
    // The row's data pointer is untyped, so this cast holds only as long as every row put into the
    // tree carries a FriendTreeRow or null.
    return item ? static_cast<const FriendTreeRow*>(item->data) : nullptr;
}
// The friend key of a friend row, or the group name of an ordinary group heading.
bool SelectedFriendKey(const CWndItemTree& tree, uint32_t* key) {
    // A heading, an empty selection or a row without data gives false and leaves the key
    // untouched.
    const FriendTreeRow* row = TreeRowData(tree.GetItem(tree.GetSelIndex()));
    const auto* member = row ? std::get_if<FriendMemberRow>(row) : nullptr;
    if (member && key) *key = member->serial;
    return member != nullptr;
}
// Null for a child row, a friend row and a heading of any kind other than Group, which keeps those
// rows out of renaming and removal.
const FriendGroupRow* GroupHeading(const CWndItemTree& tree, int row) {
    if (tree.IsChildItem(row)) return nullptr;
    const FriendTreeRow* data = TreeRowData(tree.GetItem(row));
    const auto* group = data ? std::get_if<FriendGroupRow>(data) : nullptr;
    return group && group->kind == FriendGroupKind::Group ? group : nullptr;
}
// A top-level friend row at pos, its data owned by the tree.
bool InsertTopFriendRow(CWndItemTree& tree, int pos, uint32_t key) {
    if (!tree.InsertItem(pos, 0, ListValue(), 0)) return false;
    auto data = std::make_unique<FriendTreeRow>(FriendMemberRow{key});
    // Ownership passes to the tree only when it took the pointer; otherwise the unique_ptr frees
    // the data. The result is true either way, because the row exists and has shifted the rows
    // below it.
    if (tree.SetItemData(pos, data.get())) data.release();
    return true;
}

// A name list refilled with its set's current page, its first row selected.
void RefillNameList(CWndList* list, const CBlackList& names, int set) {
    if (!list) return;
    list->Clear();
    for (const std::string& name : names.GetPage(set)) list->AppendItem(kListItemText, name.c_str(), 0);
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}
// Returns a copy, so the name outlives a later refill that clears the list's rows.
std::string SelectedName(CWndList* list) {
    const char* text = list ? list->GetItemText(list->GetSelIndex()) : nullptr;
    return text ? text : "";
}

}  // namespace

void FriendActions::InviteByName(const char* name) {
    const char* own = proc_.OwnCharacter() ? proc_.Character().Own().name : nullptr;
    // The null tests must come before the string_view, which cannot be built from a null pointer.
    if (!own || !name || !*name || std::string_view(name) == own) return;
    CFriendList& friends = social_.friends;
    if (social_.blackList.Contains(CBlackList::kBlocked, name)) FriendActionLine(kOnBlackListText, name);
    else if (friends.IsFull()) FriendActionLine(kListFullText);
    else if (friends.HasName(name)) FriendActionLine(kAlreadyFriendText, name);
    else {
        // The request goes out first and the line follows at once, without waiting for an answer.
        SendFriendInviteRequest(name, social_.FriendOwnerId());
        FriendActionLine(kInvitedText, name);
    }
}

// The temporary string lives until the call returns, so the pointer stays valid throughout
// InviteByName.
void FriendActions::Invite(uint32_t window) { InviteByName(ControlText(proc_, window, kNameEdit).c_str()); }

void FriendActions::Accept() {
    CSprite* own = proc_.OwnCharacter();
    // With a full list nothing is sent and the bubble stays, so the invitation can still be
    // accepted once there is room, or refused.
    if (!own || social_.friends.IsFull()) return;
    SendFriendAcceptRequest(social_.FriendOwnerId());
    proc_.DetachObjectWnd(kInvitationBubbleSlot, own->handle);
}

void FriendActions::Cancel() {
    CSprite* own = proc_.OwnCharacter();
    if (!own) return;
    SendFriendRefuse();
    proc_.DetachObjectWnd(kInvitationBubbleSlot, own->handle);
}

void FriendActions::Remove() {
    auto* tree = FriendControl<CWndItemTree>(proc_, kTreeControl);
    uint32_t key = 0;
    if (!tree || !SelectedFriendKey(*tree, &key)) return;
    // The local list decides: a key it no longer holds sends no request and leaves the tree row
    // alone.
    if (!social_.friends.RemoveFriend(key)) return;
    SendFriendRemoveRequest(key);
    tree->DeleteItemTree(tree->GetSelIndex());
}

void FriendActions::RenameGroup(uint32_t window) {
    auto* tree = FriendControl<CWndItemTree>(proc_, kTreeControl);
    const int row = tree ? tree->GetSelIndex() : -1;
    const FriendGroupRow* heading = tree ? GroupHeading(*tree, row) : nullptr;
    if (!heading) return;
    // The old name is copied because heading points into the row data that is freed at the end.
    const std::string oldName = heading->name, newName = FriendName32(ControlText(proc_, window, kNameEdit));
    if (oldName == newName) return;
    CFriendList& friends = social_.friends;
    // Taken under the old name before the group is renamed; the same keys then get the new name in
    // their own records.
    const std::vector<uint32_t> members = friends.GetGroupMembers(oldName);
    if (!members.empty()) SendFriendGroupRenameRequest(oldName.c_str(), newName.c_str());
    friends.RenameGroup(oldName, newName);
    for (uint32_t key : members) friends.SetGroupName(key, newName.c_str());
    ListItem* item = tree->GetItem(row);
    // The new data is put in place before the old is freed, so the item never points at released
    // memory. From the free on, heading is dangling.
    void* old = item->data;
    item->data = new FriendTreeRow(FriendGroupRow{newName, FriendGroupKind::Group});
    tree->FreeItemData(old);
}

void FriendActions::MoveToGroup(uint32_t window) {
    auto* tree = FriendControl<CWndItemTree>(proc_, kTreeControl);
    uint32_t key = 0;
    if (!tree || !SelectedFriendKey(*tree, &key)) return;
    CFriendList& friends = social_.friends;
    const FriendRecord* record = friends.FindFriend(key);
    const std::string group = FriendName32(ControlText(proc_, window, kGroupEdit));
    // Choosing the group the friend is already in does nothing; otherwise the row would be deleted
    // and placed again for no change.
    if (!record || group == record->GroupName) return;
    SendFriendGroupMoveRequest(key, group.c_str());
    // Uses the group name still held in the record, which is why the record itself gets its new
    // name only as the last step. An ungrouped friend has an empty name and no group to leave.
    if (record->GroupName[0]) friends.RemoveFromGroup(record->GroupName, key);
    tree->DeleteItem(tree->GetSelIndex());
    if (!group.empty() && friends.HasGroup(group)) {
        friends.AddToGroup(group, key);
        if (record->Status == kFriendOffline) friend_tree::PlaceOffline(*tree, key, true, group.c_str());
        else friend_tree::PlaceOnline(*tree, key, true, group.c_str());
    }
    friends.SetGroupName(key, group.c_str());
}

void FriendActions::RemoveGroup() {
    auto* tree = FriendControl<CWndItemTree>(proc_, kTreeControl);
    const int row = tree ? tree->GetSelIndex() : -1;
    const FriendGroupRow* heading = tree ? GroupHeading(*tree, row) : nullptr;
    CFriendList& friends = social_.friends;
    if (!heading || !friends.HasGroup(heading->name)) return;
    // Name and members are copied up front, since the heading's data goes with its row and the
    // group itself is removed below.
    const std::string name = heading->name;
    const std::vector<uint32_t> members = friends.GetGroupMembers(name);
    SendFriendGroupRemoveRequest(name.c_str());
    // Counts the friend rows at the top of the tree, stopping at the first row that is something
    // else. The selected heading is no friend row, so the count never passes it and each insertion
    // lands above it.
    int offlineAt = 0;
    for (const FriendTreeRow* data; (data = TreeRowData(tree->GetItem(offlineAt))) &&
                                    std::holds_alternative<FriendMemberRow>(*data);)
        ++offlineAt;
    // Follows the heading as rows are inserted above it. With two friend rows on top and the
    // heading at row 5, an online member goes to row 0 (offlineAt 3, heading 6), then an offline
    // one to row 3 (offlineAt 4, heading 7), and row 7 is deleted.
    int headingRow = row;
    for (uint32_t key : members) {
        const FriendRecord* record = friends.FindFriend(key);
        if (!record) continue;
        friends.SetGroupName(key, "");
        const bool online = record->Status != kFriendOffline;
        // Online members go to the very top, offline ones behind the friend rows counted so far. A
        // failed insertion shifts nothing, so both positions stay as they are.
        if (!InsertTopFriendRow(*tree, online ? 0 : offlineAt, key)) continue;
        ++offlineAt;
        ++headingRow;
    }
    friends.RemoveGroup(name);
    tree->DeleteItemTree(headingRow);
}

void FriendActions::BlacklistAdd() {
    if (!proc_.OwnCharacter()) return;
    auto* partners = FriendControl<CWndList>(proc_, kPartnerNames);
    const std::string selected = SelectedName(partners);
    if (selected.empty()) return;
    CBlackList& names = social_.blackList;
    // A friend cannot be black-listed; the friendship has to be removed first.
    if (social_.friends.HasName(selected.c_str())) {
        FriendActionLine(kAlreadyFriendText, selected.c_str());
        return;
    }
    if (names.IsFull(CBlackList::kBlocked)) {
        FriendActionLine(kBlackListFullText);
        return;
    }
    const std::string name = FriendName32(selected);
    if (name == proc_.Character().Own().name) return;
    if (names.Remove(CBlackList::kPartners, name.c_str())) {
        // Refilled from the set rather than deleting one row, so a name from beyond the page can
        // move up into the gap.
        RefillNameList(partners, names, CBlackList::kPartners);
        SendBlacklistAdd(name.c_str());
    }
    auto* blocked = FriendControl<CWndList>(proc_, kBlockedNames);
    // The add comes first in the condition, so the set changes even when the window is closed or
    // its page is full; only the visible row depends on the rest.
    if (names.Add(CBlackList::kBlocked, name.c_str()) && blocked && blocked->GetItemCount() < CBlackList::kPageNames)
        blocked->AppendItem(kListItemText, name.c_str(), 0);
}

void FriendActions::BlacklistRemove() {
    auto* blocked = FriendControl<CWndList>(proc_, kBlockedNames);
    const std::string name = FriendName32(SelectedName(blocked));
    if (name.empty()) return;
    CBlackList& names = social_.blackList;
    if (names.Remove(CBlackList::kBlocked, name.c_str())) {
        RefillNameList(blocked, names, CBlackList::kBlocked);
        SendBlacklistRemove(name.c_str());
    }
    // Must be read before the add: afterwards, a set that this name has just filled could not be
    // told from one that was full already.
    const bool wasFull = names.IsFull(CBlackList::kPartners);
    if (names.Add(CBlackList::kPartners, name.c_str())) ShowAddedPartner(name.c_str(), wasFull);
}

bool FriendActions::AddWhisperPartner(const char* name) {
    if (!social_.blackList.Add(CBlackList::kPartners, name)) return false;
    // Asked after the add, unlike in BlacklistRemove, so the name that takes the last free place
    // also leads to a refill.
    ShowAddedPartner(name, social_.blackList.IsFull(CBlackList::kPartners));
    return true;
}

void FriendActions::ShowAddedPartner(const char* name, bool refill) {
    auto* partners = FriendControl<CWndList>(proc_, kPartnerNames);
    if (!partners) return;
    if (refill) {
        RefillNameList(partners, social_.blackList, CBlackList::kPartners);
    } else if (partners->GetItemCount() < CBlackList::kPageNames) {
        partners->AppendItem(kListItemText, name, 0);
        // Only a first row is selected, so later arrivals leave the player's selection alone.
        if (partners->GetItemCount() == 1) partners->SetSel(0, true, true);
    }
}

// ---- the rows of "game" ----

namespace {

// The action is a template argument, so each instance is a plain function that LuaFn can wrap. The
// FriendActions object is a temporary holding two references; nothing is kept in it between calls.
template <void (FriendActions::*Action)()>
void FriendActionRow() {
    if (SocialRecords* social = CurrentStageSocial()) (FriendActions(*CurrentStageProc, *social).*Action)();
}
template <void (FriendActions::*Action)(uint32_t)>
void FriendWindowActionRow(LuaNum window) {
    if (SocialRecords* social = CurrentStageSocial()) (FriendActions(*CurrentStageProc, *social).*Action)(window.value);
}
void FriendInviteByNameRow(std::string_view name) {
    // A string_view need not end in a zero byte, while InviteByName expects a C string.
    const std::string text(name);
    if (SocialRecords* social = CurrentStageSocial()) FriendActions(*CurrentStageProc, *social).InviteByName(text.c_str());
}

}  // namespace

// Rows built on FriendWindowActionRow take the window handle from the script because they read an
// edit control of that window; those built on FriendActionRow take no argument.
void RegisterFriendActionRows() {
    RegisterRowFunction("friendinvite", LuaFn<&FriendWindowActionRow<&FriendActions::Invite>>);
    RegisterRowFunction("friendinvitebyname", LuaFn<&FriendInviteByNameRow>);
    RegisterRowFunction("friendaccept", LuaFn<&FriendActionRow<&FriendActions::Accept>>);
    RegisterRowFunction("friendcancel", LuaFn<&FriendActionRow<&FriendActions::Cancel>>);
    RegisterRowFunction("friendremoveok", LuaFn<&FriendActionRow<&FriendActions::Remove>>);
    RegisterRowFunction("fgroupnameok", LuaFn<&FriendWindowActionRow<&FriendActions::RenameGroup>>);
    RegisterRowFunction("fgroupchangeok", LuaFn<&FriendWindowActionRow<&FriendActions::MoveToGroup>>);
    RegisterRowFunction("fgroupremoveok", LuaFn<&FriendActionRow<&FriendActions::RemoveGroup>>);
    RegisterRowFunction("blacklistaddok", LuaFn<&FriendActionRow<&FriendActions::BlacklistAdd>>);
    RegisterRowFunction("blacklistremoveok", LuaFn<&FriendActionRow<&FriendActions::BlacklistRemove>>);
}
