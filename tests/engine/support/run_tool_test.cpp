// The test helper that runs outside tools (RunTool): large inputs and outputs at once, and tools
// that leave their input unread.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(RunToolPipes, AToolAnsweringBeforeReadingAllItsInputGetsAllOfIt) {
    // The tool writes 300,000 bytes before it reads, more than a pipe holds: the helper must
    // read while it writes, or both sides wait for ever.
    const std::string input(500000, 'a');
    std::string out;
    const int rc = RunTool({"python3", "-c",
                            "import sys\n"
                            "sys.stdout.write('x' * 300000); sys.stdout.flush()\n"
                            "data = sys.stdin.buffer.read()\n"
                            "sys.stdout.write('|%d' % len(data))\n"},
                           &out, input);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, std::string(300000, 'x') + "|500000");
}

TEST(RunToolPipes, AToolThatLeavesItsInputUnreadEndsTheWritingAndSignalsNothing) {
    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    std::string out;
    EXPECT_EQ(RunTool({"python3", "-c", "print('done')"}, &out, std::string(1 << 20, 'b')), 0);
    EXPECT_EQ(out, "done\n");
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);  // the process's own handling is unchanged
}

// Scripts run one after another in the kept Python process answer as if each had been started on
// its own: its arguments, its output (however large), its exit status however it ends, and no
// state of one run seen by the next.
TEST(RunPythonScript, EachRunAnswersAsAScriptStartedOnItsOwn) {
    testing_support::TempDir dir;
    const std::string script = dir.path() + "/echo.py";
    std::ofstream(script) << "import sys\n"
                             "seen = globals().get('seen', 0) + 1\n"
                             "mode = sys.argv[1]\n"
                             "if mode == 'big': sys.stdout.write('y' * 200000)\n"
                             "elif mode == 'fail': raise ValueError('broken')\n"
                             "elif mode == 'text': sys.exit('a reason')\n"
                             "elif mode == 'stdin': sys.stdout.write(sys.stdin.read())\n"
                             "elif mode == 'import':\n"
                             "    import sibling_of_echo\n"
                             "    print(sibling_of_echo.VALUE)\n"
                             "else: print('|'.join(sys.argv[1:]), seen)\n"
                             "if mode == 'code': sys.exit(3)\n";
    const std::string odd = "l\xc3\xa4nge\n";  // a line break and two UTF-8 bytes inside an argument
    std::string out;
    EXPECT_EQ(RunPythonScript({"python3", script, "one", "two words", odd}, &out), 0);
    EXPECT_EQ(out, "one|two words|" + odd + " 1\n");
    EXPECT_EQ(RunPythonScript({"python3", script, "code"}, &out), 3);
    EXPECT_EQ(out, "code 1\n") << "a fresh module each run";
    EXPECT_EQ(RunPythonScript({"python3", script, "big"}, &out), 0);
    EXPECT_EQ(out, std::string(200000, 'y'));
    EXPECT_EQ(RunPythonScript({"python3", script, "fail"}, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(RunPythonScript({"python3", script, "text"}, &out), 1);
    EXPECT_EQ(RunPythonScript({"python3", script, ""}, &out), 0);
    EXPECT_EQ(out, " 1\n");
    // A module beside the script is found, as when the script is started on its own.
    std::ofstream(dir.path() + "/sibling_of_echo.py") << "VALUE = 42\n";
    EXPECT_EQ(RunPythonScript({"python3", script, "import"}, &out), 0);
    EXPECT_EQ(out, "42\n");
    const std::string lines = "first line\n" + std::string(100000, 'z') + "\n";
    EXPECT_EQ(RunPythonScript({"python3", script, "stdin"}, &out, lines), 0);
    EXPECT_EQ(out, lines);
    EXPECT_EQ(RunPythonScript({"python3", script, "stdin"}, &out), 0);
    EXPECT_EQ(out, "") << "no input left over from the run before";
    // The same answer as a start of its own.
    std::string alone;
    EXPECT_EQ(RunTool({"python3", script, "one", "two words", odd}, &alone), 0);
    EXPECT_EQ(alone, "one|two words|" + odd + " 1\n");
}

}  // namespace
