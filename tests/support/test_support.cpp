// Temporary folders and outside-tool runners for the tests.
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// A test program run by hand has what CTest gives each test: SDL's dummy video and audio
// drivers, unless the environment names others. Without them SDL would probe the machine's
// display and sound systems, whose libraries it loads and unloads keeping memory that the
// leak checker reports.
const bool kHeadlessByDefault = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/veyrun-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

ScopedChdir::ScopedChdir(const std::string& folder) {
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    // Block reads: a character-by-character stream copy is slow in the sanitizer build, and the
    // fixture cache hashes whole tool sources with it.
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string s = ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

namespace {
// Debian's python3 (tools/packages.txt) carries the modules the tests use and starts at once; a
// python3 found earlier on PATH (a version manager's shim) can take seconds to start on a busy
// machine and may lack those modules.
std::string ToolPath(const std::string& name) {
    if (name == "python3" && access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    return name;
}
}  // namespace

int RunTool(const std::vector<std::string>& argv, std::string* out, const std::string& input) {
    if (argv.empty()) return -1;
    int outPipe[2], inPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    std::string program = ToolPath(argv[0]);
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(inPipe[0]);
    if (rc != 0) {
        close(outPipe[0]);
        close(inPipe[1]);
        return -1;
    }
    // The input is written while the output is read: a tool that answers before it has read
    // all of its input would otherwise wait on a full output pipe while this waits on a full
    // input pipe. A tool that exits without reading its input ends the writing: SIGPIPE is
    // blocked in this thread meanwhile and a pending one taken away afterwards, so the test
    // process's own handling of SIGPIPE stays what the code under test made it.
    sigset_t pipeSignal, oldMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
    std::string collected;
    size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
    }
    char buf[65536];
    for (;;) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        int ready = poll(fds, inFd >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(inFd, input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(outPipe[0], buf, sizeof buf);
            if (n > 0) {
                collected.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    if (!sigismember(&oldMask, SIGPIPE)) {
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    close(outPipe[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    if (out) *out = collected;
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        return code == 127 ? -1 : code;
    }
    return -1;
}

namespace {

// The Python process of RunPythonScript: started at the first script, ended with the program.
class ScriptAgent {
public:
    ~ScriptAgent() { Stop(); }

    // The script's exit status and output; false when the agent could not answer.
    bool Run(const std::vector<std::string>& argv, const std::string& input, int* status, std::string* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pid_ <= 0 && !Start(argv[0])) return false;
        std::string request = std::to_string(argv.size() - 1) + "\n";
        for (size_t i = 1; i < argv.size(); ++i) request += std::to_string(argv[i].size()) + "\n" + argv[i];
        request += std::to_string(input.size()) + "\n" + input;
        // A dead agent must not end the test program with SIGPIPE (see RunTool).
        sigset_t pipeSignal, oldMask;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
        bool ok = WriteAll(request);
        std::string head;
        ok = ok && ReadLine(&head);
        int code = 0;
        size_t length = 0;
        ok = ok && std::sscanf(head.c_str(), "%d %zu", &code, &length) == 2;
        std::string body;
        ok = ok && ReadBytes(length, &body);
        if (!sigismember(&oldMask, SIGPIPE)) {
            const timespec now{};
            while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        if (!ok) {
            Stop();
            return false;
        }
        *status = code;
        if (out) *out = body;
        return true;
    }

private:
    bool Start(const std::string& python) {
        int toAgent[2], fromAgent[2];
        if (pipe2(toAgent, O_CLOEXEC) != 0) return false;
        if (pipe2(fromAgent, O_CLOEXEC) != 0) {
            close(toAgent[0]);
            close(toAgent[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toAgent[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromAgent[1], 1);
        const std::string script = SourceDir() + "/tests/support/script_agent.py";
        const std::string program = ToolPath(python);
        std::vector<char*> args = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toAgent[0]);
        close(fromAgent[1]);
        if (rc != 0) {
            close(toAgent[1]);
            close(fromAgent[0]);
            return false;
        }
        pid_ = pid;
        to_ = toAgent[1];
        from_ = fromAgent[0];
        buffered_.clear();
        return true;
    }
    void Stop() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        to_ = from_ = -1;
        if (pid_ > 0) {
            int status = 0;
            // The agent ends at the end of its input; one that hangs is ended.
            for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        pid_ = -1;
    }
    bool WriteAll(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t w = write(to_, bytes.data() + at, bytes.size() - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            at += size_t(w);
        }
        return true;
    }
    bool Fill() {
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffered_.append(chunk, size_t(n));
            return true;
        }
    }
    bool ReadLine(std::string* line) {
        size_t end;
        while ((end = buffered_.find('\n')) == std::string::npos)
            if (!Fill()) return false;
        *line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return true;
    }
    bool ReadBytes(size_t length, std::string* bytes) {
        while (buffered_.size() < length)
            if (!Fill()) return false;
        *bytes = buffered_.substr(0, length);
        buffered_.erase(0, length);
        return true;
    }

    std::mutex mutex_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffered_;
};

ScriptAgent& Agent() {
    static ScriptAgent agent;
    return agent;
}

}  // namespace

int RunPythonScript(const std::vector<std::string>& argv, std::string* out, const std::string& input) {
    int status = 0;
    if (argv.size() >= 2 && Agent().Run(argv, input, &status, out)) return status;
    return RunTool(argv, out, input);
}

bool HaveTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool HavePythonModule(const std::string& module) {
    return RunTool({"python3", "-c", "import " + module}) == 0;
}

std::string SourceDir() {
    const char* env = std::getenv("VEYRUN_SOURCE_DIR");
    return env && *env ? env : VEYRUN_SOURCE_DIR;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string WaitForFileContent(const std::string& path, const std::string& expected,
                               std::chrono::milliseconds deadline) {
    std::string seen;
    WaitUntil([&] { return (seen = ReadFile(path)) == expected; }, deadline);
    return seen;
}

std::string Hex(const std::string& bytes) { return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

std::string Hex(const uint8_t* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<uint8_t> Unhex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string BuiltTool(const std::string& name) {
    return std::string(VEYRUN_BINARY_DIR) + "/tools/" + name + "/" + name;
}

}  // namespace testing_support
