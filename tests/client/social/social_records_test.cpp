// The stage proc's social record set: registered for the proc, the GvG manager made by Init,
// the friend list's pending status read by the social timer, the stall setup saving nothing yet.
#include <gtest/gtest.h>

#include "client/social/stage/social_records.h"
#include "tests/client/stage/support/stage_harness.h"

TEST(SocialRecords, MadeWithTheProcAndAskedAtItsMoments) {
    RegisterSocialStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<SocialRecords*>(&h.stage().social());
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->gvg, nullptr);
        h.stage().Init();
        EXPECT_NE(records->gvg, nullptr);
        EXPECT_FALSE(records->FriendStatusPending());
        records->friends.statusPending = true;
        EXPECT_TRUE(records->FriendStatusPending());
        EXPECT_FALSE(records->SaveStallList(1, "Knight")) << "nothing is written until the stall feature";
    }
    RegisterSocialRecords(nullptr);
}
