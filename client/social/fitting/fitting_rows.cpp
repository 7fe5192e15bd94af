// The fitting-room and salon rows of the "game" library: each forwards to the stage's preview,
// made on first use by the row that opens it; the salon's confirmation sends the chosen row of
// the page with the item the page was opened with.
#include <cstdint>

#include "client/social/fitting/fitting_room.h"
#include "client/social/mall/mall_layout.h"
#include "client/social/stage/social_records.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/maps/map_marks.h"

extern "C" {
#include <lua.h>
}

namespace {

// The mall's fitting room: its window's global, preview control and goods list.
constexpr const char* kMallGlobal = "WND_MALL";
constexpr int kMallPreviewControl = 12610, kMallFittingList = 12602;
// The special pages of the mall layout: the house goods and the paper-doll page.
constexpr int kHousePageIndex = 0, kDollPageIndex = 1;

// The generic command that buys the salon's choice: (37, item id, row).
constexpr int kSalonBuyCommand = 37;

CFittingRoom* StageFittingRoom() {
    SocialRecords* social = CurrentStageSocial();
    return social ? social->fittingRoom.get() : nullptr;
}

CSalonFitting* StageSalon() {
    SocialRecords* social = CurrentStageSocial();
    return social ? social->salon.get() : nullptr;
}

bool OnMallPage(int index) {
    const int page = GetMallLayoutPage(index);
    return page >= 0 && GetLua().GetGlobalInt("MallMainPage") == page;
}

// game.inimallfitting(n): the fitting room (made once) on the mall's preview control: furniture
// on the house page, the own character elsewhere.
void IniMallFittingRow(LuaInt value) {
    SocialRecords* social = CurrentStageSocial();
    CStageProc* proc = CurrentStageProc;
    if (!social || !proc) return;
    if (!social->fittingRoom)
        social->fittingRoom = std::make_unique<CFittingRoom>(proc->wndManager_, proc, kMallGlobal, kMallPreviewControl,
                                                             kMallFittingList);
    CWndBase* window = maps::WindowOfGlobal(proc->wndManager_, kMallGlobal);
    const WndHandle mall = window ? window->handle : 0;
    if (OnMallPage(kHousePageIndex)) social->fittingRoom->BeginFurniturePreview(mall, value.value);
    else social->fittingRoom->BeginCharacterPreview(mall, value.value);
}

// game.mallfitting(): on the paper-doll page only; sub pages 0 and 1 hold worn pieces.
void MallFittingRow() {
    CFittingRoom* room = StageFittingRoom();
    if (!room || !OnMallPage(kDollPageIndex)) return;
    const int sub = GetLua().GetGlobalInt("MallSubPage");
    room->TryOn(sub == 0 || sub == 1);
}

// game.mallfittingchecksex(): the selected goods shown as furniture, or none.
void MallFittingCheckSexRow() {
    CFittingRoom* room = StageFittingRoom();
    if (!room) return;
    const int itemId = room->SelectedItemId();
    if (itemId) room->ShowFurniture(itemId);
    else room->ClearFurniture();
}

// game.mallfittingmirror(flag): a boolean, or a number where 0 is false.
int MallFittingMirrorRow(lua_State* L) {
    const bool forward = lua_isboolean(L, 1) ? lua_toboolean(L, 1) != 0 : lua_tonumber(L, 1) != 0;
    if (CFittingRoom* room = StageFittingRoom()) room->MirrorFurniture(room->SelectedItemId(), forward);
    return 0;
}

void ResetMallFittingRow() {
    if (CFittingRoom* room = StageFittingRoom()) room->ResetCharacter();
}

void ResetMallFittingFurnitureRow() {
    if (CFittingRoom* room = StageFittingRoom()) room->ClearFurniture();
}

void TurnMallFittingRow(LuaInt step) {
    if (CFittingRoom* room = StageFittingRoom()) room->Turn(step.value);
}

// game.salonfitting()
void SalonFittingRow() {
    if (CSalonFitting* salon = StageSalon()) salon->Pick();
}

// game.salontallfitting(step)
void SalonTallFittingRow(LuaInt step) {
    if (CSalonFitting* salon = StageSalon()) salon->StepHeight(step.value);
}

// game.turnsalonfitting(direction)
void TurnSalonFittingRow(LuaInt direction) {
    if (CSalonFitting* salon = StageSalon()) salon->Turn(direction.value);
}

// game.salonok(window, page): page 1 confirms the preview's height, the other pages the list's
// selected row; a row outside the page's choices, a missing list or keeper sends nothing.
void SalonOkRow(LuaNum window, LuaInt pageNumber) {
    CSalonFitting* salon = StageSalon();
    const SalonPage* page = FindSalonPage(pageNumber.value);
    CWndManagerEx* wnd = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    const WndHandle handle = WndHandle(window.value);
    if (!salon || !page || !wnd || !handle || !wnd->GetWnd(handle)) return;
    int row = -1;
    if (pageNumber.value == 1) {
        row = salon->GetHeightIndex();
    } else if (auto* list = dynamic_cast<CWndList*>(wnd->FindChild(handle, page->listControl))) {
        row = list->GetSelIndex();
    }
    if (row < 0 || row >= page->choices) return;
    CWndBase* keeper = wnd->FindChild(handle, page->keeperControl);
    if (!keeper) return;
    SendNetCommand2(kSalonBuyCommand, keeper->appdata, uint32_t(row));
}

}  // namespace

void RegisterSalonRows() {
    RegisterRowFunction("inimallfitting", LuaFn<&IniMallFittingRow>);
    RegisterRowFunction("mallfitting", LuaFn<&MallFittingRow>);
    RegisterRowFunction("mallfittingchecksex", LuaFn<&MallFittingCheckSexRow>);
    RegisterRowFunction("mallfittingmirror", &MallFittingMirrorRow);
    RegisterRowFunction("resetmallfitting", LuaFn<&ResetMallFittingRow>);
    RegisterRowFunction("resetmallfittingfurniture", LuaFn<&ResetMallFittingFurnitureRow>);
    RegisterRowFunction("turnmallfitting", LuaFn<&TurnMallFittingRow>);
    RegisterRowFunction("salonfitting", LuaFn<&SalonFittingRow>);
    RegisterRowFunction("salontallfitting", LuaFn<&SalonTallFittingRow>);
    RegisterRowFunction("turnsalonfitting", LuaFn<&TurnSalonFittingRow>);
    RegisterRowFunction("salonok", LuaFn<&SalonOkRow>);
}
