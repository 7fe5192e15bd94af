// The single-line edit: buffer and limit, the keys of a tick in their order, insertion by whole
// characters, the selection, the first visible position of a long line, mouse and drawing.
#include "client/ui/wnd/wnd_edit.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "platform/input/dxinput.h"

namespace {

constexpr uint32_t kMouseLeftHeld = 1;
// The same button code as the held one with the high bit set; HitTest treats both as the button
// being down.
constexpr uint32_t kMouseLeftPressed = 0x80000001u;
// Blink phase length in ticks: the counter restarts above this.
constexpr int32_t kEditBlinkTicks = 10;
// Characters looked ahead past the caret when a long line scrolls, in bytes.
constexpr int32_t kEditLookAheadBytes = 8;

// One row of the key table: the code and the step the edit takes for it.
struct EditKeyRow {
    int32_t code;
    void (CWndEdit::*step)();
};
// The steps are called through member pointers, which dispatch virtually, so an override in a
// derived edit runs from the same row. Tab has no row and therefore no step.
constexpr EditKeyRow kEditKeyRows[] = {
    {kEditKeyLeft, &CWndEdit::KeyLeft},         {kEditKeyRight, &CWndEdit::KeyRight},
    {kEditKeyUp, &CWndEdit::KeyUp},             {kEditKeyDown, &CWndEdit::KeyDown},
    {kEditKeyHome, &CWndEdit::KeyHome},         {kEditKeyEnd, &CWndEdit::KeyEnd},
    {kEditKeyBackspace, &CWndEdit::KeyBackspace}, {kEditKeyDelete, &CWndEdit::KeyDelete},
    {kEditKeyEnter, &CWndEdit::KeyEnter},       {kEditKeyEscape, &CWndEdit::KeyEscape},
    {kEditKeyPaste, &CWndEdit::KeyPaste},       {kEditKeyCopy, &CWndEdit::KeyCopy},
};

// The 64-bit number at the start of a text ("%I64d" read back); out-of-range values saturate.
int64_t ParseEditNumber(const char* text) { return std::strtoll(text, nullptr, 10); }

}  // namespace

// The push happens in the initializer, before the new slot is selected, so the previous font is
// what gets saved. Scopes may nest; a failed push is remembered and not popped.
CWndEdit::FontScope::FontScope(int slot) : pushed_(PushFont() != 0) { SelectFontSlot(slot); }
CWndEdit::FontScope::~FontScope() {
    if (pushed_) PopFont();
}

// ---- text walking ----

int CWndEdit::CharBytesAt(int32_t offset) const {
    // Zero means no character here, at the end or outside the text. The walking loops rely on this
    // to stop.
    if (offset < 0 || offset >= Length()) return 0;
    const int n = CharSetStepLen(text_.c_str() + offset);
    // A byte that starts no character still steps (the text never holds one, but the walk must
    // always move).
    return n > 0 ? n : 1;
}

// Characters have varying byte lengths, so the walk starts from the front each time rather than
// stepping back. With two-byte characters at 0 and 2, offset 4 gives 2; offset 0 gives 0.
int32_t CWndEdit::PrevBoundary(int32_t offset) const {
    int32_t previous = 0;
    for (int32_t i = 0; i < offset && i < Length();) {
        previous = i;
        i += CharBytesAt(i);
    }
    return previous;
}

// Returns the start of the character that covers the offset: with two-byte characters at 0 and 2,
// offset 3 gives 2. An offset past the end gives the text's length.
int32_t CWndEdit::BoundaryAtOrBefore(int32_t offset) const {
    int32_t i = 0;
    for (;;) {
        const int n = CharBytesAt(i);
        if (n == 0 || i + n > offset) return i;
        i += n;
    }
}

// Rounds up instead: with the same two-byte characters, offset 3 gives 4.
int32_t CWndEdit::BoundaryAtOrAfter(int32_t offset) const {
    int32_t i = 0;
    while (i < offset && i < Length()) i += CharBytesAt(i);
    return std::min(i, Length());
}

// Measures with the currently selected font, so callers open a FontScope or set the font first. A
// password character counts one star per byte, matching DisplayText, so byte offsets and pixel
// positions stay in step.
int CWndEdit::AdvanceAt(int32_t offset) const {
    const int n = CharBytesAt(offset);
    if (n == 0) return 0;
    if (style & kEditStylePassword) return n * StepChar("*").advance;
    const CharStep st = StepChar(text_.c_str() + offset);
    // A character the font cannot step still takes half a font width, so the widths do not
    // collapse to zero.
    return st.length > 0 ? st.advance : GetHalfFontWidth();
}

// The start must lie on a character boundary, since the walk steps whole characters from there.
int CWndEdit::WidthBetween(int32_t from, int32_t to) const {
    int width = 0;
    for (int32_t i = from; i < to && i < Length();) {
        width += AdvanceAt(i);
        i += CharBytesAt(i);
    }
    return width;
}

std::string CWndEdit::DisplayText() const {
    if (style & kEditStylePassword) return std::string(text_.size(), '*');
    return text_;
}

// Columns are neither bytes nor characters: one narrow and one wide character make 3. The limit is
// counted in this unit.
int CWndEdit::TextColumns() const {
    int columns = 0;
    for (int32_t i = 0; i < Length(); i += CharBytesAt(i)) columns += CharSetIsWideChar(text_.c_str() + i) ? 2 : 1;
    return columns;
}

int CWndEdit::TextStartX() const {
    if (style & kEditStyleCentreX) {
        FontScope font(this->font);
        // Centring replaces textOffsetX: a 40 pixel text in a work width of 100 starts 30 pixels
        // in.
        return left + workX + (workWidth - WidthBetween(0, Length())) / 2;
    }
    return left + workX + textOffsetX;
}

int CWndEdit::TextStartY() const {
    if (style & kEditStyleCentreY) {
        FontScope font(this->font);
        return top + workY + (workHeight - GetHalfFontHeight()) / 2;
    }
    return top + workY + textOffsetY;
}

// ---- creation and the text ----

void CWndEdit::SetBufferSize(size_t size) {
    // The buffer only grows; a smaller size leaves it as it was.
    bufferSize_ = std::max(bufferSize_, size);
    text_.reserve(bufferSize_);
}

bool CWndEdit::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    const int32_t limitValue = def.values[0];
    // The buffer is sized before the base creation because CopyIntoBuffer keeps nothing while
    // bufferSize_ is 0. A limit of 20 gives 42 bytes, two per column plus two; no limit gives 256
    // bytes and a limit of 255.
    SetBufferSize(limitValue ? static_cast<size_t>(limitValue) * 2 + 2 : 256);
    limit = limitValue != 0 && static_cast<size_t>(limitValue) < bufferSize_ ? limitValue
                                                                            : static_cast<int32_t>(bufferSize_ - 1);
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    selColors = def.values[1] && manager ? manager->GetColorSet(def.values[1]) : nullptr;
    caret = Length();
    return true;
}

// Puts stale offsets back in range and onto character starts after the text was replaced. The
// caret goes first because firstVisible is clamped to it. If either selection end lies past the
// new text, the whole selection is dropped.
void CWndEdit::SnapToText() {
    caret = BoundaryAtOrBefore(std::clamp(caret, 0, Length()));
    firstVisible = BoundaryAtOrBefore(std::clamp(firstVisible, 0, caret));
    if (selAnchor > Length() || selEnd > Length()) selAnchor = selEnd = -1;
    if (selAnchor >= 0) selAnchor = BoundaryAtOrBefore(selAnchor);
    if (selEnd >= 0) selEnd = BoundaryAtOrBefore(selEnd);
}

void CWndEdit::CopyIntoBuffer(const char* text) {
    // Whole characters while they fit the buffer less its terminator; bytes and pairs that the
    // character set rejects are left out, as insertion leaves them out.
    text_.clear();
    const size_t room = bufferSize_ > 0 ? bufferSize_ - 1 : 0;
    for (const char* p = text ? text : "";;) {
        bool skip = false;
        const int n = NextInsertChar(p, &skip);
        if (n == 0) break;
        if (!skip) {
            // Copying stops at the first character that does not fit, so the text is never cut
            // inside a character.
            if (text_.size() + static_cast<size_t>(n) > room) break;
            text_.append(p, static_cast<size_t>(n));
        }
        p += n;
    }
}

void CWndEdit::SetText(const char* text) {
    textMode = kWndTextString;
    CopyIntoBuffer(text);
    // A caret left inside the new text keeps its place on a character boundary.
    SnapToText();
    // The active edit continues typing at the end of the new text; an inactive one keeps its
    // snapped caret.
    if (IsActiveEdit() || caret > Length()) caret = Length();
    OnTextChanged();
    UpdateFirstVisible();
}

void CWndEdit::ClearText() {
    text_.clear();
    caret = 0;
    firstVisible = 0;
    selAnchor = selEnd = -1;
    OnTextChanged();
}

// The always-edit window gives way only to a focused edit of either kind; a focused button, for
// example, leaves it active.
bool CWndEdit::IsActiveEdit() const {
    if (!manager || !handle) return false;
    if (manager->focusHandle == handle) return true;
    if (manager->alwaysEditHandle != handle) return false;
    const CWndBase* focus = manager->GetWnd(manager->focusHandle);
    return !focus || !(focus->IsKind(kWndKindEdit) || focus->IsKind(kWndKindMultiEdit));
}

void CWndEdit::Post(int event, uint32_t p1) {
    if (manager && handle) manager->PostEvent(handle, event, p1, 0);
}

int CWndEdit::NextInsertChar(const char* p, bool* skip) {
    *skip = false;
    if (!*p) return 0;
    const int n = CharSetCharLen(p);
    if (n <= 0) {  // a byte that starts no character of the set is never inserted
        *skip = true;
        return 1;
    }
    if (CharSetStepLen(p) < n) return 0;  // a character cut by the end of the text
    // A rejected pair is still reported with its full length, so the caller steps over both bytes
    // and does not read the second one as a new character.
    if (n >= 2 && !CharSetIsValidChar(p)) *skip = true;
    return n;
}

// The text goes in one character at a time, so a long input is cut at the last character that fits
// rather than refused. Columns are counted once and then kept up to date, which spares a walk of
// the text per character.
bool CWndEdit::InsertCharacters(const char* text) {
    int columns = TextColumns();
    bool inserted = false;
    for (const char* p = text;;) {
        bool skip = false;
        const int n = NextInsertChar(p, &skip);
        if (n == 0) break;
        if (skip) {
            p += n;
            continue;
        }
        const int width = CharSetIsWideChar(p) ? 2 : 1;
        if (columns + width > limit) break;
        // The buffer holds limit x 2 + 2 bytes; a character longer than two bytes a column
        // (UTF-8) stops at the buffer's end too.
        if (text_.size() + static_cast<size_t>(n) + 1 > bufferSize_) break;
        const size_t at = static_cast<size_t>(std::clamp(caret, 0, Length()));
        text_.insert(at, p, static_cast<size_t>(n));
        // On false the loop ends before the caret and the column count move, because the override
        // has already taken the character out again.
        if (!KeepInserted(at, static_cast<size_t>(n))) break;
        caret += n;
        columns += width;
        inserted = true;
        p += n;
    }
    return inserted;
}

// The focus is taken only once a character has really gone in, so a refused insertion does not
// move it.
bool CWndEdit::KeepInserted(size_t, size_t) {
    if (manager) manager->focusHandle = handle;
    return true;
}

void CWndEdit::InsertText(const char* text) {
    if (!text) return;
    FontScope font(this->font);
    if (!InsertCharacters(text)) return;
    // An empty selection left by a click would no longer name the same place.
    selAnchor = selEnd = -1;
    OnTextChanged();
    // The bounds apply to the whole resulting number: with a minimum of -1, an entry of -5 is
    // replaced by -1. A lone minus sign parses as 0 and stays while 0 is within the bounds.
    if ((style & kEditStyleNumeric) && !IsKind(kWndKindMultiEdit)) {
        const int64_t value = ParseEditNumber(text_.c_str());
        if (value < minNumber || value > maxNumber) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%" PRId64, value < minNumber ? minNumber : maxNumber);
            SetText(bound);
        }
    }
    OnCaretMoved();
    Post(kWndEvEditChange, 0);
}

// ---- selection ----

void CWndEdit::ExtendOrDropSelection() {
    if (Input().CommandKeyIsDown(5) || Input().CommandKeyIsDown(6)) {
        if (selAnchor < 0) selAnchor = caret;
    } else {
        selAnchor = selEnd = -1;
    }
}

void CWndEdit::DeleteSelection() {
    // The ends may be in either order: anchor 7 and end 3 erase bytes 3 to 6 and leave the caret
    // at 3.
    const int32_t lo = std::clamp(std::min(selAnchor, selEnd), 0, Length());
    const int32_t hi = std::clamp(std::max(selAnchor, selEnd), 0, Length());
    // The marks are cleared before the hooks run, so these never see offsets into text that is
    // gone.
    selAnchor = selEnd = -1;
    caret = lo;
    if (hi > lo) {
        text_.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
        OnTextChanged();
        Post(kWndEvEditChange, 0);
    }
    OnCaretMoved();
}

// ---- first visible position ----

void CWndEdit::UpdateFirstVisible() {
    FontScope font(this->font);
    caret = std::clamp(caret, 0, Length());
    firstVisible = std::clamp(firstVisible, 0, caret);
    // A caret at the left edge would hide the text before it, so the view backs up about eight
    // bytes: caret 20 in single-byte text shows from 12.
    if (firstVisible > 0 && firstVisible == caret) firstVisible = BoundaryAtOrAfter(std::max(0, firstVisible - 8));
    int32_t end = caret + CharBytesAt(caret);  // through the character at the caret
    int w = WidthBetween(firstVisible, end);
    // A caret that already fits leaves the view alone, so the line does not shift on every move.
    if (w <= workWidth) return;
    for (int32_t extra = 0; end < Length();) {
        const int n = CharBytesAt(end);
        if (extra + n > kEditLookAheadBytes) break;
        w += AdvanceAt(end);
        extra += n;
        end += n;
    }
    // At the end of the text half a font width is kept free after the last character.
    if (end >= Length()) w += GetHalfFontWidth();
    // Never past the caret: a work range narrower than one character shows the caret's own.
    while (w > workWidth && firstVisible < caret) {
        w -= AdvanceAt(firstVisible);
        firstVisible += CharBytesAt(firstVisible);
    }
}

// ---- keys ----

void CWndEdit::KeyLeft() {
    ExtendOrDropSelection();
    if (caret > 0) caret = PrevBoundary(caret);
    if (selAnchor >= 0) selEnd = caret;
    OnCaretMoved();
}

void CWndEdit::KeyRight() {
    // This return comes before the selection step, so at the end of the text an existing selection
    // is left as it is.
    if (caret >= Length()) return;
    ExtendOrDropSelection();
    caret += CharBytesAt(caret);
    if (selAnchor >= 0) selEnd = caret;
    OnCaretMoved();
}

void CWndEdit::KeyHome() {
    ExtendOrDropSelection();
    if (selAnchor >= 0) selEnd = 0;
    caret = 0;
    firstVisible = 0;
    OnCaretMoved();
}

void CWndEdit::KeyEnd() {
    ExtendOrDropSelection();
    caret = Length();
    if (selAnchor >= 0) selEnd = caret;
    OnCaretMoved();
}

void CWndEdit::KeyBackspace() {
    // A selection is removed as a whole instead of the character before the caret. Otherwise a
    // full character goes, whatever its byte length.
    if (HasSelection()) {
        DeleteSelection();
    } else if (caret > 0) {
        const int32_t start = PrevBoundary(caret);
        selAnchor = selEnd = -1;
        text_.erase(static_cast<size_t>(start), static_cast<size_t>(caret - start));
        caret = start;
        OnTextChanged();
        Post(kWndEvEditChange, 0);
    }
    OnCaretMoved();
}

void CWndEdit::KeyDelete() {
    if (HasSelection()) {
        DeleteSelection();
    } else if (caret < Length()) {
        selAnchor = selEnd = -1;
        // The caret stays put, as the following text moves up to it.
        text_.erase(static_cast<size_t>(caret), static_cast<size_t>(CharBytesAt(caret)));
        OnTextChanged();
        Post(kWndEvEditChange, 0);
    }
    OnCaretMoved();
}

void CWndEdit::KeyEnter() {
    Post(kWndEvEditInput, 0);
    Input().ClearEditKey(kEditKeyEnter);
    // Enter gives up the focus after the input event is posted, except in the always-edit window.
    if (manager && manager->alwaysEditHandle != handle) manager->focusHandle = 0;
}

void CWndEdit::KeyEscape() {
    if (manager) manager->focusHandle = 0;
    selAnchor = selEnd = -1;
}

void CWndEdit::KeyPaste() {
    // Without the paste style the key must not touch the selection either, so this test comes
    // first.
    if (!(style & kEditStylePaste)) return;
    if (HasSelection()) DeleteSelection();
    selAnchor = selEnd = -1;
    const std::string clip = Input().GetClipboardText() ? Input().GetClipboardText() : "";
    InsertText(clip.c_str());
}

void CWndEdit::KeyCopy() {
    // A password edit puts the same three stars on the clipboard whatever its text, so neither
    // content nor length gets out.
    if (style & kEditStylePassword) {
        Input().SetClipboardText("***");
        return;
    }
    if (!HasSelection()) return;
    const int32_t lo = std::clamp(std::min(selAnchor, selEnd), 0, Length());
    const int32_t hi = std::clamp(std::max(selAnchor, selEnd), 0, Length());
    Input().SetClipboardText(text_.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)).c_str());
}

void CWndEdit::InsertTyped(const char* typed) {
    if (HasSelection()) DeleteSelection();
    // Numeric edits filter before inserting: "1a-2" goes in as "1-2".
    if (!(style & kEditStyleNumeric)) {
        InsertText(typed);
        return;
    }
    std::string digits;
    for (const char* p = typed; *p; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '-') digits += *p;
    InsertText(digits.c_str());
}

// Typed text is applied before the edit keys of the same tick, so a Backspace in the queue acts on
// what was just typed. The typed text is cleared at the end so it is not inserted again.
void CWndEdit::ProcessKeys() {
    UiInput& in = Input();
    const char* typed = in.GetTypedText();
    if (typed && *typed) {
        const std::string copy = typed;  // the insertion may post events; keep our own copy
        InsertTyped(copy.c_str());
    }
    const int32_t* queue = in.GetEditKeyQueue();
    for (int i = 0; queue && i < kEditKeyQueueSize && queue[i] != 0; ++i) {
        const int32_t code = queue[i];
        for (const EditKeyRow& row : kEditKeyRows)
            if (row.code == code) (this->*row.step)();
        if (PostsEnterEvents()) Post(kWndEvEnter, static_cast<uint32_t>(queue[i]));
    }
    in.ClearTypedText();
}

void CWndEdit::Process() {
    CWndBase::Process();
    if (!IsActiveEdit()) {
        caretShown = 0;
        return;
    }
    // The caret flips on every eleventh active tick, when the counter passes 10. An inactive edit
    // hides it at once.
    if (++blinkCounter > kEditBlinkTicks) {
        blinkCounter = 0;
        caretShown ^= 1;
    }
    ProcessKeys();
}

// ---- mouse ----

int32_t CWndEdit::CaretFromPoint(int x, int) {
    FontScope font(this->font);
    int cx = left + workX + textOffsetX;
    int32_t i = firstVisible;
    while (i < Length()) {
        const int advance = AdvanceAt(i);
        // The caret lands before the character under the pointer. With 10 pixel characters
        // starting at 100, x 125 passes two of them and stops at the third.
        if (cx + advance > x) break;
        cx += advance;
        i += CharBytesAt(i);
    }
    return i;
}

WndHandle CWndEdit::HitTest(int x, int y, int, uint32_t mouseCode) {
    if (!IsPointInside(x, y)) return 0;
    if (mouseCode != kMouseLeftHeld && mouseCode != kMouseLeftPressed) {
        // On release, a click that marked nothing has both ends equal and is dropped; a real
        // selection stays.
        if (selAnchor == selEnd) selAnchor = selEnd = -1;
        dragging = 0;
        return handle;
    }
    if (dragging) {
        caret = CaretFromPoint(x, y);
        OnCaretMoved();
    } else if (Input().CommandKeyIsDown(5) || Input().CommandKeyIsDown(6)) {
        if (selAnchor < 0) selAnchor = caret;
        caret = CaretFromPoint(x, y);
        OnCaretMoved();
    } else {
        caret = CaretFromPoint(x, y);
        OnCaretMoved();
        selAnchor = caret;
        // A plain press starts a new selection at the caret; the block below sets its end to the
        // same place and starts the drag, so later held ticks only move the end.
        selEnd = -1;
    }
    if (selAnchor >= 0) {
        selEnd = caret;
        dragging = 1;
    }
    return handle;
}

void CWndEdit::GetCaretPos(int* x, int* y) {
    FontScope font(this->font);
    // Measured from the first visible character, so scrolled-out text adds nothing.
    if (x) *x = TextStartX() + WidthBetween(firstVisible, caret);
    if (y) *y = TextStartY();
}

// ---- drawing ----

void CWndEdit::Draw() {
    // The call goes straight to CWndBase, since the text is drawn below from the edit's own
    // buffer.
    CWndBase::Draw();
    UiPainter& painter = Painter();
    painter.GetFont();
    painter.SetFont(font);
    painter.PushClipRect();
    painter.SetClipRect(left + workX, top + workY, workWidth, workHeight);
    const std::string shown = DisplayText();
    const int x = TextStartX();
    const int y = TextStartY();
    const int lineHeight = GetHalfFontHeight();
    if (!shown.empty() && fgColors) {
        if (manager && manager->focusHandle == handle && HasSelection()) {
            // The part of the selection scrolled out on the left is cut off; if all of it is, hi
            // is not above lo and nothing is filled.
            const int32_t lo = std::max(firstVisible, std::min(selAnchor, selEnd));
            const int32_t hi = std::max(selAnchor, selEnd);
            if (hi > lo) {
                const uint32_t colour = selColors && state >= 0 && state <= 3 ? WndColor565(selColors->entry[state])
                                                                              : kSelectionColour;
                painter.FillRectHalf(x + WidthBetween(firstVisible, lo), y, WidthBetween(lo, hi), lineHeight, colour,
                                     plane);
            }
        }
        // Whole characters from the first visible one that fit the work width.
        int32_t end = firstVisible;
        for (int used = 0; end < Length();) {
            const int advance = AdvanceAt(end);
            if (used + advance > workWidth) break;
            used += advance;
            end += CharBytesAt(end);
        }
        const uint32_t colour = WndColor565(fgColors->entry[std::clamp(state, 0, 3)]);
        // The second colour halves each 5-6-5 channel; the mask removes bits that the shift
        // carries into the neighbouring channel, so 0xFFFF becomes 0x7BEF.
        painter.DrawText(shown.substr(static_cast<size_t>(firstVisible), static_cast<size_t>(end - firstVisible)).c_str(),
                         x, y, plane, static_cast<int>(colour), static_cast<int>((colour >> 1) & 0x7BEF));
    }
    // The caret is drawn even when the text is empty or has no colour set, and before the clip is
    // restored.
    if (caretShown)
        painter.FillRectHalf(x + WidthBetween(firstVisible, caret), y, 2, lineHeight, kCaretColour, plane);
    painter.PopClipRect();
    painter.PopFont();
}
