// UserFileComponent: names held in the client's code page as components of per-user file names.
// The code-page bytes of the valid names come from Python's codecs; their UTF-8 is this file's
// own text.
#include "engine/util/user_files.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "tests/engine/scoped_charset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedCharSet;

// The UTF-8 text encoded with the Python codec, or "" when Python failed.
std::string Encode(const std::string& utf8, const char* codec) {
    std::string out;
    // The script uses the binary streams, so Python neither re-encodes the bytes nor translates
    // line ends.
    const std::string script = std::string("import sys\nsys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8')"
                                           ".encode('") +
                               codec + "'))\n";
    // A failed run gives "", which the caller must treat as an error and not as an encoded name.
    return RunTool({"python3", "-c", script}, &out, utf8) == 0 ? out : "";
}

// The name of the newest trace record.
std::string LastTrace() {
    // The counter is one past the newest record. A record without a name reads as "".
    const CTraceRing& ring = GetTraceRing();
    const char* name = ring.At(ring.Counter() - 1).name;
    return name ? name : "";
}

// charSet and codec must describe the same encoding: Python produces the bytes with one, and
// UserFileComponent reads them with the other.
struct ValidName {
    const char* label;
    int charSet;
    const char* codec;
    std::string utf8;
};

TEST(UserFileComponent, NamesInEachCodePageBecomeTheirUtf8) {
    // The codecs module belongs to Python's standard library, so this only asks whether python3
    // can run.
    if (!testing_support::HavePythonModule("codecs")) GTEST_SKIP() << "python3 missing";
    // The limit is 100 bytes, inclusive. At three UTF-8 bytes a character, 33 characters make 99
    // and pass, while the 34 in the next test make 102 and are refused, although they take only 68
    // bytes in Big5.
    const ValidName cases[] = {
        {"ascii", kCharSetBig5, "cp950", "Alice_01"},
        {"Big5 trail bytes 0x5C", kCharSetBig5, "cp950", "許功"},
        {"Big5 trail bytes 0x7C", kCharSetBig5, "cp950", "尚四"},
        {"Big5 mixed with ASCII", kCharSetBig5, "cp950", "a許b功c"},
        {"GBK", kCharSetGB2312, "gbk", "张伟"},
        {"Shift-JIS trail byte 0x5C", kCharSetSJIS, "cp932", "表示"},
        {"100 bytes", kCharSetBig5, "cp950", std::string(100, 'x')},
        {"99 bytes of UTF-8", kCharSetBig5, "cp950", "許許許許許許許許許許許許許許許許許許許許許許許許許許許許許許許許許"},
    };
    for (const ValidName& c : cases) {
        // The conversion depends on the current character set, so it is set for each case before
        // the call and held until the checks are done.
        ScopedCharSet charSet(c.charSet);
        const std::string held = Encode(c.utf8, c.codec);
        ASSERT_FALSE(held.empty()) << c.label;
        // The old content shows that the result replaces the string and is not appended to it.
        std::string out = "old";
        EXPECT_TRUE(UserFileComponent(held.c_str(), &out)) << c.label;
        EXPECT_EQ(out, c.utf8) << c.label;
    }
}

TEST(UserFileComponent, RefusedNamesGiveNothingAndATrace) {
    // The trace tells three reasons apart: no name, a forbidden name, and bytes that are not valid
    // in the code page. The byte 0x5C is refused when it stands alone as a backslash but accepted
    // as the second byte of \xB3\x5C, so in the Big5 name with a slash it is the "/" that causes
    // the refusal.
    const struct {
        const char* label;
        int charSet;
        std::string held;
        const char* trace;
    } cases[] = {
        {"empty", kCharSetBig5, "", "UserFile:emptyName"},
        {"dot dot", kCharSetBig5, "..", "UserFile:refusedName"},
        {"dot", kCharSetBig5, ".", "UserFile:refusedName"},
        {"slash", kCharSetBig5, "a/b", "UserFile:refusedName"},
        {"backslash", kCharSetBig5, "a\\b", "UserFile:refusedName"},
        {"leading slash", kCharSetBig5, "/etc", "UserFile:refusedName"},
        {"control byte", kCharSetBig5, "a\x01" "b", "UserFile:refusedName"},
        {"delete byte", kCharSetBig5, "a\x7F", "UserFile:refusedName"},
        {"drive colon", kCharSetBig5, "c:x", "UserFile:refusedName"},
        {"101 bytes", kCharSetBig5, std::string(101, 'x'), "UserFile:refusedName"},
        // 34 Big5 characters: 68 bytes held, 102 bytes of UTF-8.
        {"too long as UTF-8", kCharSetBig5, [] {
             std::string s;
             for (int i = 0; i < 34; ++i) s += "\xB3\x5C";
             return s;
         }(),
         "UserFile:refusedName"},
        {"lone Big5 lead byte", kCharSetBig5, "ab\xB3", "UserFile:notConverted"},
        {"Big5 lead byte before a control byte", kCharSetBig5, "\xB3\x01", "UserFile:notConverted"},
        {"GBK lead byte alone", kCharSetGB2312, "\xD5", "UserFile:notConverted"},
        {"Big5 name with a slash", kCharSetBig5, "\xB3\x5C/", "UserFile:refusedName"},
    };
    for (const auto& c : cases) {
        ScopedCharSet charSet(c.charSet);
        // Neighbouring cases expect the same trace name, so the name alone could be left from the
        // case before. The changed counter proves that this call wrote a record.
        const uint32_t before = GetTraceRing().Counter();
        std::string out = "old";
        EXPECT_FALSE(UserFileComponent(c.held.c_str(), &out)) << c.label;
        EXPECT_EQ(out, "") << c.label;
        EXPECT_NE(GetTraceRing().Counter(), before) << c.label;
        EXPECT_EQ(LastTrace(), c.trace) << c.label;
    }
    // A null name counts as empty, and on this path the output pointer may be null too.
    EXPECT_FALSE(UserFileComponent(nullptr, nullptr));
    EXPECT_EQ(LastTrace(), "UserFile:emptyName");
}

}  // namespace

// The folder and name are joined with one slash, whether or not the folder already ends in one. An
// empty folder adds none, so the path stays relative and does not start at the root.
TEST(UserDataPath, JoinsACheckedFileNameUnderItsFolder) {
    const struct {
        const char* folder;
        std::string fileName;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"save/data", "Quest_1_Aster_Dawn.data", "save/data/Quest_1_Aster_Dawn.data"},
        {"save/data/", "RobotData_2_a_b.data", "save/data/RobotData_2_a_b.data"},
        {"", "TranslateCache_1.json", "TranslateCache_1.json"},
        {"save/data", "\xE8\xA8\xB1.data", "save/data/\xE8\xA8\xB1.data"},
        {"save/data", "", nullptr},
        {"save/data", "..", nullptr},
        {"save/data", "../escape.data", nullptr},
        {"save/data", "a/b.data", nullptr},
        {"save/data", "a\\b.data", nullptr},
        {"save/data", "x\x01.data", nullptr},
        {"save/data", "C:x.data", nullptr},
        {"save/data", std::string(256, 'n'), nullptr},
    };
    // No character set is chosen here: the name is expected in UTF-8 already, and its bytes pass
    // into the path unchanged.
    for (const auto& c : cases) {
        const uint32_t before = GetTraceRing().Counter();
        std::string path = "old";
        EXPECT_EQ(UserDataPath(c.folder, c.fileName, &path), c.path != nullptr) << c.fileName;
        // A refusal empties the path, so the old value cannot be used by mistake.
        EXPECT_EQ(path, c.path ? c.path : "") << c.fileName;
        if (!c.path) {
            EXPECT_EQ(LastTrace(), "UserFile:refusedPath") << c.fileName;
        } else {
            // An accepted name must leave no trace record.
            EXPECT_EQ(GetTraceRing().Counter(), before) << c.fileName;
        }
    }
}
