// The party list: decoding a member record, adding, removing, replacing and finding members, and
// the whole list from the party block of message 36.
#include "client/stage/party/group_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/byte_reader.h"

// Keeps the party list as a packed array in which lookups scan only the slots below count. Raw
// record bytes become members in Decode. SetMembers decodes a whole block, fills gaps from the
// list still held, then clears the list and refills it through AddMember. Single changes find
// their member by character id, while IndexOfMember goes by server id.
CGroupData::Member CGroupData::Decode(std::span<const uint8_t, kRecordSize> record) {
    ByteReader r(record.data(), record.size());
    Member m;
    m.characterId = r.u32(kCharacterIdAt);
    m.serverId = r.u32(kServerIdAt);
    const uint8_t* name = record.data() + kNameAt;
    // Without a zero byte the search ends at the field's end, which gives the full 32 bytes.
    SetName(m, std::string_view(reinterpret_cast<const char*>(name),
                                size_t(std::find(name, name + kNameSize, uint8_t{0}) - name)));
    m.mapId = r.u32(kMapIdAt);
    // The cast restores the sign: 0xFFFF becomes -1.
    m.cellX = int16_t(r.u16(kCellXAt));
    m.cellY = int16_t(r.u16(kCellYAt));
    m.hpPercent = r.s32(kHpPercentAt);
    m.headKind = r.u32(kHeadKindAt);
    m.faceFrame = r.u8(kFaceFrameAt);
    for (size_t k = 0; k < m.buffIds.size(); ++k) {
        m.buffIds[k] = r.u16(kBuffIdsAt + 2 * k);
        m.debuffIds[k] = r.u16(kDebuffIdsAt + 2 * k);
    }
    // A member is present while the server has data for it (a map id); its stage is the stage
    // number of that map.
    m.present = m.mapId != 0;
    // The low 16 bits are the stage number: map id 0x00020005 gives stage 5.
    m.stageId = int(m.mapId & 0xFFFF);
    return m;
}

bool CGroupData::AddMember(const Member& member) {
    if (count < 0 || count >= kMaxMembers) return false;
    members[size_t(count)] = member;
    ++count;
    return true;
}

void CGroupData::RemoveMember(uint32_t characterId) {
    const int slot = SlotOf(characterId);
    if (slot < 0) return;
    // Closes the gap in order: with count 3 and slot 0, slots 1 and 2 move to 0 and 1, then slot 2
    // is blanked.
    for (int k = slot; k + 1 < count; ++k) members[size_t(k)] = members[size_t(k + 1)];
    --count;
    members[size_t(count)] = Member{};
}

int CGroupData::SlotOf(uint32_t characterId) const {
    for (int k = 0; k < count && k < kSlots; ++k)
        if (members[size_t(k)].characterId == characterId) return k;
    return -1;
}

CGroupData::Member* CGroupData::FindMember(uint32_t characterId) {
    const int slot = SlotOf(characterId);
    // The pointer refers to a slot, so after a removal or a new list it may show another member or
    // a blank one.
    return slot < 0 ? nullptr : &members[size_t(slot)];
}

bool CGroupData::ReplaceMember(const Member& member) {
    Member* held = FindMember(member.characterId);
    if (!held) return false;
    *held = member;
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
    // Checked before anything is changed, so a short block leaves the old list intact; 3 records
    // need 10 + 294 bytes.
    if (!reader.has(kBlockHeader, n * kRecordSize)) return false;
    // The incoming members, each a held member's last values when the server has none fresh.
    std::array<Member, 255> incoming;
    for (size_t k = 0; k < n; ++k) {
        incoming[k] = Decode(std::span<const uint8_t, kRecordSize>(block.data() + kBlockHeader + k * kRecordSize,
                                                                   kRecordSize));
        if (incoming[k].mapId != 0) continue;
        // Must run before Clear, since it copies from the old list; a member not held there keeps
        // its record with map id 0.
        if (const Member* held = FindMember(incoming[k].characterId)) incoming[k] = *held;
    }
    Clear();
    partyId = reader.u32(0);
    lootRule = reader.u8(4);
    leaderId = reader.s32(5);
    // The own record is skipped here, and AddMember turns away others once four are held.
    for (size_t k = 0; k < n; ++k)
        if (incoming[k].characterId != ownCharacterId) AddMember(incoming[k]);
    return true;
}

void CGroupData::Clear() {
    partyId = 0, lootRule = 0, leaderId = 0, count = 0;
    members.fill(Member{});
}

int CGroupData::IndexOfMember(uint32_t serverId) const {
    if (serverId == 0) return -1;
    for (int k = 0; k < count && k < kSlots; ++k)
        if (members[size_t(k)].serverId == serverId) return k;
    return -1;
}

std::span<const CGroupData::Member> CGroupData::Held() const {
    return {members.data(), size_t(std::clamp(count, 0, kSlots))};
}

void CGroupData::SetName(Member& member, std::string_view name) {
    // Zeroing first keeps the tail of a longer old name from showing behind a shorter one.
    std::memset(member.name, 0, sizeof member.name);
    std::memcpy(member.name, name.data(), std::min(name.size(), kNameSize));
}
