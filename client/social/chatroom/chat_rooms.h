// The own character's conversations: the private conversations it takes part in with their
// members and windows (CChatRoomTable), and the public chat rooms it knows of (CChatRoomDirectory).
// Plain records: the conversation messages and the conversation requests fill and read them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct ChatRoomMember {
    uint32_t characterId = 0;
    char name[33] = {};
    uint32_t value = 0;
    uint8_t flag = 0;
};

class CChatRoomTable {
public:
    // At most this many conversations are opened by the player, each with at most this many
    // members (the own character included).
    static constexpr size_t kMaxConversations = 10;
    static constexpr size_t kMaxMembers = 12;

    // A conversation without members or window; nothing when it is held already.
    void AddRoom(uint32_t id);
    bool HasRoom(uint32_t id) const { return rooms_.count(id) != 0; }
    // A member (by character id) of a held conversation, its record replaced when present. False
    // when the conversation is not held or already has kMaxMembers other members. Names are kept
    // as their whole characters within 32 bytes.
    bool AddMember(uint32_t id, uint32_t characterId, uint8_t flag, const char* name, uint32_t value);
    bool RemoveMember(uint32_t id, uint32_t characterId);
    // Every member of the conversation goes; the conversation and its window stay.
    void RemoveMembers(uint32_t id);
    // The conversation's window (0: none). SetWnd needs a held conversation.
    bool SetWnd(uint32_t id, uint32_t wnd);
    uint32_t FindWnd(uint32_t id) const;
    // The conversation is forgotten with its window.
    void RemoveWnd(uint32_t id) { rooms_.erase(id); }
    // The windows of every conversation that has one, by conversation id.
    std::vector<uint32_t> GetWnds() const;
    // The conversation ids in ascending order.
    std::vector<uint32_t> GetRoomIds() const;
    // Null when the conversation is not held.
    const std::vector<ChatRoomMember>* Members(uint32_t id) const;
    // Whether a conversation of exactly two members includes the character.
    bool HasPairWith(uint32_t characterId) const;
    size_t size() const { return rooms_.size(); }
    void Clear() { rooms_.clear(); }

private:
    struct Conversation {
        std::vector<ChatRoomMember> members;
        uint32_t wnd = 0;
    };
    std::map<uint32_t, Conversation> rooms_;
};

struct ChatRoomRecord {
    uint32_t id = 0;
    char title[65] = {};   // at most 64 bytes
    char master[33] = {};  // the room master's name
    int members = 0;
    int capacity = 0;
};

class CChatRoomDirectory {
public:
    // A room of the list, its record replaced when known; texts kept as whole characters.
    void AddRoom(uint32_t id, const char* title, const char* master, int members, int capacity);
    // False when the room is unknown.
    bool SetMaster(uint32_t id, const char* master);
    bool SetMemberCount(uint32_t id, int members);
    const ChatRoomRecord* Find(uint32_t id) const;
    bool RemoveRoom(uint32_t id) { return rooms_.erase(id) != 0; }
    // The rooms by ascending id.
    std::vector<ChatRoomRecord> GetRooms() const;
    size_t size() const { return rooms_.size(); }
    void Clear() { rooms_.clear(); }

private:
    std::map<uint32_t, ChatRoomRecord> rooms_;
};
