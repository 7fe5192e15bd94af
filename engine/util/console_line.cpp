// Feature diagnostics on standard output, one UTF-8 line each.
#include "engine/util/console_line.h"

#include <cstdio>
#include <string>

#include "engine/util/text_convert.h"

namespace {

void WriteLine(std::string line) {
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void FeatureConsoleLine(std::string_view utf8) {
    const std::string_view text = utf8.substr(0, utf8.find('\0'));
    std::string line;
    std::u16string wide;
    // Each well-formed character is kept; each byte of anything else shows as '?'.
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length > 0 && at + length <= text.size() && Utf8DecodeToWide(wide, text.substr(at, length))) {
            line.append(text.substr(at, length));
            at += length;
        } else {
            line += '?';
            ++at;
        }
    }
    WriteLine(std::move(line));
}

void FeatureConsoleLineBig5(std::string_view big5) {
    const std::string held(big5.substr(0, big5.find('\0')));
    std::string line;
    if (!CodePageToUtf8String(line, held.c_str(), 950)) line.assign(held.size(), '?');
    WriteLine(std::move(line));
}
