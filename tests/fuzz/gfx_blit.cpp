// Fuzz target: random frames (run tables from the input, or raw frame memory that must pass the
// frame check), random positions, clip windows, levels, parameters and z-maps, through every op;
// any write outside the target traps, and so does any pixel where the vector forms and the table
// path differ.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/blit/frame_builder.h"
#include "tests/gfx/blit/op_objects.h"

namespace {

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t U8() { return n ? (--n, *p++) : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
};

constexpr int kW = 64, kH = 48, kMargin = 16;
constexpr uint16_t kCanary = 0x5AA5;

bool Started() {
    static int state = -1;
    if (state < 0) state = StartBlitter(0);
    return state == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Started()) return 0;
    Input in{data, size};
    const uint8_t op = in.U8();
    const uint8_t flags = in.U8();
    // RGB555 when both top flag bits are set (rebuilding the tables costs milliseconds).
    const int is555 = (flags & 0xC0) == 0xC0;
    if (is555 != g_blit.is555) {
        StopBlitter();
        StartBlitter(is555);
    }

    DrawCommand c;
    c.opcode = op | ((flags & 1) ? kOpAlphaFlag : 0);
    c.x = static_cast<int16_t>(in.U16()) % 200;
    c.y = static_cast<int16_t>(in.U16()) % 200;
    c.clipLeft = static_cast<int8_t>(in.U8());
    c.clipTop = static_cast<int8_t>(in.U8());
    c.clipRight = c.clipLeft + in.U8();
    c.clipBottom = c.clipTop + in.U8();
    c.level = static_cast<int8_t>(in.U8());
    c.param = in.U32();
    c.depth = static_cast<int32_t>(in.U32());
    c.depthMode = in.U8() & 3;
    c.scaleX = static_cast<int32_t>(in.U32());
    c.scaleY = static_cast<int32_t>(in.U32());
    c.pitch = in.U16();
    c.effect0 = in.U16();

    // The frame: either built from a run table in the input or raw memory checked first.
    FrameSpec spec;
    spec.width = in.U8() % 48;
    spec.height = in.U8() % 40;
    spec.xOffset = static_cast<int8_t>(in.U8());
    spec.yOffset = static_cast<int8_t>(in.U8());
    spec.indexed = flags & 2;
    spec.records = spec.indexed || (flags & 4);
    spec.alpha = flags & 8;
    const size_t area = static_cast<size_t>(spec.width) * spec.height;
    for (size_t i = 0; i < area; ++i) {
        const uint8_t b = in.U8();
        spec.opaque.push_back(b & 1);
        spec.pixels.push_back(static_cast<uint16_t>(b * 0x0101 ^ i));
        spec.alphaValues.push_back(b >> 1);
    }
    static std::vector<uint16_t> palette(256), identity(65536);
    static bool once = [] {
        std::iota(identity.begin(), identity.end(), 0);
        for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 0x0101);
        return true;
    }();
    (void)once;
    spec.palette = (flags & 16) ? palette.data() : nullptr;
    auto built = BuildShapeFrame(spec);
    ShapeFrame raw;
    std::vector<uint8_t> rawMemory;
    const ShapeFrame* frame = built ? &built->frame : nullptr;
    if (flags & 32) {
        rawMemory.assign(in.p, in.p + in.n);
        raw.runLayout = flags & 4 ? 1 : 0;
        raw.format = flags & 2 ? kFormatIndexed : 512;
        raw.width = spec.width, raw.height = spec.height;
        raw.xOffset = spec.xOffset, raw.yOffset = spec.yOffset;
        raw.hasAlpha = flags & 8;
        raw.pixelBase = 0;
        raw.alphaBase = static_cast<uint32_t>(rawMemory.size() / 2);
        raw.palette = spec.palette;
        raw.data = rawMemory.data();
        raw.size = static_cast<uint32_t>(rawMemory.size());
        frame = rawMemory.empty() || !ValidateShapeFrame(raw, false) ? nullptr : &raw;
    }
    if (!frame) return 0;

    // The z-map, sometimes smaller than the target.
    static std::vector<int16_t> zcells;
    static std::vector<const int16_t*> zrows;
    const int zw = (flags & 64) ? kW / 2 : kW, zh = (flags & 64) ? kH / 3 : kH;
    zcells.assign(static_cast<size_t>(zw) * zh, 0);
    for (size_t i = 0; i < zcells.size(); ++i) zcells[i] = static_cast<int16_t>((i * 2654435761u) >> 20);
    zrows.clear();
    for (int y = 0; y < zh; ++y) zrows.push_back(&zcells[static_cast<size_t>(y) * zw]);
    SetZMapRows(zrows.data(), zw, zh);
    SetDrawOrigin(static_cast<int8_t>(c.effect0 & 0xFF) / 8, static_cast<int8_t>(c.effect0 >> 8) / 8);

    // Each op gets the object type it reads.
    static const blit_test::OpObjects objects;
    c.paletteCopy = (flags & 16) ? nullptr : palette.data();
    objects.Prepare(c, frame);

    // Drawn through the vector forms and through the table path: the pictures must be equal.
    static std::vector<uint16_t> buffer, first;
    const int stride = kW + 2 * kMargin;
    auto draw = [&](int vectorRows) {
        buffer.assign(static_cast<size_t>(stride) * (kH + 2 * kMargin), kCanary);
        uint16_t* origin = buffer.data() + kMargin * stride + kMargin;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) origin[y * stride + x] = static_cast<uint16_t>(x * 977 + y * 131);
        SetRenderTarget(origin, stride * 2, kW, kH);
        g_blit.vectorRows = vectorRows;
        DrawCommand cmd = c;
        if (op == 34 && (flags & 64)) {
            RunLightMap(cmd);
            cmd.frame = nullptr;
        }
        if (cmd.frame) DispatchDrawOp(cmd);
        for (int y = -kMargin; y < kH + kMargin; ++y)
            for (int x = -kMargin; x < kW + kMargin; ++x)
                if ((x < 0 || y < 0 || x >= kW || y >= kH) && origin[y * stride + x] != kCanary) __builtin_trap();
    };
    draw(0);
    first = buffer;
    for (int width = 1; width <= 3; ++width) {
        draw(width);
        if (buffer != first) __builtin_trap();
    }
    return 0;
}
