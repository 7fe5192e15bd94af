// Text conversions at the program's edges: the client's code page ("ANSI", the code page of the
// selected character set) and the other supported code pages <-> wide text (UTF-16 as
// char16_t) <-> UTF-8, plus UTF-8 and UTF-16 checks and case changes.
//
// The "system" conversions go through iconv (CP950, CP936, CP932, CP949, CP1252, UTF-8); the
// own UTF-8 decoder and encoder are written here. Code page 0 means the client's code page.
// Results: true on success; false for a null input, an unknown code page or (with strict
// conversion on, or in the own decoder) an invalid sequence. An empty input gives an empty
// output and true.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Windows error codes kept by GetLastConversionError.
constexpr uint32_t kConversionErrorInvalidParameter = 87;      // ERROR_INVALID_PARAMETER
constexpr uint32_t kConversionErrorNoTranslation = 1113;       // ERROR_NO_UNICODE_TRANSLATION

// The code page of the selected character set (UTF-8 when the UTF-16 set is selected, since
// these functions take zero-terminated byte strings).
int AnsiCodePage();
bool IsValidCodePageOrDefault(int codePage);

// Off at start. When off, an invalid or unmappable character becomes '?' (U+FFFD for UTF-8).
void SetStrictConversion(bool strict);
uint32_t GetLastConversionError();

// Code page <-> wide, with explicit lengths (the text may hold zero bytes) and zero-terminated.
bool CodePageToWide(std::u16string& out, std::string_view text, int codePage);
bool CodePageToWide(std::u16string& out, const char* text, int codePage);
bool AnsiToWide(std::u16string& out, const char* text);
bool Utf8ToWideSystem(std::u16string& out, const char* text);
bool WideToCodePage(std::string& out, std::u16string_view text, int codePage);
bool WideToCodePage(std::string& out, const char16_t* text, int codePage);
bool WideToAnsiString(std::string& out, const char16_t* text);
bool WideToUtf8System(std::string& out, const char16_t* text);

// Text from one code page to another through wide text; 1200 on either side stands for
// UTF-16LE bytes (a source's odd last byte is dropped). Between two byte code pages only the
// stretches holding bytes of 0x80 and above go through the wide text and the ASCII runs between
// them are copied: every supported code page keeps ASCII, and an ASCII byte after an ASCII byte
// starts a character in each, so the pieces convert as the whole text would. False when a code
// page is unknown, a stretch does not convert (an invalid sequence under strict conversion) or
// the text makes wideLimit wide units or more; out is then unspecified.
bool ConvertCodePage(std::string_view text, int sourcePage, int targetPage, std::string& out,
                     size_t wideLimit = SIZE_MAX);

// Own UTF-8 decoder and encoder. Characters above U+FFFF travel as surrogate pairs. The
// decoder stops with false at the first invalid sequence (a bad continuation byte, an overlong
// form, an encoded surrogate, a value above U+10FFFF, a sequence cut off by the end); the output
// then holds what was decoded before it. The encoder writes a lone surrogate as U+FFFD (false
// when strict conversion is on).
bool Utf8DecodeToWide(std::u16string& out, std::string_view text);
bool Utf8DecodeToWide(std::u16string& out, const char* text);
// The decoded text, or an empty one when the text is null or not valid UTF-8.
std::u16string Utf8ToWide(const char* text);
bool WideToUtf8(std::string& out, std::u16string_view text);
bool WideToUtf8(std::string& out, const char16_t* text);

// Through wide text.
bool AnsiToUtf8String(std::string& out, const char* text);
bool CodePageToUtf8String(std::string& out, const char* text, int codePage);
bool Utf8ToAnsiString(std::string& out, const char* text);
bool Utf8ToCodePageString(std::string& out, const char* text, int codePage);
// Into a caller's buffer (always terminated when size > 0, cut at a whole character; empty on
// failure); at most 16383 wide units pass. Return the destination.
char* AnsiToUtf8Buffer(const char* text, char* destination, size_t size);
char* Utf8ToAnsiBuffer(const char* text, char* destination, size_t size);

// UTF-8 checks of the lenient kind: lead bytes of 1- to 6-byte sequences, no overlong value, no
// sequence running past the end; continuation bytes are not examined.
bool IsValidUtf8Text(const char* text);
int Utf8CharCount(const char* text);                         // -1 for invalid or null
int CopyUtf8Prefix(char* destination, const char* text, int n);  // byte count, -1 on error
// In place: ASCII and full-width Latin letters (U+FF21..U+FF3A <-> U+FF41..U+FF5A).
bool Utf8ToLower(char* text);
bool Utf8ToUpper(char* text);
void Utf16ToLower(char16_t* text);
bool IsValidUtf16Bytes(const void* bytes, size_t byteCount, bool strict);
bool IsNonSurrogateUnit(const char16_t* unit);

// Length of a zero-terminated wide text.
size_t WideLength(const char16_t* text);
