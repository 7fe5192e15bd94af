// The module rows of "game": the reward modules' and the star-card module's.
#include "client/progression/modules/module_rows.h"

#include "client/progression/modules/reward_modules.h"
#include "client/progression/modules/star_card_module.h"
#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

template <class Module>
Module* StageModule(int kind) {
    auto* records = CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
    return records ? records->ModuleOf<Module>(kind) : nullptr;
}

const CLoginRewardHandler* LoginModule() { return StageModule<CLoginRewardHandler>(2); }
CModuleStarcardHandler* StarCards() { return StageModule<CModuleStarcardHandler>(CModuleStarcardHandler::kKind); }

// game.getlogindaysthismonth()
int32_t LoginDaysThisMonth() {
    const CLoginRewardHandler* login = LoginModule();
    return login ? login->loginDays() : 1;
}

// game.cangetreward(day)
int32_t CanGetReward(LuaInt day) {
    const CLoginRewardHandler* login = LoginModule();
    return login ? login->GetDayState(day) : 0;
}

// game.getStarPower()
uint32_t StarPower() {
    const CModuleStarcardHandler* star = StarCards();
    return star ? uint32_t(star->GetStarPower()) : 0;
}

// game.showMainStarCard(handle): the equipped cards, the level-up card and the saved cards.
void ShowMainStarCard(LuaNum handle) {
    if (CModuleStarcardHandler* star = StarCards()) {
        star->ShowEquippedCards(WndHandle(handle.value));
        star->ShowLevelUpCard(WndHandle(handle.value));
        star->ShowSavedCards(WndHandle(handle.value));
    }
}

// game.showTempSlot(handle): the temporary slots, the bingo board and the coins.
void ShowTempSlot(LuaNum handle) {
    if (const CModuleStarcardHandler* star = StarCards()) star->ShowTempSlots(WndHandle(handle.value));
}

// game.autoGetStarCard()
void AutoGetStarCard() {
    if (CModuleStarcardHandler* star = StarCards()) star->StartAutoDraw();
}

}  // namespace

void RegisterModuleRows() {
    RegisterRowFunction("getlogindaysthismonth", LuaFn<&LoginDaysThisMonth>);
    RegisterRowFunction("cangetreward", LuaFn<&CanGetReward>);
    RegisterRowFunction("getStarPower", LuaFn<&StarPower>);
    RegisterRowFunction("showMainStarCard", LuaFn<&ShowMainStarCard>);
    RegisterRowFunction("showTempSlot", LuaFn<&ShowTempSlot>);
    RegisterRowFunction("autoGetStarCard", LuaFn<&AutoGetStarCard>);
}
