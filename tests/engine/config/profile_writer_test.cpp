// The private-profile writer: one value changed, every other byte kept, written by rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/config/profile_writer.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

const WriteCase kCases[] = {
    {"ReplacesAndKeepsCrLf", "[SETTING]\r\nLanguage=0\r\n\r\n[OTHER]\r\nA = 1\r\n", "SETTING", "Language", "1",
     "[SETTING]\r\nLanguage=1\r\n\r\n[OTHER]\r\nA = 1\r\n"},
    {"NamesWithoutLetterCaseOrBlanks", "; comment\r\n [setting] \r\n  language = 5 \r\nX=2\r\n", "SETTING", "Language", "1",
     "; comment\r\n [setting] \r\nLanguage=1\r\nX=2\r\n"},
    {"AddsKeyAfterTheSectionsLastKey", "[SETTING]\r\nA=1\r\n\r\n[OTHER]\r\nB=2\r\n", "SETTING", "Language", "1",
     "[SETTING]\r\nA=1\r\nLanguage=1\r\n\r\n[OTHER]\r\nB=2\r\n"},
    {"AddsKeyUnderAnEmptySection", "[SETTING]\n[OTHER]\nB=2\n", "SETTING", "Language", "1",
     "[SETTING]\nLanguage=1\n[OTHER]\nB=2\n"},
    {"AppendsAMissingSection", "[OTHER]\nB=2\n", "SETTING", "Language", "1", "[OTHER]\nB=2\n[SETTING]\nLanguage=1\n"},
    {"AppendsAfterALastLineWithoutEnd", "[OTHER]\r\nB=2", "SETTING", "Language", "1",
     "[OTHER]\r\nB=2\r\n[SETTING]\r\nLanguage=1\r\n"},
    {"AddsKeyAfterALastLineWithoutEnd", "[SETTING]\r\nA=1", "SETTING", "Language", "1",
     "[SETTING]\r\nA=1\r\nLanguage=1"},
    {"CreatesAMissingFile", nullptr, "DATA", "SelectedLanguage", "1", "[DATA]\r\nSelectedLanguage=1\r\n"},
    {"TouchesOnlyTheFirstSectionOfThatName", "[S]\nK=1\n[T]\nK=2\n[S]\nK=3\n", "S", "K", "9",
     "[S]\nK=9\n[T]\nK=2\n[S]\nK=3\n"},
    {"ReplacesOnlyTheValueLineNotAComment", "[S]\n;K=old\nK=1\n", "S", "K", "2", "[S]\n;K=old\nK=2\n"},
};

class ProfileWriter : public testing::TestWithParam<WriteCase> {};

}  // namespace

TEST_P(ProfileWriter, ChangesOneValueAndKeepsTheRest) {
    const WriteCase& c = GetParam();
    TempDir dir;
    std::string path = dir / "language.ini";
    if (c.before) WriteFile(path, c.before);
    ASSERT_TRUE(WriteIniFileValue(path, c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(path), c.after);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST(ProfileWriterOutside, PythonConfigparserReadsTheWrittenValueAndTheRest) {
    if (!testing_support::HavePythonModule("configparser")) GTEST_SKIP() << "python3 missing";
    TempDir dir;
    std::string path = dir / "language.ini";
    WriteFile(path, "[SETTING]\r\nLanguage=5\r\nFont=2\r\n\r\n[LOGIN]\r\nSET=3\r\n");
    ASSERT_TRUE(WriteIniFileValue(path, "SETTING", "Language", "1"));
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import configparser,sys\n"
                                        "c=configparser.ConfigParser()\n"
                                        "c.read(sys.argv[1])\n"
                                        "print(c['SETTING']['Language'],c['SETTING']['Font'],c['LOGIN']['SET'])",
                                        path},
                                       &out),
              0);
    EXPECT_EQ(out, "1 2 3\n");
}

TEST(ProfileWriterOutside, KeepsTheFileModeAndFailsWithoutTouchingAnUnwritableFolder) {
    TempDir dir;
    std::string path = dir / "steam.ini";
    WriteFile(path, "[DATA]\nSelectedLanguage=0\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteIniFileValue(path, "DATA", "SelectedLanguage", "1"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_FALSE(WriteIniFileValue(path, "DATA", "SelectedLanguage", "2"));
    EXPECT_FALSE(WriteFileAtomic(path, "x"));
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(path), "[DATA]\nSelectedLanguage=1\n");
}

TEST(ProfileWriterOutside, WholeFileWriteReplacesTheContent) {
    TempDir dir;
    std::string path = dir / "out.bin";
    ASSERT_TRUE(WriteFileAtomic(path, std::string("a\0b", 3)));
    EXPECT_EQ(ReadFile(path), std::string("a\0b", 3));
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadFile(path), "");
}
