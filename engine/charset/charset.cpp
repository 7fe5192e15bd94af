// The seven character sets, the current-set selection, the allowed-character table and the
// text helpers that step by whole characters.
#include "engine/charset/charset.h"

#include <cstring>

namespace {

using qzutils::ICharSet;

const qzutils::CBig5CharSet g_big5;
const qzutils::CGBCharSet g_gb;
const qzutils::CSJISCharSet g_sjis;
const qzutils::CLatin1CharSet g_latin1;
const qzutils::CKSC5601CharSet g_ksc;
const qzutils::CUTF8CharSet g_utf8;
const qzutils::CUTF16CharSet g_utf16;

const ICharSet* const g_sets[7] = {&g_big5, &g_gb, &g_sjis, &g_latin1, &g_ksc, &g_utf8, &g_utf16};
const char* const g_names[7] = {"Big5", "GB2312", "SJIS", "LATIN1", "KSC5601", "UTF8", "UTF16"};

int g_kind = kCharSetBig5;
const ICharSet* g_current = &g_big5;

uint32_t g_allowed[65536 / 32];

inline unsigned char Byte(const char* p, int i) { return static_cast<unsigned char>(p[i]); }
inline uint32_t Unit(const char* p) { return Byte(p, 0) | (static_cast<uint32_t>(Byte(p, 1)) << 8); }
inline bool IsHigh(unsigned char b) { return b >= 0x80; }
inline bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void AllowRange(uint32_t first, uint32_t last) {
    uint32_t c = first;
    for (; c <= last && (c & 31) != 0; ++c) CharSetAllow(c);
    for (; c + 31 <= last; c += 32) g_allowed[c >> 5] = 0xFFFFFFFFu;  // whole words at once
    for (; c <= last; ++c) CharSetAllow(c);
}

void AllowAlphanumerics() {
    AllowRange('0', '9');
    AllowRange('a', 'z');
    AllowRange('A', 'Z');
}

// Allows each code of the rows whose trail lies in [trailFirst, trailLast].
void AllowRows(unsigned leadFirst, unsigned leadLast, unsigned trailFirst, unsigned trailLast) {
    for (unsigned lead = leadFirst; lead <= leadLast; ++lead) AllowRange(lead * 256 + trailFirst, lead * 256 + trailLast);
}

// Allows the codes of a range that the set accepts as double-byte characters (a range written
// across a row's gap, such as ..7E/80.., keeps out the codes in the gap).
void AllowPairs(const ICharSet& set, uint32_t first, uint32_t last) {
    for (uint32_t c = first; c <= last; ++c)
        if (set.IsDoubleBytePair(static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF))) CharSetAllow(c);
}

// Pair rule of the double-byte sets: does a valid double-byte character start at p?
bool PairRule(const ICharSet& set, const char* p) {
    if (Byte(p, 0) == 0) return false;
    if (Byte(p, 1) == 0) return true;
    return set.IsDoubleBytePair(Byte(p, 0), Byte(p, 1));
}

bool InWideRange(uint32_t v) {
    return (v >= 0x1100 && v <= 0xD7FF) || (v >= 0xF900 && v <= 0xFF60) || (v >= 0xFFE0 && v <= 0xFFE6);
}

// The length of the UTF-16 character at p in bytes, never stepping over a zero unit.
int Utf16StepLen(const char* p) {
    uint32_t u = Unit(p);
    if (u == 0) return 0;
    if (IsSurrogate(u) && Unit(p + 2) != 0) return 4;
    return 2;
}

}  // namespace

namespace qzutils {

// Shared slots 6 to 8.
int ICharSet2::FitBytes(const char* p, int max) const {
    if (!p) return 0;
    int sum = 0;
    while (*p) {
        int length = CharSetStepLen(*this, p);
        if (length == 0 || sum + length > max) break;
        sum += length;
        p += length;
    }
    return sum;
}

int ICharSet2::ByteLength(const char* p) const {
    if (!p) return 0;
    int sum = 0;
    while (*p) {
        int length = CharSetStepLen(*this, p);
        if (length == 0) break;
        sum += length;
        p += length;
    }
    return sum;
}

int ICharSet2::CharCount(const char* p) const {
    if (!p) return 0;
    int count = 0;
    while (*p) {
        int length = CharSetStepLen(*this, p);
        if (length == 0) break;
        ++count;
        p += length;
    }
    return count;
}

// Big5.
int CBig5CharSet::LeadByteLength(unsigned char b) const { return IsHigh(b) ? 2 : 1; }
bool CBig5CharSet::IsDoubleBytePair(unsigned char lead, unsigned char trail) const {
    if (lead < 0x81 || lead > 0xFE) return false;
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return false;
    unsigned code = lead * 256u + trail;
    return (code >= 0xA440 && code <= 0xC67E) || (code >= 0xC940 && code <= 0xF9D5) || (code >= 0xA140 && code <= 0xA3BF);
}
int CBig5CharSet::CharLength(const char* p) const { return LeadByteLength(Byte(p, 0)); }
bool CBig5CharSet::IsValidChar(const char* p) const { return PairRule(*this, p); }
bool CBig5CharSet::IsWideChar(const char* p) const { return IsHigh(Byte(p, 0)); }
void CBig5CharSet::BuildAllowedSet() const {
    CharSetClearAllowed();
    AllowAlphanumerics();
    AllowRows(0xA4, 0xC5, 0x40, 0x7E);
    AllowRows(0xA4, 0xC5, 0xA1, 0xFE);
    AllowRows(0xC9, 0xF8, 0x40, 0x7E);
    AllowRows(0xC9, 0xF8, 0xA1, 0xFE);
    AllowRange(0xC640, 0xC67E);
    AllowRange(0xF940, 0xF97E);
    AllowRange(0xF9A1, 0xF9D5);
}

// GB2312.
int CGBCharSet::LeadByteLength(unsigned char b) const { return IsHigh(b) ? 2 : 1; }
bool CGBCharSet::IsDoubleBytePair(unsigned char lead, unsigned char trail) const {
    if (!IsHigh(lead) || !IsHigh(trail)) return false;
    unsigned code = (lead & 0x7Fu) * 256u + (trail & 0x7Fu);
    return code >= 0x2121 && code <= 0x777E;
}
int CGBCharSet::CharLength(const char* p) const { return LeadByteLength(Byte(p, 0)); }
bool CGBCharSet::IsValidChar(const char* p) const { return PairRule(*this, p); }
bool CGBCharSet::IsWideChar(const char* p) const { return IsHigh(Byte(p, 0)); }
void CGBCharSet::BuildAllowedSet() const {
    CharSetClearAllowed();
    AllowAlphanumerics();
    AllowRows(0xB0, 0xF7, 0xA1, 0xFE);
    // Row 0xD7 ends at 0xD7F9; the five codes after it hold no character.
    for (uint32_t c = 0xD7FA; c <= 0xD7FE; ++c) CharSetDisallow(c);
}

// Shift-JIS.
int CSJISCharSet::LeadByteLength(unsigned char b) const { return (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) ? 1 : 2; }
bool CSJISCharSet::IsDoubleBytePair(unsigned char lead, unsigned char trail) const {
    bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return leadOk && trailOk;
}
int CSJISCharSet::CharLength(const char* p) const { return LeadByteLength(Byte(p, 0)); }
bool CSJISCharSet::IsValidChar(const char* p) const { return PairRule(*this, p); }
bool CSJISCharSet::IsWideChar(const char* p) const { return IsHigh(Byte(p, 0)); }
void CSJISCharSet::BuildAllowedSet() const {
    CharSetClearAllowed();
    AllowAlphanumerics();
    static const uint32_t ranges[][2] = {
        {0x815B, 0x815B}, {0x829F, 0x82F1}, {0x8340, 0x8396}, {0x889F, 0x88FC}, {0x9840, 0x9872},
        {0x989F, 0x98FC}, {0xEA40, 0xEAA4}, {0xFA5C, 0xFAFC}, {0xFB40, 0xFB7E}, {0xFB80, 0xFBFC},
        {0xFC40, 0xFC4B},
    };
    for (const auto& r : ranges) AllowPairs(*this, r[0], r[1]);
    static const unsigned rows[][2] = {{0x89, 0x97}, {0x99, 0x9F}, {0xE0, 0xE9}};
    for (const auto& r : rows) {
        AllowRows(r[0], r[1], 0x40, 0x7E);
        AllowRows(r[0], r[1], 0x80, 0xFC);
    }
}

// Latin-1.
int CLatin1CharSet::LeadByteLength(unsigned char) const { return 1; }
bool CLatin1CharSet::IsDoubleBytePair(unsigned char, unsigned char) const { return false; }
int CLatin1CharSet::CharLength(const char*) const { return 1; }
bool CLatin1CharSet::IsValidChar(const char*) const { return true; }
bool CLatin1CharSet::IsWideChar(const char*) const { return false; }
void CLatin1CharSet::BuildAllowedSet() const {
    CharSetClearAllowed();
    AllowAlphanumerics();
}

// KSC5601.
int CKSC5601CharSet::LeadByteLength(unsigned char b) const { return IsHigh(b) ? 2 : 1; }
bool CKSC5601CharSet::IsDoubleBytePair(unsigned char lead, unsigned char trail) const {
    return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
}
int CKSC5601CharSet::CharLength(const char* p) const { return LeadByteLength(Byte(p, 0)); }
bool CKSC5601CharSet::IsValidChar(const char* p) const { return PairRule(*this, p); }
bool CKSC5601CharSet::IsWideChar(const char* p) const { return IsHigh(Byte(p, 0)); }
void CKSC5601CharSet::BuildAllowedSet() const {
    CharSetClearAllowed();
    AllowAlphanumerics();
    AllowRange(0x0100, 0xFFFF);
}

// UTF-8.
int CUTF8CharSet::LeadByteLength(unsigned char) const { return 0; }
bool CUTF8CharSet::IsDoubleBytePair(unsigned char, unsigned char) const { return false; }
int CUTF8CharSet::CharLength(const char* p) const { return Utf8SequenceLength(p); }
bool CUTF8CharSet::IsValidChar(const char* p) const { return Utf8DecodeChar(p).valid; }
bool CUTF8CharSet::IsWideChar(const char* p) const {
    Utf8Char c = Utf8DecodeChar(p);
    return c.valid && c.codePoint <= 0xFFFF && InWideRange(c.codePoint);
}
void CUTF8CharSet::BuildAllowedSet() const { CharSetBuildUnicodeAllowed(); }

// UTF-16 (little-endian units).
int CUTF16CharSet::LeadByteLength(unsigned char) const { return 0; }
bool CUTF16CharSet::IsDoubleBytePair(unsigned char, unsigned char) const { return false; }
int CUTF16CharSet::CharLength(const char* p) const { return IsSurrogate(Unit(p)) ? 4 : 2; }
bool CUTF16CharSet::IsValidChar(const char* p) const { return !IsSurrogate(Unit(p)); }
bool CUTF16CharSet::IsWideChar(const char* p) const {
    uint32_t u = Unit(p);
    return !IsSurrogate(u) && InWideRange(u);
}
void CUTF16CharSet::BuildAllowedSet() const { CharSetBuildUnicodeAllowed(); }
int CUTF16CharSet::FitBytes(const char* p, int max) const {
    if (!p || max < 1) return 0;
    int sum = 0;
    for (;;) {
        int length = Utf16StepLen(p);
        if (length == 0 || sum + length > max) break;
        sum += length;
        p += length;
    }
    return sum;
}
int CUTF16CharSet::ByteLength(const char* p) const {
    if (!p) return 0;
    int sum = 0;
    for (int length; (length = Utf16StepLen(p)) != 0; p += length) sum += length;
    return sum;
}
int CUTF16CharSet::CharCount(const char* p) const {
    if (!p) return 0;
    int count = 0;
    for (; Unit(p) != 0; p += 2) ++count;
    return count;
}

}  // namespace qzutils

// Selection.
void CharSetSelect(int kind) {
    if (kind < 1 || kind > 6) kind = kCharSetBig5;
    g_kind = kind;
    g_current = g_sets[kind];
    g_current->BuildAllowedSet();
}

bool CharSetSelectByName(const char* name) {
    if (!name) return false;
    char lower[256];
    size_t n = std::strlen(name);
    if (n >= sizeof lower) return false;
    for (size_t i = 0; i <= n; ++i) {
        char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    static const struct {
        const char* name;
        int kind;
    } names[] = {{"big5", kCharSetBig5},     {"gb2312", kCharSetGB2312}, {"gb", kCharSetGB2312},
                 {"sjis", kCharSetSJIS},     {"latin1", kCharSetLatin1}, {"ksc5601", kCharSetKSC5601},
                 {"utf8", kCharSetUTF8},     {"utf16", kCharSetUTF16}};
    for (const auto& entry : names) {
        if (std::strcmp(lower, entry.name) == 0) {
            CharSetSelect(entry.kind);
            return true;
        }
    }
    return false;
}

int CharSetGetKind() { return g_kind; }
const char* CharSetName(int kind) { return kind >= 0 && kind <= 6 ? g_names[kind] : ""; }
const char* CharSetCurrentName() { return CharSetName(g_kind); }
const qzutils::ICharSet& CharSetGet(int kind) { return *g_sets[kind >= 0 && kind <= 6 ? kind : 0]; }
const qzutils::ICharSet& CharSetCurrent() { return *g_current; }

int CharSetLeadByteLength(unsigned char byte) { return g_current->LeadByteLength(byte); }
bool CharSetIsDoubleBytePair(unsigned char lead, unsigned char trail) { return g_current->IsDoubleBytePair(lead, trail); }
int CharSetCharLen(const char* p) { return p ? g_current->CharLength(p) : 0; }
bool CharSetIsValidChar(const char* p) { return p && g_current->IsValidChar(p); }
bool CharSetIsWideChar(const char* p) { return p && g_current->IsWideChar(p); }
int CharSetFitBytes(const char* p, int max) { return g_current->FitBytes(p, max); }
int CharSetByteLength(const char* p) { return g_current->ByteLength(p); }
int CharSetCharCount(const char* p) { return g_current->CharCount(p); }

int CharSetStepLen(const qzutils::ICharSet& set, const char* p) {
    if (!p || *p == 0) return 0;
    int length = set.CharLength(p);
    for (int i = 1; i < length; ++i)
        if (p[i] == 0) return i;
    return length;
}
int CharSetStepLen(const char* p) { return CharSetStepLen(*g_current, p); }

const CharSetLeadByte* CharSetLeadTable(int kind) {
    if (kind < kCharSetBig5 || kind > kCharSetKSC5601) return nullptr;
    // Filled from the sets' own slots, which look at nothing but the lead byte in these sets.
    static const auto tables = [] {
        static CharSetLeadByte t[kCharSetKSC5601 + 1][256];
        for (int k = kCharSetBig5; k <= kCharSetKSC5601; ++k)
            for (int b = 0; b < 256; ++b) {
                const char text[3] = {static_cast<char>(b), 'A', 0};
                t[k][b].length = static_cast<uint8_t>(g_sets[k]->CharLength(text));
                t[k][b].wide = g_sets[k]->IsWideChar(text) ? 1 : 0;
            }
        return t;
    }();
    return tables[kind];
}

// Allowed table.
void CharSetAllow(uint32_t code) {
    if (code <= 0xFFFF) g_allowed[code >> 5] |= 1u << (code & 31);
}
void CharSetDisallow(uint32_t code) {
    if (code <= 0xFFFF) g_allowed[code >> 5] &= ~(1u << (code & 31));
}
void CharSetClearAllowed() { std::memset(g_allowed, 0, sizeof g_allowed); }
bool CharSetIsAllowed(uint32_t code) { return code <= 0xFFFF && (g_allowed[code >> 5] >> (code & 31)) & 1u; }

void CharSetBuildUnicodeAllowed() {
    CharSetClearAllowed();
    AllowAlphanumerics();
    static const uint32_t ranges[][2] = {
        {0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9}, {0x3105, 0x312F}, {0x31A0, 0x31BF},
        {0x3041, 0x3096}, {0x309B, 0x309F}, {0x30A0, 0x30FF}, {0x1100, 0x11FF}, {0x3131, 0x318E}, {0xAC00, 0xD7A3},
    };
    for (const auto& r : ranges) AllowRange(r[0], r[1]);
    CharSetDisallow(0x115F);
    CharSetDisallow(0x1160);
    CharSetDisallow(0x3164);
}

bool CharSetHasDisallowedChar(const char* text) {
    if (!text) return false;
    if (g_kind == kCharSetUTF8) {
        while (*text) {
            Utf8Char c = Utf8DecodeChar(text);
            if (!c.valid || c.length == 4 || IsSurrogate(c.codePoint) || !CharSetIsAllowed(c.codePoint)) return true;
            text += c.length;
        }
        return false;
    }
    if (g_kind == kCharSetUTF16) {
        while (Unit(text) != 0) {
            uint32_t u = Unit(text);
            if (IsSurrogate(u) || !CharSetIsAllowed(u)) return true;
            text += 2;
        }
        return false;
    }
    while (*text) {
        int length = g_current->CharLength(text);
        uint32_t code;
        if (length == 1) {
            code = Byte(text, 0);
        } else if (length == 2) {
            if (!g_current->IsValidChar(text)) return true;
            code = Byte(text, 0) * 256u + Byte(text, 1);
            if (Byte(text, 1) == 0) return true;  // a lead byte cut off by the end
        } else {
            return true;
        }
        if (!CharSetIsAllowed(code)) return true;
        text += length;
    }
    return false;
}

// UTF-8.
int Utf8SequenceLength(const char* p) {
    if (!p) return 0;
    unsigned char b = Byte(p, 0);
    if (b < 0x80) return 1;
    int length;
    if ((b & 0xE0) == 0xC0) length = 2;
    else if ((b & 0xF0) == 0xE0) length = 3;
    else if ((b & 0xF8) == 0xF0) length = 4;
    else return 0;
    for (int i = 1; i < length; ++i)
        if (!IsContinuation(Byte(p, i))) return 0;  // stops at the terminator too
    return length;
}

Utf8Char Utf8DecodeChar(const char* p) {
    Utf8Char c;
    c.length = Utf8SequenceLength(p);
    if (c.length == 0) return c;
    unsigned char b = Byte(p, 0);
    if (c.length == 1) {
        c.codePoint = b;
        c.valid = true;
        return c;
    }
    static const unsigned char leadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t v = b & leadMask[c.length];
    for (int i = 1; i < c.length; ++i) v = (v << 6) | (Byte(p, i) & 0x3Fu);
    c.codePoint = v;
    switch (c.length) {
        case 2: c.valid = v >= 0x80; break;
        case 3: c.valid = v >= 0x800 && !IsSurrogate(v); break;
        default: c.valid = v >= 0x10000 && v <= 0x10FFFF; break;
    }
    return c;
}

bool Utf8HasSupplementaryChar(const char* text) {
    if (!text) return false;
    while (*text) {
        Utf8Char c = Utf8DecodeChar(text);
        if (c.valid && c.length == 4) return true;
        text += c.valid ? c.length : 1;
    }
    return false;
}

bool IsWideCodeUnit(uint32_t unit) { return InWideRange(unit & 0xFFFF); }
bool IsWideCodePoint(uint32_t value) { return InWideRange(value & 0xFFFF); }

// Text helpers.
char* CopyCharsN(char* destination, const char* source, int n) {
    if (!destination) return nullptr;
    int used = 0;
    if (source && n > 0) {
        for (;;) {
            int length = CharSetStepLen(source + used);
            if (length == 0 || used + length > n) break;
            std::memcpy(destination + used, source + used, static_cast<size_t>(length));
            used += length;
        }
    }
    destination[used] = '\0';
    return destination;
}

int StrDisplayWidth(const char* text) {
    if (!text) return 0;
    int width = 0;
    for (int length; (length = CharSetStepLen(text)) != 0; text += length) width += g_current->IsWideChar(text) ? 2 : 1;
    return width;
}

char* StrTruncateWidth(char* text, int columns) {
    if (!text) return nullptr;
    int width = 0;
    char* p = text;
    for (int length; (length = CharSetStepLen(p)) != 0; p += length) {
        int w = g_current->IsWideChar(p) ? 2 : 1;
        if (width + w > columns) break;
        width += w;
    }
    *p = '\0';
    return text;
}

char* StrTruncateBytes(char* text, int n) {
    if (!text) return nullptr;
    if (n <= 0) {
        *text = '\0';
        return text;
    }
    int used = 0;
    for (int length; (length = CharSetStepLen(text + used)) != 0; used += length) {
        if (used + length > n) {
            text[used] = '\0';
            break;
        }
    }
    return text;
}

bool IsUtf8CharSet() { return CharSetGetKind() == kCharSetUTF8; }

int TextWidthForBytes(const char* text, int n) {
    if (!text) return 0;
    int width = 0;
    for (int used = 0, length; (length = CharSetStepLen(text + used)) != 0 && used + length <= n; used += length)
        width += g_current->IsWideChar(text + used) ? 2 : 1;
    return width;
}

char* StrToLowerChars(char* text) {
    if (!text) return nullptr;
    for (char* p = text; int length = CharSetStepLen(p); p += length)
        if (length == 1 && *p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    return text;
}

char* StrCopyLower(char* destination, const char* source) {
    if (!destination) return nullptr;
    char* out = destination;
    if (source) {
        for (int length; (length = CharSetStepLen(source)) != 0; source += length) {
            if (length == 1 && *source >= 'A' && *source <= 'Z') *out++ = static_cast<char>(*source + 32);
            else for (int i = 0; i < length; ++i) *out++ = source[i];
        }
    }
    *out = '\0';
    return destination;
}
