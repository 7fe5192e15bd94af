// The rows of the Lua libraries "game" and "system".
#include "client/ui_logic/lua/game_library.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"

namespace {

constexpr int kSystemKind = 7;

// game.logout: leaves the world (the login proc follows, also without an answer).
void Logout() {
    if (CurrentStageProc) CurrentStageProc->LeaveGame();
}

// game.addsystemmessage(text id): the text as a system line.
void AddSystemMessageById(LuaInt textId) {
    const char* text = GetMsgString(textId.value);
    CStageProc::AddSystemMessage(text ? text : "", kSystemKind);
}

constexpr luaL_Reg kGameRows[] = {
    {"logout", LuaFn<&Logout>},
    {"addsystemmessage", LuaFn<&AddSystemMessageById>},
};

}  // namespace

std::span<const luaL_Reg> GameLibraryRows() { return kGameRows; }
// The system rows (volumes, screen modes) come with the display settings.
std::span<const luaL_Reg> SystemLibraryRows() { return {}; }

void RegisterGameLibraries() {
    CLuaObj* lua = GetLuaObj();
    if (!lua || !lua->state()) return;
    RegisterLuaLibrary(lua->state(), "game", GameLibraryRows());
    RegisterLuaLibrary(lua->state(), "system", SystemLibraryRows());
}
