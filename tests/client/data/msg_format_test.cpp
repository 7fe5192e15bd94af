// Texts of the string table filled with arguments: the checked conversions, and the result cut
// at whole Big5 characters at the buffer size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kZhong = "\xE4\xB8\xAD";  // U+4E2D in UTF-8; Big5 A4 A4

// Loads seven texts, among them conversions that do not fit their arguments and one made of
// two-byte characters for the cutting test.
class MsgFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Selected before the load, so that the UTF-8 texts of the file are held in Big5, the form
        // in which the expected bytes are written.
        CharSetSelect(kCharSetBig5);
        CreateStringArena();
        WriteFile(dir_ / "sys.xml", R"(<root><string><load>s.xml</load></string></root>)");
        WriteFile(dir_ / "s.xml", "<root><string id=\"1\" text=\"%d/%d\"/><string id=\"2\" text=\"[%s]\"/>"
                                  "<string id=\"3\" text=\"a%nb\"/><string id=\"4\" text=\"%c%c%c%c%c%c%c%c%c%c\"/>"
                                  "<string id=\"5\" text=\"%I64d exp\"/><string id=\"6\" text=\"a" +
                                      kZhong + kZhong + kZhong + "\"/><string id=\"7\" text=\"%s says %d\"/></root>");
        ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    }
    void TearDown() override { FreeStringTables(); }
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
};

}  // namespace

TEST_F(MsgFormatTest, CheckedConversionsOfStringTableTexts) {
    // 2^40 does not fit in 32 bits, so a value narrowed on its way through the arguments would
    // print differently.
    const int64_t big = int64_t(1) << 40;
    const struct {
        const char* label;
        std::string result;
        const char* expected;
    } cases[] = {
        {"two integers", MsgStringF(1, 3, 10), "3/10"},
        {"an integer for a text", MsgStringF(2, 5), "[??]"},
        {"%n writes nothing", MsgStringF(3, 7), "a??b"},
        {"a missing argument", MsgStringF(1, 3), "3/??"},
        {"ten characters", MsgStringF(4, 'T', 'e', 'n', ' ', 'c', 'h', 'a', 'r', 's', '!'), "Ten chars!"},
        {"a 64-bit value", MsgStringF(5, big), "1099511627776 exp"},
        {"a text and a number", MsgStringF(7, "Aster", -2), "Aster says -2"},
        {"an absent text", MsgStringF(99, 1), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.label;
}

// The size includes the terminator. With size 5 there are four bytes for text: "a" and one
// character take three, and the fourth stays unused because half a character must not be written.
TEST_F(MsgFormatTest, TheResultIsCutAtWholeCharacters) {
    const std::string zhong = "\xA4\xA4";  // Big5
    const struct {
        size_t size;
        std::string expected;
    } cases[] = {
        {1, ""}, {2, "a"}, {3, "a"}, {4, "a" + zhong}, {5, "a" + zhong}, {6, "a" + zhong + zhong},
        {7, "a" + zhong + zhong}, {8, "a" + zhong + zhong + zhong}, {64, "a" + zhong + zhong + zhong},
    };
    for (const auto& c : cases) {
        char out[64];
        // Filled with letters so that a missing terminator shows up as extra text in the
        // comparison.
        std::memset(out, 'x', sizeof out);
        const int n = FormatMsgString(out, c.size, 6);
        EXPECT_EQ(std::string(out), c.expected) << c.size;
        // The return value is the number of bytes written without the terminator, not the length
        // the uncut text would have had.
        EXPECT_EQ(size_t(n), c.expected.size()) << c.size;
    }
    char out[8];
    EXPECT_EQ(FormatMsgString(out, sizeof out, 1, 12, 345), 6);
    EXPECT_STREQ(out, "12/345");
    EXPECT_EQ(FormatMsgString(out, 0, 1, 1, 2), 0) << "no room at all";
}
