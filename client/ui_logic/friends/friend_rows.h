// The "game" rows of the friend window that work on the window itself: the confirmation windows
// of its buttons (placed from the script's screen size, under the friend window), the own status,
// the friend-group view and the group pick list, the private-chat shortcut, the pages of the two
// name lists and the invitation lists of a conversation. The requests the confirmations send are
// the feature rows of the social library. Friends are read through UiSocialServices by the key in
// the tree's row record, the friend list's state through the stage's social record rows.
#pragma once
#include <string>

#include "client/ui/lua/lua_bind.h"

// Texts shown for a button that needs a selection the tree does not have.
inline constexpr int kNoFriendSelectedText = 326;
inline constexpr int kNoGroupSelectedText = 325;
inline constexpr int kGroupsNotShownText = 327;
inline constexpr int kGroupExistsText = 223;

// game.friendinviteex: the cursor picks the character to invite as a friend (cursor mode 8).
void FriendInviteByCursor();
// game.statuschange(status, window): the own status (below 0 or above 10 read as 10); a new one
// is kept, control 2332 of the window shows icon 2331 + status and control 2333 text 301 +
// status.
void ChangeOwnFriendStatus(LuaInt status, LuaNum window);
// game.friendwnd(window): the friend window's head made anew (friend_windows::UpdateFriendHead).
void UpdateFriendWindowHead(LuaNum window);
// game.getfriendoptionname(list, row): the name of the row's friend when it is on-line, else
// "NULL" (a group row, a friend gone from the list, an off-line friend, no such row).
std::string FriendOptionName(LuaNum list, LuaInt row);

// ---- the confirmation windows (window: the friend window; width, height: the screen) ----
// The selected friend of tree 2330: window 2372 with text 200 naming it; else text 326.
void ConfirmFriendRemove(LuaNum window, LuaInt width, LuaInt height);
// Window 2360 (the new group's name).
void ConfirmFriendGroupAdd(LuaNum window, LuaInt width, LuaInt height);
// With the grouped tree and a group heading selected: window 2376 with text 201 naming it, or
// window 2363 with the name in its edit 2353; text 325 without a group heading, 327 without the
// grouped tree.
void ConfirmFriendGroupRemove(LuaNum window, LuaInt width, LuaInt height);
void ConfirmFriendGroupRename(LuaNum window, LuaInt width, LuaInt height);
// With the grouped tree and a friend selected: window 2366, control 2368 showing the friend's
// group; text 326 without a friend, 327 without the grouped tree.
void ConfirmFriendGroupChange(LuaNum window, LuaInt width, LuaInt height);
// The selected name of list 2336 (onto the black list: window 2379, text 202) or of list 2337
// (off it: window 2381, text 203); nothing without a selection.
void ConfirmBlacklistAdd(LuaNum window, LuaInt width, LuaInt height);
void ConfirmBlacklistRemove(LuaNum window, LuaInt width, LuaInt height);

// ---- groups ----
// game.fgroupaddok(add window): the grouped tree shown first (icon 2383 on the friend window's
// button 2383); the name of edit 2353, cut to 32 bytes of whole characters, made a group with its
// empty heading at the end of tree 2330; a name in use shows text 223, an empty one adds nothing.
void AddFriendGroupFromWindow(LuaNum window);
// game.fgrouplist(window): window 2385 under it, its list 2386 with every group name.
void ShowFriendGroupList(LuaNum window);
// game.fgroupselect(index, window): control 2368 of the window shows the group of that index.
void SelectFriendGroup(LuaInt index, LuaNum window);
// game.fgroupmodel(window): the tree switched between the on-line/off-line and the grouped view,
// the window's button 2383 showing icon 2383 while grouped.
void ToggleFriendGroupView(LuaNum window);
// game.friendsay(window): the Lua function SetTell with the selected friend's name; text 326
// without one.
void TellSelectedFriend(LuaNum window);

// ---- the name lists' pages ----
// game.blacklistprevious1/next1 (list 2336, label 2338) and previous2/next2 (list 2337, label
// 2339): the page turned within pages 1 to 5, the label showing text 279 + page, the list
// refilled with row 0 selected; beyond the first or last page nothing changes.
void PreviousPartnerPage(LuaNum window);
void NextPartnerPage(LuaNum window);
void PreviousBlockedPage(LuaNum window);
void NextBlockedPage(LuaNum window);

// ---- a conversation's invitation ----
// game.messageinviteadd(window): the selected candidate of list 2938 (a row whose value names a
// friend) copied to list 2940 unless a row there has its value; game.messageinvitedel(window):
// the selected row of list 2940 deleted.
void AddInviteCandidate(LuaNum window);
void RemoveInviteCandidate(LuaNum window);
