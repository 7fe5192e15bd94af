// The friend tree's questions to the social records (a friend's name, info text and status, the
// counts of a group and of the whole list) answered from the stage proc's friend list.
#include <gtest/gtest.h>

#include "client/social/stage/social_records.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

TEST(FriendServices, TheTreeAsksTheFriendList) {
    stage_test::FeatureFixture f;
    CFriendList& list = f.social().friends;
    list.AddFriend(1, "fishing", "Wren", "Guild", 0, 2, {}, {});
    list.AddFriend(2, "", "Juna", "Guild", 0, kFriendOffline, {}, {});
    list.AddFriend(3, "", "Ivo", "", 0, 0, {}, {});
    list.AddGroup("Guild");
    list.AddToGroup("Guild", 1);
    list.AddToGroup("Guild", 2);
    UiSocialServices* s = GetUiService<UiSocialServices>();
    ASSERT_NE(s, nullptr);
    UiFriend wren;
    ASSERT_TRUE(UiFindFriend(1, &wren));
    EXPECT_STREQ(wren.name, "Wren");
    EXPECT_STREQ(wren.secondName, "fishing");
    EXPECT_EQ(wren.status, 2);
    UiFriend none;
    EXPECT_FALSE(UiFindFriend(9, &none));
    EXPECT_EQ(s->FriendGroupSize("Guild"), 2);
    EXPECT_EQ(s->FriendGroupOnline("Guild"), 1);
    EXPECT_EQ(s->FriendGroupSize("Nobody"), 0);
    EXPECT_EQ(s->FriendGroupSize(nullptr), 0);
    int all = -1, online = -1;
    ASSERT_TRUE(s->FriendTotals(&all, &online));
    EXPECT_EQ(all, 3);
    EXPECT_EQ(online, 2);
}

}  // namespace
