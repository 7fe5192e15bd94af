// The demo's guild window on a private Xvfb: out of a guild Alt+F opens the founding window; the
// typed name and Found send out-id 65, the local server answers with the new guild's messages and
// the guild window opens on its member page, whose list shows the two members online; its
// "Guild" tab shows the information page with the default logo (the grey shield).
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace guild_window_xvfb_test {

namespace ts = testing_support;

bool Requested(const login_test::LoginServerProcess& server, int id, Json::Value* fields = nullptr) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "request" && e["id"].asInt() == id) {
            if (fields) *fields = e["fields"];
            return true;
        }
    return false;
}

}  // namespace guild_window_xvfb_test

using namespace guild_window_xvfb_test;

class GuildWindowXvfb : public app_test::XvfbProgram {};

TEST_F(GuildWindowXvfb, AFoundedGuildShowsItsMembersAndItsDefaultLogo) {
    if (!Enter()) return;
    // The founding window at (460, 200): its yellow title "Found a guild" at (470, 206).
    const app_test::Rect found = app_test::DemoWindowRange("window_guild.xml", 35010);
    ASSERT_GT(found.w, 0) << "the demo's guild window file";
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> founding = {
        {{found.x + 10, found.y + 6, 110, 16}, {240, 200, 96, 40}}};
    std::vector<double> shares;
    // Alt+F (feature 120) stays down until a shot shows the window.
    Press({"+Alt_L", "+f"});
    std::string shot = ShootUntil(founding, [](const std::vector<double>& s) { return s[0] > 0.05; }, &shares);
    Press({"-f", "-Alt_L"});
    if (!shot.empty()) Keep(shot, "stage-guild-found-screenshot.png");
    ASSERT_FALSE(shares.empty());
    ASSERT_GT(shares[0], 0.05) << "the founding window\n" << Err();

    // The name typed into the edit (a click gives it the focus), then Found, again until the
    // server has the request.
    Click(found.x + 160, found.y + 46);
    Press({"e", "m", "b", "e", "r"});
    Json::Value fields;
    const bool founded = ts::WaitUntil(
        [&] {
            Click(found.x + 105, found.y + 91);
            return ts::WaitUntil([&] { return Requested(server_, 65, &fields); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(founded) << server_.Log();
    EXPECT_EQ(fields["name"].asString(), "ember");

    // The guild window at (360, 60) opens on its member page: the list (at (370, 164), rows 20
    // high) with two rows of white text (the own character and the other player) and no third
    // (the two offline members are not listed).
    const app_test::Rect guild = app_test::DemoWindowRange("window_guild.xml", 35000);
    ASSERT_GT(guild.w, 0);
    const int listX = guild.x + 10, listY = guild.y + 56 + 48;
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> members = {
        {{listX + 4, listY + 2, 480, 16}, {255, 255, 255, 60}},
        {{listX + 4, listY + 22, 480, 16}, {255, 255, 255, 60}},
        {{listX + 4, listY + 42, 480, 16}, {255, 255, 255, 60}},
    };
    shot = ShootUntil(members, [](const std::vector<double>& s) { return s[0] > 0.01 && s[1] > 0.01; }, &shares);
    if (!shot.empty()) Keep(shot, "stage-guild-members-screenshot.png");
    ASSERT_EQ(shares.size(), members.size());
    EXPECT_GT(shares[0], 0.01) << "the own row\n" << Err() << server_.Log();
    EXPECT_GT(shares[1], 0.01) << "the other player's row";
    EXPECT_LT(shares[2], 0.002) << "the offline members are not listed";

    // The "Guild" tab (35002) shows the information page: the logo (at (374, 124), 40 x 40) is the
    // default grey shield with its white band.
    const int logoX = guild.x + 14, logoY = guild.y + 56 + 8;
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> logo = {
        {{logoX + 9, logoY + 7, 8, 12}, {120, 124, 140, 24}},
        {{logoX + 18, logoY + 10, 4, 20}, {235, 235, 240, 24}},
    };
    shot = ShootUntil(
        logo, [](const std::vector<double>& s) { return s[0] > 0.8 && s[1] > 0.8; }, &shares,
        [&] { Click(guild.x + 10 + 120 + 55, guild.y + 28 + 10); });
    if (!shot.empty()) Keep(shot, "stage-guild-info-screenshot.png");
    ASSERT_EQ(shares.size(), logo.size());
    EXPECT_GT(shares[0], 0.8) << "the shield\n" << Err();
    EXPECT_GT(shares[1], 0.8) << "its band";
    EXPECT_EQ(StopClient(), 0) << Err();
}
