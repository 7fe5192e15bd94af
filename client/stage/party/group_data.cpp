// The party list: adding, removing, replacing and finding member records, and the whole list
// from the party block of message 36.
#include "client/stage/party/group_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/byte_reader.h"

bool CGroupData::AddMember(std::span<const uint8_t, kRecordSize> record) {
    if (count < 0 || count >= kMaxMembers) return false;
    std::copy(record.begin(), record.end(), members[size_t(count)].begin());
    ++count;
    return true;
}

void CGroupData::RemoveMember(uint32_t characterId) {
    const int slot = SlotOf(characterId);
    if (slot < 0) return;
    for (int k = slot; k + 1 < count; ++k) members[size_t(k)] = members[size_t(k + 1)];
    --count;
    // The vacated last slot keeps its bytes but names no character.
    std::fill_n(members[size_t(count)].begin() + kCharacterIdAt, 4, uint8_t{0});
}

int CGroupData::SlotOf(uint32_t characterId) const {
    for (int k = 0; k < count && k < kSlots; ++k)
        if (CharacterId(members[size_t(k)]) == characterId) return k;
    return -1;
}

CGroupData::Record* CGroupData::FindMember(uint32_t characterId) {
    const int slot = SlotOf(characterId);
    return slot < 0 ? nullptr : &members[size_t(slot)];
}

bool CGroupData::ReplaceMember(std::span<const uint8_t, kRecordSize> record) {
    if (count == 0) return false;
    const uint32_t id = ByteReader(record.data(), record.size()).u32(kCharacterIdAt);
    Record* held = FindMember(id);
    if (!held) return false;
    std::copy(record.begin(), record.end(), held->begin());
    return true;
}

bool CGroupData::SetMembers(std::span<const uint8_t> block, uint32_t ownCharacterId) {
    if (block.empty()) {
        Clear();
        return true;
    }
    ByteReader reader(block.data(), block.size());
    if (!reader.has(0, kBlockHeader)) return false;
    const size_t n = reader.u8(9);
    if (!reader.has(kBlockHeader, n * kRecordSize)) return false;
    // The incoming records, each a held member's last values when the server has none fresh.
    std::array<Record, 255> incoming;
    for (size_t k = 0; k < n; ++k) {
        std::copy_n(block.begin() + std::ptrdiff_t(kBlockHeader + k * kRecordSize), kRecordSize, incoming[k].begin());
        if (MapId(incoming[k]) != 0) continue;
        if (const Record* held = FindMember(CharacterId(incoming[k]))) incoming[k] = *held;
    }
    partyId = 0, lootRule = 0, leaderId = 0, count = 0;
    partyId = reader.u32(0);
    lootRule = reader.u8(4);
    leaderId = reader.s32(5);
    for (size_t k = 0; k < n; ++k)
        if (CharacterId(incoming[k]) != ownCharacterId) AddMember(incoming[k]);
    return true;
}

void CGroupData::Clear() {
    partyId = 0, lootRule = 0, leaderId = 0, count = 0;
    for (Record& r : members) std::fill_n(r.begin() + kCharacterIdAt, 4, uint8_t{0});
}

int CGroupData::IndexOfMember(uint32_t serverId) const {
    if (serverId == 0) return -1;
    for (int k = 0; k < count && k < kSlots; ++k)
        if (ServerId(members[size_t(k)]) == serverId) return k;
    return -1;
}

std::span<const uint8_t> CGroupData::NameBytes(const Record& r) {
    const uint8_t* begin = r.data() + kNameAt;
    const uint8_t* end = std::find(begin, begin + kNameSize, uint8_t{0});
    return {begin, size_t(end - begin)};
}

void CGroupData::SetName(Record& r, std::span<const uint8_t> name) {
    std::fill_n(r.begin() + kNameAt, kNameSize, uint8_t{0});
    std::copy_n(name.begin(), std::min(name.size(), kNameSize), r.begin() + kNameAt);
}
