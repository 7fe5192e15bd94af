// Fuzz target: random bytes loaded as a loose shape file and as a shape pack whose members are
// then loaded; every loaded frame passes the blitters' frame check, is hit-tested and drawn
// through every frame op into a target with a canary border (any write outside traps).
// fuzz-link: gfx
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/shape/shape_cache.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr int kW = 48, kH = 40, kMargin = 16;
constexpr uint16_t kCanary = 0x5AA5;
const int kFrameOps[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27,
                         28, 29, 32, 36, 37, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 70, 71, 72,
                         73, 74, 75, 76, 77, 78, 79, 82, 85, 86, 90, 91, 93};

void NoRun(const RunCallbackInfo&, uint32_t) {}

void DrawEverywhere(ShapeHandle* h, uint8_t flags) {
    if (!h || !h->frame || h->state != kShapeReady) return;
    static std::vector<uint16_t> identity(65536), buffer;
    static bool once = (std::iota(identity.begin(), identity.end(), 0), true);
    (void)once;
    static std::vector<int16_t> zcells(static_cast<size_t>(kW) * kH, 100);
    static std::vector<const int16_t*> zrows;
    if (zrows.empty())
        for (int y = 0; y < kH; ++y) zrows.push_back(&zcells[static_cast<size_t>(y) * kW]);
    SetZMapRows(zrows.data(), kW, kH);
    for (int y = -3; y < 4; ++y)
        for (int x = -3; x < 4; ++x) HitTestShape(h, x * 7, y * 5);
    const int stride = kW + 2 * kMargin;
    for (const ShapeFrame* f = h->frame; f; f = f->next) {
        if (!ValidateShapeFrame(*f, f->hasAlpha)) std::abort();
        for (int op : kFrameOps) {
            buffer.assign(static_cast<size_t>(stride) * (kH + 2 * kMargin), kCanary);
            uint16_t* origin = buffer.data() + kMargin * stride + kMargin;
            for (int i = 0; i < kH; ++i)
                for (int j = 0; j < kW; ++j) origin[i * stride + j] = static_cast<uint16_t>(i * 977 + j);
            SetRenderTarget(origin, stride * 2, kW, kH);
            DrawCommand c;
            c.opcode = static_cast<uint32_t>(op) | ((flags & 4) ? kOpAlphaFlag : 0);
            c.x = (flags >> 3) % 30 - 5;
            c.y = (flags >> 5) * 5;
            c.clipRight = kW, c.clipBottom = kH;
            c.scaleX = (flags & 8) ? -0x18000 : 0x8000;
            c.scaleY = 0x14000;
            c.frame = f;
            c.param = 0x00100010;
            c.paramPtr = op == 90 ? static_cast<const void*>(f) : identity.data();
            c.callback = &NoRun;
            c.depth = 50;
            c.depthMode = 1 + (flags & 1);
            c.level = static_cast<int8_t>(flags % 3 - 1);
            DispatchDrawOp(c);
            for (int y = 0; y < kH + 2 * kMargin; ++y)
                for (int x = 0; x < stride; ++x) {
                    const bool inside = y >= kMargin && y < kMargin + kH && x >= kMargin && x < kMargin + kW;
                    if (!inside && buffer[static_cast<size_t>(y) * stride + x] != kCanary) std::abort();
                }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int started = StartBlitter(0);
    if (!started || size < 1) return 0;
    const uint8_t flags = data[0];
    // RGB555 only for flags 0xFF: rebuilding the tables costs milliseconds.
    const int is555 = flags == 0xFF;
    if (is555 != g_blit.is555) {
        StopBlitter();
        StartBlitter(is555);
    }
    const std::string loose = WriteFuzzInputFile("f.shp", data + 1, size - 1);
    const std::string pack = WriteFuzzInputFile("p.pak", data + 1, size - 1);
    if (loose.empty() || pack.empty()) return 0;
    // Inside the input's folder the upper-cased names resolve without searching /tmp.
    static const bool inside = chdir(loose.substr(0, loose.rfind('/')).c_str()) == 0;
    if (!inside) return 0;
    FileCacheClear();
    CShapeManager cache("fuzz");
    cache.SetCacheSize(0x4000, 0x400000);
    DrawEverywhere(cache.LoadShape("f.shp"), flags);
    if (cache.OpenShapePack("", "p.pak")) {
        for (int i = 0; i < cache.handleCount(); ++i) {
            ShapeHandle* h = cache.handle(i);
            if (!(h->flags & kShapePackMember)) continue;
            EnsureShapeLoaded(h);
            DrawEverywhere(h, flags);
        }
    }
    cache.Sweep();
    cache.DropAllFrames();
    return 0;
}
