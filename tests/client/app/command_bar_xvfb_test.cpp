// The command bar in the running game world on a private Xvfb: after the program has entered the
// demo town, the bar along the top shows the main buttons its level unlocks packed leftward from
// the first (the map's button stays under the mini map, so the bar leaves no gap for it), the
// shop button just left of the last main button and the activity board's button; a click on the
// system button opens the system window through the feature gate. Screenshots (Print Screen,
// PNG) are read with Pillow (Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace command_bar_xvfb_test {

namespace ts = testing_support;

// The bar (window 41000 at 600, 24 on the 1280 x 720 screen): the first main button 126 at 444,
// 4 in it (screen 1044, 28), the others 44 apart leftward (124, 123, 122, 120, 119, 118, 117),
// the shop button 12600 (defined at 1044 too) 8 x 44 left of it and the activity board's 16199 at
// 648; star cards (50001, switched off) would stand at 604. A strip above each button's text.
constexpr int kBarTop = 28, kFirstMain = 1044, kStep = 44, kMainButtons = 8;
constexpr int kShop = kFirstMain - kMainButtons * kStep, kActivity = 648, kStarCards = 604;
app_test::Rect Strip(int x) { return {x + 3, kBarTop + 1, 34, 4}; }
// Opaque button colours 41092 (main) and 41093 (shop and activity board) as the RGB565 frame and
// the PNG give them back.
constexpr app_test::Colour kMain = {52, 78, 128, 12}, kShopColour = {110, 72, 30, 12};
// The system window's "Log out" button (system_window_xvfb_test.cpp), translucent (120, 40, 40 at
// half alpha) over the town's path and grass: reddish browns, unlike either ground.
constexpr app_test::Rect kLogout = {540 + 30 + 4, 308 + 36 + 2, 132, 20};
constexpr app_test::Colour kLogoutColour = {108, 62, 46, 24};

std::vector<std::pair<app_test::Rect, app_test::Colour>> Groups() {
    std::vector<std::pair<app_test::Rect, app_test::Colour>> groups;
    for (int k = 0; k < kMainButtons; ++k) groups.push_back({Strip(kFirstMain - k * kStep), kMain});
    groups.push_back({Strip(kShop), kShopColour});
    groups.push_back({Strip(kActivity), kShopColour});
    groups.push_back({Strip(kStarCards), kShopColour});
    groups.push_back({Strip(kStarCards), kMain});
    groups.push_back({kLogout, kLogoutColour});
    return groups;
}

}  // namespace command_bar_xvfb_test

using namespace command_bar_xvfb_test;

class CommandBarXvfb : public app_test::XvfbProgram {};

TEST_F(CommandBarXvfb, TheBarShowsItsUnlockedButtonsPackedAndTheSystemButtonOpensTheSystemWindow) {
    if (!Enter()) return;
    const auto groups = Groups();
    std::vector<double> s;
    std::string last = ShootUntil(groups, [](const std::vector<double>& v) {
        for (int k = 0; k < kMainButtons + 2; ++k)
            if (v[size_t(k)] < 0.6) return false;
        return true;
    }, &s);
    const bool packed = s.size() == groups.size() && [&] {
        for (int k = 0; k < kMainButtons + 2; ++k)
            if (s[size_t(k)] < 0.6) return false;
        return true;
    }();
    if (!packed) Keep(last, "command_bar.png");
    ASSERT_TRUE(packed) << "the eight main buttons, the shop and the activity board";
    EXPECT_LT(s[kMainButtons + 2], 0.05) << "no star-card button (switched off)";
    EXPECT_LT(s[kMainButtons + 3], 0.05) << "and no main button beyond the last";
    EXPECT_LT(s[kMainButtons + 4], 0.2) << "no system window yet";

    // The system button opens the system window through the feature gate.
    const int x = kFirstMain + 20, y = kBarTop + 14;
    last = ShootUntil(groups, [](const std::vector<double>& v) { return v[kMainButtons + 4] > 0.5; }, &s,
                      [&] { Click(x, y); });
    const bool opened = s.size() == groups.size() && s[kMainButtons + 4] > 0.5;
    if (!opened) Keep(last, "command_bar_system.png");
    EXPECT_TRUE(opened) << "the system window's Log out button";
    EXPECT_EQ(StopClient(), 0) << Err();
}
