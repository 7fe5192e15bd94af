// The console text: Big5 texts of the client converted for the terminal, checked against
// Python's codecs; characters cut between pieces, bytes that are no character, an ASCII
// terminal; the locale's character set read without changing the program's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "client/app/console_text.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

namespace {

namespace cts = testing_support;

// The text in the named Python codec.
std::string PythonEncoded(const std::string& utf8, const char* codec) {
    std::string out;
    EXPECT_EQ(cts::RunTool({"python3", "-c",
                            "import sys; sys.stdout.buffer.write(sys.argv[1].encode(sys.argv[2]))", utf8, codec},
                           &out),
              0);
    return out;
}

const std::string kSample = "id:2 \xE8\x81\xB2\xE6\x9C\x9B \xE5\xB0\x8F\xE6\x9C\x89\xE5\x90\x8D\xE6\xB0\xA3 ok\n";  // 聲望 小有名氣

class ConsoleTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cts::HaveTool("python3")) GTEST_SKIP();
        CharSetSelect(0);  // Big5, the client's code page
        big5_ = PythonEncoded(kSample, "big5");
        ASSERT_FALSE(big5_.empty());
    }
    std::string big5_;
};

TEST_F(ConsoleTextTest, Big5TextBecomesTheTerminalsCharacterSet) {
    const struct {
        int codePage;
        const char* codec;  // Python's codec of the expected bytes
    } cases[] = {{65001, "utf-8"}, {950, "big5"}, {936, "gbk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        ConsoleTextConverter converter(c.codePage);
        EXPECT_EQ(converter.Convert(big5_) + converter.Finish(), PythonEncoded(kSample, c.codec));
    }
    ConsoleTextConverter ascii(0);
    EXPECT_EQ(ascii.Convert(big5_), "id:2 ?? ???? ok\n");
}

TEST_F(ConsoleTextTest, ACharacterCutBetweenPiecesWaitsForItsSecondByte) {
    for (size_t cut = 0; cut <= big5_.size(); ++cut) {
        SCOPED_TRACE(cut);
        ConsoleTextConverter converter(65001);
        std::string out = converter.Convert(big5_.substr(0, cut));
        out += converter.Convert(big5_.substr(cut));
        out += converter.Finish();
        EXPECT_EQ(out, kSample);
    }
}

TEST_F(ConsoleTextTest, BytesThatAreNoCharacterBecomeQuestionMarksNeverNothing) {
    const struct {
        std::string in;
        std::string utf8;
    } cases[] = {
        {"A\x80" "B", "A?B"},          // no Big5 lead byte
        {"\xA4\n", "?\n"},              // a lead byte without its second byte
        {"x\xFF\xFF" "y", "x??y"},     // no character of the code page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cts::Hex(c.in));
        ConsoleTextConverter converter(65001);
        EXPECT_EQ(converter.Convert(c.in) + converter.Finish(), c.utf8);
    }
    // A lead byte at the very end: held back, then given as '?' when the output ends.
    ConsoleTextConverter converter(65001);
    EXPECT_EQ(converter.Convert("ok\xA4"), "ok");
    EXPECT_EQ(converter.Finish(), "?");
}

TEST(ConsoleCodeset, NamesOfTheLocalesCharacterSetsMapToCodePages) {
    const struct {
        const char* codeset;
        int codePage;
    } cases[] = {{"UTF-8", 65001}, {"utf8", 65001},  {"BIG5", 950},       {"BIG5-HKSCS", 950}, {"GBK", 936},
                 {"GB18030", 936}, {"SHIFT_JIS", 932}, {"EUC-KR", 949},  {"ISO-8859-1", 1252}, {"ANSI_X3.4-1968", 0},
                 {"KOI8-R", 0},    {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(CodePageForCodeset(c.codeset), c.codePage) << c.codeset;
}

TEST(ConsoleCodeset, TheLocaleIsReadFromTheEnvironmentAndTheProgramKeepsItsOwn) {
    const char* before = std::getenv("LC_ALL");
    const std::string saved = before ? before : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(CodePageForCodeset(LocaleCodeset()), 65001) << LocaleCodeset();
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CodePageForCodeset(LocaleCodeset()), 0) << LocaleCodeset();
    if (before) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
