// The list control's input: the mouse (wheel, cursor row, presses, drags, tooltips), the keys
// and the pad centre, with the events they post.
#include <algorithm>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_scroll.h"

namespace {
constexpr uint32_t kListMouseLeft = 1;
constexpr uint32_t kListMouseLeftPress = 0x80000001u;
constexpr uint32_t kListMouseRightPress = 0x80000002u;
constexpr int kListKeyLeft = 1, kListKeyRight = 2, kListKeyUp = 3, kListKeyDown = 4, kListKeyEnter = 9;
}  // namespace

// Moves the cursor row and posts kWndEvListSelChange when the index changes; the same row again
// posts nothing. The result is null for a disabled row too, although current then names it, so
// null does not mean that current is -1.
ListItem* CWndList::SetCurrent(int row) {
    const auto usable = [this](int r) {
        ListItem* item = GetItem(r);
        return item && item->state != kWndStateDisable ? item : nullptr;
    };
    if (row == current) return usable(row);
    // The row left behind falls back to the look of its check mark. A disabled row is passed over
    // here and so stays disabled.
    if (ListItem* old = usable(current)) SetItemState(old, old->checked ? kWndStateDown : kWndStateNormal);
    current = row;
    ListItem* item = usable(row);
    PostRowEvent(kWndEvListSelChange, ValidRow(row) ? row : -1, item);
    return item;
}

WndHandle CWndList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    bool pressedNow = false;
    return HitTestRows(x, y, wheel, mouseCode, &pressedNow);
}

WndHandle CWndList::HitTestRows(int x, int y, int wheel, uint32_t mouseCode, bool* pressedNow) {
    *pressedNow = false;
    // Masking the top bit lets 0x80000001 and 1 both count as left button down.
    const bool leftDown = (mouseCode & 0x7FFFFFFFu) == kListMouseLeft;
    const int64_t dx = int64_t{x} - WorkLeft(), dy = int64_t{y} - WorkTop();
    if (dx < 0 || dy < 0 || dx >= workWidth || dy >= workHeight) {
        if (manager && manager->captureHandle == handle && !leftDown) {
            manager->captureHandle = 0;
            pressed = -1;
        }
        SetCurrent(-1);
        return 0;
    }
    // The wheel is handled before the row lookup, so the lookup comes after the scroll step.
    if (wheel != 0)
        if (CWndScroll* bar = ScrollBar()) bar->Step(wheel < 0);
    const int before = current;
    const int row = ItemFromPoint(x, y);
    SetCurrent(row);
    // The tooltip event is tied to a change of row, not to each mouse pass. Leaving the rows sends
    // -1 for both row and column.
    if (current != before && tooltipHandles[0] && manager) {
        for (int i = 0; i < 2; ++i) {
            CWndBase* tip = manager->GetWnd(tooltipHandles[i]);
            if (auto* lines = tip && tip->IsKind(kWndKindMultiStatic) ? dynamic_cast<CWndMultiStatic*>(tip) : nullptr)
                lines->centredLines = CWndMultiStatic::kAllLinesCentred;
        }
        const WndHandle self = handle;
        FireEvent(kWndEvTooltip, static_cast<uint32_t>(row), static_cast<uint32_t>(row < 0 ? -1 : ColumnFromPoint(x, y)));
        if (manager->GetWnd(self) != this) return self;
    }
    // The handler may have changed the rows: the record is taken again.
    ListItem* item = GetItem(current);
    // The list still answers its own handle over empty space or a disabled row, so the mouse
    // counts as being on it.
    if (!item || item->state == kWndStateDisable) return handle;
    if (mouseCode == kListMouseRightPress) PostRowEvent(kWndEvCommandEx, current, item);
    if (!leftDown) {
        // A pass without the left button gives the row the focus state and ends an earlier press.
        // This state is what allows the next press.
        if (item->state != kWndStateFocus) {
            SetItemState(item, kWndStateFocus);
            pressed = -1;
            if (manager && manager->captureHandle == handle) manager->captureHandle = 0;
        }
        return handle;
    }
    // A held button acts once, because the row is then in the down state. Dragging from row 2 onto
    // row 3 does not press row 3: it has no focus state and pressed is still 2.
    if (item->state == kWndStateDown || (item->state != kWndStateFocus && pressed != current)) return handle;
    SetItemState(item, kWndStateDown);
    if (manager) manager->captureHandle = handle;
    pressed = current;
    if (IsCheckList()) SetSel(current, !item->checked, false);
    if ((style & kWndStyleDragSource) && manager && manager->drag.mode == 1 && !manager->drag.data &&
        mouseCode == kListMouseLeftPress) {
        const WndHandle self = handle;
        const uint32_t token = GetScriptRefs().Issue(&manager->drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        FireEvent(kWndEvDrag, static_cast<uint32_t>(current), token);
        if (manager->GetWnd(self) != this) return self;
        // The drag handler may have removed rows. If none stands at current any more, no command
        // is posted and *pressedNow stays false.
        item = GetItem(current);
        if (!item) return handle;
    }
    // Posted after SetSel, so the selection is already changed when the command goes out.
    PostRowEvent(kWndEvCommand, current, item);
    *pressedNow = true;
    return handle;
}

bool CWndList::Navigate(int code, int notify, int direct) {
    int step;
    const bool multi = IsMultiColumn();
    switch (code) {
        case kListKeyLeft:
        case kListKeyRight:
            if (multi || cols < 2) return false;
            step = code == kListKeyLeft ? -1 : 1;
            break;
        case kListKeyUp:
        case kListKeyDown:
            // A grid moves by cols: with 4 columns, up from row 6 gives row 2, and up from row 2
            // gives -2, which is refused below.
            step = multi ? 1 : cols;
            if (code == kListKeyUp) step = -step;
            break;
        // Enter takes the first selected row and moves nothing, so the answer is false even when
        // the event was posted.
        case kListKeyEnter: {
            ListItem* first = GetItem(GetSelIndex());
            if (!first) return false;
            if (first->state != kWndStateDisable) SetItemState(first, kWndStateDown);
            if (notify) PostRowEvent(kWndEvEnter, current, first);
            return false;
        }
        default: return false;
    }
    const int count = GetItemCount();
    // Keys in a check list step from the first selected row, not from the cursor row. In a single
    // selection list with row 2 selected, down makes row 3 current and SetSel unchecks row 2.
    if (IsCheckList() && !direct) {
        const int64_t target = int64_t{GetSelIndex()} + step;
        if (target < 0 || target >= count) return false;
        SetCurrent(static_cast<int>(target));
        ListItem* item = GetItem(static_cast<int>(target));
        if (item->state != kWndStateDisable) SetItemState(item, kWndStateDown);
        SetSel(current, !item->checked, false);
        EnsureSelVisible();
        if (notify) PostRowEvent(kWndEvCommand, current, GetItem(current));
        return true;
    }
    // Here only the cursor row moves; with none yet (-1), a step of 1 lands on row 0.
    const int64_t target = int64_t{current} + step;
    if (target < 0 || target >= count) return false;
    SetCurrent(static_cast<int>(target));
    return true;
}

void CWndList::Process() {
    CWndStatic::Process();
    // Queued keys run with notify 1 and direct 0, so a check list moves its selection and posts
    // commands, while another list moves just the cursor row.
    if (manager && manager->focusHandle == handle && (style & kListStyleKeyboard) && (style & kListStyleSingleSel)) {
        const int32_t* keys = Input().GetEditKeyQueue();
        for (int i = 0; keys && keys[i] != 0 && i < 256; ++i) Navigate(keys[i], 1, 0);
    }
    if (checkIcon) checkIcon->Animate();
}

void CWndList::GetCenter(int* x, int* y) const {
    int row = current;
    // Without a cursor row the first selected row is used, or row 0. An empty list keeps -1, gets
    // no rectangle and falls back to the centre of the window.
    if (row < 0 && !items.empty()) row = IsCheckList() ? std::max(GetSelIndex(), 0) : 0;
    int l = 0, t = 0, r = 0, b = 0;
    if (!GetItemRect(row, &l, &t, &r, &b)) {
        CWndBase::GetCenter(x, y);
        return;
    }
    if (x) *x = static_cast<int>(l + (int64_t{r} - l) / 2);
    if (y) *y = static_cast<int>(t + (int64_t{b} - t) / 2);
}

void CWndList::SetState(int32_t newState) {
    // The list's own state and frame stay: only the cursor row leaves.
    if (newState == kWndStateNormal) SetCurrent(-1);
}

void CWndList::ReleaseExtra(uint32_t) {
    // Collapsed children and further cells hang in the chains, while expanded children are rows
    // themselves, so this walk reaches both. The pointer is cleared before the hook runs, so a
    // second call cannot free it again.
    for (ListItem* row : items)
        for (ListItem* c = row; c; c = c->next)
            if (c->data) {
                void* data = c->data;
                c->data = nullptr;
                FreeItemData(data);
            }
}
