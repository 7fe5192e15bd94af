// The game window's calls into its neighbours. Services whose owners have not been built yet
// keep the design's neutral answer here, so the start-up runs its steps in order without them.
#include "client/app/shell_services.h"

#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "platform/net/net.h"

int ShellLoadThingsFile(const char* file) { return LoadThingsFile(file); }
void ShellFreeThingsFile(int handle) { FreeThings(handle); }
void ShellFreeAllThings() { FreeAllThings(); }
unsigned long ShellThingsMemoryUsed() { return static_cast<unsigned long>(ThingsMemoryUsed(-1)); }

bool ShellInitRouteCache() { return true; }
// The object footprint file is not built yet.
bool ShellLoadObjectFootprints() { return true; }
void ShellClearObjectFootprints() {}
void ShellReadStablesFile(CSpriteManager& sprites, const char* file) { sprites.ReadStablesFile(file); }
void ShellResetPathBuffers() {}
void ShellFreePathBuffers() {}
bool ShellLoadScripts(const char*) { return true; }
void ShellLoadCharDef() {}
int ShellSpritesInUse(const CSpriteManager* sprites) { return sprites ? sprites->HighestSlot() - sprites->FreeSlotCount() : 0; }

bool ShellCreateWindowManager(WndManagerPtr&) { return true; }
void WndManagerDeleter::operator()(CWndManagerEx*) const {}
void ShellStartWindowLua(CWndManagerEx*, bool) {}
void ShellDeleteWindowLua() {}
void ShellWaitWindowLoading() {}
void ShellRequestWindowLoadStop() {}
void ShellShowSoftCursor() {}
void ShellAnimateCursor() {}
void ShellDrawSoftCursor() {}
void ShellRefreshCursorShape() {}
void ShellFullScreenChanged(bool) {}
int ShellUsedWindowSlots(const CWndManagerEx*) { return 0; }
// The embedded browser is not built yet: none is ever shown.
int ShellBrowserCount() { return 0; }

void ShellSaveRobotData() {
    ShellRobotDataInstance(false);
    ShellRobotDataSave(nullptr);
    ShellRobotDataInstance(true);
}

bool ShellWritePicture(const char*, const char*, const uint16_t*, int, int) { return false; }
int ShellGameConnection() { return -1; }

// The pad control and the loading proc's worker are not built yet.
void CreatePadControl(int, CWndManagerEx*) {}
void DeletePadControl() {}
void WaitLoadingThread() {}
