// The table-file reader: ALIAS, DEFINE, child fallback, numbers, lists, flag sets, sized texts,
// the list driver's limits, and the code-page conversion checked against Python's codecs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/data/table/table_file.h"
#include "engine/charset/charset.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/util/text_convert.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// OpenBuffer takes the target kind before the source kind, whereas ConvertTableText takes the
// source first. With the default target of 0 both are UTF-8 and the bytes stay as written.
bool OpenText(CTableFile& file, const std::string& xml, int target = 0) {
    return file.OpenBuffer(xml.data(), xml.size(), target, 0);
}

// Goes through ResolveAlias so that a document which renames the record tag still works. pugixml
// gives an empty node, not an error, when there is no such child.
pugi::xml_node FirstRecord(CTableFile& file, const char* tag = "item") {
    return file.Root().child(file.ResolveAlias(tag));
}

// Each row is read as 32 and as 64 bits from the same node. A field that exists but holds an
// unknown symbol or nothing is still found and reads 0, so the return value tells presence, not
// validity.
TEST(TableFile, ScalarReadsTableOfCases) {
    struct Case {
        const char* what;
        const char* xml;
        const char* field;
        bool child;
        bool found;
        // The two widths differ in two ways: a define of 4294967297 keeps its low 32 bits and
        // gives 1, while the literal 99999999999 is clamped to 2147483647.
        int64_t asInt;    // ReadInt's result
        int64_t asInt64;  // ReadInt64's result
    } cases[] = {
        {"alias renames the field", R"(<root><ALIAS id="code"/><item code="7"/></root>)", "id", false, true, 7, 7},
        {"the aliased name no longer reads", R"(<root><ALIAS id="code"/><item id="7"/></root>)", "id", false, false, 0, 0},
        {"define symbol", R"(<root><DEFINE SWORD="0x10"/><item kind="SWORD"/></root>)", "kind", false, true, 16, 16},
        {"define is case-sensitive", R"(<root><DEFINE SWORD="0x10"/><item kind="sword"/></root>)", "kind", false, true, 0, 0},
        {"child fallback on", R"(<root><item><kind>12</kind></item></root>)", "kind", true, true, 12, 12},
        {"child fallback off", R"(<root><item><kind>12</kind></item></root>)", "kind", false, false, 0, 0},
        {"2^32 + 1 by define", R"(<root><DEFINE BIG="4294967297"/><item v="BIG"/></root>)", "v", false, true, 1, 4294967297LL},
        {"hexadecimal", R"(<root><item v="0x7fffffff"/></root>)", "v", false, true, 0x7fffffff, 0x7fffffff},
        {"clamped", R"(<root><item v="99999999999"/></root>)", "v", false, true, 2147483647, 99999999999LL},
        {"empty value", R"(<root><item v=""/></root>)", "v", false, true, 0, 0},
        {"defines do not pass through alias", R"(<root><ALIAS K="L"/><DEFINE K="5"/><item v="K"/></root>)", "v", false, true, 5, 5},
    };
    for (const Case& c : cases) {
        CTableFile file;
        ASSERT_TRUE(OpenText(file, c.xml)) << c.what;
        pugi::xml_node n = FirstRecord(file);
        // Starting from -99 proves that the readers store 0 when the field is not found, instead
        // of leaving the variable untouched.
        int32_t v = -99;
        int64_t v64 = -99;
        EXPECT_EQ(file.ReadInt(n, c.field, &v, c.child), c.found) << c.what;
        EXPECT_EQ(v, c.asInt) << c.what;
        EXPECT_EQ(file.ReadInt64(n, c.field, &v64, c.child), c.found) << c.what;
        EXPECT_EQ(v64, c.asInt64) << c.what;
    }
}

TEST(TableFile, UnsignedAndStrings) {
    CTableFile file;
    ASSERT_TRUE(OpenText(file, R"(<root><DEFINE M="-1"/><item u="M" s="abcdefghijklmnopqrst"><c>child text</c></item></root>)"));
    pugi::xml_node n = FirstRecord(file);
    uint32_t u = 0;
    EXPECT_TRUE(file.ReadUInt(n, "u", &u));
    // The define -1 wraps to the largest 32-bit value and is not clamped to 0.
    EXPECT_EQ(u, 0xFFFFFFFFu);
    char buffer[8];
    // The size includes the terminator, so 8 bytes hold 7 characters of the 20.
    EXPECT_TRUE(file.ReadStringN(n, "s", buffer, 8));
    EXPECT_STREQ(buffer, "abcdefg");
    char big[64];
    EXPECT_TRUE(file.ReadString(n, "c", big, sizeof big, true));
    EXPECT_STREQ(big, "child text");
    EXPECT_FALSE(file.ReadString(n, "missing", big, sizeof big, true));
    // A missing field empties the buffer, which still held "child text" from the read before.
    EXPECT_STREQ(big, "");
}

// The running index continues from the attributes into the child elements, so "c" gets 2 after "a"
// and "b". The last argument decides whether children are read at all.
TEST(TableFile, ListsCountAttributesThenChildren) {
    CTableFile file;
    // pugixml keeps a repeated attribute name; every occurrence counts.
    ASSERT_TRUE(OpenText(file, R"(<root><list load="a" load="b"><load>c</load></list></root>)"));
    std::vector<std::string> seen;
    int n = file.ReadStringList(
        file.Root().child("list"), "load", [&](const char* t, int i) { seen.push_back(std::to_string(i) + t); }, true);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"0a", "1b", "2c"}));
    CTableFile ints;
    // The defined symbol X and the hexadecimal child are resolved just like single fields: 1, 9
    // and 16.
    ASSERT_TRUE(OpenText(ints, R"(<root><DEFINE X="9"/><t v="1" v="X"><v>0x10</v></t></root>)"));
    std::vector<int> values;
    EXPECT_EQ(ints.ReadIntList(ints.Root().child("t"), "v", [&](int v, int) { values.push_back(v); }, true), 3);
    EXPECT_EQ(values, (std::vector<int>{1, 9, 16}));
    values.clear();
    // Without children only the two attributes are counted.
    EXPECT_EQ(ints.ReadIntList(ints.Root().child("t"), "v", [&](int v, int) { values.push_back(v); }, false), 2);
}

// Each declaration names an attribute and the value it adds, so sell and trade together give 1 + 4
// = 5. A record may say "1" or nothing; "2", "yes" or a leading space makes the whole read fail.
// ON passes because a define turns it into 1.
TEST(TableFile, FlagSets) {
    struct Case {
        const char* record;
        bool ok;
        uint32_t word;
    } cases[] = {
        {R"(<item sell="1" trade="1"/>)", true, 5},
        {R"(<item sell="1"/>)", true, 1},
        {R"(<item trade="2"/>)", false, 0},
        {R"(<item trade="yes"/>)", false, 0},
        {R"(<item trade=""/>)", true, 0},
        {R"(<item trade="ON"/>)", true, 4},
        {R"(<item sell=" 1"/>)", false, 0},
    };
    // Runs all cases with the declarations before and after the record, as their place in the
    // document must not matter.
    for (bool declarationsFirst : {true, false}) {
        for (const Case& c : cases) {
            std::string decl = R"(<flag __name__="sell" __value__="1"/><flag __name__="trade" __value__="4"/>)";
            std::string xml = "<root><DEFINE ON=\"1\"/>" + (declarationsFirst ? decl + c.record : c.record + decl) + "</root>";
            CTableFile file;
            ASSERT_TRUE(OpenText(file, xml));
            // Starts away from 0, so a set with no flag on proves that the word was written. After
            // a refusal its content is left open.
            uint32_t word = 77;
            EXPECT_EQ(file.ReadFlagSet(FirstRecord(file), "flag", &word), c.ok) << xml;
            if (c.ok) {
                EXPECT_EQ(word, c.word) << xml;
            }
        }
    }
}

// Declarations of one set anywhere among the records, with text between the elements: every
// one counts, a later one of a name replacing an earlier.
TEST(TableFile, FlagDeclarationsSplitByRecords) {
    CTableFile file;
    ASSERT_TRUE(OpenText(file, R"(<root><flag __name__="sell" __value__="1"/><item sell="1" trade="1" bind="1"/>)"
                               R"(<item/>text<flag __name__="trade" __value__="4"/><flag __name__="sell" __value__="2"/>)"
                               R"(<other/><flag __name__="bind" __value__="16"/></root>)"));
    uint32_t word = 0;
    EXPECT_TRUE(file.ReadFlagSet(FirstRecord(file), "flag", &word));
    // sell counts with its later value: 2 + 4 + 16 = 22. Had the first declaration stayed in force
    // as well, the result would be 23.
    EXPECT_EQ(word, 22u);
}

// The XML is well formed, so opening succeeds, but the top element is not "root". Its ALIAS is
// therefore not applied and no table is found. Only broken markup or a missing file fails at
// opening.
TEST(TableFile, DocumentWithoutRootOffersNothing) {
    CTableFile file;
    ASSERT_TRUE(OpenText(file, R"(<table><ALIAS id="code"/><item code="1"/></table>)"));
    EXPECT_TRUE(file.Root().empty());
    EXPECT_STREQ(file.ResolveAlias("id"), "id");
    pugi::xml_node out;
    EXPECT_FALSE(file.FindTable("item", &out));
    CTableFile bad;
    EXPECT_FALSE(OpenText(bad, "<root><item></root>"));
    EXPECT_FALSE(bad.Open("no such file.xml"));
}

// The list driver over files on disk.
struct Recorder {
    // The recorder is handed over as a plain function without an object, so its results live in a
    // static. Tests clear the list before a run, or they would see the ids of an earlier one.
    static std::vector<int>& Ids() {
        static std::vector<int> ids;
        return ids;
    }
    // Returns true for every record, so when a list stops early in these tests the driver was the
    // cause, not the callback.
    static bool Record(pugi::xml_node node, CTableFile& file) {
        int32_t id = 0;
        file.ReadInt(node, "id", &id);
        Ids().push_back(id);
        return true;
    }
};

// Seventy files exist and are listed, but only f0 to f63 are read. Going over the limit is not
// reported: the call still returns true.
TEST(TableFile, ListLoadsAtMost64FilesAndStopsAtAMissingOne) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    std::string list = "<root><rec>";
    for (int i = 0; i < 70; ++i) {
        WriteFile(dir / ("f" + std::to_string(i) + ".xml"), "<root><rec id=\"" + std::to_string(i) + "\"/></root>");
        list += "<load>f" + std::to_string(i) + ".xml</load>";
    }
    list += "</rec></root>";
    WriteFile(dir / "list.xml", list);
    Recorder::Ids().clear();
    EXPECT_TRUE(LoadTableList("list.xml", "rec", Recorder::Record));
    EXPECT_EQ(Recorder::Ids().size(), 64u);
    EXPECT_EQ(Recorder::Ids().back(), 63);

    // The missing third file ends the list with false. Records of f0 and f1 have already been
    // delivered and are not taken back, and f3 is not reached.
    WriteFile(dir / "three.xml", R"(<root><rec load="f0.xml" load="f1.xml" load="gone.xml" load="f3.xml"/></root>)");
    Recorder::Ids().clear();
    EXPECT_FALSE(LoadTableList("three.xml", "rec", Recorder::Record));
    EXPECT_EQ(Recorder::Ids(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(LoadTableList("nolist.xml", "rec", Recorder::Record));
    WriteFile(dir / "empty.xml", "<root/>");
    // A list file without the wanted tag is a success with no records, unlike a list file that
    // does not exist.
    EXPECT_TRUE(LoadTableList("empty.xml", "rec", Recorder::Record));
}

TEST(TableFile, QuestListsAloneAreLocalised) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    std::filesystem::create_directories(dir / "eng");
    std::filesystem::create_directories(dir / "big5");
    // Each file holds a quest and a rec record with one id, so the recorded id shows which folder
    // was read: 4 for eng, 1 for big5.
    WriteFile(dir / "big5/q.xml", R"(<root><quest id="1"/><rec id="1"/></root>)");
    WriteFile(dir / "eng/q.xml", R"(<root><quest id="4"/><rec id="4"/></root>)");
    WriteFile(dir / "list.xml", R"(<root><quest load="big5/q.xml"/><rec load="big5/q.xml"/></root>)");
    SetLanguage(4);
    Recorder::Ids().clear();
    EXPECT_TRUE(LoadTableList("list.xml", "quest", Recorder::Record));
    EXPECT_TRUE(LoadTableList("list.xml", "rec", Recorder::Record));
    SetLanguage(1);
    // The quest list went to the eng folder, while the rec list kept the path as written under the
    // same language.
    EXPECT_EQ(Recorder::Ids(), (std::vector<int>{4, 1}));
}

// Code pages: a UTF-8 table file read with each target kind gives what Python's codecs give for
// s.decode('utf-8', 'replace').encode(cp, 'replace').
const char* kPythonSamples = R"PY(
import sys
cp = sys.argv[1]
samples = {
  'cp950': [0xA440, 0xA4A1, 0xC940, 0xF9D5, 0xA140, 0xA3BF, 0x8140],
  'gbk': [0xB0A1, 0xD7F9, 0x8140, 0xFE4F, 0xA1A1],
  'cp932': [0x889F, 0x9FFC, 0xE040, 0xEAA4, 0x8140],
  'cp949': [0xB0A1, 0xC8FE, 0x8141, 0xA1A1],
}
parts = []
for code in samples.get(cp, []):
    try:
        parts.append(bytes([code >> 8, code & 255]).decode(cp))
    except UnicodeDecodeError:
        pass
if cp == 'cp1252':
    parts.append(bytes(range(0x20, 0x7F)).decode(cp).replace('<', '').replace('&', '').replace('"', ''))
    parts.append(bytes(b for b in range(0xA0, 0x100)).decode(cp))
    parts.append('\u4e2d')
text = ''.join(parts) + '\U0001F600'
raw = ('<root><item t="' + text + '"/></root>').encode('utf-8')
raw = raw.replace(b't="', b't="\x80\xff')
sys.stdout.buffer.write(raw.hex().encode() + b' ')
sys.stdout.buffer.write(raw.decode('utf-8', 'replace').encode(cp, 'replace').hex().encode())
)PY";

// Turns each pair of hex digits into one byte; a single digit left at the end is ignored.
std::string HexToBytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The script returns two hex strings parted by a space: the UTF-8 source with two stray bytes
// inside the attribute, and the encoding Python expects. Both the bare conversion and a table
// opened from the same bytes are compared with it.
TEST(TableFilePython, ConversionMatchesPythonCodecs) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    struct Case {
        int kind;
        const char* codec;
    } cases[] = {{2, "cp950"}, {3, "gbk"}, {4, "cp932"}, {5, "cp1252"}, {6, "cp949"}};
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(RunTool({"python3", "-c", kPythonSamples, c.codec}, &out), 0);
        size_t space = out.find(' ');
        std::string source = HexToBytes(out.substr(0, space));
        std::string expected = HexToBytes(out.substr(space + 1));
        // Python replaces the two stray bytes with one U+FFFD each, as glibc does.
        std::string converted = ConvertTableText(source.data(), source.size(), 0, c.kind);
        EXPECT_EQ(converted, expected) << c.codec;
        CTableFile file;
        ASSERT_TRUE(file.OpenBuffer(source.data(), source.size(), c.kind, 0)) << c.codec;
        const char* t = file.ReadRaw(FirstRecord(file), "t");
        ASSERT_NE(t, nullptr);
        // Cuts the attribute value out of the expected bytes, from just after t=" to the last
        // quote. The cp1252 sample drops its own quote, as well as < and &, so that the value
        // stays one plain attribute.
        size_t open = expected.find("t=\"") + 3;
        EXPECT_EQ(std::string(t), expected.substr(open, expected.rfind('"') - open)) << c.codec;
    }
}

// A text that is empty or starts with a zero byte converts to nothing, whatever follows the zero.
TEST(TableFile, ConversionEdges) {
    EXPECT_EQ(ConvertTableText("", 0, 0, 2), "");
    EXPECT_EQ(ConvertTableText("\0abc", 4, 0, 2), "");
    // A sequence cut off inside a character gives one "?" per byte here (Python gives one).
    EXPECT_EQ(ConvertTableText("a\xE4\xB8", 3, 0, 2), "a??");
    // Target equal to source hands the bytes over unchanged, invalid bytes included.
    std::string raw = "<root><item t=\"\xE4\xB8\xAD\xFF\"/></root>";
    CTableFile same;
    ASSERT_TRUE(same.OpenBuffer(raw.data(), raw.size(), 0, 0));
    EXPECT_STREQ(same.ReadRaw(FirstRecord(same), "t"), "\xE4\xB8\xAD\xFF");
    EXPECT_EQ(CodePageOfKind(0), 65001);
    EXPECT_EQ(CodePageOfKind(2), 950);
    EXPECT_EQ(CodePageOfKind(6), 949);
    // Kinds 1 and 9 have no fixed code page here but follow the language, so both give 936 after
    // the switch to language 2. The other kinds checked are fixed.
    EXPECT_EQ(CodePageOfKind(1), 950);
    SetLanguage(2);
    EXPECT_EQ(CodePageOfKind(1), 936);
    EXPECT_EQ(CodePageOfKind(9), 936);
    SetLanguage(1);
}

// The conversion copies ASCII runs and converts the other stretches piece by piece: for random
// texts of ASCII, lead and trail bytes, stray bytes and zero bytes it gives what one conversion
// of the whole text through the wide text gives, for every pair of source and target, with
// strict conversion off and on.
TEST(TableFile, ConversionByPiecesEqualsTheWholeTextsConversion) {
    // The reference conversion: the whole text goes to UTF-16 and from there to the target in one
    // step. It returns an empty text for empty input, a leading zero byte or a failed step, and
    // the piecewise conversion has to agree in those cases too.
    auto whole = [](const std::string& text, int sourceKind, int targetKind) {
        std::u16string wide;
        if (text.empty() || text[0] == 0) return std::string();
        if (!CodePageToWide(wide, std::string_view(text), CodePageOfKind(sourceKind)) || wide.empty())
            return std::string();
        std::string out;
        if (!WideToCodePage(out, std::u16string_view(wide), CodePageOfKind(targetKind))) return std::string();
        return out;
    };
    const unsigned char pool[] = {'a', 'Z', '<', '"', ' ', '\\', '~', 0x00, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0x9F, 0xA1,
                                  0xA4, 0xB1, 0xDF, 0xE0, 0xE4, 0xB8, 0xAD, 0xC0, 0xEF, 0xF0, 0xFC, 0xFE, 0xFF};
    uint32_t seed = 12345;
    // The comma operator first advances the seed and then returns 15 of its upper bits. The fixed
    // start value makes the same texts on each run, so a failure can be repeated.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (bool strict : {false, true}) {
        // Strict conversion is a global switch, so it is turned off again after the loops.
        SetStrictConversion(strict);
        // Kind 1 is left out because it depends on the language. The rest gives 36 pairs with 60
        // texts each, run twice: 4320 conversions.
        for (int from : {0, 2, 3, 4, 5, 6})
            for (int to : {0, 2, 3, 4, 5, 6}) {
                for (int n = 0; n < 60; ++n) {
                    std::string text;
                    // Lengths run from 0 to 23, so empty texts are covered as well.
                    const int length = static_cast<int>(next() % 24);
                    for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(pool[next() % sizeof pool]));
                    ASSERT_EQ(ConvertTableText(text.data(), text.size(), from, to), whole(text, from, to))
                        << "from " << from << " to " << to << " strict " << strict << " text " << testing_support::Hex(text);
                }
            }
    }
    SetStrictConversion(false);
}

// Opens the buffer without naming kinds, so the defaults apply: UTF-8 input comes out as the Big5
// pair A4 A4.
TEST(TableFile, DefaultTargetKindIsBig5) {
    EXPECT_EQ(GetTableCodePageKind(), 2);
    std::string raw = "<root><item t=\"\xE4\xB8\xAD\"/></root>";  // U+4E2D
    CTableFile file;
    ASSERT_TRUE(file.OpenBuffer(raw.data(), raw.size()));
    EXPECT_STREQ(file.ReadRaw(FirstRecord(file), "t"), "\xA4\xA4");
}

}  // namespace

namespace {

// A table inside an archive whose directory declares far more bytes than the entry holds is
// refused without reserving what it declares; the same entry with its true size opens.
const char* kTableZips = R"(
import sys, zipfile, struct
folder = sys.argv[1]
text = b'<table>' + b'<item id="1"/>' * 40 + b'</table>'
for name, size in (('true', -1), ('lying', 0xFFFFFFF0)):
    out = '%s/%s.zip' % (folder, name)
    with zipfile.ZipFile(out, 'w') as z:
        z.writestr('table.xml', text, compress_type=zipfile.ZIP_DEFLATED)
    b = bytearray(open(out, 'rb').read())
    if size >= 0:
        struct.pack_into('<I', b, b.index(b'PK\x01\x02') + 24, size)
        struct.pack_into('<I', b, 22, size)
    open(out, 'wb').write(b)
)";

// Both archives hold the same compressed table. In the second, the uncompressed size is
// overwritten with 0xFFFFFFF0 in the local header and in the central directory, so the two agree
// with each other but not with the data.
TEST(TableFilePython, ArchiveEntryWhoseSizeLiesIsRefused) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    TempDir dir;
    ASSERT_EQ(RunTool({"python3", "-c", kTableZips, dir.path()}), 0);
    // A child opens each table, so the memory the lying entry costs can be read afterwards.
    for (auto [name, opens] : {std::pair{"true", true}, std::pair{"lying", false}}) {
        // Empties the output buffers before the fork, so that the child does not inherit pending
        // text and print it a second time.
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Engine and archive state is set up in the child only, so the mount leaves nothing
            // behind in the test process.
            EngineInit();
            PakInit();
            int archive = PakMount((dir.path() + "/" + name + ".zip").c_str(), 0);
            CTableFile file;
            bool opened = archive != 0 && file.Open("table.xml", 0, 0);
            // 2 means the archive did not mount, which fails both cases and cannot pass for a
            // refusal; 1 means opened and 0 refused. _exit ends the child without running the exit
            // handlers inherited from the test program.
            _exit(archive == 0 ? 2 : opened ? 1 : 0);
        }
        int status = 0;
        struct rusage usage{};
        // wait4 reports the usage of this one child, so the first archive's memory does not blur
        // the figure for the second.
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        // A child killed by a signal stops the test here, before its status could be read as an
        // exit code.
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), opens ? 1 : 0) << name;
        // Linux gives ru_maxrss in kilobytes, so the bound is 1 GiB, while honouring the declared
        // size would take almost 4.
        EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "kilobytes, " << name;  // far below 4 GB
    }
}

}  // namespace
