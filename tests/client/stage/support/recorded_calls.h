// The calls a stage test recorded, as one line of text each kind: the Lua functions that the
// test's recording scripts append to the global CALLS, and the window-side calls of the seams.
#pragma once

#include <string>

#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/stage_harness.h"

extern "C" {
#include <lua.h>
}

namespace stage_test {

// The global CALLS of the window Lua state without its trailing blanks ("" when unset).
inline std::string RecordedLuaCalls() {
    lua_State* L = GetLua().state();
    lua_getfield(L, LUA_GLOBALSINDEX, "CALLS");
    const char* called = lua_tostring(L, -1);
    std::string text = called ? called : "";
    lua_pop(L, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The recorded seam calls as "Name(arg arg) Name(arg)".
inline std::string SeamCallsText() {
    std::string out;
    for (const SeamCall& c : SeamCalls()) out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
    return out;
}

}  // namespace stage_test
