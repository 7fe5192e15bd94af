// Checked formatting of texts from data: each conversion is parsed here, matched with its
// argument, and rendered with a format this code builds itself.
#include "engine/util/format_checked.h"

#include <charconv>
#include <cstdio>
#include <cstring>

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

// Builds "%<flags><width>.<precision><suffix>" for snprintf (width and precision are at most
// kMaxWidth, so 64 bytes always hold it).
void BuildFormat(const Spec& s, const char* suffix, char* fmt, size_t size) {
    char* p = fmt;
    char* const end = fmt + size - 1;
    *p++ = '%';
    for (const char* f = s.flags; *f && p < end; ++f) *p++ = *f;
    if (s.width >= 0) p = std::to_chars(p, end, s.width).ptr;
    if (s.precision >= 0 && p < end) {
        *p++ = '.';
        p = std::to_chars(p, end, s.precision).ptr;
    }
    for (const char* f = suffix; *f && p < end; ++f) *p++ = *f;
    *p = '\0';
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

template <class T>
void RenderSnprintf(Sink& sink, const char* fmt, T value) {
    char buffer[kMaxWidth * 2 + 400];
    int n = std::snprintf(buffer, sizeof buffer, fmt, value);
    if (n < 0) {
        sink.Put(kMismatch);
        return;
    }
    sink.Put(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// A conversion without flags, width or precision: integers need no format of their own.
bool Plain(const Spec& s) { return s.flagCount == 0 && s.width < 0 && s.precision < 0; }

// Renders one parsed conversion with its argument; false when they do not fit together.
bool Render(Sink& sink, const Spec& s, const FormatArg& a) {
    char fmt[64];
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
            BuildFormat(s, "lld", fmt, sizeof fmt);
            RenderSnprintf(sink, fmt, v);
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
            const char suffix[4] = {'l', 'l', s.conversion, '\0'};
            BuildFormat(s, suffix, fmt, sizeof fmt);
            RenderSnprintf(sink, fmt, UnsignedValue(a, s.length));
            return true;
        }
        case 'c': {
            if (!IsIntegral(a)) return false;
            Spec plain = s;
            plain.precision = -1;
            BuildFormat(plain, "c", fmt, sizeof fmt);
            RenderSnprintf(sink, fmt, static_cast<int>(static_cast<unsigned char>(a.u)));
            return true;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
            if (a.kind != FormatArg::Kind::Floating) return false;
            const char suffix[2] = {s.conversion, '\0'};
            BuildFormat(s, suffix, fmt, sizeof fmt);
            RenderSnprintf(sink, fmt, a.d);
            return true;
        }
        case 's':
            if (a.kind != FormatArg::Kind::Text) return false;
            if (s.length != Length::None && s.length != Length::hh && s.length != Length::h) return false;  // wide texts
            RenderText(sink, s, a);
            return true;
        case 'p': {
            if (a.kind != FormatArg::Kind::Pointer && a.kind != FormatArg::Kind::Text) return false;
            Spec plain = s;
            plain.precision = -1;
            BuildFormat(plain, "p", fmt, sizeof fmt);
            RenderSnprintf(sink, fmt, a.kind == FormatArg::Kind::Text ? static_cast<const void*>(a.text) : a.pointer);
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
