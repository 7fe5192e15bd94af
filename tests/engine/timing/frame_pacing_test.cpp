// Frame pacing under an injected clock, and the profiler.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/timing/frame_pacing.h"
#include "engine/timing/profiler.h"

namespace {

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource(&clock_);
        FramePacingReset();
        FrameTimerReset();
    }
    void TearDown() override { SetClockSource(nullptr); }
    ManualClock clock_{100000};
};

TEST_F(PacingTest, DueOnlyAfterOneTickLength) {
    EXPECT_EQ(GetFrameDuration(), 17);
    EXPECT_FALSE(FrameIsDue());
    clock_.Advance(16);  // 16 ms = 16.4 units
    EXPECT_FALSE(FrameIsDue());
    clock_.Advance(1);  // 17 ms = 17.4 units
    EXPECT_TRUE(FrameIsDue());
    FrameEnd();
    EXPECT_FALSE(FrameIsDue());
    SetFrameMode(2);  // without the pacing bit every call is due
    EXPECT_TRUE(FrameIsDue());
}

TEST_F(PacingTest, WaitUntilDueIsTheShortestSleepThatMakesAnUpdateDue) {
    // Every starting millisecond (engine time rounds differently from one to the next) and every
    // point inside a tick: one millisecond less than the answer is not yet due, the answer is.
    for (uint64_t start = 100000; start < 100125; ++start) {
        for (uint64_t into = 0; into < 17; ++into) {
            clock_.SetMonotonic(start);
            FrameTimerReset();
            clock_.Advance(into);
            uint32_t wait = FrameMillisecondsUntilDue();
            if (wait == 0) {
                EXPECT_TRUE(FrameIsDue()) << start << "+" << into;
                continue;
            }
            EXPECT_LE(wait, 17u);
            clock_.Advance(wait - 1);
            EXPECT_FALSE(FrameIsDue()) << start << "+" << into << " wait " << wait;
            clock_.Advance(1);
            EXPECT_TRUE(FrameIsDue()) << start << "+" << into << " wait " << wait;
            EXPECT_EQ(FrameMillisecondsUntilDue(), 0u);
        }
    }
    SetFrameMode(2);  // without the pacing bit nothing is waited for
    FrameTimerReset();
    EXPECT_EQ(FrameMillisecondsUntilDue(), 0u);
}

TEST_F(PacingTest, IdleSleepWakesWhenTheNextUpdateIsDue) {
    const uint64_t start = clock_.MonotonicMilliseconds();
    FrameIdleSleep(1);
    EXPECT_TRUE(FrameIsDue());
    EXPECT_EQ(clock_.MonotonicMilliseconds() - start, 17u);  // 17 units need 16.6 ms
    FrameIdleSleep(1);  // already due: the CPU delay only
    EXPECT_EQ(clock_.MonotonicMilliseconds() - start, 18u);
    FrameEnd();
    FrameIdleSleep(40);  // a longer CPU delay is slept whole
    EXPECT_EQ(clock_.MonotonicMilliseconds() - start, 58u);
    FrameIdleSleep(0);  // no delay: a zero-length sleep
    EXPECT_EQ(clock_.MonotonicMilliseconds() - start, 58u);
}

TEST_F(PacingTest, LongPauseIsCappedAtSixteenTicks) {
    clock_.Advance(2000);  // a two-second pause
    int updates = 0;
    while (FrameIsDue() && updates < 1000) {
        FrameEnd();
        ++updates;
    }
    // The first FrameEnd caps the debt at 16 ticks (272 units); those are then worked off.
    EXPECT_EQ(updates, 17);
}

TEST_F(PacingTest, DrawingSkippedWhileBehindButForcedAfterFifteen) {
    EXPECT_FALSE(FrameShouldDraw());  // no update yet
    clock_.Advance(2000);
    int undrawnWhenDrawn = 0;
    for (int i = 0; i < 40 && FrameIsDue(); ++i) {
        FrameEnd();
        if (FrameShouldDraw()) {
            undrawnWhenDrawn = GetUndrawnCount();
            FrameDrawn();
            break;
        }
    }
    EXPECT_EQ(undrawnWhenDrawn, 16);
    // Caught up: drawing follows every update.
    SetFrameMode(1);
    FrameEnd();
    EXPECT_TRUE(FrameShouldDraw());
}

// A second of updates at their own pace, drawing whenever allowed: the drawings it made.
int DrawingsInOneSecond(ManualClock& clock) {
    int drawn = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        clock.Advance(1);
        if (!FrameIsDue()) continue;
        FrameEnd();
        if (FrameShouldDraw()) {
            FrameDrawn();
            ++drawn;
        }
    }
    return drawn;
}

TEST_F(PacingTest, DrawRateLimitLeavesOutDrawingsButNotUpdates) {
    const struct {
        int limit, minDrawn, maxDrawn;
    } cases[] = {
        {0, 58, 61},   // no cap: every update is drawn
        {15, 14, 16},  // 68 units apart
        {60, 55, 61},  // the update rate itself
        {-3, 58, 61},  // below 0 is no cap
    };
    for (const auto& c : cases) {
        FramePacingReset();
        FrameTimerReset();
        SetDrawRateLimit(c.limit);
        const int drawn = DrawingsInOneSecond(clock_);
        EXPECT_GE(drawn, c.minDrawn) << c.limit;
        EXPECT_LE(drawn, c.maxDrawn) << c.limit;
    }
    // After a reset the first update is drawn at once; with 2 a second the next half second of
    // updates is not; FramePacingReset lifts the cap.
    FramePacingReset();
    FrameTimerReset();
    SetDrawRateLimit(2);
    int updates = 0, drawn = 0;
    for (int ms = 0; ms < 499; ++ms) {
        clock_.Advance(1);
        if (!FrameIsDue()) continue;
        FrameEnd();
        ++updates;
        if (FrameShouldDraw()) {
            FrameDrawn();
            ++drawn;
        }
    }
    EXPECT_GE(updates, 28);
    EXPECT_EQ(drawn, 1);
    FramePacingReset();
    EXPECT_EQ(GetDrawRateLimit(), 0);
}

TEST_F(PacingTest, MeasuredFpsNeedsAFullRing) {
    FpsRingReset();
    uint32_t first = 0;
    for (int i = 0; i < 29; ++i) {
        clock_.Advance(17);
        if (i == 0) first = GetEngineTime();
        FrameStampTime();
        EXPECT_EQ(GetMeasuredFps(), 0) << i;
    }
    clock_.Advance(17);
    FrameStampTime();
    // 29 intervals: 29 x 1024 / (newest - oldest).
    EXPECT_EQ(GetMeasuredFps(), static_cast<int>(29696 / (GetEngineTime() - first)));
    EXPECT_EQ(GetMeasuredFps(), 58);
    CountUpdateTick();
    CountUpdateTick();
    EXPECT_EQ(GetUpdateTickCount(), 2u);
    ResetUpdateTickCount();
    EXPECT_EQ(GetUpdateTickCount(), 0u);
}

TEST(ProfilerTest, SamplesMaximaAndAverages) {
    ManualClock clock(5000);
    SetClockSource(&clock);
    Profiler p;
    p.End(7, 1);  // unknown key: nothing
    EXPECT_EQ(p.GetBeginCount(7), 0);
    EXPECT_EQ(p.GetLastMs(7), 0);

    EXPECT_EQ(p.Begin(7), 0);
    clock.Advance(3);
    p.End(7, 11);
    EXPECT_DOUBLE_EQ(p.GetLastMs(7), 3.0);
    EXPECT_DOUBLE_EQ(p.GetMaxMs(7), 3.0);
    EXPECT_EQ(p.GetMaxTag(7), 11);

    EXPECT_EQ(p.Begin(7), 1);
    clock.Advance(1);
    p.End(7, 12);
    EXPECT_EQ(p.GetMaxTag(7), 11);
    clock.Advance(1001);  // the average is recomputed after a second
    EXPECT_DOUBLE_EQ(p.GetRecentCount(7), 0);  // both samples ended more than a second ago

    // After 600 Begins the count and the maximum start again.
    for (int i = 0; i < 600; ++i) p.Begin(7);
    EXPECT_EQ(p.GetBeginCount(7), 0);
    EXPECT_EQ(p.GetMaxMs(7), 0);
    clock.Advance(2);
    p.End(7, 13);
    EXPECT_DOUBLE_EQ(p.GetMaxMs(7), 2.0);

    // 61 samples inside one second: the 61st replaces the oldest; the average covers the ring.
    Profiler q;
    for (int i = 0; i < 61; ++i) {
        q.Begin(1);
        clock.AdvanceNanoseconds(i == 0 ? 9000000 : 1000000);  // the first (oldest) sample is 9 ms
        q.End(1, i);
    }
    clock.Advance(1000 - 61 - 8);
    EXPECT_DOUBLE_EQ(q.GetAverageMs(1), 1.0);
    EXPECT_DOUBLE_EQ(q.GetRecentCount(1), 60);
    SetClockSource(nullptr);
}

}  // namespace
