// The fitting-room and salon previews, and the salon rows of the "game" library: each forwards
// to the stage's salon preview while it exists; the confirmation sends the chosen row of the
// page with the item the page was opened with.
#include "client/social/fitting/fitting_room.h"

#include <cstdint>

#include "client/social/stage/social_records.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {
constexpr size_t kGlobalNameBytes = 127;
}

CFittingRoom::CFittingRoom(CWndManagerEx* wnd, CStageProc* proc, const char* globalName, int previewId, int listId)
    : wnd_(wnd),
      proc_(proc),
      globalName_(globalName ? std::string(globalName).substr(0, kGlobalNameBytes) : std::string()),
      previewId_(previewId),
      listId_(listId) {}

bool CSalonFitting::Begin(WndHandle window, int controlId) {
    if (!wnd_ || !window || !wnd_->GetWnd(window)) return false;
    auto* control = dynamic_cast<CWndCustom*>(wnd_->FindChild(window, controlId));
    if (!control) return false;
    control->content = this;
    return true;
}

// ---- the salon rows ----

namespace {

// The generic command that buys the salon's choice: (37, item id, row).
constexpr int kSalonBuyCommand = 37;

CSalonFitting* StageSalon() {
    SocialRecords* social = CurrentStageSocial();
    return social ? social->salon.get() : nullptr;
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
    RegisterRowFunction("salonfitting", LuaFn<&SalonFittingRow>);
    RegisterRowFunction("salontallfitting", LuaFn<&SalonTallFittingRow>);
    RegisterRowFunction("turnsalonfitting", LuaFn<&TurnSalonFittingRow>);
    RegisterRowFunction("salonok", LuaFn<&SalonOkRow>);
}
