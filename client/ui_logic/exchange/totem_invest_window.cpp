// The totem investment window: its list of bag items, the amount editor and the two steps.
#include "client/ui_logic/exchange/totem_invest_window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/exchange/pick_lists.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

namespace {

// Lists the investable bag items, lets the player set an amount for each, and sends the chosen
// ones after a confirmation. OpenTotemInvestWindow builds the rows, UpdateInvestTotals changes the
// selected row's amount and sums the whole list again, and GameTotemInvest copies the chosen rows
// into the confirmation window. GameTotemInvestConfirm sends those copies, so the request carries
// the amounts as they stood when the confirmation opened. Amounts are kept in the rows themselves;
// the one value shared between calls here is the marker that tells a first showing from a later
// click.
constexpr int kTiInvestList = 24311, kTiAmountEdit = 24318, kTiAmountScroll = 24319, kTiWeightBar = 24322;
constexpr int kTiMoneyTotal = 24324, kTiContributionTotal = 24325;
constexpr int kTiConfirmWnd = 24350, kTiConfirmList = 24352, kTiConfirmMoney = 24354, kTiConfirmContribution = 24355;
constexpr int kTiNothingChosenText = 421;
// A unit of investment is this many pieces of an item.
constexpr int32_t kTiPiecesPerUnit = 200;

// -1 after every refill: the next row click only shows the row's amount.
int tiInvestAmountMarker = -1;

// A result that is not null also proves that the stage exists, which is why callers use
// CurrentStageProc right after testing it.
CWndManagerEx* TiWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// An item without an investment record contributes 0.
int64_t TiInvestUnitValue(int32_t itemId) {
    const InvestItemDefine* record = datas::GetInvestItemData(itemId);
    return record ? record->exp : 0;
}

// The pointers are borrowed from the list, which keeps ownership of the rows; the result is meant
// for use at once.
std::vector<const SaleRow*> TiRowsOf(const CWndSaleRowList& list) {
    std::vector<const SaleRow*> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (const SaleRow* row = list.RowAt(i)) rows.push_back(row);
    return rows;
}

void TiSetText(CWndBase* control, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(control)) field->SetText(text.c_str());
}

}  // namespace

void OpenTotemInvestWindow() {
    CWndManagerEx* windows = TiWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    // The Lua function has to run first: it makes the window that the next line looks up through
    // its global.
    GetStageWindowUi().CallWithWndHandler("CreateTotemBuildWnd", 0);
    CWndBase* window = maps::WindowOfGlobal(windows, "WND_BUILDTOTEM");
    if (!window) return;
    if (auto* bar = dynamic_cast<CWndProgress*>(maps::ChildOf(windows, window, kTiWeightBar))) {
        const ItemCountBindings::WeightTokens tokens = GetStageWindowUi().itemCounts().WeightTokensOf();
        bar->BindRange(tokens.zero, tokens.maximum);
        bar->BindPos(tokens.weight);
    }
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, window, kTiInvestList));
    if (!list) return;
    list->Clear();
    const CItems& bag = CurrentStageProc->ownItems;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
        const CItem* item = bag.GetAt(slot);
        const ItemDefine* record = item ? item->define : nullptr;
        const InvestItemDefine* invest = item ? datas::GetInvestItemData(item->header.itemId) : nullptr;
        // Fewer than 200 pieces make no full unit and give no row. 450 pieces give 450 / 200 = 2
        // units, and the other 50 stay out of the offer.
        if (!record || !invest || item->header.count < kTiPiecesPerUnit) continue;
        auto row = std::make_unique<SaleRow>(
            SaleRow{item->header.itemId, 0, item->header.count / kTiPiecesPerUnit, invest->exploit, item->header.serial});
        // The entry is added first because the data is attached to the last entry. If adding
        // fails, the loop stops and the unique_ptr frees the row.
        if (!list->AppendItem(0, "", int(record->icon))) break;
        // Ownership passes to the list when it accepts the pointer; otherwise the unique_ptr still
        // frees the row.
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    // Set after the selection and just before the direct call, which uses it up: that call shows
    // the first row unchanged and sets the marker to 0, so the next click already toggles.
    tiInvestAmountMarker = -1;
    UpdateInvestTotals(window->handle, true);
}

// Handles two events. A row click loads the row into the editor and may toggle its amount; any
// other call takes the scroll bar's position as the new amount. Both then show the amount and the
// totals.
void UpdateInvestTotals(uint32_t windowHandle, bool rowClicked) {
    CWndManagerEx* windows = TiWindows();
    CWndBase* window = windows ? windows->GetWnd(windowHandle) : nullptr;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, window, kTiInvestList));
    if (!list) return;
    CWndBase* edit = maps::ChildOf(windows, window, kTiAmountEdit);
    auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, window, kTiAmountScroll));
    const int selected = list->GetSelIndex();
    auto* row = selected >= 0 ? static_cast<SaleRow*>(list->GetItemData(selected)) : nullptr;
    // Without a selected row the editor is emptied and disabled, so no amount can be set that
    // belongs to no row.
    if (!row) {
        TiSetText(edit, "0");
        if (edit) edit->Enable(false);
        if (scroll) scroll->SetPos(0, true), scroll->Enable(false);
        TiSetText(maps::ChildOf(windows, window, kTiMoneyTotal), "0");
        TiSetText(maps::ChildOf(windows, window, kTiContributionTotal), "0");
        return;
    }
    // Never below 0, because std::clamp needs its lower bound not to exceed the upper one.
    const int32_t limit = std::max(row->count, 0);
    if (rowClicked) {
        if (auto* number = dynamic_cast<CWndEdit*>(edit)) number->maxNumber = limit;
        if (scroll) scroll->SetRange(0, limit);
        row->quantity = std::clamp(row->quantity, 0, limit);
        // With a limit of 3, repeated clicks take the amount from 0 to 1 and back to 0, while an
        // amount of 2 stays. The min with the limit keeps a row without units at 0.
        if (tiInvestAmountMarker != 0)
            tiInvestAmountMarker = 0;
        else if (row->quantity < 2)
            row->quantity = std::min(row->quantity == 1 ? 0 : 1, limit);
        if (scroll) scroll->SetPos(row->quantity, true);
    } else if (scroll) {
        // Without a scroll bar the row keeps its amount.
        row->quantity = std::clamp(scroll->GetPos(), 0, limit);
    }
    TiSetText(edit, std::to_string(row->quantity));
    if (edit) edit->Enable(true);
    if (scroll) scroll->Enable(true);
    // The totals cover all rows of the list, not just the selected one.
    const InvestTotals totals = SumInvestRows(TiRowsOf(*list), &TiInvestUnitValue);
    TiSetText(maps::ChildOf(windows, window, kTiMoneyTotal), std::to_string(totals.money));
    TiSetText(maps::ChildOf(windows, window, kTiContributionTotal), std::to_string(totals.contribution));
}

void GameSetInvestValue(LuaNum window, bool rowClicked) { UpdateInvestTotals(window.value, rowClicked); }

void GameTotemInvest(LuaNum windowHandle) {
    CWndManagerEx* windows = TiWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, windows->GetWnd(windowHandle.value), kTiInvestList));
    if (!list || list->GetItemCount() < 1) return;
    const std::vector<const SaleRow*> rows = TiRowsOf(*list);
    const InvestTotals totals = SumInvestRows(rows, &TiInvestUnitValue);
    // An amount of 0 in every row stops here, before a confirmation window is made.
    if (totals.chosenRows == 0) {
        GetStageWindowUi().ShowSystemTextById(kTiNothingChosenText);
        return;
    }
    CWndBase* parent = maps::WindowOfGlobal(windows, "WND_BUILDTOTEM");
    CWndBase* confirm = parent ? windows->CreateWnd(kTiConfirmWnd, parent->handle, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (!confirm) return;
    TiSetText(maps::ChildOf(windows, confirm, kTiConfirmMoney), std::to_string(totals.money));
    TiSetText(maps::ChildOf(windows, confirm, kTiConfirmContribution), std::to_string(totals.contribution));
    auto* chosen = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, kTiConfirmList));
    if (!chosen) return;
    chosen->Clear();
    for (const SaleRow* row : rows) {
        if (row->quantity < 1) continue;
        const ItemDefine* record = datas::GetItemData(row->itemId);
        // The confirmation list gets rows of its own, so no row is owned by two lists.
        auto copy = std::make_unique<SaleRow>(*row);
        // The request reads the serial and the quantity, so changing the count here does not alter
        // what is sent.
        copy->count = 1;
        if (!chosen->AppendItem(0, "", record ? int(record->icon) : 0)) break;
        if (chosen->SetItemData(chosen->GetItemCount() - 1, copy.get())) copy.release();
    }
}

void GameTotemInvestConfirm(LuaNum windowHandle) {
    CWndManagerEx* windows = TiWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    // The rows are read and sent before the investment window, parent of the confirmation, is
    // destroyed. The window closes even when nothing was sent.
    if (auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, windows->GetWnd(windowHandle.value), kTiConfirmList)))
        SendTotemInvest(TiRowsOf(*list));
    GetStageWindowUi().DestroyWndByName("WND_BUILDTOTEM");
}
