// The mini map in the running game world on a private Xvfb: the test server makes the other
// player of the town a party member (message 36), and both maps mark him with the first party
// marker instead of the other-player marker, and the party window shows his face from the
// picture port; a click on the "Map" button under the mini map
// (pointer and button through the XTEST extension) opens the large map and a second click
// closes it. Screenshots (Print Screen, PNG) are read with Pillow (Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace minimap_xvfb_test {

namespace ts = testing_support;

// The large map's control (window 9310 at 260, 80; control 557 at 20, 30, 720 x 520), the mini
// map's (window 9300 at 1092, 4; control 272 at 12, 20, 160 x 110) and the centre of its "Map"
// button (control 125 at 136, 132, 44 x 16).
constexpr app_test::Rect kLarge = {280, 110, 720, 520}, kMini = {1104, 24, 160, 110};
constexpr int kButtonX = 1092 + 136 + 22, kButtonY = 4 + 132 + 8;
// As the PNG screenshot writes them: the stage page's fill (colour 587), the first party marker
// (60, 230, 90; on the large map it blinks with its half-bright twin) and the other-player
// marker (80, 150, 255).
constexpr app_test::Colour kFill = {0, 72, 88, 8}, kParty = {57, 231, 90, 12}, kPartyDim = {24, 113, 41, 12},
                           kOther = {82, 150, 255, 12};

// The shares of the pixels near a colour: the large map's fill, the party marker on the mini
// map and on the large map, the other-player marker on the mini map, the party marker's dim
// twin on the large map. False while the picture
// is missing or still being written.
struct Seen {
    double fill = -1, partyOnMini = 0, partyOnLarge = 0, otherOnMini = 0, dimPartyOnLarge = 0;
};
bool ReadSeen(const std::string& path, Seen* out) {
    std::vector<double> s;
    if (!app_test::ReadTintShares(
            path, {{kLarge, kFill}, {kMini, kParty}, {kLarge, kParty}, {kMini, kOther}, {kLarge, kPartyDim}}, &s))
        return false;
    *out = {s[0], s[1], s[2], s[3], s[4]};
    return true;
}

}  // namespace minimap_xvfb_test

using namespace minimap_xvfb_test;

// The party window's first face (window 9840 at 8, 150; panel 278 at 0, 0; face 285 at 6, 6,
// 50 x 50) and the grounds of Wren's face on the picture server and of the default head 01.
constexpr app_test::Rect kFirstFace = {14, 156, 50, 50};
constexpr app_test::Colour kWrenGround = {0, 152, 160, 12}, kDefaultGround = {200, 220, 240, 12};

class MiniMapXvfb : public app_test::XvfbProgram {
protected:
    MiniMapXvfb() { usePicturePort_ = true; }
    testing_support::TempDir faces_;
};

TEST_F(MiniMapXvfb, PartyMemberMarkedOnBothMapsAndTheMapButtonOpensAndClosesTheLargeMap) {
    // The party of the own character and the town's other player, a second after entering; the
    // picture port serves the demo's faces.
    ASSERT_EQ(ts::RunTool({"python3", ts::SourceDir() + "/content/demo/pictures.py", "--faces", faces_.path()}), 0);
    if (!Enter({"--party-after", "1", "--pictures", faces_.path()})) return;
    // The party window shows his face from the picture port, not the default head.
    std::vector<double> face;
    ASSERT_TRUE(ts::WaitUntil(
        [&] {
            return !Shoot([&](const std::string& path) {
                        return app_test::ReadTintShares(path, {{kFirstFace, kWrenGround}, {kFirstFace, kDefaultGround}},
                                                        &face);
                    }).empty() &&
                   face[0] > 0.15;
        },
        std::chrono::seconds(60)))
        << (face.empty() ? -1.0 : face[0]) << " " << Err() << server_.Log();
    EXPECT_LT(face[1], 0.01) << "the default head is gone";
    Seen seen;
    auto shoot = [&] { return !Shoot([&](const std::string& path) { return ReadSeen(path, &seen); }).empty(); };
    auto open = [&] { return seen.fill > 0.02; };
    auto closed = [&] { return seen.fill >= 0 && seen.fill < 0.005; };

    // Message 36 turns the other player's marker on the mini map into the party marker.
    ASSERT_TRUE(
        ts::WaitUntil([&] { return shoot() && closed() && seen.partyOnMini > 0.0003; }, std::chrono::seconds(60)))
        << seen.partyOnMini << " " << Err() << server_.Log();
    EXPECT_EQ(seen.otherOnMini, 0) << "the party member has no other-player marker";

    // The pointer rests over the button (a screenshot after the move shows that the program has
    // seen it there), then a click: the button goes down, stays down until a screenshot shows that
    // the program has seen it (a loaded program's tick may be longer than a short click), and goes
    // up. The screenshots wait for the map to open.
    const std::string at = std::to_string(kButtonX) + "," + std::to_string(kButtonY);
    Press({"~" + at});
    shoot();
    auto click = [&] {
        Press({"+@" + at});
        shoot();
        Press({"-@"});
    };
    click();
    EXPECT_TRUE(ts::WaitUntil([&] { return shoot() && open(); }, std::chrono::seconds(60))) << seen.fill;
    EXPECT_GT(seen.partyOnLarge + seen.dimPartyOnLarge, 0.00002) << "the party member on the large map";
    click();
    EXPECT_TRUE(ts::WaitUntil([&] { return shoot() && closed(); }, std::chrono::seconds(60))) << seen.fill;
    EXPECT_EQ(StopClient(), 0) << Err();
}
