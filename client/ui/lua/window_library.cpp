// The Lua "window" library: its functions arrive with the window toolkit's script binding; until
// then the library is an empty table.
#include "client/ui/lua/window_library.h"

std::span<const luaL_Reg> WindowLibraryRows() { return {}; }
