// Fuzz target: the picture object's loaders (TGA, BMP, JPEG, PNG from memory) and the packed
// record, then conversion, resampling and packing of what loaded. The first byte chooses.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/world/image/image_file.h"
#include "gfx/image/jpeg_picture.h"
#include "gfx/image/png_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    CImageFile img;
    int w = 0, h = 0;
    bool loaded = false;
    switch (data[0] % 5) {
        case 0: loaded = img.LoadTgaMemory(bytes); break;
        case 1: loaded = img.LoadBmpMemory(bytes); break;
        case 2:
            // Keep the decoders' pictures small enough for the fuzzer's memory limit.
            if (JpegReadInfo(bytes.data(), bytes.size(), &w, &h) && static_cast<int64_t>(w) * h <= (1 << 22))
                loaded = img.DecodeJpegMemory(bytes.data(), bytes.size());
            break;
        case 3:
            if (GetPngInfo(bytes.data(), bytes.size(), &w, &h) && static_cast<int64_t>(w) * h <= (1 << 22))
                loaded = img.DecodePngMemoryData(bytes);
            break;
        default: loaded = img.Unpack(bytes.data(), bytes.size()); break;
    }
    if (!loaded) return 0;
    img.ConvertTo16(16);
    img.Resize(50, 50);
    img.Pack();
    img.EncodeTgaRle();
    return 0;
}
