// The list's rows against a plain reference model: random sequences of adding, inserting,
// child insertion, expanding, collapsing, deleting rows, trees and chained cells, selecting,
// must-one-check and clearing, in single and multiple selection lists. After each step the
// rows, their flags, the child order, the cursor, pressed and selected indices and the selected
// count agree, and the count equals the number of checked rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_list.h"

namespace {

// Random operations are applied to a CWndList and then to a ListModel, and ListModelAgrees
// compares the two after every step. Each row carries a unique number, as the text in the list and
// as id in the model, so a misplaced row is noticed even when its flags match. Children of a
// collapsed row wait in its chain; expanding moves them into the flat row vector behind their
// parent, and collapsing moves them back. The model's row indices and checked count must follow
// each such move, which is where most of its rules lie.
struct ListModelNode {
    int id = 0;
    bool child = false, expanded = false, checked = false;
    // Empty while the row is expanded, because Expand empties it and InsertChild then adds to the
    // rows instead.
    std::vector<ListModelNode> chain;
};

// The reference: the rules written plainly over vectors.
struct ListModel {
    std::vector<ListModelNode> rows;
    // Row indices, with -1 for none, and the number of checked rows. SetSel changes selected only
    // in single mode, so it stays -1 in a multiple selection list.
    int current = -1, pressed = -1, selected = -1, count = 0;
    bool single = false, mustOne = false;

    int N() const { return static_cast<int>(rows.size()); }
    bool Valid(int r) const { return r >= 0 && r < N(); }
    // Indices at or behind the new rows move with their row: inserting 3 rows at 2 turns 2 into 5
    // and leaves 1. The value -1 stays, since pos is never negative.
    void ShiftInsert(int pos, int k) {
        for (int* i : {&current, &pressed, &selected})
            if (*i >= pos) *i += k;
    }
    void ShiftRemove(int pos) {
        for (int* i : {&current, &pressed, &selected}) {
            if (*i == pos)
                *i = -1;
            else if (*i > pos)
                --*i;
        }
    }
    void Insert(int pos, int id) {
        ListModelNode n;
        n.id = id;
        // Any position outside the rows appends. No index can point at or past the end, so nothing
        // needs shifting then.
        if (pos < 0 || pos >= N()) {
            rows.push_back(n);
        } else {
            rows.insert(rows.begin() + pos, n);
            ShiftInsert(pos, 1);
        }
    }
    int ChildCount(int r) const {
        if (!rows[r].expanded) return static_cast<int>(rows[r].chain.size());
        // Ownership is by position alone: the run of child rows directly below belongs to this
        // row.
        int k = 0;
        while (Valid(r + 1 + k) && rows[r + 1 + k].child) ++k;
        return k;
    }
    void InsertChild(int r, int pos, int id) {
        const int children = ChildCount(r);
        // The position counts among the children, and one out of range appends. With row 1
        // expanded over two children, pos -1 gives at = 2 and the new child becomes row 4.
        const int at = pos < 0 || pos > children ? children : pos;
        ListModelNode n;
        n.id = id;
        n.child = true;
        if (rows[r].expanded) {
            rows.insert(rows.begin() + r + 1 + at, n);
            ShiftInsert(r + 1 + at, 1);
        } else {
            rows[r].chain.insert(rows[r].chain.begin() + at, n);
        }
    }
    int NthTop(int n) const {
        // The counter advances only on top-level rows, so for the rows top, child, top, n = 1
        // gives row 2. A negative n matches nothing.
        for (int i = 0, seen = 0; i < N(); ++i)
            if (!rows[i].child && seen++ == n) return i;
        return -1;
    }
    void SetSel(int r, bool select) {
        if (!Valid(r)) return;
        if (single) {
            if (select) {
                // In a single selection list the earlier selected row loses its check first, so
                // that at most one row stays checked.
                if (selected != r && Valid(selected) && rows[selected].checked) {
                    rows[selected].checked = false;
                    --count;
                }
                selected = r;
            } else {
                // Under must-one-check the last check cannot be taken away: with count at 1 the
                // call changes nothing.
                if (mustOne && count < 2) return;
                if (selected == r) selected = -1;
            }
        } else if (!select && mustOne && count < 2) {
            return;
        }
        // The count moves only when the flag really changes, so selecting a checked row again does
        // not count it twice.
        if (rows[r].checked != select) {
            rows[r].checked = select;
            count += select ? 1 : -1;
        }
    }
    void Expand(int n, bool expand) {
        const int r = NthTop(n);
        if (r < 0) return;
        ListModelNode& row = rows[r];
        if (expand) {
            if (row.expanded || row.chain.empty()) return;
            // The children are taken out first because the insertion below may reallocate rows and
            // leave the reference row dangling. It must not be used after that insertion.
            std::vector<ListModelNode> moved = std::move(row.chain);
            row.chain.clear();
            row.expanded = true;
            const int k = static_cast<int>(moved.size());
            rows.insert(rows.begin() + r + 1, moved.begin(), moved.end());
            ShiftInsert(r + 1, k);
            return;
        }
        if (!row.expanded) return;
        int end = r + 1;
        while (Valid(end) && rows[end].child) ++end;
        // Whether the collapse hides the only checked row has to be decided here, before the next
        // loop lowers the count.
        bool lost = false;
        for (int i = r + 1; i < end; ++i) lost = lost || rows[i].checked;
        lost = lost && mustOne && count == 1;
        for (int i = r + 1; i < end; ++i) {
            ListModelNode moved = rows[i];
            if (moved.checked) --count;
            // Children lose their check on entering the chain, so count covers visible rows only.
            moved.checked = false;
            rows[r].chain.push_back(moved);
        }
        // Going from the last child up keeps the positions valid. Removing rows 2 and 3 upwards
        // from 2 would turn a cursor on 3 into 2 and then miss it, where it should become -1.
        for (int i = end - 1; i > r; --i) ShiftRemove(i);
        rows.erase(rows.begin() + r + 1, rows.begin() + end);
        rows[r].expanded = false;
        // The check passes to the row now behind the parent, or to the last row if there is none.
        // If the parent is the only row left, min(1, 0) picks the parent itself.
        if (lost && N() > 0) SetSel(std::min(r + 1, N() - 1), true);
    }
    void Delete(int r) {
        if (!Valid(r)) return;
        int replacement = -1;
        // The next row takes over the only check, and after the erase it has the index r. Of 4
        // rows, deleting row 1 checks the new row 1, while deleting row 3 checks row 2.
        if (mustOne && rows[r].checked && count == 1 && N() >= 2) replacement = r == N() - 1 ? r - 1 : r;
        ShiftRemove(r);
        if (rows[r].checked) --count;
        rows.erase(rows.begin() + r);
        if (replacement >= 0) SetSel(replacement, true);
    }
    void DeleteTree(int r) {
        if (!Valid(r)) return;
        if (rows[r].child) {
            // When the only child directly below its parent goes, the parent stops being expanded.
            if (r > 0 && !(Valid(r + 1) && rows[r + 1].child) && !rows[r - 1].child) rows[r - 1].expanded = false;
        } else {
            int end = r + 1;
            while (Valid(end) && rows[end].child) ++end;
            // Each Delete applies the must-one rule for itself, so the check may move several
            // times. With a parent and two children as the only rows and the last child checked,
            // it moves to the first child, then to the parent, and disappears with the parent.
            for (int i = end - 1; i > r; --i) Delete(i);
        }
        Delete(r);
    }
    void DeleteSub(int r, int n) {
        if (!Valid(r) || n < 0 || n >= static_cast<int>(rows[r].chain.size())) return;
        rows[r].chain.erase(rows[r].chain.begin() + n);
        if (rows[r].chain.empty()) rows[r].expanded = false;
    }
    void SetMustOne(bool flag) {
        mustOne = flag;
        bool any = false;
        for (const ListModelNode& n : rows) any = any || n.checked;
        // An empty list gets no check, and Insert does not check rows added later, so a must-one
        // list can still have none checked.
        if (flag && N() > 0 && !any) SetSel(0, true);
    }
    void Clear() {
        rows.clear();
        current = pressed = selected = -1;
        count = 0;
    }
};

int ListModelId(const ListItem* item) { return std::stoi(item->text); }

::testing::AssertionResult ListModelAgrees(const CWndList& list, const ListModel& m) {
    // The row counts are compared first because the loop below indexes both sides by the model's
    // count.
    if (list.GetItemCount() != m.N())
        return ::testing::AssertionFailure() << "rows " << list.GetItemCount() << " vs " << m.N();
    int checked = 0;
    for (int i = 0; i < m.N(); ++i) {
        const ListItem* item = list.GetItem(i);
        const ListModelNode& n = m.rows[static_cast<size_t>(i)];
        if (ListModelId(item) != n.id) return ::testing::AssertionFailure() << "row " << i << " holds " << item->text;
        const bool child = item->flags & kListItemChild, expanded = item->flags & kListItemExpanded;
        if (child != n.child || expanded != n.expanded || (item->checked != 0) != n.checked)
            return ::testing::AssertionFailure() << "row " << i << " flags " << std::hex << item->flags << " checked "
                                                 << int{item->checked};
        checked += item->checked;
        size_t k = 0;
        for (const ListItem* c = item->next; c; c = c->next, ++k) {
            // A chain that is too long, out of order or holds a checked item fails here; one that
            // is too short fails after the loop.
            if (k >= n.chain.size() || ListModelId(c) != n.chain[k].id || !(c->flags & kListItemChild) ||
                c->checked)
                return ::testing::AssertionFailure() << "chain of row " << i << " at " << k;
        }
        if (k != n.chain.size()) return ::testing::AssertionFailure() << "chain of row " << i << " is short";
    }
    if (list.current != m.current || list.pressed != m.pressed || list.selected != m.selected)
        return ::testing::AssertionFailure() << "indices " << list.current << "," << list.pressed << ","
                                             << list.selected << " vs " << m.current << "," << m.pressed << ","
                                             << m.selected;
    // The list's count is held against the model and also against its own checked flags, summed
    // above.
    if (list.selCount != m.count || list.selCount != checked)
        return ::testing::AssertionFailure() << "count " << list.selCount << " model " << m.count << " checked "
                                             << checked;
    return ::testing::AssertionSuccess();
}

TEST(ListModel, RandomOperationSequencesAgreeWithTheReference) {
    // What the sequences reached, so that a generator that stopped reaching a path shows.
    int expandedRows = 0, chainedRows = 0, checkedRows = 0, maxRows = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        // The seeds are fixed, so a failure repeats with the same standard library;
        // uniform_int_distribution may draw other values in another one.
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        WndDefinition def;
        def.kind = kWndKindList;
        def.style = 0x1 | kListStyleGridLines | (seed % 2 ? static_cast<uint32_t>(kListStyleSingleSel) : 0u);
        def.width = 100;
        def.height = 100;
        def.values[1] = 1;
        def.values[2] = 5;
        CWndList list;
        ASSERT_TRUE(list.Create(def, 0, 0));
        list.PostCreate();
        ListModel m;
        m.single = seed % 2 != 0;
        int nextId = 1;
        for (int step = 0; step < 400; ++step) {
            const int n = m.N();
            // Both ends, -1 and n, are invalid rows, so the operations are also tried out of
            // range, and on an empty list every draw is invalid.
            const int row = pick(-1, n);
            std::string what;
            switch (pick(0, 13)) {
                case 0:
                case 1:
                    what = "add";
                    list.AddItem(kListItemText, std::to_string(nextId).c_str(), 0);
                    // The list has already used nextId as its text, so the increment belongs in
                    // this second call.
                    m.Insert(-1, nextId++);
                    break;
                case 2: {
                    const int pos = pick(-2, n + 1);
                    what = "insert " + std::to_string(pos);
                    list.InsertItem(pos, kListItemText, std::to_string(nextId).c_str(), 0);
                    m.Insert(pos, nextId++);
                    break;
                }
                case 3:
                case 4: {
                    // Children go under top-level rows (a tree has two levels).
                    if (!m.Valid(row) || m.rows[static_cast<size_t>(row)].child) break;
                    const int pos = pick(-1, 3);
                    what = "child " + std::to_string(row) + "," + std::to_string(pos);
                    list.InsertChildItem(row, pos, kListItemText, std::to_string(nextId).c_str(), 0);
                    m.InsertChild(row, pos, nextId++);
                    break;
                }
                case 5:
                case 6: {
                    const int top = pick(-1, 4);
                    const bool expand = pick(0, 1) != 0;
                    what = (expand ? "expand " : "collapse ") + std::to_string(top);
                    list.ExpandItem(top, expand);
                    m.Expand(top, expand);
                    break;
                }
                case 7:
                    what = "delete " + std::to_string(row);
                    list.DeleteItem(row);
                    m.Delete(row);
                    break;
                case 8:
                    what = "tree " + std::to_string(row);
                    list.DeleteItemTree(row);
                    m.DeleteTree(row);
                    break;
                case 9: {
                    const int k = pick(-1, 2);
                    what = "sub " + std::to_string(row) + "," + std::to_string(k);
                    list.DeleteSubItem(row, k);
                    m.DeleteSub(row, k);
                    break;
                }
                case 10:
                case 11: {
                    const bool select = pick(0, 2) != 0;
                    what = "sel " + std::to_string(row) + (select ? " on" : " off");
                    list.SetSel(row, select, true);
                    m.SetSel(row, select);
                    break;
                }
                case 12: {
                    const int r = pick(0, 3);
                    if (r == 0) {
                        what = "mustone";
                        const bool flag = pick(0, 1) != 0;
                        list.SetMustOneCheck(flag);
                        m.SetMustOne(flag);
                    } else if (r == 1) {
                        what = "current " + std::to_string(row);
                        // The cursor is stored as given in the model, so an invalid row is turned
                        // into -1 for both sides beforehand.
                        const int to = m.Valid(row) ? row : -1;
                        list.SetCurrent(to);
                        m.current = to;
                    } else {
                        what = "pressed " + std::to_string(row);
                        list.pressed = m.pressed = m.Valid(row) ? row : -1;
                    }
                    break;
                }
                default:
                    // Clearing happens in about one step of 140, roughly three times per seed,
                    // which leaves the list time to grow in between.
                    if (pick(0, 9) != 0) break;
                    what = "clear";
                    list.Clear();
                    m.Clear();
                    break;
            }
            ASSERT_TRUE(ListModelAgrees(list, m)) << "seed " << seed << " step " << step << ": " << what;
            maxRows = std::max(maxRows, m.N());
            // These sums run over all 48000 steps, so a row that stays expanded for 50 steps adds
            // 50.
            for (const ListModelNode& node : m.rows) {
                expandedRows += node.expanded;
                chainedRows += !node.chain.empty();
                checkedRows += node.checked;
            }
        }
    }
    EXPECT_GT(expandedRows, 1000);
    EXPECT_GT(chainedRows, 1000);
    EXPECT_GT(checkedRows, 1000);
    EXPECT_GT(maxRows, 20);
}

}  // namespace
