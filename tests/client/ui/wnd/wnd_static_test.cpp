// The one-line static: number texts, the owned buffer, bound values, titles from definitions,
// placement in the work range and size-to-text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/support/test_support.h"

using ui_harness::UiHarness;

namespace {

// One row for FormatWndNumber. In mode, 0x2 shows the number as signed, 0x10 as unsigned, 0x8 pads
// with zeros, and the digit count for the padding sits from bit 8 up.
struct StaticNumberCase {
    uint32_t mode;
    uint32_t number;
    int32_t multiplier, divisor;
    const char* shown;
};

TEST(WndStaticNumbers, FormatsByModeDigitsAndScaling) {
    // The number is multiplied first and divided after, so 7 x 3 / 2 is 21 / 2 = 10; dividing
    // first would give 9. 0x7FFFFFFF x 2 is 0xFFFFFFFE, which reads as -2 in signed mode.
    const StaticNumberCase cases[] = {
        {0x2 | 0x8 | 3 << 8, 7, 1, 1, "007"},
        {0x10 | 0x8 | 5 << 8, 42, 1, 1, "00042"},
        {0x2, static_cast<uint32_t>(-5), 1, 1, "-5"},
        {0x10, 0xFFFFFFFFu, 1, 1, "4294967295"},
        {0x2, 7, 3, 2, "10"},
        {0x2, 0x7FFFFFFF, 2, 1, "-2"},  // the product is cut to 32 bits
        {0x2 | 0x8, 9, 1, 1, "9"},      // digit 0: no padding
        {0x2, 9, 1, 0, "9"},            // a divisor of 0 counts as 1
        {0x4, 9, 1, 1, ""},             // neither signed nor unsigned
        {0x2 | 0x10, 5, 1, 1, "5"},     // signed is tested first
    };
    for (const StaticNumberCase& c : cases)
        EXPECT_EQ(FormatWndNumber(c.mode, c.number, c.multiplier, c.divisor), c.shown) << std::hex << c.mode;
}

TEST(WndStaticText, BufferGrowsInStepsOf32AndStartsAsTheSharedEmptyText) {
    CWndStatic s;
    // This compares pointers, not characters: a new static owns no buffer and points at the shared
    // empty text, which is why its capacity is 0.
    EXPECT_EQ(s.GetText(), GetEmptyText());
    EXPECT_EQ(s.textCapacity, 0);
    // The number mode is set first so that the check on textMode shows SetText switching back to
    // text, mode 1.
    s.SetNumber(3, 0x2);
    s.SetText("abc");
    EXPECT_EQ(s.textMode, 1u);
    // The same rounding as for the longer text below: 3 + 32 = 35, rounded down to 32.
    EXPECT_EQ(s.textCapacity, 32);
    EXPECT_STREQ(s.GetText(), "abc");
    const std::string forty(40, 'x');
    s.SetText(forty.c_str());
    EXPECT_EQ(s.textCapacity, 64);  // (40 + 32) rounded down to 32
    // A shorter text keeps the larger buffer, so the capacity never tells how long the text is.
    s.SetText("short");
    EXPECT_EQ(s.textCapacity, 64);
    EXPECT_STREQ(s.GetText(), "short");
    // The source lies inside the buffer that is being written, so SetText must neither free nor
    // clear the buffer before it has read the text.
    s.SetText(s.GetText() + 2);  // a part of its own text
    EXPECT_STREQ(s.GetText(), "ort");
    s.SetText(nullptr);
    EXPECT_STREQ(s.GetText(), "");
}

TEST(WndStaticBinding, ShowsTheBoundValueUntilItsOwnerRevokesIt) {
    uint32_t gold = 1234;
    // The binding holds the address of gold, not its value, so the change to 99 below shows
    // without binding again.
    auto number = std::make_unique<WndBoundNumber>(WndBoundNumber::Of(&gold));
    CWndStatic s;
    // The static gets a token and not a pointer. It looks the token up when it needs the value,
    // and that is what lets the owner take the value away.
    const uint32_t numberToken = GetScriptRefs().Issue(number.get(), ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
    s.BindNumber(numberToken, 0x10 | 0x8 | 6 << 8);
    EXPECT_EQ(s.ShownText(), "001234");
    gold = 99;
    EXPECT_EQ(s.ShownText(), "000099");
    // The token is revoked before the object is freed. In the other order the static could still
    // reach freed memory through a live token.
    GetScriptRefs().RevokeObject(number.get());
    number.reset();
    EXPECT_EQ(s.ShownText(), "");
    s.Draw();  // nothing read through the revoked binding (ASan)

    int32_t debt = -42;
    WndBoundNumber signedNumber = WndBoundNumber::Of(&debt);
    s.BindNumber(GetScriptRefs().Issue(&signedNumber, ScriptRefKind::BoundNumber, ScriptRefLife::Owned), 0x2);
    EXPECT_EQ(s.ShownText(), "-42");
    GetScriptRefs().RevokeObject(&signedNumber);
    // The kind of the token is right here, but the width of the value is not, and a static showing
    // 32-bit numbers shows nothing rather than half of the value.
    uint64_t wide = 5;
    WndBoundNumber wideNumber = WndBoundNumber::Of(&wide);
    s.BindNumber(GetScriptRefs().Issue(&wideNumber, ScriptRefKind::BoundNumber, ScriptRefLife::Owned), 0x10);
    EXPECT_EQ(s.ShownText(), "") << "a 64-bit number is not a 32-bit binding";
    GetScriptRefs().RevokeObject(&wideNumber);

    char name[16] = "Lina";
    WndBoundText text{name};
    const uint32_t token = GetScriptRefs().Issue(&text, ScriptRefKind::BoundValue, ScriptRefLife::Owned);
    s.BindText(token);
    EXPECT_EQ(s.ShownText(), "Lina");
    // The token was issued as BoundValue, while BindNumber needs BoundNumber. The mismatch gives
    // an empty text, so the bytes of the name are never taken for a number.
    s.BindNumber(token, 0x2);  // a text binding read as a number shows nothing
    EXPECT_EQ(s.ShownText(), "");
    // The registry outlives this test, so a binding on the stack has to be revoked before it goes
    // out of scope. Binding the old token again afterwards is allowed and shows nothing.
    GetScriptRefs().RevokeObject(&text);
    s.BindText(token);
    EXPECT_EQ(s.ShownText(), "");
}

// Shared by the creation tests and the font tests, so a change to a range, tpos or colour here
// also changes the numbers expected there. Window 1 carries the placement values, window 2 a title
// that wraps into three lines at 10 words, and window 5 is a kind that is no static.
const char kStaticWindows[] = R"(<root>
  <window id="1" class="2" style="1" range="10,20,100,16" fcolor="1" title="Hello" tpos="3,2"/>
  <window id="2" class="4" style="1" range="0,0,100,40" fcolor="1" lines="2" words="10" title="alpha bravo charl"/>
  <window id="3" class="13" style="1" range="0,0,100,40" fcolor="1" lines="2" words="10" title="alpha"/>
  <window id="4" class="4" style="1" range="0,0,100,40" lines="0"/>
  <window id="5" class="1" style="1" range="0,0,100,40"/>
  <color id="1" normal="255,255,0,255" focus="0,255,0,255"/>
</root>)";

TEST(WndStaticCreate, TextKindsTakeTheirTitleAndTheFactoryMakesKinds2_4And13) {
    UiHarness h;
    ASSERT_TRUE(h.LoadXml("setting\\static.xml", kStaticWindows));
    auto* label = dynamic_cast<CWndStatic*>(h.Wnd().CreateWnd(1, 0, 0, nullptr, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetText(), "Hello");
    EXPECT_EQ(label->textOffsetX, 3);
    EXPECT_EQ(label->textOffsetY, 2);
    auto* multi = dynamic_cast<CWndMultiStatic*>(h.Wnd().CreateWnd(2, 0, 0, nullptr, 0));
    ASSERT_NE(multi, nullptr);
    // The title wraps into "alpha ", "bravo " and "charl": three lines, though only two are
    // visible. The line height comes from the visible ones, 40 / 2 = 20.
    ASSERT_EQ(multi->LineCount(), 3);
    EXPECT_EQ(multi->lineHeight, 20);
    // The typewriter is not among the kinds that take the title.
    auto* typewriter = dynamic_cast<CWndMultiStaticEx*>(h.Wnd().CreateWnd(3, 0, 0, nullptr, 0));
    ASSERT_NE(typewriter, nullptr);
    EXPECT_EQ(typewriter->LineCount(), 0);
    // "lines" 0 counts as one visible line.
    auto* zero = dynamic_cast<CWndMultiStatic*>(h.Wnd().CreateWnd(4, 0, 0, nullptr, 0));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->visibleLines, 1);
    // With one visible line the height is 40 / 1. Taking the 0 as it stands would divide by zero.
    EXPECT_EQ(zero->lineHeight, 40);
    EXPECT_EQ(dynamic_cast<CWndStatic*>(h.Wnd().CreateWnd(5, 0, 0, nullptr, 0)), nullptr);
}

// A system font in slot 0 (DejaVu Sans through fontconfig): text widths come from the font.
class WndStaticFont : public ::testing::Test {
protected:
    // The order matters: old fonts are dropped first, and the working directory is switched to the
    // temporary one before define.xml is written and read, because both use the bare file name.
    // The fonts must be ready before a test measures or draws text.
    void SetUp() override {
        CharSetSelectByName("big5");
        ResetFonts();
        cd_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        testing_support::WriteFile("define.xml",
                                   "<define><font id=\"0\" englishfont=\"DejaVu Sans\" englishtype=\"8\""
                                   " englishwidth=\"7\" englishheight=\"14\" englishfontsize=\"12\""
                                   " chinesefont=\"WenQuanYi Micro Hei\" chinesetype=\"8\" chinesewidth=\"14\""
                                   " chineseheight=\"14\" chinesefontsize=\"13\"/></define>");
        ASSERT_TRUE(InitFonts("define.xml"));
        SelectFontSlot(0);
        ASSERT_TRUE(h_.LoadXml("setting\\static.xml", kStaticWindows));
    }
    // The working directory is restored here, while dir_ still exists, so the temporary directory
    // is not removed while the process is standing in it.
    void TearDown() override {
        ResetFonts();
        cd_.reset();
    }
    // Window 1 with further style bits on top of its own style 1, so one definition serves all
    // placements. Null if the window is not a CWndStatic.
    CWndStatic* Make(uint32_t extraStyle) {
        return dynamic_cast<CWndStatic*>(h_.Wnd().CreateWnd(1, 0, extraStyle, nullptr, 0));
    }
    testing_support::TempDir dir_;
    // Declared after dir_ and so destroyed before it, which keeps the directory alive for as long
    // as it is the current one.
    std::unique_ptr<testing_support::ScopedChdir> cd_;
    UiHarness h_;
};

TEST_F(WndStaticFont, TextIsPlacedLeftRightOrCentredInTheWorkRange) {
    const int width = GetRichTextWidth("Hello", false);
    ASSERT_GT(width, 10);
    // The work range is 100 x 16 at (10, 20), and tpos adds 3 and 2. Right alignment still adds
    // the 3, but centring drops the offset of its own axis: 0x10000 ignores the 3, and 0x20000
    // ignores the 2 and gives 20 + (16 - 14) / 2 = 21 for a text 14 high.
    struct Placement {
        uint32_t style;
        int x, y;
    } cases[] = {
        {0, 10 + 3, 20 + 2},
        {0x80000, 10 + 100 + 3 - width - 1, 20 + 2},
        {0x10000, 10 + (100 - width) / 2, 20 + 2},
        {0x20000, 10 + 3, 20 + (16 - 14) / 2},
    };
    for (const Placement& c : cases) {
        CWndStatic* s = Make(c.style);
        ASSERT_NE(s, nullptr);
        h_.Log().Clear();
        // The log is the painter only during Draw, so it holds this one window's output and
        // nothing else.
        SetUiPainter(&h_.Log());
        s->Draw();
        SetUiPainter(nullptr);
        // FFE0 is the yellow of colour 1 in 5-6-5 bits, and the shadow 7BE0 is the same colour
        // with each channel halved.
        const std::string expected =
            "rich text at " + std::to_string(c.x) + "," + std::to_string(c.y) + " c=FFE0 s=7BE0 \"Hello\" layer 4000";
        EXPECT_NE(h_.Log().Text().find(expected), std::string::npos) << c.style << "\n" << h_.Log().Text();
        h_.Wnd().DestroyWnd(s->handle);
    }
}

TEST_F(WndStaticFont, StateColourAndNothingWithoutColoursOrText) {
    CWndStatic* s = Make(0);
    ASSERT_NE(s, nullptr);
    SetUiPainter(&h_.Log());
    // State 1 picks the focus colour of the definition, pure green: 07E0, with the halved shadow
    // 03E0.
    s->SetState(1);
    h_.Log().Clear();
    s->Draw();
    EXPECT_NE(h_.Log().Text().find("c=07E0 s=03E0"), std::string::npos) << h_.Log().Text();
    s->SetText("");
    h_.Log().Clear();
    s->Draw();
    EXPECT_EQ(h_.Log().Text().find("rich text"), std::string::npos);
    s->SetText("x");
    // The text is still "x" here, so only the absent colours can keep it from being drawn.
    s->fgColors = nullptr;
    h_.Log().Clear();
    s->Draw();
    EXPECT_EQ(h_.Log().Text().find("rich text"), std::string::npos);
    SetUiPainter(nullptr);
}

TEST_F(WndStaticFont, SizeToTextOfStaticMultiLineStaticAndNumberBoundStatic) {
    CWndStatic* s = Make(0);
    ASSERT_NE(s, nullptr);
    const int hello = GetRichTextWidth("Hello", false);
    // The arguments are the least width, the least height and the padding in each direction. The
    // return value is the new width, padding included.
    EXPECT_EQ(s->FitToText(0, 0, 4, 2), hello + 4);
    EXPECT_EQ(s->Width(), hello + 4);
    EXPECT_EQ(s->Height(), 14 + 2);
    EXPECT_EQ(s->workWidth, hello + 4);
    // A text smaller than the minimums takes them, and the padding still goes on top: 200 + 1 and
    // 30 + 1. The multi-line static below treats its minimums differently.
    EXPECT_EQ(s->FitToText(200, 30, 1, 1), 201);
    EXPECT_EQ(s->Height(), 31);
    // Number-bound: 7 x 3 / 2 = 10, which becomes its own text.
    s->SetNumber(7, 0x2);
    s->multiplier = 3;
    s->divisor = 2;
    EXPECT_EQ(s->FitToText(0, 0, 0, 0), GetRichTextWidth("10", false));
    EXPECT_STREQ(s->GetText(), "10");
    // Fitting turns the number into a fixed text, so the static no longer follows its number,
    // multiplier or divisor afterwards.
    EXPECT_EQ(s->textMode, 1u);

    auto* multi = dynamic_cast<CWndMultiStatic*>(h_.Wnd().CreateWnd(2, 0, 0, nullptr, 0));
    ASSERT_NE(multi, nullptr);
    // The space at which a line was wrapped stays on that line and counts towards its width, so it
    // has to be measured too.
    const int widest = std::max({GetRichTextWidth("alpha ", false), GetRichTextWidth("bravo ", false),
                                 GetRichTextWidth("charl", false)});
    multi->FitToText(10, 10, 6, 4);
    // A line is 15 high, one more than the 14 of the font, so three lines with padding 4 give 3 x
    // 15 + 4 = 49.
    EXPECT_EQ(multi->lineHeight, 15);
    EXPECT_EQ(multi->workWidth, widest + 6);
    EXPECT_EQ(multi->workHeight, 3 * 15 + 4);
    EXPECT_EQ(multi->Width(), widest + 6);  // work range and rectangle were both 100 wide
    EXPECT_EQ(multi->fillHeight, 3 * 15 + 4);
    multi->FitToText(500, 400, 6, 4);  // below the minimums: the minimums, no padding
    EXPECT_EQ(multi->workWidth, 500);
    EXPECT_EQ(multi->workHeight, 400);
    EXPECT_EQ(multi->Height(), 400);
}

TEST(WndStaticFrames, LeftRightAlignedAndCentredStaticsInThePinnedFont) {
    text_font::PinnedFontScope font;
    if (!font.Loaded()) GTEST_SKIP() << "font packages or fonttool missing";
    UiHarness h(160, 64);
    // Style 0x80001 aligns the second text right, and 0x30001 combines 0x10000 and 0x20000, so the
    // third is centred both ways. The work ranges are inset by 10 to tell them apart from the
    // window edges in the picture.
    ASSERT_TRUE(h.LoadXml("setting\\frames.xml", R"(<root>
      <window id="1" class="2" style="1" range="4,4,150,16" bcolor="2" fcolor="1" workrange="10,0,130,16" tpos="2,1"
              title="Left"/>
      <window id="2" class="2" style="0x80001" range="4,24,150,16" bcolor="2" fcolor="1" workrange="10,0,130,16"
              title="Right /c#FF4040red"/>
      <window id="3" class="2" style="0x30001" range="4,44,150,18" bcolor="2" fcolor="1" title="Centred"/>
      <color id="1" normal="255,255,255,255"/>
      <color id="2" normal="40,40,96,255"/>
    </root>)"));
    for (int id : {1, 2, 3}) ASSERT_NE(h.Wnd().CreateWnd(id, 0, 0, nullptr, 0), nullptr) << id;
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("text_static_placement"));
}

}  // namespace
