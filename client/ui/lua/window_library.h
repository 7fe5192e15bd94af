// The rows of the Lua "window" library, registered by InitWindowLua in this order.
#pragma once
#include <span>

extern "C" {
#include <lauxlib.h>
}

std::span<const luaL_Reg> WindowLibraryRows();
