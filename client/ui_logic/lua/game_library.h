// The Lua libraries "game" and "system" of the game world: the functions the in-game window
// scripts call. Each feature adds its rows; the stage proc registers both libraries in the
// window Lua state when it is made.
#pragma once
#include <span>

extern "C" {
#include <lauxlib.h>
}

std::span<const luaL_Reg> GameLibraryRows();
std::span<const luaL_Reg> SystemLibraryRows();
// Registers "game" and "system" in the window Lua state (nothing without one).
void RegisterGameLibraries();
