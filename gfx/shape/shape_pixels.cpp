// Pixel conversions of the shape loader. Each vector path converts whole groups; a conversion of
// at least one group ends with one more group over its last pixels (some converted twice, to the
// same bytes), a shorter one falls to the next narrower path. The AVX2 functions are compiled for
// AVX2 alone and only called when the processor reports it.
#include "gfx/shape/shape_pixels.h"

#include <immintrin.h>

#include <cstring>

namespace {

// Copies through memcpy because the destination is a byte pointer that need not be aligned for
// 16-bit access.
void Store16(uint8_t* p, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

// ---- Plain

template <bool Is555>
void AlphaScalar(const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = src[4 * i], g = src[4 * i + 1], r = src[4 * i + 2], a = src[4 * i + 3];
        // Each channel keeps its top bits. With b = 0x10, g = 0x80, r = 0xFF, RGB565 gives 0xF800
        // | 0x0400 | 0x02 = 0xFC02 and RGB555 gives 0x7C00 | 0x0200 | 0x02 = 0x7E02.
        const uint32_t c = Is555 ? ((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3) : ((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        Store16(colour + 2 * i, c);
        // Alpha is cut to five bits, 0 to 31, but takes a 16-bit word, so both planes advance by
        // two bytes a pixel.
        Store16(alpha + 2 * i, a >> 3);
    }
}

void To555Scalar(const uint8_t* src, size_t count, uint8_t* dst) {
    for (size_t i = 0; i < count; ++i) {
        // The pixel is put together from bytes, low byte first, so the source needs no alignment.
        const uint32_t p = static_cast<uint32_t>(src[2 * i] | src[2 * i + 1] << 8);
        Store16(dst + 2 * i, ((p >> 1) & 0x7FE0) | (p & 0x1F));
    }
}

void SplitScalar(const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha) {
    for (size_t i = 0; i < count; ++i) {
        index[i] = src[2 * i];
        // The source alternates index and alpha bytes. Here alpha stays one byte a pixel, unlike
        // the word AlphaScalar writes.
        alpha[i] = static_cast<uint8_t>(src[2 * i + 1] >> 3);
    }
}

// ---- SSE2

template <bool Is555>
void AlphaSse2(const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha) {
    if (count < 8) return AlphaScalar<Is555>(src, count, colour, alpha);
    // SSE2 packs 32-bit lanes to 16 bits only with signed saturation, which would clamp colours
    // above 0x7FFF. Subtracting the bias first and flipping the top bit afterwards avoids that:
    // 0xF800 becomes 0x7800, packs unchanged and flips back to 0xF800.
    const __m128i bias = _mm_set1_epi32(0x8000), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i redMask = _mm_set1_epi32(Is555 ? 0x7C00 : 0xF800), greenMask = _mm_set1_epi32(Is555 ? 0x3E0 : 0x7E0);
    const __m128i blueMask = _mm_set1_epi32(0x1F);
    auto colours = [&](__m128i v) {
        // The shift brings the top bits of red, held in bits 16 to 23, to the place they have in
        // the 16-bit pixel: down 8 for bits 11 to 15 in RGB565, down 9 for bits 10 to 14 in
        // RGB555. Green works the same way with six or five bits.
        const __m128i red = _mm_and_si128(_mm_srli_epi32(v, Is555 ? 9 : 8), redMask);
        const __m128i green = _mm_and_si128(_mm_srli_epi32(v, Is555 ? 6 : 5), greenMask);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 3), blueMask);
        // 0..0xFFFF moved into the signed range, so the signed pack keeps it whole.
        return _mm_sub_epi32(_mm_or_si128(_mm_or_si128(red, green), blue), bias);
    };
    auto eight = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * at + 16));
        const __m128i c = _mm_xor_si128(_mm_packs_epi32(colours(a), colours(b)), flip);
        // Alpha is the top byte of the lane, so shifting by 27 leaves its upper five bits. The
        // values are at most 31, so the signed pack needs no bias here.
        const __m128i w = _mm_packs_epi32(_mm_srli_epi32(a, 27), _mm_srli_epi32(b, 27));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + 2 * at), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + 2 * at), w);
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8) eight(i);
    // The last group is placed to end at the last pixel: 11 pixels are converted as 0 to 7 and
    // then 3 to 10. Starting at count - 8 is valid only because shorter input has already gone to
    // the scalar version.
    if (i < count) eight(count - 8);
}

// Source and destination must not overlap. The closing group reads some source pixels a second
// time, and in place it would convert them twice: 0x07E0 would become 0x03E0 and then 0x01E0.
void To555Sse2(const uint8_t* src, size_t count, uint8_t* dst) {
    if (count < 8) return To555Scalar(src, count, dst);
    const __m128i high = _mm_set1_epi16(0x7FE0), low = _mm_set1_epi16(0x1F);
    auto eight = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * at));
        const __m128i w = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), high), _mm_and_si128(v, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * at), w);
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8) eight(i);
    if (i < count) eight(count - 8);
}

void SplitSse2(const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha) {
    if (count < 16) return SplitScalar(src, count, index, alpha);
    const __m128i low = _mm_set1_epi16(0xFF);
    auto sixteen = [&](size_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * at + 16));
        // The alpha byte must be masked off before packing, because the pack saturates: the word
        // 0x4005, index 5 with alpha 0x40, would otherwise come out as 255.
        const __m128i i = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        // A shift by 11 removes the index byte and alpha's low three bits in one step: 0xFF05
        // gives 31.
        const __m128i w = _mm_packus_epi16(_mm_srli_epi16(a, 11), _mm_srli_epi16(b, 11));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + at), i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + at), w);
    };
    size_t i = 0;
    for (; i + 16 <= count; i += 16) sixteen(i);
    if (i < count) sixteen(count - 16);
}

// ---- AVX2

#define VEYRUN_AVX2 __attribute__((target("avx2")))

// The packs work inside each 128-bit half; this puts the 64-bit quarters back in order.
VEYRUN_AVX2 inline __m256i InOrder(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }

// Eight pixels' colours in 32-bit lanes with two multiply-adds instead of three shift-and-mask
// steps: the masked bytes blue and green weighted 1 and 64 (RGB555: 32) give (green << 5 | blue)
// << 3 beside red << 3 in 16-bit lanes; shifted down by 3, the second multiply-add puts red on top.
template <bool Is555>
VEYRUN_AVX2 inline __m256i Colours(__m256i v) {
    // The mask clears the alpha byte too, so it adds nothing to the sums below. Green keeps six
    // bits for RGB565 and five for RGB555.
    const __m256i kept = _mm256_and_si256(v, _mm256_set1_epi32(Is555 ? 0x00F8F8F8 : 0x00F8FCF8));
    // For b = 0x10, g = 0x80, r = 0xFF in RGB565 the low word is 16 + 128 * 64 = 0x2010 and the
    // high word 0xF8. Shifted they are 0x402 and 0x1F, and 0x1F * 0x800 + 0x402 = 0xFC02, as in
    // AlphaScalar. The largest low word, 248 + 252 * 64 = 16376, stays below the signed limit.
    const __m256i low = _mm256_maddubs_epi16(kept, _mm256_set1_epi32(Is555 ? 0x00012001 : 0x00014001));
    return _mm256_madd_epi16(_mm256_srli_epi16(low, 3), _mm256_set1_epi32(Is555 ? 0x04000001 : 0x08000001));
}

template <bool Is555>
VEYRUN_AVX2 inline void AlphaSixteen(const uint8_t* src, uint8_t* colour, uint8_t* alpha) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
    // The unsigned pack holds 0 to 0xFFFF, so no bias is needed as in AlphaSse2. It delivers low
    // a, low b, high a, high b; InOrder swaps the middle two so the pixels follow the source
    // order.
    const __m256i c = InOrder(_mm256_packus_epi32(Colours<Is555>(a), Colours<Is555>(b)));
    const __m256i w = InOrder(_mm256_packus_epi32(_mm256_srli_epi32(a, 27), _mm256_srli_epi32(b, 27)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(alpha), w);
}

template <bool Is555>
VEYRUN_AVX2 void AlphaAvx2(const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha) {
    if (count < 16) return AlphaSse2<Is555>(src, count, colour, alpha);
    size_t i = 0;
    // Freshly reserved frame memory is seldom in the caches; asking for its lines 256 pixels
    // ahead of the writes overlaps their fetch with the conversion.
    for (; i + 16 + 256 <= count; i += 16) {
        // 512 bytes are 256 two-byte pixels, and the loop condition keeps that position inside
        // both planes. With 300 pixels this loop converts two groups, the next one sixteen, up to
        // pixel 288, and the closing group starts at 284.
        __builtin_prefetch(colour + 2 * i + 512, 1);
        __builtin_prefetch(alpha + 2 * i + 512, 1);
        AlphaSixteen<Is555>(src + 4 * i, colour + 2 * i, alpha + 2 * i);
    }
    for (; i + 16 <= count; i += 16) AlphaSixteen<Is555>(src + 4 * i, colour + 2 * i, alpha + 2 * i);
    if (i < count) i = count - 16, AlphaSixteen<Is555>(src + 4 * i, colour + 2 * i, alpha + 2 * i);
}

VEYRUN_AVX2 inline void To555Sixteen(const uint8_t* src, uint8_t* dst) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i w = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 1), _mm256_set1_epi16(0x7FE0)),
                                      _mm256_and_si256(v, _mm256_set1_epi16(0x1F)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), w);
}

VEYRUN_AVX2 void To555Avx2(const uint8_t* src, size_t count, uint8_t* dst) {
    // The same pixel count goes down the chain until a path fits: 10 pixels are one SSE2 group and
    // an overlapping one, and 5 end in the scalar loop.
    if (count < 16) return To555Sse2(src, count, dst);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) To555Sixteen(src + 2 * i, dst + 2 * i);
    if (i < count) i = count - 16, To555Sixteen(src + 2 * i, dst + 2 * i);
}

VEYRUN_AVX2 inline void SplitThirtyTwo(const uint8_t* src, uint8_t* index, uint8_t* alpha) {
    const __m256i low = _mm256_set1_epi16(0xFF);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
    // As in SplitSse2 the masked words fit a byte, so saturation changes nothing; the reordering
    // is needed again because each half is packed separately.
    const __m256i i = InOrder(_mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low)));
    const __m256i w = InOrder(_mm256_packus_epi16(_mm256_srli_epi16(a, 11), _mm256_srli_epi16(b, 11)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(index), i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(alpha), w);
}

VEYRUN_AVX2 void SplitAvx2(const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha) {
    // Twenty pixels go to SplitSse2, which converts 0 to 15 and then 4 to 19. An empty run reaches
    // the scalar loop and writes nothing.
    if (count < 32) return SplitSse2(src, count, index, alpha);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) SplitThirtyTwo(src + 2 * i, index + i, alpha + i);
    if (i < count) i = count - 32, SplitThirtyTwo(src + 2 * i, index + i, alpha + i);
}

#undef VEYRUN_AVX2

}  // namespace

PixelPath BestPixelPath() {
    // The processor is asked once, on the first call, and the answer is kept. The scalar path is
    // not chosen here; it runs when a caller names it or when a run is too short for a vector
    // group.
    static const PixelPath best = __builtin_cpu_supports("avx2") ? PixelPath::kAvx2 : PixelPath::kSse2;
    return best;
}

// The path is taken as given, without asking the processor, so kAvx2 may be passed only where AVX2
// is available. The display format becomes a template argument here, which keeps that choice out
// of the pixel loops.
void ConvertAlphaPixels(PixelPath path, const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha,
                        bool is555) {
    switch (path) {
        case PixelPath::kAvx2: return is555 ? AlphaAvx2<true>(src, count, colour, alpha) : AlphaAvx2<false>(src, count, colour, alpha);
        case PixelPath::kSse2: return is555 ? AlphaSse2<true>(src, count, colour, alpha) : AlphaSse2<false>(src, count, colour, alpha);
        case PixelPath::kScalar: break;
    }
    return is555 ? AlphaScalar<true>(src, count, colour, alpha) : AlphaScalar<false>(src, count, colour, alpha);
}
void ConvertAlphaPixels(const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha, bool is555) {
    ConvertAlphaPixels(BestPixelPath(), src, count, colour, alpha, is555);
}

void Convert565To555(PixelPath path, const uint8_t* src, size_t count, uint8_t* dst) {
    switch (path) {
        case PixelPath::kAvx2: return To555Avx2(src, count, dst);
        case PixelPath::kSse2: return To555Sse2(src, count, dst);
        case PixelPath::kScalar: break;
    }
    To555Scalar(src, count, dst);
}
void Convert565To555(const uint8_t* src, size_t count, uint8_t* dst) { Convert565To555(BestPixelPath(), src, count, dst); }

void SplitIndexedAlpha(PixelPath path, const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha) {
    switch (path) {
        case PixelPath::kAvx2: return SplitAvx2(src, count, index, alpha);
        case PixelPath::kSse2: return SplitSse2(src, count, index, alpha);
        case PixelPath::kScalar: break;
    }
    SplitScalar(src, count, index, alpha);
}
void SplitIndexedAlpha(const uint8_t* src, size_t count, uint8_t* index, uint8_t* alpha) {
    SplitIndexedAlpha(BestPixelPath(), src, count, index, alpha);
}
