// The "game" rows of the optional features.
#include "client/ui_logic/features/feature_rows.h"

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/features/feature_table.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite.h"

namespace {

// Both script calls need a current stage and work through the feature table kept in the stage's
// window UI. Opening a feature passes the constant table's checks first and ends in the feature's
// Lua function. The mini-map switch flips the stored flag, fits the window to it and then has the
// button row placed again.
constexpr int kMiniMapOpenHeight = 116, kMiniMapClosedHeight = 23;
constexpr int kMiniMapIcon = 269;
constexpr int kMiniMapView = 270, kMiniMapCoordinates = 271;

}  // namespace

void TryOpenFeatureWnd(LuaInt featureId) {
    if (!CurrentStageProc || !HasFeature(featureId)) return;
    CSprite* own = CurrentStageProc->OwnCharacter();
    const CCharObject* ch = own ? own->AsCharObject() : nullptr;
    // The level bound is inclusive: feature 28350 needs 10, so level 9 stops here and level 10
    // passes. OpenFeature checks neither the level nor the enabled flag.
    if (!ch || !IsFeatureEnabled(featureId) || ch->level < GetFeatureRequiredLevel(featureId)) return;
    GetStageWindowUi().featureTable.OpenFeature(featureId);
}

void ToggleMiniMapOpen() {
    if (!CurrentStageProc) return;
    StageWindowUi& side = GetStageWindowUi();
    const bool open = side.miniMapOpen = !side.miniMapOpen;
    CWndManagerEx* manager = GetLuaWindowManager();
    const uint32_t handle = GetLua().GetGlobalNumber("WND_MINIMAP");
    if (CWndBase* map = manager && handle ? manager->GetWnd(handle) : nullptr) {
        map->Resize(map->Width(), open ? kMiniMapOpenHeight : kMiniMapClosedHeight);
        map->SetIcon(open ? kMiniMapIcon : 0, nullptr);
        if (CWndBase* view = manager->FindChild(map->handle, kMiniMapView)) view->Show(open);
        if (CWndBase* coordinates = manager->FindChild(map->handle, kMiniMapCoordinates)) coordinates->Show(open);
    }
    // The row hangs from the map's bottom edge, so it is placed only after the resize.
    side.featureTable.OnMiniMapMoved();
}
