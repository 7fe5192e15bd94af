// Plain pixel-array blitters: fills, 50 % fills, surface copies, 16-bit and 256-colour bitmaps
// (plain, keyed, masked, coverage) and their depth-tested twins, and the perspective plane.
#include <algorithm>
#include <cstring>

#include "gfx/blit/blitter.h"
#include "gfx/blit/row_routines.h"
#include "gfx/blit/vector_rows.h"

using blit::Load16;

namespace {

// Depth test in target coordinates (mode 0: none; 1: hidden pixels on the even squares; 2: hidden
// pixels not drawn). Cells outside the z-map count as empty.
template <int Mode>
bool Passes(const int16_t* zrow, int tx, int ty, int16_t depth) {
    if constexpr (Mode == 0) return true;
    const int z = zrow && static_cast<unsigned>(tx) < static_cast<unsigned>(g_blit.zMapWidth) ? zrow[tx] : 32767;
    if (depth < z) return true;
    if constexpr (Mode == 1) return ((tx + ty) & 1) == 0;
    return false;
}

// pixel(dst, column, row) for every pixel of the rectangle that passes the depth test; column and
// row count from (x0, y0).
template <int Mode, class Pixel>
void WalkRect(int left, int top, int right, int bottom, int x0, int y0, int16_t depth, Pixel pixel) {
    for (int ty = top; ty < bottom; ++ty) {
        uint16_t* dst = g_blit.target + g_blit.rowOffsets[ty] / 2;
        const int16_t* zrow = nullptr;
        if constexpr (Mode != 0)
            zrow = g_blit.zMapRows && static_cast<unsigned>(ty) < static_cast<unsigned>(g_blit.zMapHeight)
                       ? g_blit.zMapRows[ty]
                       : nullptr;
        for (int tx = left; tx < right; ++tx)
            if (Passes<Mode>(zrow, tx, ty, depth)) pixel(dst[tx], tx - x0, ty - y0);
    }
}

template <class Pixel>
void WalkRectMode(int mode, int l, int t, int r, int b, int x0, int y0, int16_t depth, Pixel pixel) {
    switch (mode) {
        case 0: WalkRect<0>(l, t, r, b, x0, y0, depth, pixel); break;
        case 1: WalkRect<1>(l, t, r, b, x0, y0, depth, pixel); break;
        case 2: WalkRect<2>(l, t, r, b, x0, y0, depth, pixel); break;
        default: break;  // other depth modes draw nothing
    }
}

int DepthModeOf(const DrawCommand& c, bool tested) { return tested ? (c.depthMode == 1 || c.depthMode == 2 ? c.depthMode : -1) : 0; }

const uint16_t* LevelOf(const DrawCommand& c) {
    return c.level < 0 || g_colour.levelCount <= 0 ? nullptr : LevelTable(std::min<int>(c.level, g_colour.levelCount));
}

uint32_t HalfBlend(uint32_t d, uint32_t c) {
    const uint32_t m = g_blit.halfMask & 0xFFFF;
    return ((d & m) + (c & m)) >> 1;
}

uint32_t MaskBlend(uint32_t s, uint32_t d, uint8_t a) {
    return blit::BlendPair(g_colour.alphaPairs[a], s, d);
}

void Fill(const DrawCommand& c, bool half, bool tested) {
    const uint32_t colour = c.param & 0xFFFF;
    if (DepthModeOf(c, tested) == 0) {
        // Without a depth test a fill is a row fill (window backgrounds cover whole frames).
        const int width = g_blit.clipRight - g_blit.clipLeft;
        if (width <= 0) return;
        const uint32_t m = g_blit.halfMask & 0xFFFF, cm = colour & m;
        for (int ty = g_blit.clipTop; ty < g_blit.clipBottom; ++ty) {
            uint16_t* row = g_blit.target + g_blit.rowOffsets[ty] / 2 + g_blit.clipLeft;
            if (half) {
                int i = 0;
#if defined(VEYRUN_VECTOR_ROWS)
                if (blit::HalfIsAverage()) {
                    const __m128i mask = blit::Splat16(m), average = blit::Splat16(cm);
                    for (; i + 8 <= width; i += 8)
                        blit::Store8(row + i, _mm_avg_epu16(_mm_and_si128(blit::Load8(row + i), mask), average));
                }
#endif
                for (; i < width; ++i) row[i] = static_cast<uint16_t>(((row[i] & m) + cm) >> 1);
            } else {
                int i = 0;
#if defined(VEYRUN_VECTOR_ROWS)
                const __m128i solid = blit::Splat16(colour);
                for (; i + 8 <= width; i += 8) blit::Store8(row + i, solid);
#endif
                std::fill(row + i, row + width, static_cast<uint16_t>(colour));
            }
        }
        return;
    }
    WalkRectMode(DepthModeOf(c, tested), g_blit.clipLeft, g_blit.clipTop, g_blit.clipRight, g_blit.clipBottom, 0, 0,
                 static_cast<int16_t>(c.depth), [&](uint16_t& d, int, int) {
                     d = static_cast<uint16_t>(half ? HalfBlend(d, colour) : colour);
                 });
}

void SurfaceCopy(const DrawCommand& c, bool tested) {
    const auto* s = static_cast<const SurfaceDesc*>(c.frame);
    if (!s || !s->pixels || s->pitch < s->width || s->width <= 0 || s->height <= 0) return;
    // Only target pixels whose surface pixel exists are drawn.
    const int64_t l = std::max<int64_t>(g_blit.clipLeft, -int64_t{s->xOffset});
    const int64_t r = std::min<int64_t>(g_blit.clipRight, int64_t{s->width} - s->xOffset);
    const int64_t t = std::max<int64_t>(g_blit.clipTop, -int64_t{s->yOffset});
    const int64_t b = std::min<int64_t>(g_blit.clipBottom, int64_t{s->height} - s->yOffset);
    if (l >= r || t >= b) return;
    const uint16_t* level = LevelOf(c);
    WalkRectMode(DepthModeOf(c, tested), static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                 static_cast<int>(b), 0, 0, static_cast<int16_t>(c.depth), [&](uint16_t& d, int tx, int ty) {
                     const uint32_t p = s->pixels[static_cast<int64_t>(ty + s->yOffset) * s->pitch + tx + s->xOffset];
                     d = static_cast<uint16_t>(level ? LevelLookup(level, p) : p);
                 });
}

// Clips a bitmap of w x h at (x, y); false when nothing is visible or the array is unusable.
bool ClipBitmap(const DrawCommand& c, int bytesPerPixel) {
    const int w = c.scaleX, h = c.scaleY;
    if (!c.frame || w <= 0 || h <= 0 || c.pitch < w * bytesPerPixel) return false;
    const int64_t x1 = int64_t{c.x} + w, y1 = int64_t{c.y} + h;
    if (x1 > (int64_t{1} << 30) || y1 > (int64_t{1} << 30) || c.x < -(1 << 30) || c.y < -(1 << 30)) return false;
    return ClipToWindow(c.x, c.y, static_cast<int>(x1), static_cast<int>(y1)) && g_blit.visibleWidth > 0;
}

enum class Bitmap { Copy, Coverage, Masked, Keyed };

void Bitmap16(const DrawCommand& c, Bitmap kind, bool tested) {
    if (!ClipBitmap(c, 2)) return;
    const auto* pixels = static_cast<const uint8_t*>(c.frame);
    const auto* mask = static_cast<const uint8_t*>(c.paramPtr);
    if (kind == Bitmap::Masked && !mask) return;
    if (kind == Bitmap::Coverage && !SetColouriseColour(c.param & 0xFFFF, g_blit.is555)) return;
    const uint16_t* level = kind == Bitmap::Copy || kind == Bitmap::Keyed ? LevelOf(c) : nullptr;
    const uint32_t key = level ? 0xACAC : c.effect0;
    const int pitch = c.pitch;
    if (kind == Bitmap::Copy && !level && DepthModeOf(c, tested) == 0) {
        // A plain copy is a row copy (the terrain cache draws every cell this way).
        const size_t bytes = 2 * static_cast<size_t>(g_blit.clipRight - g_blit.clipLeft);
        for (int ty = g_blit.clipTop; ty < g_blit.clipBottom; ++ty)
            std::memcpy(g_blit.target + g_blit.rowOffsets[ty] / 2 + g_blit.clipLeft,
                        pixels + static_cast<size_t>(ty - c.y) * pitch + 2 * static_cast<size_t>(g_blit.clipLeft - c.x),
                        bytes);
        return;
    }
    WalkRectMode(DepthModeOf(c, tested), g_blit.clipLeft, g_blit.clipTop, g_blit.clipRight, g_blit.clipBottom, c.x,
                 c.y, static_cast<int16_t>(c.depth), [&](uint16_t& d, int col, int row) {
                     const size_t at = static_cast<size_t>(row) * pitch + 2 * static_cast<size_t>(col);
                     const uint32_t p = Load16(pixels + at);
                     switch (kind) {
                         case Bitmap::Copy: d = static_cast<uint16_t>(level ? LevelLookup(level, p) : p); break;
                         case Bitmap::Keyed:
                             if (p != key) d = static_cast<uint16_t>(level ? LevelLookup(level, p) : p);
                             break;
                         case Bitmap::Coverage:
                             if (p & 0xFF) {
                                 const ColouriseEntry& e = g_colour.colourise[p & 0xFF];
                                 d = static_cast<uint16_t>(e.colour + e.table[d & 0xFF] + e.table[256 + (d >> 8)]);
                             }
                             break;
                         case Bitmap::Masked: d = static_cast<uint16_t>(MaskBlend(p, d, mask[at])); break;
                     }
                 });
}

void Bitmap8(const DrawCommand& c, bool masked, bool keyed) {
    if (!c.paletteCopy || !ClipBitmap(c, 1)) return;
    const auto* indices = static_cast<const uint8_t*>(c.frame);
    const auto* mask = static_cast<const uint8_t*>(c.paramPtr);
    if (masked && !mask) return;
    const uint16_t* palette = c.paletteCopy;
    g_blit.palette = palette;
    const uint16_t* level = masked ? nullptr : LevelOf(c);
    const uint32_t key = c.effect0 & 0xFF;
    const int pitch = c.pitch;
    WalkRect<0>(g_blit.clipLeft, g_blit.clipTop, g_blit.clipRight, g_blit.clipBottom, c.x, c.y, 0,
                [&](uint16_t& d, int col, int row) {
                    const size_t at = static_cast<size_t>(row) * pitch + static_cast<size_t>(col);
                    const uint32_t i = indices[at];
                    if (keyed && i == key) return;
                    const uint32_t p = palette[i];
                    if (masked) d = static_cast<uint16_t>(MaskBlend(p, d, mask[at]));
                    else d = static_cast<uint16_t>(level ? LevelLookup(level, p) : p);
                });
}

}  // namespace

void BlitPerspectivePlane(int x, int y, const PlaneParams* pp, const TextureDesc* tex, int level) {
    if (!pp || !tex || !tex->pixels || pp->xMask < 0 || pp->yMask < 0 || pp->xMask >= tex->width ||
        pp->yMask >= tex->height || tex->width > tex->pitch)
        return;
    const uint16_t* table = level < 0 || g_colour.levelCount <= 0 ? nullptr : LevelTable(std::min(level, g_colour.levelCount));
    g_blit.clipTop = std::max(g_blit.clipTop, y);
    for (int r = g_blit.clipTop; r < g_blit.clipBottom; ++r) {
        int64_t d = int64_t{r} - y;
        if (d == 0) d = 1;
        const int32_t s = static_cast<int32_t>((int64_t{pp->depthFactor} * 65536) / d);
        const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(s) - 65536u);
        const int32_t b = static_cast<int32_t>(static_cast<uint32_t>(pp->vFactor) << 16);
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(pp->vOrigin) -
                                               static_cast<uint32_t>((int64_t{a} * b) >> 32));
        const uint16_t* row = tex->pixels + static_cast<size_t>(v & pp->yMask) * tex->pitch;
        uint32_t u = static_cast<uint32_t>(pp->uOrigin) * 65536u +
                     static_cast<uint32_t>(g_blit.clipLeft - x) * static_cast<uint32_t>(s);
        uint16_t* dst = g_blit.target + g_blit.rowOffsets[r] / 2;
        for (int c = g_blit.clipLeft; c < g_blit.clipRight; ++c, u += static_cast<uint32_t>(s)) {
            const uint32_t t = row[(u >> 16) & static_cast<uint32_t>(pp->xMask)];
            dst[c] = static_cast<uint16_t>(table ? LevelLookup(table, t) : t);
        }
    }
}

// Draw-op entries of this file.
void DrawFill(const DrawCommand& c) { Fill(c, false, false); }
void DrawFillHalf(const DrawCommand& c) { Fill(c, true, false); }
void DrawFillZ(const DrawCommand& c) { Fill(c, false, true); }
void DrawFillHalfZ(const DrawCommand& c) { Fill(c, true, true); }
void DrawSurface(const DrawCommand& c) { SurfaceCopy(c, false); }
void DrawSurfaceZ(const DrawCommand& c) { SurfaceCopy(c, true); }
void DrawBitmap16(const DrawCommand& c) { Bitmap16(c, Bitmap::Copy, false); }
void DrawBitmap16Z(const DrawCommand& c) { Bitmap16(c, Bitmap::Copy, true); }
void DrawCoverageBitmap(const DrawCommand& c) { Bitmap16(c, Bitmap::Coverage, false); }
void DrawMaskedBitmap16(const DrawCommand& c) { Bitmap16(c, Bitmap::Masked, false); }
void DrawKeyedBitmap16(const DrawCommand& c) { Bitmap16(c, Bitmap::Keyed, false); }
void DrawBitmap8(const DrawCommand& c) { Bitmap8(c, false, false); }
void DrawMaskedBitmap8(const DrawCommand& c) { Bitmap8(c, true, false); }
void DrawKeyedBitmap8(const DrawCommand& c) { Bitmap8(c, false, true); }
void DrawKeyedMaskedBitmap8(const DrawCommand& c) { Bitmap8(c, true, true); }
void DrawPerspectivePlane(const DrawCommand& c) {
    BlitPerspectivePlane(c.x, c.y, static_cast<const PlaneParams*>(c.paramPtr), static_cast<const TextureDesc*>(c.frame),
                         c.level);
}
