// The capsule queue: each serial once, first in first out, and its opening script started once
// until the script says it has ended.
#include <gtest/gtest.h>

#include "client/progression/trade/twist_egg_queue.h"

TEST(CapsuleQueue, EachCapsuleOnceInTheOrderUsedAndTheScriptStartedOnce) {
    CTwistEggQueue queue;
    queue.Init();
    EXPECT_TRUE(queue.Enqueue(0x100000002ull));
    EXPECT_FALSE(queue.Enqueue(0x100000002ull)) << "the same capsule twice is queued once";
    EXPECT_TRUE(queue.Enqueue(7));
    EXPECT_TRUE(queue.Enqueue(5));
    EXPECT_FALSE(queue.Enqueue(0)) << "no serial";
    queue.Start(66560);
    EXPECT_TRUE(queue.IsRunning());
    queue.Start(66560);
    EXPECT_TRUE(queue.IsRunning());
    EXPECT_EQ(queue.TakeNext(), 0x100000002ull);
    EXPECT_TRUE(queue.Enqueue(0x100000002ull)) << "taken off: it may be queued again";
    EXPECT_EQ(queue.TakeNext(), 7u);
    EXPECT_EQ(queue.TakeNext(), 5u);
    EXPECT_EQ(queue.TakeNext(), 0x100000002ull);
    EXPECT_FALSE(queue.HasWaiting());
    EXPECT_EQ(queue.TakeNext(), 0u);
    queue.End();
    EXPECT_FALSE(queue.IsRunning());
}
