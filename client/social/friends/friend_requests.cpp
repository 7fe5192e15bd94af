// The friend and friend-group requests over the request index's field lists.
#include "client/social/friends/friend_requests.h"

#include <array>
#include <span>

#include "client/stage/net/request_index.h"

namespace {

// A 33-byte name field (32 bytes of whole characters and the zero).
std::array<uint8_t, 33> FriendNameField(const char* name) { return RequestTextField<33>(name ? name : ""); }

}  // namespace

// A null name goes out as an empty field. The field is a named local because the request gets only
// a span over it, so its bytes must stay alive until SendFixedRequest returns.
bool SendFriendInviteRequest(const char* name, uint32_t ownerId) {
    const auto field = FriendNameField(name);
    return SendFixedRequest(kFriendInviteLayout, {std::span<const uint8_t>(field), ownerId});
}

bool SendFriendAcceptRequest(uint32_t ownerId) { return SendFixedRequest(kFriendAcceptLayout, {ownerId}); }

// A constant 0 goes out ahead of the owner id.
bool SendFriendRefreshRequest(uint32_t ownerId) { return SendFixedRequest(kFriendRefreshLayout, {0u, ownerId}); }

bool SendFriendRemoveRequest(uint32_t friendKey) { return SendFixedRequest(kFriendRemoveLayout, {friendKey}); }

// Old name first, then new: both fields have the same type, so the compiler would not notice a
// swap.
bool SendFriendGroupRenameRequest(const char* oldName, const char* newName) {
    const auto oldField = FriendNameField(oldName), newField = FriendNameField(newName);
    return SendFixedRequest(kFriendGroupRenameLayout,
                            {std::span<const uint8_t>(oldField), std::span<const uint8_t>(newField)});
}

// Here the key goes before the name, while the invitation puts its name before the id; each
// follows its own layout.
bool SendFriendGroupMoveRequest(uint32_t friendKey, const char* groupName) {
    const auto field = FriendNameField(groupName);
    return SendFixedRequest(kFriendGroupMoveLayout, {friendKey, std::span<const uint8_t>(field)});
}

bool SendFriendGroupRemoveRequest(const char* groupName) {
    const auto field = FriendNameField(groupName);
    return SendFixedRequest(kFriendGroupRemoveLayout, {std::span<const uint8_t>(field)});
}
