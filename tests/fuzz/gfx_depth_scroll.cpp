// Fuzz target: random scroll sequences (steps, jumps, Invalidate, new views) of the scrolling
// depth map; after each move the exposed strips are redrawn from a world function, and the view
// read through the row table must equal that function over the whole view.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/depth/dynamic_zmap.h"

namespace {

int16_t World(int64_t x, int64_t y) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<int16_t>(h);
}

void Redraw(CDynamicZMap& map) {
    for (int s = 0; s < 2; ++s) {
        int x, y, w, h;
        if (!(s == 0 ? map.GetStrip1(&x, &y, &w, &h) : map.GetStrip2(&x, &y, &w, &h))) continue;
        int16_t* const* rows = s == 0 ? map.GetStrip1Rows() : map.GetStrip2Rows();
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) rows[j][i] = World(int64_t{x} + i, int64_t{y} + j);
    }
    map.ClearStrips();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kViews[][2] = {{40, 30}, {64, 48}, {97, 61}, {33, 127}, {130, 1}};
    CDynamicZMap map;
    std::vector<const int16_t*> rows;
    int x = 0, y = 0;
    auto init = [&](uint8_t v) {
        const int* view = kViews[v % 5];
        if (!map.Init(view[0], view[1], 0, 0)) std::abort();
        rows.assign(static_cast<size_t>(map.RingHeight()), nullptr);
        map.SetRowTable(rows.data());
        Redraw(map);
    };
    init(size ? data[0] : 0);
    for (size_t at = 1; at + 3 <= size; at += 3) {
        const uint8_t op = data[at];
        const int a = static_cast<int8_t>(data[at + 1]), b = static_cast<int8_t>(data[at + 2]);
        switch (op % 8) {
            case 0: case 1: case 2: case 3: x += a, y += b; break;        // steps
            case 4: x += a * 37, y += b * 23; break;                       // jumps
            case 5: x = a * 997, y = b * 1009; break;                      // far, negative too
            case 6: map.Invalidate(); break;
            case 7: init(static_cast<uint8_t>(a)); break;
        }
        map.Scroll(x, y);
        Redraw(map);
        for (int j = 0; j < map.ViewHeight(); ++j)
            for (int i = 0; i < map.ViewWidth(); ++i)
                if (rows[static_cast<size_t>(j)][i] != World(int64_t{x} + i, int64_t{y} + j)) std::abort();
    }
    return 0;
}
