// The friend window's own rows: confirmations, status, group view, name pages, invitations.
#include "client/ui_logic/friends/friend_rows.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/friends/friend_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/util/client_utils.h"

namespace {

// Carries out the friend window's script calls: it reads the selected row or name, opens a small
// confirmation window over it, or changes the stage's social records and redraws what shows them.
// Tree rows carry typed records, and a friend row is looked up again by its serial before use. The
// handlers share the current stage, its window manager and its social records, and stop quietly
// when a needed window or control is missing. Where a selection is required, several of them write
// a system line instead.
constexpr int kFrTree = 2330;
constexpr int kFrNameEdit = 2353, kFrGroupField = 2368, kFrConfirmText = 2373;
constexpr int kFrGroupListWnd = 2385, kFrGroupList = 2386;
constexpr int kFrInviteCandidates = 2938, kFrInvitees = 2940;
constexpr int kFrFriendCursorMode = 8;
// The highest status value and also the fallback for values out of range.
constexpr int kFrOfflineStatus = 10;
constexpr int kFrNameBytes = 32;

// Half sizes are stored because the window is centred by subtracting them from the middle of the
// screen.
struct FrConfirm {
    int window;
    int halfWidth, halfHeight;
    int text;  // the text naming what is confirmed in control 2373 (0: none)
};
constexpr FrConfirm kFrRemoveFriend{2372, 79, 52, 200}, kFrAddGroup{2360, 79, 46, 0},
    kFrRemoveGroup{2376, 79, 52, 201}, kFrRenameGroup{2363, 79, 46, 0}, kFrChangeGroup{2366, 79, 46, 0},
    kFrBlock{2379, 75, 32, 202}, kFrUnblock{2381, 75, 32, 203};

// The set number picks the name list in the social records, 0 for partners and 1 for blocked
// names; the other two are the controls that show its page.
struct FrNamePages {
    int set, list, label;
};
constexpr FrNamePages kFrPartnerPages{0, 2336, 2338}, kFrBlockedPages{1, 2337, 2339};
constexpr int kFrFirstPageText = 279;  // text of page 1 is 280

// A non-null result also proves that CurrentStageProc is set; several functions below use the
// stage after checking only this.
CWndManagerEx* FrWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// Gives null for a zero handle, an unknown id or a control of another type, so one null check
// covers all of them.
template <class T>
T* FrControl(uint32_t window, int id) {
    CWndManagerEx* windows = FrWindows();
    return windows && window ? dynamic_cast<T*>(windows->FindChild(window, id)) : nullptr;
}

void FrLine(int textId, const char* name = nullptr) {
    // The formatted string is a temporary that lives until the end of this statement, so its
    // pointer must not be kept any longer.
    CStageProc::AddSystemMessage(name ? MsgStringF(textId, name).c_str() : MsgStringF(textId).c_str(), kSystemLineKind);
}

std::string FrName32(const char* text) {
    // The extra zeroed byte keeps a terminator behind a name that fills all 32 bytes.
    char out[kFrNameBytes + 1] = {};
    StrCopyN(out, text ? text : "", kFrNameBytes);
    return out;
}

const FriendTreeRow* FrRowRecord(const ListItem* item) {
    // The cast is unchecked: the item must come from a list whose rows carry FriendTreeRow data,
    // or none at all.
    return item ? static_cast<const FriendTreeRow*>(item->data) : nullptr;
}

// The friend of a friend row that is still in the friend list.
std::optional<UiFriend> FrFriendOf(const ListItem* item) {
    const FriendTreeRow* row = FrRowRecord(item);
    const auto* member = row ? std::get_if<FriendMemberRow>(row) : nullptr;
    UiSocialServices* friends = GetUiService<UiSocialServices>();
    UiFriend found;
    // The row holds only a serial, so a friend removed since the tree was built is not found and
    // gives an empty result.
    if (!member || !friends || !friends->FindFriend(member->serial, &found)) return std::nullopt;
    return found;
}

// The selected row of the window's tree 2330 (null without one).
const ListItem* FrSelectedTreeRow(uint32_t window) {
    auto* tree = FrControl<CWndList>(window, kFrTree);
    return tree ? tree->GetItem(tree->GetSelIndex()) : nullptr;
}

// The name of the selected ordinary group heading (a top-level row).
std::optional<std::string> FrSelectedGroup(uint32_t window) {
    auto* tree = FrControl<CWndList>(window, kFrTree);
    const int row = tree ? tree->GetSelIndex() : -1;
    // Rows below a heading are friends, not groups, so they count as no group selected.
    if (!tree || row < 0 || tree->IsChildItem(row)) return std::nullopt;
    const FriendTreeRow* data = FrRowRecord(tree->GetItem(row));
    const auto* group = data ? std::get_if<FriendGroupRow>(data) : nullptr;
    // Headings of any other kind are refused, so they can be neither removed nor renamed.
    if (!group || group->kind != FriendGroupKind::Group) return std::nullopt;
    return group->name;
}

// The confirmation window under the friend window, centred on the screen by its half size.
CWndBase* FrOpenConfirm(const FrConfirm& confirm, uint32_t window, int width, int height) {
    CWndManagerEx* windows = FrWindows();
    // The parent must still exist before a child window is created under it.
    if (!windows || !windows->GetWnd(window)) return nullptr;
    CWndBase* wnd = windows->CreateWnd(confirm.window, window, 0, nullptr);
    // On an 800 by 600 screen the remove-friend window goes to (400 - 79, 300 - 52) = (321, 248).
    if (wnd) wnd->MoveTo(width / 2 - confirm.halfWidth, height / 2 - confirm.halfHeight);
    return wnd;
}

void FrSetText(CWndBase* control, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(control)) field->SetText(text.c_str());
}

void FrConfirmNaming(const FrConfirm& confirm, uint32_t window, int width, int height, const std::string& name) {
    CWndBase* wnd = FrOpenConfirm(confirm, window, width, height);
    // An open window proves that the manager exists, so it is used here without another check.
    if (wnd && confirm.text) FrSetText(FrWindows()->FindChild(wnd->handle, kFrConfirmText), MsgStringF(confirm.text, name));
}

void FrTurnPage(const FrNamePages& pages, uint32_t window, int delta) {
    if (!CurrentStageProc) return;
    ISocialRecords& social = CurrentStageProc->social();
    // When the page does not turn, the label and the list stay as they are.
    if (!social.TurnNameListPage(pages.set, delta)) return;
    // Page 3 shows text 279 + 3 = 282; a missing text leaves the label empty.
    const char* label = GetMsgString(kFrFirstPageText + social.NameListPageNumber(pages.set));
    FrSetText(FrControl<CWndBase>(window, pages.label), label ? label : "");
    auto* list = FrControl<CWndList>(window, pages.list);
    if (!list) return;
    list->Clear();
    for (const std::string& name : social.GetNameListPage(pages.set)) list->AppendItem(kListItemText, name.c_str(), 0);
    // Selecting the first name gives the block and unblock confirmations a row to read straight
    // after a page turn.
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void FrConfirmSelectedName(const FrNamePages& pages, const FrConfirm& confirm, uint32_t window, int width,
                           int height) {
    auto* list = FrControl<CWndList>(window, pages.list);
    const char* name = list ? list->GetItemText(list->GetSelIndex()) : nullptr;
    // Without a selected name nothing opens and no system line appears, unlike the friend and
    // group confirmations.
    if (name && *name) FrConfirmNaming(confirm, window, width, height, name);
}

}  // namespace

void FriendInviteByCursor() {
    if (CurrentStageProc) CurrentStageProc->cursorMode = kFrFriendCursorMode;
}

void ChangeOwnFriendStatus(LuaInt status, LuaNum window) {
    if (!CurrentStageProc) return;
    // Both -1 and 11 become 10, while 0 to 10 pass unchanged.
    const int value = status.value < 0 || status.value > kFrOfflineStatus ? kFrOfflineStatus : status.value;
    ISocialRecords& social = CurrentStageProc->social();
    // An unchanged status touches neither the record nor the window.
    if (value == social.FriendOwnStatus()) return;
    social.SetFriendOwnStatus(value);
    if (CWndManagerEx* windows = FrWindows()) friend_windows::ShowOwnStatus(*windows, window.value, value);
}

void UpdateFriendWindowHead(LuaNum window) {
    if (CWndManagerEx* windows = FrWindows()) friend_windows::UpdateFriendHead(*CurrentStageProc, *windows, window.value);
}

// The stage's refresh of the friend window's head (the own character's arrival): the window
// named by WND_FRIEND.
void StageWindowUi::UpdateFriendWndHead() {
    CWndManagerEx* windows = FrWindows();
    CLua& lua = GetLua();
    // The global is read only once it holds a number, so the call does nothing before a script has
    // set it.
    if (!windows || !lua.IsGlobalOfType("WND_FRIEND", LUA_TNUMBER)) return;
    friend_windows::UpdateFriendHead(*CurrentStageProc, *windows, lua.GetGlobalNumber("WND_FRIEND"));
}

std::string FriendOptionName(LuaNum list, LuaInt row) {
    CWndManagerEx* windows = FrWindows();
    // The handle here is the list's own, not that of a window containing it.
    auto* control = windows ? dynamic_cast<CWndList*>(windows->GetWnd(list.value)) : nullptr;
    const std::optional<UiFriend> found = control ? FrFriendOf(control->GetItem(row.value)) : std::nullopt;
    // Scripts get the text "NULL", not nil, for a row that is no friend, for an offline friend and
    // for one without a name.
    if (!found || found->status == kFrOfflineStatus) return "NULL";
    return found->name ? found->name : "NULL";
}

void ConfirmFriendRemove(LuaNum window, LuaInt width, LuaInt height) {
    const std::optional<UiFriend> found = FrFriendOf(FrSelectedTreeRow(window.value));
    if (!found) {
        // The lookup also comes back empty without a stage, and then there is nowhere to write the
        // line.
        if (CurrentStageProc) FrLine(kNoFriendSelectedText);
        return;
    }
    FrConfirmNaming(kFrRemoveFriend, window.value, width.value, height.value, found->name ? found->name : "");
}

void ConfirmFriendGroupAdd(LuaNum window, LuaInt width, LuaInt height) {
    FrOpenConfirm(kFrAddGroup, window.value, width.value, height.value);
}

void ConfirmFriendGroupRemove(LuaNum window, LuaInt width, LuaInt height) {
    if (!CurrentStageProc) return;
    // The view is checked before the selection, so the player is told that groups are not shown
    // rather than that none is selected.
    if (!CurrentStageProc->social().FriendGroupedView()) return FrLine(kGroupsNotShownText);
    const std::optional<std::string> group = FrSelectedGroup(window.value);
    if (!group) return FrLine(kNoGroupSelectedText);
    FrConfirmNaming(kFrRemoveGroup, window.value, width.value, height.value, *group);
}

void ConfirmFriendGroupRename(LuaNum window, LuaInt width, LuaInt height) {
    if (!CurrentStageProc) return;
    if (!CurrentStageProc->social().FriendGroupedView()) return FrLine(kGroupsNotShownText);
    const std::optional<std::string> group = FrSelectedGroup(window.value);
    if (!group) return FrLine(kNoGroupSelectedText);
    // The edit field starts with the present name, so the player changes it rather than typing it
    // anew.
    if (CWndBase* wnd = FrOpenConfirm(kFrRenameGroup, window.value, width.value, height.value))
        FrSetText(FrWindows()->FindChild(wnd->handle, kFrNameEdit), *group);
}

void ConfirmFriendGroupChange(LuaNum window, LuaInt width, LuaInt height) {
    if (!CurrentStageProc) return;
    if (!CurrentStageProc->social().FriendGroupedView()) return FrLine(kGroupsNotShownText);
    const std::optional<UiFriend> found = FrFriendOf(FrSelectedTreeRow(window.value));
    if (!found) return FrLine(kNoFriendSelectedText);
    if (FrOpenConfirm(kFrChangeGroup, window.value, width.value, height.value))
        FrSetText(FrControl<CWndBase>(window.value, kFrGroupField), found->groupName ? found->groupName : "");
}

void ConfirmBlacklistAdd(LuaNum window, LuaInt width, LuaInt height) {
    FrConfirmSelectedName(kFrPartnerPages, kFrBlock, window.value, width.value, height.value);
}

void ConfirmBlacklistRemove(LuaNum window, LuaInt width, LuaInt height) {
    FrConfirmSelectedName(kFrBlockedPages, kFrUnblock, window.value, width.value, height.value);
}

void AddFriendGroupFromWindow(LuaNum window) {
    CWndManagerEx* windows = FrWindows();
    CWndBase* addWnd = windows ? windows->GetWnd(window.value) : nullptr;
    if (!addWnd) return;
    // The handle passed in is the add window's; the tree belongs to its parent, the friend window.
    const uint32_t friendWnd = addWnd->parentHandle;
    ISocialRecords& social = CurrentStageProc->social();
    // The view switches to groups before the name is read, so even an empty name leaves the friend
    // window in the grouped view.
    if (!social.FriendGroupedView()) {
        friend_windows::ShowGroupView(*windows, friendWnd, true);
        social.SetFriendGroupedView(true);
        friend_windows::BuildFriendTree(*CurrentStageProc, *windows, true);
    }
    auto* edit = FrControl<CWndStatic>(window.value, kFrNameEdit);
    const std::string name = FrName32(edit ? edit->GetText() : "");
    if (name.empty()) return;
    // The check uses the name already cut to 32 bytes, the same form that is stored, so two long
    // names that differ only after byte 32 count as one group.
    if (social.HasFriendGroup(name.c_str())) return FrLine(kGroupExistsText, name.c_str());
    social.AddFriendGroup(name.c_str());
    // The grouped tree is already standing, so one heading is appended instead of building it
    // again.
    if (auto* tree = FrControl<CWndItemTree>(friendWnd, kFrTree)) friend_windows::AppendGroupHeading(*tree, name.c_str());
}

void ShowFriendGroupList(LuaNum window) {
    CWndManagerEx* windows = FrWindows();
    if (!windows || !windows->GetWnd(window.value)) return;
    CWndBase* wnd = windows->CreateWnd(kFrGroupListWnd, window.value, 0, nullptr);
    auto* list = wnd ? dynamic_cast<CWndList*>(windows->FindChild(wnd->handle, kFrGroupList)) : nullptr;
    if (!list) return;
    // The rows follow the order of GetFriendGroupNames, which SelectFriendGroup relies on when it
    // turns a row index back into a name.
    for (const std::string& name : CurrentStageProc->social().GetFriendGroupNames())
        list->AppendItem(kListItemText, name.c_str(), 0);
}

void SelectFriendGroup(LuaInt index, LuaNum window) {
    if (!CurrentStageProc || index.value < 0) return;
    const std::vector<std::string> names = CurrentStageProc->social().GetFriendGroupNames();
    // The names are fetched anew, so an index from a list opened earlier may now lie past the end.
    if (size_t(index.value) >= names.size()) return;
    FrSetText(FrControl<CWndBase>(window.value, kFrGroupField), names[size_t(index.value)]);
}

void ToggleFriendGroupView(LuaNum window) {
    CWndManagerEx* windows = FrWindows();
    if (!windows) return;
    ISocialRecords& social = CurrentStageProc->social();
    const bool grouped = !social.FriendGroupedView();
    // The record, the window's controls and the tree all take the same new value; changing only
    // one would leave the window at odds with the stored view.
    social.SetFriendGroupedView(grouped);
    friend_windows::ShowGroupView(*windows, window.value, grouped);
    friend_windows::BuildFriendTree(*CurrentStageProc, *windows, grouped);
}

void TellSelectedFriend(LuaNum window) {
    const std::optional<UiFriend> found = FrFriendOf(FrSelectedTreeRow(window.value));
    if (!found) {
        if (CurrentStageProc) FrLine(kNoFriendSelectedText);
        return;
    }
    // A friend without a name passes an empty string, so the script never receives a null pointer.
    GetLua().CallGlobal("SetTell", static_cast<const char*>(found->name ? found->name : ""));
}

void PreviousPartnerPage(LuaNum window) { FrTurnPage(kFrPartnerPages, window.value, -1); }
void NextPartnerPage(LuaNum window) { FrTurnPage(kFrPartnerPages, window.value, 1); }
void PreviousBlockedPage(LuaNum window) { FrTurnPage(kFrBlockedPages, window.value, -1); }
void NextBlockedPage(LuaNum window) { FrTurnPage(kFrBlockedPages, window.value, 1); }

void AddInviteCandidate(LuaNum window) {
    auto* candidates = FrControl<CWndList>(window.value, kFrInviteCandidates);
    auto* invitees = FrControl<CWndList>(window.value, kFrInvitees);
    const ListItem* picked = candidates ? candidates->GetItem(candidates->GetSelIndex()) : nullptr;
    // A value of 0 marks a row that cannot be invited.
    if (!picked || !invitees || !picked->appValue) return;
    for (int row = 0; row < invitees->GetItemCount(); ++row)
        if (invitees->GetItem(row)->appValue == picked->appValue) return;
    const std::string text = picked->text;
    const uint32_t value = picked->appValue;
    // The append call takes only the text, so the value is set afterwards on the new last row;
    // without it the duplicate check above could not recognise the row. A failed append sets
    // nothing.
    if (invitees->AppendItem(kListItemText, text.c_str(), 0)) invitees->GetItem(invitees->GetItemCount() - 1)->appValue = value;
}

void RemoveInviteCandidate(LuaNum window) {
    // Only the invitee row goes; the candidate list is untouched, so the same candidate can be
    // added again.
    if (auto* invitees = FrControl<CWndList>(window.value, kFrInvitees)) invitees->DeleteItem(invitees->GetSelIndex());
}
