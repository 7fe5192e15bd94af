// The friend window's tree list and name lists filled from the stage proc's friend records
// (read through the social record rows; the window logic never holds the records).
#pragma once
#include <cstdint>

class CStageProc;
class CWndItemTree;
class CWndManagerEx;

namespace friend_windows {
// Tree list 2330 of the window in the Lua global WND_FRIEND, made anew: with grouped false the
// on-line header (text 226) and the off-line header (text 227), each with its friends in serial
// order; with grouped true the friends without a group as top-level rows, then every group (an
// emptied one too) with its members. Headers and groups are expanded (an empty one too). Nothing without the window
// or the tree.
void BuildFriendTree(CStageProc& proc, CWndManagerEx& windows, bool grouped);
// An empty group heading appended to a friend tree as the grouped tree makes them (no text of its
// own, expanded, the group's name in its row record).
void AppendGroupHeading(CWndItemTree& tree, const char* name);
// The own status (read as 10 outside 0 to 10) on the friend window: icon 2331 + status on control
// 2332, text 301 + status in control 2333.
void ShowOwnStatus(CWndManagerEx& windows, uint32_t friendWnd, int status);
// The window's group button 2383 with icon 2383 in the grouped view, without an icon otherwise.
void ShowGroupView(CWndManagerEx& windows, uint32_t friendWnd, bool grouped);
// The friend window's head made anew from the friend list: the own status, the group button, the
// tree in the list's view and both name lists from their first pages. Nothing without the window.
void UpdateFriendHead(CStageProc& proc, CWndManagerEx& windows, uint32_t friendWnd);
// Both name pages back to 1, then list 2336 (recent partners) and list 2337 (black list) of the
// window refilled with their first pages.
void RefreshNameLists(CStageProc& proc, CWndManagerEx& windows, uint32_t friendWnd);
}  // namespace friend_windows
