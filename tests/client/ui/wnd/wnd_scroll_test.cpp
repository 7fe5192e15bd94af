// The scroll bar: the position clamped by the range and the page, the thumb placed
// proportionally and at a fixed size, OnScroll on a change only, degenerate ranges and tracks,
// the arrow keys, and the mouse (arrow repeats in harness ticks, track pages, thumb dragging).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/wnd/wnd_scroll.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

namespace {

// A vertical bar at (20, 20), 10 x 100: arrows 10 x 10 at the ends, the track between them.
std::string ScrollBarXml(uint32_t style, const std::string& icons, const std::string& extra = "") {
    // Part rectangles are relative to the bar: the track starts at y 10 inside it, which is y 30
    // on the screen. The style is written in decimal, so 0x10001 appears as 65537. The extra text
    // lands inside the tag and must be attributes.
    return "<window id='10' class='6' style='" + std::to_string(style) + "' range='20,20,10,100' " + icons +
           " urange='0,0,10,10' drange='0,90,10,10' trange='0,10,10,80' " + extra + "/>";
}

// Icon ids without definitions: empty icons that draw nothing but give the parts their
// rectangles.
const char kScrollEmptyIcons[] = "uicon='1' dicon='2' ticon='3'";

class ScrollValueTest : public ::testing::Test {
protected:
    // A fresh harness for each test means the pending event count starts from nothing and no
    // capture is carried over.
    void SetUp() override { h_ = std::make_unique<ui_harness::UiHarness>(160, 140); }
    // Returns null when the XML does not load or when window 10 is not a scroll bar, so each
    // caller asserts the result before using it.
    CWndScroll* Open(const std::string& body) {
        if (!h_->LoadXml("scroll.xml", "<root>" + body + "</root>")) return nullptr;
        return dynamic_cast<CWndScroll*>(h_->Wnd().CreateWnd(10, 0, 0, nullptr));
    }
    std::unique_ptr<ui_harness::UiHarness> h_;
};

// Part edges are inclusive: the up arrow is 10 high from 0, so its bottom is 9. Without a thumb
// icon the given trange is not used, the track length stays 1 and the bar works by its arrows
// only. The track part covers the bar's full 10 x 100.
TEST_F(ScrollValueTest, FactoryMakesTheBarWithItsRangesAndDefaults) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, "uicon='1' ticon='0'"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 0);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(bar->GetPage(), 1);
    EXPECT_EQ(bar->pressedPart, -1);
    EXPECT_EQ(bar->repeatDelay, 40);
    EXPECT_EQ(bar->repeatInterval, 5);
    EXPECT_EQ(bar->arrowsOnly, 1) << "no thumb icon";
    EXPECT_EQ(bar->partBottom[CWndScroll::kPartUp], 9);
    EXPECT_EQ(bar->partBottom[CWndScroll::kPartDown], 0) << "no down icon: no rectangle";
    EXPECT_EQ(bar->trackLengthY, 1) << "the track is the thumb rectangle";
    EXPECT_EQ(bar->partRight[CWndScroll::kPartTrack], 10);
    EXPECT_EQ(bar->partBottom[CWndScroll::kPartTrack], 100);
}

// The highest position is max - page + 1, but never below min. With 0..9 and page 3 that is 7;
// with 0..2 and page 10 it would be -7, so the position is 0. A maximum below the minimum also
// gives the minimum. The last two rows run the same sum at the ends of the 32-bit range.
TEST_F(ScrollValueTest, PositionIsClampedByRangeAndPage) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    struct Case {
        int min, max, page, pos, expected;
    };
    const Case cases[] = {
        {0, 9, 3, 8, 7},     {0, 9, 3, 9, 7},   {0, 9, 3, 100, 7},  {0, 9, 3, 7, 7},   {0, 9, 3, -5, 0},
        {0, 9, 1, 9, 9},     {5, 20, 4, 2, 5},  {5, 20, 4, 18, 17}, {0, 2, 10, 1, 0},  {3, 1, 1, 2, 3},
        {0, 0, 1, 5, 0},     {-10, -2, 2, -1, -3},
        {INT32_MIN, INT32_MAX, 1, INT32_MAX, INT32_MAX},
        {0, INT32_MAX, INT32_MAX, 5, 1},
    };
    for (const Case& c : cases) {
        bar->SetPage(c.page);
        bar->SetRange(c.min, c.max);
        // One bar serves all the cases, so the position is set last, after both limits of the
        // current case are in place.
        bar->SetPos(c.pos, true);
        EXPECT_EQ(bar->GetPos(), c.expected) << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos;
    }
}

// SetRange keeps the position if it still fits. With page 5 the range 0..20 ends at 20 - 5 + 1 =
// 16, which pulls 40 down to 16; the range 30..60 then lifts 16 to 30. The result of SetPos tells
// whether the position changed.
TEST_F(ScrollValueTest, SetRangeClampsTheKeptPosition) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 50);
    EXPECT_TRUE(bar->SetPos(40, true));
    EXPECT_FALSE(bar->SetPos(40, true)) << "unchanged";
    bar->SetPage(5);
    bar->SetRange(0, 20);
    EXPECT_EQ(bar->GetPos(), 16);
    bar->SetRange(30, 60);
    EXPECT_EQ(bar->GetPos(), 30);
}

// ScrollTo and Step are the notifying ways to move, SetPos the silent one. No tick runs in this
// test, so posted events pile up in the queue and can be counted. With 0..9 and page 3 the end is
// 7: ScrollTo(20) posts 7, a step forward from there posts nothing, and a step back posts 6.
TEST_F(ScrollValueTest, ScrollToPostsOnScrollOnlyWhenThePositionChanges) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 9);
    bar->SetPage(3);
    CWndManager& m = h_->Wnd();
    bar->ScrollTo(5);
    ASSERT_EQ(m.pendingEventCount, 1);
    EXPECT_EQ(m.PendingEvents()[0].handle, bar->handle);
    EXPECT_EQ(m.PendingEvents()[0].event, kWndEvScroll);
    EXPECT_EQ(m.PendingEvents()[0].p1, 5u);
    // Only the first parameter carries the position; the second is zero.
    EXPECT_EQ(m.PendingEvents()[0].p2, 0u);
    bar->ScrollTo(5);
    EXPECT_EQ(m.pendingEventCount, 1);
    bar->ScrollTo(20);
    ASSERT_EQ(m.pendingEventCount, 2);
    EXPECT_EQ(m.PendingEvents()[1].p1, 7u) << "the clamped position";
    bar->Step(true);
    EXPECT_EQ(m.pendingEventCount, 2) << "already at the end";
    bar->Step(false);
    EXPECT_EQ(bar->GetPos(), 6);
    ASSERT_EQ(m.pendingEventCount, 3);
    EXPECT_EQ(m.PendingEvents()[2].p1, 6u);
    bar->SetPos(2, true);
    EXPECT_EQ(m.pendingEventCount, 3) << "SetPos posts nothing";
}

// With n = max - min + 1 positions, the thumb starts at 80 × (pos - min) / n into the track and is
// 80 × page / n long, at most the whole track. For 10..29, page 4 and position 15, n is 20: it
// starts at 10 + 20 = 30, is 16 long and ends at 45, as the bottom edge is inclusive.
TEST_F(ScrollValueTest, ProportionalThumbFollowsPositionAndPage) {
    // Track from y 10, 80 long. Maximum 0 fills the track.
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->SetPos(0, true);
    EXPECT_EQ(bar->partTop[CWndScroll::kPartThumb], 10);
    EXPECT_EQ(bar->partBottom[CWndScroll::kPartThumb], 89);
    struct Case {
        int min, max, page, pos, top, bottom;
    };
    const Case cases[] = {
        {0, 9, 1, 5, 10 + 80 * 5 / 10, 10 + 80 * 5 / 10 + 8 - 1},
        {0, 9, 2, 0, 10, 10 + 16 - 1},
        {0, 9, 2, 8, 10 + 64, 10 + 64 + 16 - 1},
        {0, 9, 10, 0, 10, 89},  // the page holds the whole range
        {0, 9, 20, 0, 10, 89},
        {10, 29, 4, 15, 10 + 80 * 5 / 20, 10 + 20 + 16 - 1},
        {0, 0, 1, 0, 10, 89},
    };
    for (const Case& c : cases) {
        // Page and range go in before the position, since both decide how far the position may go
        // and where the thumb lands.
        bar->SetPage(c.page);
        bar->SetRange(c.min, c.max);
        bar->SetPos(c.pos, true);
        EXPECT_EQ(bar->partTop[CWndScroll::kPartThumb], c.top) << c.min << ".." << c.max << " page " << c.page;
        EXPECT_EQ(bar->partBottom[CWndScroll::kPartThumb], c.bottom) << c.min << ".." << c.max << " page " << c.page;
    }
}

// Style 131073 is 0x20001, where the vertical bars use 0x10001. Twenty positions over 100 pixels
// put position 10 at 10 + 50 = 60, and page 5 makes the thumb 25 long, so it ends at 84.
TEST_F(ScrollValueTest, HorizontalBarPlacesTheThumbAlongX) {
    ASSERT_TRUE(h_->LoadXml("scroll.xml",
                            "<root><window id='10' class='6' style='131073' range='10,10,120,10' "
                            "ticon='3' trange='10,0,100,10'/></root>"));
    auto* bar = dynamic_cast<CWndScroll*>(h_->Wnd().CreateWnd(10, 0, 0, nullptr));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->trackStartX, 10);
    EXPECT_EQ(bar->trackLengthX, 100);
    bar->SetRange(0, 19);
    bar->SetPage(5);
    bar->SetPos(10, true);
    EXPECT_EQ(bar->partLeft[CWndScroll::kPartThumb], 60);
    EXPECT_EQ(bar->partRight[CWndScroll::kPartThumb], 84);
    // Direction 2 moves forward and 1 back along this bar. The second argument decides whether
    // OnScroll is posted, so the event count rises here but not on the way back.
    EXPECT_TRUE(bar->Navigate(2, 1, 0));
    EXPECT_EQ(bar->GetPos(), 11);
    EXPECT_EQ(h_->Wnd().pendingEventCount, 1);
    EXPECT_TRUE(bar->Navigate(1, 0, 0));
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(h_->Wnd().pendingEventCount, 1) << "without notify no event";
    // Navigate returns false when it does not move the bar: for a direction across its axis, for
    // an unknown direction and, below, for a step past the end.
    EXPECT_FALSE(bar->Navigate(3, 1, 0)) << "Up on a bar without the vertical style";
    EXPECT_FALSE(bar->Navigate(9, 1, 0));
    bar->SetPos(0, true);
    EXPECT_FALSE(bar->Navigate(1, 1, 0)) << "below the minimum";
}

TEST_F(ScrollValueTest, DegenerateRangesPagesAndTracksPlaceTheThumbAtTheStart) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    // Maximum below minimum, page 0, a page above the range, an empty and a negative track.
    bar->SetRange(10, 2);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(bar->partTop[CWndScroll::kPartThumb], 10);
    bar->SetPage(0);
    bar->SetRange(0, 9);
    bar->SetPos(9, true);
    EXPECT_EQ(bar->GetPos(), 9);
    // The track length is written straight into the field, and the SetPos after it makes the bar
    // place its thumb again with the new length.
    bar->trackLengthY = 0;
    bar->SetPos(3, true);
    EXPECT_EQ(bar->partTop[CWndScroll::kPartThumb], 10);
    bar->trackLengthY = -50;
    // The number of positions in this range is 2 to the power of 32, which does not fit in 32
    // bits. The calls down to the last step have no expected value; they only have to get through
    // such numbers and a range turned upside down.
    bar->SetRange(INT32_MIN, INT32_MAX);
    bar->SetPage(INT32_MAX);
    bar->SetPos(INT32_MAX, true);
    bar->SetRange(INT32_MAX, INT32_MIN);
    bar->Step(true);
    bar->Step(false);
    EXPECT_FALSE(bar->Navigate(4, 1, 0)) << "no target inside an empty range";
}

// The mouse over the bar at (20, 20): the up arrow covers y 20-29, the down arrow y 110-119,
// the thumb's track y 30-109.
TEST_F(ScrollValueTest, HeldDownArrowStepsAtOnceThenAfterTheDelayThenEveryInterval) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 99);
    // The pointer rests on the arrow for a tick before the press, because a press counts only on a
    // part that was already hovered.
    h_->Mouse(25, 115);
    h_->Tick();
    EXPECT_EQ(bar->partState[CWndScroll::kPartDown], CWndScroll::kPartHover);
    h_->Press();
    EXPECT_EQ(h_->Tick(), bar->handle);
    EXPECT_EQ(bar->GetPos(), 1) << "a step at the press";
    // The capture keeps the mouse with the bar until the release.
    EXPECT_EQ(h_->Wnd().captureHandle, bar->handle);
    std::vector<int> steps;  // the ticks after the press at which the position moved
    for (int tick = 1; tick <= 60; ++tick) {
        const int before = bar->GetPos();
        h_->Tick();
        if (bar->GetPos() != before) steps.push_back(tick);
    }
    // The first repeat comes after repeatDelay, 40 ticks, and the others follow every
    // repeatInterval, 5 ticks. With the step at the press, the bar has moved six positions.
    EXPECT_EQ(steps, (std::vector<int>{40, 45, 50, 55, 60}));
    h_->Release();
    h_->Tick();
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    EXPECT_EQ(bar->pressedPart, -1);
    EXPECT_EQ(bar->partState[CWndScroll::kPartDown], CWndScroll::kPartHover);
    const int pos = bar->GetPos();
    // Fifty ticks are longer than the repeat delay, so a repeat still running after the release
    // would show.
    h_->Tick(50);
    EXPECT_EQ(bar->GetPos(), pos);
}

TEST_F(ScrollValueTest, PressThatBeganElsewhereDoesNothingAndUpArrowStopsAtTheMinimum) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 99);
    bar->SetPos(1, true);
    // The move and the press reach the bar in the same tick, so the arrow has not been hovered yet
    // and the press is ignored.
    h_->Mouse(25, 25);
    h_->Press();
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 1) << "the arrow was not hovered before the press";
    h_->Release();
    h_->Tick();
    // The pointer has now rested on the arrow since the earlier ticks, so the second press steps
    // from 1 to 0. Holding it for another 60 ticks passes the repeat delay, and the repeats stop
    // at the minimum.
    h_->Press();
    h_->Tick(3);
    EXPECT_EQ(bar->GetPos(), 0);
    h_->Tick(60);
    EXPECT_EQ(bar->GetPos(), 0);
}

// A hundred positions with page 10 give a thumb of 80 × 10 / 100 = 8 rows. A press on the track
// moves by a page at once and again after the repeat delay, so 41 ticks of holding lead to 20. The
// drag then starts from that position.
TEST_F(ScrollValueTest, TrackPressPagesTowardThePointerAndThumbDragFollowsIt) {
    h_->StartEventLog();
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons, ui_harness::UiHarness::LogHandlers()));
    ASSERT_NE(bar, nullptr);
    bar->SetRange(0, 99);
    bar->SetPage(10);
    bar->SetPos(0, true);
    ASSERT_EQ(bar->partTop[CWndScroll::kPartThumb], 10);
    ASSERT_EQ(bar->partBottom[CWndScroll::kPartThumb], 17);
    h_->Mouse(25, 70);  // the track, after the thumb
    h_->Tick();
    h_->Press();
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 10);
    h_->Tick(40);
    EXPECT_EQ(bar->GetPos(), 20);
    h_->Release();
    h_->Tick();
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);

    // Grab the thumb (rows 18..25 of the bar at position 20: 10 + 80 × 20 / 100 = 26..33).
    ASSERT_EQ(bar->partTop[CWndScroll::kPartThumb], 26);
    // Row 28 of the bar is two rows below the thumb's top at 26. Grabbing it moves nothing, so the
    // drag has to keep this distance to the pointer.
    h_->Mouse(25, 20 + 28);
    h_->Tick();
    h_->Press();
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 20);
    EXPECT_EQ(bar->pressedPart, CWndScroll::kPartThumb);
    h_->Mouse(25, 20 + 28 + 8);  // 8 pixels: 8 × 100 / 80 = 10 positions
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 30);
    // The pointer is even outside the 160 x 140 screen, yet the drag goes on. The position stops
    // at 99 - 10 + 1 = 90.
    h_->Mouse(200, 20 + 28 + 400);  // far past the end, outside the bar
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 90);
    // Returning to the grab point restores exactly 20, so the overshoot past the end leaves no
    // drift: the position follows the distance from the grab, not a sum of moves.
    h_->Mouse(25, 20 + 28);  // back to the grab point
    h_->Tick();
    EXPECT_EQ(bar->GetPos(), 20);
    h_->Release();
    h_->Tick();
    EXPECT_EQ(bar->pressedPart, -1);
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    // OnScroll carried every new position.
    std::vector<uint32_t> positions;
    // The handlers log other events as well, so only OnScroll is picked out. The press on the
    // thumb adds no entry, since it did not change the position.
    for (const ui_harness::LoggedEvent& e : h_->Events())
        if (e.name == "OnScroll") positions.push_back(e.p1);
    EXPECT_EQ(positions, (std::vector<uint32_t>{10, 20, 30, 90, 20}));
}

// Enabling and disabling sets the bar's own state and that of both arrows, while the thumb keeps
// state 0.
TEST_F(ScrollValueTest, EnableAndDisablePassTheStateToTheArrows) {
    CWndScroll* bar = Open(ScrollBarXml(0x10001, kScrollEmptyIcons));
    ASSERT_NE(bar, nullptr);
    bar->Enable(false);
    EXPECT_EQ(bar->state, kWndStateDisable);
    EXPECT_EQ(bar->partState[CWndScroll::kPartUp], kWndStateDisable);
    EXPECT_EQ(bar->partState[CWndScroll::kPartDown], kWndStateDisable);
    EXPECT_EQ(bar->partState[CWndScroll::kPartThumb], 0);
    bar->Enable(true);
    EXPECT_EQ(bar->partState[CWndScroll::kPartUp], kWndStateNormal);
}

}  // namespace

namespace {

// Golden frames: box shapes as the arrows (red, blue) and the thumb (yellow, 16 x 10) over a
// grey track.
class ScrollFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp early, and the test body is then not run. TearDown still is, with h_
        // empty, which reset() accepts.
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), {{"sb\\up.shp", 16, 16, 0xFF0000},
                                                                  {"sb\\dn.shp", 16, 16, 0x0000FF},
                                                                  {"sb\\thumb.shp", 16, 10, 0xFFFF00}}));
        h_ = std::make_unique<ui_harness::UiHarness>(120, 140);
        std::string xml = "<root><icon id='1' dir='sb' normal='up'/><icon id='2' dir='sb' normal='dn'/>"
                          "<icon id='3' dir='sb' normal='thumb'/><color id='1' normal='96,96,96,255'/>";
        // Three equal bars, ids 10 to 12, stand 36 pixels apart at x 10, 46 and 82. They differ
        // only in the position each is given later, so one frame shows all three cases.
        for (int i = 0; i < 3; ++i)
            xml += "<window id='" + std::to_string(10 + i) + "' class='6' style='0x10001' range='" +
                   std::to_string(10 + 36 * i) +
                   ",10,16,120' bcolor='1' uicon='1' dicon='2' ticon='3' urange='0,0,16,16' "
                   "drange='0,104,16,16' trange='0,16,16,88'/>";
        ASSERT_TRUE(h_->LoadXml("scroll.xml", xml + "</root>"));
    }
    // The harness and its windows go first, so that no window outlives the loaded things freed
    // after it.
    void TearDown() override {
        h_.reset();
        FreeAllThings();
    }

    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
};

TEST_F(ScrollFrameTest, ProportionalThumbStretchesAsTwoHalvesAtThreePositions) {
    // With 0..9 and page 4 the last position is 6, so these are the start, the middle and the end.
    const int positions[3] = {0, 3, 6};
    for (int i = 0; i < 3; ++i) {
        auto* bar = dynamic_cast<CWndScroll*>(h_->Wnd().CreateWnd(10 + i, 0, 0, nullptr));
        ASSERT_NE(bar, nullptr);
        bar->SetRange(0, 9);
        bar->SetPage(4);
        bar->SetPos(positions[i], true);
        // 88 × position / 10 from the track start, 4 × 88 / 10 = 35 rows long.
        EXPECT_EQ(bar->partTop[CWndScroll::kPartThumb], 16 + 88 * positions[i] / 10);
        // Integer division cuts fractions: position 3 gives 264 / 10 = 26 and a top of 42. At
        // position 6 the thumb ends at row 102, one short of the track's last row, 103.
        EXPECT_EQ(bar->partBottom[CWndScroll::kPartThumb], 16 + 88 * positions[i] / 10 + 34);
    }
    // The frame has to be drawn before the golden comparison and the pixel reads, which look at
    // its result.
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("scroll_thumb_halves"));
    // The middle bar: thumb rows 42..76 of the bar, at screen y 52..86. The first half (18 rows)
    // shows the 10-row icon from the thumb's top, the second (17 rows) the icon ending at the
    // thumb's end; between them the track shows.
    EXPECT_EQ(h_->At(50, 51), 0x630C) << "track above the thumb";
    // Column 50 lies in the middle bar, which covers x 46 to 61. Pixels are 16-bit with 5, 6 and 5
    // bits for red, green and blue: yellow is 0xFFE0, and the grey 96,96,96 becomes 12, 24, 12, or
    // 0x630C.
    EXPECT_EQ(h_->At(50, 52), 0xFFE0);
    EXPECT_EQ(h_->At(50, 61), 0xFFE0);
    // The upper icon ends at y 61 and the lower one starts at 77, so row 65 falls in the gap
    // between them.
    EXPECT_EQ(h_->At(50, 65), 0x630C);
    EXPECT_EQ(h_->At(50, 77), 0xFFE0) << "the icon aligned to the thumb's end";
    EXPECT_EQ(h_->At(50, 86), 0xFFE0) << "the thumb's last row";
    EXPECT_EQ(h_->At(50, 87), 0x630C);
    // The arrows stay at the ends whatever the position: the red one covers y 10 to 25 and the
    // blue one 114 to 129.
    EXPECT_EQ(h_->At(50, 15), 0xF800);
    EXPECT_EQ(h_->At(50, 125), 0x001F);
}

}  // namespace
