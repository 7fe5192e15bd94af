// The whole-file writers against what breaks a write half way: the writing process killed, the
// file-size limit hit, two writers racing for one new name, a symbolic link at the target.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/config/profile_writer.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The size of the largest file in the folder other than `except`.
uintmax_t LargestOtherFile(const std::string& folder, const std::string& except) {
    uintmax_t largest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().filename() == except) continue;
        uintmax_t size = entry.file_size(ec);
        if (!ec && size > largest) largest = size;
    }
    return largest;
}

using Writer = bool (*)(const std::string&, std::string_view);

// Runs the writer in a child with the file-size limit lowered to `limit` bytes and SIGXFSZ
// ignored; the child's answer.
bool WriteInLimitedChild(Writer writer, const std::string& path, const std::string& bytes, rlim_t limit) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
        _exit(writer(path, bytes) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A child killed while it writes 50 MB leaves the old file byte for byte. The write is caught in
// the middle when a temporary file beside the target has started to grow and the child has not
// finished; a try that comes too late (the child done) is repeated.
TEST(AtomicWrite, AWriterKilledMidWriteLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir / "mail.xml";
    const std::string old = "<old version=\"1\"/>\n";
    const std::string big(50u << 20, 'n');
    int caught = 0;
    for (int attempt = 0; attempt < 20 && caught == 0; ++attempt) {
        WriteFile(path, old);
        pid_t child = fork();
        if (child == 0) _exit(WriteFileAtomic(path, big) ? 0 : 1);
        int status = 0;
        bool finished = false;
        while (LargestOtherFile(dir.path(), "mail.xml") == 0) {
            if (waitpid(child, &status, WNOHANG) == child) {
                finished = true;
                break;
            }
        }
        if (!finished) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            finished = !WIFSIGNALED(status);
        }
        const std::string after = ReadFile(path);
        if (finished || after == big) continue;  // the write ended before the kill
        ++caught;
        EXPECT_EQ(after, old);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(entry.path());
    }
    EXPECT_GT(caught, 0) << "no try caught the write in the middle";
}

TEST(AtomicWrite, AWriteOverTheFileSizeLimitFailsAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "tips.data";
    WriteFile(path, "old");
    const std::string big(2u << 20, 'x');
    EXPECT_FALSE(WriteInLimitedChild(WriteFileAtomic, path, big, 1u << 20));
    EXPECT_EQ(ReadFile(path), "old");
    const std::string fresh = dir / "new.data";
    EXPECT_FALSE(WriteInLimitedChild(WriteFileAtomicNoReplace, fresh, big, 1u << 20));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
    EXPECT_TRUE(WriteInLimitedChild(WriteFileAtomic, path, "small", 1u << 20)) << "under the limit it writes";
    EXPECT_EQ(ReadFile(path), "small");
}

TEST(AtomicWrite, NoReplaceRefusesAnExistingNameAndWritesANewOne) {
    TempDir dir;
    const std::string path = dir / "inbox_001.xml";
    ASSERT_TRUE(WriteFileAtomicNoReplace(path, std::string("first\0", 6)));
    EXPECT_EQ(ReadFile(path), std::string("first\0", 6));
    EXPECT_FALSE(WriteFileAtomicNoReplace(path, "second"));
    EXPECT_EQ(ReadFile(path), std::string("first\0", 6));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
    EXPECT_FALSE(WriteFileAtomicNoReplace(dir / "missing/x.xml", "x")) << "a missing folder";
}

TEST(AtomicWrite, TwoWritersRacingForOneNameEndWithOneWinner) {
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        const std::string path = dir / "race.xml";
        std::atomic<int> ready{0};
        bool won[2] = {false, false};
        const std::string content[2] = {std::string(4096, 'a'), std::string(4096, 'b')};
        std::thread writers[2];
        for (int i = 0; i < 2; ++i) {
            writers[i] = std::thread([&, i] {
                ++ready;
                while (ready.load() < 2) {
                }
                won[i] = WriteFileAtomicNoReplace(path, content[i]);
            });
        }
        for (std::thread& t : writers) t.join();
        ASSERT_NE(won[0], won[1]) << "round " << round;
        EXPECT_EQ(ReadFile(path), content[won[0] ? 0 : 1]);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(AtomicWrite, ALinkAtTheTargetIsReplacedNotFollowed) {
    TempDir dir;
    const std::string victim = dir / "victim.txt";
    const std::string path = dir / "quest.data";
    WriteFile(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    EXPECT_FALSE(WriteFileAtomicNoReplace(path, "x")) << "a link holds the name";
    const std::string dangling = dir / "dangling.data";
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(WriteFileAtomicNoReplace(dangling, "x")) << "a dangling link holds the name too";
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(ReadFile(victim), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(path), "new");
}
