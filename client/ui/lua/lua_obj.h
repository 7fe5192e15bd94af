// The one Lua 5.1 state of the window scripts and the UI logic: its owner object, its creation and
// re-creation, calls of global Lua functions by name with typed arguments and results, the
// argument readers of native functions and the globals that settings and handles cross as.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "client/ui/lua/lua_guard.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

class CWndManagerEx;

// Conversions between Lua numbers (doubles) and 32-bit values, independent of lua_Integer.
// Round to nearest, ties to even, then the low 32 bits; NaN, infinities and magnitudes of 2^63
// or more give 0.
int32_t LuaRoundToInt(double value);
// Truncate toward zero, then the low 32 bits (a handle with the top bit set read either as a
// negative or as a positive number gives the same value); same out-of-range rule.
uint32_t LuaTruncToUnsigned(double value);

// Counts calls from native code into Lua that are running. Actions that would replace or delete
// the state (re-initialisation, destruction, script reload) wait until the outermost call returns.
namespace lua_call_detail {
inline int depth = 0;
inline bool deferredPending = false;
}  // namespace lua_call_detail
void RunDeferredLuaActions();
class LuaCallScope {
public:
    LuaCallScope() { ++lua_call_detail::depth; }
    ~LuaCallScope() {
        if (--lua_call_detail::depth == 0 && lua_call_detail::deferredPending) RunDeferredLuaActions();
    }
    LuaCallScope(const LuaCallScope&) = delete;
    LuaCallScope& operator=(const LuaCallScope&) = delete;
};
inline int LuaCallDepth() { return lua_call_detail::depth; }
// When a call into Lua is running: keeps the action for the moment the outermost call has
// returned (or the end of the tick) and answers true. Otherwise answers false and the caller
// acts at once. Actions run in the order they were asked for.
bool DeferWhileLuaRuns(std::function<void()> action);
// Runs the kept actions now when no call is running (the end of every logic tick calls it).

class CLua {
public:
    // Calls the global `name` with the arguments pushed by their C++ types (int32_t and other
    // signed integers as numbers, uint32_t as 0..2^32-1, uint8_t 0..255, uint16_t 0..65535,
    // float widened, bool as boolean, const char* as a string or nil for null, std::string,
    // uint64_t as its decimal text) in one protected call. Result R: void, int32_t (rounded
    // half to even, low 32 bits), uint32_t (truncated, low 32 bits) or bool (lua_toboolean).
    // A failure (also a name that is no function) gives 0, false or nothing, is traced and, with
    // the report flag, writes "error calling function (%s)" and "\n" to the debugger output. No
    // state: the neutral result. The function is the global read without metamethods.
    template <class R = void, class... A>
    R CallGlobal(const char* name, const A&... args);

    // The named members, one line each over CallGlobal.
    void CallFunction(const char* name) { CallGlobal(name); }
    void CallFunctionInt(const char* name, int32_t a) { CallGlobal(name, a); }
    void CallWithInt(const char* name, int32_t a) { CallGlobal(name, a); }
    void CallWith2Ints(const char* name, int32_t a, int32_t b) { CallGlobal(name, a, b); }
    void CallWith3Ints(const char* name, int32_t a, int32_t b, int32_t c) { CallGlobal(name, a, b, c); }
    void CallWith4Ints(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) { CallGlobal(name, a, b, c, d); }
    void CallWith6Ints(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
        CallGlobal(name, a, b, c, d, e, f);
    }
    void CallFunction5Args(const char* name, int32_t a, int32_t b, int32_t c, bool d, int32_t e) {
        CallGlobal(name, a, b, c, d, e);
    }
    void CallWithBool(const char* name, bool a) { CallGlobal(name, a); }
    void CallWithBool2Ints(const char* name, bool a, int32_t b, int32_t c) { CallGlobal(name, a, b, c); }
    void CallWithByte(const char* name, uint8_t a) { CallGlobal(name, a); }
    void CallWithFloat(const char* name, float a) { CallGlobal(name, a); }
    void CallFunctionObject(const char* name, uint32_t a) { CallGlobal(name, a); }
    void CallFunctionObjectInt(const char* name, uint32_t a, uint32_t b) { CallGlobal(name, a, b); }
    void CallWith2IntsUnsignedInt(const char* name, int32_t a, int32_t b, uint32_t c, int32_t d) {
        CallGlobal(name, a, b, c, d);
    }
    void CallFunctionString(const char* name, const char* a) { CallGlobal(name, a); }
    void CallWith2Strings(const char* name, const char* a, const char* b) { CallGlobal(name, a, b); }
    void CallWith4Strings(const char* name, const char* a, const char* b, const char* c, const char* d) {
        CallGlobal(name, a, b, c, d);
    }
    void CallWithStringInt(const char* name, const char* a, int32_t b) { CallGlobal(name, a, b); }
    void CallWithStringU16(const char* name, const char* a, uint16_t b) { CallGlobal(name, a, b); }
    void CallWithU64(const char* name, uint64_t a) { CallGlobal(name, a); }
    int32_t CallIntResult(const char* name) { return CallGlobal<int32_t>(name); }
    int32_t CallWithBoolIntResult(const char* name, bool a) { return CallGlobal<int32_t>(name, a); }
    int32_t CallWndHandler(const char* name, uint32_t handle, uint32_t id, uint32_t p1, uint32_t p2) {
        return CallGlobal<int32_t>(name, int32_t(handle), int32_t(id), int32_t(p1), int32_t(p2));
    }
    int32_t CallWndHandlerMsgBox(const char* name, uint32_t handle, uint32_t id, int32_t result, int32_t userValue) {
        return CallGlobal<int32_t>(name, int32_t(handle), id, result, userValue);
    }
    uint32_t CallHandleResult(const char* name) { return CallGlobal<uint32_t>(name); }
    uint32_t CallIntStringResult(const char* name, int32_t a) { return CallGlobal<uint32_t>(name, a); }
    uint32_t CallWith2IntsHandleResult(const char* name, int32_t a, int32_t b) { return CallGlobal<uint32_t>(name, a, b); }
    bool CallFunctionBoolResult(const char* name) { return CallGlobal<bool>(name); }
    bool CallWithIntBoolResult(const char* name, int32_t a) { return CallGlobal<bool>(name, a); }

    // For callers that pushed a function and its n arguments themselves. Each counts as a
    // running call; when it was the outermost one, deferred actions run as it returns and may
    // delete this object (callers fetch GetLuaObj() again after a call).
    void Call(int n);
    int32_t CallNumberResult(int n);
    uint32_t CallUnsignedResult(int n);
    bool CallBoolResult(int n);

    // Argument readers of native functions called from Lua. Each first checks n against the
    // argument count (0, above the count or below minus the count raise "bad argument #n to
    // '<function>' (Not enough parameters)"); the error unwinds to the running protected call.
    uint32_t CheckArgNumber(int n);   // luaL_checknumber, truncated, low 32 bits
    int32_t CheckArgInt(int n);       // luaL_checknumber, rounded half to even, low 32 bits
    const char* CheckArgString(int n, size_t* length = nullptr);  // numbers become text
    bool CheckArgBool(int n);         // lua_toboolean, no type check
    int64_t CheckArgInt64(int n);     // a decimal text (a number is taken as its text)
    // Position n (negative counts from the top) without the count check; a value that is no
    // number gives 0. The Pop forms read -n and then pop n values.
    uint32_t ToNumber(int n);
    uint32_t PopNumber(int n);
    int32_t PopInt(int n);
    bool PopBool(int n);

    void PushUnsigned(uint32_t value);
    void PushU64(uint64_t value);

    // Globals are read and written without metamethods (a script's metatable on the globals
    // table is never run by the native side), each access inside a protected call: a failure
    // (memory) is traced and gives the neutral value.
    void SetGlobalInt(const char* name, int value);
    void SetGlobalBool(const char* name, bool value);
    void SetGlobalNil(const char* name);
    // Typed reads that never raise: a value lua_isnumber does not accept gives 0.
    uint32_t GetGlobalNumber(const char* name);  // truncated, low 32 bits (window handles)
    int GetGlobalInt(const char* name);           // rounded half to even
    bool GetGlobalBool(const char* name);         // Lua truth: only nil and false are false
                                                  // (options a script sets: ScriptOptionOn)
    // An option a script sets as a global, read one way by every library: a number counts by its
    // value (0 is off), a boolean by itself, anything else (nil, a text, a table, a function) as
    // off. A script may write ShowCharInfo = 0 or = false and means off either way.
    bool GetGlobalOption(const char* name);
    // True when the global exists and has the Lua type (LUA_TNUMBER, LUA_TBOOLEAN, ...).
    bool IsGlobalOfType(const char* name, int luaType);
    // The global's Lua type (LUA_TNIL when absent, LUA_TNONE without a state).
    int GlobalType(const char* name);

    lua_State* state() const { return state_; }

    // Fields in the design's order: the report flag, then the state.
    bool reportErrors = false;

protected:
    lua_State* state_ = nullptr;

private:
    // Inside a protected call: pushes the global read without metamethods.
    void PushFunction(const char* name);
    bool ProtectedCall(int argumentCount, int resultCount);
    void ReportAndPop();
    template <class T>
    void PushArgument(const T& value);
    template <class R>
    R ReadResult();
};

// Owns a new state with the base (and coroutine), "table", "string" and "math" libraries only,
// sandboxed: no dofile or loadfile, load, loadstring and RunBuffer refuse precompiled chunks,
// unpack refuses a range longer than the stack can take ("too many results to unpack") and the
// string matchers a pattern that would recurse too deep ("pattern too complex"). The state has
// the panic handler of lua_guard.h.
class CLuaObj : public CLua {
public:
    CLuaObj();
    virtual ~CLuaObj();
    CLuaObj(const CLuaObj&) = delete;
    CLuaObj& operator=(const CLuaObj&) = delete;

    // Compiles and runs a text chunk; true only when both succeed. A failure is traced and
    // nothing is printed; its message goes to *message when given (the script checker shows it).
    bool RunBuffer(const char* buffer, size_t length, const char* chunkName, std::string* message = nullptr);
};

// The [SYSTEM] Debug setting, copied into the report flag of every state InitWindowLua makes
// (which also reads the setting through the registered UiHost: either one turns reports on).
void SetWindowLuaDebug(bool debug);
bool GetWindowLuaDebug();
// Remembers the window manager, replaces the global Lua object by a new one with the report
// flag and the "window" library, and answers true. Asked for during a Lua call, it happens when
// the outermost call has returned.
bool InitWindowLua(CWndManagerEx* windowManager);
// Deletes the global Lua object (closing its state); deferred like InitWindowLua.
void DestroyWindowLua();
// The global Lua object, null before InitWindowLua and after DestroyWindowLua.
CLuaObj* GetLuaObj();
// The global Lua object, or a stateless one whose every operation gives its neutral result.
CLua& GetLua();
// An option of the global Lua object (CLua::GetGlobalOption); off without one.
inline bool ScriptOptionOn(const char* name) { return GetLua().GetGlobalOption(name); }
// Inline: every "window" function resolves its handle through it.
namespace lua_window_detail {
inline CWndManagerEx* windowManager = nullptr;
}  // namespace lua_window_detail
inline CWndManagerEx* GetLuaWindowManager() { return lua_window_detail::windowManager; }

// The folder of the window scripts ("" until set).
void SetLuaScriptFolder(const char* folder);
const char* GetLuaScriptFolder();

// ---- implementation of the call family ----

template <class T>
void CLua::PushArgument(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(state_, value);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        PushU64(value);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        PushUnsigned(value);
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        static_assert(sizeof(T) <= 4, "64-bit values cross as decimal text (uint64_t)");
        lua_pushnumber(state_, static_cast<lua_Number>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        lua_pushlstring(state_, value.data(), value.size());
    } else {
        const char* text = value;  // strings: null pushes nil
        if (text) lua_pushstring(state_, text);
        else lua_pushnil(state_);
    }
}

template <class R>
R CLua::ReadResult() {
    if constexpr (std::is_same_v<R, bool>) {
        return lua_toboolean(state_, -1) != 0;
    } else if constexpr (std::is_same_v<R, uint32_t>) {
        return lua_isnumber(state_, -1) ? LuaTruncToUnsigned(lua_tonumber(state_, -1)) : 0;
    } else {
        static_assert(std::is_same_v<R, int32_t>, "results: void, int32_t, uint32_t or bool");
        return lua_isnumber(state_, -1) ? LuaRoundToInt(lua_tonumber(state_, -1)) : 0;
    }
}

template <class R, class... A>
R CLua::CallGlobal(const char* name, const A&... args) {
    if (!state_ || !name) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    // The function is read without metamethods, and reading it, pushing the arguments and the
    // call itself all run inside one protected call.
    [[maybe_unused]] std::conditional_t<std::is_void_v<R>, bool, R> result{};
    LuaCallScope scope;  // may delete this object when it ends: nothing touches it after the call
    const int status = LuaProtectedCall(state_, [&](lua_State* L) {
        PushFunction(name);
        (PushArgument(args), ...);
        lua_call(L, sizeof...(A), std::is_void_v<R> ? 0 : 1);
        if constexpr (!std::is_void_v<R>) result = ReadResult<R>();
    });
    if (status != 0) ReportAndPop();
    if constexpr (!std::is_void_v<R>) return result;
}
