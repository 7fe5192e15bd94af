// Floats of the world (speed factors, scales, angles) turned into 32-bit integers and 16.16
// values: out-of-range values saturate and NaN gives 0, so no conversion is undefined.
#pragma once
#include <cstdint>
#include <limits>

inline int32_t SaturateToInt32(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A pixel value as 16.16.
inline int32_t ToFixed16(double pixels) { return SaturateToInt32(pixels * 65536.0); }

// Integer map pixels as 16.16, saturating.
inline int32_t PixelToFixed(int64_t pixels) {
    if (pixels > 32767) return std::numeric_limits<int32_t>::max();
    if (pixels < -32768) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(pixels * 65536);
}

// Division rounding toward minus infinity (cells of negative pixel coordinates); 0 for d <= 0.
inline int64_t FloorDivide(int64_t v, int64_t d) {
    if (d <= 0) return 0;
    const int64_t q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}
