// Shape files that benchmarks write into their own folders: solid "TLHS" frames (format 0x200,
// one run per row) and the file writer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench_shapes {

inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A w x h frame of one colour byte `fill`; with `footHotSpot` its hot spot is at the bottom
// centre (a figure standing on its position), else at the top left.
inline std::vector<uint8_t> SolidFrame(int w, int h, uint8_t fill, bool footHotSpot) {
    const size_t records = 80 + 4 * static_cast<size_t>(h), at = records + 16 * static_cast<size_t>(h);
    std::vector<uint8_t> b(at + static_cast<size_t>(w * h) * 2, fill);
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), 0);
    PutLe32(b, 0, 0x53484C54), PutLe32(b, 4, 1), PutLe32(b, 8, 2), PutLe32(b, 12, 0x200);
    PutLe32(b, 0x14, static_cast<uint32_t>(w)), PutLe32(b, 0x18, static_cast<uint32_t>(h));
    if (footHotSpot) PutLe32(b, 0x1C, static_cast<uint32_t>(-w / 2)), PutLe32(b, 0x20, static_cast<uint32_t>(-h));
    PutLe32(b, 0x24, static_cast<uint32_t>(2 * h)), PutLe32(b, 0x28, static_cast<uint32_t>(w * h));
    for (int y = 0; y < h; ++y) {
        PutLe32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(records + 16 * static_cast<size_t>(y)));
        PutLe32(b, records + 16 * static_cast<size_t>(y), static_cast<uint32_t>(w));
        PutLe32(b, records + 16 * static_cast<size_t>(y) + 4, static_cast<uint32_t>(at + 2 * static_cast<size_t>(w * y)));
    }
    return b;
}

// Writes the bytes whole or ends the benchmark.
inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

}  // namespace bench_shapes
