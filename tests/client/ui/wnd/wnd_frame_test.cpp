// The nine-piece frames of windows and the software cursor over them, as golden frames: every
// piece in its own colour with and without the fill-range tiling, a missing corner, frames
// whose centre and edges have no shapes, the cursor plain, mirrored and scaled, and each draw
// mode of one icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/shape/shape_cache.h"
#include "engine/config/ini_store.h"
#include "gfx/render/render_state.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

namespace {

// Corners 16 x 16, top and bottom edges 8 wide, left and right edges 8 high, centre 24 x 20.
const std::vector<icon_test::IconBox> kFramePieces = {
    {"frm\\p1.shp", 16, 16, 0xFF0000}, {"frm\\p2.shp", 8, 10, 0x00FFFF}, {"frm\\p3.shp", 16, 16, 0x00FF00},
    {"frm\\p4.shp", 10, 8, 0xFF8000},  {"frm\\p5.shp", 12, 8, 0x8000FF}, {"frm\\p6.shp", 16, 16, 0x0000FF},
    {"frm\\p7.shp", 8, 12, 0xFF00FF},  {"frm\\p8.shp", 16, 16, 0xFFFF00}, {"frm\\p9.shp", 24, 20, 0x808080},
    {"frm\\icon.shp", 6, 4, 0xFFFFFF}, {"shape\\cur\\w0.shp", 7, 9, 0x40C040},
};

// Icons 1 to 9 are the pieces; 20 a piece without a shape; 21 an icon without frames.
std::string FramePieceIcons() {
    std::string xml;
    for (int i = 1; i <= 9; ++i)
        xml += "<icon id='" + std::to_string(i) + "' dir='frm' normal='p" + std::to_string(i) + "'/>";
    return xml + "<icon id='20' dir='frm' normal='gone'/><icon id='21' dir='frm'/>";
}

std::string FrameWindow(int id, uint32_t style, const std::string& pieces, const std::string& extra = "") {
    return "<window id='" + std::to_string(id) + "' class='1' style='" + std::to_string(style) +
           "' range='40,30,200,120' " + pieces + " " + extra + "/>";
}

std::string Pieces(const int (&ids)[9]) {
    std::string s;
    for (int i = 0; i < 9; ++i) s += "puzzle" + std::to_string(i + 1) + "='" + std::to_string(ids[i]) + "' ";
    return s;
}

class WndFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), kFramePieces));
        h_ = std::make_unique<ui_harness::UiHarness>(320, 240);
        ResetSoftCursor();
    }
    void TearDown() override {
        ResetSoftCursor();
        FreeAllThings();
        IniClose();
        h_.reset();
    }
    bool Load(const std::string& body) {
        return h_->LoadXml("frames.xml", "<root>" + FramePieceIcons() + body + "</root>");
    }
    CWndBase* Open(int id) { return h_->Wnd().CreateWnd(id, 0, 0, nullptr); }

    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
};

constexpr int kAllPieces[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST_F(WndFrameTest, NinePiecesTileInsideTheFrame) {
    ASSERT_TRUE(Load(FrameWindow(10, 0x81, Pieces(kAllPieces))));
    ASSERT_NE(Open(10), nullptr);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("frame_nine_tiles"));
    // Corners at the four corners of the rectangle 40,30 .. 239,149.
    EXPECT_EQ(h_->At(40, 30), 0xF800);
    EXPECT_EQ(h_->At(239, 30), 0x07E0);
    EXPECT_EQ(h_->At(40, 149), 0x001F);
    EXPECT_EQ(h_->At(239, 149), 0xFFE0);
    EXPECT_EQ(h_->At(100, 31), 0x07FF) << "top edge";
    EXPECT_EQ(h_->At(100, 148), 0xF81F) << "bottom edge";
    EXPECT_EQ(h_->At(41, 80), 0xFC00) << "left edge";
    EXPECT_EQ(h_->At(238, 80), 0x801F) << "right edge";
    EXPECT_EQ(h_->At(120, 90), 0x8410) << "centre";
    EXPECT_EQ(h_->At(39, 90), 0) << "nothing outside";
}

TEST_F(WndFrameTest, CentreTilesTheFillRangeWithStyle0x10) {
    ASSERT_TRUE(Load(FrameWindow(10, 0x91, Pieces(kAllPieces), "fillrange='30,25,100,50'")));
    ASSERT_NE(Open(10), nullptr);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("frame_nine_tiles_fill"));
    EXPECT_EQ(h_->At(70, 55), 0x8410);
    EXPECT_EQ(h_->At(169, 104), 0x8410);
    EXPECT_EQ(h_->At(170, 104), 0) << "right of the fill range";
    EXPECT_EQ(h_->At(69, 80), 0) << "left of the fill range";
}

TEST_F(WndFrameTest, AMissingCornerStandsAsHighAsTheCentrePiece) {
    const int pieces[9] = {1, 2, 0, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(Load(FrameWindow(10, 0x81, Pieces(pieces))));
    ASSERT_NE(Open(10), nullptr);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("frame_missing_corner"));
    // The top edge stops 20 pixels (the centre's height) short of the right; the right edge
    // starts 20 pixels down.
    EXPECT_EQ(h_->At(219, 31), 0x07FF);
    EXPECT_NE(h_->At(221, 31), 0x07FF);
    EXPECT_EQ(h_->At(238, 50), 0x801F);
    EXPECT_NE(h_->At(238, 48), 0x801F);
}

TEST_F(WndFrameTest, PiecesWithoutShapesFinishTheFrameAndCornersShow) {
    // Centre and edges name a missing shape or an icon without frames; the frame still ends.
    const int pieces[9] = {1, 20, 3, 21, 20, 6, 21, 8, 20};
    ASSERT_TRUE(Load(FrameWindow(10, 0x81, Pieces(pieces)) + FrameWindow(11, 0x91, Pieces(pieces))));
    ASSERT_NE(Open(10), nullptr);
    ASSERT_NE(Open(11), nullptr);
    h_->Frame();
    EXPECT_EQ(h_->At(40, 30), 0xF800);
    EXPECT_EQ(h_->At(239, 149), 0xFFE0);
    EXPECT_EQ(h_->At(120, 90), 0);
    EXPECT_EQ(h_->At(100, 31), 0);
}

TEST_F(WndFrameTest, HugeWindowsDrawOnlyWhatTheScreenShows) {
    ASSERT_TRUE(Load("<window id='10' class='1' style='0x81' range='-2000000000,-2000000000,2147483647,2147483647' " +
                     Pieces(kAllPieces) + "/>"));
    ASSERT_NE(Open(10), nullptr);
    h_->Frame();
    EXPECT_EQ(h_->At(160, 120), 0x8410);
    EXPECT_LT(h_->Log().Lines().size(), 2000u);
}

TEST_F(WndFrameTest, MainIconDrawsUnderTheFrameAtItsOffset) {
    ASSERT_TRUE(Load("<icon id='30' dir='frm' normal='icon' pos='20,20'/>" +
                     FrameWindow(10, 0x81, Pieces(kAllPieces), "icon='30'") + FrameWindow(11, 1, "", "icon='30'")));
    ASSERT_NE(Open(10), nullptr);
    h_->Frame();
    EXPECT_EQ(h_->At(60, 50), 0x8410) << "the centre piece lies over the main icon";
    h_->Wnd().DestroyAllWindows();
    ASSERT_NE(Open(11), nullptr);
    h_->Frame();
    EXPECT_EQ(h_->At(60, 50), 0xFFFF);
    EXPECT_EQ(h_->At(65, 53), 0xFFFF);
    EXPECT_EQ(h_->At(66, 53), 0);
}

// 200 x 112 with a 168 x 80 fill range: every piece tiles its strip exactly.
std::string FittingFrame(const std::string& range) {
    return "<window id='10' class='1' style='145' range='" + range + "' " + Pieces(kAllPieces) +
           " fillrange='16,16,168,80'/>";
}

// Frames whose tiles lie wholly inside their strips and inside the clip in effect are drawn
// without the strip clips; the picture must be the one the clipped drawing gives. The clipped
// drawing is forced by filling the clip stack (a push that cannot save could not restore).
TEST_F(WndFrameTest, FramesDrawnWithoutStripClipsShowWhatTheClippedDrawingShows) {
    struct Case {
        const char* what;
        std::string window;
        bool unclipped;  // no strip clip expected in the usual drawing
    };
    const Case cases[] = {
        {"fitting pieces", FittingFrame("40,30,200,112"), true},
        {"fitting pieces off the left", FittingFrame("-30,30,200,112"), false},
        {"fitting pieces off the bottom right", FittingFrame("200,180,200,112"), false},
        {"tiles overhanging their strips",
         "<window id='10' class='1' style='129' range='40,30,200,120' " + Pieces(kAllPieces) + "/>", false},
        {"a missing corner",
         "<window id='10' class='1' style='129' range='40,30,200,120' " + Pieces({1, 2, 0, 4, 5, 6, 7, 8, 9}) + "/>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(c.window));
        ASSERT_NE(Open(10), nullptr);
        h_->Log().Clear();
        h_->Frame();
        const std::vector<uint16_t> usual = h_->Pixels();
        const bool stripClipped = h_->Log().Text().find("clip set") != std::string::npos;
        if (c.unclipped) { EXPECT_FALSE(stripClipped); }
        int pushed = 0;
        while (PushClipRect()) ++pushed;
        h_->Log().Clear();
        h_->Frame();
        while (pushed-- > 0) PopClipRect();
        EXPECT_NE(h_->Log().Text().find("clip set"), std::string::npos) << "the clipped drawing";
        EXPECT_TRUE(h_->Pixels() == usual);
        EXPECT_NE(std::count(usual.begin(), usual.end(), 0x8410), 0) << "the centre shows";
        h_->Wnd().DestroyAllWindows();
    }
}

// A window keeps its frame's draws between frames; any change to what they were computed from
// must show at the next frame exactly as on a window drawn for the first time after the change.
// Both through the test painter and straight into the draw list (the production painter).
TEST_F(WndFrameTest, AKeptFrameFollowsChangesToTheWindowAndItsPieces) {
    const int pieces[9] = {1, 2, 3, 4, 5, 6, 7, 8, 22};  // the centre steps from p9 to p1
    ASSERT_TRUE(Load("<icon id='22' dir='frm' normal='p9 p1'/><window id='10' class='1' style='145' "
                     "range='40,30,200,112' " +
                     Pieces(pieces) + " fillrange='16,16,168,80'/>"));
    struct Case {
        const char* what;
        void (*change)(CWndBase* w, ui_harness::UiHarness& h);
        bool shows;  // the picture changes
    };
    const Case cases[] = {
        {"moved", [](CWndBase* w, ui_harness::UiHarness&) { w->MoveTo(60, 50); }, true},
        {"resized", [](CWndBase* w, ui_harness::UiHarness&) { w->Resize(208, 120); }, true},
        {"resized so the edges overhang", [](CWndBase* w, ui_harness::UiHarness&) { w->Resize(204, 118); }, true},
        {"restyled without the fill range", [](CWndBase* w, ui_harness::UiHarness&) { w->style &= ~kWndStyleTileFill; },
         true},
        {"fill range moved", [](CWndBase* w, ui_harness::UiHarness&) { w->fillX += 4; }, true},
        {"centre animated", [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[8]->Animate(); }, true},
        {"edge shape replaced",
         [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[1]->SetShape(w->framePieces[6]->CurrentShape()); },
         true},
        {"centre offset", [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[8]->SetOffset(3, 2); }, true},
        {"corner offset, the top edge still fitting",
         [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[0]->SetOffset(8, 0); }, true},
        {"corner drawn translucent", [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[0]->attrib = 0x10; },
         true},
        {"corner removed", [](CWndBase* w, ui_harness::UiHarness&) { w->framePieces[2].reset(); }, true},
        {"shape frames dropped and loaded again",
         [](CWndBase*, ui_harness::UiHarness& h) { h.Wnd().iconShapes->DropAllFrames(); }, false},
    };
    UiPainter* const testPainter = &h_->Log();
    std::vector<std::vector<uint16_t>> drawnByTheTestPainter;
    for (UiPainter* painter : {testPainter, static_cast<UiPainter*>(nullptr)}) {
        SetUiPainter(painter);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + (painter ? " (test painter)" : " (production painter)"));
            CWndBase* w = Open(10);
            ASSERT_NE(w, nullptr);
            c.change(w, *h_);
            h_->Frame();
            const std::vector<uint16_t> fresh = h_->Pixels();
            h_->Wnd().DestroyAllWindows();
            // The pieces recorded straight into the draw list show what the icons draw.
            if (painter)
                drawnByTheTestPainter.push_back(fresh);
            else
                EXPECT_TRUE(fresh == drawnByTheTestPainter[i]);

            w = Open(10);
            ASSERT_NE(w, nullptr);
            h_->Frame();
            h_->Frame();
            const std::vector<uint16_t> before = h_->Pixels();
            c.change(w, *h_);
            h_->Frame();
            EXPECT_TRUE(h_->Pixels() == fresh);
            if (c.shows) { EXPECT_FALSE(h_->Pixels() == before); }
            h_->Wnd().DestroyAllWindows();
        }
    }
    SetUiPainter(testPainter);
}

TEST_F(WndFrameTest, StripClipsReplaceTheWindowClipAndTheCornersKeepIt) {
    // The window's own clip covers only the middle; the centre and the edges are clipped to their
    // strips instead (drawn whole), the corners, drawn unclipped, stay inside the window clip.
    ASSERT_TRUE(Load(FittingFrame("40,30,200,112")));
    CWndBase* w = Open(10);
    ASSERT_NE(w, nullptr);
    w->SetClipping(100, 60, 60, 40);
    h_->Frame();
    EXPECT_EQ(h_->At(60, 50), 0x8410) << "centre outside the window clip";
    EXPECT_EQ(h_->At(100, 31), 0x07FF) << "top edge";
    EXPECT_EQ(h_->At(41, 80), 0xFC00) << "left edge";
    EXPECT_EQ(h_->At(41, 31), 0) << "top-left corner";
    EXPECT_EQ(h_->At(238, 140), 0) << "bottom-right corner";
}

constexpr const char kFrameCursorObjects[] = R"(
[OBJECT]
Sequence = 1
Directory = cur
Sprite = Wait W0
)";

TEST_F(WndFrameTest, CursorOverAFramedWindow) {
    ASSERT_TRUE(Load(FrameWindow(10, 0x81, Pieces(kAllPieces))));
    ASSERT_NE(Open(10), nullptr);
    testing_support::WriteFile(folder_.dir / "cursor.def", kFrameCursorObjects);
    ASSERT_GE(LoadThingsFile("cursor.def"), 0);
    SetCursorShape(1);
    ASSERT_EQ(GetCursorShapeId(), 1);
    ShowSoftCursor(true);
    struct Case {
        const char* golden;
        bool mirrored;
        int32_t scale;
    };
    const Case cases[] = {
        {"cursor_over_frame", false, 0x10000},
        {"cursor_over_frame_mirrored", true, 0x10000},
        {"cursor_over_frame_scaled", false, 0x18000},
    };
    h_->Mouse(230, 140);
    for (const Case& c : cases) {
        SetCursorMirror(c.mirrored);
        SetCursorScale(c.scale, c.scale);
        h_->Frame();
        EXPECT_TRUE(h_->ExpectGolden(c.golden)) << c.golden;
    }
}

TEST_F(WndFrameTest, CursorOverAFramedWindowInARealWindowUnderXvfb) {
    ASSERT_TRUE(Load(FrameWindow(10, 0x81, Pieces(kAllPieces))));
    ASSERT_NE(Open(10), nullptr);
    testing_support::WriteFile(folder_.dir / "cursor.def", kFrameCursorObjects);
    ASSERT_GE(LoadThingsFile("cursor.def"), 0);
    h_->Mouse(230, 140);
    SetCursorShape(1);
    ShowSoftCursor(true);
    h_->Frame();
    ASSERT_TRUE(h_->ExpectGolden("cursor_over_frame"));
    std::string message;
    const auto result = h_->ShowOnXvfb(&message);
    if (result == ui_harness::UiHarness::XvfbResult::NoServer) GTEST_SKIP() << message;
    EXPECT_EQ(result, ui_harness::UiHarness::XvfbResult::Equal) << message;
}

TEST_F(WndFrameTest, EachDrawModeOfOneIcon) {
    // One window per mode in a row, each with the same icon drawn over a grey background.
    const uint32_t modes[] = {0, 1, 2, 4, 8, 0x10, 0x20, 0x80, 0x100, 0x200, 0x400};
    std::string xml = "<color id='1' normal='90,90,90'/>";
    for (size_t i = 0; i < std::size(modes); ++i) {
        const int id = 40 + static_cast<int>(i);
        xml += "<icon id='" + std::to_string(id) + "' dir='frm' normal='p9' attrib='" + std::to_string(modes[i]) +
               "' basebias='1' basecolor='0xF800' baserange='8'/>";
        xml += "<window id='" + std::to_string(id) + "' class='1' style='1' bcolor='1' range='" +
               std::to_string(4 + static_cast<int>(i % 6) * 52) + "," + std::to_string(10 + static_cast<int>(i / 6) * 60) +
               ",48,40' icon='" + std::to_string(id) + "'/>";
    }
    ASSERT_TRUE(Load(xml));
    for (size_t i = 0; i < std::size(modes); ++i) ASSERT_NE(Open(40 + static_cast<int>(i)), nullptr);
    SetIconColor(0x1234);
    h_->Frame();
    SetIconColor(0);
    EXPECT_TRUE(h_->ExpectGolden("icon_draw_modes"));
}

}  // namespace
