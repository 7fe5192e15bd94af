// The item-lock mode: entering and leaving, marking items, the one request with every marked
// item, its answer and time-out, the event filter of the item windows and the button marks.
#include "client/progression/item_lock/item_lock_mode.h"

#include <algorithm>
#include <array>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/progression/trade/trade_slots.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite.h"
#include "engine/core/clock.h"

namespace {

// Two flags drive the item lock: active_ while the player marks items, and pending_ while one
// request waits for the server. The first Toggle starts marking and the second sends the
// selection; the answer, the time-out, a confirmed exit or the end of the item window then leads
// through Leave, which drops the marks. Marks are keyed by item serial, so an item that moves
// keeps its mark, and RefreshSelection brings its slot up to date before a request is built.
// FilterEvent turns clicks in the item windows into marks and swallows other actions there, while
// GetButtonState reads the same selection to tell a slot button what to show.
constexpr int kTextBusy = 4303, kTextCannotEnter = 4304, kTextWaiting = 4305, kTextConfirmExit = 4306;
constexpr int kTextFailed = 4307, kTextTimedOut = 4308, kTextChanged = 4309, kTextNotLockable = 4311;
constexpr int kTextTooSoon = 2369;
constexpr int kFinishLineKind = 7;
constexpr uint8_t kOwnContainer = 1;
constexpr int kLockRequestOutId = 370;
// An entry is 13 bytes: serial 8, slot 2, container 1, current state 1, wanted state 1. Entries
// start at byte 8, after the request number at 2 and the count at 6, so three items make 8 + 39 =
// 47 bytes.
constexpr size_t kEntryBytes = 13, kEntriesAt = 8;

// Events of the toolkit the filter looks at.
constexpr int kEvCommand = 1, kEvDrag = 6, kEvDrop = 7, kEvDropX = 8, kEvCommandEx = 9, kEvClose = 15;

// The four item windows the mode works in, by their Lua globals.
constexpr std::array<const char*, 4> kItemWindows = {"WND_ITEM", "WND_PACKAGE", "WND_EQUIP", "WND_DOLLCARD_BAG"};
// Windows during which the mode may not start.
constexpr std::array<const char*, 8> kBlockingWindows = {"WND_TRADE",  "WND_SALE", "WND_EXCHANGE",
                                                         "WND_EXCHECK", "WND_FUSE", "WND_FUSE_CONFIRM",
                                                         "WND_FUSE_PET_PREVIEW", "WND_FUSE_PET_PREVIEW_RES"};
constexpr int kMessageWndDefinition = 244;
constexpr int kAttachedWndSlot = 1;

// Item types that take a lock, and the two items of type 55 that do.
constexpr std::array<int, 26> kLockableTypes = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 23, 24, 25, 46, 47, 58, 63, 75, 76, 77};
constexpr int kLockableType81 = 81, kType55 = 55;
constexpr std::array<int, 2> kLockableType55Items = {8144, 9223};
// Slots of the own items that take a lock.
struct SlotSpan {
    int first, last;
};
// Both ends of a span belong to it: slot 169 takes a lock, slots 170 to 241 do not. The spans
// serve both the slot test and the search by serial, so a marked item that moves outside them is
// no longer found and loses its mark.
constexpr std::array<SlotSpan, 6> kLockableSlots = {{{1, 12}, {20, 169}, {242, 450}, {452, 551}, {633, 633}, {683, 741}}};

// Controls of the item windows that are no item slots.
constexpr int kSortButtonA = 3039, kSortButtonB = 3040, kLockNeighbour = 24410;
// The pet-equipment slots.
constexpr int kPetEquipFirst = 16110, kPetEquipLast = 16118, kPetEquipParent = 16102;

// Slot controls of other windows that show the lock picture of the own item they hold, each only
// under its parent control; they are never selectable or dimmed.
struct OtherSlotControls {
    int first, last, parent;
};
constexpr std::array<OtherSlotControls, 3> kOtherOwnSlotControls = {{
    {kPetEquipFirst, kPetEquipLast, kPetEquipParent},  // pet equipment
    {18001, 18040, 17150},                             // equipment pets
    {27210, 27219, 27202},                             // house pets
}};
// The PDComp window's item slot: the Lua function names the own slot it shows.
constexpr int kPDCompSlotControl = 24692, kPDCompSlotParent = 24645;
// Bank slot controls: the first 25 slots show only under the bank's first page (control 25121),
// slots 26 to 115 only while the bank window shows the character's own bank.
constexpr int kBankControlsFirst = 2101, kBankControlsLast = 2260;
constexpr int kSafeControlsFirst = 24854, kSafeControlsLast = 25120;
constexpr int kBankFirstPageParent = 25121, kBankFirstPageLast = 25, kOwnBankOnlyLast = 115;
constexpr int kOwnBankType = 0;

// Reduces the flag to exactly 0 or 1, as the result is written to the request and compared with
// Entry::current.
uint8_t LockState(const CItem& item) { return (item.header.flags & ItemHeader::kFlagUserLocked) ? 1 : 0; }

// The type decides, except for type 55, where the item id must also be one of the two listed. An
// item without a define is refused before its type is asked for.
bool LockableKind(const CItem& item) {
    if (!item.define) return false;
    const int type = item.ItemType();
    if (std::find(kLockableTypes.begin(), kLockableTypes.end(), type) != kLockableTypes.end()) return true;
    if (type == kLockableType81) return true;
    return type == kType55 && std::find(kLockableType55Items.begin(), kLockableType55Items.end(),
                                        item.header.itemId) != kLockableType55Items.end();
}

bool LockableSlot(int slot) {
    for (const SlotSpan& span : kLockableSlots)
        if (slot >= span.first && slot <= span.last) return true;
    return false;
}

// The proc's window manager once it has one (the manager's before).
CWndManagerEx* Windows(CStageProc& proc) {
    if (proc.wndManager_) return proc.wndManager_;
    return proc.procManager_ ? proc.procManager_->wndManager_ : nullptr;
}

}  // namespace

// ---- lookups ----

WndHandle CItemLockMode::GlobalWnd(const char* global) const {
    CWndManagerEx* windows = Windows(proc_);
    CLua& lua = GetLua();
    // A global that is missing or holds no number reads as no window, so callers may ask for
    // windows whose scripts have not set one yet.
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return 0;
    const WndHandle handle = WndHandle(lua.GetGlobalNumber(global));
    // The manager must still know the handle; a number left behind in the global after its window
    // went gives 0.
    return handle && windows->GetWnd(handle) ? handle : 0;
}

CWndBase* CItemLockMode::TopOf(const CWndBase* wnd) const {
    CWndManagerEx* windows = Windows(proc_);
    if (!windows || !wnd) return nullptr;
    // The walk starts from the manager's own record of the handle, so a window the manager does
    // not know has no top.
    CWndBase* top = windows->GetWnd(wnd->handle);
    // The depth limit ends the climb if parent handles ever form a ring. A parent that cannot be
    // found ends it too, and the last window reached counts as the top.
    for (int depth = 0; top && top->parentHandle && depth < 64; ++depth) {
        CWndBase* parent = windows->GetWnd(top->parentHandle);
        if (!parent) break;
        top = parent;
    }
    return top;
}

// Looks through the lockable spans alone, so null means either that the item is gone or that it
// lies in a slot that takes no lock.
const CItem* CItemLockMode::FindLockableBySerial(uint64_t serial) const {
    for (const SlotSpan& span : kLockableSlots)
        if (const CItem* item = proc_.ownItems.FindBySerial(span.first, span.last, serial)) return item;
    return nullptr;
}

const CItem* CItemLockMode::ItemOfButton(const CWndBase* button) const {
    const CWndBase* top = TopOf(button);
    // A slot control is always inside a window, so a button that is its own top is turned away.
    if (!top || top == button) return nullptr;
    bool inItemWindow = false;
    for (const char* global : kItemWindows)
        if (top->handle == GlobalWnd(global)) inItemWindow = true;
    // The control id must map to the own container; a control in the same window that belongs to
    // another container, or to none, yields no item.
    if (!inItemWindow || CStageProc::SlotKindOfControl(button->definitionId) != kOwnContainer) return nullptr;
    const int slot = CStageProc::SlotIndexOfControl(button->definitionId);
    return slot < 0 ? nullptr : proc_.ownItems.GetAt(slot);
}

const CItem* CItemLockMode::ItemOfOtherButton(const CWndBase* button) const {
    CWndManagerEx* windows = Windows(proc_);
    const CWndBase* parent = windows ? windows->GetWnd(button->parentHandle) : nullptr;
    if (!parent) return nullptr;
    const int id = button->definitionId;
    // Both control ranges hold bank slots and share the rules below; the slot index, not the
    // range, decides which rule applies.
    if ((id >= kBankControlsFirst && id <= kBankControlsLast) || (id >= kSafeControlsFirst && id <= kSafeControlsLast)) {
        const int slot = CStageProc::SlotIndexOfControl(id);
        if (slot < 0) return nullptr;
        // For example, slot 25 needs parent 25121, slot 26 skips this test and needs the own bank
        // to be shown, and slot 116 needs neither.
        if (slot <= kBankFirstPageLast && parent->definitionId != kBankFirstPageParent) return nullptr;
        if (slot > kBankFirstPageLast && slot <= kOwnBankOnlyLast) {
            CLua& lua = GetLua();
            // A missing CUR_BANK_TYPE counts as a foreign bank, so no lock picture is drawn until
            // the script has named the type.
            if (!lua.IsGlobalOfType("CUR_BANK_TYPE", LUA_TNUMBER) || lua.GetGlobalInt("CUR_BANK_TYPE") != kOwnBankType)
                return nullptr;
        }
        return proc_.bankItems.GetAt(slot);
    }
    for (const OtherSlotControls& controls : kOtherOwnSlotControls) {
        if (id < controls.first || id > controls.last) continue;
        // The id has already picked its range, so a wrong parent ends the search instead of trying
        // the next range.
        if (parent->definitionId != controls.parent) return nullptr;
        const int slot = CStageProc::SlotIndexOfControl(id);
        return slot < 0 ? nullptr : proc_.ownItems.GetAt(slot);
    }
    if (id == kPDCompSlotControl && parent->definitionId == kPDCompSlotParent) {
        CLua& lua = GetLua();
        // The slot is known only to the script, so the function must exist before it is called; a
        // negative result means that no slot is shown.
        if (!lua.IsGlobalOfType("GetPDCompItemSlot", LUA_TFUNCTION)) return nullptr;
        const int32_t slot = lua.CallIntResult("GetPDCompItemSlot");
        return slot < 0 ? nullptr : proc_.ownItems.GetAt(slot);
    }
    return nullptr;
}

void CItemLockMode::ShowText(int textId, int kind) const {
    const char* text = GetMsgString(textId);
    // A text missing from the table becomes an empty line instead of a null pointer, and kind 0
    // selects the ordinary system line.
    CStageProc::AddSystemMessage(text ? text : "", kind ? kind : kSystemLineKind);
}

// ---- the rules ----

bool CItemLockMode::CanSelect(const CItem* item) const {
    if (!item || !LockableKind(*item)) return false;
    // The item must sit in the own container itself: bank items can show a lock picture but cannot
    // be marked.
    if (item->Container() != &proc_.ownItems || !LockableSlot(item->header.slot)) return false;
    const uint64_t serial = item->header.serial;
    // Items offered in the own stall or placed in a trade are refused, so their lock state cannot
    // be changed while they are on offer.
    if (proc_.social().StallSellListHas(serial)) return false;
    return !trade_.ContainsSerial(serial);
}

// Asked on entering and again just before sending, because a trade, stall or fusing window may
// have opened while the player was marking.
bool CItemLockMode::CanEnter() const {
    CSprite* own = proc_.OwnCharacter();
    if (!own || pending_) return false;
    if (proc_.social().OwnStallOpen() || proc_.Stall().stallTrade || proc_.Stall().viewPending) return false;
    for (const char* global : kBlockingWindows)
        if (GlobalWnd(global)) return false;
    if (const WndHandle message = GlobalWnd("WND_MESSAGE")) {
        const CWndBase* wnd = Windows(proc_)->GetWnd(message);
        // Only the message window made from definition 244 blocks the mode; another kind of
        // message window may stay open.
        if (wnd && wnd->definitionId == kMessageWndDefinition) return false;
    }
    if (proc_.GetObjectAttachedWnd(kAttachedWndSlot, own->handle)) return false;
    // The mode lives in the item window, so without that window it cannot start.
    return GlobalWnd("WND_ITEM") != 0;
}

bool CItemLockMode::CheckBusy() {
    if (!active_ && !pending_) return false;
    ShowText(kTextBusy);
    return true;
}

// ---- entering, marking, leaving ----

void CItemLockMode::Toggle() {
    // While a request waits, a press neither sends again nor changes the marks.
    if (pending_) return;
    if (active_) {
        SendRequest();
        return;
    }
    if (!CanEnter()) {
        ShowText(kTextCannotEnter);
        return;
    }
    // A drag or an item waiting for a target, begun before the mode, would otherwise carry on into
    // it, where drops in the item windows are refused.
    if (CWndManagerEx* windows = Windows(proc_)) windows->CancelDrag();
    proc_.SetTargetingItemSlot(-1);
    selection_.clear();
    active_ = true;
    DestroyItemTooltips();
    RefreshButton();
}

void CItemLockMode::ToggleSelect(const CItem* item) {
    if (!active_ || pending_ || confirmBox) return;
    if (!CanSelect(item)) {
        ShowText(kTextNotLockable);
    } else if (!selection_.erase(item->header.serial)) {
        // Reached when erase removed nothing, which means the item was not marked yet; a marked
        // item has just been unmarked by that same test.
        const uint8_t state = LockState(*item);
        // The wanted state is the reverse of the present one: a locked item is stored as current
        // 1, next 0, an unlocked one as current 0, next 1.
        selection_[item->header.serial] = {kOwnContainer, item->header.slot, state, uint8_t(state ? 0 : 1)};
    }
    RefreshButton();
}

bool CItemLockMode::AskExit(bool closePackage) {
    if (pending_) {
        ShowText(kTextWaiting);
        return false;
    }
    if (!active_) return true;
    // One box at a time: a second attempt to close still keeps the window open but does not ask
    // again.
    if (confirmBox) return false;
    // Kept until the answer arrives, when OnConfirmAnswer reads it to decide whether the package
    // window closes as well.
    closePackage_ = closePackage;
    CWndManagerEx* windows = Windows(proc_);
    const char* text = GetMsgString(kTextConfirmExit);
    if (windows) confirmBox = windows->MessageBox(text ? text : "", 1, 0, kConfirmBoxUserValue, &proc_);
    return false;
}

bool CItemLockMode::OnConfirmAnswer(int answer, int boxId) {
    if (boxId != kConfirmBoxUserValue) return false;
    // Worked out before the box handle is cleared, since the result must still tell the caller
    // that the answer belonged to this mode.
    const bool ours = confirmBox != 0 || active_;
    // Cleared ahead of Leave, which would otherwise destroy a box that has already been answered.
    confirmBox = 0;
    // Answer 0 is the consent to leave. With another answer the mode and its marks stay as they
    // were.
    if (answer != 0 || !active_ || pending_) return ours;
    // Leaving comes before the windows are destroyed: OnWndDestroyed then finds active_ false and
    // does not end the mode a second time.
    Leave();
    RefreshButton();
    CWndManagerEx* windows = Windows(proc_);
    CLua& lua = GetLua();
    const auto close = [&](const char* global) {
        const WndHandle handle = GlobalWnd(global);
        if (!handle || !windows) return;
        windows->DestroyWnd(handle);
        // The global is set to 0 along with the window, so scripts do not go on using a dead
        // handle.
        lua.SetGlobalInt(global, 0);
    };
    close("WND_ITEM");
    if (closePackage_) close("WND_PACKAGE");
    return true;
}

void CItemLockMode::OnWndDestroyed(WndHandle handle) {
    if (!handle) return;
    if (handle == confirmBox) confirmBox = 0;
    // Forgetting the button makes the next RefreshButton set the icon afresh, as the stored icon 0
    // equals neither of the two real ones.
    if (handle == buttonWnd_) {
        buttonWnd_ = 0;
        buttonIcon_ = 0;
    }
    // The windows are looked up by their globals; the item window's end ends the mode.
    CLua& lua = GetLua();
    // The raw global is compared because GlobalWnd gives 0 for a window the manager no longer
    // knows. A waiting request outlives the window: Leave does not touch pending_, so its answer
    // or time-out is still handled.
    if (active_ && lua.IsGlobalOfType("WND_ITEM", LUA_TNUMBER) && WndHandle(lua.GetGlobalNumber("WND_ITEM")) == handle) {
        Leave();
        RefreshButton();
    }
}

void CItemLockMode::DestroyItemTooltips() {
    CWndManagerEx* windows = Windows(proc_);
    if (!windows) return;
    for (const char* global : kItemWindows) {
        CWndBase* top = windows->GetWnd(GlobalWnd(global));
        if (!top) continue;
        // The item buttons are the window's children and their children.
        std::vector<WndHandle> walk = top->children;
        // The list grows while it is walked, hence the index instead of iterators, which an insert
        // could invalidate. The limit of 4096 windows bounds the walk even if child lists refer
        // back to each other.
        for (size_t i = 0; i < walk.size() && i < 4096; ++i) {
            CWndBase* wnd = windows->GetWnd(walk[i]);
            if (!wnd) continue;
            wnd->DestroyTooltipWnds();
            walk.insert(walk.end(), wnd->children.begin(), wnd->children.end());
        }
    }
}

// Drops the marks and the confirm box but leaves pending_ and the button alone; callers clear the
// first where needed and then call RefreshButton.
void CItemLockMode::Leave() {
    DestroyItemTooltips();
    active_ = false;
    selection_.clear();
    if (confirmBox) {
        const WndHandle box = confirmBox;
        // Zeroed before the box is destroyed, so a call back into OnWndDestroyed finds nothing
        // left to clear.
        confirmBox = 0;
        if (CWndManagerEx* windows = Windows(proc_)) windows->DestroyWnd(box);
    }
}

void CItemLockMode::Reset(bool clearAll) {
    Leave();
    if (clearAll) {
        // requestCounter_ is not set back, so a late answer to the forgotten request cannot match
        // the number of a newer one.
        pending_ = false;
        recentlySent_ = false;
        pendingNumber_ = 0;
    }
    RefreshButton();
}

void CItemLockMode::RefreshSelection() {
    // A waiting request keeps its entries as they were sent.
    if (!active_ || pending_) return;
    for (auto it = selection_.begin(); it != selection_.end();) {
        const CItem* item = FindLockableBySerial(it->first);
        // An entry whose item changed its lock state is dropped as well, because its wanted state
        // was the reverse of the old one.
        if (!item || !LockableKind(*item) || LockState(*item) != it->second.current) {
            // erase returns the next entry, so the loop must not step forward again.
            it = selection_.erase(it);
            continue;
        }
        it->second.container = kOwnContainer;
        it->second.slot = item->header.slot;
        ++it;
    }
    RefreshButton();
}

// ---- the request and its end ----

void CItemLockMode::SendRequest() {
    if (!active_ || pending_ || confirmBox) return;
    // Slots are brought up to date first; otherwise an item moved since it was marked would fail
    // the comparison below.
    RefreshSelection();
    // Pressing the button with nothing marked simply leaves the mode. Reset(false) keeps
    // recentlySent_, so the wait between two requests still holds.
    if (selection_.empty()) {
        Reset(false);
        return;
    }
    const uint32_t now = ClockTickCount();
    // The unsigned difference stays right across the wrap: last send 0xFFFFFF00 and now 0x100 give
    // 512 ms, which is refused. recentlySent_ is needed because lastSend_ is 0 before the first
    // request.
    if (recentlySent_ && uint32_t(now - lastSend_) < kWaitMs) {
        ShowText(kTextTooSoon);
        return;
    }
    if (!CanEnter()) {
        ShowText(kTextCannotEnter);
        return;
    }
    // The whole selection is checked before a byte is written, so one bad entry stops the request
    // and no part of it goes out. CanSelect also catches items put into a trade or stall since
    // they were marked, which RefreshSelection does not test.
    for (const auto& [serial, entry] : selection_) {
        const CItem* item = FindLockableBySerial(serial);
        if (!item || !CanSelect(item) || item->header.slot != entry.slot || LockState(*item) != entry.current) {
            ShowText(kTextChanged);
            return;
        }
    }
    RequestWriter writer(kLockRequestOutId, int64_t(kEntriesAt + kEntryBytes * selection_.size()));
    writer.u32(2, requestCounter_);
    writer.u16(6, uint32_t(selection_.size()));
    size_t at = kEntriesAt;
    for (const auto& [serial, entry] : selection_) {
        writer.u64(at, serial);
        writer.u16(at + 8, entry.slot);
        writer.u8(at + 10, entry.container);
        writer.u8(at + 11, entry.current);
        writer.u8(at + 12, entry.next);
        at += kEntryBytes;
    }
    // A writer that failed sends nothing and uses up no number; the mode stays on with its marks.
    if (!writer.ok()) return;
    ::SendRequest(writer);
    // Remembers the number just written, then moves the counter on for the next request.
    pendingNumber_ = requestCounter_++;
    pending_ = true;
    recentlySent_ = true;
    // One clock reading starts both the wait for the answer and the gap before the next request.
    // active_ stays set until Finish.
    lastSend_ = pendingSince_ = now;
    RefreshButton();
}

void CItemLockMode::Finish(int textId) {
    Leave();
    // Cleared here because Leave does not do it. recentlySent_ remains, so a new request within 5
    // seconds of the last is still refused.
    pending_ = false;
    pendingNumber_ = 0;
    if (textId) ShowText(textId, kFinishLineKind);
    RefreshButton();
}

void CItemLockMode::OnAnswer(uint32_t number, uint8_t result) {
    // An answer that comes after the time-out, or carries another number, must not end a later
    // request.
    if (!pending_ || number != pendingNumber_) return;
    // Result 0 is the failure; other results end the mode without a text. No item's lock flag is
    // changed here.
    Finish(result == 0 ? kTextFailed : 0);
}

void CItemLockMode::CheckTimeout() {
    // The clock runs on during a reconnect, so a request already older than 5 seconds ends at the
    // first check afterwards.
    if (!pending_ || !proc_.OwnCharacter() || proc_.reconnectPending) return;
    // Unsigned difference: the tick count wraps after 49.7 days.
    if (uint32_t(ClockTickCount() - pendingSince_) >= kWaitMs) Finish(kTextTimedOut);
}

// ---- the button and the marks ----

void CItemLockMode::RefreshButton() {
    CWndManagerEx* windows = Windows(proc_);
    const WndHandle item = GlobalWnd("WND_ITEM");
    CWndBase* button = windows && item ? windows->FindChild(item, kLockButton) : nullptr;
    if (!button) return;
    const int icon = active_ || pending_ ? kIconOn : kIconOff;
    // The icon is set again only for a different button or icon; a reopened item window brings a
    // new button handle.
    if (button->handle != buttonWnd_ || icon != buttonIcon_) {
        button->SetIcon(icon, nullptr);
        if (button->mainIcon) button->mainIcon->level = pending_ ? 3 : 0;
        buttonWnd_ = button->handle;
        buttonIcon_ = icon;
    }
    // Done on each call, outside the test above, since a request starts and disables the button
    // while the on icon stays.
    button->Enable(!pending_);
    GetLua().CallFunction("UpdateAutoSortItemButton");
}

bool CItemLockMode::GetButtonState(const CWndBase* button, ItemLockMarks* marks) const {
    if (!button || !marks) return false;
    const CItem* item = ItemOfButton(button);
    if (!item) {
        const CItem* other = ItemOfOtherButton(button);
        if (!other) return false;
        *marks = ItemLockMarks{};
        marks->active = active_;
        marks->mark1 = LockState(*other) != 0;
        return true;
    }
    const auto it = selection_.find(item->header.serial);
    const bool selected = it != selection_.end();
    marks->active = active_;
    // A marked item shows the state it will get: a locked one that is marked shows no lock, with
    // mark2 telling that this is a choice and not yet the fact.
    marks->mark1 = (selected ? it->second.next : LockState(*item)) != 0;
    marks->mark2 = selected;
    marks->greyed = active_ && !CanSelect(item);
    return true;
}

// ---- the event filter ----

bool CItemLockMode::FilterEvent(CWndBase* wnd, int event) {
    if (!wnd) return false;
    const WndHandle itemWnd = GlobalWnd("WND_ITEM");
    // Tested before the mode check because AskExit itself allows the close when the mode is off;
    // otherwise the event is swallowed and the player is asked.
    if (event == kEvClose && itemWnd && wnd->handle == itemWnd) return !AskExit(false);
    if (!active_ && !pending_) return false;
    CWndManagerEx* windows = Windows(proc_);
    const CWndBase* top = TopOf(wnd);
    const bool dragEvent = event >= kEvDrag && event <= kEvCommandEx;
    // The pet-equipment slots lie outside the four item windows, so they need their own test to
    // refuse drags, drops and extended commands.
    if (dragEvent && wnd->definitionId >= kPetEquipFirst && wnd->definitionId <= kPetEquipLast) {
        const CWndBase* parent = windows ? windows->GetWnd(wnd->parentHandle) : nullptr;
        const WndHandle petWnd = GlobalWnd("WND_PET_EQUIP_WINDOW");
        if (parent && parent->definitionId == kPetEquipParent && top && petWnd && top->handle == petWnd) {
            windows->CancelDrag();
            // The mode is on or a request waits at this point, so CheckBusy shows its text and
            // returns true, which swallows the event.
            return CheckBusy();
        }
    }
    bool inItemWindow = false;
    for (const char* global : kItemWindows)
        if (top && top->handle == GlobalWnd(global)) inItemWindow = true;
    if (!inItemWindow) return false;
    // Drops are refused before the control is looked at, so they are caught on slots and on the
    // window's other controls alike.
    if (event == kEvDrop || event == kEvDropX) {
        if (windows) windows->CancelDrag();
        ShowText(kTextBusy);
        return true;
    }
    const int slot = CStageProc::SlotIndexOfControl(wnd->definitionId);
    if (slot < 0) {
        if (event == kEvCommand || event == kEvCommandEx) {
            if (wnd->definitionId == kSortButtonA || wnd->definitionId == kSortButtonB) {
                ShowText(kTextBusy);
                return true;
            }
            // The control beside the lock button is swallowed without a text. Other commands pass,
            // among them the lock button, which must go on working to send the marks.
            return wnd->definitionId == kLockNeighbour;
        }
        return event == kEvDrag;
    }
    if (event == kEvCommand) {
        // ToggleSelect ends in a Lua call that may destroy this window, so the handle is kept and
        // looked up again before wnd is used.
        const WndHandle self = wnd->handle;
        // While a request waits or the confirm box is open this changes nothing, yet the click is
        // still swallowed, so the item is not used by accident.
        ToggleSelect(proc_.ownItems.GetAt(slot));
        if (windows && windows->GetWnd(self) == wnd) {
            wnd->DestroyTooltipWnds();
            // Closing and reopening the tooltip makes it reflect the new mark.
            wnd->OpenTooltip();
        }
        return true;
    }
    if (event == kEvCommandEx) {
        ShowText(kTextBusy);
        return true;
    }
    return event == kEvDrag;
}
