// The game window's calls into its neighbours: the UI toolkit and Lua, the world, the pre-game
// services that later work fills in, and the libraries above the shell reached through the
// registered table (client/app/shell_links.h). Each is one line over the owner's function, so
// the start-up and shut-down read as the design's steps.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/app/gameWnd.h"
#include "client/app/shell_links.h"

class CSpriteManager;
class CWndManagerEx;

// Object definition files: the store slot of a loaded file, -1 on failure.
int ShellLoadThingsFile(const char* file);
void ShellFreeThingsFile(int handle);
void ShellFreeAllThings();
unsigned long ShellThingsMemoryUsed();

// World.
bool ShellInitRouteCache();
bool ShellLoadObjectFootprints();
void ShellClearObjectFootprints();
void ShellReadStablesFile(CSpriteManager& sprites, const char* file);
void ShellInitPathBuffers();
void ShellFreePathBuffers();
bool ShellLoadScripts(const char* systemFile, CSpriteManager* sprites);
void ShellShutdownScripts();
void ShellLoadCharDef();
int ShellSpritesInUse(const CSpriteManager* sprites);

// UI toolkit and Lua.
bool ShellCreateWindowManager(WndManagerPtr& out);
void ShellStartWindowLua(CWndManagerEx* wnd, bool convertChinese, bool debug);
// End of a logic tick: transient script references expire, deferred Lua actions run.
void ShellEndScriptTick();
void ShellDeleteWindowLua();
void ShellWaitWindowLoading();
void ShellRequestWindowLoadStop();
void ShellShowSoftCursor();
void ShellAnimateCursor();
void ShellDrawSoftCursor();
void ShellRefreshCursorShape();
void ShellFullScreenChanged(bool fullScreen);
int ShellUsedWindowSlots(const CWndManagerEx* wnd);
int ShellBrowserCount();

// Above the shell (the rest of the registered table is client/app/shell_links.h): the
// auto-play settings saved and their object deleted.
void ShellSaveRobotData();

// Writes a 16-bit RGB565 picture as "jpg" (quality 95), "png" or "tga" (run-length encoded);
// false for another type or a failed write.
bool ShellWritePicture(const char* file, const char* type, const uint16_t* pixels, int width, int height);
// The game connection's handle (-1 while there is none).
int ShellGameConnection();
