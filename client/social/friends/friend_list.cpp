// The friend list, its groups and the two name sets.
#include "client/social/friends/friend_list.h"

#include <algorithm>
#include <cstring>

#include "engine/util/client_utils.h"

namespace {
// Stores friends as heap records keyed by serial, next to a separate map from group name to member
// serials, and keeps two bounded-page sets of names. Queries walk the ordered maps, so their
// results come out sorted without a sort step. A friend's group is written in two places, the
// record's GroupName and the group's member vector, and callers must change both: add the friend,
// create the group, then join them. Setters check their input before the first write, so a refused
// call leaves the record as it was.
constexpr int kTextBytes = 32;

// Null text is stored as an empty one. The field must have at least 33 bytes, so that 32 bytes of
// text still leave room for the closing zero.
void CopyText(char* field, const char* text) { StrCopyN(field, text ? text : "", kTextBytes); }

// Dereferences each record unchecked, which holds because AddFriend is the one place that inserts
// and it stores a freshly made record.
template <class Pred>
std::vector<uint32_t> KeysWhere(const std::map<uint32_t, std::unique_ptr<FriendRecord>>& friends, Pred pred) {
    std::vector<uint32_t> keys;
    for (const auto& [serial, record] : friends)
        if (pred(*record)) keys.push_back(serial);
    return keys;
}

bool Online(const FriendRecord& r) { return r.Status != kFriendOffline; }
}  // namespace

void CFriendList::AddFriend(uint32_t serial, const char* infoText, const char* name, const char* groupName,
                            int32_t infoValue, int32_t status, const FriendProfileValues& values,
                            const FriendProfileDetails& details) {
    // Leaves before a record is allocated, so a repeated serial keeps its old texts, status and
    // group.
    if (friends_.count(serial)) return;
    auto record = std::make_unique<FriendRecord>();
    CopyText(record->InfoText, infoText);
    CopyText(record->Name, name);
    CopyText(record->GroupName, groupName);
    record->InfoValue = infoValue;
    record->Status = status;
    record->ProfileValues = values;
    record->ProfileDetails = details;
    // The map takes ownership. A record stays at its heap address while other friends come and go,
    // so a pointer from FindFriend is good until this serial is removed or RemoveAll runs. The
    // group map is not touched here; the caller still has to call AddGroup and AddToGroup.
    friends_.emplace(serial, std::move(record));
}

FriendRecord* CFriendList::FindFriend(uint32_t serial) {
    const auto it = friends_.find(serial);
    return it == friends_.end() ? nullptr : it->second.get();
}
const FriendRecord* CFriendList::FindFriend(uint32_t serial) const {
    // Casting const away is harmless because the other overload only looks the serial up.
    return const_cast<CFriendList*>(this)->FindFriend(serial);
}

bool CFriendList::HasName(const char* text) const {
    if (!text) return false;
    // The map is keyed by serial, so a name needs a scan over the records; the comparison is by
    // byte and therefore case-sensitive.
    for (const auto& entry : friends_)
        if (std::strcmp(entry.second->Name, text) == 0) return true;
    return false;
}

bool CFriendList::RemoveFriend(uint32_t serial) {
    const auto it = friends_.find(serial);
    if (it == friends_.end()) return false;
    // Must come before the erase, since the group's name is read from the record that the erase
    // destroys. The group is found through GroupName alone, so that text has to match the group
    // that lists the serial.
    if (it->second->GroupName[0]) RemoveFromGroup(it->second->GroupName, serial);
    friends_.erase(it);
    return true;
}

bool CFriendList::SetStatus(uint32_t serial, int32_t status) {
    FriendRecord* r = FindFriend(serial);
    if (!r) return false;
    r->Status = status;
    return true;
}

bool CFriendList::SetFriendStatus(uint32_t serial, int32_t status, int32_t infoValue, const char* infoText) {
    FriendRecord* r = FindFriend(serial);
    // Tested before the first assignment, so a null text cannot leave a new status beside an old
    // info text.
    if (!r || !infoText) return false;
    r->Status = status;
    r->InfoValue = infoValue;
    CopyText(r->InfoText, infoText);
    return true;
}

bool CFriendList::SetFriendState(uint32_t serial, int32_t status, const char* infoText, const char* name,
                                 const FriendProfileValues& values, const FriendProfileDetails& details) {
    FriendRecord* r = FindFriend(serial);
    if (!r || !infoText || !name) return false;
    r->Status = status;
    CopyText(r->InfoText, infoText);
    CopyText(r->Name, name);
    r->ProfileValues = values;
    r->ProfileDetails = details;
    return true;
}

bool CFriendList::SetProfile(uint32_t serial, const FriendProfileValues& values) {
    FriendRecord* r = FindFriend(serial);
    if (!r) return false;
    r->ProfileValues = values;
    return true;
}

// Changes the record only; the member vectors need RemoveFromGroup and AddToGroup as well. An
// empty text makes the friend count as ungrouped.
bool CFriendList::SetGroupName(uint32_t serial, const char* groupName) {
    FriendRecord* r = FindFriend(serial);
    if (!r || !groupName) return false;
    CopyText(r->GroupName, groupName);
    return true;
}

void CFriendList::RemoveAll() {
    // Ends the life of pointers obtained from FindFriend and FindGroup. The view flag, own status
    // and owner id are left as they are.
    friends_.clear();
    groups_.clear();
}

int CFriendList::GetOnlineCount() const {
    return static_cast<int>(std::count_if(friends_.begin(), friends_.end(), [](const auto& e) { return Online(*e.second); }));
}
std::vector<uint32_t> CFriendList::GetOnlineKeys() const { return KeysWhere(friends_, Online); }
std::vector<uint32_t> CFriendList::GetOfflineKeys() const {
    return KeysWhere(friends_, [](const FriendRecord& r) { return !Online(r); });
}
std::vector<uint32_t> CFriendList::GetUngroupedKeys() const {
    return KeysWhere(friends_, [](const FriendRecord& r) { return r.GroupName[0] == '\0'; });
}

std::vector<std::string> CFriendList::GetFriendNames() const {
    std::vector<std::string> names;
    for (const auto& entry : friends_) names.emplace_back(entry.second->Name);
    return names;
}

// An existing group keeps its members, so repeating the call for each friend of a group is
// harmless.
void CFriendList::AddGroup(const std::string& name) { groups_.try_emplace(name); }

// Null means there is no such group, while GetGroupSize gives 0 for both an absent and an empty
// one. The pointer lasts until the group is removed or renamed, or the list is cleared.
const std::vector<uint32_t>* CFriendList::FindGroup(const std::string& name) const {
    const auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : &it->second;
}

size_t CFriendList::GetGroupSize(const std::string& name) const {
    const std::vector<uint32_t>* members = FindGroup(name);
    return members ? members->size() : 0;
}

std::vector<uint32_t> CFriendList::GetGroupMembers(const std::string& name) const {
    const std::vector<uint32_t>* members = FindGroup(name);
    return members ? *members : std::vector<uint32_t>{};
}

std::vector<std::string> CFriendList::GetGroupNames() const {
    std::vector<std::string> names;
    for (const auto& entry : groups_) names.push_back(entry.first);
    return names;
}

bool CFriendList::GetGroupNameAt(size_t index, std::string* out) const {
    if (index >= groups_.size()) return false;
    // The map has no random access, so this steps from the first group; a null out turns the call
    // into a plain range check.
    if (out) *out = std::next(groups_.begin(), static_cast<std::ptrdiff_t>(index))->first;
    return true;
}

int CFriendList::CountGroupOnline(const std::string& name) const {
    int online = 0;
    if (const std::vector<uint32_t>* members = FindGroup(name))
        for (uint32_t serial : *members)
            if (const FriendRecord* r = FindFriend(serial); r && Online(*r)) ++online;
    return online;
}

void CFriendList::AddToGroup(const std::string& name, uint32_t serial) {
    const auto it = groups_.find(name);
    // Never creates the group: AddGroup and AddFriend have to come first, or the call has no
    // effect.
    if (it == groups_.end() || !friends_.count(serial)) return;
    if (std::find(it->second.begin(), it->second.end(), serial) == it->second.end()) it->second.push_back(serial);
}

void CFriendList::RemoveFromGroup(const std::string& name, uint32_t serial) {
    const auto it = groups_.find(name);
    if (it != groups_.end()) std::erase(it->second, serial);
}

void CFriendList::RenameGroup(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return;
    const auto it = groups_.find(oldName);
    if (it == groups_.end()) return;
    // Copied out first because the erase destroys the vector. With A holding 1 and B holding 2,
    // renaming A to B leaves B holding just 1.
    std::vector<uint32_t> members = it->second;
    groups_.erase(it);
    groups_[newName] = std::move(members);
}

bool CBlackList::Add(int set, const char* name) {
    if (!name || !ValidSet(set)) return false;
    std::set<std::string>& names = names_[set];
    const bool inserted = names.insert(name).second;
    // Only a new name can push the size to 101, and one erase brings it back to 100. The result
    // still reports the insertion, even if the new name sorted first and was the one dropped. The
    // black list is not trimmed here; callers can ask IsFull.
    if (set == kPartners && names.size() > kFriendLimit) names.erase(names.begin());
    return inserted;
}

bool CBlackList::Contains(int set, const char* name) const {
    // The order of the tests matters: the index is checked before names_ is read, and null before
    // a string is built from it.
    return name && ValidSet(set) && names_[set].count(name) != 0;
}

bool CBlackList::Remove(int set, const char* name) { return name && ValidSet(set) && names_[set].erase(name) != 0; }

bool CBlackList::IsFull(int set) const { return ValidSet(set) && names_[set].size() >= kFriendLimit; }

std::vector<std::string> CBlackList::GetAll(int set) const {
    if (!ValidSet(set)) return {};
    return {names_[set].begin(), names_[set].end()};
}

int CBlackList::GetPageIndex(int set) const { return ValidSet(set) ? page_[set] : 1; }

bool CBlackList::TurnPage(int set, int delta) {
    if (!ValidSet(set)) return false;
    // Added in 64 bits, so a large delta cannot overflow before the range test.
    const int64_t page = int64_t{page_[set]} + delta;
    // The bound is the fixed last page, not the number of names, so a page within it may be empty.
    if (page < 1 || page > kLastPage) return false;
    page_[set] = static_cast<int>(page);
    return true;
}

std::vector<std::string> CBlackList::GetPage(int set) const {
    std::vector<std::string> page;
    if (!ValidSet(set)) return page;
    // Page 2 starts at position 22 and covers 22 to 43; page 5 starts at 88, so a set of 100 names
    // shows its last 12 there.
    const size_t first = static_cast<size_t>(page_[set] - 1) * kPageNames;
    size_t at = 0;
    for (const std::string& name : names_[set]) {
        if (at >= first + kPageNames) break;
        // Compares the position before it is advanced, so names ahead of the page are counted but
        // not copied.
        if (at++ >= first) page.push_back(name);
    }
    return page;
}
