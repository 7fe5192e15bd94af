// The NPC shop's window and its buying rows.
#include "client/ui_logic/shop/shop_rows.h"

#include <algorithm>
#include <memory>
#include <string>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/shop/shop_rules.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kNpcShopWnd = 13401;
constexpr int kNpcShopDefaultX = 120, kNpcShopDefaultY = 100;
// Goods whose definition carries this flag keep their price in every shop.
constexpr uint32_t kNoDiscountFlag = 1u << 14;

CWndManagerEx* ShopWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

int NpcShopGlobal(const char* name, int absent) {
    CLua& lua = GetLua();
    return lua.IsGlobalOfType(name, LUA_TNUMBER) ? int(lua.GetGlobalNumber(name)) : absent;
}

}  // namespace

void OpenNpcShopWindow(int shopId) {
    CWndManagerEx* windows = ShopWindows();
    if (!windows) return;
    CLua& lua = GetLua();
    if (lua.IsGlobalOfType("WND_NPCSALE", LUA_TNUMBER) && maps::WindowOfGlobal(windows, "WND_NPCSALE")) return;
    CWndBase* shop = windows->CreateWnd(kNpcShopWnd, 0, 0, GetStageUi().StageWndNotify());
    if (!shop) return;
    lua.SetGlobalInt("WND_NPCSALE", int(shop->handle));
    const int x = NpcShopGlobal("WND_NPCSALE_X", -1), y = NpcShopGlobal("WND_NPCSALE_Y", -1);
    const bool placed = x >= 0 && y >= 0;
    shop->MoveTo(placed ? x : kNpcShopDefaultX, placed ? y : kNpcShopDefaultY);
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, shop_ui::kShopBuyList));
    const ShopDefine* record = datas::GetShopData(shopId);
    if (!list || !record || !CurrentStageProc->OwnCharacter()) return;
    list->Clear();
    list->SetMustOneCheck(true);
    for (int32_t itemId : record->items) {
        const ItemDefine* item = datas::GetItemData(itemId);
        if (!item) continue;
        const int32_t price = (uint32_t(item->flag) & kNoDiscountFlag)
                                  ? item->price
                                  : ApplyPriceDiscount(item->price, CurrentStageProc->shopDiscountLevel);
        const int32_t limit = IsStackableType26Or27(item) ? GetItemTypeStackLimit(int(item->type)) : 1;
        auto data = std::make_unique<SaleRow>(SaleRow{itemId, 0, limit, price});
        if (!list->AppendItem(kListItemText, "", int(item->icon))) return;
        if (list->SetItemData(list->GetItemCount() - 1, data.get())) data.release();
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    UpdateNpcShopTotals(shop->handle, true);
}

void UpdateNpcShopTotals(uint32_t shopWindow, bool rowClicked) {
    CWndManagerEx* windows = ShopWindows();
    CWndBase* shop = windows ? windows->GetWnd(shopWindow) : nullptr;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, shop_ui::kShopBuyList));
    if (!list) return;
    auto* edit = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, shop, shop_ui::kShopCountField));
    auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, shop, shop_ui::kShopCountScroll));
    const int selected = list->GetSelIndex();
    auto* row = selected >= 0 ? static_cast<SaleRow*>(list->GetItemData(selected)) : nullptr;
    if (list->GetItemCount() == 0 || !row) {
        if (edit) edit->SetText("0"), edit->Enable(false);
        if (scroll) scroll->SetPos(0, true), scroll->Enable(false);
        list->UpdateTotals();
        return;
    }
    if (rowClicked) {
        if (row->quantity <= 1) row->quantity = row->quantity == 1 ? 0 : 1;
        if (scroll) scroll->SetRange(0, CWndSaleRowList::kStallLimit);
    } else if (scroll) {
        row->quantity = std::clamp(scroll->GetPos(), 0, CWndSaleRowList::kStallLimit);
    }
    if (edit) edit->SetText(std::to_string(row->quantity).c_str()), edit->Enable(true);
    if (scroll) scroll->SetPos(row->quantity, true), scroll->Enable(true);
    list->UpdateTotals();
}

void GameSetBuyValue(LuaNum shopWindow, bool rowClicked) { UpdateNpcShopTotals(shopWindow.value, rowClicked); }

void GameNpcSaleBuy(LuaNum shopWindow) {
    if (CurrentStageProc) CurrentStageProc->NpcSaleBuy(shopWindow.value);
}

void GameNpcSaleBuyConfirm(LuaNum confirmWindow) {
    if (CurrentStageProc) CurrentStageProc->ShopMake().NpcSaleBuyConfirm(confirmWindow.value);
}

void GameRepairOne() {
    if (CurrentStageProc) CurrentStageProc->ShopMake().SendRepairOne();
}

void GameRepairAll() {
    if (CurrentStageProc) CurrentStageProc->ShopMake().SendRepairAll();
}
