// Video presentation over SDL2: frame-size fitting, window sizing and full screen, the display
// mode list, the 16-bit frame buffer and its once-a-frame presentation.
#include "platform/video/dxvideo.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "platform/video/presenter.h"
#include "platform/video/video_layout.h"
#include "platform/window/dxerror.h"

namespace {

struct VideoState {
    VideoSize requested{640, 480};
    VideoSize frame{640, 480};
    VideoSize output{640, 480};
    bool scaled = false;
    VideoSize maximum{1280, 720};
    VideoSize usableOverride{0, 0};
    int pixelBits = 16;
    int bytesPerPixel = 2;
    int rowPitch = 1280;
    int lockPitch = 1280;
    bool fullScreen = false;
    bool displayChanged = false;
    bool lockMode = false;
    SDL_Window* window = nullptr;
    void* block = nullptr;           // the heap block
    uint16_t* frameBuffer = nullptr;  // its first 16-byte boundary past the start
    bool locked = false;
    bool frameBegun = false;
    bool imeLayout = false;
    std::vector<VideoSize> modes;
    std::unique_ptr<Presenter> presenter;
    bool watching = false;
};

VideoState g;
bool g_deviceLost = false;

int SDLCALL WatchDeviceReset(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_DEVICE_RESET) g_deviceLost = true;
    return 0;
}

int WindowDisplay(SDL_Window* window) {
    int index = window ? SDL_GetWindowDisplayIndex(window) : -1;
    return index >= 0 ? index : 0;
}

// Fits the size to the maximum and records frame, output and scaled; the fitted size
// replaces the caller's.
void FitFrameSize(int* width, int* height) {
    FrameFit fit = FitFrameSizeTo({*width, *height}, g.maximum);
    if (!fit.applied) return;
    g.frame = fit.frame;
    g.output = fit.output;
    g.scaled = fit.scaled;
    *width = fit.frame.width;
    *height = fit.frame.height;
}

void EnumDisplayModes(bool distinct) {
    g.modes.clear();
    int display = WindowDisplay(g.window);
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) break;
        if (SDL_BITSPERPIXEL(mode.format) < 16) continue;
        VideoSize size{mode.w, mode.h};
        if (distinct && std::find(g.modes.begin(), g.modes.end(), size) != g.modes.end()) continue;
        g.modes.push_back(size);
    }
}

bool InModeList(int width, int height) {
    return std::find(g.modes.begin(), g.modes.end(), VideoSize{width, height}) != g.modes.end();
}

bool AllocFrameBuffer() {
    if (g.frameBuffer) return true;
    size_t bytes = static_cast<size_t>(g.frame.height) * static_cast<size_t>(g.rowPitch) + 16;
    g.block = MemAlloc(bytes);
    if (!g.block) {
        DX_SET_ERROR(kDxErrOutOfMemory);
        return false;
    }
    uintptr_t start = (reinterpret_cast<uintptr_t>(g.block) + 16) & ~static_cast<uintptr_t>(15);
    g.frameBuffer = reinterpret_cast<uint16_t*>(start);
    std::memset(g.frameBuffer, 0, bytes - (start - reinterpret_cast<uintptr_t>(g.block)));
    return true;
}

void FreeFrameBuffer() {
    MemFree(g.block);
    g.block = nullptr;
    g.frameBuffer = nullptr;
}

void SetupWindowMode(SDL_Window* window) {
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(window, 0);
    }
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);

    int display = WindowDisplay(window);
    WindowPlacementInput in;
    in.request = g.requested;
    in.frame = g.frame;
    in.output = g.output;
    in.scaled = g.scaled;
    float hdpi = 0;
    if (SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) == 0 && hdpi > 0) in.screenScale = hdpi / 96.0f;
    SDL_Rect work;
    if (g.usableOverride.width > 0 && g.usableOverride.height > 0) {
        in.haveWorkArea = true;
        in.workArea = {0, 0, g.usableOverride.width, g.usableOverride.height};
    } else if (SDL_GetDisplayUsableBounds(display, &work) == 0) {
        in.haveWorkArea = true;
        in.workArea = {work.x, work.y, work.w, work.h};
    }
    WindowBorders& b = in.borders;
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};

    WindowPlacement placed = PlaceWindow(in);
    g.output = placed.output;
    g.scaled = placed.scaled;
    SDL_SetWindowSize(window, placed.client.width, placed.client.height);
    // SDL positions the client area; the placement is of the outer corner.
    SDL_SetWindowPosition(window, placed.x + b.left, placed.y + b.top);
}

void SetupFullScreen(SDL_Window* window) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    VideoSize size = g.output;
    int pick = PickFullScreenMode(g.modes, size);
    if (pick >= 0 && !(g.modes[static_cast<size_t>(pick)] == size)) g.output = size = g.modes[static_cast<size_t>(pick)];

    SDL_DisplayMode mode{};
    mode.w = size.width;
    mode.h = size.height;
    if (SDL_SetWindowDisplayMode(window, &mode) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
        g.displayChanged = true;
    } else {
        // The mode could not be set: a top-most borderless window over the display instead.
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
        SDL_SetWindowPosition(window, 0, 0);
        SDL_SetWindowSize(window, size.width, size.height);
    }
}

}  // namespace

bool VideoInit(SDL_Window* window, int width, int height, int bits, bool fullScreen) {
    if (!window || width <= 0 || height <= 0) {
        DX_SET_ERROR(kDxErrInvalidArg);
        return false;
    }
    g.frame = {width, height};
    g.pixelBits = bits;
    g.fullScreen = fullScreen;
    g.bytesPerPixel = 2;
    g.rowPitch = g.lockPitch = 2 * width;

    if (!fullScreen) {
        SetupWindowMode(window);
    } else {
        SetupFullScreen(window);
    }

    VideoSize out = g.scaled ? g.output : g.frame;
    g.presenter = CreateGlPresenter(window, g.frame.width, g.frame.height, out.width, out.height);
    if (!g.presenter) g.presenter = CreateRendererPresenter(window, g.frame.width, g.frame.height, out.width, out.height);
    if (!g.presenter) return false;  // the presenter recorded the cause
    if (!g.watching) {
        SDL_AddEventWatch(WatchDeviceReset, nullptr);
        g.watching = true;
    }
    g_deviceLost = false;
    return AllocFrameBuffer();
}

bool VideoStart(SDL_Window* window, int width, int height, int bits, bool fullScreen, bool lockMode) {
    g.requested = {width, height};
    g.lockMode = lockMode;
    g.window = window;
    FitFrameSize(&width, &height);
    if (fullScreen) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(WindowDisplay(window), &desktop) == 0) g.output = {desktop.w, desktop.h};
        g.scaled = true;
    }
    EnumDisplayModes(true);
    return VideoInit(window, width, height, bits, fullScreen);
}

void VideoShutdown() {
    FreeFrameBuffer();
    g.presenter.reset();
    if (g.watching) {
        SDL_DelEventWatch(WatchDeviceReset, nullptr);
        g.watching = false;
    }
    if (g.displayChanged) {
        if (g.window) SDL_SetWindowFullscreen(g.window, 0);
        g.displayChanged = false;
    }
}

bool VideoSetMode(SDL_Window* window, int width, int height, int bits) {
    if (!IsDisplayModeSupported(width, height)) {
        width = 800;
        height = 600;
    }
    g.requested = {width, height};
    VideoShutdown();
    g.pixelBits = bits;
    return VideoStart(window, width, height, bits, g.fullScreen, g.lockMode);
}

bool VideoToggleFullScreen(SDL_Window* window) {
    if (!InModeList(g.frame.width, g.frame.height)) return false;
    VideoShutdown();
    g.fullScreen = !g.fullScreen;
    return VideoStart(window, g.requested.width, g.requested.height, g.pixelBits, g.fullScreen, g.lockMode);
}

bool VideoReset() {
    g.presenter.reset();
    VideoShutdown();
    return VideoStart(g.window, g.frame.width, g.frame.height, g.pixelBits, g.fullScreen, g.lockMode);
}

void SetMaxFrameSize(int width, int height) {
    if (width == 0 && height == 0) {
        g.maximum = {0, 0};
    } else if (width > 0 && height > 0) {
        g.maximum = {width, height};
    }
}

void SetUsableAreaOverride(int width, int height) {
    g.usableOverride = width > 0 && height > 0 ? VideoSize{width, height} : VideoSize{0, 0};
}

int GetMaxFrameWidth() { return g.maximum.width; }
int GetMaxFrameHeight() { return g.maximum.height; }

bool IsDisplayModeSupported(int width, int height) { return IsVideoSizeSupported(width, height, g.fullScreen); }

bool IsVideoSizeSupported(int width, int height, bool fullScreen) {
    if (g.modes.empty()) EnumDisplayModes(false);
    DisplayOffer offer;
    offer.modes = g.modes;
    if (g.usableOverride.width > 0 && g.usableOverride.height > 0) {
        offer.usable = g.usableOverride;
    } else {
        SDL_Rect work;
        SDL_DisplayMode desktop;
        const int display = WindowDisplay(g.window);
        if (SDL_GetDisplayUsableBounds(display, &work) == 0) {
            offer.usable = {work.w, work.h};
        } else if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
            offer.usable = {desktop.w, desktop.h};
        }
    }
    return IsSizeOffered(offer, {width, height}, fullScreen);
}

void LogDisplayModes() {
    std::printf("Supported Resolutions (D3D11):\n");
    for (const VideoSize& m : g.modes) std::printf("<%03d,%03d>\n", m.width, m.height);
    std::printf("Total: %d resolutions\n", static_cast<int>(g.modes.size()));
    std::fflush(stdout);
}

bool IsFullScreen() { return g.fullScreen; }
int IsFullScreenMode() { return g.fullScreen ? 1 : 0; }
bool IsVideoReady() { return true; }
bool IsOutputScaled() { return g.scaled; }

uint16_t* VideoGetFrameBuffer() {
    if (!g.frameBuffer && !AllocFrameBuffer()) return nullptr;
    return g.frameBuffer;
}

uint16_t* VideoLockFrameBuffer() {
    if (!g.frameBuffer) return nullptr;
    if (g.lockMode) {
        g.lockPitch = g.rowPitch;
        g.locked = true;
    } else if (!g.locked) {
        g.locked = true;
        g.lockPitch = g.rowPitch;
    }
    return g.frameBuffer;
}

void VideoUnlockFrameBuffer() { g.locked = false; }

uint16_t* VideoBeginFrame() {
    g.frameBegun = true;
    return g.frameBuffer;
}

void VideoEndFrame() { g.frameBegun = false; }

int GetScreenWidth() { return g.frame.width; }
int GetScreenHeight() { return g.frame.height; }
int VideoGetWidth() { return g.frame.width; }
int VideoGetHeight() { return g.frame.height; }
int GetScreenPitch() { return g.rowPitch; }
int GetFrameBufferPitch() { return g.rowPitch; }
int GetPixelBits() { return g.pixelBits; }
int GetPixelFormat() { return g.pixelBits == 15 ? 2 : 1; }

uint16_t GetFramePixel(int x, int y) {
    if (!g.frameBuffer || x < 0 || y < 0 || x >= g.frame.width || y >= g.frame.height) return 0;
    return g.frameBuffer[static_cast<size_t>(y) * static_cast<size_t>(g.rowPitch / 2) + static_cast<size_t>(x)];
}

bool VideoPresent() {
    if (!g.presenter || !g.frameBuffer) return false;
    if (!g.presenter->Upload(g.frameBuffer, g.rowPitch)) return false;
    if (!g.presenter->Draw()) return false;
    bool lost = false;
    bool ok = g.presenter->Present(&lost);
    if (lost || g_deviceLost) return VideoReset();
    return ok;
}

bool VideoPresentFrom(int, int, const void* image) {
    if (image && image != g.frameBuffer) {
        uint16_t* target = VideoLockFrameBuffer();
        if (target) {
            const size_t rowBytes = static_cast<size_t>(g.frame.width) * 2;
            for (int y = 0; y < g.frame.height; ++y) {
                std::memcpy(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * static_cast<size_t>(g.rowPitch),
                            static_cast<const uint8_t*>(image) + static_cast<size_t>(y) * static_cast<size_t>(g.rowPitch),
                            rowBytes);
            }
            VideoUnlockFrameBuffer();
        }
    }
    return VideoPresent();
}

uint16_t* LockFrameBuffer() { return VideoLockFrameBuffer(); }
void UnlockFrameBuffer() { VideoUnlockFrameBuffer(); }
uint16_t* FrameBufferBegin() { return VideoBeginFrame(); }
void FrameBufferEnd() { VideoEndFrame(); }
bool PresentFrameBuffer() { return VideoPresent(); }
bool FlipFrameBuffer() { return VideoPresent(); }

SDL_Renderer* VideoGetDevice() { return g.presenter ? g.presenter->renderer() : nullptr; }
void* VideoGetContext() { return g.presenter ? g.presenter->glContext() : nullptr; }

void VideoBindRenderTarget() {
    if (g.presenter) g.presenter->BindTarget();
}

bool VideoPresentBackBuffer() {
    if (!g.presenter) return false;
    bool lost = false;
    bool ok = g.presenter->Present(&lost);
    if (lost || g_deviceLost) return VideoReset();
    return ok;
}

bool VideoDrawImage(const uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h) {
    if (!g.presenter || pitch < width * 4) return false;
    return g.presenter->DrawImage(pixels, width, height, pitch, x, y, w, h);
}

void SetImeLayoutMark() { g.imeLayout = true; }
void ClearImeLayoutMark() { g.imeLayout = false; }
bool IsImeLayout() { return g.imeLayout; }
int GetOutputWidth() { return g.output.width; }
int GetOutputHeight() { return g.output.height; }
int GetWindowWidth() { return g.requested.width; }
int GetWindowHeight() { return g.requested.height; }

bool VideoFillFrame(int r, int g8, int b) {
    if (!g.frameBuffer) return false;
    uint16_t c = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g8 & 0xFC) << 3) | ((b & 0xFF) >> 3));
    size_t count = static_cast<size_t>(g.frame.height) * static_cast<size_t>(g.rowPitch / 2);
    std::fill(g.frameBuffer, g.frameBuffer + count, c);
    return true;
}

bool VideoClearTarget(int r, int g8, int b) {
    if (!g.presenter) return false;
    return g.presenter->Clear(static_cast<float>(r) / 255.0f, static_cast<float>(g8) / 255.0f,
                              static_cast<float>(b) / 255.0f);
}

void GetOutputScale(float* x, float* y) {
    float sx = 1.0f, sy = 1.0f;
    if (g.scaled && g.output.width > 0 && g.output.height > 0) {
        sx = static_cast<float>(g.frame.width) / static_cast<float>(g.output.width);
        sy = static_cast<float>(g.frame.height) / static_cast<float>(g.output.height);
    }
    if (x) *x = sx;
    if (y) *y = sy;
}

void SetWindowTopmost(SDL_Window* window, bool on) {
    if (window && !g.fullScreen) SDL_SetWindowAlwaysOnTop(window, on ? SDL_TRUE : SDL_FALSE);
}

void FitToDisplayMode(int* width, int* height) {
    if (!width || !height || !g.fullScreen || g.modes.empty() || InModeList(*width, *height)) return;
    *width = g.modes.front().width;
    *height = g.modes.front().height;
}

void SetFrameSize(int width, int height) {
    if (g.scaled || width <= 0 || height <= 0) return;
    if (!g.presenter) {
        FreeFrameBuffer();
        g.frame = g.output = {width, height};
        g.rowPitch = g.lockPitch = 2 * width;
        return;
    }
    // A running layer is rebuilt at the new size, so the buffer and the texture never
    // disagree with the frame size.
    VideoShutdown();
    VideoStart(g.window, width, height, g.pixelBits, g.fullScreen, g.lockMode);
}

int GetLockPitch() { return g.lockPitch; }
int GetBytesPerPixel() { return g.bytesPerPixel; }

int VideoPresenterKind() { return g.presenter ? static_cast<int>(g.presenter->kind()) : 0; }
