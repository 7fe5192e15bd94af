// Window layouts: the screen positions and named custom values of chosen windows, kept in Lua
// globals (name + "_X", name + "_Y", one global per custom value) across sessions in small XML
// files, one per screen size, with a default designed for 1280 x 720 that is stretched to other
// sizes, and a backup copy that can be restored while the game runs.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_handle.h"

class CLua;

// One registered window (by handle): its layout name and the names of its custom values.
struct LayoutWindowEntry {
    std::string name, xKey, yKey;
    std::set<std::string> custom;
};

// One window's remembered values (the layout defaults and the backup hold one per name).
struct LayoutValues {
    std::string name, xKey;
    int32_t x = 0;
    std::string yKey;
    int32_t y = 0;
    std::map<std::string, int32_t> custom;
};

inline constexpr const char* kDefaultLayoutFile = "setting\\1280_720.xml";
inline constexpr int kLayoutDesignWidth = 1280, kLayoutDesignHeight = 720;
// "save\cfg\vav_<width>_<height>.xml".
std::string UserLayoutFileName(int width, int height);

// The screen size W x H the layouts are read and written for: the game screen of the game window
// (through UiHost, else the frame buffer, else 1280 x 720), or the size set here (0, 0 follows
// the game window again).
void SetLayoutScreenSize(int width, int height);
int LayoutScreenWidth();
int LayoutScreenHeight();
// The Lua state the layout code reads and writes globals in: the window Lua (GetLua()) unless a
// tool sets another one (null restores the window Lua).
void SetLayoutLua(CLua* lua);

// value moved with the third of the design size it lies in: unchanged in the first third, by
// half the difference (toward zero) in the middle one, by the whole difference in the last;
// never negative.
int32_t ScaleLayoutCoord(int32_t value, int32_t designSize, int32_t actualSize);

// Registration. A name registered again moves to the new handle.
void RegisterLayoutWindow(WndHandle handle, const char* name);
void RegisterLayoutCustom(WndHandle handle, const char* customName);
void UnregisterLayoutWindow(WndHandle handle);
void MoveLayoutRegistration(WndHandle oldHandle, WndHandle newHandle);
// The window manager's DestroyWnd reaches this through StoreLayoutPosition (window_script.h):
// a registered window's last position goes into its globals.
void StoreRegisteredLayoutPosition(WndHandle handle, int32_t left, int32_t top);

// What one LoadLayoutFile did (for wndtool): the file read ("" when none opened), every global
// it set with its final value, every custom name it refused.
struct LayoutLoadReport {
    std::string file;
    std::map<std::string, int32_t> globals;
    std::vector<std::string> refused;
};
// Reads the layout from userFile, else fallbackFile, else the default file (then scaled to the
// screen); either name may be null. Each file is read with its own XML reader. False when none
// opens (nothing changes then).
bool LoadLayoutFile(const char* userFile, const char* fallbackFile, LayoutLoadReport* report = nullptr);
// LoadLayoutFile, then every registered window moved to (or its globals set from) the layout.
void ResetLayout(const char* userFile, const char* fallbackFile);
// Refreshes the defaults from the registered windows and writes every default to path (through
// a temporary file and a rename: the old file stays whole when the write fails). True when the
// file was written; a failure is not reported otherwise.
bool SaveLayoutFile(const char* path);
// The layout text SaveLayoutFile writes for the defaults as they are (CR LF line ends), and
// whether every entry could be written (names that are not text of the client's code page or
// hold control characters other than tab, line feed and carriage return are left out).
std::string ComposeLayoutText(bool* complete = nullptr);
void BackupLayout();
void RestoreLayout();

const std::map<std::string, LayoutValues>& GetLayoutDefaults();
const std::map<std::string, LayoutValues>& GetLayoutBackup();
const std::map<WndHandle, LayoutWindowEntry>& GetLayoutRegistrations();
// Forgets registrations, defaults and backup (tests and tools).
void ClearLayoutState();
