// The player trade's rows: each forwards to the stage's trade requests while a stage proc lives.
#include "client/ui_logic/trade/trade_rows.h"

#include <algorithm>

#include "client/stage/stage_proc.h"
#include "client/stage/trade/trade_area.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

// The cursor mode in which a click on a character invites it to trade.
constexpr int kTradeCursorMode = 9;
// The money button of the trade window, disabled once money is offered.
constexpr int kMoneyButton = 3067;
// The drag kind of a bag item and the highest slot word of a whole stack.
constexpr uint32_t kBagItemDrag = 1, kWholeStackMask = 0xFFFF;
// The command key slot held to split a stack: an item dropped with it held is not offered.
constexpr int kSplitModifierSlot = 5;
// The money window under the trade window: its amount edit and scroll bar, and its offset from
// the trade window's centre.
constexpr int kMoneyWnd = 3131, kMoneyEdit = 3133, kMoneyScroll = 3134;
constexpr int kMoneyWndHalfWidth = 75, kMoneyWndHalfHeight = 26;

TradeArea* Trade() { return CurrentStageProc ? &CurrentStageProc->Trade() : nullptr; }

CWndBase* TradeControl(int defId) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    if (!windows || !GetLua().IsGlobalOfType("WND_TRADE", LUA_TNUMBER)) return nullptr;
    return maps::ChildOf(windows, maps::WindowOfGlobal(windows, "WND_TRADE"), defId);
}

// The own offer is locked once its lock button was used (the button is then disabled).
bool OwnOfferLocked() {
    CWndBase* lock = TradeControl(trade_ui::kOwnLock);
    return lock && !lock->enabled;
}

}  // namespace

void TradeInvite() {
    if (CurrentStageProc && !CurrentStageProc->progression().ItemLockBusy())
        CurrentStageProc->cursorMode = kTradeCursorMode;
}

void TradeInviteEx(LuaNum characterId) {
    if (TradeArea* trade = Trade()) trade->SendTradeInvite(characterId.value);
}

void TradeInviteOk(LuaNum invitation) {
    if (TradeArea* trade = Trade()) trade->SendTradeInviteOk(invitation.value);
}

void TradeReject(LuaNum invitation) {
    if (TradeArea* trade = Trade()) trade->SendTradeReject(invitation.value);
}

void TradeClose() {
    if (TradeArea* trade = Trade()) trade->SendTradeClose();
}

void TradeSetOk() {
    if (TradeArea* trade = Trade()) trade->SendTradeSetOk();
}

void TradeTrade() {
    if (TradeArea* trade = Trade()) trade->SendTradeTrade();
}

void TradeDrop(LuaNum target, LuaRef<ScriptRefKind::DragRecord, DragRecord> record) {
    TradeArea* trade = Trade();
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* control = windows ? windows->GetWnd(target.value) : nullptr;
    if (!trade || !control || !record || OwnOfferLocked()) return;
    if (record->type != kBagItemDrag || record->value > kWholeStackMask) return;
    if (Input().CommandKeyIsDown(kSplitModifierSlot)) return;
    trade->SendTradeDrop(control->definitionId, int(record->value));
}

void TradeMoney() {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* trade = windows && GetLua().IsGlobalOfType("WND_TRADE", LUA_TNUMBER)
                          ? maps::WindowOfGlobal(windows, "WND_TRADE")
                          : nullptr;
    if (!trade || OwnOfferLocked()) return;
    CWndBase* money = windows->CreateWnd(kMoneyWnd, trade->handle, 0, nullptr);
    if (!money) return;
    money->Offset((trade->right - trade->left + 1) / 2 - kMoneyWndHalfWidth,
                  (trade->bottom - trade->top + 1) / 2 - kMoneyWndHalfHeight);
    const int64_t own = CurrentStageProc->ownItems.GetMoney();
    const int32_t maximum = int32_t(std::clamp<int64_t>(own, 0, int64_t(kTradeMoneyCap)));
    if (auto* edit = dynamic_cast<CWndEdit*>(windows->FindChild(money->handle, kMoneyEdit))) {
        edit->SetText("0");
        edit->maxNumber = maximum;
        edit->minNumber = 0;
        edit->limit = 0;
    }
    if (auto* scroll = dynamic_cast<CWndScroll*>(windows->FindChild(money->handle, kMoneyScroll))) {
        scroll->SetRange(0, maximum);
        scroll->SetPos(0, true);
    }
}

void TradeMoneyOk(LuaWhole amount) {
    TradeArea* trade = Trade();
    if (!trade || OwnOfferLocked()) return;
    const int64_t money = CurrentStageProc->ownItems.GetMoney();
    const double limit = double(money < 0 ? 0 : money > int64_t(kTradeMoneyCap) ? int64_t(kTradeMoneyCap) : money);
    // Not a number, below 0 or above what may be offered: nothing goes out.
    if (!(amount.value >= 0 && amount.value <= limit)) return;
    const uint32_t offered = uint32_t(amount.value);
    if (offered != 0)
        if (CWndBase* button = TradeControl(kMoneyButton)) button->Enable(false);
    trade->SendTradeMoney(offered);
}
