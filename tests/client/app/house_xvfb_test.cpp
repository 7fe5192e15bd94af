// The demo's houses on a private Xvfb.
// - In the town, the local server's "house show" brings the own house into view (a house of the
//   house class): it stands right of the crossing with the house panel above it, the house's name
//   on the panel's first line, its owner (the own character) on the second, and the two waiting
//   visitors' count at the right.
// - On the house map ("house"), a Print Screen differs from the empty map (the map maker's view
//   of the same map and view point, worldview) where the yard's wall sections stand, and nowhere on
//   the bare floor or grass.
// - In the own house, the character window's house button opens the house information window
//   with the owner and the score, while the painting hangs at the first room's left wall slot.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace house_xvfb_test {

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

std::vector<Json::Value> Events(const login_test::LoginServerProcess& server, const std::string& name) {
    std::vector<Json::Value> out;
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == name) out.push_back(e);
    return out;
}

std::string SharesText(const std::vector<double>& shares) {
    std::ostringstream out;
    for (double s : shares) out << s << " ";
    return out.str();
}

// The demo's window text (37091) and the house picture's red roof, as the screenshot writes them.
const Colour kText{240, 245, 220, 40};
const Colour kRoof{200, 80, 60, 40};

class HouseXvfb : public app_test::XvfbProgram {};

// ---- the own house in the town ----

// The town on a 1280 x 720 screen with the character at its entry: the view is the map's left
// edge, and map rows count upward (screen y = 825 - map y). The house stands at map (900, 470):
// its picture from x 830 to 970 up to 120 above its foot. The panel (168 x 44) is attached above
// it (its head height of a house without a frame): from (826, 64); its names (12966 at (6, 4),
// two lines of 18) and the count (12967 at (136, 4)).
constexpr int kPanelX = 826, kPanelY = 64;
const Rect kRoofRect{860, 245, 80, 20};
const Rect kFirstLine{kPanelX + 6, kPanelY + 5, 100, 13};     // "Sunny Cottage"
const Rect kSecondLine{kPanelX + 6, kPanelY + 23, 36, 13};    // "Aster"
const Rect kAfterOwner{kPanelX + 56, kPanelY + 23, 60, 13};   // nothing right of the owner
const Rect kCount{kPanelX + 136, kPanelY + 5, 12, 13};        // "2"

TEST_F(HouseXvfb, TheOwnHouseComesIntoViewWithItsNameOwnerAndWaitingCount) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    const std::vector<std::pair<Rect, Colour>> groups = {
        {kRoofRect, kRoof}, {kFirstLine, kText}, {kSecondLine, kText}, {kAfterOwner, kText}, {kCount, kText}};
    std::vector<double> s;
    const std::string before = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &s); });
    ASSERT_EQ(s.size(), groups.size()) << Err();
    EXPECT_LT(s[0], 0.05) << "no house yet: " << SharesText(s);
    EXPECT_LT(s[1] + s[2] + s[4], 0.03) << "no panel yet: " << SharesText(s);

    std::ofstream(commands, std::ios::app) << "house show\n";
    const std::string shot =
        ShootUntil(groups, [](const std::vector<double>& v) { return v[0] > 0.5 && v[1] > 0.1 && v[2] > 0.1; }, &s);
    if (!shot.empty()) Keep(shot, "house-in-town.png");
    ASSERT_EQ(s.size(), groups.size()) << Err();
    EXPECT_GT(s[0], 0.5) << "the house's roof: " << SharesText(s);
    EXPECT_GT(s[1], 0.1) << "the house's name on the panel's first line";
    EXPECT_GT(s[2], 0.1) << "the owner on its second line";
    EXPECT_LT(s[3], 0.01) << "the second line is the short owner's name, not the house's name";
    EXPECT_GT(s[4], 0.1) << "the waiting count";
    const std::vector<Json::Value> shown = Events(server_, "house show");
    ASSERT_EQ(shown.size(), 1u) << server_.Log();
    EXPECT_EQ(shown[0]["owner"].asString(), "Aster");
    for (const Json::Value& e : server_.Events()) EXPECT_NE(e["event"].asString(), "violation") << e.toStyledString();
}

// ---- the house map against the empty map ----

// The house map on a 1280 x 720 screen with the character at its entry cell: the view's middle is
// the map point (864, 398) (the view stands at x 224 and at the map's bottom). The lintels of the
// yard's two far wall sections span screen x 491 to 562 and 858 to 929, from y 102 to 122; the
// bare floor right of the furniture and the grass right of the yard; the windows and the walking
// characters are left out.
const Rect kPostLeft{500, 104, 50, 16}, kPostRight{867, 104, 50, 16};
const Rect kBareFloor{900, 160, 140, 80}, kBareGrass{1100, 200, 180, 300};

// Differing pixels of `shot` against `empty` within `box`: the count, or -1 when the comparison
// could not be made.
int DifferingPixels(const std::string& shot, const std::string& empty, const Rect& box) {
    std::string out;
    const int status = ts::RunPythonScript({"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot, empty, "--box",
                                            std::to_string(box.x), std::to_string(box.y), std::to_string(box.w),
                                            std::to_string(box.h)},
                                           &out);
    int count = -1;
    if (status != 0 || std::sscanf(out.c_str(), "%d", &count) != 1) return -1;
    return count;
}

TEST_F(HouseXvfb, PrintScreenOnTheHouseMapShowsTheYardWhereTheEmptyMapHasNone) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    std::ofstream(commands, std::ios::app) << "house\n";
    ASSERT_TRUE(WaitForLine("stage in game map 500\n")) << Err();

    // The empty map: the house map's ground alone, from the same view point.
    const std::string empty = control / "empty.png";
    // worldview reads the map and tile set as the client does, from the game folder's archives.
    std::string out;
    ASSERT_EQ(ts::RunTool({"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", Game(""), ts::BuiltTool("worldview"),
                           "map\\default.mpc", "brush\\demo.icn", "--at", "864,398", "-o", empty},
                          &out),
              0)
        << out;
    // The pointer away from the map, over the chat window.
    Press({"~200,650"});
    std::string shot;
    int left = -1, right = -1, floor = -1, grass = -1;
    ts::WaitUntil(
        [&] {
            shot = Shoot();
            if (shot.empty()) return false;
            left = DifferingPixels(shot, empty, kPostLeft);
            right = DifferingPixels(shot, empty, kPostRight);
            floor = DifferingPixels(shot, empty, kBareFloor);
            grass = DifferingPixels(shot, empty, kBareGrass);
            return left > 200 && right > 200 && floor == 0 && grass == 0;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "house-map-yard.png");
    Keep(empty, "house-map-empty.png");
    EXPECT_GT(left, 200) << "the lintel of the yard's left wall section";
    EXPECT_GT(right, 200) << "the lintel of the yard's right wall section";
    EXPECT_EQ(floor, 0) << "the bare floor as the empty map draws it";
    EXPECT_EQ(grass, 0) << "the grass right of the yard as the empty map draws it";
}

// ---- the house information window in the own house ----

// The character window (9965 at (40, 80)) and its row of feature buttons under the level line,
// the house button (27017, "H") from (176, 140), 26 x 24, its face (40, 72, 80) on the screen; the
// house information window (37001 at (160, 80)): the owner 27015 at (130, 6) and the score 27009
// at (130, 26). The painting at the left wall slot: map (356, 416), drawn 40 x 32 around it, on
// the house map's view (screen x = map x - 224, y = 758 - map y): red at the left, blue at the
// right.
const Rect kHouseButton{176, 140, 26, 24};
const Rect kOwner{160 + 130, 80 + 6 + 2, 40, 12}, kScore{160 + 130, 80 + 26 + 2, 24, 12};
const Rect kPaintingRed{356 - 224 - 16, 758 - 416 - 10, 8, 18}, kPaintingBlue{356 - 224 + 8, 758 - 416 - 10, 8, 18};
const Colour kRed{220, 50, 40, 24}, kBlue{40, 80, 230, 24};

TEST_F(HouseXvfb, TheHouseButtonShowsTheHouseInformationBesideThePlacedPainting) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    std::ofstream(commands, std::ios::app) << "house\n";
    ASSERT_TRUE(WaitForLine("stage in game map 500\n")) << Err();

    const std::vector<std::pair<Rect, Colour>> groups = {
        {kOwner, kText}, {kScore, kText}, {kPaintingRed, kRed}, {kPaintingBlue, kBlue}};
    std::vector<double> s;
    // The character window (Alt+W), then its house button; the character window closed again
    // (Alt+W) so that the painting under it shows.
    Press({"+Alt_L", "+w"});
    std::vector<double> button;
    const Rect buttonFace{kHouseButton.x + 2, kHouseButton.y + 18, kHouseButton.w - 4, 4};
    ShootUntil({{buttonFace, Colour{40, 72, 80, 16}}}, [](const std::vector<double>& v) { return v[0] > 0.9; }, &button);
    Press({"-w", "-Alt_L"});
    ASSERT_EQ(button.size(), 1u) << Err();
    ASSERT_GT(button[0], 0.9) << "the character window's house button";
    // The button opens the window and closes it again: clicked once.
    Click(kHouseButton.x + kHouseButton.w / 2, kHouseButton.y + kHouseButton.h / 2);
    std::string shot = ShootUntil(groups, [](const std::vector<double>& v) { return v[0] > 0.1 && v[1] > 0.1; }, &s);
    if (!shot.empty()) Keep(shot, "house-information-opened.png");
    ASSERT_EQ(s.size(), groups.size()) << Err();
    ASSERT_GT(s[0], 0.1) << "the owner in the house information: " << SharesText(s) << Err();
    Press({"~700,650"});
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[2] > 0.8 && v[3] > 0.8; }, &s,
        [&] {
            if (s.size() == groups.size() && s[2] > 0.8) return;
            Press({"+Alt_L", "+w"});
            Shoot();
            Press({"-w", "-Alt_L"});
        });
    if (!shot.empty()) Keep(shot, "house-information.png");
    ASSERT_EQ(s.size(), groups.size()) << Err();
    EXPECT_GT(s[0], 0.1) << "the owner: " << SharesText(s);
    EXPECT_GT(s[1], 0.1) << "the score";
    EXPECT_GT(s[2], 0.8) << "the painting's red field at the left wall's slot";
    EXPECT_GT(s[3], 0.8) << "its blue field right of it";
}

}  // namespace house_xvfb_test
