// Fuzz target: PNG pictures (header, then pixels) from arbitrary bytes.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image/png_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    if (!GetPngInfo(data, size, &w, &h)) return 0;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (1 << 22)) return 0;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
    DecodePngMemory(out.data(), size, 0);
    return 0;
}
