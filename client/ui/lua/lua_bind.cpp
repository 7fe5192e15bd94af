// The binder's shared helpers: the argument count check, 64-bit values as text, library rows.
#include "client/ui/lua/lua_bind.h"

#include <charconv>
#include <vector>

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

void RegisterLuaLibrary(lua_State* L, const char* name, std::span<const luaL_Reg> rows) {
    std::vector<luaL_Reg> terminated(rows.begin(), rows.end());
    terminated.push_back({nullptr, nullptr});
    luaL_register(L, name, terminated.data());
    lua_pop(L, 1);
}
