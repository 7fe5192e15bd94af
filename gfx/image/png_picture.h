// PNG pictures over libpng 1.6: pictures held in memory (the signature at offset 0 or after a
// 128-byte prefix) read into RGB565, and RGB565 pictures written as 8-bit RGB PNG files. The
// functions share one remembered picture and are used from one thread.
#pragma once
#include <cstddef>
#include <cstdint>

// Checks the signature, reads the header and remembers the data for DecodePngMemory. 1 or 0.
int GetPngInfo(const void* data, size_t size, int* width, int* height);
// Decodes the remembered picture (size bytes from the remembered data) into width x height
// RGB565 pixels, top row first; mode 0 is the only output mode. 1 or 0.
int DecodePngMemory(void* destination, size_t size, int mode);
// Writes pixels (RGB565, little-endian, top row first) as an 8-bit RGB PNG file. 1 or 0.
int SavePngFile(const char* fileName, const void* pixels, int width, int height);
