// The own character's friends and friend groups (CFriendList) and its two sorted name lists, the
// recent private-chat partners and the black list (CBlackList), kept for one stay in the game
// world. They hold no network or window logic: the friend messages, the mail window and the Lua
// friend and black-list functions fill and read them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A friend's status: 0 to 9 are on-line states, 10 is off-line.
inline constexpr int32_t kFriendOffline = 10;
// The list and each name set are full at this many.
inline constexpr size_t kFriendLimit = 100;

// Copied whole from the friend messages and shown by the friend tooltip: two 32-bit values, a
// 16-bit value and a byte; ten 32-bit values and a byte.
using FriendProfileDetails = std::array<uint8_t, 11>;
using FriendProfileValues = std::array<uint8_t, 41>;

struct FriendRecord {
    char InfoText[33] = {};   // shown in front of the name; empty when the list is loaded
    char Name[33] = {};       // the key of name lookups and of private chat
    char GroupName[34] = {};  // empty: no group
    int32_t Status = kFriendOffline;
    int32_t InfoValue = 0;
    FriendProfileDetails ProfileDetails{};
    FriendProfileValues ProfileValues{};
};

class CFriendList {
public:
    // Texts are kept as their whole characters within 32 bytes. Nothing changes when the serial
    // is present already.
    void AddFriend(uint32_t serial, const char* infoText, const char* name, const char* groupName, int32_t infoValue,
                   int32_t status, const FriendProfileValues& values, const FriendProfileDetails& details);
    FriendRecord* FindFriend(uint32_t serial);
    const FriendRecord* FindFriend(uint32_t serial) const;
    // True when a friend's name is exactly the text.
    bool HasName(const char* text) const;
    bool IsFull() const { return friends_.size() >= kFriendLimit; }
    size_t size() const { return friends_.size(); }
    // Takes the serial out of its group (an emptied group stays) and drops the record; false
    // when absent.
    bool RemoveFriend(uint32_t serial);
    // Setters of the friend messages; false when the serial is absent or a text is null.
    bool SetStatus(uint32_t serial, int32_t status);
    bool SetFriendStatus(uint32_t serial, int32_t status, int32_t infoValue, const char* infoText);
    // Status, info text, name and both blocks (not the info value, not the group).
    bool SetFriendState(uint32_t serial, int32_t status, const char* infoText, const char* name,
                        const FriendProfileValues& values, const FriendProfileDetails& details);
    bool SetProfile(uint32_t serial, const FriendProfileValues& values);
    bool SetGroupName(uint32_t serial, const char* groupName);
    // Every record and every group.
    void RemoveAll();

    int GetOnlineCount() const;
    int GetOfflineCount() const { return static_cast<int>(friends_.size()) - GetOnlineCount(); }
    // Serials in ascending order.
    std::vector<uint32_t> GetOnlineKeys() const;
    std::vector<uint32_t> GetOfflineKeys() const;
    std::vector<uint32_t> GetUngroupedKeys() const;
    // Every friend's name, in serial order.
    std::vector<std::string> GetFriendNames() const;

    // Groups by name in byte order; a group may be empty. Membership is kept twice, here and in
    // each record's GroupName: renaming and removing a group change only the groups, the callers
    // rewrite the members' GroupName.
    void AddGroup(const std::string& name);
    bool HasGroup(const std::string& name) const { return groups_.count(name) != 0; }
    const std::vector<uint32_t>* FindGroup(const std::string& name) const;
    size_t GetGroupSize(const std::string& name) const;
    std::vector<uint32_t> GetGroupMembers(const std::string& name) const;
    std::vector<std::string> GetGroupNames() const;
    bool GetGroupNameAt(size_t index, std::string* out) const;
    // Members that have a record with a status other than off-line.
    int CountGroupOnline(const std::string& name) const;
    // Appends the serial when the group and the friend exist and it is not a member yet.
    void AddToGroup(const std::string& name, uint32_t serial);
    void RemoveFromGroup(const std::string& name, uint32_t serial);
    void RemoveGroup(const std::string& name) { groups_.erase(name); }
    // The new name's entry takes a copy of the old members (replacing what it held); the old
    // entry goes. Nothing when the names are equal or the old group is absent.
    void RenameGroup(const std::string& oldName, const std::string& newName);

    // Set while the friend window shows the grouped tree, clear for the on-line/off-line tree.
    bool groupedView = false;
    // The player's own state 0 to 10, sent with the friend requests and answers.
    int32_t ownStatus = 0;
    bool ownStatusChanged = false;
    // Set when the list waits for the friends' on-line states (the social timer then asks).
    bool statusPending = false;
    // The id the friend requests carry for the list's owner: the own character's id, taken when
    // the world is entered (0 before).
    uint32_t ownerId = 0;

private:
    std::map<uint32_t, std::unique_ptr<FriendRecord>> friends_;
    std::map<std::string, std::vector<uint32_t>> groups_;
};

// Set 0: the recent private-chat partners; set 1: the black list. Each is a set of names in byte
// order without duplicates, shown in pages of 22 names, pages 1 to 5. Any other set index makes
// a query answer false, empty or page 1 and an update do nothing.
class CBlackList {
public:
    static constexpr int kPartners = 0;
    static constexpr int kBlocked = 1;
    static constexpr int kPageNames = 22;
    static constexpr int kLastPage = 5;

    // Whether the name was newly inserted; set 0 then keeps at most 100 names by dropping the
    // one that sorts first (which may be the name just inserted).
    bool Add(int set, const char* name);
    bool Contains(int set, const char* name) const;
    bool Remove(int set, const char* name);
    bool IsFull(int set) const;
    std::vector<std::string> GetAll(int set) const;
    int GetPageIndex(int set) const;
    // Moves the set's page by delta when the new page lies in 1..5; whether it moved.
    bool TurnPage(int set, int delta);
    // The names of the current page.
    std::vector<std::string> GetPage(int set) const;
    // Both sets back to page 1 (the friend window's name lists are rebuilt).
    void ResetPages() { page_[0] = page_[1] = 1; }

private:
    static bool ValidSet(int set) { return set == kPartners || set == kBlocked; }
    int page_[2] = {1, 1};
    std::set<std::string> names_[2];
};
