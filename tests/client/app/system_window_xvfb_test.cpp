// The system window in the running game world on a private Xvfb: after the program has entered
// the demo town, Escape with no window open brings the system window into the middle of the
// screen; a click on its "Log out" button leaves the world and the login screen comes back.
// Screenshots (Print Screen, PNG) are read with Pillow (Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace system_window_xvfb_test {

namespace ts = testing_support;

// The system window (9320, 200 x 104, centred on the 1280 x 720 screen: 540, 308) with its
// "Log out" button (9322 at 30, 36, 140 x 24, colour 9044), and the mini map's "Map" button (125
// at 136, 132, 44 x 16 in window 9300 at 1092, 4; colour 9043) below its text.
constexpr app_test::Rect kLogout = {540 + 30 + 4, 308 + 36 + 2, 132, 20}, kMiniMap = {1232, 148, 36, 4};
constexpr int kLogoutX = 540 + 30 + 70, kLogoutY = 308 + 36 + 12;
// As the PNG screenshot writes them over the town (both windows are translucent): the Log out
// button and the Map button.
constexpr app_test::Colour kButton = {120, 66, 52, 10}, kMiniFill = {40, 52, 64, 6};

struct Seen {
    double button = -1, mini = -1;
};
bool ReadSeen(const std::string& path, Seen* out) {
    std::vector<double> s;
    if (!app_test::ReadTintShares(path, {{kLogout, kButton}, {kMiniMap, kMiniFill}}, &s)) return false;
    *out = {s[0], s[1]};
    return true;
}

}  // namespace system_window_xvfb_test

using namespace system_window_xvfb_test;

class SystemWindowXvfb : public app_test::XvfbProgram {};

TEST_F(SystemWindowXvfb, EscapeOpensTheSystemWindowAndLogOutBringsBackTheLoginScreen) {
    if (!Enter()) return;
    Seen seen;
    std::string last;
    auto shoot = [&] {
        last = Shoot([&](const std::string& path) { return ReadSeen(path, &seen); });
        return !last.empty();
    };
    ASSERT_TRUE(shoot());
    EXPECT_LT(seen.button, 0.05) << "no system window yet";

    // Escape goes down, stays down until a screenshot shows the window, and goes up.
    Press({"+Escape"});
    const bool shown = ts::WaitUntil([&] { return shoot() && seen.button > 0.6; }, std::chrono::seconds(60));
    Press({"-Escape"});
    if (!shown) Keep(last, "system_window_open.png");
    ASSERT_TRUE(shown) << "the system window's Log out button: " << seen.button;
    shoot();

    // A click on "Log out": the world ends, and the login proc puts its own title on the window.
    const std::string worldTitle = title_;
    const std::string at = std::to_string(kLogoutX) + "," + std::to_string(kLogoutY);
    Press({"~" + at});
    shoot();
    // The button goes down, stays down until a screenshot shows that the program has seen it (a
    // loaded program's tick may be longer than a short click), and goes up.
    Press({"+@" + at});
    shoot();
    Press({"-@"});
    ASSERT_TRUE(ts::WaitUntil([&] {
        title_ = app_test::ClientWindowTitle(xvfb_.display());
        return !title_.empty() && title_ != worldTitle;
    })) << "the login screen's title";
    EXPECT_EQ(title_.rfind("Corvanta Global", 0), 0u) << title_;
    const bool login = ts::WaitUntil([&] { return shoot() && seen.button < 0.05 && seen.mini < 0.05; },
                                     std::chrono::seconds(60));
    if (!login) Keep(last, "system_window_login.png");
    EXPECT_TRUE(login) << "the login screen, without the town's windows: " << seen.button << " " << seen.mini;
    EXPECT_EQ(StopClient(), 0) << Err();
}
