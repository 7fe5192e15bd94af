// The scrolling depth map of the world view: a ring of 16-bit depths one 32-pixel block larger
// than the view that follows the view in whole blocks, reports the strips that scrolling exposed
// and fills the row table the depth-tested blitters read.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/depth/zbuffer.h"

class CDynamicZMap {
public:
    static constexpr int kBlockWidth = 32, kBlockHeight = 32;
    static constexpr int kMaxViewSide = 16384;

    CDynamicZMap() = default;
    virtual ~CDynamicZMap();
    CDynamicZMap(const CDynamicZMap&) = delete;
    CDynamicZMap& operator=(const CDynamicZMap&) = delete;

    // Sizes the ring (view + one block each way), fills it with 0x7FFF and puts the origin far
    // away, so that the first Scroll reports the whole ring. False for a view size of 0 or above
    // kMaxViewSide, or when memory runs out. A row table set for another ring height is dropped.
    bool Init(int viewWidth, int viewHeight, int value1, int value2);
    // The caller's table of RingHeight() row pointers, filled by every Scroll: row j points at the
    // depth of view point (x, y + j), followed by the rest of the view row.
    void SetRowTable(const int16_t** rows);
    void Scroll(int x, int y);
    // The next Scroll reports the whole ring.
    void Invalidate();
    bool GetStrip1(int* x, int* y, int* width, int* height) const;
    bool GetStrip2(int* x, int* y, int* width, int* height) const;
    // A row pointer for every row of the strip (one table, refilled by each call).
    int16_t* const* GetStrip1Rows();
    int16_t* const* GetStrip2Rows();
    // Both strips become empty; depths drawn through the overflow row are carried back into the
    // ring's first row and the overflow row again mirrors it.
    void ClearStrips();

    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    int RingWidth() const { return ringWidth_; }
    int RingHeight() const { return ringHeight_; }
    int OriginX() const { return static_cast<int>(ox_); }
    int OriginY() const { return static_cast<int>(oy_); }
    int StoredValue1() const { return value1_; }
    int StoredValue2() const { return value2_; }

private:
    struct Strip {
        int64_t x = 0, y = 0;
        int width = 0, height = 0;
    };
    bool GetStrip(const Strip& s, int* x, int* y, int* width, int* height) const;
    int16_t* const* StripRows(const Strip& s);
    int16_t* At(int64_t x, int64_t y);  // the ring cell of map point (x, y), as the linear layout puts it
    void CarryOverflow(const Strip& s);

    int viewWidth_ = 0, viewHeight_ = 0, value1_ = 0, value2_ = 0;
    int ringWidth_ = 0, ringHeight_ = 0;
    std::vector<int16_t> buffer_;  // (H + 1) rows of W; row H is the overflow row
    int64_t ox_ = -1000, oy_ = -1000, lastX_ = 0, lastY_ = 0;
    bool whole_ = true;
    Strip strip1_, strip2_;
    const int16_t** rowTable_ = nullptr;
    std::vector<int16_t*> stripRows_;  // H + 1 entries
};

// The redraw of the exposed strips, once per frame after the map scrolled: for strip 1 and then
// strip 2, when set, the strip becomes the buffer's target, is filled with 0x7FFF and `draw` draws
// the occluding objects into it with positions relative to the strip's x and y; then the strips
// are cleared.
using DepthStripDrawer = void (*)(CZBuffer& buffer, int stripX, int stripY, int width, int height, void* user);
void RedrawDepthStrips(CDynamicZMap& map, CZBuffer& buffer, DepthStripDrawer draw, void* user);
