// The friend window's tree and name lists.
#include "client/ui_logic/friends/friend_windows.h"

#include <memory>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

// Fills the friend window from the stage's social records: a tree of friends and two flat name
// lists. UpdateFriendHead is the full refresh: it reads the own status and the view mode, hands
// them to the functions that set the status controls, the group button and the tree, then refills
// the name lists. Tree rows are appended without a text of their own; what a row stands for lies
// in the FriendTreeRow attached to it, either a group heading or a member's serial. No state is
// kept here between calls, so a refill clears its control and reads the records again.
constexpr int kFriendTree = 2330, kPartnerList = 2336, kBlackList = 2337;
constexpr int kOnlineHeaderText = 226, kOfflineHeaderText = 227;
constexpr int kOwnStatusIcon = 2332, kOwnStatusText = 2333, kFirstOwnStatusIcon = 2331, kFirstOwnStatusText = 301;
constexpr int kGroupViewButton = 2383, kGroupViewIcon = 2383, kOfflineOwnStatus = 10;

// An id without a text gives an empty string; building a std::string from a null pointer would be
// undefined.
std::string Text(int id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}

// Row data is owned by the tree from the moment it is set (CWndItemTree frees it).
void SetRowData(CWndItemTree& tree, int row, FriendTreeRow value) {
    auto data = std::make_unique<FriendTreeRow>(std::move(value));
    // The pointer is released only after the tree has taken the record; when SetItemData fails,
    // the unique_ptr still frees it.
    if (tree.SetItemData(row, data.get())) data.release();
}

void AddGroup(CWndItemTree& tree, FriendGroupRow group, const std::vector<uint32_t>& members) {
    if (!tree.AppendItem(0, ListValue(), 0)) return;
    // The heading just appended is the last row, so its index is the count less 1.
    const int row = tree.GetItemCount() - 1;
    SetRowData(tree, row, std::move(group));
    for (uint32_t serial : members) {
        // A failed append ends the member loop, but the heading and the members added so far stay
        // and are still expanded below.
        if (!tree.AddChildItem(row, 0, ListValue(), 0)) break;
        auto data = std::make_unique<FriendTreeRow>(FriendMemberRow{serial});
        if (tree.SetChildItemData(row, tree.GetChildCount(row) - 1, data.get())) data.release();
    }
    // Expanded even while empty, so that a friend the messages move under it shows as a row.
    if (members.empty()) tree.GetItem(row)->flags |= kListItemExpanded;
    else tree.ExpandItemByRecord(tree.GetItem(row), true);
}

}  // namespace

namespace friend_windows {

void BuildFriendTree(CStageProc& proc, CWndManagerEx& windows, bool grouped) {
    // The tree is found through the Lua global rather than a parameter, so UpdateFriendHead
    // refreshes the tree of WND_FRIEND whichever handle it was given.
    const uint32_t handle = GetLua().GetGlobalNumber("WND_FRIEND");
    if (!handle || !windows.GetWnd(handle)) return;
    auto* tree = dynamic_cast<CWndItemTree*>(windows.FindChild(handle, kFriendTree));
    if (!tree) return;
    tree->Clear();
    ISocialRecords& social = proc.social();
    if (!grouped) {
        AddGroup(*tree, {Text(kOnlineHeaderText), FriendGroupKind::Online}, social.GetOnlineFriendKeys());
        AddGroup(*tree, {Text(kOfflineHeaderText), FriendGroupKind::Offline}, social.GetOfflineFriendKeys());
        return;
    }
    // A member record on a top-level row marks a friend without a group. A failed append here ends
    // the whole build, the groups included.
    for (uint32_t serial : social.GetUngroupedFriendKeys()) {
        if (!tree->AppendItem(0, ListValue(), 0)) return;
        SetRowData(*tree, tree->GetItemCount() - 1, FriendMemberRow{serial});
    }
    for (const std::string& name : social.GetFriendGroupNames())
        AddGroup(*tree, {name, FriendGroupKind::Group}, social.GetFriendGroupMembers(name.c_str()));
}

void AppendGroupHeading(CWndItemTree& tree, const char* name) {
    AddGroup(tree, {name ? name : "", FriendGroupKind::Group}, {});
}

void ShowOwnStatus(CWndManagerEx& windows, uint32_t friendWnd, int status) {
    if (!friendWnd) return;
    // Clamped before both sums: status 3 gives icon 2334 and text 304, while -1 or 11 becomes 10
    // and gives icon 2341 and text 311.
    if (status < 0 || status > kOfflineOwnStatus) status = kOfflineOwnStatus;
    if (CWndBase* icon = windows.FindChild(friendWnd, kOwnStatusIcon)) icon->SetIcon(kFirstOwnStatusIcon + status, nullptr);
    if (auto* text = dynamic_cast<CWndStatic*>(windows.FindChild(friendWnd, kOwnStatusText)))
        text->SetText(Text(kFirstOwnStatusText + status).c_str());
}

void ShowGroupView(CWndManagerEx& windows, uint32_t friendWnd, bool grouped) {
    if (CWndBase* button = friendWnd ? windows.FindChild(friendWnd, kGroupViewButton) : nullptr)
        button->SetIcon(grouped ? kGroupViewIcon : 0, nullptr);
}

void UpdateFriendHead(CStageProc& proc, CWndManagerEx& windows, uint32_t friendWnd) {
    if (!friendWnd || !windows.GetWnd(friendWnd)) return;
    ISocialRecords& social = proc.social();
    ShowOwnStatus(windows, friendWnd, social.FriendOwnStatus());
    // Read once, so that the button and the tree show the same view.
    const bool grouped = social.FriendGroupedView();
    ShowGroupView(windows, friendWnd, grouped);
    BuildFriendTree(proc, windows, grouped);
    RefreshNameLists(proc, windows, friendWnd);
}

void RefreshNameLists(CStageProc& proc, CWndManagerEx& windows, uint32_t friendWnd) {
    ISocialRecords& social = proc.social();
    // Done before the window test, so the pages go back to the start even while the friend window
    // is closed.
    social.ResetNameListPages();
    if (!friendWnd || !windows.GetWnd(friendWnd)) return;
    const std::pair<int, int> lists[] = {{kPartnerList, 0}, {kBlackList, 1}};
    for (const auto& [defId, set] : lists) {
        auto* list = dynamic_cast<CWndList*>(windows.FindChild(friendWnd, defId));
        if (!list) continue;
        list->Clear();
        for (const std::string& name : social.GetNameListPage(set)) list->AppendItem(kListItemText, name.c_str(), 0);
    }
}

}  // namespace friend_windows
