// The tooltip window and the owner side of tooltips on CWndBase: opening the four windows,
// the refresh while the mouse rests, placement beside the owner and the arrangement of the four.
#include "client/ui/wnd/wnd_tooltip.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {


// Builds, lays out and shows a group of up to four tooltip windows for one owner window.
// OpenTooltip creates them hidden, and TooltipTick counts down on the first one until DelayTick
// refreshes the group: it resets the texts, fires the owner's tooltip event so handlers can add
// lines, then arranges and shows the windows. Owner and tooltips know each other by handle and
// look each other up through the manager, because handlers may destroy either side.
// ArrangeTooltips needs Layout first, since the window sizes come from it.
constexpr uint32_t kTipMouseLeftPress = 0x80000001u;
constexpr uint32_t kTipMouseRightPress = 0x80000002u;
constexpr int kTipRefreshTicks = 20;
constexpr int kTipPressHoldTicks = 30;

// Bytes of 0x80 and above are not word bytes, so AddLine may break a line between any two
// characters of a multi-byte text.
bool IsTipWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-' ||
           c == '_';
}

CWndTooltip* AsTooltip(CWndBase* w) {
    return w && w->IsKind(kWndKindTooltip) ? dynamic_cast<CWndTooltip*>(w) : nullptr;
}

// The tooltip window of an owner's slot (0 text, 1 second text, 2 effect, 3 second effect).
CWndTooltip* TipOf(const CWndBase& owner, int i) {
    // Looked up on each use: a handle whose window is gone, or is no tooltip, gives null, and
    // callers skip that slot.
    return owner.manager ? AsTooltip(owner.manager->GetWnd(owner.tooltipHandles[i])) : nullptr;
}

const CWndList* AsList(const CWndBase& w) {
    return w.IsKind(kWndKindList) || w.IsKind(kWndKindTree) ? dynamic_cast<const CWndList*>(&w) : nullptr;
}

// The row and the cell under the mouse of a list or tree owner (-1 and -1 without a row); 0, 0
// for other owners.
void TipRowAndColumn(const CWndBase& owner, int x, int y, int* row, int* column) {
    *row = 0;
    *column = 0;
    if (const CWndList* list = AsList(owner)) {
        *row = list->ItemFromPoint(x, y);
        *column = *row < 0 ? -1 : list->ColumnFromPoint(x, y);
    }
}

}  // namespace

// ---- the tooltip window ----

bool CWndTooltip::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    // Each offset is a signed 32-bit number stored as two halves, the low one first: 0xFFF8 and
    // 0xFFFF give -8.
    offsetX = static_cast<int32_t>(uint32_t{def.values[2]} | uint32_t{def.values[3]} << 16);
    offsetY = static_cast<int32_t>(uint32_t{def.values[4]} | uint32_t{def.values[5]} << 16);
    if (!CWndMultiStatic::Create(def, parent, extraStyle)) return false;
    style &= ~kWndStyleVisible;  // shown by the first refresh
    return true;
}

void CWndTooltip::SetText(const char* newText) {
    // A new text also drops the picture, whose first line number belonged to the earlier content.
    iconDefinition = nullptr;
    iconFirstLine = -1;
    CWndMultiStatic::SetText(newText);
}

void CWndTooltip::AddTooltipLine(const char* newText) { AddLine(newText, 1, {}, 0); }

void CWndTooltip::AddTooltipLineColor(const char* newText, uint32_t colour) {
    char code[16];
    // Only the low 24 bits count: 0xFF8000 puts /c#FF8000 before the text. AddLine charges no
    // columns for the code, so a coloured line wraps like a plain one.
    std::snprintf(code, sizeof code, "/c#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    AddLine((std::string(code) + (newText ? newText : "")).c_str(), 1, {}, 0);
}

void CWndTooltip::AddTooltipSeparator() {
    // AddLineInside bypasses the wrapping. One glyph stands in for the line until Layout knows the
    // width and repeats it; the flag is what Layout goes by.
    AddLineInside(kTooltipSeparatorGlyph, 1, 1, {}, 0);
    if (!lines.empty()) lines.back().separator = 1;
}

void CWndTooltip::SetTooltipIcon(int iconId, int newItemId, int newMark1, int newMark2) {
    const IconDefinition* def = manager ? manager->GetIconDefinition(iconId) : nullptr;
    if (!def) {
        iconDefinition = nullptr;
        iconFirstLine = -1;
        return;
    }
    icon.Init(def);
    iconDefinition = def;
    itemId = newItemId;
    mark1 = static_cast<uint8_t>(newMark1);
    mark2 = static_cast<uint8_t>(newMark2);
    // -1 means the text lines beside the picture are not counted yet; Layout does that once. The
    // picture starts at the next line to be added, so the caller sets it before the lines that
    // belong beside it.
    iconTextLines = -1;
    iconFirstLine = LineCount();
}

int CWndTooltip::PictureLines() const {
    // Rounds up, so the block is never shorter than the picture: a picture of 32 with lines of 13
    // needs (13 + 31) / 13 = 3 lines. Before the first Layout the line height may still be 0, and
    // one line is assumed.
    return lineHeight > 0 ? (lineHeight + kTooltipPictureSize - 1) / lineHeight : 1;
}

int CWndTooltip::GetLineIndent(int line) {
    if (!HasPicture()) return 0;
    return line >= iconFirstLine && line < iconFirstLine + PictureLines() ? kTooltipPictureIndent : 0;
}

int CWndTooltip::GetLineOffset(int line) {
    // Nothing shifts while the count is still -1 or when no text stands beside the picture.
    if (!HasPicture() || iconTextLines <= 0) return 0;
    const int pictureLines = PictureLines();
    if (line < iconFirstLine || line >= iconFirstLine + pictureLines) return 0;
    // Centres the text against the picture: one text line beside a block of three, with lines of
    // 13, moves down by (3 - 1) * 13 / 2 = 13.
    return (pictureLines - iconTextLines) * lineHeight / 2;
}

void CWndTooltip::AddLine(const char* newText, int grow, const WndLineData& value, uint8_t extra) {
    // The limit counts columns, not words: a narrow character takes one and a wide one two.
    // Without wrapping the base class handles the line.
    const int words = wordsPerLine;
    if (!wrapFlag || words <= 0) {
        CWndMultiStatic::AddLine(newText, grow, value, extra);
        return;
    }
    if (!newText || !*newText) return;
    const qzutils::ICharSet& set = CharSetCurrent();
    std::string line;
    int columns = 0;
    int paragraph = 1;
    // Only the first line of the call carries the paragraph mark; the lines that follow, including
    // those after a line end in the text, get 0.
    const auto emit = [&] {
        AddLineInside(line.c_str(), grow, paragraph, value, extra);
        line.clear();
        columns = 0;
        paragraph = 0;
    };
    // Bytes that stay together; a line that would pass the working buffer is ended first.
    const auto append = [&](const char* p, size_t n, int cols) {
        if (line.size() + n > static_cast<size_t>(kLineBufferSize - 1)) emit();
        line.append(p, n);
        columns += cols;
    };
    const char* p = newText;
    while (*p) {
        const auto c = static_cast<unsigned char>(*p);
        // Line ends.
        if (breakAtNewlines && (c == '\n' || c == '\r' || (c == '\\' && p[1] == 'n'))) {
            // Emits even an empty line, so two line ends in a row leave a blank line between the
            // texts.
            emit();
            // A carriage return with line feed counts as one line end, and so does a backslash
            // followed by the letter n; both take two bytes.
            p += (c == '\r' && p[1] == '\n') || c == '\\' ? 2 : 1;
            continue;
        }
        // Colour codes count no column.
        if (const int code = WndColourCodeLength(p)) {
            append(p, static_cast<size_t>(code), 0);
            p += code;
            continue;
        }
        // A word, with the colour codes inside it, is taken whole.
        if (IsTipWordByte(c)) {
            const char* end = p;
            int length = 0;
            while (*end) {
                if (IsTipWordByte(static_cast<unsigned char>(*end))) {
                    ++end;
                    ++length;
                } else if (const int code = WndColourCodeLength(end)) {
                    end += code;
                } else {
                    break;
                }
            }
            // A word that does not fit moves to the next line as a whole. With a limit of 10,
            // "hello " has used 6 columns and "world" would reach 11, so the line ends first. A
            // word longer than the limit stays unbroken on a line of its own, as an empty line is
            // not ended.
            if (columns > 0 && columns + length > words) emit();
            append(p, static_cast<size_t>(end - p), length);
            p = end;
            continue;
        }
        // A space on a full line is dropped.
        if (c == ' ' && columns >= words) {
            // Otherwise the space would open the next line and indent it.
            ++p;
            continue;
        }
        // Any other character by its display width.
        const int n = c < 0x80 ? 1 : std::max(1, CharSetStepLen(set, p));
        const int cols = n >= 2 && set.IsWideChar(p) ? 2 : 1;
        if (columns > 0 && columns + cols > words) emit();
        append(p, static_cast<size_t>(n), cols);
        p += n;
    }
    // A text that ends with a line end adds no extra blank line here.
    if (!line.empty()) emit();
}

void CWndTooltip::RemoveLine(int index) {
    FreeLineData(lines[index].data);
    lines.erase(lines.begin() + index);
    // Removing a line above the picture moves its text up by one, and the picture has to follow.
    if (HasPicture() && index < iconFirstLine) --iconFirstLine;
}

void CWndTooltip::Layout() {
    // 1. Separators: none at the ends, never two in a row.
    while (!lines.empty() && lines.front().separator) RemoveLine(0);
    while (!lines.empty() && lines.back().separator) RemoveLine(LineCount() - 1);
    // The index stays put after a removal, because the next line has moved into its place; a run
    // of separators shrinks to one.
    for (int i = 1; i < LineCount();) {
        if (lines[i].separator && lines[i - 1].separator)
            RemoveLine(i);
        else
            ++i;
    }
    // 2. Line height.
    PushWndFont();
    // The extra pixel is the gap between lines; the height in step 7 takes it off again after the
    // last line.
    lineHeight = WndFontLineHeight() + 1;
    // 3. The picture's block.
    if (HasPicture()) {
        const int pictureLines = PictureLines();
        int count = 0;
        while (count < pictureLines && iconFirstLine + count < LineCount() && !lines[iconFirstLine + count].separator)
            ++count;
        // Counted on the first pass only. The blank lines added below would otherwise count as
        // text on the next Layout and spoil the centring in GetLineOffset.
        if (iconTextLines < 0) iconTextLines = count;
        const int at = iconFirstLine + count;
        if (at < LineCount() && lines[at].separator) {
            // Blank lines push a following separator below the picture: with one text line beside
            // a three-line picture, two are added. When no separator follows, step 7 extends the
            // height instead.
            for (int k = count; k < pictureLines; ++k) {
                MultiStaticLine blank;
                blank.text = " ";
                lines.insert(lines.begin() + at, std::move(blank));
            }
        }
    }
    // 4. Every line visible.
    visibleLines = std::max(1, LineCount());
    if (lineCapacity < visibleLines) lineCapacity = visibleLines;
    // 5. Tab columns: the texts before the tabs padded to the widest one with spaces.
    const int spaceWidth = GetHalfFontWidth();
    if (spaceWidth > 0) {
        int widest = -1;
        for (const MultiStaticLine& line : lines) {
            const size_t tab = line.text.find('\t');
            if (tab != std::string::npos)
                widest = std::max(widest, GetRichTextWidth(line.text.substr(0, tab).c_str(), false));
        }
        for (MultiStaticLine& line : lines) {
            const size_t tab = line.text.find('\t');
            if (tab == std::string::npos) continue;
            const int own = GetRichTextWidth(line.text.substr(0, tab).c_str(), false);
            // Rounds up so that the padded text is at least one space wider than the widest one.
            // With a space of 6, a widest text of 60 and an own width of 40, (60 + 12 - 40 - 1) /
            // 6 = 5 spaces give 70; the widest text itself gets one.
            const int spaces = (widest + 2 * spaceWidth - own - 1) / spaceWidth;
            if (spaces > 0 && line.text.size() + static_cast<size_t>(spaces) < static_cast<size_t>(kLineBufferSize))
                line.text.insert(tab, static_cast<size_t>(spaces), ' ');
        }
    }
    // 6. The width, and the separators drawn across it.
    int width = 0;
    // Separators are left out, because their length follows from this width.
    for (int i = 0; i < LineCount(); ++i)
        if (!lines[i].separator)
            width = std::max(width, GetLineIndent(i) + GetRichTextWidth(lines[i].text.c_str(), false));
    const int glyphWidth = GetRichTextWidth(kTooltipSeparatorGlyph, false);
    // Rounds down so that the separator does not pass the text: a width of 100 and a glyph of 12
    // give 8 repeats. At least one glyph is drawn.
    const int repeats = glyphWidth > 0 ? std::max(1, width / glyphWidth) : 1;
    for (MultiStaticLine& line : lines) {
        if (!line.separator) continue;
        line.text.clear();
        for (int k = 0; k < repeats && line.text.size() + 3 < static_cast<size_t>(kLineBufferSize); ++k)
            line.text += kTooltipSeparatorGlyph;
    }
    Painter().PopFont();
    // 7. The work range and the rectangle.
    int64_t height = lines.empty() ? 0 : int64_t{LineCount()} * lineHeight - 1;
    // A picture reaching below the last text line still needs its full block; three lines of 13
    // give 38.
    if (HasPicture())
        height = std::max<int64_t>(height, (int64_t{iconFirstLine} + PictureLines()) * lineHeight - 1);
    // The differences must be taken before the work range is overwritten. Adding them to the
    // rectangle and the fill keeps the border around the text as it was, while the top left corner
    // stays.
    const int64_t dw = int64_t{width} - workWidth, dh = height - workHeight;
    workWidth = width;
    workHeight = ClampToInt32(height);
    right = ClampToInt32(right + dw);
    bottom = ClampToInt32(bottom + dh);
    fillWidth = ClampToInt32(fillWidth + dw);
    fillHeight = ClampToInt32(fillHeight + dh);
}

void CWndTooltip::Draw() {
    // A tooltip without lines paints nothing, not even its picture.
    if (lines.empty()) return;
    CWndMultiStatic::Draw();
    if (!HasPicture()) return;
    const int64_t x = int64_t{left} + workX + textOffsetX;
    // The picture is centred vertically in its block of lines; a block of 39 leaves 3 pixels above
    // a picture of 32.
    const int64_t y = int64_t{top} + workY + textOffsetY + int64_t{lineHeight} * iconFirstLine +
                      (int64_t{lineHeight} * PictureLines() - kTooltipPictureSize) / 2;
    // The item's grade frame and marks join the picture once the item controls exist.
    icon.attrib = (icon.attrib & ~kIconAttribScale) | kIconAttribStretch;
    icon.Draw(ClampToInt32(x), ClampToInt32(y), plane, kTooltipPictureSize, kTooltipPictureSize);
}

void CWndTooltip::DelayTick(int x, int y) {
    // A counter of 20 refreshes on the 20th call, and a counter of 0 refreshes at once.
    if (delayCounter > 0 && --delayCounter > 0) return;
    CWndManager* m = manager;
    CWndBase* owner = m ? m->GetWnd(ownerHandle) : nullptr;
    if (!owner) return;
    // Both handles are copied because the event below may destroy this window, after which no
    // member may be read.
    const WndHandle self = handle, ownerSelf = owner->handle;
    // 1, 2.
    delayCounter = kTipRefreshTicks;
    // Lifts the line limit before the texts and the handler add lines.
    lineCapacity = 0x7FFFFFFF;
    // 3.
    if (owner->tooltipText && owner->tooltipText[0]) owner->SetTooltipText(owner->tooltipText);
    if (owner->tooltipText2 && owner->tooltipText2[0]) owner->SetTooltip2Text(owner->tooltipText2);
    // 4. The handlers add lines, pictures and separators.
    int row = 0, column = 0;
    TipRowAndColumn(*owner, x, y, &row, &column);
    // The texts were reset before the event, so lines from the handler follow them.
    owner->FireEvent(kWndEvTooltip, static_cast<uint32_t>(row), static_cast<uint32_t>(column));
    // 5. The handler may have destroyed the owner or this window.
    owner = m->GetWnd(ownerSelf);
    if (!owner || !m->GetWnd(self)) return;
    owner->ArrangeTooltips(x, y);
    // ArrangeTooltips leaves a hidden group hidden while it moves it, so the first appearance
    // happens here, at the final place.
    owner->ShowTooltips(true);
}

// ---- the owner side ----

void CWndBase::SetTooltipText(const char* text) {
    // Acts on the first window of the group. Without an open tooltip the call does nothing, and
    // the same holds for the other forwarding methods.
    if (CWndTooltip* t = TipOf(*this, 0)) t->SetText(text);
}
void CWndBase::AddTooltipLine(const char* text) {
    if (CWndTooltip* t = TipOf(*this, 0)) t->AddTooltipLine(text);
}
void CWndBase::AddTooltipLineColor(const char* text, uint32_t colour) {
    if (CWndTooltip* t = TipOf(*this, 0)) t->AddTooltipLineColor(text, colour);
}
void CWndBase::AddTooltipSeparator() {
    if (CWndTooltip* t = TipOf(*this, 0)) t->AddTooltipSeparator();
}
void CWndBase::SetTooltipIcon(int iconId, int itemId, int mark1, int mark2) {
    if (CWndTooltip* t = TipOf(*this, 0)) t->SetTooltipIcon(iconId, itemId, mark1, mark2);
}

void CWndBase::SetTooltip2Text(const char* text) {
    if (CWndTooltip* t = TipOf(*this, 1)) t->SetText(text);
}

void CWndBase::OpenTooltip() {
    if (tooltipFlag != 1 || !manager) return;
    // One live window is enough to count as open, so repeated calls create no second group.
    for (WndHandle h : tooltipHandles)
        if (manager->GetWnd(h)) return;
    static const char* const kTags[4] = {"OpenTooltip:CreateWnd_1", "OpenTooltip:CreateWnd_2",
                                         "OpenTooltip:CreateWnd_Effect", "OpenTooltip:CreateWnd_2Effect"};
    // Creating a window can run handlers that destroy the owner, so what the loop needs before its
    // check is held in locals.
    CWndManager* m = manager;
    const WndHandle self = handle;
    const int32_t defId = tooltipDefId;
    for (int i = 0; i < 4; ++i) {
        CWndBase* created = m->CreateWnd(defId, 0, 0, notify, 0);
        CWndTooltip* t = AsTooltip(created);
        if (created && !t) m->DestroyWnd(created->handle);  // a definition of another kind
        if (m->GetWnd(self) != this) return;  // a handler of the creation destroyed the owner
        if (!t) {
            TraceRecord(kTags[i], reinterpret_cast<const void*>(static_cast<uintptr_t>(self)), defId);
            // A failed slot is recorded as empty and the others are still created; users of the
            // group test each slot.
            tooltipHandles[i] = 0;
            continue;
        }
        tooltipHandles[i] = t->handle;
        t->ownerHandle = self;
        // A negative delay counts as 0. The first window's counter times the whole group, as
        // TooltipTick ticks no other.
        t->delayCounter = std::max(0, tooltipDelay);
        t->Show(false);
        t->SetPlane(kTooltipPlane);
    }
}

void CWndBase::TooltipTick(int x, int y, uint32_t mouseCode) {
    if (!tooltipFlag) return;
    CWndTooltip* first = TipOf(*this, 0);
    if (!first) return;
    if (mouseCode == kTipMouseLeftPress || mouseCode == kTipMouseRightPress) {
        ShowTooltips(false);
        // A press hides the group and restarts the wait, longer than usual: with a delay of 20 the
        // next refresh comes on the 50th tick.
        first->delayCounter = ClampToInt32(int64_t{tooltipDelay} + kTipPressHoldTicks);
        return;
    }
    first->DelayTick(x, y);
}

void CWndBase::ShowTooltips(bool show) {
    CWndTooltip* first = TipOf(*this, 0);
    // The first window decides for the group: while it has no lines, the other three stay hidden
    // too.
    const bool firstHasLines = first && first->LineCount() > 0;
    for (int i = 0; i < 4; ++i)
        if (CWndTooltip* t = TipOf(*this, i)) t->Show(show && firstHasLines && t->LineCount() > 0);
}

void CWndBase::PlaceTooltip(CWndTooltip* t, int x, int y) {
    if (!t || !manager) return;
    if (t->style & kTooltipFollowMouse) {
        // Following the mouse takes precedence over the side styles and needs no anchor.
        t->LimitMove(ClampToInt32(int64_t{x} + t->offsetX), ClampToInt32(int64_t{y} + t->offsetY), this);
        return;
    }
    // The anchor: the owner's rectangle, or the row under the mouse of a list or tree.
    int rowLeft = left, rowTop = top, rowRight = right, rowBottom = bottom;
    if (const CWndList* list = AsList(*this)) {
        const int row = list->ItemFromPoint(x, y);
        // A failed GetItemRect may have written part of the rectangle, so all four sides return to
        // the owner's.
        if (row < 0 || !list->GetItemRect(row, &rowLeft, &rowTop, &rowRight, &rowBottom))
            rowLeft = left, rowTop = top, rowRight = right, rowBottom = bottom;
    }
    const int64_t aLeft = rowLeft, aTop = rowTop, aRight = rowRight, aBottom = rowBottom;
    // The edges are inclusive, hence the + 1: an owner from 100 to 199 is 100 wide, and a tooltip
    // of 60 centred on it starts at 120.
    const int64_t aWidth = aRight - aLeft + 1, aHeight = aBottom - aTop + 1;
    const int64_t tWidth = t->Width(), tHeight = t->Height();
    // Without a side style the tooltip keeps its place, though LimitMove still checks it. Of
    // several side styles the first in the chain below wins.
    int64_t nx = t->left, ny = t->top;
    if (t->style & kTooltipAbove) {
        nx = aLeft + (aWidth - tWidth) / 2;
        ny = aTop - tHeight - 1;
    } else if (t->style & kTooltipBelow) {
        nx = aLeft + (aWidth - tWidth) / 2;
        ny = aBottom + 1;
    } else if (t->style & kTooltipLeft) {
        nx = aLeft - tWidth - 1;
        ny = aTop + (aHeight - tHeight) / 2;
    } else if (t->style & kTooltipRight) {
        nx = aRight + 1;
        ny = aTop + (aHeight - tHeight) / 2;
    }
    // The item grids put the tooltip beside the cell, to the left when it fits.
    if (IsKind(0x109) || IsKind(0xA09)) {
        const WndRect& area = manager->navArea;
        // This overrides the side styles. With an area starting at 0, a cell at 100 and a tooltip
        // of 60, the left place is 39 and is used; a cell at 50 would give -11, so the tooltip
        // goes to the right.
        nx = aLeft - 2 - (tWidth - 1) < area.left ? aRight + 1 : aLeft - tWidth - 1;
        ny = aTop + (aHeight - tHeight) / 2;
        if (ny < area.top) ny = aTop + 1;
    }
    t->LimitMove(ClampToInt32(nx), ClampToInt32(ny), this);
}

void CWndBase::ArrangeTooltips(int x, int y) {
    if (!manager) return;
    CWndTooltip* tips[4];
    bool hasLines[4];
    int64_t w[4] = {}, h[4] = {};
    for (int i = 0; i < 4; ++i) {
        tips[i] = TipOf(*this, i);
        if (tips[i]) tips[i]->Layout();
    }
    // Layout reads no handler, but a tooltip could be gone if its owner's slot was reused.
    for (int i = 0; i < 4; ++i) {
        tips[i] = TipOf(*this, i);
        hasLines[i] = tips[i] && tips[i]->LineCount() > 0;
        if (tips[i]) w[i] = tips[i]->Width(), h[i] = tips[i]->Height();
    }
    CWndTooltip* text = tips[0];
    // Remembered here so that the last step can restore it: arranging alone does not make a hidden
    // group appear.
    const bool textVisible = text && text->visible;
    if (!text) return;
    PlaceTooltip(text, x, y);
    // 2. One row: second effect, second text, text, effect.
    int64_t offX[4] = {}, offY[4] = {};
    int64_t groupWidth = 0, groupHeight = 0;
    // Empty windows take no room. Widths of 50, 100, 100 and 50 in this order give offsets 0, 50,
    // 150 and 250 and a group of 300.
    for (int i : {3, 1, 0, 2}) {
        if (!hasLines[i]) continue;
        offX[i] = groupWidth;
        groupWidth += w[i];
        groupHeight = std::max(groupHeight, h[i]);
    }
    const WndRect& area = manager->navArea;
    const int64_t areaWidth = int64_t{area.right} - area.left, areaHeight = int64_t{area.bottom} - area.top;
    // 3. Two columns when the comparison does not fit in a row.
    if (hasLines[1] && groupWidth > areaWidth) {
        const int64_t column1 = std::max(w[1], hasLines[3] ? w[3] : 0);
        const int64_t row1 = std::max(h[1], textVisible ? h[0] : 0);
        const int64_t row2 = std::max(hasLines[3] ? h[3] : 0, hasLines[2] ? h[2] : 0);
        const int64_t column2 = std::max(textVisible ? w[0] : 0, hasLines[2] ? w[2] : 0);
        // The left column is aligned to its right edge, so both of its windows touch the right
        // column: with widths of 100 and 80 the narrower one starts at 20.
        offX[1] = column1 - w[1], offY[1] = 0;
        offX[3] = column1 - w[3], offY[3] = row1;
        offX[0] = column1, offY[0] = 0;
        offX[2] = column1, offY[2] = row1;
        groupWidth = column1 + column2;
        groupHeight = row1 + row2;
    }
    // 4. The group inside the navigation area.
    int64_t groupLeft = int64_t{text->left} - offX[0];
    // Subtracting the text's own offset puts the group where the text window keeps the place
    // PlaceTooltip gave it, unless the area forces a shift.
    int64_t groupTop = int64_t{text->top} - offY[0];
    // A group larger than the area is pinned to the left or top edge. Clamping it would pass a
    // lower bound above the upper one, which std::clamp does not allow.
    groupLeft = groupWidth > areaWidth ? area.left : std::clamp<int64_t>(groupLeft, area.left, area.right - groupWidth);
    groupTop = groupHeight > areaHeight ? area.top : std::clamp<int64_t>(groupTop, area.top, area.bottom - groupHeight);
    // 5.
    for (int i = 0; i < 4; ++i)
        if (hasLines[i]) tips[i]->MoveTo(ClampToInt32(groupLeft + offX[i]), ClampToInt32(groupTop + offY[i]));
    ShowTooltips(textVisible);
}

// ---- the wrap scope ----

TooltipWrapScope::TooltipWrapScope(CWndBase* wnd, int columns) {
    // Leaving here keeps manager_ null, so the destructor restores nothing.
    if (!wnd || !wnd->manager || columns <= 0) return;
    // The window may be a tooltip itself or an owner, in which case its first tooltip is used.
    CWndTooltip* t = AsTooltip(wnd);
    if (!t) t = TipOf(*wnd, 0);
    if (!t) return;
    manager_ = t->manager;
    // The handle is kept instead of a pointer because the tooltip may be destroyed while the scope
    // is open. The manager is held by pointer and must outlive the scope.
    handle_ = t->handle;
    savedWords_ = t->wordsPerLine;
    savedWrap_ = t->wrapFlag;
    t->wordsPerLine = columns;
    t->wrapFlag = 1;
}

TooltipWrapScope::~TooltipWrapScope() {
    if (!manager_) return;
    // Nested scopes unwind in reverse order, so each one puts back the values of the scope around
    // it.
    if (CWndTooltip* t = AsTooltip(manager_->GetWnd(handle_))) {
        t->wordsPerLine = savedWords_;
        t->wrapFlag = savedWrap_;
    }
}
