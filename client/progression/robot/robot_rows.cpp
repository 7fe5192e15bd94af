// The "game" rows of the auto-play robot: the window scripts' access to the settings store by
// variable id, and the few functions that control the robot itself (the auto-fight check, the
// history line, the definition test).
#include "client/progression/robot/robot_rows.h"

#include <string_view>

#include "client/progression/robot/robot_data.h"
#include "client/stage/notices/notices_area.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Ten minutes of ticks at 60 a second.
constexpr int kAutoFightCheckTicks = 36000;
constexpr std::string_view kDefinedName = "__CLOTHES_AND_MONEY";

CRobotData& Store() { return *CRobotData::Instance(); }

// The store's rows read their arguments from the last to the first: a call short of arguments
// raises "Not enough parameters" for its last position before anything is read or changed.
template <class... A>
constexpr int ArgumentSlots(void (*)(A...)) {
    return (0 + ... + LuaArg<std::decay_t<A>>::kSlots);
}
template <class R, class... A>
constexpr int ArgumentSlots(R (*)(A...)) {
    return (0 + ... + LuaArg<std::decay_t<A>>::kSlots);
}
template <auto F>
int LastFirst(lua_State* L) {
    constexpr int slots = ArgumentSlots(F);
    if constexpr (slots > 0) LuaCheckCount(L, slots);
    return LuaFn<F>(L);
}

// ---- the settings store ----

void RemoveVar(LuaNum id) { Store().RemoveVar(id); }
void AddIntList(LuaNum id, LuaNum value) { Store().AddIntListItem(id, int32_t(value.value)); }
void AddInt2List(LuaNum id, LuaNum first, LuaNum second) {
    Store().AddInt2ListItem(id, int32_t(first.value), int32_t(second.value));
}
void AddStringList(LuaNum id, std::string_view text) { Store().AddStringListItem(id, text); }
void ClearList(LuaNum id) { Store().ClearList(id); }
int32_t GetListCount(LuaNum id) { return Store().GetListCount(id); }
void SetInt(LuaNum id, LuaInt value) { Store().SetInt(id, value); }
void SetBool(LuaNum id, bool value) { Store().SetBool(id, value ? 1 : 0); }
// The length is the script's: bytes past its string are stored as zeros, never read.
void SetString(LuaNum id, std::string_view text, LuaInt length) { Store().SetString(id, text, length); }
void SetIntList(LuaNum id, LuaInt index, LuaInt value) { Store().SetIntListItem(id, index, value); }
void SetInt2List(LuaNum id, LuaInt index, LuaInt first, LuaInt second) {
    Store().SetInt2ListItem(id, index, first, second);
}
void SetStringList(LuaNum id, LuaInt index, std::string_view text) { Store().SetStringListItem(id, index, text); }
int32_t GetInt(LuaNum id) { return Store().GetInt(id); }
bool GetBool(LuaNum id) { return Store().GetBool(id) != 0; }
const char* GetString(LuaNum id) { return Store().GetString(id); }
int32_t GetIntList(LuaNum id, LuaNum index) { return Store().GetIntListItem(id, int32_t(index.value)); }
int32_t GetInt2ListFirst(LuaNum id, LuaNum index) { return Store().GetInt2ListFirst(id, int32_t(index.value)); }
int32_t GetInt2ListSecond(LuaNum id, LuaNum index) { return Store().GetInt2ListSecond(id, int32_t(index.value)); }
const char* GetStringList(LuaNum id, LuaNum index) { return Store().GetStringListItem(id, int32_t(index.value)); }
void RemoveIntList(LuaNum id, LuaNum index) { Store().RemoveIntListItem(id, int32_t(index.value)); }
void RemoveInt2List(LuaNum id, LuaNum index) { Store().RemoveInt2ListItem(id, int32_t(index.value)); }
void RemoveStringList(LuaNum id, LuaNum index) { Store().RemoveStringListItem(id, int32_t(index.value)); }

// ---- the robot ----

void CheckAutoFight(bool enable) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || NoticesArea::AutoFightCheckStopped()) return;
    if (enable && proc->autoFightCheckTimer == 0) {
        proc->AddAutoFightCheckTimer(kAutoFightCheckTicks);
        return;
    }
    // A second enable while an id is stored clears the check (also one that already ran out).
    if (proc->autoFightCheckTimer) proc->RemoveTimer(proc->autoFightCheckTimer);
    proc->autoFightCheckTimer = 0;
}

void SetRobotIsRun(bool) {}
void NoArguments() {}

bool IsDef(std::string_view text) { return text == kDefinedName; }

// One true result when the line was written, none otherwise.
LuaPushed InsertStringToHistory(lua_State* L, std::string_view text) {
    if (!GetStageUi().AddAutoHistoryLine(text.data())) return {0};
    lua_pushboolean(L, 1);
    return {1};
}

struct RobotRow {
    const char* name;
    lua_CFunction function;
};

constexpr RobotRow kRobotRows[] = {
    {"robotvar_removevar", LastFirst<&RemoveVar>},
    {"robotvar_add_intlist", LastFirst<&AddIntList>},
    {"robotvar_add_int2list", LastFirst<&AddInt2List>},
    {"robotvar_add_stringlist", LastFirst<&AddStringList>},
    {"robotvar_clear_list", LastFirst<&ClearList>},
    {"robotvar_getnum_list", LastFirst<&GetListCount>},
    {"setrobotvar_int", LastFirst<&SetInt>},
    {"setrobotvar_bool", LastFirst<&SetBool>},
    {"setrobotvar_string", LastFirst<&SetString>},
    {"setrobotvar_intlist", LastFirst<&SetIntList>},
    {"setrobotvar_int2list", LastFirst<&SetInt2List>},
    {"setrobotvar_stringlist", LastFirst<&SetStringList>},
    {"getrobotvar_int", LastFirst<&GetInt>},
    {"getrobotvar_bool", LastFirst<&GetBool>},
    {"getrobotvar_string", LastFirst<&GetString>},
    {"getrobotvar_intlist", LastFirst<&GetIntList>},
    {"getrobotvar1_int2list", LastFirst<&GetInt2ListFirst>},
    {"getrobotvar2_int2list", LastFirst<&GetInt2ListSecond>},
    {"getrobotvar_stringlist", LastFirst<&GetStringList>},
    {"removerobotvar_intlist", LastFirst<&RemoveIntList>},
    {"removerobotvar_int2list", LastFirst<&RemoveInt2List>},
    {"removerobotvar_stringlist", LastFirst<&RemoveStringList>},
    {"checkautofight", LuaFn<&CheckAutoFight>},
    {"setrobotisrun", LuaFn<&SetRobotIsRun>},
    {"autosetsearchpoint", LuaFn<&NoArguments>},
    {"autoviewsearcharea", LuaFn<&NoArguments>},
    {"isdef", LuaFn<&IsDef>},
    {"insertstringtohistory", LuaFn<&InsertStringToHistory>},
};

}  // namespace

void RegisterRobotRows() {
    for (const RobotRow& row : kRobotRows) RegisterRowFunction(row.name, row.function);
}
