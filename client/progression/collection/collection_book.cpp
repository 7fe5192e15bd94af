// The collection book's entries, scores, pending item and debug listing.
#include "client/progression/collection/collection_book.h"

#include <algorithm>
#include <limits>

#include "engine/config/profile_writer.h"
#include "engine/util/format_checked.h"

// Stores entries in one ordered map per page and derives the scores from them on request. Adding
// an entry changes the type's count at once, but scores and total stay as they were until
// Recompute runs. The slot mask decides how many slots of a page are scored, and Init clears it,
// so it has to be set after Init. For a hand-in, SetPendingItem stores the candidate, and
// TestPendingItem compares it with the entry under its key and writes back the slot it would take.
void CCollectionData::Init() {
    for (auto& page : pages_) page.clear();
    scores_.fill(0);
    counts_.fill(0);
    total_ = 0;
    slotMask_ = 0;
    pending_ = PendingItem{0, 0, 0, 0, 0, 0, 0};
    requested_ = true;
}

void CCollectionData::AddEntry(int type, int page, int key, int slot, int32_t value) {
    if (type == kBonusType) return AddBonusEntry(page, key, slot, value);
    if (!ValidPage(type, page) || key < 0 || key > kMaxKey || slot < 0 || slot >= kSlots || value < 0 || value > kMaxValue)
        return;
    auto& entries = PageOf(type, page);
    auto it = entries.find(uint16_t(key));
    // A new key skips the slot count test: slot 4 is stored even on a four-slot page, but
    // Recompute leaves it out until the page's mask bit is set.
    if (it == entries.end()) {
        Entry entry{};
        entry[size_t(slot)] = value;
        entries.emplace(uint16_t(key), entry);
        ++counts_[size_t(type)];
        return;
    }
    if (slot >= GetSlotCount(type, page)) return;
    // The count follows filled slots, not keys, so overwriting a value that is not zero leaves it
    // alone.
    if (it->second[size_t(slot)] == 0) ++counts_[size_t(type)];
    it->second[size_t(slot)] = value;
}

void CCollectionData::AddBonusEntry(int page, int key, int slot, int32_t value) {
    if (page < 0 || page >= kPagesPerType || key < 0 || key > kMaxKey || slot < 0 || slot >= kSlots) return;
    auto& entries = PageOf(kBonusType, page);
    auto it = entries.find(uint16_t(key));
    if (it == entries.end()) {
        Entry entry{};
        entry[size_t(slot)] = value;
        entries.emplace(uint16_t(key), entry);
        ++counts_[kBonusType];
        return;
    }
    if (slot >= GetSlotCount(kBonusType, page)) return;
    int32_t& held = it->second[size_t(slot)];
    if (held == 0) {
        held = value;
        ++counts_[kBonusType];
        return;
    }
    // Added in 64 bits so that the sum cannot overflow before it is tested.
    const int64_t sum = int64_t(held) + value;
    // The limit depends on the value being added. With 400 held, adding 100 gives 500 and is kept;
    // another 100 would make 600 and is dropped, while 200 would still be taken, as 700 is within
    // 1000.
    if (sum > int64_t(value) * 5) return;
    held = int32_t(sum);
}

int CCollectionData::GetSlotCount(int type, int page) const {
    if (!ValidPage(type, page)) return 0;
    if (type == kBonusType) return 4;
    // Tests a single mask bit: type 2, page 3 reads bit 11. Type 7 has returned by now, so only
    // bits 0 to 27 matter.
    return slotMask_ >> (type * kPagesPerType + page) & 1 ? 5 : 4;
}

void CCollectionData::Recompute() {
    int64_t total = 0;
    for (int type = 0; type < kTypes; ++type) {
        int64_t score = 0;
        for (int page = 0; page < kPagesPerType; ++page) {
            const int slots = GetSlotCount(type, page);
            for (const auto& [key, entry] : PageOf(type, page))
                for (int s = 0; s < slots; ++s) score += std::max(entry[size_t(s)], 0);
        }
        // Each score is summed in 64 bits and clamped to the 32-bit maximum; the total is built
        // from the clamped scores and clamped again.
        scores_[size_t(type)] = int32_t(std::min<int64_t>(score, std::numeric_limits<int32_t>::max()));
        total += scores_[size_t(type)];
    }
    total_ = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

const CCollectionData::Entry* CCollectionData::Find(int type, int page, int key) const {
    // The upper bound protects the cast below, which would otherwise wrap key 65536 onto key 0.
    if (!ValidPage(type, page) || key < 0 || key > 0xFFFF) return nullptr;
    const auto& entries = pages_[size_t(type * kPagesPerType + page)];
    auto it = entries.find(uint16_t(key));
    return it == entries.end() ? nullptr : &it->second;
}

const std::map<uint16_t, CCollectionData::Entry>& CCollectionData::Page(int type, int page) const {
    // Static, so the returned reference stays valid after the call.
    static const std::map<uint16_t, Entry> kNone;
    return ValidPage(type, page) ? pages_[size_t(type * kPagesPerType + page)] : kNone;
}

int CCollectionData::FindSlotToReplace(int type, int page, int key) const {
    const Entry* entry = Find(type, page, key);
    if (!entry || (*entry)[0] == 0) return 0;
    const int slots = GetSlotCount(type, page);
    for (int s = 0; s < slots; ++s)
        if ((*entry)[size_t(s)] == 0) return s;
    int smallest = 0;
    // The strict comparison keeps the lowest slot on a tie: 30, 10, 10, 20 gives slot 1.
    for (int s = 1; s < slots; ++s)
        if ((*entry)[size_t(s)] < (*entry)[size_t(smallest)]) smallest = s;
    return smallest;
}

void CCollectionData::SetPendingItem(int type, int page, int key, int slot, int32_t value, uint32_t serialLow,
                                     uint32_t serialHigh) {
    // The struct holds value before slot, the reverse of the parameter order.
    pending_ = PendingItem{type, page, key, value, slot, serialLow, serialHigh};
}

void CCollectionData::ClearPendingItem() { pending_ = PendingItem{}; }

CCollectionData::PendingResult CCollectionData::TestPendingItem() {
    PendingItem& p = pending_;
    // Cleared first so that kRefused and kNotBetter leave no slot behind from an earlier test.
    p.slot = -1;
    const Entry* entry = Find(p.type, p.page, p.key);
    if (!entry) {
        p.slot = 0;
        return kNewEntry;
    }
    if (p.type == kBonusType) return kRefused;
    const int slot = FindSlotToReplace(p.type, p.page, p.key);
    // An empty slot holds 0, so a positive value takes it. When all slots are filled the value
    // must beat the smallest one; an equal value is not better.
    if ((*entry)[size_t(slot)] < p.value) {
        p.slot = slot;
        return kReplaces;
    }
    return kNotBetter;
}

std::string CCollectionData::DumpText() const {
    std::string out;
    for (int type = 0; type < kTypes; ++type) {
        out += FormatCheckedString("TYPE %d [Total : %d]\n", type, counts_[size_t(type)]);
        if (counts_[size_t(type)] == 0) continue;
        for (int page = 0; page < kPagesPerType; ++page) {
            out += FormatCheckedString("   Page %d >\n", page);
            for (const auto& [key, entry] : Page(type, page)) {
                out += FormatCheckedString("      Level %d :", int(key));
                for (int32_t v : entry) out += FormatCheckedString("[%d] ", v);
                out += "\n";
            }
        }
    }
    return out;
}

bool CCollectionData::DumpToFile(const char* path) const { return WriteFileAtomic(path, DumpText()); }

void UnpackCollectionEntry(CCollectionData& book, int type, uint32_t code) {
    // For example, 0x40A60064 unpacks to page 1, key 10, slot 3 and value 100.
    book.AddEntry(type, int(code >> 30), int(code >> 20 & 0x3FF), int(code >> 17 & 0x7), int32_t(code & 0x1FFFF));
}
