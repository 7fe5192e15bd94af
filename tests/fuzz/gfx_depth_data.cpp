// Fuzz target: random bytes as a shape's depth file ("zdata") and as the depth block of its frame;
// the depth data are looked up (damaged data rebuilt), decoded, and drawn with DrawObjectDepth at
// positions, clips and mirrorings from the input into a target with a canary border.
// Input: flags, 6 bytes of draw parameters, then the 24-byte head and the runs.
// fuzz-link: gfx
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/depth/zbuffer.h"
#include "gfx/shape/shape_cache.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr int kDepthW = 24, kDepthH = 20, kDepthMargin = 8;
constexpr int16_t kDepthCanary = 0x2468;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 7 x 5 frame (format 0x200, kind 2) storing a diagonal band, with `block` as its depth block.
std::vector<uint8_t> ShapeFile(const std::vector<uint8_t>& block) {
    constexpr int w = 7, h = 5;
    const size_t records = 80 + 4 * h, runs = h * 2;
    const size_t depthAt = records + 8 * runs, pixelAt = depthAt + block.size();
    std::vector<uint8_t> b(pixelAt + 2 * 3 * h, 0);
    Put32(b, 0, 0x53484C54), Put32(b, 4, 1), Put32(b, 8, 2), Put32(b, 12, 0x200);
    Put32(b, 0x14, w), Put32(b, 0x18, h), Put32(b, 0x1C, 3), Put32(b, 0x20, 4);
    Put32(b, 0x24, static_cast<uint32_t>(runs)), Put32(b, 0x28, 3 * h);
    if (!block.empty()) Put32(b, 0x38, static_cast<uint32_t>(depthAt));
    std::copy(block.begin(), block.end(), b.begin() + static_cast<ptrdiff_t>(depthAt));
    size_t record = records, pixel = pixelAt;
    for (int y = 0; y < h; ++y) {
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        Put32(b, record, 3 | static_cast<uint32_t>(y) << 16);
        Put32(b, record + 4, static_cast<uint32_t>(pixel));
        record += 16, pixel += 6;
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const uint8_t flags = data[0];
    const uint8_t* p = data + 1;
    const std::vector<uint8_t> depth(data + 7, data + size);
    std::vector<uint8_t> block;
    if (flags & 1) {
        block = depth;
        if (block.size() < 24) block.resize(24, 0);
        // The loader refuses a frame whose block length runs past the file; often make it fit.
        if (flags & 2) Put32(block, 16, static_cast<uint32_t>(block.size() - 24));
    }
    const std::string shape = WriteFuzzInputFile("d.shp", nullptr, 0);
    if (shape.empty()) return 0;
    static const bool inside = chdir(shape.substr(0, shape.rfind('/')).c_str()) == 0 &&
                               (mkdir("shape", 0700), mkdir("zdata", 0700), true);
    if (!inside) return 0;
    const std::vector<uint8_t> file = ShapeFile(block);
    if (WriteFuzzInputFile("shape/d.shp", file.data(), file.size()).empty()) return 0;
    if (WriteFuzzInputFile("zdata/D.z", depth.data(), depth.size()).empty()) return 0;

    CShapeManager cache("fuzz");
    cache.SetFolder("shape");
    ShapeHandle* h = cache.LoadShape("d.shp");
    if (!h || h->state != kShapeReady) return 0;
    CZBuffer z;
    const ZShapeData* d = z.GetDepthData(1, h, (flags & 4) != 0);
    std::vector<int16_t> grid;
    if (d && !DecodeDepthRuns(*d, &grid)) std::abort();  // what is handed out always covers the shape

    const int stride = kDepthW + 2 * kDepthMargin;
    std::vector<int16_t> cells(static_cast<size_t>(stride) * (kDepthH + 2 * kDepthMargin), kDepthCanary);
    std::vector<int16_t*> rows;
    for (int y = 0; y < kDepthH; ++y) rows.push_back(&cells[static_cast<size_t>(y + kDepthMargin) * stride + kDepthMargin]);
    for (int16_t* row : rows) std::fill(row, row + kDepthW, kDepthEmpty);
    z.SetTarget(rows.data(), kDepthW, kDepthH);
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int8_t>(p[i % 6]) / 4, y = static_cast<int8_t>(p[(i + 1) % 6]) / 4;
        const int cx = static_cast<int8_t>(p[(i + 2) % 6]) / 8, cy = static_cast<int8_t>(p[(i + 3) % 6]) / 8;
        const int cw = p[(i + 4) % 6] % 40, ch = p[(i + 5) % 6] % 40;
        z.DrawObjectDepth(1 + (i & 1), h, x, y, static_cast<int8_t>(flags) * 300, cx, cy, cw, ch, (flags & 8) != 0,
                          ((flags >> (4 + i)) & 1) != 0);
    }
    for (int y = 0; y < kDepthH + 2 * kDepthMargin; ++y)
        for (int x = 0; x < stride; ++x) {
            const bool in = y >= kDepthMargin && y < kDepthMargin + kDepthH && x >= kDepthMargin && x < kDepthMargin + kDepthW;
            if (!in && cells[static_cast<size_t>(y) * stride + x] != kDepthCanary) std::abort();
        }
    cache.DropAllFrames();
    return 0;
}
