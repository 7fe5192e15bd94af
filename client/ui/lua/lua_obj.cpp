// The Lua state object and its life cycle.
#include "client/ui/lua/lua_obj.h"

#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

struct WindowLua {
    std::unique_ptr<CLuaObj> obj;
    CWndManagerEx* windowManager = nullptr;
    bool debug = false;
    std::string scriptFolder;
};

WindowLua& W() {
    static WindowLua w;
    return w;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Pushes the global and answers its type.
int PushGlobal(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    return lua_type(L, -1);
}

// Text chunks only: a precompiled chunk (first byte ESC) could break the VM's invariants.
int LoadChecked(lua_State* L, const char* bytes, size_t size, const char* chunkName) {
    if (size > 0 && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, "binary chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(L, bytes, size, chunkName) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

// loadstring (text [, chunk name]).
int SafeLoadString(lua_State* L) {
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, bytes);
    return LoadChecked(L, bytes, size, chunkName);
}

// load (function [, chunk name]): the pieces are gathered first, then checked like a text.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    return LoadChecked(L, bytes, size, chunkName);
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction f) {
    if (f) lua_pushcfunction(L, f);
    else lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace

CLuaObj::CLuaObj() {
    state_ = luaL_newstate();
    if (!state_) return;
    OpenLibrary(state_, luaopen_base, "");
    OpenLibrary(state_, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(state_, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(state_, luaopen_math, LUA_MATHLIBNAME);
    // Scripts reach no file: no dofile or loadfile; and only text chunks load.
    SetGlobalFunction(state_, "dofile", nullptr);
    SetGlobalFunction(state_, "loadfile", nullptr);
    SetGlobalFunction(state_, "loadstring", SafeLoadString);
    SetGlobalFunction(state_, "load", SafeLoad);
}

CLuaObj::~CLuaObj() {
    if (state_) lua_close(state_);
    state_ = nullptr;
}

void CLua::CallFunction(const char* name) {
    if (!state_ || !name) return;
    lua_getfield(state_, LUA_GLOBALSINDEX, name);
    if (lua_pcall(state_, 0, 0, 0) != 0) {
        if (reportErrors) {
            const char* message = lua_tostring(state_, -1);
            std::fprintf(stderr, "error calling function (%s)\n", message ? message : "?");
        }
        lua_pop(state_, 1);
    }
}

void CLua::SetGlobalInt(const char* name, int value) {
    if (!state_ || !name) return;
    lua_pushnumber(state_, value);
    lua_setfield(state_, LUA_GLOBALSINDEX, name);
}

void CLua::SetGlobalBool(const char* name, bool value) {
    if (!state_ || !name) return;
    lua_pushboolean(state_, value);
    lua_setfield(state_, LUA_GLOBALSINDEX, name);
}

int CLua::GetGlobalInt(const char* name) {
    if (!state_ || !name) return 0;
    int result = 0;
    if (PushGlobal(state_, name) == LUA_TNUMBER) {
        double v = std::nearbyint(lua_tonumber(state_, -1));  // default rounding: half to even
        if (v >= -2147483648.0 && v <= 2147483647.0) result = static_cast<int>(v);
    }
    lua_pop(state_, 1);
    return result;
}

bool CLua::GetGlobalBool(const char* name) {
    if (!state_ || !name) return false;
    PushGlobal(state_, name);
    bool result = lua_toboolean(state_, -1) != 0;
    lua_pop(state_, 1);
    return result;
}

uint32_t CLua::GetGlobalNumber(const char* name) {
    if (!state_ || !name) return 0;
    uint32_t result = 0;
    if (PushGlobal(state_, name) == LUA_TNUMBER) {
        double v = std::trunc(lua_tonumber(state_, -1));
        // Low 32 bits of the truncated number; out of the 64-bit range (or NaN) gives 0.
        if (v > -9223372036854775808.0 && v < 9223372036854775808.0)
            result = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
    lua_pop(state_, 1);
    return result;
}

bool CLua::IsGlobalOfType(const char* name, int luaType) {
    if (!state_ || !name) return false;
    bool result = PushGlobal(state_, name) == luaType && luaType != LUA_TNIL;
    lua_pop(state_, 1);
    return result;
}

void SetWindowLuaDebug(bool debug) { W().debug = debug; }

bool InitWindowLua(CWndManagerEx* windowManager) {
    WindowLua& w = W();
    w.windowManager = windowManager;
    w.obj.reset();
    w.obj = std::make_unique<CLuaObj>();
    w.obj->reportErrors = w.debug;
    return true;
}

void DestroyWindowLua() { W().obj.reset(); }
CLuaObj* GetLuaObj() { return W().obj.get(); }
CWndManagerEx* GetLuaWindowManager() { return W().windowManager; }

void SetLuaScriptFolder(const char* folder) { W().scriptFolder = folder ? folder : ""; }
const char* GetLuaScriptFolder() { return W().scriptFolder.c_str(); }
