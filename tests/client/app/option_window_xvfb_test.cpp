// The option window in the running game world on a private Xvfb: Escape brings the system
// window, its "Options" button the option window, and the option window's "1366 x 768" button
// changes the screen through the script's system rows; the screenshots (Print Screen, PNG, read
// with Pillow) then have the new size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace option_window_xvfb_test {

namespace ts = testing_support;

// On the 1280 x 720 screen: the system window (200 x 104) at 540, 308 with "Log out" (30, 36,
// 140 x 24, colour 9044) and "Options" (102, 68, 68 x 24); the option window (240 x 156) at 520,
// 282 with "1366 x 768" (20, 56, 200 x 20, colour 9043).
constexpr app_test::Rect kLogout = {540 + 30 + 4, 308 + 36 + 2, 30, 20};  // left of its text
constexpr int kOptionsX = 540 + 102 + 34, kOptionsY = 308 + 68 + 12;
constexpr app_test::Rect kSizeButton = {520 + 20 + 4, 282 + 56 + 2, 36, 16};  // left of its text
// The point of "1366 x 768" that the option window leaves once it is centred on 1366 x 768 (at
// 563, 306), so that a late pointer event cannot land on the moved window's buttons.
constexpr int kSizeButtonX = 520 + 20 + 10, kSizeButtonY = 282 + 56 + 10;

// The mean colour of a rectangle of a whole PNG picture (Pillow); false while the picture is
// missing or still being written.
struct Mean {
    int r = 0, g = 0, b = 0;
};
bool ReadMean(const std::string& path, const app_test::Rect& rect, Mean* out) {
    std::string text;
    const std::vector<std::string> args = {
        "python3", "-c",
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "x, y, w, h = map(int, sys.argv[2:6])\n"
        "px = [im.getpixel((i, j)) for i in range(x, x + w) for j in range(y, y + h)]\n"
        "print(*[sum(p[k] for p in px) // len(px) for k in range(3)])\n",
        path, std::to_string(rect.x), std::to_string(rect.y), std::to_string(rect.w), std::to_string(rect.h)};
    if (ts::RunTool(args, &text) != 0) return false;
    return std::sscanf(text.c_str(), "%d %d %d", &out->r, &out->g, &out->b) == 3;
}
// The "Log out" button is red (colour 9044), the size buttons blue (9043); the town behind them
// is green grass and a beige road.
bool Red(const Mean& m) { return m.r > m.g + 25 && m.r > m.b + 25; }
bool Blue(const Mean& m) { return m.b > m.r + 12 && m.b > m.g + 6; }

}  // namespace option_window_xvfb_test

using namespace option_window_xvfb_test;

class OptionWindowXvfb : public app_test::XvfbProgram {};

TEST_F(OptionWindowXvfb, TheOptionWindowChangesTheScreenTo1366By768) {
    // A screen that holds every listed size, so that the window can take 1366 x 768, and no
    // render limit (1280 x 720 by default, which would draw 1366 x 768 scaled from 1280 x 720).
    screenWidth_ = 1920, screenHeight_ = 1080;
    extraOptions_ += "MaxRenderWidth = 0\r\nMaxRenderHeight = 0\r\n";
    if (!Enter()) return;
    PictureStats stats;
    std::string last = Shoot([&](const std::string& path) { return ReadStats(path, &stats); });
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(stats.width, 1280);
    EXPECT_EQ(stats.height, 720);

    // Escape goes down, stays down until a screenshot shows the system window, and goes up.
    Mean mean;
    auto shootMean = [&](const app_test::Rect& rect) {
        last = Shoot([&](const std::string& path) { return ReadMean(path, rect, &mean); });
        return !last.empty();
    };
    Press({"+Escape"});
    const bool system = ts::WaitUntil([&] { return shootMean(kLogout) && Red(mean); }, std::chrono::seconds(90));
    Press({"-Escape"});
    if (!system) Keep(last, "option_window_system.png");
    ASSERT_TRUE(system) << "the system window's Log out button: " << mean.r << "," << mean.g << "," << mean.b;

    // "Options": the button goes down, stays down until a screenshot shows that the program has
    // seen it, and goes up; the option window comes.
    const std::string options = std::to_string(kOptionsX) + "," + std::to_string(kOptionsY);
    Press({"~" + options});
    Shoot();
    Press({"+@" + options});
    Shoot();
    Press({"-@"});
    const bool open = ts::WaitUntil([&] { return shootMean(kSizeButton) && Blue(mean); }, std::chrono::seconds(90));
    if (!open) Keep(last, "option_window_open.png");
    ASSERT_TRUE(open) << "the option window's 1366 x 768 button: " << mean.r << "," << mean.g << "," << mean.b;

    // "1366 x 768": the screenshots take the new size.
    const std::string size = std::to_string(kSizeButtonX) + "," + std::to_string(kSizeButtonY);
    Press({"~" + size});
    Shoot();
    Press({"+@" + size});
    Shoot();
    Press({"-@"});
    const bool resized = ts::WaitUntil(
        [&] {
            last = Shoot([&](const std::string& path) { return ReadStats(path, &stats); });
            return !last.empty() && stats.width == 1366 && stats.height == 768;
        },
        std::chrono::seconds(90));
    if (!resized) Keep(last, "option_window_resized.png");
    const std::string err = Err();
    EXPECT_TRUE(resized) << "the screenshot is " << stats.width << " x " << stats.height << "\n"
                         << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_LT(stats.darkMiddle, 0.9) << "the town is drawn at the new size";
    EXPECT_EQ(StopClient(), 0) << Err();
}
