// The house furniture store's records (see house_furniture.h).
#include "client/social/house/house_furniture.h"

#include <algorithm>

void CHouseFurniture::Update(uint32_t key, const HouseFurnitureRecord& record) {
    if (auto it = placed_.find(key); it != placed_.end()) it->second = record;
}

const HouseFurnitureRecord* CHouseFurniture::Find(uint32_t key) const {
    auto it = placed_.find(key);
    return it == placed_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> CHouseFurniture::GetObjectKeys() const {
    std::vector<uint32_t> keys;
    keys.reserve(placed_.size());
    for (const auto& entry : placed_) keys.push_back(entry.first);
    return keys;
}

uint32_t CHouseFurniture::FindKeyBySerial(uint64_t serial) const {
    for (const auto& [key, record] : placed_)
        if (record.Serial() == serial) return key;
    return 0;
}

bool CHouseFurniture::AddPending(const HouseFurnitureRecord& record) {
    for (int key = -1; key >= -kPendingKeys; --key)
        if (pending_.emplace(key, record).second) return true;
    return false;
}

void CHouseFurniture::AddPendingDefaultRoom() {
    HouseFurnitureRecord room{};
    room.itemId = kDefaultRoomItem;
    AddPending(room);
}

void CHouseFurniture::AddPendingDefaultType9() {
    HouseFurnitureRecord base{};
    base.itemId = kDefaultBaseItem;
    AddPending(base);
}

bool CHouseFurniture::RemovePending(uint64_t serial, int kind) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        const HouseFurnitureRecord& r = it->second;
        if (r.Serial() != serial) continue;
        const bool matches = serial != 0 || (r.itemId == kDefaultRoomItem && kind == kRoomFurnitureKind) ||
                             (r.itemId == kDefaultBaseItem && kind == kBaseFurnitureKind);
        if (!matches) continue;
        pending_.erase(it);
        return true;
    }
    return false;
}

const HouseFurnitureRecord* CHouseFurniture::FindPending(uint64_t serial) const {
    for (const auto& entry : pending_)
        if (entry.second.Serial() == serial) return &entry.second;
    return nullptr;
}

bool CHouseFurniture::SetPetSlots(int count, uint32_t value) {
    if (count < 0 || count > kMaxSlots) return false;
    petSlots = count;
    petSlotValue = value;
    return true;
}

bool CHouseFurniture::SetMobGenSlots(int count) {
    if (count < 0 || count > kMaxSlots) return false;
    mobGenSlots = count;
    return true;
}

void CHouseFurniture::SetVoteNotes(std::span<const HouseVoteNote> notes) {
    notes_ = {};
    noteCount_ = int(std::min<size_t>(notes.size(), notes_.size()));
    std::copy_n(notes.begin(), noteCount_, notes_.begin());
}

const HouseVoteNote* CHouseFurniture::GetNote(int index) const {
    return index >= 0 && index < noteCount_ ? &notes_[size_t(index)] : nullptr;
}
