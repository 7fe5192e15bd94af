// Message and sheet texts, the language helpers, the text block store and the text functions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/text/text_functions.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // U+4E2D in UTF-8; Big5 A4 A4

// Gives each test its own folder and a fresh string arena. Language and character set are
// process-wide, so a test may change them freely and leave the reset to TearDown, which gtest also
// runs after a failed ASSERT.
class StringTablesTest : public ::testing::Test {
protected:
    void SetUp() override { CreateStringArena(); }
    void TearDown() override {
        FreeStringTables();
        SetLanguage(1);
        CharSetSelect(kCharSetBig5);
    }
    TempDir dir_;
    // Has to follow dir_: members are initialised in declaration order, and this initialiser reads
    // dir_.path().
    ScopedChdir cd_{dir_.path()};
};

TEST_F(StringTablesTest, LaterFileWinsAndSheetColumns) {
    // In UTF-8 the same text is 1 + 19 * 3 + 1 = 59 bytes, so the limits below also show that the
    // loader converted it.
    std::string forty = "a";
    for (int i = 0; i < 19; ++i) forty += kZhongUtf8;
    forty += "b";  // 40 bytes in Big5
    WriteFile(dir_ / "sys.xml", R"(<root><string sheet="sh.xml"><load>s1.xml</load><load>s2.xml</load></string></root>)");
    // HELLO is defined as 7 in this file, so its text shares an id with the plain "7" of s2.xml
    // and is replaced. The entry without an id is dropped, which leaves the two messages 7 and 8.
    WriteFile(dir_ / "s1.xml", R"(<root><DEFINE HELLO="7"/><string id="HELLO" text="first"/><string id="8" text="eight"/><string text="no id"/></root>)");
    WriteFile(dir_ / "s2.xml", R"(<root><string id="7" text="second"/></root>)");
    WriteFile(dir_ / "sh.xml", "<root><sheetstring id=\"5\" text1=\"" + forty + "\" text3=\"three\"/>"
                               "<sheetstring id=\"-2\" text30=\"last\"/></root>");
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    EXPECT_STREQ(GetMsgString(7), "second");
    EXPECT_STREQ(GetMsgString(8), "eight");
    // EXPECT_EQ on two char pointers compares addresses: a missing text is the one shared empty
    // string, and callers may test for it by pointer.
    EXPECT_EQ(GetMsgString(9), GetEmptyText());
    EXPECT_EQ(MessageTextCount(), 2u);
    EXPECT_EQ(SheetTextCount(), 2u);
    EXPECT_STREQ(GetSheetString(5, 2, 100), "three");
    EXPECT_EQ(GetSheetString(5, 1, 100), GetEmptyText());
    // Columns run from 0 to 29 for text1 to text30, so 30 and -1 are the nearest indexes outside
    // the range.
    EXPECT_EQ(GetSheetString(5, 30, 100), GetEmptyText());
    EXPECT_EQ(GetSheetString(5, -1, 100), GetEmptyText());
    EXPECT_STREQ(GetSheetString(-2, 29, 100), "last");
    // 40 bytes cut to the whole characters within 24: "a" and 11 double-byte characters.
    const char* cut = GetSheetString(5, 0, 24);
    EXPECT_EQ(std::strlen(cut), 23u);
    // The first read fixes the text: a later call with a limit of 100 still gets the 23 bytes cut
    // for 24, not the full 40.
    EXPECT_EQ(std::string(GetSheetString(5, 0, 100)), std::string(cut));
    // A limit of 0 gives an empty text even for a column already read in full above.
    EXPECT_STREQ(GetSheetString(5, 2, 0), "");
}

// Rows of one id: the later one wins within a file and across files, whatever the id order;
// a column is named exactly "text1".."text30" (its first attribute wins), or through ALIAS.
TEST_F(StringTablesTest, SheetRowsByIdAndColumnsByName) {
    WriteFile(dir_ / "sys.xml", R"(<root><string><sheet>a.xml</sheet><sheet>b.xml</sheet><sheet>c.xml</sheet></string></root>)");
    // The names text01, text31 and text0 are not columns, and "x" beats "y" as the first text2.
    // The first row 9 is replaced by the one in the next literal.
    WriteFile(dir_ / "a.xml", R"(<root><sheetstring id="9" text1="old"/><sheetstring id="3" text2="x" text2="y" text01="no" text31="no" text0="no"/>)"
                              R"(<sheetstring id="9" text4="new"/><sheetstring id="1" text1="one"/></root>)");
    WriteFile(dir_ / "b.xml", R"(<root><sheetstring id="1" text2="replaced"/><sheetstring id="2"/></root>)");
    WriteFile(dir_ / "c.xml", R"(<root><ALIAS text2="second"/><sheetstring id="4" second="aliased" text2="plain"/></root>)");
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    // Ids 9, 3, 1, 2 and 4 count once each, including row 2, which has no text.
    EXPECT_EQ(SheetTextCount(), 5u);
    // A later row replaces the whole earlier row instead of merging with it: "old" is gone
    // although the new row 9 sets only text4.
    EXPECT_EQ(GetSheetString(9, 0, 100), GetEmptyText());
    EXPECT_STREQ(GetSheetString(9, 3, 100), "new");
    EXPECT_STREQ(GetSheetString(3, 1, 100), "x");
    EXPECT_EQ(GetSheetString(3, 0, 100), GetEmptyText());
    EXPECT_EQ(GetSheetString(1, 0, 100), GetEmptyText());
    EXPECT_STREQ(GetSheetString(1, 1, 100), "replaced");
    EXPECT_EQ(GetSheetString(2, 0, 100), GetEmptyText());
    // Once ALIAS maps text2 to "second", the attribute literally called text2 is no longer read.
    EXPECT_STREQ(GetSheetString(4, 1, 100), "aliased");
    EXPECT_EQ(GetSheetString(5, 0, 100), GetEmptyText());
}

// Separates a missing file, which is a failure, from a file with nothing to offer, which is not.
// other.xml has a root named "strings", so it loads with success but adds no message.
TEST_F(StringTablesTest, FailuresAndOtherRoots) {
    WriteFile(dir_ / "sys.xml", R"(<root><string><load>other.xml</load><load>missing.xml</load></string></root>)");
    WriteFile(dir_ / "other.xml", R"(<strings><string id="1" text="x"/></strings>)");
    EXPECT_FALSE(LoadStringTables("sys.xml", 2));
    EXPECT_TRUE(LoadStringFile("other.xml", 2));
    EXPECT_EQ(MessageTextCount(), 0u);
    EXPECT_FALSE(LoadStringTables("nosys.xml", 2));
    WriteFile(dir_ / "bare.xml", "<root/>");
    // A master file without a string element is a success as well.
    EXPECT_TRUE(LoadStringTables("bare.xml", 2));
}

// Both folders hold the same id with different texts, so the text found tells which file was
// opened. The master file names big5/s.xml, and language 4 turns that into eng/s.xml.
TEST_F(StringTablesTest, LanguageFolderRedirectsStringFiles) {
    std::filesystem::create_directories(dir_ / "big5");
    std::filesystem::create_directories(dir_ / "eng");
    WriteFile(dir_ / "sys.xml", R"(<root><string load="big5/s.xml"/></root>)");
    WriteFile(dir_ / "big5/s.xml", R"(<root><string id="1" text="zh"/></root>)");
    WriteFile(dir_ / "eng/s.xml", R"(<root><string id="1" text="en"/></root>)");
    SetLanguage(4);
    ASSERT_TRUE(LoadStringTables("sys.xml", 5));
    EXPECT_STREQ(GetMsgString(1), "en");
}

TEST_F(StringTablesTest, SheetTextWithAnInvalidByteStaysWithinItsLimit) {
    CharSetSelect(kCharSetUTF8);
    // The literal is split after \xFF because a hex escape would otherwise swallow the letters c
    // to f that follow.
    WriteFile(dir_ / "sh.xml", "<root><sheetstring id=\"1\" text1=\"ab\xFF" "cdefgh\"/></root>");
    ASSERT_TRUE(LoadSheetFile("sh.xml", 0));
    const char* t = GetSheetString(1, 0, 4);
    EXPECT_LE(std::strlen(t), 4u);
    // Four bytes would have room for the stray byte and "c", but the cut ends before the byte that
    // starts no valid UTF-8 character.
    EXPECT_STREQ(t, "ab");
}

// 40000 characters exceed the 32767 that CStaticString takes as its longest text, so sheet texts
// must not be bound by that limit.
TEST_F(StringTablesTest, SheetTextLargerThanABlock) {
    std::string big(40000, 'x');
    WriteFile(dir_ / "sh.xml", "<root><sheetstring id=\"1\" text1=\"" + big + "\"/></root>");
    ASSERT_TRUE(LoadSheetFile("sh.xml", 0));
    EXPECT_EQ(std::strlen(GetSheetString(1, 0, 50000)), 40000u);
}

// Indexes 0 and 6 behave like 1. Index 5 has its own tag and code page 1252 but keeps the big5
// folder, so the folder cannot be derived from the code page.
TEST(Language, TagsPathsAndState) {
    struct Case {
        int index;
        const char* tag;
        const char* path;
        int ansi;
    } cases[] = {
        {0, "zh-TW", "data/big5/big5.xml", 950}, {1, "zh-TW", "data/big5/big5.xml", 950},
        {2, "zh-CN", "data/gb/big5.xml", 936},   {3, "ja-JP", "data/sjis/big5.xml", 932},
        {4, "en-US", "data/eng/big5.xml", 1252}, {5, "id-ID", "data/big5/big5.xml", 1252},
        {6, "zh-TW", "data/big5/big5.xml", 950},
    };
    for (const Case& c : cases) {
        SetLanguage(c.index);
        EXPECT_STREQ(GetLanguageTag(), c.tag) << c.index;
        EXPECT_EQ(LocalizePath("data/big5/big5.xml"), c.path) << c.index;
        EXPECT_EQ(LanguageAnsiCodePage(), c.ansi) << c.index;
    }
    SetLanguage(4);
    // The folder name is matched with its case, and a path without such a folder comes back
    // unchanged.
    EXPECT_EQ(LocalizePath("data/BIG5/x.xml"), "data/BIG5/x.xml");
    EXPECT_EQ(LocalizePath("plain.xml"), "plain.xml");
    SetLanguage(1);
}

TEST(StaticString, StoresCutAndRefuses) {
    CStaticString store;
    store.AddBlock();
    EXPECT_STREQ(store.StoreText(nullptr), "");
    EXPECT_STREQ(store.StoreTextN("abcdef", 4), "abcd");
    // A limit of 2 would split the A4 A4 pair, so only the "a" before it is kept.
    EXPECT_STREQ(store.StoreTextN("a\xA4\xA4" "b", 2), "a");  // Big5: no half character
    EXPECT_STREQ(store.StoreTextN("abc", 3), "abc");
    // With its terminator this text needs 32769 bytes, one more than the longest accepted text of
    // 32767 characters takes.
    std::string huge(32768, 'y');
    EXPECT_STREQ(store.StoreText(huge.c_str()), "Memory exception");
    std::string fits(32767, 'z');
    EXPECT_EQ(std::string(store.StoreText(fits.c_str())), fits);
    // The store must still accept texts after a refusal and after a text of the greatest length.
    const char* after = store.StoreText("after");
    EXPECT_STREQ(after, "after");
}

// These functions edit the caller's buffer. Trimming removes spaces at both ends but keeps tabs
// and inner spaces.
TEST(TextFunctions, TrimPadCopy) {
    char t[32];
    std::strcpy(t, "  a b  ");
    EXPECT_STREQ(TrimSpaces(t), "a b");
    std::strcpy(t, "\ta ");
    EXPECT_STREQ(TrimSpaces(t), "\ta");
    std::strcpy(t, "    ");
    EXPECT_STREQ(TrimSpaces(t), "");
    std::strcpy(t, "ab");
    // The second argument limits bytes and the third is the width wanted, so the smaller one
    // decides how far the text is padded. A limit of 0 leaves the text alone.
    EXPECT_STREQ(PadTextToWidth(t, 10, 5), "ab   ");
    std::strcpy(t, "ab");
    EXPECT_STREQ(PadTextToWidth(t, 4, 5), "ab  ");
    std::strcpy(t, "abcdefg");
    EXPECT_STREQ(PadTextToWidth(t, 10, 5), "abcde");
    EXPECT_EQ(PadTextToWidth(nullptr, 10, 5), nullptr);
    std::strcpy(t, "ab");
    EXPECT_STREQ(PadTextToWidth(t, 0, 5), "ab");

    std::string sixty(60, 'c'), fifty(50, 'd');
    char out[128];
    // A text that is too wide is cut to one column less than the width, 49 of 50, while one that
    // fits exactly keeps all 50.
    EXPECT_EQ(std::strlen(CopyTextToWidth(out, sixty.c_str(), 100, 50)), 49u);
    EXPECT_EQ(std::strlen(CopyTextToWidth(out, fifty.c_str(), 100, 50)), 50u);
    EXPECT_EQ(CopyTextToWidth(out, nullptr, 100, 50), GetEmptyText());
    EXPECT_EQ(CopyTextToWidth(out, "x", 0, 50), GetEmptyText());
    // Double-width characters count two columns; the byte limit still holds.
    EXPECT_STREQ(CopyTextToWidth(out, "\xA4\xA4\xA4\xA4\xA4\xA4", 100, 4), "\xA4\xA4");
    // The width alone would leave 4 characters, and the byte limit then brings that down to 3.
    EXPECT_STREQ(CopyTextToWidth(out, "abcdef", 3, 5), "abc");
}

TEST(TextFunctions, WidthsAndCharacterStarts) {
    EXPECT_EQ(TextDisplayWidth(""), 0);
    EXPECT_EQ(TextDisplayWidth(nullptr), 0);
    // One byte of a double-byte character counts as no column, since only whole characters are
    // measured.
    EXPECT_EQ(TextWidthForBytes("\xA4\xA4" "a", 1), 0);
    const char* s = "a\xA4\xA4" "b";
    // Stepping back one byte would land on the trail byte at s + 2. As A4 can be a lead or a trail
    // byte, the start has to be found from the beginning of the text.
    EXPECT_EQ(TextPrevCharStart(s, s + 3), s + 1);
    EXPECT_EQ(TextPrevCharStart(s, s + 4), s + 3);
    EXPECT_EQ(TextPrevCharStart(s, s), s);
    EXPECT_EQ(TextPrevCharStart(s, s + 1), s);
}

// The narrow side of the conversion follows the language: code page 950 for language 1, and 1252
// for language 4, where E9 becomes U+00E9.
TEST(TextFunctions, ConversionsFollowTheLanguage) {
    SetLanguage(1);
    EXPECT_EQ(AnsiToUtf8("\xA4\xA4"), kZhongUtf8);
    EXPECT_EQ(Utf8ToAnsi(kZhongUtf8.c_str()), "\xA4\xA4");
    SetLanguage(4);
    EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
    SetLanguage(1);
    EXPECT_EQ(Utf8ToWide(kZhongUtf8.c_str()), u"\u4E2D");
    TempDir dir;
    WriteFile(dir / "File.TXT", "hello");
    // The file on disk is File.TXT, so the open has to find a name that differs only in case.
    std::FILE* f = OpenFileUtf8((dir.path() + "/file.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char b[8] = {};
    EXPECT_EQ(std::fread(b, 1, 5, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(b, "hello");
    EXPECT_EQ(OpenFileUtf8((dir.path() + "/none.txt").c_str(), "rb"), nullptr);
}

TEST(TextFunctionsPython, Big5WidthIsTheCp950Length) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    const char* texts[] = {"abc", "\xE4\xB8\xAD\xE6\x96\x87 text", "\xE9\xBE\x8D!\xE3\x80\x80x", ""};
    for (const char* utf8 : texts) {
        std::string out;
        // The script prints the cp950 length on one line and the bytes in hex on the next. Going
        // through surrogateescape recovers the raw argument bytes whatever locale Python runs in.
        ASSERT_EQ(RunTool({"python3", "-c",
                           "import sys; b=sys.argv[1].encode('utf-8','surrogateescape').decode('utf-8').encode('cp950');"
                           "print(len(b)); print(b.hex())",
                           utf8},
                          &out),
                  0);
        int length = std::stoi(out);
        std::string hex = out.substr(out.find('\n') + 1);
        std::string big5;
        // The newline ends the loop. For the empty sample it is the first character, so big5 stays
        // empty and the width is 0.
        for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
            big5 += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        EXPECT_EQ(TextDisplayWidth(big5.c_str()), length) << utf8;
    }
}

}  // namespace
