// The own character's chat rooms: the private rooms it takes part in with their members and
// windows (CChatRoomTable), and the public rooms it knows of with the members seen in them
// (CChatRoomDirectory). Plain records: the chat-room messages and requests fill and read them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One public room as the directory owns it; texts end inside their fields.
struct ChatRoomInfo {
    char Name[65] = {};
    char Master[33] = {};  // the master's name, or "#SYSTEM#" for a room the server runs
    int32_t MemberCount = 0;
    int32_t Capacity = 0;
};

// A public room handed in and out by value.
struct ChatRoomEntry {
    uint32_t id = 0;
    std::string name;
    std::string master;
    int32_t memberCount = 0;
    int32_t capacity = 0;
};

// A member seen in a room: head kind 1 is the first default head, any other the second; a logo
// index 0 to 11 names a class logo, any other value none.
struct ChatMemberInfo {
    int32_t HeadKind = 0;
    int32_t LogoIndex = -1;
    char Name[33] = {};
};

class CChatRoomDirectory {
public:
    // Added unless the id is known (then nothing changes); true when added.
    bool AddRoom(const ChatRoomEntry& entry);
    bool GetRoom(uint32_t id, ChatRoomEntry* out) const;
    // Every room, by ascending id.
    std::vector<ChatRoomEntry> GetRooms() const;
    void RemoveRoom(uint32_t id) { rooms_.erase(id); }
    // Every room and every member goes.
    void Clear();
    // The room exists and has room for one more.
    bool IsOpen(uint32_t id) const;
    // The member count and master of a known room; an unknown id changes nothing. The count
    // never drops below 0 by DecMembers.
    void IncMembers(uint32_t id);
    void DecMembers(uint32_t id);
    void SetMembers(uint32_t id, int32_t count);
    void SetMaster(uint32_t id, const char* master);

    // Members by the number of their server, then their id; a member already known is kept as
    // it is.
    void AddMember(uint32_t serverNumber, uint32_t memberId, int32_t headKind, const char* name, int32_t logoIndex);
    bool GetMember(uint32_t serverNumber, uint32_t memberId, ChatMemberInfo* out) const;
    // A server left without members goes too.
    void RemoveMember(uint32_t serverNumber, uint32_t memberId);
    void ClearMembers() { members_.clear(); }
    size_t size() const { return rooms_.size(); }

private:
    ChatRoomInfo* Find(uint32_t id);

    std::map<uint32_t, std::unique_ptr<ChatRoomInfo>> rooms_;
    std::map<uint32_t, std::map<uint32_t, ChatMemberInfo>> members_;
};

class CChatRoomTable {
public:
    // At most this many private rooms are opened by the player, each with at most this many
    // members (the own character included).
    static constexpr size_t kMaxConversations = 10;
    static constexpr size_t kMaxMembers = 12;

    // A room without members; nothing when it is held already.
    void AddRoom(uint32_t id) { rooms_.try_emplace(id); }
    bool HasRoom(uint32_t id) const { return rooms_.count(id) != 0; }
    // Appends the member to a held room that does not list it yet and has fewer than
    // kMaxMembers; the member's head, logo and name are stored when the member is not known
    // from any room, and a known member's are kept. True when appended.
    bool AddMember(uint32_t id, uint32_t memberId, int32_t headKind, const char* name, int32_t logoIndex);
    // Takes the member out of the room; the member is forgotten once no room lists it.
    bool RemoveMember(uint32_t id, uint32_t memberId);
    // The room's list goes, then each of its members is released as above.
    void RemoveMembers(uint32_t id);
    bool IsMember(uint32_t id, uint32_t memberId) const;
    size_t GetMemberCount(uint32_t id) const;
    // The room's member ids in order of arrival (none when the room is not held).
    std::vector<uint32_t> GetMemberIds(uint32_t id) const;
    // False when a room of exactly two members lists the member.
    bool HasNoPrivateRoomWith(uint32_t memberId) const;
    // A known member's head kind, logo index and name; 0, -1 and "" for a member not known.
    int32_t GetHeadKind(uint32_t memberId) const;
    int32_t GetLogoIndex(uint32_t memberId) const;
    const char* GetMemberName(uint32_t memberId) const;
    // The room's window: recorded unless one is (true when recorded now), found (0: none),
    // forgotten; every recorded window by room id.
    bool SetWnd(uint32_t id, uint32_t wnd) { return wnd != 0 && windows_.try_emplace(id, wnd).second; }
    uint32_t FindWnd(uint32_t id) const;
    void RemoveWnd(uint32_t id) { windows_.erase(id); }
    std::vector<uint32_t> GetWnds() const;
    // The held rooms in ascending order.
    std::vector<uint32_t> GetRoomIds() const;
    size_t size() const { return rooms_.size(); }
    void Clear();

private:
    void Release(uint32_t memberId);

    std::map<uint32_t, std::vector<uint32_t>> rooms_;
    std::map<uint32_t, uint32_t> windows_;
    std::map<uint32_t, ChatMemberInfo> members_;
};
