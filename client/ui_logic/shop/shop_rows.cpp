// The NPC shop's window and its buying rows.
#include "client/ui_logic/shop/shop_rows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/shop/shop_rules.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/stage/net/request_index.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui_logic/items/item_window_rules.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/items.h"
#include "client/world/script/autoplay_natives.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

// Opens the window in which the own character buys from and sells to an NPC, keeps its lists and
// amounts up to date, and fills the repair window's list. Opening stores the window handle in the
// Lua global WND_NPCSALE and the shop id in the stage window UI; the goods refill finds its window
// and its shop through these two. Each list row owns a SaleRow whose quantity is the chosen
// amount, which row clicks and the scroll bar change before the totals are worked out again.
// Buying, selling and repairing itself is passed on to the stage proc or its shop area.
constexpr int kNpcShopWnd = 13401;
constexpr int kNpcShopDefaultX = 120, kNpcShopDefaultY = 100;
// The voice the NPC last talked to says as his shop opens.
constexpr int kNpcShopVoice = 2;
// Goods whose definition carries this flag keep their price in every shop.
constexpr uint32_t kNoDiscountFlag = 1u << 14;

// The goods list's and the own items' pictures, and the learn-scroll filter's check box.
constexpr int kNpcShopBuyIcon = 13402, kNpcShopSellIcon = 13403, kNpcShopScrollsOnlyBox = 13426;
constexpr uint32_t kLearnScrollType = 18;

// A manager that is not null also proves that CurrentStageProc is set, which is why the functions
// below use CurrentStageProc without a test of its own once they have found a window through this
// one.
CWndManagerEx* ShopWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The type is tested before the value is read, so a global that is unset or no number yields the
// caller's absent value: -1 for a window coordinate, 0 for the scroll filter.
int NpcShopGlobal(const char* name, int absent) {
    CLua& lua = GetLua();
    return lua.IsGlobalOfType(name, LUA_TNUMBER) ? int(lua.GetGlobalNumber(name)) : absent;
}

// The money (13421 over the goods, 13441 over the own items) and the load bars (13422, 13442)
// follow the own bag's money and the carried weight against the weight limit while the shop is
// open; the records are the window side's, revoked with the proc.
void BindNpcShopLiveValues(CWndManagerEx& windows, CWndBase& shop) {
    ItemCountBindings& live = GetStageWindowUi().itemCounts();
    // A control that is missing or has another type comes out of the cast as null and is passed
    // over, so the remaining ones are still bound.
    for (int id : {13421, 13441})
        if (auto* money = dynamic_cast<CWndStatic*>(maps::ChildOf(&windows, &shop, id)))
            money->BindNumber(live.MoneyToken(), kWndTextUnsigned);
    for (int id : {13422, 13442})
        if (auto* bar = dynamic_cast<CWndProgress*>(maps::ChildOf(&windows, &shop, id))) {
            const ItemCountBindings::WeightTokens tokens = live.WeightTokensOf();
            bar->BindRange(tokens.zero, tokens.maximum);
            bar->BindPos(tokens.weight);
        }
}

}  // namespace

void OpenNpcShopWindow(int shopId) {
    CWndManagerEx* windows = ShopWindows();
    if (!windows) return;
    CLua& lua = GetLua();
    // The number in the global is not enough to refuse: it must also lead to a window, so a handle
    // left behind by a closed shop does not stop the next one from opening.
    if (lua.IsGlobalOfType("WND_NPCSALE", LUA_TNUMBER) && maps::WindowOfGlobal(windows, "WND_NPCSALE")) return;
    PlayNpcVoice(kNpcShopVoice);
    CWndBase* shop = windows->CreateWnd(kNpcShopWnd, 0, 0, GetStageUi().StageWndNotify());
    if (!shop) return;
    const WndHandle handle = shop->handle;
    // This has to be set before the lists are filled, because UpdateNpcShopBuyList is given no
    // handle and looks the shop up by this global.
    lua.SetGlobalInt("WND_NPCSALE", int(handle));
    RegisterLayoutWindow(handle, "WND_NPCSALE");
    RegisterLayoutCustom(handle, "NPCSALE_LEARN_SCROLL_ONLY");
    // Both coordinates must be present and not negative. With WND_NPCSALE_X at 300 and no
    // WND_NPCSALE_Y, y is -1, placed is false and the window goes to (120, 100), not to (300,
    // 100).
    const int x = NpcShopGlobal("WND_NPCSALE_X", -1), y = NpcShopGlobal("WND_NPCSALE_Y", -1);
    const bool placed = x >= 0 && y >= 0;
    shop->MoveTo(placed ? x : kNpcShopDefaultX, placed ? y : kNpcShopDefaultY);
    // Without an own character the window stays open but bare: no pictures, no bindings and no
    // rows, and npcShopId keeps its earlier value.
    if (!CurrentStageProc->OwnCharacter()) return;
    if (CWndBase* icon = maps::ChildOf(windows, shop, kNpcShopBuyIcon)) icon->SetIcon(3085, nullptr);
    if (CWndBase* icon = maps::ChildOf(windows, shop, kNpcShopSellIcon)) icon->SetIcon(3084, nullptr);
    // The learn-scroll filter is offered only by a shop that sells learn scrolls.
    if (CWndBase* scrollsOnly = maps::ChildOf(windows, shop, kNpcShopScrollsOnlyBox)) {
        // A hidden box does not reset the global, and the goods refill still reads it. That
        // changes nothing in a shop without learn scrolls, since the filter leaves out items of
        // that type only.
        const bool sellsScrolls = ShopHasItemType(datas::GetShopData(shopId), kLearnScrollType);
        scrollsOnly->Show(sellsScrolls);
        if (sellsScrolls) scrollsOnly->SetCheckFlag(NpcShopGlobal("NPCSALE_LEARN_SCROLL_ONLY", 0) == 1);
    }
    BindNpcShopLiveValues(*windows, *shop);
    // The goods refill on the next line takes its shop from here, so the id must be stored first;
    // otherwise the goods of the shop opened before would be listed.
    GetStageWindowUi().npcShopId = shopId;
    UpdateNpcShopBuyList();
    // Passing true makes this count as a row click: it gives the count scroll bar its range, and a
    // selected good whose count is still 0 goes to 1.
    UpdateNpcShopTotals(handle, true);
    UpdateNpcShopSellList(handle);
}

namespace {

// The rank that lowers the NPC shop's prices: the own character's rank value.
int NpcShopRank() {
    CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
    auto* character = dynamic_cast<CCharObject*>(own);
    const CPlayerData* data = character ? character->PlayerData() : nullptr;
    return data ? data->attrCode51 : 0;
}

// A learn scroll the own character cannot use now: its magic is learned already, or a skill it
// names is not.
bool NpcShopScrollUseless(const ItemDefine& item) {
    if (item.type != kLearnScrollType) return false;
    auto* character = dynamic_cast<CCharObject*>(CurrentStageProc->OwnCharacter());
    const CPlayerData* data = character ? character->PlayerData() : nullptr;
    if (!data) return false;
    if (data->IsMagicLearned(int(item.param1))) return true;
    // A 0 is an unused place in the item's skill list and asks for nothing. The others are looked
    // up with the same IsMagicLearned test as the taught magic, and one that is not learned is
    // enough to drop the scroll.
    for (int32_t skill : item.skill)
        if (skill != 0 && !data->IsMagicLearned(int(skill))) return true;
    return false;
}

}  // namespace

void UpdateNpcShopBuyList() {
    CWndManagerEx* windows = ShopWindows();
    CWndBase* shop = windows ? maps::WindowOfGlobal(windows, "WND_NPCSALE") : nullptr;
    const ShopDefine* record = datas::GetShopData(GetStageWindowUi().npcShopId);
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, shop_ui::kShopBuyList));
    if (!list || !record || !CurrentStageProc->OwnCharacter()) return;
    const bool scrollsOnly = NpcShopGlobal("NPCSALE_LEARN_SCROLL_ONLY", 0) == 1;
    const int rank = NpcShopRank();
    // Rows are built anew with quantity 0, so any counts chosen before are lost. The sell list
    // differs here: it carries its amounts over a refill.
    list->Clear();
    list->SetMustOneCheck(true);
    for (int32_t itemId : record->items) {
        const ItemDefine* item = datas::GetItemData(itemId);
        if (!item || item->price < 1 || (scrollsOnly && NpcShopScrollUseless(*item))) continue;
        // The flag word is tested as unsigned for bit 14; with it set the record's price is taken
        // as it stands, whatever the rank.
        const int32_t price =
            (uint32_t(item->flag) & kNoDiscountFlag) ? item->price : ApplyPriceDiscount(item->price, rank);
        // This becomes the row's count: the type's stack limit for a stackable good, 1 for
        // anything else. The serial is not given, as goods on offer are no items of the bag.
        const int32_t limit = IsStackableType26Or27(item) ? GetItemTypeStackLimit(int(item->type)) : 1;
        auto data = std::make_unique<SaleRow>(SaleRow{itemId, 0, limit, price});
        if (!list->AppendItem(kListItemText, "", int(item->icon))) return;
        // The list takes over the SaleRow only when SetItemData succeeds, and only then may the
        // unique_ptr let go. If it fails, the pointer frees the data and the row stays without
        // any.
        if (list->SetItemData(list->GetItemCount() - 1, data.get())) data.release();
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void GameUpdateNpcSaleItemWnd() { UpdateNpcShopBuyList(); }

namespace {

// An own bag item that is locked (it may be neither sold nor kept in a sale confirmation).
bool NpcShopItemLocked(const CItem& item) { return (item.header.flags & ItemHeader::kFlagUserLocked) != 0; }

// The open sale confirmations under the shop window that hold an item now locked are closed.
void CloseStaleSaleConfirmations(CWndManagerEx& windows, CWndBase& shop, CItems& bag) {
    // Handles are gathered first and destroyed after the loop, so shop.children is not being
    // walked while its windows go away.
    std::vector<WndHandle> stale;
    for (WndHandle child : shop.children) {
        CWndBase* confirm = windows.GetWnd(child);
        if (!confirm || confirm->definitionId != shop_ui::kSellConfirmWnd) continue;
        auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(&windows, confirm, shop_ui::kSellConfirmList));
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            const SaleRow* row = list->RowAt(i);
            // The search covers the same slots the sell list is filled from. A serial no longer
            // found there gives null and does not close the confirmation; only an item that is
            // present and locked does.
            const CItem* item = row ? bag.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, row->serial) : nullptr;
            if (item && NpcShopItemLocked(*item)) {
                stale.push_back(child);
                break;
            }
        }
    }
    for (WndHandle handle : stale) windows.DestroyWnd(handle);
}

}  // namespace

void UpdateNpcShopSellList(uint32_t shopWindow) {
    CWndManagerEx* windows = ShopWindows();
    CWndBase* shop = windows ? windows->GetWnd(shopWindow) : nullptr;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, shop_ui::kShopSellList));
    if (!list || !CurrentStageProc->OwnCharacter()) return;
    // What the player chose stays with the item it was chosen for.
    std::map<uint64_t, int32_t> chosen;
    // Amounts are remembered by serial and not by row number, because rows move up when an item
    // above them is sold or locked. This must be read before Clear drops the rows.
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (const SaleRow* row = list->RowAt(i)) chosen[row->serial] = row->quantity;
    const int scroll = list->GetScrollPos(), selected = list->GetSelIndex();
    const SaleRow* selectedRow = selected >= 0 ? list->RowAt(selected) : nullptr;
    // The serial is copied out here because selectedRow points into data that Clear gives up. 0
    // means that nothing was selected, and the loop below does not match it.
    const uint64_t selectedSerial = selectedRow ? selectedRow->serial : 0;
    list->Clear();
    list->SetMustOneCheck(true);
    CItems& bag = CurrentStageProc->ownItems;
    CloseStaleSaleConfirmations(*windows, *shop, bag);
    int selectAt = -1;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
        const CItem* item = bag.GetAt(slot);
        const ItemDefine* record = item ? item->define : nullptr;
        if (!record || NpcShopItemLocked(*item) || record->recycle < 1) continue;
        const int32_t price = IsStackableType26Or27(record)
                                  ? StackUnitPrice(item->header.count, GetItemTypeStackLimit(int(record->type)), record->recycle)
                                  : record->recycle;
        const auto kept = chosen.find(item->header.serial);
        // An item with a durability counts its points, not pieces: it is sold as one.
        const int32_t pieces = record->dur > 0 ? 1 : item->header.count;
        // An item that was listed before gets its old amount back, a new one starts at 0. The
        // serial is stored too, since the next refill and the search of the confirmations rely on
        // it.
        auto data = std::make_unique<SaleRow>(SaleRow{item->header.itemId, kept == chosen.end() ? 0 : kept->second,
                                                      pieces, price, item->header.serial});
        // A failed append ends the filling, but the rows made so far still get their selection and
        // totals. If only the data cannot be attached, the loop goes on, and readers must expect a
        // row without data.
        if (!list->AppendItem(kListItemText, "", int(record->icon))) break;
        if (!list->SetItemData(list->GetItemCount() - 1, data.get())) continue;
        data.release();
        if (item->header.serial == selectedSerial && selectedSerial != 0) selectAt = list->GetItemCount() - 1;
    }
    const int rows = list->GetItemCount();
    if (rows > 0) {
        list->SetScrollPos(std::min(scroll, rows - 1));
        // Used when the selected item has left the list. If row 5 was selected and five rows
        // remain, min(5, 4) selects row 4, the new last one; if nothing was selected, the row at
        // the old scroll position is taken.
        if (selectAt < 0) selectAt = selected >= 0 ? std::min(selected, rows - 1) : std::min(std::max(scroll, 0), rows - 1);
        list->SetSel(selectAt, true, true);
    }
    // A refill shows the amounts as they are: the next row click does not change one.
    GetStageWindowUi().npcSaleAmountMarker = -1;
    // This call takes the row-click branch itself: it finds the marker at -1, leaves the amount
    // alone, sets the scroll range and puts the marker to 0. A later click therefore changes the
    // amount again.
    UpdateNpcShopSellAmount(shopWindow, true);
}

void UpdateNpcShopSellAmount(uint32_t shopWindow, bool rowClicked) {
    CWndManagerEx* windows = ShopWindows();
    CWndBase* shop = windows ? windows->GetWnd(shopWindow) : nullptr;
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, shop, shop_ui::kShopSellList));
    if (!list) return;
    auto* edit = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, shop, shop_ui::kShopSellAmountField));
    auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, shop, shop_ui::kShopSellAmountScroll));
    const int selected = list->GetSelIndex();
    auto* row = selected >= 0 ? static_cast<SaleRow*>(list->GetItemData(selected)) : nullptr;
    if (!row) {
        // With no row the field and the scroll bar show 0 and are switched off, and the totals are
        // still worked out, so an emptied list does not keep the old sums.
        if (edit) edit->SetText("0"), edit->Enable(false);
        if (scroll) scroll->SetPos(0, true), scroll->Enable(false);
        list->UpdateTotals();
        return;
    }
    const ItemDefine* record = datas::GetItemData(row->itemId);
    // A stackable good is sold as its whole stack: one or none.
    const int32_t limit = IsStackableType26Or27(record) ? 1 : std::max(row->count, 0);
    int& marker = GetStageWindowUi().npcSaleAmountMarker;
    if (rowClicked) {
        if (auto* number = dynamic_cast<CWndEdit*>(edit)) number->maxNumber = limit;
        // The range comes before SetPos further down, so the position is set against this row's
        // limit and not against that of the row selected before.
        if (scroll) scroll->SetRange(0, limit);
        row->quantity = std::clamp(row->quantity, 0, limit);
        // With a limit of 5, a click turns 0 into 5 and 5 into 0, while 2 stays 2. When the marker
        // is not 0 the click only resets it and the amount stays.
        if (marker != 0)
            marker = 0;
        else if (row->quantity == 0)
            row->quantity = limit;
        else if (row->quantity == limit)
            row->quantity = 0;
        if (scroll) scroll->SetPos(row->quantity, true);
    } else if (scroll) {
        // Here the scroll bar is the source and the row follows. Without a scroll bar the row
        // keeps its amount and is only shown again.
        row->quantity = std::clamp(scroll->GetPos(), 0, limit);
    }
    if (edit) edit->SetText(std::to_string(row->quantity).c_str()), edit->Enable(true);
    if (scroll) scroll->Enable(true);
    list->UpdateTotals();
}

void GameSetSellValue(LuaNum shopWindow, bool rowClicked) { UpdateNpcShopSellAmount(shopWindow.value, rowClicked); }

void GameNpcSaleSell(LuaNum shopWindow) {
    if (CurrentStageProc) CurrentStageProc->NpcSaleSell(shopWindow.value);
}

void GameNpcSaleSellConfirm(LuaNum confirmWindow) {
    if (CurrentStageProc) CurrentStageProc->ShopMake().NpcSaleSellConfirm(confirmWindow.value);
}

namespace {

void SelectNpcShopRow(uint32_t window, int listId, int row) {
    CWndManagerEx* windows = ShopWindows();
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter() || !windows) return;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, windows->GetWnd(window), listId));
    // The row number comes from a script, so it is checked against the list before the item is
    // read.
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    const ListItem* item = list->GetItem(row);
    if (item && item->state == kWndStateDisable) return;
    list->SetSel(row, true, true);
}

}  // namespace

void GameNpcSaleBuyEx(LuaNum window, LuaInt row) { SelectNpcShopRow(window.value, shop_ui::kShopBuyList, row); }
void GameNpcSaleSellEx(LuaNum window, LuaInt row) { SelectNpcShopRow(window.value, shop_ui::kShopSellList, row); }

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
        // A click turns 0 into 1 and 1 into 0, while a count of 4 set with the scroll bar survives
        // the click.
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

void GameRepairClose() {
    constexpr int kRepairCloseCommand = 34;
    // Only the command is sent, and only while the window is open; nothing here closes the window.
    if (ShopWindows() && maps::WindowOfGlobal(ShopWindows(), "WND_REPAIR")) SendNetCommand(kRepairCloseCommand, 0);
}

void UpdateRepairWindowList() {
    CWndManagerEx* windows = ShopWindows();
    CWndBase* repair = windows ? maps::WindowOfGlobal(windows, "WND_REPAIR") : nullptr;
    if (!repair || !CurrentStageProc->OwnCharacter()) return;
    const bool free = repair->appdata != 0;
    constexpr int kRepairOneButton = 2905, kRepairAllButton = 2906, kRepairTotal = 2904;
    CWndBase* one = maps::ChildOf(windows, repair, kRepairOneButton);
    CWndBase* all = maps::ChildOf(windows, repair, kRepairAllButton);
    // Both buttons start disabled and are enabled only at the end, so an early return, for a
    // missing list or a failed append, leaves them off.
    if (one) one->Enable(false);
    if (all) all->Enable(false);
    auto* list = dynamic_cast<CWndRepairList*>(maps::ChildOf(windows, repair, shop_ui::kRepairList));
    if (!list) return;
    list->Clear();
    CItems& own = CurrentStageProc->ownItems;
    // The sum is 64 bits wide because many 32-bit costs added together could exceed the range of
    // one.
    int64_t total = 0;
    // The carried items, the bag, then the equipment.
    const std::pair<int, int> ranges[] = {{ItemSlot::kCarryFirst, ItemSlot::kCarryLast},
                                          {ItemSlot::kBagFirst, ItemSlot::kBagLast},
                                          {ItemSlot::kEquipFirst, ItemSlot::kEquipLast}};
    for (const auto& [first, last] : ranges) {
        for (int slot = first; slot <= last; ++slot) {
            const CItem* item = own.GetAt(slot);
            const ItemDefine* record = item ? item->define : nullptr;
            // Items with a durability (the record's dur): the current one is the header's kind-43
            // base, the maximum the one the item tooltip shows (the record's dur and the item's
            // kind-43 total).
            if (!record || record->dur <= 0) continue;
            const int32_t current = item->header.kind43Base;
            const int32_t maximum = record->dur + item->kind43Total;
            // Only damaged items are listed. With dur 100 and a kind-43 total of 20 the maximum is
            // 120: an item at 120 is skipped, one at 90 gets a row.
            if (current >= maximum) continue;
            int32_t cost = free ? 0 : RepairCost(current, maximum, record->price);
            // A damaged item in the carried slots costs at least 1 even if the formula gives 0;
            // bag and equipment have no such minimum. A free repair stays at 0 everywhere.
            if (!free && first == ItemSlot::kCarryFirst) cost = std::max(cost, 1);
            total += cost;
            const uint64_t serial = item->header.serial;
            // The 64-bit serial is stored as its low and then its high half. Serial
            // 0x0000000500000007 becomes 7 and 5, and whoever reads the row must join them in that
            // order.
            auto data = std::make_unique<RepairRow>(RepairRow{int32_t(uint32_t(serial)), int32_t(uint32_t(serial >> 32)), cost});
            const char* name = GetItemDisplayName(item);
            if (!list->AppendItem(kListItemText, name ? name : "", int(record->icon))) return;
            if (list->SetItemData(list->GetItemCount() - 1, data.get())) data.release();
        }
    }
    if (list->GetItemCount() > 0) {
        list->SetSel(0, true, true);
        if (one) one->Enable(true);
        if (all) all->Enable(true);
    }
    if (auto* sum = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, repair, kRepairTotal)))
        sum->SetText(std::to_string(total).c_str());
}

void StageWindowUi::UpdateNPCSaleSellWnd() {
    if (CWndBase* shop = maps::WindowOfGlobal(ShopWindows(), "WND_NPCSALE")) UpdateNpcShopSellList(shop->handle);
}

void StageWindowUi::UpdateRepairList() { UpdateRepairWindowList(); }

// The handle passed in is ignored: the list is refilled in whatever window WND_REPAIR names.
void StageWindowUi::RefreshRepairWnd(WndHandle) { UpdateRepairWindowList(); }
