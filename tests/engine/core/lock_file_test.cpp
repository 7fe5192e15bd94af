// The private runtime folder and flock-held lock files, checked with util-linux's flock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/lock_file.h"
#include "tests/support/test_support.h"

using testing_support::RunTool;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

std::string OwnFolder(const TempDir& dir) { return dir.path() + "/veyrun-" + std::to_string(getuid()); }

bool OtherCanLock(const std::string& path) {
    return RunTool({"flock", "-n", path, "true"}) == 0;
}

}  // namespace

TEST(PrivateRuntimeFolder, IsMadePrivateUnderTheRuntimeDirectory) {
    TempDir dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
    EXPECT_EQ(GetPrivateRuntimeFolder(), OwnFolder(dir) + "/");
    struct stat st;
    ASSERT_EQ(lstat(OwnFolder(dir).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateRuntimeFolder, RefusesALinkOrAFolderOpenToOthers) {
    TempDir dir, elsewhere;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
    ASSERT_EQ(symlink(elsewhere.path().c_str(), OwnFolder(dir).c_str()), 0);
    EXPECT_EQ(GetPrivateRuntimeFolder(), "");
    ASSERT_EQ(unlink(OwnFolder(dir).c_str()), 0);
    ASSERT_EQ(mkdir(OwnFolder(dir).c_str(), 0755), 0);
    ASSERT_EQ(chmod(OwnFolder(dir).c_str(), 0755), 0);
    EXPECT_EQ(GetPrivateRuntimeFolder(), "");
}

TEST(PrivateRuntimeFolder, FallsBackToTheTemporaryFolder) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path() + "/missing");
    ScopedEnv tmp("TMPDIR", dir.path());
    EXPECT_EQ(GetPrivateRuntimeFolder(), OwnFolder(dir) + "/");
}

TEST(LockFile, HeldAgainstOtherProcessesUntilReleased) {
    if (!testing_support::HaveTool("flock")) GTEST_SKIP() << "flock not installed";
    TempDir dir;
    std::string path = dir / "slot.lock";
    {
        CLockFile lock;
        ASSERT_TRUE(lock.TryLock(path));
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_FALSE(OtherCanLock(path));
        CLockFile second;  // another open file description of the same file
        EXPECT_FALSE(second.TryLock(path));
        EXPECT_FALSE(second.IsHeld());
        CLockFile moved = std::move(lock);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_FALSE(OtherCanLock(path));
    }
    EXPECT_TRUE(OtherCanLock(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LockFile, FailsWhileAnotherProcessHoldsIt) {
    TempDir dir;
    std::string path = dir / "held.lock";
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(release[1]);
        int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        char c = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    CLockFile lock;
    EXPECT_FALSE(lock.TryLock(path));
    close(release[1]);  // the child ends, and the kernel drops its lock
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(lock.TryLock(path));
}

TEST(LockFile, NeverFollowsALink) {
    TempDir dir;
    std::string target = dir / "target";
    testing_support::WriteFile(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (dir / "link.lock").c_str()), 0);
    CLockFile lock;
    EXPECT_FALSE(lock.TryLock(dir / "link.lock"));
    EXPECT_EQ(testing_support::ReadFile(target), "keep");
}
