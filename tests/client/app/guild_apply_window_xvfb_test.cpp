// The demo's guild-application window on a private Xvfb: out of a guild Alt+F opens it beside the
// founding window; its first opening asks the local server for the lists (out-id 47, command 75)
// and its rows show the server's three guilds, the fourth row staying empty.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace guild_apply_window_xvfb_test {

bool AskedForTheLists(const login_test::LoginServerProcess& server) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "request" && e["id"].asInt() == 47 && e["fields"]["command"].asInt() == 75)
            return true;
    return false;
}

}  // namespace guild_apply_window_xvfb_test

using namespace guild_apply_window_xvfb_test;

class GuildApplyWindowXvfb : public app_test::XvfbProgram {};

TEST_F(GuildApplyWindowXvfb, AGuildlessCharacterSeesTheServersThreeGuilds) {
    if (!Enter()) return;
    const app_test::Rect apply = app_test::DemoWindowRange("window_guildapply.xml", 50400);
    ASSERT_GT(apply.w, 0) << "the demo's guild-application window file";
    // The rows (from (4, 72) in the window, 20 high): the guild's name in white from (8, 2) of its
    // row; rows 0 to 2 hold the three guilds, row 3 nothing.
    std::vector<std::pair<app_test::Rect, app_test::Colour>> names;
    for (int row = 0; row < 4; ++row) names.push_back({{apply.x + 8, apply.y + 72 + 20 * row + 2, 110, 16}, {255, 255, 255, 60}});
    std::vector<double> shares;
    // Alt+F (feature 120) stays down until a shot shows the rows filled.
    Press({"+Alt_L", "+f"});
    std::string shot = ShootUntil(
        names, [](const std::vector<double>& s) { return s[0] > 0.01 && s[1] > 0.01 && s[2] > 0.01; }, &shares);
    Press({"-f", "-Alt_L"});
    if (!shot.empty()) Keep(shot, "stage-guild-apply-screenshot.png");
    ASSERT_EQ(shares.size(), names.size()) << Err();
    EXPECT_GT(shares[0], 0.01) << "the first guild's row\n" << Err() << server_.Log();
    EXPECT_GT(shares[1], 0.01) << "the second guild's row";
    EXPECT_GT(shares[2], 0.01) << "the third guild's row";
    EXPECT_LT(shares[3], 0.002) << "no fourth guild";
    EXPECT_TRUE(AskedForTheLists(server_)) << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}
