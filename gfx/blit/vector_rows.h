// SSE2 forms of the sprite row effects, eight pixels at a time. Each gives exactly the pixel the
// table path gives: the tables an effect replaces by arithmetic are checked to hold that
// arithmetic (ColourTables::plain*) before the effect is picked. Internal to gfx/blit.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gfx/blit/row_routines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VEYRUN_VECTOR_ROWS 1
#endif

namespace blit {

// Effects without a vector form, and every effect where SSE2 is missing.
template <class Fx>
struct VectorOf {
    static constexpr bool kHas = false;
};

#if defined(VEYRUN_VECTOR_ROWS)

// The small kernels below must fold into their row loops.
#define VEYRUN_VECTOR_INLINE inline __attribute__((always_inline))

inline __m128i Splat16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline __m128i Load8(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store8(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// mask ? a : b, lane by lane.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The channel layout of the target format and the rounding of its plain fraction tables.
struct VectorFormat {
    __m128i blue, green, red;
    __m128i rounding, greenRounding;  // r, r << 5
    __m128i redUp;                    // shift count 16 - red shift: k to the red multiplier
    __m128i redDown;                  // shift count red shift - 5
    __m128i k32;
    // Rounding as the format's fraction tables do, or always down (the pixel-scale tables).
    explicit VectorFormat(bool is555, bool roundDown = false) {
        const int rs = is555 ? 10 : 11;
        const int r = is555 && !roundDown ? 15 : 0;
        blue = Splat16(0x1F);
        green = Splat16(is555 ? 0x3E0 : 0x7E0);
        red = Splat16(is555 ? 0x7C00 : 0xF800);
        rounding = Splat16(static_cast<uint32_t>(r));
        greenRounding = Splat16(static_cast<uint32_t>(r) << 5);
        redUp = _mm_cvtsi32_si128(16 - rs);
        redDown = _mm_cvtsi32_si128(rs - 5);
        k32 = Splat16(32);
    }
    // ScaleChannels(x, k) of every lane (k in 0..32 per lane).
    VEYRUN_VECTOR_INLINE __m128i Scale(__m128i x, __m128i k) const {
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(x, blue), k), rounding), 5);
        const __m128i gt = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(x, green), k), greenRounding);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(gt, 5), green);
        const __m128i rt = _mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(x, red), _mm_sll_epi16(k, redUp)), rounding);
        const __m128i r = _mm_and_si128(_mm_sll_epi16(rt, redDown), red);
        return _mm_or_si128(b, _mm_or_si128(g, r));
    }
    // FractionLookup(k) of s plus FractionLookup(32 - k) of d.
    VEYRUN_VECTOR_INLINE __m128i Blend(__m128i s, __m128i d, __m128i k) const {
        return _mm_add_epi16(Scale(s, k), Scale(d, _mm_sub_epi16(k32, k)));
    }
    // The fixed alpha pairs: level (a & 31) * 32 / 31 of s over d, and s itself (bit 15 of an
    // RGB555 pixel included) where the alpha byte is exactly 31.
    VEYRUN_VECTOR_INLINE __m128i FixedAlpha(__m128i s, __m128i d, __m128i a) const {
        const __m128i a5 = _mm_and_si128(a, Splat16(31));
        const __m128i k = _mm_sub_epi16(a5, _mm_cmpeq_epi16(a5, Splat16(31)));
        const __m128i opaque = _mm_cmpeq_epi16(_mm_and_si128(a, Splat16(0xFF)), Splat16(31));
        return Select(opaque, s, Blend(s, d, k));
    }
};

// Eight lanes from a function of the lane number, built in registers (a narrow store followed by
// a wide load would stall on store forwarding).
template <class F>
inline __m128i Lanes(F f) {
    return _mm_setr_epi16(static_cast<short>(f(0)), static_cast<short>(f(1)), static_cast<short>(f(2)),
                          static_cast<short>(f(3)), static_cast<short>(f(4)), static_cast<short>(f(5)),
                          static_cast<short>(f(6)), static_cast<short>(f(7)));
}

// The format's constants, built once per format and rounding.
inline const VectorFormat& FormatOf(bool is555, bool roundDown = false) {
    static const VectorFormat formats[4] = {VectorFormat(false, false), VectorFormat(false, true),
                                            VectorFormat(true, false), VectorFormat(true, true)};
    return formats[(is555 ? 2 : 0) + (roundDown ? 1 : 0)];
}

inline bool HalfIsAverage() { return (g_blit.halfMask & 1) == 0; }

// Plain copy: as a block copy for direct 16-bit runs; the vector form otherwise only pays with a
// depth test (RowFor leaves the rest to the table path).
template <>
struct VectorOf<FxCopy<false>> {
    static constexpr bool kHas = true;
    static bool Ready() { return true; }
    explicit VectorOf(const SpanArgs&) {}
    __m128i operator()(__m128i s, __m128i, __m128i) const { return s; }
};

template <>
struct VectorOf<FxSolid> {
    static constexpr bool kHas = true;
    static bool Ready() { return true; }
    __m128i colour;
    explicit VectorOf(const SpanArgs& sp) : colour(Splat16(sp.p1)) {}
    __m128i operator()(__m128i, __m128i, __m128i) const { return colour; }
};

template <>
struct VectorOf<FxAlphaFixed> {
    static constexpr bool kHas = true;
    static bool Ready() { return g_colour.plainFractions; }
    const VectorFormat& f;
    explicit VectorOf(const SpanArgs&) : f(FormatOf(g_blit.is555 == 1)) {}
    VEYRUN_VECTOR_INLINE __m128i operator()(__m128i s, __m128i d, __m128i a) const { return f.FixedAlpha(s, d, a); }
};

template <>
struct VectorOf<FxSolidAlpha> {
    static constexpr bool kHas = true;
    static bool Ready() { return g_colour.plainFractions; }
    const VectorFormat& f;
    __m128i colour;
    explicit VectorOf(const SpanArgs& sp) : f(FormatOf(g_blit.is555 == 1)), colour(Splat16(sp.p1)) {}
    VEYRUN_VECTOR_INLINE __m128i operator()(__m128i, __m128i d, __m128i a) const {
        return f.FixedAlpha(colour, d, a);
    }
};

// The per-command alpha pairs (FxAlphaPairs, FxShadowAlpha) keep the table path: fetching the two
// levels of each lane's pair costs more than the four table reads it would save.

// Half(x, colour): both halves have a clear low bit, so the rounding average is the exact one.
template <>
struct VectorOf<FxShadow> {
    static constexpr bool kHas = true;
    static bool Ready() { return HalfIsAverage(); }
    __m128i mask, colour;
    explicit VectorOf(const SpanArgs& sp)
        : mask(Splat16(g_blit.halfMask)), colour(_mm_and_si128(Splat16(sp.p1), Splat16(g_blit.halfMask))) {}
    __m128i operator()(__m128i, __m128i d, __m128i) const { return _mm_avg_epu16(_mm_and_si128(d, mask), colour); }
};

template <>
struct VectorOf<FxSourceHalf> {
    static constexpr bool kHas = true;
    static bool Ready() { return HalfIsAverage(); }
    __m128i mask, colour;
    explicit VectorOf(const SpanArgs& sp)
        : mask(Splat16(g_blit.halfMask)), colour(_mm_and_si128(Splat16(sp.p1), Splat16(g_blit.halfMask))) {}
    __m128i operator()(__m128i s, __m128i, __m128i) const { return _mm_avg_epu16(_mm_and_si128(s, mask), colour); }
};

// All ones in lanes whose `bit` is set.
inline __m128i BitSet(__m128i x, __m128i bit) { return _mm_cmpeq_epi16(_mm_and_si128(x, bit), bit); }
// The union of mask i over the lanes where bit i of `in` is set, for three bits.
inline __m128i MasksWhereSet(__m128i in, const uint32_t (&bits)[3], const uint32_t (&masks)[3]) {
    __m128i out = _mm_setzero_si128();
    for (int i = 0; i < 3; ++i) out = _mm_or_si128(out, _mm_and_si128(BitSet(in, Splat16(bits[i])), Splat16(masks[i])));
    return out;
}

// Additive: the 16-bit sum with every channel that carried out of its field filled.
template <>
struct VectorOf<FxAdd<false>> {
    static constexpr bool kHas = true;
    static bool Ready() { return g_colour.plainCarry; }
    __m128i blueBit, greenBit, blue, green, red, redBit;
    bool is555;
    explicit VectorOf(const SpanArgs&) : is555(g_blit.is555 == 1) {
        blueBit = Splat16(0x20);
        greenBit = Splat16(is555 ? 0x400 : 0x800);
        redBit = Splat16(0x8000);
        blue = Splat16(0x1F);
        green = Splat16(is555 ? 0x3E0 : 0x7E0);
        red = Splat16(is555 ? 0x7C00 : 0xF800);
    }
    VEYRUN_VECTOR_INLINE __m128i operator()(__m128i s, __m128i d, __m128i) const {
        const __m128i sum = _mm_add_epi16(s, d);
        const __m128i in = _mm_xor_si128(_mm_xor_si128(s, d), sum);  // carries into each bit
        // 565: the red carry leaves bit 15 (carry out of the word); 555: it enters bit 15.
        const __m128i redCarry =
            is555 ? BitSet(in, redBit)
                  : _mm_srai_epi16(_mm_or_si128(_mm_and_si128(s, d), _mm_andnot_si128(sum, _mm_or_si128(s, d))), 15);
        const __m128i fill = _mm_or_si128(_mm_and_si128(BitSet(in, blueBit), blue),
                                          _mm_or_si128(_mm_and_si128(BitSet(in, greenBit), green),
                                                       _mm_and_si128(redCarry, red)));
        return _mm_or_si128(sum, fill);
    }
};

// Subtractive: the 16-bit difference with the channels the borrow table clears for each borrow.
// RGB555: borrows into bits 15, 10 and 5 (a borrow also clears bit 15).
template <>
struct VectorOf<FxSub555<false>> {
    static constexpr bool kHas = true;
    static bool Ready() { return g_colour.plainCarry; }
    explicit VectorOf(const SpanArgs&) {}
    __m128i operator()(__m128i s, __m128i d, __m128i) const {
        const __m128i diff = _mm_sub_epi16(d, s);
        const __m128i in = _mm_xor_si128(_mm_xor_si128(d, s), diff);
        return _mm_andnot_si128(MasksWhereSet(in, {0x8000, 0x400, 0x20}, {0xFC00, 0x83E0, 0x801F}), diff);
    }
};
// RGB565: one more where the whole word borrowed; the table reads bits 0, 11 and 5.
template <>
struct VectorOf<FxSub565<false>> {
    static constexpr bool kHas = true;
    static bool Ready() { return g_colour.plainCarry; }
    explicit VectorOf(const SpanArgs&) {}
    __m128i operator()(__m128i s, __m128i d, __m128i) const {
        const __m128i bias = Splat16(0x8000);
        const __m128i below = _mm_cmpgt_epi16(_mm_xor_si128(s, bias), _mm_xor_si128(d, bias));  // d < s
        const __m128i diff = _mm_sub_epi16(_mm_sub_epi16(d, s), below);
        const __m128i in = _mm_xor_si128(_mm_xor_si128(d, s), diff);
        return _mm_andnot_si128(MasksWhereSet(in, {0x1, 0x800, 0x20}, {0xF800, 0x7E0, 0x1F}), diff);
    }
};

// Fixed opacity: both levels fixed for the command (scaleLevelA and B, checked against the
// tables the command was given).
template <const uint16_t* (*Table)(int), bool ColourTables::*Plain, bool kRoundDown>
struct VectorOpacity {
    static constexpr bool kHas = true;
    static bool Ready() {
        const int a = g_blit.scaleLevelA, b = g_blit.scaleLevelB, n = g_colour.levelCount;
        return g_colour.*Plain && a >= 0 && b >= 0 && a <= n && b <= n && g_blit.scaleA == Table(a) &&
               g_blit.scaleB == Table(b);
    }
    const VectorFormat& f;
    __m128i ks, kd;
    explicit VectorOpacity(const SpanArgs&)
        : f(FormatOf(g_blit.is555 == 1, kRoundDown)),
          ks(Splat16(static_cast<uint32_t>(g_blit.scaleLevelA))),
          kd(Splat16(static_cast<uint32_t>(g_blit.scaleLevelB))) {}
    VEYRUN_VECTOR_INLINE __m128i operator()(__m128i s, __m128i d, __m128i) const {
        return _mm_add_epi16(f.Scale(s, ks), f.Scale(d, kd));
    }
};
// Pixel-scale tables (op 8) round down in both formats; fraction tables (ops 58, 59) as the format's.
template <>
struct VectorOf<FxOpacityScale> : VectorOpacity<PixelScaleTable, &ColourTables::plainPixelScale, true> {
    using VectorOpacity::VectorOpacity;
};
template <>
struct VectorOf<FxOpacityFraction> : VectorOpacity<FractionTable, &ColourTables::plainFractions, false> {
    using VectorOpacity::VectorOpacity;
};

// Colourise: the colour at coverage k = (s & 31) * 32 / 31 (its channels scaled by k / 32,
// rounded down) plus the target through level table 32 - k, where the level tables hold
// LevelChannels (plainLevels) and the current colourise table was built over them for this format.
template <>
struct VectorOf<FxColourise<false>> {
    static constexpr bool kHas = true;
    static constexpr bool kShortRuns = true;  // runs of 4 to 7 pixels as two overlapping halves
    static bool Ready() {
        const ColouriseSlot* slot = g_colour.colouriseSlot;
        return g_colour.plainLevels && g_colour.levelCount == kLevelCount && slot && slot->entries == g_colour.colourise &&
               slot->levels == g_colour.levels && slot->levelCount == kLevelCount && slot->is555 == (g_blit.is555 == 1);
    }
    __m128i blue, green, red, greenMask, greenHigh, redShift, redUp, keep, c7, c255, c257, one, k32;
    bool blankKeeps;  // no coverage leaves the target as it is (RGB565: level table 32 is the identity)
    explicit VectorOf(const SpanArgs&) {
        const bool is555 = g_blit.is555 == 1;
        blankKeeps = !is555;
        const uint32_t colour = g_colour.colouriseSlot ? g_colour.colouriseSlot->colour : 0;
        const uint32_t greenMask = is555 ? 0x3E0 : 0x7E0, redMask = is555 ? 0x7C00 : 0xF800;
        blue = Splat16(colour & 0x1F);
        green = Splat16(colour & greenMask);
        red = Splat16(colour & redMask);
        this->greenMask = Splat16(greenMask);
        greenHigh = Splat16(is555 ? 0x18 : 0x38);
        redShift = _mm_cvtsi32_si128(is555 ? 10 : 11);
        redUp = _mm_cvtsi32_si128(is555 ? 6 : 5);
        keep = Splat16(is555 ? 0x7FFF : 0xFFFF);
        c7 = Splat16(7), c255 = Splat16(255), c257 = Splat16(257), one = Splat16(1), k32 = Splat16(32);
    }
    VEYRUN_VECTOR_INLINE static bool Blank(__m128i s) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(s, Splat16(31)), _mm_setzero_si128())) == 0xFFFF;
    }
    VEYRUN_VECTOR_INLINE __m128i operator()(__m128i s, __m128i d, __m128i) const {
        const __m128i c31 = Splat16(31);
        const __m128i v = _mm_and_si128(s, c31);
        // No coverage anywhere (most of a glyph cell): the target through level table 32.
        if (Blank(s)) return _mm_and_si128(d, keep);
        const __m128i k = _mm_sub_epi16(v, _mm_cmpeq_epi16(v, c31));
        // The colour's channels times k / 32, rounded down (red through the high half).
        const __m128i tintBlue = _mm_srli_epi16(_mm_mullo_epi16(blue, k), 5);
        const __m128i tintGreen = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(green, k), 5), greenMask);
        const __m128i redTimesK = _mm_mulhi_epu16(red, _mm_sll_epi16(k, redUp));
        const __m128i tintRed = _mm_sll_epi16(_mm_srli_epi16(redTimesK, 5), redShift);
        // f = 255 * (32 - k) / 32; c * f / 255 exactly as ((c * f + 1) * 257) >> 16 (c * f < 257 * 255).
        const __m128i fl = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k32, k), c255), 5);
        auto level = [&](__m128i c) {
            return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, fl), one), c257);
        };
        const __m128i shifted = _mm_srli_epi16(d, 5);
        const __m128i b = level(_mm_and_si128(d, c31));
        const __m128i g = _mm_add_epi16(level(_mm_and_si128(shifted, c7)), level(_mm_and_si128(shifted, greenHigh)));
        const __m128i r = level(_mm_and_si128(_mm_srl_epi16(d, redShift), c31));
        const __m128i target = _mm_add_epi16(_mm_add_epi16(b, _mm_slli_epi16(g, 5)), _mm_sll_epi16(r, redShift));
        return _mm_add_epi16(_mm_add_epi16(tintBlue, tintGreen), _mm_add_epi16(tintRed, target));
    }
};

// ---- Sources, alpha and depth masks of eight target columns from x.

// How the column map runs over eight columns from x: +1 when it steps up by one frame column a
// target column (unit scale), -1 when it steps down by one (mirrored unit scale), else 0.
template <class Sampler>
int MapStep(int x) {
    if constexpr (std::is_same_v<Sampler, Mapped>) {
        const __m128i m = Load8(g_blit.columnMap + x);
        const __m128i first = _mm_shufflelo_epi16(m, 0);
        const __m128i base = _mm_shuffle_epi32(first, 0);
        const __m128i up = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(m, _mm_add_epi16(base, up))) == 0xFFFF) return 1;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(m, _mm_sub_epi16(base, up))) == 0xFFFF) return -1;
        return 0;
    } else {
        (void)x;
        return 1;
    }
}
inline __m128i Reverse8(__m128i v) {
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
}
template <class Src, class Sampler>
__m128i LoadPixels(const SpanArgs& s, int x, int step) {
    if constexpr (std::is_same_v<Src, Src16> && std::is_same_v<Sampler, Direct>) {
        return Load8(s.src + 2 * (x - s.frameColumn0 - s.c0));
    } else if constexpr (std::is_same_v<Src, Src16>) {
        if (step > 0) return Load8(s.src + 2 * (Sampler::Column(s, x) - s.c0));
        if (step < 0) return Reverse8(Load8(s.src + 2 * (Sampler::Column(s, x + 7) - s.c0)));
        return Lanes([&](int j) { return Src::Pixel(s, Sampler::Column(s, x + j) - s.c0); });
    } else {
        return Lanes([&](int j) { return Src::Pixel(s, Sampler::Column(s, x + j) - s.c0); });
    }
}
// Alpha bytes in the low byte of each lane; the high byte may hold anything.
template <class Src, class Sampler>
__m128i LoadAlpha(const SpanArgs& s, int x, int step) {
    if constexpr (std::is_same_v<Sampler, Mapped> && std::is_same_v<Src, Src16>) {
        if (step > 0) return Load8(s.src + 2 * (Sampler::Column(s, x) - s.c0) + s.alphaDistance);
        if (step < 0) return Reverse8(Load8(s.src + 2 * (Sampler::Column(s, x + 7) - s.c0) + s.alphaDistance));
    }
    if constexpr (std::is_same_v<Sampler, Direct>) {
        const int i = x - s.frameColumn0 - s.c0;
        if constexpr (std::is_same_v<Src, Src16>) {
            return Load8(s.src + 2 * i + s.alphaDistance);
        } else {
            __m128i bytes;
            std::memcpy(&bytes, s.src + i + s.alphaDistance, 8);
            return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
        }
    } else {
        return Lanes([&](int j) { return Src::Alpha(s, Sampler::Column(s, x + j) - s.c0); });
    }
}

VEYRUN_VECTOR_INLINE __m128i LoadDepths(const SpanArgs& s, int x) {
    const int64_t zx = int64_t{x} - g_blit.originX;
    if (s.zRow && zx >= 0 && zx + 8 <= g_blit.zMapWidth) return Load8(s.zRow + zx);
    return Lanes([&](int j) { return ZAt(s, x + j); });
}

template <class Depth>
struct VectorDepth;
template <>
struct VectorDepth<NoDepth> {
    explicit VectorDepth(const SpanArgs&) {}
};
template <>
struct VectorDepth<DepthMode2> {
    __m128i depth;
    explicit VectorDepth(const SpanArgs& s) : depth(Splat16(static_cast<uint16_t>(s.depth))) {}
    VEYRUN_VECTOR_INLINE __m128i Mask(const SpanArgs& s, int x) const { return _mm_cmpgt_epi16(LoadDepths(s, x), depth); }
};
template <int Always>
struct VectorDepth<DepthMode1<Always>> {
    __m128i depth, even, odd;  // even: lanes 0, 2, 4, 6 on
    explicit VectorDepth(const SpanArgs& s)
        : depth(Splat16(static_cast<uint16_t>(s.depth))), even(_mm_set1_epi32(0xFFFF)), odd(_mm_set1_epi32(-65536)) {}
    VEYRUN_VECTOR_INLINE __m128i Mask(const SpanArgs& s, int x) const {
        const __m128i board = ((x + s.targetRow) & 1) == Always ? even : odd;
        return _mm_or_si128(board, _mm_cmpgt_epi16(LoadDepths(s, x), depth));
    }
};

// Copies n pixels of a run (source and target never overlap): eight at a time, the last group
// overlapping the one before; short runs in two overlapping halves.
inline void CopyPixels(uint16_t* dst, const uint8_t* src, int n) {
    if (n >= 8) {
        int i = 0;
        for (; i + 8 <= n; i += 8) Store8(dst + i, Load8(src + 2 * i));
        if (i < n) Store8(dst + n - 8, Load8(src + 2 * (n - 8)));
        return;
    }
    auto copy = [&](int at, size_t bytes) {
        uint64_t v;
        std::memcpy(&v, src + 2 * at, bytes);
        std::memcpy(dst + at, &v, bytes);
    };
    if (n >= 4) {
        copy(0, 8), copy(n - 4, 8);
    } else if (n >= 2) {
        copy(0, 4), copy(n - 2, 4);
    } else if (n == 1) {
        copy(0, 2);
    }
}

// Copies n >= 1 pixels of a run (source and target never overlap) in blocks of kWide pixels (8
// or 16), with at most two stores up to twice the block: overlapping halves at every size class,
// the same few branches for every length instead of a loop exit that depends on it. The moves are
// plain fixed-size copies, so the routine is as wide as the function it is inlined into (16-byte
// moves in the SSE2 baseline, 32-byte ones in the AVX2 form).

// kBytes (2, 8, 16 or 32) bytes from pixel `at` of src to pixel `at` of dst.
template <int kBytes>
VEYRUN_VECTOR_INLINE void MoveAt(uint16_t* dst, const uint8_t* src, int at) {
    // (A vector type loses its size as a template argument: it is only ever declared here.)
    typedef short Vector __attribute__((vector_size(kBytes >= 16 ? kBytes : 16)));
    auto move = [&](auto* v) {
        static_assert(sizeof *v == kBytes, "a move is 2, 8, 16 or 32 bytes");
        std::memcpy(v, src + 2 * at, sizeof *v);
        std::memcpy(dst + at, v, sizeof *v);
    };
    if constexpr (kBytes == 2) {
        uint16_t v;
        move(&v);
    } else if constexpr (kBytes == 8) {
        uint64_t v;
        move(&v);
    } else {
        Vector v;
        move(&v);
    }
}

template <int kWide>
VEYRUN_VECTOR_INLINE void CopyRun(uint16_t* dst, const uint8_t* src, int n) {
    typedef short Block __attribute__((vector_size(2 * kWide)));
    if (n >= kWide) {
        Block head, tail;
        std::memcpy(&head, src, sizeof head);
        std::memcpy(&tail, src + 2 * (n - kWide), sizeof tail);
        if (n > 2 * kWide) {
            for (int i = kWide; i < n - kWide; i += kWide) MoveAt<2 * kWide>(dst, src, i);
        }
        std::memcpy(dst, &head, sizeof head);
        std::memcpy(dst + n - kWide, &tail, sizeof tail);
        return;
    }
    if constexpr (kWide > 8) {
        if (n >= 8) {
            MoveAt<16>(dst, src, 0), MoveAt<16>(dst, src, n - 8);
            return;
        }
    }
    if (n >= 4) {
        MoveAt<8>(dst, src, 0), MoveAt<8>(dst, src, n - 4);
        return;
    }
    // One to three pixels: first, middle and last.
    MoveAt<2>(dst, src, 0), MoveAt<2>(dst, src, n >> 1), MoveAt<2>(dst, src, n - 1);
}

// What the plain copy of a 16-bit run-length frame needs, read once per command.
struct CopyRunsArgs {
    const uint8_t* data;
    const uint8_t* pixels;    // where run records' pixel offsets count from
    const uint8_t* rowTable;  // the frame's row offsets
    uint16_t* target;
    const int32_t* rowOffsets;  // target row offsets in bytes
    int xOffset;
    int firstColumn, endColumn;  // visible frame columns
    int firstRow, endRow;        // visible frame rows
    int targetRow0;              // target row of frame row 0
    int targetColumn0;           // target column of frame column 0
};

// Calls move(target pixel, source pixel, n) for the visible part (n >= 1 pixels) of every run of a
// checked 16-bit frame. The clip is a branch-free min/max, so rows the window does not cut take
// the same path as rows it does.
template <bool kRecords, class Move>
VEYRUN_VECTOR_INLINE void ForEachVisibleRun(const CopyRunsArgs& a, Move move) {
    const uint8_t* const data = a.data;
    const int firstColumn = a.firstColumn, endColumn = a.endColumn;
    for (int r = a.firstRow; r < a.endRow; ++r) {
        uint16_t* const dstRow = a.target + a.rowOffsets[a.targetRow0 + r] / 2;
        uint32_t off = Load32(a.rowTable + 4u * static_cast<uint32_t>(r));
        for (;;) {
            // The row's last header holds only its zero count and column.
            const uint32_t h = Load32(data + off);
            const int count = static_cast<int>(h & 0xFFFF);
            if (count == 0) break;
            const int c0 = static_cast<int16_t>(static_cast<uint16_t>(h >> 16)) - a.xOffset;
            const uint8_t* src;
            if constexpr (kRecords) {
                src = a.pixels + Load32(data + off + 4);
                off += 8;
            } else {
                src = data + off + 4;
                off += 4 + 2u * static_cast<uint32_t>(count);
            }
            const int first = std::max(c0, firstColumn), end = std::min(c0 + count, endColumn);
            if (first < end) move(dstRow + (a.targetColumn0 + first), src + 2 * (first - c0), end - first);
        }
    }
}

// The plain copy of a checked 16-bit frame: each visible part of a run copied in place.
template <int kWide, bool kRecords>
VEYRUN_VECTOR_INLINE void CopyRunsOf(const CopyRunsArgs& a) {
    ForEachVisibleRun<kRecords>(a, [](uint16_t* dst, const uint8_t* src, int n)
                                       __attribute__((always_inline)) { CopyRun<kWide>(dst, src, n); });
}

template <class Fx>
constexpr bool ShortRuns() {
    if constexpr (requires { VectorOf<Fx>::kShortRuns; }) return VectorOf<Fx>::kShortRuns;
    else return false;
}

// The row loop over eight-pixel groups; the last few pixels go through the table path's step.
// The row loop with the effect's kernel made by the caller (the run walkers make it once per
// sprite where the kernel depends on the command only).
template <class Fx, class Src, class Sampler, class Depth>
VEYRUN_VECTOR_INLINE void RowVector(const VectorOf<Fx>& fx, SpanArgs& s) {
    const VectorDepth<Depth> depth(s);
    uint16_t* dst = s.dstRow;
    // Eight new pixels from x, from the target pixels d there before.
    auto group = [&](int x, __m128i d) __attribute__((always_inline)) {
        const int step = Fx::kSrc || Fx::kAlpha ? MapStep<Sampler>(x) : 0;
        const __m128i src = Fx::kSrc ? LoadPixels<Src, Sampler>(s, x, step) : _mm_setzero_si128();
        const __m128i alpha = Fx::kAlpha ? LoadAlpha<Src, Sampler>(s, x, step) : _mm_setzero_si128();
        const __m128i r = fx(src, d, alpha);
        if constexpr (std::is_same_v<Depth, NoDepth>) return r;
        else return Select(depth.Mask(s, x), r, d);
    };
    const int n = s.end - s.first;
    if constexpr (ShortRuns<Fx>() && std::is_same_v<Src, Src16> && std::is_same_v<Sampler, Direct> &&
                  std::is_same_v<Depth, NoDepth> && !Fx::kAlpha) {
        // Lanes 0-3 the first four pixels, 4-7 the last four; where they overlap both compute
        // the same pixel from the same untouched target.
        if (n >= 4 && n < 8) {
            const int last = s.end - 4;
            const uint8_t* src = s.src + 2 * (s.first - s.frameColumn0 - s.c0);
            const __m128i sv = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * (n - 4))));
            const __m128i dv = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + s.first)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + last)));
            const __m128i r = fx(sv, dv, _mm_setzero_si128());
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + last), _mm_unpackhi_epi64(r, r));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + s.first), r);
            return;
        }
    }
    if (n < 8) {
        for (int x = s.first; x < s.end; ++x) PixelStep<Fx, Src, Sampler, Depth>(s, dst, x);
        return;
    }
    // A run that is no multiple of eight ends with a group overlapping the one before: computed
    // first, from the untouched pixels, and stored last as a whole. Each lane is a function of its
    // own source and untouched target, so the lanes over pixels already drawn repeat their values
    // (and no load waits on the stores just made).
    const int last = s.end - 8, whole = s.first + (n & ~7);
    const __m128i lastGroup = whole < s.end ? group(last, Load8(dst + last)) : _mm_setzero_si128();
    for (int x = s.first; x < whole; x += 8) Store8(dst + x, group(x, Load8(dst + x)));
    if (whole < s.end) Store8(dst + last, lastGroup);
}

// Colourise rows of 16-bit sources (glyph cells): where no coverage leaves the target as it is,
// groups without coverage are neither computed nor stored.
VEYRUN_VECTOR_INLINE void ColouriseRow(const VectorOf<FxColourise<false>>& fx, SpanArgs& s) {
    const int n = s.end - s.first;
    if (n < 8 || !fx.blankKeeps) {
        RowVector<FxColourise<false>, Src16, Direct, NoDepth>(fx, s);
        return;
    }
    uint16_t* const dst = s.dstRow + s.first;
    const uint8_t* const src = s.src + 2 * (s.first - s.frameColumn0 - s.c0);
    const int whole = n & ~7;
    // The overlapping last group first, from the untouched target (see RowVector).
    bool lastDrawn = false;
    __m128i lastGroup = _mm_setzero_si128();
    if (whole < n) {
        const __m128i sv = Load8(src + 2 * (n - 8));
        if (!fx.Blank(sv)) lastGroup = fx(sv, Load8(dst + n - 8), sv), lastDrawn = true;
    }
    for (int x = 0; x < whole; x += 8) {
        const __m128i sv = Load8(src + 2 * x);
        if (!fx.Blank(sv)) Store8(dst + x, fx(sv, Load8(dst + x), sv));
    }
    if (lastDrawn) Store8(dst + n - 8, lastGroup);
}

template <class Fx, class Src, class Sampler, class Depth>
void RowLoopVector(SpanArgs& s) {
    constexpr bool kPlainCopy = std::is_same_v<Fx, FxCopy<false>> && std::is_same_v<Src, Src16> &&
                                std::is_same_v<Sampler, Direct> && std::is_same_v<Depth, NoDepth>;
    if constexpr (kPlainCopy) {
        CopyPixels(s.dstRow + s.first, s.src + 2 * (s.first - s.frameColumn0 - s.c0), s.end - s.first);
        return;
    }
    const VectorOf<Fx> fx(s);
    RowVector<Fx, Src, Sampler, Depth>(fx, s);
}

// The AVX2 forms (vector_avx2.cpp); call them only when HaveAvx2().
void LightScaleAvx2(uint16_t* row, __m128i values, bool is555);
void AlphaFixedRowAvx2(SpanArgs& s);
// The plain copy with alpha at the level g_blit.pairsLevel (its alpha pairs made for that level).
void AlphaLevelRowAvx2(SpanArgs& s);
void CopyRunsAvx2(const CopyRunsArgs& a, bool records);
// The plain copy with masked moves; call it only when HaveMaskedMoves() (AVX-512 BW and VL).
// Setting vectorRows to 2 keeps the AVX2 form on a processor that has them.
void CopyRunsMasked(const CopyRunsArgs& a, bool records);
bool HaveMaskedMoves();
// Every visible run of a 16-bit frame blended with its alpha plane `alphaDistance` bytes after
// its pixels: through the fixed alpha pairs, or the level pairs of AlphaLevelRowAvx2.
void AlphaRunsAvx2(const CopyRunsArgs& a, bool records, ptrdiff_t alphaDistance, bool levelPairs);

#endif  // VEYRUN_VECTOR_ROWS

// True when the processor runs AVX2 (asked once).
bool HaveAvx2();

}  // namespace blit
