// Crowns and prestige over the Crown and Prestige records.
#include "client/progression/collection/crown_data.h"

#include <algorithm>
#include <limits>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/shop_tables.h"

// Keeps the owned and seen crowns as bit sets and derives prestige points and level from the owned
// ones. SetOwned and SetAll both end in RecomputePoints, which overwrites whatever
// SetPrestigeLevel stored before. GetSeenSet writes nothing until a first SetAll has run.
void CCrownData::Reset() { *this = CCrownData{}; }

void CCrownData::MarkSeen(int id) {
    if (Has(id)) seen_.set(size_t(id));
}

void CCrownData::SetEquipped(int id) {
    if (!IsCrownId(id)) equipped_ = 0;
    else if (Has(id) && datas::GetCrownData(id)) equipped_ = id;
}

void CCrownData::SetOwned(int id, bool on) {
    if (!IsCrownId(id)) return;
    if (on) {
        owned_.set(size_t(id));
    } else {
        owned_.reset(size_t(id));
        // Without this, a crown lost and gained again would count as seen and IsNew would miss it.
        seen_.reset(size_t(id));
        if (equipped_ == id) equipped_ = 0;
    }
    RecomputePoints();
}

void CCrownData::SetAll(std::span<const uint8_t> owned) {
    std::bitset<kCrownBits> set;
    for (size_t n = 1; n < size_t(kCrownBits) && n / 8 < owned.size(); ++n)
        if (owned[n / 8] >> (n % 8) & 1) set.set(n);
    // Reads initialised_ before it is set below. On later calls a crown new to the set has no seen
    // bit, so IsNew reports it.
    seen_ = initialised_ ? (seen_ & set) : set;
    owned_ = set;
    initialised_ = true;
    RecomputePoints();
}

void CCrownData::RecomputePoints() {
    int64_t sum = 0;
    for (int id = 1; id < kCrownBits; ++id)
        if (owned_.test(size_t(id))) sum += std::max(GetPoints(id), 0);
    points_ = int(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    level_ = 0;
    for (int level = 1; level <= kMaxPrestigeLevel; ++level) {
        const PrestigeDefine* record = datas::GetPrestigeData(level);
        // Stops at the first level that is missing or out of reach, so later levels are not looked
        // at. If levels 1 to 3 need 0, 100 and 250 points, 180 points give level 2.
        if (!record || record->prestige_value > points_) break;
        level_ = level;
    }
}

void CCrownData::SetPrestigeLevel(int level) {
    const PrestigeDefine* record = level > 0 ? datas::GetPrestigeData(level) : nullptr;
    // The level is kept even when it has no record; the points then become 0.
    level_ = level;
    points_ = record ? record->prestige_value : 0;
}

int CCrownData::CountOwned() const {
    int count = 0;
    for (int id = 1; id < kCrownBits && datas::GetCrownData(id); ++id)
        if (owned_.test(size_t(id))) ++count;
    return count;
}

int CCrownData::GetPoints(int id) {
    const CrownDefine* record = IsCrownId(id) ? datas::GetCrownData(id) : nullptr;
    return record ? record->prestige : 0;
}

bool CCrownData::GetSeenSet(std::span<uint8_t> out) const {
    if (!initialised_ || out.size() < kSetBytes) return false;
    std::fill(out.begin(), out.begin() + kSetBytes, uint8_t(0));
    // Same bit layout as SetAll reads: crown 10 is bit 2 of byte 1.
    for (size_t n = 1; n < size_t(kCrownBits); ++n)
        if (seen_.test(n)) out[n / 8] |= uint8_t(1u << (n % 8));
    return true;
}
