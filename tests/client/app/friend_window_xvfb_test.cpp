// The demo's friend window on a private Xvfb: after entering the town the window stands empty;
// once the local server sends the friend list (its "friends" command: three friends, one coming
// on-line, the black list and a friend request), a Print Screen shows the friends' rows in the
// window's tree where there was only its background, and the request bubble over the own
// character. With the friend list there, a whisper to the walking player comes back with his
// answer, which puts him among the recent partners; the Talk button opens a private conversation
// with the on-line friend, a line said in it comes back with his answer, and X closes it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class FriendWindowXvfb : public app_test::XvfbProgram {
protected:
    // The requests of an id the local server decoded whose field `field` is `value`.
    int Requests(int id, const char* field, const Json::Value& value) const {
        int n = 0;
        for (const Json::Value& e : server_.Events())
            n += e["event"].asString() == "request" && e["id"].asInt() == id && e["fields"][field] == value;
        return n;
    }
    // A click at a point of the screen: the pointer goes there first (a button takes a click only
    // once the pointer is over it).
    void Click(int x, int y) {
        const std::string at = std::to_string(x) + "," + std::to_string(y);
        Press({"~" + at});
        Press({"@" + at});
    }
    // A private conversation with the friend who is on-line (the second row of the tree): the
    // Talk button asks the server for it, its two windows open, a line typed into it and sent
    // with Enter comes back with the friend's answer, and X leaves it (out-id 293), closing both.
    void TalkWithTheOnLineFriend();
    // A whisper typed into the chat edit ("Name text) to the walking player, who answers it:
    // request 295 with his name goes out, and his answer puts him into the recent partners' list
    // of the friend window.
    void WhisperToTheWalkingPlayer();
};

void FriendWindowXvfb::WhisperToTheWalkingPlayer() {
    const app_test::Rect friends = app_test::DemoWindowRange("window_friend.xml", 2300);
    const app_test::Rect recent = app_test::DemoWindowRange("window_friend.xml", 2336);
    const app_test::Rect chat = app_test::DemoChatWindow();
    const app_test::Rect edit = app_test::DemoWindowRange("window_chat.xml", 103);
    for (const app_test::Rect& r : {friends, recent, chat, edit}) ASSERT_GT(r.w, 0);
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> parts = {
        {{friends.x + recent.x + 2, friends.y + recent.y + 2, recent.w - 4, recent.h - 4}, {10, 16, 20, 6}}};
    std::vector<double> shares;
    auto shoot = [&] {
        const std::string path = Shoot([&](const std::string& p) { return app_test::ReadTintShares(p, parts, &shares); });
        return path.empty() || shares.size() != parts.size() ? std::string() : path;
    };
    ASSERT_FALSE(shoot().empty()) << Err();
    const double before = shares[0];
    EXPECT_GT(before, 0.98) << "no recent partner yet: the list's ground only";
    const bool sent = ts::WaitUntil(
        [&] {
            Click(chat.x + edit.x + edit.w / 2, chat.y + edit.y + edit.h / 2);
            Press({"+Shift_L", "apostrophe", "w", "-Shift_L", "r", "e", "n", "space", "h", "i", "Return"});
            return ts::WaitUntil([&] { return Requests(295, "name", "Wren") > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(sent) << server_.Log();
    std::string shot;
    EXPECT_TRUE(ts::WaitUntil([&] { return !(shot = shoot()).empty() && shares[0] < before - 0.01; }, std::chrono::seconds(90)))
        << "the walking player among the recent partners: ground share " << shares[0] << " " << server_.Log();
    if (!shot.empty()) Keep(shot, "stage-whisper-partner.png");
}

void FriendWindowXvfb::TalkWithTheOnLineFriend() {
    const app_test::Rect friends = app_test::DemoWindowRange("window_friend.xml", 2300);
    const app_test::Rect tree = app_test::DemoWindowRange("window_friend.xml", 2330);
    const app_test::Rect talk = app_test::DemoWindowRange("window_friend.xml", 2305);
    const app_test::Rect frame = app_test::DemoWindowRange("window_conversation.xml", 2930);
    const app_test::Rect wnd = app_test::DemoWindowRange("window_conversation.xml", 2910);
    const app_test::Rect lines = app_test::DemoWindowRange("window_conversation.xml", 2913);
    const app_test::Rect edit = app_test::DemoWindowRange("window_conversation.xml", 2915);
    const app_test::Rect say = app_test::DemoWindowRange("window_conversation.xml", 2918);
    const app_test::Rect close = app_test::DemoWindowRange("window_conversation.xml", 2912);
    for (const app_test::Rect& r : {friends, tree, talk, frame, wnd, lines, edit, say, close}) ASSERT_GT(r.w, 0);
    // The green of the Say button and of the small bar's Chat button; the white of the lines.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> parts = {
        {{wnd.x + say.x + 2, wnd.y + say.y + 2, say.w - 4, say.h - 4}, {120, 200, 150, 6}},
        {{frame.x + 6, frame.y + 4, frame.w - 12, frame.h - 8}, {120, 200, 150, 6}},
        {{wnd.x + lines.x, wnd.y + lines.y, lines.w, lines.h}, {255, 255, 255, 40}},
    };
    std::vector<double> shares;
    auto shoot = [&] {
        const std::string path = Shoot([&](const std::string& p) { return app_test::ReadTintShares(p, parts, &shares); });
        return path.empty() || shares.size() != parts.size() ? std::string() : path;
    };
    ASSERT_FALSE(shoot().empty()) << Err();
    EXPECT_LT(shares[0], 0.3) << "no conversation window yet";

    // The friend's row (rows of 20 pixels under the on-line header) selected, then Talk: a
    // loaded program may miss a click, so both go again until the request comes.
    const int rowY = friends.y + tree.y + 20 + 10;
    const bool asked = ts::WaitUntil(
        [&] {
            Click(friends.x + tree.x + 60, rowY);
            Click(friends.x + talk.x + talk.w / 2, friends.y + talk.y + talk.h / 2);
            return ts::WaitUntil([&] { return Requests(288, "friend_id", 1002) > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(asked) << Err() << server_.Log();
    std::string open;
    const bool opened = ts::WaitUntil([&] { return !(open = shoot()).empty() && shares[0] > 0.6 && shares[1] > 0.6; },
                                      std::chrono::seconds(90));
    if (!open.empty()) Keep(open, "stage-conversation-open.png");
    ASSERT_TRUE(opened) << "both conversation windows shown " << Err() << server_.Log();
    const double joinedLines = shares[2];

    // A line typed into the conversation's edit and sent with Enter (the edit takes the keyboard
    // when clicked) goes out as out-id 294 of kind 8; it comes back with the friend's answer,
    // two more lines in the window.
    const bool said = ts::WaitUntil(
        [&] {
            Click(wnd.x + edit.x + edit.w / 2, wnd.y + edit.y + edit.h / 2);
            Press({"h", "i", "Return"});
            return ts::WaitUntil([&] { return Requests(294, "text", "hi") > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(said) << server_.Log();
    EXPECT_EQ(Requests(294, "channel", 8), Requests(294, "text", "hi"));
    std::string answered;
    EXPECT_TRUE(ts::WaitUntil([&] { return !(answered = shoot()).empty() && shares[2] > joinedLines * 1.5; },
                              std::chrono::seconds(90)))
        << "the line and its answer in the window: white share " << shares[2] << " after " << joinedLines;
    if (!answered.empty()) Keep(answered, "stage-conversation-answered.png");

    // X leaves: out-id 293 for the own character, and the server's 293 closes both windows.
    const bool left = ts::WaitUntil(
        [&] {
            Click(wnd.x + close.x + close.w / 2, wnd.y + close.y + close.h / 2);
            return ts::WaitUntil([&] { return Requests(293, "conversation_id", 501) > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(left) << server_.Log();
    EXPECT_TRUE(ts::WaitUntil([&] { return !shoot().empty() && shares[0] < 0.3 && shares[1] < 0.3; },
                              std::chrono::seconds(90)))
        << "both conversation windows gone";
}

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
    // Before the friend list the tree shows only its two headers with their counts of 0 (the
    // head of the friend window is made when the own character arrives).
    EXPECT_GT(empty[0], 0.95) << "the tree shows its ground";
    EXPECT_LT(empty[1], 0.012) << "no more than the two headers before the friend list";

    std::ofstream(commands, std::ios::app) << "friends\n";
    std::string shot;
    const bool shown = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[1] > empty[1] + 0.01 &&
                   shares[0] < empty[0] - 0.01 && shares[2] > empty[2] + 0.006;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(shown) << "shares " << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) +
                                                                 " " + std::to_string(shares[2]) + " (empty " +
                                                                 std::to_string(empty[0]) + " " + std::to_string(empty[1]) +
                                                                 " " + std::to_string(empty[2]) + ")"
                                                           : std::string("-"))
                       << server_.Log();
    if (!before.empty()) Keep(before, "stage-friend-window-empty.png");
    if (!shot.empty()) Keep(shot, "stage-friend-window-screenshot.png");
    if (shown) {
        WhisperToTheWalkingPlayer();
        TalkWithTheOnLineFriend();
    }
    EXPECT_EQ(StopClient(), 0) << Err();
}
