// The item tooltip lists' tooltip event and item lookup.
#include "client/ui/game_controls/item_tooltip_list.h"

#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"

// Reports the row and column under the pointer through a tooltip event, and separately resolves a
// point to an item id. For the lookup, the free ItemAtPoint narrows a window to this list type,
// the member checks the point and row, and the derived class's GetTooltipItem picks the picture.
WndHandle ItemTooltipList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    const WndHandle result = CWndList::HitTest(x, y, wheel, mouseCode);
    CWndManager* m = manager;
    if (result == 0 || result != handle || !m || !m->GetWnd(tooltipHandles[0])) return result;
    // Copied before the event, since members can't be read once a handler has destroyed the list;
    // m and self are locals and stay usable.
    const WndHandle self = handle;
    const int row = ItemFromPoint(x, y);
    // Off the rows both numbers are -1, which the handler receives as 0xFFFFFFFF.
    const int column = row < 0 ? -1 : ColumnFromPoint(x, y);
    FireEvent(kWndEvTooltip, static_cast<uint32_t>(row), static_cast<uint32_t>(column));
    // The handler may have destroyed the list.
    if (CWndBase* self2 = m->GetWnd(self)) self2->ArrangeTooltips(x, y);
    return result;
}

void ItemTooltipList::PostCreate() {
    CWndList::PostCreate();
    if (GetUiService<UiStageServices>()) UiWindowLogic().BindItemTooltip(definitionId);  // in the game world
}

bool ItemTooltipList::ItemAtPoint(int x, int y, int* itemId) {
    *itemId = 0;
    if (!visible || !enabled || !IsPointInside(x, y)) return false;
    const int64_t wx = int64_t{x} - WorkLeft(), wy = int64_t{y} - WorkTop();
    if (wx < 0 || wy < 0 || wx >= workWidth || wy >= workHeight) return false;
    const int row = ItemFromPoint(x, y);
    if (row < 0 || !GetItemData(row)) return false;
    int l = 0, t = 0, r = 0, b = 0;
    // The rectangle turns the point into row coordinates: with l = 100, x = 130 becomes 30.
    if (!GetItemRect(row, &l, &t, &r, &b)) return false;
    int id = 0;
    if (!GetTooltipItem(row, static_cast<int>(int64_t{x} - l), static_cast<int>(int64_t{y} - t), &id)) return false;
    if (!datas::GetItemData(id)) return false;
    *itemId = id;
    return true;
}

bool ItemAtPoint(CWndBase* wnd, int x, int y, int* itemId) {
    *itemId = 0;
    auto* list = wnd && wnd->IsKind(kWndKindList) ? dynamic_cast<ItemTooltipList*>(wnd) : nullptr;
    return list && list->ItemAtPoint(x, y, itemId);
}
