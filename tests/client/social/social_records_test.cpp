// The stage proc's social record set: registered for the proc, the GvG manager made by Init,
// the friend list's pending status read by the social timer, the stall setup saving nothing yet.
#include <gtest/gtest.h>

#include "client/data/strings/language.h"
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

TEST(SocialRecords, TheTranslationControllerAndThePreviewsLiveWithTheProc) {
    RegisterSocialStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<SocialRecords*>(&h.stage().social());
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->translate.languageIndex(), GetLanguageIndex());
        EXPECT_EQ(records->translate.maxEntries(), 10000);
        EXPECT_EQ(records->fittingRoom, nullptr) << "made when the mall window first asks";
        records->fittingRoom = std::make_unique<CFittingRoom>(h.stage().wndManager_, &h.stage(), "WND_MALL", 12610, 12602);
        records->salon = std::make_unique<CSalonFitting>(h.stage().wndManager_, &h.stage());
        EXPECT_EQ(records->fittingRoom->globalName(), "WND_MALL");
        EXPECT_EQ(records->fittingRoom->previewId(), 12610);
        EXPECT_EQ(records->fittingRoom->listId(), 12602);
        EXPECT_EQ(records->fittingRoom->OnMouse(9, 0, 0, 0, 0), 9u);
        EXPECT_EQ(records->salon->OnMouse(9, 0, 0, 0, 0), 0u);
        h.stage().Exit();
        EXPECT_EQ(records->fittingRoom, nullptr);
        EXPECT_EQ(records->salon, nullptr);
    }
    RegisterSocialRecords(nullptr);
}

TEST(SocialRecords, TheFittingRoomKeepsAtMost127BytesOfItsGlobalName) {
    const std::string name(200, 'W');
    CFittingRoom room(nullptr, nullptr, name.c_str(), 1, 2);
    EXPECT_EQ(room.globalName(), std::string(127, 'W'));
    CFittingRoom unnamed(nullptr, nullptr, nullptr, 1, 2);
    EXPECT_EQ(unnamed.globalName(), "");
}

TEST(SocialRecords, TheSetAnswersTheToolkitWhileTheProcLives) {
    RegisterSocialStageRecords();
    EXPECT_EQ(GetUiService<UiSocialServices>(), nullptr);
    {
        stage_test::StageHarness h;
        UiSocialServices* services = GetUiService<UiSocialServices>();
        ASSERT_NE(services, nullptr);
        UiFriend found;
        EXPECT_FALSE(services->FindFriend(7, &found)) << "no friend list answers yet";
        EXPECT_EQ(services->FriendGroupSize("all"), 0);
    }
    EXPECT_EQ(GetUiService<UiSocialServices>(), nullptr) << "the registration goes with the proc";
    RegisterSocialRecords(nullptr);
}
