// Size arithmetic of the video layer: fitting a requested frame size to the maximum, placing
// the window on the display's usable area, and choosing the full-screen display mode. Pure
// functions, so that every rule can be checked without a display.
#pragma once
#include <cstdint>
#include <vector>

struct VideoSize {
    int width = 0;
    int height = 0;
    bool operator==(const VideoSize&) const = default;
};

struct VideoRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Result of fitting a requested size to the maximum frame size.
struct FrameFit {
    bool applied = false;  // false: the size was 0 or less and nothing changes
    VideoSize frame;
    VideoSize output;
    bool scaled = false;
};

// A size above the maximum (either side) keeps its aspect inside it: an aspect within one
// percent of the maximum's takes the maximum itself; sides are cut toward zero and then
// rounded up to even numbers. The output keeps the size asked for.
FrameFit FitFrameSizeTo(VideoSize request, VideoSize maximum);

// Sizes of the window frame around the client area (caption and borders).
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct WindowPlacementInput {
    VideoSize request;       // size asked for by the start
    VideoSize frame;         // fitted frame size
    VideoSize output;        // output size so far
    bool scaled = false;
    float screenScale = 1.0f;  // display DPI / 96
    bool haveWorkArea = false;
    VideoRect workArea;        // usable bounds of the window's display
    WindowBorders borders;
};

struct WindowPlacement {
    VideoSize output;
    bool scaled = false;
    VideoSize client;  // client-area size to give the window
    int x = 0, y = 0;  // position of the window's outer top-left corner
};

// Window mode: the screen-scale rule, the client size, shrinking to the usable area and the
// position (centred when the window takes at most 0.8 of the area in both directions, else
// at the area's top-left corner; (0, 0) without a usable area).
WindowPlacement PlaceWindow(const WindowPlacementInput& in);

// Full screen: the listed mode that is at least `size`, exceeds it by less than 100 in width
// and less than 150 in height, with the smallest sum of the two excesses (first on a tie).
// -1 when none fits.
int PickFullScreenMode(const std::vector<VideoSize>& modes, VideoSize size);

// The window sizes the client offers (the options' choice list and the first start's choice),
// smallest first.
inline constexpr VideoSize kListedVideoSizes[] = {{800, 600},   {1280, 720},  {1366, 768},  {1440, 900},
                                                  {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};

// What a display offers: its full-screen modes and the usable area a window may take.
struct DisplayOffer {
    std::vector<VideoSize> modes;
    VideoSize usable;  // 0 x 0 when unknown
};

// Whether a size can be used. Full screen takes the display's modes only. A window takes those
// too, and any listed size that fits the usable area: an X or Wayland desktop often lists only
// its own size as a mode, and a window needs no mode of its own.
bool IsSizeOffered(const DisplayOffer& display, VideoSize size, bool fullScreen);
