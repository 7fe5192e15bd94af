// The Lua state object: sandboxed creation, the call family, argument readers, globals and the
// life cycle with its deferral while a call runs.
#include "client/ui/lua/lua_obj.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/window_library.h"
#include "client/ui/lua/window_script_lua.h"
#include "client/ui/wnd/ui_host.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lualib.h>
}

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

struct WindowLua {
    std::unique_ptr<CLuaObj> obj;
    bool debug = false;
    std::string scriptFolder;
    bool runningDeferred = false;
    std::deque<std::function<void()>> deferred;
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

bool IsBinaryChunk(const char* bytes, size_t size) { return size > 0 && bytes[0] == LUA_SIGNATURE[0]; }
constexpr const char* kBinaryRefused = "binary chunks are not accepted";

// loadstring (text [, chunk name]): text chunks only.
int SafeLoadString(lua_State* L) {
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, bytes);
    if (IsBinaryChunk(bytes, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kBinaryRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, bytes, size, chunkName) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The base library's reader for load, which also looks at the first byte delivered: a binary
// chunk ends the reading at once (an empty chunk is compiled and then refused).
struct CheckedReader {
    bool first = true;
    bool binary = false;
};

const char* ReadFragment(lua_State* L, void* data, size_t* size) {
    auto* reader = static_cast<CheckedReader*>(data);
    if (reader->binary) {  // the end stays the end: the parser asks again after an empty fragment
        *size = 0;
        return nullptr;
    }
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
        return nullptr;
    }
    lua_replace(L, 3);  // keeps the fragment alive while the parser reads it
    const char* fragment = lua_tolstring(L, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (IsBinaryChunk(fragment, *size)) {
            reader->binary = true;
            *size = 0;
            return nullptr;
        }
    }
    return fragment;
}

// load (function [, chunk name]).
int SafeLoad(lua_State* L) {
    CheckedReader reader;
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // slot 3 holds the current fragment
    const int status = lua_load(L, ReadFragment, &reader, chunkName);
    if (status == 0 && !reader.binary) return 1;
    if (status == 0) {
        lua_pop(L, 1);
        lua_pushstring(L, kBinaryRefused);
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction f) {
    if (f) lua_pushcfunction(L, f);
    else lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace

int32_t LuaRoundToInt(double value) {
    double r = std::floor(value);
    const double rest = value - r;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return static_cast<int32_t>(LuaTruncToUnsigned(r));
}

uint32_t LuaTruncToUnsigned(double value) {
    if (!(std::fabs(value) < kTwoTo63)) return 0;  // also NaN
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// ---- call depth and deferred actions ----

bool DeferWhileLuaRuns(std::function<void()> action) {
    if (lua_call_detail::depth == 0) return false;
    W().deferred.push_back(std::move(action));
    lua_call_detail::deferredPending = true;
    return true;
}

void RunDeferredLuaActions() {
    WindowLua& w = W();
    if (w.runningDeferred) return;  // the outer loop goes on with the rest
    w.runningDeferred = true;
    while (lua_call_detail::depth == 0 && !w.deferred.empty()) {
        std::function<void()> action = std::move(w.deferred.front());
        w.deferred.pop_front();
        lua_call_detail::deferredPending = !w.deferred.empty();
        action();
    }
    lua_call_detail::deferredPending = !w.deferred.empty();
    w.runningDeferred = false;
}

// ---- CLua ----

bool CLua::PushFunction(const char* name) {
    if (!name) return false;
    lua_getfield(state_, LUA_GLOBALSINDEX, name);
    return true;
}

void CLua::ReportAndPop() {
    if (reportErrors) {
        const char* message = lua_tostring(state_, -1);
        char text[1024];
        FormatChecked(text, sizeof text, "error calling function (%s)", message ? message : "?");
        DebugPrintMonitorText(text);
        DebugPrintMonitorText("\n");
    }
    lua_pop(state_, 1);
}

bool CLua::ProtectedCall(int argumentCount, int resultCount) {
    if (lua_pcall(state_, argumentCount, resultCount, 0) == 0) return true;
    ReportAndPop();
    return false;
}

void CLua::Call(int n) {
    if (!state_) return;
    LuaCallScope scope;
    ProtectedCall(n, 0);
}

int32_t CLua::CallNumberResult(int n) {
    if (!state_) return 0;
    LuaCallScope scope;
    if (!ProtectedCall(n, 1)) return 0;
    const int32_t result = lua_isnumber(state_, -1) ? LuaRoundToInt(lua_tonumber(state_, -1)) : 0;
    lua_pop(state_, 1);
    return result;
}

uint32_t CLua::CallUnsignedResult(int n) {
    if (!state_) return 0;
    LuaCallScope scope;
    if (!ProtectedCall(n, 1)) return 0;
    const uint32_t result = lua_isnumber(state_, -1) ? LuaTruncToUnsigned(lua_tonumber(state_, -1)) : 0;
    lua_pop(state_, 1);
    return result;
}

bool CLua::CallBoolResult(int n) {
    if (!state_) return false;
    LuaCallScope scope;
    if (!ProtectedCall(n, 1)) return false;
    const bool result = lua_toboolean(state_, -1) != 0;
    lua_pop(state_, 1);
    return result;
}

uint32_t CLua::CheckArgNumber(int n) {
    LuaCheckCount(state_, n);
    return LuaTruncToUnsigned(luaL_checknumber(state_, n));
}

int32_t CLua::CheckArgInt(int n) {
    LuaCheckCount(state_, n);
    return LuaRoundToInt(luaL_checknumber(state_, n));
}

const char* CLua::CheckArgString(int n, size_t* length) {
    LuaCheckCount(state_, n);
    return luaL_checklstring(state_, n, length);
}

bool CLua::CheckArgBool(int n) {
    LuaCheckCount(state_, n);
    return lua_toboolean(state_, n) != 0;
}

int64_t CLua::CheckArgInt64(int n) {
    LuaCheckCount(state_, n);
    size_t size = 0;
    const char* text = luaL_checklstring(state_, n, &size);
    return ParseLuaInt64(std::string_view(text, size));
}

uint32_t CLua::ToNumber(int n) { return lua_isnumber(state_, n) ? LuaTruncToUnsigned(lua_tonumber(state_, n)) : 0; }

uint32_t CLua::PopNumber(int n) {
    const uint32_t value = ToNumber(-n);
    lua_pop(state_, n);
    return value;
}

int32_t CLua::PopInt(int n) {
    const int32_t value = lua_isnumber(state_, -n) ? LuaRoundToInt(lua_tonumber(state_, -n)) : 0;
    lua_pop(state_, n);
    return value;
}

bool CLua::PopBool(int n) {
    const bool value = lua_toboolean(state_, -n) != 0;
    lua_pop(state_, n);
    return value;
}

void CLua::PushUnsigned(uint32_t value) { lua_pushnumber(state_, static_cast<lua_Number>(value)); }

void CLua::PushU64(uint64_t value) { LuaPushU64(state_, value); }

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
    PushGlobal(state_, name);
    return PopInt(1);
}

bool CLua::GetGlobalBool(const char* name) {
    if (!state_ || !name) return false;
    PushGlobal(state_, name);
    return PopBool(1);
}

uint32_t CLua::GetGlobalNumber(const char* name) {
    if (!state_ || !name) return 0;
    PushGlobal(state_, name);
    return PopNumber(1);
}

bool CLua::IsGlobalOfType(const char* name, int luaType) {
    if (!state_ || !name) return false;
    bool result = PushGlobal(state_, name) == luaType && luaType != LUA_TNIL;
    lua_pop(state_, 1);
    return result;
}

// ---- CLuaObj ----

CLuaObj::CLuaObj() {
    state_ = luaL_newstate();
    if (!state_) return;
    OpenLibrary(state_, luaopen_base, "");
    OpenLibrary(state_, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(state_, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(state_, luaopen_math, LUA_MATHLIBNAME);
    // Scripts reach no file, and only text chunks load: Lua 5.1 runs precompiled chunks
    // unverified, and crafted bytecode reads and writes memory.
    SetGlobalFunction(state_, "dofile", nullptr);
    SetGlobalFunction(state_, "loadfile", nullptr);
    SetGlobalFunction(state_, "loadstring", SafeLoadString);
    SetGlobalFunction(state_, "load", SafeLoad);
}

CLuaObj::~CLuaObj() {
    if (state_) lua_close(state_);
    state_ = nullptr;
}

bool CLuaObj::RunBuffer(const char* buffer, size_t length, const char* chunkName, std::string* message) {
    if (!state_ || (!buffer && length > 0)) return false;
    if (IsBinaryChunk(buffer, length)) {
        if (message) *message = kBinaryRefused;
        return false;
    }
    LuaCallScope scope;  // may delete this object when it ends: nothing touches it after the pop
    if (luaL_loadbuffer(state_, buffer ? buffer : "", length, chunkName ? chunkName : "?") == 0 &&
        lua_pcall(state_, 0, 0, 0) == 0)
        return true;
    if (message) {
        size_t size = 0;
        const char* text = lua_tolstring(state_, -1, &size);
        *message = text ? std::string(text, size) : "(error object is not a string)";
    }
    lua_pop(state_, 1);
    return false;
}

// ---- life cycle ----

void SetWindowLuaDebug(bool debug) { W().debug = debug; }
bool GetWindowLuaDebug() { return W().debug; }

bool InitWindowLua(CWndManagerEx* windowManager) {
    if (DeferWhileLuaRuns([windowManager] { InitWindowLua(windowManager); })) return true;
    WindowLua& w = W();
    lua_window_detail::windowManager = windowManager;
    w.obj.reset();
    w.obj = std::make_unique<CLuaObj>();
    // The [SYSTEM] Debug setting as the game window reports it (or as set by the caller).
    w.obj->reportErrors = w.debug || UiDebugEnabled();
    if (lua_State* L = w.obj->state()) RegisterLuaLibrary(L, "window", WindowLibraryRows());
    InstallWindowScriptServices();
    return true;
}

void DestroyWindowLua() {
    if (DeferWhileLuaRuns([] { DestroyWindowLua(); })) return;
    RemoveWindowScriptServices();
    W().obj.reset();
}

CLuaObj* GetLuaObj() { return W().obj.get(); }

CLua& GetLua() {
    static CLua none;
    CLuaObj* obj = W().obj.get();
    return obj ? static_cast<CLua&>(*obj) : none;
}

void SetLuaScriptFolder(const char* folder) { W().scriptFolder = folder ? folder : ""; }
const char* GetLuaScriptFolder() { return W().scriptFolder.c_str(); }
