// The emote, crown and collection records as the event stream and the own-character messages
// write them.
#include "client/progression/collection/collection_records.h"

bool CEmoteData::SetQuickEmote(int slot, int emote) {
    if (slot < 0 || slot >= kQuickEmotes) return false;
    quick_[size_t(slot)] = int8_t(emote);
    return true;
}

int CEmoteData::GetQuickEmote(int slot) const { return slot >= 0 && slot < kQuickEmotes ? quick_[size_t(slot)] : -1; }

void CCrownData::SetOwned(int id, bool owned) {
    if (!IsCrownId(id)) return;
    owned_.set(size_t(id), owned);
    if (!owned) {
        second_.reset(size_t(id));
        if (equipped_ == id) equipped_ = 0;
    }
    ownedCount_ = int(owned_.count());
}

void CCrownData::CopyOwnedSet(std::span<const uint8_t> bits) {
    owned_.reset();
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

void CCollectionData::Recount() {
    count_ = 0;
    for (const auto& [index, entry] : entries_)
        if (entry.points != 0) ++count_;
}

bool UnpackCollectionEntry(CCollectionData& collection, uint32_t index, uint32_t packed) {
    if (index > 0xFFFF) return false;
    CollectionEntry e;
    e.state = uint8_t(packed >> 30);
    e.grade = uint16_t((packed >> 20) & 0x3FF);
    e.slot = uint8_t((packed >> 17) & 0x7);
    e.points = packed & 0x1FFFF;
    return collection.StoreEntry(index, e);
}
