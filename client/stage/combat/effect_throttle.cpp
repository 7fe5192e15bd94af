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
constexpr KindRule kRules[CEffectThrottle::kKinds] = {{10, 10, 300}, {30, 30, 100}, {4, 4, 500}, {12, 3, 0}};
constexpr uint32_t kOne = 1000;
}  // namespace

void CEffectThrottle::Reset() {
    for (size_t k = 0; k < budgets_.size(); ++k) {
        budgets_[k].tokens = kRules[k].burst * kOne;
        budgets_[k].lastRefill = 0;
        budgets_[k].recent.clear();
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
    const KindRule& rule = kRules[kind];
    Budget& b = budgets_[size_t(kind)];
    // At most ten seconds credited, so the product stays far inside 32 bits (30 x 10,000).
    const uint32_t elapsed = std::min(now - b.lastRefill, kMaxRefillMs);
    b.lastRefill = now;
    b.tokens = std::min(b.tokens + rule.perSecond * elapsed, rule.burst * kOne);
    if (rule.intervalMs != 0) {
        const auto it = b.recent.find(key);
        if (it != b.recent.end() && now - it->second < rule.intervalMs) return false;
    }
    if (b.tokens < kOne) return false;
    b.tokens -= kOne;
    if (rule.intervalMs == 0) return true;
    if (b.recent.size() >= kPruneAtKeys)
        std::erase_if(b.recent, [&](const auto& entry) { return now - entry.second >= rule.intervalMs; });
    b.recent[key] = now;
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
