// The farm rows (farm_rows.h).
#include "client/ui_logic/farm/farm_rows.h"

#include <string>

#include "client/data/strings/string_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/maps/map_marks.h"

namespace {

// Sends the farm requests and shows the farm help. Watering, fertilizing and harvesting share one
// path: they need the own character, send the farm value kept in the stage window state, then
// refresh the farm control and close the farm window without waiting for an answer.
constexpr int kFarmHelpControl = 24747;
constexpr int kFarmHelpTexts[] = {3164, 3165, 3166, 3167, 3168};

// After a farm request: the farm control made again and the farm window closed.
void AfterFarmRequest(CStageProc& proc) {
    GetLua().CallFunction("CreateFarmControl");
    if (CWndBase* farm = maps::WindowOfGlobal(proc.wndManager_, "WND_FARM")) proc.wndManager_->DestroyWnd(farm->handle);
}

// Gives null when either the stage or the own character is absent, which turns the three farm
// actions into no-ops.
CStageProc* ProcWithOwnCharacter() {
    return CurrentStageProc && CurrentStageProc->OwnCharacter() ? CurrentStageProc : nullptr;
}

uint32_t FarmValue() { return GetStageWindowUi().house.farmValue; }

}  // namespace

// Needs only the stage, not the own character, and sends no values.
void GameEnterFarmMap() {
    if (CurrentStageProc) SendFixedRequest(kEnterFarmMapLayout, {});
}

void GameFarmWater() {
    if (CStageProc* proc = ProcWithOwnCharacter()) {
        SendFixedRequest(kFarmWaterLayout, {FarmValue()});
        AfterFarmRequest(*proc);
    }
}

void GameFarmFertilize() {
    if (CStageProc* proc = ProcWithOwnCharacter()) {
        SendFixedRequest(kFarmFertilizeLayout, {FarmValue()});
        AfterFarmRequest(*proc);
    }
}

void GameFarmHarvest() {
    if (CStageProc* proc = ProcWithOwnCharacter()) {
        SendFixedRequest(kFarmHarvestLayout, {FarmValue()});
        AfterFarmRequest(*proc);
    }
}

void GameFarmHelp() {
    if (!CurrentStageProc) return;
    // Must come before the lookup, which finds the window through the Lua global WND_FARM_HELP.
    GetLua().CallFunction("CreateFarmHelpWnd");
    CWndBase* help = maps::WindowOfGlobal(CurrentStageProc->wndManager_, "WND_FARM_HELP");
    auto* text = dynamic_cast<CWndStatic*>(maps::ChildOf(CurrentStageProc->wndManager_, help, kFarmHelpControl));
    if (!text) return;
    std::string joined;
    for (int id : kFarmHelpTexts) {
        const char* part = GetMsgString(id);
        // Appending a null pointer to a std::string is undefined, so a null text counts as empty.
        joined += part ? part : "";
    }
    text->SetText(joined.c_str());
}
