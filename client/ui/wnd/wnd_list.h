// The list and grid control (kind 9): rows of cell records laid out as multi-column rows, a
// grid filled by lines or a grid filled by columns, a child scroll bar, the cursor row under the
// mouse, the pressed row, single or multiple selection with check marks, and the tree rows
// (child rows that expand out of a row's chain and collapse back into it). The game lists only
// change how a cell is drawn (DrawItem), sorted and how their item data is freed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"

class CWndScroll;

// Content and structure bits of a record's flags.
enum ListItemFlag : uint32_t {
    kListItemText = 0x1,      // own text (with kListItemByRef: a bound text token)
    kListItemNumber = 0x2,    // a number (with kListItemByRef: a bound number token)
    kListItemByRef = 0x4,
    kListItemChild = 0x20000000,     // a tree child standing as a row
    kListItemExpanded = 0x40000000,  // the row's children stand as rows behind it
    kListItemInUse = 0x80000000u,
};

// Style bits the list reads.
enum WndListStyle : uint32_t {
    kListStyleMultiColumn = 0x1000000,
    kListStyleGridLines = 0x10000,
    kListStyleGridColumns = 0x20000,
    kListStyleCheck = 0x2000000,
    kListStyleSingleSel = 0x4000000,
    kListStyleKeyboard = 0x20000000,  // with kListStyleSingleSel: keys move while focused
    kListStyleIconAbove = 0x8000000,
    kListStyleHCentre = 0x40000,
    kListStyleRight = 0x200000,
    kListStyleNoOffsetX = 0x100000,
    kListStyleVCentre = 0x80000,
    kListStyleBottom = 0x800000,
    kListStyleNoOffsetY = 0x400000,
};

// One cell. A row is its first cell; the further columns of a multi-column row, or the
// collapsed children of a tree row, are chained behind it. Records keep their address from
// allocation until their row is deleted.
struct ListItem {
    static constexpr int kTextSize = 129;  // at most 127 bytes of text and a terminator

    uint32_t flags = 0;
    uint16_t state = 0;   // 0 normal, 1 focus, 2 down or checked look, 3 disabled
    uint8_t checked = 0;  // selected, counted by the selection
    uint8_t spare = 0;
    char text[kTextSize] = {};
    // The number of a number cell, or the script reference of a bound text (kind BoundValue, a
    // WndBoundText, or kind Text, the text itself) or bound number (kind BoundNumber, a
    // WndBoundNumber); never an address. The owner revokes it before the value goes away.
    uint32_t word = 0;
    void* data = nullptr;  // the caller's record, released through FreeItemData
    CIconShape icon;       // empty when none
    ListItem* next = nullptr;
    uint8_t hasToken = 0;  // a script reference names this record (revoked when freed)
    uint32_t appValue = 0;  // a window script's number for the row (its "item data" in Lua)
};

// The content of a cell given to the add and set operations: a text (own text) or a word (a
// number, or the token of a bound text or number when the flags hold kListItemByRef).
struct ListValue {
    const char* text = nullptr;
    uint32_t word = 0;
    ListValue() = default;
    ListValue(const char* t) : text(t) {}
    ListValue(int32_t w) : word(static_cast<uint32_t>(w)) {}
    ListValue(uint32_t w) : word(w) {}
};

// compare(a, b, user) of Sort; predicate(item, arg) of ForEachItem (non-zero stops the walk).
using ListCompare = int (*)(const ListItem* a, const ListItem* b, void* user);
using ListPredicate = int (*)(const ListItem* item, void* arg);

class CWndList : public CWndStatic {
public:
    // Rows and columns of a definition are kept in 1 .. kMaxLines.
    static constexpr int kMaxLines = 1024;
    static constexpr int kPoolStep = 64;
    static constexpr int kMaxPoolBlock = 4096;

    CWndList();
    ~CWndList() override;

    // Slots of the base, in order.
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void PostCreate() override;
    void SetState(int32_t newState) override;
    void ReleaseExtra(uint32_t appdata) override;
    void GetCenter(int* x, int* y) const override;
    bool Navigate(int code, int notify, int direct) override;
    // The slots the list adds.
    virtual void FreeItemData(void*) {}
    virtual void Sort(int order, ListCompare compare, void* user);
    virtual void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell);

    // What a list that draws the base cell differently changes: the display state, the text
    // colour (-1: the state colour), the text at the cell's top-left instead of its computed
    // place, and the check icon in every cell rather than the first.
    struct BaseItemLook {
        int state = -1;  // -1: the base rule
        int colour = -1;
        bool textAtCellOrigin = false;
        bool checkIconEveryCell = false;
    };
    void DrawBaseItem(int l, int t, int r, int b, ListItem* item, bool firstCell, const BaseItemLook& look);

    // Rows. Every row, cell and child index is checked: out of range does nothing and answers
    // the neutral value (false, null, -1, 0, "").
    bool AddItem(uint32_t flags, ListValue value, int iconId);
    bool InsertItem(int pos, uint32_t flags, ListValue value, int iconId);
    bool AppendItem(uint32_t flags, ListValue value, int iconId) { return InsertItem(-1, flags, value, iconId); }
    bool InsertChildItem(int row, int pos, uint32_t flags, ListValue value, int iconId);
    bool AddChildItem(int row, uint32_t flags, ListValue value, int iconId) {
        return InsertChildItem(row, -1, flags, value, iconId);
    }
    bool SetItem(int row, uint32_t flags, ListValue value, int iconId);
    bool SetSubItem(int row, int n, uint32_t flags, ListValue value, int iconId);
    bool SetItemData(int row, void* data);
    void* GetItemData(int row) const;
    bool SetSubItemData(int row, int n, void* data);
    void* GetSubItemData(int row, int n) const;
    bool SetChildItemData(int row, int n, void* data);
    ListItem* GetChildItem(int row, int n) const;
    const char* GetItemText(int row) const;
    int GetSubItemCount(int row) const;
    int GetChildCount(int row) const;
    bool IsChildItem(int row) const;
    bool DeleteItem(int row);
    bool DeleteItemTree(int row);
    int DeleteSelItem();
    bool DeleteSubItem(int row, int n);
    bool DeleteChildItem(int row, int n, bool dropEmptyParent);
    void Clear();

    // Selection.
    void SetSel(int row, bool select, bool redraw);
    int GetSelIndex() const;
    int GetNextSel(int* index) const;
    void SetMustOneCheck(bool flag);
    void EnableItem(int row, bool enable);
    bool ExpandItem(int n, bool expand);
    bool ExpandItemByRecord(const ListItem* item, bool expand);
    bool ForEachItem(void* arg, ListPredicate predicate, int* group, int* child) const;

    // Geometry (screen coordinates).
    int ItemFromPoint(int x, int y) const;
    int ColumnFromPoint(int x, int y) const;
    bool GetItemRect(int row, int* l, int* t, int* r, int* b) const;
    bool GetCellRect(int row, int n, int* l, int* t, int* r, int* b) const;
    int GetFirstVisible() const;
    int GetScrollPos() const;
    void SetScrollPos(int pos);
    void EnsureVisible(int row);
    void EnsureSelVisible() { EnsureVisible(GetSelIndex()); }

    // The sale totals: the price and weight of the rows' quantities written into the fields of
    // the list's window and coloured when the player cannot afford or carry them (sale lists
    // of the windows that show totals; any other list does nothing).
    void UpdateTotals();

    // Cursor row and display states.
    ListItem* SetCurrent(int row);
    void SetItemState(ListItem* item, int s);

    // Queries.
    int GetItemCount() const { return static_cast<int>(items.size()); }
    ListItem* GetItem(int row) const { return ValidRow(row) ? items[static_cast<size_t>(row)] : nullptr; }
    int RowOf(const ListItem* item) const;
    // The record an event value names (a list-record script reference of a row or cell of this
    // list); null otherwise.
    ListItem* RecordOfToken(uint32_t token) const;
    // The text a cell shows (own, bound or number text), cut at a whole character to fit size.
    void CellText(const ListItem* item, char* out, int size) const;
    bool IsMultiColumn() const { return (style & kListStyleMultiColumn) != 0; }
    bool IsCheckList() const { return (style & kListStyleCheck) != 0; }
    CWndScroll* ScrollBar() const;

    // Fields, in the order of the design.
    WndHandle scrollHandle = 0;  // first child of kind 6, found at PostCreate
    int32_t cols = 1;
    int32_t rows = 1;
    int32_t cellHeight = 0;
    int32_t cellWidth = 0;
    int32_t gapX = 0;
    int32_t gapY = 0;
    int32_t poolSize = 0;
    std::vector<uint16_t> columnWidths;  // multi-column rows; callers may overwrite entries
    std::vector<uint16_t> columnGaps;
    std::vector<ListItem*> items;  // the rows in display order
    int32_t glyphWidth = 0;
    int32_t lineHeight = 0;
    int32_t current = -1;
    int32_t pressed = -1;
    int32_t selected = -1;
    uint8_t mustOneCheck = 0;
    int32_t selCount = 0;
    std::unique_ptr<CIconShape> checkIcon;

protected:
    // The cell layouts.
    enum class Layout : uint8_t { None, MultiColumn, GridLines, GridColumns };
    Layout GetLayout() const;
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(items.size()); }
    // Cell size, column arrays and centring; the scroll bar found and given its page.
    void LayoutCells(Layout layout);
    void RefreshScrollRange();
    // The hit test of the base list; *pressedNow tells whether this call pressed a row.
    WndHandle HitTestRows(int x, int y, int wheel, uint32_t mouseCode, bool* pressedNow);
    // A list-record script reference of a record for an event value (0 for null).
    uint32_t RecordToken(ListItem* item);
    void PostRowEvent(int event, int row, ListItem* item);
    // Work range origin on screen.
    int64_t WorkLeft() const { return int64_t{left} + workX; }
    int64_t WorkTop() const { return int64_t{top} + workY; }
    // The line under y (0 .. rows - 1), -1 when none.
    int LineFromY(int y) const;

    // Records.
    ListItem* AllocRecord();
    void FreeRecord(ListItem* item);
    void FillRecord(ListItem* item, uint32_t flags, const ListValue& value, int iconId);
    // Frees a row's record and its whole chain (item data to FreeItemData).
    void FreeChain(ListItem* item);
    ListItem* ChainCell(int row, int n) const;
    // Index bookkeeping when rows are inserted at pos (count of them) or removed.
    void ShiftForInsert(int pos, int count);
    void ShiftForRemove(int pos);
    bool Expand(int row, bool expand);

private:
    std::vector<std::unique_ptr<ListItem[]>> chunks_;
    std::vector<ListItem*> free_;
};
