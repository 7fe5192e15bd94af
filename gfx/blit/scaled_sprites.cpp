// Scaled and mirrored sprite drivers (with and without the depth test): every visible target
// column is mapped to the frame column it shows, every visible row to its frame row, and each
// run draws exactly the target columns whose frame column lies inside it.
#include <algorithm>

#include "gfx/blit/blitter.h"
#include "gfx/blit/row_routines.h"

using namespace blit;

namespace {

constexpr int64_t kScaledFar = int64_t{1} << 30;

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// 2^32 / factor, or 0 when the quotient does not fit a signed 32-bit number (or factor is 0).
int64_t InverseStep(int32_t factor) {
    if (factor == 0) return 0;
    const int64_t q = (int64_t{1} << 32) / factor;
    return q > INT32_MAX || q < INT32_MIN ? 0 : q;
}

template <bool kDepth>
void WalkScaled(int x, int y, const ShapeFrame* f, int32_t scaleX, int32_t scaleY, int depth, uint32_t p1,
                uint32_t p2) {
    const int64_t invX = InverseStep(scaleX), invY = InverseStep(scaleY);
    if (!invX || !invY || !g_blit.rowRoutine) return;
    if (!TakePalette<kDepth>(f)) return;

    // Scaled size and anchor, in 64 bits.
    const int64_t w = (int64_t{scaleX} * f->width) >> 16, h = (int64_t{scaleY} * f->height) >> 16;
    const int64_t ax = x + ((int64_t{scaleX} * f->xOffset) >> 16), ay = y + ((int64_t{scaleY} * f->yOffset) >> 16);
    if (ax <= -kScaledFar || ax >= kScaledFar || ay <= -kScaledFar || ay >= kScaledFar) return;
    int64_t x0, x1, y0, y1;  // first corner, far corner
    if (scaleX > 0) x0 = ax, x1 = ax + w;
    else x0 = ax + 1, x1 = ax + w + 1;
    if (scaleY > 0) y0 = ay, y1 = ay + h;
    else y0 = ay + 1, y1 = ay + h + 1;
    // The clip window lies inside the target, so pulling far edges in changes no intersection.
    auto pull = [](int64_t v) { return static_cast<int>(Clamp64(v, -kScaledFar, kScaledFar)); };
    if (!ClipToWindow(pull(x0), pull(y0), pull(x1), pull(y1))) return;

    const int left = g_blit.clipLeft, right = g_blit.clipRight;
    uint16_t* map = g_blit.columnMap;
    for (int X = left; X < right; ++X) {
        int64_t c;
        if (scaleX > 0) {
            c = ((X - ax) * invX) >> 16;
        } else {
            c = std::max<int64_t>((((X - ax - 1) * invX) >> 16) - 1, 0);
        }
        map[X] = static_cast<uint16_t>(Clamp64(c, 0, 0xFFFF));
    }

    uint32_t mask;
    SpanArgs s = SpriteSpan(f, depth, p1, p2, &mask);
    const bool records = f->runLayout == kRunRecords;
    const RowRoutine routine = g_blit.rowRoutine;
    for (int Y = g_blit.clipTop; Y < g_blit.clipBottom; ++Y) {
        const int64_t r = ((Y - ay) * invY) >> 16;
        if (r < 0 || r >= f->height) continue;
        s.targetRow = Y;
        s.frameRow = static_cast<int>(r);
        s.rowsLeft = g_blit.clipBottom - Y;
        s.dstRow = g_blit.target + g_blit.rowOffsets[Y] / 2;
        if constexpr (kDepth) s.zRow = ZRow(Y);
        uint32_t off = Load32(f->data + f->rowTable + 4u * static_cast<uint32_t>(r));
        for (;;) {
            const RunHeader run = ReadRun(f->data, off, records, f->xOffset);
            if (run.count == 0) break;
            off = run.next;
            const int c0 = run.c0, c1 = c0 + run.count;
            const uint32_t pixels = run.pixels;
            // The span: exactly the columns whose mapped frame column lies in [c0, c1). The map is
            // monotonic, so the estimate from the scaled run bounds only needs its ends settled.
            int first, end;
            if (scaleX > 0) {
                first = static_cast<int>(Clamp64(ax + ((int64_t{c0} * scaleX) >> 16), left, right));
                end = static_cast<int>(Clamp64(ax + ((int64_t{c1} * scaleX) >> 16), left, right));
                while (first > left && map[first - 1] >= c0) --first;
                while (first < right && map[first] < c0) ++first;
                end = std::max(end, first);
                while (end > first && map[end - 1] >= c1) --end;
                while (end < right && map[end] < c1) ++end;
            } else {
                end = static_cast<int>(Clamp64(ax + 1 + ((int64_t{c0} * scaleX) >> 16), left, right));
                first = static_cast<int>(Clamp64(ax + 1 + ((int64_t{c1} * scaleX) >> 16), left, right));
                while (end < right && map[end] >= c0) ++end;
                while (end > left && map[end - 1] < c0) --end;
                first = std::min(first, end);
                while (first > left && map[first - 1] < c1) --first;
                while (first < end && map[first] >= c1) ++first;
            }
            if (first >= end) continue;
            s.src = (records ? FramePixelBase(*f) : f->data) + pixels;
            s.srcOffset = pixels;
            s.c0 = c0;
            s.first = first;
            s.end = end;
            routine(s);
        }
    }
}

}  // namespace

void BlitRunsScaled(int x, int y, const ShapeFrame* frame, int scaleX, int scaleY, uint32_t p1, uint32_t p2) {
    if (frame && frame->data) WalkScaled<false>(x, y, frame, scaleX, scaleY, 0, p1, p2);
}

void BlitRunsScaledDepth(int x, int y, const ShapeFrame* frame, int scaleX, int scaleY, int depth, uint32_t p1,
                         uint32_t p2) {
    if (frame && frame->data) WalkScaled<true>(x, y, frame, scaleX, scaleY, depth, p1, p2);
}
