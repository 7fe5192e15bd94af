// Reading whitespace-separated words and decimal numbers from the bytes of a small text file, as
// the C library's "%s" and "%d" conversions read them, but bounded by the bytes and by 32 bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

class TextNumberReader {
public:
    explicit TextNumberReader(std::string_view text) : text_(text) {}

    // After the blanks, an optional sign and at least one digit. False (the position unchanged)
    // at the end, on a byte that starts no number, or for a value outside the signed 32 bits.
    bool Next(int32_t* value);
    // After the blanks, the bytes up to the next blank; false at the end.
    bool NextWord(std::string_view* word);

private:
    size_t SkipBlanks(size_t at) const;
    std::string_view text_;
    size_t at_ = 0;
};
