// The image, check and vote-draw lists and the quest rows' pad toggle.
#include "client/ui/game_controls/check_vote_lists.h"

#include <algorithm>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/quest_row.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"

namespace {


// Null and empty strings are dropped here, so callers can pass a table lookup straight in.
// Coordinates stay 64-bit until this clamp, so the callers' sums cannot overflow an int on the
// way.
void CvText(const char* text, int64_t x, int64_t y, int plane, int colour) {
    if (text && text[0]) Painter().DrawText(text, ClampToInt32(x), ClampToInt32(y), plane, colour, WndTextShadow(colour));
}

}  // namespace

// A null item counts as state 0. Only the focus state is translated through the item's check; a
// checked row in another state keeps that state.
int GameRowState(const ListItem* item) {
    const int s = item ? item->state : 0;
    if (s == kWndStateFocus) return item->checked ? kWndStateDown : kWndStateNormal;
    return s;
}

// The state is clamped to 0..3 before it indexes the colour entries, so a state outside that range
// takes the nearest end instead of reading past them.
int ListStateColour(const CWndList& list, int state) {
    return list.fgColors ? WndColor565(list.fgColors->entry[std::clamp(state, 0, 3)]) : 0;
}

// ---- image list ----

void CWndImageList::DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) {
    // Written before the base call on each cell, so a value set elsewhere lasts only until the
    // next cell is drawn.
    backgroundLast = 1;
    CWndList::DrawItem(l, t, r, b, row, item, firstCell);
    DrawTableIcon(manager, kFrameIcon, l, t, plane);
}

// ---- check list ----

CWndCheckList::~CWndCheckList() { ReleaseExtra(0); }

// The pointer must get its real type back before delete, so rows given to this list have to be
// allocated with new as CheckListRow.
void CWndCheckList::FreeItemData(void* data) { delete static_cast<CheckListRow*>(data); }

// The check icon is drawn even for a row without data; only the text needs the record.
void CWndCheckList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    if (!item) return;
    const int s = GameRowState(item);
    int checkWidth = 0;
    if (checkIcon) {
        checkIcon->SetFrame(s);
        checkIcon->Draw(l, ClampToInt32(int64_t{t} + 1), plane, checkIcon->GetWidth(), checkIcon->GetHeight());
        checkWidth = checkIcon->GetWidth();
    }
    const auto* rec = static_cast<const CheckListRow*>(item->data);
    if (!rec) return;
    // With l = 10, a 16-pixel check icon and no text offset, x0 is 28: the row number starts at
    // 28, the value at 56 and the texts at 98.
    const int64_t x0 = int64_t{l} + checkWidth + textOffsetX + 2;
    const int64_t y = int64_t{t} + textOffsetY + 1;
    const int colour = ListStateColour(*this, s);
    char text[32];
    FormatChecked(text, sizeof text, "%4d", int64_t{row} + 1);
    CvText(text, x0, y, plane, colour);
    FormatChecked(text, sizeof text, "%6d", rec->value);
    CvText(text, x0 + 28, y, plane, colour);
    // A zero id leaves its line blank rather than closing the gap, because the 13-pixel step
    // follows the index i.
    for (int i = 0; i < 3; ++i)
        if (rec->textIds[i] != 0) CvText(GetMsgString(rec->textIds[i]), x0 + 70, y + 13 * i, plane, colour);
}

bool CWndCheckList::Navigate(int code, int notify, int) {
    // Codes 3 and 4 move by a whole row of cells, or by one item in a multi-column list. With 4
    // columns and the cursor on 5, code 3 goes to 1 and code 4 to 9.
    const int n = IsMultiColumn() ? 1 : cols;
    int64_t step = 0;
    switch (code) {
        case 1: step = -1; break;
        case 2: step = 1; break;
        case 3: step = -int64_t{n}; break;
        case 4: step = n; break;
        case 9: {
            // Enter returns false even after posting its event, so a true result means only that
            // the cursor moved.
            const int sel = GetSelIndex();
            ListItem* checkedRow = GetItem(sel);
            if (!checkedRow) return false;
            SetItemState(checkedRow, kWndStateDown);
            if (notify) PostRowEvent(kWndEvEnter, current, checkedRow);
            return false;
        }
        default: return false;
    }
    // The cursor does not wrap: a target before the first or past the last item leaves it where it
    // was and returns false.
    const int64_t target = int64_t{current} + step;
    if (target < 0 || target >= GetItemCount()) return false;
    SetCurrent(static_cast<int>(target));
    EnsureVisible(static_cast<int>(target));
    return true;
}

// ---- vote draw ----

CWndVtDrawList::~CWndVtDrawList() { ReleaseExtra(0); }

void CWndVtDrawList::FreeItemData(void* data) { delete static_cast<VtDrawRow*>(data); }

// Drawing a row also keeps its check button in step: the button is found, shown and given the
// record's checked byte here.
void CWndVtDrawList::DrawItem(int l, int t, int, int b, int row, ListItem* item, bool) {
    const int64_t v = int64_t{row} - GetFirstVisible();
    auto* rec = item ? static_cast<VtDrawRow*>(item->data) : nullptr;
    // The button id is built from v, so a row outside the visible range must stop here or it would
    // address a control that belongs to no visible row.
    if (v < 0 || v >= rows || !rec) return;
    CWndManager* m = manager;
    const WndHandle top = m ? GetLua().GetGlobalNumber(kWindowGlobal) : 0;
    CWndBase* window = top ? m->GetWnd(top) : nullptr;
    // Buttons belong to visible positions, not to rows: with a start id of 500 and row 10 first in
    // view, row 12 uses button 502. The sum is range-checked before it is narrowed to int.
    const int64_t buttonId = int64_t{GetLua().GetGlobalInt(kCheckStartGlobal)} + v;
    CWndBase* button = window && buttonId > 0 && buttonId <= INT32_MAX
                           ? m->FindChild(window->handle, static_cast<int>(buttonId))
                           : nullptr;
    if (button) {
        // The handle is taken before Show and looked up again afterwards, so the check flag is not
        // set through a pointer that Show has made stale.
        const WndHandle h = button->handle;
        if (!button->visible) button->Show(true);
        if ((button = m->GetWnd(h))) button->SetCheckFlag(rec->checked != 0);
    }
    // ItemPictureAt tests the mouse against this stored position, so it must be refreshed on each
    // draw.
    rec->x = l, rec->y = t;
    for (int i = 0; i < 5; ++i) {
        const VtDrawRow::Item& it = rec->items[i];
        // An empty slot keeps its place: slot 2 is drawn at l + 72 whether or not slots 0 and 1
        // are filled.
        if (it.id <= 0) continue;
        const int x = ClampToInt32(int64_t{l} + 36 * i);
        // The count below is drawn even when the id has no definition; only the picture is left
        // out.
        if (const ItemDefine* def = datas::GetItemData(it.id)) DrawTableIcon(m, static_cast<int>(def->icon), x, t, plane);
        char text[16];
        FormatChecked(text, sizeof text, "%d", it.count);
        Painter().GetFont();
        Painter().SetFont(3);
        Painter().DrawText(text, ClampToInt32(int64_t{x} + 23), ClampToInt32(int64_t{t} + 25), plane, 0xFFDF, 0x7BEF);
        Painter().PopFont();
    }
    // Fill state 2 needs both a down row and backgroundLast clear; other cases use 0.
    const int fillState = backgroundLast ? 0 : (item->state == kWndStateDown ? 2 : 0);
    FillBackground(l, ClampToInt32(int64_t{t} + 1), 191, ClampToInt32(int64_t{b} - t + 1), fillState);
}

// Boxes are one pixel wider than their spacing, so neighbours share a column. With row.x = 0, x =
// 36 lies in boxes 0 and 1: slot 0 wins if filled, otherwise slot 1.
int CWndVtDrawList::ItemPictureAt(const VtDrawRow& row, int x, int y) {
    for (int i = 0; i < 5; ++i)
        if (row.items[i].id > 0 && IsInItemBox(x, y, ClampToInt32(int64_t{row.x} + 36 * i), row.y)) return i;
    return -1;
}

WndHandle CWndVtDrawList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    const WndHandle result = CWndList::HitTest(x, y, wheel, mouseCode);
    const int row = ItemFromPoint(x, y);
    // Pictures answer only on the cursor row, even when the mouse is over another row.
    const auto* rec = row >= 0 && row == current ? static_cast<const VtDrawRow*>(GetItemData(row)) : nullptr;
    const int picture = rec ? ItemPictureAt(*rec, x, y) : -1;
    if (picture >= 0) {
        hoveringItem = 1;
        if (UiVoteDrawServices* s = GetUiService<UiVoteDrawServices>()) s->ShowItemTooltip(handle, rec->items[picture].id, x, y);
        return result;
    }
    hoveringItem = 0;
    tooltipText = "";
    return result;
}

// With a checked row present, codes 1 and 2 refresh the weight colour and report the key as
// handled without moving the cursor.
bool CWndVtDrawList::Navigate(int code, int notify, int direct) {
    if (code == 1 || code == 2) {
        for (const ListItem* row : items)
            if (row && row->checked && row->data) {
                UpdateWeightColour();
                return true;
            }
    }
    return CWndList::Navigate(code, notify, direct);
}

// Rows count by their record's checked byte, the one DrawItem passes to the button. Two items of
// weight 30 and five of weight 10 give 110; ids without a definition add nothing.
int64_t CWndVtDrawList::CheckedWeight() const {
    int64_t total = 0;
    for (const ListItem* row : items) {
        const auto* rec = row ? static_cast<const VtDrawRow*>(row->data) : nullptr;
        if (!rec || !rec->checked) continue;
        for (const VtDrawRow::Item& it : rec->items) {
            const ItemDefine* def = it.id > 0 ? datas::GetItemData(it.id) : nullptr;
            if (def) total += int64_t{it.count} * def->weight;
        }
    }
    return total;
}

void CWndVtDrawList::UpdateWeightColour() {
    const int64_t w = CheckedWeight();
    // Other lists of this class share the code, so only the one whose definition id matches the
    // script global may touch the bar.
    if (!manager || definitionId != GetLua().GetGlobalInt(kListGlobal)) return;
    auto* bar = dynamic_cast<CWndProgress*>(manager->FindChild(parentHandle, kWeightBarId));
    if (!bar) return;
    // The bar's numbers are unsigned 64-bit; the sum is compared exactly.
    const __int128 need = static_cast<__int128>(bar->value) + w;
    // An exact fit still counts as fitting: value 900 and maximum 1000 allow a checked weight of
    // 100, while 101 turns the bar to kOverColour.
    bar->SetFgColor(static_cast<__int128>(bar->maximum) < need ? kOverColour : kFitColour);
}

// ---- quest rows ----

bool ToggleQuestRow(CWndList* list) {
    if (!list) return false;
    int row = list->current;
    if (list->IsCheckList()) {
        // Stays -1 when no row is checked, so the cursor row is not used as a fallback for a
        // check-style list.
        row = -1;
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->checked) {
                row = i;
                break;
            }
    }
    ListItem* item = list->GetItem(row);
    if (!item) return false;
    // Only the quest tree's rows are quest row records.
    const bool questTree = list->classCode == kWndKind_CWndQuestTree;
    const auto* quest = questTree ? static_cast<const QuestRowRecord*>(item->data) : nullptr;
    // Read before the row is expanded, so the record is not needed again after the list has
    // changed.
    const bool track = quest && quest->header == 0;
    list->ExpandItemByRecord(item, (item->flags & kListItemExpanded) == 0);
    if (track) GetLua().CallFunction("ProcessQuestTrack");
    return true;
}
