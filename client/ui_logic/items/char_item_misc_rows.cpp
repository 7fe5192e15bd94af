// The smaller item rows of "game": queries, generic item requests, the shout item, the item lock
// mode's rows and the fuse window's cancel and pet-transfer test.
#include "client/ui_logic/items/char_item_misc_rows.h"

#include <algorithm>
#include <array>
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/chat_requests.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/item_data_lua.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kDestroyCommand = 19;
constexpr int kOwnItemsKind = 1;
// Sent in place of a negative kind, which would otherwise turn into a huge unsigned number in the
// request.
constexpr uint32_t kNoSlotRangeKind = 255;
constexpr int kItemSlotKind = 0x105;

constexpr int kShoutTextControl = 23802;
constexpr int kShoutKindSuper = 11, kShoutKindItem8658 = 16;
constexpr int kShoutItem8658 = 8658;
constexpr int kShoutPercentText = 3490;

constexpr int kFuseStoneSlot = 1;
constexpr int kPetTransKind = 66;
constexpr std::array<int, 2> kPetTransItems = {16074, 74158};
// Text 2703 answers an empty stone slot, and 2724 a stone that is not one of the two listed items
// or is no longer carried.
constexpr int kNoPetTransText = 2703, kNotPetTransText = 2724;
// A fuse control's number minus 15004 is its fuse slot: 15004 is slot 0, 15005 the stone slot 1
// and 15007 slot 3.
constexpr int kFuseMainControl = 15004, kFuseSecondControl = 15007;

// A text missing from the table becomes an empty line, so a null pointer never reaches the message
// code.
void MiscRowLine(int textId) {
    const char* text = GetMsgString(textId);
    CStageProc::AddSystemMessage(text ? text : "", kSystemLineKind);
}

CCharObject* MiscRowOwnChar(CStageProc& proc) {
    CSprite* own = proc.OwnCharacter();
    return own ? own->AsCharObject() : nullptr;
}

// Null without a stage as well as for an empty slot, which lets the queries below share one
// fallback answer for both cases.
const CItem* OwnItemAt(int slot) { return CurrentStageProc ? CurrentStageProc->ownItems.GetAt(slot) : nullptr; }

CWndManager* MiscRowWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

CWndBase* FuseWindowOfGlobal() { return maps::WindowOfGlobal(MiscRowWindows(), "WND_FUSE"); }

}  // namespace

void DestroyItemSlot(lua_State* L, LuaInt controlId, LuaOpt<LuaInt> slotArg) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !proc->OwnCharacter()) return;
    // The argument count is checked because the slot is optional. Without it, or with a negative
    // one, the slot comes from the control.
    const bool given = lua_gettop(L) >= 2 && slotArg.value.value >= 0;
    const int slot = given ? slotArg.value.value & 0xFFFF : GetStageWindowUi().GetItemSlot(LuaInt{controlId.value});
    if (slot == -1) return;
    // The kind comes from the control even when the script names the slot itself, so the control
    // must belong to the same range as that slot.
    const int kind = GetSlotKindByCtrlId(controlId.value);
    if (kind != kOwnItemsKind) {
        SendNetCommand2(kDestroyCommand, kind < 0 ? kNoSlotRangeKind : uint32_t(kind), uint32_t(slot));
        return;
    }
    // The item command needs the item's id, so an own slot that is already empty sends nothing.
    if (const CItem* item = proc->ownItems.GetAt(slot)) SendItemCommand(*proc, slot, uint32_t(item->header.itemId));
}

uint32_t GetItemIcon(LuaInt itemId) {
    const ItemDefine* define = datas::GetItemData(itemId.value);
    return define ? uint32_t(define->icon) : 0;
}

void SetItemQualityFrameByProto(lua_State* L, LuaNum window, LuaInt itemId) {
    CWndManager* windows = MiscRowWindows();
    if (lua_gettop(L) != 2 || !windows) return;
    CWndBase* wnd = windows->GetWnd(WndHandle(window.value));
    // The window must report kind 0x105 and also be a CWndItemButton. Other windows, and handles
    // that match nothing, end the row silently.
    auto* slot = wnd && wnd->IsKind(kItemSlotKind) ? dynamic_cast<CWndItemButton*>(wnd) : nullptr;
    if (!slot) return;
    const ItemDefine* define = itemId.value >= 1 ? datas::GetItemData(itemId.value) : nullptr;
    // Despite its name, the call is given the record's quality colour here, not an icon number.
    // The 0 for a missing record replaces a frame set earlier.
    slot->SetItemIcon(define ? define->quality_color : 0);
}

// The source slot comes first and the target second, the same order the drop uses for this
// command.
void ChangeItemSlot(LuaNum first, LuaNum second) { SendItemSlotCommand(first.value, second.value); }

bool IsSoulBoundItem(LuaInt slot) {
    const CItem* item = OwnItemAt(slot.value);
    return item && char_item::IsSoulBound(*item);
}

int GetItemBindCount(LuaInt slot) {
    const CItem* item = OwnItemAt(slot.value);
    return item ? char_item::BindCount(*item) : 0;
}

uint32_t GetItemBindId(LuaInt slot) {
    const CItem* item = OwnItemAt(slot.value);
    return item ? char_item::BoundOwnerId(*item) : 0;
}

// The button leads to its parent window, whose user value is the item id. Nothing is sent if the
// button, window, own character or text is missing, or if the text is empty.
void UseItemSuperShout(LuaNum button) {
    CStageProc* proc = CurrentStageProc;
    CWndManager* windows = MiscRowWindows();
    CWndBase* pressed = windows ? windows->GetWnd(WndHandle(button.value)) : nullptr;
    CWndBase* window = pressed ? windows->GetWnd(pressed->parentHandle) : nullptr;
    CCharObject* own = proc ? MiscRowOwnChar(*proc) : nullptr;
    if (!window || !own) return;
    auto* edit = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, window, kShoutTextControl));
    const char* text = edit ? edit->GetText() : nullptr;
    if (!text || !*text) return;
    // The sex value and the text joined as "%d%s" would be; the text is never a format.
    const std::string message = std::to_string(int(own->sex)) + text;
    if (message.find('%') != std::string::npos) return MiscRowLine(kShoutPercentText);
    const int itemId = int(window->appdata);
    int kind = 0;
    // The item id chooses the shout kind: 11 for a super shout item, 16 for item 8658. Any other
    // id ends the row without sending.
    if (CStageProc::IsSuperShoutItem(itemId, true)) kind = kShoutKindSuper;
    else if (itemId == kShoutItem8658) kind = kShoutKindItem8658;
    else return;
    SendShout(kind, message.c_str());
}

void UseItemOnTarget(LuaInt slot, LuaNum target) {
    if (CurrentStageProc) SendUseItem(*CurrentStageProc, slot.value, target.value);
}

void UseItemRow(LuaInt slot) {
    // Target 0 is sent for a use without a target, through the same request as UseItemOnTarget.
    if (CurrentStageProc) SendUseItem(*CurrentStageProc, slot.value, 0);
}

LuaPushed GetCharItem(lua_State* L, LuaInt slot) {
    // A negative slot is caught before the lookup. The script gets nil then, as it does for an
    // empty slot, so it always receives exactly one value.
    const CItem* item = slot.value >= 0 ? OwnItemAt(slot.value) : nullptr;
    if (!item) {
        lua_pushnil(L);
        return {1};
    }
    PushItemData(L, item, false);
    return {1};
}

int FindItemSlot(LuaSerial serial) {
    // Serial 0 is turned away before the search, so a script asking with an unset serial gets -1
    // and not some item that carries 0.
    if (!CurrentStageProc || serial.value == 0) return -1;
    const CItems& own = CurrentStageProc->ownItems;
    // Walks the carried and bag slots in ascending order, both ends included. Worn and special
    // slots are not searched, so an item there gives -1.
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot)
        if (const CItem* item = own.GetAt(slot); item && item->header.serial == serial.value) return slot;
    return -1;
}

LuaTop SendChangeSlotSettingRow() {
    if (CurrentStageProc) CurrentStageProc->SendChangeSlotSetting();
    return {};
}

void ToggleItemLockMode() {
    if (CurrentStageProc) CurrentStageProc->progression().ItemLockToggle();
}

bool RequestCloseItemLock(LuaNum closePackage) {
    // Without a stage the answer is false, so the script is told not to close.
    return CurrentStageProc && CurrentStageProc->progression().ItemLockAskExit(closePackage.value != 0);
}

bool ItemLockBlocked() { return CurrentStageProc && CurrentStageProc->progression().ItemLockBusy(); }

void FuseCancelItem(LuaInt controlId) {
    if (!CurrentStageProc) return;
    CWndBase* fuse = FuseWindowOfGlobal();
    if (CWndBase* control = maps::ChildOf(MiscRowWindows(), fuse, controlId.value)) {
        if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetText("");
        control->SetIcon(0, nullptr);
    }
    // The fuse slot is emptied even when the window or its control was not found, so the stored
    // serial does not outlive a window that is already gone.
    GetStageWindowUi().itemFuse.SetSlot(controlId.value - kFuseMainControl, nullptr);
    // Only controls 15004 and 15007 clear the attribute texts. Cancelling the stone in 15005
    // leaves them standing.
    if ((controlId.value == kFuseMainControl || controlId.value == kFuseSecondControl) && fuse)
        CurrentStageProc->ClearFuseSlotTexts(fuse->handle);
}

int FuseIsPetTrans() {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return 0;
    const uint64_t serial = GetStageWindowUi().itemFuse.GetSlotSerial(kFuseStoneSlot);
    if (serial == 0) {
        MiscRowLine(kNoPetTransText);
        return 0;
    }
    // The fuse slot remembers a serial, not a position, so the stone is found even after it moved
    // within the carried and bag slots. If it is gone, the row ends with text 2724.
    const CItem* stone = proc->ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
    if (stone) {
        if (stone->ItemType() != kPetTransKind) MiscRowLine(kNoPetTransText);
        if (std::find(kPetTransItems.begin(), kPetTransItems.end(), stone->header.itemId) != kPetTransItems.end())
            return 1;
    }
    MiscRowLine(kNotPetTransText);
    return 0;
}

void FuseClearPetAttrib() {
    CWndBase* fuse = FuseWindowOfGlobal();
    // The texts belong to the window, so nothing happens while WND_FUSE is not open.
    if (CurrentStageProc && fuse) CurrentStageProc->ClearFuseSlotTexts(fuse->handle);
}
