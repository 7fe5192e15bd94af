// Frame-size fitting, window placement on the usable display area and the full-screen mode choice.
#include <gtest/gtest.h>

#include "platform/video/video_layout.h"

namespace {

TEST(VideoFrameFit, SizesAgainstTheMaximum) {
    struct Case {
        VideoSize request, maximum, frame, output;
        bool scaled;
    } cases[] = {
        {{1920, 1200}, {1280, 720}, {1152, 720}, {1920, 1200}, true},   // taller aspect: height limits
        {{1600, 900}, {1280, 720}, {1280, 720}, {1600, 900}, true},     // same aspect
        {{1281, 721}, {1280, 720}, {1280, 720}, {1281, 721}, true},     // aspect within one percent
        {{1300, 720}, {1280, 720}, {1280, 708}, {1300, 720}, true},     // 1.6 % off: width limits, 708.9 -> 708
        {{3000, 720}, {1280, 720}, {1280, 308}, {3000, 720}, true},     // 1280 / 4.1667 = 307.2 -> 308 (even)
        {{1279, 1000}, {1280, 720}, {920, 720}, {1279, 1000}, true},    // 720 * 1.279 = 920.88 -> 920
        {{1281, 1}, {1280, 720}, {1280, 2}, {1281, 1}, true},           // a side never ends below 2
        {{1280, 720}, {1280, 720}, {1280, 720}, {1280, 720}, false},    // at the maximum: not above it
        {{800, 600}, {1280, 720}, {800, 600}, {800, 600}, false},
        {{4000, 3000}, {0, 0}, {4000, 3000}, {4000, 3000}, false},      // no limit
    };
    for (const Case& c : cases) {
        FrameFit fit = FitFrameSizeTo(c.request, c.maximum);
        SCOPED_TRACE(testing::Message() << c.request.width << "x" << c.request.height);
        EXPECT_TRUE(fit.applied);
        EXPECT_EQ(fit.output, c.output);
        EXPECT_EQ(fit.scaled, c.scaled);
        EXPECT_EQ(fit.frame, c.frame);
    }
}

TEST(VideoFrameFit, NonPositiveSizesChangeNothing) {
    EXPECT_FALSE(FitFrameSizeTo({0, 600}, {1280, 720}).applied);
    EXPECT_FALSE(FitFrameSizeTo({800, -1}, {1280, 720}).applied);
}

TEST(VideoWindowPlacement, ScreenScaleEnlargesThenShrinksToTheWorkArea) {
    // Scale 1.5, 1280 x 720 asked for on a 1920 x 1040 usable area: the 1920 x 1080 client does
    // not fit, is cut to the area's height and sits at its top-left corner.
    WindowPlacementInput in;
    in.request = in.frame = in.output = {1280, 720};
    in.screenScale = 1.5f;
    in.haveWorkArea = true;
    in.workArea = {0, 40, 1920, 1040};
    WindowPlacement p = PlaceWindow(in);
    EXPECT_TRUE(p.scaled);
    EXPECT_EQ(p.client, (VideoSize{1920, 1040}));
    EXPECT_EQ(p.output, (VideoSize{1920, 1040}));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 40);
}

TEST(VideoWindowPlacement, CentredWithBordersAndUnscaledAtScaleOne) {
    WindowPlacementInput in;
    in.request = in.frame = in.output = {800, 600};
    in.haveWorkArea = true;
    in.workArea = {100, 0, 1600, 1000};
    in.borders = {30, 4, 4, 4};
    WindowPlacement p = PlaceWindow(in);
    EXPECT_FALSE(p.scaled);
    EXPECT_EQ(p.client, (VideoSize{800, 600}));
    EXPECT_EQ(p.x, 100 + (1600 - 808) / 2);
    EXPECT_EQ(p.y, (1000 - 634) / 2);

    // A scaled frame (fitted 1152 x 720 shown at 1920 x 1200) asks for the output size.
    in.request = in.output = {1920, 1200};
    in.frame = {1152, 720};
    in.scaled = true;
    in.borders = {};
    in.workArea = {0, 0, 2000, 1300};
    p = PlaceWindow(in);
    EXPECT_EQ(p.client, (VideoSize{1920, 1200}));
    EXPECT_EQ(p.x, 0);  // 1920 > 0.8 * 2000: top-left corner
    EXPECT_EQ(p.y, 0);
}

TEST(VideoWindowPlacement, ScaleAppliesOnlyWellInsideTheArea) {
    WindowPlacementInput in;
    in.request = in.frame = in.output = {1280, 720};
    in.screenScale = 1.25f;
    in.haveWorkArea = true;
    in.workArea = {0, 0, 1600, 900};  // 1280 is not below 0.8 * 1600
    EXPECT_FALSE(PlaceWindow(in).scaled);
    in.workArea = {0, 0, 1601, 901};
    WindowPlacement p = PlaceWindow(in);
    EXPECT_TRUE(p.scaled);
    EXPECT_EQ(p.output, (VideoSize{1600, 900}));
    // No usable area: no scaling rule, position (0, 0).
    in.haveWorkArea = false;
    p = PlaceWindow(in);
    EXPECT_FALSE(p.scaled);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(VideoFullScreenMode, SmallestFittingExcess) {
    std::vector<VideoSize> modes = {{1024, 768}, {1280, 720}, {1280, 800}, {1366, 768}, {1280, 720}, {1920, 1080}};
    struct Case {
        VideoSize size;
        int index;
    } cases[] = {
        {{1280, 720}, 1},    // exact, first of the two equal modes
        {{1270, 700}, 1},    // 10 + 20 beats 10 + 100
        {{1280, 690}, 1},    // 0 + 30
        {{1300, 720}, 3},    // 66 + 48
        {{1820, 931}, -1},   // 1920 x 1080 is 100 wider: not less than 100
        {{1821, 931}, 5},
        {{1821, 930}, -1},   // 150 taller
        {{2000, 1200}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(PickFullScreenMode(modes, c.size), c.index) << c.size.width << "x" << c.size.height;
}

TEST(VideoSizeRule, WindowTakesListedSizesThatFitFullScreenTakesModesOnly) {
    // An X desktop of 1280 x 800 that lists only its own size, with a 30-pixel panel; a display
    // of many modes whose usable area is smaller than its largest mode; a display of unknown area.
    const DisplayOffer xDesktop{{{1280, 800}}, {1280, 770}};
    const DisplayOffer manyModes{{{800, 600}, {1024, 768}, {1920, 1080}}, {1920, 1040}};
    const DisplayOffer noArea{{{1024, 768}}, {0, 0}};
    const struct {
        const DisplayOffer* display;
        VideoSize size;
        bool window, fullScreen;
    } cases[] = {
        {&xDesktop, {1280, 720}, true, false},    // listed and fits: a window, no mode for full screen
        {&xDesktop, {800, 600}, true, false},
        {&xDesktop, {1280, 800}, true, true},     // the display's own mode: both
        {&xDesktop, {1366, 768}, false, false},   // listed, wider than the area
        {&xDesktop, {1440, 900}, false, false},   // listed, taller than the area
        {&xDesktop, {1000, 700}, false, false},   // fits, but not a listed size nor a mode
        {&manyModes, {1024, 768}, true, true},    // a mode that is not listed: both
        {&manyModes, {1920, 1080}, true, true},   // a mode taller than the usable area stays a mode
        {&manyModes, {1600, 900}, true, false},
        {&manyModes, {2560, 1440}, false, false},
        {&noArea, {800, 600}, false, false},      // no known area: only the modes
        {&noArea, {1024, 768}, true, true},
        {&xDesktop, {0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " on " << c.display->modes[0].width);
        EXPECT_EQ(IsSizeOffered(*c.display, c.size, false), c.window);
        EXPECT_EQ(IsSizeOffered(*c.display, c.size, true), c.fullScreen);
    }
}

}  // namespace
