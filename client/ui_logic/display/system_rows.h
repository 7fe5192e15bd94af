// The Lua library "system": the sound volumes, window or full screen, and the screen resolution
// with the saved window layouts following the size.
#pragma once
#include <string>

#include "client/ui/lua/lua_bind.h"

struct ScreenSize {
    int width, height;
};
// The resolutions the option window offers, smallest first.
inline constexpr ScreenSize kResolutionList[] = {{800, 600},   {1280, 720},  {1366, 768},  {1440, 900},
                                                 {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};

// The layout loader the resolution change hands its file names to (the size obtained, then the
// size requested when it differs, else null). Tests record the names instead.
using ResolutionLayoutLoader = void (*)(const char* currentSizeFile, const char* requestedSizeFile);
void SetResolutionLayoutLoader(ResolutionLayoutLoader loader);  // null: the layout loader's ResetLayout

// The resolution change: the display mode width x height at 16 bits a pixel; on success every
// rectangle that follows the screen (the game window's screen rectangle, the renderer's size and
// clip, the window manager's screen and work rectangles, the stage's view and the light map)
// takes the size obtained. SYSTEM_SCREEN_WIDTH and SYSTEM_SCREEN_HEIGHT then take the game
// window's size whether or not the mode changed; on success the layouts follow. False when the
// mode was not set (or there is no game window).
bool ChangeResolution(int width, int height);
// The screen switch: the video layer toggles full screen; on success the game window's flag
// flips, on refusal GameWndFullScreen and GameWndFullScreenTemp are set to the flag and Lua
// "ResetFullScreenType" runs.
void SwitchScreen();

namespace system_rows {

// The sound system's volume range.
constexpr int kMinVolume = 0, kMaxVolume = 100;
int ScriptVolume(LuaWhole volume);
void SetSoundVolume(LuaWhole volume);
void SetMusicVolume(LuaWhole volume);
void SetVoiceVolume(LuaWhole volume);
bool IsFullScreen();
void SwitchScreenRow();
void ChangeResolutionRow(LuaInt width, LuaInt height);
bool IsSupportVideoMode(LuaInt width, LuaInt height);
LuaPushed GetResolutionList(lua_State* L);

}  // namespace system_rows
