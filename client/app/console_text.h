// The client's standard output in the terminal's character set: its texts (the data load's
// reports, system lines) are in the client's code page, the terminal reads the locale's.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

// The character set of the user's locale (nl_langinfo(CODESET) of LC_CTYPE from the
// environment), read without changing the program's own locale.
std::string LocaleCodeset();

// The code page the text converters know for a character set name ("UTF-8" 65001, "BIG5" 950,
// "GBK" 936, "SHIFT_JIS" 932, "EUC-KR" 949, "ISO-8859-1" 1252, ...); 0 for any other, which
// the console text treats as plain ASCII.
int CodePageForCodeset(std::string_view codeset);

// Converts texts in the client's code page to a terminal code page piece by piece: a character
// cut at the end of a piece waits for the next one. Every byte or character that does not
// convert becomes '?' (U+FFFD where the terminal is UTF-8); nothing is dropped.
class ConsoleTextConverter {
public:
    explicit ConsoleTextConverter(int terminalCodePage) : terminalCodePage_(terminalCodePage) {}
    std::string Convert(std::string_view piece);
    // What a cut character left: a '?' per byte.
    std::string Finish();

private:
    std::string ToTerminal(std::string_view text) const;
    int terminalCodePage_;
    std::string pending_;
};

// While it lives, the standard stream it was given (stdout or stderr) converts what the program
// writes from the client's code page to the locale's character set and hands it on to the
// previous stream (unbuffered, so nothing waits in it). Nothing changes when the stream cannot
// be made.
class ConsoleStream {
public:
    explicit ConsoleStream(std::FILE*& stream);
    ~ConsoleStream();
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

private:
    static ssize_t Write(void* self, const char* bytes, size_t size);
    static int Close(void* self);
    std::FILE*& stream_;
    std::FILE* original_ = nullptr;
    std::FILE* converting_ = nullptr;
    ConsoleTextConverter converter_;
};
