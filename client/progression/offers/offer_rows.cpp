// The activity board's and the offer window's "game" rows over the stage proc's records.
#include "client/progression/offers/offer_rows.h"

#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Forwards script calls to the activity board and the offer record of the current stage. The
// records are looked up again on each call through StageRecords, so the rows are registered once
// and hold no pointer to a stage that may since have gone. A call does nothing when there is no
// stage proc or when its progression object is not a ProgressionRecords. BoardRow and OfferRow
// take the member function as a template argument, which gives each script name its own plain
// function.
ProgressionRecords* StageRecords() {
    return CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
}

template <void (CActBoard::*Member)()>
void BoardRow() {
    if (ProgressionRecords* records = StageRecords()) (records->actBoard.*Member)();
}

template <void (CTimeLimitBuy::*Member)()>
void OfferRow() {
    if (ProgressionRecords* records = StageRecords()) (records->timeLimitBuy.*Member)();
}

// Written out by hand because BoardRow accepts only members without parameters.
void ToggleHideTodayRow(LuaNum handle) {
    if (ProgressionRecords* records = StageRecords()) records->actBoard.ToggleHideToday(handle.value);
}

}  // namespace

void RegisterOfferRows() {
    RegisterRowFunction("initActBoardListBtn", LuaFn<&BoardRow<&CActBoard::InitListButtons>>);
    RegisterRowFunction("onClickActBoardListBtn", LuaFn<&BoardRow<&CActBoard::OnClickListButton>>);
    RegisterRowFunction("openActBoardTypeWnd", LuaFn<&BoardRow<&CActBoard::OpenTypeWnd>>);
    RegisterRowFunction("updateABLoginRawardData", LuaFn<&BoardRow<&CActBoard::FillLoginRewardPage>>);
    RegisterRowFunction("updateABOnlineRawardData", LuaFn<&BoardRow<&CActBoard::FillOnlineRewardPage>>);
    RegisterRowFunction("toggleActBoardHideToday", LuaFn<&ToggleHideTodayRow>);
    RegisterRowFunction("TimeLimitBuyOpenWndInitData", LuaFn<&OfferRow<&CTimeLimitBuy::OpenWndInitData>>);
    RegisterRowFunction("TimeLimitBuyOnClickListBtn", LuaFn<&OfferRow<&CTimeLimitBuy::ShowSelected>>);
    RegisterRowFunction("TimeLimitBuyDoBuy", LuaFn<&OfferRow<&CTimeLimitBuy::DoBuy>>);
}
