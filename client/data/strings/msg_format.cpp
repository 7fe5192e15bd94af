// String-table texts through the checked formatter, cut at whole characters.
#include "client/data/strings/msg_format.h"

#include <cstring>

#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"

std::string MsgStringArgs(int64_t textId, std::span<const FormatArg> args) {
    return FormatCheckedArgs(GetMsgString(textId), args);
}

int FormatMsgStringArgs(char* out, size_t size, int64_t textId, std::span<const FormatArg> args) {
    if (!out || size == 0) return 0;
    const std::string text = MsgStringArgs(textId, args);
    // The whole characters within size - 1 bytes; a byte the set cannot read counts as one.
    size_t n = 0;
    while (n < text.size()) {
        int step = CharSetCharLen(text.c_str() + n);
        if (step <= 0) step = 1;
        if (n + size_t(step) > text.size() || n + size_t(step) > size - 1) break;
        n += size_t(step);
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return int(n);
}
