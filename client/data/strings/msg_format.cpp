// String-table texts through the checked formatter, cut at whole characters.
#include "client/data/strings/msg_format.h"

#include <cstring>

#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"

std::string MsgStringArgs(int64_t textId, std::span<const FormatArg> args) {
    return FormatCheckedArgs(GetMsgString(textId), args);
}

namespace {
// The bytes of the whole characters of text within limit bytes; a byte the set cannot read counts
// as one, and a character cut by the text's end is left out.
size_t WholeCharsWithin(const char* text, size_t length, size_t limit) {
    size_t n = 0;
    while (n < length) {
        int step = CharSetCharLen(text + n);
        if (step <= 0) step = 1;
        if (n + size_t(step) > length || n + size_t(step) > limit) break;
        n += size_t(step);
    }
    return n;
}
}  // namespace

int FormatMsgStringArgs(char* out, size_t size, int64_t textId, std::span<const FormatArg> args) {
    if (!out || size == 0) return 0;
    // Straight into the buffer when the whole text fits; a cut text is measured on the whole.
    const int whole = FormatCheckedArgs(out, size, GetMsgString(textId), args);
    if (whole >= 0 && size_t(whole) < size) {
        const size_t n = WholeCharsWithin(out, size_t(whole), size - 1);
        out[n] = '\0';
        return int(n);
    }
    const std::string text = MsgStringArgs(textId, args);
    const size_t n = WholeCharsWithin(text.c_str(), text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return int(n);
}
