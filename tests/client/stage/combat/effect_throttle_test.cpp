// The effect throttle: the load switch with its two thresholds, each kind's burst, rate and
// per-key interval, the refill cap, kinds outside the table, the tick count wrapping, and the
// sweep of dead handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/stage/combat/effect_throttle.h"
#include "client/world/objects/sprite_manager.h"

namespace effect_throttle_test {

CEffectThrottle Active(uint32_t now) {
    CEffectThrottle t;
    t.SampleLoad(now, CEffectThrottle::kActiveAt);
    return t;
}

// How many effects of the kind pass at one instant, each with a key of its own.
int PassingAt(CEffectThrottle& t, int kind, uint32_t now, uint32_t firstKey = 0) {
    int n = 0;
    for (uint32_t k = 0; k < 100; ++k) n += t.Allow(kind, firstKey + k, now) ? 1 : 0;
    return n;
}

TEST(EffectThrottle, TheLoadSwitchesOnAt1500AndOffBelow800) {
    struct Step {
        int running;
        bool active;
    };
    // From inactive up, then back down: between the thresholds nothing changes.
    const Step steps[] = {{1499, false}, {1500, true}, {1499, true}, {800, true}, {799, false}, {1499, false}};
    CEffectThrottle t;
    uint32_t now = 1000;
    EXPECT_TRUE(t.NeedsLoadSample(now));
    for (const Step& s : steps) {
        t.SampleLoad(now, s.running);
        EXPECT_EQ(t.IsHighLoad(), s.active) << s.running;
        EXPECT_FALSE(t.NeedsLoadSample(now + 249));
        EXPECT_TRUE(t.NeedsLoadSample(now + 250));
        now += 250;
    }
    // While inactive every effect passes and nothing is counted.
    EXPECT_EQ(PassingAt(t, 3, now), 100);
    EXPECT_EQ(t.Tokens(3), 3000u);
    t.SampleLoad(now, 5000);
    t.Reset();
    EXPECT_FALSE(t.IsHighLoad());
    EXPECT_TRUE(t.NeedsLoadSample(now));
}

TEST(EffectThrottle, EachKindHasItsBurstThenItsRate) {
    struct Case {
        int kind;
        int burst;
        int perSecond;
    };
    for (const Case c : {Case{0, 10, 10}, Case{1, 30, 30}, Case{2, 4, 4}, Case{3, 3, 12}}) {
        uint32_t now = 50000;
        CEffectThrottle t = Active(now);
        EXPECT_EQ(PassingAt(t, c.kind, now, 0), c.burst) << c.kind;
        // One second later: the rate's worth, with keys never seen before.
        now += 1000;
        EXPECT_EQ(PassingAt(t, c.kind, now, 1000), std::min(c.perSecond, c.burst)) << c.kind;
    }
    // Kind 3: 12 a second arrive as one every 84 ms or so, never more than 3 at once.
    uint32_t now = 9000;
    CEffectThrottle t = Active(now);
    int passed = 0;
    for (int ms = 0; ms < 10000; ms += 10) passed += t.Allow(3, 0, now + uint32_t(ms)) ? 1 : 0;
    EXPECT_EQ(passed, 3 + 12 * 10 - 1);
}

TEST(EffectThrottle, APerKeyIntervalRefusesARepeatEvenWithTokensLeft) {
    uint32_t now = 70000;
    CEffectThrottle t = Active(now);
    EXPECT_TRUE(t.Allow(2, 42, now));
    EXPECT_FALSE(t.Allow(2, 42, now + 499));
    EXPECT_GE(t.Tokens(2), 1000u);
    EXPECT_TRUE(t.Allow(2, 43, now + 499));
    EXPECT_TRUE(t.Allow(2, 42, now + 500));
    // Kind 3 has no per-key check: the same key passes until the tokens end.
    EXPECT_TRUE(t.Allow(3, 0, now));
    EXPECT_TRUE(t.Allow(3, 0, now));
    EXPECT_TRUE(t.Allow(3, 0, now));
    EXPECT_FALSE(t.Allow(3, 0, now));
    EXPECT_EQ(t.RecentKeys(3), 0u);
    // Kinds outside the table always pass.
    for (int kind : {-1, 4, 1000}) EXPECT_TRUE(t.Allow(kind, 1, now)) << kind;
}

TEST(EffectThrottle, TheRefillIsCappedAndSurvivesTheTickCountWrapping) {
    // Twenty seconds of rest give exactly the burst of 30, and over the wrap of the 32-bit
    // count the elapsed time is still the real one.
    for (uint32_t start : {100000u, 0xFFFFFFFFu - 5000u}) {
        CEffectThrottle t = Active(start);
        EXPECT_EQ(PassingAt(t, 1, start, 0), 30);
        EXPECT_EQ(t.Tokens(1), 0u);
        const uint32_t later = start + 20000;
        EXPECT_EQ(PassingAt(t, 1, later, 500), 30) << start;
        // 100 ms after the wrap: three more tokens, not a reset of the budget.
        EXPECT_EQ(PassingAt(t, 1, later + 100, 1000), 3) << start;
    }
    const uint32_t start = 0xFFFFFFFFu - 50;
    CEffectThrottle t = Active(start);
    EXPECT_TRUE(t.Allow(2, 7, start));
    EXPECT_FALSE(t.Allow(2, 7, start + 400));  // past 2^32, still within 500 ms
    EXPECT_TRUE(t.Allow(2, 7, start + 500));
}

TEST(EffectThrottle, KeysArePrunedAt256ByAge) {
    uint32_t now = 100000;
    CEffectThrottle t = Active(now);
    // 256 keys of kind 0 over 26 seconds (the budget refills 10 a second).
    for (uint32_t k = 0; k < 256; ++k) {
        ASSERT_TRUE(t.Allow(0, k, now)) << k;
        if (k % 10 == 9) now += 1000;
    }
    EXPECT_EQ(t.RecentKeys(0), 256u);
    // The next key clears every key older than 300 ms: those of the last 6 calls (same instant) stay.
    EXPECT_TRUE(t.Allow(0, 9999, now));
    EXPECT_EQ(t.RecentKeys(0), 256u % 10 + 1);
}

TEST(EffectThrottle, SweepingKeepsOnlyLiveHandles) {
    CSpriteManager sprites;
    CSprite* a = sprites.CreateBareObject(0x1, 0, 0, 0, 0, 0);
    CSprite* b = sprites.CreateBareObject(0x1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(a && b);
    const uint32_t live[] = {a->handle, b->handle};
    std::vector<uint32_t> handles = {0xDEAD0001u, live[0], 0, live[1], 0xDEAD0002u};
    SweepDeadHandles(sprites, handles);
    std::sort(handles.begin(), handles.end());
    std::vector<uint32_t> expected(std::begin(live), std::end(live));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(handles, expected);
}

// The recent-key table answers as the standard library's hash map does over a long random run of
// sets, lookups and prunes, keys that share their slot included (multiples of 2^26 all land in
// slot 0 while the table has 64 slots).
TEST(EffectThrottle, RecentKeysBehaveAsAHashMap) {
    RecentKeyTable table;
    std::unordered_map<uint32_t, uint32_t> model;
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (uint32_t now = 0; now < 20000; ++now) {
        const uint32_t r = next();
        const uint32_t key = r % 3 == 0 ? (r >> 8) % 4 << 26 : (r >> 8) % 600;
        switch ((r >> 4) % 8) {
        case 0:
            table.EraseOlderThan(now, 40);
            std::erase_if(model, [&](const auto& e) { return now - e.second >= 40; });
            break;
        case 1:
        case 2:
        case 3:
            table.Set(key, now);
            model[key] = now;
            break;
        default: {
            const uint32_t* t = table.Find(key);
            const auto it = model.find(key);
            ASSERT_EQ(t != nullptr, it != model.end()) << key << " at " << now;
            if (t) ASSERT_EQ(*t, it->second) << key;
        }
        }
        ASSERT_EQ(table.size(), model.size()) << now;
    }
    for (const auto& [key, time] : model) ASSERT_TRUE(table.Find(key) && *table.Find(key) == time) << key;
    table.Clear();
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace effect_throttle_test
