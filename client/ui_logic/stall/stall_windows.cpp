// The own stall's setup window and its price windows.
#include "client/ui_logic/stall/stall_windows.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/stage/stall/stall_area.h"
#include "client/stage/stall_licence.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/app/settings/login_state.h"
#include "engine/charset/charset.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

namespace stall_window {

namespace {

constexpr int kSystemLineKind = 7;
constexpr int kLockedText = 4310, kRestrictedText = 800, kListFullText = 625, kNoCountText = 421, kNoPriceText = 422;
constexpr int kOverLimitText = 2344;
// LicenceLine picks one of these texts. The permanent one takes just the row count, the other four
// take the row count and then the time left in their unit.
constexpr int kPermanentText = 924, kDaysText = 885, kHoursText = 886, kMinutesText = 887, kSecondsText = 888;
// Items whose record carries this flag are never offered at a stall; stackable goods.
constexpr uint32_t kNoStallFlag = 0x20000000, kStackableFlag = 0x10000000;
// The own slot of the stall licence.
constexpr int kLicenceSlot = 241;
// The drag kind of a bag item, the highest slot word of a whole stack and the split modifier.
constexpr uint32_t kBagItemDrag = 1, kWholeStackMask = 0xFFFF;
// While this modifier is held, DropOnStallList ignores the drop.
constexpr int kSplitModifierSlot = 5;
// Offsets of the price windows, the confirmations and the message window from WND_SALE.
constexpr int kPopupX = 27, kSinglePopupY = 91, kMultiplePopupY = 75;

// Null while there is no stage. The window helpers below look everything up afresh on each call,
// so no window pointer is kept between calls.
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
CWndBase* SaleWindow() { return maps::WindowOfGlobal(Windows(), "WND_SALE"); }
CWndBase* SaleControl(int defId) { return maps::ChildOf(Windows(), SaleWindow(), defId); }
// Null both when the control is missing and when it is of another class, so callers need a single
// test.
CWndSaleRowList* SaleList(int defId) { return dynamic_cast<CWndSaleRowList*>(SaleControl(defId)); }

void SystemLine(const std::string& text) { CStageProc::AddSystemMessage(text.c_str(), kSystemLineKind); }

bool StallOpen() { return CurrentStageProc && CurrentStageProc->social().OwnStallOpen(); }

bool ItemLocked(const CItem& item) { return (item.header.flags & ItemHeader::kFlagUserLocked) != 0; }

// An own bag item that may go to a stall: in the carried slots or the bag, with a record that
// does not forbid stalls.
const CItem* StallableItem(int slot) {
    // The range test comes before GetAt, so a slot number from outside the bag never reaches the
    // item lookup.
    if (!CurrentStageProc || slot < ItemSlot::kCarryFirst || slot > ItemSlot::kBagLast) return nullptr;
    const CItem* item = CurrentStageProc->ownItems.GetAt(slot);
    // A result that is not null also promises a record: both drop functions read
    // item->define->flag without testing it again.
    if (!item || !item->define || (uint32_t(item->define->flag) & kNoStallFlag)) return nullptr;
    return item;
}

// Adds one line to a list and hangs a heap copy of the row on it. An item id without a record
// still gets its line, with icon 0. False means that the list took no line, and the two loops of
// UpdateStallSetupWnd stop there.
bool AppendRow(CWndSaleRowList& list, const SaleRow& row) {
    auto data = std::make_unique<SaleRow>(row);
    const ItemDefine* record = datas::GetItemData(row.itemId);
    if (!list.AppendItem(kListItemText, "", record ? int(record->icon) : 0)) return false;
    // Ownership passes to the list at this point. If SetItemData refuses the pointer, it is not
    // released and the unique_ptr frees the copy on return.
    if (list.SetItemData(list.GetItemCount() - 1, data.get())) data.release();
    return true;
}

void EnableControl(int defId, bool enable) {
    if (CWndBase* control = SaleControl(defId)) control->Enable(enable);
}

// A new price window under WND_SALE at its offset, the bag slot as its user value.
CWndBase* OpenPriceWindow(int defId, int offsetY, int slot) {
    CWndManagerEx* windows = Windows();
    CWndBase* sale = SaleWindow();
    if (!windows || !sale) return nullptr;
    CWndBase* popup = windows->CreateWnd(defId, sale->handle, 0, GetStageUi().StageWndNotify());
    if (!popup) return nullptr;
    popup->Offset(kPopupX, offsetY);
    // The slot is all the price window remembers of the drop. AddFromPriceWindow reads it back
    // from here when the player confirms.
    popup->appdata = uint32_t(slot);
    return popup;
}

// An edit and its scroll bar of a price window over 0..limit.
void LimitField(CWndBase& popup, int editId, int scrollId, int32_t limit) {
    CWndManagerEx* windows = Windows();
    if (auto* edit = dynamic_cast<CWndEdit*>(maps::ChildOf(windows, &popup, editId))) {
        // The edit and the scroll bar get the same bounds, so a number allowed in one can be shown
        // by the other.
        edit->maxNumber = limit;
        edit->minNumber = 0;
    }
    if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, &popup, scrollId))) scroll->SetRange(0, limit);
}

}  // namespace

// Five rows plus the stage's percent value: a value of 3 gives 8 rows. The same number limits the
// lists, refuses drops on a full list and appears in the licence line, so these agree.
int StallRowCapacity() { return CurrentStageProc ? CurrentStageProc->GetSaleTaxPercent() + 5 : 5; }

// The tests run from the strongest case down: no licence gives an empty line, a permanent one wins
// over any time left, and a negative time gives an empty line. Otherwise the largest fitting unit
// is used, rounded down: 7500 seconds is not below 3600 but is below 86400, so it shows 7500 /
// 3600 = 2 hours.
std::string LicenceLine(int level, bool permanent, int64_t secondsLeft) {
    if (level < 1) return {};
    const int rows = StallRowCapacity();
    if (permanent) return MsgStringF(kPermanentText, rows);
    if (secondsLeft < 0) return {};
    if (secondsLeft < 60) return MsgStringF(kSecondsText, rows, int(secondsLeft));
    if (secondsLeft < 3600) return MsgStringF(kMinutesText, rows, int(secondsLeft / 60));
    if (secondsLeft < 86400) return MsgStringF(kHoursText, rows, int(secondsLeft / 3600));
    // The cut to INT32_MAX happens in 64 bits, before the cast, so a huge time left cannot wrap
    // into a negative number of days.
    return MsgStringF(kDaysText, rows, int(std::min<int64_t>(secondsLeft / 86400, INT32_MAX)));
}

// False means that there is no stage or no WND_SALE to refresh. A window that merely lacks the
// text control still counts as refreshed.
bool RefreshLicenceLine() {
    if (!CurrentStageProc || !SaleWindow()) return false;
    auto* text = dynamic_cast<CWndStatic*>(SaleControl(kLicenceText));
    if (!text) return true;
    CStageProc& proc = *CurrentStageProc;
    const CItem* licence = proc.ownItems.GetAt(kLicenceSlot);
    // A missing licence item and one without a time limit both become -1, which LicenceLine turns
    // into an empty line unless the licence is permanent.
    const int64_t left = licence && licence->header.timeLimit > 0 ? GetSecondsUntil(licence->header.timeLimit) : -1;
    text->SetText(LicenceLine(proc.GetStallLicenceLevel(), HasPermanentStallLicence(proc), std::max<int64_t>(left, -1)).c_str());
    return true;
}

// Puts a bag item on the sell side. The stall list is asked first and the window follows: when the
// list refuses, no row appears, and when the window is missing, the entry is still in the list and
// UpdateStallSetupWnd shows it at its next rebuild.
void AddStallSellItem(int slot, int32_t count, int32_t price) {
    const CItem* item = CurrentStageProc ? CurrentStageProc->ownItems.GetAt(slot) : nullptr;
    if (!item) return;
    if (ItemLocked(*item)) {
        SystemLine(GetMsgString(kLockedText));
        return;
    }
    // Goods of these types are sold as they lie in the slot, so the count from the price window is
    // replaced by the item's own.
    if (IsStackableType26Or27(item->define)) count = item->header.count;
    const uint64_t serial = item->header.serial;
    // The serial travels as two 32-bit words, low half first: 0x0000000500000007 goes in as 7 and
    // 5. UpdateStallSetupWnd joins them in the same order.
    if (!CurrentStageProc->social().StallAddSell(uint32_t(serial), uint32_t(serial >> 32), count, price)) return;
    CWndSaleRowList* list = SaleList(kSellList);
    if (!list || !AppendRow(*list, SaleRow{item->header.itemId, -1, count, price, serial})) return;
    // A count of 1 means that the list was empty before this row, so its delete button and the
    // start button become usable now and the new row is selected.
    if (list->GetItemCount() == 1) {
        EnableControl(kSellDeleteButton, true);
        EnableControl(kStartButton, true);
        list->SetSel(0, true, true);
    }
}

// Puts a wanted item on the buy side. The item in the slot serves as a sample: just its id and
// type are used, so neither its lock nor its own count matters here.
void AddStallBuyItem(int slot, int32_t count, int32_t price) {
    const CItem* item = CurrentStageProc ? CurrentStageProc->ownItems.GetAt(slot) : nullptr;
    if (!item) return;
    // For these types a wanted row asks for one full stack, whatever count was passed in.
    if (IsStackableType26Or27(item->define)) count = GetItemTypeStackLimit(int(item->define->type));
    const int32_t id = item->header.itemId;
    // The key's high half is the id's sign extension.
    if (!CurrentStageProc->social().StallAddBuy(uint32_t(id), id < 0 ? ~0u : 0u, count, price)) return;
    CWndSaleRowList* list = SaleList(kBuyList);
    // The row's serial must equal the 64-bit key just given to the stall list, or removing the row
    // by serial would miss it. An id of -2 makes the halves 0xFFFFFFFE and 0xFFFFFFFF, and the
    // cast through int64_t gives the same value.
    if (!list || !AppendRow(*list, SaleRow{id, -1, count, price, uint64_t(int64_t(id))})) return;
    if (list->GetItemCount() == 1) {
        EnableControl(kBuyDeleteButton, true);
        EnableControl(kStartButton, true);
        list->SetSel(0, true, true);
    }
}

// Rebuilds both lists from the stall's stored rows and then sets the buttons. Rows and selection
// in the window are thrown away, so the stored rows are what counts and this may be called after
// any change to them.
void UpdateStallSetupWnd() {
    if (!CurrentStageProc || !SaleWindow()) return;
    ISocialRecords& social = CurrentStageProc->social();
    CItems& bag = CurrentStageProc->ownItems;
    const int capacity = StallRowCapacity();
    // Each row takes four words: the key's low half, its high half, the count and the price. The
    // key is an item serial on the sell side and a sign-extended item id on the buy side.
    const std::vector<uint32_t> sellWords = social.StallRowWords(true), buyWords = social.StallRowWords(false);
    const bool open = social.OwnStallOpen();
    if (CWndSaleRowList* list = SaleList(kSellList)) {
        list->Clear();
        // The test on k + 4 leaves out an incomplete row at the end: 8 words give the rows at 0
        // and 4, and 10 words give the same two. Capacity is compared with the rows shown, so a
        // skipped item does not use up a place.
        for (size_t k = 0; k + 4 <= sellWords.size() && list->GetItemCount() < capacity; k += 4) {
            const uint64_t serial = uint64_t(sellWords[k]) | uint64_t(sellWords[k + 1]) << 32;
            const CItem* item = bag.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
            if (!item) continue;  // left the bag: kept in the stall list, not shown
            if (!AppendRow(*list, SaleRow{item->header.itemId, -1, int32_t(sellWords[k + 2]), int32_t(sellWords[k + 3]), serial}))
                break;
        }
        if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    }
    CWndSaleRowList* buyList = SaleList(kBuyList);
    if (buyList) {
        buyList->Clear();
        for (size_t k = 0; k + 4 <= buyWords.size() && buyList->GetItemCount() < capacity; k += 4) {
            // The low word alone is enough here, because the high one is just the sign of the id,
            // which the cast below restores.
            const int32_t id = int32_t(buyWords[k]);
            if (!AppendRow(*buyList, SaleRow{id, -1, int32_t(buyWords[k + 2]), int32_t(buyWords[k + 3]), uint64_t(int64_t(id))}))
                break;
        }
        if (buyList->GetItemCount() > 0) buyList->SetSel(0, true, true);
    }
    // The buttons go by the stored rows and not by the lines shown, so an entry whose item has
    // left the bag still counts.
    const bool sells = !sellWords.empty(), buys = !buyWords.empty();
    const bool buyShown = buyList && buyList->visible;
    // The two delete buttons take turns: the one of the visible list is shown. An open stall
    // disables both, since its rows may not be removed.
    if (CWndBase* button = SaleControl(kSellDeleteButton)) button->Enable(sells && !open), button->Show(!buyShown);
    if (CWndBase* button = SaleControl(kBuyDeleteButton)) button->Enable(buys && !open), button->Show(buyShown);
    EnableControl(kOpenButton, !open);
    EnableControl(kStartButton, (sells || buys) && !open);
    EnableControl(kCloseButton, open);
}

// Takes a traded amount off the window's rows; the stall's stored rows are not touched here. The
// id is compared with the row's serial, so it must be an item serial for the sell list and a
// sign-extended item id for the buy list.
void LowerStallRows(int listId, uint64_t id, uint32_t count) {
    if (listId != kSellList && listId != kBuyList) return;
    CWndSaleRowList* list = SaleList(listId);
    // The index moves on only when the row stays. After a deletion the next row has slid into
    // place i and must be looked at too.
    for (int i = 0; list && i < list->GetItemCount();) {
        auto* row = static_cast<SaleRow*>(list->GetItemData(i));
        // A count beyond the row's leaves it as it is, as the stall list does.
        if (!row || row->serial != id || row->count < 0 || count > uint32_t(row->count)) {
            ++i;
            continue;
        }
        // With 10 pieces in the row, a count of 10 removes it and a count of 3 leaves 7. A count
        // of 12 was passed over above, so the subtraction below cannot go under 1.
        if (count == uint32_t(row->count)) {
            list->DeleteItem(i);
            continue;
        }
        row->count -= int32_t(count);
        row->quantity = -1;
        ++i;
    }
}

// Prepares a freshly made setup window. It is reached by its handle here, but RefreshLicenceLine
// and UpdateStallSetupWnd find it through the name WND_SALE, so that name must already lead to it
// when this runs.
void InitSaleWnd(uint32_t saleWindow) {
    CWndManagerEx* windows = Windows();
    CWndBase* sale = windows ? windows->GetWnd(saleWindow) : nullptr;
    if (!sale) return;
    for (int id : {kSellList, kBuyList}) {
        auto* list = dynamic_cast<CWndSaleList*>(maps::ChildOf(windows, sale, id));
        if (!list) continue;
        list->EnablePriceColors();
        // Every dragged item is accepted; the drop rows judge it.
        list->dropType = 1;
        list->dropSet = 0x80000000u;
        list->SetMustOneCheck(true);
        if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    }
    // The line starts empty and is filled just below when the licence level is at least 1.
    if (auto* text = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, sale, kLicenceText))) text->SetText("");
    if (CurrentStageProc->GetStallLicenceLevel() >= 1) {
        RefreshLicenceLine();
        // The line shows time left, so it goes stale without further refreshes after the one
        // above.
        CurrentStageProc->StartSaleLicenceTimer();
        constexpr int kLicencedIcon = 3082, kLicenceControlA = 3083, kLicenceControlB = 3090;
        sale->SetIcon(kLicencedIcon, nullptr);
        for (int id : {kLicenceControlA, kLicenceControlB})
            if (CWndBase* control = maps::ChildOf(windows, sale, id)) control->Show(true);
    }
    // Comes last, so the lists are filled after their drop and selection settings are in place.
    UpdateStallSetupWnd();
}

void DropOnSellList(int slot) {
    const CItem* any = CurrentStageProc && slot >= ItemSlot::kCarryFirst && slot <= ItemSlot::kBagLast
                           ? CurrentStageProc->ownItems.GetAt(slot)
                           : nullptr;
    if (!any) return;
    // A locked item is refused aloud, even while the stall is open.
    if (ItemLocked(*any)) {
        SystemLine(GetMsgString(kLockedText));
        return;
    }
    const uint64_t serial = any->header.serial;
    if (StallOpen() || !SaleWindow()) return;
    // An item already in the stall list is turned away without a message, before any price window
    // opens.
    if (CurrentStageProc->social().StallListsItem(serial, any->header.itemId)) return;
    const CItem* item = StallableItem(slot);
    if (!item) return;
    // A trade restriction without uses left.
    if ((item->header.flags & 0x1) && item->header.byteValue == 0) {
        SystemLine(GetMsgString(kRestrictedText));
        return;
    }
    // Ordinary stackable goods get the window with price and count. Types 26 and 27 are sold
    // whole, so like single items they get the window that asks for a price alone.
    const bool stack = (uint32_t(item->define->flag) & kStackableFlag) && !IsStackableType26Or27(item->define);
    if (stack) {
        if (CWndBase* popup = OpenPriceWindow(kSellMultipleWnd, kMultiplePopupY, slot)) {
            LimitField(*popup, kMultiplePrice, kMultiplePriceScroll, kPriceLimit);
            // A count below zero becomes 0, so the field's range never turns upside down.
            LimitField(*popup, kMultipleCount, kMultipleCountScroll, std::max(item->header.count, 0));
        }
    } else if (CWndBase* popup = OpenPriceWindow(kSellSingleWnd, kSinglePopupY, slot)) {
        LimitField(*popup, kSinglePrice, kSinglePriceScroll, kPriceLimit);
    }
}

void DropOnBuyList(int slot) {
    // The dropped item just names what is wanted, so unlike DropOnSellList this tests neither its
    // lock nor its trade restriction.
    const CItem* item = StallableItem(slot);
    if (!item || StallOpen() || !SaleWindow()) return;
    const bool stack = (uint32_t(item->define->flag) & kStackableFlag) && !IsStackableType26Or27(item->define);
    if (stack) {
        if (CWndBase* popup = OpenPriceWindow(kBuyMultipleWnd, kMultiplePopupY, slot)) {
            LimitField(*popup, kMultiplePrice, kMultiplePriceScroll, kPriceLimit);
            // The wanted count is bounded by a fixed limit, because the player may ask for more
            // than the sample slot holds.
            LimitField(*popup, kMultipleCount, kMultipleCountScroll, kWantedCountLimit);
        }
    } else if (CWndBase* popup = OpenPriceWindow(kBuySingleWnd, kSinglePopupY, slot)) {
        LimitField(*popup, kSinglePrice, kSinglePriceScroll, kPriceLimit);
    }
}

namespace {

// The number a price window's field holds (0 when it holds none).
int64_t FieldNumber(CWndBase* popup, int defId) {
    auto* field = dynamic_cast<CWndStatic*>(maps::ChildOf(Windows(), popup, defId));
    const char* text = field ? field->GetText() : nullptr;
    // strtoll reads the leading number: "12a" gives 12, an empty field 0, and a number too long
    // for 64 bits the largest value. Callers therefore cut the result to their own range before
    // narrowing it.
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

// The count (within countLimit) and the price (within the price limit) of a price window; false
// (with the text that says what is missing) when one is 0.
bool PriceWindowValues(CWndBase* popup, bool multiple, int32_t countLimit, int32_t* count, int32_t* price) {
    // A window for a single item has no count field and always stands for one piece. The count is
    // judged before the price, so when both are missing just the text about the count appears.
    const int64_t typedCount = multiple ? FieldNumber(popup, kMultipleCount) : 1;
    if (typedCount <= 0) {
        SystemLine(GetMsgString(kNoCountText));
        return false;
    }
    // The price stays in 64 bits until it is cut: a typed 3000000000 becomes kPriceLimit instead
    // of a negative number.
    const int64_t typedPrice = FieldNumber(popup, multiple ? kMultiplePrice : kSinglePrice);
    if (typedPrice <= 0) {
        SystemLine(GetMsgString(kNoPriceText));
        return false;
    }
    *count = int32_t(std::min<int64_t>(typedCount, std::max(countLimit, 1)));
    *price = int32_t(std::min<int64_t>(typedPrice, kPriceLimit));
    // Both outputs are written on this path alone; after a false they keep the caller's values.
    return true;
}

void AddFromPriceWindow(LuaNum priceWindow, bool multiple, bool sell) {
    CWndManagerEx* windows = Windows();
    CWndBase* popup = windows ? windows->GetWnd(priceWindow.value) : nullptr;
    if (!popup || !CurrentStageProc) return;
    const int slot = int(popup->appdata);
    // The slot is read again when the player confirms, so one that was emptied since the window
    // opened adds nothing.
    const CItem* item = CurrentStageProc->ownItems.GetAt(slot);
    if (!item) return;
    // A count is what the item holds (selling) or what a wanted row may ask (buying).
    const int32_t countLimit = sell ? item->header.count : kWantedCountLimit;
    int32_t count = 0, price = 0;
    if (!PriceWindowValues(popup, multiple, countLimit, &count, &price)) return;
    if (sell)
        AddStallSellItem(slot, count, price);
    else
        AddStallBuyItem(slot, count, price);
}

// The common gate of both lists. It judges the list and the drag; the drop function of the side
// then judges the item and opens the price window, and nothing is listed until that window is
// confirmed.
void DropOnStallList(const DragRecord* record, bool sell) {
    if (!record || !CurrentStageProc) return;
    CWndSaleRowList* list = SaleList(sell ? kSellList : kBuyList);
    // Fullness is tested first, so a full list answers with its text even for a drag that would be
    // refused below.
    if (list && list->GetItemCount() >= StallRowCapacity()) {
        SystemLine(GetMsgString(kListFullText));
        return;
    }
    // The slot sits in the low 16 bits. A value above 0xFFFF is not a whole stack and is ignored.
    if (record->type != kBagItemDrag || record->value > kWholeStackMask) return;
    const int slot = int(record->value);
    if (slot < ItemSlot::kCarryFirst || slot > ItemSlot::kBagLast || !CurrentStageProc->CheckBagSlotUsable(slot)) return;
    if (Input().CommandKeyIsDown(kSplitModifierSlot)) return;
    if (sell)
        DropOnSellList(slot);
    else
        DropOnBuyList(slot);
}

// The pairs of a price window: an edit and the scroll bar that moves with it.
struct PriceField {
    int edit, scroll;
};
// Both windows share this table. The id of the changed control finds its pair, so
// PriceFieldChanged need not be told which window it serves.
constexpr PriceField kPriceFields[] = {
    {kSinglePrice, kSinglePriceScroll}, {kMultiplePrice, kMultiplePriceScroll}, {kMultipleCount, kMultipleCountScroll}};

// The total of a multiple price window: count × price, text 2344 beyond 2,000,000,000.
void ShowPriceTotal(CWndBase* popup) {
    auto* total = dynamic_cast<CWndStatic*>(maps::ChildOf(Windows(), popup, kMultipleTotal));
    if (!total) return;
    // Each factor is held to 32 bits so that the product fits into 64: even the largest,
    // 4294967295 times itself, stays below 2^64. Without this, two long numbers could wrap round
    // to a small total.
    const auto clamp = [](int64_t v) { return std::clamp<int64_t>(v, 0, UINT32_MAX); };
    const uint64_t product =
        uint64_t(clamp(FieldNumber(popup, kMultipleCount))) * uint64_t(clamp(FieldNumber(popup, kMultiplePrice)));
    // 3000 pieces at 1000000 make 3000000000, which is above the limit and shows the text. The
    // string made by to_string lives until the end of this statement, so its c_str() must be used
    // within it.
    total->SetText(product > uint64_t(kPriceLimit) ? GetMsgString(kOverLimitText) : std::to_string(product).c_str());
}

// A price field changed: its partner follows, and a multiple window's total.
void PriceFieldChanged(CWndBase* control, bool fromScroll, int32_t value) {
    // The price window is found through the control's parent, so several of them could be open
    // without mixing up their fields.
    CWndManagerEx* windows = Windows();
    CWndBase* popup = control && windows ? windows->GetWnd(control->parentHandle) : nullptr;
    if (!popup) return;
    const PriceField* pair = nullptr;
    for (const PriceField& f : kPriceFields)
        if ((fromScroll ? f.scroll : f.edit) == control->definitionId) pair = &f;
    if (!pair) return;
    // A scroll bar brings its new position in value. For an edit value is unused, and the number
    // is read from the field's text.
    if (fromScroll) {
        if (auto* edit = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, popup, pair->edit)))
            edit->SetText(std::to_string(value).c_str());
    } else if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, popup, pair->scroll))) {
        scroll->SetPos(int(std::clamp<int64_t>(FieldNumber(popup, pair->edit), 0, INT32_MAX)), true);
    }
    // The single window has no count and no total, so its price is the one field that needs no new
    // sum.
    if (pair->edit != kSinglePrice) ShowPriceTotal(popup);
}

// Opens the question and nothing more. The request to the server side of the stall goes out from
// GameSaleStartOk or GameSaleCloseOk.
CWndBase* ConfirmationUnder(LuaNum saleWindow, int defId) {
    CWndManagerEx* windows = Windows();
    CWndBase* sale = windows ? windows->GetWnd(saleWindow.value) : nullptr;
    if (!sale) return nullptr;
    CWndBase* confirm = windows->CreateWnd(defId, sale->handle, 0, GetStageUi().StageWndNotify());
    if (confirm) confirm->Offset(kPopupX, kSinglePopupY);
    return confirm;
}

}  // namespace

}  // namespace stall_window

void GameInitSaleWnd(LuaNum saleWindow) { stall_window::InitSaleWnd(saleWindow.value); }
void GameDropSellSaleList(LuaRef<ScriptRefKind::DragRecord, DragRecord> record) { stall_window::DropOnStallList(record.object, true); }
void GameDropBuySaleList(LuaRef<ScriptRefKind::DragRecord, DragRecord> record) { stall_window::DropOnStallList(record.object, false); }
// The first flag chooses the window with a count, the second the sell side. The four functions
// from here on cover the four combinations.
void GameSaleSellSingle(LuaNum priceWindow) { stall_window::AddFromPriceWindow(priceWindow, false, true); }
void GameSaleSellMultiple(LuaNum priceWindow) { stall_window::AddFromPriceWindow(priceWindow, true, true); }
void GameSaleBuySingle(LuaNum priceWindow) { stall_window::AddFromPriceWindow(priceWindow, false, false); }
void GameSaleBuyMultiple(LuaNum priceWindow) { stall_window::AddFromPriceWindow(priceWindow, true, false); }

void GameSaleScroll(LuaNum scroll, LuaInt value) {
    CWndManagerEx* windows = stall_window::Windows();
    stall_window::PriceFieldChanged(windows ? windows->GetWnd(scroll.value) : nullptr, true, value);
}

// Passes 0 because PriceFieldChanged reads an edit's number from its text.
void GameSaleEditChange(LuaNum edit) {
    CWndManagerEx* windows = stall_window::Windows();
    stall_window::PriceFieldChanged(windows ? windows->GetWnd(edit.value) : nullptr, false, 0);
}

void GameSaleStart(LuaNum saleWindow) {
    if (!CurrentStageProc || stall_window::StallOpen()) return;
    ISocialRecords& social = CurrentStageProc->social();
    // Two empty sides leave nothing to open a stall with, so the question is not asked. One filled
    // side is enough.
    if (social.StallRowWords(true).empty() && social.StallRowWords(false).empty()) return;
    stall_window::ConfirmationUnder(saleWindow, stall_window::kStartConfirmWnd);
}

void GameSaleStartOk() {
    if (CurrentStageProc) CurrentStageProc->Stall().SendSaleStartOk();
}

void GameSaleClose(LuaNum saleWindow) {
    if (stall_window::StallOpen()) stall_window::ConfirmationUnder(saleWindow, stall_window::kCloseConfirmWnd);
}

void GameSaleCloseOk() {
    if (CurrentStageProc) CurrentStageProc->Stall().SendSaleCloseOk();
}

void GameSaleTradeWnd(LuaNum window) {
    CWndManagerEx* windows = stall_window::Windows();
    CWndBase* stall = windows ? windows->GetWnd(window.value) : nullptr;
    // The stage needs no test of its own here: a window was found, and windows are reached through
    // the stage.
    if (stall) CurrentStageProc->Stall().SendSaleTradeWnd(stall->appdata);
}

void GameSaleSetTrade(bool trading) {
    if (CurrentStageProc) CurrentStageProc->Stall().stallTrade = trading;
}

// This flag is about dealing at another player's stall, while GameSaleIsSale asks whether the own
// stall is open. GameSaleSetTrade sets it, and CloseSaleTradeWnd clears it on a map change.
bool GameSaleIsTrade() { return CurrentStageProc && CurrentStageProc->Stall().stallTrade; }
bool GameSaleIsSale() { return stall_window::StallOpen(); }

void GameDoSaleAutoAdd() {
    if (CurrentStageProc) CurrentStageProc->Stall().SetSaleAutoAdd();
}

namespace stall_window {

namespace {

// The stall message window by licence level: below 3 two lines, else three; 16 columns a line.
struct MessageWindow {
    int window, edit, lines;
};
constexpr MessageWindow kShortMessage{3091, 3093, 2}, kLongMessage{3785, 3786, 3};
constexpr int kMessageColumns = 16, kMessagePopupY = 83, kLongMessageLevel = 3;
// The own name's longest form in the stall setup file's name.
constexpr int kSaveNameBytes = 32;

const MessageWindow& MessageWindowOfLevel() {
    // Reads the stage without a test, so callers must have found a window through Windows() first,
    // as both do.
    return CurrentStageProc->GetStallLicenceLevel() >= kLongMessageLevel ? kLongMessage : kShortMessage;
}

// The first `limit` bytes of a text by whole characters.
std::string WholeCharacters(const char* text, int limit) {
    std::string out = text ? text : "";
    if (int(out.size()) <= limit) return out;
    const int fit = CharSetFitBytes(out.c_str(), limit);
    // The clamp keeps the new size within 0 and limit whatever fit comes back, so resize can
    // neither grow the text nor take a negative size.
    out.resize(size_t(std::clamp(fit, 0, limit)));
    return out;
}

}  // namespace

void ShowSaleMessage(uint32_t saleWindow) {
    CWndManagerEx* windows = Windows();
    CWndBase* sale = windows ? windows->GetWnd(saleWindow) : nullptr;
    if (!sale) return;
    const MessageWindow& kind = MessageWindowOfLevel();
    CWndBase* popup = windows->CreateWnd(kind.window, sale->handle, 0, GetStageUi().StageWndNotify());
    if (!popup) return;
    popup->Offset(kPopupX, kMessagePopupY);
    // Gives scripts the handle of the new window under this name.
    GetLua().SetGlobalInt("WND_SALEWORDS", int(popup->handle));
    CWndBase* edit = maps::ChildOf(windows, popup, kind.edit);
    if (auto* lines = dynamic_cast<CWndMultiEdit*>(edit)) {
        lines->SetWordsPerLine(kMessageColumns);
        lines->SetMaxLines(kind.lines);
    }
    // The stored message cut to what the lines show, and kept so.
    ISocialRecords& social = CurrentStageProc->social();
    std::string message = social.StallMessage();
    // Two lines give 2 × 16 = 32 columns and three lines give 48.
    const int columns = kMessageColumns * kind.lines;
    if (StrDisplayWidth(message.c_str()) > columns) {
        // StrTruncateWidth cuts the text in place, so it works on a writable copy that ends in a
        // zero byte.
        std::vector<char> text(message.begin(), message.end());
        text.push_back('\0');
        StrTruncateWidth(text.data(), columns);
        message = text.data();
        // Opening the window can thus shorten the stored message: one of 48 columns is cut to 32
        // for good when the level is below 3.
        social.SetStallMessage(message.c_str());
    }
    if (auto* field = dynamic_cast<CWndStatic*>(edit)) field->SetText(message.c_str());
}

void TakeSaleMessage(uint32_t messageWindow) {
    CWndManagerEx* windows = Windows();
    CWndBase* popup = windows ? windows->GetWnd(messageWindow) : nullptr;
    if (!popup) return;
    // The edit's id depends on the licence level, chosen by the same rule as in ShowSaleMessage.
    auto* edit = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, popup, MessageWindowOfLevel().edit));
    if (!edit) return;
    // The limit here is in bytes, while the window limits columns, so the text is cut again by
    // whole characters.
    const std::string text = WholeCharacters(edit->GetText(), stall_ui::kStallMessageBytes);
    CurrentStageProc->social().SetStallMessage(text.c_str());
}

void DeleteSelectedRow(uint32_t saleWindow, bool sell) {
    CWndManagerEx* windows = Windows();
    CWndBase* sale = windows ? windows->GetWnd(saleWindow) : nullptr;
    if (!sale || StallOpen()) return;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, sale, sell ? kSellList : kBuyList));
    const int selected = list ? list->GetSelIndex() : -1;
    const SaleRow* row = selected >= 0 ? list->RowAt(selected) : nullptr;
    // The stored row goes first, and the line is deleted only when that worked, so the two stay in
    // step. The serial is read before DeleteItem, after which row must not be used.
    if (!row || !CurrentStageProc->social().StallRemoveRow(sell, row->serial)) return;
    list->DeleteItem(selected);
    if (list->GetItemCount() > 0) {
        // When the deletion left no selection, the row that moved up is chosen, or the last one:
        // deleting index 2 of three rows leaves two, and min(2, 1) selects index 1.
        if (list->GetSelIndex() < 0) list->SetSel(std::min(selected, list->GetItemCount() - 1), true, true);
        return;
    }
    // This side is now empty, so its delete button goes off. The start button follows only when
    // the other side is empty too.
    auto* other = dynamic_cast<CWndList*>(maps::ChildOf(windows, sale, sell ? kBuyList : kSellList));
    if (CWndBase* remove = maps::ChildOf(windows, sale, sell ? kSellDeleteButton : kBuyDeleteButton)) remove->Enable(false);
    if (!other || other->GetItemCount() == 0)
        if (CWndBase* start = maps::ChildOf(windows, sale, kStartButton)) start->Enable(false);
}

}  // namespace stall_window

void GameDeleteSaleList(LuaNum saleWindow) { stall_window::DeleteSelectedRow(saleWindow.value, true); }
// The same deletion for the buy list.
void GameDeleteSaleListEx(LuaNum saleWindow) { stall_window::DeleteSelectedRow(saleWindow.value, false); }
void GameShowSaleMessage(LuaNum saleWindow) { stall_window::ShowSaleMessage(saleWindow.value); }
void GameSaleMessage(LuaNum messageWindow) { stall_window::TakeSaleMessage(messageWindow.value); }

LuaTop GameSaleListSave() {
    if (!CurrentStageProc) return {};
    // The name becomes part of a file name, so it is cut to whole characters within
    // kSaveNameBytes.
    const std::string name = stall_window::WholeCharacters(CurrentStageProc->Character().Own().name, stall_window::kSaveNameBytes);
    CurrentStageProc->social().SaveStallList(GetLoginState().serverId, name.c_str());
    return {};
}

LuaTop GameUseExtraSaleSlot(LuaNum window) {
    CWndManagerEx* windows = stall_window::Windows();
    CWndBase* slot = windows ? windows->GetWnd(window.value) : nullptr;
    // The window's user value is taken as the bag slot of the item to use.
    if (slot) SendUseItem(*CurrentStageProc, int(slot->appdata), 0);
    return {};
}

void StageWindowUi::UpdateStallSetupWnd() { stall_window::UpdateStallSetupWnd(); }
void StageWindowUi::UpdateStallSaleRows(int listId, uint64_t id, uint32_t count) {
    stall_window::LowerStallRows(listId, id, count);
}
// A refresh is the same full rebuild as UpdateStallSetupWnd, with the first row of each list
// selected again.
void StageWindowUi::RefreshSaleWnd() { stall_window::UpdateStallSetupWnd(); }
bool StageWindowUi::RefreshSaleLicence() { return stall_window::RefreshLicenceLine(); }
