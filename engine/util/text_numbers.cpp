// Words and bounded decimal numbers from text bytes.
#include "engine/util/text_numbers.h"

namespace {
bool IsTextBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsTextDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

size_t TextNumberReader::SkipBlanks(size_t at) const {
    while (at < text_.size() && IsTextBlank(text_[at])) ++at;
    return at;
}

bool TextNumberReader::Next(int32_t* value) {
    size_t at = SkipBlanks(at_);
    bool negative = false;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) negative = text_[at++] == '-';
    if (at >= text_.size() || !IsTextDigit(text_[at])) return false;
    int64_t magnitude = 0;
    while (at < text_.size() && IsTextDigit(text_[at])) {
        magnitude = magnitude * 10 + (text_[at++] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1) return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) return false;
    *value = int32_t(result);
    at_ = at;
    return true;
}

bool TextNumberReader::NextWord(std::string_view* word) {
    const size_t begin = SkipBlanks(at_);
    if (begin >= text_.size()) return false;
    size_t end = begin;
    while (end < text_.size() && !IsTextBlank(text_[end])) ++end;
    *word = text_.substr(begin, end - begin);
    at_ = end;
    return true;
}
