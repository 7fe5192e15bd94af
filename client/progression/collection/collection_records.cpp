// The emote, crown and collection records as the event stream and the own-character messages
// write them.
#include "client/progression/collection/collection_records.h"

#include <algorithm>

// Applies single changes and whole sets to the emote, crown and collection records. Single setters
// check the slot, id or index first and change nothing when it is out of range. The owned crown
// count is taken again from the bits whenever the owned set changes, while the collection count
// changes only in Recount.
bool CEmoteData::SetQuickEmote(int slot, int emote) {
    if (slot < 0 || slot >= kQuickEmotes) return false;
    quick_[size_t(slot)] = int8_t(emote);
    return true;
}

int CEmoteData::GetQuickEmote(int slot) const { return slot >= 0 && slot < kQuickEmotes ? quick_[size_t(slot)] : -1; }

void CCrownData::SetOwned(int id, bool owned) {
    if (!IsCrownId(id)) return;
    owned_.set(size_t(id), owned);
    // A crown that is lost also gives up its second bit and is taken off, so neither outlasts
    // ownership.
    if (!owned) {
        second_.reset(size_t(id));
        if (equipped_ == id) equipped_ = 0;
    }
    ownedCount_ = int(owned_.count());
}

void CCrownData::CopyOwnedSet(std::span<const uint8_t> bits) {
    owned_.reset();
    // Crown 10 is bit 2 of byte 1. Bit 0 is skipped, and crowns past the end of a short span stay
    // unowned.
    for (size_t n = 1; n < kCrownBits; ++n)
        if (n / 8 < bits.size() && (bits[n / 8] >> (n % 8) & 1)) owned_.set(n);
    ownedCount_ = int(owned_.count());
}

void CCrownData::SetSecond(int id, bool on) {
    if (IsCrownId(id)) second_.set(size_t(id), on);
}

bool CCollectionData::StoreEntry(uint32_t index, const CollectionEntry& entry) {
    if (index >= kEntries) return false;
    entries_[index] = entry;
    return true;
}

CollectionEntry CCollectionData::Entry(uint32_t index) const {
    auto it = entries_.find(index);
    return it == entries_.end() ? CollectionEntry{} : it->second;
}

// StoreEntry does not touch the count, so this has to run after entries were stored. Entries with
// 0 points are not counted.
void CCollectionData::Recount() {
    count_ = 0;
    for (const auto& [index, entry] : entries_)
        if (entry.points != 0) ++count_;
}

bool UnpackCollectionEntry(CCollectionData& collection, uint32_t index, uint32_t packed) {
    if (index > 0xFFFF) return false;
    CollectionEntry e;
    // For example, 0x80540005 unpacks to state 2, grade 5, slot 2 and points 5.
    e.state = uint8_t(packed >> 30);
    e.grade = uint16_t((packed >> 20) & 0x3FF);
    e.slot = uint8_t((packed >> 17) & 0x7);
    e.points = packed & 0x1FFFF;
    return collection.StoreEntry(index, e);
}

void CEmoteData::SetAvailable(std::span<const uint8_t> flags) {
    available_.reset();
    for (size_t k = 0; k < flags.size() && k < size_t(kEmotes); ++k) available_.set(k, flags[k] != 0);
}

void CCrownData::SetAll(std::span<const uint8_t> owned) {
    CopyOwnedSet(owned);
    // Needs the owned set copied above. With 1 and 2 in second_ and a new owned set of 2 and 3,
    // only 2 remains, so crown 3 starts with its bit clear.
    second_ = initialised_ ? (second_ & owned_) : owned_;
    initialised_ = true;
}

bool CCrownData::GetSeenSet(std::span<uint8_t> out) const {
    if (!initialised_ || out.size() < kSetBytes) return false;
    std::fill(out.begin(), out.begin() + kSetBytes, uint8_t(0));
    for (size_t n = 0; n < size_t(kCrownBits); ++n)
        if (second_.test(n)) out[n / 8] |= uint8_t(1u << (n % 8));
    return true;
}
