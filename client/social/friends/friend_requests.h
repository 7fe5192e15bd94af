// The friend, friend-group and black-list requests: each one sender over its field list of the
// request index. Names and group names go out as their whole characters within 32 bytes.
#pragma once
#include <cstdint>

// Out-id 25: invite a player by name into the friend list of the owner id.
bool SendFriendInviteRequest(const char* name, uint32_t ownerId);
// Out-id 27: accept the friend invitation shown.
bool SendFriendAcceptRequest(uint32_t ownerId);
// Out-id 29: the friend list and its states asked for again.
bool SendFriendRefreshRequest(uint32_t ownerId);
// Out-id 30: remove the friend of the key.
bool SendFriendRemoveRequest(uint32_t friendKey);
// Out-id 31: rename a friend group; 32: move a friend into a group; 33: remove a group.
bool SendFriendGroupRenameRequest(const char* oldName, const char* newName);
bool SendFriendGroupMoveRequest(uint32_t friendKey, const char* groupName);
bool SendFriendGroupRemoveRequest(const char* groupName);
