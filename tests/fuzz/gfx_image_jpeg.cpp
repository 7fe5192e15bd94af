// Fuzz target: whole JPEG pictures (header and pixels in every output kind) from arbitrary bytes.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image/jpeg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int kind = data[0] % 6;
    int w = 0, h = 0;
    if (!JpegReadInfo(data + 1, size - 1, &w, &h)) return 0;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (1 << 22)) {
        JpegReadInfo(nullptr, 0, nullptr, nullptr);  // releases the open picture
        return 0;
    }
    int bpp = kind <= 3 ? 2 : kind == 4 ? 3 : 4;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
    JpegDecodePixels(out.data(), w, kind);
    return 0;
}
