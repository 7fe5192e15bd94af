// The private-room table and the public-room directory.
#include "client/social/chatroom/chat_rooms.h"

#include <algorithm>

#include "engine/util/client_utils.h"

namespace {

// Null counts as an empty text. The limit of N - 1 keeps the last byte for the terminator, so a
// 65-byte name field holds at most 64 bytes of text.
template <size_t N>
void CopyRoomText(char (&field)[N], const char* text) {
    StrCopyN(field, text ? text : "", int(N - 1));
}

// The texts are copied into strings, so the entry stays valid after the room is removed.
ChatRoomEntry EntryOf(uint32_t id, const ChatRoomInfo& room) {
    return ChatRoomEntry{id, room.Name, room.Master, room.MemberCount, room.Capacity};
}

ChatMemberInfo MemberOf(int32_t headKind, const char* name, int32_t logoIndex) {
    ChatMemberInfo member;
    member.HeadKind = headKind;
    member.LogoIndex = logoIndex;
    CopyRoomText(member.Name, name);
    return member;
}

}  // namespace

// ---- the public rooms ----

ChatRoomInfo* CChatRoomDirectory::Find(uint32_t id) {
    // The pointer belongs to the directory and is valid until the room is removed or the directory
    // cleared.
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
}

bool CChatRoomDirectory::AddRoom(const ChatRoomEntry& entry) {
    // A known id keeps its old texts and counts; changes go through the setters.
    if (rooms_.count(entry.id)) return false;
    auto room = std::make_unique<ChatRoomInfo>();
    CopyRoomText(room->Name, entry.name.c_str());
    CopyRoomText(room->Master, entry.master.c_str());
    room->MemberCount = entry.memberCount;
    room->Capacity = entry.capacity;
    rooms_.emplace(entry.id, std::move(room));
    return true;
}

bool CChatRoomDirectory::GetRoom(uint32_t id, ChatRoomEntry* out) const {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    // With a null out the call only tells whether the room is known.
    if (out) *out = EntryOf(id, *it->second);
    return true;
}

std::vector<ChatRoomEntry> CChatRoomDirectory::GetRooms() const {
    std::vector<ChatRoomEntry> rooms;
    for (const auto& [id, room] : rooms_) rooms.push_back(EntryOf(id, *room));
    return rooms;
}

void CChatRoomDirectory::Clear() {
    rooms_.clear();
    members_.clear();
}

bool CChatRoomDirectory::IsOpen(uint32_t id) const {
    const auto it = rooms_.find(id);
    // A room at 19 of 20 is open, at 20 of 20 it is not, and an unknown room never is.
    return it != rooms_.end() && it->second->MemberCount < it->second->Capacity;
}

void CChatRoomDirectory::IncMembers(uint32_t id) {
    // The capacity is no limit here; the count follows the messages.
    if (ChatRoomInfo* room = Find(id)) ++room->MemberCount;
}

void CChatRoomDirectory::DecMembers(uint32_t id) {
    if (ChatRoomInfo* room = Find(id)) room->MemberCount = std::max(room->MemberCount - 1, 0);
}

void CChatRoomDirectory::SetMembers(uint32_t id, int32_t count) {
    // Stored as given, without the lower bound that DecMembers applies.
    if (ChatRoomInfo* room = Find(id)) room->MemberCount = count;
}

void CChatRoomDirectory::SetMaster(uint32_t id, const char* master) {
    if (ChatRoomInfo* room = Find(id)) CopyRoomText(room->Master, master);
}

void CChatRoomDirectory::AddMember(uint32_t serverNumber, uint32_t memberId, int32_t headKind, const char* name,
                                   int32_t logoIndex) {
    // The server's map is created on its first member. try_emplace leaves a known member's head,
    // logo and name as first stored.
    members_[serverNumber].try_emplace(memberId, MemberOf(headKind, name, logoIndex));
}

bool CChatRoomDirectory::GetMember(uint32_t serverNumber, uint32_t memberId, ChatMemberInfo* out) const {
    const auto server = members_.find(serverNumber);
    if (server == members_.end()) return false;
    const auto member = server->second.find(memberId);
    if (member == server->second.end()) return false;
    if (out) *out = member->second;
    return true;
}

void CChatRoomDirectory::RemoveMember(uint32_t serverNumber, uint32_t memberId) {
    const auto server = members_.find(serverNumber);
    if (server == members_.end()) return;
    server->second.erase(memberId);
    if (server->second.empty()) members_.erase(server);
}

// ---- the private rooms ----

bool CChatRoomTable::AddMember(uint32_t id, uint32_t memberId, int32_t headKind, const char* name, int32_t logoIndex) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    std::vector<uint32_t>& list = it->second;
    // A room with 11 members takes one more; with 12 it refuses. A refused member is not stored in
    // members_ either.
    if (std::find(list.begin(), list.end(), memberId) != list.end() || list.size() >= kMaxMembers) return false;
    list.push_back(memberId);
    // One record serves every room that lists the member, so a second room finds it here already.
    members_.try_emplace(memberId, MemberOf(headKind, name, logoIndex));
    return true;
}

// Forgets the member only if no held room lists it. The caller must take the id out of its list
// first, or the search finds it there and the record stays.
void CChatRoomTable::Release(uint32_t memberId) {
    for (const auto& [id, list] : rooms_)
        if (std::find(list.begin(), list.end(), memberId) != list.end()) return;
    members_.erase(memberId);
}

bool CChatRoomTable::RemoveMember(uint32_t id, uint32_t memberId) {
    const auto it = rooms_.find(id);
    // std::erase returns how many ids it took out; 0 means the room did not list the member, and
    // there is nothing to release.
    if (it == rooms_.end() || std::erase(it->second, memberId) == 0) return false;
    Release(memberId);
    return true;
}

void CChatRoomTable::RemoveMembers(uint32_t id) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    // The list is moved out and the room erased before the releases; otherwise Release would find
    // each member in this very room and keep it. The room's window record is not touched.
    const std::vector<uint32_t> held = std::move(it->second);
    rooms_.erase(it);
    for (uint32_t memberId : held) Release(memberId);
}

bool CChatRoomTable::IsMember(uint32_t id, uint32_t memberId) const {
    const auto it = rooms_.find(id);
    return it != rooms_.end() && std::find(it->second.begin(), it->second.end(), memberId) != it->second.end();
}

size_t CChatRoomTable::GetMemberCount(uint32_t id) const {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? 0 : it->second.size();
}

std::vector<uint32_t> CChatRoomTable::GetMemberIds(uint32_t id) const {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? std::vector<uint32_t>() : it->second;
}

bool CChatRoomTable::HasNoPrivateRoomWith(uint32_t memberId) const {
    for (const auto& [id, list] : rooms_)
        if (list.size() == 2 && std::find(list.begin(), list.end(), memberId) != list.end()) return false;
    return true;
}

int32_t CChatRoomTable::GetHeadKind(uint32_t memberId) const {
    const auto it = members_.find(memberId);
    return it == members_.end() ? 0 : it->second.HeadKind;
}

int32_t CChatRoomTable::GetLogoIndex(uint32_t memberId) const {
    const auto it = members_.find(memberId);
    return it == members_.end() ? -1 : it->second.LogoIndex;
}

const char* CChatRoomTable::GetMemberName(uint32_t memberId) const {
    const auto it = members_.find(memberId);
    // The pointer leads into the stored record and must not be used after the member is released
    // or the table cleared.
    return it == members_.end() ? "" : it->second.Name;
}

uint32_t CChatRoomTable::FindWnd(uint32_t id) const {
    const auto it = windows_.find(id);
    // 0 is free to mean "none" because SetWnd refuses to record it.
    return it == windows_.end() ? 0 : it->second;
}

std::vector<uint32_t> CChatRoomTable::GetWnds() const {
    std::vector<uint32_t> wnds;
    // The order is that of the room ids, which also sets the order in which the private windows
    // are lined up.
    for (const auto& [id, wnd] : windows_) wnds.push_back(wnd);
    return wnds;
}

std::vector<uint32_t> CChatRoomTable::GetRoomIds() const {
    std::vector<uint32_t> ids;
    for (const auto& entry : rooms_) ids.push_back(entry.first);
    return ids;
}

// Only the records go; the windows behind the handles are not destroyed here.
void CChatRoomTable::Clear() {
    rooms_.clear();
    windows_.clear();
    members_.clear();
}
