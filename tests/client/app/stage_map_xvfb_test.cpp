// The large map in the running game world on a private Xvfb: after the program has entered the
// demo town, Alt+M (pressed through the XTEST extension) opens the large map over the town and
// Escape closes it; Alt+M twice opens and closes it. The test server's flag point (message 314)
// shows on both maps.
// Screenshots (Print Screen, PNG) are read with Pillow (Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace stage_map_xvfb_test {

namespace ts = testing_support;

// The large map's control (window 9310 at 260, 80; control 557 at 20, 30, 720 x 520) and the
// mini map's (window 9300 at 1092, 4; control 272 at 12, 20, 160 x 110).
constexpr app_test::Rect kLargeMap = {280, 110, 720, 520}, kMiniMap = {1104, 24, 160, 110};
// The stage page's fill colour 587 (RGB565) and the first flag point's marker (255, 140, 30)
// as the PNG screenshot writes them.
constexpr app_test::Colour kFill = {0, 72, 88, 8}, kFlag = {255, 142, 24, 12};

// The shares of the pixels near a colour in each rectangle of a screenshot: the large map's fill
// share and the flag shares of the mini map and of the large map. False while the picture is
// missing or still being written.
struct Shares {
    double fill = -1, flagOnMini = 0, flagOnLarge = 0;
};
bool ReadShares(const std::string& path, Shares* out) {
    std::vector<double> s;
    if (!app_test::ReadTintShares(path, {{kLargeMap, kFill}, {kMiniMap, kFlag}, {kLargeMap, kFlag}}, &s)) return false;
    *out = {s[0], s[1], s[2]};
    return true;
}

}  // namespace stage_map_xvfb_test

using namespace stage_map_xvfb_test;

class StageMapXvfb : public app_test::XvfbProgram {};

TEST_F(StageMapXvfb, AltMOpensTheLargeMapAndEscapeClosesIt) {
    // The flag points: the first at the town's middle (stage 1) a second after entering.
    if (!Enter({"--flags-after", "1:1:640:480"})) return;
    Shares seen;
    auto shoot = [&] { return !Shoot([&](const std::string& path) { return ReadShares(path, &seen); }).empty(); };
    auto shownIs = [&](bool open) { return open ? seen.fill > 0.02 : seen.fill >= 0 && seen.fill < 0.005; };
    // Screenshots until the large map shows open or closed as wanted; its fill share then.
    auto shootUntil = [&](bool open) {
        ts::WaitUntil([&] { return shoot() && shownIs(open); }, std::chrono::seconds(60));
        return seen.fill;
    };
    // Keys go down, stay down until the screenshots show the map open or closed as wanted (a key
    // acts once when it goes down, and a loaded program may take long for a tick), and go up; a
    // screenshot after that shows that the program has seen them go up (so that the next press
    // is a press again).
    auto keysUntil = [&](const std::vector<std::string>& keys, bool open) {
        std::vector<std::string> down, up;
        for (const std::string& k : keys) down.push_back("+" + k);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) up.push_back("-" + *k);
        Press(down);
        const double share = shootUntil(open);
        Press(up);
        const Shares kept = seen;
        shoot();
        seen = kept;
        return share;
    };

    EXPECT_LT(shootUntil(false), 0.005) << "the town without the large map";
    // Message 314 brings the flag point onto the mini map.
    ASSERT_TRUE(
        ts::WaitUntil([&] { return shoot() && shownIs(false) && seen.flagOnMini > 0.0005; }, std::chrono::seconds(60)))
        << seen.flagOnMini << server_.Log();
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens the large map";
    EXPECT_GT(seen.flagOnLarge, 0.00002) << "the flag point on the large map";
    EXPECT_LT(keysUntil({"Escape"}, false), 0.005) << "Escape closes it";
    EXPECT_GT(keysUntil({"Alt_L", "m"}, true), 0.02) << "Alt+M opens it again";
    EXPECT_LT(keysUntil({"Alt_L", "m"}, false), 0.005) << "and Alt+M closes it";
    EXPECT_EQ(StopClient(), 0) << Err();
}
