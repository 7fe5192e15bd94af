// The panic handler, and the raw global access and error text that native code uses inside its
// protected calls.
#include "client/ui/lua/lua_guard.h"

#include <cstdio>

#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

namespace {

int g_panics = 0;

int Panic(lua_State* L) {
    ++g_panics;
    TraceRecord("Lua:panic");
    char text[600];
    // The std::string from LuaErrorText dies at the end of this statement; one still alive at the
    // longjmp below would never be destroyed.
    FormatChecked(text, sizeof text, "Lua panic (%s)\n", LuaErrorText(L, "?").c_str());
    DebugPrintMonitorText(text);
    if (lua_guard_detail::PanicPoint* point = lua_guard_detail::innermost) {
        // Unlinked before the jump, so a later panic goes to the next boundary out and not to a
        // frame already left.
        lua_guard_detail::innermost = point->outer;
        std::longjmp(point->jump, 1);
    }
    return 0;  // no boundary: Lua ends the process
}

}  // namespace

void InstallLuaPanicHandler(lua_State* L) {
    if (L) lua_atpanic(L, Panic);
}

int LuaPanicCount() { return g_panics; }

std::string LuaErrorText(lua_State* L, const char* otherwise) {
    size_t size = 0;
    switch (lua_type(L, -1)) {
        case LUA_TSTRING: {
            const char* text = lua_tolstring(L, -1, &size);
            return std::string(text, size);
        }
        case LUA_TNUMBER: {
            // Formatted here because lua_tolstring would turn the stack slot into a string and
            // allocate, which can raise a memory error, even inside the panic handler. 3.0 gives
            // "3".
            char text[64];
            std::snprintf(text, sizeof text, "%.14g", lua_tonumber(L, -1));  // Lua 5.1's LUA_NUMBER_FMT
            return text;
        }
        default:
            return otherwise ? otherwise : "";
    }
}

void LuaRawGetGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

void LuaRawSetGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    // lua_rawset wants the key below the value: value, name becomes name, value, and both are
    // popped.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}
