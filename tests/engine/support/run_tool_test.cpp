// The test helper that runs outside tools (RunTool): large inputs and outputs at once, and tools
// that leave their input unread.
#include <gtest/gtest.h>

#include <csignal>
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

}  // namespace
