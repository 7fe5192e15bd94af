// The game window's calls into its neighbours. Services whose owners have not been built yet
// keep the design's neutral answer here, so the start-up runs its steps in order without them.
#include "client/app/shell_services.h"

#include "client/data/tables/object_env.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/window_loading.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chardef/char_def.h"
#include "client/world/image/image_file.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/path_buffers.h"
#include "client/world/route/route_cache.h"
#include "client/world/script/world_scripts.h"
#include "gfx/things/things_manager.h"

int ShellLoadThingsFile(const char* file) { return LoadThingsFile(file); }
void ShellFreeThingsFile(int handle) { FreeThings(handle); }
// The cursor holds the object, entry and frame of its things object: it lets go of them first.
void ShellFreeAllThings() {
    ResetSoftCursor();
    FreeAllThings();
}
unsigned long ShellThingsMemoryUsed() { return static_cast<unsigned long>(ThingsMemoryUsed(-1)); }

// Folders that cannot be made only leave the cache unwritten; start-up goes on.
bool ShellInitRouteCache() {
    InitRouteCache();
    return true;
}
bool ShellLoadObjectFootprints() { return CObjectEnvData::Load(); }
void ShellClearObjectFootprints() { CObjectEnvData::Instance().Clear(); }
void ShellReadStablesFile(CSpriteManager& sprites, const char* file) { sprites.ReadStablesFile(file); }
void ShellInitPathBuffers() { InitPathBuffers(); }
void ShellFreePathBuffers() { FreePathBuffers(); }
bool ShellLoadScripts(const char* systemFile, CSpriteManager* sprites) { return LoadScripts(systemFile, sprites); }
void ShellShutdownScripts() { ShutdownScriptNatives(); }
void ShellLoadCharDef() { LoadCharDef(); }
int ShellSpritesInUse(const CSpriteManager* sprites) { return sprites ? sprites->GetUsedCount() : 0; }

bool ShellCreateWindowManager(WndManagerPtr& out) {
    out.reset(new CWndManagerEx);
    return out->Init();
}
void WndManagerDeleter::operator()(CWndManagerEx* wnd) const { delete wnd; }

void ShellStartWindowLua(CWndManagerEx* wnd, bool convertChinese, bool debug) {
    if (wnd) wnd->convertChinese = convertChinese;
    SetWindowLuaDebug(debug);
    InitWindowLua(wnd);
    SetMsgBoxLayoutIds(10004, 10005, 10006, 10007, 10006, 10007);
}
void ShellDeleteWindowLua() { DestroyWindowLua(); }
void ShellEndScriptTick() { EndScriptTick(); }
void ShellWaitWindowLoading() { WaitWindowLoading(); }
void ShellRequestWindowLoadStop() { RequestWindowLoadStop(); }
void ShellShowSoftCursor() {
    SetCursorShape(1);
    ShowSoftCursor(true);
}
void ShellAnimateCursor() { AnimateCursor(); }
void ShellDrawSoftCursor() { DrawSoftCursor(); }
void ShellRefreshCursorShape() { RefreshCursorShape(); }
void ShellFullScreenChanged(bool fullScreen) {
    CLuaObj* lua = GetLuaObj();
    if (!lua) return;
    lua->SetGlobalBool("GameWndFullScreen", fullScreen);
    lua->SetGlobalBool("GameWndFullScreenTemp", fullScreen);
    lua->CallFunction("ResetFullScreenType");
}
int ShellUsedWindowSlots(const CWndManagerEx* wnd) { return wnd ? wnd->UsedSlots() : 0; }
// The embedded browser is not built yet: none is ever shown.
int ShellBrowserCount() { return 0; }

void ShellSaveRobotData() {
    ShellRobotDataInstance(false);
    ShellRobotDataSave(nullptr);
    ShellRobotDataInstance(true);
}

bool ShellWritePicture(const char* file, const char* type, const uint16_t* pixels, int width, int height) {
    CImageFile image;
    if (!image.SetPixels(pixels, width, height, width, height)) return false;
    const std::string t = type;
    if (t == "jpg") return image.SaveJpegFile(file, 95);
    if (t == "png") return image.SavePngFile(file);
    if (t == "tga") return image.SaveTga(file, true);
    return false;
}
// The game world's connection does not exist yet.
int ShellGameConnection() { return -1; }
