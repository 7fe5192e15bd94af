// The own character's emotes, crowns and prestige, and the collection book: records held by the
// stage proc for its life. The event stream keeps them current; their windows come with those
// features.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <span>

class CEmoteData {
public:
    static constexpr int kQuickEmotes = 4;
    // Quick-emote slot 0..3 = emote (kept as a signed byte; -1 empties it). False for another slot.
    bool SetQuickEmote(int slot, int emote);
    // The emote of a quick slot, -1 when empty or for another slot.
    int GetQuickEmote(int slot) const;
    // The emote list: one flag per emote (66, by the body byte's emote table), as many as given.
    static constexpr int kEmotes = 66;
    void SetAvailable(std::span<const uint8_t> flags);
    bool IsAvailable(int emote) const { return emote >= 0 && emote < kEmotes && available_.test(size_t(emote)); }

private:
    std::array<int8_t, kQuickEmotes> quick_{-1, -1, -1, -1};
    std::bitset<kEmotes> available_;
};

class CCrownData {
public:
    // Crown ids run from 1 to 1023 (bit 0 of each set is unused).
    static constexpr int kCrownBits = 1024;
    static bool IsCrownId(int id) { return id >= 1 && id < kCrownBits; }

    bool Has(int id) const { return IsCrownId(id) && owned_.test(size_t(id)); }
    bool HasSecond(int id) const { return IsCrownId(id) && second_.test(size_t(id)); }
    // Owned: sets the crown's bit. Not owned: clears it and its second bit and unequips it when it
    // is the equipped crown. Either way the owned crowns are counted again. Ids outside 1..1023
    // change nothing.
    void SetOwned(int id, bool owned);
    void SetSecond(int id, bool on);
    // The owned crowns replaced by a bit set (bit n of byte n / 8 for crown n, lowest bit first;
    // bytes past the set's end count as 0, bit 0 stays unused); the owned crowns are counted again.
    void CopyOwnedSet(std::span<const uint8_t> bits);
    // The 128-byte owned set (bit n of byte n / 8 for crown n): the first time the seen set
    // becomes a copy of it, so every crown owned at login counts as seen; later the seen set
    // keeps only its bits that are also in the new set. Shorter input leaves the rest empty.
    static constexpr size_t kSetBytes = kCrownBits / 8;
    void SetAll(std::span<const uint8_t> owned);
    // The seen set as 128 bytes; false (nothing written) until a set was given.
    bool GetSeenSet(std::span<uint8_t> out) const;
    // The equipped crown (0: none); any id outside 1..1023 equips none.
    void SetEquipped(int id) { equipped_ = IsCrownId(id) ? id : 0; }
    int Equipped() const { return equipped_; }
    int OwnedCount() const { return ownedCount_; }
    // The prestige record's id and value.
    void SetPrestige(int id, int value) {
        prestigeId_ = id;
        prestigeValue_ = value;
    }
    int PrestigeId() const { return prestigeId_; }
    int PrestigeValue() const { return prestigeValue_; }

private:
    std::bitset<kCrownBits> owned_, second_;
    bool initialised_ = false;
    int equipped_ = 0, ownedCount_ = 0, prestigeId_ = 0, prestigeValue_ = 0;
};

// One entry of the collection book, unpacked from its 32-bit server form.
struct CollectionEntry {
    uint8_t state = 0;    // bits 30 and 31
    uint16_t grade = 0;   // bits 20 to 29
    uint8_t slot = 0;     // bits 17 to 19
    uint32_t points = 0;  // bits 0 to 16
    bool operator==(const CollectionEntry&) const = default;
};

class CCollectionData {
public:
    // The book's entries by index: one per collection record (nine types of 500 levels).
    static constexpr uint32_t kEntries = 9 * 500;

    // False (nothing stored) for an index outside the book.
    bool StoreEntry(uint32_t index, const CollectionEntry& entry);
    // The entry of an index (empty for an index outside the book or never stored).
    CollectionEntry Entry(uint32_t index) const;
    // Counts the entries that hold points.
    void Recount();
    int Count() const { return count_; }
    void SetTotal(uint32_t total) { total_ = total; }
    uint32_t Total() const { return total_; }
    void SetClosed(bool closed) { closed_ = closed; }
    bool Closed() const { return closed_; }
    void Clear() { *this = CCollectionData{}; }

private:
    std::map<uint32_t, CollectionEntry> entries_;
    int count_ = 0;
    uint32_t total_ = 0;
    bool closed_ = false;
};

// Stores into the entry of a 16-bit index the four values of a packed 32-bit value: bits 30 and
// 31, bits 20 to 29, bits 17 to 19 and bits 0 to 16. False for an index outside the book.
bool UnpackCollectionEntry(CCollectionData& collection, uint32_t index, uint32_t packed);
