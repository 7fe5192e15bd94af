// The shared small texts: durations, dates (against Python's calendar), the server template
// formatter, colour codes, the stat and level tables, templates with numbers, the zodiac and the
// friend profile, and the texts of the string tables formatted as glibc's snprintf formats them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/ui_logic/text/text_formatters.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

using window_logic_test::WindowLogicHarness;

TEST(TextFormatters, DurationsShowTheirNonZeroParts) {
    WindowLogicHarness h(false);
    for (int id : {629, 630, 631, 632}) h.UseText(id, {"%d"});
    h.UseText(767, {"%.1f"});
    h.UseText(900, {"%s", "%s"});
    const struct {
        std::string shown, expected;
    } cases[] = {
        {FormatDuration(86400 + 3600 + 60 + 1), "T629[1]T630[1]T631[1]T632[1]"},
        {FormatDuration(3600), "T630[1]"},
        {FormatDuration(2 * 86400 + 59), "T629[2]T632[59]"},
        {FormatDuration(0), "T632[0]"},
        {FormatDuration(-30), "T632[0]"},
        {FormatDurationTenths((86400 + 3600 + 60) * 1000LL + 1500), "T629[1]T630[1]T631[1]T767[1.5]"},
        {FormatDurationTenths(3600 * 1000), "T630[1]"},
        {FormatDurationTenths(25 * 3600 * 1000), "T629[1]T630[1]"},
        {FormatDurationTenths(100), "T767[0.1]"},
        {FormatDurationTenths(99), "T632[0]"},
        {FormatDurationTenths(-1000), "T632[0]"},
        // Each call gives its own text: two durations in one line stay two.
        {MsgStringF(900, FormatDuration(60), FormatDuration(120)), "T900[T631[1]|T631[2]]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST(TextFormatters, DatesAgreeWithPythonsCalendar) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
    // For every year 1969 to 2401, months 0 to 13 and days 0 to 32: the date's text when Python
    // takes it as a date from 1970 on, else "??"; one line each.
    const char* script = R"(
import datetime
for y in range(1969, 2402):
    for m in range(0, 14):
        for d in range(0, 33):
            try:
                ok = y >= 1970 and datetime.date(y, m, d) is not None
            except ValueError:
                ok = False
            print(datetime.date(y, m, d).strftime('%Y/%m/%d') if ok else '??')
)";
    std::string python;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &python), 0);
    std::string ours;
    char text[16];
    for (uint32_t y = 1969; y <= 2401; ++y)
        for (uint32_t m = 0; m <= 13; ++m)
            for (uint32_t d = 0; d <= 32; ++d) {
                const uint32_t date = y * 10000 + m * 100 + d;
                ours += FormatDate(text, sizeof text, date);
                ours += '\n';
                EXPECT_EQ(IsValidDate(date), std::strcmp(text, "??") != 0) << date;
            }
    EXPECT_EQ(ours, python);
    EXPECT_TRUE(IsValidDate(99991231));
    EXPECT_FALSE(IsValidDate(100000101));
    EXPECT_STREQ(FormatDate(text, 6, 20240229), "2024/") << "cut to the buffer";
}

TEST(TextFormatters, ServerTemplatesTakeANumberAndTwoTextsAndNothingElse) {
    const struct {
        const char* format;
        uint32_t number;
        const char* first;
        const char* second;
        const char* shown;
        bool accepted;
    } cases[] = {
        {"%s%%%d", 1, "a", "b", "??%??", false},
        {"Got %d of %s from %s", 5, "gold", "Mia", "Got 5 of gold from Mia", true},
        {"%u", 4294967295u, "", "", "4294967295", true},
        {"%i and %s", 7, "x", "y", "7 and x", true},
        {"%-08ld|%5.2s|%#s", 7, "a", "b", "7|a|b", true},
        {"%I64d %ws", 3, "a", "b", "3 a", true},
        {"%*d", 1, "a", "b", "??", false},
        {"%**d and %s", 1, "a", "b", "?? and a", false},  // a second asterisk is skipped too
        {"%*5*.*s|", 1, "a", "b", "??|", false},
        {"%d %.*s", 1, "a", "b", "1 ??", false},
        {"%d %s %s %s", 1, "a", "b", "1 a b ??", false},
        {"%x", 1, "a", "b", "??", false},
        {"%d %d", 1, "a", "b", "1 ??", false},
        {"%n", 1, "a", "b", "??", false},
        {"abc%", 1, "a", "b", "abc??", false},
        {"%d %l", 1, "a", "b", "1 ??", false},
        {"%5$s", 1, "a", "b", "??s", false},
        {"%d %s", 2, nullptr, "b", "2 ??", true},
        {nullptr, 1, "a", "b", "", true},
        {"100%%", 1, "a", "b", "100%", true},
    };
    for (const auto& c : cases) {
        char out[64];
        const char* name = c.format ? c.format : "(null)";
        EXPECT_EQ(SafeFormat3(out, sizeof out, c.format, c.number, c.first, c.second), c.accepted) << name;
        EXPECT_STREQ(out, c.shown) << name;
    }
    // Never past the buffer, always terminated.
    char out[8];
    std::memset(out, 'Z', sizeof out);
    EXPECT_TRUE(SafeFormat3(out, 4, "%d%s", 123456, "abc", nullptr));
    EXPECT_EQ(std::string(out, sizeof out), std::string("123\0ZZZZ", 8));
    EXPECT_FALSE(SafeFormat3(out, 1, "%x", 0, nullptr, nullptr));
    EXPECT_EQ(out[0], '\0');
}

TEST(TextFormatters, ColourCodesCountOnlyWhenTheyFitTheLength) {
    const struct {
        const char* text;
        int length, expected;
    } cases[] = {
        {"/c#FF0000x", 10, 9}, {"/C#00ff00", 9, 9}, {"/c#FF0", 5, 0},  {"/c#FF0000", 8, 0},
        {"/c$2ab", 6, 4},      {"/C$2", 4, 4},      {"/c$", 3, 0},     {"/c*", 3, 3},
        {"/C*rest", 7, 3},     {"/x*", 3, 0},       {"c/*", 3, 0},     {"/c", 2, 0},
        {"/c?123456", 9, 0},   {"", 0, 0},          {nullptr, 9, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorCodeLength(c.text, c.length), c.expected) << (c.text ? c.text : "null");
}

TEST(TextFormatters, SmallTextsAndTables) {
    WindowLogicHarness h(false);
    h.UseText(4509, {"%s", "%d"});
    h.UseText(568, {"%s", "%d", "%s"});
    h.UseText(570, {"%s", "%d", "%s"});
    h.UseTexts({2074, 900});
    char text[32];
    EXPECT_STREQ(FormatCountInRange(text, sizeof text, 0, 5), "??");
    EXPECT_STREQ(FormatCountInRange(text, sizeof text, -1, 5), "??");
    EXPECT_STREQ(FormatCountInRange(text, sizeof text, 5, 5), "5");
    EXPECT_STREQ(FormatCountInRange(text, sizeof text, 6, 5), "??");
    std::strcpy(text, "untouched");
    EXPECT_FALSE(FormatStatValue(text, sizeof text, "HP", 0, 4509));
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(FormatStatValue(text, sizeof text, "HP", -12, 4509));
    EXPECT_STREQ(text, "T4509[HP|-12]");
    EXPECT_EQ(FormatRewardLineA(3, 900), "T568[T2074|3|T900]");
    EXPECT_EQ(FormatRewardLineB(4, 900), "T570[T2074|4|T900]");
    EXPECT_EQ(FormatCheckedString(MakeLeftAlignFormat(6).c_str(), "ab"), "ab    ");

    const int codes[] = {2, 3, 4, 5, 6, 7, 16, 17, 8, 12, 9, 13, 10, 14, 11, 15};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(StatIndexToCode(i), codes[i]);
    EXPECT_EQ(StatIndexToCode(-1), 0);
    EXPECT_EQ(StatIndexToCode(16), 0);
    const std::pair<int, int> statTexts[] = {{3, 3260}, {8, 520},  {10, 521}, {11, 522}, {12, 523},
                                             {13, 524}, {14, 525}, {2, 3259}, {9, 3259}, {-1, 3259}};
    for (auto [code, id] : statTexts) EXPECT_EQ(StatCodeToTextId(code), id) << code;
    for (int code = -1; code <= 70; ++code) {
        const bool always = code == 14 || code == 15 || code == 20 || code == 21 || code == 24 || code == 26 ||
                            code == 33 || code == 34 || code == 36 || code == 41 || code == 43 || code == 56;
        EXPECT_EQ(IsStatShownInCompare(code, 0), always) << code;
        EXPECT_EQ(IsStatShownInCompare(code, 1), always) << code;
        EXPECT_EQ(IsStatShownInCompare(code, 2), always || code == 64 || code == 65) << code;
    }
    const std::pair<int, int> levels[] = {{100, 510}, {11, 510}, {10, 511}, {5, 511},   {4, 512},
                                          {-2, 512},  {-3, 513}, {-7, 513}, {-8, 514}, {INT_MIN, 514}};
    for (auto [difference, id] : levels) EXPECT_EQ(LevelDiffTextId(difference), id) << difference;
    const int categories[] = {2338, 853, 854, 851, 237, 548, 2985, 2986, 2997};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(CltnCategoryTextId(i), categories[i]);
    EXPECT_EQ(CltnCategoryTextId(9), 0);
    EXPECT_EQ(CltnCategoryTextId(-1), 0);
}

TEST(TextFormatters, TemplatesTakeTheNumbersOfTheirPositions) {
    CharSetSelectByName("big5");
    const std::array<int32_t, 9> numbers = {5, 10, 0, 0, 0, 0, 0, -3, 2147483647};
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"Kill %1 of %2", "Kill 5 of 10"},
        {"%0 and %% and %a stay", "%0 and %% and %a stay"},
        {"%8 %9%", "-3 2147483647%"},
        {"%%1", "%5"},
        {"\xA4\x40%1\xA4\x40", "\xA4\x40" "5\xA4\x40"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FillTemplateNumbers(c.text, numbers), c.expected) << (c.text ? c.text : "");
}

TEST(TextFormatters, TheZodiacChangesOnItsBoundaryDays) {
    const struct {
        int month, day, sign;  // month and day as on a calendar
    } cases[] = {
        {1, 1, 413},   {1, 19, 413},  {1, 20, 414},  {2, 19, 414},  {2, 20, 415},  {3, 20, 415},
        {3, 21, 404},  {4, 20, 404},  {4, 21, 405},  {5, 20, 405},  {5, 21, 406},  {6, 21, 406},
        {6, 22, 407},  {7, 22, 407},  {7, 23, 408},  {8, 23, 408},  {8, 24, 409},  {9, 22, 409},
        {9, 23, 410},  {10, 22, 410}, {10, 23, 411}, {11, 21, 411}, {11, 22, 412}, {12, 21, 412},
        {12, 22, 413}, {12, 31, 413}, {13, 1, 404},  {200, 5, 404},
    };
    for (const auto& c : cases) EXPECT_EQ(ZodiacTextId(c.month - 1, c.day - 1), c.sign) << c.month << "/" << c.day;
}

TEST(TextFormatters, TheFriendProfileShowsItsValuesInOrder) {
    WindowLogicHarness h(false);
    h.UseText(3948, {"%s", "%u", "%s", "%s", "%s", "%s", "%d", "%d", "%s", "%s"});
    h.UseTexts({738, 1032, 1702, 415, 404, 402});
    FriendProfile profile;
    profile.bytes = {2, 0, 0, 0, 0, 2, 0, 3};
    profile.value = 4000000000u;
    profile.text = "likes cats";
    // March 20 and 21 (month index 2, day index 19 and 20), blood type 2.
    EXPECT_EQ(FriendProfileText(profile, 0x021302), "T3948[T738|4000000000|T1032||T1702|likes cats|3|20|T415|T402]");
    EXPECT_EQ(FriendProfileText(profile, 0x021402), "T3948[T738|4000000000|T1032||T1702|likes cats|3|21|T404|T402]");
}

TEST(TextFormatters, PetStatLinesColourTheirDifferenceAndBonus) {
    const struct {
        int index, v, b, p, e;
        const char* line;
    } cases[] = {
        {0, 50, 40, 0, 4, "Str 50 (40 /C#00FF00+ 6/C* /c$2+ 4/C*)"},
        {0, 30, 40, 0, 0, "Str 30 (40 /C#FF0000- 10/C* /c$2+ 0/C*)"},
        {0, 40, 40, 9, 0, ""},                               // neither difference nor bonus
        {0, 40, 40, 0, 3, "Str 40 (40 /C#FF0000- 3/C* /c$2+ 3/C*)"},  // the bonus alone
        {9, 70, 50, 12, 2, "Str /C#00FF0070/C*"},           // 50 + 10 > 59
        {9, 70, 50, 11, 2, "Str 70 (50 /C#00FF00+ 9/C* /c$2+ 2/C*)"},  // 59
        {15, 45, 50, 1, 5, "Str 45 (50 /C#FF0000- -4/C* /c$2+ 5/C*)"},
        {14, 45, 45, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPetStatLine("Str", c.index, c.v, c.b, c.p, c.e), c.line) << c.index << " " << c.v;
}

// The texts of the string tables formatted by MsgStringF agree with glibc's snprintf called with
// correctly typed arguments, conversion by conversion; mismatches show "??".
class MsgStringAgainstSnprintf : public testing::Test {
protected:
    struct Row {
        std::string text;  // the text of the string tables
        std::function<std::string(int64_t id)> ours;
        std::string expected;
    };
    template <class T>
    void Add(const std::string& ours, const std::string& standard, T value) {
        char expected[256];
        std::snprintf(expected, sizeof expected, ("[" + standard + "]").c_str(), value);
        rows_.push_back({"[" + ours + "]", [value](int64_t id) { return MsgStringF(id, value); }, expected});
    }
    // Loads every row's text as a text of the string tables (ids from 1).
    void LoadTexts() {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
        for (size_t i = 0; i < rows_.size(); ++i)
            xml += "<string id=\"" + std::to_string(i + 1) + "\" text=\"" + rows_[i].text + "\"/>\n";
        testing_support::WriteFile(dir_ / "msg.xml", xml + "</root>\n");
        FreeStringTables();
        CreateStringArena();
        ASSERT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
    }
    void TearDown() override { FreeStringTables(); }

    std::vector<Row> rows_;
    testing_support::TempDir dir_;
};

TEST_F(MsgStringAgainstSnprintf, ValidConversionsRenderAsGlibcRendersThem) {
    const char* widths[] = {"", "1", "7", "12"};
    const char* precisions[] = {"", ".0", ".3", ".10"};
    auto each = [&](std::initializer_list<const char*> flags, const std::function<void(const std::string&)>& add) {
        for (const char* flag : flags)
            for (const char* width : widths)
                for (const char* precision : precisions) add(std::string("%") + flag + width + precision);
    };
    const int32_t ints[] = {INT32_MIN, -129, -1, 0, 1, 127, 32767, INT32_MAX};
    const uint32_t unsigneds[] = {0, 1, 255, 65535, 4294967295u};
    const int64_t longs[] = {INT64_MIN, -4294967296LL, 0, 4294967296LL, INT64_MAX};
    const uint64_t ulongs[] = {0, 4294967296ULL, UINT64_MAX};
    const double doubles[] = {0.0, -1.5, 3.14159, 1e10, 1e-5, 123456.789};
    const char* texts[] = {"", "abc", "hello world"};
    each({"", "-", "+", " ", "0"}, [&](const std::string& spec) {
        for (int32_t v : ints) {
            Add(spec + "d", spec + "d", v);
            Add(spec + "i", spec + "i", v);
            Add(spec + "ld", spec + "d", v);  // long is 32 bits in the texts
            Add(spec + "I32d", spec + "d", v);
        }
        for (int v : {40000, -129, 300}) {
            Add(spec + "hd", spec + "hd", v);
            Add(spec + "hhd", spec + "hhd", v);
        }
        for (int64_t v : longs) {
            Add(spec + "lld", spec + "lld", static_cast<long long>(v));
            Add(spec + "I64d", spec + "lld", static_cast<long long>(v));
        }
    });
    each({"", "-", "#", "0"}, [&](const std::string& spec) {
        const bool alternate = spec.find('#') != std::string::npos;  // only for o, x and X
        for (uint32_t v : unsigneds)
            for (const char* c : {"u", "x", "X", "o"})
                if (!alternate || *c != 'u') Add(spec + c, spec + c, v);
        for (uint64_t v : ulongs)
            for (const char* c : {"u", "x"}) {
                if (alternate && *c == 'u') continue;
                Add(spec + "ll" + c, spec + "ll" + c, static_cast<unsigned long long>(v));
                Add(spec + "I64" + c, spec + "ll" + c, static_cast<unsigned long long>(v));
            }
    });
    each({"", "-", "+", " ", "#", "0"}, [&](const std::string& spec) {
        for (double v : doubles)
            for (const char* c : {"f", "e", "E", "g", "G"}) Add(spec + c, spec + c, v);
    });
    for (const char* flag : {"", "-"})
        for (const char* width : widths) {
            for (const char* precision : precisions)
                for (const char* v : texts) {
                    const std::string spec = std::string("%") + flag + width + precision + "s";
                    Add(spec, spec, v);
                }
            for (int v : {'A', 'z', ' '}) {
                const std::string spec = std::string("%") + flag + width + "c";
                Add(spec, spec, v);
            }
        }
    ASSERT_GT(rows_.size(), 2000u);
    LoadTexts();
    for (size_t i = 0; i < rows_.size(); ++i) EXPECT_EQ(rows_[i].ours(int64_t(i + 1)), rows_[i].expected) << rows_[i].text;
}

TEST_F(MsgStringAgainstSnprintf, MismatchesShowQuestionMarks) {
    const struct {
        const char* text;
        std::function<std::string(int64_t)> format;
        const char* expected;
    } cases[] = {
        {"[%s]", [](int64_t id) { return MsgStringF(id, 5); }, "[??]"},
        {"[%d]", [](int64_t id) { return MsgStringF(id, "five"); }, "[??]"},
        {"[%f]", [](int64_t id) { return MsgStringF(id, 5); }, "[??]"},
        {"[%d %d]", [](int64_t id) { return MsgStringF(id, 5); }, "[5 ??]"},
        {"[%s]", [](int64_t id) { return MsgStringF(id); }, "[??]"},
        {"[50%", [](int64_t id) { return MsgStringF(id, 5); }, "[50??"},
        {"[%n]", [](int64_t id) { return MsgStringF(id, 5); }, "[??]"},
        {"[%d%n]", [](int64_t id) { return MsgStringF(id, 5, 6); }, "[5??]"},
    };
    for (const auto& c : cases) rows_.push_back({c.text, nullptr, ""});
    LoadTexts();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].format(int64_t(i + 1)), cases[i].expected) << cases[i].text;
}

