// Narrowing a 64-bit sum to 32 bits with saturation: geometry and counts from definitions and
// messages may hold values up to the 32-bit limits, so sums are taken in 64 bits and clamped.
#pragma once
#include <algorithm>
#include <cstdint>

inline int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
