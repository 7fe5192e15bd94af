// Command words, string tables, time texts (against Python's strftime), the 6-bit text, IPv4
// helpers, buffer formatting and the shortcut resolvers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/system_utils.h"
#include "engine/util/text_words.h"
#include "engine/util/time_format.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedTimeZone;

using testing_support::RunTool;

// Runs the text helpers on fixed inputs and checks the returned count or pointer together with the
// text left behind. Command words and collected strings are read back by index alone through
// CommandWordAt and StringAt, so a split or collect call must come directly before the reads that
// check it, and the next such call replaces what they see. Tests of local time hold a
// ScopedTimeZone, since their results depend on the zone.
struct WordsCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(CommandWords, SplitsAtSpacesAndKeepsQuotedParts) {
    const WordsCase cases[] = {
        {"give \"red box\" 5", {"give", "red box", "5"}},
        {"  a  ", {"a"}},
        {"", {}},
        {"one\"two\"", {"onetwo"}},  // the quotes join, they do not separate
        {"say \"unclosed text", {"say", "unclosed text"}},
        {"\xA4\x40\xA4\x40 b", {"\xA4\x40\xA4\x40", "b"}},
    };
    for (const auto& c : cases) {
        // Asserted, so that a wrong count ends the test before words are compared by index.
        ASSERT_EQ(SplitCommandWords(c.text), static_cast<int>(c.words.size())) << c.text;
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(CommandWordAt(static_cast<int>(i)), c.words[i]) << c.text;
    }
    // A null text also clears the previous result: the last case left a word at index 0, which now
    // reads as "". An index outside the words gives an empty text, not null.
    EXPECT_EQ(SplitCommandWords(nullptr), 0);
    EXPECT_STREQ(CommandWordAt(0), "");
    EXPECT_STREQ(CommandWordAt(-1), "");
}

TEST(CommandWords, OverlongInputIsCutNotOverflowed) {
    std::string many;
    // Forty words, w0 to w39, overfill the table. The surplus is dropped from the end, so index 15
    // still holds w15.
    for (int i = 0; i < 40; ++i) many += "w" + std::to_string(i) + " ";
    EXPECT_EQ(SplitCommandWords(many.c_str()), kCommandWordCount);
    EXPECT_STREQ(CommandWordAt(15), "w15");
    // A 40-byte word keeps its first 32 bytes; a double-byte character is never split.
    std::string longWord(31, 'x');
    // 31 + 2 + 7 = 40 bytes. Byte 32 is the lead byte \xA4, so the word is cut to 31 bytes. Its
    // remainder is skipped up to the space and does not become a word of its own.
    longWord += "\xA4\x40" "yyyyyyy";
    ASSERT_EQ(SplitCommandWords((longWord + " next").c_str()), 2);
    EXPECT_EQ(std::string(CommandWordAt(0)), std::string(31, 'x'));
    EXPECT_STREQ(CommandWordAt(1), "next");
}

TEST(CommandWords, NulListsFirstWordAndStringTable) {
    // The empty entry after "beta" ends the list, so "gamma" is not counted although it lies
    // within the size.
    const char list[] = "alpha\0beta\0\0gamma";
    EXPECT_EQ(SplitNulList(list, sizeof list), 2);
    EXPECT_STREQ(CommandWordAt(1), "beta");
    // Without a zero byte inside the given size the entry has no end and is not counted.
    const char unterminated[] = {'a', 'b'};
    EXPECT_EQ(SplitNulList(unterminated, sizeof unterminated), 0);

    char first[33], rest[193];
    EXPECT_TRUE(SplitFirstWord("/w name hello there", first, rest));
    EXPECT_STREQ(first, "/w");
    EXPECT_STREQ(rest, "name hello there");
    // A leading space means there is no first word, hence false, but the remainder is still
    // stored.
    EXPECT_FALSE(SplitFirstWord(" x", first, rest));
    EXPECT_STREQ(rest, "x");

    const char strings[] = "one\0two\0three";  // three terminated texts
    EXPECT_EQ(CollectStrings(strings, sizeof strings, 10, 10), 3);
    EXPECT_STREQ(StringAt(2), "three");
    // Past the end StringAt gives null, where CommandWordAt gives "".
    EXPECT_EQ(StringAt(3), nullptr);
    // With a limit of 2 the three-character texts still pass, and the five-character one ends the
    // count at 2.
    EXPECT_EQ(CollectStrings(strings, sizeof strings, 10, 2), 2);  // "three" is longer than 2 + 1
    // The third argument limits the number of texts, so "three" is left out although its length is
    // allowed.
    EXPECT_EQ(CollectStrings(strings, sizeof strings, 2, 10), 2);

    char t1[] = "ab  ";
    EXPECT_STREQ(TrimTrailingSpaces(t1), "ab");
    char t2[] = "   ";
    // A text of spaces alone is not trimmed at all.
    EXPECT_STREQ(TrimTrailingSpaces(t2), "   ");
}

// Every formatter over a set of times, local and UTC, equals Python's strftime.
TEST(TimeFormatPython, EqualsStrftimeInTwoZones) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // In UTC, 951782400 is 29 February 2000 and 1735689599 is the last second of 2024, which is
    // already 2025 in both Asian zones. 4102444799 does not fit a signed 32-bit integer, and
    // -86400 lies before the epoch.
    const int64_t times[] = {0, 951782400, 1234567890, 1700000000, 1735689599, 4102444799LL, -86400};
    for (const char* zone : {"UTC", "Asia/Taipei", "Asia/Kolkata"}) {
        // Must stay in force until the Python process below has run, because its localtime has to
        // use the same zone.
        ScopedTimeZone tz(zone);
        std::string ours, input;
        for (int64_t t : times) {
            char b[64];
            // Every formatter writes to the same b, so each text is appended before the next call.
            // The order of the ten fields must match the list in the script, as the outputs are
            // compared as one string.
            ours += FormatLocalDateTime(b, sizeof b, t) + std::string("|");
            ours += FormatUtcDateTime(b, sizeof b, t) + std::string("|");
            ours += FormatLocalTime(b, sizeof b, t) + std::string("|");
            ours += FormatUtcDateTimeDash(b, sizeof b, t) + std::string("|");
            ours += FormatLocalDateTimeDash(b, sizeof b, t) + std::string("|");
            ours += FormatLocalYearMonth(b, sizeof b, t) + std::string("|");
            ours += FormatUtcDate8(b, sizeof b, t) + std::string("|");
            ours += FormatLocalStamp(b, sizeof b, t) + std::string("|");
            FormatDateTime(t, b, sizeof b);
            ours += b + std::string("|");
            FormatDate(t, b, sizeof b);
            ours += b + std::string("\n");
            input += std::to_string(t) + " ";
        }
        std::string script =
            "import sys,time\n"
            "for t in map(int, sys.stdin.read().split()):\n"
            "    l=time.localtime(t); u=time.gmtime(t); f=time.strftime\n"
            "    print('|'.join([f('%Y/%m/%d %H:%M:%S',l), f('%Y/%m/%d %H:%M:%S',u), f('%H:%M:%S',l),\n"
            "        f('%Y-%m-%d %H:%M:%S',u), f('%Y-%m-%d %H:%M:%S',l), f('%Y%m',l), f('%Y%m%d',u),\n"
            "        f('%b %d %H:%M:%S',l), f('%Y/%m/%d %H:%M:%S',l), f('%Y/%m/%d',l)]))\n";
        std::string python;
        // A failed script is reported here and not as a formatting difference.
        ASSERT_EQ(RunTool({"python3", "-c", script}, &python, input), 0);
        EXPECT_EQ(ours, python) << zone;
    }
}

TEST(TimeFormat, SmallestSizesAndHourHelpers) {
    ScopedTimeZone tz("Asia/Taipei");
    char b[32];
    const char* r = FormatLocalDate8(b, 8, 1700000000);
    // Eight digits need nine bytes with the terminator. A refused size returns an empty text that
    // is not b, so callers must use the returned pointer and not the buffer.
    EXPECT_STREQ(r, "");
    EXPECT_NE(r, b);
    EXPECT_EQ(FormatLocalDate8(b, 9, 1700000000), b);
    EXPECT_EQ(std::strlen(b), 8u);
    // The smallest accepted size can exceed the text: "197001" takes 7 bytes with its terminator,
    // yet 7 is refused and 8 accepted.
    EXPECT_STREQ(FormatUtcYearMonth(b, 7, 0), "");
    EXPECT_STREQ(FormatUtcYearMonth(b, 8, 0), "197001");
    EXPECT_STREQ(FormatUtcTime(b, 19, 0), "");

    int64_t t = MakeLocalTime(2024, 2, 29, 13, 0, 0);
    EXPECT_STREQ(FormatLocalDateTime(b, sizeof b, t), "2024/02/29 13:00:00");
    // 13:29:59 is the last second that rounds down to 13:00.
    EXPECT_EQ(RoundToNearestHour(t + 29 * 60 + 59), t);
    EXPECT_EQ(RoundToNearestHour(t + 30 * 60), t + 3600);  // a tie goes to the later hour
    EXPECT_EQ(RoundToNearestHour(t + 3599), t + 3600);

    // The clock takes microseconds. At 13:10:00, 3600 - 600 = 3000 seconds remain.
    ManualClock clock(0, (t + 600) * 1000000LL);
    SetClockSource(&clock);
    EXPECT_EQ(SecondsToNextHour(), 3000);
    // The clock is a local object, so it must stop being the source before it is destroyed.
    SetClockSource(nullptr);
}

TEST(TimeFormat, HalfHourZoneRoundsToLocalHours) {
    ScopedTimeZone tz("Asia/Kolkata");  // UTC+5:30
    int64_t t = MakeLocalTime(2024, 1, 1, 10, 0, 0);
    // 10:00 here is 04:30 UTC. Rounding the UTC hour would move both times to a local half hour,
    // 10:30 or 09:30.
    EXPECT_EQ(RoundToNearestHour(t + 100), t);
    EXPECT_EQ(RoundToNearestHour(t - 100), t);
}

TEST(SixBitText, EncodesAndDecodes) {
    char text[32];
    const uint8_t a = 0x41;
    // 0x41 is 01 000001 in binary: the low six bits give 1, the remaining two give 1, hence "11".
    EXPECT_EQ(SixBitEncode(text, sizeof text, &a, 1), 2);
    EXPECT_STREQ(text, "11");
    uint8_t bytes[16];
    // A size of 0 does not refuse the byte, while the size of 2 further down is enforced.
    EXPECT_EQ(SixBitDecode(bytes, "11", 0), 1);
    EXPECT_EQ(bytes[0], 0x41);
    // 0xFFFFFF gives four '/' (63); the lowest 6 bits come first.
    const uint8_t ff[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SixBitEncode(text, sizeof text, ff, 3), 4);
    EXPECT_STREQ(text, "////");
    const uint8_t data[] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x30, 0xAB};
    for (size_t n = 1; n <= sizeof data; ++n) {
        int chars = SixBitEncode(text, sizeof text, data, n);
        // Three bytes make four characters, and a rest of one or two bytes makes two or three,
        // without padding: 7 bytes give 8 + 2 = 10.
        EXPECT_EQ(static_cast<size_t>(chars), n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0));
        EXPECT_EQ(SixBitDecode(bytes, text, n), static_cast<int>(n));
        EXPECT_EQ(std::memcmp(bytes, data, n), 0);
    }
    EXPECT_EQ(SixBitDecode(bytes, "1111", 2), 0);  // three bytes do not fit two
    EXPECT_EQ(SixBitEncode(text, 3, ff, 3), 0);    // nor four characters three bytes
    // Empty input returns 0 just as a refusal does, so the result alone cannot tell them apart.
    EXPECT_EQ(SixBitEncode(text, sizeof text, ff, 0), 0);
}

TEST(HostAddresses, PrivateRanges) {
    EXPECT_TRUE(IsPrivateIPv4(10, 0));
    EXPECT_TRUE(IsPrivateIPv4(172, 16));
    EXPECT_TRUE(IsPrivateIPv4(172, 31));
    // The private 172 block ends at second octet 31.
    EXPECT_FALSE(IsPrivateIPv4(172, 32));
    EXPECT_TRUE(IsPrivateIPv4(192, 168));
    EXPECT_FALSE(IsPrivateIPv4(192, 169));
    EXPECT_TRUE(IsPrivateIPv4Text("172.20.1.1"));
    EXPECT_FALSE(IsPrivateIPv4Text("172.32.1.1"));
    EXPECT_FALSE(IsPrivateIPv4Text(nullptr));
    char address[46];
    if (GetPublicIPv4(address)) {
        EXPECT_GE(std::strlen(address), 7u);
    }
}

TEST(BufferFormatting, PrintfFormsAndWideForm) {
    char b[8];
    EXPECT_EQ(FormatToBuffer(b, sizeof b, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(b, "12-ab");
    // The narrow form returns the 7 characters stored, not the 10 that the whole text needs.
    EXPECT_EQ(FormatToBuffer(b, sizeof b, "%s", "0123456789"), 7);
    EXPECT_STREQ(b, "0123456");
    std::string s;
    EXPECT_EQ(FormatString(s, "%05.1f|%x", 3.14159, 255u), "003.1|ff");

    char16_t wide[8];
    EXPECT_EQ(FormatWideToBuffer(wide, 8, u"%s=%d", u"\u4E00\u4E8C", 42), 5);
    EXPECT_EQ(std::u16string(wide), u"\u4E00\u4E8C=42");
    // The wide form returns the full length of 6 although only three characters and the terminator
    // fit.
    EXPECT_EQ(FormatWideToBuffer(wide, 4, u"%s", u"abcdef"), 6);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(FormatWideToBuffer(wide, 8, u"%d", u"text"), 2);
    EXPECT_EQ(std::u16string(wide), u"??");
}

TEST(ShellLinks, ResolversFailAndPlainFilesPass) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "real.txt", "x");
    // Starts non-empty to show that a failing resolver clears the buffer.
    char out[260] = "junk";
    EXPECT_EQ(ResolveShellLink(0, (dir / "a.lnk").c_str(), out), kShellLinkFailure);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(ResolveShellLinkPath((dir / "a.lnk").c_str(), out));
    EXPECT_TRUE(ResolveFileOrLink((dir / "real.txt").c_str(), out));
    EXPECT_EQ(std::string(out), dir / "real.txt");
    // The buffer still holds the path of the successful call, which this failure has to remove.
    EXPECT_FALSE(ResolveFileOrLink((dir / "missing").c_str(), out));
    EXPECT_STREQ(out, "");
}

}  // namespace
