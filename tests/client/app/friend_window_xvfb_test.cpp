// The demo's friend window on a private Xvfb: after entering the town the window stands empty;
// once the local server sends the friend list (its "friends" command: three friends, one coming
// on-line, the black list and a friend request), a Print Screen shows the friends' rows in the
// window's tree where there was only its background, and the request bubble over the own
// character.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class FriendWindowXvfb : public app_test::XvfbProgram {};

TEST_F(FriendWindowXvfb, TheServersFriendListFillsTheFriendWindow) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The window lies at (1040, 190) on the 1280-wide screen; its tree at (1044, 212), 228 x 200,
    // on a near-black ground with white rows; the bubble (180 x 40, a pale yellow ground, for 30
    // seconds) comes over the own character, somewhere in the town left of the window.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{1046, 214, 224, 196}, {10, 16, 20, 6}},
        {{1046, 214, 224, 196}, {255, 255, 255, 70}},
        {{0, 0, 1030, 720}, {250, 236, 190, 8}},
    };
    std::vector<double> empty, shares;
    const std::string before = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &empty); });
    ASSERT_FALSE(before.empty()) << Err();
    ASSERT_EQ(empty.size(), groups.size());
    EXPECT_GT(empty[0], 0.98) << "the empty tree shows its ground";
    EXPECT_LT(empty[1], 0.001) << "no rows before the friend list";

    std::ofstream(commands, std::ios::app) << "friends\n";
    std::string shot;
    const bool shown = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[1] > 0.01 && shares[0] < empty[0] - 0.01 &&
                   shares[2] > empty[2] + 0.006;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(shown) << "shares " << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) +
                                                                 " " + std::to_string(shares[2]) + " (empty " +
                                                                 std::to_string(empty[2]) + ")"
                                                           : std::string("-"))
                       << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!before.empty()) Keep(before, "stage-friend-window-empty.png");
    if (!shot.empty()) Keep(shot, "stage-friend-window-screenshot.png");
}
