// The list control: records and their pool, creation and layout, the cell geometry shared by
// drawing and the mouse, drawing, sorting.
#include "client/ui/wnd/wnd_list.h"

#include <algorithm>
#include <cstring>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {


// Rounds up for n of 0 or more: 7 items at 3 a line give 3 lines. A divisor of 0 or less returns n
// instead of dividing.
int64_t CeilDiv(int64_t n, int64_t d) { return d <= 0 ? n : (n + d - 1) / d; }

// Copies at most n bytes of whole characters: printable ASCII (a character of its own in every
// byte set) is copied at once, the rest through the character set.
void CopyListText(char* destination, const char* source, int n) {
    // n does not count the terminator, so the destination needs n + 1 bytes. The fast loop stops
    // at the source's end too, since the zero byte is below 0x20.
    int i = 0;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        if (c < 0x20 || c >= 0x7F) break;
        destination[i] = static_cast<char>(c);
    }
    if (i == n || source[i] == 0)
        destination[i] = 0;
    else
        CopyCharsN(destination + i, source + i, n - i);
}

}  // namespace

CWndList::CWndList() = default;

// The records' memory goes away with chunks_, so each token given out for one is revoked first; a
// script still holding it must not reach freed memory.
CWndList::~CWndList() {
    // The item data went to FreeItemData in ReleaseExtra; what is left are the records.
    for (ListItem* row : items)
        for (ListItem* c = row; c; c = c->next)
            if (c->hasToken) GetScriptRefs().RevokeObject(c);
}

// The definition's values hold, in order, the check icon, the columns, the rows and the two gaps.
// An icon of 0 leaves the list without one.
bool CWndList::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    // "cols" or "rows" 0 would divide by zero; huge counts would overflow the pool's size.
    cols = std::clamp<int32_t>(def.values[1], 1, kMaxLines);
    rows = std::clamp<int32_t>(def.values[2], 1, kMaxLines);
    gapX = def.values[3];
    gapY = def.values[4];
    if (def.values[0] != 0) SetIconSlot(checkIcon, def.values[0]);
    return true;
}

// Records.

ListItem* CWndList::AllocRecord() {
    if (free_.empty()) {
        // A multi-column row takes cols records at once: the pool grows by 64 rows, in blocks of
        // at most 4,096 records (a wide list does not take megabytes for its first row).
        const int per = IsMultiColumn() ? cols : 1;
        // The outer max makes sure that a block holds at least one whole row. With 100 columns, 64
        // rows would be 6,400 records, so 4,096 are taken; a single-column list takes 64.
        const int n = std::max(per, std::min(kPoolStep * per, kMaxPoolBlock));
        chunks_.push_back(std::make_unique<ListItem[]>(static_cast<size_t>(n)));
        ListItem* chunk = chunks_.back().get();
        free_.reserve(free_.size() + static_cast<size_t>(n));
        // Pushed backwards, so records are handed out from the front of the block. Blocks stay
        // where they are when chunks_ grows, which keeps the ListItem pointers in items and in the
        // chains valid.
        for (int i = n - 1; i >= 0; --i) free_.push_back(&chunk[i]);
        poolSize = ClampToInt32(int64_t{poolSize} + n);
    }
    ListItem* item = free_.back();
    free_.pop_back();
    // Just the flags are set here: a reused record comes back already cleared by FreeRecord.
    item->flags = kListItemInUse;
    return item;
}

// Returns one record to the pool without following next or freeing data, which FreeChain does
// beforehand. The token is revoked so that it cannot come to mean the record's next user, and
// selCount drops before checked is cleared.
void CWndList::FreeRecord(ListItem* item) {
    if (item->hasToken) GetScriptRefs().RevokeObject(item);
    if (item->checked) --selCount;
    item->flags = 0;
    item->state = 0;
    item->checked = 0;
    item->spare = 0;
    std::memset(item->text, 0, sizeof item->text);
    item->word = 0;
    item->data = nullptr;
    if (item->icon.sequences || item->icon.currentShape || item->icon.pixels) item->icon.Init(nullptr);
    item->next = nullptr;
    item->hasToken = 0;
    item->appValue = 0;
    free_.push_back(item);
}

void CWndList::FreeChain(ListItem* item) {
    while (item) {
        // Read first, because FreeRecord clears next.
        ListItem* next = item->next;
        if (item->data) {
            void* data = item->data;
            // The record lets go of its data before FreeItemData runs, so nothing reached from
            // there finds the pointer in it.
            item->data = nullptr;
            FreeItemData(data);
        }
        FreeRecord(item);
        item = next;
    }
}

// Text given by value is copied into the record; a number, or any value by reference, goes into
// word, where a reference is a token that CellText resolves at each reading. The record keeps its
// chain link, data, check mark and script token, so a cell can be refilled in place.
void CWndList::FillRecord(ListItem* item, uint32_t flags, const ListValue& value, int iconId) {
    item->flags = (flags & ~kListItemInUse) | kListItemInUse;
    std::memset(item->text, 0, sizeof item->text);
    item->word = 0;
    if ((flags & kListItemText) && !(flags & kListItemByRef)) {
        if (value.text) CopyListText(item->text, value.text, ListItem::kTextSize - 2);
    } else {
        item->word = value.word;
    }
    if (iconId != 0 && manager)
        item->icon.Init(manager->GetIconDefinition(iconId));
    else if (item->icon.sequences || item->icon.currentShape || item->icon.pixels)
        item->icon.Init(nullptr);
    // An earlier state is applied again from 0 through SetItemState, after the new text and icon
    // are in place.
    if (item->state != 0) {
        const int s = item->state;
        item->state = 0;
        SetItemState(item, s);
    }
}

ListItem* CWndList::ChainCell(int row, int n) const {
    // n counts the cells after the first, which is the row's own record: n 0 is the second column,
    // n 1 the third. A shorter chain gives null.
    if (!ValidRow(row) || n < 0) return nullptr;
    ListItem* c = items[static_cast<size_t>(row)]->next;
    for (int i = 0; c && i < n; ++i) c = c->next;
    return c;
}

// Searches the rows' first records only, so a record from further along a chain gives -1.
int CWndList::RowOf(const ListItem* item) const {
    if (!item) return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    return -1;
}

// hasToken tells FreeRecord and the destructor that there is a token to revoke; records never
// shown to a script skip that call. A null item gives 0.
uint32_t CWndList::RecordToken(ListItem* item) {
    if (!item) return 0;
    const uint32_t token = GetScriptRefs().Issue(item, ScriptRefKind::ListRecord, ScriptRefLife::Transient);
    if (token) item->hasToken = 1;
    return token;
}

// A resolved token may belong to another list, so the record is also looked for in this list's own
// chains. The search takes time in proportion to the cells.
ListItem* CWndList::RecordOfToken(uint32_t token) const {
    auto* item = GetScriptRefs().Resolve<ListItem>(token, ScriptRefKind::ListRecord);
    if (!item) return nullptr;
    for (ListItem* row : items)
        for (ListItem* c = row; c; c = c->next)
            if (c == item) return item;
    return nullptr;
}

// The event is queued, not run at once. A row of -1 travels as 0xFFFFFFFF, and a null item as
// token 0.
void CWndList::PostRowEvent(int event, int row, ListItem* item) {
    if (manager) manager->PostEvent(handle, event, static_cast<uint32_t>(row), RecordToken(item));
}

// With a size above 0 the buffer always ends up terminated, and it stays empty for a null item or
// a reference that no longer resolves.
void CWndList::CellText(const ListItem* item, char* out, int size) const {
    if (size <= 0) return;
    out[0] = 0;
    if (!item) return;
    if (item->flags & kListItemText) {
        const char* source = item->text;
        if (item->flags & kListItemByRef) {
            // A bound text record, or a text named directly.
            const auto* bound = GetScriptRefs().Resolve<const WndBoundText>(item->word, ScriptRefKind::BoundValue);
            const char* named = GetScriptRefs().Resolve<const char>(item->word, ScriptRefKind::Text);
            // A bound record with a text wins over a directly named one.
            source = bound && bound->text ? bound->text : named ? named : "";
        }
        // A caller's text longer than the buffer is cut at a whole character.
        CopyCharsN(out, source, size - 1);
        return;
    }
    // For a plain number word is the value itself; for a reference it is the token, replaced below
    // by the bound variable's current value.
    uint32_t number = item->word;
    if ((item->flags & kListItemNumber) && (item->flags & kListItemByRef)) {
        const auto* bound = GetScriptRefs().Resolve<const WndBoundNumber>(item->word, ScriptRefKind::BoundNumber);
        if (bound && bound->type == WndBoundNumber::Type::Signed && bound->signedValue)
            number = static_cast<uint32_t>(*bound->signedValue);
        else if (bound && bound->type == WndBoundNumber::Type::Unsigned && bound->unsignedValue)
            number = *bound->unsignedValue;
        else
            return;  // a revoked binding shows nothing
    }
    const std::string shown = FormatWndNumber(kWndTextSigned, number, multiplier, divisor);
    CopyCharsN(out, shown.c_str(), size - 1);
}

// Layout.

CWndList::Layout CWndList::GetLayout() const {
    // When several of these style bits are set, the first tested wins, so multi-column beats both
    // grids.
    if (style & kListStyleMultiColumn) return Layout::MultiColumn;
    if (style & kListStyleGridLines) return Layout::GridLines;
    if (style & kListStyleGridColumns) return Layout::GridColumns;
    return Layout::None;
}

// Looked up by handle at every call, so a scroll bar destroyed meanwhile gives null, and callers
// go on as if the list stood at position 0.
CWndScroll* CWndList::ScrollBar() const {
    if (!manager || !scrollHandle) return nullptr;
    CWndBase* wnd = manager->GetWnd(scrollHandle);
    return wnd && wnd->IsKind(kWndKindScroll) ? dynamic_cast<CWndScroll*>(wnd) : nullptr;
}

void CWndList::PostCreate() {
    CWndStatic::PostCreate();
    // Runs here rather than in Create because it looks for the scroll bar among the children.
    LayoutCells(GetLayout());
}

void CWndList::LayoutCells(Layout layout) {
    scrollHandle = 0;
    if (manager) {
        for (WndHandle h : children) {
            CWndBase* child = manager->GetWnd(h);
            if (child && child->IsKind(kWndKindScroll)) {
                scrollHandle = h;
                break;
            }
        }
    }
    // The scroll position counts lines in a multi-column list and in a grid by lines, columns
    // in a grid by columns: the page is the visible lines or columns (a multi-column list paged
    // by its column count could not scroll its last rows into view).
    if (CWndScroll* bar = ScrollBar())
        bar->SetPage(layout == Layout::MultiColumn || layout == Layout::GridLines ? rows : cols);
    // Gaps come off before the division. With a height of 105, 3 rows and a gap of 2, (105 - 4) /
    // 3 gives cells of 33; if the gaps alone exceed the space, the size is 0.
    cellHeight = ClampToInt32(std::max<int64_t>(0, (int64_t{workHeight} - int64_t{rows - 1} * gapY) / rows));
    cellWidth = ClampToInt32(std::max<int64_t>(0, (int64_t{workWidth} - int64_t{cols - 1} * gapX) / cols));
    if (layout == Layout::MultiColumn) {
        // These entries are appended, not replaced, so the loop counts on both vectors being
        // empty. The clamp keeps each value within their 16 bits.
        for (int i = 0; i < cols; ++i) {
            columnWidths.push_back(static_cast<uint16_t>(std::clamp(cellWidth, 0, 0xFFFF)));
            columnGaps.push_back(static_cast<uint16_t>(std::clamp(gapX, 0, 0xFFFF)));
        }
    } else {
        // A grid shrinks the work area to what its cells and gaps fill and centres it: in the
        // example of 105 the spare is 2, so workY moves down by 1. A multi-column list keeps its
        // area.
        const int64_t spareW = int64_t{workWidth} - int64_t{cols} * cellWidth - int64_t{cols - 1} * gapX;
        const int64_t spareH = int64_t{workHeight} - int64_t{rows} * cellHeight - int64_t{rows - 1} * gapY;
        workWidth = ClampToInt32(workWidth - spareW);
        workX = ClampToInt32(workX + spareW / 2);
        workHeight = ClampToInt32(workHeight - spareH);
        workY = ClampToInt32(workY + spareH / 2);
    }
    RefreshScrollRange();
}

// Must run whenever the number of items changes, since the range follows it. Ten items in a grid
// by lines with 3 columns make 4 lines, so the range is 0 to 3; an empty list gives 0 to 0.
void CWndList::RefreshScrollRange() {
    CWndScroll* bar = ScrollBar();
    if (!bar) return;
    const int64_t n = static_cast<int64_t>(items.size());
    int64_t lines = n;
    switch (GetLayout()) {
        case Layout::MultiColumn: break;
        case Layout::GridLines: lines = CeilDiv(n, cols); break;
        default: lines = CeilDiv(n, rows); break;
    }
    bar->SetRange(0, ClampToInt32(std::max<int64_t>(lines - 1, 0)));
}

int CWndList::GetScrollPos() const {
    const CWndScroll* bar = ScrollBar();
    return bar ? bar->GetPos() : 0;
}

void CWndList::SetScrollPos(int pos) {
    if (CWndScroll* bar = ScrollBar()) bar->SetPos(pos, true);
}

// Turns the scroll position into a row index: in a grid by lines with 3 columns, position 2 starts
// at row 6.
int CWndList::GetFirstVisible() const {
    const int64_t pos = GetScrollPos();
    switch (GetLayout()) {
        case Layout::MultiColumn: return ClampToInt32(pos);
        case Layout::GridLines: return ClampToInt32(pos * cols);
        case Layout::GridColumns: return ClampToInt32(pos * rows);
        default: return ClampToInt32(pos);
    }
}

// Geometry.

int CWndList::LineFromY(int y) const {
    const int64_t dy = int64_t{y} - WorkTop();
    const int64_t step = int64_t{cellHeight} + gapY;
    if (dy < 0 || step <= 0) return -1;
    const int64_t line = dy / step;
    if (line >= rows || dy % step >= cellHeight) return -1;
    return static_cast<int>(line);
}

int CWndList::ItemFromPoint(int x, int y) const {
    const int line = LineFromY(y);
    if (line < 0) return -1;
    const int64_t dx = int64_t{x} - WorkLeft();
    const int64_t pos = GetScrollPos();
    int64_t row;
    const Layout layout = GetLayout();
    if (layout == Layout::MultiColumn) {
        if (dx < 0 || dx >= workWidth) return -1;
        row = pos + line;
    } else {
        const int64_t step = int64_t{cellWidth} + gapX;
        if (dx < 0 || step <= 0) return -1;
        const int64_t column = dx / step;
        if (column >= cols || dx % step >= cellWidth) return -1;
        if (layout == Layout::GridLines)
            row = (pos + line) * cols + column;
        else
            row = (pos + column) * rows + line;
    }
    return row >= 0 && row < static_cast<int64_t>(items.size()) ? static_cast<int>(row) : -1;
}

// Numbers columns as ChainCell does, so the second column is 0. The first column returns -1, the
// same as a miss.
int CWndList::ColumnFromPoint(int x, int y) const {
    if (!IsMultiColumn() || LineFromY(y) < 0) return -1;
    int64_t start = WorkLeft();
    const size_t n = std::min(columnWidths.size(), static_cast<size_t>(cols));
    for (size_t j = 0; j < n; ++j) {
        const int64_t gap = j < columnGaps.size() ? columnGaps[j] : 0;
        if (x >= start && x < start + columnWidths[j]) return static_cast<int>(j) - 1;
        start += columnWidths[j] + gap;
    }
    return -1;
}

// Right and bottom are the last pixels inside the rectangle. A row scrolled out of view returns
// false with nothing written, and any of the pointers may be null.
bool CWndList::GetItemRect(int row, int* l, int* t, int* r, int* b) const {
    if (!ValidRow(row)) return false;
    const int64_t pos = GetScrollPos();
    int64_t x0, y0, x1, y1;
    switch (GetLayout()) {
        case Layout::MultiColumn: {
            if (row < pos || row >= pos + rows) return false;
            x0 = WorkLeft();
            x1 = WorkLeft() + workWidth - 1;
            y0 = WorkTop() + (row - pos) * (int64_t{cellHeight} + gapY);
            break;
        }
        case Layout::GridLines:
        case Layout::GridColumns: {
            const bool byLines = GetLayout() == Layout::GridLines;
            const int64_t rel = row - pos * (byLines ? cols : rows);
            if (rel < 0 || rel >= int64_t{cols} * rows) return false;
            const int64_t column = byLines ? rel % cols : rel / rows;
            const int64_t line = byLines ? rel / cols : rel % rows;
            x0 = WorkLeft() + column * (int64_t{cellWidth} + gapX);
            y0 = WorkTop() + line * (int64_t{cellHeight} + gapY);
            x1 = x0 + cellWidth - 1;
            break;
        }
        default: return false;
    }
    y1 = y0 + cellHeight - 1;
    if (l) *l = ClampToInt32(x0);
    if (t) *t = ClampToInt32(y0);
    if (r) *r = ClampToInt32(x1);
    if (b) *b = ClampToInt32(y1);
    return true;
}

// A negative n means the whole row; n 0 is the second column, hence the n + 1. With widths 50 and
// 30 and a gap of 2, that cell runs from 52 to 81 past the left edge.
bool CWndList::GetCellRect(int row, int n, int* l, int* t, int* r, int* b) const {
    if (!IsMultiColumn() || n < 0) return GetItemRect(row, l, t, r, b);
    if (n >= cols - 1 || static_cast<size_t>(n) + 1 >= columnWidths.size()) return false;
    int top0 = 0, bottom0 = 0;
    if (!GetItemRect(row, nullptr, &top0, nullptr, &bottom0)) return false;
    int64_t x0 = WorkLeft();
    for (int j = 0; j <= n; ++j) x0 += columnWidths[static_cast<size_t>(j)] + int64_t{columnGaps[static_cast<size_t>(j)]};
    if (l) *l = ClampToInt32(x0);
    if (r) *r = ClampToInt32(x0 + columnWidths[static_cast<size_t>(n) + 1] - 1);
    if (t) *t = top0;
    if (b) *b = bottom0;
    return true;
}

// Scrolls no further than needed. With 5 lines shown from position 0, row 7 gives target 7 - 5 + 1
// = 3, so it becomes the last line.
void CWndList::EnsureVisible(int row) {
    if (!ValidRow(row)) return;
    const int64_t pos = GetScrollPos();
    int64_t target = pos;
    switch (GetLayout()) {
        case Layout::MultiColumn:
            if (row < pos)
                target = row;
            else if (row >= pos + rows)
                target = int64_t{row} - rows + 1;
            break;
        case Layout::GridLines:
        case Layout::GridColumns: {
            // The first visible index steps by whole lines (columns) until the row is on screen.
            const int64_t step = GetLayout() == Layout::GridLines ? cols : rows;
            const int64_t onScreen = int64_t{cols} * rows;
            int64_t first = pos * step;
            if (row < first) first = (row / step) * step;
            if (row >= first + onScreen) first = (row / step - onScreen / step + 1) * step;
            target = first / step;
            break;
        }
        default: target = row; break;
    }
    SetScrollPos(ClampToInt32(target));
}

// Drawing.

void CWndList::Draw() {
    CWndBase::Draw();
    // The font must be pushed before the metrics are read, since DrawBaseItem places text by
    // lineHeight. The PopFont at the end balances it, so no path may return early.
    PushWndFont();
    glyphWidth = GetWideFontWidth();
    lineHeight = WndFontLineHeight();
    const int64_t x0 = WorkLeft(), y0 = WorkTop();
    const int64_t pos = GetScrollPos();
    const int64_t count = static_cast<int64_t>(items.size());
    const auto cell = [&](int64_t x, int64_t y, int64_t w, int64_t row, ListItem* item, bool first) {
        DrawItem(ClampToInt32(x), ClampToInt32(y), ClampToInt32(x + w - 1), ClampToInt32(y + cellHeight - 1), static_cast<int>(row), item,
                 first);
    };
    switch (GetLayout()) {
        case Layout::MultiColumn: {
            int64_t y = y0;
            for (int64_t i = 0; i < rows && pos + i < count; ++i, y += int64_t{cellHeight} + gapY) {
                const int64_t row = pos + i;
                int64_t x = x0;
                ListItem* c = items[static_cast<size_t>(row)];
                // A chain shorter than the columns leaves the rest of the line undrawn.
                for (size_t j = 0; c && j < static_cast<size_t>(cols) && j < columnWidths.size(); ++j, c = c->next) {
                    cell(x, y, columnWidths[j], row, c, j == 0);
                    x += columnWidths[j] + int64_t{j < columnGaps.size() ? columnGaps[j] : 0};
                }
            }
            break;
        }
        case Layout::GridLines:
        case Layout::GridColumns: {
            const bool byLines = GetLayout() == Layout::GridLines;
            const int64_t first = pos * (byLines ? cols : rows);
            for (int64_t k = 0; k < int64_t{cols} * rows; ++k) {
                const int64_t row = first + k;
                // Rows rise with k, so the first one past the end finishes the drawing.
                if (row < 0 || row >= count) break;
                const int64_t column = byLines ? k % cols : k / rows;
                const int64_t line = byLines ? k / cols : k % rows;
                cell(x0 + column * (int64_t{cellWidth} + gapX), y0 + line * (int64_t{cellHeight} + gapY), cellWidth, row,
                     items[static_cast<size_t>(row)], true);
            }
            break;
        }
        default: break;
    }
    Painter().PopFont();
}

void CWndList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool firstCell) {
    DrawBaseItem(l, t, r, b, item, firstCell, BaseItemLook{});
}

// Chooses a state, places icon and text by the style bits in 64-bit sums, then draws. The values
// in look override the record's own state, colour and text position.
void CWndList::DrawBaseItem(int l, int t, int r, int b, ListItem* item, bool firstCell, const BaseItemLook& look) {
    if (!item) return;
    int s = item->state;
    // In a check list the focus state is not shown as such: the check mark decides between down
    // and normal.
    if (IsCheckList() && s == kWndStateFocus) s = item->checked ? kWndStateDown : kWndStateNormal;
    if (look.state >= 0) s = std::clamp(look.state, 0, 3);
    const bool highlight = s == kWndStateFocus || s == kWndStateDown;
    // Called for highlighted cells only, before or after the content as backgroundLast says. The
    // check icon is part of it, so a cell in another state shows none.
    const auto back = [&] {
        FillBackground(l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
        if ((firstCell || look.checkIconEveryCell) && IsCheckList() && checkIcon)
            checkIcon->Draw(l, t, plane, checkIcon->GetWidth(), checkIcon->GetHeight());
    };
    if (!backgroundLast && highlight) back();
    char text[128];
    CellText(item, text, sizeof text);
    const int64_t tw = text[0] ? GetRichTextWidth(text, false) : 0;
    const int64_t th = lineHeight;
    const int64_t iw = item->icon.GetWidth(), ih = item->icon.GetHeight();
    // The gap counts only between an icon and a text that are both there.
    const int64_t gap = iw != 0 && tw != 0 ? iconGap : 0;
    const int64_t ox = textOffsetX, oy = textOffsetY;
    int64_t ix, iy, tx, ty;
    if (style & kListStyleIconAbove) {
        if (style & kListStyleHCentre) {
            ix = l + (int64_t{r} - iw - l + 1) / 2;
            tx = l + (int64_t{r} - tw - l + 1) / 2;
        } else if (style & kListStyleRight) {
            ix = r - iw;
            tx = r - tw;
        } else {
            ix = l;
            tx = (style & kListStyleNoOffsetX) ? l : l + ox;
        }
        if (style & kListStyleVCentre) {
            iy = t + (int64_t{b} - (gap + ih + th) - t + 1) / 2;
            ty = iy + gap + ih;
        } else if (style & kListStyleBottom) {
            ty = b - th;
            iy = ty - gap - ih;
        } else {
            iy = t;
            ty = t + gap + ih + ((style & kListStyleNoOffsetY) ? 0 : oy);
        }
    } else {
        if (style & kListStyleHCentre) {
            // Icon, gap and text are centred as one block. In a cell from 0 to 99 with an icon of
            // 16, a gap of 4 and a text of 40, the icon starts at 20 and the text at 40, leaving
            // 20 on both sides.
            ix = l + (int64_t{r} - gap - iw - tw - l + 1) / 2;
            tx = ix + gap + iw;
        } else if (style & kListStyleRight) {
            tx = r - tw;
            ix = tx - gap - iw;
        } else {
            ix = l;
            tx = l + iw + gap + ((style & kListStyleNoOffsetX) ? 0 : ox);
        }
        if (style & kListStyleVCentre) {
            ty = t + (int64_t{b} - th - t + 1) / 2;
            iy = t + (int64_t{b} - ih - t + 1) / 2;
        } else if (style & kListStyleBottom) {
            ty = b - th;
            iy = b - ih;
        } else {
            iy = t;
            ty = (style & kListStyleNoOffsetY) ? t : t + oy;
        }
    }
    if (text[0]) {
        int colour = fgColors ? WndColor565(fgColors->entry[std::clamp(s, 0, 3)]) : 0;
        if (look.colour >= 0) colour = look.colour;
        // Moves the text alone; the icon stays where the alignment put it.
        if (look.textAtCellOrigin) tx = l, ty = t;
        Painter().DrawRichText(text, ClampToInt32(tx), ClampToInt32(ty), plane, colour, WndTextShadow(colour));
    }
    item->icon.Draw(ClampToInt32(ix), ClampToInt32(iy), plane, static_cast<int>(iw), static_cast<int>(ih));
    if (backgroundLast && highlight) back();
}

// Sorting.

void CWndList::Sort(int order, ListCompare compare, void* user) {
    if (!compare || (order != 0 && order != 1)) return;
    // The record is remembered, not the index, so the selection follows its row to the new place.
    ListItem* selectedItem = GetItem(selected);
    const size_t n = items.size();
    // After each outer pass items[i] holds the row that belongs there. This takes n * (n - 1) / 2
    // comparisons and may reorder equal rows: B1, B2, A becomes A, B2, B1. Swapping the row
    // pointers takes whole chains along.
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const int r = compare(items[j], items[i], user);
            if ((order == 0 && r < 0) || (order == 1 && r > 0)) std::swap(items[i], items[j]);
        }
    }
    if (selectedItem) selected = RowOf(selectedItem);
}
