// The conversation table and the chat-room directory.
#include "client/social/chatroom/chat_rooms.h"

#include <algorithm>

#include "engine/util/client_utils.h"

namespace {

template <size_t N>
void CopyRoomText(char (&field)[N], const char* text) {
    StrCopyN(field, text ? text : "", int(N - 1));
}

}  // namespace

void CChatRoomTable::AddRoom(uint32_t id) { rooms_.try_emplace(id); }

bool CChatRoomTable::AddMember(uint32_t id, uint32_t characterId, uint8_t flag, const char* name, uint32_t value) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    std::vector<ChatRoomMember>& members = it->second.members;
    auto member = std::find_if(members.begin(), members.end(),
                               [&](const ChatRoomMember& m) { return m.characterId == characterId; });
    if (member == members.end()) {
        if (members.size() >= kMaxMembers) return false;
        member = members.insert(members.end(), ChatRoomMember{});
    }
    member->characterId = characterId;
    CopyRoomText(member->name, name);
    member->value = value;
    member->flag = flag;
    return true;
}

bool CChatRoomTable::RemoveMember(uint32_t id, uint32_t characterId) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    return std::erase_if(it->second.members, [&](const ChatRoomMember& m) { return m.characterId == characterId; }) != 0;
}

void CChatRoomTable::RemoveMembers(uint32_t id) {
    if (const auto it = rooms_.find(id); it != rooms_.end()) it->second.members.clear();
}

bool CChatRoomTable::SetWnd(uint32_t id, uint32_t wnd) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    it->second.wnd = wnd;
    return true;
}

uint32_t CChatRoomTable::FindWnd(uint32_t id) const {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? 0 : it->second.wnd;
}

std::vector<uint32_t> CChatRoomTable::GetWnds() const {
    std::vector<uint32_t> wnds;
    for (const auto& [id, room] : rooms_)
        if (room.wnd) wnds.push_back(room.wnd);
    return wnds;
}

std::vector<uint32_t> CChatRoomTable::GetRoomIds() const {
    std::vector<uint32_t> ids;
    for (const auto& entry : rooms_) ids.push_back(entry.first);
    return ids;
}

const std::vector<ChatRoomMember>* CChatRoomTable::Members(uint32_t id) const {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second.members;
}

bool CChatRoomTable::HasPairWith(uint32_t characterId) const {
    for (const auto& [id, room] : rooms_)
        if (room.members.size() == 2 &&
            std::any_of(room.members.begin(), room.members.end(),
                        [&](const ChatRoomMember& m) { return m.characterId == characterId; }))
            return true;
    return false;
}

void CChatRoomDirectory::AddRoom(uint32_t id, const char* title, const char* master, int members, int capacity) {
    ChatRoomRecord& room = rooms_[id];
    room.id = id;
    CopyRoomText(room.title, title);
    CopyRoomText(room.master, master);
    room.members = members;
    room.capacity = capacity;
}

bool CChatRoomDirectory::SetMaster(uint32_t id, const char* master) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    CopyRoomText(it->second.master, master);
    return true;
}

bool CChatRoomDirectory::SetMemberCount(uint32_t id, int members) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return false;
    it->second.members = members;
    return true;
}

const ChatRoomRecord* CChatRoomDirectory::Find(uint32_t id) const {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

std::vector<ChatRoomRecord> CChatRoomDirectory::GetRooms() const {
    std::vector<ChatRoomRecord> rooms;
    for (const auto& entry : rooms_) rooms.push_back(entry.second);
    return rooms;
}
