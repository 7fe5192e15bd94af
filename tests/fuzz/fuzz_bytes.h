// Reading a fuzz input from its front: bytes and little-endian words (zero once the input is
// spent) and runs of bytes, for the targets that decode their input into a sequence of steps.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzBytes {
    const uint8_t* p = nullptr;
    size_t n = 0;

    uint8_t U8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    bool Empty() const { return n == 0; }
    // Up to `max` bytes: the count is the next byte modulo max + 1, fewer at the input's end.
    std::string Run(size_t max) {
        const size_t len = std::min<size_t>(U8() % (max + 1), n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
    // As Run, cut at the first zero byte.
    std::string Text(size_t max) {
        std::string s = Run(max);
        s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
        return s;
    }
};
