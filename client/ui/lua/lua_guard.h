// How native code enters a Lua state: every sequence of reads, writes and pushes the native side
// makes runs inside a protected call (a metamethod, a finaliser or a memory error raised there
// is a Lua error the caller traces), and a panic, a Lua error raised where no protected call
// runs, is traced and leaves through the innermost panic boundary instead of ending the process.
#pragma once
#include <csetjmp>
#include <string>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace lua_guard_detail {

struct PanicPoint {
    std::jmp_buf jump;
    PanicPoint* outer = nullptr;
};
inline thread_local PanicPoint* innermost = nullptr;

template <class F>
int RunBody(lua_State* L) {
    F& body = *static_cast<F*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    body(L);
    return 0;
}

}  // namespace lua_guard_detail

// Sets the state's panic handler: it traces "Lua:panic" with the message (debugger output) and
// jumps back to the innermost LuaPanicBoundary. Every state the client makes has it.
void InstallLuaPanicHandler(lua_State* L);
// Panics the handler saw since the program started (each one a fault).
int LuaPanicCount();

// Runs body() so that a panic inside it ends body and answers false, with the stack top set back
// to its height before (what the panic cleared reads as nil). body must not raise a Lua error
// into an enclosing protected call (it would leave without unwinding the boundary): give it only
// code that runs no Lua or that runs it protected. Frames between the boundary and the panic
// are left without destructors, as a Lua error leaves them.
template <class F>
bool LuaPanicBoundary(lua_State* L, F&& body) {
    using lua_guard_detail::innermost;
    lua_guard_detail::PanicPoint point;
    point.outer = innermost;
    const int top = lua_gettop(L);
    innermost = &point;
    if (setjmp(point.jump) == 0) {
        body();
        innermost = point.outer;
        return true;
    }
    innermost = point.outer;
    lua_settop(L, top);
    return false;
}

// Runs body(L) inside lua_cpcall (with a panic boundary around it). Answers 0, or the Lua error
// status with the error object on the top of the stack. Values body pushes are gone afterwards;
// body keeps what it reads in variables of its own. Its frames are left by longjmp on an error,
// so it holds nothing that needs a destructor.
template <class F>
int LuaProtectedCall(lua_State* L, F&& body) {
    using B = std::remove_reference_t<F>;
    int status = LUA_ERRERR;
    if (!LuaPanicBoundary(L, [&] { status = lua_cpcall(L, lua_guard_detail::RunBody<B>, &body); })) {
        lua_pushnil(L);  // the panic handler traced the message; pushing text could fail again
        status = LUA_ERRERR;
    }
    return status;
}

// The error object on the top of the stack as text, without calling into Lua: a string as it is,
// a number as Lua writes it, anything else as `otherwise`.
std::string LuaErrorText(lua_State* L, const char* otherwise);

// Pushes the global `name` read without metamethods (nil when absent). Raises only memory errors
// (and a finaliser's error), so call it inside a protected call.
void LuaRawGetGlobal(lua_State* L, const char* name);
// Sets the global `name` to the value on the top (popped) without metamethods; same errors.
void LuaRawSetGlobal(lua_State* L, const char* name);
