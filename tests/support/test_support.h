// Helpers shared by the test executables: temporary folders, files, running outside tools.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under $TMPDIR, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the current folder for the object's lifetime.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& folder);
    ~ScopedChdir();

private:
    std::string old_;
};

// Sets an environment variable (unsets it, given null) for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// Sets the TZ environment variable (and tzset) for the object's lifetime.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Runs argv[0] found on PATH (never through a shell) and returns its exit status; stdout is
// captured into *out when given. -1 when it could not be started. "python3" is Debian's
// /usr/bin/python3 when there is one.
int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr, const std::string& input = "");
// A Python script of the tests (argv: the interpreter, the script, its arguments) run in one
// Python process kept for the test program's life (tests/support/script_agent.py), as if started on
// its own: the exit status, the standard output in *out, `input` its standard input. Where that
// process cannot be had, the script is started on its own (RunTool). For scripts run many times,
// such as a display-server session's key presses and picture reads and the local server's request
// decoder.
int RunPythonScript(const std::vector<std::string>& argv, std::string* out = nullptr, const std::string& input = "");
bool HaveTool(const std::string& name);
// A tool of this build tree: <build>/tools/<name>/<name>.
std::string BuiltTool(const std::string& name);
// True when python3 can import the module.
bool HavePythonModule(const std::string& module);
std::string SourceDir();
// The bytes as lower-case hex digits, two a byte.
std::string Hex(const std::string& bytes);
std::string Hex(const uint8_t* bytes, size_t n);
inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }
// The bytes that pairs of hex digits stand for (an odd last digit is dropped).
std::vector<uint8_t> Unhex(const std::string& hex);

// How long a test waits for what another thread or process does: long enough for a sanitizer
// build on a loaded two-core machine. A passing test never waits it out.
inline constexpr std::chrono::seconds kWaitDeadline{60};

// Checks `condition` every few milliseconds until it holds (true) or the deadline passes (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kWaitDeadline);

// Waits until the file holds exactly `expected` (a writer in another process may have created it
// and not yet written it) and returns what it last read.
std::string WaitForFileContent(const std::string& path, const std::string& expected,
                               std::chrono::milliseconds deadline = kWaitDeadline);

}  // namespace testing_support
