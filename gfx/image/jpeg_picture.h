// JPEG pictures over libjpeg-turbo: whole pictures decoded from memory into 16-, 24- or 32-bit
// pixels, single tiles of large map pictures decoded through a tile index, and RGB565 pictures
// written as JPEG files. Each decompressor is one global instance, used from one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Output kinds of the decoders (the byte stride of a row is 2, 3 or 4 times its pixel length).
enum JpegOutputKind {
    kJpegRgb565 = 0,
    kJpegRgb555 = 1,
    kJpegRgb565Rounded = 2,
    kJpegRgb555Rounded = 3,
    kJpegBgr24 = 4,
    kJpegArgb32 = 5,
};

// Whole pictures: the decompressor opened by JpegReadInfo stays open for JpegDecodePixels.
int JpegReadInfo(const void* data, size_t size, int* width, int* height);
int JpegDecodePixels(void* destination, int rowLength, int kind);
void SetJpegDecodeOptions(int colours, int dctMethod, int dither, int flags, int memory);

// Map pictures: the data and the index stay owned by the caller until JpegTileClose.
int JpegTileOpen(const void* data, size_t size, const void* tileIndex, size_t indexSize, int* width, int* height);
int JpegDecodeTile(int tileX, int tileY, int tileCount, void* destination, int rowLength, int kind);
void JpegTileClose();
// Geometry of the open map picture (0 when none is open).
int JpegTileGeometry(int* tileWidth, int* tileHeight, int* tilesAcross, int* tilesDown);

// Builds the tile index of a map picture: 20-byte entries, one per tile (or per pair of tiles
// when the horizontal sampling factor is 1). 1 or 0.
int JpegBuildTileIndex(const void* data, size_t size, std::vector<uint8_t>* index);

constexpr size_t kJpegTileEntrySize = 20;

// Writing.
void SetJpegQuality(int quality);
int JpegWriteFile(const char* fileName, int width, int height, const void* pixels);
