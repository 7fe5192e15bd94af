// The world-boss window's "game" row over the stage proc's world-boss list.
#include "client/progression/world_boss/world_boss_rows.h"

#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

void WorldBossOpenRow() {
    auto* records = CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
    if (records) records->worldBoss.Refresh();
}

}  // namespace

void RegisterWorldBossRows() { RegisterRowFunction("WorldBossOpen", LuaFn<&WorldBossOpenRow>); }
