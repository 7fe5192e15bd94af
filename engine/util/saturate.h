// Narrowing a 64-bit sum to 32 bits with saturation: geometry and counts from definitions and
// messages may hold values up to the 32-bit limits, so sums are taken in 64 bits and clamped.
#pragma once
#include <algorithm>
#include <cstdint>

inline int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// 64-bit sums and products that stop at the type's limits instead of wrapping (values read from
// tables and messages may be anything a 64-bit field holds).
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? INT64_MAX : INT64_MIN;
}
inline int64_t SaturatingMul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}
