// The demo's world boss and reward activities on a private Xvfb. Entering the world, the local
// server announces the meadow's boss (to appear ninety seconds later) and two reward activities:
// the mini map's Boss and RC buttons show in the column left of it; the Boss button opens the
// boss list, whose countdown moves from shot to shot; the RC button opens the reward window,
// centred, and a second press closes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

namespace {
Rect Inside(const Rect& outer, const Rect& inner) { return Rect{outer.x + inner.x, outer.y + inner.y, inner.w, inner.h}; }
}  // namespace

class WorldBossXvfb : public app_test::XvfbProgram {
protected:
    // How many pixels of the rectangle differ between two pictures (png_diff.py); -1 when a
    // picture cannot be read.
    static int Differing(const std::string& a, const std::string& b, const Rect& box) {
        std::string out;
        if (ts::RunTool({"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", a, b, "--box", std::to_string(box.x),
                         std::to_string(box.y), std::to_string(box.w), std::to_string(box.h)},
                        &out) != 0)
            return -1;
        int count = -1;
        return std::sscanf(out.c_str(), "%d", &count) == 1 ? count : -1;
    }
};

TEST_F(WorldBossXvfb, TheBossButtonShowsItsCountdownAndTheRewardWindowOpensAndCloses) {
    if (!Enter({"--rejoin-interval", "600"})) return;
    ASSERT_TRUE(ts::WaitUntil([&] { return server_.Log().find("world boss") != std::string::npos; }, std::chrono::seconds(60)))
        << server_.Log();
    // The buttons beside the mini map (44 x 44, 6 left of the mini map, which stands 4 from the
    // screen's top right corner; the second one 50 below the first), their plates brown above
    // their titles.
    const Rect boss{screenWidth_ - 184 - 4 - 6 - 44, 4 + 5, 44, 44};
    const Rect rc{boss.x, boss.y + 50, 44, 44};
    const Colour plate{110, 72, 30, 30};
    std::vector<double> s;
    std::string shot = ShootUntil({{{boss.x + 4, boss.y + 3, 36, 8}, plate}, {{rc.x + 4, rc.y + 3, 36, 8}, plate}},
                                  [](const std::vector<double>& v) { return v[0] > 0.8 && v[1] > 0.8; }, &s);
    if (!shot.empty()) Keep(shot, "stage-world-boss-buttons-screenshot.png");
    ASSERT_EQ(s.size(), 2u) << Err();
    ASSERT_GT(s[0], 0.8) << "the world boss's button\n" << server_.Log();
    ASSERT_GT(s[1], 0.8) << "the reward activities' button";

    // The Boss button opens the boss list (its window's dark teal left of the list); the boss's
    // countdown in its row moves on.
    const Rect bossWindow = app_test::DemoWindowRange("window_worldboss.xml", 57000);
    const Rect bossList = Inside(bossWindow, app_test::DemoWindowRange("window_worldboss.xml", 16708));
    ASSERT_GT(bossWindow.w * bossList.w, 0) << "window_worldboss.xml";
    const Colour teal{20, 64, 72, 12};
    s.clear();
    shot = ShootUntil({{{bossWindow.x + 2, bossWindow.y + 40, 6, 150}, teal}},
                      [](const std::vector<double>& v) { return v[0] > 0.9; }, &s,
                      [&] {
                          if (s.empty() || s[0] < 0.5) Click(boss.x + 22, boss.y + 8);  // the button toggles
                      });
    if (!shot.empty()) Keep(shot, "stage-world-boss-window-screenshot.png");
    ASSERT_EQ(s.size(), 1u) << Err();
    ASSERT_GT(s[0], 0.9) << "the world-boss window";
    const Rect firstRow{bossList.x, bossList.y, bossList.w, bossList.h / 8};
    const std::string before = shot;
    int changed = 0;
    std::vector<double> unused;
    const std::string later = ShootUntil(
        {{{bossWindow.x + 2, bossWindow.y + 40, 6, 150}, teal}}, [&](const std::vector<double>&) { return changed > 0; },
        &unused, [&] {
            const std::string last = Shoot();
            if (!last.empty()) changed = std::max(changed, Differing(before, last, firstRow));
        });
    if (!later.empty()) Keep(later, "stage-world-boss-countdown-screenshot.png");
    EXPECT_GT(changed, 0) << "the boss's countdown moves";

    // The RC button opens the reward window in the middle of the screen (its dark teal between
    // the activity list and the condition list); a second press closes it.
    const Rect reward = app_test::DemoWindowRange("window_worldboss.xml", 16731);
    ASSERT_GT(reward.w, 0) << "window_worldboss.xml";
    const Rect gap{(screenWidth_ - reward.w) / 2 + 169, (screenHeight_ - reward.h) / 2 + 80, 6, 150};
    s.clear();
    shot = ShootUntil({{gap, teal}}, [](const std::vector<double>& v) { return v[0] > 0.9; }, &s, [&] {
        if (s.empty() || s[0] < 0.5) Click(rc.x + 22, rc.y + 8);  // the button toggles
    });
    if (!shot.empty()) Keep(shot, "stage-reward-window-screenshot.png");
    ASSERT_EQ(s.size(), 1u) << Err();
    ASSERT_GT(s[0], 0.9) << "the reward window";
    shot = ShootUntil({{gap, teal}}, [](const std::vector<double>& v) { return v[0] < 0.2; }, &s, [&] {
        if (s.empty() || s[0] > 0.5) Click(rc.x + 22, rc.y + 8);
    });
    ASSERT_EQ(s.size(), 1u) << Err();
    EXPECT_LT(s[0], 0.2) << "the second press closes it";
    for (const Json::Value& e : server_.Events())
        EXPECT_FALSE(e["event"].asString() == "violation" || e["event"].asString() == "bad") << e.toStyledString();
}
