// The fatal-signal handler and "error.log". Everything reached from CrashExceptionFilter is
// async-signal-safe: raw system calls, a fixed buffer and a hexadecimal formatter of its own.
#include "client/app/crash/crash_report.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/signal_stack.h"

// Turns a fatal signal into a report on disk, a notice to the player and an end by that same
// signal. InstallCrashHandler gathers beforehand what the handler could not easily get during a
// crash: the previous actions, an alternate stack and the path of the notice program.
// CrashExceptionFilter then restores the previous actions, has WriteErrorLog format the context
// and rename the finished file into place, starts the notice program, waits for it and raises the
// signal again. The started program reaches RunCrashNotice, where SDL may be used because that
// process has not crashed.
extern char** environ;

const char kCrashNoticeText[] = "This program will be terminated beacuse an error occur.";
const char kCrashNoticeTitle[] = "Exception";

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
constexpr size_t kErrorLogSize = 4608;
// PutCodeLines prints 8 lines of 16 bytes, so the two must change together. The amount also fits
// into an empty pipe, so ReadCodeBytes can write it all before reading any of it back.
constexpr size_t kCodeBytes = 128;

// Entry i holds the former action of kCrashSignals[i]; installing and restoring walk both arrays
// with the same index.
struct sigaction g_previous[kCrashSignalCount];
// Changed inside the handler as well as outside it, hence the volatile sig_atomic_t.
volatile sig_atomic_t g_installed = 0;
volatile sig_atomic_t g_faultForTest = 0;
// Fixed storage filled before a crash, so the handler can start the program without allocating. An
// empty string means that no notice program is run.
char g_noticeProgram[4096];
std::unique_ptr<SignalStackScope> g_installerStack;

// Appends to a fixed buffer; what does not fit is dropped.
struct LogText {
    char* text;
    size_t size, length = 0;
    void Put(char c) {
        if (length < size) text[length++] = c;
    }
    void Put(const char* s) {
        while (*s) Put(*s++);
    }
    // Writes the highest digit first and pads with zeros; bits above the asked width are dropped.
    // Hex(0x2B, 8) gives "0000002B".
    void Hex(uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) Put("0123456789ABCDEF"[(value >> (4 * i)) & 15]);
    }
    // label "0x" digits, then the separator
    void Register(const char* label, uint64_t value, int digits, const char* separator) {
        Put(label);
        Put("=0x");
        Hex(value, digits);
        Put(separator);
    }
};

// The 128 bytes at `address` when every one of them is readable: written to a pipe by the
// kernel, which reports an unreadable address instead of faulting.
bool ReadCodeBytes(uintptr_t address, unsigned char* out) {
    int fds[2];
    if (syscall(SYS_pipe2, fds, O_CLOEXEC) != 0) return false;
    bool ok = false;
    // A bad address makes this write fail, and a range that runs into an unmapped page may come
    // back short. Both count as unreadable, so the caller gets all 128 bytes or none.
    if (syscall(SYS_write, fds[1], reinterpret_cast<const void*>(address), kCodeBytes) == static_cast<long>(kCodeBytes)) {
        size_t got = 0;
        while (got < kCodeBytes) {
            const long n = syscall(SYS_read, fds[0], out + got, kCodeBytes - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == kCodeBytes;
    }
    syscall(SYS_close, fds[0]);
    syscall(SYS_close, fds[1]);
    return ok;
}

// One line is 16 bytes in hexadecimal, then the same bytes as characters, each half split by " - "
// after the eighth byte. That makes 75 characters with the line end, 600 for the eight lines.
void PutCodeLines(LogText& out, const unsigned char* bytes) {
    for (int line = 0; line < 8; ++line) {
        const unsigned char* b = bytes + 16 * line;
        for (int i = 0; i < 16; ++i) {
            out.Hex(b[i], 2);
            out.Put(i == 7 ? " - " : i == 15 ? "      " : " ");
        }
        for (int i = 0; i < 16; ++i) {
            out.Put(b[i] < 32 || b[i] > 127 ? '.' : static_cast<char>(b[i]));
            if (i == 7) out.Put(" - ");
        }
        out.Put('\n');
    }
}

// Continues after a partial write and retries one interrupted by a signal. A result of 0 counts as
// a failure, since looping on it might never end.
bool WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const long n = syscall(SYS_write, fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

long RenameAt(const char* from, const char* to) {
#if defined(SYS_renameat)
    return syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
#else
    return syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
#endif
}

void RunNoticeProgram() {
    if (!g_noticeProgram[0]) return;
    char option[] = "--crash-notice";
    char* argv[] = {g_noticeProgram, option, nullptr};
#if defined(SYS_fork)
    // The raw call gives the child a copy of the process without entering library code, which may
    // hold locks at the moment of the crash.
    const long pid = syscall(SYS_fork);  // no at-fork handlers run
#else
    // Used where the system has no fork call. The child borrows the parent's memory until it
    // starts the program or exits, so it must do nothing else in between.
    const long pid = vfork();
#endif
    if (pid == 0) {
        execve(g_noticeProgram, argv, environ);
        // Reached only when execve fails. The child leaves at once, so that it neither returns
        // into the crash handler nor runs exit handlers of the copied process.
        syscall(SYS_exit_group, 127);
    }
    if (pid < 0) return;
    int status = 0;
    // Blocks until the notice program ends, so the crashed process stays alive while the box is
    // open. An interrupted wait is repeated, and the exit status is not looked at.
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// The result is not zero-terminated, so the returned length must be used. A null context gives
// just the "CPU Code:" heading. A full x86-64 report takes 1130 characters, well below
// kErrorLogSize.
size_t FormatErrorLog(const void* context, char* buffer, size_t size) {
    LogText out{buffer, size};
    const auto* uc = static_cast<const ucontext_t*>(context);
    uintptr_t pc = 0;
#if defined(__x86_64__)
    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        out.Register("RAX", r[REG_RAX], 16, ", ");
        out.Register("RBX", r[REG_RBX], 16, ", ");
        out.Register("RCX", r[REG_RCX], 16, ", ");
        out.Register("RDX", r[REG_RDX], 16, ", ");
        out.Register("RSI", r[REG_RSI], 16, ", ");
        out.Register("RDI", r[REG_RDI], 16, "\n");
        out.Register(" R8", r[REG_R8], 16, ",  ");
        out.Register("R9", r[REG_R9], 16, ", ");
        out.Register("R10", r[REG_R10], 16, ", ");
        out.Register("R11", r[REG_R11], 16, ", ");
        out.Register("R12", r[REG_R12], 16, ", ");
        out.Register("R13", r[REG_R13], 16, ", ");
        out.Register("R14", r[REG_R14], 16, ", ");
        out.Register("R15", r[REG_R15], 16, "\n");
        out.Register("RSP", r[REG_RSP], 16, ", ");
        out.Register("RBP", r[REG_RBP], 16, ", ");
        out.Register("RIP", r[REG_RIP], 16, ", ");
        out.Register("EFLAGS", static_cast<uint32_t>(r[REG_EFL]), 8, "\n");
        // cs, gs and fs share one word; ss follows them when the kernel saved it (flag 0x2).
        const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
        // Example: the word 0x002B000000000033 with the flag set prints CS 00000033, GS and FS
        // 00000000, and SS 0000002B. Without the flag the top 16 bits are not taken as ss and 0 is
        // printed.
        const uint64_t ss = (uc->uc_flags & 0x2) ? (segments >> 48) & 0xFFFF : 0;
        out.Register(" CS", segments & 0xFFFF, 8, ",  ");
        out.Register("DS", 0, 8, ",  ");
        out.Register("ES", 0, 8, ",  ");
        out.Register("SS", ss, 8, ",  ");
        out.Register("FS", (segments >> 32) & 0xFFFF, 8, ",  ");
        out.Register("GS", (segments >> 16) & 0xFFFF, 8, "\n");
        pc = static_cast<uintptr_t>(r[REG_RIP]);
    }
#elif defined(__i386__)
    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        out.Register("EAX", static_cast<uint32_t>(r[REG_EAX]), 8, ", ");
        out.Register("EBX", static_cast<uint32_t>(r[REG_EBX]), 8, ", ");
        out.Register("ECX", static_cast<uint32_t>(r[REG_ECX]), 8, ", ");
        out.Register("EDX", static_cast<uint32_t>(r[REG_EDX]), 8, ", ");
        out.Register("ESI", static_cast<uint32_t>(r[REG_ESI]), 8, ", ");
        out.Register("EDI", static_cast<uint32_t>(r[REG_EDI]), 8, "\n");
        out.Register("ESP", static_cast<uint32_t>(r[REG_ESP]), 8, ", ");
        out.Register("EBP", static_cast<uint32_t>(r[REG_EBP]), 8, ", ");
        out.Register("EIP", static_cast<uint32_t>(r[REG_EIP]), 8, ", ");
        out.Register("EFLAGS", static_cast<uint32_t>(r[REG_EFL]), 8, "\n");
        out.Register(" CS", static_cast<uint32_t>(r[REG_CS]) & 0xFFFF, 8, ",  ");
        out.Register("DS", static_cast<uint32_t>(r[REG_DS]) & 0xFFFF, 8, ",  ");
        out.Register("ES", static_cast<uint32_t>(r[REG_ES]) & 0xFFFF, 8, ",  ");
        out.Register("SS", static_cast<uint32_t>(r[REG_SS]) & 0xFFFF, 8, ",  ");
        out.Register("FS", static_cast<uint32_t>(r[REG_FS]) & 0xFFFF, 8, ",  ");
        out.Register("GS", static_cast<uint32_t>(r[REG_GS]) & 0xFFFF, 8, "\n");
        pc = static_cast<uintptr_t>(r[REG_EIP]);
    }
#else
    (void)uc;
#endif
    out.Put("\nCPU Code:\n");
    unsigned char code[kCodeBytes];
    // After a jump through a null pointer pc is 0 and there is no code to show; the registers
    // above are still reported.
    if (pc && ReadCodeBytes(pc, code)) PutCodeLines(out, code);
    return out.length;
}

// "error.log.<pid>.tmp": the process's own temporary name, made without the formatting functions
// (none of them is safe in a signal handler).
void TemporaryErrorLogName(char (&name)[40]) {
    // For process 4217 the loop collects the digits 7, 1, 2, 4 and the copy back reverses them,
    // giving "error.log.4217.tmp". With 20 digits the name would need 35 of the 40 bytes,
    // terminator included.
    static constexpr char kStart[] = "error.log.";
    std::memcpy(name, kStart, sizeof kStart - 1);
    size_t at = sizeof kStart - 1;
    char digits[20];
    size_t n = 0;
    for (unsigned long pid = static_cast<unsigned long>(syscall(SYS_getpid)); n == 0 || pid; pid /= 10)
        digits[n++] = static_cast<char>('0' + pid % 10);
    while (n) name[at++] = digits[--n];
    // Five bytes: the suffix and its terminating zero.
    std::memcpy(name + at, ".tmp", 5);
}

bool WriteErrorLog(const void* context) {
    // A new file of this process's own, renamed over "error.log" when whole: a link or another
    // file placed at either name is never written through, and a half-written report never
    // replaces the last one.
    char temporary[40];
    TemporaryErrorLogName(temporary);
    // Removes a leftover from an earlier process with the same number; otherwise O_EXCL would make
    // the open fail.
    syscall(SYS_unlinkat, AT_FDCWD, temporary, 0);
    const long fd = syscall(SYS_openat, AT_FDCWD, temporary,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char text[kErrorLogSize];
    const size_t length = FormatErrorLog(context, text, sizeof text);
    const bool written = WriteAll(static_cast<int>(fd), text, length);
    // Closed before the rename, and a failed close counts as a failed write, because some file
    // systems report write errors only then.
    const bool closed = syscall(SYS_close, fd) == 0;
    if (!written || !closed || RenameAt(temporary, "error.log") != 0) {
        syscall(SYS_unlinkat, AT_FDCWD, temporary, 0);
        return false;
    }
    return true;
}

void CrashExceptionFilter(int signal, siginfo_t*, void* context) {
    // Kept for the case where the previous action is a handler that returns to the interrupted
    // code.
    const int savedErrno = errno;
    // Must come first: from here on a further fault goes to the previous action instead of
    // entering this function again.
    InstallCrashHandler(0);
    if (g_faultForTest) {
        g_faultForTest = 0;
        volatile uintptr_t unmapped = 0x10;  // the first page is never mapped
        *reinterpret_cast<volatile int*>(unmapped) = 1;
    }
    // The result is ignored on purpose of order: the player is told even when no report could be
    // written.
    WriteErrorLog(context);
    char line[sizeof kCrashNoticeText + 1];
    std::memcpy(line, kCrashNoticeText, sizeof kCrashNoticeText - 1);
    // The newline takes the place of the terminating zero, so the size of the text array is also
    // the length of the line.
    line[sizeof kCrashNoticeText - 1] = '\n';
    WriteAll(2, line, sizeof kCrashNoticeText);
    RunNoticeProgram();
    errno = savedErrno;
    // The previous action takes the signal now (the handler does not block it while it runs).
    raise(signal);
}

bool InstallCrashHandler(int flag) {
    if (flag) {
        // A second installation must stop here; it would store this handler as its own previous
        // action, and the final raise would then enter it again.
        if (g_installed) return true;
        if (!g_noticeProgram[0]) {
            // Keeps a path set earlier through SetCrashNoticeProgram. readlink adds no terminator,
            // so one byte is held back for it; on failure the path stays empty.
            const ssize_t n = readlink("/proc/self/exe", g_noticeProgram, sizeof g_noticeProgram - 1);
            g_noticeProgram[n > 0 ? n : 0] = '\0';
        }
        // Lets the handler run even when the thread's normal stack has overflowed. It is created
        // once and kept when the handler is removed.
        if (!g_installerStack) g_installerStack = std::make_unique<SignalStackScope>();
        struct sigaction action {};
        action.sa_sigaction = CrashExceptionFilter;
        sigemptyset(&action.sa_mask);
        // SA_NODEFER: a fault inside the handler reaches the previous action put back in step 1.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        for (int i = 0; i < kCrashSignalCount; ++i) sigaction(kCrashSignals[i], &action, &g_previous[i]);
        g_installed = 1;
        return true;
    }
    if (g_installed) {
        for (int i = 0; i < kCrashSignalCount; ++i) sigaction(kCrashSignals[i], &g_previous[i], nullptr);
        g_installed = 0;
    }
    return false;
}

bool CrashHandlerInstalled() { return g_installed != 0; }

void SetCrashNoticeProgram(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    // A path that does not fit is ignored and the former one stays. A null or empty path clears
    // the name, and the next installation then fills in this program again.
    if (n >= sizeof g_noticeProgram) return;
    std::memcpy(g_noticeProgram, path ? path : "", n);
    g_noticeProgram[n] = '\0';
}

bool RunCrashNotice(int argc, char** argv) {
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "--crash-notice") != 0) return false;
    // Fails at once without a display; the line on stderr is then what the player gets.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCrashNoticeTitle, kCrashNoticeText, nullptr);
    return true;
}

void AllowCoreDumps() {
    struct rlimit limit {};
    // Raising the soft limit up to the hard limit needs no privilege; nothing is done when both
    // are already equal.
    if (getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
}

void SetCrashHandlerFaultForTest(bool fault) { g_faultForTest = fault ? 1 : 0; }
