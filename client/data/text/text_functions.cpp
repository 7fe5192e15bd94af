// Text width, padding, cutting and trimming by whole characters; code-page conversions.
#include "client/data/text/text_functions.h"

#include <cstring>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "engine/core/path.h"

// Measures, pads, cuts and trims text, and converts it between the language's ANSI code page and
// UTF-8. The loops over characters advance by CharSetStepLen and end when it gives 0, at the
// terminator or an invalid byte, so they don't split a multi-byte character. Padding and trimming
// change the caller's buffer, while CopyTextToWidth writes to a second one.
int TextDisplayWidth(const char* text) {
    if (!text) return 0;
    int width = 0;
    for (int length; (length = CharSetStepLen(text)) != 0; text += length) width += CharSetIsWideChar(text) ? 2 : 1;
    return width;
}

const char* TextPrevCharStart(const char* start, const char* position) {
    if (!start || !position || position <= start) return start;
    const char* p = start;
    const char* last = start;
    // For single-byte text and a position 3 bytes in, last ends at byte 2. A position inside a
    // multi-byte character gives the start of that character.
    while (p < position) {
        int length = CharSetStepLen(p);
        if (length == 0) return p;
        last = p;
        p += length;
    }
    return last;
}

char* PadTextToWidth(char* text, int byteLimit, int width) {
    if (!text) return nullptr;
    if (byteLimit <= 0 || width <= 0) return text;
    int length = static_cast<int>(std::strlen(text));
    if (length >= byteLimit) return text;
    int measured = StrDisplayWidth(text);
    if (measured > width) return StrTruncateWidth(text, width);
    if (measured == width) return text;
    int blanks = width - measured;
    // With 5 bytes of text, a limit of 8 and a width of 10, the 5 blanks shrink to 3 and the
    // terminator lands at index 8, so the buffer needs byteLimit + 1 bytes.
    if (length + blanks > byteLimit) blanks = byteLimit - length;
    std::memset(text + length, ' ', static_cast<size_t>(blanks));
    text[length + blanks] = 0;
    return text;
}

const char* CopyTextToWidth(char* destination, const char* source, int byteLimit, int width) {
    if (!destination || !source || byteLimit <= 0 || width <= 0) return GetEmptyText();
    if (TextDisplayWidth(source) <= width) return CopyCharsN(destination, source, byteLimit);
    int taken = 0, sum = 0;
    for (int length; (length = CharSetStepLen(source + taken)) != 0; taken += length) {
        sum += length > 1 ? 2 : 1;
        // Leaving here skips the step of taken, so the character that reaches the width is left
        // out: "abcdef" at width 4 is cut to "abc".
        if (sum >= width) break;
    }
    // The bytes taken are whole characters, so CopyCharsN copies exactly them (or the whole
    // characters within the byte limit).
    return CopyCharsN(destination, source, taken < byteLimit ? taken : byteLimit);
}

char* TrimSpaces(char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    size_t begin = 0;
    while (begin < length && text[begin] == ' ') ++begin;
    size_t end = length;
    while (end > begin && text[end - 1] == ' ') --end;
    // The ranges can overlap, hence memmove. For a text of blanks only, begin equals end and the
    // result is empty.
    std::memmove(text, text + begin, end - begin);
    text[end - begin] = 0;
    return text;
}

std::string AnsiToUtf8(const char* text) {
    std::string out;
    // A failed conversion may leave partial output, which is dropped.
    if (!CodePageToUtf8String(out, text, LanguageAnsiCodePage())) out.clear();
    return out;
}

std::string Utf8ToAnsi(const char* text) {
    std::string out;
    if (!Utf8ToCodePageString(out, text, LanguageAnsiCodePage())) out.clear();
    return out;
}

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // The caller owns the returned file and closes it.
    return std::fopen(ResolvePath(path).c_str(), mode);
}
