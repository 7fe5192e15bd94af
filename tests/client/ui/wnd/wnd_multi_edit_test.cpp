// The multi-line edit: lines of ten columns, Up and Down to a shorter line in the Big5 and UTF-8
// editions, Enter inserting newlines only below max lines, typing stopped by max lines, the
// caret from a point (also with a line height below 1) and the bounds of max lines and words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/ui/wnd/wnd_edit_fixture.h"

namespace {

using namespace edit_test;

// Drives multi-line edits through typed text, keys and mouse presses, and checks the line table
// that the control rebuilds from its flat text. Caret and selection are byte offsets into that
// text, while the caret's line and column are derived from them, so tests compare both forms. The
// helpers are public because the Up and Down scenario is a free function run once for each
// character set.
class WndMultiEditTest : public EditFixture {
public:
    CWndMultiEdit* MakeMulti(int id) { return dynamic_cast<CWndMultiEdit*>(MakeEdit(id)); }
    // Flattens the line table into pairs of start and length: "abcdefghijk" at ten columns gives
    // 0, 10, 10, 1. It stops at the line count because the arrays are sized by the max lines, not
    // by the lines in use.
    std::vector<int32_t> Lines(const CWndMultiEdit* e) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < e->lineCount; ++i) {
            out.push_back(e->lineStarts[static_cast<size_t>(i)]);
            out.push_back(e->lineLengths[static_cast<size_t>(i)]);
        }
        return out;
    }
};

TEST_F(WndMultiEditTest, EleventhHalfWidthCharacterGoesToTheNextLine) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->maxLines, 3);
    EXPECT_EQ(e->limit, 30);
    // Twice the limit plus 2: 30 * 2 + 2.
    EXPECT_EQ(e->BufferSize(), 62u);
    EXPECT_EQ(e->lineHeight, 16);
    Focus(e);
    h.Type("abcdefghijk");
    h.Tick();
    EXPECT_EQ(Lines(e), (std::vector<int32_t>{0, 10, 10, 1}));
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(e->caretColumn, 1);
    EXPECT_EQ(EventsOf(e), "OnEditChange:0");
}

TEST_F(WndMultiEditTest, TypingStopsWhenTheLinesWouldPassMaxLines) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);
    Focus(e);
    h.Type(std::string(35, 'x'));
    h.Tick();
    EXPECT_EQ(std::string(e->GetText()), std::string(30, 'x')) << "limit 3 x 10";
    e->SetText("a\nb\nc");
    // Right after the "a". The text already has three lines, but the typed characters add none, so
    // they are accepted.
    e->caret = 1;
    h.Type("zz");
    h.Tick();
    EXPECT_STREQ(e->GetText(), "azz\nb\nc") << "a line with room still takes characters";
}

void RunUpDown(WndMultiEditTest& f, const char* edition, const char* codec) {
    CharSetSelectByName(edition);
    const std::vector<std::string> w = EncodeWords({"\xE4\xB8\xAD"}, codec);  // U+4E2D
    ASSERT_EQ(w.size(), 1u);
    CWndMultiEdit* e = f.MakeMulti(kEditMulti);
    ASSERT_NE(e, nullptr);
    // Line 0: "ab" + two wide characters; line 1: "c"; line 2: "defgh".
    const std::string line0 = "ab" + w[0] + w[0];
    e->SetText((line0 + "\nc\ndefgh").c_str());
    f.Focus(e);
    e->caret = static_cast<int32_t>(line0.size());  // end of line 0
    f.h.Keys(kEditKeyDown);
    f.h.Tick();
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(e->caret, static_cast<int32_t>(line0.size()) + 2) << "the end of the shorter line, before its newline";
    f.h.Keys(kEditKeyDown, kEditKeyRight, kEditKeyRight, kEditKeyRight);
    f.h.Tick();
    EXPECT_EQ(e->caretLine, 2);
    EXPECT_EQ(e->caretColumn, 4) << "column 1 kept from the short line, then three characters";
    f.h.Keys(kEditKeyUp);
    f.h.Tick();
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(e->caret, static_cast<int32_t>(line0.size()) + 2);
    f.h.Keys(kEditKeyUp);
    f.h.Tick();
    EXPECT_EQ(e->caretLine, 0);
    EXPECT_EQ(e->caret, 1) << "the column of the short line goes on";
    // Up on the first line leaves the caret there; End then moves it to the end of that line.
    f.h.Keys(kEditKeyUp, kEditKeyEnd);
    f.h.Tick();
    EXPECT_EQ(e->caret, static_cast<int32_t>(line0.size()));
    // With this command key held, Home extends a selection: the anchor stays at the old caret and
    // the end moves to 0.
    f.h.In().SetCommandKey(5, true);
    f.h.Keys(kEditKeyHome);
    f.h.Tick();
    f.h.In().SetCommandKey(5, false);
    EXPECT_EQ(e->caret, 0);
    EXPECT_EQ(e->selAnchor, static_cast<int32_t>(line0.size()));
    EXPECT_EQ(e->selEnd, 0);
    EXPECT_EQ(f.EventsOf(e), "") << "the multi-line edit posts no OnEnter";
    // A column that falls inside a double-byte character takes the character's start.
    e->SetText(("defgh\n" + line0).c_str());
    // Column 3 is the second half of the first wide character, which covers columns 2 and 3. The
    // caret lands on its start: 6 bytes for "defgh" and the newline, plus 2 for "ab".
    e->caret = 3;
    f.h.Keys(kEditKeyDown);
    f.h.Tick();
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(e->caret, 6 + 2);
    f.h.Wnd().DestroyWnd(e->handle);
}

TEST_F(WndMultiEditTest, UpAndDownToAShorterLineBig5) { RunUpDown(*this, "big5", "big5"); }
TEST_F(WndMultiEditTest, UpAndDownToAShorterLineUtf8) { RunUpDown(*this, "utf8", "utf-8"); }

TEST_F(WndMultiEditTest, EnterInsertsNewlinesOnlyBelowMaxLines) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);
    Focus(e);
    // Lets the focus change play out first, so that its events are cleared and not counted with
    // those of typing.
    h.Tick();
    h.ClearEvents();
    h.Type("ab");
    h.Keys(kEditKeyEnter);
    h.Tick();
    EXPECT_STREQ(e->GetText(), "ab\n");
    EXPECT_EQ(e->lineCount, 2);
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(EventsOf(e), "OnEditChange:0 OnEditChange:0 OnEditChange:0");
    h.ClearEvents();
    h.Keys(kEditKeyEnter, kEditKeyEnter);  // the second Enter is cleared by the first
    h.Tick();
    EXPECT_STREQ(e->GetText(), "ab\n\n");
    EXPECT_EQ(e->lineCount, 3);
    h.Keys(kEditKeyEnter);
    h.Tick();
    EXPECT_STREQ(e->GetText(), "ab\n\n") << "the caret is on the last of the max lines";
    EXPECT_EQ(h.Wnd().focusHandle, e->handle);

    // This edit treats Enter as a submit: it posts OnEditInput and leaves the text alone.
    CWndMultiEdit* plain = MakeMulti(kEditMultiEnter);
    Focus(plain);
    h.Tick();
    h.ClearEvents();
    h.Keys(kEditKeyEnter);
    h.Tick();
    EXPECT_STREQ(plain->GetText(), "");
    EXPECT_EQ(EventsOf(plain), "OnEditInput:0");
}

TEST_F(WndMultiEditTest, CaretFromAPointAndALineHeightBelowOne) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);  // at (10, 170), lines 16 high, 8 pixels a character
    e->SetText("abcdefghij\nxy\nz");
    h.Mouse(10 + 8 * 3 + 2, 170 + 16 + 5);
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    EXPECT_EQ(e->caretLine, 1);
    EXPECT_EQ(e->caretColumn, 2) << "not past the end of the shorter line";
    h.Mouse(10 + 8 * 5 + 1, 170 + 3);
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    EXPECT_EQ(e->caret, 5);
    e->SetLineHeight(0);
    h.Mouse(10 + 8 + 1, 170 + 40);
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    EXPECT_EQ(e->caretLine, 0);
    EXPECT_EQ(e->caret, 1);
    int x = 0, y = 0;
    e->GetCaretPos(&x, &y);
    EXPECT_EQ(x, 18);
    EXPECT_EQ(y, 170);
}

TEST_F(WndMultiEditTest, FindsItsScrollBarAndGivesItThePage) {
    CWndMultiEdit* e = MakeMulti(kEditMultiScroll);
    ASSERT_NE(e, nullptr);
    auto* bar = dynamic_cast<CWndScroll*>(h.Wnd().GetWnd(e->scrollBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->definitionId, 33);
    EXPECT_EQ(bar->GetPage(), 3);
    // An edit without a scroll bar child holds handle 0.
    EXPECT_EQ(MakeMulti(kEditMulti)->scrollBar, 0u);
}

TEST_F(WndMultiEditTest, MaxLinesAndWordsStayWithinTheirBounds) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);
    // Both bounds are 1024, which keeps their product at 1048576; 2^30 times 2^30 would not fit in
    // 32 bits.
    e->SetMaxLines(1 << 30);
    EXPECT_EQ(e->maxLines, 1024);
    e->SetWordsPerLine(1 << 30);
    EXPECT_EQ(e->wordsPerLine, 1024);
    EXPECT_EQ(e->limit, 1024 * 1024);
    EXPECT_EQ(e->BufferSize(), 1024u * 1024u * 2u + 2u);
    // The lower bounds differ: at least one line remains, but the words may go down to 0, which
    // makes the limit 1 * 0 = 0.
    e->SetMaxLines(-5);
    EXPECT_EQ(e->maxLines, 1);
    EXPECT_EQ(e->lineStarts.size(), 1u);
    e->SetWordsPerLine(-1);
    EXPECT_EQ(e->wordsPerLine, 0);
    EXPECT_EQ(e->limit, 0);
    Focus(e);
    h.Type("abc");
    h.Tick();
    EXPECT_STREQ(e->GetText(), "") << "no columns: the edit takes nothing";
}

}  // namespace

namespace {

class WndMultiEditGolden : public WndMultiEditTest {};

TEST_F(WndMultiEditGolden, ThreeLines) {
    CWndMultiEdit* e = MakeMulti(kEditMulti);
    ASSERT_NE(e, nullptr);
    Focus(e);
    h.Type("first line");
    h.Keys(kEditKeyEnter);
    h.Tick();
    h.Type("two");
    h.Keys(kEditKeyEnter);
    h.Tick();
    h.Type("3rd");
    h.Tick();
    EXPECT_EQ(e->lineCount, 3);
    // Offsets 6 to 14 take "line", the newline and "two", so the selection spans two lines.
    e->selAnchor = 6;
    e->selEnd = 14;
    // Sets the caret visible, so the frame does not depend on its blinking.
    e->caretShown = 1;
    h.Log().Clear();
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("edit_multi_three_lines"));
    const std::string log = h.Log().Text();
    EXPECT_NE(log.find("half 58,170 32x16 c=041F"), std::string::npos) << log;
    EXPECT_NE(log.find("half 10,186 24x16 c=041F"), std::string::npos) << log;
    EXPECT_NE(log.find("half 34,202 2x16 c=F904"), std::string::npos) << log;
}

}  // namespace
