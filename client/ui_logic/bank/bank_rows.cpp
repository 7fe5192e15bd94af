// The bank window and its rows.
#include "client/ui_logic/bank/bank_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/clock.h"

extern "C" {
#include <lua.h>
}

namespace bank {
namespace {

// Serves in two roles: the container number that keys a bank slot's live count token, and the slot
// kind GetSlotKindByCtrlId gives for a bank control, which DropBankItem switches on. Changing it
// for one role changes the other.
constexpr int kBankContainer = 2;
constexpr uint32_t kMoneyCap = 2000000000u;
// The bank window: its 25 slots, the money, the button beside them, the page buttons and icons.
constexpr int kBankFirstControl = 2101, kBankSlots = 25, kBankMoneyControl = 2261, kBankPageZeroExtra = 2263;
constexpr int kPageButtonFirst = 2264, kPageButtons = 6;
constexpr int kOwnPageIcon = 2276, kGuildPageIcon = 2278;
constexpr int kLastPage = 24, kFirstSafePage = 7;
// Page keys: pages 1 to 6 at bank index page + 115, pages 7 to 24 at page + 389.
constexpr int kKeyOffsetLow = 115, kKeyOffsetHigh = 389;
// The guild bank's pages 0 to 6 open from these guild bank values.
constexpr std::array<int32_t, 7> kGuildPageThresholds = {65536, 3, 4, 6, 8, 10, 9999};
// The first slot controls of safes 7 to 9; from safe 10 on they lie 18 ids apart from 24854.
constexpr std::array<int, 3> kSafeFirstControls = {2216, 2231, 2246};
constexpr int kLaterSafeFirstControl = 24854, kLaterSafeStride = 18;
// Drop filters: item drags (kind 1) of every item.
constexpr int kItemDragKind = 1;
constexpr uint32_t kAnyItem = 0x80000000u;
// Drags.
constexpr uint32_t kItemDrag = 1;
constexpr int kSplitModifierSlot = 5;
constexpr int kSplitFirst = 1, kSplitLast = 25;
// The cursor modes of a tool waiting for its target, in which nothing is dragged.
constexpr std::array<int, 14> kTargetingModes = {10, 11, 12, 13, 14, 21, 26, 27, 28, 30, 31, 33, 35, 36};
// Net commands of the bank.
constexpr int kBankMoveCommand = 14, kBankSplitCommand = 15, kBankTakeCommand = 16, kCloseBankCommand = 18,
              kRentBankCommand = 23, kRentBagCommand = 79;
// The money fields of the split-money window.
constexpr int kBankMoneyField = 2262, kBagMoneyField = 3036;
// Bag slots searched for keys.
constexpr int kKeySearchFirst = 20, kKeySearchLast = 169;
// Texts.
constexpr int kSplitToBankText = 549, kNoKeyText = 866, kKeyTimeText = 867, kPermanentKeyText = 919, kBoundText = 4281,
              kLockedText = 4310;
constexpr int32_t kNoExpiryLeft = 999999999;

CStageProc* Proc() { return CurrentStageProc; }
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The type test comes first, so a global that is unset or holds something other than a number
// counts as no window and is never looked up as a handle.
bool GlobalWindowOpen(const char* global) {
    CWndManagerEx* windows = Windows();
    return windows && GetLua().IsGlobalOfType(global, LUA_TNUMBER) && maps::WindowOfGlobal(windows, global);
}

void Line(int textId) {
    const char* text = GetMsgString(textId);
    CStageProc::AddSystemMessage(text ? text : "", kSystemLineKind);
}

void SetDropFilter(CWndBase* control) {
    if (!control) return;
    control->dropType = kItemDragKind;
    control->dropSet = kAnyItem;
}

// PageFirstControl returns -1 outside pages 1 to 24, and the first > 0 test in the loop keeps such
// a page from touching the controls -1, 0, 1 and so on.
void FilterPage(CWndBase* window, int page) {
    const int first = PageFirstControl(page);
    for (int k = 0; k < kPageSlots && first > 0; ++k) SetDropFilter(maps::ChildOf(Windows(), window, first + k));
}

// The window of a bank page that Lua GetBankBagWnd returns (0 or a dead handle: none).
CWndBase* PageWindow(int page) {
    CWndManagerEx* windows = Windows();
    if (!windows) return nullptr;
    const uint32_t handle = GetLua().CallGlobal<uint32_t>("GetBankBagWnd", int32_t(page));
    return handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

// Control k and bank index k advance together: page 2 fills controls 2141 to 2155 from indexes 41
// to 55. There is no guard for the -1 of a page outside 1 to 24, so the caller must pass a valid
// page.
void FillPage(CWndBase* window, int page) {
    const int firstControl = PageFirstControl(page), firstIndex = PageFirstIndex(page);
    for (int k = 0; k < kPageSlots; ++k)
        if (CWndBase* control = maps::ChildOf(Windows(), window, firstControl + k)) SetBankSlot(control, firstIndex + k);
}

const CItem* BagKey(int itemId) {
    CStageProc* proc = Proc();
    return proc ? proc->ownItems.FindById(kKeySearchFirst, kKeySearchLast, itemId) : nullptr;
}

// The bank index of a page's key (pages 1 to 24; -1 outside).
int KeyIndex(int page) {
    if (page >= 1 && page < kFirstSafePage) return page + kKeyOffsetLow;
    if (page >= kFirstSafePage && page <= kLastPage) return page + kKeyOffsetHigh;
    return -1;
}

bool BankHolds(int index) {
    CStageProc* proc = Proc();
    return proc && index >= 0 && proc->bankItems.GetAt(index) != nullptr;
}

}  // namespace

// The control ids follow three schemes, and the branches must stay in step with them. Page 6
// starts at 2111 + 90 = 2201 and ends at 2215, directly before safe 7 at 2216. Page 24 starts at
// 24854 + 18 * 14 = 25106; its stride of 18 leaves three ids between one page's 15 slots and the
// next.
int PageFirstControl(int page) {
    if (page >= 1 && page < kFirstSafePage) return 2111 + kPageSlots * page;
    if (page >= kFirstSafePage && page < 10) return kSafeFirstControls[size_t(page - kFirstSafePage)];
    if (page >= 10 && page <= kLastPage) return kLaterSafeFirstControl + kLaterSafeStride * (page - 10);
    return -1;
}

int PageFirstIndex(int page) {
    if (page >= 1 && page < kFirstSafePage) return 26 + kPageSlots * (page - 1);
    if (page >= kFirstSafePage && page <= kLastPage) return ItemSlot::kSafeFirst + kPageSlots * (page - kFirstSafePage);
    return -1;
}

int32_t GuildPageThreshold(int page) {
    return page >= 0 && page < int(kGuildPageThresholds.size()) ? kGuildPageThresholds[size_t(page)] : -1;
}

// The own bank asks for a key item, the guild bank compares a number. With a guild bank value of
// 5, pages 1 (needs 3) and 2 (needs 4) are open and page 3 (needs 6) is closed. An unknown page
// yields -1 in both lookups and is rejected before the bank or the guild value is consulted.
bool IsBankPageOpen(int kind, int page) {
    CStageProc* proc = Proc();
    if (!proc) return false;
    if (kind == kOwnBank) return KeyIndex(page) >= 0 && BankHolds(KeyIndex(page));
    if (kind == kGuildBank) {
        const int32_t threshold = GuildPageThreshold(page);
        return threshold >= 0 && int64_t(proc->Guild().Guild().block.bank) >= threshold;
    }
    return false;
}

// The cast precedes the cap, so a negative count is not shown as negative: -1 becomes 4294967295
// and comes out as 2000000000.
uint32_t CappedMoney(int32_t money) { return std::min(uint32_t(money), kMoneyCap); }

// ---- live numbers ----

uint32_t BankNumbers::BankMoneyToken() {
    // The token is issued for the address of bankMoney_, and RevokeAll revokes by that same
    // address. The object must therefore stay where it is while a token is out, which the single
    // static instance in Numbers() ensures.
    return GetScriptRefs().Issue(&bankMoney_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

void BankNumbers::RevokeAll() { GetScriptRefs().RevokeObject(&bankMoney_); }

bool BankNumbers::ReadBankMoney(const void*, uint32_t* out) {
    // A read can arrive while no stage exists; returning false then leaves *out unwritten.
    if (!CurrentStageProc) return false;
    *out = uint32_t(CurrentStageProc->bankMoneyMirror);
    return true;
}

BankNumbers& Numbers() {
    static BankNumbers numbers;
    return numbers;
}

// ---- the window ----

void SetBankSlot(CWndBase* control, int index) {
    CStageProc* proc = Proc();
    if (!control || !proc) return;
    const CItem* item = proc->bankItems.GetAt(index);
    // Controls are reused for whatever item sits at the index, so an empty index has to wipe the
    // text, the icon and the item id, or the previous item would stay on display.
    if (!item) {
        if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetText("");
        control->SetIcon(0, nullptr);
        control->appdata = 0;
        return;
    }
    if (!item->define) return;
    // The count token is made from container, index and item serial, so the number belongs to this
    // one item and a different item at the same index needs a new binding. That is why each refill
    // binds again.
    if (auto* text = dynamic_cast<CWndStatic*>(control))
        text->BindNumber(GetStageWindowUi().itemCounts().CountToken(kBankContainer, index, item->header.serial),
                         kWndTextUnsigned);
    StageWindowUi::SetIconFromItemDef(control, item->define);
    control->appdata = uint32_t(item->header.itemId);
    // The grey mark applies to an icon, so it is decided only after the icon has been set. Both
    // outcomes are written each time because the control may still carry the mark of the item
    // shown before.
    if (!control->mainIcon) return;
    auto* own = dynamic_cast<CCharObject*>(proc->OwnCharacter());
    if (own && !own->CanUseItemMagic(item->header.itemId, own->handle))
        GreySlotIcon(*control, true);
    else
        UngreySlotIcon(*control);
}

void UpdateBankWnd() {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    if (!proc || !windows || !proc->OwnCharacter()) return;
    CWndBase* bankWnd = maps::WindowOfGlobal(windows, "WND_BANK");
    if (!bankWnd) return;
    // CUR_BANK_TYPE is read afresh on every refill, so the scripts must set it before asking for
    // one; any value other than the two bank kinds leaves the window as it was.
    const int type = GetLua().GetGlobalInt("CUR_BANK_TYPE");
    if (type != kOwnBank && type != kGuildBank) return;
    for (int k = 0; k < kBankSlots; ++k)
        if (CWndBase* control = maps::ChildOf(windows, bankWnd, kBankFirstControl + k))
            SetBankSlot(control, ItemSlot::kBankFirst + k);
    if (auto* money = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, bankWnd, kBankMoneyControl)))
        money->BindNumber(Numbers().BankMoneyToken(), kWndTextUnsigned);
    // Button n has id 2263 + n, so page 1 is 2264 and page 6 is 2269. For the own bank the buttons
    // stay enabled even without a key; there the missing key shows only in the page window's icon.
    for (int n = 1; n <= kPageButtons; ++n)
        if (CWndBase* button = maps::ChildOf(windows, bankWnd, kPageButtonFirst + n - 1))
            button->Enable(type == kOwnBank || IsBankPageOpen(type, n));
    const int lastPage = type == kOwnBank ? kLastPage : kPageButtons;
    for (int page = 1; page <= lastPage; ++page) {
        CWndBase* pageWnd = PageWindow(page);
        if (!pageWnd) continue;
        // The usable flag doubles as the icon offset: a closed own page gets 2276 and an open one
        // 2277, a guild page 2278 or 2279. The slots are filled either way, so a closed page still
        // shows what the bank holds.
        const int usable = IsBankPageOpen(type, page) ? 1 : 0;
        pageWnd->SetIcon((type == kOwnBank ? kOwnPageIcon : kGuildPageIcon) + usable, nullptr);
        FillPage(pageWnd, page);
    }
}

void InitBankWnd(LuaNum window, LuaInt bankType, LuaInt page) {
    CWndManagerEx* windows = Windows();
    CWndBase* wnd = windows ? windows->GetWnd(WndHandle(window.value)) : nullptr;
    const int type = bankType.value, p = page.value;
    // Only page 0 of an unknown bank type returns early. A missing window, a closed page or a page
    // number out of range merely skips the drop filters, and the refresh at the end still runs.
    if (p == 0) {
        if (type != kOwnBank && type != kGuildBank) return;
        if (wnd) {
            for (int k = 0; k < kBankSlots; ++k) SetDropFilter(maps::ChildOf(windows, wnd, kBankFirstControl + k));
            SetDropFilter(maps::ChildOf(windows, wnd, kBankPageZeroExtra));
        }
    } else if (p >= 1 && p < kFirstSafePage) {
        if (wnd && IsBankPageOpen(type, p)) FilterPage(wnd, p);
    } else if (p >= kFirstSafePage && p <= kLastPage) {
        if (wnd && type == kOwnBank && IsBankPageOpen(kOwnBank, p)) FilterPage(wnd, p);
    }
    GetStageWindowUi().UpdateBankWnd();
}

bool IsBankWndOpen() { return GlobalWindowOpen("WND_BANK"); }

// ---- drag and drop ----

void DragBankItem(LuaNum source, LuaNum sourceId, LuaNum, BankDragSlot dragSlot) {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    if (!proc || !windows) return;
    // There is one shared record for the whole stage UI, and the drag slot later receives a
    // pointer to it rather than a copy. Starting another drag overwrites what an earlier one
    // pointed to.
    DragRecord& record = GetStageWindowUi().dragRecord;
    record.sourceHandle = source.value;
    record.type = kItemDrag;
    record.sourceDefId = sourceId.value;
    // The source handle, type and control id are already stored at this point, but no drag picture
    // starts and the drag slot stays untouched, so the click remains free for the waiting tool.
    if (std::find(kTargetingModes.begin(), kTargetingModes.end(), proc->cursorMode) != kTargetingModes.end()) return;
    CWndBase* control = windows->GetWnd(WndHandle(source.value));
    if (!control) return;
    const int slot = GetStageWindowUi().GetItemSlot(LuaInt{control->definitionId});
    const CItem* item = slot >= 0 ? proc->bankItems.GetAt(slot) : nullptr;
    if (!item) return;
    const uint32_t flags = item->define ? uint32_t(item->define->flag) : 0;
    record.set = flags;
    // The low 16 bits hold the bank slot and the high 16 bits the split count, which is how
    // DropBankItem reads them. Writing the bare slot therefore means a drag of the whole item,
    // with a split count of 0.
    record.value = uint32_t(slot);
    // Splitting works only from the 25 slots of the main window. With the modifier held, a stack
    // on page 1, which begins at index 26, is dragged whole. Bound and locked stacks end with a
    // message, and no drag starts.
    if (Input().CommandKeyIsDown(kSplitModifierSlot) && (flags & char_item::kStackFlag) && slot >= kSplitFirst &&
        slot <= kSplitLast) {
        if (char_item::BoundOwnerId(*item) != 0) return Line(kBoundText);
        if (char_item::IsLocked(*item)) return Line(kLockedText);
        GetLua().CallGlobal<void>("CreateSplitItemWnd", source.value, item->header.count);
        return;
    }
    if (!dragSlot) return;
    BeginItemDrag(item->define ? int(item->define->icon) : 0);
    dragSlot->data = &record;
}

void DropBankItem(LuaNum, LuaNum targetId, LuaNum, BankDragRecord record) {
    CStageProc* proc = Proc();
    if (!proc || !record) return;
    const int to = GetStageWindowUi().GetItemSlot(LuaInt{int32_t(targetId.value)});
    if (to < 0) return;
    const DragRecord& r = *record.object;
    // Undoes the packing of the record's value: 0x00030007 means slot 7 with a split count of 3.
    const uint32_t from = r.value & 0xFFFF, split = r.value >> 16;
    // The source is classified by the control id kept in the record, not by the slot number, since
    // bag and bank slot numbers overlap. Kind 1 reads the bag; other kinds besides the bank fall
    // through to nothing.
    switch (GetSlotKindByCtrlId(int(r.sourceDefId))) {
        case 1: {
            const CItem* item = proc->ownItems.GetAt(int(from));
            if (!item) return;
            if (split) return Line(kSplitToBankText);
            if (CheckItemMovable(GetLua().GetGlobalInt("CUR_BANK_TYPE"), item)) SendBankTransfer(from, uint32_t(to), 0);
            return;
        }
        // A split packs both slots into the first word to leave the second for the count: 3 pieces
        // from slot 7 to slot 12 go out as 7 << 16 | 12 = 458764 and 3. Both slots must fit in 16
        // bits.
        case kBankContainer:
            if (split)
                SendNetCommand2(kBankSplitCommand, from << 16 | uint32_t(to), split);
            else
                SendNetCommand2(kBankMoveCommand, from, uint32_t(to));
            return;
        default:
            return;
    }
}

void UseBankItem(LuaInt slot) {
    CStageProc* proc = Proc();
    if (!proc || proc->progression().ItemLockBusy() || !IsBankWndOpen()) return;
    SendNetCommand2(kBankTakeCommand, uint32_t(slot.value), 0);
}

// The window test makes a repeated call harmless once the window is gone: neither the command nor
// the flag change happens again.
void CloseBank() {
    CStageProc* proc = Proc();
    if (!proc || !IsBankWndOpen()) return;
    SendNetCommand(kCloseBankCommand, 0);
    proc->Events().bankOpen = false;
}

// ---- money ----

void SetSplitMoneyNum(LuaWhole amountArg) {
    CStageProc* proc = Proc();
    const lua_Number amount = std::floor(amountArg.value);
    // A negative amount would go out as a huge unsigned transfer; nothing below 1 is sent.
    if (!proc || !(amount >= 1)) return;
    const int field = GetLua().GetGlobalInt("RES_SPLIT_MONEY");
    if (field == kBankMoneyField) {
        // The comparison is made in Lua's number type, before the amount is narrowed. Since the
        // money is at most 4294967295, an amount that passes also fits the uint32_t cast.
        if (lua_Number(uint32_t(proc->bankItems.GetMoney())) >= amount) SendCommand57(0, 0, uint32_t(amount));
    } else if (field == kBagMoneyField) {
        if (lua_Number(uint32_t(proc->ownItems.GetMoney())) >= amount) SendBankTransfer(0, 0, uint32_t(amount));
    }
}

uint32_t GetMoneyRow(LuaInt which) {
    CStageProc* proc = Proc();
    if (!proc) return 0;
    if (which.value == kBankMoneyField) return CappedMoney(proc->bankItems.GetMoney());
    if (which.value == kBagMoneyField) return CappedMoney(proc->ownItems.GetMoney());
    return 0;
}

// ---- keys and rented pages ----

bool FindUsableBankKey(int itemId, int kind) {
    CStageProc* proc = Proc();
    if (!proc) return false;
    int first = itemId, second = 79742;
    if (kind == 1) first = 1999, second = 79744;
    if (kind == 30) first = 2001, second = 79743;
    const CItem* key = BagKey(first);
    if (!key) key = BagKey(second);
    return key && proc->CheckBagSlotUsable(int(key->header.slot));
}

bool HasBankKeyRow(LuaInt kind) {
    switch (kind.value) {
        case 0:
            return FindUsableBankKey(0, 1);
        case 1:
            return BagKey(4838) || BagKey(2000);
        case 2:
            return FindUsableBankKey(0, 30);
        case 3: {
            // Rent indexes 6 to 23 each have their own key item: index 6 asks for 35771 and index
            // 23 for 35788. Any other index asks for 2734.
            const int index = GetLua().GetGlobalInt("RENT_BANK_INDEX");
            return FindUsableBankKey(index >= 6 && index <= 23 ? index + 35765 : 2734, 0);
        }
        default:
            return false;
    }
}

void SendRentBank(LuaNum index, LuaNum term) {
    if (index.value <= 23 && term.value <= 3) SendNetCommand2(kRentBankCommand, index.value, term.value);
}

void SendRentBag() { SendNetCommand(kRentBagCommand, 0); }

bool IsBagRentRow() { return Proc() && Proc()->IsBagRented(); }

int32_t GetBagRentTimeLeft() {
    CStageProc* proc = Proc();
    const CItem* rented = proc ? proc->ownItems.GetAt(bag_rules::kRentedBagSlot) : nullptr;
    if (!rented) return 0;
    // Reading the limit as unsigned and widening it lets the subtraction go below zero: an expiry
    // of 1000 at time 1600 gives -600, which the clamp turns into 0. An expiry of 0 must be
    // handled first, or an unlimited bag would read as run out.
    const int64_t expiry = uint32_t(rented->header.timeLimit);
    if (expiry == 0) return kNoExpiryLeft;
    return int32_t(std::clamp<int64_t>(expiry - ClockWallSeconds(), 0, INT32_MAX));
}

std::string GetBankBagMsg(LuaInt pageArg) {
    const int page = pageArg.value;
    auto text = [](int id) {
        const char* t = GetMsgString(id);
        return std::string(t ? t : "");
    };
    CStageProc* proc = Proc();
    // Pages past 23 have no key slot: they read as a page without a key.
    if (!proc || page < 0 || page > 23) return text(kNoKeyText);
    // Pages count from 0 here but from 1 in KeyIndex, hence offsets one higher: page 0 reads index
    // 116, the key of page 1 there, and page 6 reads 396, the key of page 7.
    const CItem* key = proc->bankItems.GetAt(page <= 5 ? page + 116 : page + 390);
    if (!key) return text(kNoKeyText);
    const int id = key->header.itemId;
    // Ids 35771 to 35788 are permanent only on pages 6 and up; 2734 and 79742 are permanent on
    // every page.
    const bool permanent = id == 2734 || id == 79742 || (page >= 6 && id >= 35771 && id <= 35788);
    if (permanent) return text(kPermanentKeyText);
    const int64_t left = std::max<int64_t>(int64_t(uint32_t(key->header.timeLimit)) - ClockWallSeconds(), 0);
    return MsgStringF(kKeyTimeText, FormatDuration(left));
}

bool IsBankRent(LuaInt page) { return KeyIndex(page.value) >= 0 && BankHolds(KeyIndex(page.value)); }

bool CanUseBankBag(LuaInt kind, LuaInt page) { return IsBankPageOpen(kind.value, page.value); }

}  // namespace bank

void StageWindowUi::UpdateBankWnd() { bank::UpdateBankWnd(); }
