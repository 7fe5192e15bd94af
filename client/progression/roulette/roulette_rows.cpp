// The roulette window's "game" rows over the stage proc's roulette.
#include "client/progression/roulette/roulette_rows.h"

#include "client/progression/stage/progression_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Lets the window's scripts close the roulette, start a spin and show a log tooltip. Each row
// looks up the current stage's roulette anew on every call and does nothing when there is no stage
// or its progression holds no such records.
CRoulette* StageRoulette() {
    auto* records = CurrentStageProc ? dynamic_cast<ProgressionRecords*>(&CurrentStageProc->progression()) : nullptr;
    return records ? &records->roulette : nullptr;
}

void RouletteCloseRow() {
    if (CRoulette* roulette = StageRoulette()) roulette->Close();
}

void RouletteStartRow(LuaInt type) {
    if (CRoulette* roulette = StageRoulette()) roulette->Start(type);
}

// game.roulettelogtooltip(row, column): the column makes no difference.
void RouletteLogTooltipRow(LuaInt row, LuaInt) {
    if (CRoulette* roulette = StageRoulette()) roulette->ShowLogTooltip(row);
}

}  // namespace

// Scripts call the rows by these strings, so a changed name here must change there too.
void RegisterRouletteRows() {
    RegisterRowFunction("rouletteclose", LuaFn<&RouletteCloseRow>);
    RegisterRowFunction("roulettestart", LuaFn<&RouletteStartRow>);
    RegisterRowFunction("roulettelogtooltip", LuaFn<&RouletteLogTooltipRow>);
}
