// The fixture cache of the tests (RunToolCached, RunToolCachedInto): a second run with the same
// tool, arguments and input contents copies the kept results instead of running the tool, and a
// changed input runs it again, even when the input keeps its size.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// A tool that writes "<input's text>#<run number>" into two files of the folder it is given and
// prints the same; the run number is counted in a file named on its command line, which also makes
// the cache key this test's own.
const char kTool[] =
    "import os, sys\n"
    "folder, counter, source = sys.argv[1:4]\n"
    "n = int(open(counter).read()) + 1 if os.path.exists(counter) else 1\n"
    "open(counter, 'w').write(str(n))\n"
    "text = open(source).read() + '#' + str(n)\n"
    "for name in ('a.txt', 'b.txt'):\n"
    "    open(os.path.join(folder, name), 'w').write(text)\n"
    "print(text)\n";

class FixtureCache : public ::testing::Test {
protected:
    void SetUp() override {
        ts::WriteFile(dir_ / "tool.py", kTool);
        ts::WriteFile(dir_ / "input.txt", "straw");
    }
    // Runs the tool into a fresh folder: its status, the printed text and the two files' texts.
    int Run(std::string* printed, std::string* a, std::string* b) {
        ts::TempDir out;
        const int status = ts::RunToolCachedInto(
            {"python3", dir_ / "tool.py", out.path(), dir_ / "counter", dir_ / "input.txt"}, out.path(),
            {"a.txt", "b.txt"}, {dir_ / "tool.py", dir_ / "input.txt"}, printed);
        *a = ts::ReadFile(out / "a.txt");
        *b = ts::ReadFile(out / "b.txt");
        return status;
    }
    ts::TempDir dir_;
};

TEST_F(FixtureCache, ASecondRunCopiesTheKeptFilesAndPrintedTextAndAChangedInputRunsAgain) {
    std::string printed, a, b;
    ASSERT_EQ(Run(&printed, &a, &b), 0);
    EXPECT_EQ(printed, "straw#1\n");
    EXPECT_EQ(a, "straw#1");
    EXPECT_EQ(b, "straw#1");

    // The same run again, into another folder: the kept results, and the tool did not run.
    ASSERT_EQ(Run(&printed, &a, &b), 0);
    EXPECT_EQ(printed, "straw#1\n");
    EXPECT_EQ(a, "straw#1");
    EXPECT_EQ(b, "straw#1");
    EXPECT_EQ(ts::ReadFile(dir_ / "counter"), "1");

    // An input rewritten at once with other bytes of the same size is read again, not taken
    // for the file it was.
    ts::WriteFile(dir_ / "input.txt", "straX");
    ASSERT_EQ(Run(&printed, &a, &b), 0);
    EXPECT_EQ(printed, "straX#2\n");
    EXPECT_EQ(a, "straX#2");
    EXPECT_EQ(b, "straX#2");
}

TEST_F(FixtureCache, AFailedRunKeepsNothing) {
    ts::WriteFile(dir_ / "tool.py", std::string(kTool) + "sys.exit(3)\n");
    std::string printed, a, b;
    EXPECT_EQ(Run(&printed, &a, &b), 3);
    EXPECT_EQ(Run(&printed, &a, &b), 3);
    EXPECT_EQ(ts::ReadFile(dir_ / "counter"), "2") << "the failed run was not kept, so it ran again";
}

}  // namespace
