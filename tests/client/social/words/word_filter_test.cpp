// The word filter over filter files that the tests write: the edge cases of checking and masking
// as one table (Big5 and GBK texts made by Python's codecs), loading the lists from a list file,
// the shell's table with the demo's own list as character creation asks it, masking that never
// splits a Big5 character (checked by Python's cp950 decoder), and the one-pass search held
// against the word-by-word rule in four character sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/app/shell_links.h"
#include "client/social/words/word_filter.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/util/client_utils.h"
#include "tests/client/social/words/word_filter_reference.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;
using Words = std::vector<std::string>;

// A filter file with the given "reserved" and "filter" texts (UTF-8, as the reader expects).
std::string FilterFile(const Words& reserved, const Words& banned) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (const std::string& w : reserved) xml += "  <reserved text=\"" + w + "\"/>\n";
    for (const std::string& w : banned) xml += "  <filter text=\"" + w + "\"/>\n";
    return xml + "</root>\n";
}

// A list file naming the paths in "load" attributes of top-level "filter" elements.
std::string ListFile(const Words& paths) {
    std::string xml = "<root>\n  <charset charset=\"0\"/>\n";
    for (const std::string& p : paths) xml += "  <filter load=\"" + p + "\"/>\n";
    return xml + "</root>\n";
}

// The UTF-8 texts encoded by Python's codec, in one run; empty when python3 is missing.
std::vector<std::string> Encode(const std::string& codec, const Words& utf8) {
    std::string input;
    for (const std::string& t : utf8) input += ts::Hex(t) + "\n";
    std::string out;
    const int rc = ts::RunTool({"python3", "-c",
                                "import sys\n"
                                "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                "    print(bytes.fromhex(line).decode('utf-8').encode(sys.argv[1]).hex())\n",
                                codec},
                               &out, input);
    std::vector<std::string> result;
    if (rc != 0) return result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<uint8_t> bytes = ts::Unhex(line);
        result.emplace_back(bytes.begin(), bytes.end());
    }
    return result;
}

// Selects a character set for the text checks and the reader's delivery of texts, and puts both
// back afterwards.
class CharSetScope {
public:
    explicit CharSetScope(int kind) {
        CharSetSelect(kind);
        SetTextCodePageKind(kind);
    }
    ~CharSetScope() {
        CharSetSelect(saved_);
        SetTextCodePageKind(saved_);
    }

private:
    int saved_ = CharSetGetKind();
};

class WordFilter : public ::testing::Test {
protected:
    void TearDown() override {
        FreeWordFilter();
        ResetShellLinks();
    }
    void Write(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
        ts::WriteFile(dir_ / name, content);
    }
    static bool Banned(const std::string& text) {
        std::string copy = text;
        return FilterBannedWords(copy.data(), false, false);
    }

    ts::TempDir dir_;
    ts::ScopedChdir cd_{dir_.path()};
    CharSetScope charSet_{kCharSetBig5};
};

TEST_F(WordFilter, EmptyListsFindNothing) {
    Write("empty.xml", "<root/>");
    Write("system.xml", ListFile({"empty.xml"}));
    EXPECT_TRUE(LoadWordFilter("system.xml", 0));
    EXPECT_TRUE(IsWordFilterLoaded());
    char text[] = "gm admin";
    EXPECT_FALSE(ContainsReservedWord(text));
    EXPECT_FALSE(FilterBannedWords(text, false, false));
    EXPECT_FALSE(FilterBannedWords(text, true, true));
    EXPECT_STREQ(text, "gm admin");
    FreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
}

TEST_F(WordFilter, TheShellReachesItThroughItsTable) {
    Write("words.xml", FilterFile({"gm"}, {"curse"}));
    Write("system.xml", ListFile({"words.xml"}));
    ResetShellLinks();
    RegisterSocialLinks();
    EXPECT_TRUE(ShellLoadWordFilter("system.xml", 0));
    EXPECT_TRUE(IsWordFilterLoaded());
    EXPECT_TRUE(ShellContainsReservedWord("gm"));
    EXPECT_FALSE(ShellContainsReservedWord("player"));
    char line[] = "no Curse here";
    EXPECT_TRUE(ShellFilterBannedWords(line, false, false));
    EXPECT_STREQ(line, "no Curse here");
    EXPECT_TRUE(ShellFilterBannedWords(line, true, false));
    EXPECT_STREQ(line, "no ????? here");
    ShellFreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
    EXPECT_FALSE(ShellContainsReservedWord("gm"));
    ResetShellLinks();
}

TEST_F(WordFilter, CheckingAndMaskingEdgeCases) {
    if (!ts::HavePythonModule("codecs")) GTEST_SKIP() << "python3 missing";
    const std::string x1021(1021, 'x'), x1022(1022, 'x'), x1023(1023, 'x');
    struct Case {
        const char* what;
        int charSet;
        std::string file;  // the only filter file
        std::string text;  // UTF-8, encoded in the row's character set
        bool mask, keepTokens;
        bool result;
        std::string after;  // UTF-8, the text afterwards
    };
    const Case cases[] = {
        {"a masked occurrence moves the search past it", kCharSetBig5, FilterFile({}, {"aa"}), "aaa", true, false, true, "??a"},
        {"overlapping occurrences are found by the check", kCharSetBig5, FilterFile({}, {"aa"}), "aaa", false, false, true, "aaa"},
        {"upper case masked by a lower-case word, same length", kCharSetBig5, FilterFile({}, {"bad"}), "a BAD day", true, false, true,
         "a ??? day"},
        {"an upper-case word in the file matches any case", kCharSetBig5, FilterFile({}, {"BaD"}), "bAd", true, false, true, "???"},
        {"ASCII word from the second byte of a Big5 character: not masked", kCharSetBig5, FilterFile({}, {"bad"}), "刃ad", true, false,
         false, "刃ad"},
        {"ASCII word from the second byte of a Big5 character: a hit", kCharSetBig5, FilterFile({}, {"bad"}), "刃ad", false, false, true,
         "刃ad"},
        {"Big5 word across two characters: not masked", kCharSetBig5, FilterFile({}, {"中"}), "陘一", true, false, false, "陘一"},
        {"Big5 word across two characters: a hit", kCharSetBig5, FilterFile({}, {"中"}), "陘一", false, false, true, "陘一"},
        {"ASCII word from the second byte of a GBK character: not masked", kCharSetGB2312, FilterFile({}, {"bad"}), "癰ad", true, false,
         false, "癰ad"},
        {"ASCII word from the second byte of a GBK character: a hit", kCharSetGB2312, FilterFile({}, {"bad"}), "癰ad", false, false, true,
         "癰ad"},
        {"a masked Big5 character becomes two question marks", kCharSetBig5, FilterFile({}, {"壞"}), "很壞人", true, false, true, "很??人"},
        {"a masked GBK character becomes two question marks", kCharSetGB2312, FilterFile({}, {"壞"}), "很壞人", true, false, true, "很??人"},
        {"different words overlapping are all masked", kCharSetBig5, FilterFile({}, {"abc", "cde"}), "xabcdex", true, false, true,
         "x?????x"},
        {"a colour-code token in a name is banned", kCharSetBig5, FilterFile({}, {}), "ab/C#12", false, false, true, "ab/C#12"},
        {"the check finds colour codes even when they are allowed", kCharSetBig5, FilterFile({}, {}), "ab/c$1", false, true, true,
         "ab/c$1"},
        {"a colour code is masked where it is not allowed", kCharSetBig5, FilterFile({}, {}), "/c#123456", true, false, true,
         "???123456"},
        {"a colour number code in capitals likewise", kCharSetBig5, FilterFile({}, {}), "hi /C$5", true, false, true, "hi ???5"},
        {"a colour code stays where it is allowed", kCharSetBig5, FilterFile({}, {}), "/c#123456", true, true, false, "/c#123456"},
        {"a file with neither element still bans the tokens", kCharSetBig5, "<root/>", "/c$9", false, false, true, "/c$9"},
        {"reserved words are not banned", kCharSetBig5, FilterFile({"gm"}, {}), "gm", false, false, false, "gm"},
        {"empty texts in the file are ignored", kCharSetBig5, "<root><filter text=\"\"/><filter/></root>", "hello", false, false, false,
         "hello"},
        {"a word ending at byte 1024 is masked", kCharSetBig5, FilterFile({}, {"bad"}), x1021 + "bad", true, false, true, x1021 + "???"},
        {"bytes after 1024 are neither masked", kCharSetBig5, FilterFile({}, {"bad"}), x1022 + "badbad", true, false, false,
         x1022 + "badbad"},
        {"nor examined", kCharSetBig5, FilterFile({}, {"bad"}), x1022 + "badbad", false, false, false, x1022 + "badbad"},
        {"a character cut by byte 1024 ends the examined text", kCharSetBig5, FilterFile({}, {"bad"}), x1023 + "中bad", false, false,
         false, x1023 + "中bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CharSetScope scope(c.charSet);
        const std::vector<std::string> bytes = Encode(c.charSet == kCharSetBig5 ? "cp950" : "gbk", {c.text, c.after});
        ASSERT_EQ(bytes.size(), 2u);
        Write("filter.xml", c.file);
        FreeWordFilter();
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
        std::string text = bytes[0];
        EXPECT_EQ(FilterBannedWords(text.data(), c.mask, c.keepTokens), c.result);
        EXPECT_EQ(ts::Hex(text), ts::Hex(bytes[1]));
    }
}

// Words are read in the client's character set, so every word found at a character start ends at
// one; a list read under a single-byte set and used under Big5 shows the rule for the end: a word
// whose last byte is the first byte of a Big5 character is found but not masked.
TEST_F(WordFilter, AWordEndingInsideACharacterIsFoundButNotMasked) {
    {
        CharSetScope latin(kCharSetLatin1);
        Write("filter.xml", FilterFile({}, {"a\u00a4"}));  // "a" and the currency sign, 61 A4 in CP1252
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
    }
    const std::string text = "xa\xA4\x40y";  // "x", "a", the Big5 character A4 40, "y"
    std::string copy = text;
    EXPECT_FALSE(FilterBannedWords(copy.data(), true, false));
    EXPECT_EQ(copy, text);
    EXPECT_TRUE(FilterBannedWords(copy.data(), false, false));
    copy = "xa\xA4";  // a lone first byte at the end: the walk does not land on the end
    EXPECT_FALSE(FilterBannedWords(copy.data(), true, false));
    EXPECT_EQ(copy, "xa\xA4");
}

TEST_F(WordFilter, ReservedWordsAnywhereInAnyCaseAcrossCharacters) {
    Write("filter.xml", FilterFile({"gm", "Admin", "bad"}, {"curse"}));
    ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
    struct Case {
        const char* text;
        bool reserved;
    } cases[] = {
        {"xxGMxx", true},
        {"theADMIN", true},
        {"\xA4\x62" "ad", true},  // a Big5 character's second byte and two letters: boundaries play no part
        {"g m", false},
        {"curse", false},  // banned, not reserved
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ContainsReservedWord(c.text), c.reserved) << c.text;
    EXPECT_FALSE(ContainsReservedWord(nullptr));
    EXPECT_TRUE(Banned("CURSED"));
    EXPECT_FALSE(Banned("gm"));
}

TEST_F(WordFilter, ReservedOnlyReadsNoBannedWordsNorTokens) {
    Write("filter.xml", FilterFile({"gm"}, {"curse"}));
    Write("system.xml", ListFile({"filter.xml"}));
    ASSERT_TRUE(LoadWordFilter("system.xml", 1));
    EXPECT_TRUE(ContainsReservedWord("GM"));
    EXPECT_FALSE(Banned("curse"));
    EXPECT_FALSE(Banned("/c#"));
}

TEST_F(WordFilter, TheListFileNamesAtMostThirtyTwoFilesInOrder) {
    Words paths;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        Write("lists/f" + n + ".xml", FilterFile({"res" + n + "x"}, {"ban" + n + "x"}));
        paths.push_back("lists\\f" + n + ".xml");
    }
    // An element without "load" takes no place among the 32.
    std::string list = ListFile(paths);
    list.insert(list.find("<filter"), "<filter/>\n");
    Write("system.xml", list);
    ASSERT_TRUE(LoadWordFilter("system.xml", 0));
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(ContainsReservedWord(("my res" + n + "x").c_str()), i < 32) << i;
        EXPECT_EQ(Banned("a ban" + n + "x b"), i < 32) << i;
    }
}

TEST_F(WordFilter, AMissingFileEndsTheLoadKeepingTheFilesBeforeIt) {
    for (const char* n : {"1", "2", "4"}) Write(std::string("f") + n + ".xml", FilterFile({}, {std::string("word") + n}));
    Write("system.xml", ListFile({"f1.xml", "f2.xml", "f3.xml", "f4.xml"}));
    EXPECT_FALSE(LoadWordFilter("system.xml", 0));
    EXPECT_TRUE(Banned("word1"));
    EXPECT_TRUE(Banned("word2"));
    EXPECT_FALSE(Banned("word4"));
    // Not XML at all fails the same way.
    Write("f3.xml", "not <xml");
    EXPECT_FALSE(LoadWordFilter("system.xml", 0));
    EXPECT_FALSE(Banned("word4"));
    Write("f3.xml", "<root/>");
    EXPECT_TRUE(LoadWordFilter("system.xml", 0));
    EXPECT_TRUE(Banned("word4"));
}

TEST_F(WordFilter, OverlongPathsAndEntriesAreSkippedNotCut) {
    // A 300-byte path to a file that exists, and a file at its first 255 bytes: neither is read.
    std::string longPath;
    while (longPath.size() < 280) longPath += std::string(40, 'd') + "\\";
    longPath += std::string(300 - longPath.size() - 4, 'f') + ".xml";
    ASSERT_EQ(longPath.size(), 300u);
    auto onDisk = [](std::string p) {
        for (char& c : p)
            if (c == '\\') c = '/';
        return p;
    };
    Write(onDisk(longPath), FilterFile({}, {"fromlong"}));
    Write(onDisk(longPath.substr(0, 255)), FilterFile({}, {"fromcut"}));
    const std::string longWord(300, 'q');
    Write("ok.xml", FilterFile({longWord, "fine"}, {longWord, "okay"}));
    Write("system.xml", ListFile({longPath, "ok.xml"}));
    ASSERT_TRUE(LoadWordFilter("system.xml", 0)) << "a skipped path is no failure";
    EXPECT_FALSE(Banned("fromlong"));
    EXPECT_FALSE(Banned("fromcut"));
    EXPECT_TRUE(Banned("okay"));
    EXPECT_TRUE(ContainsReservedWord("fine"));
    // Neither the whole 300-byte word nor a 255-byte cut of it.
    EXPECT_FALSE(Banned(longWord));
    EXPECT_FALSE(ContainsReservedWord(longWord.c_str()));
    // A word of exactly 255 bytes is kept.
    const std::string word255(255, 'w');
    Write("ok.xml", FilterFile({}, {word255}));
    ASSERT_TRUE(LoadWordFilter("system.xml", 0));
    EXPECT_TRUE(Banned("a" + word255));
    EXPECT_FALSE(Banned(word255.substr(1)));
}

TEST_F(WordFilter, ChecksBeforeLoadingAfterReleaseAndAfterAMissingListFile) {
    char text[] = "gm /c#123456";
    auto nothingFound = [&] {
        EXPECT_FALSE(ContainsReservedWord(text));
        EXPECT_FALSE(FilterBannedWords(text, false, false));
        EXPECT_FALSE(FilterBannedWords(text, true, false));
        EXPECT_FALSE(FilterBannedWords(nullptr, true, false));
        EXPECT_STREQ(text, "gm /c#123456");
    };
    EXPECT_FALSE(IsWordFilterLoaded());
    nothingFound();
    FreeWordFilter();
    FreeWordFilter();
    nothingFound();
    EXPECT_FALSE(LoadWordFilter("setting\\system.xml", 0));
    EXPECT_TRUE(IsWordFilterLoaded()) << "present and empty";
    nothingFound();
    Write("filter.xml", FilterFile({"gm"}, {}));
    Write("system.xml", ListFile({"filter.xml"}));
    ASSERT_TRUE(LoadWordFilter("system.xml", 0));
    EXPECT_TRUE(ContainsReservedWord(text));
    FreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
    nothingFound();
}

TEST_F(WordFilter, ASecondLoadReplacesBothLists) {
    Write("a.xml", FilterFile({"alpha"}, {"beta"}));
    Write("b.xml", FilterFile({"gamma"}, {"delta"}));
    Write("first.xml", ListFile({"a.xml"}));
    Write("second.xml", ListFile({"b.xml"}));
    ASSERT_TRUE(LoadWordFilter("first.xml", 0));
    EXPECT_TRUE(ContainsReservedWord("alpha"));
    EXPECT_TRUE(Banned("beta"));
    ASSERT_TRUE(LoadWordFilter("second.xml", 0));
    EXPECT_FALSE(ContainsReservedWord("alpha"));
    EXPECT_FALSE(Banned("beta"));
    EXPECT_TRUE(ContainsReservedWord("gamma"));
    EXPECT_TRUE(Banned("delta"));
}

// Character creation refuses a name that fails IsValidName, holds a reserved word or holds a
// banned word, asked through the shell's table; here with the demo game's own lists, loaded from
// its define file as start-up loads them.
TEST_F(WordFilter, TheDemoListsRefuseNamesThroughTheShellsTable) {
    ts::ScopedChdir demo(ts::SourceDir() + "/content/demo");
    RegisterSocialLinks();
    ASSERT_TRUE(ShellLoadWordFilter("setting\\system_global.xml", 0));
    auto creationRefuses = [](const char* name) {
        char field[33] = {};
        CopyCharsN(field, name, 32);
        EXPECT_TRUE(IsValidName(field, false, false)) << name << ": only the lists may refuse it";
        return !IsValidName(field, false, false) || ShellContainsReservedWord(field) || ShellFilterBannedWords(field, false, false);
    };
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"Nova", false},
        {"Admin", true},      // reserved
        {"TheGameMaster", true},  // reserved inside a name
        {"Grimbleweed", true},    // banned
        {"xxSNORKxx", true},      // banned inside a name
        {"Brin", false},
    };
    for (const Case& c : cases) EXPECT_EQ(creationRefuses(c.name), c.refused) << c.name;
    char line[] = "you snork of a grimbleweed";
    EXPECT_TRUE(ShellFilterBannedWords(line, true, false));
    EXPECT_STREQ(line, "you ????? of a ???????????");
    ShellFreeWordFilter();
    EXPECT_FALSE(IsWordFilterLoaded());
    EXPECT_FALSE(ShellContainsReservedWord("admin"));
}

// Random texts of the set's characters, letters of the words and stray bytes.
std::string RandomText(std::mt19937& rng, const Words& pieces) {
    std::uniform_int_distribution<int> length(0, 1100), pick(0, static_cast<int>(pieces.size()) - 1), stray(0, 40);
    std::string text;
    const size_t n = static_cast<size_t>(length(rng));
    while (text.size() < n) {
        if (stray(rng) == 0) text += static_cast<char>(0x80 + rng() % 0x80);
        else text += pieces[static_cast<size_t>(pick(rng))];
    }
    return text;
}

TEST_F(WordFilter, MaskingBig5NeverSplitsACharacter) {
    if (!ts::HavePythonModule("codecs")) GTEST_SKIP() << "python3 missing";
    Write("filter.xml", FilterFile({}, {"bad", "ab", "b", "中", "文字", "d/c"}));
    ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
    // 刃 is A4 62: its second byte is "b".
    const Words pieces = Encode("cp950", {"a", "b", "d", "B", "A", "/", "c", "#", "中", "文", "字", "刃", "陘", "一", " "});
    ASSERT_EQ(pieces.size(), 15u);
    std::mt19937 rng(158);
    std::string pairs;
    int masked = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string before = RandomText(rng, pieces);
        std::string after = before;
        masked += FilterBannedWords(after.data(), true, i % 2 == 0);
        ASSERT_EQ(after.size(), before.size());
        pairs += ts::Hex(before) + " " + ts::Hex(after) + "\n";
    }
    EXPECT_GT(masked, 100);
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys\n"
                           "whole = split = 0\n"
                           "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                           "    a, b = (bytes.fromhex(h) for h in line.split(' '))\n"
                           "    try: a.decode('cp950')\n"
                           "    except UnicodeDecodeError: continue\n"
                           "    whole += 1\n"
                           "    try: b.decode('cp950')\n"
                           "    except UnicodeDecodeError: split += 1\n"
                           "print(whole, split)\n"},
                          &out, pairs),
              0);
    int whole = 0, split = -1;
    std::istringstream(out) >> whole >> split;
    EXPECT_GT(whole, 20) << "enough inputs that decode";
    EXPECT_EQ(split, 0);
}

// The one-pass search against the word-by-word rule (tests/.../word_filter_reference.h) in the
// four character sets of the editions, over random texts with many hits, both modes.
TEST_F(WordFilter, OnePassSearchAgreesWithTheWordByWordRule) {
    if (!ts::HavePythonModule("codecs")) GTEST_SKIP() << "python3 missing";
    struct Set {
        int kind;
        const char* codec;
        Words words, pieces;  // UTF-8
    } sets[] = {
        {kCharSetBig5, "cp950", {"ab", "ba", "bad", "a", "dd", "中", "中文", "文字", "刃a"}, {"a", "b", "d", "A", "B", "中", "文", "字", "刃", "陘", "一", "/", "c", "#", "$"}},
        {kCharSetGB2312, "gbk", {"ab", "ba", "bad", "dd", "中", "中文", "癰a"}, {"a", "b", "d", "D", "中", "文", "字", "癰", "/", "c", "#"}},
        {kCharSetSJIS, "cp932", {"ab", "bad", "中", "文字", "叡a", "ｱ"}, {"a", "b", "d", "B", "中", "文", "字", "叡", "ｱ", "ｲ", "/", "c", "$"}},
        {kCharSetLatin1, "cp1252", {"ab", "bad", "é", "ça", "/c"}, {"a", "b", "d", "A", "é", "É", "ç", "/", "c", "#", "$"}},
    };
    std::mt19937 rng(2026);
    for (const Set& s : sets) {
        SCOPED_TRACE(s.codec);
        CharSetScope scope(s.kind);
        Words encoded = Encode(s.codec, s.words);
        const Words pieces = Encode(s.codec, s.pieces);
        ASSERT_EQ(encoded.size(), s.words.size());
        ASSERT_EQ(pieces.size(), s.pieces.size());
        Write("filter.xml", FilterFile({}, s.words));
        FreeWordFilter();
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false)) << "a second file: the tokens and words twice";
        Words list = {"/c#", "/c$"};
        list.insert(list.end(), encoded.begin(), encoded.end());
        const Words once = list;
        list.insert(list.end(), once.begin(), once.end());
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            const std::string text = RandomText(rng, pieces);
            const bool keep = i % 3 == 0;
            std::string ours = text, theirs = text;
            const bool found = FilterBannedWords(ours.data(), false, keep);
            ASSERT_EQ(found, word_filter_reference::Contains(list, text.c_str())) << ts::Hex(text);
            ASSERT_EQ(FilterBannedWords(ours.data(), true, keep), word_filter_reference::Mask(list, theirs.data(), keep)) << ts::Hex(text);
            ASSERT_EQ(ts::Hex(ours), ts::Hex(theirs)) << ts::Hex(text);
            hits += found;
        }
        EXPECT_GT(hits, 200);
    }
}

}  // namespace
