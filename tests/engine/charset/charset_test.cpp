// Character sets: the rules of each set, the allowed-character tables and the strict UTF-8
// decoder checked against Python's codecs, and the text helpers on whole characters.
#include "engine/charset/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/charset/charset_kinds.h"
#include "tests/engine/scoped_charset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;

using testing_support::ScopedCharSet;

using testing_support::Hex;

// Asks Python whether each byte sequence decodes with the codec as exactly one character;
// returns one '1' or '0' a sequence.
std::string PythonDecodesAsOneChar(const std::string& codec, const std::vector<std::string>& sequences) {
    std::string input;
    // Each sequence travels as one line of hex digits, since raw bytes could hold newlines or
    // zeros. The script splits its input on whitespace, so an empty sequence would vanish and
    // shift the answers after it; callers pass only non-empty ones.
    for (const auto& s : sequences) input += Hex(s) + "\n";
    // The codec name is pasted between single quotes, so it must be a plain name. The length test
    // counts characters: a pair that decodes as two single-byte characters gives '0'. Only
    // decoding errors become '0'; an unknown codec raises another exception and ends Python with a
    // failure status.
    std::string script =
        "import sys\n"
        "out=[]\n"
        "for line in sys.stdin.read().split():\n"
        "    try:\n"
        "        t=bytes.fromhex(line).decode('" + codec + "')\n"
        "        out.append('1' if len(t)==1 else '0')\n"
        "    except UnicodeDecodeError:\n"
        "        out.append('0')\n"
        "sys.stdout.write(''.join(out))\n";
    std::string out;
    // A failed run gives an empty string, not a row of '0's. Callers compare the answer's size
    // with the number of sequences first, so a broken run can't pass for "all rejected".
    if (RunTool({"python3", "-c", script}, &out, input) != 0) return {};
    return out;
}

// Puts the high byte first, so 0xA440 becomes the bytes A4 40. Codes must not exceed 0xFFFF, as
// higher bits are lost in the cast to char.
std::string Pair(unsigned code) { return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

// Every code of the allowed table at or above 0x100 decodes as one character with the codec.
void ExpectAllowedCodesDecode(int kind, const char* codec) {
    // The skip and ASSERT macros return from this function alone, which is why it returns void and
    // forms the whole body of the tests that call it.
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    ScopedCharSet set(kind);
    std::vector<std::string> pairs;
    std::vector<unsigned> codes;
    // Codes below 0x100 are left out because Pair would put a zero byte in front: 0x41 would
    // become 00 41, two characters to the codec.
    for (unsigned c = 0x100; c <= 0xFFFF; ++c) {
        if (CharSetIsAllowed(c)) {
            pairs.push_back(Pair(c));
            codes.push_back(c);
        }
    }
    ASSERT_FALSE(pairs.empty());
    std::string answer = PythonDecodesAsOneChar(codec, pairs);
    // The loop below indexes the answer by code, so it is only in range when the sizes match.
    ASSERT_EQ(answer.size(), pairs.size());
    int failures = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        // The counter rises only on a mismatch, because && stops before it otherwise. The first
        // nine are reported one by one, and the rest still count towards the final check.
        if (answer[i] != '1' && ++failures < 10) ADD_FAILURE() << std::hex << "allowed 0x" << codes[i] << " is no " << codec << " character";
    }
    EXPECT_EQ(failures, 0);
}

TEST(CharSetRules, SelectionAndNames) {
    ScopedCharSet restore(kCharSetBig5);
    CharSetSelect(9);
    EXPECT_EQ(CharSetGetKind(), 0);
    EXPECT_STREQ(CharSetCurrentName(), "Big5");
    EXPECT_TRUE(CharSetSelectByName("GB"));
    EXPECT_EQ(CharSetGetKind(), kCharSetGB2312);
    // An unknown name is refused and leaves the earlier selection in force, so GB2312 must still
    // be selected afterwards.
    EXPECT_FALSE(CharSetSelectByName("unicode"));
    EXPECT_EQ(CharSetGetKind(), kCharSetGB2312);
    EXPECT_TRUE(CharSetSelectByName("UTF16"));
    EXPECT_STREQ(CharSetCurrentName(), "UTF16");
    // Kind 7 is one past the last set. Its name is an empty string and not null, so the result can
    // be compared without a null check.
    EXPECT_STREQ(CharSetName(7), "");
    EXPECT_FALSE(CharSetSelectByName(std::string(300, 'a').c_str()));
}

TEST(CharSetRules, DoubleByteLengthsAndTerminator) {
    ScopedCharSet big5(kCharSetBig5);
    EXPECT_EQ(CharSetCharLen("\xA4\x40"), 2);
    EXPECT_EQ(CharSetCharLen("A"), 1);
    EXPECT_EQ(CharSetCharLen(""), 1);  // callers stop at the terminator themselves
    EXPECT_EQ(CharSetCharLen(nullptr), 0);
    EXPECT_TRUE(CharSetIsValidChar("\xA4\x40"));
    EXPECT_TRUE(CharSetIsValidChar("\xA4"));    // a terminator right after the lead byte
    EXPECT_FALSE(CharSetIsValidChar("AB"));     // a single byte followed by another character
    EXPECT_FALSE(CharSetIsValidChar(""));
    CharSetSelect(kCharSetUTF8);
    EXPECT_EQ(CharSetCharLen(""), 1);
    // A UTF-8 continuation byte can't start a character and gets length 0. A loop that steps by
    // this length must stop on 0 or it would never advance.
    EXPECT_EQ(CharSetCharLen("\x80"), 0);
}

TEST(CharSetRules, Utf8LengthsValidityAndWidth) {
    ScopedCharSet utf8(kCharSetUTF8);
    EXPECT_EQ(CharSetCharLen("\xC3\xA9"), 2);
    EXPECT_TRUE(CharSetIsValidChar("\xC3\xA9"));
    // Length and validity are separate questions. C0 80 has the shape of a two-byte character and
    // gets length 2, but it is an overlong form of U+0000, which only the validity check refuses.
    EXPECT_EQ(CharSetCharLen("\xC0\x80"), 2);
    EXPECT_FALSE(CharSetIsValidChar("\xC0\x80"));
    EXPECT_EQ(CharSetCharLen("\xE2\x80"), 0);
    // EA B0 80 is U+AC00, a Hangul syllable. The byte count alone doesn't make a character wide:
    // the four-byte U+1F600 below is not.
    EXPECT_TRUE(CharSetIsWideChar("\xEA\xB0\x80"));
    EXPECT_FALSE(CharSetIsWideChar("\xC3\xA9"));
    EXPECT_FALSE(CharSetIsWideChar("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(Utf8HasSupplementaryChar("a\xF0\x9F\x98\x80"));
    // The four-byte sequence must be complete to count. The next case, ED A0 80, is a surrogate
    // written in three bytes, and it doesn't count either.
    EXPECT_FALSE(Utf8HasSupplementaryChar("a\xF0\x9F\x98"));
    EXPECT_FALSE(Utf8HasSupplementaryChar("\xED\xA0\x80\xC3\xA9"));
}

TEST(CharSetRules, Utf16UnitsAndSurrogates) {
    ScopedCharSet utf16(kCharSetUTF16);
    // Units are stored low byte first: 3D D8 is 0xD83D and 00 DE is 0xDE00. The written-out zeros
    // form the two-byte terminator, since the literal adds just one zero byte itself.
    const char pair[] = "\x3D\xD8\x00\xDE\x41\x00\x00\x00";  // U+1F600 'A'
    EXPECT_EQ(CharSetCharLen(pair), 4);
    EXPECT_FALSE(CharSetIsValidChar(pair));
    // The count is in 16-bit units, so the surrogate pair adds two and 'A' one, although
    // CharSetCharLen steps over the pair as a single four-byte character.
    EXPECT_EQ(CharSetCharCount(pair), 3);
    EXPECT_EQ(CharSetByteLength(pair), 6);
    // The pair fills 4 bytes and 'A' would end at byte 6, so a limit of 5 gives 4.
    EXPECT_EQ(CharSetFitBytes(pair, 5), 4);
    EXPECT_EQ(CharSetFitBytes(pair, 0), 0);
    EXPECT_TRUE(CharSetIsWideChar("\x00\xAC\x00\x00"));  // U+AC00
    // A high surrogate right before the end is stepped as one unit.
    const char lone[] = "\x41\x00\x3D\xD8\x00\x00";
    // 'A' and the lone surrogate make 4 bytes. If the zero unit were taken as the surrogate's
    // second half, the walk would step past the terminator.
    EXPECT_EQ(CharSetByteLength(lone), 4);
    EXPECT_EQ(CharSetFitBytes(lone, 100), 4);
}

TEST(CharSetRules, ShiftJisHalfWidthKatakanaIsOneByteButWide) {
    ScopedCharSet sjis(kCharSetSJIS);
    EXPECT_EQ(CharSetCharLen("\xB1"), 1);
    EXPECT_TRUE(CharSetIsWideChar("\xB1"));
    // One byte fills two columns here, so a byte count can't stand in for a display width, nor the
    // other way round.
    EXPECT_EQ(StrDisplayWidth("\xB1"), 2);
    EXPECT_EQ(CharSetCharLen("\x82\xA0"), 2);
}

TEST(CharSetRules, Latin1AndKsc) {
    ScopedCharSet latin1(kCharSetLatin1);
    EXPECT_EQ(CharSetCharLen("\xE9"), 1);
    EXPECT_FALSE(CharSetIsWideChar("\xE9"));
    EXPECT_EQ(CharSetCharCount("caf\xE9"), 4);
    CharSetSelect(kCharSetKSC5601);
    // The trail byte matters as well as the lead: B0 pairs with A1 but not with 41.
    EXPECT_TRUE(CharSetIsDoubleBytePair(0xB0, 0xA1));
    EXPECT_FALSE(CharSetIsDoubleBytePair(0xB0, 0x41));
    EXPECT_TRUE(CharSetIsAllowed(0x0100));
}


// The lead-byte table answers as the sets' own slots do for every lead and trail byte.
TEST(CharSetRules, LeadTableAgreesWithTheSlots) {
    for (int kind = 0; kind <= 6; ++kind) {
        const CharSetLeadByte* table = CharSetLeadTable(kind);
        // These two sets have no lead table, so code that uses it must handle null. One entry per
        // first byte couldn't describe them: in UTF-8, E2 starts a three-byte character but has
        // length 0 when cut short.
        if (kind == kCharSetUTF8 || kind == kCharSetUTF16) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ASSERT_NE(table, nullptr) << kind;
        const qzutils::ICharSet& set = CharSetGet(kind);
        for (int lead = 0; lead < 256; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                // The third byte ends the text, and a trail of 0 covers a lead byte directly
                // before the terminator. As the table entry stays the same while the trail varies,
                // the checks also prove that the slots' length and width depend on the lead byte
                // alone.
                const char text[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
                ASSERT_LE(table[lead].length, 2);
                ASSERT_EQ(table[lead].length, set.CharLength(text)) << kind << ' ' << lead << ' ' << trail;
                ASSERT_EQ(table[lead].wide != 0, set.IsWideChar(text)) << kind << ' ' << lead << ' ' << trail;
            }
    }
    EXPECT_EQ(CharSetLeadTable(-1), nullptr);
    EXPECT_EQ(CharSetLeadTable(7), nullptr);
}
// Every pair the Big5 rule accepts is one character in Python's cp950.
TEST(CharSetPython, Big5PairRuleAgreesWithCp950) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // The set is fetched by kind and called directly, so this test doesn't depend on which set is
    // selected.
    const qzutils::ICharSet& big5 = CharSetGet(kCharSetBig5);
    std::vector<std::string> pairs;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0x30; trail <= 0xFF; ++trail)
            if (big5.IsDoubleBytePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
                pairs.push_back(Pair(lead * 256 + trail));
    // A lower bound on the pairs, so that a rule which accepts almost nothing can't pass merely
    // for want of pairs to reject.
    ASSERT_GT(pairs.size(), 13000u);
    std::string answer = PythonDecodesAsOneChar("cp950", pairs);
    ASSERT_EQ(answer.size(), pairs.size());
    // The message is built only when the check fails, so pairs is not indexed with npos when no
    // '0' is found.
    EXPECT_EQ(answer.find('0'), std::string::npos) << "first rejected pair: " << Hex(pairs[answer.find('0')]);
}

// This runs one way: each two-byte code in the table must be a character, but a cp950 character
// that the table lacks is no failure.
TEST(CharSetPython, Big5AllowedTableDecodesWithCp950) { ExpectAllowedCodesDecode(kCharSetBig5, "cp950"); }
TEST(CharSetPython, ShiftJisAllowedTableDecodesWithCp932) { ExpectAllowedCodesDecode(kCharSetSJIS, "cp932"); }

// The GB2312 table is exactly the hanzi rows that Python's gb2312 decodes.
TEST(CharSetPython, Gb2312AllowedTableEqualsHanziRows) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    ScopedCharSet gb(kCharSetGB2312);
    std::vector<std::string> pairs;
    std::vector<unsigned> codes;
    // The sweep covers 72 lead bytes by 94 trail bytes, 6768 pairs. Unlike the Big5 and Shift-JIS
    // checks, it includes codes the table refuses, so the comparison below works both ways.
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            pairs.push_back(Pair(lead * 256 + trail));
            codes.push_back(lead * 256 + trail);
        }
    std::string answer = PythonDecodesAsOneChar("gb2312", pairs);
    ASSERT_EQ(answer.size(), pairs.size());
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(CharSetIsAllowed(codes[i]), answer[i] == '1') << std::hex << codes[i];
    EXPECT_TRUE(CharSetIsAllowed(0xD7F9));
    // These five codes lie inside the swept rows but have no character assigned, which leaves 6763
    // hanzi of the 6768 pairs.
    for (unsigned c = 0xD7FA; c <= 0xD7FE; ++c) EXPECT_FALSE(CharSetIsAllowed(c));
    // Outside the hanzi rows only letters and digits.
    EXPECT_FALSE(CharSetIsAllowed(0xA1A1));
    EXPECT_TRUE(CharSetIsAllowed('z'));
    EXPECT_FALSE(CharSetIsAllowed('_'));
}

// The strict decoder says "one valid character" exactly when Python's UTF-8 decoder does.
TEST(CharSetPython, StrictUtf8DecoderAgreesWithPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // The list sits on the edges of the encoding: overlong forms such as C1 BF, the surrogates
    // from ED A0 80 to ED BF BF, and U+10FFFF as F4 8F BF BF with F4 90 80 80 just above it.
    std::vector<std::string> sequences = {
        "A", "\x7F", "\xC2\x80", "\xDF\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\xA0\x80",
        "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFE", "\xFF", "\x80", "\xBF", "\xC3\x28",
        "\xE2\x28\xA1", "\xE2\x82\x28", "\xF0\x28\x8C\xBC", "\xF0\x9F\x98\x80", "\xC3\xA9",
    };
    // Every two-byte sequence, and three- and four-byte ones around the boundaries.
    for (unsigned a = 0x80; a <= 0xFF; ++a)
        for (unsigned b = 0; b <= 0xFF; ++b) sequences.push_back({static_cast<char>(a), static_cast<char>(b)});
    // E0 and ED are the three-byte leads with a narrowed second byte: E0 needs at least A0 to
    // avoid overlong forms, and ED at most 9F to avoid surrogates. E1 and EF take the full range
    // 80 to BF.
    for (unsigned lead : {0xE0u, 0xE1u, 0xEDu, 0xEFu})
        for (unsigned b = 0x01; b <= 0xFF; ++b)
            for (unsigned c : {0x41u, 0x80u, 0xBFu, 0xC0u})
                sequences.push_back({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)});
    // F0 needs a second byte of at least 90 and F4 at most 8F. F3 is an ordinary lead, while F5
    // and F7 lie above U+10FFFF whatever follows.
    for (unsigned lead : {0xF0u, 0xF3u, 0xF4u, 0xF5u, 0xF7u})
        for (unsigned b = 0x01; b <= 0xFF; ++b)
            sequences.push_back({static_cast<char>(lead), static_cast<char>(b), '\x80', '\x80'});
    std::string answer = PythonDecodesAsOneChar("utf-8", sequences);
    ASSERT_EQ(answer.size(), sequences.size());
    int mismatches = 0;
    for (size_t i = 0; i < sequences.size(); ++i) {
        Utf8Char c = Utf8DecodeChar(sequences[i].c_str());
        // The decoder looks at the first character only, while Python judges the whole sequence,
        // so the length must also match for the two answers to mean the same.
        bool ours = c.valid && static_cast<size_t>(c.length) == sequences[i].size();
        if (ours != (answer[i] == '1') && ++mismatches < 10) ADD_FAILURE() << "sequence " << Hex(sequences[i]);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(CharSetAllowed, UnicodeTableAndDisallowedTexts) {
    ScopedCharSet utf8(kCharSetUTF8);
    EXPECT_TRUE(CharSetIsAllowed(0x4E00));
    EXPECT_TRUE(CharSetIsAllowed(0xAC00));
    // U+3164 and U+115F are Hangul fillers that show as blanks, and U+FA6E has no character
    // assigned.
    EXPECT_FALSE(CharSetIsAllowed(0x3164));
    EXPECT_FALSE(CharSetIsAllowed(0x115F));
    EXPECT_FALSE(CharSetIsAllowed(0xFA6E));
    // An empty text holds nothing disallowed, so a caller that needs a non-empty text must test
    // for that itself.
    EXPECT_FALSE(CharSetHasDisallowedChar(""));
    EXPECT_FALSE(CharSetHasDisallowedChar("abc\xE4\xB8\x80"));            // abc U+4E00
    EXPECT_TRUE(CharSetHasDisallowedChar("ab c"));
    EXPECT_TRUE(CharSetHasDisallowedChar("a\xF0\x9F\x98\x80"));          // 4-byte character
    EXPECT_TRUE(CharSetHasDisallowedChar("a\xE4\xB8"));                  // cut short
    CharSetSelect(kCharSetBig5);
    EXPECT_FALSE(CharSetHasDisallowedChar("Ab1\xA4\x40"));
    EXPECT_TRUE(CharSetHasDisallowedChar("\xA1\x40"));                    // punctuation row
    EXPECT_TRUE(CharSetHasDisallowedChar("ab\xA4"));                      // lone lead byte at the end
    CharSetSelect(kCharSetUTF16);
    // The first byte is zero but doesn't end the text: the units are U+4E00 and 'A', and only a
    // whole zero unit terminates.
    EXPECT_FALSE(CharSetHasDisallowedChar("\x00\x4E\x41\x00\x00\x00"));
    EXPECT_TRUE(CharSetHasDisallowedChar("\x3D\xD8\x00\xDE\x00\x00"));
}

TEST(CharSetKinds, NumberingsMapToEachOther) {
    // Several settings share a kind: 3 and 4 give kind 3, while 0, 5 and the unknown 99 give kind
    // 0. So a setting can't be recovered from a kind, and only kind and xmlKind are checked in
    // both directions. In every row xmlKind equals (kind + 2) % 7, as with 5 and 0.
    struct Row { int setting, kind, xmlKind, codePage; } rows[] = {
        {0, 0, 2, 950}, {1, 1, 3, 936}, {2, 2, 4, 932}, {3, 3, 5, 1252}, {4, 3, 5, 1252},
        {5, 0, 2, 950}, {6, 4, 6, 949}, {7, 5, 0, 65001}, {8, 6, 1, 1200}, {99, 0, 2, 950},
    };
    for (const Row& r : rows) {
        int kind = CharSetKindFromSetting(r.setting);
        EXPECT_EQ(kind, r.kind) << r.setting;
        EXPECT_EQ(TextCodePageKindFromCharSetKind(kind), r.xmlKind) << r.setting;
        EXPECT_EQ(CharSetKindFromTextCodePageKind(r.xmlKind), r.kind);
        EXPECT_EQ(TextCodePageKindCodePage(r.xmlKind), r.codePage);
        EXPECT_NE(CodePageIconvName(r.codePage), nullptr);
    }
    EXPECT_STREQ(TextCodePageKindName(4), "SHITF-JIS");
    EXPECT_EQ(TextCodePageKindCodePage(7), 0);
    // An unlisted code page yields null, so the name must be checked before it is used.
    EXPECT_EQ(CodePageIconvName(437), nullptr);
    // Languages have their own numbering: language 3 means Shift-JIS, whereas setting 3 above
    // leads to code page 1252.
    EXPECT_EQ(CharSetKindForLanguage(3), kCharSetSJIS);
    EXPECT_STREQ(LanguageFolderName(2), "gb");
    EXPECT_STREQ(LanguageFolderName(9), "big5");
}

TEST(CharSetText, CopyCharsNKeepsWholeCharacters) {
    ScopedCharSet big5(kCharSetBig5);
    char out[16];
    // The limit counts bytes without the terminator, so the buffer needs one more. 'a' takes one
    // byte and A4 40 would end at byte 3, so a limit of 2 keeps only 'a'. The literal is split
    // because 'b' is a hex digit and would be read into the \x40 escape.
    EXPECT_STREQ(CopyCharsN(out, "a\xA4\x40" "b", 2), "a");
    EXPECT_STREQ(CopyCharsN(out, "a\xA4\x40" "b", 3), "a\xA4\x40");
    EXPECT_STREQ(CopyCharsN(out, "a\xA4\x40" "b", 10), "a\xA4\x40" "b");
    EXPECT_STREQ(CopyCharsN(out, nullptr, 5), "");
    EXPECT_STREQ(CopyCharsN(out, "abc", 0), "");
    EXPECT_EQ(CopyCharsN(nullptr, "abc", 2), nullptr);
    // A lone lead byte at the end is copied alone, without the terminator behind it.
    EXPECT_STREQ(CopyCharsN(out, "ab\xA4", 10), "ab\xA4");
}

TEST(CharSetText, WidthAndTruncation) {
    ScopedCharSet big5(kCharSetBig5);
    EXPECT_EQ(StrDisplayWidth("ab\xA4\x40"), 4);
    EXPECT_EQ(StrDisplayWidth(nullptr), 0);
    char text[16];
    // The truncating helpers cut the text in place, so they need a writable array that is filled
    // again before a case that expects the full text.
    std::strcpy(text, "ab\xA4\x40");
    // "ab" fills two columns and the wide character would bring it to four, so a width of 3 drops
    // it whole.
    EXPECT_STREQ(StrTruncateWidth(text, 3), "ab");
    std::strcpy(text, "ab\xA4\x40");
    EXPECT_STREQ(StrTruncateWidth(text, 0), "");
    std::strcpy(text, "a\xA4\x40" "b");
    EXPECT_STREQ(StrTruncateBytes(text, 2), "a");
    std::strcpy(text, "a\xA4\x40" "b");
    EXPECT_STREQ(StrTruncateBytes(text, 4), "a\xA4\x40" "b");
    EXPECT_STREQ(StrTruncateBytes(text, 0), "");
    std::strcpy(text, "AB\xA4" "Ac");  // the 'A' after the lead byte is its trail byte
    EXPECT_STREQ(StrToLowerChars(text), "ab\xA4" "Ac");
    char lower[16];
    EXPECT_STREQ(StrCopyLower(lower, "XY\xA4Z"), "xy\xA4Z");
}

TEST(CharSetText, WidthForBytesCountsWholeCharactersOnly) {
    ScopedCharSet big5(kCharSetBig5);
    EXPECT_FALSE(IsUtf8CharSet());
    EXPECT_EQ(TextWidthForBytes("\xA4\x40" "ab", 1), 0);  // the wide character ends at byte 2
    EXPECT_EQ(TextWidthForBytes("\xA4\x40" "ab", 2), 2);
    EXPECT_EQ(TextWidthForBytes("\xA4\x40" "ab", 3), 3);
    EXPECT_EQ(TextWidthForBytes("\xA4\x40" "ab", 99), 4);
    EXPECT_EQ(TextWidthForBytes(nullptr, 3), 0);
    // Locals are destroyed in reverse order, so this inner selection ends before the Big5 one that
    // encloses it.
    ScopedCharSet utf8(kCharSetUTF8);
    EXPECT_TRUE(IsUtf8CharSet());
    // The three-byte character ends at byte 4. With 3 bytes only 'a' counts, giving 1; with 4 the
    // wide character adds two columns, giving 3.
    EXPECT_EQ(TextWidthForBytes("a\xE4\xB8\xAD", 3), 1);
    EXPECT_EQ(TextWidthForBytes("a\xE4\xB8\xAD", 4), 3);
    EXPECT_EQ(TextWidthForBytes("a\xFF" "b", 3), 1);  // an invalid byte ends the walk
}

// Every walker on every set over short texts in exactly sized buffers: under AddressSanitizer
// a read past the terminator fails the test.
TEST(CharSetText, WalkersStayInsideTruncatedTexts) {
    // The values include a zero for early terminators, UTF-8 leads for two, three and four bytes
    // (C3, E2, F0), and D8 and DC, which as high bytes form UTF-16 surrogates. Three positions
    // give 14 * 14 * 14 = 2744 combinations for each set.
    const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0xA4, 0xB1, 0xC3, 0xD8, 0xDC, 0xE2, 0xF0, 0xFE, 0xFF};
    for (int kind = 0; kind <= 6; ++kind) {
        ScopedCharSet set(kind);
        for (unsigned char a : bytes)
            for (unsigned char b : bytes)
                for (unsigned char c : bytes) {
                    unsigned char text[3] = {a, b, c};
                    for (size_t len = 1; len <= 3; ++len) {
                        // Exactly len bytes plus the terminator (two zero bytes for UTF-16).
                        size_t size = len + (kind == kCharSetUTF16 ? 2 + (len & 1) : 1);
                        // The parentheses zero the buffer, so whatever the copy below leaves
                        // untouched is the terminator. For UTF-16 an odd length gets one more zero
                        // to complete its last unit: lengths 1, 2 and 3 give sizes 4, 4 and 6.
                        std::unique_ptr<char[]> buffer(new char[size]());
                        std::memcpy(buffer.get(), text, len);
                        const char* p = buffer.get();
                        char out[8];
                        (void)CharSetByteLength(p);
                        (void)CharSetCharCount(p);
                        (void)CharSetFitBytes(p, 3);
                        (void)CharSetHasDisallowedChar(p);
                        (void)StrDisplayWidth(p);
                        // The limit of 7 leaves room in out for a one-byte terminator.
                        CopyCharsN(out, p, 7);
                        StrCopyLower(out, p);
                        // The next three helpers change their argument, so they work on a copy of
                        // exactly the same size. They run in sequence on that copy, each on what
                        // the one before left.
                        std::unique_ptr<char[]> copy(new char[size]);
                        std::memcpy(copy.get(), p, size);
                        StrToLowerChars(copy.get());
                        StrTruncateWidth(copy.get(), 1);
                        StrTruncateBytes(copy.get(), 1);
                        (void)Utf8HasSupplementaryChar(p);
                        (void)Utf8DecodeChar(p);
                    }
                }
    }
}

}  // namespace
