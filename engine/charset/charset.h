// Character sets of the language editions: how long a character is, whether it is drawn double
// width, which characters names may use, and the text helpers that step by whole characters of
// the set chosen at start-up.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qzutils {

// Texts are zero-terminated byte strings; in the UTF-16 set they are little-endian 16-bit
// units ending with a zero unit. p points at the first byte of a character.
class ICharSet {
public:
    virtual int LeadByteLength(unsigned char byte) const = 0;                       // 0
    virtual bool IsDoubleBytePair(unsigned char lead, unsigned char trail) const = 0;  // 1
    virtual int CharLength(const char* p) const = 0;                                // 2
    virtual bool IsValidChar(const char* p) const = 0;                              // 3
    virtual bool IsWideChar(const char* p) const = 0;                               // 4
    virtual void BuildAllowedSet() const = 0;                                       // 5
    virtual int FitBytes(const char* p, int max) const = 0;                         // 6
    virtual int ByteLength(const char* p) const = 0;                                // 7
    virtual int CharCount(const char* p) const = 0;                                 // 8

protected:
    ~ICharSet() = default;  // only static instances exist
};

// Shared forms of slots 6 to 8 for the byte-oriented sets. None of them steps over a
// terminator: a lead byte right before the end counts as a character of its own.
class ICharSet2 : public ICharSet {
public:
    int FitBytes(const char* p, int max) const override;
    int ByteLength(const char* p) const override;
    int CharCount(const char* p) const override;

protected:
    ~ICharSet2() = default;
};

// Slots 0 to 5, which every set defines for itself.
#define QZ_CHARSET_OWN_SLOTS                                                       \
    int LeadByteLength(unsigned char byte) const override;                        \
    bool IsDoubleBytePair(unsigned char lead, unsigned char trail) const override; \
    int CharLength(const char* p) const override;                                 \
    bool IsValidChar(const char* p) const override;                               \
    bool IsWideChar(const char* p) const override;                                \
    void BuildAllowedSet() const override;

class CBig5CharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
class CGBCharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
class CSJISCharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
class CLatin1CharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
class CKSC5601CharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
class CUTF8CharSet final : public ICharSet2 { public: QZ_CHARSET_OWN_SLOTS };
// UTF-16 steps by 16-bit units: slots 6 to 8 work on units (a surrogate pair counts two).
class CUTF16CharSet final : public ICharSet2 {
public:
    QZ_CHARSET_OWN_SLOTS
    int FitBytes(const char* p, int max) const override;
    int ByteLength(const char* p) const override;
    int CharCount(const char* p) const override;
};
#undef QZ_CHARSET_OWN_SLOTS

}  // namespace qzutils

// Kinds of the character sets, in the order of CharSetName.
enum CharSetKind : int {
    kCharSetBig5 = 0,
    kCharSetGB2312 = 1,
    kCharSetSJIS = 2,
    kCharSetLatin1 = 3,
    kCharSetKSC5601 = 4,
    kCharSetUTF8 = 5,
    kCharSetUTF16 = 6,
};

// Selection and queries.
void CharSetSelect(int kind);                 // other values select Big5 (kind 0)
bool CharSetSelectByName(const char* name);   // "big5", "gb2312"/"gb", "sjis", ...; false when unknown
int CharSetGetKind();
const char* CharSetName(int kind);            // "" outside 0..6
const char* CharSetCurrentName();
const qzutils::ICharSet& CharSetGet(int kind);  // Big5 outside 0..6
const qzutils::ICharSet& CharSetCurrent();

// Slots of the current set.
int CharSetLeadByteLength(unsigned char byte);
bool CharSetIsDoubleBytePair(unsigned char lead, unsigned char trail);
int CharSetCharLen(const char* p);            // 0 for null
bool CharSetIsValidChar(const char* p);       // false for null
bool CharSetIsWideChar(const char* p);        // false for null
int CharSetFitBytes(const char* p, int max);
int CharSetByteLength(const char* p);
int CharSetCharCount(const char* p);

// The length to step over at p in a zero-terminated byte string: 0 at the terminator or for
// an invalid character, otherwise the character length cut before any zero byte inside it.
// Every byte walker uses this, so a text ending in a lone lead byte is never read past.
int CharSetStepLen(const qzutils::ICharSet& set, const char* p);
int CharSetStepLen(const char* p);

// For the byte sets whose character length and display width follow from the lead byte alone
// (Big5, GB2312, SJIS, Latin-1, KSC5601): per lead byte, the character's length in bytes (before
// any cut by a terminator, as CharLength; 1 or 2) and whether it is drawn double width (as
// IsWideChar).
// Null for UTF-8 and UTF-16. Lets byte walkers step without a call per character.
struct CharSetLeadByte {
    uint8_t length;
    uint8_t wide;
};
const CharSetLeadByte* CharSetLeadTable(int kind);

// Allowed-character table (65536 bits shared by every set).
void CharSetAllow(uint32_t code);
void CharSetDisallow(uint32_t code);
void CharSetClearAllowed();
bool CharSetIsAllowed(uint32_t code);
void CharSetBuildUnicodeAllowed();
bool CharSetHasDisallowedChar(const char* text);

// UTF-8 and wide-range helpers.
struct Utf8Char {
    uint32_t codePoint = 0;
    int length = 0;  // the sequence length (0 when the bytes do not form a sequence)
    bool valid = false;
};
Utf8Char Utf8DecodeChar(const char* p);      // the strict decode
int Utf8SequenceLength(const char* p);       // structure only; overlong forms pass
bool Utf8HasSupplementaryChar(const char* text);
bool IsWideCodeUnit(uint32_t unit);
bool IsWideCodePoint(uint32_t value);

// Text helpers over the current set (zero-terminated byte strings, whole characters).
char* CopyCharsN(char* destination, const char* source, int n);  // destination needs n + 1 bytes
int StrDisplayWidth(const char* text);
char* StrTruncateWidth(char* text, int columns);
char* StrTruncateBytes(char* text, int n);
char* StrToLowerChars(char* text);

// True when the current set is UTF-8 (kind 5); the text code then draws through wide strings.
bool IsUtf8CharSet();
// Display width (1 or 2 a character) of the whole characters that end within the first n bytes
// of the text; the walk stops at the terminator or a byte that starts no valid character.
int TextWidthForBytes(const char* text, int n);
char* StrCopyLower(char* destination, const char* source);
