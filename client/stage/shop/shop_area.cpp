// The NPC shop's messages and the requests of its confirmations. The checks come from the shop's
// counting rules (shop_rules.h); a refusal is a system line of the string table.
#include "client/stage/shop/shop_area.h"

#include <cinttypes>
#include <memory>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/net/shop_messages.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

using namespace shop_ui;

namespace {

void ShopSystemLine(int textId) { UiWindowLogic().AddSystemMessage(GetMsgString(textId), kSystemLineKind); }

// The money total of the rows with a positive count (64 bits, saturating).
uint64_t ShopMoneyTotal(std::span<const TradeRow> rows) {
    // Only the money is wanted, so the weight function returns 0 and no item is looked up.
    return ComputeTradeTotals(rows, [](uint32_t) { return int32_t{0}; }).money;
}

// The second-password gate's kinds of a purchase from and a sale to the NPC shop.
constexpr int kVerifyNpcBuy = 6, kVerifyNpcSell = 7;
// The only gate answer that lets NpcSaleFirstStep go on; with another value it returns without a
// system line.
constexpr int kGateLetThrough = 1;

// A shop list's rows as the counting rules take them: a good is keyed by its item id, an own
// item by its serial.
std::vector<TradeRow> ShopListRows(const CWndSaleRowList* list) {
    // Serial 0 marks a good: item 1200 gets the key 1200 with a high half of 0. An own item with
    // serial 0x0000000200000005 gets low half 5 and high half 2. A null list gives no rows, which
    // the confirm methods rely on.
    std::vector<TradeRow> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (const SaleRow* r = list->RowAt(i))
            rows.push_back({r->serial ? uint32_t(r->serial) : uint32_t(r->itemId), uint32_t(r->serial >> 32),
                            uint32_t(r->itemId), r->quantity, r->count, r->price});
    return rows;
}

// The range test comes before the cast, since a larger id would turn negative as an int. An id
// that is out of range or unknown weighs 0.
int32_t ShopItemWeight(uint32_t itemId) {
    const ItemDefine* item = itemId <= uint32_t(INT32_MAX) ? datas::GetItemData(int(itemId)) : nullptr;
    return item ? item->weight : 0;
}

// An unknown id passes a null item on to the rule. NpcSaleFirstStep therefore tests the item again
// before it reads the type.
bool ShopItemStackable(uint32_t itemId) {
    const ItemDefine* item = itemId <= uint32_t(INT32_MAX) ? datas::GetItemData(int(itemId)) : nullptr;
    return IsStackableType26Or27(item);
}

// Does nothing when the control is missing or is not a static, so callers can pass the result of a
// lookup directly.
void ShopControlText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

// How a row list request writes one row.
enum class ShopRowFields {
    KeyCount,      // {key low, count}
    KeyPairCount,  // {key low, key high, count}
};
// Each field takes 4 bytes: two fields make 8, three make 12.
size_t ShopRowSize(ShopRowFields fields) { return fields == ShopRowFields::KeyCount ? 8 : 12; }

// The rows a list request carries: those with a positive count, in list order.
std::vector<TradeRow> ShopRowsToSend(std::span<const TradeRow> rows) {
    // The filtering has to come before the length is worked out: the length, the count field and
    // the rows written must all come from the same list.
    std::vector<TradeRow> sent;
    for (const TradeRow& row : rows)
        if (row.count > 0) sent.push_back(row);
    return sent;
}

// The length of a list request whose count n is at `countAt` (formed in 64 bits: the writer
// refuses one longer than a message).
int64_t ShopListLength(size_t countAt, size_t n, ShopRowFields fields) {
    // The 4 is the count field itself. With the count at offset 2 and three rows of 12 bytes, the
    // length is 2 + 4 + 36 = 42.
    return int64_t(countAt) + 4 + int64_t(ShopRowSize(fields)) * int64_t(n);
}

// n at `countAt`, then the rows.
void WriteShopRows(RequestWriter& w, size_t countAt, std::span<const TradeRow> sent, ShopRowFields fields) {
    const size_t size = ShopRowSize(fields);
    w.u32(countAt, uint32_t(sent.size()));
    // Stops as soon as the writer has failed, so a refused length does not cost a pass over the
    // remaining rows.
    for (size_t i = 0; i < sent.size() && w.ok(); ++i) {
        // With the count at 2 and rows of 12 bytes, row 1 starts at 2 + 4 + 12 = 18: low key at
        // 18, high key at 22, count at 26. The count is the last field in both layouts, hence size
        // - 4.
        const size_t at = countAt + 4 + size * i;
        w.u32(at, sent[i].keyLow);
        if (fields == ShopRowFields::KeyPairCount) w.u32(at + 4, sent[i].keyHigh);
        w.u32(at + size - 4, uint32_t(sent[i].count));
    }
}

}  // namespace

// A purchase names a good by the low key alone, which is its item id. Rows with no count are left
// out here, so callers may pass a whole list.
bool SendNpcSaleBuyRequest(std::span<const TradeRow> rows) {
    const std::vector<TradeRow> sent = ShopRowsToSend(rows);
    RequestWriter w(39, ShopListLength(2, sent.size(), ShopRowFields::KeyCount));
    WriteShopRows(w, 2, sent, ShopRowFields::KeyCount);
    return SendRequest(w);
}

// A sale needs both halves of the key, because an own item is named by its 64-bit serial.
bool SendNpcSaleSellRequest(std::span<const TradeRow> rows) {
    const std::vector<TradeRow> sent = ShopRowsToSend(rows);
    RequestWriter w(40, ShopListLength(2, sent.size(), ShopRowFields::KeyPairCount));
    WriteShopRows(w, 2, sent, ShopRowFields::KeyPairCount);
    return SendRequest(w);
}

uint32_t ShopArea::OwnMoney() { return uint32_t(context_.OwnItems().GetMoney()); }

// A global that was never set is not a number and gives null at once. CloseWindowOfGlobal leaves 0
// behind, which is still a number, so the lookup decides in that case.
CWndBase* ShopArea::WindowOfGlobal(const char* global) {
    if (!GetLua().IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    return maps::WindowOfGlobal(context_.Windows(), global);
}

void ShopArea::CloseWindowOfGlobal(const char* global) {
    CWndManagerEx* windows = context_.Windows();
    // The handle is read from the global, so the window must be destroyed before the global is
    // cleared. The global becomes 0 even when no window was found, which drops a stale handle.
    if (CWndBase* window = WindowOfGlobal(global); window && windows) windows->DestroyWnd(window->handle);
    GetLua().SetGlobalInt(global, 0);
}

// ---- messages ----

void ShopArea::OnMakeClose(StageMessage message) {
    // Besides closing the making window, this opens the shop named in the message. It is the
    // counterpart of OnMakeOpen, which closes the shop window, so the two windows replace each
    // other.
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
        // The id is checked before the window is touched: one above INT32_MAX would turn negative
        // in the cast, and an unknown item leaves the window as it is.
        if (!HasOwnCharacter() || m.itemId > uint32_t(INT32_MAX) || !datas::GetItemData(int(m.itemId))) return;
        CWndBase* shop = WindowOfGlobal("WND_NPCSALE");
        if (!shop) return;
        GetStageUi().RefreshNpcSaleWnd(int32_t(m.itemId));
        CWndManagerEx* windows = context_.Windows();
        // The field and the scroll are separate controls, so both are put to 1 to agree with each
        // other.
        if (auto* count = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, shop, kShopCountField))) count->SetText("1");
        if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, shop, kShopCountScroll)))
            scroll->SetPos(1, true);
    });
}

void ShopArea::OnRepairClose(StageMessage) { CloseWindowOfGlobal("WND_REPAIR"); }

void ShopArea::OnRepairOpen(StageMessage message) {
    DecodeThenApply<RepairOpenRecord>(message, DecodeMessageFields<RepairOpenRecord>, [this](const RepairOpenRecord& m) {
        CWndManagerEx* windows = context_.Windows();
        // A repair window that is already open stays as it is; the message neither refreshes it
        // nor changes its kind.
        if (!HasOwnCharacter() || WindowOfGlobal("WND_REPAIR") || !windows) return;
        CWndBase* repair = windows->CreateWnd(kRepairWnd, 0, 0, nullptr);
        if (!repair) return;
        CLua& lua = GetLua();
        // RepairList finds the window through this global, so the repair requests depend on it
        // being set.
        lua.SetGlobalInt("WND_REPAIR", int(repair->handle));
        RegisterLayoutWindow(repair->handle, "WND_REPAIR");
        repair->MoveTo(lua.GetGlobalInt("WND_REPAIR_X"), lua.GetGlobalInt("WND_REPAIR_Y"));
        // The kind is stored before the refresh, which is given only the window's handle.
        repair->appdata = m.kind;
        GetStageUi().RefreshRepairWnd(repair->handle);
        if (CWndBase* money = maps::ChildOf(windows, repair, kRepairMoney)) money->appdata = m.voice ? 1 : 0;
        if (m.voice) PlayNpcVoice(2);
    });
}

// ---- repair ----

CWndList* ShopArea::RepairList() {
    return dynamic_cast<CWndList*>(maps::ChildOf(context_.Windows(), WindowOfGlobal("WND_REPAIR"), kRepairList));
}

// Sends the item id and slot of the selected row; without a selection or row data nothing is sent.
// The cast is unchecked, so the data attached to this list's rows must be RepairRow.
bool ShopArea::SendRepairOne() {
    CWndList* list = RepairList();
    const int selected = list ? list->GetSelIndex() : -1;
    const auto* row = selected >= 0 ? static_cast<const RepairRow*>(list->GetItemData(selected)) : nullptr;
    if (!row) return false;
    return SendFixedRequest(kRepairOneLayout, {uint32_t(row->itemId), uint32_t(row->slot)});
}

bool ShopArea::SendRepairAll() {
    CWndList* list = RepairList();
    // The request carries no rows, so an empty list is caught here rather than sent.
    if (!list || list->GetItemCount() == 0) return false;
    return SendFixedRequest(kRepairAllLayout, {});
}

// ---- exchange ----

bool ShopArea::SendExchangeConfirm() {
    // Sends one request for each chosen entry with a positive count, a count above UINT32_MAX
    // being cut to that value. The result is true when at least one was sent, and a failed one
    // does not keep the rest from being tried.
    if (!HasOwnCharacter()) return false;
    auto* list = dynamic_cast<CWndExchangeList*>(maps::ChildOf(context_.Windows(), WindowOfGlobal("WND_EXCHANGE"), kExchangeList));
    if (!list) return false;
    bool sent = false;
    for (const auto& [key, count] : list->GetChosen())
        if (count > 0)
            sent |= SendFixedRequest(kExchangeConfirmLayout, {uint32_t(key), uint32_t(std::min<int64_t>(count, UINT32_MAX))});
    // The choices are dropped whether or not the requests went out, so confirming again without a
    // new choice sends nothing.
    list->ClearChosen();
    return sent;
}

// ---- confirmations ----

// The first step of a purchase or a sale: the gate, the chosen rows of the shop window's list
// checked, then the confirmation window under the shop window with the money total, the weight and
// one row per chosen row.
struct ShopArea::FirstStep {
    // The value list is a control of the shop window, while the confirm ids name the new window
    // and its controls. The flag sale selects the money check and how the confirmation rows are
    // filled.
    int verifyKind;
    int list;
    int confirmWindow, confirmList, confirmMoney, confirmWeight;
    bool sale;
};

void ShopArea::NpcSaleFirstStep(WndHandle shopWindow, const FirstStep& step) {
    if (!HasOwnCharacter()) return;
    // The window is handed over before the gate is asked. It serves only the gate; the shop window
    // used below comes from the WND_NPCSALE global.
    context_.SetSafeVerifyWnd(shopWindow);
    if (context_.CheckSafeVerify(step.verifyKind) != kGateLetThrough) return;
    CWndManagerEx* windows = context_.Windows();
    CWndBase* shop = WindowOfGlobal("WND_NPCSALE");
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, step.list));
    if (!list || list->GetItemCount() == 0) return;
    // One copy of the rows feeds both the totals and the confirmation list, so the two agree.
    const std::vector<TradeRow> rows = ShopListRows(list);
    const TradeTotals totals = ComputeTradeTotals(rows, ShopItemWeight, ShopItemStackable);
    // A refusal is the id of the text to show, and 0 means the check passed.
    int refusal = 0;
    if (step.sale) {
        refusal = CheckSale(totals, OwnMoney());
    } else {
        // While nothing answers the carried weight and its limit, the load cannot refuse a purchase.
        int maximum = 0, current = 0;
        UiBagServices* bag = GetUiService<UiBagServices>();
        const bool weighed = bag && bag->Weights(&maximum, &current);
        refusal = CheckPurchase(totals, OwnMoney(), weighed ? current : 0, weighed ? maximum : INT64_MAX);
    }
    // Tested before the confirmation window is created, so a refused trade leaves no window
    // behind.
    if (refusal) {
        ShopSystemLine(refusal);
        return;
    }
    CWndBase* confirm = windows->CreateWnd(step.confirmWindow, shop->handle, 0, GetStageUi().StageWndNotify());
    if (!confirm) return;
    ShopControlText(maps::ChildOf(windows, confirm, step.confirmMoney), FormatCheckedString("%" PRIu64, totals.money));
    ShopControlText(maps::ChildOf(windows, confirm, step.confirmWeight), FormatCheckedString("%" PRId64, totals.weight));
    auto* chosen = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, step.confirmList));
    if (!chosen) return;
    chosen->Clear();
    chosen->SetMustOneCheck(true);
    for (const TradeRow& row : rows) {
        // The shop list also holds rows that were not chosen. Skipping them matches
        // ShopRowsToSend, so the window shows the rows that will be sent.
        if (row.count < 1) continue;
        const ItemDefine* item = datas::GetItemData(int(row.itemId));
        const bool stackable = ShopItemStackable(row.itemId) && item;
        // A purchase's stackable good comes as a stack of its type's limit; a sale's stackable
        // row keeps the amount of its stack and the price of that amount.
        int32_t limit = 1, price = row.unitPrice;
        if (stackable && !step.sale) limit = GetItemTypeStackLimit(int(item->type));
        if (stackable && step.sale) {
            limit = row.limit;
            price = StackUnitPrice(row.limit, GetItemTypeStackLimit(int(item->type)), item->recycle);
        }
        // These rows are read back by ShopListRows when the player confirms. A sale keeps both key
        // halves, so the full serial is restored. A purchase leaves the low half out: a good then
        // keeps serial 0 and is keyed by its item id again.
        auto data = std::make_unique<SaleRow>(
            SaleRow{int32_t(row.itemId), row.count, limit, price, uint64_t(row.keyHigh) << 32 | (step.sale ? row.keyLow : 0)});
        if (!chosen->AppendItem(kListItemText, "", item ? int(item->icon) : 0)) return;
        // The pointer gives up the row only when the list has accepted it; otherwise it is freed
        // at the end of this pass. The index is that of the row just appended.
        if (chosen->SetItemData(chosen->GetItemCount() - 1, data.get())) data.release();
    }
}

void ShopArea::NpcSaleBuy(WndHandle shopWindow) {
    NpcSaleFirstStep(shopWindow, {kVerifyNpcBuy, kShopBuyList, kBuyConfirmWnd, kBuyConfirmList, kBuyConfirmMoney,
                                  kBuyConfirmWeight, false});
}

void ShopArea::NpcSaleSell(WndHandle shopWindow) {
    NpcSaleFirstStep(shopWindow, {kVerifyNpcSell, kShopSellList, kSellConfirmWnd, kSellConfirmList, kSellConfirmMoney,
                                  kSellConfirmWeight, true});
}

// The rows come from the confirmation window, not from the shop list, so what is sent is what the
// player was shown. If the window or its list is gone the rows are empty: nothing is sent, but
// ConfirmNpcSale still closes the shop window.
bool ShopArea::NpcSaleBuyConfirm(WndHandle confirmWindow) {
    CWndManagerEx* windows = context_.Windows();
    CWndBase* confirm = windows ? windows->GetWnd(confirmWindow) : nullptr;
    const auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, kBuyConfirmList));
    const std::vector<TradeRow> rows = ShopListRows(list);
    return SendNpcSaleBuyConfirm(rows);
}

bool ShopArea::NpcSaleSellConfirm(WndHandle confirmWindow) {
    CWndManagerEx* windows = context_.Windows();
    CWndBase* confirm = windows ? windows->GetWnd(confirmWindow) : nullptr;
    const auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, kSellConfirmList));
    const std::vector<TradeRow> rows = ShopListRows(list);
    return SendNpcSaleSellConfirm(rows);
}

// The second step shared by purchase and sale. The money is checked again because it may have
// changed since the first step; the weight is not. The check returns 0 to let the request go, or
// the id of the refusal text.
bool ShopArea::ConfirmNpcSale(std::span<const TradeRow> rows, int (*check)(uint64_t total, uint32_t money),
                              bool (*send)(std::span<const TradeRow> rows)) {
    if (!HasOwnCharacter()) return false;
    bool sent = false;
    if (!rows.empty()) {
        if (const int refusal = check(ShopMoneyTotal(rows), OwnMoney()))
            ShopSystemLine(refusal);
        else
            sent = send(rows);
    }
    // Reached after a refusal, a failed send and an empty list as well, so the player has to open
    // the shop again for another try. Only a missing own character leaves the window open.
    UiWindowLogic().DestroyWndByName("WND_NPCSALE");
    return sent;
}

// Purchase and sale differ only in the check and the request passed on; the check must belong to
// the same direction as the request.
bool ShopArea::SendNpcSaleBuyConfirm(std::span<const TradeRow> rows) {
    return ConfirmNpcSale(rows, CheckPurchaseConfirm, SendNpcSaleBuyRequest);
}

bool ShopArea::SendNpcSaleSellConfirm(std::span<const TradeRow> rows) {
    return ConfirmNpcSale(rows, CheckSaleConfirm, SendNpcSaleSellRequest);
}
