// Fuzz target: JPEG map tiles. Input: u16 index length, the index bytes, then the picture. The
// tiles are decoded through that index and through the index built from the picture itself.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image/jpeg_picture.h"

namespace {

void DecodeAll(const uint8_t* pic, size_t picSize, const uint8_t* index, size_t indexSize, uint8_t selector) {
    int w = 0, h = 0, tw = 0, th = 0, across = 0, down = 0;
    if (!JpegTileOpen(pic, picSize, index, indexSize, &w, &h)) return;
    JpegTileGeometry(&tw, &th, &across, &down);
    int kind = selector & 3;
    std::vector<uint8_t> out(static_cast<size_t>(tw) * th * 2 * 4);
    int budget = 64;
    for (int y = 0; y < down && budget > 0; ++y) {
        for (int x = 0; x < across && budget > 0; x += 1 + (selector >> 6), --budget) {
            int count = 1 + ((selector >> 2) & 3);
            JpegDecodeTile(x, y, count, out.data(), tw * 4, kind);
        }
    }
    JpegDecodeTile(across, down, 1, out.data(), tw * 4, kind);
    JpegTileClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    uint8_t selector = data[0];
    size_t indexSize = data[1] | data[2] << 8;
    if (indexSize > size - 3) indexSize = size - 3;
    const uint8_t* index = data + 3;
    const uint8_t* pic = index + indexSize;
    size_t picSize = size - 3 - indexSize;
    DecodeAll(pic, picSize, index, indexSize, selector);
    std::vector<uint8_t> built;
    if (JpegBuildTileIndex(pic, picSize, &built)) DecodeAll(pic, picSize, built.data(), built.size(), selector);
    return 0;
}
