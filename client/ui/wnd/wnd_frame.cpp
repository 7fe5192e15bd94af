// The nine-piece frame of a window: the centre piece tiled over the fill range or the area
// inside the frame, four corners drawn once, and four edges tiled along their strips.
// Pieces: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right, 9 centre.
#include <algorithm>
#include <iterator>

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
    // A tile drawn at (x, y) covers exactly x + extentX .. + w - 1 across and y + extentY .. + h - 1
    // down, w and h at least 1 (a pixel block, or one plain unscaled frame with offsets near 0).
    bool fixedExtent = false;
    int64_t extentX = 0, extentY = 0;
    // A piece with a shape to draw.
    bool Drawable() const { return icon && (icon->CurrentShape() || icon->pixels); }
};

// Fills a fresh piece from the slot's icon.
void ReadPiece(const std::unique_ptr<CIconShape>& icon, FramePiece& p) {
    if (!icon) return;
    p.icon = icon.get();
    if (icon->pixels) {
        p.w = icon->bitmapWidth, p.h = icon->bitmapHeight;
        p.fixedExtent = p.w > 0 && p.h > 0;  // a pixel block draws at the point itself
    } else if (ShapeHandle* s = icon->CurrentShape()) {
        // One load check for the four queries (GetShapeWidth and the like).
        EnsureShapeLoaded(s);
        const ShapeFrame* f = (s->flags & kShapeComposite) ? nullptr : s->frame;
        if (f) {
            p.w = f->width, p.h = f->height, p.shapeXoff = f->xOffset, p.shapeYoff = f->yOffset;
            // Offsets far from the screen (where a draw position could saturate) leave it unknown.
            constexpr int32_t kNear = 1 << 28;
            const auto near = [](int64_t v) { return v > -kNear && v < kNear; };
            p.fixedExtent = p.w > 0 && p.h > 0 && !f->next && !(icon->attrib & kIconAttribScale) &&
                            near(icon->xOffset) && near(icon->yOffset) && near(f->xOffset) && near(f->yOffset);
            p.extentX = int64_t{icon->xOffset} + f->xOffset;
            p.extentY = int64_t{icon->yOffset} + f->yOffset;
        }
    }
    p.xoff = icon->xOffset;
    p.yoff = icon->yOffset;
}

// The screen range that the current clip lets through, in the coordinates of draw calls.
struct FrameVisible {
    int64_t left, top, right, bottom;  // right and bottom exclusive
};
// True when a clip push now and a pop later, with no clip set between them, leave the clip in
// effect as it is: the renderer's clip stack has room, and the clip in effect is the stored clip
// placed at the current origin and cut to the screen as the renderer places it.
bool ClipPushPopKeepsClip() {
    if (g_render.stackDepth >= static_cast<int>(std::size(g_render.stack))) return false;
    int ox = 0, oy = 0;
    GetDrawOrigin(&ox, &oy);
    const int64_t l = int64_t{g_render.clipX} + ox, t = int64_t{g_render.clipY} + oy;
    return g_render.clipLeft == std::max<int64_t>(0, l) && g_render.clipTop == std::max<int64_t>(0, t) &&
           g_render.clipRight == std::min<int64_t>(g_render.screenWidth, l + g_render.clipW) &&
           g_render.clipBottom == std::min<int64_t>(g_render.screenHeight, t + g_render.clipH);
}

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

// One tiling of a piece over rows from y0 (below yLimit): the first row starts at x0, every
// further row at xNext, each tile start below xLimit.
struct TileRange {
    int64_t x0, xNext, xLimit, y0, yLimit;
};

// Tiles kept to be drawn without a clip: a few per piece in a usual frame.
struct UnclippedTiles {
    static constexpr int kMax = 96;
    int count = 0;
    const FramePiece* piece[kMax];
    int64_t x[kMax], y[kMax];
};

// Collects, in drawing order, the tiles of the range that meet the strip the piece would be
// clipped to (the others would show nothing). False when one of them is not wholly inside
// `inner` (the strip within the clip in effect), when there are too many, or when the piece's
// extent is not known: the caller then clips as usual. A piece without a shape collects none.
bool CollectUnclipped(const FramePiece& p, const TileRange& r, const FrameVisible& strip, const FrameVisible& inner,
                      UnclippedTiles& out) {
    if (!p.Drawable()) return true;
    if (!p.fixedExtent) return false;
    int visited = 0;  // tiles walked past without meeting the strip; bounded
    for (int64_t y = r.y0; y < r.yLimit; y += p.h) {
        const int64_t top = y + p.extentY;
        if (top >= strip.bottom) break;  // rows only go down
        if (top + p.h <= strip.top) {
            if (++visited > UnclippedTiles::kMax) return false;
            continue;
        }
        if (top < inner.top || top + p.h > inner.bottom) return false;
        for (int64_t x = y == r.y0 ? r.x0 : r.xNext; x < r.xLimit; x += p.w) {
            const int64_t left = x + p.extentX;
            if (left >= strip.right) break;
            if (left + p.w <= strip.left) {
                if (++visited > UnclippedTiles::kMax) return false;
                continue;
            }
            if (left < inner.left || left + p.w > inner.right || out.count == UnclippedTiles::kMax) return false;
            out.piece[out.count] = &p, out.x[out.count] = x, out.y[out.count] = y;
            ++out.count;
        }
    }
    return true;
}

FrameVisible Intersect(const FrameVisible& a, const FrameVisible& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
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
    for (int i = 0; i < 9; ++i) ReadPiece(framePieces[i], piece[i + 1]);
    const FramePiece& centre = piece[9];
    const int64_t width = Width(), height = Height();
    const int64_t l = left, t = top, r = right, b = bottom;
    UiPainter& painter = Painter();
    // The centre and the edges are each drawn between a clip push and pop, every piece clipped
    // to its strip. When each tile that meets its strip lies wholly inside the strip and inside
    // the clip in effect, the strips cut nothing, the tiles missing their strips show nothing and
    // the pop restores what the push saved: those tiles are drawn alone without the clip calls
    // (the usual frame, whose pieces fit their strips).
    const bool mayDrawUnclipped = ClipPushPopKeepsClip();
    const FrameVisible vis = VisibleNow();
    UnclippedTiles unclipped;
    const auto drawUnclipped = [&] {
        for (int i = 0; i < unclipped.count; ++i) DrawPiece(*unclipped.piece[i], unclipped.x[i], unclipped.y[i], plane);
        unclipped.count = 0;
    };

    // The centre piece.
    if (centre.icon) {
        int clipX, clipY, clipW, clipH;
        TileRange range;
        if (style & kWndStyleTileFill) {
            const int64_t fx = l + fillX, fy = t + fillY;
            clipX = FrameSat(fx), clipY = FrameSat(fy), clipW = fillWidth, clipH = fillHeight;
            range = {fx, fx, fx + fillWidth, fy, fy + fillHeight};
        } else {
            const int64_t cx = l + piece[4].w, cy = t + piece[2].h;
            const int64_t cw = width - piece[1].w - piece[3].w;
            const int64_t ch = height - piece[1].h - piece[1].yoff - piece[6].h + piece[6].yoff;
            clipX = FrameSat(cx), clipY = FrameSat(cy), clipW = FrameSat(cw), clipH = FrameSat(ch);
            range = {cx, l + piece[1].w + centre.xoff, r - piece[5].w + 1, cy, b - piece[7].h + 1};
        }
        const FrameVisible strip{clipX, clipY, int64_t{clipX} + clipW, int64_t{clipY} + clipH};
        if (mayDrawUnclipped && CollectUnclipped(centre, range, strip, Intersect(strip, vis), unclipped)) {
            drawUnclipped();
        } else {
            unclipped.count = 0;  // what the failed collection kept
            painter.PushClipRect();
            painter.SetClipRect(clipX, clipY, clipW, clipH);
            TileArea(centre, range.x0, range.xNext, range.xLimit, range.y0, range.yLimit, plane);
            painter.PopClipRect();
        }
    } else if (!mayDrawUnclipped) {
        painter.PushClipRect();
        painter.PopClipRect();
    }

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

    // Edges, each clipped to its strip (strip x and y clamped at 0): top, bottom, left, right.
    struct Edge {
        const FramePiece* piece;
        int clipX, clipY, clipW, clipH;
        TileRange range;
    };
    const auto edge = [&](const FramePiece& p, int64_t x, int64_t y, int64_t w, int64_t h, bool horizontal) {
        return Edge{&p,
                    FrameSat(std::max<int64_t>(0, x)),
                    FrameSat(std::max<int64_t>(0, y)),
                    FrameSat(w),
                    FrameSat(h),
                    horizontal ? TileRange{x, x, r, y, y + 1} : TileRange{x, x, x + 1, y, b}};
    };
    const Edge edges[4] = {
        edge(piece[2], l + e1.across, t, width - e1.across - e3.across, piece[2].h, true),
        edge(piece[7], l + e6.across, b - piece[7].h + 1, width - e6.across - e8.across, piece[7].h, true),
        edge(piece[4], l, t + e1.down, piece[4].w, height - e1.down - e6.down, false),
        edge(piece[5], r - piece[5].w + 1, t + e3.down, piece[5].w, height - e3.down - e8.down, false),
    };
    bool edgesUnclipped = mayDrawUnclipped;
    for (int i = 0; i < 4 && edgesUnclipped; ++i) {
        const Edge& e = edges[i];
        const FrameVisible strip{e.clipX, e.clipY, int64_t{e.clipX} + e.clipW, int64_t{e.clipY} + e.clipH};
        edgesUnclipped = CollectUnclipped(*e.piece, e.range, strip, Intersect(strip, vis), unclipped);
    }
    if (edgesUnclipped) {
        drawUnclipped();
        return;
    }
    painter.PushClipRect();
    for (const Edge& e : edges) {
        if (!e.piece->Drawable()) continue;
        painter.SetClipRect(e.clipX, e.clipY, e.clipW, e.clipH);
        TileArea(*e.piece, e.range.x0, e.range.xNext, e.range.xLimit, e.range.y0, e.range.yLimit, plane);
    }
    painter.PopClipRect();
}
