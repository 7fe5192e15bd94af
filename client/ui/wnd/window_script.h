// The seams between the window manager and the window scripts and layout files, which are built
// over the Lua state: the manager calls these functions; the window Lua registers the real work
// while it exists (client/ui/lua/window_script_lua.h). With nothing registered, RunWindowScript
// records the file name and answers true, and StoreLayoutPosition does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_handle.h"

using WindowScriptRunner = bool (*)(const char* file);
using LayoutPositionStore = void (*)(WndHandle handle, int32_t left, int32_t top);

void SetWindowScriptRunner(WindowScriptRunner runner);
void SetLayoutPositionStore(LayoutPositionStore store);

// Runs the Lua window script named by a "script" node (already checked as a safe path name).
bool RunWindowScript(const char* file);
// Remembers a window's position in its layout record, when one is registered for the handle.
void StoreLayoutPosition(WndHandle handle, int32_t left, int32_t top);

// Files given to RunWindowScript while no runner was registered (tests, wndtool).
const std::vector<std::string>& UnrunWindowScripts();
void ClearUnrunWindowScripts();
