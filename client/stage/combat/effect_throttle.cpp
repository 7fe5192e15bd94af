// The effect throttle's budgets and the sweep of dead floating-number handles.
#include "client/stage/combat/effect_throttle.h"

#include <algorithm>

#include "client/world/objects/sprite_manager.h"

namespace {
struct KindRule {
    uint32_t perSecond;  // tokens a second
    uint32_t burst;      // tokens
    uint32_t intervalMs; // 0: no per-key check
};
constexpr KindRule kThrottleRules[CEffectThrottle::kKinds] = {{10, 10, 300}, {30, 30, 100}, {4, 4, 500}, {12, 3, 0}};
constexpr uint32_t kOne = 1000;
}  // namespace

size_t RecentKeyTable::SlotOf(uint32_t key) const { return size_t((key * 0x9E3779B1u) >> shift_); }

uint32_t* RecentKeyTable::Find(uint32_t key) {
    if (size_ == 0) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = SlotOf(key);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.used) return nullptr;
        if (s.key == key) return &s.time;
    }
}

void RecentKeyTable::Set(uint32_t key, uint32_t time) {
    if (uint32_t* t = Find(key)) {
        *t = time;
        return;
    }
    // At most half full: every probe ends at a free slot soon.
    if ((size_ + 1) * 2 > slots_.size()) Rebuild(slots_.empty() ? 64 : slots_.size() * 2, 0, 0, false);
    const size_t mask = slots_.size() - 1;
    size_t i = SlotOf(key);
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = {key, time, true};
    ++size_;
}

void RecentKeyTable::EraseOlderThan(uint32_t now, uint32_t interval) { Rebuild(slots_.size(), now, interval, true); }

void RecentKeyTable::Clear() {
    slots_.clear();
    size_ = 0;
    shift_ = 32;
}

void RecentKeyTable::Rebuild(size_t capacity, uint32_t now, uint32_t interval, bool prune) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    size_ = 0;
    shift_ = 32;
    for (size_t c = capacity; c > 1; c >>= 1) --shift_;
    const size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (!s.used || (prune && now - s.time >= interval)) continue;
        size_t i = SlotOf(s.key);
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = s;
        ++size_;
    }
}

void CEffectThrottle::Reset() {
    for (size_t k = 0; k < budgets_.size(); ++k) {
        budgets_[k].tokens = kThrottleRules[k].burst * kOne;
        budgets_[k].lastRefill = 0;
        budgets_[k].recent.Clear();
    }
    highLoad_ = sampled_ = false;
    sampleTime_ = 0;
}

void CEffectThrottle::SampleLoad(uint32_t now, int runningInstances) {
    sampled_ = true;
    sampleTime_ = now;
    if (runningInstances >= kActiveAt) highLoad_ = true;
    else if (runningInstances < kInactiveBelow) highLoad_ = false;
}

bool CEffectThrottle::Allow(int kind, uint32_t key, uint32_t now) {
    if (!highLoad_ || kind < 0 || kind >= kKinds) return true;
    const KindRule& rule = kThrottleRules[kind];
    Budget& b = budgets_[size_t(kind)];
    // At most ten seconds credited, so the product stays far inside 32 bits (30 x 10,000).
    const uint32_t elapsed = std::min(now - b.lastRefill, kMaxRefillMs);
    b.lastRefill = now;
    b.tokens = std::min(b.tokens + rule.perSecond * elapsed, rule.burst * kOne);
    if (rule.intervalMs == 0) {
        if (b.tokens < kOne) return false;
        b.tokens -= kOne;
        return true;
    }
    // One lookup of the key serves the interval check and the record of this start.
    uint32_t* last = b.recent.Find(key);
    if (last && now - *last < rule.intervalMs) return false;
    if (b.tokens < kOne) return false;
    b.tokens -= kOne;
    if (b.recent.size() >= kPruneAtKeys) {
        // The key, if recorded, is at least an interval old and goes with the others.
        b.recent.EraseOlderThan(now, rule.intervalMs);
        b.recent.Set(key, now);
    } else if (last) {
        *last = now;
    } else {
        b.recent.Set(key, now);
    }
    return true;
}

void SweepDeadHandles(const CSpriteManager& sprites, std::vector<uint32_t>& handles) {
    for (size_t i = 0; i < handles.size();) {
        if (sprites.GetObject(handles[i])) {
            ++i;
            continue;
        }
        handles[i] = handles.back();
        handles.pop_back();
    }
}
