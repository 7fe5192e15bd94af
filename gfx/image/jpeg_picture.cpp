// Whole JPEG pictures from memory into the output kinds, and RGB565 pictures written as JPEG.
#include "gfx/image/jpeg_picture.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "gfx/image/jpeg_common.h"
#include "gfx/image/output_file.h"

using namespace jpeg_detail;

namespace {

// The one whole-picture decompressor, open between JpegReadInfo and JpegDecodePixels.
struct PictureDecoder {
    jpeg_decompress_struct cinfo;
    JumpErrorManager err;
    bool open = false;
};

PictureDecoder& Picture() {
    static PictureDecoder decoder;
    return decoder;
}

int g_quality = 75;

void ReleasePicture() {
    PictureDecoder& p = Picture();
    if (p.open) jpeg_destroy_decompress(&p.cinfo);
    p.open = false;
}

// Reads the header of the picture in memory; only plain C objects live in this frame, since
// libjpeg's error exit jumps back into it.
int ReadHeaderGuarded(PictureDecoder& p, const void* data, size_t size) {
    std::memset(&p.cinfo, 0, sizeof(p.cinfo));
    p.cinfo.err = InitJumpErrors(&p.err);
    if (setjmp(p.err.jump)) {
        jpeg_destroy_decompress(&p.cinfo);
        p.open = false;
        return 0;
    }
    jpeg_create_decompress(&p.cinfo);
    p.open = true;
    InstallMarkerSkippers(&p.cinfo);
    jpeg_mem_src(&p.cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&p.cinfo, TRUE) != JPEG_HEADER_OK) {
        ReleasePicture();
        return 0;
    }
    // Pictures of other than 1 or 3 components (CMYK, YCCK) have no output here.
    if (p.cinfo.num_components != 1 && p.cinfo.num_components != 3) {
        ReleasePicture();
        return 0;
    }
    ApplyDecodeOptions(&p.cinfo);
    return 1;
}

// How the rows reach the kind: written directly by libjpeg-turbo (24- and 32-bit kinds), as
// RGBX rows converted here (16-bit kinds), or through the general conversion (quantised
// colours, grey output of a colour picture).
struct OutputPlan {
    J_COLOR_SPACE space;
    bool direct;
    bool rgbx;
};

OutputPlan PlanOutput(const jpeg_decompress_struct& c, int kind) {
    bool plain = !c.quantize_colors &&
                 (c.out_color_space == JCS_RGB || (c.out_color_space == JCS_GRAYSCALE && c.num_components == 1));
    if (!plain) return {c.out_color_space, false, false};
    if (kind == 4) return {JCS_EXT_BGR, true, false};
    if (kind == 5) return {JCS_EXT_BGRA, true, false};
    return {JCS_EXT_RGBX, false, true};
}

// RGBX rows into a 16-bit kind.
template <int Kind>
void ConvertRgbx(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        uint16_t v = PackPixel16(Kind, in[4 * x], in[4 * x + 1], in[4 * x + 2]);
        std::memcpy(out + 2 * x, &v, 2);
    }
}

// Kind 0, four pixels at a time: each 32-bit lane r | g << 8 | b << 16 becomes its RGB565 value.
void ConvertRgbxTo565(const uint8_t* in, uint8_t* out, int width) {
    const __m128i maskR = _mm_set1_epi32(0xF8), maskG = _mm_set1_epi32(0x7E0), maskB = _mm_set1_epi32(0x1F);
    const __m128i bias = _mm_set1_epi32(0x8000), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x + 16));
        auto pack = [&](__m128i p) {
            __m128i v = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, maskR), 8),
                                     _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 5), maskG),
                                                  _mm_and_si128(_mm_srli_epi32(p, 19), maskB)));
            return _mm_sub_epi32(v, bias);  // into the signed 16-bit range, so the pack is exact
        };
        __m128i packed = _mm_xor_si128(_mm_packs_epi32(pack(a), pack(b)), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), packed);
    }
    ConvertRgbx<0>(in + 4 * x, out + 2 * x, width - x);
}

// The same sixteen pixels at a time where the processor has AVX2.
__attribute__((target("avx2"), always_inline)) inline __m256i PackRgbxLanes565(__m256i p) {
    const __m256i maskR = _mm256_set1_epi32(0xF8), maskG = _mm256_set1_epi32(0x7E0), maskB = _mm256_set1_epi32(0x1F);
    __m256i v = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, maskR), 8),
                                _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(p, 5), maskG),
                                                _mm256_and_si256(_mm256_srli_epi32(p, 19), maskB)));
    return _mm256_sub_epi32(v, _mm256_set1_epi32(0x8000));
}

__attribute__((target("avx2"))) void ConvertRgbxTo565Avx2(const uint8_t* in, uint8_t* out, int width) {
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    // The picture is larger than the caches and read later by others: its rows are written
    // around the cache, from the first 32-byte boundary of the row on.
    uintptr_t misaligned = reinterpret_cast<uintptr_t>(out) & 31;
    if (misaligned & 1) return ConvertRgbxTo565(in, out, width);
    int x = std::min(width, static_cast<int>(((32 - misaligned) & 31) / 2));
    ConvertRgbxTo565(in, out, x);
    for (; x + 16 <= width; x += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x + 32));
        // The pack works within each 128-bit half: put the four quarters back in pixel order.
        __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(PackRgbxLanes565(a), PackRgbxLanes565(b)), 0xD8);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_xor_si256(packed, flip));
    }
    ConvertRgbxTo565(in + 4 * x, out + 2 * x, width - x);
}

void ConvertRgbxRow(const uint8_t* in, uint8_t* out, int width, int kind) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    switch (kind) {
        case 0:
            if (avx2) ConvertRgbxTo565Avx2(in, out, width);
            else ConvertRgbxTo565(in, out, width);
            break;
        case 1: ConvertRgbx<1>(in, out, width); break;
        case 2: ConvertRgbx<2>(in, out, width); break;
        default: ConvertRgbx<3>(in, out, width); break;
    }
}

// Converts one row of libjpeg output (RGB, grey or colour-map indexes) into the kind.
void ConvertRow(const jpeg_decompress_struct& c, const uint8_t* in, uint8_t* out, int width, int kind) {
    int comps = c.out_color_components;
    int step = BytesPerPixel(kind);
    for (int x = 0; x < width; ++x, out += step) {
        int r, g, b;
        if (c.quantize_colors) {
            int i = in[x];
            r = c.colormap[0][i];
            g = comps >= 3 ? c.colormap[1][i] : r;
            b = comps >= 3 ? c.colormap[2][i] : r;
        } else if (comps >= 3) {
            r = in[3 * x];
            g = in[3 * x + 1];
            b = in[3 * x + 2];
        } else {
            r = g = b = in[x];
        }
        StorePixel(out, kind, r, g, b);
    }
}

constexpr int kRowsPerRead = 2;

// Decodes every row; plain C objects only in this frame (see ReadHeaderGuarded).
int DecodeGuarded(PictureDecoder& p, uint8_t* dest, size_t stride, int kind, uint8_t* rowBuffer, size_t rowBytes,
                  OutputPlan plan) {
    if (setjmp(p.err.jump)) {
        jpeg_destroy_decompress(&p.cinfo);
        p.open = false;
        return 0;
    }
    jpeg_decompress_struct& c = p.cinfo;
    c.out_color_space = plan.space;
    jpeg_start_decompress(&c);
    int width = static_cast<int>(c.output_width);
    while (c.output_scanline < c.output_height) {
        JDIMENSION first = c.output_scanline;
        JSAMPROW rows[kRowsPerRead];
        for (int i = 0; i < kRowsPerRead; ++i)
            rows[i] = plan.direct ? dest + static_cast<size_t>(std::min(first + i, c.output_height - 1)) * stride
                                  : rowBuffer + static_cast<size_t>(i) * rowBytes;
        JDIMENSION got = jpeg_read_scanlines(&c, rows, kRowsPerRead);
        if (got == 0) break;
        if (plan.direct) continue;
        for (JDIMENSION i = 0; i < got; ++i) {
            uint8_t* out = dest + static_cast<size_t>(first + i) * stride;
            if (plan.rgbx) ConvertRgbxRow(rows[i], out, width, kind);
            else ConvertRow(c, rows[i], out, width, kind);
        }
    }
    _mm_sfence();
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    p.open = false;
    return 1;
}

// RGB565 -> the 8-bit value written for a 5-bit field: the nearest integer to x * 255 / 31.
constexpr uint8_t kExpand5[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
                                  132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};

struct PictureEncoder {
    jpeg_compress_struct cinfo;
    JumpErrorManager err;
};

int WriteGuarded(PictureEncoder& e, FILE* file, int width, int height, const uint8_t* pixels, uint8_t* row) {
    std::memset(&e.cinfo, 0, sizeof(e.cinfo));
    e.cinfo.err = InitJumpErrors(&e.err);
    if (setjmp(e.err.jump)) {
        jpeg_destroy_compress(&e.cinfo);
        return 0;
    }
    jpeg_create_compress(&e.cinfo);
    jpeg_stdio_dest(&e.cinfo, file);
    e.cinfo.image_width = static_cast<JDIMENSION>(width);
    e.cinfo.image_height = static_cast<JDIMENSION>(height);
    e.cinfo.input_components = 3;
    e.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    if (g_quality >= 0) jpeg_set_quality(&e.cinfo, g_quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    size_t stride = static_cast<size_t>(width) * 2;
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        const uint8_t* in = pixels + static_cast<size_t>(e.cinfo.next_scanline) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned v = in[2 * x] | in[2 * x + 1] << 8;
            row[3 * x] = kExpand5[v >> 11];
            row[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 63) * 4);
            row[3 * x + 2] = kExpand5[v & 31];
        }
        JSAMPROW r = row;
        jpeg_write_scanlines(&e.cinfo, &r, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    jpeg_destroy_compress(&e.cinfo);
    return 1;
}

}  // namespace

int JpegReadInfo(const void* data, size_t size, int* width, int* height) {
    ReleasePicture();
    if (!data || size == 0 || size > 0xFFFFFFFFu) return 0;
    PictureDecoder& p = Picture();
    if (!ReadHeaderGuarded(p, data, size)) return 0;
    if (width) *width = static_cast<int>(p.cinfo.image_width);
    if (height) *height = static_cast<int>(p.cinfo.image_height);
    return 1;
}

int JpegDecodePixels(void* destination, int rowLength, int kind) {
    PictureDecoder& p = Picture();
    if (!p.open) return 0;
    if (!destination || kind < 0 || kind > 5 || rowLength < 0 ||
        static_cast<JDIMENSION>(rowLength) < p.cinfo.image_width) {
        ReleasePicture();
        return 0;
    }
    OutputPlan plan = PlanOutput(p.cinfo, kind);
    size_t stride = static_cast<size_t>(rowLength) * static_cast<size_t>(BytesPerPixel(kind));
    size_t rowBytes = static_cast<size_t>(p.cinfo.image_width) * 4 + 16;
    std::vector<uint8_t> rowBuffer(plan.direct ? 0 : rowBytes * kRowsPerRead);
    return DecodeGuarded(p, static_cast<uint8_t*>(destination), stride, kind, rowBuffer.data(), rowBytes, plan);
}

void SetJpegQuality(int quality) { g_quality = quality; }

int JpegWriteFile(const char* fileName, int width, int height, const void* pixels) {
    if (!pixels || width <= 0 || height <= 0 || width > 65500 || height > 65500) return 0;
    PictureOutputFile out(fileName);
    if (!out.file()) return 0;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    PictureEncoder encoder;
    if (!WriteGuarded(encoder, out.file(), width, height, static_cast<const uint8_t*>(pixels), row.data())) return 0;
    return out.Commit() ? 1 : 0;
}
