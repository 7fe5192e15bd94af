// Text functions by whole characters of the current character set (display width, byte counts
// for a width, padding and cutting to a width, trimming) and the conversions between the
// language's ANSI code page, UTF-8 and UTF-16 at the client's edges.
#pragma once
#include <cstdio>
#include <string>

#include "engine/charset/charset.h"       // TextWidthForBytes, IsUtf8CharSet
#include "engine/util/text_convert.h"     // Utf8ToWide

// Sum of 1 (single width) or 2 (double width) over the characters; stops at the terminator or
// at a byte that starts no valid character.
int TextDisplayWidth(const char* text);
// The start of the last character that begins before position (start itself when position is
// not after start; the place an invalid byte stops the walk).
const char* TextPrevCharStart(const char* start, const char* position);
// In place: blanks appended up to the width, never past byteLimit bytes; a wider text is cut to
// the width. Null for a null text.
char* PadTextToWidth(char* text, int byteLimit, int width);
// Copies the source when it fits the width; otherwise the characters whose running width stays
// below the width, at most byteLimit bytes. The destination needs byteLimit + 1 bytes. The
// shared empty text for a null argument or a limit or width of 0 or less.
const char* CopyTextToWidth(char* destination, const char* source, int byteLimit, int width);
// In place: leading and trailing blanks (0x20 only) removed.
char* TrimSpaces(char* text);

// Through the language's ANSI code page (LanguageAnsiCodePage); empty on failure.
std::string AnsiToUtf8(const char* text);
std::string Utf8ToAnsi(const char* text);
// A C runtime file opened by a UTF-8 path (through ResolvePath: either separator, any case).
std::FILE* OpenFileUtf8(const char* path, const char* mode);
