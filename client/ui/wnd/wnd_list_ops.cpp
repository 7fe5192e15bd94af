// The list control's row operations: adding, changing, deleting, expanding and walking rows,
// and the selection. Every row, cell and child index is checked.
#include <algorithm>

#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"

// Index bookkeeping.

void CWndList::ShiftForInsert(int pos, int count) {
    // Call this with the position of the first new row. Inserting 3 rows at 2 turns index 2 into 5
    // and leaves 1 alone; -1 stays -1 because pos is never negative.
    for (int32_t* index : {&current, &pressed, &selected})
        if (*index >= pos) *index += count;
}

void CWndList::ShiftForRemove(int pos) {
    // An index on the removed row becomes -1 instead of sliding to its neighbour. Callers that
    // drop several rows must go from the last to the first.
    for (int32_t* index : {&current, &pressed, &selected}) {
        if (*index == pos)
            *index = -1;
        else if (*index > pos)
            --*index;
    }
}

// Adding and changing.

bool CWndList::AddItem(uint32_t flags, ListValue value, int iconId) {
    // Builds a whole row, with one record per column in a multi-column list. It goes to the end,
    // so no stored index has to shift.
    ListItem* row = AllocRecord();
    if (!row) return false;
    FillRecord(row, flags, value, iconId);
    // The further cells of a multi-column row, empty.
    ListItem* tail = row;
    if (IsMultiColumn())
        for (int i = 1; i < cols; ++i) {
            ListItem* cell = AllocRecord();
            // Running out of records leaves a shorter row, which is still added; code that walks
            // the cells must not count on cols of them.
            if (!cell) break;
            tail->next = cell;
            tail = cell;
        }
    items.push_back(row);
    RefreshScrollRange();
    return true;
}

bool CWndList::InsertItem(int pos, uint32_t flags, ListValue value, int iconId) {
    ListItem* row = AllocRecord();
    if (!row) return false;
    // A new row starts without children and is no child itself, so both tree bits are removed from
    // the caller's flags.
    FillRecord(row, flags & ~(kListItemChild | kListItemExpanded), value, iconId);
    // A negative position or one past the last row appends, and then no index needs to move.
    if (pos < 0 || pos >= GetItemCount()) {
        items.push_back(row);
    } else {
        items.insert(items.begin() + pos, row);
        ShiftForInsert(pos, 1);
    }
    RefreshScrollRange();
    return true;
}

bool CWndList::InsertChildItem(int row, int pos, uint32_t flags, ListValue value, int iconId) {
    if (!ValidRow(row)) return false;
    ListItem* parent = items[static_cast<size_t>(row)];
    const int children = GetChildCount(row);
    // Any position outside 0 .. children means behind the last child.
    const int at = pos < 0 || pos > children ? children : pos;
    ListItem* child = AllocRecord();
    if (!child) return false;
    FillRecord(child, (flags & ~kListItemExpanded) | kListItemChild, value, iconId);
    if (parent->flags & kListItemExpanded) {
        // Expanded children are ordinary entries of items right behind the parent. With row 5 and
        // two children at 6 and 7, appending gives at 2 and index 8.
        const int index = row + 1 + at;
        items.insert(items.begin() + index, child);
        ShiftForInsert(index, 1);
        RefreshScrollRange();
    } else {
        // A collapsed parent takes the child into its chain. Holding the address of the link makes
        // the first place and later ones the same case. The number of rows does not change, so the
        // scroll range is left alone.
        ListItem** link = &parent->next;
        for (int i = 0; i < at && *link; ++i) link = &(*link)->next;
        child->next = *link;
        *link = child;
    }
    return true;
}

bool CWndList::SetItem(int row, uint32_t flags, ListValue value, int iconId) {
    ListItem* item = GetItem(row);
    if (!item) return false;
    FillRecord(item, flags, value, iconId);
    return true;
}

bool CWndList::SetSubItem(int row, int n, uint32_t flags, ListValue value, int iconId) {
    ListItem* cell = ChainCell(row, n);
    if (!cell) return false;
    FillRecord(cell, flags, value, iconId);
    return true;
}

bool CWndList::SetItemData(int row, void* data) {
    ListItem* item = GetItem(row);
    if (!item) return false;
    // The former pointer is overwritten without passing through FreeItemData, so a caller
    // replacing data has to deal with the old record first.
    item->data = data;
    return true;
}

void* CWndList::GetItemData(int row) const {
    const ListItem* item = GetItem(row);
    return item ? item->data : nullptr;
}

bool CWndList::SetSubItemData(int row, int n, void* data) {
    ListItem* cell = ChainCell(row, n);
    if (!cell) return false;
    cell->data = data;
    return true;
}

void* CWndList::GetSubItemData(int row, int n) const {
    const ListItem* cell = ChainCell(row, n);
    return cell ? cell->data : nullptr;
}

bool CWndList::SetChildItemData(int row, int n, void* data) {
    ListItem* child = GetChildItem(row, n);
    if (!child) return false;
    child->data = data;
    return true;
}

// Finds a child whether the parent is expanded or collapsed, so callers need not know which form
// it is in.
ListItem* CWndList::GetChildItem(int row, int n) const {
    const ListItem* parent = GetItem(row);
    if (!parent || n < 0) return nullptr;
    if (parent->flags & kListItemExpanded) {
        const int64_t index = int64_t{row} + n + 1;
        if (index >= GetItemCount()) return nullptr;
        // Each row up to the wanted one must be a child, or the index has run into the next
        // parent. For row 3 and n 1, rows 4 and 5 are both checked.
        for (int64_t i = row + 1; i <= index; ++i)
            if (!(items[static_cast<size_t>(i)]->flags & kListItemChild)) return nullptr;
        return items[static_cast<size_t>(index)];
    }
    return ChainCell(row, n);
}

const char* CWndList::GetItemText(int row) const {
    const ListItem* item = GetItem(row);
    // This is the record's own buffer, so the pointer must not be kept beyond the row's deletion.
    // Bound texts and numbers are turned into text by CellText.
    return item ? item->text : "";
}

int CWndList::GetSubItemCount(int row) const {
    const ListItem* item = GetItem(row);
    int n = 0;
    // The row's first cell is not counted: a full row of 3 columns gives 2. For a collapsed tree
    // row this is the number of children.
    for (const ListItem* c = item ? item->next : nullptr; c; c = c->next) ++n;
    return n;
}

int CWndList::GetChildCount(int row) const {
    const ListItem* item = GetItem(row);
    if (!item) return 0;
    if (!(item->flags & kListItemExpanded)) return GetSubItemCount(row);
    int n = 0;
    // The children of an expanded row are the unbroken run of kListItemChild rows behind it; the
    // first row without that bit ends the run.
    for (size_t i = static_cast<size_t>(row) + 1; i < items.size() && (items[i]->flags & kListItemChild); ++i) ++n;
    return n;
}

bool CWndList::IsChildItem(int row) const {
    const ListItem* item = GetItem(row);
    return item && (item->flags & kListItemChild);
}

// Deleting.

bool CWndList::DeleteItem(int row) {
    // Removes this one row with its chain. Expanded children are separate rows and stay, so use
    // DeleteItemTree to take them along.
    if (!ValidRow(row)) return false;
    ListItem* item = items[static_cast<size_t>(row)];
    // A must-one-check list keeps one row selected: the row that takes the place of the only
    // selected one.
    int replacement = -1;
    // The replacement is an index as it will be after the erase. Of 5 rows, deleting row 1 picks
    // 1, the former row 2, and deleting row 4 picks 3.
    if (mustOneCheck && item->checked && selCount == 1 && GetItemCount() >= 2)
        replacement = row == GetItemCount() - 1 ? row - 1 : row;
    // The indexes and items are put right before the record is freed, so FreeItemData runs on a
    // list that no longer holds the row.
    ShiftForRemove(row);
    items.erase(items.begin() + row);
    FreeChain(item);
    if (replacement >= 0) SetSel(replacement, true, true);
    if (items.empty() && manager && manager->captureHandle == handle) manager->captureHandle = 0;
    RefreshScrollRange();
    return true;
}

bool CWndList::DeleteItemTree(int row) {
    ListItem* item = GetItem(row);
    if (!item) return false;
    if (item->flags & kListItemChild) {
        // The only child of the row before it: that row is expanded no more.
        const bool childBehind = ValidRow(row + 1) && (items[static_cast<size_t>(row) + 1]->flags & kListItemChild);
        if (row > 0 && !childBehind) {
            ListItem* before = items[static_cast<size_t>(row) - 1];
            if (!(before->flags & kListItemChild)) before->flags &= ~kListItemExpanded;
        }
    } else {
        // The child rows behind it, last first.
        int end = row + 1;
        while (ValidRow(end) && (items[static_cast<size_t>(end)]->flags & kListItemChild)) ++end;
        // Going backwards keeps the lower indexes valid: for row 4 with children 5 to 7 the order
        // is 7, 6, 5 and then 4 itself below.
        for (int i = end - 1; i > row; --i) DeleteItem(i);
    }
    return DeleteItem(row);
}

// Removes just the first selected row, with its children. The answer is 0 when a row was selected
// and -1 when none was.
int CWndList::DeleteSelItem() {
    const int row = GetSelIndex();
    if (row < 0) return -1;
    DeleteItemTree(row);
    return 0;
}

bool CWndList::DeleteSubItem(int row, int n) {
    if (!ValidRow(row) || n < 0) return false;
    ListItem* parent = items[static_cast<size_t>(row)];
    ListItem** link = &parent->next;
    // Counting starts at the record behind the row, so n 0 is the second cell or the first
    // collapsed child, and the row itself cannot be removed here.
    for (int i = 0; i < n && *link; ++i) link = &(*link)->next;
    ListItem* cell = *link;
    if (!cell) return false;
    *link = cell->next;
    // FreeChain frees all that hangs behind a record; without this cut the cells after the deleted
    // one would go too.
    cell->next = nullptr;
    FreeChain(cell);
    if (!parent->next) parent->flags &= ~kListItemExpanded;
    return true;
}

bool CWndList::DeleteChildItem(int row, int n, bool dropEmptyParent) {
    const ListItem* parent = GetItem(row);
    if (!parent || n < 0 || n >= GetChildCount(row)) return false;
    if (parent->flags & kListItemExpanded)
        DeleteItemTree(row + n + 1);
    else
        DeleteSubItem(row, n);
    // The deleted child lay behind the parent, so row still names the parent here.
    if (dropEmptyParent && GetChildCount(row) == 0) DeleteItemTree(row);
    return true;
}

void CWndList::Clear() {
    std::vector<ListItem*> old;
    // The rows are taken out first, so item data is freed while the list already looks empty and
    // no hook can reach a dying row through items.
    old.swap(items);
    for (ListItem* row : old) FreeChain(row);
    current = pressed = selected = -1;
    selCount = 0;
    RefreshScrollRange();
}

// Selection.

void CWndList::SetSel(int row, bool select, bool redraw) {
    // A disabled row can be neither selected nor deselected.
    ListItem* item = GetItem(row);
    if (!item || item->state == kWndStateDisable) return;
    if (style & kListStyleSingleSel) {
        // Single selection moves the mark. Going from row 2 to row 5 unchecks row 2 (selCount 1 to
        // 0), sets selected to 5, and the common code below checks row 5 (0 to 1).
        if (select) {
            if (selected != row) {
                if (ListItem* previous = GetItem(selected)) {
                    SetItemState(previous, kWndStateNormal);
                    if (previous->checked) {
                        previous->checked = 0;
                        --selCount;
                    }
                }
            }
            selected = row;
        } else {
            // With must-one-check the last selected row cannot be switched off; the selection can
            // only move by selecting another row.
            if (mustOneCheck && selCount < 2) return;
            if (selected == row) selected = -1;
        }
    } else if (!select && mustOneCheck && selCount < 2) {
        return;
    }
    // The count changes only with the flag: selecting a selected row twice counts it once.
    if ((item->checked != 0) != select) {
        item->checked = select ? 1 : 0;
        selCount += select ? 1 : -1;
    }
    // HitTestRows and Navigate pass false because they have set the row's state themselves.
    if (redraw) SetItemState(item, select ? kWndStateDown : kWndStateNormal);
}

// Reads the check marks rather than the selected field, which only single selection keeps. With
// several rows marked, the first in display order wins.
int CWndList::GetSelIndex() const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->checked) return static_cast<int>(i);
    return -1;
}

// Steps through a multiple selection: start with *index from GetSelIndex and call until -1 comes
// back. With rows 1 and 4 selected the calls return 1, 4 and -1. Each call returns the old *index
// and looks ahead for the next, so deleting rows in between makes *index stale.
int CWndList::GetNextSel(int* index) const {
    if (!index || !ValidRow(*index)) {
        if (index) *index = -1;
        return -1;
    }
    const int result = *index;
    *index = -1;
    for (size_t i = static_cast<size_t>(result) + 1; i < items.size(); ++i)
        if (items[i]->checked) {
            *index = static_cast<int>(i);
            break;
        }
    return result;
}

void CWndList::SetMustOneCheck(bool flag) {
    mustOneCheck = flag ? 1 : 0;
    // Turning the rule on selects row 0 at once if nothing is selected, unless that row is
    // disabled.
    if (flag && !items.empty() && GetSelIndex() < 0) SetSel(0, true, true);
}

void CWndList::EnableItem(int row, bool enable) {
    ListItem* item = GetItem(row);
    if (!item) return;
    // Disabling leaves the check mark and selCount as they are, so enabling can restore the
    // matching look.
    SetItemState(item, !enable ? kWndStateDisable : item->checked ? kWndStateDown : kWndStateNormal);
}

void CWndList::SetItemState(ListItem* item, int s) {
    if (!item || item->state == s) return;
    item->state = static_cast<uint16_t>(s);
    int frame = s;
    // In a check list the icon keeps showing the mark under the mouse: a checked row in focus has
    // state 1 but frame 2. The state itself must stay focus, since HitTestRows tests it before a
    // press.
    if (IsCheckList() && s == kWndStateFocus) frame = item->checked ? kWndStateDown : kWndStateNormal;
    item->icon.SetFrame(frame);
}

// Expanding and collapsing.

bool CWndList::Expand(int row, bool expand) {
    ListItem* item = GetItem(row);
    if (!item || (item->flags & kListItemChild)) return false;
    const bool expanded = (item->flags & kListItemExpanded) != 0;
    if (expand) {
        // A row with nothing behind it is not marked expanded, though the call still succeeds.
        if (expanded || !item->next) return true;
        std::vector<ListItem*> moved;
        for (ListItem* c = item->next; c;) {
            ListItem* next = c->next;
            // Each child becomes a row of its own. With the link left in place, freeing one child
            // row would free its siblings as well.
            c->next = nullptr;
            moved.push_back(c);
            c = next;
        }
        item->next = nullptr;
        items.insert(items.begin() + row + 1, moved.begin(), moved.end());
        // The rows behind keep naming the same records.
        ShiftForInsert(row + 1, static_cast<int>(moved.size()));
        item->flags |= kListItemExpanded;
    } else {
        if (!expanded) return true;
        int end = row + 1;
        while (ValidRow(end) && (items[static_cast<size_t>(end)]->flags & kListItemChild)) ++end;
        // Worked out before the loop below clears the marks it depends on.
        const bool lostOnlySelection = mustOneCheck && selCount == 1 &&
                                       std::any_of(items.begin() + row + 1, items.begin() + end,
                                                   [](const ListItem* c) { return c->checked != 0; });
        ListItem** tail = &item->next;
        while (*tail) tail = &(*tail)->next;
        for (int i = row + 1; i < end; ++i) {
            ListItem* c = items[static_cast<size_t>(i)];
            // Children in a chain are out of reach of GetSelIndex, so their marks are taken off
            // and uncounted before they leave items.
            if (c->checked) {
                c->checked = 0;
                --selCount;
            }
            if (c->state != kWndStateDisable) SetItemState(c, kWndStateNormal);
            // A child row's own chain goes along behind it (no record is lost).
            *tail = c;
            while (*tail) tail = &(*tail)->next;
        }
        // Last first, as each step renumbers what lies behind. With children 3 to 5, an index of 4
        // becomes -1 and 7 becomes 4; going upwards, 4 would slide to 3 and survive.
        for (int i = end - 1; i > row; --i) ShiftForRemove(i);
        items.erase(items.begin() + row + 1, items.begin() + end);
        item->flags &= ~kListItemExpanded;
        // The selection passes to the row behind the collapsed one, or to the collapsed row itself
        // when it is the last.
        if (lostOnlySelection && !items.empty()) SetSel(std::min(row + 1, GetItemCount() - 1), true, true);
    }
    RefreshScrollRange();
    return true;
}

// Here n counts rows that are not children, so it does not depend on what is expanded. With a
// parent at 0, its children at 1 and 2 and another parent at 3, n 1 means row 3.
bool CWndList::ExpandItem(int n, bool expand) {
    if (n < 0) return false;
    int seen = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->flags & kListItemChild) continue;
        if (seen++ == n) return Expand(static_cast<int>(i), expand);
    }
    return false;
}

bool CWndList::ExpandItemByRecord(const ListItem* item, bool expand) {
    const int row = RowOf(item);
    return row >= 0 && Expand(row, expand);
}

// Walking.

bool CWndList::ForEachItem(void* arg, ListPredicate predicate, int* group, int* child) const {
    int g = 0, c = 0;
    // The group is the parent's index in items, not a count of parents as in ExpandItem. If row 2
    // has children at 3 and 4 and the predicate stops at 4, the result is group 2, child 1.
    const auto out = [&] {
        if (group) *group = g;
        if (child) *child = c;
    };
    out();
    if (!predicate) return false;
    const int count = GetItemCount();
    int i = 0;
    while (i < count) {
        const ListItem* row = items[static_cast<size_t>(i)];
        if (row->flags & kListItemChild) {
            ++i;  // a child row without an expanded parent before it
            continue;
        }
        g = i;
        c = 0;
        out();
        if (predicate(row, arg)) return true;
        // Expanded children are read from the rows behind the parent and then skipped; otherwise
        // the chain is walked, which in a multi-column list means the further cells.
        if (row->flags & kListItemExpanded) {
            int j = i + 1;
            for (; j < count && (items[static_cast<size_t>(j)]->flags & kListItemChild); ++j) {
                if (predicate(items[static_cast<size_t>(j)], arg)) return out(), true;
                ++c;
            }
            i = j;
        } else {
            for (const ListItem* cell = row->next; cell; cell = cell->next) {
                if (predicate(cell, arg)) return out(), true;
                ++c;
            }
            ++i;
        }
    }
    // After a full walk the outputs hold the last group and its number of children or further
    // cells; for an empty list both are 0.
    out();
    return false;
}
