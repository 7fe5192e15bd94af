// Lua library rows whose functions a library above the window toolkit supplies: the feature
// libraries register their C functions by row name at start-up (before the first stage proc);
// the owner of a library's row table takes each marked row's function from here. The registry
// knows no row names: which names a table accepts is that table's own mark.
#pragma once
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

// Registers a row's function. A null function or an empty name is refused; a second
// registration of a name keeps the first function and is traced (false), unless it is the same
// function again (true: registering twice is harmless).
bool RegisterRowFunction(const char* name, lua_CFunction function);

// The function registered under the name, or null.
lua_CFunction FindRowFunction(const char* name);

// Every registered name, in name order.
std::vector<std::string> RegisteredRowNames();

// Stands in for a feature library's registration while it lives (tests): the name answers the
// given function, and its earlier function (or none) comes back at the end of the scope.
class ScopedRowFunction {
public:
    ScopedRowFunction(const char* name, lua_CFunction function);
    ~ScopedRowFunction();
    ScopedRowFunction(const ScopedRowFunction&) = delete;
    ScopedRowFunction& operator=(const ScopedRowFunction&) = delete;

private:
    std::string name_;
    lua_CFunction previous_;
};
