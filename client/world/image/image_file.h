// The client's small picture object: a picture loaded from a TGA, BMP, JPEG or PNG file (or
// memory) into one pixel buffer, converted to the renderer's 16-bit formats, resampled, packed
// with deflate for sending, and saved as TGA, JPEG or PNG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Largest picture the loaders accept in each direction, and the largest file they read.
constexpr int kImageFileMaxSide = 16384;
constexpr size_t kImageFileMaxBytes = 64u << 20;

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

    // Loaders: false on an unreadable file, a short or malformed picture or an unsupported
    // kind, leaving the fields they had not yet set. Every one decodes from memory through the
    // bounds-checked reader.
    // TGA of image type 2 or 10 (through the archive layer); 16-bit files load as depth 15.
    bool Load(const char* path);
    bool LoadTgaMemory(std::span<const uint8_t> bytes);
    // Uncompressed 24-bit BMP (disk files only).
    bool LoadBmp(const char* path);
    bool LoadBmpMemory(std::span<const uint8_t> bytes);
    // JPEG into 565 pixels (depth 16).
    bool LoadFromFile(const char* path);
    bool DecodeJpegMemory(const void* bytes, size_t length);
    // PNG into 565 pixels (depth 16).
    bool LoadPngFile(const char* path);
    bool DecodePngMemoryData(std::span<const uint8_t> bytes);
    // 16-bit 565 (16) or 555 (15); 24- and 32-bit pictures become 16-bit.
    bool ConvertTo16(int wantedDepth);
    // Deflate record: i16 width, height, depth, packed length n, then n bytes (zlib). The total
    // size, or 0 when there is nothing to pack or it does not fit.
    size_t Pack();
    // The record of Pack back into 16-bit pixels; false on any mismatch (nothing changes).
    bool Unpack(const void* record, size_t size);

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
    std::vector<uint8_t> packed;

private:
    // Takes a decoded picture of w x h at `bits` bits a pixel as the image's pixels.
    bool Adopt(std::vector<uint8_t>& decoded, int w, int h, int bits);
};

// Loads a picture file by its extension, compared without regard to case: ".tga" Load, ".jpg"
// LoadFromFile, ".bmp" LoadBmp, ".png" LoadPngFile; any other extension loads nothing.
bool LoadImageByExtension(CImageFile& image, const char* path);
