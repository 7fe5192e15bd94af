// The client's small picture object, as far as saving a frame needs it: 16-bit pixels set from
// memory (resampled to a wanted size) and saved as JPEG, PNG or TGA. Loading comes later.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Resampling kinds of ResizePixels.
enum ResizeKind : int { kResize555 = 0, kResize565 = 1, kResize24 = 2 };

// Bilinear resampling of 16-bit (555 or 565) or 24-bit pixels into target (resized to fit).
// Sizes below 1 give an empty target; a target of width or height 1 samples the first column or row.
void ResizePixels(int sourceWidth, int sourceHeight, const void* source, int targetWidth, int targetHeight,
                  std::vector<uint8_t>& target, int kind);

class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile() = default;
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // Copies width x height 565 pixels (depth 16) and resamples them when the wanted size differs.
    bool SetPixels(const uint16_t* pixels, int width, int height, int wantedWidth, int wantedHeight);
    // Resamples the 16-bit picture to the size.
    bool Resize(int width, int height);
    // True when the whole file was written (temporary file and rename).
    bool SaveTga(const char* path, bool rle);
    bool SaveJpegFile(const char* path, int quality);
    bool SavePngFile(const char* path);
    // Run-length packing of the pixels for TGA into the scratch buffer; the bytes produced.
    size_t EncodeTgaRle();

    int32_t width = 0, height = 0;
    int32_t depth = 0;         // 15 or 16 for 16-bit pictures, 24, 32
    int32_t bytesPerPixel = 0; // 2, 3 or 4
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> scratch;
};
