// The house rows (house_rows.h) over the stage's house area.
#include "client/ui_logic/house/house_rows.h"

#include <string>

#include "client/stage/house/house_area.h"
#include "client/stage/house/house_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/item.h"
#include "client/ui_logic/stage/stage_window_ui.h"

namespace {

constexpr int kHouseBusyText = 2356, kStorageFullText = 2373, kRecycleUnfilledText = 2546;
constexpr int kRecycleFirstSlot = 27303, kRecycleSlots = 5;
// The cursor mode that places the targeting slot's furniture at the clicked map point.
constexpr int kFurnitureCursorMode = 29;

bool Furnishing() { return CurrentStageProc && CurrentStageProc->social().IsFurnitureEditing(); }

}  // namespace

void GameFurnishHouse() {
    if (CurrentStageProc && !Furnishing()) CurrentStageProc->SendFurnishHouse();
}

void GameRegistryHouse(LuaNum window, std::string_view password) {
    if (!CurrentStageProc) return;
    if (Furnishing() || CurrentStageProc->House().HouseFlag()) {
        GetStageWindowUi().ShowSystemTextById(kHouseBusyText);
        return;
    }
    const std::string typed(password);
    CWndManagerEx* windows = CurrentStageProc->wndManager_;
    if (CWndBase* w = windows ? windows->GetWnd(WndHandle(window.value)) : nullptr; w && w->GetCheckFlag()) {
        GetLua().CallGlobal<void>("UseHousePassword", typed.c_str());
        return;
    }
    CurrentStageProc->SendHousePassword(typed.c_str());
}

void GameCloseHouse() {
    if (CurrentStageProc && CurrentStageProc->House().HouseFlag() && !Furnishing()) CurrentStageProc->SendCloseHouse();
}

void GameLeaveHouse() {
    if (CurrentStageProc) CurrentStageProc->SendLeaveHouse();
}

void GameLeaveFurnish() {
    if (Furnishing()) CurrentStageProc->SendLeaveHouse();
}

void GameSaveFurniture() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    CSprite* own = proc.OwnCharacter();
    if (!own) return;
    int placed = 0;
    for (uint32_t key : proc.social().GetFurnitureObjectKeys()) {
        HouseFurnitureRecord r{};
        if (proc.social().FindFurnitureRecord(key, &r)) placed += r.itemId == kDefaultRoomItem && r.Serial() == 0 ? 0 : 1;
    }
    const int free = proc.CountFreeFurnitureSlots(own);
    if (placed > free) {
        GetStageWindowUi().ShowSystemTextById(kStorageFullText);
        return;
    }
    proc.House().SendSaveFurniture();
}

void GameFurnitureRecycle(LuaNum window) {
    if (!CurrentStageProc) return;
    CWndManagerEx* windows = CurrentStageProc->wndManager_;
    const WndHandle handle = WndHandle(window.value);
    if (!windows || !windows->GetWnd(handle)) return;
    for (int k = 0; k < kRecycleSlots; ++k) {
        CWndBase* slot = windows->FindChild(handle, kRecycleFirstSlot + k);
        if (!slot || slot->appdata == 0) {
            GetStageWindowUi().ShowSystemTextById(kRecycleUnfilledText);
            return;
        }
    }
    CurrentStageProc->House().SendFurnitureRecycle(handle);
    windows->DestroyWnd(handle);
    GetLua().SetGlobalInt("WND_FURNITURE_RECYCLE", 0);
}

void GameUseFurniture(LuaNum list, LuaInt row) {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    auto* rows = proc.wndManager_ ? dynamic_cast<CWndList*>(proc.wndManager_->GetWnd(WndHandle(list.value))) : nullptr;
    const ListItem* item = rows ? rows->GetItem(row.value) : nullptr;
    if (!item) return;
    const int slot = int(item->appValue);
    const CItem* piece = proc.ownItems.GetAt(slot);
    const int kind = piece ? HouseArea::FurnitureKindOf(uint32_t(piece->header.itemId)) : 0;
    if (kind == kRoomFurnitureKind) {
        proc.House().UseRoomFurniture(slot);
    } else if (kind == kBaseFurnitureKind) {
        proc.House().UseFloorFurniture(slot);
    } else {
        proc.SetTargetingItemSlot(slot);
        proc.cursorMode = kFurnitureCursorMode;
    }
}

void GameTryCastVote(std::string_view text) {
    if (CurrentStageProc) CurrentStageProc->House().SendTryCastVote(std::string(text).c_str());
}

void GameUpdateVoteNoteList(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().UpdateVoteNoteList(WndHandle(window.value));
}

void GameVoteNoteChangePage(LuaInt value, bool absolute) {
    if (CurrentStageProc) CurrentStageProc->House().SendVoteNoteChangePage(value.value, absolute);
}

void GameSelectVoteNoteList(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().SelectVoteNoteList(WndHandle(window.value));
}

void GameTryGoToSenderHouse(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->House().SendTryGoToSenderHouse(WndHandle(window.value));
}

void GameGoToBillboardHouse() {
    if (CurrentStageProc) CurrentStageProc->House().SendGoToBillboardHouse();
}
