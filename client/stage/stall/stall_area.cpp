// The own stall's messages and requests. Counts from the server are checked against the message
// in 64 bits before anything is applied; the sign's text goes through the word filter and the
// checked formatter.
#include "client/stage/stall/stall_area.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/net/stall_messages.h"
#include "client/stage/shop/shop_rules.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/net_object.h"
#include "engine/core/byte_reader.h"

using namespace stall_ui;

namespace {

constexpr int kStallSignText = 335;

// The stall message as the sign and the request carry it: the typed message cut to 96 bytes by
// whole characters, or text 335 with the own name.
void StallMessageText(ISocialRecords& social, const char* ownName, char (&text)[kStallMessageBytes + 1]) {
    // The buffer is one byte longer than the longest message. Zeroing all of it supplies the end
    // of the text, because the copy below brings no terminator of its own.
    std::memset(text, 0, sizeof text);
    const std::string typed = social.StallMessage();
    if (typed.empty()) {
        FormatMsgString(text, sizeof text, kStallSignText, ownName);
        return;
    }
    std::memcpy(text, typed.c_str(), RequestTextLength(typed.c_str(), kStallMessageBytes));
}

constexpr int kStallOpenText = 340, kStallClosedText = 341, kStallViewText = 342, kStallTradeTitleText = 2599;
// The stall-trade window's title: text 2599 with the owner's name, 128 bytes at most.
constexpr size_t kStallTradeTitleBytes = 128;
// An item record's slot field (16 bits).
constexpr size_t kItemRecordSlotAt = 37;
// The money control's number: unsigned, read through its binding.
constexpr uint32_t kTradeMoneyMode = kWndTextUnsigned | kWndTextByRef;
constexpr int kStallTradingText = 896, kStallCellText = 745, kStallMoneyText = 396;
constexpr int kStallEntryBytes = 16;
// The rows start after the two 32-bit counts. Each row is four 32-bit words: low and high half of
// the key, count, price.
constexpr size_t kStallEntriesAt = 10;
// The sign sits 9 pixels left of and above the head, for as long as the stall is open.
constexpr int32_t kSignOffset = -9, kSignForever = -1;

struct StallSignLevel {
    int level;
    int window;
};
// The window ids step by three because each sign also uses the next two ids for its children: the
// text line is the window's id plus 1, a control that gets disabled is plus 2.
constexpr std::array<StallSignLevel, 6> kStallSigns{{{1, 3776}, {2, 3779}, {3, 3782}, {4, 27650}, {5, 27653}, {6, 27656}}};

// The request that opens the own stall: counts, own id, the message (96 bytes and a zero), the
// rows from 111.
constexpr int kSaleStartOut = 34;
// The message field starts at 14 and takes 97 bytes, so the rows follow at 14 + 97 = 111.
constexpr size_t kSaleStartRowsAt = 111;

}  // namespace

// A level outside the table, such as 0 or 7, gets the default sign.
int stall_ui::SignWindowOfLevel(int level) {
    for (const StallSignLevel& s : kStallSigns)
        if (s.level == level) return s.window;
    return kDefaultSign;
}

// The issued token refers to moneyBinding_, a member of this object. It has to be revoked before
// the member goes, or the script references would keep a pointer to freed memory.
StallArea::~StallArea() {
    if (moneyToken_) GetScriptRefs().RevokeObject(&moneyBinding_);
}

void StallArea::StallLine(int textId) { UiWindowLogic().AddSystemMessage(GetMsgString(textId), kSystemLineKind); }

// The decoded record supplies the two counts; the rows themselves are read from the raw message,
// which is why both are passed on.
void StallArea::OnStallItemList(StageMessage message) {
    DecodeThenApply<StallItemListRecord>(message, DecodeMessageFields<StallItemListRecord>,
                                         [&](const StallItemListRecord& m) { ApplyStallItemList(message, m); });
}

// Replaces the local rows with the server's list and, if at least one row is kept, marks the stall
// open and hangs its sign over the own character. The setup window is refreshed and the list saved
// even when no row was kept.
void StallArea::ApplyStallItemList(StageMessage message, const StallItemListRecord& m) {
    CSprite* own = context_.OwnCharacter();
    if (!own) return;
    // The sum and the product in 64 bits: counts of 0xFFFFFFFF cannot wrap past the check.
    const uint64_t sells = m.sells, buys = m.buys;
    // Two sells and one buy need 3 * 16 = 48 bytes after offset 10. This check stands before
    // StallClearRows, so a message that is too short leaves the present rows untouched.
    if ((sells + buys) * kStallEntryBytes > message.size() - kStallEntriesAt) return;
    ByteReader r(message);
    ISocialRecords& social = context_.Social();
    social.StallClearRows();
    for (uint64_t i = 0; i < sells + buys; ++i) {
        const size_t at = kStallEntriesAt + size_t(i) * kStallEntryBytes;
        const uint32_t low = r.u32(at), high = r.u32(at + 4);
        const int32_t count = int32_t(r.u32(at + 8)), price = int32_t(r.u32(at + 12));
        // The sell rows come first in the message, then the buy rows. A sell row's key is an item
        // serial, and the row is kept only while the carried items or the bag pages hold that
        // item; the extra bag is not searched. A buy row has an item id in the low word, and the
        // limit on it keeps the cast to int from going negative.
        if (i < sells) {
            if (context_.OwnItems().FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, uint64_t(high) << 32 | low))
                social.StallAddSell(low, high, count, price);
        } else if (low <= uint32_t(INT32_MAX) && datas::GetItemData(int(low))) {
            social.StallAddBuy(low, high, count, price);
        }
    }
    // Tests the rows that were kept, not the counts received: when every row was dropped the stall
    // is not marked open and no sign appears.
    if (!social.StallRowWords(true).empty() || !social.StallRowWords(false).empty()) {
        social.SetOwnStallOpen(true);
        CWndManagerEx* windows = context_.Windows();
        const int signId = SignWindowOfLevel(context_.StallLicenceLevel());
        CWndBase* sign = windows ? windows->CreateWnd(signId, 0, 0, nullptr) : nullptr;
        // The sign is optional. If its window cannot be created the stall still counts as open and
        // the line about it still appears.
        if (sign) {
            const auto* net = dynamic_cast<const CNetObject*>(own);
            // The sign carries the own server id, or 0 when the own character is not a CNetObject.
            sign->appdata = net ? uint32_t(net->serverId) : 0;
            char text[kStallMessageBytes + 1];
            StallMessageText(social, context_.OwnName(), text);
            // Only a typed message goes through the word filter; the default text with the own
            // name is shown as formatted.
            if (!social.StallMessage().empty()) social.MaskBannedWords(text);
            if (auto* line = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, sign, signId + 1))) line->SetText(text);
            if (CWndBase* control = maps::ChildOf(windows, sign, signId + 2)) control->Enable(false);
            context_.AttachWndToObject(kSignSlot, own->handle, sign->handle, kSignOffset, kSignOffset, kSignForever, 0,
                                       true);
        }
        StallLine(kStallOpenText);
    }
    GetStageUi().UpdateStallSetupWnd();
    social.SaveStallList(context_.OwnServerNumber(), context_.OwnName());
}

// Does nothing unless the own stall is open. The rows are not cleared, so the setup window can
// offer the same list for a new start, and they are saved again with the stall closed.
void StallArea::OnStallClose(StageMessage) {
    CSprite* own = context_.OwnCharacter();
    ISocialRecords& social = context_.Social();
    if (!own || !social.OwnStallOpen()) return;
    // The same slot that ApplyStallItemList attached the sign to, so this takes down that sign.
    context_.DetachObjectWnd(kSignSlot, own->handle);
    social.SetOwnStallOpen(false);
    StallLine(kStallClosedText);
    social.SaveStallList(context_.OwnServerNumber(), context_.OwnName());
    CWndManagerEx* windows = context_.Windows();
    // The global's type is tested before its value is used as a window. Without a setup window
    // there are no buttons to update and the rest is skipped.
    CWndBase* setup = GetLua().IsGlobalOfType("WND_SALE", LUA_TNUMBER) ? maps::WindowOfGlobal(windows, "WND_SALE") : nullptr;
    if (!setup) return;
    const bool sells = !social.StallRowWords(true).empty(), buys = !social.StallRowWords(false).empty();
    CWndBase* buyList = maps::ChildOf(windows, setup, kSetupBuyList);
    // The setup window's sell and buy buttons take turns: the buy button shows while the buy list
    // is visible, the sell button otherwise, also when there is no buy list.
    const bool buyShown = buyList && buyList->visible;
    if (CWndBase* c = maps::ChildOf(windows, setup, kSetupSellButton)) {
        c->Enable(sells);
        c->Show(!buyShown);
    }
    if (CWndBase* c = maps::ChildOf(windows, setup, kSetupBuyButton)) {
        c->Enable(buys);
        c->Show(buyShown);
    }
    if (CWndBase* c = maps::ChildOf(windows, setup, kSetupOpenButton)) c->Enable(true);
    // Starting again needs at least one row of either kind.
    if (CWndBase* c = maps::ChildOf(windows, setup, kSetupStartButton)) c->Enable(sells || buys);
    if (CWndBase* c = maps::ChildOf(windows, setup, kSetupCloseButton)) c->Enable(false);
}

void StallArea::OnSaleTradeOpen(StageMessage message) {
    DecodeThenApply<SaleTradeOpenRecord>(message, DecodeSaleTradeOpen, [this](const SaleTradeOpenRecord& m) {
        if (context_.OwnCharacter()) ShowSaleTrade(m);
    });
}

namespace {

// A row of the stall-trade window's lists; false when the list takes no more rows.
bool AppendTradeRow(CWndSaleRowList& list, const SaleRow& row) {
    const ItemDefine* record = datas::GetItemData(row.itemId);
    // The list gets its own heap copy of the row. The unique_ptr lets go only after SetItemData
    // has accepted the pointer; until then it frees the copy on every way out.
    auto data = std::make_unique<SaleRow>(row);
    if (!list.AppendItem(kListItemText, "", record ? int(record->icon) : 0)) return false;
    // The row just appended is the last one, hence the count minus 1.
    if (list.SetItemData(list.GetItemCount() - 1, data.get())) data.release();
    return true;
}

// After a list was filled: its first row selected, its button enabled while the list shows, and
// its scroll icon and bar for more than five rows.
void FinishTradeList(CWndManagerEx* windows, CWndBase* trade, CWndSaleRowList* list, int button, int scrollIcon,
                     int iconId, int scroll) {
    // Callers pass the result of a cast, which is null when the window lacks the list.
    if (!list) return;
    if (list->GetItemCount() > 0) {
        list->SetSel(0, true, true);
        // The button of a hidden list stays disabled although the list has rows.
        if (CWndBase* c = maps::ChildOf(windows, trade, button)) c->Enable(list->visible);
    }
    if (list->GetItemCount() > kTradeRowsWithoutScroll) {
        if (CWndBase* c = maps::ChildOf(windows, trade, scrollIcon)) c->SetIcon(iconId, nullptr);
        if (CWndBase* c = maps::ChildOf(windows, trade, scroll)) c->Show(true);
    }
}

}  // namespace

// Fills the stall-trade window from the server's answer. An open window is refreshed by any
// answer; a missing one is created only when SendSaleTradeWnd has asked for it, and not for an
// empty stall.
void StallArea::ShowSaleTrade(const SaleTradeOpenRecord& m) {
    // The flag is taken and cleared before the first return, so one request can open the window
    // once at most. A later answer that finds no window is dropped.
    const bool wasPending = viewPending;
    viewPending = false;
    CWndManagerEx* windows = context_.Windows();
    const bool empty = m.sellEntries.empty() && m.buyEntries.empty();
    // A function rather than a value, because the window is looked up again after the script has
    // had its chance to create it.
    auto tradeWindow = [&] {
        return GetLua().IsGlobalOfType("WND_SALE_TRADE", LUA_TNUMBER) ? maps::WindowOfGlobal(windows, "WND_SALE_TRADE")
                                                                      : nullptr;
    };
    CWndBase* trade = tradeWindow();
    if (!trade) {
        if (!wasPending) return;
        if (empty) {
            viewingStall = false;
            return;
        }
        // The script function must leave the new window in WND_SALE_TRADE; if the second lookup
        // finds none, nothing is filled.
        GetLua().CallFunction("CreateSaleTradeWnd");
        trade = tradeWindow();
        if (!trade) return;
    }
    // The owner is the id that SendSaleTradeWnd stored, not a field of the answer. The window
    // keeps it in appdata, where ReadTradeConfirm fetches it for the buy and sell requests.
    viewedStallId = pendingOwner;
    trade->appdata = viewedStallId;
    if (auto* money = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, trade, kTradeMoney))) {
        // The token is issued on first use and kept for later windows, so refreshing does not pile
        // up new ones. The control is bound to the mirror rather than given a fixed number.
        if (const int32_t* mirror = context_.OwnMoneyMirror(); mirror && !moneyToken_) {
            moneyBinding_ = WndBoundNumber::Of(mirror);
            moneyToken_ = GetScriptRefs().Issue(&moneyBinding_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
        }
        if (moneyToken_) money->BindNumber(moneyToken_, kTradeMoneyMode);
    }
    if (auto* title = dynamic_cast<CWndStatic*>(trade)) {
        char text[kStallTradeTitleBytes + 1] = {};
        FormatMsgString(text, sizeof text, kStallTradeTitleText, m.owner);
        title->SetText(text);
    }

    // The sell list and the viewed stall's items, each item (a copy of its record: the message
    // stays as received) in the next slot from 21; records past the container's last slot are
    // left out.
    CItems& items = context_.ViewedStallItems();
    // The container is emptied on each answer, so its slots match the new sell list and no item of
    // an earlier stall remains.
    items.Reset(kViewedStallSlots);
    auto* sells = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, trade, kTradeSellList));
    if (sells) {
        sells->Clear();
        sells->SetMustOneCheck(true);
        if (auto* priced = dynamic_cast<CWndSaleList*>(sells)) priced->EnablePriceColors();
    }
    int slot = kViewedStallFirstSlot;
    for (const SaleTradeEntry& e : m.sellEntries) {
        if (slot >= kViewedStallSlots) break;
        std::vector<uint8_t> record(e.item.begin(), e.item.end());
        // The slot is written low byte first: slot 21 becomes the bytes 21 and 0 at offsets 37 and
        // 38. The record must be at least 39 bytes long for this.
        record[kItemRecordSlotAt] = uint8_t(slot);
        record[kItemRecordSlotAt + 1] = uint8_t(slot >> 8);
        const int32_t itemId = int32_t(ByteReader(record).u32(8));
        // The list row goes in before the item, so a list that is full stops both and they stay in
        // step. When the window has no sell list, the items are stored all the same.
        if (sells && !AppendTradeRow(*sells, SaleRow{itemId, 0, e.count, e.price, e.Id()})) break;
        items.SetFromRecord(record);
        ++slot;
    }
    FinishTradeList(windows, trade, sells, kTradeSellButton, kTradeSellScrollIcon, 13553, kTradeSellScroll);

    auto* buys = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, trade, kTradeBuyList));
    if (buys) {
        buys->Clear();
        buys->SetMustOneCheck(true);
        if (auto* priced = dynamic_cast<CWndSaleList*>(buys)) priced->EnablePriceColors();
        // A wanted good is known by its item id in idLow alone. There is no item behind it yet, so
        // nothing goes into the container.
        for (const SaleTradeEntry& e : m.buyEntries)
            if (!AppendTradeRow(*buys, SaleRow{int32_t(e.idLow), 0, e.count, e.price, e.Id()})) break;
    }
    FinishTradeList(windows, trade, buys, kTradeBuyButton, kTradeBuyScrollIcon, 13554, kTradeBuyScroll);

    // A stall that has sold out while being viewed closes the window. The lists were cleared
    // above, and the buttons need no further care.
    if (empty) {
        viewingStall = false;
        windows->DestroyWnd(trade->handle);
        return;
    }
    // The line appears when viewing begins; later answers for the same open view only refresh the
    // lists.
    if (!viewingStall) StallLine(kStallViewText);
    viewingStall = true;
    // FinishTradeList does not touch the button of an empty list, so one that was enabled by an
    // earlier answer has to be disabled here.
    if (m.sellEntries.empty())
        if (CWndBase* c = maps::ChildOf(windows, trade, kTradeSellButton)) c->Enable(false);
    if (m.buyEntries.empty())
        if (CWndBase* c = maps::ChildOf(windows, trade, kTradeBuyButton)) c->Enable(false);
}

// Shared by the sell and the buy update. The stored row is lowered first, and the setup window's
// list follows only if StallLowerCount did not return a negative value.
void StallArea::LowerStallRow(StageMessage message, bool sell) {
    DecodeThenApply<StallCountRecord>(message, DecodeMessageFields<StallCountRecord>, [&](const StallCountRecord& m) {
        if (!context_.OwnCharacter() || context_.Social().StallLowerCount(sell, m.key, m.count) < 0) return;
        GetStageUi().UpdateStallSaleRows(sell ? kSetupSellList : kSetupBuyList, m.key, m.count);
    });
}

void StallArea::OnStallSellUpdate(StageMessage message) { LowerStallRow(message, true); }
void StallArea::OnStallBuyUpdate(StageMessage message) { LowerStallRow(message, false); }

// ---- requests ----

bool StallArea::SendSaleStartOk() {
    // Checks everything that forbids a stall, then builds the request from the stored rows. The
    // stall is not marked open here: that happens in ApplyStallItemList when the server's list
    // arrives.
    CSprite* own = context_.OwnCharacter();
    if (!own || context_.Progression().ItemLockBusy()) return false;
    if (stallTrade) {
        StallLine(kStallTradingText);
        return false;
    }
    uint32_t mapId = 0;
    int column = 0, row = 0;
    const CStage* stage = context_.CurrentStage();
    // The cell's flags are tested only when both the map and the own cell are known; otherwise
    // this check is passed over.
    if (stage && context_.OwnCell(&mapId, &column, &row) && (stage->GetCellFlags(column, row) & kNoStallCellFlag)) {
        StallLine(kStallCellText);
        return false;
    }
    // The window on another player's stall is closed before the own one is opened.
    if (GetLua().IsGlobalOfType("WND_SALE_TRADE", LUA_TNUMBER) && maps::WindowOfGlobal(context_.Windows(), "WND_SALE_TRADE"))
        UiWindowLogic().DestroyWndByName("WND_SALE_TRADE");
    stallTrade = false;
    pendingOwner = 0;
    ISocialRecords& social = context_.Social();
    const std::vector<uint32_t> sellWords = social.StallRowWords(true), buyWords = social.StallRowWords(false);
    // The rows come as one flat run of words, four to a row, so 8 words are 2 rows.
    const size_t sells = sellWords.size() / 4, buys = buyWords.size() / 4;
    char text[kStallMessageBytes + 1];
    StallMessageText(social, context_.OwnName(), text);
    // Two sells and one buy make 111 + 16 * 3 = 159 bytes.
    RequestWriter w(kSaleStartOut, int64_t(kSaleStartRowsAt) + kStallEntryBytes * int64_t(sells + buys));
    w.u32(2, uint32_t(sells));
    w.u32(6, uint32_t(buys));
    w.u32(10, context_.OwnId());
    w.bytes(14, text, std::strlen(text));
    uint64_t money = 0;
    for (size_t i = 0; i < sells + buys; ++i) {
        // One index runs over both lists, sells first. With 2 sells, i = 2 reads the buy list from
        // its word 0.
        const uint32_t* e = i < sells ? &sellWords[4 * i] : &buyWords[4 * (i - sells)];
        const size_t at = kSaleStartRowsAt + kStallEntryBytes * i;
        for (size_t k = 0; k < 4; ++k) w.u32(at + 4 * k, e[k]);
        // Sell rows cost the owner nothing; only the buy rows below add to the money that must be
        // at hand.
        if (i < sells) continue;
        const ItemDefine* item = e[0] <= uint32_t(INT32_MAX) ? datas::GetItemData(int(e[0])) : nullptr;
        // A negative price, and below a negative count, is taken as 0 so that it cannot turn into
        // a huge unsigned amount.
        const uint64_t price = uint64_t(int64_t(int32_t(e[3])) < 0 ? 0 : e[3]);
        // For the stackable goods of IsStackableType26Or27 the price covers the whole stack and is
        // added once. For others it is per piece: price 500 and count 3 add 1500. The product is
        // formed in 64 bits, as 100000 * 50000 is already too much for 32.
        money += IsStackableType26Or27(item) ? price : price * uint64_t(int64_t(int32_t(e[2])) < 0 ? 0 : e[2]);
    }
    const uint64_t held = uint64_t(std::max<int32_t>(context_.OwnItems().GetMoney(), 0));
    // The owner must hold the money for all wanted goods together. On refusal the request built
    // above is dropped unsent.
    if (money > UINT32_MAX || money > held) {
        StallLine(kStallMoneyText);
        return false;
    }
    return SendRequest(w);
}

bool StallArea::SendSaleCloseOk() {
    return context_.Social().OwnStallOpen() && SendFixedRequest(kSaleCloseLayout, {});
}

// The owner and the pending flag are set before the send, because ShowSaleTrade needs both when
// the answer comes: the flag to create the window, the owner to label it.
bool StallArea::SendSaleTradeWnd(uint32_t ownerId) {
    pendingOwner = ownerId;
    viewPending = true;
    const bool sent = SendFixedRequest(kSaleTradeWndLayout, {ownerId});
    autoAdd = false;
    return sent;
}

// ---- buying from and selling into another player's stall ----

namespace {

constexpr int kVerifySaleTradeBuy = 8, kVerifySaleTradeSell = 9;
constexpr int kStallGateLetThrough = 1;
constexpr int kSaleTradeBuyOut = 37;
constexpr int kSaleTradeSellOut = 38;
// The rows follow the owner's id at 2 and the row count at 6.
constexpr size_t kSaleTradeRowsAt = 10;

// An id above INT32_MAX would become negative in the cast, so it counts as unknown and gives null.
const ItemDefine* StallTradeItem(uint32_t itemId) {
    return itemId <= uint32_t(INT32_MAX) ? datas::GetItemData(int(itemId)) : nullptr;
}

// A stall-trade list's rows as the counting rules take them, keyed by their 64-bit id.
std::vector<TradeRow> StallTradeListRows(const CWndSaleRowList* list) {
    // A null list gives no rows. List lines without row data are skipped, so positions here need
    // not equal positions in the list.
    std::vector<TradeRow> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (const SaleRow* r = list->RowAt(i))
            rows.push_back({uint32_t(r->serial), uint32_t(r->serial >> 32), uint32_t(r->itemId), r->quantity, r->count,
                            r->price});
    return rows;
}

void StallControlText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

}  // namespace

CWndBase* StallArea::SaleTradeWindow() {
    if (!GetLua().IsGlobalOfType("WND_SALE_TRADE", LUA_TNUMBER)) return nullptr;
    return maps::WindowOfGlobal(context_.Windows(), "WND_SALE_TRADE");
}

// Both confirm functions finish here, whether the request was sent or refused, so each
// confirmation ends the trade and closes the window.
void StallArea::EndSaleTrade() {
    stallTrade = false;
    if (SaleTradeWindow()) UiWindowLogic().DestroyWndByName("WND_SALE_TRADE");
}

void StallArea::SaleTradeBuy() { SaleTradeFirstStep(true); }
void StallArea::SaleTradeSell() { SaleTradeFirstStep(false); }

// Checks the quantities chosen in the stall-trade window and opens the confirm window with the
// chosen rows. Nothing is sent yet; SendSaleTradeBuyConfirm or SendSaleTradeSellConfirm does that.
void StallArea::SaleTradeFirstStep(bool buying) {
    if (!context_.OwnCharacter()) return;
    if (context_.CheckSafeVerify(buying ? kVerifySaleTradeBuy : kVerifySaleTradeSell) != kStallGateLetThrough) return;
    CWndManagerEx* windows = context_.Windows();
    CWndBase* trade = SaleTradeWindow();
    // The lists are named from the owner's side: buying reads what the stall sells, selling reads
    // what it wants to buy. A missing trade window ends here too, as no list is found.
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, trade, buying ? kTradeSellList : kTradeBuyList));
    if (!list || list->GetItemCount() == 0) return;
    const std::vector<TradeRow> rows = StallTradeListRows(list);
    const auto weightOf = [](uint32_t itemId) {
        const ItemDefine* item = StallTradeItem(itemId);
        // An item without a record weighs nothing in the total.
        return item ? item->weight : 0;
    };
    const TradeTotals totals = ComputeTradeTotals(rows, weightOf);
    const uint32_t money = uint32_t(std::max<int32_t>(context_.OwnItems().GetMoney(), 0));
    int refusal = 0;
    if (buying) {
        int maximum = 0, current = 0;
        UiBagServices* bag = GetUiService<UiBagServices>();
        // If the bag service is missing or gives no weights, the check gets a current weight of 0
        // and the largest possible maximum, so that weight does not stand in the way.
        const bool weighed = bag && bag->Weights(&maximum, &current);
        refusal = CheckPurchase(totals, money, weighed ? current : 0, weighed ? maximum : INT64_MAX);
    } else {
        refusal = CheckSale(totals, money);
    }
    // A refusal is the id of the text to show; 0 lets the trade go on.
    if (refusal) {
        StallLine(refusal);
        return;
    }
    const int confirmId = buying ? kTradeBuyConfirmWnd : kTradeSellConfirmWnd;
    CWndBase* confirm = windows->CreateWnd(confirmId, trade->handle, 0, GetStageUi().StageWndNotify());
    if (!confirm) return;
    StallControlText(maps::ChildOf(windows, confirm, buying ? kTradeBuyConfirmMoney : kTradeSellConfirmMoney),
                   std::to_string(totals.money));
    StallControlText(maps::ChildOf(windows, confirm, buying ? kTradeBuyConfirmWeight : kTradeSellConfirmWeight),
                   std::to_string(totals.weight));
    auto* chosen =
        dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, buying ? kTradeBuyConfirmList : kTradeSellConfirmList));
    if (!chosen) return;
    chosen->Clear();
    chosen->SetMustOneCheck(true);
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const SaleRow* row = list->RowAt(i);
        // AppendTradeRow's rows start with quantity 0 in ShowSaleTrade, so this leaves out what
        // the player did not pick.
        if (!row || row->quantity < 1) continue;
        const ItemDefine* item = StallTradeItem(uint32_t(row->itemId));
        // The count is changed on a copy, which keeps the stall-trade window's own row as the
        // server sent it. The chosen quantity is carried over unchanged.
        SaleRow copy = *row;
        if (!IsStackableType26Or27(item))
            copy.count = 1;
        else if (!buying)
            copy.count = GetItemTypeStackLimit(int(item->type));
        if (!AppendTradeRow(*chosen, copy)) return;
    }
}

// Collects what a confirm window holds. True does not mean that the stall-trade window is still
// there: the callers must look at tradeOpen before they use the owner, which is 0 without it.
bool StallArea::ReadTradeConfirm(WndHandle confirmWindow, int listControl, ConfirmedTrade* out) {
    if (!context_.OwnCharacter()) return false;
    CWndManagerEx* windows = context_.Windows();
    CWndBase* confirm = windows ? windows->GetWnd(confirmWindow) : nullptr;
    if (!confirm) return false;
    out->rows = StallTradeListRows(dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, confirm, listControl)));
    CWndBase* trade = SaleTradeWindow();
    out->tradeOpen = trade != nullptr;
    out->owner = trade ? trade->appdata : 0;
    return true;
}

bool StallArea::SendSaleTradeBuyConfirm(WndHandle confirmWindow) {
    ConfirmedTrade confirmed;
    // Failing here leaves the trade as it was; past this point every path goes through
    // EndSaleTrade.
    if (!ReadTradeConfirm(confirmWindow, kTradeBuyConfirmList, &confirmed)) return false;
    std::vector<TradeRow>& rows = confirmed.rows;
    const uint32_t owner = confirmed.owner;
    bool sent = false;
    if (!rows.empty() && confirmed.tradeOpen) {
        // Only the money of the totals is used, so the weight function answers 0 for every item.
        const uint64_t total = ComputeTradeTotals(rows, [](uint32_t) { return int32_t{0}; }).money;
        // The own money is read again, since it may have changed while the confirm window was
        // open.
        if (const int refusal = CheckPurchaseConfirm(total, uint32_t(std::max<int32_t>(context_.OwnItems().GetMoney(), 0)))) {
            StallLine(refusal);
        } else {
            // Must come before the writer is made: the request's size and its row count are both
            // taken from what is left.
            std::erase_if(rows, [](const TradeRow& r) { return r.count < 1; });
            // Each row is 12 bytes: both halves of the serial and the quantity. Three rows make 10
            // + 36 = 46 bytes.
            RequestWriter w(kSaleTradeBuyOut, int64_t(kSaleTradeRowsAt) + 12 * int64_t(rows.size()));
            w.u32(2, owner);
            w.u32(6, uint32_t(rows.size()));
            for (size_t i = 0; i < rows.size() && w.ok(); ++i) {
                const size_t at = kSaleTradeRowsAt + 12 * i;
                w.u32(at, rows[i].keyLow);
                w.u32(at + 4, rows[i].keyHigh);
                w.u32(at + 8, uint32_t(rows[i].count));
            }
            // If no row with a quantity was left, nothing is sent and the result is false.
            sent = !rows.empty() && SendRequest(w);
        }
    }
    EndSaleTrade();
    return sent;
}

// Follows the same course as the buy confirmation, but the rows are also matched against the own
// bag and each takes 8 bytes.
bool StallArea::SendSaleTradeSellConfirm(WndHandle confirmWindow) {
    ConfirmedTrade confirmed;
    if (!ReadTradeConfirm(confirmWindow, kTradeSellConfirmList, &confirmed)) return false;
    const std::vector<TradeRow>& rows = confirmed.rows;
    const uint32_t owner = confirmed.owner;
    bool sent = false;
    if (!rows.empty() && confirmed.tradeOpen) {
        const uint64_t total = ComputeTradeTotals(rows, [](uint32_t) { return int32_t{0}; }).money;
        const uint32_t money = uint32_t(std::max<int32_t>(context_.OwnItems().GetMoney(), 0));
        // The money and the total together within the limit (766); the total alone beyond it
        // cannot pass that check, so its own refusal (343) never shows.
        if (const int refusal = CheckSaleConfirm(total, money)) {
            StallLine(refusal);
        } else {
            // The amount of a stackable good is its stack; a wanted item the bag no longer holds
            // is left out.
            CItems& bag = context_.OwnItems();
            // Gathered first because the rows left out below change both the size and the count of
            // the request.
            std::vector<std::pair<uint32_t, uint32_t>> sold;
            for (const TradeRow& r : rows) {
                if (r.count < 1) continue;
                bool held = false;
                // One item with the wanted id is enough and ends the search; how many the bag
                // holds is not compared. The extra bag is not searched.
                for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast && !held; ++slot)
                    if (const CItem* item = bag.GetAt(slot)) held = uint32_t(item->header.itemId) == r.itemId;
                if (!held) continue;
                // The low key is enough, as a wanted good's key is its item id. A stackable good
                // with a stack of 99 sends 99 whatever the chosen quantity, another good with
                // quantity 3 sends 3.
                sold.emplace_back(r.keyLow, uint32_t(IsStackableType26Or27(StallTradeItem(r.itemId)) ? r.limit : r.count));
            }
            // Two goods make 10 + 8 * 2 = 26 bytes.
            RequestWriter w(kSaleTradeSellOut, int64_t(kSaleTradeRowsAt) + 8 * int64_t(sold.size()));
            w.u32(2, owner);
            w.u32(6, uint32_t(sold.size()));
            for (size_t i = 0; i < sold.size() && w.ok(); ++i) {
                w.u32(kSaleTradeRowsAt + 8 * i, sold[i].first);
                w.u32(kSaleTradeRowsAt + 8 * i + 4, sold[i].second);
            }
            // When the bag holds none of the wanted goods the list is empty, and no request goes
            // out.
            sent = !sold.empty() && SendRequest(w);
        }
    }
    EndSaleTrade();
    return sent;
}
