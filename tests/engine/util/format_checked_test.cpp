// The checked formatter: well-typed conversions equal the C library's printf; anything that
// does not fit its argument, or has none, renders as "??".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/util/format_checked.h"

namespace {

template <class... A>
std::string Printf(const char* fmt, A... a) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, fmt, a...);
    return buffer;
}

// Every combination of the flags with widths and precisions, on every conversion, against the
// C library: the integers in 64 bits, infinities and NaNs, null and other pointers, characters
// with the zero flag (which pads them with spaces).
TEST(FormatChecked, FlagCombinationsMatchPrintf) {
    const char* const flagSets[] = {"", "-", "+", " ", "#", "0", "-+", "+0", " 0", "#0", "-#", "+ ", "-0", "+#0", "- #0+"};
    const char* const widths[] = {"", "1", "9", "24"};
    const char* const precisions[] = {"", ".0", ".1", ".5", ".12"};
    const long long ints[] = {0, 1, -1, 8, 255, -255, INT64_MIN, INT64_MAX};
    const double doubles[] = {0.0, -0.0, 1.5, -2.25, 1e300, -1e-300, 123456.789, 99999.5,
                              HUGE_VAL, -HUGE_VAL, std::nan("")};
    int compared = 0;
    for (const char* flags : flagSets)
        for (const char* width : widths)
            for (const char* precision : precisions) {
                const std::string spec = std::string("[%") + flags + width + precision;
                for (long long v : ints) {
                    for (const char* c : {"d", "i", "u", "o", "x", "X"}) {
                        const std::string ours = spec + "I64" + c + "]", standard = spec + "ll" + c + "]";
                        EXPECT_EQ(FormatCheckedString(ours.c_str(), v), Printf(standard.c_str(), v)) << standard;
                        ++compared;
                    }
                }
                for (double v : doubles)
                    for (const char* c : {"e", "E", "f", "F", "g", "G", "a", "A"}) {
                        const std::string f = spec + c + "]";
                        EXPECT_EQ(FormatCheckedString(f.c_str(), v), Printf(f.c_str(), v)) << f;
                        ++compared;
                    }
                if (*precision) continue;  // neither a character nor a pointer takes a precision
                const std::string character = spec + "c]";
                EXPECT_EQ(FormatCheckedString(character.c_str(), 'q'), Printf(character.c_str(), 'q')) << character;
                int local = 0;
                for (const void* pointer : {static_cast<const void*>(nullptr), static_cast<const void*>(&local)}) {
                    const std::string f = spec + "p]";
                    EXPECT_EQ(FormatCheckedString(f.c_str(), pointer), Printf(f.c_str(), pointer)) << f;
                }
                compared += 3;
            }
    EXPECT_GT(compared, 10000);
}

TEST(FormatChecked, MatchesPrintfForWellTypedConversions) {
    EXPECT_EQ(FormatCheckedString("%d", 42), Printf("%d", 42));
    EXPECT_EQ(FormatCheckedString("%5d|%-5d|%05d|%+d", 7, 7, 7, 7), Printf("%5d|%-5d|%05d|%+d", 7, 7, 7, 7));
    EXPECT_EQ(FormatCheckedString("%x %X %o %#x", 255u, 255u, 8u, 255u), Printf("%x %X %o %#x", 255u, 255u, 8u, 255u));
    EXPECT_EQ(FormatCheckedString("%u", 4000000000u), Printf("%u", 4000000000u));
    EXPECT_EQ(FormatCheckedString("%.3f %e %g", 3.14159, 12345.678, 0.0001), Printf("%.3f %e %g", 3.14159, 12345.678, 0.0001));
    EXPECT_EQ(FormatCheckedString("%s|%10s|%-10s|%.2s", "abc", "abc", "abc", "abc"),
              Printf("%s|%10s|%-10s|%.2s", "abc", "abc", "abc", "abc"));
    EXPECT_EQ(FormatCheckedString("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(FormatCheckedString("%lld %I64d", 1234567890123LL, -1234567890123LL), "1234567890123 -1234567890123");
    EXPECT_EQ(FormatCheckedString("%*d|%-*d|%.*f", 6, 12, 4, 3, 2, 1.0), Printf("%*d|%-*d|%.*f", 6, 12, 4, 3, 2, 1.0));
    EXPECT_EQ(FormatCheckedString("100%% %s", std::string("done")), "100% done");
}

TEST(FormatChecked, LengthModifiersFollowWindowsSizes) {
    // long is 32 bits in the texts' home system; wider arguments are cut like printf would.
    EXPECT_EQ(FormatCheckedString("%d", 0x100000001LL), "1");
    EXPECT_EQ(FormatCheckedString("%ld", 0x1FFFFFFFFLL), "-1");
    EXPECT_EQ(FormatCheckedString("%x", -1), "ffffffff");
    EXPECT_EQ(FormatCheckedString("%hd %hhu", 70000, 300), Printf("%hd %hhu", static_cast<short>(70000), 300 & 0xFF));
    EXPECT_EQ(FormatCheckedString("%llx", -1LL), "ffffffffffffffff");
}

TEST(FormatChecked, MismatchesAndMissingArgumentsRenderQuestionMarks) {
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {FormatCheckedString("%s", 5), "??"},
        {FormatCheckedString("%d", "text"), "??"},
        {FormatCheckedString("%f", 3), "??"},
        {FormatCheckedString("%d", 2.5), "??"},
        {FormatCheckedString("a%db%sc"), "a??b??c"},
        {FormatCheckedString("%d %d", 1), "1 ??"},
        {FormatCheckedString("%n", 1), "??"},
        {FormatCheckedString("%ls", "x"), "??"},
        {FormatCheckedString("%y", 1), "??"},
        {FormatCheckedString("end %"), "end ??"},
        {FormatCheckedString("%99999d", 1), "??"},
        {FormatCheckedString("%*d", "w", 1), "??"},
        // A mismatch consumes its argument, so the rest stay in place.
        {FormatCheckedString("%s=%d", 1, 2), "?" "?=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatChecked, NullTextAndPositionalArguments) {
    const char* none = nullptr;
    EXPECT_EQ(FormatCheckedString("[%s]", none), "[(null)]");
    EXPECT_EQ(FormatCheckedString("%2$s %1$s", "world", "hello"), "hello world");
    EXPECT_EQ(FormatCheckedString("%3$d", 1, 2), "??");
}

TEST(FormatChecked, BufferFormCutsAndTerminatesAndReportsFullLength) {
    char buffer[6];
    EXPECT_EQ(FormatChecked(buffer, sizeof buffer, "%s-%d", "abcdef", 12), 9);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(FormatChecked(buffer, 1, "xyz"), 3);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FormatChecked(nullptr, 0, "%d", 123), 3);
    std::string longText(3000, 'q');
    EXPECT_EQ(FormatCheckedString("<%s>", longText), "<" + longText + ">");
}

}  // namespace
