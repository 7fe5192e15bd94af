// Display texts of the string table filled with arguments: the text of an id used as a checked
// format (a conversion that does not fit its argument, or has none, renders as "??"; "%n" never
// writes), the result cut at whole characters of the current character set. Integers of 32 and
// 64 bits, texts and single characters (as integers for "%c") are accepted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/util/format_checked.h"

// Formats the text of textId into out (size bytes, terminated when size > 0), cut before the
// first character that does not fit whole. Returns the bytes written (without the terminator).
int FormatMsgStringArgs(char* out, size_t size, int64_t textId, std::span<const FormatArg> args);
std::string MsgStringArgs(int64_t textId, std::span<const FormatArg> args);

template <class... Args>
int FormatMsgString(char* out, size_t size, int64_t textId, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)...};
    return FormatMsgStringArgs(out, size, textId, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <class... Args>
std::string MsgStringF(int64_t textId, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)...};
    return MsgStringArgs(textId, std::span<const FormatArg>(list, sizeof...(Args)));
}
