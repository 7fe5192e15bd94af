// The software cursor: its "Wait" and "Down" animations with the left button, hold counts, the
// same id set again, ids without an object, the drag picture, tint and mirroring, as painter
// lines; cursor objects and shapes are made at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/wnd/soft_cursor.h"
#include "engine/config/ini_store.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

namespace {

// Steps the process-wide soft cursor tick by tick and checks which frame it shows and what it
// draws. The objects below are written to a definition file and loaded as things, which has to
// happen before a cursor id can be set. Drawing is checked as lines of the painter log. The
// cursor's state is global, so it is reset both before and after each test.
constexpr const char kCursorObjects[] = R"(
[OBJECT]
Sequence = 1
Directory = cur
Sprite = Wait W0 #2 W1 #1
Sprite = Down D0 #3 D1 SCROVER
[OBJECT]
Sequence = 2
Directory = cur
Flags = 0x2000
BaseBias = 5 0x102 3
MaskBias = 6 0x304 4
Sprite = Wait W1 #0 W0
[OBJECT]
Sequence = 3
Directory = cur
Sprite = Down D0
)";

class SoftCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        // Widths tell the frames apart.
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), {{"shape\\cur\\W0.shp", 2, 2, 0xFF0000},
                                                                  {"shape\\cur\\W1.shp", 3, 2, 0x00FF00},
                                                                  {"shape\\cur\\D0.shp", 4, 2, 0x0000FF},
                                                                  {"shape\\cur\\D1.shp", 5, 2, 0xFFFF00},
                                                                  {"drag.shp", 6, 6, 0xFFFFFF},
                                                                  {"shape\\wnd01\\q.shp", 7, 7, 0x00FFFF}}));
        h_ = std::make_unique<ui_harness::UiHarness>();
        testing_support::WriteFile(folder_.dir / "cursor.def", kCursorObjects);
        ASSERT_GE(LoadThingsFile("cursor.def"), 0);
        ResetSoftCursor();
    }
    // Runs even when SetUp skipped or failed, so h_ may still be null here. The cursor is reset
    // first, while the things and the harness still exist.
    void TearDown() override {
        ResetSoftCursor();
        FreeAllThings();
        IniClose();
        h_.reset();
    }
    static int FrameWidth() { return GetShapeWidth(GetSoftCursorState().frame); }
    // Widths of the frames shown over n ticks (shown, then animated).
    static std::vector<int> Shown(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(FrameWidth());
            AnimateCursor();
        }
        return out;
    }
    std::vector<std::string> Drawn() {
        // Drops what earlier calls logged, so the lines returned come from this one draw.
        h_->Log().Clear();
        DrawSoftCursor();
        return h_->Log().Lines();
    }

    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
};

TEST_F(SoftCursorTest, WaitAnimatesAndTheLeftButtonSwitchesToDown) {
    SetCursorShape(1);
    EXPECT_EQ(GetCursorShapeId(), 1);
    // W0 is held for 2 ticks and W1 for 1, then the sequence starts over.
    EXPECT_EQ(Shown(5), (std::vector<int>{2, 2, 3, 2, 2}));
    h_->Press();
    // The tick that notices the button only switches the animation, so D0 still shows for its full
    // 3 ticks afterwards.
    AnimateCursor();
    EXPECT_TRUE(GetSoftCursorState().pressed);
    EXPECT_EQ(Shown(6), (std::vector<int>{4, 4, 4, 5, 5, 5})) << "Down stops on its last frame";
    h_->Release();
    AnimateCursor();
    EXPECT_FALSE(GetSoftCursorState().pressed);
    EXPECT_EQ(FrameWidth(), 2) << "Wait from its first entry";
}

TEST_F(SoftCursorTest, TheSameIdDoesNotRestartTheAnimation) {
    SetCursorShape(1);
    AnimateCursor();
    AnimateCursor();
    // Two ticks use up W0's hold of 2, so W1 is showing; a restart would be seen as width 2.
    EXPECT_EQ(FrameWidth(), 3);
    SetCursorShape(1);
    EXPECT_EQ(FrameWidth(), 3);
    RefreshCursorShape();
    EXPECT_EQ(FrameWidth(), 2) << "a refresh restarts";
}

TEST_F(SoftCursorTest, AHoldCountOf0StopsTheAnimation) {
    SetCursorShape(2);
    // W1 comes first with a hold of 0, so W0 behind it is not reached.
    EXPECT_EQ(Shown(4), (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(SoftCursorTest, IdsWithoutObjectOrWaitKeepThePreviousCursor) {
    SetCursorShape(1);
    SetCursorShape(3);  // no "Wait"
    EXPECT_EQ(GetCursorShapeId(), 1);
    SetCursorShape(99);  // no object
    EXPECT_EQ(GetCursorShapeId(), 1);
    EXPECT_EQ(FrameWidth(), 2);
}

TEST_F(SoftCursorTest, DrawsOnlyWhenShownWithTintMirrorAndScale) {
    SetCursorShape(2);
    h_->Mouse(50, 60);
    EXPECT_TRUE(Drawn().empty());
    ShowSoftCursor(true);
    EXPECT_TRUE(IsSoftCursorVisible());
    // The numbers of BaseBias and MaskBias arrive as shifts of palettes 0 and 1 before the shape.
    // Both are set back to zero after it, which keeps them off whatever is drawn next.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"palette shift 0 5 c=0102 3", "palette shift 1 6 c=0304 4",
                                                 "shape alpha at 50,60 scale 10000,10000 p=0 layer 4095",
                                                 "palette shift 0 0 c=0000 0", "palette shift 1 0 c=0000 0"}));
    SetCursorTint(false, 1, 2, 3, 4, 5, 6);
    SetCursorMirror(true);
    SetCursorScale(0x18000, 0x8000);
    EXPECT_TRUE(IsCursorMirrored());
    // Mirroring negates the horizontal scale: -0x18000 in 32 bits is FFFE8000. With the tint off
    // there are no palette lines.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"shape alpha at 50,60 scale FFFE8000,8000 p=0 layer 4095"}));
    RefreshCursorShape();
    EXPECT_FALSE(IsCursorMirrored());
    EXPECT_FALSE(GetSoftCursorState().tintOn);
}

TEST_F(SoftCursorTest, TheDragPictureIsDrawnAloneAndClearingItEndsTheTint) {
    SetCursorShape(1);
    ShowSoftCursor(true);
    SetCursorMirror(true);
    h_->Mouse(40, 30);
    ShapeHandle* drag = h_->Wnd().iconShapes->LoadShape("drag.shp");
    SetCursorDragShape(drag);
    SetCursorTint(true, 7, 8, 9, 10, 11, 12);
    // Drawn 13 pixels up and left of the mouse (40 - 13, 30 - 13), one layer below the usual
    // pointer, and at plain scale although the mirror is on.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"palette shift 0 7 c=0008 9", "palette shift 1 10 c=000B 12",
                                                 "shape plain at 27,17 scale 10000,10000 p=0 layer 4094",
                                                 "palette shift 0 0 c=0000 0", "palette shift 1 0 c=0000 0"}));
    // Also drops the mirror set before the drag picture, so the pointer comes back unmirrored.
    SetCursorDragShape(nullptr);
    EXPECT_FALSE(GetSoftCursorState().tintOn);
    EXPECT_FALSE(IsCursorMirrored());
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"shape alpha at 40,30 scale 10000,10000 p=0 layer 4095"}));
}

TEST_F(SoftCursorTest, HelpModeShowsTheHelpPointerAndCancellingADragClearsTheDragPicture) {
    CWndManagerEx& m = h_->Wnd();
    InitShapeSystem("shape");  // the help pointer comes from the local shape cache
    m.SetHelpMode(true);
    ASSERT_NE(GetSoftCursorState().dragShape, nullptr);
    EXPECT_EQ(GetShapeWidth(GetSoftCursorState().dragShape), 7);  // "wnd01\q"
    m.SetHelpMode(false);
    EXPECT_EQ(GetSoftCursorState().dragShape, nullptr);
    // Set by hand with no drag begun, so CancelDrag is seen to clear the picture in that case too.
    SetCursorDragShape(m.iconShapes->LoadShape("drag.shp"));
    ASSERT_NE(GetSoftCursorState().dragShape, nullptr);
    m.CancelDrag();
    EXPECT_EQ(GetSoftCursorState().dragShape, nullptr);
    ShutdownShapes();
}

}  // namespace
