// The demo's auto-play history on a private Xvfb: the robot switch (Alt+D) turns the robot on,
// which opens the history window with the robot's line in its list; switching it off adds a
// second line; the window's Shop button opens the shop record window with its points and
// purchase list; both Close buttons close them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

namespace autoplay_history_xvfb_test {

Rect Within(const Rect& outer, const Rect& inner) { return Rect{outer.x + inner.x, outer.y + inner.y, inner.w, inner.h}; }
Rect Inner(const Rect& r, int margin) { return Rect{r.x + margin, r.y + margin, r.w - 2 * margin, r.h - 2 * margin}; }

}  // namespace autoplay_history_xvfb_test

using namespace autoplay_history_xvfb_test;

class AutoPlayHistoryXvfb : public app_test::XvfbProgram {
protected:
    // The robot switch: Alt held and D pressed (a key acts once as it goes down).
    void RobotSwitch() {
        Press({"+Alt_L", "+d"});
        Press({"-d", "-Alt_L"});
    }
};

TEST_F(AutoPlayHistoryXvfb, TheRobotSwitchWritesItsHistoryAndTheShopRecordOpensFromIt) {
    if (!Enter({"--rejoin-interval", "600"})) return;
    const char* file = "window_autoplay.xml";
    const Rect history = app_test::DemoWindowRange(file, 58100);
    const Rect log = Within(history, app_test::DemoWindowRange(file, 58101));
    const Rect shopButton = Within(history, app_test::DemoWindowRange(file, 58103));
    const Rect closeHistory = Within(history, app_test::DemoWindowRange(file, 58104));
    const Rect shop = app_test::DemoWindowRange(file, 58110);
    const Rect records = Within(shop, app_test::DemoWindowRange(file, 10107));
    const Rect closeShop = Within(shop, app_test::DemoWindowRange(file, 58112));
    for (const Rect& r : {history, log, shopButton, closeHistory, shop, records, closeShop}) ASSERT_GT(r.w, 0) << file;

    // The lists' near-black ground and their pale text.
    const Colour ground{6, 10, 16, 6}, text{230, 236, 210, 50};
    const std::vector<std::pair<Rect, Colour>> groups = {
        {Inner(log, 2), ground}, {Inner(log, 2), text}, {Inner(records, 2), ground}};
    enum { kLogGround, kLogText, kRecordsGround };
    std::vector<double> s;
    std::string shot = ShootUntil(groups, [](const std::vector<double>&) { return true; }, &s);
    ASSERT_EQ(s.size(), groups.size()) << Err();
    EXPECT_LT(s[kLogGround], 0.3) << "no history window yet";
    EXPECT_LT(s[kRecordsGround], 0.3) << "no shop record window yet";

    // On: the history window opens with the robot's line.
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kLogGround] > 0.6 && v[kLogText] > 0.001; }, &s,
        [&] {
            if (s.size() == groups.size() && s[kLogGround] > 0.6) return;
            RobotSwitch();
        });
    if (!shot.empty()) Keep(shot, "stage-autoplay-history.png");
    ASSERT_EQ(s.size(), groups.size());
    ASSERT_GT(s[kLogGround], 0.6) << "the history window opens\n" << Err();
    ASSERT_GT(s[kLogText], 0.001) << "the robot's line in the history";

    // Off: another line below it.
    const double oneLine = s[kLogText];
    bool switched = false;
    shot = ShootUntil(
        groups, [&](const std::vector<double>& v) { return v[kLogText] > oneLine * 1.5; }, &s,
        [&] {
            if (switched) return;
            RobotSwitch();
            switched = true;
        });
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_GT(s[kLogText], oneLine * 1.5) << "the second line, after " << oneLine;

    // Shop opens the shop record window; the Close buttons close both.
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kRecordsGround] > 0.6; }, &s,
        [&] { Click(shopButton.x + shopButton.w / 2, shopButton.y + shopButton.h / 2); });
    if (!shot.empty()) Keep(shot, "stage-autoplay-shop.png");
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_GT(s[kRecordsGround], 0.6) << "the shop record window opens";
    shot = ShootUntil(
        groups, [](const std::vector<double>& v) { return v[kRecordsGround] < 0.3 && v[kLogGround] < 0.3; }, &s, [&] {
            Click(closeShop.x + closeShop.w / 2, closeShop.y + closeShop.h / 2);
            Click(closeHistory.x + closeHistory.w / 2, closeHistory.y + closeHistory.h / 2);
        });
    ASSERT_EQ(s.size(), groups.size());
    EXPECT_LT(s[kRecordsGround], 0.3) << "the shop record window closes";
    EXPECT_LT(s[kLogGround], 0.3) << "the history window closes";
    EXPECT_EQ(StopClient(), 0) << Err();
}
