// The harness itself: a three-window screen (a parent with two children, one of them clipped by
// the parent's clip rectangle and drawn at half alpha) as an exact golden frame with its painter
// log, and the same frame shown in a real window under Xvfb through the video layer.
#include <gtest/gtest.h>

#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

const char kScreen[] = R"(<root>
  <window id="100" class="1" style="1" range="20,20,200,150" bcolor="1"><child>102</child><child>101</child></window>
  <window id="101" class="1" style="1" range="10,10,80,60" bcolor="2"/>
  <window id="102" class="1" style="1" range="60,40,160,140" bcolor="3"/>
  <color id="1" normal="40,60,200"/>
  <color id="2" normal="20,200,40,255"/>
  <color id="3" normal="255,255,0,128"/>
</root>)";

void MakeScreen(UiHarness& h) {
    ASSERT_TRUE(h.LoadXml("setting\\screen.xml", kScreen));
    CWndBase* parent = h.Wnd().CreateWnd(100, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    parent->SetClipping(20, 20, 200, 150);
}

TEST(UiHarness, ThreeWindowScreenGoldenFrameAndPainterLog) {
    UiHarness h(320, 240);
    MakeScreen(h);
    h.Frame();
    EXPECT_EQ(h.Log().Text(),
              "clip push 0,0 320x240\n"
              "clip set 20,20 200x150\n"
              "fill 20,20 200x150 c=29F9 layer 4000\n"
              "fill 30,30 80x60 c=1645 layer 4000\n"
              "half 80,60 160x140 c=FFE0 layer 4000\n"
              "clip pop\n");
    EXPECT_TRUE(h.ExpectGolden("harness_three_windows"));
    EXPECT_EQ(h.At(25, 25), 0x29F9);
    EXPECT_EQ(h.At(35, 35), 0x1645);
    EXPECT_EQ(h.At(230, 100), 0) << "clipped by the parent";
    EXPECT_EQ(h.At(10, 10), 0);
    EXPECT_NE(h.At(100, 100), 0x29F9) << "blended";
}

TEST(UiHarness, SameFrameInARealWindowUnderXvfb) {
    UiHarness h(320, 240);
    MakeScreen(h);
    h.Frame();
    std::string message;
    const UiHarness::XvfbResult result = h.ShowOnXvfb(&message);
    if (result == UiHarness::XvfbResult::NoServer) GTEST_SKIP() << message;
    EXPECT_EQ(result, UiHarness::XvfbResult::Equal) << message;
}

}  // namespace
