// The party list of the game world: the other members of the own character's party (at most
// four), each decoded from the 98-byte member record of the party messages, with the party id,
// loot rule and leader.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "client/world/links/world_links.h"

class CGroupData {
public:
    static constexpr size_t kRecordSize = 98;
    static constexpr int kSlots = 5;
    static constexpr int kMaxMembers = 4;
    // Offsets inside a member record.
    static constexpr size_t kCharacterIdAt = 0, kServerIdAt = 4, kNameAt = 8, kNameSize = 32, kMapIdAt = 41,
                            kCellXAt = 45, kCellYAt = 47, kHpPercentAt = 49, kHeadKindAt = 53, kBuffIdsAt = 57, kDebuffIdsAt = 77,
                            kFaceFrameAt = 97;
    // The party block of message 36 from its party id on: party id, loot rule, leader id, record
    // count, then the records.
    static constexpr size_t kBlockHeader = 10;
    using Member = StagePartyMember;

    virtual ~CGroupData() = default;
    // One member record decoded (the name stops at its zero byte or after 32 bytes).
    static Member Decode(std::span<const uint8_t, kRecordSize> record);
    // False when four members are held; otherwise the member goes into slot `count`.
    virtual bool AddMember(const Member& member);
    // The first held member with the character id goes; later members move up one slot.
    virtual void RemoveMember(uint32_t characterId);

    // The held member with the character id (null: none).
    Member* FindMember(uint32_t characterId);
    // The slot of the held member with the character id (-1: none).
    int SlotOf(uint32_t characterId) const;
    // The member replaces the held member of its character id; false when none is held.
    bool ReplaceMember(const Member& member);
    // Replaces the whole list from a party block (its bytes from the party id on; the records
    // that the block's count names must all be inside it, else nothing changes and the answer is
    // false); an empty block empties the list. The own character is never stored.
    bool SetMembers(std::span<const uint8_t> block, uint32_t ownCharacterId);
    void Clear();
    // The slot (0 to 4) of the held member whose server id is the given one (-1: none, also for
    // server id 0, which names no object).
    int IndexOfMember(uint32_t serverId) const;
    // The held members in their slots.
    std::span<const Member> Held() const;
    // At most 32 bytes of the name.
    static void SetName(Member& member, std::string_view name);

    uint32_t partyId = 0;
    uint8_t lootRule = 0;
    int32_t leaderId = 0;
    int32_t count = 0;
    std::array<Member, kSlots> members{};
};
