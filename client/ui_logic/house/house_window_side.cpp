// The window side's members of the house windows (house_windows.h).
#include "client/ui/lua/lua_obj.h"
#include "client/ui_logic/house/hit_parade_windows.h"
#include "client/ui_logic/house/house_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"

// Forwards the stage window object's house calls to the free functions in house_windows and
// hit_parade_windows, so callers need only StageWindowUi. Arguments pass through unchanged and no
// state is kept here; the checks for an absent window or stage are made in the functions called.
// One member works differently: the recycle window is opened by calling a script function
// directly.
bool StageWindowUi::UseItemOnFurnitureRecycle(int slot) { return house_windows::UseItemOnFurnitureRecycle(slot); }
void StageWindowUi::UpdateHouseInfo(const HouseInfo& info) { house_windows::UpdateHouseInfo(info); }
// Any nonzero mode also refreshes the floor icon and the owner line; 0 redoes just the score and
// the counts.
void StageWindowUi::UpdateFurnitureInfoWnd(int mode) { house_windows::UpdateFurnitureInfoWnd(mode); }
void StageWindowUi::UpdateFurnitureList() { house_windows::UpdateFurnitureList(); }
// The script builds this window; the recycle functions later find it through the global
// WND_FURNITURE_RECYCLE.
void StageWindowUi::OpenFurnitureRecycleWnd() { GetLua().CallFunction("CreateFurnitureRecycleWnd"); }
void StageWindowUi::UpdateHouseBillboardList() { house_windows::UpdateHouseBillboardList(); }
void StageWindowUi::OpenFurnitureMenu(unsigned object) { house_windows::OpenFurnitureMenu(object); }
void StageWindowUi::OpenHouseObjMenu(unsigned object) { house_windows::OpenHouseObjMenu(object); }
void StageWindowUi::ShowHouseWaitList(unsigned house) { house_windows::ShowHouseWaitList(house); }
void StageWindowUi::OpenFarmControl(unsigned object, int x, int y) { house_windows::OpenFarmControl(object, x, y); }
void StageWindowUi::CreateHitParadeWin() { hit_parade_windows::CreateHitParadeWin(); }
void StageWindowUi::SetupHitParadeHouseLists() { hit_parade_windows::SetupHitParadeHouseLists(); }
void StageWindowUi::UpdateHitParadeHouseList() { hit_parade_windows::UpdateHitParadeHouseList(); }
void StageWindowUi::UpdateHouseScoreList() { hit_parade_windows::UpdateHouseScoreList(); }
void StageWindowUi::FillHitParadeList(unsigned window, int subWindow, const std::vector<RankedEntry>& rows, int type) {
    hit_parade_windows::FillHitParadeList(window, subWindow, rows, type);
}
