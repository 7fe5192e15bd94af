// The NPC shop's messages and the requests of its confirmations. The checks come from the shop's
// counting rules (shop_rules.h); a refusal is a system line of the string table.
#include "client/stage/shop/shop_area.h"

#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/net/shop_messages.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

using namespace shop_ui;

namespace {

void ShopSystemLine(int textId) { UiWindowLogic().AddSystemMessage(GetMsgString(textId), kSystemLineKind); }

// The money total of the rows with a positive count (64 bits, saturating).
uint64_t ShopMoneyTotal(std::span<const TradeRow> rows) {
    return ComputeTradeTotals(rows, [](uint32_t) { return int32_t{0}; }).money;
}

// How a row list request writes one row.
enum class ShopRowFields {
    KeyCount,      // {key low, count}
    KeyPairCount,  // {key low, key high, count}
};
size_t ShopRowSize(ShopRowFields fields) { return fields == ShopRowFields::KeyCount ? 8 : 12; }

// The rows a list request carries: those with a positive count, in list order.
std::vector<TradeRow> ShopRowsToSend(std::span<const TradeRow> rows) {
    std::vector<TradeRow> sent;
    for (const TradeRow& row : rows)
        if (row.count > 0) sent.push_back(row);
    return sent;
}

// The length of a list request whose count n is at `countAt` (formed in 64 bits: the writer
// refuses one longer than a message).
int64_t ShopListLength(size_t countAt, size_t n, ShopRowFields fields) {
    return int64_t(countAt) + 4 + int64_t(ShopRowSize(fields)) * int64_t(n);
}

// n at `countAt`, then the rows.
void WriteShopRows(RequestWriter& w, size_t countAt, std::span<const TradeRow> sent, ShopRowFields fields) {
    const size_t size = ShopRowSize(fields);
    w.u32(countAt, uint32_t(sent.size()));
    for (size_t i = 0; i < sent.size() && w.ok(); ++i) {
        const size_t at = countAt + 4 + size * i;
        w.u32(at, sent[i].keyLow);
        if (fields == ShopRowFields::KeyPairCount) w.u32(at + 4, sent[i].keyHigh);
        w.u32(at + size - 4, uint32_t(sent[i].count));
    }
}

}  // namespace

bool SendNpcSaleBuyRequest(std::span<const TradeRow> rows) {
    const std::vector<TradeRow> sent = ShopRowsToSend(rows);
    RequestWriter w(39, ShopListLength(2, sent.size(), ShopRowFields::KeyCount));
    WriteShopRows(w, 2, sent, ShopRowFields::KeyCount);
    return SendRequest(w);
}

bool SendNpcSaleSellRequest(std::span<const TradeRow> rows) {
    const std::vector<TradeRow> sent = ShopRowsToSend(rows);
    RequestWriter w(40, ShopListLength(2, sent.size(), ShopRowFields::KeyPairCount));
    WriteShopRows(w, 2, sent, ShopRowFields::KeyPairCount);
    return SendRequest(w);
}

uint32_t ShopArea::OwnMoney() {
    const CCharObject* own = AsCharObjectOf(context_.OwnCharacter());
    return own ? uint32_t(own->GetMoney()) : 0;
}

CWndBase* ShopArea::WindowOfGlobal(const char* global) {
    if (!GetLua().IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    return maps::WindowOfGlobal(context_.Windows(), global);
}

void ShopArea::CloseWindowOfGlobal(const char* global) {
    CWndManagerEx* windows = context_.Windows();
    if (CWndBase* window = WindowOfGlobal(global); window && windows) windows->DestroyWnd(window->handle);
    GetLua().SetGlobalInt(global, 0);
}

// ---- messages ----

void ShopArea::OnMakeClose(StageMessage message) {
    DecodeThenApply<NpcShopOpenRecord>(message, DecodeMessageFields<NpcShopOpenRecord>,
                                       [this](const NpcShopOpenRecord& m) {
                                           if (!HasOwnCharacter()) return;
                                           if (WindowOfGlobal("WND_MAKE")) CloseWindowOfGlobal("WND_MAKE");
                                           GetStageUi().OpenNpcSaleWnd(int32_t(m.shopId));
                                       });
}

void ShopArea::OnNpcSaleRefresh(StageMessage message) {
    DecodeThenApply<NpcShopRefreshRecord>(message, DecodeMessageFields<NpcShopRefreshRecord>,
                                          [this](const NpcShopRefreshRecord& m) {
        if (!HasOwnCharacter() || m.itemId > uint32_t(INT32_MAX) || !datas::GetItemData(int(m.itemId))) return;
        CWndBase* shop = WindowOfGlobal("WND_NPCSALE");
        if (!shop) return;
        GetStageUi().RefreshNpcSaleWnd(int32_t(m.itemId));
        CWndManagerEx* windows = context_.Windows();
        if (auto* count = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, shop, kShopCountField))) count->SetText("1");
        if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, shop, kShopCountScroll)))
            scroll->SetPos(1, true);
    });
}

void ShopArea::OnRepairClose(StageMessage) { CloseWindowOfGlobal("WND_REPAIR"); }

// ---- confirmations ----

bool ShopArea::SendNpcSaleBuyConfirm(std::span<const TradeRow> rows) {
    if (!HasOwnCharacter()) return false;
    bool sent = false;
    if (!rows.empty()) {
        if (const int refusal = CheckPurchaseConfirm(ShopMoneyTotal(rows), OwnMoney()))
            ShopSystemLine(refusal);
        else
            sent = SendNpcSaleBuyRequest(rows);
    }
    UiWindowLogic().DestroyWndByName("WND_NPCSALE");
    return sent;
}

bool ShopArea::SendNpcSaleSellConfirm(std::span<const TradeRow> rows) {
    if (!HasOwnCharacter()) return false;
    bool sent = false;
    if (!rows.empty()) {
        if (const int refusal = CheckSaleConfirm(ShopMoneyTotal(rows), OwnMoney()))
            ShopSystemLine(refusal);
        else
            sent = SendNpcSaleSellRequest(rows);
    }
    UiWindowLogic().DestroyWndByName("WND_NPCSALE");
    return sent;
}
