// The demo house's furnishing on a private Xvfb. In the own house (the local server's "house"),
// the furniture editing ("house furnish", as the furnishing request opens it) shows the
// furniture window; the painting hangs unmirrored at the first room's left wall slot. A right
// click on it opens its menu, Move picks it up, and a click on the second room's right wall puts
// it down: it snaps to that wall's slot and is mirrored (its red field now at the right). Save
// sends the furniture, and the local server's saved records equal those it sent for the editing
// but for the painting's position and flip.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace house_furniture_xvfb_test {

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

// The house map on a 1280 x 720 screen with the character at its entry cell: the view stands at
// x 224 and at the map's bottom (map rows count upward: screen y = 758 - map y).
constexpr int kViewX = 224, kScreenYOfMapZero = 758;
constexpr int ScreenX(int mapX) { return mapX - kViewX; }
constexpr int ScreenY(int mapY) { return kScreenYOfMapZero - mapY; }
// The room grid's origin (the entrance (160, 151) + (16, -16)) and the wall slots the painting
// takes: the first room's left wall (180, 281), the second room's right wall (390 + 934 - 390,
// 480), both from the origin.
constexpr int kOriginX = 176, kOriginY = 135;
constexpr int kLeftSlotX = kOriginX + 180, kLeftSlotY = kOriginY + 281;
constexpr int kRightSlotX = kOriginX + 934, kRightSlotY = kOriginY + 480;
// A point of the second room's right wall, away from its slot.
constexpr int kRightWallX = kOriginX + 390 + 540, kRightWallY = kOriginY + 201 + 250;
// The painting (pictures.py, 40 x 32 centred on its position): a red field at the left and a
// blue one at the right, each 17 wide and 26 high, 3 from the frame's edges; the outer parts of
// the fields are looked at (and clicked).
const Colour kRed{220, 50, 40, 24}, kBlue{40, 80, 230, 24};
Rect LeftField(int mapX, int mapY) { return {ScreenX(mapX) - 16, ScreenY(mapY) - 10, 8, 18}; }
Rect RightField(int mapX, int mapY) { return {ScreenX(mapX) + 8, ScreenY(mapY) - 10, 8, 18}; }

std::vector<Json::Value> Events(const login_test::LoginServerProcess& server, const std::string& name) {
    std::vector<Json::Value> out;
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == name) out.push_back(e);
    return out;
}

}  // namespace house_furniture_xvfb_test

using namespace house_furniture_xvfb_test;

class HouseFurnitureXvfb : public app_test::XvfbProgram {};

TEST_F(HouseFurnitureXvfb, APaintingMovedToTheOtherWallSnapsToItsSlotMirroredAndIsSaved) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    std::ofstream(commands, std::ios::app) << "house\n";
    ASSERT_TRUE(WaitForLine("stage in game map 500\n")) << Err();
    std::ofstream(commands, std::ios::app) << "house furnish\n";
    ASSERT_TRUE(ts::WaitUntil([&] { return !Events(server_, "house furnish").empty(); }, std::chrono::seconds(30)))
        << server_.Log();

    // The furniture window (its Save button's plate) and the painting at the left wall's slot.
    const Rect info = app_test::DemoWindowRange("window_house.xml", 60000);
    const Rect save = app_test::DemoWindowRange("window_house.xml", 60005);
    const Rect menu = app_test::DemoWindowRange("window_house.xml", 60020);
    const Rect move = app_test::DemoWindowRange("window_house.xml", 60021);
    ASSERT_GT(info.w * save.w * menu.w * move.w, 0) << "window_house.xml";
    const Rect savePlate{info.x + save.x + save.w - 12, info.y + save.y + 2, 8, save.h - 4};
    const Colour plate{32, 60, 40, 14};
    const std::vector<std::pair<Rect, Colour>> groups = {
        {savePlate, plate},
        {LeftField(kLeftSlotX, kLeftSlotY), kRed},    {RightField(kLeftSlotX, kLeftSlotY), kBlue},
        {LeftField(kRightSlotX, kRightSlotY), kBlue}, {RightField(kRightSlotX, kRightSlotY), kRed},
    };
    Press({"~640,600"});
    std::vector<double> s;
    std::string shot = ShootUntil(groups, [](const std::vector<double>& v) { return v[0] > 0.8 && v[1] > 0.8 && v[2] > 0.8; }, &s);
    if (!shot.empty()) Keep(shot, "house-furniture-before.png");
    ASSERT_EQ(s.size(), groups.size()) << Err();
    ASSERT_GT(s[0], 0.8) << "the furniture window";
    ASSERT_GT(s[1], 0.8) << "the painting's red field at the left wall's slot";
    ASSERT_GT(s[2], 0.8) << "its blue field right of it";
    EXPECT_LT(s[3] + s[4], 0.2) << "nothing at the other wall's slot yet";

    // A right click on the painting opens its menu; Move picks it up; a click on the other wall
    // puts it down. Each click is followed by a picture the program takes itself, so that the
    // next click comes in a later frame (the menu is made, the move starts, in the frame after
    // the click). A sequence that left the painting where it was is repeated.
    auto clickAndWaitForAFrame = [&](int x, int y, bool right) {
        if (right) {
            RightClick(x, y);
        } else {
            Click(x, y);
        }
        Shoot();
    };
    const Colour menuPlate{32, 60, 40, 14};
    const Rect movePlate{menu.x + move.x + move.w - 12, menu.y + move.y + 2, 8, move.h - 4};
    shot = ShootUntil(groups, [](const std::vector<double>& v) { return v[3] > 0.8 && v[4] > 0.8; }, &s, [&] {
        if (s.size() == groups.size() && s[3] > 0.8) return;
        clickAndWaitForAFrame(ScreenX(kLeftSlotX) - 12, ScreenY(kLeftSlotY), true);
        std::vector<double> m;
        ShootUntil({{movePlate, menuPlate}}, [](const std::vector<double>& v) { return v[0] > 0.8; }, &m);
        // Without the menu a click on the map would walk the character (and move the view).
        if (m.empty() || m[0] <= 0.8) return;
        clickAndWaitForAFrame(movePlate.x, movePlate.y + 2, false);
        // The button is let go as soon as the piece is put down: held longer, the click would
        // also walk the character there (and move the view).
        const std::string wall = std::to_string(ScreenX(kRightWallX)) + "," + std::to_string(ScreenY(kRightWallY));
        Press({"~" + wall});
        Press({"+@" + wall, "?" + client_.errPath + "|stage furniture moved ", "-@"});
        Shoot();
        Press({"~640,600"});
    });
    if (!shot.empty()) Keep(shot, "house-furniture-after.png");
    ASSERT_EQ(s.size(), groups.size()) << Err();
    EXPECT_GT(s[3], 0.8) << "the painting at the right wall's slot, mirrored: blue at the left";
    EXPECT_GT(s[4], 0.8) << "and red at the right";
    EXPECT_LT(s[1] + s[2], 0.2) << "gone from the left wall";

    // Save: the local server keeps the records sent.
    const bool saved = ts::WaitUntil(
        [&] {
            Click(savePlate.x, savePlate.y + 4);
            return ts::WaitUntil([&] { return !Events(server_, "house saved").empty(); }, std::chrono::seconds(8));
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(saved) << server_.Log();
    Json::Value expected = Events(server_, "house furnish").front()["records"];
    for (Json::Value& r : expected)
        if (r[0].asInt() == 9803) {
            EXPECT_EQ(r[2].asInt(), kLeftSlotX);
            EXPECT_EQ(r[3].asInt(), kLeftSlotY);
            r[2] = kRightSlotX;
            r[3] = kRightSlotY;
            r[4] = 1;
        }
    Json::Value got = Events(server_, "house saved").front()["records"];
    // The default base pieces the client added (serial 0) are sent too.
    Json::Value pieces(Json::arrayValue);
    for (const Json::Value& r : got)
        if (r[1].asUInt() != 0) pieces.append(r);
    EXPECT_EQ(pieces, expected) << got.toStyledString();
    for (const Json::Value& e : server_.Events()) EXPECT_NE(e["event"].asString(), "violation") << e.toStyledString();
}
