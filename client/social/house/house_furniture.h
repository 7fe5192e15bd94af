// The house furniture store: the placed furniture of the house being looked at (by the object
// key of each piece), the pending pieces under the keys -1 to -101, the editing flag, the pet
// and monster-generator slots and one page of vote notes. Held by the stage proc's social set.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "client/stage/house/house_records.h"

class CHouseFurniture {
public:
    static constexpr int kPendingKeys = 101;
    static constexpr int kMaxSlots = 10;

    // Placed pieces: a key keeps its first record (an insert over it changes nothing).
    void Insert(uint32_t key, const HouseFurnitureRecord& record) { placed_.emplace(key, record); }
    // Overwrites the record of a placed key; nothing when the key is absent.
    void Update(uint32_t key, const HouseFurnitureRecord& record);
    const HouseFurnitureRecord* Find(uint32_t key) const;
    void Remove(uint32_t key) { placed_.erase(key); }
    std::vector<uint32_t> GetObjectKeys() const;
    // The key of the first placed record (ascending keys) with this serial, else 0.
    uint32_t FindKeyBySerial(uint64_t serial) const;

    // Pending pieces: added under the first free key from -1 down (false when all are taken).
    bool AddPending(const HouseFurnitureRecord& record);
    void AddPendingDefaultRoom();
    void AddPendingDefaultType9();
    // Drops the first pending record (keys ascending) of the serial; a zero serial matches only
    // the default room with kind 10 and the default kind-9 piece with kind 9.
    bool RemovePending(uint64_t serial, int kind);
    const HouseFurnitureRecord* FindPending(uint64_t serial) const;
    void ClearPending() { pending_.clear(); }
    size_t PendingCount() const { return pending_.size(); }

    bool editing = false;

    // Slot counts above ten are refused (false, nothing changed).
    bool SetPetSlots(int count, uint32_t value);
    bool SetMobGenSlots(int count);
    int petSlots = 0, mobGenSlots = 0;
    uint32_t petSlotValue = 0;

    // The notes of one page (at most 30 kept); the note of an index below the count, else null.
    void SetVoteNotes(std::span<const HouseVoteNote> notes);
    const HouseVoteNote* GetNote(int index) const;

private:
    std::map<uint32_t, HouseFurnitureRecord> placed_;
    std::map<int, HouseFurnitureRecord> pending_;
    std::array<HouseVoteNote, kHouseVoteNotesPerPage> notes_{};
    int noteCount_ = 0;
};
