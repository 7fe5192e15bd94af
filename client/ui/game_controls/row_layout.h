// Row layouts of the game lists: most game lists differ from the base list only in how a row is
// drawn, a fixed picture made of a few icons, item boxes, texts and a row window read from a
// small record. Such a row is described once as data (RowLayout: the display-state rule, the
// item-data policy and a list of steps) and drawn by DrawLayoutRow; lists that need more call the
// same step helpers from their own DrawItem.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "client/ui/wnd/wnd_list.h"

// What a step reads while one cell is drawn.
struct RowContext {
    CWndList* list = nullptr;
    ListItem* item = nullptr;
    const void* record = nullptr;  // the row's item data (a typed record of the list)
    int row = 0;
    int visibleRow = 0;  // row - the first visible row
    int l = 0, t = 0, r = 0, b = 0;
    int state = 0;  // the display state
    bool firstCell = true;

    int CellWidth() const { return static_cast<int>(int64_t{r} - l + 1); }
    int CellHeight() const { return static_cast<int>(int64_t{b} - t + 1); }
    bool Highlighted() const { return state == kWndStateFocus || state == kWndStateDown; }
    template <class Record>
    const Record& As() const {
        return *static_cast<const Record*>(record);
    }
};

// The functions of a layout read the row's record; the interpreter calls them only when the row
// has one (without, a value is its constant, a test is false and a text is empty).
using RowIntFn = int32_t (*)(const RowContext&);
using RowTextFn = const char* (*)(const RowContext&);
using RowTestFn = bool (*)(const RowContext&);

// A field of the row's record as a value of the steps: RowField<&Record::member>.
template <class M>
struct RowMemberOf;
template <class C, class T>
struct RowMemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
template <auto M>
int32_t RowField(const RowContext& ctx) {
    using C = typename RowMemberOf<decltype(M)>::Class;
    return static_cast<int32_t>(ctx.As<C>().*M);
}
template <auto M>
const char* RowFieldText(const RowContext& ctx) {
    using C = typename RowMemberOf<decltype(M)>::Class;
    return ctx.As<C>().*M;
}

// A number of a step: a constant, or read from the row.
struct RowValue {
    int32_t constant = 0;
    RowIntFn read = nullptr;
    constexpr RowValue() = default;
    constexpr RowValue(int32_t c) : constant(c) {}  // NOLINT: implicit on purpose
    constexpr RowValue(RowIntFn f) : read(f) {}     // NOLINT
    int32_t Get(const RowContext& ctx) const { return read && ctx.record ? read(ctx) : constant; }
};

// An argument of a text: a number or a text, read from the row.
struct RowArg {
    RowIntFn number = nullptr;
    RowTextFn text = nullptr;
    int32_t constant = 0;
    constexpr RowArg() = default;
    constexpr RowArg(int32_t c) : constant(c) {}     // NOLINT
    constexpr RowArg(RowIntFn f) : number(f) {}      // NOLINT
    constexpr RowArg(RowTextFn f) : text(f) {}       // NOLINT
};

enum class RowStepKind : uint8_t { Fill, CheckIcon, Icon, CellIcon, ItemBox, Text, TextBox, RowWindow };

// Where a text stands: anchored at x, centred at x (x - width / 2), centred in (x, w)
// (x + (w - width) / 2) or right-aligned to x (x - width).
enum class RowAnchor : uint8_t { Left, CentreAt, CentreIn, Right };
// At y, or at y_c = (cell height - 1 - wide glyph height) / 2 plus y.
enum class RowTextY : uint8_t { AtY, Centred };
// The text: a format of the program, a string-table text used as a format (both through the
// checked formatter), or a text from the row drawn as it is.
enum class RowTextSource : uint8_t { Format, StringFormat, Text };
// The colour: fixed; the state colour (the fallback without a colour set); the state colour for
// display states 1 and 2, else the fixed colour; or a rule.
enum class RowColour : uint8_t { Fixed, State, StateWhenHighlighted, Rule };
// When an item box draws its count.
enum class RowCount : uint8_t { None, Always, AboveOne };
// What a row window step does to the window it finds.
enum class RowWindowAction : uint8_t { Show, Hide, Enable, Label, AppValue };

struct RowWindowOp {
    RowWindowAction action = RowWindowAction::Show;
    RowValue value;  // Enable: non-zero enables; Label: a string-table id; AppValue: the value
};

struct RowStep {
    RowStepKind kind = RowStepKind::Fill;
    RowTestFn when = nullptr;  // the step runs only when this answers true (null: always)
    // Drawn before the content while the window's background-last flag is 0, after it when 1.
    bool background = false;
    int32_t x = 0, y = 0, w = 0, h = 0;

    // Fill: the cell (w 0) or a width rule; only for display states 1 and 2 unless always.
    RowIntFn width = nullptr;
    bool always = false;
    // CheckIcon: in every cell rather than the first.
    bool everyCell = false;
    // Icon: id, the highlighted picture (id + 1) for display states 1 and 2 or a checked row,
    // and attrib bit 1 (drawn at its colour level) while dim answers true.
    RowValue icon;
    bool plusOneHighlighted = false;
    RowTestFn dim = nullptr;
    // ItemBox: item id and count (ids of 0 or less draw nothing).
    RowValue itemId, count;
    RowCount countMode = RowCount::Always;
    bool countWithoutItem = false;  // the count of an item missing from the table still drawn
    // Text and TextBox.
    RowTextSource source = RowTextSource::Format;
    const char* format = nullptr;  // Format
    RowValue textId;               // StringFormat
    RowTextFn text = nullptr;      // Text
    RowArg args[4];
    int argCount = 0;
    int font = -1;  // a font slot selected for the text (the current one saved and restored)
    RowAnchor anchor = RowAnchor::Left;
    RowTextY textY = RowTextY::AtY;
    RowColour colourMode = RowColour::Fixed;
    int32_t colour = 0xFFFF;
    RowIntFn colourRule = nullptr;
    int32_t shadow = -1;  // -1: (colour >> 1) & 0x7BEF
    int32_t boxCells = 0, boxLines = 1, boxGap = 0;  // TextBox
    // RowWindow: the window named by a Lua global, then the children by the path, then the
    // child childBase + stride x visible row (childBase 0: the path's window itself).
    const char* global = nullptr;
    int32_t path[3] = {};
    int32_t childBase = 0, stride = 1;
    RowWindowOp ops[4];
    int opCount = 0;
};

// Which state a row shows: the item's state with hover shown as down on a checked row, always or
// only in check lists; the state held by the record; or a rule.
enum class RowStateRule : uint8_t { Item, ItemInCheckLists, Record, Rule };
// Who frees the rows' item data: the list (its release function), or nobody.
enum class RowDataPolicy : uint8_t { NotOwned, Owned };

struct RowLayout {
    RowStateRule stateRule = RowStateRule::Item;
    RowIntFn stateOf = nullptr;  // Record and Rule
    RowDataPolicy dataPolicy = RowDataPolicy::NotOwned;
    void (*release)(void* data) = nullptr;  // Owned
    bool needsRecord = true;  // nothing but the background without item data
    std::vector<RowStep> steps;
};

// The release of an owned record of type T.
template <class T>
void RowDelete(void* data) {
    delete static_cast<T*>(data);
}

// The display state of a cell under the layout's rule.
int RowDisplayState(const RowLayout& layout, const RowContext& ctx);
// Draws one cell of a layout list.
void DrawLayoutRow(CWndList& list, const RowLayout& layout, int l, int t, int r, int b, int row, ListItem* item,
                   bool firstCell);
// Runs one step (for lists that keep a hand-written DrawItem).
void RunRowStep(const RowStep& step, const RowContext& ctx);
// The text of a text step (formatted through the checked formatter); false when empty.
bool RowStepText(const RowStep& step, const RowContext& ctx, char* out, size_t size);
// y_c of a cell: (cell height - 1 - wide glyph height) / 2 in the current font.
int RowCentredY(const RowContext& ctx);

// A list whose rows are drawn by a layout (the layout outlives the list).
class CWndLayoutList : public CWndList {
public:
    explicit CWndLayoutList(const RowLayout& layout) : layout_(layout) {}
    ~CWndLayoutList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    const RowLayout& Layout() const { return layout_; }

private:
    const RowLayout& layout_;
};
