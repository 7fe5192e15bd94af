// The word filter's rule written the plain way: the text's working copy, then each word in list
// order searched from the start with memmem, a masked occurrence moving that word's search past
// its end and any other occurrence by one byte. The filter's one-pass search must agree with it
// byte for byte; the tests and the text fuzz target hold it against this.
#pragma once
#include <string.h>

#include <string>
#include <vector>

#include "engine/charset/charset.h"

namespace word_filter_reference {

// The first 1024 bytes in whole characters of the current set, lower-cased.
inline std::string WorkingCopy(const char* text) {
    std::string copy(1025, '\0');
    CopyCharsN(copy.data(), text, 1024);
    StrToLowerChars(copy.data());
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

inline bool Contains(const std::vector<std::string>& words, const char* text) {
    if (!text || !*text) return false;
    const std::string copy = WorkingCopy(text);
    for (const std::string& w : words)
        if (!w.empty() && memmem(copy.data(), copy.size(), w.data(), w.size())) return true;
    return false;
}

// Masks text in place; answers whether anything was masked.
inline bool Mask(const std::vector<std::string>& words, char* text, bool keepTokens) {
    if (!text || !*text) return false;
    const std::string copy = WorkingCopy(text);
    const size_t n = copy.size();
    std::vector<bool> starts(n + 1, false);
    size_t pos = 0;
    while (pos < n) {
        starts[pos] = true;
        const int length = CharSetCharLen(copy.c_str() + pos);
        pos += length < 1 ? 1 : static_cast<size_t>(length);
    }
    if (pos == n) starts[n] = true;
    bool masked = false;
    for (const std::string& w : words) {
        const size_t m = w.size();
        if (m == 0 || (keepTokens && (w == "/c#" || w == "/c$"))) continue;
        size_t from = 0;
        while (from < n) {
            const void* hit = memmem(copy.data() + from, n - from, w.data(), m);
            if (!hit) break;
            const size_t p = static_cast<size_t>(static_cast<const char*>(hit) - copy.data());
            if (p + m <= n && starts[p] && starts[p + m]) {
                std::memset(text + p, '?', m);
                masked = true;
                from = p + m;
            } else {
                from = p + 1;
            }
        }
    }
    return masked;
}

}  // namespace word_filter_reference
