// Code-page conversions through iconv, the own UTF-8 decoder and encoder, and UTF checks.
#include "engine/util/text_convert.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"

namespace {

constexpr int kCodePageUtf8 = 65001;
constexpr size_t kBufferUnits = 16384;

bool g_strict = false;
thread_local uint32_t g_lastError = 0;

bool Fail(uint32_t code) {
    g_lastError = code;
    return false;
}

// Cached iconv descriptors of this thread, one per direction and code page.
class IconvCache {
public:
    ~IconvCache() {
        for (Entry& e : entries_)
            if (e.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(e.cd);
    }
    // toWide: code page -> UTF-16LE; otherwise UTF-16LE -> code page. (iconv_t)-1 on failure.
    iconv_t Get(int codePage, bool toWide) {
        for (Entry& e : entries_)
            if (e.codePage == codePage && e.toWide == toWide) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return e.cd;
            }
        const char* name = CodePageIconvName(codePage);
        if (!name) return reinterpret_cast<iconv_t>(-1);
        iconv_t cd = toWide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({codePage, toWide, cd});
        return cd;
    }

private:
    struct Entry {
        int codePage;
        bool toWide;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

thread_local IconvCache g_iconv;

int ResolveCodePage(int codePage) { return codePage == 0 ? AnsiCodePage() : codePage; }

// Code pages that the byte-string conversions accept (UTF-16 has no byte-string form).
bool IsByteCodePage(int codePage) { return codePage != 1200 && CodePageIconvName(codePage) != nullptr; }

void AppendUnitsLE(std::u16string& out, const char* bytes, size_t count) {
    size_t start = out.size();
    out.resize(start + count / 2);
    for (size_t i = 0; i + 1 < count; i += 2)
        out[start + i / 2] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Lenient UTF-8 step of the checks: the sequence length at p (1 to 6), or 0 when the lead byte
// is not one, the value is overlong or the sequence runs past the end.
int LenientUtf8Length(const unsigned char* p) {
    unsigned char b = p[0];
    if (b < 0x80) return 1;
    int length;
    uint32_t value;
    if (b >= 0xC0 && b <= 0xDF) length = 2, value = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, value = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF7) length = 4, value = b & 0x07;
    else if (b >= 0xF8 && b <= 0xFB) length = 5, value = b & 0x03;
    else if (b >= 0xFC && b <= 0xFD) length = 6, value = b & 0x01;
    else return 0;
    for (int i = 1; i < length; ++i) {
        if (p[i] == 0) return 0;
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    static const uint32_t minimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    return value >= minimum[length] ? length : 0;
}

}  // namespace

int AnsiCodePage() {
    int kind = CharSetGetKind();
    return kind == kCharSetUTF16 ? kCodePageUtf8 : CodePageForCharSetKind(kind);
}

bool IsValidCodePageOrDefault(int codePage) { return codePage == 0 || IsByteCodePage(codePage); }

void SetStrictConversion(bool strict) { g_strict = strict; }
uint32_t GetLastConversionError() { return g_lastError; }

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

bool CodePageToWide(std::u16string& out, std::string_view text, int codePage) {
    out.clear();
    codePage = ResolveCodePage(codePage);
    if (!IsByteCodePage(codePage)) return Fail(kConversionErrorInvalidParameter);
    if (text.empty()) return true;
    iconv_t cd = g_iconv.Get(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Fail(kConversionErrorInvalidParameter);
    out.reserve(text.size());
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        AppendUnitsLE(out, buffer, sizeof buffer - oLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid or incomplete sequence.
        if (g_strict) {
            out.clear();
            return Fail(kConversionErrorNoTranslation);
        }
        unsigned char bad = static_cast<unsigned char>(*in);
        char16_t replacement = codePage == kCodePageUtf8 ? u'\uFFFD' : (codePage == 1252 ? static_cast<char16_t>(bad) : u'?');
        out.push_back(replacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

bool CodePageToWide(std::u16string& out, const char* text, int codePage) {
    if (!text) {
        out.clear();
        return Fail(kConversionErrorInvalidParameter);
    }
    return CodePageToWide(out, std::string_view(text), codePage);
}

bool AnsiToWide(std::u16string& out, const char* text) { return CodePageToWide(out, text, 0); }
bool Utf8ToWideSystem(std::u16string& out, const char* text) { return CodePageToWide(out, text, kCodePageUtf8); }

bool WideToCodePage(std::string& out, std::u16string_view text, int codePage) {
    out.clear();
    codePage = ResolveCodePage(codePage);
    if (!IsByteCodePage(codePage)) return Fail(kConversionErrorInvalidParameter);
    if (text.empty()) return true;
    iconv_t cd = g_iconv.Get(codePage, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Fail(kConversionErrorInvalidParameter);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (g_strict) {
            out.clear();
            return Fail(kConversionErrorNoTranslation);
        }
        // Skip the unit (or the whole pair) that cannot be written.
        uint32_t unit = static_cast<unsigned char>(in[0]) | (inLeft > 1 ? static_cast<unsigned char>(in[1]) << 8 : 0);
        size_t skip = 2;
        if (IsHighSurrogate(unit) && inLeft >= 4) {
            uint32_t next = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
            if (IsLowSurrogate(next)) skip = 4;
        }
        if (skip > inLeft) skip = inLeft;
        if (codePage == kCodePageUtf8) out += "\xEF\xBF\xBD";
        else out.push_back('?');
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

bool WideToCodePage(std::string& out, const char16_t* text, int codePage) {
    if (!text) {
        out.clear();
        return Fail(kConversionErrorInvalidParameter);
    }
    return WideToCodePage(out, std::u16string_view(text, WideLength(text)), codePage);
}

namespace {

constexpr int kCodePageUtf16 = 1200;

// The whole text through the wide text, for conversions from or to UTF-16LE bytes.
bool ConvertWhole(std::string_view text, int sourcePage, int targetPage, std::string& out, size_t wideLimit) {
    std::u16string wide;
    if (sourcePage == kCodePageUtf16) {
        wide.reserve(text.size() / 2);
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                                 static_cast<unsigned char>(text[i + 1]) << 8));
    } else if (!CodePageToWide(wide, text, sourcePage)) {
        return false;
    }
    if (wide.size() >= wideLimit) return false;
    if (targetPage != kCodePageUtf16) return WideToCodePage(out, std::u16string_view(wide), targetPage);
    out.clear();
    out.reserve(wide.size() * 2);
    for (char16_t u : wide) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return true;
}

}  // namespace

bool ConvertCodePage(std::string_view text, int sourcePage, int targetPage, std::string& out, size_t wideLimit) {
    out.clear();
    auto known = [](int page) { return page == kCodePageUtf16 || IsValidCodePageOrDefault(page); };
    if (!known(sourcePage) || !known(targetPage)) return false;
    if (sourcePage == kCodePageUtf16 || targetPage == kCodePageUtf16)
        return ConvertWhole(text, sourcePage, targetPage, out, wideLimit);
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    out.reserve(length + length / 4);
    std::u16string wide;
    std::string piece;
    size_t units = 0;
    size_t i = 0;
    while (i < length) {
        size_t run = i;
        while (run < length && b[run] < 0x80) ++run;
        out.append(text.data() + i, run - i);
        units += run - i;
        if (run == length) break;
        size_t end = run + 1;
        while (end < length && !(b[end] < 0x80 && b[end - 1] < 0x80)) ++end;
        // Strict conversion refuses the whole text on an invalid sequence, as one pass would.
        if (!CodePageToWide(wide, text.substr(run, end - run), sourcePage)) return false;
        units += wide.size();
        if (!WideToCodePage(piece, std::u16string_view(wide), targetPage)) return false;
        out += piece;
        i = end;
    }
    return units < wideLimit;
}

bool WideToAnsiString(std::string& out, const char16_t* text) { return WideToCodePage(out, text, 0); }
bool WideToUtf8System(std::string& out, const char16_t* text) { return WideToCodePage(out, text, kCodePageUtf8); }

bool Utf8DecodeToWide(std::u16string& out, std::string_view text) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The strict decoder reads a zero-terminated text; copy the few bytes it may look at.
        char piece[5] = {};
        size_t n = text.size() - i < 4 ? text.size() - i : 4;
        std::memcpy(piece, text.data() + i, n);
        Utf8Char c = Utf8DecodeChar(piece);
        if (!c.valid) return Fail(kConversionErrorNoTranslation);
        if (c.codePoint >= 0x10000) {
            uint32_t v = c.codePoint - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c.codePoint));
        }
        i += static_cast<size_t>(c.length);
    }
    return true;
}

bool Utf8DecodeToWide(std::u16string& out, const char* text) {
    if (!text) {
        out.clear();
        return Fail(kConversionErrorInvalidParameter);
    }
    return Utf8DecodeToWide(out, std::string_view(text));
}

std::u16string Utf8ToWide(const char* text) {
    std::u16string out;
    if (!Utf8DecodeToWide(out, text)) out.clear();
    return out;
}

bool WideToUtf8(std::string& out, std::u16string_view text) {
    out.clear();
    out.reserve(text.size() * 3);
    bool clean = true;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, 0xFFFD);
            clean = false;
        } else {
            AppendUtf8(out, u);
        }
    }
    if (!clean && g_strict) return Fail(kConversionErrorNoTranslation);
    return true;
}

bool WideToUtf8(std::string& out, const char16_t* text) {
    if (!text) {
        out.clear();
        return Fail(kConversionErrorInvalidParameter);
    }
    return WideToUtf8(out, std::u16string_view(text, WideLength(text)));
}

bool AnsiToUtf8String(std::string& out, const char* text) { return CodePageToUtf8String(out, text, 0); }

bool CodePageToUtf8String(std::string& out, const char* text, int codePage) {
    std::u16string wide;
    if (!CodePageToWide(wide, text, codePage)) {
        out.clear();
        return false;
    }
    return WideToUtf8(out, wide);
}

bool Utf8ToAnsiString(std::string& out, const char* text) { return Utf8ToCodePageString(out, text, 0); }

bool Utf8ToCodePageString(std::string& out, const char* text, int codePage) {
    std::u16string wide;
    if (!Utf8DecodeToWide(wide, text)) {
        out.clear();
        return false;
    }
    return WideToCodePage(out, wide, codePage);
}

namespace {

// Cuts a wide text to the buffer's units without splitting a surrogate pair.
std::u16string_view CutWide(const std::u16string& wide) {
    size_t n = wide.size();
    if (n > kBufferUnits - 1) {
        n = kBufferUnits - 1;
        if (IsHighSurrogate(wide[n - 1])) --n;
    }
    return std::u16string_view(wide.data(), n);
}

// Copies into the buffer, cut before the first character that does not fit.
void CopyCut(const std::string& text, char* destination, size_t size, bool utf8) {
    size_t n = text.size();
    if (n > size - 1) {
        n = size - 1;
        if (utf8) {
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        } else {
            n = static_cast<size_t>(CharSetFitBytes(text.c_str(), static_cast<int>(n)));
        }
    }
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

}  // namespace

char* AnsiToUtf8Buffer(const char* text, char* destination, size_t size) {
    if (!destination || size == 0) return destination;
    destination[0] = '\0';
    std::u16string wide;
    std::string utf8;
    if (!AnsiToWide(wide, text) || !WideToUtf8(utf8, CutWide(wide))) return destination;
    CopyCut(utf8, destination, size, true);
    return destination;
}

char* Utf8ToAnsiBuffer(const char* text, char* destination, size_t size) {
    if (!destination || size == 0) return destination;
    destination[0] = '\0';
    std::u16string wide;
    std::string ansi;
    if (!Utf8DecodeToWide(wide, text) || !WideToCodePage(ansi, CutWide(wide), 0)) return destination;
    CopyCut(ansi, destination, size, AnsiCodePage() == kCodePageUtf8);
    return destination;
}

// UTF checks and case.
bool IsValidUtf8Text(const char* text) { return Utf8CharCount(text) >= 0; }

int Utf8CharCount(const char* text) {
    if (!text) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    while (*p) {
        int length = LenientUtf8Length(p);
        if (length == 0) return -1;
        p += length;
        ++count;
    }
    return count;
}

int CopyUtf8Prefix(char* destination, const char* text, int n) {
    if (!destination || !text || n <= 0 || !IsValidUtf8Text(text)) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int used = 0;
    while (p[used]) {
        int length = LenientUtf8Length(p + used);
        if (used + length > n) break;
        used += length;
    }
    std::memcpy(destination, text, static_cast<size_t>(used));
    if (used < n) destination[used] = '\0';
    return used;
}

namespace {
bool ChangeUtf8Case(char* text, bool toLower) {
    if (!text) return false;
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    while (*p) {
        if (*p == 0xEF) {
            if (p[1] == 0 || p[2] == 0) return false;
            if (toLower && p[1] == 0xBC && p[2] >= 0xA1 && p[2] <= 0xBA) {
                p[1] = 0xBD;
                p[2] = static_cast<unsigned char>(p[2] - 0x20);
            } else if (!toLower && p[1] == 0xBD && p[2] >= 0x81 && p[2] <= 0x9A) {
                p[1] = 0xBC;
                p[2] = static_cast<unsigned char>(p[2] + 0x20);
            }
            p += 3;
            continue;
        }
        if (toLower && *p >= 'A' && *p <= 'Z') *p = static_cast<unsigned char>(*p + 32);
        if (!toLower && *p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 32);
        ++p;
    }
    return true;
}
}  // namespace

bool Utf8ToLower(char* text) { return ChangeUtf8Case(text, true); }
bool Utf8ToUpper(char* text) { return ChangeUtf8Case(text, false); }

void Utf16ToLower(char16_t* text) {
    if (!text) return;
    for (; *text; ++text)
        if ((*text >= u'A' && *text <= u'Z') || (*text >= 0xFF21 && *text <= 0xFF3A)) *text = static_cast<char16_t>(*text + 0x20);
}

bool IsValidUtf16Bytes(const void* bytes, size_t byteCount, bool strict) {
    if (!bytes || byteCount < 2 || (byteCount & 1)) return false;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    size_t units = byteCount / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        if (!IsHighSurrogate(u) && !IsLowSurrogate(u)) continue;
        if (strict || IsLowSurrogate(u)) return false;
        if (i + 1 >= units) return false;
        uint32_t next = p[2 * i + 2] | (p[2 * i + 3] << 8);
        if (!IsLowSurrogate(next)) return false;
        ++i;
    }
    return true;
}

bool IsNonSurrogateUnit(const char16_t* unit) { return unit && !(IsHighSurrogate(*unit) || IsLowSurrogate(*unit)); }
