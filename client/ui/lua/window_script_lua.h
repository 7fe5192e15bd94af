// Window scripts run in the window Lua: entries of the pak layer, or, with the Lua script folder
// set (the debug option "luadir"), loose files of that folder while a developer edits them.
#pragma once
#include <string>

// The name without its folders and without its extension ("ui\bag.luc" -> "bag").
std::string WindowScriptBaseName(const char* name);
// With the script folder: "<folder>\<base name>.lua" read as a loose file (UTF-8 path) and run
// under that path as chunk name; without it: the name read through the pak layer and run under
// the name. False when the name is not a safe path name (with the folder: the base name as one
// component), the file does not open, fewer bytes than its size arrive, or loading or running
// fails.
bool RunLuaWindowScript(const char* name);
// Registers RunLuaWindowScript and the layout position store with the window toolkit (the window
// Lua does this when it is made) and takes them back.
void InstallWindowScriptServices();
void RemoveWindowScriptServices();
