// The slider: the value under a point (half-step rounding, empty ranges and work ranges), the
// knob's placement, and the mouse (hover, press, drag, a press that began elsewhere).
#include <gtest/gtest.h>

#include <string>

#include "client/ui/wnd/wnd_slider.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

// A slider at (10, 10), 120 x 20, whose work range runs 100 pixels from x 20. Icon 9 has no
// definition: an empty knob of size 0.
const char kSliderXml[] =
    "<root><window id='20' class='8' style='1' range='10,10,120,20' workrange='10,0,100,20' sicon='9'/>"
    "<window id='21' class='8' style='65537' range='150,10,20,120' workrange='0,10,20,100' sicon='9'/>"
    "<window id='22' class='8' style='1' range='10,40,120,20' workrange='10,0,0,20'/></root>";

class SliderTest : public ::testing::Test {
protected:
    // The definitions must be loaded before Open can create windows 20 to 22 by id. A fresh
    // harness per test keeps a capture or a slider position from carrying over.
    void SetUp() override {
        h_ = std::make_unique<ui_harness::UiHarness>(200, 160);
        ASSERT_TRUE(h_->LoadXml("slider.xml", kSliderXml));
    }
    // Gives null when no window is created and also when the window is of another class, so the
    // tests assert the result before using it.
    CWndSlider* Open(int id) { return dynamic_cast<CWndSlider*>(h_->Wnd().CreateWnd(id, 0, 0, nullptr)); }
    std::unique_ptr<ui_harness::UiHarness> h_;
};

TEST_F(SliderTest, ValueUnderThePointRoundsByHalfSteps) {
    CWndSlider* bar = Open(20);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, 100);
    struct Case {
        int min, max, offset, expected;
    };
    // In 0..10 a step is 10 pixels: offset 5 still gives 0, 6 gives 1 and 55 gives 6. In 0..100 a
    // step is one pixel, and offset 50 gives 51. Offsets before or past the work range end at the
    // limits, and an empty or reversed range gives its minimum.
    const Case cases[] = {
        {0, 100, 0, 0},  {0, 100, 1, 2},  {0, 100, 50, 51}, {0, 100, 99, 100}, {0, 100, 400, 100},
        {0, 10, 5, 0},   {0, 10, 6, 1},   {0, 10, 55, 6},   {0, 10, 99, 10},   {0, 10, -30, 0},
        {5, 5, 60, 5},   {8, 3, 60, 8},   {20, 40, 50, 20},
    };
    for (const Case& c : cases) {
        bar->SetRange(c.min, c.max);
        bar->SetPosFromPoint(20 + c.offset, 15);
        EXPECT_EQ(bar->GetPos(), c.expected) << c.min << ".." << c.max << " offset " << c.offset;
    }
    CWndSlider* vertical = Open(21);
    ASSERT_NE(vertical, nullptr);
    // Window 21 starts at y 10 and its work range 10 further down, so y 70 is offset 50 and gives
    // 51, as on the horizontal slider.
    vertical->SetPosFromPoint(0, 20 + 50);
    EXPECT_EQ(vertical->GetPos(), 51) << "along y";
    CWndSlider* empty = Open(22);
    ASSERT_NE(empty, nullptr);
    // Starting from 30 shows that the 0 below comes from the point and was not simply left over.
    empty->SetPos(30);
    empty->SetPosFromPoint(60, 45);
    EXPECT_EQ(empty->GetPos(), 0) << "a work range of no width gives the minimum";
}

TEST_F(SliderTest, KnobSitsAtTheStartTheEndOrItsShare) {
    CWndSlider* bar = Open(20);
    ASSERT_NE(bar, nullptr);
    struct Case {
        int pos, left;
    };
    // knobLeft counts from the slider's own left edge: the work range starts at 10, so position 50
    // of 100 gives 10 + 50 = 60. Positions -7 and 130 land on the two ends.
    for (const Case& c : {Case{0, 10}, Case{50, 60}, Case{100, 110}, Case{-7, 10}, Case{130, 110}}) {
        bar->SetPos(c.pos);
        EXPECT_EQ(bar->knobLeft, c.left) << c.pos;
        EXPECT_EQ(bar->knobRight, c.left - 1) << "a knob of no width";
    }
    bar->SetRange(-50, 50);
    bar->SetPos(-20);
    EXPECT_EQ(bar->GetPos(), 0) << "never below 0";
    EXPECT_EQ(bar->knobLeft, 10 + 50);
    // The knob without an icon is the slider's own size.
    CWndSlider* plain = Open(22);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->knobWidth, 120);
    EXPECT_EQ(plain->knobHeight, 20);
    // The distance between these limits does not fit in 32 bits. Nothing is expected of the
    // values; the calls only have to finish without an overflow or a division by zero.
    bar->SetRange(INT32_MIN, INT32_MAX);
    bar->SetPos(INT32_MAX);
    bar->SetPosFromPoint(INT32_MAX, INT32_MIN);
    bar->SetPosFromPoint(INT32_MIN, 0);
    bar->SetRange(INT32_MAX, INT32_MIN);
    bar->SetPosFromPoint(50, 15);
}

TEST_F(SliderTest, HeldSliderFollowsThePointerInsideItsWorkRange) {
    CWndSlider* bar = Open(20);
    ASSERT_NE(bar, nullptr);
    // The button goes down before the first tick, so the slider has not yet been hovered when it
    // sees the press.
    h_->Mouse(70, 15);
    h_->Press();
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 0) << "a press that began elsewhere moves nothing";
    EXPECT_EQ(bar->state, kWndStateNormal);
    h_->Release();
    h_->Tick();
    EXPECT_EQ(bar->state, kWndStateFocus);
    h_->Press();
    EXPECT_EQ(h_->Tick(), bar->handle);
    EXPECT_EQ(bar->state, kWndStateDown);
    EXPECT_EQ(h_->Wnd().captureHandle, bar->handle);
    EXPECT_EQ(bar->GetPos(), 51);
    h_->Mouse(100, 25);
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 81);
    // A drag ignores a point before the work range and keeps 81, whereas SetPosFromPoint called
    // directly with such a point gives the minimum.
    h_->Mouse(15, 15);  // inside the slider, before its work range
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 81);
    h_->Mouse(100, 100);  // outside: no change, the capture stays while the button is down
    h_->Tick();
    EXPECT_EQ(bar->state, kWndStateNormal);
    EXPECT_EQ(h_->Wnd().captureHandle, bar->handle);
    h_->Release();
    h_->Tick();
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    EXPECT_EQ(bar->GetPos(), 81);
}

}  // namespace
