// The battle pass window's "game" rows over the stage proc's battle pass record.
#include "client/progression/battle_pass/battle_pass_rows.h"

#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Passes the window scripts' calls on to the battle pass record, which each row looks up again
// through the current stage proc. Without a stage proc, or when its progression set is not a
// ProgressionRecords, the lookup gives null and the row does nothing.
CBattlePass* StageBattlePass() {
    auto* records = CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
    return records ? &records->battlePass : nullptr;
}

void ChangePage(LuaInt page) {
    if (CBattlePass* pass = StageBattlePass()) pass->ChangePage(page, false);
}

void Action(LuaInt kind) {
    if (CBattlePass* pass = StageBattlePass()) pass->DoAction(kind);
}

void Open(LuaInt page) {
    if (CBattlePass* pass = StageBattlePass()) pass->Open(page);
}

}  // namespace

void RegisterBattlePassRows() {
    RegisterRowFunction("BattlePassChangePage", LuaFn<&ChangePage>);
    RegisterRowFunction("BattlePassAction", LuaFn<&Action>);
    RegisterRowFunction("BattlePassOpen", LuaFn<&Open>);
}
