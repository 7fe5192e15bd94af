// The Lua state object: sandboxed creation, the call family, argument readers, globals and the
// life cycle with its deferral while a call runs.
#include "client/ui/lua/lua_obj.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_guard.h"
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

// The global read without metamethods inside a protected call, converted by read (which calls
// no Lua); a failure (memory, a finaliser's error) is traced and gives the neutral value.
template <class T, class Read>
T ReadGlobal(lua_State* L, const char* name, T neutral, Read read) {
    if (!L || !name) return neutral;
    T value = neutral;
    if (LuaProtectedCall(L, [&](lua_State* S) {
            LuaRawGetGlobal(S, name);
            value = read(S);
        }) != 0) {
        TraceRecord("LuaGlobal:readFailed");
        lua_pop(L, 1);
    }
    return value;
}

// Sets the global to the value push leaves on the top, the same way.
template <class Push>
void WriteGlobal(lua_State* L, const char* name, Push push) {
    if (!L || !name) return;
    if (LuaProtectedCall(L, [&](lua_State* S) {
            push(S);
            LuaRawSetGlobal(S, name);
        }) != 0) {
        TraceRecord("LuaGlobal:writeFailed");
        lua_pop(L, 1);
    }
}

// unpack (list [, i [, j]]) as the base library's, with the count computed in 64 bits: the
// library computes it in int, and a range such as (-2^31, 2^31-1) passes its stack check and
// writes far past the stack.
int CheckedUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = luaL_optint(L, 2, 1);
    const int last = luaL_opt(L, luaL_checkint, 3, luaL_getn(L, 1));
    if (first > last) return 0;
    const int64_t count = int64_t{last} - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (int64_t i = first; i <= last; ++i) lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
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

// The library's pattern matcher recurses once for each quantified item and each capture
// bracket, with no limit of its own: a pattern of 200,000 "a?" runs the process out of stack.
// Its depth is at most the count of such characters, so a pattern with more than this many is
// refused before the matcher sees it ("pattern too complex").
constexpr size_t kMaxPatternSpecials = 1000;

// string.find, match, gmatch and gsub: the library's function (upvalue 1) after the check.
int CheckedPatternCall(lua_State* L) {
    const bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);  // find's plain flag
    size_t size = 0;
    const char* pattern = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tolstring(L, 2, &size)
                                                                                       : nullptr;
    if (pattern && !plain) {
        size_t specials = 0;
        for (size_t i = 0; i < size; ++i)
            if (std::strchr("?*+-()", pattern[i]) && pattern[i] != '\0') ++specials;
        if (specials > kMaxPatternSpecials) return luaL_error(L, "pattern too complex");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps the string library's matching functions in CheckedPatternCall (inside the table the
// string metatable's __index also names, so method calls take the same path).
void CheckStringPatterns(lua_State* L) {
    static constexpr const char* kMatchers[] = {"find", "match", "gmatch", "gsub"};
    LuaRawGetGlobal(L, LUA_STRLIBNAME);
    for (const char* name : kMatchers) {
        lua_pushstring(L, name);
        lua_pushstring(L, name);
        lua_rawget(L, -3);
        lua_pushboolean(L, std::strcmp(name, "find") == 0);
        lua_pushcclosure(L, CheckedPatternCall, 2);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction f) {
    if (f) lua_pushcfunction(L, f);
    else lua_pushnil(L);
    LuaRawSetGlobal(L, name);
}

// The sandbox's libraries and replacements (inside a protected call).
void OpenSandbox(lua_State* L) {
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    // Scripts reach no file, and only text chunks load: Lua 5.1 runs precompiled chunks
    // unverified, and crafted bytecode reads and writes memory.
    SetGlobalFunction(L, "dofile", nullptr);
    SetGlobalFunction(L, "loadfile", nullptr);
    SetGlobalFunction(L, "loadstring", SafeLoadString);
    SetGlobalFunction(L, "load", SafeLoad);
    SetGlobalFunction(L, "unpack", CheckedUnpack);
    CheckStringPatterns(L);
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

void CLua::PushFunction(const char* name) {
    LuaRawGetGlobal(state_, name);
    // Pushing runs inside the protected call, so a missing global can raise the error that names
    // it, in Lua's own words for that call from a script.
    if (lua_isnil(state_, -1)) luaL_error(state_, "attempt to call global '%s' (a nil value)", name);
}

void CLua::ReportAndPop() {
    TraceRecord("LuaCall:error");
    if (reportErrors) {
        char text[1024];
        FormatChecked(text, sizeof text, "error calling function (%s)", LuaErrorText(state_, "?").c_str());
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
    const int32_t result = ReadResult<int32_t>();
    lua_pop(state_, 1);
    return result;
}

uint32_t CLua::CallUnsignedResult(int n) {
    if (!state_) return 0;
    LuaCallScope scope;
    if (!ProtectedCall(n, 1)) return 0;
    const uint32_t result = ReadResult<uint32_t>();
    lua_pop(state_, 1);
    return result;
}

bool CLua::CallBoolResult(int n) {
    if (!state_) return false;
    LuaCallScope scope;
    if (!ProtectedCall(n, 1)) return false;
    const bool result = ReadResult<bool>();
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
    WriteGlobal(state_, name, [value](lua_State* L) { lua_pushnumber(L, value); });
}

void CLua::SetGlobalBool(const char* name, bool value) {
    WriteGlobal(state_, name, [value](lua_State* L) { lua_pushboolean(L, value); });
}

void CLua::SetGlobalNil(const char* name) {
    WriteGlobal(state_, name, [](lua_State* L) { lua_pushnil(L); });
}

int CLua::GetGlobalInt(const char* name) {
    return ReadGlobal(state_, name, 0, [](lua_State* L) {
        return lua_isnumber(L, -1) ? LuaRoundToInt(lua_tonumber(L, -1)) : 0;
    });
}

bool CLua::GetGlobalBool(const char* name) {
    return ReadGlobal(state_, name, false, [](lua_State* L) { return lua_toboolean(L, -1) != 0; });
}

bool CLua::GetGlobalOption(const char* name) {
    return ReadGlobal(state_, name, false, [](lua_State* L) {
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER: return lua_tonumber(L, -1) != 0;
        case LUA_TBOOLEAN: return lua_toboolean(L, -1) != 0;
        default: return false;
        }
    });
}

uint32_t CLua::GetGlobalNumber(const char* name) {
    return ReadGlobal(state_, name, 0u, [](lua_State* L) {
        return lua_isnumber(L, -1) ? LuaTruncToUnsigned(lua_tonumber(L, -1)) : 0u;
    });
}

int CLua::GlobalType(const char* name) {
    if (!state_ || !name) return LUA_TNONE;
    return ReadGlobal(state_, name, LUA_TNIL, [](lua_State* L) { return lua_type(L, -1); });
}

bool CLua::IsGlobalOfType(const char* name, int luaType) {
    return luaType != LUA_TNIL && luaType != LUA_TNONE && GlobalType(name) == luaType;
}

// ---- CLuaObj ----

CLuaObj::CLuaObj() {
    state_ = luaL_newstate();
    if (!state_) return;
    InstallLuaPanicHandler(state_);
    if (LuaProtectedCall(state_, [](lua_State* L) { OpenSandbox(L); }) != 0) {  // no memory: no state
        TraceRecord("CLuaObj:openFailed");
        lua_close(state_);
        state_ = nullptr;
    }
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
    TraceRecord("LuaRun:error");
    if (message) *message = LuaErrorText(state_, "(error object is not a string)");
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
