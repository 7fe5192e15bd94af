// The demo's public chat rooms on a private Xvfb: the friend window's Rooms button shows its rooms
// panel and asks the local server for the room list (out-id 290 of kind 6), whose two rooms fill
// the panel's list; Join enters the first (out-id 292), and the room window opens with the
// members' head pictures and the line a member says on entering; a line typed into the room's
// edit goes out as out-id 294 of kind 6 and comes back into the window; X leaves the room
// (out-id 293) and the server's answer closes the window.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

namespace chat_room_window_xvfb_test {

// A rectangle inside a window: `inner` is relative to `outer`.
Rect Placed(const Rect& outer, const Rect& inner) { return Rect{outer.x + inner.x, outer.y + inner.y, inner.w, inner.h}; }
// A rectangle's inside, `margin` pixels from each edge.
Rect Inset(const Rect& r, int margin) { return Rect{r.x + margin, r.y + margin, r.w - 2 * margin, r.h - 2 * margin}; }
int CentreX(const Rect& r) { return r.x + r.w / 2; }
int CentreY(const Rect& r) { return r.y + r.h / 2; }

}  // namespace chat_room_window_xvfb_test

using namespace chat_room_window_xvfb_test;

class ChatRoomWindowXvfb : public app_test::XvfbProgram {
protected:
    // The requests of an id the local server decoded whose field `field` is `value`.
    int Requests(int id, const char* field, const Json::Value& value) const {
        int n = 0;
        for (const Json::Value& e : server_.Events())
            n += e["event"].asString() == "request" && e["id"].asInt() == id && e["fields"][field] == value;
        return n;
    }
    // Clicks at a point (again while the program has not taken the click) until `done`.
    bool ClickUntil(int x, int y, const std::function<bool()>& done) {
        return ts::WaitUntil(
            [&] {
                Click(x, y);
                return ts::WaitUntil(done, std::chrono::seconds(5));
            },
            std::chrono::seconds(90));
    }
};

TEST_F(ChatRoomWindowXvfb, TheRoomListJoinsARoomWhoseWindowShowsItsMembersAndLinesUntilLeaving) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;

    const Rect friends = app_test::DemoWindowRange("window_friend.xml", 2300);
    const Rect roomsButton = Placed(friends, app_test::DemoWindowRange("window_friend.xml", 58001));
    const Rect panel = Placed(friends, app_test::DemoWindowRange("window_friend.xml", 58002));
    const Rect roomList = Placed(panel, app_test::DemoWindowRange("window_friend.xml", 1213));
    const Rect join = Placed(panel, app_test::DemoWindowRange("window_friend.xml", 58004));
    const Rect room = app_test::DemoWindowRange("window_chatroom.xml", 1230);
    const Rect lines = Placed(room, app_test::DemoWindowRange("window_chatroom.xml", 1237));
    const Rect members = Placed(room, app_test::DemoWindowRange("window_chatroom.xml", 1242));
    const Rect edit = Placed(room, app_test::DemoWindowRange("window_chatroom.xml", 1239));
    const Rect leave = Placed(room, app_test::DemoWindowRange("window_chatroom.xml", 58011));
    for (const Rect& r : {friends, roomsButton, panel, roomList, join, room, lines, members, edit, leave})
        ASSERT_GT(r.w, 0) << "window_friend.xml / window_chatroom.xml";

    // The room list's dark blue ground, the room window's near-black one, and white text on them.
    const Colour listGround{14, 26, 48, 6}, roomGround{8, 6, 16, 6}, white{255, 255, 255, 60};
    const std::vector<std::pair<Rect, Colour>> groups = {
        {Inset(roomList, 2), listGround}, {Inset(roomList, 2), white},  {Inset(lines, 2), roomGround},
        {Inset(lines, 2), white},           {Inset(members, 2), roomGround},
    };
    enum { kListGround, kListText, kLinesGround, kLinesText, kMembersGround };
    std::vector<double> s;
    std::string shot = ShootUntil(groups, [](const std::vector<double>&) { return true; }, &s);
    ASSERT_EQ(s.size(), groups.size()) << Err();
    Keep(shot, "stage-chat-room-before.png");
    EXPECT_LT(s[kListGround], 0.5) << "the rooms panel is hidden at first";
    EXPECT_LT(s[kLinesGround], 0.3) << "no room window yet";

    // Rooms: the panel shows and the room list is asked for; its rooms fill the list.
    ASSERT_TRUE(ClickUntil(CentreX(roomsButton), CentreY(roomsButton), [&] { return Requests(290, "kind", 6) > 0; }))
        << Err() << server_.Log();
    shot = ShootUntil(groups, [](const std::vector<double>& v) { return v[kListGround] > 0.5 && v[kListText] > 0.01; }, &s);
    if (!shot.empty()) Keep(shot, "stage-chat-room-list.png");
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_GT(s[kListGround], 0.5) << "the rooms panel shows\n" << Err();
    ASSERT_GT(s[kListText], 0.01) << "the rooms' rows in the list\n" << server_.Log();

    // Join: the first room (selected when the list came) is entered; its window opens with the
    // members' heads over the members list and the entering member's line.
    ASSERT_TRUE(ClickUntil(CentreX(join), CentreY(join), [&] { return Requests(292, "conversation_id", 41) > 0; }))
        << Err() << server_.Log();
    shot = ShootUntil(
        groups,
        [](const std::vector<double>& v) { return v[kLinesGround] > 0.6 && v[kLinesText] > 0.002 && v[kMembersGround] < 0.8; },
        &s);
    if (!shot.empty()) Keep(shot, "stage-chat-room-joined.png");
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_GT(s[kLinesGround], 0.6) << "the room window opens\n" << Err();
    EXPECT_GT(s[kLinesText], 0.002) << "the member's line";
    EXPECT_LT(s[kMembersGround], 0.8) << "the members' head pictures";
    const double joinedText = s[kLinesText];

    // A line typed into the room's edit and sent with Enter goes out into the room and comes back.
    const bool said = ts::WaitUntil(
        [&] {
            Click(CentreX(edit), CentreY(edit));
            Press({"h", "e", "l", "l", "o", "space", "e", "v", "e", "r", "y", "o", "n", "e", "Return"});
            return ts::WaitUntil([&] { return Requests(294, "text", "hello everyone") > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(said) << server_.Log();
    EXPECT_EQ(Requests(294, "channel", 6), Requests(294, "text", "hello everyone"));
    EXPECT_EQ(Requests(294, "conversation", 41), Requests(294, "text", "hello everyone"));
    shot = ShootUntil(groups, [&](const std::vector<double>& v) { return v[kLinesText] > joinedText * 1.3; }, &s);
    if (!shot.empty()) Keep(shot, "stage-chat-room-said.png");
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_GT(s[kLinesText], joinedText * 1.3) << "the own line in the window, after " << joinedText;

    // X leaves the room; the server's answer closes the window.
    ASSERT_TRUE(ClickUntil(CentreX(leave), CentreY(leave), [&] { return Requests(293, "conversation_id", 41) > 0; }))
        << server_.Log();
    shot = ShootUntil(groups, [](const std::vector<double>& v) { return v[kLinesGround] < 0.3; }, &s);
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_LT(s[kLinesGround], 0.3) << "the room window closes";
    EXPECT_EQ(StopClient(), 0) << Err();
}
