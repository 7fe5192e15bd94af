// Pixel conversions of the shape loader: file pixels to the blitters' pixel format, each written
// once plainly and once or twice with vector instructions that give the same bytes. The widest
// path the processor has is chosen once at run time.
#pragma once
#include <cstddef>
#include <cstdint>

enum class PixelPath { kScalar, kSse2, kAvx2 };

// The widest path this processor runs (AVX2 where the processor has it, else SSE2).
PixelPath BestPixelPath();

// Kind-4 pixels (bytes blue, green, red, alpha) to a 16-bit colour each (RGB565, or RGB555 with
// `is555`: the top bits of red, green and blue) and a 16-bit alpha word each (alpha / 8).
// `colour` and `alpha` each receive 2 x `count` bytes; neither overlaps `src`.
void ConvertAlphaPixels(const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha, bool is555);
void ConvertAlphaPixels(PixelPath path, const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha, bool is555);

// Little-endian RGB565 pixels to RGB555 (green loses its lowest bit).
void Convert565To555(const uint8_t* src, size_t count, uint8_t* dst);
void Convert565To555(PixelPath path, const uint8_t* src, size_t count, uint8_t* dst);

// Indexed kind-4 pixels (bytes index, alpha) to an index byte and an alpha byte (alpha / 8) each.
void SplitIndexedAlpha(const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha);
void SplitIndexedAlpha(PixelPath path, const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha);
