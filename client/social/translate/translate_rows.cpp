// The translation row of "game".
#include "client/social/translate/translate_rows.h"

#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// game.OnTranslate(kind [, view handle, button handle]): kind 1 the chat entry beside a row
// button, kinds 3 to 6 the panels; without arguments, or of another kind, nothing.
void OnTranslateRow(LuaOpt<LuaInt> kind, LuaOpt<LuaNum> view, LuaOpt<LuaNum> button) {
    SocialRecords* social = CurrentStageProc ? SocialRecordsOf(*CurrentStageProc) : nullptr;
    if (social) social->translate.Request(kind.value.value, WndHandle(view.value.value), WndHandle(button.value.value));
}

}  // namespace

void RegisterTranslateRows() { RegisterRowFunction("OnTranslate", LuaFn<&OnTranslateRow>); }
