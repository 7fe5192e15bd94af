// The one formatter for texts that come from data, a server or a script and are filled with
// arguments: every printf-style conversion is checked against the argument's type and the
// argument count, and a conversion that does not fit (or has no argument) renders as "??".
// Such texts are never handed to the printf family as a format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of a checked format, kept with its kind.
struct FormatArg {
    enum class Kind : uint8_t { Signed, Unsigned, Floating, Text, Pointer, Unsupported };
    Kind kind = Kind::Unsupported;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;
    const char* text = nullptr;  // null renders as "(null)"
    size_t textLength = 0;
    const void* pointer = nullptr;

    FormatArg() = default;
    template <class T>
        requires(std::is_integral_v<T> || std::is_enum_v<T>)
    FormatArg(T v) {  // NOLINT: implicit on purpose
        if constexpr (std::is_enum_v<T>) {
            *this = FormatArg(static_cast<std::underlying_type_t<T>>(v));
        } else if constexpr (std::is_same_v<T, bool> || std::is_unsigned_v<T>) {
            kind = Kind::Unsigned;
            u = static_cast<uint64_t>(v);
            i = static_cast<int64_t>(u);
        } else {
            kind = Kind::Signed;
            i = static_cast<int64_t>(v);
            u = static_cast<uint64_t>(i);
        }
    }
    template <class T>
        requires std::is_floating_point_v<T>
    FormatArg(T v) : kind(Kind::Floating), d(static_cast<double>(v)) {}
    FormatArg(const char* s) : kind(Kind::Text), text(s), textLength(s ? std::char_traits<char>::length(s) : 0) {}
    FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
    FormatArg(const unsigned char* s) : FormatArg(reinterpret_cast<const char*>(s)) {}
    FormatArg(unsigned char* s) : FormatArg(reinterpret_cast<const char*>(s)) {}
    FormatArg(std::string_view s) : kind(Kind::Text), text(s.data() ? s.data() : ""), textLength(s.size()) {}
    FormatArg(const std::string& s) : kind(Kind::Text), text(s.c_str()), textLength(s.size()) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer) {}
    // Any other object pointer is a pointer (only %p accepts it).
    template <class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, unsigned char>)
    FormatArg(T* p) : kind(Kind::Pointer), pointer(static_cast<const void*>(p)) {}
};

// Formats into out (size bytes, always terminated when size > 0; the text is cut when it does
// not fit). Returns the length the whole text has, like snprintf. Arguments beyond those the
// format uses are ignored. "%n" is never honoured.
int FormatCheckedArgs(char* out, size_t size, const char* format, std::span<const FormatArg> args);
std::string FormatCheckedArgs(const char* format, std::span<const FormatArg> args);

template <class... Args>
int FormatChecked(char* out, size_t size, const char* format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)...};
    return FormatCheckedArgs(out, size, format, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <class... Args>
std::string FormatCheckedString(const char* format, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)...};
    return FormatCheckedArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// A server's template with up to three values: the first three conversions, in order, become the
// number (as "%lu": 32 bits unsigned), text1 and text2. Flag, width, precision and size
// characters are skipped (and ignored); a conversion is accepted only without "*" and with a
// letter of "diu" in the first position or "s" in the second and third. A rejected conversion, a
// fourth one, or a format that ends inside a conversion renders "??" and makes the result false.
// "%%" is "%"; a null format is empty and a null text "??". out is always terminated (size > 0)
// and never written past.
bool SafeFormat3(char* out, size_t size, const char* format, uint32_t number, const char* text1, const char* text2);
