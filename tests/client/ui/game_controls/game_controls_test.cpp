// The picture number, the crown banner, the framed dialogs and the item and quick-command
// slots: their drawing through the painter log and as golden frames, the crown's fit to its
// text, the dialog's corner buttons and their events, and the slots' frames and overlays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "client/ui/game_controls/crown.h"
#include "client/ui/game_controls/dialog.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/wnd/ui_host.h"
#include "client/data/tables/item_tables.h"
#include "engine/core/engine.h"
#include "engine/util/client_utils.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"

namespace {

using game_controls_test::GameControlsTest;
using game_controls_test::Rgb565;
using game_controls_test::DigitRgb;

// ---- picture numbers ----

TEST_F(GameControlsTest, PictureNumberDrawsItsDigitsRightOrLeftAligned) {
    // Both windows start at x 100 and differ in row and in style bit 0x40000, which turns right
    // alignment into left alignment.
    ASSERT_TRUE(Load("<window id='1' class='0x101' style='1' range='100,10,10,10'/>"
                     "<window id='2' class='0x101' style='0x40001' range='100,40,10,10'/>"));
    auto* right = dynamic_cast<CWndImgNumber*>(Open(1));
    auto* left = dynamic_cast<CWndImgNumber*>(Open(2));
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->digitIcons[0], 24420);
    EXPECT_EQ(right->digitIcons[9], 24429);
    right->value = left->value = 1205;
    right->advance = left->advance = 10;
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(Logged("shape"), (std::vector<std::string>{
                                   "shape alpha at 100,10 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 90,10 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 80,10 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 70,10 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 100,40 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 110,40 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 120,40 scale 10000,10000 p=0 layer 4000",
                                   "shape alpha at 130,40 scale 10000,10000 p=0 layer 4000",
                               }));
    // Right aligned 5, 0, 2, 1 at 100, 90, 80, 70; left aligned 1, 2, 0, 5 at 100 .. 130.
    const int rightDigits[4] = {5, 0, 2, 1}, leftDigits[4] = {1, 2, 0, 5};
    // Each sample lies one pixel inside a digit's top left corner. For i = 1 that is x 91 for the
    // right aligned 0 and x 111 for the left aligned 2. The boxes are 8 wide and the step is 10,
    // so neighbours never overlap.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h_->At(100 - 10 * i + 1, 11), Rgb565(DigitRgb(rightDigits[i]))) << i;
        EXPECT_EQ(h_->At(100 + 10 * i + 1, 41), Rgb565(DigitRgb(leftDigits[i]))) << i;
    }
    EXPECT_TRUE(h_->ExpectGolden("game_img_number"));
    EXPECT_TRUE(Logged("fill").empty()) << "no window base";
}

TEST_F(GameControlsTest, PictureNumberZeroAndMissingDigitIcons) {
    ASSERT_TRUE(Load("<window id='1' class='0x101' style='1' range='100,10,10,10'/>"));
    auto* number = dynamic_cast<CWndImgNumber*>(Open(1));
    ASSERT_NE(number, nullptr);
    // The value is not set here: the control starts at 0, and a loop that merely stops at 0 would
    // draw nothing.
    number->advance = 10;
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(Logged("shape").size(), 1u) << "0 draws the digit 0 once";
    // First ids 24425: digits 5 .. 9 have icons 24430 .. 24434, which the table lacks.
    number->SetDigitIcons(24425);
    number->value = 1905;  // 5 -> 24430 missing, 0 -> 24425, 9 -> 24434 missing, 1 -> 24426
    h_->Log().Clear();
    h_->Frame();
    // A missing picture still uses up its place: 5 at x 100 and 9 at x 80 stay empty, while 0 and
    // 1 keep x 90 and x 70 instead of closing up.
    EXPECT_EQ(Logged("shape"), (std::vector<std::string>{"shape alpha at 90,10 scale 10000,10000 p=0 layer 4000",
                                                         "shape alpha at 70,10 scale 10000,10000 p=0 layer 4000"}));
    // Icon 24425 is the picture of digit 5, so the value's 0 shows the colour of 5 and its 1, icon
    // 24426, the colour of 6.
    EXPECT_EQ(h_->At(91, 11), Rgb565(DigitRgb(5)));
    EXPECT_EQ(h_->At(71, 11), Rgb565(DigitRgb(6)));
}

// ---- crowns ----

TEST(CrownFit, MiddleWidthForATextWidth) {
    // Both results fit middle = (n + 2) * piece width: (6 + 2) * 20 = 160 for a text 100 wide and
    // (0 + 2) * 20 = 40 for an empty one.
    int64_t n = 0, middle = 0;
    ASSERT_TRUE(CWndCrown::MiddleForText(100, 20, &n, &middle));
    EXPECT_EQ(n, 6);
    EXPECT_EQ(middle, 160);
    ASSERT_TRUE(CWndCrown::MiddleForText(0, 20, &n, &middle));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(middle, 40);
    EXPECT_FALSE(CWndCrown::MiddleForText(100, 0, &n, &middle)) << "no division by a width of 0";
}

TEST(CrownFit, ColoursByKind) {
    // Kinds 1 to 5 have their own RGB565 colours; values on either side of that range, negative
    // ones too, fall back to the grey 0x8410.
    const std::pair<int, uint16_t> cases[] = {{1, 0x7F25}, {2, 0xFFFF}, {3, 0x673F}, {4, 0xF786},
                                              {5, 0xCCBC}, {0, 0x8410}, {6, 0x8410}, {-1, 0x8410}};
    CWndCrown crown;
    for (const auto& [kind, colour] : cases) {
        crown.SetColorByKind(kind);
        EXPECT_EQ(crown.crownColor, colour) << kind;
    }
}

std::string CrownXml(int id, int puzzle1, int puzzle2, int x, int y) {
    // puzzle1 names the icon of the ends and puzzle2 that of the middle pieces; the tests pass 0
    // or a frameless icon for puzzle2 to leave the middle without a width.
    return "<window id='" + std::to_string(id) + "' class='0x302' style='0x30001' range='" + std::to_string(x) + "," +
           std::to_string(y) + ",120,20' fcolor='90' puzzle1='" + std::to_string(puzzle1) + "' puzzle2='" +
           std::to_string(puzzle2) + "'/>";
}

TEST_F(GameControlsTest, CrownFitsItselfToShortAndLongTexts) {
    // The fitted width depends on the measured text, so without the font neither the widths nor
    // the golden frame would mean anything.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(CrownXml(1, 31, 32, 100, 20) + CrownXml(2, 31, 32, 100, 80)));
    auto* shortCrown = dynamic_cast<CWndCrown*>(Open(1));
    auto* longCrown = dynamic_cast<CWndCrown*>(Open(2));
    ASSERT_NE(shortCrown, nullptr);
    ASSERT_NE(longCrown, nullptr);
    // The definition's style is 0x30001, so the crown sets both bits of 0x90 itself.
    EXPECT_EQ(shortCrown->style & 0x90u, 0x90u);
    ASSERT_NE(shortCrown->framePieces[8], nullptr);
    // The scale is 16.16 fixed point: 0x10000 is 1.0, so -0x10000 flips the piece horizontally at
    // its full size.
    EXPECT_EQ(shortCrown->framePieces[8]->xScale, -0x10000) << "the right end is the left end mirrored";
    shortCrown->SetColorByKind(4);
    longCrown->SetColorByKind(1);
    shortCrown->SetText("Hi");
    longCrown->SetText("Champion of the arena");
    for (CWndCrown* c : {shortCrown, longCrown}) {
        // The expected width is computed from the same text measure instead of a fixed number. The
        // 20 is the width of the middle picture c2, and the 24 added below is the two ends of 12
        // pixels each.
        const int w = GetRichTextWidth(c->GetText(), false);
        int64_t n = 0, middle = 0;
        ASSERT_TRUE(CWndCrown::MiddleForText(w, 20, &n, &middle));
        EXPECT_EQ(c->Width(), middle + 24) << c->GetText();
        EXPECT_EQ(c->Height(), 20);
    }
    h_->Log().Clear();
    h_->Frame();
    // The outline: the text four times in colour 0, then once in the crown colour.
    const std::vector<std::string> texts = Logged("text at");
    // Two crowns with four outline passes each make 8 plain lines; the coloured pass is logged as
    // rich text, once per crown.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_NE(texts[0].find("c=0000 s=0000"), std::string::npos) << texts[0];
    EXPECT_EQ(Logged("rich text at").size(), 2u);
    // The short crown was opened first and draws first, so the first rich text line carries its
    // kind 4 colour, F786.
    EXPECT_NE(Logged("rich text at")[0].find("c=F786"), std::string::npos);
    EXPECT_TRUE(h_->ExpectGolden("game_crown_fitted"));
}

TEST_F(GameControlsTest, CrownWithoutMiddlePiecesKeepsItsSize) {
    ASSERT_TRUE(Load(CrownXml(1, 31, 0, 100, 20)));
    auto* crown = dynamic_cast<CWndCrown*>(Open(1));
    ASSERT_NE(crown, nullptr);
    // The rectangle is kept from before SetText, because a crown that cannot work out a middle
    // width must neither grow nor move to centre itself again.
    const int l = crown->left, t = crown->top, w = crown->Width(), h = crown->Height();
    crown->SetText("a text that would need a wider banner");
    EXPECT_EQ(crown->left, l);
    EXPECT_EQ(crown->top, t);
    EXPECT_EQ(crown->Width(), w);
    EXPECT_EQ(crown->Height(), h);
}

// Tiling steps by the picture's width, so a width of 0 must be caught or the loop would not
// advance. The second definition of icon 10 in the body replaces the one with a picture that
// Icons() supplies.
TEST_F(GameControlsTest, CrownAndDialogWithEmptyPiecesFinishTheirDraw) {
    // Middle piece and title pattern without frames (0 pixels wide): each draw ends.
    ASSERT_TRUE(Load(CrownXml(1, 31, 33, 10, 10) +
                     "<window id='2' class='0x102' style='1' range='10,60,200,100' bcolor='91'/>"
                     "<icon id='10' dir='gc'/>"));
    auto* crown = dynamic_cast<CWndCrown*>(Open(1));
    ASSERT_NE(crown, nullptr);
    ASSERT_NE(Open(2), nullptr);
    const int width = crown->Width();
    crown->SetText("text");
    EXPECT_EQ(crown->Width(), width) << "a middle piece 0 wide leaves the size";
    // The limit is generous so that a slow machine passes. It is read after Frame returns, so it
    // measures a draw that ends, while an endless one would hang here.
    const auto start = std::chrono::steady_clock::now();
    h_->Log().Clear();
    h_->Frame();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The frameless middle piece and the frameless title pattern add no shape lines, which leaves
    // the crown's left and right ends.
    EXPECT_EQ(Logged("shape").size(), 2u) << "the two ends only";
}

TEST_F(GameControlsTest, CrownProcessAnimatesEndsOnceAndMiddlePiecesOnceOrTwice) {
    // Eight frames leave room for two steps without wrapping, so a piece's frame index equals the
    // number of steps it took.
    ASSERT_TRUE(Load("<icon id='34' dir='gc' normal='ov0 ov1 d0 d1 d2 d3 d4 d5'/>" + CrownXml(1, 34, 34, 10, 10)));
    auto* crown = dynamic_cast<CWndCrown*>(Open(1));
    ASSERT_NE(crown, nullptr);
    // The seed must be set after the crown is opened and right before Process, so that no other
    // draw of random numbers comes between and shifts the sequence.
    RandomSeed(7);
    // The expected steps from the same generator: piece 2 to 5 take a second step when the
    // next value modulo 3 is above 0.
    int expected[9] = {1, 1, 1, 1, 1, 0, 0, 0, 1};
    uint32_t seed = 7;
    for (int i = 1; i <= 4; ++i) {
        // The unsigned product wraps at 32 bits like the generator's state, and the mask drops the
        // top bit before the modulo. The first value is 7 * 214013 + 2531011 = 4029102, a multiple
        // of 3, so piece 2 keeps one step; the third leaves remainder 2, so piece 4 takes two.
        // Four values are drawn, in piece order.
        seed = seed * 214013 + 2531011;
        if ((seed & 0x7FFFFFFF) % 3 > 0) ++expected[i];
    }
    crown->Process();
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(crown->framePieces[i], nullptr);
        EXPECT_EQ(crown->framePieces[i]->CurrentNode()->index, expected[i]) << "piece " << i + 1;
    }
}

// ---- framed dialogs ----

std::string Dialog1Xml(int id, uint32_t style, int x, int y, const std::string& handlers = "") {
    // "0x", at most eight hex digits and the terminator need 11 characters, so 16 are enough.
    char s[16];
    // Each dialog gets the bits 0x1001 besides its own: style 0x90000 is written as 0x91001.
    std::snprintf(s, sizeof s, "0x%X", style | 0x1001);
    return "<window id='" + std::to_string(id) + "' class='0x202' style='" + s + "' range='" + std::to_string(x) + "," +
           std::to_string(y) + ",120,80' bcolor='91' fcolor='90' " + handlers + "/>";
}

// The switch starts off, and a test can flip it between two frames without opening the dialogs
// again.
struct ShadowHost : UiHost {
    bool on = false;
    bool ShadowSwitch() const override { return on; }
};

CWndBase* ChildById(CWndManager& m, const CWndBase* parent, int id) { return m.FindChild(parent->handle, id); }

TEST_F(GameControlsTest, DialogCornerButtonsFollowTheStyles) {
    struct Case {
        uint32_t style;
        int count;
        int closeX, lockX, minimizeX;  // offsets from the right edge; 0: absent
    };
    // Bit 0x10000 removes close, 0x40000 removes lock and 0x80000 adds minimise. The buttons
    // present fill places at -20, -35 and -50 from the right edge without gaps, so for 0x90000 the
    // lock moves up to -20 and minimise to -35.
    const Case cases[] = {
        {0, 2, -20, -35, 0},
        {0x10000 | 0x80000, 2, 0, -20, -35},
        {0x80000, 3, -20, -35, -50},
        {0x10000 | 0x40000, 0, 0, 0, 0},
        {0x40000 | 0x80000, 2, -20, 0, -35},
    };
    ASSERT_TRUE(Load(game_controls_test::CornerButtons() + Dialog1Xml(1, 0, 20, 20) + Dialog1Xml(2, 0x90000, 20, 20) +
                     Dialog1Xml(3, 0x80000, 20, 20) + Dialog1Xml(4, 0x50000, 20, 20) + Dialog1Xml(5, 0xC0000, 20, 20)));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* d = dynamic_cast<CWndDialog1*>(Open(i + 1));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->buttonCount, cases[i].count);
        const std::pair<int, int> buttons[] = {{10002, cases[i].closeX}, {10001, cases[i].lockX},
                                               {10009, cases[i].minimizeX}};
        for (const auto& [id, dx] : buttons) {
            // FindChild searches by the dialog's handle, so a button of the same id in another
            // dialog would not be found by mistake.
            CWndBase* b = ChildById(h_->Wnd(), d, id);
            if (dx == 0) {
                EXPECT_EQ(b, nullptr) << id;
                continue;
            }
            ASSERT_NE(b, nullptr) << id;
            EXPECT_EQ(b->left, d->right + dx) << id;
            EXPECT_EQ(b->top, d->top + 3) << id;
            // The focus must stay off the corner buttons, or keyboard navigation would start on
            // close or lock instead of on the dialog's content.
            EXPECT_NE(h_->Wnd().lastNavigableHandle, b->handle) << "corner buttons never take the navigation focus";
        }
        EXPECT_EQ(d->contentOffsetX, 4);
        EXPECT_EQ(d->contentOffsetY, 20);
        // The fill is what remains of 120 x 80 inside the frame: 120 - 4 - 4 = 112 wide and 80 -
        // 20 - 4 = 56 high.
        EXPECT_EQ(d->fillWidth, 112);
        EXPECT_EQ(d->fillHeight, 56);
        // Resize places the buttons again.
        d->Resize(160, 90);
        // The lock stands for the whole row after the resize; the two cases without a lock skip
        // this check.
        if (CWndBase* b = ChildById(h_->Wnd(), d, 10001)) {
            EXPECT_EQ(b->left, d->right + cases[i].lockX);
        }
        // The five dialogs share one position, so each is destroyed before the next one opens.
        h_->Wnd().DestroyWnd(d->handle);
    }
}

TEST_F(GameControlsTest, AMissingCornerButtonIsTracedAndAbsent) {
    ASSERT_TRUE(Load(Dialog1Xml(1, 0, 20, 20)));  // no button definitions
    // The counter is read before the dialog opens, so the loop below visits only entries written
    // since. Comparing with != keeps that right even if the counter wraps.
    const uint32_t start = GetTraceRing().Counter();
    auto* d = dynamic_cast<CWndDialog1*>(Open(1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->buttonCount, 0);
    int traced = 0;
    for (uint32_t i = start; i != GetTraceRing().Counter(); ++i)
        if (const CTraceRing::Entry& e = GetTraceRing().At(i); e.name && std::string(e.name) == "CWndDialog1::Initialize") {
            // An entry carries the dialog's handle in its pointer field and the id of the button
            // that could not be made in its value.
            EXPECT_EQ(e.data, reinterpret_cast<const void*>(static_cast<uintptr_t>(d->handle)));
            EXPECT_TRUE(e.value == 10001 || e.value == 10002);
            ++traced;
        }
    // Style 0 asks for close and lock only, so the minimise button, which was never wanted, leaves
    // no trace.
    EXPECT_EQ(traced, 2);
}

// Hover, press and release over the point.
void Click(ui_harness::UiHarness& h, int x, int y) {
    // Each input is followed by a tick, so the button is hovered before the press arrives and
    // pressed before the release; without the ticks in between the steps could merge.
    h.Mouse(x, y);
    h.Tick();
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
}

TEST_F(GameControlsTest, LockButtonPostsOnLockAndSwitchesMovable) {
    h_->StartEventLog();
    ASSERT_TRUE(Load(game_controls_test::CornerButtons() +
                     Dialog1Xml(1, 0x10000 | 0x80000, 20, 20, ui_harness::UiHarness::LogHandlers())));
    auto* d = dynamic_cast<CWndDialog1*>(Open(1));
    ASSERT_NE(d, nullptr);
    CWndBase* lock = ChildById(h_->Wnd(), d, 10001);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(d->style & kWndStyleMovable, kWndStyleMovable);
    // Collects the first parameter of each OnLock event in order. The handle check makes sure the
    // event is raised for the dialog and not for the button that was clicked.
    const auto lockEvents = [&] {
        std::vector<uint32_t> values;
        for (const ui_harness::LoggedEvent& e : h_->Events())
            if (e.name == "OnLock") {
                EXPECT_EQ(e.handle, d->handle);
                values.push_back(e.p1);
            }
        return values;
    };
    Click(*h_, lock->left + 5, lock->top + 5);
    // One more tick after the click lets posted events reach the log before it is read.
    h_->Tick();
    // The lock is a check button: switching it on sends 1 and takes the movable style away,
    // switching it off sends 0 and gives the style back.
    EXPECT_EQ(lockEvents(), std::vector<uint32_t>{1});
    EXPECT_EQ(d->style & kWndStyleMovable, 0u) << "locked: immovable";
    // Without clearing, the second reading would be {1, 0} and not just the answer to the second
    // click.
    h_->ClearEvents();
    Click(*h_, lock->left + 5, lock->top + 5);
    h_->Tick();
    EXPECT_EQ(lockEvents(), std::vector<uint32_t>{0});
    EXPECT_EQ(d->style & kWndStyleMovable, kWndStyleMovable);
}

TEST_F(GameControlsTest, CloseAnsweredOneDestroysTheDialogAndMinimisePostsOnMinimize) {
    h_->StartEventLog();
    ASSERT_TRUE(Load(game_controls_test::CornerButtons() +
                     Dialog1Xml(1, 0x80000, 20, 20, ui_harness::UiHarness::LogHandlers())));
    auto* d = dynamic_cast<CWndDialog1*>(Open(1));
    ASSERT_NE(d, nullptr);
    // The handle is copied because d dangles once the dialog is destroyed; looking the handle up
    // then gives null.
    const WndHandle dialog = d->handle;
    CWndBase* minimize = ChildById(h_->Wnd(), d, 10009);
    CWndBase* close = ChildById(h_->Wnd(), d, 10002);
    ASSERT_NE(minimize, nullptr);
    ASSERT_NE(close, nullptr);
    // The button positions are also taken up front, so no button pointer is used after a click
    // that may destroy the dialog.
    const int mx = minimize->left + 5, my = minimize->top + 5, cx = close->left + 5, cy = close->top + 5;
    Click(*h_, mx, my);
    h_->Tick();
    EXPECT_NE(h_->EventNames().find("OnMinimize"), std::string::npos) << h_->EventNames();
    EXPECT_NE(h_->Wnd().GetWnd(dialog), nullptr);
    // The event's result decides: 0 keeps the dialog, which also leaves the close button in place
    // for the second click at the same point.
    h_->SetEventResult("OnClose", 0);
    Click(*h_, cx, cy);
    h_->Tick();
    EXPECT_NE(h_->EventNames().find("OnClose"), std::string::npos);
    EXPECT_NE(h_->Wnd().GetWnd(dialog), nullptr) << "answered 0: kept";
    h_->SetEventResult("OnClose", 1);
    Click(*h_, cx, cy);
    h_->Tick();
    EXPECT_EQ(h_->Wnd().GetWnd(dialog), nullptr) << "answered 1: destroyed";
}

TEST_F(GameControlsTest, HelpCommandSwitchesTheHelpPointerOn) {
    ASSERT_TRUE(Load(Dialog1Xml(1, 0x50000, 20, 20)));
    auto* d = dynamic_cast<CWndDialog1*>(Open(1));
    ASSERT_NE(d, nullptr);
    // The notification is sent by hand, so no help button has to exist in the dialog.
    EXPECT_EQ(d->OnNotify(d, kWndEvCommand, CWndDialog1::kHelpButton, 0, 0), 1);
    EXPECT_EQ(h_->Wnd().helpMode, 1);
    h_->Wnd().SetHelpMode(false);
    // Another event from the same button also returns 1 but must leave help mode alone, so the
    // return value does not tell whether the command was carried out. Help mode was switched off
    // before to make a wrong switch visible.
    EXPECT_EQ(d->OnNotify(d, kWndEvCommand + 1, CWndDialog1::kHelpButton, 0, 0), 1);
    EXPECT_EQ(h_->Wnd().helpMode, 0) << "only OnCommand";
}

TEST_F(GameControlsTest, FramedDialogsWithAndWithoutShadowsAndEachButtonSet) {
    // A light backdrop under the dialogs shows their shadows.
    ASSERT_TRUE(Load(game_controls_test::CornerButtons() + Dialog1Xml(1, 0, 10, 10) +
                     Dialog1Xml(2, 0x10000 | 0x80000, 170, 10) + Dialog1Xml(3, 0x80000, 10, 120) +
                     Dialog1Xml(4, 0x50000, 170, 120) +
                     "<color id='92' normal='200,200,180,255'/>"
                     "<window id='9' class='1' style='1' range='0,0,320,240' bcolor='92'/>"));
    // The backdrop is opened first so that it lies under the dialogs, although its definition
    // comes last in the body.
    ASSERT_NE(Open(9), nullptr);
    for (int id = 1; id <= 4; ++id) ASSERT_NE(Open(id), nullptr);
    ShadowHost host;
    // The toolkit keeps a pointer to this local object, so it has to be reset before the test
    // returns. Only EXPECT checks stand in between, because a failing ASSERT would return early
    // and leave the pointer behind.
    SetUiHost(&host);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(Logged("shape tinted").empty()) << "switch off: no shadow";
    EXPECT_TRUE(h_->ExpectGolden("game_dialog1_plain"));
    host.on = true;
    h_->Log().Clear();
    h_->Frame();
    EXPECT_FALSE(Logged("shape tinted").empty());
    EXPECT_TRUE(h_->ExpectGolden("game_dialog1_shadow"));
    SetUiHost(nullptr);
    // Dialog 1 (130 x 80 at 10,10 .. 129,89): corner shadows, edges clipped to the design's boxes.
    const std::vector<std::string> shadow = Logged("shape tinted");
    // The log still holds the frame with shadows. Dialog 1 starts at 10,10 and is 120 x 80, so
    // shadows begin at x 130 on its right and y 90 below it: first the three corners, then the
    // right and bottom edges. Later lines belong to the other dialogs too, hence "at least 5".
    ASSERT_GE(shadow.size(), 5u);
    EXPECT_EQ(shadow[0], "shape tinted at 130,10 scale 10000,10000 p=0 layer 4000");
    EXPECT_EQ(shadow[1], "shape tinted at 10,90 scale 10000,10000 p=0 layer 4000");
    EXPECT_EQ(shadow[2], "shape tinted at 130,90 scale 10000,10000 p=0 layer 4000");
    EXPECT_EQ(shadow[3], "shape tinted at 130,29 scale 10000,10000 p=0 layer 4000");
    EXPECT_EQ(shadow[4], "shape tinted at 30,90 scale 10000,10000 p=0 layer 4000");
}

TEST_F(GameControlsTest, DialogDrawsItsBaseTwiceAndTilesItsTitle) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load("<window id='1' class='0x102' style='1' range='20,20,100,60' bcolor='91' fcolor='90' "
                     "title='Title'/>"));
    auto* d = dynamic_cast<CWndDialog*>(Open(1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->contentOffsetX, 3);
    // The content starts below the title line, so its offset follows the loaded font's line height
    // and is not a fixed number.
    EXPECT_EQ(d->contentOffsetY, WndFontLineHeight() + 8);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_EQ(Logged("fill").size(), 2u) << "the window base twice";
    // Tiles of 6 x 6 from (23, 23) while x < 117 and y < 20 + line height + 6.
    const int rows = (WndFontLineHeight() + 3 + 5) / 6, cols = (117 - 23 + 5) / 6;
    // Adding 5 before dividing by 6 rounds up, since a tile that is cut off still counts. Across,
    // 117 - 23 = 94 pixels give (94 + 5) / 6 = 16 columns; a line height of 15 would give (18 + 5)
    // / 6 = 3 rows.
    EXPECT_EQ(Logged("shape").size(), static_cast<size_t>(rows * cols));
    EXPECT_EQ(Logged("rich text at 25,25").size(), 1u);
    EXPECT_TRUE(h_->ExpectGolden("game_dialog_title"));
}

// ---- item and quick-command slots ----

TEST(ItemDraw, QualityFramesCountOffsetsAndItemBox) {
    // Qualities 2 and 3 are crossed, 2 to 3102 and 3 to 3101; 4 to 6 run on from 3103, and values
    // outside 2 to 6 have no frame.
    const std::pair<int, int> frames[] = {{1, 0}, {2, 3102}, {3, 3101}, {4, 3103}, {5, 3104}, {6, 3105}, {7, 0}, {0, 0}, {-2, 0}};
    for (const auto& [quality, icon] : frames) EXPECT_EQ(QualityFrameIcon(quality), icon) << quality;
    // The offset starts at 29 and shrinks by 6 for each further digit, so 10 gives 23 and 1000
    // gives 11. A negative count is treated like a single digit.
    const std::pair<int, int> offsets[] = {{0, 29}, {9, 29}, {10, 23}, {99, 23}, {100, 17}, {999, 17}, {1000, 11}, {-5, 29}};
    for (const auto& [count, offset] : offsets) EXPECT_EQ(ItemCountOffset(count, false), offset) << count;
    // With the flag set, 5000 keeps the offset of a single digit instead of moving to 11.
    EXPECT_EQ(ItemCountOffset(5000, true), 29);
    // Both borders belong to the box: an offset of 0 and one of 36 are inside, 37 and -1 are
    // outside.
    EXPECT_TRUE(IsInItemBox(253 + 36, 13 + 36, 253, 13));
    EXPECT_TRUE(IsInItemBox(253, 13, 253, 13));
    EXPECT_FALSE(IsInItemBox(253 + 37, 13, 253, 13));
    EXPECT_FALSE(IsInItemBox(252, 13, 253, 13));
    EXPECT_FALSE(IsInItemBox(253, 13 + 37, 253, 13));
}

TEST_F(GameControlsTest, ItemButtonDrawsBackgroundFrameThenPicture) {
    ASSERT_TRUE(Load("<window id='1' class='0x105' style='1' range='40,40,36,36' icon='500'/>"));
    auto* button = dynamic_cast<CWndItemButton*>(Open(1));
    ASSERT_NE(button, nullptr);
    // The offset moves the item picture only: 8 + 20 + 8 centres the 20 pixel picture in the 36
    // pixel slot, while the background and the frame stay at 40,40.
    button->contentOffsetX = button->contentOffsetY = 8;
    button->SetIconSlot(button->slotBackground, 16616);
    button->SetItemIcon(4);
    ASSERT_NE(button->qualityFrame, nullptr);
    h_->Log().Clear();
    h_->Frame();
    const std::vector<std::string> shapes = Logged("shape");
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0], "shape alpha at 40,40 scale 10000,10000 p=0 layer 4000");
    EXPECT_EQ(shapes[1], "shape alpha at 40,40 scale 10000,10000 p=0 layer 4000");
    // Quality 4 maps to icon 3103, the third frame picture, coloured 0x800000 + 2 * 0x2000 =
    // 0x804000. The corner pixel shows it instead of the slot's grey, which proves the order of
    // the first two shapes.
    EXPECT_EQ(h_->At(40, 40), Rgb565(0x804000)) << "the frame over the background";
    EXPECT_TRUE(h_->ExpectGolden("game_item_button"));
    // Qualities without a frame clear it.
    for (int quality : {1, 7}) {
        // A frame is set first each time, otherwise a null frame afterwards would prove nothing.
        button->SetItemIcon(4);
        button->SetItemIcon(quality);
        EXPECT_EQ(button->qualityFrame, nullptr) << quality;
    }
}

TEST_F(GameControlsTest, SetIconWithAnItemSetsTheFrameOfItemButtonsOnly) {
    ASSERT_TRUE(Load("<window id='1' class='0x105' style='1' range='40,40,36,36'/>"
                     "<window id='2' class='5' style='1' range='90,40,36,36'/>"));
    auto* button = dynamic_cast<CWndItemButton*>(Open(1));
    ASSERT_NE(button, nullptr);
    // The braces zero the remaining fields, so the quality is the only thing the item can
    // contribute.
    ItemDefine item{};
    item.quality_color = 5;
    button->SetIcon(500, &item);
    ASSERT_NE(button->qualityFrame, nullptr);
    button->SetIcon(500, nullptr);
    EXPECT_NE(button->qualityFrame, nullptr) << "an icon without an item leaves the frame";
    // The item still has quality 5 here, so the frame goes because the icon is 0 and not because
    // of the item.
    button->SetIcon(0, &item);
    EXPECT_EQ(button->qualityFrame, nullptr) << "icon 0 clears it";
    CWndBase* plain = Open(2);
    // SetIcon is called through the base type with an item, and an ordinary button must still take
    // the picture.
    plain->SetIcon(500, &item);  // a plain button has no frame to set
    EXPECT_NE(plain->mainIcon, nullptr);
}

TEST_F(GameControlsTest, ShortcutOverlayAdvancesOneStepPerProcess) {
    ASSERT_TRUE(Load("<window id='1' class='0x205' style='1' range='40,40,36,36' icon='500'/>"));
    auto* button = dynamic_cast<CWndShortcutButton*>(Open(1));
    ASSERT_NE(button, nullptr);
    button->SetIconSlot(button->overlay, 211);
    ASSERT_NE(button->overlay, nullptr);
    // Icon 211 has two frames, so the index goes from 0 to 1 and wraps to 0 on the second Process,
    // one step each time.
    EXPECT_EQ(button->overlay->CurrentNode()->index, 0);
    button->Process();
    EXPECT_EQ(button->overlay->CurrentNode()->index, 1);
    button->Process();
    EXPECT_EQ(button->overlay->CurrentNode()->index, 0);
    h_->Log().Clear();
    h_->Frame();
    const std::vector<std::string> shapes = Logged("shape");
    // One line is the button's own picture, the other the overlay; a later draw covers an earlier
    // one, so the overlay must come second.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1], "shape alpha at 40,40 scale 10000,10000 p=0 layer 4000") << "the overlay last, over the button";
}

}  // namespace
