// Op 22: a one-pixel outline in a colour around the opaque pixels of a frame. Op 91: a frame
// rotated about its anchor, each row laid along a stepped line and every pixel written twice.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/blit/row_routines.h"

using blit::Load16;
using blit::Load32;

namespace {

constexpr int64_t kRotateFar = int64_t{1} << 28;

// Calls run(a, b, pixels) for every run of frame row r; pixels is the run's first pixel.
template <class Run>
void ForEachRun(const ShapeFrame* f, int r, Run run) {
    uint32_t off = Load32(f->data + f->rowTable + 4u * static_cast<uint32_t>(r));
    const bool records = f->runLayout == kRunRecords;
    for (;;) {
        const int count = static_cast<int>(Load16(f->data + off));
        if (count == 0) return;
        const int a = static_cast<int16_t>(Load16(f->data + off + 2)) - f->xOffset;
        const uint32_t pixels = records ? Load32(f->data + off + 4) : off + 4;
        run(a, a + count, (records ? FramePixelBase(*f) : f->data) + pixels);
        off = records ? off + 8 : off + 4 + 2u * static_cast<uint32_t>(count);
    }
}

int64_t To16(int64_t v) {
    const int64_t r = v >> 16;
    return r < 0 ? r + 1 : r;
}

bool Between(int64_t v, int64_t a, int64_t b) { return std::min(a, b) <= v && v <= std::max(a, b); }

}  // namespace

void BlitOutline(int x, int y, const ShapeFrame* f, uint32_t colour) {
    if (!f || !f->data || f->width <= 0 || f->height <= 0) return;
    const int l0 = g_blit.clipLeft, t0 = g_blit.clipTop, r0 = g_blit.clipRight, b0 = g_blit.clipBottom;
    const int64_t xx = int64_t{x} + f->xOffset, yy = int64_t{y} + f->yOffset;
    if (xx <= -kRotateFar || xx >= kRotateFar || yy <= -kRotateFar || yy >= kRotateFar) return;
    const int ox = static_cast<int>(xx), oy = static_cast<int>(yy);
    if (!ClipToWindow(ox, oy, ox + f->width, oy + f->height)) return;
    const int fc = g_blit.firstColumn, ec = g_blit.endColumn, fr = g_blit.firstRow, er = g_blit.endRow;
    auto put = [&](int64_t col, int64_t row) {
        const int64_t tx = ox + col, ty = oy + row;
        if (tx >= l0 && tx < r0 && ty >= t0 && ty < b0)
            g_blit.target[g_blit.rowOffsets[ty] / 2 + tx] = static_cast<uint16_t>(colour);
    };
    // Coverage of a row's runs over the visible columns [fc, ec).
    static std::vector<uint8_t> own, near;
    own.resize(static_cast<size_t>(ec - fc));
    near.resize(own.size());
    auto cover = [&](int r, std::vector<uint8_t>& into) {
        ForEachRun(f, r, [&](int a, int b, const uint8_t*) {
            for (int c = std::max(a, fc); c < std::min(b, ec); ++c) into[static_cast<size_t>(c - fc)] = 1;
        });
    };
    for (int r = fr; r < er; ++r) {
        std::fill(own.begin(), own.end(), 0);
        std::fill(near.begin(), near.end(), 0);
        ForEachRun(f, r, [&](int a, int b, const uint8_t*) {
            put(a - 1, r);
            put(b, r);
        });
        cover(r, own);
        if (r > 0) cover(r - 1, near);
        if (r + 1 < f->height) cover(r + 1, near);
        for (int c = fc; c < ec; ++c)
            if (!own[static_cast<size_t>(c - fc)] && near[static_cast<size_t>(c - fc)]) put(c, r);
    }
    auto edgeRow = [&](int source, int row) {
        std::fill(near.begin(), near.end(), 0);
        cover(source, near);
        for (int c = fc; c < ec; ++c)
            if (near[static_cast<size_t>(c - fc)]) put(c, row);
    };
    if (fr == 0 && oy - 1 >= t0 && oy - 1 < b0) edgeRow(0, -1);
    if (er == f->height && oy + f->height >= t0 && oy + f->height < b0) edgeRow(f->height - 1, f->height);
}

void BlitRotated(int x, int y, const ShapeFrame* f, int angle) {
    if (!f || !f->data || f->format == kFormatIndexed || f->width <= 0 || f->height <= 0) return;
    const int64_t w = f->width, h = f->height, xo = f->xOffset, yo = f->yOffset;
    const int64_t C = CosTurn(angle), S = SinTurn(angle), T = TanTurn(angle), K = CotTurn(angle);
    const int64_t ax0 = x + To16(xo * C + yo * S), ay0 = y + To16(yo * C - xo * S);
    if (ax0 <= -kRotateFar || ax0 >= kRotateFar || ay0 <= -kRotateFar || ay0 >= kRotateFar) return;
    const int xp = static_cast<int>(ax0), yp = static_cast<int>(ay0);

    const std::array<int64_t, 4> cx = {0, To16(C * w), To16(S * h), To16(C * w + S * h)};
    const std::array<int64_t, 4> cy = {0, To16(-S * w), To16(C * h), To16(C * h - S * w)};
    const int64_t minX = *std::min_element(cx.begin(), cx.end()), maxX = *std::max_element(cx.begin(), cx.end());
    const int64_t minY = *std::min_element(cy.begin(), cy.end()), maxY = *std::max_element(cy.begin(), cy.end());
    if (!ClipToWindow(static_cast<int>(xp + minX), static_cast<int>(yp + minY), static_cast<int>(xp + maxX + 1),
                      static_cast<int>(yp + maxY + 1)))
        return;

    const int64_t dx = To16(C * w), dy = -To16(S * w);
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const bool majorX = adx >= ady;
    const int64_t M = std::max(adx, ady);
    constexpr int64_t kMaxSteps = static_cast<int64_t>(sizeof(g_blit.columnMap) / sizeof(g_blit.columnMap[0]));
    if (M <= 0 || M > kMaxSteps) return;

    // Steps along the row direction that can reach the visible window.
    int64_t uLow = adx, uHigh = 0;
    for (int64_t wx : {int64_t{g_blit.clipLeft} - xp, int64_t{g_blit.clipRight} - xp})
        for (int64_t wy : {int64_t{g_blit.clipTop} - yp, int64_t{g_blit.clipBottom} - yp}) {
            const int64_t u = To16(wx * C - wy * S);
            uLow = std::min(uLow, u);
            uHigh = std::max(uHigh, u);
        }
    const int64_t uMin = std::max<int64_t>(0, uLow), uMax = std::min(uHigh + 1, M);
    const int64_t count = uMax - uMin;
    if (count <= 0) return;

    // Line table (offsets of each step from the row origin) and column table.
    static std::vector<int> lineX, lineY;
    lineX.resize(static_cast<size_t>(count));
    lineY.resize(static_cast<size_t>(count));
    const int64_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    int64_t px, py, err = 0;
    if (majorX) px = uMin * sx, py = (uMin * ady / adx) * sy;
    else py = uMin * sy, px = (uMin * adx / ady) * sx;
    for (int64_t j = 0; j < count; ++j) {
        lineX[static_cast<size_t>(j)] = static_cast<int>(px);
        lineY[static_cast<size_t>(j)] = static_cast<int>(py);
        if (majorX) {
            err += ady;
            if (err > adx) err -= adx, py += sy;
            px += sx;
        } else {
            err += adx;
            if (err > ady) err -= ady, px += sx;
            py += sy;
        }
    }
    const int64_t q = (w * 65536) / M;
    uint16_t* column = g_blit.columnMap;
    for (int64_t j = 0; j < count; ++j) column[j] = static_cast<uint16_t>(std::min<int64_t>(((uMin + j) * q) >> 16, 0xFFFF));
    const int64_t k = (M * 65536) / w;
    const int64_t stepX = (To16(S * h) * 65536) / h, stepY = (To16(C * h) * 65536) / h;

    const int cl = g_blit.clipLeft, ct = g_blit.clipTop, cr = g_blit.clipRight, cb = g_blit.clipBottom;
    auto write = [&](int64_t tx, int64_t ty, uint16_t v) {
        if (tx >= cl && tx < cr && ty >= ct && ty < cb) g_blit.target[g_blit.rowOffsets[ty] / 2 + tx] = v;
    };
    for (int64_t r = 0; r < h; ++r) {
        const int64_t ox = To16(r * stepX), oy = To16(r * stepY);
        const int64_t L = cl - xp - ox, R = L + g_blit.visibleWidth - 1;
        const int64_t Tw = ct - yp - oy, B = Tw + g_blit.visibleHeight - 1;
        struct Crossing { int64_t x, y; int edge; };  // edges: 0 left, 1 right, 2 top, 3 bottom
        std::array<Crossing, 4> hits{};
        int n = 0;
        const int64_t columns[2] = {L, R};
        for (int e = 0; e < 2; ++e) {
            const int64_t c = columns[e];
            if (dx == 0 || !Between(c, 0, dx)) continue;
            const int64_t rr = -To16(c * T);
            if (Between(rr, 0, dy) && rr >= Tw && rr <= B) hits[n++] = {std::llabs(c), std::llabs(rr), e};
        }
        const int64_t rows[2] = {Tw, B};
        for (int e = 0; e < 2; ++e) {
            const int64_t row = rows[e];
            if (dy == 0 || !Between(row, 0, dy)) continue;
            const int64_t cc = -To16(row * K);
            if (Between(cc, 0, dx) && cc >= L && cc <= R) hits[n++] = {std::llabs(cc), std::llabs(row), 2 + e};
        }
        if (n >= 4) {
            n = 2;
        } else if (n == 3) {
            const bool leftAndRight = (hits[0].edge == 0 || hits[1].edge == 0 || hits[2].edge == 0) &&
                                      (hits[0].edge == 1 || hits[1].edge == 1 || hits[2].edge == 1);
            if (!leftAndRight) hits[0] = hits[2];
            n = 2;
        } else if (n == 2) {
            const int a = hits[0].edge, b = hits[1].edge;
            auto pair = [&](int p, int q2) { return (a == p && b == q2) || (a == q2 && b == p); };
            if (T > 0 ? pair(0, 3) || pair(1, 2) : pair(0, 2) || pair(1, 3)) n = 1;
        }
        auto part = [&](const Crossing& c) { return majorX ? c.x : c.y; };
        auto inside = [&](int64_t qx, int64_t qy) { return qx >= L && qx <= R && qy >= Tw && qy <= B; };
        int64_t lo, hi;
        if (n == 0) {
            if (!inside(0, 0) || !inside(dx, dy)) continue;
            lo = uMin, hi = uMax;
        } else if (n == 1) {
            const int64_t h0 = part(hits[0]);
            if (inside(0, 0)) lo = std::min(uMin, h0), hi = std::max(uMin, h0);
            else if (inside(dx, dy)) lo = std::min(uMax, h0), hi = std::max(uMax, h0);
            else lo = hi = h0;
        } else {
            lo = std::min(part(hits[0]), part(hits[1]));
            hi = std::max(part(hits[0]), part(hits[1]));
        }
        lo = std::max(lo, uMin);
        hi = std::min(hi, uMax - 1);
        if (lo > hi) continue;
        ForEachRun(f, static_cast<int>(r), [&](int a, int b, const uint8_t* pixels) {
            int64_t j0 = std::max(To16(a * k), lo), j1 = std::min(To16(b * k), hi);
            while (j0 <= j1 && column[j0 - uMin] < a) ++j0;
            while (j1 >= j0 && column[j1 - uMin] >= b) --j1;
            for (int64_t j = j0; j <= j1; ++j) {
                const int64_t i = j - uMin;
                const uint16_t v = static_cast<uint16_t>(Load16(pixels + 2 * (column[i] - a)));
                const int64_t tx = xp + ox + lineX[static_cast<size_t>(i)], ty = yp + oy + lineY[static_cast<size_t>(i)];
                write(tx, ty, v);
                write(tx + 1, ty, v);
            }
        });
    }
}

void DrawOutline(const DrawCommand& c) {
    BlitOutline(c.x, c.y, static_cast<const ShapeFrame*>(c.frame), c.param & 0xFFFF);
}
void DrawRotated(const DrawCommand& c) {
    BlitRotated(c.x, c.y, static_cast<const ShapeFrame*>(c.frame), static_cast<int>(c.param & 0xFF));
}
