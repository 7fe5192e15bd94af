// The binder's shared helpers: the argument count check, 64-bit values as text, library rows.
#include "client/ui/lua/lua_bind.h"

#include <charconv>

#include "client/ui/lua/lua_guard.h"
#include "engine/util/format_checked.h"  // before client_utils.h, whose print template uses it
#include "engine/util/client_utils.h"

void LuaCheckCount(lua_State* L, int n) {
    const int top = lua_gettop(L);
    if (n == 0 || n > top || n < -top) luaL_argerror(L, n, "Not enough parameters");
}

lua_Number LuaCheckedNumberSlow(lua_State* L, int n) {
    LuaCheckCount(L, n);
    return luaL_checknumber(L, n);
}

void LuaPushU64(lua_State* L, uint64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    lua_pushlstring(L, text, static_cast<size_t>(end - text));
}

int64_t ParseLuaInt64(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint64_t value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return 0;
    for (const char* p = end; p < last; ++p)
        if (!(*p == ' ' || (*p >= '\t' && *p <= '\r'))) return 0;
    return static_cast<int64_t>(negative ? uint64_t(0) - value : value);
}

void LuaPushTop(lua_State* L) {
    if (lua_gettop(L) > 0) {
        lua_pushvalue(L, -1);
        return;
    }
    lua_Debug running{};
    if (lua_getstack(L, 0, &running) && lua_getinfo(L, "f", &running)) return;
    lua_pushnil(L);
}

namespace {

// Pushes the library table and makes it the global `name` (without metamethods): the table
// registered before in the loaded modules, else a table the global already holds, else a new
// one. Answers whether a script's value of another kind was replaced.
bool PushLibraryTable(lua_State* L, const char* name) {
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    const int loaded = lua_gettop(L);
    lua_pushstring(L, name);
    lua_rawget(L, loaded);
    LuaRawGetGlobal(L, name);
    const int global = lua_gettop(L);
    bool conflict = false;
    if (!lua_istable(L, global - 1)) {
        lua_remove(L, global - 1);  // nil or a value no registration left: not the library
        if (!lua_istable(L, -1)) {
            conflict = !lua_isnil(L, -1);
            lua_pop(L, 1);
            lua_newtable(L);
        }
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, loaded);
    } else if (lua_rawequal(L, global - 1, global)) {
        lua_pop(L, 1);
    } else {
        conflict = !lua_isnil(L, global);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, -1);
    LuaRawSetGlobal(L, name);
    return conflict;
}

}  // namespace

void RegisterLuaLibrary(lua_State* L, const char* name, std::span<const luaL_Reg> rows) {
    if (!L || !name) return;
    bool conflict = false;
    const int status = LuaProtectedCall(L, [&](lua_State* S) {
        conflict = PushLibraryTable(S, name);
        for (const luaL_Reg& row : rows) {
            lua_pushstring(S, row.name);
            lua_pushcfunction(S, row.func);
            lua_rawset(S, -3);
        }
    });
    if (conflict) {
        TraceRecord("RegisterLuaLibrary:nameConflict");
        DebugPrintMonitor("name conflict for module '%s': the library replaces the script's value\n", name);
    }
    if (status != 0) {
        TraceRecord("RegisterLuaLibrary:failed");
        DebugPrintMonitor("cannot register the Lua library '%s' (%s)\n", name, LuaErrorText(L, "?").c_str());
        lua_pop(L, 1);
    }
}
