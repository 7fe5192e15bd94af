// What the world's script natives ask of the stage proc through its world link: the attacker
// list as the target queue with its live pop, the safety check, copies of characters.
#include <gtest/gtest.h>

#include "client/stage/stage_proc.h"
#include "client/world/links/world_links.h"
#include "tests/client/stage/support/stage_harness.h"

TEST(StageScriptLinks, TheTargetQueueIsTheAttackerListAndTheChecksAreTheProcs) {
    stage_test::StageHarness h;
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    std::deque<uint32_t>* queue = link->TargetQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->empty());
    h.stage().Objects().RememberAttacker(0x12345);
    ASSERT_EQ(queue->size(), 1u);
    EXPECT_EQ(queue->front(), 0x12345u);
    EXPECT_EQ(link->PopLiveTarget(), 0u) << "a stale handle is passed over";
    EXPECT_TRUE(queue->empty());
    for (int code : {0, 5}) EXPECT_EQ(link->CheckSafeVerify(code), h.stage().CheckSafeVerify(code));
    EXPECT_EQ(link->CloneCharacter(0), 0u);
    EXPECT_EQ(link->CloneCharacter(0x7FFF0001), 0u);
}
