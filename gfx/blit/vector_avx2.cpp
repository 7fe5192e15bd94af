// AVX2 forms, sixteen pixels at a time, of the vector routines where the width pays: the light
// map's cell rows, the alpha blend of plain sprites and the plain copy of 16-bit frames. Built
// for AVX2 function by function and used only when the processor has it (HaveAvx2), chosen once
// per command.
#include "gfx/blit/vector_rows.h"

#if defined(VEYRUN_VECTOR_ROWS) && defined(__x86_64__)
#include <immintrin.h>

#define VEYRUN_AVX2 __attribute__((target("avx2")))

namespace blit {

namespace {

// VectorFormat at twice the width (see there for the arithmetic).
struct Format256 {
    __m256i blue, green, red, rounding, greenRounding, k32;
    __m128i redUp, redDown;
};

VEYRUN_AVX2 inline Format256 MakeFormat(bool is555) {
    const int rs = is555 ? 10 : 11, r = is555 ? 15 : 0;
    Format256 f;
    f.blue = _mm256_set1_epi16(0x1F);
    f.green = _mm256_set1_epi16(static_cast<short>(is555 ? 0x3E0 : 0x7E0));
    f.red = _mm256_set1_epi16(static_cast<short>(is555 ? 0x7C00 : 0xF800));
    f.rounding = _mm256_set1_epi16(static_cast<short>(r));
    f.greenRounding = _mm256_set1_epi16(static_cast<short>(r << 5));
    f.k32 = _mm256_set1_epi16(32);
    f.redUp = _mm_cvtsi32_si128(16 - rs);
    f.redDown = _mm_cvtsi32_si128(rs - 5);
    return f;
}

VEYRUN_AVX2 inline __m256i Scale(const Format256& f, __m256i x, __m256i k) {
    const __m256i b =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, f.blue), k), f.rounding), 5);
    const __m256i gt = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, f.green), k), f.greenRounding);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi16(gt, 5), f.green);
    const __m256i rt =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(x, f.red), _mm256_sll_epi16(k, f.redUp)), f.rounding);
    const __m256i r = _mm256_and_si256(_mm256_sll_epi16(rt, f.redDown), f.red);
    return _mm256_or_si256(b, _mm256_or_si256(g, r));
}

// Scale for RGB565 (its fraction tables round down), in fewer steps: blue (b * k) >> 5 from the
// low half of the product, green and red from the high half of products that put the field's
// top at bit 16 (red: (r << 11) * k; green: (g << 5) * (k << 6)). k6 = k << 6.
VEYRUN_AVX2 inline __m256i Scale565(__m256i x, __m256i k, __m256i k6) {
    const __m256i b = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, _mm256_set1_epi16(0x1F)), k), 5);
    const __m256i g = _mm256_slli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(x, _mm256_set1_epi16(0x7E0)), k6), 5);
    const __m256i r =
        _mm256_slli_epi16(_mm256_mulhi_epu16(_mm256_and_si256(x, _mm256_set1_epi16(static_cast<short>(0xF800))), k), 11);
    return _mm256_or_si256(_mm256_or_si256(b, g), r);
}

// s scaled by ks plus d scaled by kd, in the target format.
template <bool k565>
VEYRUN_AVX2 inline __m256i ScaledSum(const Format256& f, __m256i s, __m256i ks, __m256i d, __m256i kd) {
    if constexpr (k565)
        return _mm256_add_epi16(Scale565(s, ks, _mm256_slli_epi16(ks, 6)), Scale565(d, kd, _mm256_slli_epi16(kd, 6)));
    else
        return _mm256_add_epi16(Scale(f, s, ks), Scale(f, d, kd));
}

VEYRUN_AVX2 inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

}  // namespace

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

VEYRUN_AVX2 void LightScaleAvx2(uint16_t* row, __m128i values, bool is555) {
    const Format256 f = MakeFormat(is555);
    const __m256i v = _mm256_cvtepu8_epi16(values);
    const __m256i k = _mm256_min_epi16(
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(33)), _mm256_set1_epi16(132)), 8),
        _mm256_set1_epi16(kLevelCount));
    const __m256i x = Load256(row);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), is555 ? Scale(f, x, k) : Scale565(x, k, _mm256_slli_epi16(k, 6)));
}

// The plain copy of 16-bit frames in 32-byte moves (the walker and its copies are inlined here).
VEYRUN_AVX2 void CopyRunsAvx2(const CopyRunsArgs& a, bool records) {
    if (records) CopyRunsOf<16, true>(a);
    else CopyRunsOf<16, false>(a);
}

// AVX-512 masked moves at 16-bit lanes (BW and VL): a run of up to 32 pixels is one masked load
// and store, without the branches of the size classes.
#define VEYRUN_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,bmi2")))

bool HaveMaskedMoves() {
    static const bool have = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return have;
}

namespace {
// Runs of up to 32 pixels in one masked move, longer ones as CopyRun's 32-byte blocks.
VEYRUN_AVX512 inline void CopyRunMasked(uint16_t* dst, const uint8_t* src, int n) {
    if (n <= 32) {
        const __mmask32 m = _bzhi_u32(~0u, static_cast<unsigned>(n));
        _mm512_mask_storeu_epi16(dst, m, _mm512_maskz_loadu_epi16(m, src));
    } else {
        CopyRun<16>(dst, src, n);
    }
}
}  // namespace

VEYRUN_AVX512 void CopyRunsMasked(const CopyRunsArgs& a, bool records) {
    auto move = [](uint16_t* dst, const uint8_t* src, int n) VEYRUN_AVX512 { CopyRunMasked(dst, src, n); };
    if (records) ForEachVisibleRun<true>(a, move);
    else ForEachVisibleRun<false>(a, move);
}

namespace {

// The alpha blends at sixteen lanes: the new pixels from the source s, the untouched target d and
// the alpha bytes a (low byte of each lane; the high byte may hold anything).
// The fixed alpha pairs (see VectorFormat::FixedAlpha).
template <bool k565>
struct FixedPairs256 {
    Format256 f;
    __m256i unused;
    static uint32_t One(uint32_t s, uint32_t d, uint32_t a) { return FxAlphaFixed::Apply(s, d, a, SpanArgs{}, 0); }
    VEYRUN_AVX2 __m256i operator()(__m256i s, __m256i d, __m256i a) const {
        const __m256i five = _mm256_set1_epi16(31);
        const __m256i a5 = _mm256_and_si256(a, five);
        const __m256i k = _mm256_sub_epi16(a5, _mm256_cmpeq_epi16(a5, five));
        const __m256i blend = ScaledSum<k565>(f, s, k, d, _mm256_sub_epi16(f.k32, k));
        const __m256i opaque = _mm256_cmpeq_epi16(_mm256_and_si256(a, _mm256_set1_epi16(0xFF)), five);
        return _mm256_blendv_epi8(blend, s, opaque);
    }
    // All sixteen lanes hold alpha byte 31: the source as it stands.
    VEYRUN_AVX2 static bool AllOpaque(__m256i a) {
        const __m256i low = _mm256_and_si256(a, _mm256_set1_epi16(0xFF));
        return _mm256_movemask_epi8(_mm256_cmpeq_epi16(low, _mm256_set1_epi16(31))) == -1;
    }
};

// The pairs of a plain copy at level L (a * L / 31 of the source, (31 - a) * L / 31 of the
// target, a = the alpha byte's low five bits): x / 31 as (x * 2115) >> 16, exact for x <= 992.
template <bool k565>
struct LevelPairs256 {
    Format256 f;
    __m256i level;
    static uint32_t One(uint32_t s, uint32_t d, uint32_t a) { return FxAlphaPairs::Apply(s, d, a, SpanArgs{}, 0); }
    VEYRUN_AVX2 __m256i operator()(__m256i s, __m256i d, __m256i a) const {
        const __m256i five = _mm256_set1_epi16(31), third = _mm256_set1_epi16(2115);
        const __m256i a5 = _mm256_and_si256(a, five);
        const __m256i ks = _mm256_mulhi_epu16(_mm256_mullo_epi16(a5, level), third);
        const __m256i kd = _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_sub_epi16(five, a5), level), third);
        return ScaledSum<k565>(f, s, ks, d, kd);
    }
    VEYRUN_AVX2 static bool AllOpaque(__m256i) { return false; }
};

VEYRUN_AVX2 inline __m256i Two128(const void* low, const void* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}
VEYRUN_AVX2 inline __m128i Two64(const void* low, const void* high) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(static_cast<const __m128i*>(low)),
                              _mm_loadl_epi64(static_cast<const __m128i*>(high)));
}

// Blends n >= 1 pixels of a run: src its first pixel, its alpha bytes `alphaDistance` further.
// Every lane is a function of its own source, alpha and untouched target, so groups that overlap
// (the last group of a long run, the halves of a short one) are all computed before their stores
// and give the overlapped pixels the same value twice.
template <class K>
VEYRUN_AVX2 inline void BlendRun(const K& k, uint16_t* dst, const uint8_t* src, ptrdiff_t alphaDistance, int n) {
    const uint8_t* alpha = src + alphaDistance;
    if (n >= 16) {
        auto group = [&](int i) VEYRUN_AVX2 {
            const __m256i sv = Load256(src + 2 * i), a = Load256(alpha + 2 * i);
            if (K::AllOpaque(a)) return sv;
            return k(sv, Load256(dst + i), a);
        };
        const int last = n - 16, whole = n & ~15;
        const __m256i lastGroup = whole < n ? group(last) : _mm256_setzero_si256();
        for (int i = 0; i < whole; i += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), group(i));
        if (whole < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + last), lastGroup);
        return;
    }
    if (n >= 8) {
        // Lanes 0-7 the first eight pixels, 8-15 the last eight.
        const int last = n - 8;
        const __m256i r = k(Two128(src, src + 2 * last), Two128(dst, dst + last), Two128(alpha, alpha + 2 * last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), _mm256_extracti128_si256(r, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(r));
        return;
    }
    if (n >= 4) {
        // Lanes 0-3 the first four pixels, 4-7 the last four.
        const int last = n - 4;
        const __m128i r = _mm256_castsi256_si128(k(_mm256_castsi128_si256(Two64(src, src + 2 * last)),
                                                   _mm256_castsi128_si256(Two64(dst, dst + last)),
                                                   _mm256_castsi128_si256(Two64(alpha, alpha + 2 * last))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + last), _mm_unpackhi_epi64(r, r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), r);
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(K::One(Load16(src + 2 * i), dst[i], alpha[2 * i]));
}

template <class K>
VEYRUN_AVX2 inline void BlendSpan(const K& k, SpanArgs& s) {
    BlendRun(k, s.dstRow + s.first, s.src + 2 * (s.first - s.frameColumn0 - s.c0), s.alphaDistance, s.end - s.first);
}

// The kernel for the target format: k(format's kernel) for either.
template <template <bool> class K, class Run>
VEYRUN_AVX2 inline void WithKernel(Run run) {
    const Format256 f = MakeFormat(g_blit.is555 == 1);
    const __m256i level = _mm256_set1_epi16(static_cast<short>(g_blit.pairsLevel));
    if (g_blit.is555 == 1) run(K<false>{f, level});
    else run(K<true>{f, level});
}

}  // namespace

VEYRUN_AVX2 void AlphaFixedRowAvx2(SpanArgs& s) {
    WithKernel<FixedPairs256>([&](const auto& k) VEYRUN_AVX2 { BlendSpan(k, s); });
}

VEYRUN_AVX2 void AlphaLevelRowAvx2(SpanArgs& s) {
    WithKernel<LevelPairs256>([&](const auto& k) VEYRUN_AVX2 { BlendSpan(k, s); });
}

VEYRUN_AVX2 void AlphaRunsAvx2(const CopyRunsArgs& a, bool records, ptrdiff_t alphaDistance, bool levelPairs) {
    auto walk = [&](const auto& k) VEYRUN_AVX2 {
        auto blend = [&](uint16_t* dst, const uint8_t* src, int n) VEYRUN_AVX2 { BlendRun(k, dst, src, alphaDistance, n); };
        if (records) ForEachVisibleRun<true>(a, blend);
        else ForEachVisibleRun<false>(a, blend);
    };
    if (levelPairs) WithKernel<LevelPairs256>(walk);
    else WithKernel<FixedPairs256>(walk);
}

}  // namespace blit

#else

namespace blit {
bool HaveAvx2() { return false; }
}  // namespace blit

#endif
