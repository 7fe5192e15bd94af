// Checking window scripts in the client's own sandbox (for content authors): each file runs as
// one chunk, named by its path, in a fresh state built like the client's, with the classes
// "PDComp" and "ItemData" registered by the functions the stage proc calls.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLuaObj;
struct lua_State;

// The registrations of the classes that live above this library ("ItemData"), which the tool
// sets; a checker state calls them, in order, after registering "PDComp".
using LuaClassRegistration = void (*)(lua_State*);
void SetCheckerClassRegistrations(std::vector<LuaClassRegistration> registrations);

// A fresh state of the client's sandbox with the "window" library, the class "PDComp" and the
// classes set above.
std::unique_ptr<CLuaObj> MakeCheckerLua();

// Reads a whole file; false when it cannot be read.
using ScriptFileReader = std::function<bool(const std::string& path, std::string& bytes)>;

// "" when the file ran, else Lua's message (or "cannot read file").
std::string CheckLuaScript(const std::string& path, const ScriptFileReader& read);
// One line per file, "<file>: ok" or "<file>: <message>", appended to *out; 0 when every file
// loaded and ran, 1 otherwise (the exit status of "wndtool lua").
int CheckLuaScripts(const std::vector<std::string>& paths, const ScriptFileReader& read, std::string* out);
