// The Lua library "system".
#include "client/ui_logic/display/system_rows.h"

#include <algorithm>
#include <string>

#include "client/app/gameWnd.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "platform/sound/dxsound.h"
#include "platform/video/dxvideo.h"

namespace {

// Connects scripts to the sound volumes, the window mode and the screen resolution. A resolution
// change runs in a fixed order: the video layer sets the mode, ResizeToScreen spreads the size
// obtained, the Lua globals are written from the game window's rectangle, and LoadLayouts gets the
// layout file names. The functions in system_rows unwrap Lua arguments and call the plain
// functions or the sound and video layers. The loader pointer is shared state: while it is null,
// ResetLayout does the loading.
ResolutionLayoutLoader g_layoutLoader = nullptr;

constexpr int kModeBits = 16;
// The restore-size notification's kind (the window is neither minimised nor maximised).
constexpr uint32_t kSizeRestored = 0;

// Everything that depends on the screen takes the size the video layer obtained.
void ResizeToScreen(CGameWnd& game) {
    const int width = GetScreenWidth(), height = GetScreenHeight();
    // The width goes in the low 16 bits and the height in the high 16, so 1280 x 720 is passed as
    // 0x02D00500. The mask on the width keeps it from spilling into the height.
    game.OnSize(kSizeRestored, static_cast<uint32_t>(width & 0xFFFF) | static_cast<uint32_t>(height & 0xFFFF) << 16);
    SetDrawOrigin(0, 0);
    game.screenRect_[0] = 0, game.screenRect_[1] = 0;
    game.screenRect_[2] = width, game.screenRect_[3] = height;
    SetScreenSize(width, height);
    SetClipRect(0, 0, width, height);
    if (CWndManagerEx* manager = GetLuaWindowManager()) {
        // These edges are inclusive: 800 x 600 gives 0, 0, 799, 599, while the game window's
        // screenRect_ ends in the plain 800 and 600.
        manager->screenRect = {0, 0, width - 1, height - 1};
        // Two pixels inside screenRect on each side, so 800 x 600 gives 2, 2, 797, 597.
        manager->moveLimits = {2, 2, width - 3, height - 3};
    }
    if (!CurrentStageProc) return;
    int viewWidth = width, viewHeight = height;
    if (CStage* stage = CurrentStageProc->stage.get()) {
        // The view is resized before its size is read, or the light map would get the old one.
        // Without a stage object the light map takes the full screen size.
        stage->ResizeView();
        viewWidth = stage->ViewWidth(), viewHeight = stage->ViewHeight();
    }
    if (CSpriteManager* sprites = CurrentStageProc->spriteManager_) sprites->CLight::SetViewSize(viewWidth, viewHeight);
}

void LoadLayouts(const char* currentSizeFile, const char* requestedSizeFile) {
    if (g_layoutLoader) g_layoutLoader(currentSizeFile, requestedSizeFile);
    else ResetLayout(currentSizeFile, requestedSizeFile);
}

}  // namespace

void SetResolutionLayoutLoader(ResolutionLayoutLoader loader) { g_layoutLoader = loader; }

bool ChangeResolution(int width, int height) {
    CGameWnd* game = GetGameWnd();
    if (!game) return false;
    const bool changed = VideoSetMode(game->window(), width, height, kModeBits);
    if (changed) ResizeToScreen(*game);
    CLua& lua = GetLua();
    // Written on failure too. ResizeToScreen has not run then, so the globals repeat the size the
    // window already had.
    lua.SetGlobalInt("SYSTEM_SCREEN_WIDTH", game->screenRect_[2]);
    lua.SetGlobalInt("SYSTEM_SCREEN_HEIGHT", game->screenRect_[3]);
    if (!changed) return false;
    const int obtainedWidth = game->screenRect_[2], obtainedHeight = game->screenRect_[3];
    const std::string current = UserLayoutFileName(obtainedWidth, obtainedHeight);
    const bool differs = obtainedWidth != width || obtainedHeight != height;
    // Asking for 1920 x 1080 and getting 1280 x 720 names both files; getting exactly what was
    // asked leaves this empty and the loader receives null instead. Both strings end with this
    // function, so a loader that keeps the names must copy them.
    const std::string requested = differs ? UserLayoutFileName(width, height) : std::string();
    LoadLayouts(current.c_str(), differs ? requested.c_str() : nullptr);
    return true;
}

void SwitchScreen() {
    CGameWnd* game = GetGameWnd();
    if (!game) return;
    if (VideoToggleFullScreen(game->window())) {
        game->fullScreen_ = game->fullScreen_ ? 0 : 1;
        return;
    }
    CLua& lua = GetLua();
    // The flag did not flip on this path, so both globals show the mode still in force before the
    // Lua function runs.
    lua.SetGlobalBool("GameWndFullScreen", game->fullScreen_ != 0);
    lua.SetGlobalBool("GameWndFullScreenTemp", game->fullScreen_ != 0);
    lua.CallFunction("ResetFullScreenType");
}

namespace system_rows {

// Clamped before narrowing: a script's 4294967346 must not wrap around to 50.
int ScriptVolume(LuaWhole volume) {
    const lua_Number v = volume.value;
    // Written as a negation because every ordered comparison with NaN is false: a plain v <=
    // kMinVolume would let NaN through to the cast.
    if (!(v > kMinVolume)) return kMinVolume;  // NaN too
    if (v >= kMaxVolume) return kMaxVolume;
    return static_cast<int>(v);
}

void SetSoundVolume(LuaWhole volume) { SoundSetEffectVolume(ScriptVolume(volume)); }
void SetMusicVolume(LuaWhole volume) { SoundSetMusicVolume(ScriptVolume(volume)); }
void SetVoiceVolume(LuaWhole volume) { SoundSetVoiceVolume(ScriptVolume(volume)); }

bool IsFullScreen() {
    const CGameWnd* game = GetGameWnd();
    return game && game->fullScreen_ != 0;
}

void SwitchScreenRow() { SwitchScreen(); }

// The result is dropped; a script can read the outcome from the SYSTEM_SCREEN globals.
void ChangeResolutionRow(LuaInt width, LuaInt height) { ChangeResolution(width.value, height.value); }

bool IsSupportVideoMode(LuaInt width, LuaInt height) { return IsDisplayModeSupported(width.value, height.value); }

LuaPushed GetResolutionList(lua_State* L) {
    lua_createtable(L, static_cast<int>(std::size(kResolutionList)), 0);
    // Lua sequences start at 1.
    int index = 1;
    for (const ScreenSize& size : kResolutionList) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, size.width);
        lua_setfield(L, -2, "w");
        lua_pushnumber(L, size.height);
        lua_setfield(L, -2, "h");
        // Pops the finished size table and stores it in the list just below it, so the list is on
        // top again for the next round and at the return.
        lua_rawseti(L, -2, index++);
    }
    return {1};
}

}  // namespace system_rows
