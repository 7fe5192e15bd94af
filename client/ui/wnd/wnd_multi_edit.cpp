// The multi-line edit: lines of a fixed number of display columns laid out from the text, the
// caret by line and column, the keys that move between lines, insertion that keeps the text
// within max lines, and drawing line by line.
#include "client/ui/wnd/wnd_multi_edit.h"

#include <algorithm>

#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "platform/input/dxinput.h"

// Splits one text buffer into lines without copying it: lineStarts and lineLengths hold byte
// ranges that follow one another, with a newline counted in the range it ends. LayoutLines
// rebuilds the ranges from the text, and UpdateCaretLine then derives the caret's line and column
// from its byte offset, so a change to the text or the sizes needs both, in that order. The
// movement keys set the offset and refresh line and column from it, while drawing and point lookup
// read the same ranges. An insertion is laid out as a trial and erased again if the lines cannot
// hold it.
bool CWndMultiEdit::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    visibleLines = std::clamp<int32_t>(def.values[0], 1, kMaxLinesCap);
    wordsPerLine = std::clamp<int32_t>(def.values[1], 0, kMaxWordsCap);
    SetMaxLines(std::max(maxLines, visibleLines));
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    // Whole division, made defined by the clamp to at least 1 above: a work height of 50 with 3
    // visible lines gives 16, and 2 are left over.
    lineHeight = workHeight / visibleLines;
    return true;
}

void CWndMultiEdit::PostCreate() {
    CWndBase::PostCreate();
    scrollBar = 0;
    if (!manager) return;
    // Searched from the back, so among several scroll children the last one is taken.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* bar = dynamic_cast<CWndScroll*>(manager->GetWnd(*it))) {
            scrollBar = bar->handle;
            bar->SetPage(visibleLines);
            break;
        }
}

void CWndMultiEdit::SetMaxLines(int32_t n) {
    maxLines = std::clamp<int32_t>(n, 1, kMaxLinesCap);
    // At most 1,024 x 1,024 columns: the sizes stay far inside 32 bits.
    limit = maxLines * wordsPerLine;
    // Two bytes per column and two more: 4 lines of 20 columns give a limit of 80 and a buffer
    // size of 162.
    SetBufferSize(static_cast<size_t>(limit) * 2 + 2);
    // LayoutLines writes by index up to maxLines, so both arrays must have their new size before
    // it runs.
    lineStarts.assign(static_cast<size_t>(maxLines), 0);
    lineLengths.assign(static_cast<size_t>(maxLines), 0);
    lineCount = 0;
    LayoutLines();
    UpdateCaretLine();
}

void CWndMultiEdit::SetWordsPerLine(int32_t n) {
    wordsPerLine = std::clamp<int32_t>(n, 0, kMaxWordsCap);
    SetMaxLines(maxLines);
}

// With 4 columns, "abcdef\ng" gives the ranges 0+4, 4+3 (its newline included) and 7+1. An empty
// text still gets one line of length 0.
void CWndMultiEdit::LayoutLines() {
    const int32_t length = Length();
    int32_t pos = 0;
    lineCount = 0;
    while (lineCount < maxLines) {
        const int32_t start = pos;
        int columns = 0;
        while (pos < length) {
            // Tested before the width, so a newline after a full line ends that line instead of
            // taking a line of its own.
            if (text_[static_cast<size_t>(pos)] == '\n') {
                ++pos;
                break;
            }
            const int width = CharSetIsWideChar(text_.c_str() + pos) ? 2 : 1;
            // A character wider than a whole line still takes one line of its own, so the
            // layout always moves on.
            if (columns + width > wordsPerLine && pos > start) break;
            columns += width;
            pos += CharBytesAt(pos);
        }
        lineStarts[static_cast<size_t>(lineCount)] = start;
        lineLengths[static_cast<size_t>(lineCount)] = pos - start;
        ++lineCount;
        // The text's end, unless a newline ends it: the caret after that newline has a line.
        if (pos >= length && !(pos > start && text_[static_cast<size_t>(pos - 1)] == '\n')) break;
    }
}

bool CWndMultiEdit::LinesHoldText() const {
    if (lineCount < 1) return Length() == 0;
    const size_t last = static_cast<size_t>(lineCount - 1);
    if (lineStarts[last] + lineLengths[last] < Length()) return false;
    // A trailing newline needs the empty line after it.
    return Length() == 0 || text_.back() != '\n' || lineLengths[last] == 0;
}

void CWndMultiEdit::UpdateCaretLine() {
    caret = std::clamp(caret, 0, Length());
    caretLine = 0;
    for (int32_t i = 0; i < lineCount; ++i)
        if (lineStarts[static_cast<size_t>(i)] <= caret) caretLine = i;
    caretColumn = caret - (lineCount > 0 ? lineStarts[static_cast<size_t>(caretLine)] : 0);
}

int32_t CWndMultiEdit::LineEnd(int32_t line) const {
    if (line < 0 || line >= lineCount) return 0;
    int32_t end = lineStarts[static_cast<size_t>(line)] + lineLengths[static_cast<size_t>(line)];
    // The first test keeps an empty line from looking at the byte before it, the second keeps the
    // read inside a text that is now shorter than its ranges.
    if (end > lineStarts[static_cast<size_t>(line)] && end <= Length() && text_[static_cast<size_t>(end - 1)] == '\n')
        --end;
    return end;
}

// The line must exist, as it indexes the arrays unchecked. Column 3 over two-byte characters stops
// at 2, never inside a character.
int32_t CWndMultiEdit::OffsetInLine(int32_t line, int32_t column) const {
    const int32_t start = lineStarts[static_cast<size_t>(line)];
    const int32_t end = LineEnd(line);
    int32_t i = start;
    while (i < end && i + CharBytesAt(i) <= start + column) i += CharBytesAt(i);
    return i;
}

// The column is derived again after the move, so going from column 10 through a line of 4 single
// bytes continues at column 4.
void CWndMultiEdit::MoveToLine(int32_t line) {
    ExtendOrDropSelection();
    caret = OffsetInLine(line, caretColumn);
    if (selAnchor >= 0) selEnd = caret;
    UpdateCaretLine();
}

void CWndMultiEdit::KeyUp() {
    UpdateCaretLine();
    if (caretLine > 0) MoveToLine(caretLine - 1);
}

void CWndMultiEdit::KeyDown() {
    UpdateCaretLine();
    if (caretLine + 1 < lineCount) MoveToLine(caretLine + 1);
}

void CWndMultiEdit::KeyHome() {
    UpdateCaretLine();
    if (caretColumn <= 0 || lineCount < 1) return;
    ExtendOrDropSelection();
    caret = lineStarts[static_cast<size_t>(caretLine)];
    if (selAnchor >= 0) selEnd = caret;
    UpdateCaretLine();
}

void CWndMultiEdit::KeyEnd() {
    UpdateCaretLine();
    if (lineCount < 1) return;
    ExtendOrDropSelection();
    caret = LineEnd(caretLine);
    if (selAnchor >= 0) selEnd = caret;
    UpdateCaretLine();
}

void CWndMultiEdit::KeyEnter() {
    if (HasSelection()) DeleteSelection();
    UpdateCaretLine();
    Input().ClearEditKey(kEditKeyEnter);
    if (!(style & kEditStyleNewline)) {
        Post(kWndEvEditInput, 0);
        return;
    }
    // A newline needs one more line, so none is inserted once the lines are used up.
    if (lineCount >= maxLines || caretLine == maxLines - 1) return;
    if (!InsertCharacters("\n")) return;
    selAnchor = selEnd = -1;
    LayoutLines();
    UpdateCaretLine();
    Post(kWndEvEditChange, 0);
    Post(kWndEvEditChange, 0);
}

bool CWndMultiEdit::InsertCharacters(const char* text) {
    const bool inserted = CWndEdit::InsertCharacters(text);
    UpdateCaretLine();
    return inserted;
}

// The n bytes at `at` are already in the text when this runs; false means they have been taken out
// again.
bool CWndMultiEdit::KeepInserted(size_t at, size_t n) {
    LayoutLines();
    if (LinesHoldText()) return true;
    // The lines from the caret's on no longer fit in max lines.
    text_.erase(at, n);
    // The ranges still describe the longer text until this second layout.
    LayoutLines();
    return false;
}

void CWndMultiEdit::InsertTyped(const char* typed) {
    if (HasSelection()) DeleteSelection();
    LayoutLines();
    InsertText(typed);
}

void CWndMultiEdit::SetText(const char* text) {
    textMode = kWndTextString;
    CopyIntoBuffer(text);
    SnapToText();
    LayoutLines();
    // An inactive edit keeps its caret offset, which UpdateCaretLine clamps to the new text.
    if (IsActiveEdit()) caret = Length();
    UpdateCaretLine();
}

void CWndMultiEdit::ClearText() {
    CWndEdit::ClearText();
    std::fill(lineStarts.begin(), lineStarts.end(), 0);
    std::fill(lineLengths.begin(), lineLengths.end(), 0);
    // Matches what LayoutLines gives for an empty text: one empty line for the caret to stand on.
    lineCount = 1;
    caretLine = caretColumn = 0;
}

int32_t CWndMultiEdit::CaretFromPoint(int x, int y) {
    FontScope font(this->font);
    if (lineCount < 1) return 0;
    const int dy = y - top - workY - textOffsetY;
    if (dy < 0) return 0;
    // A script may set the line height below 1: every point is then on the first line.
    const int32_t line = lineHeight < 1 ? 0 : dy / lineHeight;
    if (line >= lineCount) return LineEnd(lineCount - 1);
    int cx = left + workX + textOffsetX;
    int32_t i = lineStarts[static_cast<size_t>(line)];
    const int32_t end = LineEnd(line);
    while (i < end) {
        const int advance = AdvanceAt(i);
        // A point inside a character gives the offset before it: with advances of 8, a point 12
        // from the line's left edge lands after the first character.
        if (cx + advance > x) break;
        cx += advance;
        i += CharBytesAt(i);
    }
    return i;
}

void CWndMultiEdit::GetCaretPos(int* x, int* y) {
    FontScope font(this->font);
    const int32_t start = lineCount > 0 ? lineStarts[static_cast<size_t>(caretLine)] : 0;
    if (x) *x = left + workX + textOffsetX + WidthBetween(start, caret);
    if (y) *y = top + workY + textOffsetY + caretLine * lineHeight;
}

void CWndMultiEdit::Draw() {
    CWndBase::Draw();
    UiPainter& painter = Painter();
    painter.GetFont();
    painter.SetFont(font);
    const int x = left + workX + textOffsetX;
    const int fontHeight = GetHalfFontHeight();
    if (fgColors) {
        const uint32_t colour = WndColor565(fgColors->entry[std::clamp(state, 0, 3)]);
        const bool showSelection = manager && manager->focusHandle == handle && HasSelection();
        // The anchor may lie after the selection's end, so the two are ordered first.
        const int32_t lo = std::min(selAnchor, selEnd), hi = std::max(selAnchor, selEnd);
        for (int32_t i = 0; i < lineCount; ++i) {
            const int32_t start = lineStarts[static_cast<size_t>(i)];
            const int32_t end = LineEnd(i);
            const int y = top + workY + textOffsetY + i * lineHeight;
            if (showSelection) {
                // The part of the selection on this line: 2 to 9 over a line from 4 to 7 gives 4
                // to 7. LineEnd leaves out the newline, so a selected newline has no bar.
                const int32_t a = std::max(lo, start), b = std::min(hi, end);
                if (b > a)
                    painter.FillRectHalf(x + WidthBetween(start, a), y, WidthBetween(a, b), fontHeight,
                                         kSelectionColour, plane);
            }
            // Drawn after the selection bar so the text stays on top. The mask drops the bits that
            // the shift carries into the next 565 channel, halving each one: 0xFFFF becomes
            // 0x7BEF.
            if (end > start)
                painter.DrawText(text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)).c_str(), x, y,
                                 plane, static_cast<int>(colour), static_cast<int>((colour >> 1) & 0x7BEF));
        }
    }
    // Outside the colour block, so the caret shows even without foreground colours.
    if (caretShown) {
        int cx = 0, cy = 0;
        GetCaretPos(&cx, &cy);
        painter.FillRectHalf(cx, cy, 2, lineHeight > 0 ? lineHeight : fontHeight, kCaretColour, plane);
    }
    painter.PopFont();
}
