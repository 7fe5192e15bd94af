// The nine-piece frame of a window: the centre piece tiled over the fill range or the area
// inside the frame, four corners drawn once, and four edges tiled along their strips.
// Pieces: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right, 9 centre.
#include <algorithm>
#include <iterator>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_base.h"
#include "engine/util/saturate.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_frame.h"

namespace {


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
// The clip in effect: what it lets through, and whether a clip push now and a pop later, with
// no clip set between them, leave it as it is (the renderer's clip stack has room, and the clip
// in effect is the stored clip placed at the current origin and cut to the screen as the
// renderer places it).
struct ClipNow {
    FrameVisible visible;
    bool pushPopKeeps;
};
ClipNow ReadClip() {
    int ox = 0, oy = 0;
    GetDrawOrigin(&ox, &oy);
    const RenderState& r = g_render;
    ClipNow c{{int64_t{r.clipLeft} - ox, int64_t{r.clipTop} - oy, int64_t{r.clipRight} - ox, int64_t{r.clipBottom} - oy},
              false};
    if (r.stackDepth >= static_cast<int>(std::size(r.stack))) return c;
    const int64_t l = int64_t{r.clipX} + ox, t = int64_t{r.clipY} + oy;
    c.pushPopKeeps = r.clipLeft == std::max<int64_t>(0, l) && r.clipTop == std::max<int64_t>(0, t) &&
                     r.clipRight == std::min<int64_t>(r.screenWidth, l + r.clipW) &&
                     r.clipBottom == std::min<int64_t>(r.screenHeight, t + r.clipH);
    return c;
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
    if (p.Drawable()) p.icon->Draw(ClampToInt32(x), ClampToInt32(y), plane, 0, 0);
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
    const FrameVisible vis = ReadClip().visible;
    if (vis.right <= vis.left || vis.bottom <= vis.top) return;
    const TileRun rows = Tiles(y0, yLimit, p.h, vis.top, vis.bottom, ShiftY(p));
    const int64_t shiftX = ShiftX(p);
    for (int64_t y = rows.first; y < rows.end; y += rows.step) {
        const int64_t start = y == y0 ? x0 : xNext;
        const TileRun cols = Tiles(start, xLimit, p.w, vis.left, vis.right, shiftX);
        for (int64_t x = cols.first; x < cols.end; x += cols.step) DrawPiece(p, x, y, plane);
    }
}

// A strip of the frame: the clip of the centre or of an edge and the tiling of its piece.
struct Strip {
    const FramePiece* piece = nullptr;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    TileRange range{};
    FrameVisible Rect() const { return {clipX, clipY, int64_t{clipX} + clipW, int64_t{clipY} + clipH}; }
};

// Where the pieces of a window's frame go: the centre's strip, the corners' draw points (top-left,
// top-right, bottom-left, bottom-right) and the edges' strips (top, bottom, left, right).
struct FrameLayout {
    FramePiece piece[10];
    bool hasCentre = false;
    Strip centre;
    struct Corner {
        const FramePiece* piece;
        int64_t x, y;
    } corner[4];
    Strip edge[4];
};

void Layout(const CWndBase& w, FrameLayout& out) {
    FramePiece* piece = out.piece;
    for (int i = 0; i < 9; ++i) ReadPiece(w.framePieces[i], piece[i + 1]);
    const FramePiece& centre = piece[9];
    const int64_t width = w.Width(), height = w.Height();
    const int64_t l = w.left, t = w.top, r = w.right, b = w.bottom;

    out.hasCentre = centre.icon != nullptr;
    Strip& c = out.centre;
    c.piece = &centre;
    if (w.style & kWndStyleTileFill) {
        const int64_t fx = l + w.fillX, fy = t + w.fillY;
        c.clipX = ClampToInt32(fx), c.clipY = ClampToInt32(fy), c.clipW = w.fillWidth, c.clipH = w.fillHeight;
        c.range = {fx, fx, fx + w.fillWidth, fy, fy + w.fillHeight};
    } else {
        const int64_t cx = l + piece[4].w, cy = t + piece[2].h;
        const int64_t cw = width - piece[1].w - piece[3].w;
        const int64_t ch = height - piece[1].h - piece[1].yoff - piece[6].h + piece[6].yoff;
        c.clipX = ClampToInt32(cx), c.clipY = ClampToInt32(cy), c.clipW = ClampToInt32(cw), c.clipH = ClampToInt32(ch);
        c.range = {cx, l + piece[1].w + centre.xoff, r - piece[5].w + 1, cy, b - piece[7].h + 1};
    }

    out.corner[0] = {&piece[1], l, t};
    out.corner[1] = {&piece[3], r - piece[3].w + 1, t};
    out.corner[2] = {&piece[6], l, b - piece[6].h + 1};
    out.corner[3] = {&piece[8], r - piece[8].w + 1, b - piece[8].h + 1};

    // The corners' extents: across, and down. A missing corner stands as far as the centre
    // piece is high (0 without a centre piece).
    struct Extent {
        int64_t across, down;
    };
    const auto extent = [&](int n) -> Extent {
        const FramePiece& p = piece[n];
        if (!p.Drawable()) return {centre.h, centre.h};
        return {p.xoff + p.w, n == 6 ? p.h - p.yoff : p.yoff + p.h};
    };
    const Extent e1 = extent(1), e3 = extent(3), e6 = extent(6), e8 = extent(8);
    // Each edge is clipped to its strip (strip x and y clamped at 0).
    const auto edge = [&](const FramePiece& p, int64_t x, int64_t y, int64_t sw, int64_t sh, bool horizontal) {
        return Strip{&p,
                     ClampToInt32(std::max<int64_t>(0, x)),
                     ClampToInt32(std::max<int64_t>(0, y)),
                     ClampToInt32(sw),
                     ClampToInt32(sh),
                     horizontal ? TileRange{x, x, r, y, y + 1} : TileRange{x, x, x + 1, y, b}};
    };
    out.edge[0] = edge(piece[2], l + e1.across, t, width - e1.across - e3.across, piece[2].h, true);
    out.edge[1] = edge(piece[7], l + e6.across, b - piece[7].h + 1, width - e6.across - e8.across, piece[7].h, true);
    out.edge[2] = edge(piece[4], l, t + e1.down, piece[4].w, height - e1.down - e6.down, false);
    out.edge[3] = edge(piece[5], r - piece[5].w + 1, t + e3.down, piece[5].w, height - e3.down - e8.down, false);
}

// Draws the frame piece by piece. The centre and the edges are each drawn between a clip push
// and pop, every piece clipped to its strip. When each tile that meets its strip lies wholly
// inside the strip and inside the clip in effect, the strips cut nothing, the tiles missing
// their strips show nothing and the pop restores what the push saved: those tiles are drawn
// alone without the clip calls (the usual frame, whose pieces fit their strips).
void DrawLayout(const FrameLayout& layout, int plane) {
    UiPainter& painter = Painter();
    const ClipNow clip = ReadClip();
    const bool mayDrawUnclipped = clip.pushPopKeeps;
    const FrameVisible& vis = clip.visible;
    UnclippedTiles unclipped;
    const auto drawUnclipped = [&] {
        for (int i = 0; i < unclipped.count; ++i) DrawPiece(*unclipped.piece[i], unclipped.x[i], unclipped.y[i], plane);
        unclipped.count = 0;
    };

    const Strip& c = layout.centre;
    if (layout.hasCentre) {
        const FrameVisible strip = c.Rect();
        if (mayDrawUnclipped && CollectUnclipped(*c.piece, c.range, strip, Intersect(strip, vis), unclipped)) {
            drawUnclipped();
        } else {
            unclipped.count = 0;  // what the failed collection kept
            painter.PushClipRect();
            painter.SetClipRect(c.clipX, c.clipY, c.clipW, c.clipH);
            TileArea(*c.piece, c.range.x0, c.range.xNext, c.range.xLimit, c.range.y0, c.range.yLimit, plane);
            painter.PopClipRect();
        }
    } else if (!mayDrawUnclipped) {
        painter.PushClipRect();
        painter.PopClipRect();
    }

    for (const FrameLayout::Corner& k : layout.corner) DrawPiece(*k.piece, k.x, k.y, plane);

    bool edgesUnclipped = mayDrawUnclipped;
    for (int i = 0; i < 4 && edgesUnclipped; ++i) {
        const Strip& e = layout.edge[i];
        const FrameVisible strip = e.Rect();
        edgesUnclipped = CollectUnclipped(*e.piece, e.range, strip, Intersect(strip, vis), unclipped);
    }
    if (edgesUnclipped) {
        drawUnclipped();
        return;
    }
    painter.PushClipRect();
    for (const Strip& e : layout.edge) {
        if (!e.piece->Drawable()) continue;
        painter.SetClipRect(e.clipX, e.clipY, e.clipW, e.clipH);
        TileArea(*e.piece, e.range.x0, e.range.xNext, e.range.xLimit, e.range.y0, e.range.yLimit, plane);
    }
    painter.PopClipRect();
}

}  // namespace

// A window's frame as drawn without strip clips, kept between frames: the draws in order and
// what they were computed from. It stands while the window's rectangle, fill range, tiling style
// and each piece's icon, shape, shape frame, pixel block, attrib and offsets stay as they were;
// any change makes a new plan. Plain pieces (attrib 0, an unscaled single shape) are recorded
// straight into the draw list with the shape's frame; the others draw through their icon.
struct FramePlan {
    // What a piece slot showed when the plan was made.
    struct Slot {
        const CIconShape* icon = nullptr;
        const ShapeHandle* shape = nullptr;
        const ShapeFrame* frame = nullptr;  // the shape's loaded frame (same frame, same size)
        const uint16_t* pixels = nullptr;
        uint32_t attrib = 0;
        int32_t xOffset = 0, yOffset = 0, bitmapWidth = 0, bitmapHeight = 0;
        uint16_t shapeFlags = 0;
        int16_t shapeState = 0;
    };
    struct PieceDraw {
        CIconShape* icon;
        const ShapeFrame* frame;  // plain pieces: recorded directly at (shapeX, shapeY)
        int x, y;                 // the piece's draw point
        int shapeX, shapeY;       // the draw point moved by the icon's offsets
        bool plain;
    };

    bool made = false;  // false: nothing to compare with (no plan yet, or a shape awaits loading)
    bool unclipped = false;  // the frame draws without strip clips where the clip allows it
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t fillX = 0, fillY = 0, fillWidth = 0, fillHeight = 0;
    uint32_t tileFill = 0;
    Slot slot[9];
    std::vector<PieceDraw> draws;
    // What the centre's and the edges' tiles cover (empty when they have none): the plan holds
    // while the clip in effect lets all of it through.
    FrameVisible cover{0, 0, 0, 0};

    bool Matches(const CWndBase& w) const {
        if (!made) return false;
        // Differences gathered without branching per field; the usual answer is "no change".
        uintptr_t diff = static_cast<uint32_t>(w.left ^ left) | static_cast<uint32_t>(w.top ^ top) |
                         static_cast<uint32_t>(w.right ^ right) | static_cast<uint32_t>(w.bottom ^ bottom) |
                         static_cast<uint32_t>(w.fillX ^ fillX) | static_cast<uint32_t>(w.fillY ^ fillY) |
                         static_cast<uint32_t>(w.fillWidth ^ fillWidth) |
                         static_cast<uint32_t>(w.fillHeight ^ fillHeight) | ((w.style & kWndStyleTileFill) ^ tileFill);
        const auto bits = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
        for (int i = 0; i < 9; ++i) {
            const CIconShape* icon = w.framePieces[i].get();
            const Slot& s = slot[i];
            if (icon != s.icon) return false;
            if (!icon) continue;
            const ShapeHandle* shape = icon->currentShape;
            if (shape != s.shape) return false;
            const uint16_t* pixels = icon->pixels.get();
            diff |= (icon->attrib ^ s.attrib) | static_cast<uint32_t>(icon->xOffset ^ s.xOffset) |
                    static_cast<uint32_t>(icon->yOffset ^ s.yOffset) | (bits(pixels) ^ bits(s.pixels));
            if (pixels)
                diff |= static_cast<uint32_t>(icon->bitmapWidth ^ s.bitmapWidth) |
                        static_cast<uint32_t>(icon->bitmapHeight ^ s.bitmapHeight);
            if (shape)
                diff |= (bits(shape->frame) ^ bits(s.frame)) | static_cast<uint16_t>(shape->flags ^ s.shapeFlags) |
                        static_cast<uint16_t>(shape->state ^ s.shapeState);
        }
        return diff == 0;
    }

    void Make(const CWndBase& w, const FrameLayout& layout) {
        made = true;
        left = w.left, top = w.top, right = w.right, bottom = w.bottom;
        fillX = w.fillX, fillY = w.fillY, fillWidth = w.fillWidth, fillHeight = w.fillHeight;
        tileFill = w.style & kWndStyleTileFill;
        for (int i = 0; i < 9; ++i) {
            Slot& s = slot[i];
            s = Slot{};
            const CIconShape* icon = w.framePieces[i].get();
            s.icon = icon;
            if (!icon) continue;
            s.shape = icon->currentShape;
            s.pixels = icon->pixels.get();
            s.attrib = icon->attrib, s.xOffset = icon->xOffset, s.yOffset = icon->yOffset;
            s.bitmapWidth = icon->bitmapWidth, s.bitmapHeight = icon->bitmapHeight;
            if (const ShapeHandle* shape = s.shape) {
                s.frame = shape->frame, s.shapeFlags = shape->flags, s.shapeState = shape->state;
                // A shape still to load is tried again at every draw (the layout asks for it):
                // no plan while one waits.
                if (shape->state < kShapeFixedSubstitute && shape->owner) made = false;
            }
        }
        draws.clear();
        unclipped = false;
        cover = {0, 0, 0, 0};

        // The tiles of the centre and the edges as the unclipped drawing collects them when the
        // clip in effect is the whole screen (no clip lets through more; the walk stays as short
        // as the screen); each draw checks the clip in effect against what they cover.
        int ox = 0, oy = 0;
        GetDrawOrigin(&ox, &oy);
        const FrameVisible screen{-int64_t{ox}, -int64_t{oy}, int64_t{g_render.screenWidth} - ox,
                                  int64_t{g_render.screenHeight} - oy};
        UnclippedTiles centre, edges;
        if (layout.hasCentre) {
            const FrameVisible strip = layout.centre.Rect();
            if (!CollectUnclipped(*layout.centre.piece, layout.centre.range, strip, Intersect(strip, screen), centre))
                return;
        }
        for (const Strip& e : layout.edge) {
            const FrameVisible strip = e.Rect();
            if (!CollectUnclipped(*e.piece, e.range, strip, Intersect(strip, screen), edges)) return;
        }
        unclipped = true;
        const auto add = [&](const FramePiece& p, int64_t x, int64_t y) {
            if (!p.Drawable()) return;
            PieceDraw d{p.icon, nullptr, ClampToInt32(x), ClampToInt32(y), 0, 0, false};
            ShapeHandle* shape = p.icon->currentShape;
            d.plain = p.icon->attrib == 0 && !p.icon->pixels && shape && !(shape->flags & kShapeComposite) &&
                      (shape->state >= kShapeFixedSubstitute || !shape->owner);
            if (d.plain) {
                d.frame = shape->frame;
                d.shapeX = ClampToInt32(int64_t{d.x} + p.icon->xOffset);
                d.shapeY = ClampToInt32(int64_t{d.y} + p.icon->yOffset);
            }
            draws.push_back(d);
        };
        bool covers = false;
        const auto addTiles = [&](const UnclippedTiles& tiles) {
            for (int i = 0; i < tiles.count; ++i) {
                const FramePiece& p = *tiles.piece[i];
                add(p, tiles.x[i], tiles.y[i]);
                const FrameVisible r{tiles.x[i] + p.extentX, tiles.y[i] + p.extentY, tiles.x[i] + p.extentX + p.w,
                                     tiles.y[i] + p.extentY + p.h};
                cover = covers ? FrameVisible{std::min(cover.left, r.left), std::min(cover.top, r.top),
                                              std::max(cover.right, r.right), std::max(cover.bottom, r.bottom)}
                               : r;
                covers = true;
            }
        };
        addTiles(centre);
        for (const FrameLayout::Corner& k : layout.corner) add(*k.piece, k.x, k.y);
        addTiles(edges);
    }

    // True when the clip in effect lets the planned drawing show what the clipped drawing shows.
    bool Fits() const {
        if (!unclipped) return false;
        const ClipNow clip = ReadClip();
        if (!clip.pushPopKeeps) return false;
        const FrameVisible& vis = clip.visible;
        return cover.right <= cover.left || (cover.left >= vis.left && cover.top >= vis.top &&
                                             cover.right <= vis.right && cover.bottom <= vis.bottom);
    }

    void DrawAll(int plane) const {
        // The production painter with no colour remap pending: plain pieces go straight to the
        // draw list (the icon's own draw would record the same and clear the already clear
        // remap). Any other painter sees every call the icons make.
        if (!ui_painter_detail::current && !g_render.remapTable) {
            for (const PieceDraw& d : draws) {
                if (!d.plain)
                    d.icon->Draw(d.x, d.y, plane, 0, 0);
                else if (d.frame)
                    RecordFramesAlpha(d.shapeX, d.shapeY, d.frame, plane);
            }
            return;
        }
        for (const PieceDraw& d : draws) d.icon->Draw(d.x, d.y, plane, 0, 0);
    }
};

void FramePlanFree::operator()(FramePlan* plan) const { delete plan; }

void CWndBase::DrawFrame() {
    if (!HasFramePieces()) return;
    if (!framePlan_) framePlan_.reset(new FramePlan);
    FramePlan& plan = *framePlan_;
    const bool planned = plan.Matches(*this);
    if (planned && plan.Fits()) {
        plan.DrawAll(plane);
        return;
    }
    FrameLayout layout;
    Layout(*this, layout);
    if (!planned) plan.Make(*this, layout);
    if (!planned && plan.made && plan.Fits())
        plan.DrawAll(plane);
    else
        DrawLayout(layout, plane);
}
