// Name templates and talk-text slots written into fixed buffers: the substitutions, a doubled
// percent sign, the buffer's end reached by whole characters (Big5 texts made by Python's codecs)
// and keys outside the talk-text table.
#include <gtest/gtest.h>

#include <string>

#include "client/stage/name_template.h"
#include "tests/engine/scoped_charset.h"
#include "tests/support/test_support.h"

namespace {

// The bytes of a text in Big5, encoded by Python.
std::string Big5(const std::string& utf8) {
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8')"
                                        ".encode('big5'))"},
                                       &out, utf8),
              0);
    return out;
}

std::string Expand(const std::string& text, const char* own, const char* second, size_t size) {
    std::string buffer(size + 8, '#');
    const size_t n = ExpandNameTemplate(text.c_str(), own, second, buffer.data(), size);
    EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << "written past the buffer: " << text;
    const std::string out(buffer.c_str());
    EXPECT_EQ(out.size(), n);
    return out;
}

}  // namespace

TEST(NameTemplate, SubstitutionsAndTheDoubledPercentSign) {
    testing_support::ScopedCharSet big5(kCharSetBig5);
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"%1 feeds %2.", "Aster feeds Pip."},
        {"%%1", "%1"},
        {"100%% sure, %1", "100% sure, Aster"},
        {"%3 and %x", "3 and x"},
        {"ends with %", "ends with %"},
        {"%2%1", "PipAster"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.text, "Aster", "Pip", 64), c.expected) << c.text;
    EXPECT_EQ(Expand("%1 and %2", nullptr, "Pip", 64), "") << "without the own character the text is empty";
    EXPECT_EQ(Expand("%2!", "Aster", "", 64), "!");
}

TEST(NameTemplate, TheBufferEndsBeforeACharacterThatDoesNotFitWhole) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    testing_support::ScopedCharSet big5(kCharSetBig5);
    // "許" is 0xB3 0x5C in Big5: its trail byte is a backslash.
    const std::string name = Big5("許願");
    ASSERT_EQ(name, "\xB3\x5C\xC4\x40");
    EXPECT_EQ(Expand("%1", name.c_str(), "", 5), name);
    EXPECT_EQ(Expand("%1", name.c_str(), "", 4), "\xB3\x5C") << "the second character does not fit whole";
    EXPECT_EQ(Expand("a%1", name.c_str(), "", 4), "a\xB3\x5C");
    EXPECT_EQ(Expand("ab%1", name.c_str(), "", 4), "ab") << "two bytes left: the terminator and half a character";
    EXPECT_EQ(Expand(Big5("願%1"), "Aster", "", 5), "\xC4\x40" "As");
    EXPECT_EQ(Expand("abc", "Aster", "", 1), "");
    char none = 'x';
    EXPECT_EQ(ExpandNameTemplate("abc", "Aster", "", &none, 0), 0u);
    EXPECT_EQ(none, 'x');
}

TEST(TalkTexts, NineSlotsOfEightyBytesByKey) {
    testing_support::ScopedCharSet big5(kCharSetBig5);
    TalkTextTable t;
    EXPECT_TRUE(t.Set(0, "first"));
    EXPECT_TRUE(t.Set(8, std::string(100, 'z').c_str()));
    EXPECT_FALSE(t.Set(9, "outside"));
    EXPECT_FALSE(t.Set(-1, "outside"));
    EXPECT_STREQ(t.Get(0), "first");
    EXPECT_EQ(std::string(t.Get(8)), std::string(80, 'z'));
    EXPECT_STREQ(t.Get(9), "");
    EXPECT_STREQ(t.Get(-1), "");
    // A double-byte character across the slot's end is left out whole.
    const std::string cut = std::string(79, 'y') + "\xA4\x40";
    EXPECT_TRUE(t.Set(4, cut.c_str()));
    EXPECT_EQ(std::string(t.Get(4)), std::string(79, 'y'));
}
