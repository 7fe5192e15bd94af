// The server's friend and black-list messages (the list, on-line and off-line, requests and
// their results, additions, notices, statuses, removals, profiles and the black list) decoded
// whole and applied to the stage proc's friend list and black list, with the friend window's
// tree kept in step while the window is open, and the two small requests they answer with.
#pragma once
#include <cstdint>

class CStageProc;
class CWndList;
class SocialRecords;

// Registers the handlers of the friend messages with the stage's message table (before a proc
// is made; RegisterSocialStageRecords calls it).
void RegisterFriendMessageHandlers();

// Request 26: a friend's on-line message answered with the friend's serial and the own status.
bool SendFriendStatusAnswer(uint32_t serial, int32_t ownStatus);
// Request 28: a friend request refused at once (the player takes no friend requests).
bool SendFriendRefuse();

// The friend window's tree rows of one friend, where the messages put them.
namespace friend_tree {
// Deletes the friend's row: a row of its own (top level or an expanded child) with its children,
// or a collapsed child held by a group row. False when the tree has none.
bool RemoveFriendRow(CWndList& tree, uint32_t serial);
// On-line: the first child of the on-line header (row 0), or in the grouped tree a new top-level
// row 0 (no group) or the first child of the group's row (none without that row).
bool PlaceOnline(CWndList& tree, uint32_t serial, bool groupedView, const char* groupName);
// Off-line: the first child of the off-line header (the first group row after row 0), or in the
// grouped tree the last child of the group's row, or a top-level row just before the first group
// row (at the end without one).
bool PlaceOffline(CWndList& tree, uint32_t serial, bool groupedView, const char* groupName);
// Added: a new top-level row 0 in the grouped tree, the first child of row 0 otherwise.
bool PlaceAdded(CWndList& tree, uint32_t serial, bool groupedView);
// The friend's row data made anew (the row redraws); false when the tree has no row of it.
bool RewriteFriendRow(CWndList& tree, uint32_t serial);
}  // namespace friend_tree
