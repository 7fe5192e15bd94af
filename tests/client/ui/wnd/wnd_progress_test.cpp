// The progress bar: the value and value / maximum texts and the percentage against Python's
// formatting of the same numbers in all three modes, clamping, the revealed part of the bar
// picture (horizontal, vertical, reversed, 64-bit values past 2^64 / width), and bound values
// followed every frame and dropped when their owner revokes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_progress.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Each test gets its own 200 by 160 harness, so a bar's state never carries over into the next
// test.
class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override { h_ = std::make_unique<ui_harness::UiHarness>(200, 160); }
    // Wraps the window markup in a root element and loads it. The result is null when loading
    // fails or the created window is not a progress bar, so callers assert on it before use.
    CWndProgress* Open(const std::string& body, int id = 10) {
        if (!h_->LoadXml("progress.xml", "<root>" + body + "</root>")) return nullptr;
        return dynamic_cast<CWndProgress*>(h_->Wnd().CreateWnd(id, 0, 0, nullptr));
    }
    std::unique_ptr<ui_harness::UiHarness> h_;
};

// The numbers travel as raw 64-bit patterns so that one table serves all three modes. A signed -5
// is stored as its 32-bit pattern 4294967291, and both ProgressApply and the Python script turn it
// back into -5.
struct ProgressTextCase {
    int mode;
    uint64_t value, minimum, maximum;
};

// Sets the range before the position because the position is clamped to the range in force. The
// bar is reused from case to case, so in the opposite order 5000000000 would be cut to the maximum
// the previous case left behind. Any mode other than signed or unsigned is treated as 64-bit.
void ProgressApply(CWndProgress& bar, const ProgressTextCase& c) {
    switch (c.mode) {
        case kProgressModeSigned:
            bar.SetRange(static_cast<int32_t>(c.minimum), static_cast<int32_t>(c.maximum));
            bar.SetPos(static_cast<int32_t>(c.value));
            break;
        case kProgressModeUnsigned:
            bar.SetRangeUnsigned(static_cast<uint32_t>(c.minimum), static_cast<uint32_t>(c.maximum));
            bar.SetPosUnsigned(static_cast<uint32_t>(c.value));
            break;
        default:
            bar.SetRange64(c.minimum, c.maximum);
            bar.SetPos64(c.value);
            break;
    }
}

TEST_F(ProgressBarTest, TextsEqualPythonsFormattingOfTheSameNumbers) {
    CWndProgress* bar = Open("<window id='10' class='7' style='1' range='0,0,100,20'/>");
    ASSERT_NE(bar, nullptr);
    const uint64_t top = UINT64_MAX;
    // The first column is the mode; the script tests for the literal 2 to choose signed reading,
    // so that number has to agree with kProgressModeSigned. The rows aim at edges: minimum equal
    // to maximum, a signed span of 2^32 - 1 that does not fit in 32 signed bits, and a range close
    // to the 64-bit top, where (99999 - 12345) / 99999 should still print as 87.65.
    const std::vector<ProgressTextCase> cases = {
        {2, 50, 0, 200},
        {2, 1, 0, 3},
        {2, static_cast<uint32_t>(-5), static_cast<uint32_t>(-10), 10},
        {2, INT32_MAX, static_cast<uint32_t>(INT32_MIN), INT32_MAX},
        {2, static_cast<uint32_t>(INT32_MIN) + 1, static_cast<uint32_t>(INT32_MIN), INT32_MAX},
        {2, 7, 7, 7},
        {2, 2, 0, 3},
        {16, 1, 0, 3},
        {16, 4000000000u, 0, 4294967295u},
        {16, 4294967295u, 1, 4294967295u},
        {16, 5, 5, 5},
        {32, 5000000000ull, 0, 10000000000ull},
        {32, top - 1, 0, top},
        {32, top - 12345, top - 99999, top},
        {32, 9223372036854775809ull, 0, top},
        {32, 1, 0, 3},
        {32, 12345, 12345, 12345},
        {32, 4294967296ull, 0, 4294967296ull},
    };
    // One Python run: for each case the three texts, signed values read as 32-bit signed.
    std::ostringstream input;
    for (const ProgressTextCase& c : cases) input << c.mode << ' ' << c.value << ' ' << c.minimum << ' ' << c.maximum << '\n';
    // Python's integers do not overflow, so the differences are exact. Packing the quotient into a
    // 4-byte float and unpacking it rounds to single precision before formatting, which decides
    // the printed digits in close cases. An empty range gives 0 rather than a division by zero.
    // The percentage is padded to six characters, hence the leading space in " 33.33 %".
    const std::string script = R"(import sys, struct
def s32(x):
    return x - (1 << 32) if x >= (1 << 31) else x
for line in sys.stdin:
    mode, v, mn, mx = (int(t) for t in line.split())
    if mode == 2:
        v, mn, mx = s32(v), s32(mn), s32(mx)
    q = 0.0 if mx == mn else (v - mn) / (mx - mn) * 100
    f = struct.unpack('f', struct.pack('f', q))[0]
    print("%d" % v)
    print("%d / %d" % (v, mx))
    print("%6.2f %%" % f)
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out, input.str()), 0);
    std::istringstream lines(out);
    // The order must match the script's three print calls, since expected lines are consumed
    // strictly in sequence.
    const uint32_t styles[3] = {kProgressStyleTextValue, kProgressStyleTextValueMax, kProgressStyleTextPercent};
    // Takes one output line per case and style, 18 cases times 3 styles. A missing line ends the
    // test, because every later comparison would be out of step.
    for (const ProgressTextCase& c : cases) {
        for (uint32_t textStyle : styles) {
            std::string expected;
            ASSERT_TRUE(std::getline(lines, expected));
            // Assigns the style instead of adding to it. A value style left over from the previous
            // round would win over the percentage.
            bar->style = 1 | textStyle;
            ProgressApply(*bar, c);
            EXPECT_EQ(bar->BarText(), expected)
                << "mode " << c.mode << " value " << c.value << " of " << c.minimum << ".." << c.maximum;
        }
    }
    bar->style = 1 | kProgressStyleTextPercent;
    // The last table row left the bar in 64-bit mode; the signed setters bring it back. The
    // literal text below checks the format without relying on Python.
    bar->SetRange(0, 3);
    bar->SetPos(1);
    EXPECT_EQ(bar->BarText(), " 33.33 %");
    bar->style = 1;
    EXPECT_EQ(bar->BarText(), "") << "no text style";
    bar->style = 1 | kProgressStyleTextValue | kProgressStyleTextPercent;
    EXPECT_EQ(bar->BarText(), "1") << "the value style is tested first";
}

TEST_F(ProgressBarTest, SettersClampAndSetTheirMode) {
    CWndProgress* bar = Open("<window id='10' class='7' style='1' range='0,0,100,20'/>");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mode, kProgressModeSigned);
    EXPECT_EQ(bar->value, 100u);
    EXPECT_EQ(bar->maximum, 100u);
    bar->SetRange(0, 200);
    bar->SetPos(300);
    EXPECT_EQ(bar->value, 200u);
    bar->SetPos(-1);
    EXPECT_EQ(bar->value, 0u);
    bar->SetRange(-50, -10);
    // The value field is unsigned, so a negative position has to be cast back before comparing.
    // The old value 0 lies above -10 and is pulled down to it.
    EXPECT_EQ(static_cast<int32_t>(bar->value), -10) << "a value above the new maximum";
    bar->SetRangeUnsigned(0, 4000000000u);
    EXPECT_EQ(bar->mode, kProgressModeUnsigned);
    bar->SetPosUnsigned(3999999999u);
    EXPECT_EQ(bar->value, 3999999999u) << "unsigned: above the signed maximum";
    bar->SetPos64(UINT64_MAX);
    EXPECT_EQ(bar->mode, kProgressMode64);
    EXPECT_EQ(bar->value, 4000000000u) << "the 32-bit maximum carries over";
    // The range setter clamps upwards too: the current 4000000000 is below the new minimum and is
    // raised to 10000000000.
    bar->SetRange64(10000000000ull, 20000000000ull);
    EXPECT_EQ(bar->value, 10000000000ull);
}

TEST_F(ProgressBarTest, BoundValuesAreFollowedEveryFrameUntilRevoked) {
    CWndProgress* bar = Open("<window id='10' class='7' style='1' range='0,0,100,20'/>");
    ASSERT_NE(bar, nullptr);
    ScriptRefs& refs = GetScriptRefs();
    {
        // The owner's variables and their records, revoked before they go away.
        auto owner = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{0, 100, 80});
        // The records refer to the vector's elements, and the tokens are issued for the records'
        // own addresses. Neither vector may grow while the bindings are live.
        std::vector<WndBoundNumber> records = {WndBoundNumber::Of(&(*owner)[0]), WndBoundNumber::Of(&(*owner)[1]),
                                               WndBoundNumber::Of(&(*owner)[2])};
        uint32_t tokens[3];
        for (int i = 0; i < 3; ++i)
            tokens[i] = refs.Issue(&records[i], ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
        bar->BindRange(tokens[0], tokens[1]);
        bar->BindPos(tokens[2]);
        EXPECT_EQ(bar->value, 80u) << "applied at once";
        (*owner)[1] = 50;
        // Within this one frame 80 is read and fits the old maximum of 100; then the maximum
        // becomes 50 and pulls the value down with it.
        h_->Tick();
        EXPECT_EQ(bar->maximum, 50u);
        EXPECT_EQ(bar->value, 50u) << "clamped in the next frame";
        (*owner)[1] = 200;
        (*owner)[2] = 150;
        h_->Tick();
        EXPECT_EQ(bar->value, 50u) << "the value is read before the range: clamped to the old maximum";
        EXPECT_EQ(bar->maximum, 200u);
        h_->Tick();
        EXPECT_EQ(bar->value, 150u) << "and follows in the frame after";
        // A binding of another type than the mode counts as no binding.
        uint32_t wide = 0;
        // The bar is in signed mode and this record wraps an unsigned variable. Since that
        // variable holds 0, a value still at 150 shows that it was not read.
        WndBoundNumber wrongType = WndBoundNumber::Of(&wide);
        const uint32_t wrongToken = refs.Issue(&wrongType, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
        bar->BindPos(wrongToken);
        EXPECT_EQ(bar->value, 150u);
        // The record is a local of this block, so its token is revoked before it goes out of
        // scope.
        refs.RevokeObject(&wrongType);
        // Restores a valid binding so that the revocation below acts on one the bar is really
        // following.
        bar->BindPos(tokens[2]);
        // Revokes first, then changes the variable and frees it. A bar still following the old
        // address would show 10, which lies within the range, or read freed memory.
        for (WndBoundNumber& r : records) refs.RevokeObject(&r);
        (*owner)[2] = 10;
        owner.reset();
    }
    h_->Tick(3);
    EXPECT_EQ(bar->value, 150u) << "the last value stays";
    EXPECT_EQ(bar->maximum, 200u);
    // Token 0 binds nothing, and clearing the bindings keeps the last value instead of resetting
    // it.
    bar->BindPos(0);
    bar->BindRange(0, 0);
    h_->Tick();
    EXPECT_EQ(bar->value, 150u);
}

TEST_F(ProgressBarTest, SixtyFourBitBindingFollowsValuesAboveFourBillion) {
    CWndProgress* bar = Open("<window id='10' class='7' style='1' range='0,0,100,20'/>");
    ASSERT_NE(bar, nullptr);
    uint64_t lo = 0, hi = UINT64_MAX, v = 5000000000ull;
    WndBoundNumber rl = WndBoundNumber::Of(&lo), rh = WndBoundNumber::Of(&hi), rv = WndBoundNumber::Of(&v);
    ScriptRefs& refs = GetScriptRefs();
    // The range is bound before the position so that 5000000000 is not clamped to the bar's
    // initial maximum of 100. No frame runs before the text is checked, so binding alone must
    // apply the value.
    bar->BindRange64(refs.Issue(&rl, ScriptRefKind::BoundNumber, ScriptRefLife::Owned),
                     refs.Issue(&rh, ScriptRefKind::BoundNumber, ScriptRefLife::Owned));
    bar->BindPos64(refs.Issue(&rv, ScriptRefKind::BoundNumber, ScriptRefLife::Owned));
    bar->style |= kProgressStyleTextValue;
    EXPECT_EQ(bar->BarText(), "5000000000");
    // This is 4294967301; a bar keeping only the low 32 bits would show 5.
    v = 0x100000005ull;  // the same low half as 5
    h_->Tick();
    EXPECT_EQ(bar->value, 0x100000005ull) << "both halves compared";
    // The records and variables are locals, so their tokens must be revoked before the function
    // returns.
    for (auto* r : {&rl, &rh, &rv}) refs.RevokeObject(r);
}

class ProgressGeometryTest : public ::testing::Test {
protected:
    // Windows 10 and 11 are horizontal and use the green 100 by 10 picture; 12 and 13 are vertical
    // and use the red 10 by 100 one. In the style numbers 0x20000 marks the horizontal bars and
    // 0x40000 the reversed ones. Color 1 is there for the text test.
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), {{"pb\\h.shp", 100, 10, 0x00FF00},
                                                                  {"pb\\v.shp", 10, 100, 0xFF0000}}));
        h_ = std::make_unique<ui_harness::UiHarness>(200, 160);
        ASSERT_TRUE(h_->LoadXml("progress.xml",
                                "<root><icon id='1' dir='pb' normal='h'/><icon id='2' dir='pb' normal='v'/>"
                                "<window id='10' class='7' style='131073' range='10,10,100,10' picon='1'/>"
                                "<window id='11' class='7' style='393217' range='10,30,100,10' picon='1'/>"
                                "<window id='12' class='7' style='1' range='130,10,10,100' picon='2'/>"
                                "<window id='13' class='7' style='262145' range='150,10,10,100' picon='2'/>"
                                "<color id='1' normal='255,255,255,255'/></root>"));
    }
    // Also runs after a skipped setup, when the harness pointer is still empty. The harness goes
    // first so that its windows are gone before the pictures are freed.
    void TearDown() override {
        h_.reset();
        FreeAllThings();
    }
    CWndProgress* Open(int id) { return dynamic_cast<CWndProgress*>(h_->Wnd().CreateWnd(id, 0, 0, nullptr)); }

    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
};

TEST_F(ProgressGeometryTest, BarRevealsItsShareFromTheStartOrTheEnd) {
    struct Case {
        int id;
        int x, y, w, h;
    };
    // The rectangles are relative to the picture. 50 of 200 reveals 100 * 50 / 200 = 25 pixels,
    // and a reversed bar starts at 100 - 25 = 75.
    const Case cases[] = {{10, 0, 0, 25, 10}, {11, 75, 0, 25, 10}, {12, 0, 0, 10, 25}, {13, 0, 75, 10, 25}};
    for (const Case& c : cases) {
        CWndProgress* bar = Open(c.id);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->barWidth, c.id < 12 ? 100 : 10) << "the icon's size at creation";
        bar->SetRange(0, 200);
        bar->SetPos(50);
        EXPECT_EQ(bar->barX, c.x) << c.id;
        EXPECT_EQ(bar->barY, c.y) << c.id;
        EXPECT_EQ(bar->barWidth, c.w) << c.id;
        EXPECT_EQ(bar->barHeight, c.h) << c.id;
        // An empty range sets the width to 0 on vertical bars as well, although their share is
        // normally held in the height. That is why the width is checked again once the range is
        // valid.
        bar->SetRange(5, 5);
        EXPECT_EQ(bar->barWidth, 0) << "an empty range shows no bar";
        bar->SetRange(0, 4);
        bar->SetPos(1);
        EXPECT_EQ(c.id < 12 ? bar->barWidth : bar->barHeight, 25) << c.id;
        EXPECT_NE(bar->barWidth, 0) << "the bar comes back after the empty range";
    }
}

TEST_F(ProgressGeometryTest, SixtyFourBitShareIsExactPastTwoToTheSixtyFourOverTheWidth) {
    CWndProgress* bar = Open(10);
    ASSERT_NE(bar, nullptr);
    struct Case {
        uint64_t value, minimum, maximum;
        int shown;
    };
    // Multiplying these values by the width of 100 would overflow 64 bits. Shares round down: one
    // below the top gives 99, not 100. In the fourth row the value is 2^62 - 2 above the minimum
    // in a range of 2^63, just under half, hence 49.
    const Case cases[] = {
        {UINT64_MAX, 0, UINT64_MAX, 100},
        {UINT64_MAX / 2 + 1, 0, UINT64_MAX, 50},
        {UINT64_MAX - 1, 0, UINT64_MAX, 99},
        {UINT64_MAX / 4 * 3, UINT64_MAX / 2, UINT64_MAX, 49},
        {1000, 0, 1000, 100},
        {0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        bar->SetRange64(c.minimum, c.maximum);
        bar->SetPos64(c.value);
        EXPECT_EQ(bar->barWidth, c.shown) << c.value;
    }
}

}  // namespace

namespace {

TEST_F(ProgressGeometryTest, BarsHorizontalVerticalAndReversedAsAGoldenFrame) {
    for (int id : {10, 11, 12, 13}) {
        CWndProgress* bar = Open(id);
        ASSERT_NE(bar, nullptr);
        bar->SetRange(0, 200);
        // Even ids show a quarter, 25 pixels, and odd ids three quarters, 75 pixels.
        bar->SetPos(id % 2 ? 150 : 50);
    }
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("progress_bars"));
    // The samples sit on both sides of each edge. Bar 10 starts at x = 10 and covers 10 to 34;
    // reversed bar 11 leaves the first 25 pixels empty and begins at 35. The vertical pair repeats
    // this in y. Pixels are 16-bit 5-6-5 colors, so pure green reads 0x07E0 and pure red 0xF800.
    EXPECT_EQ(h_->At(10, 10), 0x07E0) << "the left quarter";
    EXPECT_EQ(h_->At(34, 10), 0x07E0);
    EXPECT_EQ(h_->At(35, 10), 0);
    EXPECT_EQ(h_->At(34, 30), 0) << "reversed: the right three quarters";
    EXPECT_EQ(h_->At(35, 30), 0x07E0);
    EXPECT_EQ(h_->At(130, 34), 0xF800) << "vertical from the top";
    EXPECT_EQ(h_->At(130, 35), 0);
    EXPECT_EQ(h_->At(150, 34), 0) << "vertical reversed: from the bottom";
    EXPECT_EQ(h_->At(150, 35), 0xF800);
}

}  // namespace

namespace {

TEST_F(ProgressGeometryTest, TextStylesCentredOverTheBarsInThePinnedFont) {
    CharSetSelectByName("big5");
    if (!text_font::LoadPinnedFont()) GTEST_SKIP() << "font packages or fonttool missing";
    // Both arrays run parallel to the ids 10 to 13, with i as the shared index.
    const uint32_t textStyles[4] = {kProgressStyleTextValue, kProgressStyleTextValueMax, kProgressStyleTextPercent,
                                    kProgressStyleTextPercent};
    const char* expected[4] = {"50", "150 / 200", " 25.00 %", " 75.00 %"};
    int i = 0;
    for (int id : {10, 11, 12, 13}) {
        CWndProgress* bar = Open(id);
        ASSERT_NE(bar, nullptr);
        // Adds the text bit to the loaded style, because plain assignment would lose the bits for
        // direction and reversal.
        bar->style |= textStyles[i];
        bar->SetFgColor(1);
        bar->SetRange(0, 200);
        bar->SetPos(id % 2 ? 150 : 50);
        EXPECT_EQ(bar->BarText(), expected[i]) << id;
        ++i;
    }
    h_->Frame();
    ResetFonts();
    EXPECT_TRUE(h_->ExpectGolden("progress_bars_text"));
}

}  // namespace
