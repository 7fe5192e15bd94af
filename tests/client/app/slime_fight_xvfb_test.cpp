// The slime of the demo town fights the own character in the running program on a private Xvfb.
// The pointer resting on the slime opens its name plate, seen in a screenshot above it. A click
// on the slime (the pointer and the button through the XTEST extension) attacks it: the
// click picks it, the own character walks up to it and its attack sends the target request (5)
// with the slime's server id (nothing else sends one in this town), and the local server answers
// with the strike and the slime's counter-strike; the target window opens at the top of the
// screen and asks the server for the slime's HP. And in the server's fight scenario the slime's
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
// The program's line for the slime's name plate, and where the plate stands: the demo's NPC plate
// (window_plates.xml, 520: 120 x 26) centred over the slime, its bottom 9 pixels above the top of
// the slime's frame (181 pixels above its foot point); and the target window (509: 220 x 44)
// centred at y 70.
const std::string kSlimePlate = "stage plate 520 over 11001";
struct ScreenBox {
    int x, y, w, h;
};
constexpr ScreenBox kPlateBox{kSlimeX - 60, kSlimeFootY - 181, 120, 26};
constexpr ScreenBox kTargetBox{(1280 - 220) / 2, 70, 220, 44};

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
// The server's answers to the target window's question about the slime (command 12).
bool AskedSlimeHp(const login_test::LoginServerProcess& server) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "target hp" && e["target"].asInt() == kSlimeServerId) return true;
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
    std::vector<std::string> towns;
    for (int k = 0; k < 2; ++k) {
        towns.push_back(Shoot());
        ASSERT_FALSE(towns.back().empty()) << Err();
    }
    auto unlikeTownIn = [&](const std::string& shot, const ScreenBox& box) {
        std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot};
        args.insert(args.end(), towns.begin(), towns.end());
        args.push_back("--box");
        for (int v : {box.x, box.y, box.w, box.h}) args.push_back(std::to_string(v));
        std::string out;
        if (ts::RunPythonScript(args, &out) != 0) return -1;
        return std::atoi(out.c_str());
    };
    // The pointer rests on the slime's body: after ten frames its name plate opens above it (for
    // two seconds: an enemy's plate is not kept). A shot that comes after the plate has gone
    // (a loaded machine) tries again: the pointer leaves to empty ground and comes back.
    const std::string at = std::to_string(kSlimeX) + "," + std::to_string(kSlimeFootY - 12);
    const std::string away = std::to_string(kSlimeX + 200) + "," + std::to_string(kSlimeFootY - 12);
    int plateUnlike = -1;
    std::string plated;
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            const size_t seen = Occurrences(Err(), kSlimePlate);
            // A shot between the two moves: the program sees the pointer on empty ground.
            Press({"~" + away});
            Shoot();
            Press({"~" + at});
            if (!WaitForLine(kSlimePlate, seen + 1)) return false;
            plated = Shoot();
            plateUnlike = plated.empty() ? -1 : unlikeTownIn(plated, kPlateBox);
            return plateUnlike > 1000;
        },
        std::chrono::seconds(240)))
        << plateUnlike << "\n" << Err();
    // Then the button goes down until the program writes that the own character sets out toward
    // it, and up at once: a button held on (as long as a screenshot takes on a loaded machine)
    // walks the character after the pointer instead, which ends the attack.
    Press({"+@" + at, "?" + client_.errPath + "|stage walk to ", "-@"});
    ASSERT_TRUE(ts::WaitUntil([&] { return StruckTheSlime(server_); })) << server_.Log() << Err();
    // The strike's damage on the slime, then (0.4 s later) the slime's counter-strike's on the own
    // character: nothing else sends damage in this town.
    ASSERT_TRUE(ts::WaitUntil([&] { return Sent(server_, 11) >= 2; })) << server_.Log();
    // The click made the slime the target: its window stands centred at the top and the program
    // asked the server for the slime's HP (command 12), which answered in percent.
    ASSERT_TRUE(WaitForLine("stage target window 509 for " + std::to_string(kSlimeServerId))) << Err();
    ASSERT_TRUE(ts::WaitUntil([&] { return AskedSlimeHp(server_); })) << server_.Log();
    const std::string targeted = Shoot();
    EXPECT_GT(unlikeTownIn(targeted, kTargetBox), 1000);
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!plated.empty()) Keep(plated, "slime-plate-screenshot.png");
    if (!targeted.empty()) Keep(targeted, "slime-target-screenshot.png");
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
        if (ts::RunPythonScript(args, &out) != 0) return -1;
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
