// The program entry: the language file as configparser reads it, the five instance slots held
// with flock (checked with util-linux flock), the exit status and stderr of a failed start-up,
// and SIGTERM ending a running client with status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/program.h"
#include "client/data/strings/language.h"
#include "engine/startup/startup_globals.h"
#include "tests/client/app/app_test_support.h"

extern char** environ;

namespace {

using app_test::DemoCopy;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

// ---- language.ini ----

std::string WithoutLanguageLine(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.rfind("Language", 0) != 0) out += line;
        pos = end;
    }
    return out;
}

std::string ConfigparserLanguage(const std::string& file) {
    std::string out;
    RunTool({"python3", "-c",
             "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
             "print(c['SETTING']['Language'], sorted(c.sections()))",
             file},
            &out);
    return out;
}

TEST(LanguageIniTest, ChoosesTheFolderAndWritesOneBackOnlyWhereTheDesignDoes) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    const std::string rest = "; the launcher's choice\r\n[OTHER]\r\nKey = v\r\n\r\n[LAST]\nx=1\n";
    const struct {
        const char* value;  // null: no file
        int index;
        const char* folder;
        bool rewritten;
    } cases[] = {
        {"0", 1, "big5", true}, {"5", 1, "big5", true}, {"3", 3, "sjis", false},
        {"2", 2, "gb", false},  {"4", 4, "eng", false}, {nullptr, 1, "big5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        TempDir dir;
        testing_support::ScopedChdir cd(dir.path());
        const std::string original =
            c.value ? "[SETTING]\r\nLanguage = " + std::string(c.value) + "\r\n" + rest : std::string();
        if (c.value) WriteFile(dir / "language.ini", original);
        SetLanguage(9);
        ReadLanguageIni();
        EXPECT_EQ(GetLanguageIndex(), c.index);
        EXPECT_STREQ(GetLanguageFolder(), c.folder);
        const std::string after = ReadFile(dir / "language.ini");
        if (!c.rewritten) {
            EXPECT_EQ(after, original);
            continue;
        }
        EXPECT_EQ(ConfigparserLanguage(dir / "language.ini").substr(0, 1), "1");
        if (c.value) {
            EXPECT_EQ(WithoutLanguageLine(after), WithoutLanguageLine(original));
            EXPECT_NE(after.find("\r\nLanguage=1\r\n"), std::string::npos) << after;  // the line end kept
        }
    }
    SetLanguage(1);
}

// ---- the program as a process ----

struct Child {
    pid_t pid = -1;
    std::string outPath, errPath;
};

// Starts veyrun in `folder` with the dummy drivers, no display and its own runtime folder.
Child StartClient(const std::string& folder, const std::string& runtime, const std::string& tag,
                  const std::vector<std::string>& extraEnv = {}) {
    Child c;
    c.outPath = folder + "/" + tag + ".out";
    c.errPath = folder + "/" + tag + ".err";
    std::vector<std::string> env;
    // A variable of extraEnv replaces the inherited one (the first of two would win).
    auto overridden = [&](const std::string& v) {
        for (const std::string& e : extraEnv)
            if (v.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0 || overridden(v))
            continue;
        env.push_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = std::string(VEYRUN_BINARY_DIR) + "/veyrun";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, c.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, c.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&c.pid, program.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    return c;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True when util-linux flock cannot take the lock file at once (someone holds it).
bool SlotHeld(const std::string& lockFile) {
    if (!std::filesystem::exists(lockFile)) return false;
    return RunTool({"flock", "-n", lockFile, "true"}) != 0;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    std::string LockFile(int slot) const {
        return runtime_.path() + "/veyrun-" + std::to_string(getuid()) + "/corvanlux_ZMR_" + std::to_string(slot) + ".lock";
    }
    TempDir runtime_;
    DemoCopy game_;
};

TEST_F(ProgramTest, FiveClientsTakeTheSlotsTheSixthEndsSilentlyAndAFreedSlotIsReused) {
    if (!testing_support::HaveTool("flock")) GTEST_SKIP();
    std::vector<Child> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(StartClient(game_.path(), runtime_.path(), "c" + std::to_string(i)));
        const std::string out = clients.back().outPath;
        ASSERT_TRUE(testing_support::WaitUntil([&] { return ReadFile(out).find("done.") != std::string::npos; }));
        EXPECT_TRUE(SlotHeld(LockFile(i))) << "slot " << i;
    }
    Child sixth = StartClient(game_.path(), runtime_.path(), "c5");
    EXPECT_EQ(WaitStatus(sixth.pid), 0);
    EXPECT_EQ(ReadFile(sixth.outPath), "");
    EXPECT_EQ(ReadFile(sixth.errPath), "");

    // A killed client's slot is the lowest free one for the next start.
    kill(clients[2].pid, SIGKILL);
    EXPECT_EQ(WaitStatus(clients[2].pid), 128 + SIGKILL);
    clients[2] = StartClient(game_.path(), runtime_.path(), "c2b");
    // Probing a lock with flock takes it for a moment, so the new client is left alone until its
    // start-up has passed the slot (the data tables' progress line).
    ASSERT_TRUE(testing_support::WaitUntil([&] { return ReadFile(clients[2].outPath).find("done.") != std::string::npos; }))
        << ReadFile(clients[2].errPath);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(SlotHeld(LockFile(i))) << i;

    for (Child& c : clients) kill(c.pid, SIGTERM);
    for (Child& c : clients) EXPECT_EQ(WaitStatus(c.pid), 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(SlotHeld(LockFile(i))) << i;
}

TEST_F(ProgramTest, SigtermEndsARunningClientThroughItsShutDownWithStatusZero) {
    Child c = StartClient(game_.path(), runtime_.path(), "run");
    // The fuse file's progress line comes from the data tables' step, well inside start-up.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return ReadFile(c.outPath).find("done.") != std::string::npos; }));
    kill(c.pid, SIGTERM);
    EXPECT_EQ(WaitStatus(c.pid), 0);
    EXPECT_EQ(ReadFile(c.errPath).find("Error"), std::string::npos) << ReadFile(c.errPath);
}

TEST_F(ProgramTest, AFailedStartUpPrintsTheErrorTextAndExitsWithOne) {
    const std::string paktool = std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool";
    ASSERT_EQ(RunTool({paktool, "delete", game_ / "music.pak", "music\\39.ogg"}), 0);
    Child c = StartClient(game_.path(), runtime_.path(), "fail");
    EXPECT_EQ(WaitStatus(c.pid), 1);
    EXPECT_NE(ReadFile(c.errPath).find(
                  "Error: lost file 39.ogg\n\n=>Unknown error.(File=gameWnd.cpp, Line=1489, Code=80004005)\n"),
              std::string::npos)
        << ReadFile(c.errPath);
    EXPECT_FALSE(SlotHeld(LockFile(0)));
}

}  // namespace

TEST_F(ProgramTest, ASegmentationFaultLeavesTheErrorLogAndTheNoticeAndEndsBySigsegv) {
    // A sanitizer keeps its own fault handler out of the way, so the client's handler hands the
    // signal to the default action as in a plain build.
    // The option is read from both variables (UBSan's flags are parsed after ASan's).
    auto withoutSegvHandler = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(name) + "=" + (value ? value : "") + ":handle_segv=0";
    };
    Child c = StartClient(game_.path(), runtime_.path(), "crash",
                          {withoutSegvHandler("ASAN_OPTIONS"), withoutSegvHandler("UBSAN_OPTIONS")});
    ASSERT_TRUE(testing_support::WaitUntil([&] { return ReadFile(c.outPath).find("done.") != std::string::npos; }));
    kill(c.pid, SIGSEGV);
    EXPECT_EQ(WaitStatus(c.pid), 128 + SIGSEGV) << ReadFile(c.errPath);
    const std::string log = ReadFile(game_ / "error.log");
    EXPECT_NE(log.find("RIP=0x"), std::string::npos) << log;
    EXPECT_NE(log.find("\nCPU Code:\n"), std::string::npos) << log;
    EXPECT_NE(ReadFile(c.errPath).find("This program will be terminated beacuse an error occur.\n"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(game_.path()))
        EXPECT_NE(entry.path().extension(), ".dmp") << entry.path();
}
