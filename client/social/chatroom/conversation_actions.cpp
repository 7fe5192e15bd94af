// The conversation requests of the windows.
#include "client/social/chatroom/conversation_actions.h"

#include <string>
#include <variant>

#include "client/data/strings/msg_format.h"
#include "client/social/stage/social_records.h"
#include "client/stage/net/chat_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/format_checked.h"

namespace {

// Turns clicks in the room, friend and private conversation windows into chat requests. A script
// calls a registered row, the row builds a short-lived action object over the current stage, and
// the action finds its window, reads a control or selected row and sends a request. Missing
// windows, controls, selections or text end an action quietly. The social records are only read
// here, for the room list and for checks made before sending, so no action changes membership by
// itself.
constexpr int kRoomNameEdit = 1222, kRefreshButton = 1209, kRoomList = 1213, kFriendTreeList = 2330;
constexpr int kRoomMembers = 1242, kRoomEdit = 1239, kConversationEdit = 2915, kInviteList = 2940;

// The script keeps the window's handle in a global number, with 0 meaning no window. The handle is
// resolved at every call and no window pointer is kept between actions.
CWndBase* GlobalWindow(CStageProc& proc, const char* global) {
    const uint32_t handle = GetLua().GetGlobalNumber(global);
    return proc.wndManager_ && handle ? proc.wndManager_->GetWnd(handle) : nullptr;
}
template <class T>
T* ChildControl(CStageProc& proc, const CWndBase* window, int id) {
    // A missing control and one of another type both give null, because dynamic_cast passes null
    // through and rejects the wrong class. Callers therefore need only one check.
    return window && proc.wndManager_ ? dynamic_cast<T*>(proc.wndManager_->FindChild(window->handle, id)) : nullptr;
}
// The row value of a list's selected row; false when none is selected.
bool SelectedRowValue(const CWndList* list, uint32_t* value) {
    // On false, value is left as it was, so callers use it only after a true result.
    const ListItem* item = list ? list->GetItem(list->GetSelIndex()) : nullptr;
    if (item && value) *value = item->appValue;
    return item != nullptr;
}
// Sends an edit control's text as a conversation line of the kind, then empties the edit.
void SayFromEdit(CStageProc& proc, uint32_t window, int editId, int kind) {
    CWndBase* wnd = proc.wndManager_ && window ? proc.wndManager_->GetWnd(window) : nullptr;
    auto* edit = ChildControl<CWndStatic>(proc, wnd, editId);
    // Absent or empty text sends nothing. A found edit also proves that wnd is not null, which the
    // read of its data word below relies on.
    if (!edit || !edit->GetText() || !*edit->GetText()) return;
    // The text must go out before the edit is emptied, since the request is given the edit's own
    // text.
    SendChannelChat(kind, edit->GetText(), wnd->appdata);
    edit->SetText("");
}

}  // namespace

void ConversationActions::OpenRoom() {
    auto* edit = ChildControl<CWndStatic>(proc_, GlobalWindow(proc_, "WND_FRIEND"), kRoomNameEdit);
    // An empty name opens no room. The last argument is the invited character's serial in
    // OpenWithFriend; a room has none, so it is 0.
    if (edit && edit->GetText() && *edit->GetText()) SendChatRoomOpen(kChatRoomKind, edit->GetText(), 0);
}

void ConversationActions::RefreshRooms() {
    CWndBase* friendWnd = GlobalWindow(proc_, "WND_FRIEND");
    CWndBase* button = ChildControl<CWndBase>(proc_, friendWnd, kRefreshButton);
    if (!button) return;
    // With no timer running the button is enabled again, so this call falls through to the request
    // below and the waiting time starts anew.
    if (!proc_.IsTimerActive(proc_.roomRefreshTimer)) {
        button->Enable(true);
        proc_.StartRoomRefreshTimer();
    }
    // The button's disabled state doubles as the mark that the list was already requested. The
    // first call sends and disables it; a call while it is still disabled skips this block and
    // refills the list.
    if (button->state != kWndStateDisable) {
        SendChatRoomList();
        button->Enable(false);
        return;
    }
    auto* list = ChildControl<CWndList>(proc_, friendWnd, kRoomList);
    if (!list) return;
    list->Clear();
    for (const ChatRoomEntry& room : social_.roomDirectory.GetRooms()) {
        // After a failed add the last row is still the previous room's, so going on would
        // overwrite that room's id and cells.
        if (!list->AddItem(kListItemText, room.name.c_str(), 0)) break;
        const int row = list->GetItemCount() - 1;
        list->GetItem(row)->appValue = room.id;
        // The further cells are numbered from 0 after the row's first.
        list->SetSubItem(row, 0, kListItemText, room.master.c_str(), 0);
        // A room with 3 of 20 members shows as "03/20".
        list->SetSubItem(row, 1, kListItemText, FormatCheckedString("%02d/%d", room.memberCount, room.capacity).c_str(), 0);
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void ConversationActions::JoinRoom() {
    uint32_t room = 0;
    if (!proc_.OwnCharacter() ||
        !SelectedRowValue(ChildControl<CWndList>(proc_, GlobalWindow(proc_, "WND_FRIEND"), kRoomList), &room))
        return;
    if (social_.roomDirectory.IsOpen(room))
        SendChatRoomMemberAdd(proc_.Character().Own().id, room);
    else
        UiWindowLogic().AddSystemMessage(MsgStringF(kRoomFullText).c_str(), kSystemLineKind);
}

void ConversationActions::LeaveRoom() {
    CWndBase* room = GlobalWindow(proc_, "WND_CHATROOM");
    // Leaving is the same request as kicking, with the own character's id as the member to remove.
    if (proc_.OwnCharacter() && room) SendChatRoomMemberRemove(proc_.Character().Own().id, room->appdata);
}

void ConversationActions::KickMember() {
    CWndBase* room = GlobalWindow(proc_, "WND_CHATROOM");
    uint32_t member = 0;
    // A null room gives a null list and so no selected row, which is why room can be dereferenced
    // in the call without a check of its own.
    if (SelectedRowValue(ChildControl<CWndList>(proc_, room, kRoomMembers), &member))
        SendChatRoomMemberRemove(member, room->appdata);
}

void ConversationActions::HandOverRoom() {
    CWndBase* room = GlobalWindow(proc_, "WND_CHATROOM");
    uint32_t member = 0;
    // The room id comes first here and the new master second, the reverse of the member requests.
    if (SelectedRowValue(ChildControl<CWndList>(proc_, room, kRoomMembers), &member))
        SendChatRoomHandOver(room->appdata, member);
}

void ConversationActions::SayInRoom(uint32_t window) { SayFromEdit(proc_, window, kRoomEdit, kChatRoomKind); }

void ConversationActions::OpenWithFriend() {
    // The limit on open conversations is tested first, before any window is looked up.
    if (social_.chatRooms.size() >= CChatRoomTable::kMaxConversations) return;
    auto* tree = ChildControl<CWndItemTree>(proc_, GlobalWindow(proc_, "WND_FRIEND"), kFriendTreeList);
    const ListItem* item = tree ? tree->GetItem(tree->GetSelIndex()) : nullptr;
    const auto* row = item ? static_cast<const FriendTreeRow*>(item->data) : nullptr;
    // A tree row's data is a variant, and only the friend alternative carries a serial. For a row
    // of another kind get_if gives null and nothing is opened.
    const auto* member = row ? std::get_if<FriendMemberRow>(row) : nullptr;
    if (!member) return;
    const FriendRecord* record = social_.friends.FindFriend(member->serial);
    // A friend missing from the records is treated like one who is off-line. The last test
    // prevents a second private conversation with the same friend.
    if (!record || record->Status == kFriendOffline || !social_.chatRooms.HasNoPrivateRoomWith(member->serial)) return;
    SendChatRoomOpen(kPrivateConversationKind, "", member->serial);
}

void ConversationActions::InviteFriends(uint32_t window) {
    CWndBase* invite = proc_.wndManager_ && window ? proc_.wndManager_->GetWnd(window) : nullptr;
    // The invitation window is a child of the conversation window, whose data word names the
    // conversation to invite into.
    CWndBase* conversation = invite ? proc_.wndManager_->GetWnd(invite->parentHandle) : nullptr;
    auto* list = ChildControl<CWndList>(proc_, invite, kInviteList);
    if (!conversation || !list || list->GetItemCount() == 0) return;
    const uint32_t id = conversation->appdata;
    const size_t current = social_.chatRooms.GetMemberCount(id);
    // All or nothing: with a limit of twelve, ten members and three rows make 13 and nobody is
    // invited, while two rows make 12 and both requests go out.
    if (current + size_t(list->GetItemCount()) > CChatRoomTable::kMaxMembers) return;
    for (int row = 0; row < list->GetItemCount(); ++row) SendChatRoomMemberAdd(list->GetItem(row)->appValue, id);
}

void ConversationActions::CloseConversation(uint32_t window) {
    CWndBase* wnd = proc_.wndManager_ && window ? proc_.wndManager_->GetWnd(window) : nullptr;
    // Only the own character's removal is requested; the window itself is not closed here.
    if (proc_.OwnCharacter() && wnd) SendChatRoomMemberRemove(proc_.Character().Own().id, wnd->appdata);
}

void ConversationActions::SayInConversation(uint32_t window) {
    SayFromEdit(proc_, window, kConversationEdit, kPrivateConversationKind);
}

// ---- the rows of "game" ----

namespace {

// Taking the action as a template argument makes a separate plain function for each one, which is
// the form LuaFn wraps. The optional script argument is ignored.
template <void (ConversationActions::*Action)()>
void ConversationRow(LuaOpt<LuaNum>) {
    // Without social records the call does nothing. CurrentStageProc is dereferenced on the
    // strength of that one check, so existing records must imply a current stage.
    if (SocialRecords* social = CurrentStageSocial()) (ConversationActions(*CurrentStageProc, *social).*Action)();
}
template <void (ConversationActions::*Action)(uint32_t)>
void ConversationWindowRow(LuaNum window) {
    if (SocialRecords* social = CurrentStageSocial())
        (ConversationActions(*CurrentStageProc, *social).*Action)(window.value);
}

}  // namespace

// Rows built on ConversationWindowRow need the script to pass a window handle; the others find
// their window through a script global. An action's signature decides which of the two templates
// it fits.
void RegisterConversationActionRows() {
    RegisterRowFunction("chatroomadd", LuaFn<&ConversationRow<&ConversationActions::OpenRoom>>);
    RegisterRowFunction("chatroomrefresh", LuaFn<&ConversationRow<&ConversationActions::RefreshRooms>>);
    RegisterRowFunction("chatroomjoin", LuaFn<&ConversationRow<&ConversationActions::JoinRoom>>);
    RegisterRowFunction("chatroomleave", LuaFn<&ConversationRow<&ConversationActions::LeaveRoom>>);
    RegisterRowFunction("chatroomkick", LuaFn<&ConversationRow<&ConversationActions::KickMember>>);
    RegisterRowFunction("chatroommaster", LuaFn<&ConversationRow<&ConversationActions::HandOverRoom>>);
    RegisterRowFunction("chatroomsend", LuaFn<&ConversationWindowRow<&ConversationActions::SayInRoom>>);
    RegisterRowFunction("friendmessage", LuaFn<&ConversationRow<&ConversationActions::OpenWithFriend>>);
    RegisterRowFunction("messageinviteok", LuaFn<&ConversationWindowRow<&ConversationActions::InviteFriends>>);
    RegisterRowFunction("messageclose", LuaFn<&ConversationWindowRow<&ConversationActions::CloseConversation>>);
    RegisterRowFunction("messagesend", LuaFn<&ConversationWindowRow<&ConversationActions::SayInConversation>>);
}
