// The one Lua 5.1 state of the window scripts and the UI logic: its owner object, its creation and
// re-creation, calls of global Lua functions by name and the globals that settings cross as.
#pragma once
#include <cstdint>
#include <memory>

struct lua_State;
class CWndManagerEx;

class CLua {
public:
    // Calls the global function `name` without arguments in a protected call. A failure (also a
    // name that is no function) is written to stderr as "error calling function (%s)" when the
    // report flag is set, and otherwise ignored.
    void CallFunction(const char* name);

    void SetGlobalInt(const char* name, int value);
    void SetGlobalBool(const char* name, bool value);
    // The global rounded to the nearest integer (half to even); 0 when it is missing or no number.
    int GetGlobalInt(const char* name);
    // nil and false are false, any other value true.
    bool GetGlobalBool(const char* name);
    // The global truncated toward zero, low 32 bits (window handles); 0 when missing or no number.
    uint32_t GetGlobalNumber(const char* name);
    // True when the global exists and has the Lua type (LUA_TNUMBER, LUA_TBOOLEAN, ...).
    bool IsGlobalOfType(const char* name, int luaType);

    lua_State* state() const { return state_; }
    bool reportErrors = false;

protected:
    lua_State* state_ = nullptr;
};

// Owns a new state with the base, "table", "string" and "math" libraries only (no files, no
// process, no module loading).
class CLuaObj : public CLua {
public:
    CLuaObj();
    virtual ~CLuaObj();
    CLuaObj(const CLuaObj&) = delete;
    CLuaObj& operator=(const CLuaObj&) = delete;
};

// The [SYSTEM] Debug setting, copied into the report flag of every state InitWindowLua makes.
void SetWindowLuaDebug(bool debug);
// Remembers the window manager, replaces the global Lua object by a new one and answers true.
// (The "window" library is registered here once it exists.)
bool InitWindowLua(CWndManagerEx* windowManager);
// Deletes the global Lua object (closing its state).
void DestroyWindowLua();
// The global Lua object, null before InitWindowLua and after DestroyWindowLua.
CLuaObj* GetLuaObj();
CWndManagerEx* GetLuaWindowManager();

// The folder of the window scripts ("" until set).
void SetLuaScriptFolder(const char* folder);
const char* GetLuaScriptFolder();
