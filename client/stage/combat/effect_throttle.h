// The effect throttle: while many script instances run, effects of other players' actions get a
// token budget per kind and a minimum interval per key; the own side's effects never ask it.
// Times are the engine's 32-bit millisecond tick count; every difference is unsigned 32-bit, so
// the count wrapping past 2^32 changes nothing.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CSpriteManager;

// The recent keys of one effect kind: key -> tick count of its last allowed effect, in an open
// addressed table of a power-of-two size (a multiply and a mask find a key's slot; a fight asks
// it for every effect, and the keys an interval keeps are few).
class RecentKeyTable {
public:
    // The key's time, or null when it is not recorded.
    uint32_t* Find(uint32_t key);
    void Set(uint32_t key, uint32_t time);
    // Removes every key whose age (now - time, unsigned) is at least `interval`.
    void EraseOlderThan(uint32_t now, uint32_t interval);
    void Clear();
    size_t size() const { return size_; }

private:
    struct Slot {
        uint32_t key = 0, time = 0;
        bool used = false;
    };
    size_t SlotOf(uint32_t key) const;
    void Rebuild(size_t capacity, uint32_t now, uint32_t interval, bool prune);
    std::vector<Slot> slots_;
    size_t size_ = 0;
    int shift_ = 32;
};

class CEffectThrottle {
public:
    // Effect kinds: 0 skill scripts between other objects, 1 floating numbers (key: the cell),
    // 2 collision scripts of a hit (key: the object), 3 hit and miss sounds.
    static constexpr int kKinds = 4;
    static constexpr int kActiveAt = 1500, kInactiveBelow = 800;
    static constexpr uint32_t kSampleEveryMs = 250, kMaxRefillMs = 10000;
    static constexpr size_t kPruneAtKeys = 256;

    CEffectThrottle() { Reset(); }

    // Every kind back to its burst with no keys remembered; inactive and not sampled.
    void Reset();
    bool NeedsLoadSample(uint32_t now) const { return !sampled_ || now - sampleTime_ >= kSampleEveryMs; }
    void SampleLoad(uint32_t now, int runningInstances);
    bool IsHighLoad() const { return highLoad_; }
    // Whether one more effect of the kind and key may start now; counted only while active.
    bool Allow(int kind, uint32_t key, uint32_t now);

    // The kind's tokens in thousandths (tests and the bench read them).
    uint32_t Tokens(int kind) const { return kind >= 0 && kind < kKinds ? budgets_[size_t(kind)].tokens : 0; }
    size_t RecentKeys(int kind) const {
        return kind >= 0 && kind < kKinds ? budgets_[size_t(kind)].recent.size() : 0;
    }

private:
    struct Budget {
        uint32_t tokens = 0;
        uint32_t lastRefill = 0;
        RecentKeyTable recent;
    };
    std::array<Budget, kKinds> budgets_;
    bool highLoad_ = false;
    bool sampled_ = false;
    uint32_t sampleTime_ = 0;
};

// Removes from the list every handle that no longer resolves to an object, moving the last
// element into each freed place (the order is not kept).
void SweepDeadHandles(const CSpriteManager& sprites, std::vector<uint32_t>& handles);
