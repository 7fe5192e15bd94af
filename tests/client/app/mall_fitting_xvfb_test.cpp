// The demo's item mall with its layout on a private Xvfb: Alt+I opens the mall on its first tab;
// the Fitting tab (the layout's paper-doll page) shows the goods list of its page and the preview
// of the own character in the preview control; the festival costume, first on that page, tried
// on changes the preview.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace mall_fitting_xvfb_test {

namespace ts = testing_support;

// The pixels of `picture` inside the box that differ from `other` (png_diff.py); -1 while either
// picture cannot be read.
int DifferingPixels(const std::string& picture, const std::string& other, const app_test::Rect& box) {
    std::string out;
    if (ts::RunPythonScript({"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", picture, other, "--box",
                             std::to_string(box.x), std::to_string(box.y), std::to_string(box.w), std::to_string(box.h)},
                            &out) != 0)
        return -1;
    int count = -1;
    return std::sscanf(out.c_str(), "%d", &count) == 1 ? count : -1;
}

}  // namespace mall_fitting_xvfb_test

using namespace mall_fitting_xvfb_test;

class MallFittingXvfb : public app_test::XvfbProgram {};

TEST_F(MallFittingXvfb, TheFittingTabShowsThePreviewAndTryingOnChangesIt) {
    if (!Enter({"--rejoin-interval", "600"})) return;
    // The mall window and its controls where the window file places them.
    const app_test::Rect mall = app_test::DemoWindowRange("window_bank.xml", 34010);
    ASSERT_GT(mall.w, 0);
    auto at = [&](int control) {
        const app_test::Rect r = app_test::DemoWindowRange("window_bank.xml", control);
        return app_test::Rect{mall.x + r.x, mall.y + r.y, r.w, r.h};
    };
    const app_test::Rect fittingTab = at(12412), list = at(12602), preview = at(12610), tryOn = at(57501);
    ASSERT_GT(preview.w, 0);
    const app_test::Colour panel{36, 30, 24, 14};
    // Where the character stands in the preview: drawn 129 pixels right of the control's left
    // edge with its feet 179 below its top.
    const app_test::Rect figure{preview.x + 129 - 20, preview.y + 100, 40, 79};
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> shown = {{figure, panel}};

    // The mall opens on its first tab: the preview is hidden, the window's panel there.
    Press({"+Alt_L", "+i"});
    std::vector<double> shares;
    std::string shot = ShootUntil(shown, [](const std::vector<double>& s) { return s[0] > 0.95; }, &shares);
    Press({"-i", "-Alt_L"});
    ASSERT_EQ(shares.size(), 1u) << Err();
    ASSERT_GT(shares[0], 0.95) << "the mall opens on its first tab, without the preview\n" << Err() << server_.Log();

    // The Fitting tab: the own character in the preview control.
    shot = ShootUntil(
        shown, [](const std::vector<double>& s) { return s[0] < 0.9; }, &shares,
        [&] { Click(fittingTab.x + fittingTab.w / 2, fittingTab.y + fittingTab.h / 2); });
    if (!shot.empty()) Keep(shot, "stage-mall-fitting-tab.png");
    ASSERT_EQ(shares.size(), shown.size()) << Err();
    ASSERT_LT(shares[0], 0.9) << "the character in the preview\n" << Err() << server_.Log();

    // The first goods of the page (the festival costume) chosen; the preview before trying it on.
    Click(list.x + list.w / 2, list.y + 12);
    const std::string before = ShootUntil(shown, [](const std::vector<double>& s) { return s[0] < 0.9; }, &shares);
    ASSERT_FALSE(before.empty());
    if (!before.empty()) Keep(before, "stage-mall-fitting-before.png");

    // Try on: the costume's hat changes the preview (pressed again while the picture stays).
    int changed = -1;
    std::string after;
    ts::WaitUntil(
        [&] {
            Click(tryOn.x + tryOn.w / 2, tryOn.y + tryOn.h / 2);
            after = Shoot([&](const std::string& path) { return DifferingPixels(path, before, figure) >= 0; });
            changed = after.empty() ? -1 : DifferingPixels(after, before, figure);
            return changed > 20;
        },
        std::chrono::seconds(90));
    EXPECT_GT(changed, 20) << "the preview with the costume's hat\n" << Err();
    if (!after.empty()) Keep(after, "stage-mall-fitting-after.png");
    EXPECT_EQ(StopClient(), 0) << Err();
}
