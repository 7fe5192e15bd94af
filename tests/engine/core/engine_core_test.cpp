// Engine globals, clock, random generator, threads, locks and the string pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "tests/support/test_support.h"

namespace {

TEST(EngineRandom, SequenceFromSeedZero) {
    RandomSeed(0);
    EXPECT_EQ(Random(), 2531011);
    EXPECT_EQ(Random(), 505908858);
    EXPECT_EQ(Random(), 1391876949);
}

TEST(EngineRandom, RangeZeroDoesNotAdvance) {
    RandomSeed(12345);
    EXPECT_EQ(RandomRange(0), 0);
    EXPECT_EQ(RandomGetSeed(), 12345u);
    RandomSeed(0);
    EXPECT_EQ(RandomRange(1000), 2531011 % 1000);
}

TEST(EngineRandom, WeightedPicks) {
    // Empty, all zero, and terminated lists.
    EXPECT_EQ(RandomPickWeighted({-1}), -1);
    EXPECT_EQ(RandomPickWeighted({0, 0, -1}), -1);
    EXPECT_EQ(RandomPickWeightedArray(nullptr, 0), -1);
    int zeros[] = {0, 0};
    EXPECT_EQ(RandomPickWeightedArray(zeros, 2), -1);
    // A single non-zero weight is always chosen; entries after the terminator are ignored.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomPickWeighted({0, 5, 0, -1, 100}), 1);
    // The pick follows r = RandomRange(sum) exactly.
    RandomSeed(0);
    int r = 2531011 % 10;  // the first draw
    int expected = r < 3 ? 0 : (r < 3 + 7 ? 1 : -1);
    RandomSeed(0);
    EXPECT_EQ(RandomPickWeighted({3, 7, -1}), expected);
    // Frequencies follow the weights.
    std::map<int, int> counts;
    int w[] = {1, 3};
    for (int i = 0; i < 4000; ++i) counts[RandomPickWeightedArray(w, 2)]++;
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.05);
}

TEST(EngineTime, CountsTenTwentyFourthsOfTheTickCount) {
    ManualClock clock(1000);
    SetClockSource(&clock);
    EXPECT_EQ(GetEngineTime(), 1024u);
    clock.Advance(1);
    EXPECT_EQ(GetEngineTime(), 1025u);  // 1001 * 1024 / 1000 = 1025.02
    clock.SetMonotonic(0xFFFFFFFFull);  // the tick count's last value before it wraps
    EXPECT_EQ(GetEngineTime(), static_cast<uint32_t>(0xFFFFFFFFull * 1024 / 1000));
    clock.Advance(1);  // wraps with the 32-bit tick count
    EXPECT_EQ(GetEngineTime(), 0u);
    SetClockSource(nullptr);
    EXPECT_EQ(GetTicksPerSecond(), 1000);
}

TEST(EngineCore, InitCreatesThePakLockOnce) {
    EngineInit();
    EngineLock* lock = GetPakLock();
    ASSERT_NE(lock, nullptr);
    EngineInit();
    EXPECT_EQ(GetPakLock(), lock);
    Lock(lock);
    Lock(lock);  // recursive like a critical section
    Unlock(lock);
    Unlock(lock);
    EngineShutdown();
    EXPECT_EQ(GetPakLock(), nullptr);
    Lock(nullptr);  // null locks are ignored
    Unlock(nullptr);
    EXPECT_EQ(SetEngineError(42), 42);
    EXPECT_EQ(GetEngineError(), 42);
}

std::atomic<int> g_threadValue{0};

unsigned SetValue(void* p) {
    g_threadValue = *static_cast<int*>(p);
    ThreadDone();
    return 0;
}

unsigned WaitForStop(void*) {
    while (!ThreadStopRequested()) ClockSleep(1);
    g_threadValue = -1;
    return 0;
}

TEST(EngineThreads, StartWaitAndCooperativeKill) {
    int value = 7;
    ThreadHolder* h = StartThreadEx(1001, 32 * 1024, SetValue, &value);
    ASSERT_NE(h, nullptr);
    WaitThread(h);
    WaitThread(h);  // a second wait returns at once
    EXPECT_EQ(g_threadValue, 7);
    FreeThreadHolder(h);

    g_threadValue = 0;
    h = EngineStartThread(WaitForStop, nullptr);
    ASSERT_NE(h, nullptr);
    KillThread(h);  // frees the holder; the thread sees the request and ends by itself
    EXPECT_TRUE(testing_support::WaitUntil([] { return g_threadValue == -1; }));
    EXPECT_EQ(EngineStartThread(nullptr, nullptr), nullptr);
}

TEST(StringMem, HandsOutSmallAndLargeStrings) {
    CStringMem pool;
    char* a = pool.Alloc(10);
    ASSERT_NE(a, nullptr);
    std::memcpy(a, "0123456789", 10);
    EXPECT_STREQ(a, "0123456789");
    EXPECT_EQ(pool.BlockCount(), 1u);

    char* big = pool.Alloc(40000);  // larger than a block: a block of its own
    ASSERT_NE(big, nullptr);
    std::memset(big, 'x', 40000);
    EXPECT_EQ(big[40000], '\0');
    EXPECT_EQ(pool.BlockCount(), 2u);

    char* b = pool.Alloc(5);  // still served by the first block
    EXPECT_EQ(b, a + 11);
    EXPECT_EQ(pool.BlockCount(), 2u);

    // Exactly a block's worth fits in a fresh block; one more does not.
    CStringMem exact;
    ASSERT_NE(exact.Alloc(CStringMem::kBlockSize - 1), nullptr);
    EXPECT_EQ(exact.BlockCount(), 1u);
    ASSERT_NE(exact.Alloc(1), nullptr);
    EXPECT_EQ(exact.BlockCount(), 2u);
}

TEST(StringMem, MergeMovesEveryBlock) {
    CStringMem a, b;
    char* s = b.Alloc(3);
    std::memcpy(s, "abc", 3);
    b.Alloc(CStringMem::kBlockSize - 1);
    size_t moved = b.BlockCount();
    a.Merge(b);
    EXPECT_EQ(b.BlockCount(), 0u);
    EXPECT_EQ(a.BlockCount(), 1 + moved);
    EXPECT_STREQ(s, "abc");  // still owned, now by a
    EXPECT_NE(b.Alloc(4), nullptr);  // an emptied pool still works
}

}  // namespace
