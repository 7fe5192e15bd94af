// Window layout files: the screen positions and custom values of chosen windows, kept in Lua
// globals (name + "_X", name + "_Y", one global per custom value) and read from small XML files,
// one per screen size, with a default designed for 1280 x 720 that is stretched to other sizes.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct LayoutValues {
    std::string name, xKey, yKey;
    int32_t x = 0, y = 0;
    std::map<std::string, int32_t> custom;
};

// The game screen size the layouts are read for (1280 x 720 until set).
void SetLayoutScreenSize(int width, int height);
// value moved with the third of the design size it lies in: unchanged in the first third, by
// half the difference in the middle one, by the whole difference in the last; never negative.
int32_t ScaleLayoutCoord(int32_t value, int32_t designSize, int32_t actualSize);
// Reads the layout from userFile, else fallbackFile, else "setting\1280_720.xml" (scaled to the
// screen); either name may be null. False when none opens (nothing changes then).
bool LoadWindowLayoutFile(const char* userFile, const char* fallbackFile);
// The layout defaults read so far, by window name.
const std::map<std::string, LayoutValues>& GetLayoutDefaults();
void ClearLayoutDefaults();  // tests
