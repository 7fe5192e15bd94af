// Blitter services: the shared state, render target, z-map, clipping, frame checks and dispatch.
#include "gfx/blit/blitter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gfx/blit/row_routines.h"

BlitterState g_blit;

namespace {
std::vector<int32_t>& RowOffsetStore() {
    static std::vector<int32_t> offsets;
    return offsets;
}
}  // namespace

int SetRenderTarget(uint16_t* pixels, int pitchBytes, int width, int height) {
    constexpr int kMaxWidth = static_cast<int>(sizeof(g_blit.columnMap) / sizeof(g_blit.columnMap[0]));
    if (!pixels || width <= 0 || height <= 0 || width > kMaxWidth || pitchBytes < 2 * width || (pitchBytes & 1) ||
        static_cast<int64_t>(pitchBytes) * height > 0x7FFFFFFF) {
        g_blit.target = nullptr;
        g_blit.targetWidth = g_blit.targetHeight = 0;
        return 0;
    }
    auto& offsets = RowOffsetStore();
    if (g_blit.pitch != pitchBytes || static_cast<int>(offsets.size()) != height) {
        offsets.resize(static_cast<size_t>(height));
        for (int i = 0; i < height; ++i) offsets[static_cast<size_t>(i)] = i * pitchBytes;
    }
    g_blit.rowOffsets = offsets.data();
    g_blit.rowOffsetCount = height;
    g_blit.target = pixels;
    g_blit.pitch = pitchBytes;
    g_blit.targetWidth = width;
    g_blit.targetHeight = height;
    return 1;
}

void SetZMapRows(const int16_t* const* rows, int width, int height) {
    g_blit.zMapRows = rows;
    g_blit.zMapWidth = rows ? std::max(width, 0) : 0;
    g_blit.zMapHeight = rows ? std::max(height, 0) : 0;
}

void SetDrawOrigin(int x, int y) {
    g_blit.originX = x;
    g_blit.originY = y;
}

void GetDrawOrigin(int* x, int* y) {
    *x = g_blit.originX;
    *y = g_blit.originY;
}

int ClipToWindow(int x0, int y0, int x1, int y1) {
    const int loX = std::min(x0, x1), hiX = std::max(x0, x1);
    g_blit.clipLeft = std::max(g_blit.clipLeft, loX);
    g_blit.clipRight = std::min(g_blit.clipRight, hiX);
    if (g_blit.clipRight <= g_blit.clipLeft) return 0;
    const int loY = std::min(y0, y1), hiY = std::max(y0, y1);
    g_blit.clipTop = std::max(g_blit.clipTop, loY);
    g_blit.clipBottom = std::min(g_blit.clipBottom, hiY);
    if (g_blit.clipBottom <= g_blit.clipTop) return 0;
    g_blit.endColumn = g_blit.clipRight - x0;
    g_blit.firstColumn = g_blit.clipLeft - x0;
    g_blit.visibleWidth = g_blit.clipRight - g_blit.clipLeft;
    g_blit.firstRow = g_blit.clipTop - y0;
    g_blit.endRow = g_blit.clipBottom - y0;
    g_blit.visibleHeight = g_blit.clipBottom - g_blit.clipTop;
    return 1;
}

bool ValidateShapeFrame(const ShapeFrame& f, bool needAlpha) {
    using blit::Load16;
    using blit::Load32;
    constexpr int kMaxSide = 16384;
    if (!f.data || f.width < 0 || f.height < 0 || f.width > kMaxSide || f.height > kMaxSide) return false;
    if (f.xOffset < -(1 << 24) || f.xOffset > (1 << 24) || f.yOffset < -(1 << 24) || f.yOffset > (1 << 24))
        return false;
    const bool indexed = f.format == kFormatIndexed;
    const bool records = f.runLayout == kRunRecords;
    if (indexed && !records) return false;
    const uint64_t size = f.size;
    if (static_cast<uint64_t>(f.rowTable) + 4ull * static_cast<uint64_t>(f.height) > size) return false;
    if (f.pixelMemory && !records) return false;
    const uint64_t pixelSize = f.pixelMemory ? f.pixelSize : size;
    const int bpp = indexed ? 1 : 2;
    const int64_t alphaDistance = static_cast<int64_t>(f.alphaBase) - static_cast<int64_t>(f.pixelBase);
    const bool checkAlpha = needAlpha || f.hasAlpha;
    for (int r = 0; r < f.height; ++r) {
        uint64_t off = Load32(f.data + f.rowTable + 4u * static_cast<uint32_t>(r));
        for (;;) {
            if (off + 4 > size) return false;
            const uint32_t count = Load16(f.data + off);
            if (count == 0) break;
            const int64_t c0 = static_cast<int16_t>(Load16(f.data + off + 2)) - static_cast<int64_t>(f.xOffset);
            if (c0 < 0 || c0 + count > static_cast<int64_t>(f.width)) return false;
            uint64_t pixels;
            if (records) {
                if (off + 8 > size) return false;
                pixels = Load32(f.data + off + 4);
                off += 8;
            } else {
                pixels = off + 4;
                off += 4 + 2ull * count;
            }
            const uint64_t bytes = static_cast<uint64_t>(bpp) * count;
            const uint64_t limit = records ? pixelSize : size;
            if (pixels + bytes > limit) return false;
            if (checkAlpha) {
                if (!f.hasAlpha) return false;
                const int64_t a = static_cast<int64_t>(pixels) + alphaDistance;
                if (a < 0 || static_cast<uint64_t>(a) + bytes > limit) return false;
            }
        }
    }
    return true;
}

bool LoadClipWindow(const DrawCommand& cmd) {
    g_blit.clipLeft = g_blit.commandLeft = std::max(cmd.clipLeft, 0);
    g_blit.clipTop = g_blit.commandTop = std::max(cmd.clipTop, 0);
    g_blit.clipRight = g_blit.commandRight = std::min(cmd.clipRight, g_blit.targetWidth);
    g_blit.clipBottom = g_blit.commandBottom = std::min(cmd.clipBottom, g_blit.targetHeight);
    return g_blit.target && g_blit.clipRight > g_blit.clipLeft && g_blit.clipBottom > g_blit.clipTop;
}

void DispatchDrawOp(const DrawCommand& cmd) {
    if (!LoadClipWindow(cmd)) return;
    if (DrawOpEntry entry = DrawOpTable[cmd.opcode & 0xFF]) entry(cmd);
}

void InitBlitter() {
    FillRunTimeOps();
    g_blit.halfMask = g_blit.is555 == 1 ? 0x7BDE7BDE : 0xF7DEF7DE;
}

int StartBlitter(int is555) {
    g_blit.is555 = is555 == 1 ? 1 : 0;
    if (g_blit.is555) {
        BuildCarryTable555();
        BuildBorrowTable555();
    } else {
        BuildCarryTable565();
        BuildBorrowTable565();
    }
    if (!BuildRendererTables(kLevelCount)) return 0;
    InitBlitter();
    return 1;
}

void StopBlitter() { FreeRendererTables(); }
