// The nine-piece frame of a window: the centre piece tiled over the fill range or the area
// inside the frame, four corners drawn once, and four edges tiled along their strips.
// Pieces: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right, 9 centre.
#include <algorithm>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_base.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_frame.h"

namespace {

int32_t FrameSat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct FramePiece {
    CIconShape* icon = nullptr;
    int64_t w = 0, h = 0, xoff = 0, yoff = 0;
    int64_t shapeXoff = 0, shapeYoff = 0;  // the current frame's own offsets
    // A piece with a shape to draw.
    bool Drawable() const { return icon && (icon->CurrentShape() || icon->pixels); }
};

FramePiece PieceOf(const std::unique_ptr<CIconShape>& icon) {
    FramePiece p;
    if (!icon) return p;
    p.icon = icon.get();
    if (icon->pixels) {
        p.w = icon->bitmapWidth, p.h = icon->bitmapHeight;
    } else if (ShapeHandle* s = icon->CurrentShape()) {
        // One load check for the four queries (GetShapeWidth and the like).
        EnsureShapeLoaded(s);
        const ShapeFrame* f = (s->flags & kShapeComposite) ? nullptr : s->frame;
        if (f) p.w = f->width, p.h = f->height, p.shapeXoff = f->xOffset, p.shapeYoff = f->yOffset;
    }
    p.xoff = icon->xOffset;
    p.yoff = icon->yOffset;
    return p;
}

// The screen range that the current clip lets through, in the coordinates of draw calls.
struct FrameVisible {
    int64_t left, top, right, bottom;  // right and bottom exclusive
};
FrameVisible VisibleNow() {
    int ox = 0, oy = 0;
    GetDrawOrigin(&ox, &oy);
    return {int64_t{g_render.clipLeft} - ox, int64_t{g_render.clipTop} - oy, int64_t{g_render.clipRight} - ox,
            int64_t{g_render.clipBottom} - oy};
}

// The tile starts start, start + step, ... below `limit` (exclusive) whose tile can reach the
// range [lo, hi): tiles wholly outside it draw nothing, so they are skipped without drawing.
// A tile starting at t covers at most [t - shift, t + shift + step) where shift bounds the
// piece's offsets. A step below 1 gives the start alone.
struct TileRun {
    int64_t first = 0, end = 0, step = 1;
};
TileRun Tiles(int64_t start, int64_t limit, int64_t step, int64_t lo, int64_t hi, int64_t shift) {
    TileRun run;
    if (step < 1) {
        run.first = start;
        run.end = start < limit ? start + 1 : start;
        return run;
    }
    run.step = step;
    run.first = start;
    const int64_t reachLow = shift + step;
    if (start + reachLow < lo) run.first = start + (lo - reachLow - start) / step * step;
    run.end = std::min(limit, hi + shift);
    return run;
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Bounds of how far the piece's own offsets (and a stored scale, attrib 4) move its pixels away
// from the tile start, across and down.
int64_t ScaleFactor(const FramePiece& p) {
    if (!p.icon || !(p.icon->attrib & kIconAttribScale)) return 1;
    return 2 + (std::max(Abs64(p.icon->xScale), Abs64(p.icon->yScale)) >> 16);
}
int64_t ShiftX(const FramePiece& p) {
    const int64_t f = ScaleFactor(p);
    return (Abs64(p.xoff) + Abs64(p.shapeXoff) + (f > 1 ? p.w : 0)) * f;
}
int64_t ShiftY(const FramePiece& p) {
    const int64_t f = ScaleFactor(p);
    return (Abs64(p.yoff) + Abs64(p.shapeYoff) + (f > 1 ? p.h : 0)) * f;
}

void DrawPiece(const FramePiece& p, int64_t x, int64_t y, int plane) {
    if (p.Drawable()) p.icon->Draw(FrameSat(x), FrameSat(y), plane, 0, 0);
}

// Tiles the piece over rows from y0 (below yLimit): the first row starts at x0, every further
// row at xNext, each tile start below xLimit.
void TileArea(const FramePiece& p, int64_t x0, int64_t xNext, int64_t xLimit, int64_t y0, int64_t yLimit, int plane) {
    if (!p.Drawable()) return;
    const FrameVisible vis = VisibleNow();
    if (vis.right <= vis.left || vis.bottom <= vis.top) return;
    const TileRun rows = Tiles(y0, yLimit, p.h, vis.top, vis.bottom, ShiftY(p));
    const int64_t shiftX = ShiftX(p);
    for (int64_t y = rows.first; y < rows.end; y += rows.step) {
        const int64_t start = y == y0 ? x0 : xNext;
        const TileRun cols = Tiles(start, xLimit, p.w, vis.left, vis.right, shiftX);
        for (int64_t x = cols.first; x < cols.end; x += cols.step) DrawPiece(p, x, y, plane);
    }
}

}  // namespace

void CWndBase::DrawFrame() {
    if (!HasFramePieces()) return;
    FramePiece piece[10];
    for (int i = 0; i < 9; ++i) piece[i + 1] = PieceOf(framePieces[i]);
    const FramePiece& centre = piece[9];
    const int64_t width = Width(), height = Height();
    const int64_t l = left, t = top, r = right, b = bottom;
    UiPainter& painter = Painter();

    // The centre piece.
    painter.PushClipRect();
    if (centre.icon) {
        if (style & kWndStyleTileFill) {
            const int64_t fx = l + fillX, fy = t + fillY;
            painter.SetClipRect(FrameSat(fx), FrameSat(fy), fillWidth, fillHeight);
            TileArea(centre, fx, fx, fx + fillWidth, fy, fy + fillHeight, plane);
        } else {
            const int64_t cx = l + piece[4].w, cy = t + piece[2].h;
            const int64_t cw = width - piece[1].w - piece[3].w;
            const int64_t ch = height - piece[1].h - piece[1].yoff - piece[6].h + piece[6].yoff;
            painter.SetClipRect(FrameSat(cx), FrameSat(cy), FrameSat(cw), FrameSat(ch));
            TileArea(centre, cx, l + piece[1].w + centre.xoff, r - piece[5].w + 1, cy, b - piece[7].h + 1, plane);
        }
    }
    painter.PopClipRect();

    // Corners, unclipped, and their extents: across, and down. A missing corner stands as far as
    // the centre piece is high (0 without a centre piece).
    struct Extent {
        int64_t across, down;
    };
    const auto extent = [&](int n) -> Extent {
        const FramePiece& p = piece[n];
        if (!p.Drawable()) return {centre.h, centre.h};
        return {p.xoff + p.w, n == 6 ? p.h - p.yoff : p.yoff + p.h};
    };
    DrawPiece(piece[1], l, t, plane);
    DrawPiece(piece[3], r - piece[3].w + 1, t, plane);
    DrawPiece(piece[6], l, b - piece[6].h + 1, plane);
    DrawPiece(piece[8], r - piece[8].w + 1, b - piece[8].h + 1, plane);
    const Extent e1 = extent(1), e3 = extent(3), e6 = extent(6), e8 = extent(8);

    // Edges, each clipped to its strip (strip x and y clamped at 0).
    painter.PushClipRect();
    const auto strip = [&](const FramePiece& p, int64_t x, int64_t y, int64_t w, int64_t h, bool horizontal) {
        if (!p.Drawable()) return;
        painter.SetClipRect(FrameSat(std::max<int64_t>(0, x)), FrameSat(std::max<int64_t>(0, y)), FrameSat(w),
                            FrameSat(h));
        if (horizontal)
            TileArea(p, x, x, r, y, y + 1, plane);
        else
            TileArea(p, x, x, x + 1, y, b, plane);
    };
    strip(piece[2], l + e1.across, t, width - e1.across - e3.across, piece[2].h, true);
    strip(piece[7], l + e6.across, b - piece[7].h + 1, width - e6.across - e8.across, piece[7].h, true);
    strip(piece[4], l, t + e1.down, piece[4].w, height - e1.down - e6.down, false);
    strip(piece[5], r - piece[5].w + 1, t + e3.down, piece[5].w, height - e3.down - e8.down, false);
    painter.PopClipRect();
}
