// The module rows of "game": the reward modules'.
#include "client/progression/modules/module_rows.h"

#include "client/progression/modules/reward_modules.h"
#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Null when there is no current stage, when its progression object is not a ProgressionRecords, or
// when ModuleOf gives null, so callers need a fallback value. The kind and the class are passed
// separately and must belong together, as 2 and CLoginRewardHandler do.
template <class Module>
Module* StageModule(int kind) {
    auto* records = CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
    return records ? records->ModuleOf<Module>(kind) : nullptr;
}

const CLoginRewardHandler* LoginModule() { return StageModule<CLoginRewardHandler>(2); }

// game.getlogindaysthismonth()
int32_t LoginDaysThisMonth() {
    const CLoginRewardHandler* login = LoginModule();
    // The fallback of 1 equals the count a new login module starts with.
    return login ? login->loginDays() : 1;
}

// game.cangetreward(day)
int32_t CanGetReward(LuaInt day) {
    const CLoginRewardHandler* login = LoginModule();
    // Without the module a day reads as not reached; otherwise 1 is claimable and -1 already
    // taken.
    return login ? login->GetDayState(day) : 0;
}

}  // namespace

void RegisterModuleRows() {
    RegisterRowFunction("getlogindaysthismonth", LuaFn<&LoginDaysThisMonth>);
    RegisterRowFunction("cangetreward", LuaFn<&CanGetReward>);
}
