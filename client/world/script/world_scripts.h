// The compiled scripts of the system define file and the natives the world gives them.
#pragma once

#include "client/world/script/world_natives.h"
#include "engine/script/script.h"

class CSpriteManager;

// Files listed beyond the VM's slots are kept as -1.
constexpr int kMaxScriptFiles = kScriptFileSlots;

// Loads every "load" value of the define file's "script" node in order (as many as the VM has
// file slots; a file that fails keeps handle -1), resets the native table and registers the
// natives; remembers the sprite manager. False only when the define file cannot be opened.
bool LoadScripts(const char* defineFile, CSpriteManager* sprites = nullptr);
// Unloads the held files and closes the files scripts opened, then LoadScripts.
bool ReloadScripts(const char* defineFile, CSpriteManager* sprites = nullptr);
// The slot of loaded file i, -1 for none.
int GetScriptFileHandle(int i);
CSpriteManager* GetScriptSpriteManager();
// Closes what the natives hold at exit: the files scripts opened, the auto-play lists, the
// cached sprite manager and the registered natives.
void ShutdownScriptNatives();
