// The stall-trade window (WND_SALE_TRADE) on the window side: the amount editor of the row chosen
// in another player's stall (buying from its sell list or selling into its buy list), the totals
// against the money and the carried weight, and the rows of "game" that buy and sell there.
#include "client/ui_logic/stall/stall_windows.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stall/stall_area.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/item_count_bindings.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

namespace stall_window {

namespace {

// The amount editor and its scroll bar, the panel shown while the stall's sell list is (buying),
// the money, the carried weight bar, the price total, the weight total and the row count line.
constexpr int kAmountEdit = 13564, kAmountScroll = 13565, kBuyingPanel = 13554;
constexpr int kMoney = 13566, kWeightBar = 13567, kPriceTotal = 13569, kWeightTotal = 13570, kRowCount = 13580;
constexpr int kRowCountText = 910, kTradeOverLimitText = 2344;
constexpr int kWarningColour = 21001, kNormalColour = 21005, kValueColour = 103;
constexpr uint64_t kTotalLimit = 2000000000;

CWndManagerEx* TradeWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The bag's items that may be sold into a buy list: no trade restriction, or one with uses left;
// a locked item never.
bool Sellable(const CItem& item) {
    if (item.header.flags & ItemHeader::kFlagUserLocked) return false;
    return !(item.header.flags & 0x1) || item.header.byteValue != 0;
}

// How much of a wanted item the bag can sell into the stall's buy list: the pieces held (a
// stackable good: one when a whole stack is held, else none), never beyond the row's limit.
int32_t SellLimit(const SaleRow& row) {
    const ItemDefine* record = datas::GetItemData(row.itemId);
    const bool stackable = IsStackableType26Or27(record);
    const int32_t stack = stackable ? GetItemTypeStackLimit(int(record->type)) : 0;
    CItems& bag = CurrentStageProc->ownItems;
    int64_t held = 0;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
        const CItem* item = bag.GetAt(slot);
        if (!item || item->header.itemId != row.itemId || !Sellable(*item)) continue;
        if (stackable) {
            if (item->header.count == stack) held = 1;
        } else {
            held += std::max(item->header.count, 0);
        }
    }
    return int32_t(std::clamp<int64_t>(held, 0, std::max(row.count, 0)));
}

void Colour(CWndBase* control, int colour) {
    if (control) control->SetFgColor(colour);
}

void Text(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

// The weight bar follows the carried weight against its limit (0 to 99999 without a limit).
void BindWeight(CWndBase* bar) {
    auto* progress = dynamic_cast<CWndProgress*>(bar);
    if (!progress) return;
    const ItemCountBindings::WeightTokens tokens = GetStageWindowUi().itemCounts().WeightTokensOf();
    progress->BindRange(tokens.zero, tokens.maximum);
    progress->BindPos(tokens.weight);
}

}  // namespace

void UpdateSaleTradeWnd(bool editChanged) {
    CWndManagerEx* windows = TradeWindows();
    CWndBase* trade = windows ? maps::WindowOfGlobal(windows, "WND_SALE_TRADE") : nullptr;
    if (!trade || !CurrentStageProc->OwnCharacter()) return;
    const auto child = [&](int id) { return maps::ChildOf(windows, trade, id); };
    CWndBase* panel = child(kBuyingPanel);
    const bool buying = panel && panel->visible;
    auto* list = dynamic_cast<CWndSaleRowList*>(child(buying ? stall_ui::kTradeSellList : stall_ui::kTradeBuyList));
    auto* edit = dynamic_cast<CWndStatic*>(child(kAmountEdit));
    auto* scroll = dynamic_cast<CWndScroll*>(child(kAmountScroll));
    int& toggle = GetStageWindowUi().saleTradeToggle;
    BindWeight(child(kWeightBar));
    const int selected = list ? list->GetSelIndex() : -1;
    auto* row = selected >= 0 ? static_cast<SaleRow*>(list->GetItemData(selected)) : nullptr;
    if (!list || list->GetItemCount() == 0 || !row) {
        if (edit) edit->SetText("0");
        if (scroll) scroll->SetRange(0, 0), scroll->SetPos(0, true);
        Text(child(kRowCount), MsgStringF(kRowCountText, 0));
        Colour(child(kWeightBar), kNormalColour);
        toggle = 0;
        return;
    }
    const ItemDefine* record = datas::GetItemData(row->itemId);
    const int32_t limit = buying ? (IsStackableType26Or27(record) ? 1 : std::max(row->count, 0)) : SellLimit(*row);
    if (editChanged) {
        // The typed number when the editor moved, else the scroll bar's position; within the limit.
        const char* typed = edit ? edit->GetText() : nullptr;
        const bool fromEdit = scroll && scroll->GetPos() == row->quantity;
        const int64_t value = fromEdit ? (typed ? std::strtoll(typed, nullptr, 10) : 0) : (scroll ? scroll->GetPos() : 0);
        row->quantity = int32_t(std::clamp<int64_t>(value, 0, limit));
    } else {
        row->quantity = std::clamp(row->quantity, 0, limit);
        if (toggle == 1) {
            if (row->quantity == 0 && limit > 0)
                row->quantity = 1;
            else if (row->quantity == 1)
                row->quantity = 0;
        }
        toggle = 0;
    }
    if (auto* number = dynamic_cast<CWndEdit*>(edit)) number->maxNumber = limit, number->minNumber = 0;
    if (edit) edit->SetText(std::to_string(row->quantity).c_str());
    if (scroll) scroll->SetRange(0, limit), scroll->SetPos(row->quantity, true);

    uint64_t price = 0;
    int64_t weight = 0;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const SaleRow* r = list->RowAt(i);
        if (!r || r->quantity <= 0) continue;
        price += uint64_t(uint32_t(std::max(r->price, 0))) * uint64_t(uint32_t(r->quantity));
        if (const ItemDefine* item = datas::GetItemData(r->itemId)) weight += int64_t(item->weight) * r->quantity;
    }
    int moneyColour = kNormalColour, weightColour = kNormalColour;
    if (buying) {
        const uint64_t money = uint64_t(std::max<int32_t>(CurrentStageProc->ownItems.GetMoney(), 0));
        if (price > UINT32_MAX || money < price) moneyColour = kWarningColour;
        int maximum = 0, current = 0;
        UiBagServices* bag = GetUiService<UiBagServices>();
        if (bag && bag->Weights(&maximum, &current) && int64_t(maximum) < int64_t(current) + weight)
            weightColour = kWarningColour;
    }
    Colour(child(kMoney), moneyColour);
    Colour(child(kWeightBar), weightColour);
    CWndBase* total = child(kPriceTotal);
    if (price > kTotalLimit) {
        Text(total, GetMsgString(kTradeOverLimitText));
        Colour(total, kWarningColour);
    } else {
        Text(total, std::to_string(price));
        Colour(total, kValueColour);
    }
    Text(child(kWeightTotal), std::to_string(weight));
    Colour(child(kWeightTotal), kValueColour);
    Text(child(kRowCount), MsgStringF(kRowCountText, list->GetItemCount()));
}

}  // namespace stall_window

// A map change ends the dealing at another player's stall.
void StageWindowUi::CloseSaleTradeWnd() {
    DestroyWndByName("WND_SALE_TRADE");
    if (CurrentStageProc) CurrentStageProc->Stall().stallTrade = false;
}

void StageWindowUi::ClearPendingSale() {
    if (CurrentStageProc) CurrentStageProc->Stall().ClearPendingSale();
}

void GameSetSaleNum() {
    // A row of the stall-trade window was clicked: its amount toggles between none and one.
    GetStageWindowUi().saleTradeToggle = 1;
    stall_window::UpdateSaleTradeWnd(false);
}

void GameSaleTradeEditChange() { stall_window::UpdateSaleTradeWnd(true); }

void GameSaleTradeBuy() {
    if (CurrentStageProc) CurrentStageProc->SaleTradeBuy();
}

void GameSaleTradeBuyConfirm(LuaNum confirmWindow) {
    if (CurrentStageProc) CurrentStageProc->Stall().SendSaleTradeBuyConfirm(confirmWindow.value);
}

void GameSaleTradeSell() {
    if (CurrentStageProc) CurrentStageProc->SaleTradeSell();
}

void GameSaleTradeSellConfirm(LuaNum confirmWindow) {
    if (CurrentStageProc) CurrentStageProc->Stall().SendSaleTradeSellConfirm(confirmWindow.value);
}
