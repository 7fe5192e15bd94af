// The slime of the demo town fights the own character in the running program on a private Xvfb.
// A click on the slime (the pointer and the button through the XTEST extension) attacks it: the
// click picks it, the own character walks up to it and its attack sends the target request (5)
// with the slime's server id (nothing else sends one in this town), and the local server answers
// with the strike and the slime's counter-strike.
#include <gtest/gtest.h>

#include <string>

#include "tests/client/app/xvfb_program_fixture.h"

namespace slime_fight_xvfb_test {

namespace ts = testing_support;

// The slime stands on cell 16,16 of the town (tools/loginserver/world/demo.json): map pixel
// 528,528. With the 720-pixel screen on the 960-pixel town the view's y is 960 - 360 - 464 - 1 =
// 135 (it follows the own character on cell 10,14) and its x 0 (the town is as wide as the
// screen), so the slime's foot is at screen 528, 960 - 528 - 135 - 1; its picture (36 x 30) rises
// from there.
constexpr int kSlimeX = 528, kSlimeFootY = 960 - 528 - 135 - 1;
constexpr int kSlimeServerId = 11001, kOwnServerId = 20001;

// The server's fights logged so far: a target request that struck the slime.
bool StruckTheSlime(const login_test::LoginServerProcess& server) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "fight" && e["target"].asInt() == kSlimeServerId && e["hit"].asBool()) return true;
    return false;
}
// The server's sends of message `id` so far.
int Sent(const login_test::LoginServerProcess& server, int id) {
    int n = 0;
    for (const Json::Value& e : server.Events()) n += e["event"].asString() == "send" && e["id"].asInt() == id;
    return n;
}

}  // namespace slime_fight_xvfb_test

using namespace slime_fight_xvfb_test;

class SlimeFightXvfb : public app_test::XvfbProgram {};

TEST_F(SlimeFightXvfb, AClickOnTheSlimeAttacksIt) {
    // The town stands still but for the fight: the other player neither walks nor leaves.
    if (!Enter({"--self-move", "--walk-interval", "3600", "--rejoin-interval", "3600"})) return;
    // The pointer rests on the slime's body (a screenshot shows the program has seen it there),
    // then the button goes down until a screenshot shows it was seen, and up.
    const std::string at = std::to_string(kSlimeX) + "," + std::to_string(kSlimeFootY - 12);
    Press({"~" + at});
    Shoot();
    Press({"+@" + at});
    Shoot();
    Press({"-@"});
    ASSERT_TRUE(ts::WaitUntil([&] { return StruckTheSlime(server_); })) << server_.Log() << Err();
    // The strike's damage on the slime, then (0.4 s later) the slime's counter-strike's on the own
    // character: nothing else sends damage in this town.
    ASSERT_TRUE(ts::WaitUntil([&] { return Sent(server_, 11) >= 2; })) << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}
