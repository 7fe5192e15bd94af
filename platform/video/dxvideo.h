// Video presentation: the client's 16-bit RGB565 frame buffer that the software renderer draws
// into, and putting it on the main window once per frame, scaled to the window or the full-screen
// display with a bicubic filter. Plain functions over one global state, window thread only.
#pragma once
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;

// Start, stop and modes.
bool VideoStart(SDL_Window* window, int width, int height, int bits, bool fullScreen, bool lockMode);
bool VideoInit(SDL_Window* window, int width, int height, int bits, bool fullScreen);
void VideoShutdown();
bool VideoSetMode(SDL_Window* window, int width, int height, int bits);
bool VideoToggleFullScreen(SDL_Window* window);
// Rebuilds the presentation after a lost device; the frame size becomes the requested size.
bool VideoReset();
void SetMaxFrameSize(int width, int height);
// The usable area of the window's display as windowed placement sees it, for drivers whose
// desktop is not a real one (the dummy driver's 1024 x 768 would shrink and scale a 1280 x 720
// window in benchmarks); 0 x 0 goes back to the driver's own area.
void SetUsableAreaOverride(int width, int height);
int GetMaxFrameWidth();
int GetMaxFrameHeight();
// Whether the display takes the size in the present mode (window or full screen).
bool IsDisplayModeSupported(int width, int height);
// Whether the display takes the size in a window or in full screen: full screen takes the
// display's modes, a window also any of the client's listed sizes that fits the usable area.
bool IsVideoSizeSupported(int width, int height, bool fullScreen);
void LogDisplayModes();
bool IsFullScreen();
int IsFullScreenMode();
bool IsVideoReady();
bool IsOutputScaled();

// Frame buffer.
uint16_t* VideoGetFrameBuffer();
uint16_t* VideoLockFrameBuffer();
void VideoUnlockFrameBuffer();
uint16_t* VideoBeginFrame();
void VideoEndFrame();
int GetScreenWidth();
int GetScreenHeight();
int VideoGetWidth();
int VideoGetHeight();
int GetScreenPitch();
int GetFrameBufferPitch();
int GetPixelBits();
int GetPixelFormat();  // 1 RGB565, 2 RGB555
// The pixel at (x, y), or 0 without a buffer or for a position outside the frame.
uint16_t GetFramePixel(int x, int y);
bool VideoPresent();
// Copies the image (frame height rows of 2 x frame width bytes, same pitch) into the frame
// buffer unless it is the frame buffer itself, then presents.
bool VideoPresentFrom(int ignored1, int ignored2, const void* image);

// Engine-side entry points of the same behaviour.
uint16_t* LockFrameBuffer();
void UnlockFrameBuffer();
uint16_t* FrameBufferBegin();
void FrameBufferEnd();
bool PresentFrameBuffer();
bool FlipFrameBuffer();

// For the movie player and the main window. The device is the SDL renderer when presenting
// through one (null on the OpenGL path); the context is the OpenGL context (null otherwise).
SDL_Renderer* VideoGetDevice();
void* VideoGetContext();
void VideoBindRenderTarget();
bool VideoPresentBackBuffer();
// Draws an XRGB8888 image (pitch in bytes) scaled into a rectangle of the back buffer, given
// in output pixels from the top-left corner; the movie player shows its frames this way.
bool VideoDrawImage(const uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h);
void SetImeLayoutMark();
void ClearImeLayoutMark();
bool IsImeLayout();
int GetOutputWidth();
int GetOutputHeight();
int GetWindowWidth();
int GetWindowHeight();

// Further operations of the layer.
bool VideoFillFrame(int r, int g, int b);
bool VideoClearTarget(int r, int g, int b);
void GetOutputScale(float* x, float* y);
void SetWindowTopmost(SDL_Window* window, bool on);
void FitToDisplayMode(int* width, int* height);
void SetFrameSize(int width, int height);
int GetLockPitch();
int GetBytesPerPixel();

// Which presentation path is in use: 0 none, 1 SDL renderer (CPU scaler), 2 OpenGL shader.
int VideoPresenterKind();
