// Render state, renderer start and stop, and the end of the frame.
#include "gfx/render/render_state.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "gfx/render/draw_list.h"
#include "platform/video/dxvideo.h"

RenderState g_render;

namespace {

constexpr int kMaxWidth = 2048, kMaxHeight = 1600;
constexpr size_t kFirstPoolBlock = 3 * 1024 * 1024;

void (*g_sweep)() = nullptr;

void ApplyClip(int x, int y, int w, int h) {
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    const int64_t l = int64_t{x} + ox, t = int64_t{y} + oy;
    g_render.clipLeft = static_cast<int>(std::max<int64_t>(0, l));
    g_render.clipTop = static_cast<int>(std::max<int64_t>(0, t));
    g_render.clipRight = static_cast<int>(std::min<int64_t>(g_render.screenWidth, l + w));
    g_render.clipBottom = static_cast<int>(std::min<int64_t>(g_render.screenHeight, t + h));
}

// Hands the target to the blitters, sized by the screen; the video layer's frame buffer never
// more than its own size, so a screen set larger than the buffer cannot draw past it.
void BindTarget() {
    int width = g_render.screenWidth, height = g_render.screenHeight;
    if (g_render.targetPixels && g_render.targetPixels == VideoGetFrameBuffer()) {
        width = std::min(width, VideoGetWidth());
        height = std::min(height, VideoGetHeight());
    }
    SetRenderTarget(g_render.targetPixels, g_render.targetPitch, width, height);
}

void TargetFrameBuffer() { SetRenderTarget(VideoGetFrameBuffer(), GetScreenPitch()); }

}  // namespace

void SetRenderTarget(uint16_t* pixels, int pitchBytes) {
    g_render.targetPixels = pixels;
    g_render.targetPitch = pitchBytes;
    BindTarget();
}

void SetScreenSize(int width, int height) {
    g_render.screenWidth = std::min(width, kMaxWidth);
    g_render.screenHeight = std::min(height, kMaxHeight);
    g_render.clipX = g_render.clipY = 0;
    g_render.clipW = g_render.screenWidth, g_render.clipH = g_render.screenHeight;
    ApplyClip(0, 0, g_render.screenWidth, g_render.screenHeight);
    BindTarget();
}

void SetShapeCacheSweep(void (*sweep)()) { g_sweep = sweep; }

int StartRenderer() {
    if (!CreateFramePool(kFirstPoolBlock)) return 0;
    if (!StartBlitter(0)) {
        FreeFramePool();
        return 0;
    }
    ResetDrawList();
    g_render.frameSkip = false;  // a skip asked for before the start has no frame to skip
    g_render.clipLeft = g_render.clipTop = 0;
    g_render.clipRight = g_render.screenWidth, g_render.clipBottom = g_render.screenHeight;
    g_render.effectA = g_render.effectB = 0;
    g_render.alphaFlag = 0;
    g_render.shift[0] = g_render.shift[1] = PaletteShiftChannel{};
    TargetFrameBuffer();
    SetScreenSize(VideoGetWidth(), VideoGetHeight());
    ResetDrawList();
    return 1;
}

int InitRenderer() { return StartRenderer(); }

void ShutdownRenderer() {
    FreeFramePool();
    StopBlitter();
}

void PresentFrame() {
    if (g_render.frameSkip) {
        ResetDrawList();
        g_render.flushSuppress = g_render.frameSkip = false;
        return;
    }
    TargetFrameBuffer();
    FlushDrawList();
    ResetDrawList();
    VideoPresentFrom(VideoGetWidth(), VideoGetHeight(), VideoGetFrameBuffer());
}

void EndFrame() {
    PresentFrame();
    if (g_sweep) g_sweep();
}

void StampDrawTime() { g_render.drawTime = GetEngineTime(); }
uint32_t GetDrawTime() { return g_render.drawTime; }

void RenderToBuffer(uint16_t* pixels, int pitchBytes) {
    if (g_render.frameSkip) {
        ResetDrawList();
        g_render.flushSuppress = g_render.frameSkip = false;
        return;
    }
    if (!pixels) return;
    SetRenderTarget(pixels, pitchBytes);
    FlushDrawList();
    ResetDrawList();
    TargetFrameBuffer();
}

void SkipFrameDrawing() { g_render.flushSuppress = g_render.frameSkip = true; }
void SetFlushSuppress(bool on) { g_render.flushSuppress = on; }
void SetDrawHold(int on) { SetFlushSuppress(on != 0); }
int GetFrameSkip() { return g_render.frameSkip ? 1 : 0; }
void SetPresentByLock(int on) { g_render.presentByLock = on; }
int GetPresentByLock() { return g_render.presentByLock; }

void SetClipRect(int x, int y, int w, int h) {
    g_render.clipX = x, g_render.clipY = y, g_render.clipW = w, g_render.clipH = h;
    ApplyClip(x, y, w, h);
}

int PushClipRect() {
    if (g_render.stackDepth >= 16) return 0;
    int* e = g_render.stack[g_render.stackDepth++];
    e[0] = g_render.clipX, e[1] = g_render.clipY, e[2] = g_render.clipW, e[3] = g_render.clipH;
    return 1;
}

int PopClipRect() {
    if (g_render.stackDepth <= 0) return 0;
    const int* e = g_render.stack[--g_render.stackDepth];
    SetClipRect(e[0], e[1], e[2], e[3]);
    return 1;
}

void GetClipRect(int* x, int* y, int* w, int* h) {
    *x = g_render.clipX, *y = g_render.clipY, *w = g_render.clipW, *h = g_render.clipH;
}

void SetDrawLevel(int level) { g_render.level = level >= 0 && level < g_render.levelCount ? level : -1; }
void SetPaletteOverride(const uint16_t* palette) { g_render.paletteOverride = palette; }
void SetColorRemapTable(const uint16_t* table) { g_render.remapTable = table; }

void SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) {
    if (channel < 0 || channel > 1) return;
    PaletteShiftChannel& c = g_render.shift[channel];
    c.shift = shiftWord;
    c.absoluteHue = (packed & 0x80) ? 1 : 0;
    if (shiftWord == 0 || !g_colour.rgbToHsv) return;
    const int hue = g_colour.rgbToHsv[colour & 0xFFFF] & 63, half = static_cast<int>(packed & 63);
    c.low = hue - half, c.high = hue + half;
    if (c.low < 0) c.low += 64, c.high += 64;
}

void SetEffectWordA(uint16_t v) { g_render.effectA = g_render.effectSwitch ? v : 0; }
void SetEffectWordB(uint16_t v) { g_render.effectB = g_render.effectSwitch ? v : 0; }
void SetDepthRows(const int16_t* const* rows, int width, int height) { SetZMapRows(rows, width, height); }

void FillRect(int x, int y, int w, int h, uint32_t colour, int layer) { RecordFill(x, y, w, h, layer, colour); }
void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) { RecordFillHalf(x, y, w, h, layer, colour); }
void DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) { RecordBitmap(x, y, w, h, pixels, layer); }
void DrawBitmapWithParams(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask) {
    RecordBitmapWithParams(x, y, w, h, pixels, layer, mask);
}
void DrawBitmap39(int x, int y, int w, int h, const uint8_t* pixels, int layer) { RecordBitmap39(x, y, w, h, pixels, layer); }
void DrawBitmap40(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask) {
    RecordBitmap40(x, y, w, h, pixels, layer, mask);
}
void FillRectZ(int x, int y, int w, int h, uint32_t colour, int layer, int zMode, int z) {
    RecordFillZ(x, y, w, h, layer, colour, zMode, z);
}
void FillRectHalfZ(int x, int y, int w, int h, uint32_t colour, int layer, int zMode, int z) {
    RecordFillHalfZ(x, y, w, h, layer, colour, zMode, z);
}
void DrawBitmap44(int x, int y, int w, int h, const uint8_t* pixels, int layer, uint16_t effect) {
    RecordBitmap44(x, y, w, h, pixels, layer, effect);
}
void DrawBitmap45(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask, uint16_t effect) {
    RecordBitmap45(x, y, w, h, pixels, layer, mask, effect);
}
void DrawBitmapRect(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer) {
    RecordBitmapRect(x, y, w, h, sx, sy, sourcePitch, pixels, layer);
}
void DrawBitmapRectFx(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer,
                      uint16_t effect) {
    RecordBitmapRectFx(x, y, w, h, sx, sy, sourcePitch, pixels, layer, effect);
}
void DrawBitmapRectZ(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer,
                     int zMode, int z) {
    RecordBitmapRectZ(x, y, w, h, sx, sy, sourcePitch, pixels, layer, zMode, z);
}
void DrawBitmapZ(int x, int y, int w, int h, const uint16_t* pixels, int layer, int zMode, int z) {
    RecordBitmapZ(x, y, w, h, pixels, layer, zMode, z);
}
