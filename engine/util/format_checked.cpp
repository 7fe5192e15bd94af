// Checked formatting of texts from data: each conversion is parsed here, matched with its
// argument, and rendered here (printf renders only the digits of the floating forms, each from a
// literal format).
#include "engine/util/format_checked.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxWidth = 4096;
constexpr const char* kMismatch = "??";

class Sink {
public:
    Sink(char* out, size_t size) : out_(out), size_(size) {}
    void Put(const char* s, size_t n) {
        if (out_ && size_ > 0 && used_ + 1 < size_) {
            size_t room = size_ - 1 - used_;
            size_t take = n < room ? n : room;
            std::memcpy(out_ + used_, s, take);
            used_ += take;
        }
        total_ += n;
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    void PutRepeat(char c, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(&c, 1);
    }
    int Finish() {
        if (out_ && size_ > 0) out_[used_] = '\0';
        return total_ > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(total_);
    }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
    size_t total_ = 0;
};

enum class Length { None, hh, h, l, ll, j, z, t, L, I64, I32 };

struct Spec {
    char flags[8] = {};
    int flagCount = 0;
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

bool IsIntegral(const FormatArg& a) { return a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned; }

// Reads a decimal number; false when it exceeds the width limit.
bool ReadNumber(const char*& p, int& value) {
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > kMaxWidth) return false;
        ++p;
    }
    value = static_cast<int>(v);
    return true;
}

// The integer value as the length modifier sees it (Windows sizes: long is 32 bits).
bool SignedValue(const FormatArg& a, Length len, long long& out) {
    uint64_t bits = a.u;
    switch (len) {
        case Length::hh: out = static_cast<int8_t>(bits); break;
        case Length::h: out = static_cast<int16_t>(bits); break;
        case Length::None: case Length::l: case Length::I32: out = static_cast<int32_t>(bits); break;
        default: out = static_cast<int64_t>(bits); break;
    }
    return true;
}

unsigned long long UnsignedValue(const FormatArg& a, Length len) {
    uint64_t bits = a.u;
    switch (len) {
        case Length::hh: return static_cast<uint8_t>(bits);
        case Length::h: return static_cast<uint16_t>(bits);
        case Length::None: case Length::l: case Length::I32: return static_cast<uint32_t>(bits);
        default: return bits;
    }
}

void RenderText(Sink& sink, const Spec& s, const FormatArg& a) {
    const char* text = a.text ? a.text : "(null)";
    size_t n = a.text ? a.textLength : 6;
    if (s.precision >= 0 && static_cast<size_t>(s.precision) < n) n = static_cast<size_t>(s.precision);
    size_t pad = s.width > 0 && static_cast<size_t>(s.width) > n ? static_cast<size_t>(s.width) - n : 0;
    if (!s.leftAlign) sink.PutRepeat(' ', pad);
    sink.Put(text, n);
    if (s.leftAlign) sink.PutRepeat(' ', pad);
}

bool HasFlag(const Spec& s, char flag) { return std::memchr(s.flags, flag, static_cast<size_t>(s.flagCount)) != nullptr; }

// A rendered conversion within its width: the prefix (sign, "0x") and the body, padded with
// spaces on the left or the right, or with zeros between them where the conversion allows it.
void PutPadded(Sink& sink, const Spec& s, const char* prefix, size_t prefixLength, const char* body, size_t bodyLength,
               bool zeroPadding) {
    const size_t n = prefixLength + bodyLength;
    const size_t pad = s.width > 0 && static_cast<size_t>(s.width) > n ? static_cast<size_t>(s.width) - n : 0;
    if (s.leftAlign) {
        sink.Put(prefix, prefixLength);
        sink.Put(body, bodyLength);
        sink.PutRepeat(' ', pad);
    } else if (zeroPadding && HasFlag(s, '0')) {
        sink.Put(prefix, prefixLength);
        sink.PutRepeat('0', pad);
        sink.Put(body, bodyLength);
    } else {
        sink.PutRepeat(' ', pad);
        sink.Put(prefix, prefixLength);
        sink.Put(body, bodyLength);
    }
}

// The sign a signed conversion shows for a value that is not negative.
const char* PositiveSign(const Spec& s) { return HasFlag(s, '+') ? "+" : HasFlag(s, ' ') ? " " : ""; }

// An integer conversion (d, i, u, o, x, X) of the value's magnitude, as printf renders it.
void RenderInteger(Sink& sink, const Spec& s, unsigned long long magnitude, bool negative) {
    const bool hash = HasFlag(s, '#');
    const int base = s.conversion == 'o' ? 8 : s.conversion == 'x' || s.conversion == 'X' ? 16 : 10;
    char digits[kMaxWidth + 32];
    char* end = digits;
    if (!(magnitude == 0 && s.precision == 0)) end = std::to_chars(digits, digits + 32, magnitude, base).ptr;
    size_t count = static_cast<size_t>(end - digits);
    if (s.conversion == 'X') {
        for (char* c = digits; c < end; ++c)
            if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    }
    // The precision is the least number of digits; the alternate octal form starts with a 0.
    size_t least = s.precision > 0 ? static_cast<size_t>(s.precision) : 0;
    if (s.conversion == 'o' && hash && (count == 0 || digits[0] != '0') && least <= count) least = count + 1;
    char body[kMaxWidth + 64];
    const size_t zeros = least > count ? least - count : 0;
    std::memset(body, '0', zeros);
    std::memcpy(body + zeros, digits, count);
    const char* prefix = "";
    if (s.conversion == 'd' || s.conversion == 'i') {
        prefix = negative ? "-" : PositiveSign(s);
    } else if (hash && magnitude != 0 && base == 16) {
        prefix = s.conversion == 'X' ? "0X" : "0x";
    }
    PutPadded(sink, s, prefix, std::strlen(prefix), body, zeros + count, s.precision < 0);
}

// A floating conversion: printf renders the digits (each form is a literal format with the
// precision as an argument), then the sign flags and the width apply as for the integers.
void RenderFloating(Sink& sink, const Spec& s, double value) {
    char text[kMaxWidth * 2 + 400];
    const bool hash = HasFlag(s, '#');
    const int precision = s.precision;  // negative: the conversion's own default
    int n = -1;
#define VEYRUN_FLOAT_FORM(letter)                                                                  \
    case letter[0]:                                                                                \
        n = hash ? std::snprintf(text, sizeof text, "%#.*" letter, precision, value)               \
                 : std::snprintf(text, sizeof text, "%.*" letter, precision, value);               \
        break;
    switch (s.conversion) {
        VEYRUN_FLOAT_FORM("e")
        VEYRUN_FLOAT_FORM("E")
        VEYRUN_FLOAT_FORM("f")
        VEYRUN_FLOAT_FORM("F")
        VEYRUN_FLOAT_FORM("g")
        VEYRUN_FLOAT_FORM("G")
        VEYRUN_FLOAT_FORM("a")
        VEYRUN_FLOAT_FORM("A")
        default: break;
    }
#undef VEYRUN_FLOAT_FORM
    if (n < 0) {
        sink.Put(kMismatch);
        return;
    }
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    const char* body = text;
    std::string prefix;
    if (*body == '-') {
        prefix = "-";
        ++body, --length;
    } else {
        prefix = PositiveSign(s);
    }
    // Infinities and NaNs are padded with spaces; the hexadecimal form's "0x" stays before the zeros.
    const bool finite = (*body >= '0' && *body <= '9') || *body == '.';
    if (finite && (s.conversion == 'a' || s.conversion == 'A') && length >= 2) {
        prefix.append(body, 2);
        body += 2, length -= 2;
    }
    PutPadded(sink, s, prefix.data(), prefix.size(), body, length, finite);
}

// A pointer as "0x" and its hexadecimal digits ("(nil)" for null); precision is ignored.
void RenderPointer(Sink& sink, const Spec& s, const void* pointer) {
    if (!pointer) {
        PutPadded(sink, s, "", 0, "(nil)", 5, false);
        return;
    }
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(pointer), 16).ptr;
    const std::string prefix = std::string(PositiveSign(s)) + "0x";
    PutPadded(sink, s, prefix.data(), prefix.size(), digits, static_cast<size_t>(end - digits), true);
}

// A conversion without flags, width or precision: integers need no format of their own.
bool Plain(const Spec& s) { return s.flagCount == 0 && s.width < 0 && s.precision < 0; }

// Renders one parsed conversion with its argument; false when they do not fit together.
bool Render(Sink& sink, const Spec& s, const FormatArg& a) {
    switch (s.conversion) {
        case 'd': case 'i': {
            if (!IsIntegral(a)) return false;
            long long v;
            SignedValue(a, s.length, v);
            if (Plain(s)) {
                char digits[24];
                sink.Put(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
                return true;
            }
            const unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            RenderInteger(sink, s, magnitude, v < 0);
            return true;
        }
        case 'u': case 'o': case 'x': case 'X': {
            if (!IsIntegral(a)) return false;
            if (s.conversion == 'u' && Plain(s)) {
                char digits[24];
                const unsigned long long v = UnsignedValue(a, s.length);
                sink.Put(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
                return true;
            }
            RenderInteger(sink, s, UnsignedValue(a, s.length), false);
            return true;
        }
        case 'c': {
            if (!IsIntegral(a)) return false;
            const char c = static_cast<char>(a.u);
            PutPadded(sink, s, "", 0, &c, 1, false);
            return true;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
            if (a.kind != FormatArg::Kind::Floating) return false;
            RenderFloating(sink, s, a.d);
            return true;
        }
        case 's':
            if (a.kind != FormatArg::Kind::Text) return false;
            if (s.length != Length::None && s.length != Length::hh && s.length != Length::h) return false;  // wide texts
            RenderText(sink, s, a);
            return true;
        case 'p': {
            if (a.kind != FormatArg::Kind::Pointer && a.kind != FormatArg::Kind::Text) return false;
            RenderPointer(sink, s, a.kind == FormatArg::Kind::Text ? static_cast<const void*>(a.text) : a.pointer);
            return true;
        }
        default:
            return false;
    }
}

// Copies the text up to the next conversion ("%%" as "%"); true with p after the "%" that opens
// a conversion, false at the end of the format.
bool CopyToConversion(Sink& sink, const char*& p) {
    while (*p) {
        if (*p != '%') {
            const char* start = p;
            while (*p && *p != '%') ++p;
            sink.Put(start, static_cast<size_t>(p - start));
            continue;
        }
        ++p;
        if (*p != '%') return true;
        sink.Put("%", 1);
        ++p;
    }
    return false;
}

}  // namespace

int FormatCheckedArgs(char* out, size_t size, const char* format, std::span<const FormatArg> args) {
    Sink sink(out, size);
    if (!format) return sink.Finish();
    size_t next = 0;
    const FormatArg missing;  // Kind::Unsupported
    auto take = [&](size_t index) -> const FormatArg& { return index < args.size() ? args[index] : missing; };

    const char* p = format;
    while (CopyToConversion(sink, p)) {
        Spec s;
        bool ok = true;
        // Positional argument "%n$".
        long position = -1;
        {
            const char* q = p;
            int value = 0;
            if (*q >= '1' && *q <= '9' && ReadNumber(q, value) && *q == '$') {
                position = value - 1;
                p = q + 1;
            }
        }
        for (;; ++p) {
            char c = *p;
            if (c == '-' || c == '+' || c == ' ' || c == '#' || c == '0') {
                if (c == '-') s.leftAlign = true;
                if (s.flagCount < 7 && !std::strchr(s.flags, c)) s.flags[s.flagCount++] = c;
            } else if (c != '\'') {
                break;
            }
        }
        if (*p == '*') {
            ++p;
            const FormatArg& w = take(next++);
            if (!IsIntegral(w)) {
                ok = false;
            } else {
                long long v = static_cast<int32_t>(w.u);
                if (v < 0) {
                    s.leftAlign = true;
                    if (s.flagCount < 7 && !std::strchr(s.flags, '-')) s.flags[s.flagCount++] = '-';
                    v = -v;
                }
                if (v > kMaxWidth) ok = false;
                else s.width = static_cast<int>(v);
            }
        } else if (*p >= '0' && *p <= '9') {
            if (!ReadNumber(p, s.width)) {
                ok = false;
                while (*p >= '0' && *p <= '9') ++p;
            }
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const FormatArg& w = take(next++);
                if (!IsIntegral(w)) {
                    ok = false;
                } else {
                    long long v = static_cast<int32_t>(w.u);
                    if (v > kMaxWidth) ok = false;
                    else s.precision = v < 0 ? -1 : static_cast<int>(v);
                }
            } else {
                s.precision = 0;
                if (!ReadNumber(p, s.precision)) {
                    ok = false;
                    while (*p >= '0' && *p <= '9') ++p;
                }
            }
        }
        switch (*p) {
            case 'h':
                ++p;
                if (*p == 'h') { ++p; s.length = Length::hh; } else { s.length = Length::h; }
                break;
            case 'l':
                ++p;
                if (*p == 'l') { ++p; s.length = Length::ll; } else { s.length = Length::l; }
                break;
            case 'q': ++p; s.length = Length::ll; break;
            case 'j': ++p; s.length = Length::j; break;
            case 'z': ++p; s.length = Length::z; break;
            case 't': ++p; s.length = Length::t; break;
            case 'L': ++p; s.length = Length::L; break;
            case 'I':
                if (p[1] == '6' && p[2] == '4') { p += 3; s.length = Length::I64; }
                else if (p[1] == '3' && p[2] == '2') { p += 3; s.length = Length::I32; }
                else { ++p; s.length = Length::z; }
                break;
            default: break;
        }
        s.conversion = *p;
        if (!s.conversion) {  // the format ends inside a conversion
            sink.Put(kMismatch);
            break;
        }
        ++p;
        const FormatArg& a = position >= 0 ? take(static_cast<size_t>(position)) : take(next++);
        if (!ok || !Render(sink, s, a)) sink.Put(kMismatch);
    }
    return sink.Finish();
}

std::string FormatCheckedArgs(const char* format, std::span<const FormatArg> args) {
    char small[512];
    int n = FormatCheckedArgs(small, sizeof small, format, args);
    if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(n));
    std::string result(static_cast<size_t>(n) + 1, '\0');
    FormatCheckedArgs(result.data(), result.size(), format, args);
    result.resize(static_cast<size_t>(n));
    return result;
}

bool SafeFormat3(char* out, size_t size, const char* format, uint32_t number, const char* text1, const char* text2) {
    Sink sink(out, size);
    bool accepted = true;
    int position = 0;
    const char* p = format ? format : "";
    while (CopyToConversion(sink, p)) {
        bool asterisk = false;
        for (; *p && std::strchr("-+ #0123456789.lhIwjzt*", *p); ++p)
            if (*p == '*') asterisk = true;
        const char letter = *p;
        if (!letter) {  // the format ends inside a conversion
            sink.Put(kMismatch);
            accepted = false;
            break;
        }
        ++p;
        const bool fits = !asterisk && (position == 0 ? std::strchr("diu", letter) != nullptr
                                                      : position < 3 && letter == 's');
        if (!fits) {
            sink.Put(kMismatch);
            accepted = false;
        } else if (position == 0) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(number));
            sink.Put(digits);
        } else {
            const char* text = position == 1 ? text1 : text2;
            sink.Put(text ? text : kMismatch);
        }
        ++position;
    }
    sink.Finish();
    return accepted;
}
