// Fuzz target: a list (kind 9) or tree (kind 14) with random layout, selection, check, keyboard,
// drag and placement styles, column and row counts (0 and past the bounds too) and gaps, driven
// by random sequences of adding, inserting, child insertion, setting cells, expanding,
// collapsing, deleting rows, trees, cells and children, selecting, must-one-check, enabling,
// sorting, scrolling and clearing, with out-of-range indices, plus mouse points, wheel steps,
// mouse codes and navigation keys through the input walk, and a draw each step. After every
// step: each record is reachable once, the selected count equals the checked rows, the cursor,
// pressed and selected indices are rows or -1, and a point's row rectangle holds the point.
// fuzz-link: client_ui
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_ui_input.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tree.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

// Adds no fields of its own, so the nested braces {{data, size}} further down still fill the base
// as an aggregate.
struct ListFuzzBytes : FuzzBytes {
    // A small signed index: -2 .. 61.
    int Index() { return static_cast<int>(U8() % 64) - 2; }
};

// Holds the layout text of the current input. The loader is passed as a plain function pointer
// without a context argument, so this global is how the text reaches it; it must be filled before
// LoadWindowResource runs.
std::string g_listFuzzXml;
// Serves one file name and refuses every other. The null test comes first because building a
// std::string from a null pointer is undefined.
bool ListFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "list.xml") return false;
    out = g_listFuzzXml;
    return true;
}

// Prints the failing line before aborting, since the abort alone would not tell which of the
// checks below broke.
void ListFuzzFail(int line) {
    std::fprintf(stderr, "list fuzz check failed at line %d\n", line);
    std::abort();
}
// A macro, so that __LINE__ is the line of the check and not one inside ListFuzzFail. The
// condition must stay evaluated in every build: some checks insert into a set or advance a counter
// inside it.
#define ListFuzzCheck(ok) ((ok) ? (void)0 : ListFuzzFail(__LINE__))

// Walks every row from its first record along next and compares what it finds with the list's own
// counters. The point is the current mouse position, used to compare the two directions of hit
// testing: point to row, and row to rectangle.
void ListFuzzCheckAll(const CWndList& list, int px, int py) {
    const int count = list.GetItemCount();
    std::set<const ListItem*> seen;
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        int chain = 0;
        for (const ListItem* c = list.GetItem(i); c; c = c->next) {
            // The set is shared by all rows, so a record linked from two rows fails here, and so
            // does a chain that loops back on itself, which would otherwise never end.
            ListFuzzCheck(seen.insert(c).second);
            ListFuzzCheck(c->flags & kListItemInUse);
            ListFuzzCheck(++chain <= list.poolSize);
        }
        // Only the first record of a row counts, not its cells. The sum is a number of rows as
        // long as checked is 0 or 1; any other value makes the comparison with selCount fail.
        checked += list.GetItem(i)->checked;
    }
    ListFuzzCheck(static_cast<int>(seen.size()) <= list.poolSize);
    ListFuzzCheck(list.selCount == checked);
    // With an empty list the count is 0, which leaves -1 as the one value that passes.
    for (int index : {list.current, list.pressed, list.selected}) ListFuzzCheck(index >= -1 && index < count);
    const int row = list.ItemFromPoint(px, py);
    ListFuzzCheck(row >= -1 && row < count);
    int l = 0, t = 0, r = 0, b = 0;
    // The right and bottom edges count as inside, so a point with px equal to r passes. The check
    // is skipped when the point hits no row or GetItemRect reports no rectangle.
    if (row >= 0 && list.GetItemRect(row, &l, &t, &r, &b)) ListFuzzCheck(px >= l && px <= r && py >= t && py <= b);
}

// Orders records by word alone, whatever kind of value they were given. Comparing instead of
// subtracting keeps the sign right for values far apart, and equal words give 0 in both
// directions, as a sort needs.
int ListFuzzCompare(const ListItem* a, const ListItem* b, void*) {
    return a->word < b->word ? -1 : a->word > b->word ? 1 : 0;
}

}  // namespace

// Reads the fixed parameters first, builds the layout text from them, then spends the remaining
// bytes on steps. The order of the reads gives each byte its meaning, so moving one changes what
// saved inputs do.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process: the renderer and its screen size are shared by all inputs.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    ListFuzzBytes in{{data, size}};
    const bool tree = in.U8() & 1;
    // Of the low word only bit 0x100 survives the mask below; of the high word, bits 12, 14 and 15
    // are dropped.
    const uint16_t styleLow = in.U16(), styleHigh = in.U16();
    // Visible, and the list's own bits from the random words (the layout, check, selection,
    // keyboard, drag-source and placement bits).
    const uint32_t style = 0x1 | (styleLow & 0x100) | (static_cast<uint32_t>(styleHigh) << 16 & 0x2FFF0000u);
    // Mostly small counts; now and then 0 and past the bounds.
    const uint8_t big = in.U8();
    // Bit 0 of big widens the columns and bit 1 the rows, independently: big = 2 gives 0 to 8
    // columns and 0 to 1099 rows.
    const int cols = big & 1 ? in.U16() % 1100 : in.U8() % 9;
    const int rows = big & 2 ? in.U16() % 1100 : in.U8() % 9;
    const int gapx = in.U8() % 16, gapy = in.U8() % 16;
    // Adding 1 gives 1 to 256, so the window never has a zero width or height.
    const int width = in.U8() + 1, height = in.U8() + 1;
    const bool withBar = in.U8() & 1;
    // Window 2 is defined in every layout, but the list names it as a child only when withBar is
    // set, so lists run both with and without it.
    g_listFuzzXml = "<root><window id='1' class='" + std::string(tree ? "14" : "9") + "' style='" +
                    std::to_string(style) + "' range='10,10," + std::to_string(width) + "," +
                    std::to_string(height) + "' cols='" + std::to_string(cols) + "' rows='" + std::to_string(rows) +
                    "' gapx='" + std::to_string(gapx) + "' gapy='" + std::to_string(gapy) +
                    "' check='1' expand='1' collapse='1' fcolor='1' bcolor='1'>" +
                    (withBar ? "<child>2</child>" : "") +
                    "</window><window id='2' class='6' style='0x10001' range='0,0,8,60' uicon='1' dicon='1' ticon='1'"
                    " urange='0,0,8,8' drange='0,52,8,8' trange='0,8,8,44'/>"
                    "<color id='1' normal='255,255,255,255' focus='0,0,255,255' down='255,0,0,128'/></root>";
    // Declared outside the inner block so that it outlives the manager, whose windows read the
    // input through the pointer set here.
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    static uint32_t live = 7;
    static WndBoundNumber liveRecord = WndBoundNumber::Of(&live);
    static WndBoundText textRecord{"bound"};
    static const char named[] = "named";
    static char dataBlock[8];
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&ListFuzzLoader);
        m.Init();
        // A failed load, a failed creation or a window of another class all end as null, and the
        // steps are then skipped; odd definitions are valid input here.
        auto* list = m.LoadWindowResource("list.xml", false) ? dynamic_cast<CWndList*>(m.CreateWnd(1, 0, 0, nullptr, 0))
                                                            : nullptr;
        if (list) {
            // Copied while the window surely exists. Later the handle is looked up and compared
            // with the pointer, which never touches a window that may be gone.
            const WndHandle handle = list->handle;
            // Two tokens of bound values, one of a text, then zero and a number that did not come
            // from Issue, so by-reference cells also meet values that need not resolve.
            const uint32_t tokens[] = {
                GetScriptRefs().Issue(&liveRecord, ScriptRefKind::BoundNumber, ScriptRefLife::Owned),
                GetScriptRefs().Issue(&textRecord, ScriptRefKind::BoundValue, ScriptRefLife::Owned),
                GetScriptRefs().Issue(named, ScriptRefKind::Text, ScriptRefLife::Owned), 0, 12345};
            for (int step = 0; step < 96 && in.n > 0 && m.GetWnd(handle) == list; ++step) {
                // The remainder picks the operation while the bits 0x20, 0x40 and 0x80 serve as
                // its arguments: 15 and 39 both reach SetSel, but only 39 has bit 0x20 set.
                const uint8_t op = in.U8();
                const uint32_t flags = (in.U8() & 0x7u) | (op & 0x80 ? kListItemChild : 0u) |
                                       (op & 0x40 ? kListItemExpanded : 0u);
                std::string keep;  // the text of a value lives until the call returns
                const auto value = [&]() -> ListValue {
                    if (!(flags & kListItemByRef) && (flags & kListItemText)) {
                        keep = in.Text(200);
                        return ListValue(keep.c_str());
                    }
                    // By reference the token is passed unchanged. Otherwise up to 65535 is added
                    // and the result is just a number.
                    return ListValue(tokens[in.U8() % 5] + (flags & kListItemByRef ? 0u : in.U16()));
                };
                // Presses and the wheel last one step. The down state is kept on purpose of the
                // reset, so a button stays held while other operations change the list under it.
                input.pressed[0] = input.pressed[1] = false;
                input.wheel = 0;
                switch (op % 24) {
                    case 0:
                    case 1: {
                        const ListValue v = value();
                        list->AddItem(flags, v, in.U8() % 3);
                        break;
                    }
                    case 2: list->InsertItem(in.Index(), flags, value(), 0); break;
                    case 3: {
                        const int row = in.Index();
                        list->InsertChildItem(row, in.Index(), flags, value(), in.U8() % 3);
                        break;
                    }
                    case 4: {
                        const int row = in.Index();
                        list->SetItem(row, flags, value(), in.U8() % 3);
                        break;
                    }
                    case 5: {
                        const int row = in.Index(), n = in.Index();
                        list->SetSubItem(row, n, flags, value(), 0);
                        break;
                    }
                    case 6: {
                        const int row = in.Index(), n = in.Index();
                        list->SetItemData(row, dataBlock);
                        list->SetSubItemData(row, n, dataBlock + 1);
                        list->SetChildItemData(row, n, dataBlock + 2);
                        (void)list->GetChildItem(row, n);
                        (void)list->GetItemText(row);
                        break;
                    }
                    case 7: list->ExpandItem(in.Index(), op & 0x20); break;
                    // The index is not checked, so whatever GetItem returns for a bad one is
                    // passed on as the record.
                    case 8: list->ExpandItemByRecord(list->GetItem(in.Index()), op & 0x20); break;
                    case 9: list->DeleteItem(in.Index()); break;
                    case 10: list->DeleteItemTree(in.Index()); break;
                    case 11: list->DeleteSelItem(); break;
                    case 12: {
                        const int row = in.Index();
                        list->DeleteSubItem(row, in.Index());
                        break;
                    }
                    case 13: {
                        const int row = in.Index();
                        list->DeleteChildItem(row, in.Index(), op & 0x20);
                        break;
                    }
                    case 14:
                    case 15: {
                        const int row = in.Index();
                        list->SetSel(row, op & 0x20, op & 0x40);
                        break;
                    }
                    case 16: list->SetMustOneCheck(op & 0x20); break;
                    case 17: list->EnableItem(in.Index(), op & 0x20); break;
                    case 18: list->Sort(in.U8() % 3, &ListFuzzCompare, nullptr); break;
                    case 19:
                        list->EnsureVisible(in.Index());
                        list->SetScrollPos(in.Index());
                        break;
                    case 20:
                        // Clears for one byte value in eight, but changes the bound number each
                        // time, so a cell that refers to it sees a new value without being set
                        // again.
                        if (in.U8() % 8 == 0) list->Clear();
                        live = in.U16();
                        break;
                    case 21: {
                        const int count = in.U8() % 17;
                        for (int i = 0; i < count; ++i) input.queue[i] = in.U8() % 12;
                        // Toggles the focus between the list and no window, so the queued codes
                        // arrive in both states.
                        if (op & 0x20) m.focusHandle = m.focusHandle ? 0 : handle;
                        break;
                    }
                    default: {
                        input.x = in.U8() + 0;
                        input.y = in.U8() % 240;
                        const uint8_t buttons = in.U8();
                        const int b = buttons & 1;
                        input.pressed[b] = (buttons & 2) != 0;
                        // A press implies that the button is down, and the other button is
                        // released: buttons = 3 presses and holds button 1 and lets go of button
                        // 0.
                        input.down[b] = (buttons & 4) != 0 || input.pressed[b];
                        input.down[1 - b] = false;
                        input.wheel = static_cast<int8_t>(in.U8()) % 3;
                        break;
                    }
                }
                m.ProcessInput();
                EndScriptTick();
                // Input handling may have destroyed the window, so the pointer is compared again
                // before anything below uses it.
                if (m.GetWnd(handle) != list) break;
                list->Draw();
                ResetDrawList();
                int cx = 0, cy = 0;
                list->GetCenter(&cx, &cy);
                (void)list->ColumnFromPoint(input.x, input.y);
                // One variable takes all four edges because the rectangle is thrown away; only the
                // call with wild indices matters.
                int l = 0;
                (void)list->GetCellRect(in.Index(), in.Index(), &l, &l, &l, &l);
                ListFuzzCheckAll(*list, input.x, input.y);
                // Empties the key queue, so codes queued in one step are not seen again in the
                // next.
                std::fill(std::begin(input.queue), std::end(input.queue), 0);
            }
        }
        m.DestroyAllWindows();
    }
    // Restored only after the block has destroyed the manager, since the input object is a local
    // of this function.
    SetUiInput(previous);
    GetScriptRefs().Clear();
    return 0;
}
