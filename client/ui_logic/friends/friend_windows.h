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
// Both name pages back to 1, then list 2336 (recent partners) and list 2337 (black list) of the
// window refilled with their first pages.
void RefreshNameLists(CStageProc& proc, CWndManagerEx& windows, uint32_t friendWnd);
}  // namespace friend_windows
