// The tree control: markers, its cells, the click that toggles a row, the sort by groups.
#include "client/ui/wnd/wnd_tree.h"

#include <algorithm>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {
// The room a missing expand icon leaves for the marker.
constexpr int kTreeMarkerWidth = 8;
}  // namespace

// Defined here rather than in the header; the two marker icons are held by unique_ptr and go with
// the tree.
CWndTree::~CWndTree() = default;

// Forces the one-column shape: the multi-column and grid-column styles are masked out of the extra
// style and grid lines are put in. It calls CWndStatic::Create directly, so a step added to
// CWndList::Create would not run for trees. values[0] is the visible row count, where 0 or less
// gives 1 row; values[1] and values[2] name the markers, and a 0 leaves that marker null, which
// the other methods test for.
bool CWndTree::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    const uint32_t extra = (extraStyle & ~(kListStyleMultiColumn | kListStyleGridColumns)) | kListStyleGridLines;
    if (!CWndStatic::Create(def, parent, extra)) return false;
    cols = 1;
    rows = std::clamp<int32_t>(def.values[0], 1, kMaxLines);
    gapX = 0;
    gapY = 0;
    if (def.values[1] != 0) SetIconSlot(expandIcon, def.values[1]);
    if (def.values[2] != 0) SetIconSlot(collapseIcon, def.values[2]);
    return true;
}

// Also passes over CWndList and goes to CWndStatic, then lays the cells out from the grid-lines
// branch that Create's style asks for.
void CWndTree::PostCreate() {
    CWndStatic::PostCreate();
    LayoutCells(Layout::GridLines);
}

// Child rows answer false at once, which holds the tree to two levels. For a top-level row, either
// children on the record's own chain or a child row standing directly below it will do, so the
// answer does not depend on the row being expanded.
bool CWndTree::HasChildren(int row) const {
    const ListItem* item = GetItem(row);
    if (!item || (item->flags & kListItemChild)) return false;
    return item->next || IsChildItem(row + 1);
}

void CWndTree::Draw() {
    CWndBase::Draw();
    // The font goes on before measuring: lineHeight is taken from it here and DrawItem centres its
    // text with that value. Each push needs the PopFont at the end.
    PushWndFont();
    glyphWidth = GetHalfFontWidth();
    lineHeight = WndFontLineHeight();
    // The indent follows the expand icon even for expanded rows, so the text does not shift when a
    // row toggles. Without that icon the cell starts 8 + 4 = 12 pixels in.
    const int64_t g = expandIcon ? expandIcon->GetWidth() : kTreeMarkerWidth;
    const int64_t x = WorkLeft();
    int64_t y = WorkTop();
    const int64_t pos = GetScrollPos();
    // Stops at the visible rows or at the last item, whichever comes first: with 5 rows, 7 items
    // and scroll position 4, rows 4, 5 and 6 are drawn. Positions are summed in 64 bits and
    // clamped only when handed on.
    for (int64_t i = 0; i < rows && pos + i < GetItemCount(); ++i, y += int64_t{cellHeight} + gapY) {
        const int row = static_cast<int>(pos + i);
        ListItem* item = items[static_cast<size_t>(row)];
        CIconShape* marker = (item->flags & kListItemExpanded) ? collapseIcon.get() : expandIcon.get();
        if (marker && HasChildren(row))
            marker->Draw(ClampToInt32(x + 2), ClampToInt32(y + (int64_t{cellHeight} - marker->GetHeight()) / 2), plane,
                         marker->GetWidth(), marker->GetHeight());
        DrawItem(ClampToInt32(x + g + 4), ClampToInt32(y), ClampToInt32(x + cellWidth - 1), ClampToInt32(y + cellHeight - 1), row, item, true);
    }
    Painter().PopFont();
}

void CWndTree::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    if (!item) return;
    int s = item->state;
    // Focus has no look of its own in a tree: the row falls back to its checked flag, so a checked
    // row stays highlighted.
    if (s == kWndStateFocus) s = item->checked ? kWndStateDown : kWndStateNormal;
    const bool highlight = s == kWndStateFocus || s == kWndStateDown;
    char text[kTextBufferSize];
    CellText(item, text, sizeof text);
    const int64_t tw = text[0] ? GetTextWidth(text, false) : 0;
    const int64_t iw = item->icon.GetWidth(), ih = item->icon.GetHeight();
    // The highlight hugs the content and is cut at the cell width: offset 2, text 60 and icon 16
    // give 2 + 60 + 16 + 4 = 82 pixels, or 70 in a 70-pixel cell.
    const int32_t highlightWidth = ClampToInt32(std::min<int64_t>(cellWidth, int64_t{textOffsetX} + tw + iw + 4));
    // backgroundLast picks the order: filled here, the highlight lies under text and icon; filled
    // at the end, it is painted after them.
    if (!backgroundLast && highlight) FillBackground(l, t, highlightWidth, cellHeight, s);
    if (text[0]) {
        // The clamp keeps an unexpected state inside the four colour entries; without a colour
        // table the text colour is 0.
        const int colour = fgColors ? WndColor565(fgColors->entry[std::clamp(s, 0, 3)]) : 0;
        Painter().DrawText(text, ClampToInt32(int64_t{l} + textOffsetX + iw + 3),
                           ClampToInt32(int64_t{t} + textOffsetY + (int64_t{cellHeight} - lineHeight) / 2), plane, colour,
                           WndTextShadow(colour));
    }
    item->icon.Draw(ClampToInt32(int64_t{l} + 1), ClampToInt32(t + (int64_t{cellHeight} - ih) / 2), plane, static_cast<int>(iw),
                    static_cast<int>(ih));
    if (backgroundLast && highlight) FillBackground(l, t, highlightWidth, cellHeight, s);
}

WndHandle CWndTree::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    bool pressedNow = false;
    const WndHandle result = HitTestRows(x, y, wheel, mouseCode, &pressedNow);
    // A press toggles a top-level row (child rows refuse).
    if (pressedNow)
        if (ListItem* item = GetItem(pressed)) ExpandItemByRecord(item, !(item->flags & kListItemExpanded));
    // The handle was settled before the toggle, so expanding or collapsing the row does not change
    // the answer.
    return result;
}

// One icon of each sort serves all rows, so each is advanced once per tick here and not per row in
// Draw.
void CWndTree::Process() {
    CWndList::Process();
    if (expandIcon) expandIcon->Animate();
    if (collapseIcon) collapseIcon->Animate();
}

void CWndTree::Sort(int order, ListCompare compare, void* user) {
    // Groups: each top-level row with the child rows standing behind it.
    struct Group {
        // An index into items, valid only while items keeps its old order; hence the result is
        // built apart and swapped in at the end.
        size_t first, count;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < items.size(); ++i) {
        // A child row at the very front has no group to join and starts one of its own.
        if ((items[i]->flags & kListItemChild) && !groups.empty())
            ++groups.back().count;
        else
            groups.push_back({i, 1});
    }
    std::vector<Group> placed;
    placed.reserve(groups.size());
    for (const Group& g : groups) {
        // Insertion sort: a group goes before the first placed group it strictly beats, else to
        // the end, so equal groups keep their order. With order 0 and keys 3, 1, 3 the steps are
        // 3; 1 3; 1 3 3. Another order value or a null compare leaves the rows as they were.
        size_t at = placed.size();
        if (compare && (order == 0 || order == 1))
            for (size_t k = 0; k < placed.size(); ++k) {
                const int r = compare(items[g.first], items[placed[k].first], user);
                if ((order == 0 && r < 0) || (order == 1 && r > 0)) {
                    at = k;
                    break;
                }
            }
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), g);
    }
    std::vector<ListItem*> sorted;
    sorted.reserve(items.size());
    for (const Group& g : placed)
        for (size_t k = 0; k < g.count; ++k) sorted.push_back(items[g.first + k]);
    // Only pointers change places; the records themselves are neither copied nor freed.
    items.swap(sorted);
    // The selection is an index and the rows have moved, so it is found again from the checked
    // flags: the last checked row wins, and -1 stays when none is checked.
    selected = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->checked) selected = static_cast<int>(i);
}
