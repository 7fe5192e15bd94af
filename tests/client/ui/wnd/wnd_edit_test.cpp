// The single-line edit: key sequences as a table in the Big5 and UTF-8 editions (texts made by
// Python's codecs), cutting at whole characters, the numeric clamp, the limit in display columns,
// a long line scrolling, the mouse, the always-edit window and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/ui/wnd/wnd_edit_fixture.h"

namespace {

using namespace edit_test;

// Texts of the key table: '#' and '%' stand for two double-width characters of the edition.
struct EditKeyCase {
    // The name joins the edition in the trace message, so a failure reads like "big5: right at the
    // end" and points at one row.
    const char* name;
    int id;
    const char* initial;
    int caret;            // in characters of the initial text
    // Anchor and end may stand in either order: the copy row with 3 and 1 still yields the two
    // characters between them.
    int anchor, end;      // initial selection in characters, -1 for none
    bool shift;           // command key slot 5 held
    // A row fills either the typed text or the key list, so the order in which the two are queued
    // does not matter to the present rows.
    const char* typed;    // typed text, with the same stand-ins
    std::vector<int> keys;
    const char* clipboardIn;
    // Expected.
    const char* text;
    int caretOut, anchorOut, endOut;  // in characters of the expected text
    // Events are joined by spaces in the order they were logged. OnEnter carries the key code,
    // except that Enter itself reports 0.
    const char* events;
    // A null skips the clipboard check. A row that must prove the clipboard was left alone repeats
    // the old contents here, as the copy without a selection does with "old".
    const char* clipboardOut;  // null: unchanged
    bool focusKept;
};

// Positions are counted in characters so that one row serves both editions. In the first row the
// caret after "a#%" is byte 5 in Big5 and byte 7 in UTF-8; two Left keys must bring it to byte 1
// in both, by way of 3 or 4. Replacing a selection posts two OnEditChange events, one for the
// removal and one for the insertion, while several characters typed within one tick share a single
// event.
const EditKeyCase kEditKeyCases[] = {
    {"left over double-byte", kEditPlain, "a#%b", 3, -1, -1, false, "", {1, 1}, "", "a#%b", 1, -1, -1,
     "OnEnter:1 OnEnter:1", nullptr, true},
    {"right over double-byte", kEditPlain, "a#%b", 1, -1, -1, false, "", {2, 2}, "", "a#%b", 3, -1, -1,
     "OnEnter:2 OnEnter:2", nullptr, true},
    {"right at the end", kEditPlain, "a#", 2, -1, -1, false, "", {2}, "", "a#", 2, -1, -1, "OnEnter:2", nullptr, true},
    {"home extends with slot 5", kEditPlain, "a#%b", 3, -1, -1, true, "", {5}, "", "a#%b", 0, 3, 0, "OnEnter:5",
     nullptr, true},
    {"end extends with slot 5", kEditPlain, "a#%b", 1, -1, -1, true, "", {6}, "", "a#%b", 4, 1, 4, "OnEnter:6", nullptr,
     true},
    {"left without shift drops the selection", kEditPlain, "a#%b", 3, 1, 3, false, "", {1}, "", "a#%b", 2, -1, -1,
     "OnEnter:1", nullptr, true},
    {"shift-left twice then backspace deletes the selection", kEditPlain, "a#%b", 3, -1, -1, true, "", {1, 1, 7}, "",
     "ab", 1, -1, -1, "OnEnter:1 OnEnter:1 OnEditChange:0 OnEnter:7", nullptr, true},
    {"delete removes the double-byte character", kEditPlain, "a#%b", 1, -1, -1, false, "", {8}, "", "a%b", 1, -1, -1,
     "OnEditChange:0 OnEnter:8", nullptr, true},
    {"delete at the end changes nothing", kEditPlain, "ab", 2, -1, -1, false, "", {8}, "", "ab", 2, -1, -1, "OnEnter:8",
     nullptr, true},
    {"backspace at 0 changes nothing", kEditPlain, "ab", 0, -1, -1, false, "", {7}, "", "ab", 0, -1, -1, "OnEnter:7",
     nullptr, true},
    {"backspace with an empty selection drops it", kEditPlain, "ab", 2, 2, 2, false, "", {7}, "", "a", 1, -1, -1,
     "OnEditChange:0 OnEnter:7", nullptr, true},
    {"backspace removes the double-byte character", kEditPlain, "a#b", 2, -1, -1, false, "", {7}, "", "ab", 1, -1, -1,
     "OnEditChange:0 OnEnter:7", nullptr, true},
    {"typed text replaces the selection", kEditPlain, "a#%b", 1, 1, 3, false, "x%", {}, "", "ax%b", 3, -1, -1,
     "OnEditChange:0 OnEditChange:0", nullptr, true},
    {"enter posts input then OnEnter 0", kEditPlain, "ab", 2, -1, -1, false, "", {9}, "", "ab", 2, -1, -1,
     "OnEditInput:0 OnEnter:0", nullptr, false},
    {"a cleared Enter later ends the queue", kEditPlain, "ab", 2, -1, -1, false, "", {9, 1, 9, 2}, "", "ab", 1, -1, -1,
     "OnEditInput:0 OnEnter:0 OnEnter:1", nullptr, false},
    {"escape drops the focus and the selection", kEditPlain, "ab", 2, 0, 2, false, "", {11}, "", "ab", 2, -1, -1,
     "OnEnter:11", nullptr, false},
    {"paste refused without the paste style", kEditPlain, "ab", 1, -1, -1, false, "", {12}, "x#", "ab", 1, -1, -1,
     "OnEnter:12", nullptr, true},
    {"paste inserts the clipboard", kEditPaste, "ab", 1, -1, -1, false, "", {12}, "x#", "ax#b", 3, -1, -1,
     "OnEditChange:0 OnEnter:12", nullptr, true},
    {"paste replaces the selection", kEditPaste, "a#%b", 1, 1, 3, false, "", {12}, "x", "axb", 2, -1, -1,
     "OnEditChange:0 OnEditChange:0 OnEnter:12", nullptr, true},
    {"copy puts the selected bytes on the clipboard", kEditPlain, "a#%b", 1, 3, 1, false, "", {13}, "old", "a#%b", 1, 3,
     1, "OnEnter:13", "#%", true},
    {"copy without a selection leaves the clipboard", kEditPlain, "a#%b", 1, -1, -1, false, "", {13}, "old", "a#%b", 1,
     -1, -1, "OnEnter:13", "old", true},
    {"copy in a password edit gives three stars", kEditPassword, "secret", 2, -1, -1, false, "", {13}, "old",
     "secret", 2, -1, -1, "OnEnter:13", "***", true},
    {"up and down are not single-line keys", kEditPlain, "a#", 1, -1, -1, false, "", {3, 4, 10}, "", "a#", 1, -1, -1,
     "OnEnter:3 OnEnter:4 OnEnter:10", nullptr, true},
    {"limit 4 takes two double-width characters", kEditLimit4, "", 0, -1, -1, false, "#%#", {}, "", "#%", 2, -1, -1,
     "OnEditChange:0", nullptr, true},
    {"limit 4 takes four half-width characters", kEditLimit4, "", 0, -1, -1, false, "abcde", {}, "", "abcd", 4, -1, -1,
     "OnEditChange:0", nullptr, true},
    {"limit 4 takes a wide one after three half-width ones no more", kEditLimit4, "abc", 3, -1, -1, false, "#d", {}, "",
     "abc", 3, -1, -1, "", nullptr, true},
    {"numeric keeps digits and minus", kEditNumeric, "", 0, -1, -1, false, "a1#-2b", {}, "", "1-2", 3, -1, -1,
     "OnEditChange:0", nullptr, true},
};

// Byte offset of a character index in a text of the current set.
int EditByteOffset(const std::string& text, int chars) {
    // The -1 that marks a missing selection passes through unchanged, so it can be assigned to the
    // edit and compared with it directly.
    if (chars < 0) return -1;
    int offset = 0;
    // The step length comes from the character set in effect, so the same index gives other bytes
    // in another edition: index 2 of "a#" is byte 3 in Big5 and 4 in UTF-8. An index past the end
    // stops at the end of the text.
    for (int i = 0; i < chars && offset < static_cast<int>(text.size()); ++i) offset += CharSetStepLen(text.c_str() + offset);
    return offset;
}

// The edition is the name the character set is selected by, the codec the name Python knows the
// same encoding by; they differ for UTF-8, hence two parameters.
void RunEditKeyTable(EditFixture& f, ui_harness::UiHarness& h, const char* edition, const char* codec) {
    // The set must be selected before anything else, because both the edit and EditByteOffset
    // measure characters by it.
    CharSetSelectByName(edition);
    const std::vector<std::string> words = EncodeWords({"\xE4\xB8\xAD", "\xE6\x96\x87"}, codec);  // U+4E2D U+6587
    ASSERT_EQ(words.size(), 2u);
    // Every text of a row goes through this, expected ones included, so input and expectation
    // always use the same bytes.
    const auto expand = [&](const char* t) {
        std::string out;
        for (const char* p = t; *p; ++p) out += *p == '#' ? words[0] : *p == '%' ? words[1] : std::string(1, *p);
        return out;
    };
    for (const EditKeyCase& c : kEditKeyCases) {
        SCOPED_TRACE(std::string(edition) + ": " + c.name);
        CWndBase* w = h.Wnd().CreateWnd(c.id, 0, 0, nullptr, 0);
        auto* e = dynamic_cast<CWndEdit*>(w);
        ASSERT_NE(e, nullptr);
        const std::string initial = expand(c.initial);
        e->SetText(initial.c_str());
        // Caret and selection are set after SetText, since SetText may itself move the caret. They
        // are written straight into the fields as byte offsets.
        e->caret = EditByteOffset(initial, c.caret);
        e->selAnchor = EditByteOffset(initial, c.anchor);
        e->selEnd = EditByteOffset(initial, c.end);
        h.Wnd().focusHandle = e->handle;
        h.Tick();  // the focus event goes first
        // Clearing after that tick leaves only the events that the row's own input causes.
        h.ClearEvents();
        h.In().SetClipboardText(expand(c.clipboardIn).c_str());
        h.In().SetCommandKey(5, c.shift);
        h.Type(expand(c.typed));
        for (int k : c.keys) h.In().Key(k);
        // One tick reads the whole input of the row. The row with keys 9, 1, 9, 2 relies on this:
        // the second Enter ends the reading, so the last key neither moves the caret nor posts an
        // event.
        h.Tick();
        // The slot is let go at once, so that neither the clean-up tick below nor the next row's
        // focus tick runs with it held.
        h.In().SetCommandKey(5, false);
        const std::string text = expand(c.text);
        EXPECT_EQ(std::string(e->GetText()), text);
        // Offsets are compared in bytes of the expected text, so a caret left in the middle of a
        // character fails even when the text is right.
        EXPECT_EQ(e->caret, EditByteOffset(text, c.caretOut));
        EXPECT_EQ(e->selAnchor, EditByteOffset(text, c.anchorOut));
        EXPECT_EQ(e->selEnd, EditByteOffset(text, c.endOut));
        EXPECT_EQ(f.EventsOf(e), c.events);
        if (c.clipboardOut) {
            EXPECT_EQ(std::string(h.In().GetClipboardText()), expand(c.clipboardOut));
        }
        // This checks both directions: a row with false fails if the focus stays, one with true
        // fails if it goes.
        EXPECT_EQ(h.Wnd().focusHandle == e->handle, c.focusKept);
        // Each row gets a fresh edit. Dropping the focus and ticking once more lets anything still
        // queued for this one run before the next is created.
        h.Wnd().DestroyWnd(e->handle);
        h.Wnd().focusHandle = 0;
        h.Tick();
    }
}

}  // namespace

namespace {

class WndEditKeyTable : public EditFixture {};

TEST_F(WndEditKeyTable, Big5Edition) { RunEditKeyTable(*this, h, "big5", "big5"); }
// Here the double-width characters take three bytes instead of two, yet the rows with limit 4
// expect the same texts, which shows that the limit counts columns and not bytes.
TEST_F(WndEditKeyTable, Utf8Edition) { RunEditKeyTable(*this, h, "utf8", "utf-8"); }

}  // namespace

namespace {

class WndEditTest : public EditFixture {};

TEST_F(WndEditTest, NumericEditClampsToItsBoundsAndPostsOneChange) {
    CWndEdit* e = MakeEdit(kEditNumeric);
    ASSERT_NE(e, nullptr);
    // Typing 250 passes through 2 and 25, both within the bound; only the last digit exceeds 100
    // and brings the clamp.
    e->maxNumber = 100;
    Focus(e);
    h.Tick();
    // The focus event is removed here, so the comparison below sees only what typing posts.
    h.ClearEvents();
    h.Type("250");
    h.Tick();
    EXPECT_STREQ(e->GetText(), "100");
    EXPECT_EQ(e->caret, 3);
    // Three digits and the clamp to 100 together post a single change.
    EXPECT_EQ(EventsOf(e), "OnEditChange:0");
    e->ClearText();
    // The lower bound allows a minus sign but nothing below -1, so -5 is raised to it.
    e->minNumber = -1;
    h.Type("-5");
    h.Tick();
    EXPECT_STREQ(e->GetText(), "-1");
    // 64-bit bounds are written in full.
    e->ClearText();
    // Five thousand million is above the largest unsigned 32-bit value, 4294967295, so a bound or
    // a number cut to 32 bits would give another text.
    e->maxNumber = 5000000000LL;
    h.Type("99999999999");
    h.Tick();
    EXPECT_STREQ(e->GetText(), "5000000000");
}

TEST_F(WndEditTest, EnterKeepsTheFocusOfTheAlwaysEditWindow) {
    CWndEdit* e = MakeEdit(kEditPlain);
    ASSERT_NE(e, nullptr);
    // This handle makes the difference from the table's Enter row, where the same kind of edit
    // loses the focus after the same two events.
    h.Wnd().alwaysEditHandle = e->handle;
    Focus(e);
    h.Tick();
    h.ClearEvents();
    h.Keys(kEditKeyEnter);
    h.Tick();
    EXPECT_EQ(EventsOf(e), "OnEditInput:0 OnEnter:0");
    EXPECT_EQ(h.Wnd().focusHandle, e->handle);
}

TEST_F(WndEditTest, AlwaysEditTakesTypedTextBesideAButtonNotBesideAnotherEdit) {
    CWndEdit* always = MakeEdit(kEditPlain);
    CWndEdit* other = MakeEdit(kEditOther);
    CWndBase* button = h.Wnd().CreateWnd(kEditButton, 0, 0, nullptr, 0);
    ASSERT_TRUE(always && other && button);
    h.Wnd().alwaysEditHandle = always->handle;
    // With a button in focus the keyboard has no other edit to go to, so the always-edit window
    // counts as active without being the focus window.
    Focus(button);
    EXPECT_TRUE(always->IsActiveEdit());
    h.Type("ab");
    h.Tick();
    EXPECT_STREQ(always->GetText(), "ab");
    EXPECT_EQ(h.Wnd().focusHandle, always->handle) << "an insertion makes the edit the focus window";
    // A focused edit takes precedence: "cd" must reach it alone and leave the always-edit window's
    // "ab" untouched.
    Focus(other);
    EXPECT_FALSE(always->IsActiveEdit());
    h.Type("cd");
    h.Tick();
    EXPECT_STREQ(always->GetText(), "ab");
    EXPECT_STREQ(other->GetText(), "cd");
    // With no focus at all the always-edit window reads the keyboard again.
    Focus(nullptr);
    // The letter is appended to the earlier "ab", so the caret has kept its place while the other
    // edit was in use.
    h.Type("e");
    h.Tick();
    EXPECT_STREQ(always->GetText(), "abe");
}

TEST_F(WndEditTest, LongLineScrollsRightAndBack) {
    CWndEdit* e = MakeEdit(kEditNarrow);  // 40 pixels: five half-width characters
    ASSERT_NE(e, nullptr);
    Focus(e);
    h.Type("abcdefghij");
    h.Tick();
    EXPECT_EQ(e->caret, 10);
    // From character 6 the four letters "ghij" take 32 pixels and the caret's advance another 8,
    // exactly the width of 40. Starting at 5 would need 48.
    EXPECT_EQ(e->firstVisible, 6) << "the caret's room at the end of the text counts one half-width advance";
    h.Keys(kEditKeyHome);
    h.Tick();
    EXPECT_EQ(e->firstVisible, 0);
    h.Keys(kEditKeyEnd);
    h.Tick();
    EXPECT_EQ(e->firstVisible, 6);
    // The first visible offset is recorded after every single step, because the end position alone
    // would not show when the view moves.
    std::vector<int> firstVisible;
    for (int i = 0; i < 10; ++i) {
        h.Keys(kEditKeyLeft);
        h.Tick();
        firstVisible.push_back(e->firstVisible);
        int x = 0;
        e->GetCaretPos(&x, nullptr);
        // The caret must stay inside the work area after each step; standing exactly on its right
        // edge is still allowed.
        EXPECT_GE(x, e->left + e->workX);
        EXPECT_LE(x, e->left + e->workX + e->workWidth);
    }
    // The carets are 9 down to 0. For 9 to 6 the view stands still, since the caret is not left of
    // character 6. Caret 5 moves it to 5, caret 4 takes it straight back to the start, and there
    // it stays.
    EXPECT_EQ(firstVisible, (std::vector<int>{6, 6, 6, 6, 5, 0, 0, 0, 0, 0}));
}

TEST_F(WndEditTest, PressAndDragSelectsAndSlotFiveExtendsFromTheCaret) {
    CWndEdit* e = MakeEdit(kEditPlain);  // text from x = 10, 8 pixels a character
    ASSERT_NE(e, nullptr);
    e->SetText("abcdefgh");
    // This is 11 pixels into the text: past the first character's 8 and 3 into the second, so the
    // caret goes to offset 1.
    h.Mouse(10 + 8 + 3, 15);
    h.Press();
    h.Tick();
    EXPECT_EQ(h.Wnd().focusHandle, e->handle);
    EXPECT_EQ(e->caret, 1);
    EXPECT_EQ(e->selAnchor, 1);
    EXPECT_EQ(e->dragging, 1);
    // The button is still down. The point lies 33 pixels into the text, which is offset 4; the
    // anchor must stay where the press put it.
    h.Mouse(10 + 32 + 1, 15);
    h.Tick();
    EXPECT_EQ(e->caret, 4);
    EXPECT_EQ(e->selAnchor, 1);
    EXPECT_EQ(e->selEnd, 4);
    h.Release();
    h.Tick();
    EXPECT_EQ(e->dragging, 0);
    EXPECT_TRUE(e->HasSelection());
    // A click without a drag leaves an empty selection, dropped on the release.
    h.Mouse(10 + 16 + 2, 15);
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    EXPECT_EQ(e->caret, 2);
    EXPECT_EQ(e->selAnchor, -1);
    // Slot 5 held: the press extends from the caret.
    h.In().SetCommandKey(5, true);
    // The caret is still at 2 from the click before. The press 41 pixels into the text gives
    // offset 5, so the selection runs from 2 to 5.
    h.Mouse(10 + 40 + 1, 15);
    h.Press();
    h.Tick();
    h.In().SetCommandKey(5, false);
    EXPECT_EQ(e->selAnchor, 2);
    EXPECT_EQ(e->caret, 5);
    EXPECT_EQ(e->selEnd, 5);
}

TEST_F(WndEditTest, SetTextCutsByWholeCharactersAndKeepsTheCaretOnABoundary) {
    const std::vector<std::string> words = EncodeWords({"\xE4\xB8\xAD"}, "big5");
    ASSERT_EQ(words.size(), 1u);
    CWndEdit* e = MakeEdit(kEditLimit4);  // buffer 10 bytes
    ASSERT_NE(e, nullptr);
    // Both sizes checked in this test are twice the limit plus 2: 4 gives 10 here, 20 gives 42
    // below.
    EXPECT_EQ(e->BufferSize(), 10u);
    EXPECT_EQ(e->limit, 4);
    // Eight letters and two bytes make 10, which leaves no room for the terminating zero. The
    // character must go as a whole; keeping its first byte would leave half of it at the end.
    std::string long9 = "abcdefgh" + words[0];  // the double-byte character would end at byte 10
    e->SetText(long9.c_str());
    EXPECT_EQ(std::string(e->GetText()), "abcdefgh");
    // Byte 1 falls between the two bytes of the first character of the text set next.
    e->caret = 1;
    e->SetText((words[0] + words[0]).c_str());
    EXPECT_EQ(e->caret, 0) << "a caret inside a double-byte character moves to its start";
    // The literal is split because a hex escape runs on over every hex digit: without the break
    // the "b" would become part of it.
    e->SetText("a\x81\x30" "b");  // a pair Big5 rejects is left out
    EXPECT_STREQ(e->GetText(), "ab");
    e->ClearText();
    EXPECT_STREQ(e->GetText(), "");
    EXPECT_EQ(e->caret, 0);
    // Limit 20: a buffer of 42 bytes.
    CWndEdit* wide = MakeEdit(kEditPlain);
    EXPECT_EQ(wide->BufferSize(), 42u);
    EXPECT_EQ(wide->limit, 20);
}

TEST_F(WndEditTest, DrawsSelectionTextAndCaretInOrder) {
    CWndEdit* e = MakeEdit(kEditSelColour);
    ASSERT_NE(e, nullptr);
    e->SetText("abcd");
    Focus(e);
    // Selection, caret and its visibility are set by hand, so the drawing does not depend on key
    // handling or on blinking.
    e->selAnchor = 1;
    e->selEnd = 3;
    e->caret = 3;
    e->caretShown = 1;
    h.Log().Clear();
    e->Draw();
    const std::string log = h.Log().Text();
    // The text starts at x = 10 with 8 pixels a character, so bytes 1 to 3 cover 16 pixels from
    // 18.
    EXPECT_NE(log.find("half 18,150 16x16 c=C945 layer 4000"), std::string::npos) << log;
    EXPECT_NE(log.find("\"abcd\""), std::string::npos) << log;
    // The caret bar stands before byte 3, at 10 + 24 = 34, directly after the selection.
    EXPECT_NE(log.find("half 34,150 2x16 c=F904 layer 4000"), std::string::npos) << log;
    // A password edit shows one star a byte.
    CWndEdit* p = MakeEdit(kEditPassword);
    // Three bytes give three stars here, whereas the copy row of the key table expects three for
    // the six letters of "secret".
    p->SetText("pw1");
    h.Log().Clear();
    p->Draw();
    EXPECT_NE(h.Log().Text().find("\"***\""), std::string::npos) << h.Log().Text();
}

}  // namespace

namespace {

class WndEditGolden : public EditFixture {};

TEST_F(WndEditGolden, SelectionAndCaret) {
    CWndEdit* e = MakeEdit(kEditSelColour);
    ASSERT_NE(e, nullptr);
    Focus(e);
    h.Type("hello edit");
    h.Tick();
    // These are set after the tick that inserts the text, since the insertion moves the caret.
    e->selAnchor = 1;
    e->selEnd = 5;
    e->caret = 5;
    e->caretShown = 1;
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("edit_selection_caret"));
    const uint16_t background = 0x114B;  // colour set 2
    // Ten characters end at x = 90; this point is 4 pixels beyond, where only the background can
    // show.
    EXPECT_EQ(h.At(10 + 80 + 4, 150 + 1), background) << "behind the text, outside selection and caret";
    EXPECT_NE(h.At(10 + 40, 150 + 1), background) << "the caret bar before the sixth character";
    EXPECT_NE(h.At(10 + 8 + 1, 150 + 1), background) << "the selection from the second character";
}

TEST_F(WndEditGolden, PasswordShowsStars) {
    CWndEdit* e = MakeEdit(kEditPassword);
    ASSERT_NE(e, nullptr);
    e->SetText("secret");
    // With the caret hidden the picture depends on the stars alone.
    e->caretShown = 0;
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("edit_password"));
}

}  // namespace
