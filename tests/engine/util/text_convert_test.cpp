// Code-page conversions checked against Python's codecs, the own UTF-8 decoder and encoder
// with characters above U+FFFF, and the lenient UTF-8 checks.
#include "engine/util/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "tests/engine/scoped_charset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;

using testing_support::ScopedCharSet;

using testing_support::Hex;

// Python: the hex bytes on stdin decoded with one codec and encoded with another, as hex.
std::string PythonRecode(const std::string& bytes, const std::string& from, const std::string& to) {
    std::string out;
    std::string script = "import sys\nsys.stdout.write(bytes.fromhex(sys.stdin.read()).decode('" + from + "').encode('" + to +
                         "').hex())\n";
    if (RunTool({"python3", "-c", script}, &out, Hex(bytes)) != 0) return "python failed";
    return out;
}

std::string WideBytes(const std::u16string& wide) {
    std::string out;
    for (char16_t u : wide) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

TEST(TextConvertPython, SupplementaryCharacterRoundTripsThroughSurrogatePairs) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600
    std::u16string wide;
    ASSERT_TRUE(Utf8DecodeToWide(wide, smile.c_str()));
    EXPECT_EQ(Hex(WideBytes(wide)), PythonRecode(smile, "utf-8", "utf-16-le"));
    std::string back;
    ASSERT_TRUE(WideToUtf8(back, wide.c_str()));
    EXPECT_EQ(back, smile);
    // The system path agrees.
    std::u16string system;
    ASSERT_TRUE(Utf8ToWideSystem(system, smile.c_str()));
    EXPECT_EQ(system, wide);
    ASSERT_TRUE(WideToUtf8System(back, wide.c_str()));
    EXPECT_EQ(back, smile);
}

// A Big5 text holding a character of every lead byte the set uses, through UTF-8 and back.
TEST(TextConvertPython, Big5TextRoundTripEqualsPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    ScopedCharSet big5(kCharSetBig5);
    const qzutils::ICharSet& set = CharSetGet(kCharSetBig5);
    std::string text = "Abc ";
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail : {0x40u, 0x7Eu, 0xA1u, 0xFEu, 0x55u, 0xD5u})
            if (set.IsDoubleBytePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))) {
                text.push_back(static_cast<char>(lead));
                text.push_back(static_cast<char>(trail));
            }
    text += " 123";
    std::string utf8;
    ASSERT_TRUE(AnsiToUtf8String(utf8, text.c_str()));
    EXPECT_EQ(Hex(utf8), PythonRecode(text, "cp950", "utf-8"));
    std::string back;
    ASSERT_TRUE(Utf8ToAnsiString(back, utf8.c_str()));
    EXPECT_EQ(Hex(back), Hex(text));
    std::u16string wide;
    ASSERT_TRUE(AnsiToWide(wide, text.c_str()));
    EXPECT_EQ(Hex(WideBytes(wide)), PythonRecode(text, "cp950", "utf-16-le"));
}

TEST(TextConvertPython, OtherCodePagesEqualPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    struct Case {
        int codePage;
        const char* codec;
        std::string text;
    } cases[] = {
        {936, "cp936", "\xC4\xE3\xBA\xC3 GBK \x81\x40"},
        {932, "cp932", "\x82\xA0\x83\x41\xB1 \x88\x9F\xFA\x5C"},
        {949, "cp949", "\xB0\xA1\xC7\xD1 \x81\x41"},
        {1252, "cp1252", "caf\xE9 \x80 \x9F"},
    };
    for (const Case& c : cases) {
        std::string utf8;
        ASSERT_TRUE(CodePageToUtf8String(utf8, c.text.c_str(), c.codePage)) << c.codec;
        EXPECT_EQ(Hex(utf8), PythonRecode(c.text, c.codec, "utf-8")) << c.codec;
        std::string back;
        ASSERT_TRUE(Utf8ToCodePageString(back, utf8.c_str(), c.codePage)) << c.codec;
        EXPECT_EQ(Hex(back), Hex(c.text)) << c.codec;
    }
}

// Text from code page to code page, UTF-16LE bytes (1200) on either side included, against
// Python's codecs; the wide-unit limit counts the ASCII runs and the converted stretches alike.
TEST(TextConvertPython, CodePageToCodePageEqualsPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    struct Case {
        int from, to;
        const char* fromCodec;
        const char* toCodec;
        std::string text;
    } cases[] = {
        {65001, 950, "utf-8", "cp950", "a<\xE4\xB8\xAD\xE6\x96\x87>z"},
        {950, 936, "cp950", "cp936", "x=\"\xA4\xA4\xA4\xE5\" \xA4@"},
        {932, 65001, "cp932", "utf-8", "\x82\xA0 abc \x83\x41"},
        {65001, 1200, "utf-8", "utf-16-le", "ab\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {1200, 949, "utf-16-le", "cp949", std::string("\x00\xAC\x41\x00 \x00", 6)},
        {1252, 1200, "cp1252", "utf-16-le", "caf\xE9"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(ConvertCodePage(c.text, c.from, c.to, out)) << c.fromCodec << " -> " << c.toCodec;
        EXPECT_EQ(Hex(out), PythonRecode(c.text, c.fromCodec, c.toCodec)) << c.fromCodec << " -> " << c.toCodec;
        const std::string units = PythonRecode(c.text, c.fromCodec, "utf-16-le");
        const size_t count = units.size() / 4;  // hex digits per unit
        EXPECT_FALSE(ConvertCodePage(c.text, c.from, c.to, out, count)) << c.fromCodec << " -> " << c.toCodec;
        EXPECT_TRUE(ConvertCodePage(c.text, c.from, c.to, out, count + 1)) << c.fromCodec << " -> " << c.toCodec;
    }
    // A UTF-16 source's odd last byte is dropped; an unknown code page converts nothing.
    std::string out;
    ASSERT_TRUE(ConvertCodePage(std::string("A\x00" "B", 3), 1200, 65001, out));
    EXPECT_EQ(out, "A");
    EXPECT_FALSE(ConvertCodePage("plain ascii", 12345, 65001, out));
    EXPECT_FALSE(ConvertCodePage("plain ascii", 65001, 12345, out));
}

TEST(TextConvert, NullEmptyAndUnknownCodePage) {
    std::u16string wide = u"x";
    std::string narrow = "x";
    EXPECT_FALSE(AnsiToWide(wide, nullptr));
    EXPECT_TRUE(AnsiToWide(wide, ""));
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(WideToUtf8(narrow, u""));
    EXPECT_TRUE(narrow.empty());
    EXPECT_FALSE(CodePageToWide(wide, "abc", 437));
    EXPECT_EQ(GetLastConversionError(), kConversionErrorInvalidParameter);
    EXPECT_TRUE(IsValidCodePageOrDefault(0));
    EXPECT_TRUE(IsValidCodePageOrDefault(936));
    EXPECT_FALSE(IsValidCodePageOrDefault(1200));
    EXPECT_FALSE(IsValidCodePageOrDefault(12345));
}

TEST(TextConvert, AnsiFollowsTheSelectedCharacterSet) {
    ScopedCharSet gb(kCharSetGB2312);
    EXPECT_EQ(AnsiCodePage(), 936);
    std::u16string wide;
    ASSERT_TRUE(AnsiToWide(wide, "\xC4\xE3"));
    EXPECT_EQ(wide, u"\u4F60");
    CharSetSelect(kCharSetUTF16);
    EXPECT_EQ(AnsiCodePage(), 65001);
}

TEST(TextConvert, InvalidInputStrictAndLenient) {
    ScopedCharSet big5(kCharSetBig5);
    std::u16string wide;
    // A lead byte followed by a byte that cannot be its trail, and one cut off by the end.
    EXPECT_TRUE(AnsiToWide(wide, "a\xA4\x20" "b\xA4"));
    EXPECT_EQ(wide, u"a? b?");
    SetStrictConversion(true);
    EXPECT_FALSE(AnsiToWide(wide, "a\xA4"));
    EXPECT_EQ(GetLastConversionError(), kConversionErrorNoTranslation);
    std::string narrow;
    EXPECT_FALSE(WideToAnsiString(narrow, u"\u00E9\u0E01"));  // Latin and Thai have no Big5 form
    SetStrictConversion(false);
    EXPECT_TRUE(WideToAnsiString(narrow, u"a\u0E01\U0001F600b"));
    EXPECT_EQ(narrow, "a??b");
    const char16_t lone[] = {u'a', 0xD83D, u'b', 0};
    EXPECT_TRUE(WideToUtf8(narrow, lone));
    EXPECT_EQ(narrow, "a\xEF\xBF\xBD" "b");
}

TEST(TextConvert, Utf8ToWideIsEmptyOnFailure) {
    EXPECT_EQ(Utf8ToWide("a\xE4\xB8\xAD"), u"a\u4E2D");
    EXPECT_EQ(Utf8ToWide("a\xC3\x28"), u"");
    EXPECT_EQ(Utf8ToWide(nullptr), u"");
}

TEST(TextConvert, OwnDecoderStopsAtFirstInvalidSequence) {
    struct Case {
        const char* text;
        bool ok;
        std::u16string decoded;
    } cases[] = {
        {"ab\xC3\xA9", true, u"ab\u00E9"},
        {"a\xC3\x28", false, u"a"},          // not a continuation byte
        {"a\xC0\x80", false, u"a"},          // overlong
        {"a\xED\xA0\x80", false, u"a"},      // encoded surrogate
        {"a\xF4\x90\x80\x80", false, u"a"},  // above U+10FFFF
        {"a\xF8\x88\x80\x80\x80", false, u"a"},
        {"\xE2\x82\xAC\xE2\x82", false, u"\u20AC"},
        {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(Utf8DecodeToWide(out, c.text), c.ok) << c.text;
        EXPECT_EQ(out, c.decoded) << c.text;
    }
}

TEST(TextConvert, BuffersCutAtWholeCharacters) {
    ScopedCharSet big5(kCharSetBig5);
    char out[6];
    AnsiToUtf8Buffer("ab\xA4\x40\xA4\x40", out, sizeof out);  // ab + two 3-byte characters
    EXPECT_STREQ(out, "ab\xE4\xB8\x80");
    Utf8ToAnsiBuffer("\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", out, sizeof out);
    EXPECT_STREQ(out, "\xA4\x40\xA4\x40");
    Utf8ToAnsiBuffer("\xC3\x28", out, sizeof out);
    EXPECT_STREQ(out, "");
    std::string huge(20000, 'x');
    std::vector<char> big(30000);
    AnsiToUtf8Buffer(huge.c_str(), big.data(), big.size());
    EXPECT_EQ(std::strlen(big.data()), 16383u);
}

TEST(TextUtf8Checks, LenientCountsAndCopies) {
    EXPECT_EQ(Utf8CharCount("a\xC3\xA9"), 2);
    EXPECT_EQ(Utf8CharCount("\xC3\x28"), 1);  // the continuation byte is not examined
    EXPECT_EQ(Utf8CharCount("\xC0\x80"), -1);
    EXPECT_EQ(Utf8CharCount("\xE2\x82"), -1);  // runs past the end
    EXPECT_EQ(Utf8CharCount(""), 0);
    EXPECT_EQ(Utf8CharCount(nullptr), -1);
    EXPECT_TRUE(IsValidUtf8Text("\xF8\x88\x80\x80\x80"));
    EXPECT_FALSE(IsValidUtf8Text("\xFE"));
    char out[8];
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(CopyUtf8Prefix(out, "a\xE4\xB8\x80" "b", 3), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(CopyUtf8Prefix(out, "a\xE4\xB8\x80", 4), 4);
    EXPECT_EQ(std::string(out, 4), "a\xE4\xB8\x80");
    EXPECT_EQ(out[4], 'z');  // no terminator when n bytes were copied
    EXPECT_EQ(CopyUtf8Prefix(out, "\xC0\x80", 4), -1);
    EXPECT_EQ(CopyUtf8Prefix(out, "a", 0), -1);
}

TEST(TextUtf8Checks, CaseChanges) {
    char text[] = "\xEF\xBC\xA1" "B\xEF\xBC\xBA" "c";
    EXPECT_TRUE(Utf8ToLower(text));
    EXPECT_STREQ(text, "\xEF\xBD\x81" "b\xEF\xBD\x9A" "c");
    EXPECT_TRUE(Utf8ToUpper(text));
    EXPECT_STREQ(text, "\xEF\xBC\xA1" "B\xEF\xBC\xBA" "C");
    char cut[] = "ab\xEF\xBC";
    EXPECT_FALSE(Utf8ToLower(cut));
    char16_t wide[] = u"AbZ\uFF21\uFF3A\uFF41";
    Utf16ToLower(wide);
    EXPECT_EQ(std::u16string(wide), u"abz\uFF41\uFF5A\uFF41");
}

TEST(TextUtf8Checks, Utf16ByteValidation) {
    const unsigned char pair[] = {0x3D, 0xD8, 0x00, 0xDE};
    const unsigned char lowFirst[] = {0x00, 0xDE, 0x41, 0x00};
    const unsigned char highLast[] = {0x41, 0x00, 0x3D, 0xD8};
    EXPECT_TRUE(IsValidUtf16Bytes(pair, 4, false));
    EXPECT_FALSE(IsValidUtf16Bytes(pair, 4, true));
    EXPECT_FALSE(IsValidUtf16Bytes(lowFirst, 4, false));
    EXPECT_FALSE(IsValidUtf16Bytes(highLast, 4, false));
    EXPECT_FALSE(IsValidUtf16Bytes(pair, 3, false));
    EXPECT_FALSE(IsValidUtf16Bytes(nullptr, 4, false));
    const char16_t a = u'a', s = 0xDC00;
    EXPECT_TRUE(IsNonSurrogateUnit(&a));
    EXPECT_FALSE(IsNonSurrogateUnit(&s));
    EXPECT_FALSE(IsNonSurrogateUnit(nullptr));
}

}  // namespace
