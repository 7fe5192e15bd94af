// The scrolling depth map: ring layout, block scrolling, exposed strips and their redraw.
#include "gfx/depth/dynamic_zmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b) != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }
int64_t BlockFloor(int64_t v) { return v - (v & 31); }

}  // namespace

CDynamicZMap::~CDynamicZMap() = default;

bool CDynamicZMap::Init(int viewWidth, int viewHeight, int value1, int value2) {
    if (viewWidth <= 0 || viewHeight <= 0 || viewWidth > kMaxViewSide || viewHeight > kMaxViewSide) return false;
    const int w = viewWidth + kBlockWidth, h = viewHeight + kBlockHeight;
    try {
        // A new size gets a new buffer; the same size reuses the old one.
        buffer_.assign(static_cast<size_t>(h + 1) * static_cast<size_t>(w), kDepthEmpty);
        stripRows_.assign(static_cast<size_t>(h + 1), nullptr);
    } catch (const std::bad_alloc&) {
        buffer_.clear();
        stripRows_.clear();
        ringWidth_ = ringHeight_ = 0;
        rowTable_ = nullptr;
        return false;
    }
    // The caller's table holds one row pointer per ring row: a table given for another ring height
    // is let go (the caller hands a new one), so that no Scroll writes past its end.
    if (h != ringHeight_) rowTable_ = nullptr;
    viewWidth_ = viewWidth, viewHeight_ = viewHeight, value1_ = value1, value2_ = value2;
    ringWidth_ = w, ringHeight_ = h;
    strip1_ = strip2_ = Strip{};
    Invalidate();
    Scroll(0, 0);
    return true;
}

void CDynamicZMap::SetRowTable(const int16_t** rows) { rowTable_ = rows; }

void CDynamicZMap::Invalidate() {
    lastX_ = lastY_ = 0;
    ox_ = oy_ = -1000;
    whole_ = true;
}

int16_t* CDynamicZMap::At(int64_t x, int64_t y) {
    const int64_t row = FloorMod(y + FloorDiv(x, ringWidth_), ringHeight_);
    return buffer_.data() + row * ringWidth_ + FloorMod(x, ringWidth_);
}

void CDynamicZMap::Scroll(int x, int y) {
    if (!rowTable_ || buffer_.empty()) return;
    const int64_t W = ringWidth_, H = ringHeight_;
    // Columns, then rows: the move in whole blocks (not capped, so that a jump of a ring or more
    // is seen as one even when a side is not a multiple of 32) and the exposed side.
    int64_t dw = 0, dh = 0, stripX = 0, stripY = 0;
    if (x < ox_) {
        dw = (ox_ - x + 31) / 32 * 32;
        ox_ = BlockFloor(x);
        stripX = ox_;
    } else if (x >= ox_ + 32) {
        dw = (x - ox_) / 32 * 32;
        ox_ = BlockFloor(x);
        stripX = ox_ + W - dw;
    }
    if (y < oy_) {
        dh = (oy_ - y + 31) / 32 * 32;
        oy_ = BlockFloor(y);
        stripY = oy_;
    } else if (y >= oy_ + 32) {
        dh = (y - oy_) / 32 * 32;
        oy_ = BlockFloor(y);
        stripY = oy_ + H - dh;
    } else {
        stripY = oy_;
    }
    // A move of a ring or more in either direction (measured in pixels) redraws everything.
    const bool far = std::abs(int64_t{x} - lastX_) >= W || std::abs(int64_t{y} - lastY_) >= H;
    lastX_ = x, lastY_ = y;
    for (int64_t j = 0; j < H; ++j) rowTable_[j] = At(x, y + j);

    if (whole_ || far || dw >= W || dh >= H) {
        // The far origin (-1000) is not block-aligned: a view within a block of it would keep it.
        ox_ = BlockFloor(x), oy_ = BlockFloor(y);
        whole_ = false;
        strip1_ = Strip{};
        strip2_ = Strip{ox_, oy_, static_cast<int>(W), static_cast<int>(H)};
        return;
    }
    if (dw > 0) strip1_ = Strip{stripX, oy_, static_cast<int>(dw), static_cast<int>(H)};
    if (dh > 0) strip2_ = Strip{ox_, stripY, static_cast<int>(W), static_cast<int>(dh)};
}

bool CDynamicZMap::GetStrip(const Strip& s, int* x, int* y, int* width, int* height) const {
    if (x) *x = static_cast<int>(s.x);
    if (y) *y = static_cast<int>(s.y);
    if (width) *width = s.width;
    if (height) *height = s.height;
    return s.width > 0;
}
bool CDynamicZMap::GetStrip1(int* x, int* y, int* width, int* height) const { return GetStrip(strip1_, x, y, width, height); }
bool CDynamicZMap::GetStrip2(int* x, int* y, int* width, int* height) const { return GetStrip(strip2_, x, y, width, height); }

int16_t* const* CDynamicZMap::StripRows(const Strip& s) {
    if (buffer_.empty()) return nullptr;
    for (int i = 0; i < s.height && i < ringHeight_; ++i) stripRows_[static_cast<size_t>(i)] = At(s.x, s.y + i);
    return stripRows_.data();
}
int16_t* const* CDynamicZMap::GetStrip1Rows() { return StripRows(strip1_); }
int16_t* const* CDynamicZMap::GetStrip2Rows() { return StripRows(strip2_); }

// A strip row that starts in the ring's last row and runs on past its end was written into the
// overflow row; those depths belong to the ring's first row.
void CDynamicZMap::CarryOverflow(const Strip& s) {
    if (s.width <= 0) return;
    const int64_t ring = int64_t{ringWidth_} * ringHeight_;
    int16_t* base = buffer_.data();
    for (int i = 0; i < s.height && i < ringHeight_; ++i) {
        const int64_t end = (At(s.x, s.y + i) - base) + s.width;
        if (end > ring) std::memcpy(base, base + ring, static_cast<size_t>(end - ring) * sizeof(int16_t));
    }
}

void CDynamicZMap::ClearStrips() {
    if (!buffer_.empty()) {
        CarryOverflow(strip1_);
        CarryOverflow(strip2_);
        const size_t ring = static_cast<size_t>(ringWidth_) * static_cast<size_t>(ringHeight_);
        std::memcpy(buffer_.data() + ring, buffer_.data(), static_cast<size_t>(ringWidth_) * sizeof(int16_t));
    }
    strip1_ = strip2_ = Strip{};
}

void RedrawDepthStrips(CDynamicZMap& map, CZBuffer& buffer, DepthStripDrawer draw, void* user) {
    for (int s = 0; s < 2; ++s) {
        int x, y, w, h;
        if (!(s == 0 ? map.GetStrip1(&x, &y, &w, &h) : map.GetStrip2(&x, &y, &w, &h))) continue;
        int16_t* const* rows = s == 0 ? map.GetStrip1Rows() : map.GetStrip2Rows();
        if (!rows) continue;
        buffer.SetTarget(rows, w, h);
        for (int i = 0; i < h; ++i) std::fill(rows[i], rows[i] + w, kDepthEmpty);
        if (draw) draw(buffer, x, y, w, h, user);
    }
    buffer.SetTarget(nullptr, 0, 0);
    map.ClearStrips();
}
