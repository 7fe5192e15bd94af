// A plain, character-by-character form of the multi-line static's line building (every character
// appended on its own, the character set asked at every step): the reference that the window's
// lines are checked against in tests and in the fuzz target.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/charset/charset.h"

// Builds the lines a text should wrap into, in one forward scan that consumes a newline, a
// multi-byte character, a word run, a colour code or a single character per pass. The passes watch
// the column limit, while the shared append step closes the line when its byte limit would be
// passed. Only the first line carries the paragraph mark, which is dropped at the first close and
// not raised again.
struct ReferenceLine {
    std::string text;
    bool paragraphStart = false;
    bool operator==(const ReferenceLine&) const = default;
};

inline std::vector<ReferenceLine> ReferenceWrapLines(const char* text, int words, bool breakAtNewlines) {
    std::vector<ReferenceLine> out;
    if (!text || !*text) return out;
    constexpr int kLimit = CWndMultiStatic::kLineBufferSize - 1;
    std::string line;
    int columns = 0;
    bool paragraph = true;
    const auto emit = [&] {
        out.push_back({line, paragraph});
        line.clear();
        columns = 0;
        paragraph = false;
    };
    const auto append = [&](const char* p, int n, int cols) {
        // The limit counts bytes, so a colour code that takes no column can still close a line.
        if (static_cast<int>(line.size()) + n > kLimit) emit();
        line.append(p, static_cast<size_t>(n));
        columns += cols;
    };
    const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto tail = [](unsigned char c) { return c == ' ' || c == ',' || c == '.' || c == '"'; };
    const qzutils::ICharSet& set = CharSetCurrent();
    const char* p = text;
    while (*p) {
        const auto c = static_cast<unsigned char>(*p);
        if (breakAtNewlines && (c == '\n' || (c == '\\' && p[1] == 'n'))) {
            // Closes an empty line too, so two newlines in a row give a blank line.
            emit();
            p += c == '\n' ? 1 : 2;
            continue;
        }
        const int charLength = c < 0x80 ? 1 : CharSetStepLen(set, p);
        if (charLength >= 2) {
            const int cols = set.IsWideChar(p) ? 2 : 1;
            if (words > 0 && columns + cols > words) emit();
            append(p, charLength, cols);
            p += charLength;
            continue;
        }
        if (letter(c) || c == '"') {
            if (words > 0 && columns >= words) emit();
            int n = 1;
            while (letter(static_cast<unsigned char>(p[n]))) ++n;
            while (tail(static_cast<unsigned char>(p[n]))) ++n;
            // A run as long as a whole line is cut to fill the current one: with words 10, columns
            // 4 and n 12 it takes 6. A run of 8 is not cut; 4 + 8 passes 10, so it moves whole to
            // a new line.
            if (words > 0 && n >= words) n = std::min(n, words - columns);
            if (words > 0 && columns + n > words) emit();
            for (int i = 0; i < n; ++i) append(p + i, 1, 1);
            p += n;
            continue;
        }
        if (const int code = WndColourCodeLength(p)) {
            append(p, code, 0);
            p += code;
            continue;
        }
        if (words > 0 && columns >= words) emit();
        append(p, 1, 1);
        ++p;
    }
    if (!line.empty()) emit();
    return out;
}
