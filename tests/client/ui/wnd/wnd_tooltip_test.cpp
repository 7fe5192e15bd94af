// Tooltip windows: word wrapping (double-byte texts made by Python's cp950 codec), separators,
// the picture's block, tab columns, the refresh while the mouse rests on the owner (the handler
// adds the lines), the press that hides them, placement beside the owner, the row and the two
// columns of four tooltips, and a golden frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "gfx/font/text_draw.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/client/ui/wnd/wnd_fixture.h"
#include "tests/support/test_support.h"

namespace {

using ui_harness::UiHarness;

// Separators come out as "--" whatever glyphs Layout gave them, so a test can compare lines
// without knowing the width of the font.
std::vector<std::string> TooltipTexts(const CWndMultiStatic& m) {
    std::vector<std::string> out;
    for (const MultiStaticLine& line : m.lines) out.push_back(line.separator ? "--" : line.text);
    return out;
}

std::string TooltipEncode950(const std::string& utf8) {
    std::string out;
    // A failed run is recorded without stopping the test, and the text returned may then be
    // incomplete; the caller checks its size before using it.
    EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8')"
                                        ".encode('cp950'))"},
                                       &out, utf8),
              0);
    return out;
}

TEST(WndTooltipWrap, WordsStayWholeAndDoubleByteRunsBreakByColumns) {
    // The charset decides which bytes pair up, so it has to be set before any double-byte text is
    // wrapped.
    CharSetSelectByName("big5");
    const std::string wide = TooltipEncode950("一二三四五六七八九十甲乙");
    // Twelve characters of two bytes each. At 10 columns they break into 10, 10 and 4 bytes, never
    // in the middle of a character.
    ASSERT_EQ(wide.size(), 24u);
    // Each digit in flags stands for one resulting line and is 1 where a paragraph starts. Only
    // the first line of an AddLine call gets it, even after an explicit line end, hence "1000" for
    // four lines. Colour codes take no columns: "ab/c$1cd " counts 5, and with the 6 of "efghij"
    // it would pass 10, so the line breaks there.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        std::string flags;
    } cases[] = {
        {"a word passing the column ends the line", "abc abcdefgh", {"abc ", "abcdefgh"}, "10"},
        {"double-byte runs break every 5 characters", wide, {wide.substr(0, 10), wide.substr(10, 10), wide.substr(20)},
         "100"},
        {"colour codes count no column", "/c#FF0000abc/c* de fghij", {"/c#FF0000abc/c* de ", "fghij"}, "10"},
        {"a colour code inside a word", "ab/c$1cd efghij", {"ab/c$1cd ", "efghij"}, "10"},
        {"a space on a full line goes", "abcdefghij klm", {"abcdefghij", "klm"}, "10"},
        {"line ends of three kinds, CR LF once", "ab\r\ncd\\nef\rgh", {"ab", "cd", "ef", "gh"}, "1000"},
        {"a word longer than the line stays whole", "abcdefghijklmn x", {"abcdefghijklmn", "x"}, "10"},
        {"apostrophes, hyphens and underscores belong to words", "it's a_b-c word", {"it's a_b-c", "word"}, "10"},
        {"empty adds nothing", "", {}, ""},
    };
    for (const auto& c : cases) {
        CWndTooltip t;
        t.wordsPerLine = 10;
        // The flag selects the tooltip's own word wrapping; both it and wordsPerLine have to be
        // set before AddLine, which wraps the text as it is added.
        t.wrapFlag = 1;
        t.AddLine(c.text.c_str(), 1, {}, 0);
        EXPECT_EQ(TooltipTexts(t), c.lines) << c.what;
        std::string flags;
        for (const MultiStaticLine& line : t.lines) flags += line.paragraphStart ? '1' : '0';
        EXPECT_EQ(flags, c.flags) << c.what;
    }
    // Without the wrap flag the multi-line static's own wrapping applies.
    CWndTooltip plain;
    plain.wordsPerLine = 10;
    plain.AddLine("abc abcdefgh", 1, {}, 0);
    EXPECT_EQ(TooltipTexts(plain), (std::vector<std::string>{"abc ", "abcdefgh"}));
}

// A screen for the owner side: the tooltip definition 500 (kind 10, 8 words), an owner 100 that
// names it with a delay of 5 ticks, and a second owner 101 far from it.
std::string TooltipScreenXml(const std::string& tooltipStyle = "0x0") {
    // The definition gives words='0', so a tooltip opens with no column limit, and its lines stay
    // unwrapped unless a TooltipWrapScope sets one.
    return "<root><color id='1' normal='255,255,255,255'/><color id='2' normal='20,20,60,255'/>"
           "<window id='500' class='10' style='" +
           tooltipStyle +
           "' range='0,0,10,10' fcolor='1' bcolor='2' lines='1' words='0' offsetx='12' offsety='14'/>"
           "<window id='100' class='1' style='1' range='100,80,60,30' tooltip='500' tooldelay='5'" +
           UiHarness::LogHandlers() +
           "/>"
           "<window id='101' class='1' style='1' range='10,10,20,20'/></root>";
}

// The owner's notify adds the lines the test sets when OnTooltip fires.
struct TooltipFiller : IWndNotify {
    std::vector<std::string> lines;
    int calls = 0;
    // 99 is a value the tests never expect, so a reported row or column of 0 is known to come from
    // the event.
    uint32_t row = 99, column = 99;
    // Other events, and events without a window, return at once, so calls counts the tooltip
    // refreshes alone.
    int OnNotify(CWndBase* wnd, int event, int, uint32_t p1, uint32_t p2) override {
        if (event != kWndEvTooltip || !wnd) return 1;
        ++calls;
        row = p1, column = p2;
        // The text is emptied first, since the handler runs again at every refresh and the lines
        // would otherwise pile up.
        wnd->SetTooltipText("");
        for (const std::string& l : lines) wnd->AddTooltipLine(l.c_str());
        return 1;
    }
};

class TooltipOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(font_.Loaded()) << "fonts-dejavu and fonts-wqy-microhei are needed";
        h_ = std::make_unique<UiHarness>(320, 240);
        h_->StartEventLog();
        ASSERT_TRUE(h_->LoadXml("setting\\tips.xml", TooltipScreenXml()));
        CWndBase* owner = h_->Wnd().CreateWnd(100, 0, 0, &filler_, 0);
        ASSERT_NE(owner, nullptr);
        // The handle is kept instead of the pointer, and Owner looks it up at each use, so a
        // destroyed window gives null and not a stale address.
        owner_ = owner->handle;
        ASSERT_NE(h_->Wnd().CreateWnd(101, 0, 0, nullptr, 0), nullptr);
    }
    CWndBase* Owner() { return h_->Wnd().GetWnd(owner_); }
    // Slot 0 is the text tooltip, 1 the second text, 2 the effect and 3 the second effect. Gives
    // null when the owner is gone, the slot is empty or its window has been destroyed.
    CWndTooltip* Tip(int i) {
        CWndBase* o = Owner();
        return o ? dynamic_cast<CWndTooltip*>(h_->Wnd().GetWnd(o->tooltipHandles[i])) : nullptr;
    }
    int VisibleTips() {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += Tip(i) && Tip(i)->visible ? 1 : 0;
        return n;
    }

    text_font::PinnedFontScope font_;
    std::unique_ptr<UiHarness> h_;
    TooltipFiller filler_;
    WndHandle owner_ = 0;
};

TEST_F(TooltipOwnerTest, HoverOpensFourHiddenWindowsAndAHandlerWithoutLinesKeepsThemHidden) {
    // The point lies inside the owner, which covers 100 to 159 across and 80 to 109 down. One tick
    // is enough to create the windows; showing them waits for the delay and for lines.
    h_->Mouse(120, 90);
    h_->Tick();
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Tip(i), nullptr) << i;
        EXPECT_FALSE(Tip(i)->visible) << i;
        EXPECT_EQ(Tip(i)->plane, kTooltipPlane);
        EXPECT_EQ(Tip(i)->ownerHandle, owner_);
        EXPECT_EQ(Tip(i)->offsetX, 12);
        EXPECT_EQ(Tip(i)->offsetY, 14);
    }
    // Ten ticks are more than the delay of 5, so the handler has run. It adds no lines, and a
    // window without rows reports row 0 and column 0.
    h_->Tick(10);
    EXPECT_GE(filler_.calls, 1);
    EXPECT_EQ(filler_.row, 0u);
    EXPECT_EQ(filler_.column, 0u);
    EXPECT_NE(h_->EventNames().find("OnTooltip"), std::string::npos) << "the Lua handler hears it too";
    EXPECT_EQ(VisibleTips(), 0);
    // Leaving the owner destroys the four.
    const WndHandle first = Owner()->tooltipHandles[0];
    h_->Mouse(15, 15);
    h_->Tick();
    EXPECT_EQ(h_->Wnd().GetWnd(first), nullptr);
    for (WndHandle hd : Owner()->tooltipHandles) EXPECT_EQ(hd, 0u);
}

TEST_F(TooltipOwnerTest, LinesShowAfterTheDelayAndAPressHidesThemForThirtyTicksMore) {
    filler_.lines = {"Sword", "Attack 12"};
    h_->Mouse(120, 90);
    h_->Tick();  // hover: the windows open with the delay counter at 5
    // The delay of 5 counts down one per tick after the hover, so four ticks are still silent and
    // the fifth calls the handler.
    h_->Tick(4);
    EXPECT_EQ(filler_.calls, 0);
    h_->Tick();
    EXPECT_EQ(filler_.calls, 1);
    EXPECT_EQ(VisibleTips(), 1) << "the text tooltip alone has lines";
    EXPECT_EQ(TooltipTexts(*Tip(0)), (std::vector<std::string>{"Sword", "Attack 12"}));
    // Refreshed every 20 ticks while the mouse rests.
    h_->Tick(20);
    EXPECT_EQ(filler_.calls, 2);
    // A press on the owner hides them for the delay + 30 ticks.
    h_->Press();
    h_->Tick();
    h_->Release();
    EXPECT_EQ(VisibleTips(), 0);
    // The counter is set to the 5 of the delay plus 30. It is checked before any further tick, so
    // 34 ticks leave the tooltip hidden and the 35th shows it again.
    EXPECT_EQ(Tip(0)->delayCounter, 35);
    h_->Tick(34);
    EXPECT_EQ(VisibleTips(), 0);
    h_->Tick();
    EXPECT_EQ(VisibleTips(), 1);
    // The tooltip follows the mouse (style 0x20000 is not set): it stays at the place it was given.
    EXPECT_EQ(Tip(0)->HitTest(Tip(0)->left + 1, Tip(0)->top + 1, 0, 0), 0u);
}

TEST_F(TooltipOwnerTest, AMissingTooltipDefinitionLogsFourTagsAndLeavesTheHandlesZero) {
    ASSERT_TRUE(h_->LoadXml("setting\\bad.xml",
                            "<root><window id='102' class='1' style='1' range='200,150,20,20' tooltip='777'/></root>"));
    CWndBase* w = h_->Wnd().CreateWnd(102, 0, 0, nullptr, 0);
    ASSERT_NE(w, nullptr);
    // The mark is set just before the call, so the counts cover this OpenTooltip alone.
    wnd_test::TraceMark mark;
    w->OpenTooltip();
    // The four creations fail independently, each logging its own tag with the missing id. A
    // failure of the first does not stop the others.
    for (const char* tag : {"OpenTooltip:CreateWnd_1", "OpenTooltip:CreateWnd_2", "OpenTooltip:CreateWnd_Effect",
                            "OpenTooltip:CreateWnd_2Effect"}) {
        EXPECT_EQ(mark.Count(tag), 1) << tag;
        EXPECT_EQ(mark.LastValue(tag), 777) << tag;
    }
    for (WndHandle hd : w->tooltipHandles) EXPECT_EQ(hd, 0u);
    // A window without the tooltip flag opens nothing.
    w->SetTooltipEnabled(false);
    wnd_test::TraceMark none;
    w->OpenTooltip();
    EXPECT_EQ(none.Count("OpenTooltip:CreateWnd_1"), 0);
}

TEST_F(TooltipOwnerTest, SeparatorsAreCleanedUpAndDrawnAcrossTheWidth) {
    // Opened directly and not by hovering, so no tick or handler interferes and the lines are
    // exactly those added here.
    Owner()->OpenTooltip();
    CWndTooltip* t = Tip(0);
    ASSERT_NE(t, nullptr);
    t->AddTooltipSeparator();
    t->AddTooltipLine("alpha");
    for (int i = 0; i < 3; ++i) t->AddTooltipSeparator();
    t->AddTooltipLine("bravo charlie");
    t->AddTooltipSeparator();
    // Layout does the cleaning, not AddTooltipSeparator: leading and trailing separators go, and
    // the run of three in the middle becomes one. Reading the lines before it would still show
    // them all.
    t->Layout();
    EXPECT_EQ(TooltipTexts(*t), (std::vector<std::string>{"alpha", "--", "bravo charlie"}));
    const int width = GetRichTextWidth("bravo charlie", false);
    EXPECT_EQ(t->workWidth, width);
    const int glyph = GetRichTextWidth(kTooltipSeparatorGlyph, false);
    ASSERT_GT(glyph, 0);
    // A separator repeats its glyph as often as it fits in the widest text, and at least once. The
    // glyph takes 3 bytes, hence the factor.
    EXPECT_EQ(t->lines[1].text.size(), 3u * static_cast<size_t>(std::max(1, width / glyph)));
    // The height is that of all lines less one pixel.
    EXPECT_EQ(t->workHeight, 3 * t->lineHeight - 1);
    EXPECT_EQ(t->visibleLines, 3);
}

TEST_F(TooltipOwnerTest, TabColumnsLineUpInThePainterLog) {
    Owner()->OpenTooltip();
    CWndTooltip* t = Tip(0);
    t->AddTooltipLine("a\tb");
    t->AddTooltipLine("long text\tc");
    // Layout pads the shorter first column with spaces ahead of its tab, so both second columns
    // start at the same x. The widths have to be known for that, which is why it comes after all
    // lines are added.
    t->Layout();
    t->Show(true);
    h_->Log().Clear();
    h_->Frame();
    std::vector<std::string> drawn;
    // The log also holds other drawing, so only entries that begin as text are kept: one for each
    // line of the tooltip.
    for (const std::string& line : h_->Log().Lines())
        if (line.find("text") == 0 || line.find("rich") == 0) drawn.push_back(line);
    ASSERT_EQ(drawn.size(), 2u) << h_->Log().Text();
    // Where b and c start: the width of everything before them from the same x.
    const auto before = [](const std::string& text, char c) { return text.substr(0, text.find(c)); };
    EXPECT_EQ(GetRichTextWidth(before(t->lines[0].text, 'b').c_str(), false),
              GetRichTextWidth(before(t->lines[1].text, 'c').c_str(), false))
        << t->lines[0].text << "|" << t->lines[1].text;
    EXPECT_NE(t->lines[0].text, "a\tb") << "spaces went in before the tab";
}

TEST_F(TooltipOwnerTest, PlacementBesideTheOwnerInsideTheArea) {
    // The owner is 100,80 60 x 30 (right 159, bottom 109); the area is 2,2 - 317,237.
    const struct {
        const char* what;
        uint32_t style;
        uint32_t ownerKind;
        int ownerLeft;
        int w, h;
        int mouseX, mouseY;
        int x, y;
    } cases[] = {
        {"follows the mouse with the offsets", 0x20000, 1, 100, 40, 20, 120, 90, 132, 104},
        {"follows the mouse, kept inside", 0x20000, 1, 100, 40, 20, 300, 230, 277, 217},
        {"above, centred", 0x40000, 1, 100, 40, 20, 0, 0, 110, 59},
        {"below, centred", 0x80000, 1, 100, 40, 20, 0, 0, 110, 110},
        {"left, centred", 0x100000, 1, 100, 40, 20, 0, 0, 59, 85},
        {"right, centred", 0x200000, 1, 100, 40, 20, 0, 0, 160, 85},
        {"none: where it was", 0, 1, 100, 40, 20, 0, 0, 50, 60},
        {"item grid: to the left", 0, 0x109, 100, 40, 20, 0, 0, 59, 85},
        {"item grid at the left edge: to the right", 0, 0xA09, 10, 40, 20, 0, 0, 70, 85},
        {"above, wider than the owner", 0x40000, 1, 100, 100, 20, 0, 0, 80, 59},
    };
    for (const auto& c : cases) {
        CWndBase* owner = Owner();
        owner->MoveTo(c.ownerLeft, 80);
        owner->classCode = c.ownerKind;
        // The tooltips are opened anew for each row, so no style or position from the previous
        // case is left in them.
        owner->DestroyTooltipWnds();
        owner->OpenTooltip();
        CWndTooltip* t = Tip(0);
        ASSERT_NE(t, nullptr);
        // 0x3E0000 covers the five placement bits from 0x20000 to 0x200000. They are cleared first
        // so that just the bit of this case is set.
        t->style = (t->style & ~0x3E0000u) | c.style;
        // A position none of the placements produces by itself; the case without a placement bit
        // expects to find it unchanged.
        t->MoveTo(50, 60);
        t->Resize(c.w, c.h);
        owner->PlaceTooltip(t, c.mouseX, c.mouseY);
        EXPECT_EQ(t->left, c.x) << c.what;
        EXPECT_EQ(t->top, c.y) << c.what;
        const WndRect& area = h_->Wnd().navArea;
        EXPECT_GE(t->left, area.left) << c.what;
        EXPECT_LE(t->right, area.right) << c.what;
        EXPECT_GE(t->top, area.top) << c.what;
        EXPECT_LE(t->bottom, area.bottom) << c.what;
    }
    // The loop leaves the owner with a grid's class code, so its real one is put back before the
    // window is used or destroyed again.
    Owner()->classCode = 1;
}

TEST_F(TooltipOwnerTest, FourTooltipsInARowOrInTwoColumns) {
    Owner()->OpenTooltip();
    const char* texts[4] = {"text", "second", "effect", "second effect"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Tip(i), nullptr);
        Tip(i)->style |= 0x80000;  // below the owner
        Tip(i)->AddTooltipLine(texts[i]);
    }
    // Only the first tooltip is shown by hand; ArrangeTooltips has to show the other three, which
    // the loop below checks.
    Tip(0)->Show(true);
    Owner()->ArrangeTooltips(120, 90);
    // Left to right: second effect, second text, text, effect; tops aligned; all shown.
    EXPECT_EQ(Tip(3)->right + 1, Tip(1)->left);
    EXPECT_EQ(Tip(1)->right + 1, Tip(0)->left);
    EXPECT_EQ(Tip(0)->right + 1, Tip(2)->left);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Tip(i)->top, Tip(0)->top) << i;
        EXPECT_TRUE(Tip(i)->visible) << i;
    }
    const WndRect& area = h_->Wnd().navArea;
    EXPECT_GE(Tip(3)->left, area.left);
    EXPECT_LE(Tip(2)->right, area.right);
    EXPECT_EQ(Tip(0)->top, Owner()->bottom + 1);
    // Wider than the area: two columns, the second text and second effect right-aligned on the left.
    const std::string wide(30, 'w');
    // The long lines make each window so wide that the four no longer fit beside each other in the
    // area, which forces the two columns.
    for (int i = 0; i < 4; ++i) Tip(i)->AddTooltipLine((wide + texts[i]).c_str());
    Owner()->ArrangeTooltips(120, 90);
    CWndTooltip *text = Tip(0), *second = Tip(1), *effect = Tip(2), *secondEffect = Tip(3);
    EXPECT_EQ(second->right, secondEffect->right);
    EXPECT_EQ(text->left, effect->left);
    EXPECT_EQ(text->left, std::max(second->right, secondEffect->right) + 1);
    EXPECT_EQ(second->top, text->top);
    // The lower row starts under the taller of the two upper windows, so neither overlaps what is
    // below it.
    EXPECT_EQ(effect->top, std::max(second->Height(), text->Height()) + text->top);
    EXPECT_EQ(secondEffect->top, effect->top);
    EXPECT_EQ(std::min(second->left, secondEffect->left), area.left) << "wider than the area: at its left";
}

TEST_F(TooltipOwnerTest, AListOwnerHearsTheRowAndCellAndTheTooltipSitsBesideTheRow) {
    ASSERT_TRUE(h_->LoadXml("setting\\list.xml",
                            "<root><window id='103' class='9' style='0x1000001' range='20,120,80,100' cols='1' rows='5'"
                            " tooltip='500' tooldelay='0'/></root>"));
    // A handler of its own, so its count and its row are not mixed with those of the fixture's
    // owner.
    TooltipFiller listFiller;
    listFiller.lines = {"row tip"};
    auto* list = dynamic_cast<CWndList*>(h_->Wnd().CreateWnd(103, 0, 0, &listFiller, 0));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(list->AddItem(kListItemText, ("r" + std::to_string(i)).c_str(), 0));
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(2, &l, &t, &r, &b));
    const int x = l + 5, y = t + 3;
    // Checks first that the point really maps back to item 2; otherwise a wrong row in the event
    // could be the fault of the test's own coordinates.
    ASSERT_EQ(list->ItemFromPoint(x, y), 2);
    h_->Mouse(x, y);
    // The delay is 0, so a few ticks are enough for the windows to open and the handler to be
    // called.
    h_->Tick(3);
    ASSERT_GE(listFiller.calls, 1);
    EXPECT_EQ(listFiller.row, 2u);
    EXPECT_EQ(listFiller.column, static_cast<uint32_t>(list->ColumnFromPoint(x, y)));
    auto* tip = dynamic_cast<CWndTooltip*>(h_->Wnd().GetWnd(list->tooltipHandles[0]));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->visible);
    tip->style |= kTooltipRight;
    list->PlaceTooltip(tip, x, y);
    // For a list the row takes the place of the whole owner: the tooltip starts right after the
    // row's edge and is centred on the row's height, b - t + 1, because the bottom pixel is
    // included.
    EXPECT_EQ(tip->left, r + 1);
    EXPECT_EQ(tip->top, t + ((b - t + 1) - tip->Height()) / 2);
}

TEST_F(TooltipOwnerTest, TheWrapScopeSetsAndRestoresTheColumns) {
    Owner()->OpenTooltip();
    CWndTooltip* t = Tip(0);
    {
        // Given the owner, the scope reaches the tooltips the owner has open, so OpenTooltip has
        // to come before it.
        TooltipWrapScope scope(Owner(), 10);
        EXPECT_EQ(t->wordsPerLine, 10);
        EXPECT_EQ(t->wrapFlag, 1);
        t->AddTooltipLine("abc abcdefgh");
    }
    EXPECT_EQ(t->wordsPerLine, 0);
    EXPECT_EQ(t->wrapFlag, 0);
    // The line stays broken in two after the limit is restored, because wrapping happens when a
    // line is added and not when it is laid out or drawn.
    EXPECT_EQ(TooltipTexts(*t), (std::vector<std::string>{"abc ", "abcdefgh"}));
    { TooltipWrapScope none(Owner(), 0); }
    {
        TooltipWrapScope direct(t, 4);
        EXPECT_EQ(t->wordsPerLine, 4);
        // The scope still has to restore its values when it ends, so it must notice that the
        // window is gone and not write to it.
        h_->Wnd().DestroyWnd(t->handle);  // gone before the scope ends
    }
}

// A picture beside the text: the block as tall as the picture, the line centred beside it.
class TooltipPictureTest : public ::testing::Test {
protected:
    // The fonts are required, while missing picture tools only skip the test. The picture file is
    // made before the icon that names it is loaded, and the owner's tooltips are opened last, when
    // both are there.
    void SetUp() override {
        ASSERT_TRUE(font_.Loaded()) << "fonts-dejavu and fonts-wqy-microhei are needed";
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        // The box and the icon belong together: dir 'it' with normal 'sword' must lead to
        // it\sword.shp, so a rename has to be made in both.
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), {{"it\\sword.shp", 36, 36, 0xC08040}}));
        h_ = std::make_unique<UiHarness>(200, 160);
        ASSERT_TRUE(h_->LoadXml("setting\\tips.xml", TooltipScreenXml() + ""));
        ASSERT_TRUE(h_->LoadXml("setting\\icons.xml", "<root><icon id='900' dir='it' normal='sword'/></root>"));
        CWndBase* owner = h_->Wnd().CreateWnd(100, 0, 0, nullptr, 0);
        ASSERT_NE(owner, nullptr);
        owner->OpenTooltip();
        tip_ = dynamic_cast<CWndTooltip*>(h_->Wnd().GetWnd(owner->tooltipHandles[0]));
        ASSERT_NE(tip_, nullptr);
    }
    void TearDown() override {
        // The windows go before the things are freed, so no tooltip is left holding a picture that
        // is gone. After a skipped set-up h_ is empty, and the reset does nothing.
        h_.reset();
        FreeAllThings();
    }

    text_font::PinnedFontScope font_;
    icon_test::IconFolder folder_;
    std::unique_ptr<UiHarness> h_;
    CWndTooltip* tip_ = nullptr;
};

TEST_F(TooltipPictureTest, OneTextLineGetsBlankLinesAndIsCentredBesideThePicture) {
    tip_->AddTooltipLine("Iron sword");
    tip_->SetTooltipIcon(900, 5, 0, 0);
    EXPECT_EQ(tip_->iconFirstLine, 1);
    tip_->AddTooltipLine("Attack 12");
    tip_->AddTooltipSeparator();
    tip_->AddTooltipLine("Sells for 40");
    tip_->Layout();
    // Read after Layout, and used instead of a fixed number because it depends on the height of
    // the font's lines.
    const int pictureLines = tip_->PictureLines();
    ASSERT_GT(pictureLines, 1);
    EXPECT_EQ(tip_->iconTextLines, 1);
    std::vector<std::string> expected = {"Iron sword", "Attack 12"};
    // The single text line is filled up to the height of the picture: at three picture lines, two
    // blank ones would follow it. This keeps the separator below the picture.
    for (int i = 1; i < pictureLines; ++i) expected.push_back(" ");
    expected.push_back("--");
    expected.push_back("Sells for 40");
    EXPECT_EQ(TooltipTexts(*tip_), expected);
    EXPECT_EQ(tip_->GetLineIndent(0), 0);
    EXPECT_EQ(tip_->GetLineIndent(1), kTooltipPictureIndent);
    EXPECT_EQ(tip_->GetLineIndent(pictureLines + 1), 0);
    // Half of the unused height: at three picture lines the text moves down by one line height and
    // stands in the middle.
    EXPECT_EQ(tip_->GetLineOffset(1), (pictureLines - 1) * tip_->lineHeight / 2);
    EXPECT_EQ(tip_->GetLineOffset(0), 0);
    // SetText drops the picture; an icon without a definition shows none.
    tip_->SetText("plain");
    EXPECT_FALSE(tip_->HasPicture());
    tip_->SetTooltipIcon(901, 0, 0, 0);
    EXPECT_FALSE(tip_->HasPicture());
}

TEST_F(TooltipPictureTest, WithoutAFollowingSeparatorTheWindowIsTallEnough) {
    tip_->SetTooltipIcon(900, 0, 0, 0);
    tip_->AddTooltipLine("Ring");
    tip_->Layout();
    // No separator closes the block, so no blank lines are added; the height alone has to make
    // room for the picture.
    EXPECT_EQ(tip_->LineCount(), 1);
    EXPECT_EQ(tip_->workHeight, tip_->PictureLines() * tip_->lineHeight - 1);
    // The indent for the picture counts towards the width, or the text would run out of the window
    // on the right.
    EXPECT_EQ(tip_->workWidth, kTooltipPictureIndent + GetRichTextWidth("Ring", false));
}

TEST_F(TooltipPictureTest, GoldenFrameWithPictureSeparatorsAndTabColumns) {
    tip_->AddTooltipLine("Iron sword");
    tip_->AddTooltipSeparator();
    // The separators on both sides bound the picture's block, so the lines with tabs further down
    // start at the left edge without an indent.
    tip_->SetTooltipIcon(900, 0, 0, 0);
    tip_->AddTooltipLine("One-handed");
    tip_->AddTooltipSeparator();
    tip_->AddTooltipLine("Attack\t12");
    tip_->AddTooltipLine("Speed bonus\t3");
    tip_->Layout();
    // Moved after Layout has fixed the size and shown by hand, since no mouse hovers here and a
    // newly opened tooltip is hidden. The fixed place keeps the picture comparable from run to
    // run.
    tip_->MoveTo(10, 10);
    tip_->Show(true);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("tooltip_picture_separators_tabs"));
}

}  // namespace
