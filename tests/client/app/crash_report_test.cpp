// The fatal-signal handler in a forked child of the test: the child's "error.log" against the
// bytes of this very program at the reported instruction address (the child is a copy of it),
// the notice process (a shell script standing in for the program), the child ending by the
// signal, a fault inside the handler and a working folder that no longer exists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/crash/crash_report.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// An address no program maps (the first page stays unmapped).
constexpr uintptr_t kCrashUnmapped = 0x10;

struct CrashChildResult {
    int status = 0;
    std::string errorLog, stderrText, notice;
    bool haveErrorLog = false;
};

// Runs `body` in a forked child working in `folder` (created by the caller), with the handler
// installed over the default actions and the notice program a script that records its
// arguments in `folder`/notice.txt.
CrashChildResult RunCrashingChild(const std::string& folder, const std::function<void()>& prepare,
                                  const std::function<void()>& crash) {
    const std::string notice = folder + "/notice.sh";
    ts::WriteFile(notice, "#!/bin/sh\necho \"$@\" > '" + folder + "/notice.txt'\n");
    chmod(notice.c_str(), 0755);
    const std::string errPath = folder + "/stderr.txt";
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        if (chdir(folder.c_str()) != 0) _exit(90);
        for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(s, SIG_DFL);
        SetCrashNoticeProgram(notice.c_str());
        if (prepare) prepare();
        if (!InstallCrashHandler(1)) _exit(91);
        crash();
        _exit(92);
    }
    CrashChildResult r;
    if (pid < 0) return r;
    waitpid(pid, &r.status, 0);
    r.haveErrorLog = std::filesystem::exists(folder + "/error.log");
    r.errorLog = ts::ReadFile(folder + "/error.log");
    r.stderrText = ts::ReadFile(errPath);
    r.notice = ts::ReadFile(folder + "/notice.txt");
    return r;
}

// The 128 bytes at an address of this process, read the way the handler reads them.
std::vector<uint8_t> CrashOwnBytes(uintptr_t address) {
    std::vector<uint8_t> out(128);
    std::memcpy(out.data(), reinterpret_cast<const void*>(address), out.size());
    return out;
}

// The code lines of an error.log parsed back into bytes; also checks each line's layout.
std::vector<uint8_t> CrashCodeBytes(const std::string& log) {
    std::vector<uint8_t> bytes;
    const size_t at = log.find("\nCPU Code:\n");
    if (at == std::string::npos) return bytes;
    std::istringstream in(log.substr(at + 11));
    std::string line;
    const std::regex layout("((?:[0-9A-F]{2} ){8})- ((?:[0-9A-F]{2} ){7}[0-9A-F]{2})      (.{8}) - (.{8})");
    while (std::getline(in, line)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, layout)) << line;
        if (m.empty()) break;
        std::istringstream hex(m[1].str() + m[2].str());
        std::string h;
        std::string chars = m[3].str() + m[4].str();
        for (size_t i = 0; hex >> h; ++i) {
            const auto b = static_cast<uint8_t>(std::stoi(h, nullptr, 16));
            bytes.push_back(b);
            EXPECT_EQ(chars[i], b < 32 || b > 127 ? '.' : static_cast<char>(b)) << line;
        }
    }
    return bytes;
}

uintptr_t CrashRegister(const std::string& log, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(name + "=0x([0-9A-F]+)"))) return 0;
    return static_cast<uintptr_t>(std::stoull(m[1].str(), nullptr, 16));
}

void CrashWriteToUnmapped() { *reinterpret_cast<volatile int*>(kCrashUnmapped) = 1; }
void CrashJumpToUnmapped() { reinterpret_cast<void (*)()>(kCrashUnmapped)(); }

TEST(CrashReport, AFaultWritesTheRegistersAndTheCodeBytesAndEndsBySigsegv) {
    ts::TempDir dir;
    const CrashChildResult r = RunCrashingChild(dir.path(), nullptr, CrashWriteToUnmapped);
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << r.stderrText;
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
#if defined(__x86_64__)
    const std::regex lines(
        "RAX=0x[0-9A-F]{16}, RBX=0x[0-9A-F]{16}, RCX=0x[0-9A-F]{16}, RDX=0x[0-9A-F]{16}, RSI=0x[0-9A-F]{16}, "
        "RDI=0x[0-9A-F]{16}\n"
        " R8=0x[0-9A-F]{16},  R9=0x[0-9A-F]{16}, R10=0x[0-9A-F]{16}, R11=0x[0-9A-F]{16}, R12=0x[0-9A-F]{16}, "
        "R13=0x[0-9A-F]{16}, R14=0x[0-9A-F]{16}, R15=0x[0-9A-F]{16}\n"
        "RSP=0x[0-9A-F]{16}, RBP=0x[0-9A-F]{16}, RIP=0x[0-9A-F]{16}, EFLAGS=0x[0-9A-F]{8}\n"
        " CS=0x[0-9A-F]{8},  DS=0x[0-9A-F]{8},  ES=0x[0-9A-F]{8},  SS=0x[0-9A-F]{8},  FS=0x[0-9A-F]{8},  "
        "GS=0x[0-9A-F]{8}\n\nCPU Code:\n[^]*");
    EXPECT_TRUE(std::regex_match(r.errorLog, lines)) << r.errorLog;
    const uintptr_t rip = CrashRegister(r.errorLog, "RIP");
    ASSERT_NE(rip, 0u);
    // The bytes at the reported address are this program's own code there.
    EXPECT_EQ(CrashCodeBytes(r.errorLog), CrashOwnBytes(rip));
    EXPECT_EQ(CrashRegister(r.errorLog, " CS") & 3, 3u);  // user mode
#endif
    EXPECT_EQ(r.errorLog.size(), r.errorLog.find("\nCPU Code:\n") + 11 + 8 * 75);
    EXPECT_EQ(r.stderrText, std::string(kCrashNoticeText) + "\n");
    EXPECT_EQ(r.notice, "--crash-notice\n");
}

// A link placed at "error.log" (or at the writer's temporary name) is replaced, never written
// through; nothing but the report is left beside it.
TEST(CrashReport, ALinkAtTheReportsNameIsReplacedNotWrittenThrough) {
    ts::TempDir dir;
    const std::string victim = dir / "victim.txt";
    ts::WriteFile(victim, "keep");
    std::filesystem::create_symlink(victim, dir / "error.log");
    // No core file in the folder, whatever the shell's limit.
    const auto noCore = [] {
        const struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
    };
    const CrashChildResult r = RunCrashingChild(dir.path(), noCore, CrashWriteToUnmapped);
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << r.stderrText;
    EXPECT_EQ(ts::ReadFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "error.log"));
    EXPECT_EQ(r.errorLog.size(), r.errorLog.find("\nCPU Code:\n") + 11 + 8 * 75) << r.errorLog;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"error.log", "notice.sh", "notice.txt", "stderr.txt", "victim.txt"}));
}

TEST(CrashReport, AnUnreadableInstructionAddressEndsTheFileAfterTheCodeHeading) {
    ts::TempDir dir;
    const CrashChildResult r = RunCrashingChild(dir.path(), nullptr, CrashJumpToUnmapped);
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
#if defined(__x86_64__)
    EXPECT_EQ(CrashRegister(r.errorLog, "RIP"), kCrashUnmapped) << r.errorLog;
#endif
    const std::string tail = "\nCPU Code:\n";
    ASSERT_GE(r.errorLog.size(), tail.size());
    EXPECT_EQ(r.errorLog.substr(r.errorLog.size() - tail.size()), tail) << r.errorLog;
    EXPECT_EQ(r.notice, "--crash-notice\n");
}

// The previous action of the test: a marker exit status.
extern "C" void CrashPreviousAction(int) { _exit(42); }

TEST(CrashReport, AFaultInsideTheHandlerGoesToThePreviousAction) {
    ts::TempDir dir;
    const CrashChildResult r = RunCrashingChild(
        dir.path(),
        [] {
            signal(SIGSEGV, CrashPreviousAction);
            SetCrashHandlerFaultForTest(true);
        },
        CrashWriteToUnmapped);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 42);
    EXPECT_FALSE(r.haveErrorLog);
}

TEST(CrashReport, AnAbortIsReportedAndEndsByTheAbortSignal) {
    ts::TempDir dir;
    const CrashChildResult r = RunCrashingChild(dir.path(), nullptr, [] { raise(SIGABRT); });
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
    EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
    EXPECT_NE(r.errorLog.find("\nCPU Code:\n"), std::string::npos);
    EXPECT_EQ(r.notice, "--crash-notice\n");
}

TEST(CrashReport, AFolderThatCannotTakeTheFileStillGetsTheNotice) {
    ts::TempDir dir;
    const std::string gone = dir / "gone";
    std::filesystem::create_directory(gone);
    // The child works in a folder that is removed before the fault: nothing can be created there
    // (not even by root). The notice script writes into the parent folder.
    const std::string notice = dir / "notice.sh";
    ts::WriteFile(notice, "#!/bin/sh\necho \"$@\" > '" + dir.path() + "/notice.txt'\n");
    chmod(notice.c_str(), 0755);
    const std::string errPath = dir / "stderr.txt";
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) _exit(90);
        signal(SIGSEGV, SIG_DFL);
        SetCrashNoticeProgram(notice.c_str());
        InstallCrashHandler(1);
        CrashWriteToUnmapped();
        _exit(92);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // (the shell of the notice script may add its own complaint about the folder)
    EXPECT_EQ(ts::ReadFile(errPath).rfind(std::string(kCrashNoticeText) + "\n", 0), 0u) << ts::ReadFile(errPath);
    EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
    EXPECT_EQ(ts::ReadFile(dir / "notice.txt"), "--crash-notice\n");
}

TEST(CrashReport, UninstallingPutsThePreviousActionsBack) {
    struct sigaction before {};
    sigaction(SIGBUS, nullptr, &before);
    ASSERT_TRUE(InstallCrashHandler(1));
    struct sigaction during {};
    sigaction(SIGBUS, nullptr, &during);
    EXPECT_EQ(during.sa_sigaction, &CrashExceptionFilter);
    EXPECT_TRUE(during.sa_flags & SA_ONSTACK);
    EXPECT_FALSE(InstallCrashHandler(0));
    EXPECT_FALSE(CrashHandlerInstalled());
    struct sigaction after {};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
