// The Lua libraries "game" and "system" of the game world: the functions the in-game window
// scripts call. Each feature adds its rows; the stage proc registers both libraries in the
// window Lua state when it is made.
#pragma once
#include <span>
#include <string_view>

extern "C" {
#include <lauxlib.h>
}

std::span<const luaL_Reg> GameLibraryRows();
std::span<const luaL_Reg> SystemLibraryRows();
// Whether "game" or "system" has a row of this name marked as supplied by a feature library
// (FeatureRow in game_rows.def): the only names the row registry may supply.
bool IsFeatureRow(std::string_view name);
// Registers "game" and "system" in the window Lua state (nothing without one). A name in the row
// registry that marks no row is refused: traced once ("row not accepted: <name>") and never run.
void RegisterGameLibraries();
