// The party list of the game world: the other members of the own character's party (at most
// four) as the 98-byte member records of the party messages, the party id, loot rule and leader.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CGroupData {
public:
    static constexpr size_t kRecordSize = 98;
    static constexpr int kSlots = 5;
    static constexpr int kMaxMembers = 4;
    // Offsets inside a member record.
    static constexpr size_t kCharacterIdAt = 0, kServerIdAt = 4, kNameAt = 8, kNameSize = 32, kMapIdAt = 41,
                            kCellXAt = 45, kCellYAt = 47, kShareAt = 49, kHeadKindAt = 53, kFaceFrameAt = 97;
    // The party block of message 36 from its party id on: party id, loot rule, leader id, record
    // count, then the records.
    static constexpr size_t kBlockHeader = 10;
    using Record = std::array<uint8_t, kRecordSize>;

    virtual ~CGroupData() = default;
    // False when four records are held; otherwise the record goes into slot `count`.
    virtual bool AddMember(std::span<const uint8_t, kRecordSize> record);
    // The first held record with the character id goes; later records move up one slot.
    virtual void RemoveMember(uint32_t characterId);

    // The held record with the character id (null: none).
    Record* FindMember(uint32_t characterId);
    // The slot of the held record with the character id (-1: none).
    int SlotOf(uint32_t characterId) const;
    // Copies the record over the held record of its character id; false when none is held.
    bool ReplaceMember(std::span<const uint8_t, kRecordSize> record);
    // Replaces the whole list from a party block (its bytes from the party id on; the records
    // that the block's count names must all be inside it, else nothing changes and the answer is
    // false); an empty block empties the list. The own character is never stored.
    bool SetMembers(std::span<const uint8_t> block, uint32_t ownCharacterId);
    void Clear();
    // The slot (0 to 4) of the held record whose member's server id is the given one (-1: none,
    // also for server id 0, which names no object).
    int IndexOfMember(uint32_t serverId) const;

    uint32_t partyId = 0;
    uint8_t lootRule = 0;
    int32_t leaderId = 0;
    int32_t count = 0;
    std::array<Record, kSlots> members{};

    // The fields of a held record.
    static uint32_t CharacterId(const Record& r) { return U32(r, kCharacterIdAt); }
    static uint32_t ServerId(const Record& r) { return U32(r, kServerIdAt); }
    static uint32_t MapId(const Record& r) { return U32(r, kMapIdAt); }
    static int16_t CellX(const Record& r) { return int16_t(r[kCellXAt] | r[kCellXAt + 1] << 8); }
    static int16_t CellY(const Record& r) { return int16_t(r[kCellYAt] | r[kCellYAt + 1] << 8); }
    static uint32_t HeadKind(const Record& r) { return U32(r, kHeadKindAt); }
    // The name, at most 32 bytes, stopped at its zero byte.
    static std::span<const uint8_t> NameBytes(const Record& r);
    static void SetName(Record& r, std::span<const uint8_t> name);

private:
    static uint32_t U32(const Record& r, size_t at) {
        return uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24;
    }
};
