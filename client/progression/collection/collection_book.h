// The collection book: items handed in are values in the five slots of an entry, entries are
// keyed by a 16-bit key (below 1024) on 32 pages (type 0..7 x page 0..3); the sums per type are
// the player's collection scores. The book also holds the item the player is about to hand in.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

class CCollectionData {
public:
    static constexpr int kTypes = 8;
    static constexpr int kPagesPerType = 4;
    static constexpr int kSlots = 5;
    static constexpr int kBonusType = 7;
    static constexpr int kMaxKey = 1023;
    static constexpr int32_t kMaxValue = 0x1FFFF;
    using Entry = std::array<int32_t, kSlots>;

    // What TestPendingItem answers for the pending item.
    enum PendingResult { kRefused = 0, kNewEntry = 1, kReplaces = 2, kNotBetter = 3 };
    struct PendingItem {
        int type = -1, page = -1, key = -1;
        int32_t value = 0;
        int slot = -1;
        uint32_t serialLow = 0, serialHigh = 0;
        uint64_t serial() const { return uint64_t(serialHigh) << 32 | serialLow; }
    };

    // Request flag 1; counts, scores, total, slot mask and the pending item 0; every page empty.
    void Init();
    // Type 7 goes to AddBonusEntry. Otherwise nothing unless type 0..6, page 0..3, key 0..1023,
    // slot 0..4 and value 0..131071: a new key gets an entry with only that slot set (the type's
    // count grows); an existing key takes the value when the slot is below the page's slot count
    // (the count grows when the slot was empty).
    void AddEntry(int type, int page, int key, int slot, int32_t value);
    // Type 7: nothing unless page 0..3 and slot 0..4 (and a key 0..1023). A new key gets an entry
    // with that slot set (the count grows); an existing key's slot must be below 4: an empty slot
    // takes the value (the count grows), a filled one old + value unless that exceeds five times
    // the value.
    void AddBonusEntry(int page, int key, int slot, int32_t value);
    // 4 for type 7; 5 for a page whose bit (type x 4 + page) of the slot mask is set, else 4; 0
    // for a type or page outside the book.
    int GetSlotCount(int type, int page) const;
    // The scores: per type the positive slot values below each entry's slot count; the total.
    void Recompute();
    // 0 when the key has no entry (or an unknown type or page) or its slot 0 is empty; else the
    // first empty slot below the slot count, or when all are filled the first smallest.
    int FindSlotToReplace(int type, int page, int key) const;
    void SetPendingItem(int type, int page, int key, int slot, int32_t value, uint32_t serialLow, uint32_t serialHigh);
    // Type, page, key and slot -1, the rest 0.
    void ClearPendingItem();
    // Sets the pending slot and answers: no entry for the key: slot 0, kNewEntry; type 7:
    // kRefused; a slot (FindSlotToReplace) holding less than the value: that slot, kReplaces;
    // otherwise kNotBetter (slot -1).
    PendingResult TestPendingItem();
    const PendingItem& GetPendingItem() const { return pending_; }
    // "DEBUG_colletion.txt" written whole (false when it could not be written): per type its
    // count, and the entries of the types that have one.
    std::string DumpText() const;
    bool DumpToFile(const char* path = "DEBUG_colletion.txt") const;

    // The slot values of a key on a page (null without an entry or for an unknown type or page).
    const Entry* Find(int type, int page, int key) const;
    const std::map<uint16_t, Entry>& Page(int type, int page) const;
    // The score of a type 0..7; any other index gives the total.
    int32_t Score(int type) const { return type >= 0 && type < kTypes ? scores_[size_t(type)] : total_; }
    int32_t Total() const { return total_; }
    int32_t Count(int type) const { return type >= 0 && type < kTypes ? counts_[size_t(type)] : 0; }
    uint32_t SlotMask() const { return slotMask_; }
    void SetSlotMask(uint32_t mask) { slotMask_ = mask; }
    bool Requested() const { return requested_; }
    void SetClosed(bool closed) { closed_ = closed; }
    bool Closed() const { return closed_; }

private:
    static bool ValidPage(int type, int page) { return type >= 0 && type < kTypes && page >= 0 && page < kPagesPerType; }
    std::map<uint16_t, Entry>& PageOf(int type, int page) { return pages_[size_t(type * kPagesPerType + page)]; }

    std::array<std::map<uint16_t, Entry>, kTypes * kPagesPerType> pages_;
    std::array<int32_t, kTypes> scores_{};
    int32_t total_ = 0;
    std::array<int32_t, kTypes> counts_{};
    bool requested_ = false;
    uint32_t slotMask_ = 0;
    PendingItem pending_;
    bool closed_ = false;
};

// A collection code as the server sends it (page in bits 30-31, key 20-29, slot 17-19, value
// 0-16) added to the book under its type (AddEntry: slots 5 to 7 are refused there).
void UnpackCollectionEntry(CCollectionData& book, int type, uint32_t code);
