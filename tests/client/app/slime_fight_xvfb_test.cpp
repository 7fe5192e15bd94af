// The slime of the demo town fights the own character in the running program on a private Xvfb.
// A click on the slime (the pointer and the button through the XTEST extension) attacks it: the
// click picks it, the own character walks up to it and its attack sends the target request (5)
// with the slime's server id (nothing else sends one in this town), and the local server answers
// with the strike and the slime's counter-strike. And in the server's fight scenario the slime's
// strikes on the own character make numbers fly up from it: a Print Screen taken as soon as the
// program reports a number over the own character differs from the town before it there.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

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
// The own character stands on cell 10,14: map pixel 336,464, its foot at screen 336,
// 960 - 464 - 135 - 1.
constexpr int kOwnX = 336, kOwnFootY = 960 - 464 - 135 - 1;
// The program's debug line for a floating number over the own character, and the strikes of one
// fight on it (tools/loginserver/game_server.py, fight: eight, two of them misses).
const std::string kOwnNumber = "stage number over 20001 ";
// The demo's box for the fallen: 280 x 48 at the middle of the 1280-pixel screen, 140 from the top.
constexpr int kDeadBoxWidth = 280, kDeadBoxHeight = 48, kDeadBoxX = (1280 - kDeadBoxWidth) / 2, kDeadBoxY = 140;
constexpr size_t kStrikesAFight = 8;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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
    // then the button goes down until the program writes that the own character sets out toward
    // it, and up at once: a button held on (as long as a screenshot takes on a loaded machine)
    // walks the character after the pointer instead, which ends the attack.
    const std::string at = std::to_string(kSlimeX) + "," + std::to_string(kSlimeFootY - 12);
    Press({"~" + at});
    Shoot();
    Press({"+@" + at, "?" + client_.errPath + "|stage walk to ", "-@"});
    ASSERT_TRUE(ts::WaitUntil([&] { return StruckTheSlime(server_); })) << server_.Log() << Err();
    // The strike's damage on the slime, then (0.4 s later) the slime's counter-strike's on the own
    // character: nothing else sends damage in this town.
    ASSERT_TRUE(ts::WaitUntil([&] { return Sent(server_, 11) >= 2; })) << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}

TEST_F(SlimeFightXvfb, TheSlimesStrikesMakeNumbersFlyFromTheOwnCharacter) {
    // The town stands still but for the fight, which the server's command file starts.
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--walk-interval", "3600", "--rejoin-interval", "3600"})) return;
    std::vector<std::string> towns;
    for (int k = 0; k < 3; ++k) {
        towns.push_back(Shoot());
        ASSERT_FALSE(towns.back().empty()) << Err();
    }
    auto unlikeTownIn = [&](const std::string& shot, std::initializer_list<int> box) {
        std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot};
        args.insert(args.end(), towns.begin(), towns.end());
        args.push_back("--box");
        for (int v : box) args.push_back(std::to_string(v));
        std::string out;
        if (ts::RunTool(args, &out) != 0) return -1;
        return std::atoi(out.c_str());
    };
    auto unlikeTownAroundOwn = [&](const std::string& shot) {
        return unlikeTownIn(shot, {kOwnX - 48, kOwnFootY - 110, 96, 120});
    };
    // Each round waits for the program's next number over the own character and shoots at once;
    // a number lives for about 1.7 s, and on a loaded machine a shot may come after it. A new
    // fight starts whenever the last one's strikes are all seen.
    int unlike = -1;
    std::string during;
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            const size_t seen = Occurrences(Err(), kOwnNumber);
            if (seen % kStrikesAFight == 0) std::ofstream(commands, std::ios::app) << "fight\n";
            if (!WaitForLine(kOwnNumber, seen + 1)) return false;
            during = Shoot();
            unlike = during.empty() ? -1 : unlikeTownAroundOwn(during);
            return unlike > 60;
        },
        std::chrono::seconds(240)))
        << unlike << "\n" << Err();
    // The fight ends with the own character's fall: the demo's box for the fallen (its script
    // dead.lua) opens in the upper middle of the screen until the character gets up 3 s later.
    // Each round waits for the program's next call of it and shoots at once.
    const std::string kDeadOptions = "stage dead options ";
    int boxUnlike = -1;
    std::string fallen;
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            const size_t seen = Occurrences(Err(), kDeadOptions);
            if (Occurrences(Err(), kOwnNumber) % kStrikesAFight == 0) std::ofstream(commands, std::ios::app) << "fight\n";
            if (!WaitForLine(kDeadOptions, seen + 1)) return false;
            fallen = Shoot();
            boxUnlike = fallen.empty() ? -1 : unlikeTownIn(fallen, {kDeadBoxX, kDeadBoxY, kDeadBoxWidth, kDeadBoxHeight});
            return boxUnlike > 1000;
        },
        std::chrono::seconds(240)))
        << boxUnlike << "\n" << Err();
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!during.empty()) Keep(during, "slime-fight-screenshot.png");
    if (!fallen.empty()) Keep(fallen, "slime-fight-fallen.png");
}
