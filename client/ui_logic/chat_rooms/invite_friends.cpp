// The invitation window of a conversation.
#include "client/ui_logic/chat_rooms/invite_friends.h"

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

constexpr int kInviteWindow = 2931, kInviteCandidateList = 2938, kInviteAllBox = 2942;
constexpr int kInviteHalfWidth = 135, kInviteHalfHeight = 143;
// The friend status that counts as off-line; any other value lets the friend be listed.
constexpr int kInviteOffline = 10;

// The friend's name when it is on-line and not in the conversation ("" otherwise).
std::string InvitableName(ISocialRecords& social, UiSocialServices& friends, uint32_t room, uint32_t key) {
    UiFriend found;
    // The lookup must come first, since it fills the record whose status is tested next.
    if (!friends.FindFriend(key, &found) || found.status == kInviteOffline || social.ChatTableHasMember(room, key))
        return "";
    // A friend without a name also gives "", which both loops below treat as "leave out".
    return found.name ? found.name : "";
}

void SetRowValue(ListItem* item, uint32_t key) {
    if (item) item->appValue = key;
}

}  // namespace

// Works in stages: once the window is made it stays open, even if its list or the friend service
// is missing and no rows can be filled in.
void OpenInviteFriendsWindow(LuaNum window) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* conversation = windows ? windows->GetWnd(window.value) : nullptr;
    if (!conversation) return;
    CWndBase* invite = windows->CreateWnd(kInviteWindow, conversation->handle, 0, nullptr);
    if (!invite) return;
    // The edges are inclusive, hence the + 1. A conversation from left 100 to right 499 is 400
    // wide, so the invitation starts at 100 + 200 - 135 = 165.
    invite->MoveTo(conversation->left + (conversation->right - conversation->left + 1) / 2 - kInviteHalfWidth,
                   conversation->top + (conversation->bottom - conversation->top + 1) / 2 - kInviteHalfHeight);
    if (CWndBase* box = windows->FindChild(invite->handle, kInviteAllBox)) box->SetCheckFlag(true);
    auto* list = dynamic_cast<CWndList*>(windows->FindChild(invite->handle, kInviteCandidateList));
    UiSocialServices* friends = GetUiService<UiSocialServices>();
    if (!list) return;
    list->Clear();
    list->SetMustOneCheck(true);
    if (!friends) return;
    ISocialRecords& social = CurrentStageProc->social();
    const uint32_t room = conversation->appdata;
    for (uint32_t key : social.GetUngroupedFriendKeys()) {
        const std::string name = InvitableName(social, *friends, room, key);
        // Inserting at 0 puts the new row at index 0, which is why the key is set there.
        if (!name.empty() && list->InsertItem(0, kListItemText, name.c_str(), 0)) SetRowValue(list->GetItem(0), key);
    }
    for (const std::string& group : social.GetFriendGroupNames()) {
        // A heading that cannot be added ends the filling; rows already in the list remain.
        if (!list->AppendItem(kListItemText, group.c_str(), 0)) return;
        // The heading was just appended, so it is the last item; the child rows are attached
        // through this index.
        const int heading = list->GetItemCount() - 1;
        for (uint32_t key : social.GetFriendGroupMembers(group.c_str())) {
            const std::string name = InvitableName(social, *friends, room, key);
            // The name is tested first, so a friend who is left out adds no child row.
            if (name.empty() || !list->AddChildItem(heading, kListItemText, name.c_str(), 0)) continue;
            // The new child is the last one under its heading, hence count - 1.
            SetRowValue(list->GetChildItem(heading, list->GetChildCount(heading) - 1), key);
        }
        list->ExpandItem(heading, true);
    }
}
