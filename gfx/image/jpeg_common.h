// Pieces shared by the JPEG picture decoder, the map-tile decoder and the writer: the error
// exit that jumps back into the running wrapper, the marker skippers, the decoder options and
// the output-kind pixel rules.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg_detail {

// libjpeg's error manager with the jump target of the wrapper that is running.
struct JumpErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Sets up err as a silent error manager whose error exit longjmps to err->jump.
jpeg_error_mgr* InitJumpErrors(JumpErrorManager* err);

// Skips comment and APP12 markers without storing them.
void InstallMarkerSkippers(j_decompress_ptr cinfo);

// Applies the decoder options after a header read.
void ApplyDecodeOptions(j_decompress_ptr cinfo);
struct DecodeOptions {
    int colours = 0;
    int dctMethod = 0;
    int dither = 2;
    int flags = 0;
    int memory = 0;
};
DecodeOptions& Options();

inline int Field5Rounded(int c) { return (c >> 3) | ((c >> 2) & 1); }

// One decoded pixel in output kind 0-3 (16-bit kinds).
inline uint16_t PackPixel16(int kind, int r, int g, int b) {
    switch (kind) {
        case 0: return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        case 1: return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        case 2: return static_cast<uint16_t>(Field5Rounded(r) << 11 | (g >> 2) << 5 | Field5Rounded(b));
        default: return static_cast<uint16_t>(Field5Rounded(r) << 10 | Field5Rounded(g) << 5 | Field5Rounded(b));
    }
}

inline int BytesPerPixel(int kind) { return kind <= 3 ? 2 : kind == 4 ? 3 : 4; }

// Writes one pixel of any kind at out (unaligned, little-endian).
inline void StorePixel(uint8_t* out, int kind, int r, int g, int b) {
    if (kind <= 3) {
        uint16_t v = PackPixel16(kind, r, g, b);
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
    } else if (kind == 4) {
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
    } else {
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        out[3] = 0xFF;
    }
}

}  // namespace jpeg_detail
