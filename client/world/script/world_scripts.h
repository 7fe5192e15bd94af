// The compiled scripts of the system define file and the natives the world gives them.
#pragma once

class CSpriteManager;

constexpr int kMaxScriptFiles = 16;

// Loads every "load" value of the define file's "script" node (at most 16 files; a file that
// fails keeps handle -1), resets the native table and registers the natives; remembers the
// sprite manager. False only when the define file cannot be opened.
bool LoadScripts(const char* defineFile, CSpriteManager* sprites = nullptr);
// Unloads the held files, then LoadScripts.
bool ReloadScripts(const char* defineFile, CSpriteManager* sprites = nullptr);
// The slot of loaded file i (0 to 15), -1 for none.
int GetScriptFileHandle(int i);
CSpriteManager* GetScriptSpriteManager();

// Native 15: the script's kind becomes the proc manager's pending kind (through the shell's link).
constexpr int kNativeSetPendingProc = 15;
// The map-object natives a logo or cut scene needs: create an object at a position (33), fade its
// opacity (118), fade it out and remove it (119).
constexpr int kNativeCreateObjectAt = 33;
constexpr int kNativeFadeTo = 118;
constexpr int kNativeFadeOut = 119;
