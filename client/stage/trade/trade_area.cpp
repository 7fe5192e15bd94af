// The player trade: another player's request above the own character, the trade window with both
// names, both offers of items and money, the locks, the conclusion or the cancel, and the
// requests of the own side. Every end of a trade empties both sides of the trade record, so no
// offered item stays blocked.
#include "client/stage/trade/trade_area.h"

#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/trade_messages.h"
#include "client/stage/stage_features.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/byte_reader.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

using namespace trade_ui;

namespace {

constexpr int kSystemLineKind = 7;
constexpr int kTextSameName = 1001, kTextRequest = 370, kTextRequestLine = 901, kTextOpened = 371, kTextDone = 372,
              kTextResult = 373, kTextClosedByOther = 418, kTextCancelled = 337, kTextLockedFirst = 789,
              kTextLockedSecond = 790, kTextBound = 799, kTextStallOpen = 895;
// The second-password gate's kinds: a trade request received, an invitation sent.
constexpr int kVerifyRequest = 3, kVerifyInvite = 2;
// The two directions read the gate differently: an invitation is sent only on 1, while a received
// request is turned down only on 3 and is shown on other results.
constexpr int kGateLetThrough = 1, kGateLockedOut = 3;
// The request window closes itself after this many ticks.
constexpr int32_t kRequestLifetime = 1800;
// The bag slots an item may be offered from.
constexpr int kFirstBagSlot = 20, kLastBagSlot = 169;
// The item record's bound-state byte (a bound item with this byte 0 may not be traded).
constexpr size_t kBoundStateByte = 4;  // of ItemHeader::unused52, record offset 56
// The item id's place in the server item record.
constexpr size_t kRecordItemIdAt = 8;
// The partner's lock indicator shows this icon once the partner locked.
constexpr int kLockedIcon = 3071;

// The colours of amounts of money by size (unsigned comparison), largest first.
struct MoneyColour {
    // The smallest amount that takes this colour, itself included.
    uint32_t from;
    // Must hold exactly one %u, as the amount is the only argument.
    const char* format;
};
// The first row whose limit is reached wins, so the order must stay descending. The last row
// starts at 0, which makes every amount match a row.
constexpr MoneyColour kMoneyColours[] = {
    {1000000000u, "/c#ff75ef%u"}, {100000000u, "/c#ffff84%u"}, {10000000u, "/c#00cfff%u"},
    {1000000u, "/c#ffffff%u"},    {100000u, "/c#31e310%u"},    {0u, "/c#c6c3c6%u"},
};

void TradeLine(const std::string& text) { UiWindowLogic().AddSystemMessage(text.c_str(), kSystemLineKind); }
void TradeLine(int textId) { TradeLine(std::string(GetMsgString(textId))); }
// A null name becomes an empty one before it reaches the format.
void TradeLine(int textId, const char* name) { TradeLine(MsgStringF(textId, name ? name : "")); }

// The cast gives null for a missing control as well as for one that is not a static, so callers
// may pass the result of a lookup unchecked.
void SetControlText(CWndBase* control, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text);
}

// Both conditions are needed: with the lowest flag bit set, a state byte of 0 blocks the trade and
// a state byte of 1 allows it.
bool IsBoundItem(const CItem& item) {
    return (item.header.flags & 1u) != 0 && item.header.unused52[kBoundStateByte] == 0;
}

}  // namespace

// For 1,500,000 the rows from 1,000,000,000 down to 10,000,000 are passed over and the 1,000,000
// row gives "/c#ffffff1500000". The empty string at the end is not reached while the table ends
// with a row from 0.
std::string FormatTradeMoney(uint32_t amount) {
    for (const MoneyColour& c : kMoneyColours)
        if (amount >= c.from) return FormatCheckedString(c.format, amount);
    return std::string();
}

// The script global WND_TRADE is the only record of the open window; OnTradeOpen sets it and
// CloseTradeWindow zeroes it. Its type is checked first because it may not be a number yet.
CWndBase* TradeArea::TradeWindow() {
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType("WND_TRADE", LUA_TNUMBER)) return nullptr;
    return maps::WindowOfGlobal(context_.Windows(), "WND_TRADE");
}

// The result may be null, for instance when no trade window is open, so callers test it before
// use.
CWndBase* TradeArea::TradeControl(int defId) { return maps::ChildOf(context_.Windows(), TradeWindow(), defId); }

// The bag control is off while a trade window is open. The bag window itself may be closed, in
// which case nothing happens, so each end of a trade can call this freely.
void TradeArea::EnableBagControl(bool enable) {
    CWndManagerEx* windows = context_.Windows();
    if (CWndBase* bag = GetLua().IsGlobalOfType("WND_ITEM", LUA_TNUMBER) ? maps::WindowOfGlobal(windows, "WND_ITEM")
                                                                           : nullptr)
        if (CWndBase* control = maps::ChildOf(windows, bag, kBagTradeControl)) control->Enable(enable);
}

// Works without an open window too: the global is still zeroed and the bag control still enabled.
// It does not empty the trade record, so callers follow it with TradeClear.
void TradeArea::CloseTradeWindow() {
    CWndManagerEx* windows = context_.Windows();
    if (CWndBase* trade = TradeWindow(); trade && windows) windows->DestroyWnd(trade->handle);
    // A handle left here could make TradeWindow find a window that is gone, and OnTradeOpen would
    // then ignore the next trade.
    GetLua().SetGlobalInt("WND_TRADE", 0);
    EnableBagControl(true);
}

// ---- messages ----

void TradeArea::OnTradeRequest(StageMessage message) {
    DecodeThenApply<TradeRequestRecord>(message, DecodeTradeRequest, [this](const TradeRequestRecord& m) {
        CSprite* own = context_.OwnCharacter();
        if (!own) return;
        const char* ownName = context_.OwnName();
        // The server names the requester; a request under the own name gets a system line and no
        // window.
        if (ownName && std::strcmp(m.name, ownName) == 0) {
            TradeLine(kTextSameName);
            return;
        }
        if (ScriptOptionOn("NoTrade")) {
            // No request window exists yet, so the refusal is sent with the id from the message
            // instead of through SendTradeReject, which reads it from a control.
            SendFixedRequest(kTradeRejectLayout, {m.requesterId});
            return;
        }
        // The first request stays while its window is attached.
        if (context_.GetObjectAttachedWnd(kSlotInvitation, own->handle)) return;
        CWndManagerEx* windows = context_.Windows();
        CWndBase* request = windows ? windows->CreateWnd(kRequestWnd, 0, 0, nullptr) : nullptr;
        if (!request) return;
        const WndHandle handle = request->handle;
        requestWnd_ = handle;
        CWndBase* data = windows->FindChild(handle, kRequestData);
        // The requester's id travels in this control's appdata. InviterOf reads it back when the
        // user accepts or refuses, so the handle given to those requests must be this control's
        // and not the window's.
        if (data) data->appdata = m.requesterId;
        SetControlText(windows->FindChild(handle, kRequestText), MsgStringF(kTextRequest, m.name).c_str());
        // The gate gets the window before the check, so that it already knows which window the
        // check is about.
        context_.SetSafeVerifyWnd(handle);
        // When locked out, the requester still gets a refusal. SendTradeReject needs the data
        // control to find the id, so without it the request is sent directly. The window is
        // destroyed last, since its control is read first.
        if (context_.CheckSafeVerify(kVerifyRequest) == kGateLockedOut) {
            if (data) SendTradeReject(data->handle);
            else SendFixedRequest(kTradeRejectLayout, {m.requesterId});
            windows->DestroyWnd(handle);
            requestWnd_ = 0;
            return;
        }
        TradeLine(kTextRequestLine, m.name);
        // Attached only after the gate, so a locked-out request never appears above the character.
        // From here on, the attached window makes further requests return early.
        context_.AttachWndToObject(kSlotInvitation, own->handle, handle, kAttachCentre, kAttachCentre,
                                   kRequestLifetime, 0, false);
    });
}

void TradeArea::OnTradeOpen(StageMessage message) {
    DecodeThenApply<TradeNameRecord>(message, DecodeTradeName, [this](const TradeNameRecord& m) {
        if (!HasOwnCharacter()) return;
        // The item lock is in use, so the trade is ended with the server instead of opening a
        // window the player could not use.
        if (context_.Progression().ItemLockBusy()) {
            SendTradeClose();
            return;
        }
        // A repeated opening message leaves the running trade's window and record as they are.
        if (TradeWindow()) return;
        CWndManagerEx* windows = context_.Windows();
        CWndBase* trade = windows ? windows->CreateWnd(kTradeWnd, 0, 0, nullptr) : nullptr;
        if (!trade) return;
        EnableBagControl(false);
        CLua& lua = GetLua();
        // Must be set before TradeWindow or TradeControl is used, as both find the window through
        // this global.
        lua.SetGlobalInt("WND_TRADE", int(trade->handle));
        // A saved position with a negative (or no) coordinate is none.
        const bool saved = lua.IsGlobalOfType("WND_TRADE_X", LUA_TNUMBER) &&
                           lua.IsGlobalOfType("WND_TRADE_Y", LUA_TNUMBER) && lua.GetGlobalInt("WND_TRADE_X") >= 0 &&
                           lua.GetGlobalInt("WND_TRADE_Y") >= 0;
        // Both coordinates must be good for either to count: a saved 200 and -1 puts the window at
        // the default place on both axes.
        trade->MoveTo(saved ? lua.GetGlobalInt("WND_TRADE_X") : kDefaultX,
                      saved ? lua.GetGlobalInt("WND_TRADE_Y") : kDefaultY);
        RegisterLayoutWindow(trade->handle, "WND_TRADE");
        SetControlText(windows->FindChild(trade->handle, kPartnerName), m.name);
        SetControlText(windows->FindChild(trade->handle, kOwnName), context_.OwnName());
        // The eight own slots have consecutive definition ids, which lets SendTradeDrop get the
        // slot by subtraction. Only these accept drops; the partner's slots are left alone.
        for (int slot = 0; slot < 8; ++slot)
            if (CWndBase* button = windows->FindChild(trade->handle, kOwnFirstSlot + slot)) {
                button->dropType = kOwnSlotDropKind;
                button->dropSet = kOwnSlotDropSet;
            }
        // A new trade starts with both sides empty, so an item left from an earlier one cannot
        // count as already offered.
        context_.Progression().TradeClear();
        TradeLine(kTextOpened);
    });
}

// The server has concluded the trade. The window goes first, then the record is emptied, which
// frees the offered items for use again.
void TradeArea::OnTradeDone(StageMessage) {
    if (!HasOwnCharacter()) return;
    CloseTradeWindow();
    TradeLine(kTextDone);
    context_.Progression().TradeClear();
}

// The partner's lock control doubles as state: once disabled here, SendTradeSetOk knows that the
// partner locked first. The final confirmation opens only when the own lock control is disabled as
// well, so whichever side locks second enables it.
void TradeArea::OnTradeLocked(StageMessage) {
    if (!HasOwnCharacter()) return;
    CWndBase* partnerLock = TradeControl(kPartnerLock);
    if (!partnerLock) return;
    partnerLock->SetIcon(kLockedIcon, nullptr);
    partnerLock->Enable(false);
    CWndBase* ownLock = TradeControl(kOwnLock);
    if (ownLock && !ownLock->enabled)
        if (CWndBase* confirm = TradeControl(kFinalConfirm)) confirm->Enable(true);
}

// One message serves both sides: the name tells whose offer changed. The own offer is shown
// through this message too, after the server has taken a dropped item.
void TradeArea::OnTradeItem(StageMessage message) {
    DecodeThenApply<TradeItemRecord>(message, DecodeTradeItem, [this](const TradeItemRecord& m) {
        // The slot is used as an offset from the first slot control, so values from 8 up would
        // reach other controls and are dropped.
        if (!HasOwnCharacter() || m.slot >= 8) return;
        const int slot = int(m.slot);
        const char* ownName = context_.OwnName();
        const bool own = ownName && std::strcmp(m.name, ownName) == 0;
        CWndBase* button = TradeControl((own ? kOwnFirstSlot : kPartnerFirstSlot) + slot);
        if (!button) return;
        IProgressionRecords& records = context_.Progression();
        const bool stored = own ? records.TradeSetOwnSlot(slot, m.record) : records.TradeSetPartnerSlot(slot, m.record);
        ByteReader record(m.record);
        // The item id is read from the raw record only when the record was stored. If it was not,
        // or the item table does not know the id, the button is cleared, which is also how an
        // emptied slot is shown.
        const ItemDefine* define = stored ? datas::GetItemData(record.s32(kRecordItemIdAt)) : nullptr;
        if (!define) {
            button->SetIcon(0, nullptr);
            SetControlText(button, "");
            button->appdata = 0;
            return;
        }
        button->SetIcon(int(define->icon), define);
        // The slot, so that the window side finds the item in the trade record.
        button->appdata = uint32_t(slot);
    });
}

// Only the partner's sum is shown here. An amount of 25,000,000 gives "/c#00cfff25000000" in the
// control.
void TradeArea::OnTradeMoney(StageMessage message) {
    DecodeThenApply<TradeMoneyRecord>(message, DecodeMessageFields<TradeMoneyRecord>, [this](const TradeMoneyRecord& m) {
        if (!HasOwnCharacter()) return;
        SetControlText(TradeControl(kPartnerMoney), FormatTradeMoney(m.amount).c_str());
    });
}

void TradeArea::OnTradeClose(StageMessage message) {
    DecodeThenApply<TradeCloseRecord>(message, DecodeMessageFields<TradeCloseRecord>, [this](const TradeCloseRecord& m) {
        if (!HasOwnCharacter()) return;
        CloseTradeWindow();
        // A reason other than 0 means the other side closed the trade; 0 gives the general cancel
        // line.
        TradeLine(m.reason != 0 ? kTextClosedByOther : kTextCancelled);
        context_.Progression().TradeClear();
    });
}

// Only writes a line with the name; window and record stay as they are, as ending the trade is
// left to OnTradeDone and OnTradeClose.
void TradeArea::OnTradeResult(StageMessage message) {
    DecodeThenApply<TradeNameRecord>(message, DecodeTradeName, [this](const TradeNameRecord& m) {
        if (!HasOwnCharacter()) return;
        TradeLine(kTextResult, m.name);
    });
}

// ---- requests ----

void TradeArea::SendTradeInvite(uint32_t characterId) {
    // A busy item lock stops the invitation silently, while an open own stall gives the player a
    // line.
    if (context_.Progression().ItemLockBusy()) return;
    if (context_.Social().OwnStallOpen()) {
        TradeLine(kTextStallOpen);
        return;
    }
    // Stored before the gate is asked, so the target is still known when the gate holds the
    // invitation back.
    pendingTarget_ = characterId;
    if (context_.CheckSafeVerify(kVerifyInvite) != kGateLetThrough) return;
    if (!HasOwnCharacter() || characterId == context_.OwnId()) return;
    SendFixedRequest(kTradeInviteLayout, {characterId});
}

// Takes the handle of the control whose appdata holds the requester's id. On false the output is
// left untouched, so callers must stop there.
bool TradeArea::InviterOf(WndHandle invitation, uint32_t* inviter) {
    CWndManagerEx* windows = context_.Windows();
    CWndBase* data = windows ? windows->GetWnd(invitation) : nullptr;
    if (!HasOwnCharacter() || !data) return false;
    *inviter = data->appdata;
    return true;
}

// Without an own character there is nothing to detach from, but the remembered handle is cleared
// all the same.
void TradeArea::DetachInvitation() {
    if (CSprite* own = context_.OwnCharacter()) context_.DetachObjectWnd(kSlotInvitation, own->handle);
    requestWnd_ = 0;
}

// The inviter is read before the detach, because the control holding the id belongs to the request
// window. A busy item lock leaves the invitation attached, so it can still be answered later.
void TradeArea::SendTradeInviteOk(WndHandle invitation) {
    uint32_t inviter = 0;
    if (context_.Progression().ItemLockBusy() || !InviterOf(invitation, &inviter)) return;
    SendFixedRequest(kTradeInviteOkLayout, {inviter});
    DetachInvitation();
}

// Unlike accepting, refusing does not depend on the item lock.
void TradeArea::SendTradeReject(WndHandle invitation) {
    uint32_t inviter = 0;
    if (!InviterOf(invitation, &inviter)) return;
    SendFixedRequest(kTradeRejectLayout, {inviter});
    DetachInvitation();
}

// Only asks the server. The button and the trade record change when OnTradeItem brings the item
// back.
void TradeArea::SendTradeDrop(int targetControl, int bagSlot) {
    if (!HasOwnCharacter()) return;
    // The fourth own slot control, kOwnFirstSlot + 3, gives slot 3. A drop on a control outside
    // the eight gives a number out of range and is ignored.
    const int slot = targetControl - kOwnFirstSlot;
    if (slot < 0 || slot >= 8) return;
    CItem* item = context_.OwnItems().GetAt(bagSlot);
    if (!item) return;
    // The item's own slot is checked, not the argument. Slots 20 to 169 may be offered if the slot
    // is usable now.
    if (item->header.slot < kFirstBagSlot || item->header.slot > kLastBagSlot ||
        !context_.CheckBagSlotUsable(item->header.slot))
        return;
    if (IsBoundItem(*item)) {
        TradeLine(kTextBound);
        return;
    }
    IProgressionRecords& records = context_.Progression();
    // A filled trade slot must not be overwritten, and one item, known by its serial, must not be
    // offered in two slots.
    if (records.TradeSlotUsed(slot) || records.TradeOfferContainsSerial(item->header.serial)) return;
    SendFixedRequest(kTradeDropLayout, {uint32_t(slot), item->header.serial});
}

void TradeArea::SendTradeMoney(uint32_t amount) {
    if (!HasOwnCharacter()) return;
    SendFixedRequest(kTradeMoneyLayout, {amount});
}

// The partner's lock control tells who came first. Still enabled: the own side locked first, and
// OnTradeLocked opens the confirmation later. Already disabled: both sides are locked, so the
// confirmation opens now.
void TradeArea::SendTradeSetOk() {
    if (!HasOwnCharacter()) return;
    SendFixedRequest(kTradeSetOkLayout, {});
    CWndBase* partnerLock = TradeControl(kPartnerLock);
    if (partnerLock && partnerLock->enabled) {
        TradeLine(kTextLockedFirst);
    } else {
        TradeLine(kTextLockedSecond);
        if (CWndBase* confirm = TradeControl(kFinalConfirm)) confirm->Enable(true);
    }
}

void TradeArea::SendTradeTrade() {
    if (!HasOwnCharacter()) return;
    // Disabled before the request goes out, so a second click does not send it again.
    if (CWndBase* conclude = TradeControl(kConcludeControl)) conclude->Enable(false);
    SendFixedRequest(kTradeTradeLayout, {});
}

// Empties the record at once without waiting for the server's answer. The trade window is not
// destroyed here, and OnTradeOpen also calls this before a window exists.
void TradeArea::SendTradeClose() {
    if (!HasOwnCharacter()) return;
    SendFixedRequest(kTradeCloseLayout, {});
    EnableBagControl(true);
    TradeLine(kTextDone);
    context_.Progression().TradeClear();
}

// Local clean-up only: nothing is sent to the server.
void TradeArea::EndTrade() {
    CloseTradeWindow();
    CSprite* own = context_.OwnCharacter();
    // The invitation is detached only if the window in the slot is still the remembered one, so
    // another window there is left alone. The test for a nonzero handle keeps an empty slot from
    // matching an empty memory.
    if (own && requestWnd_ && context_.GetObjectAttachedWnd(kSlotInvitation, own->handle) == requestWnd_)
        context_.DetachObjectWnd(kSlotInvitation, own->handle);
    requestWnd_ = 0;
    context_.Progression().TradeClear();
}
