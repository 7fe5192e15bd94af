// The local game server (tools/loginserver) for the tests of the game world: loginserver.py serve
// started in the background on ports from 0 with its own log, its ports read from the ports file
// it renames into place, and its log read back line by line.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace stage_test {

// loginserver.py serve in the background, its ports read from the ports file.
class GameServerProcess {
public:
    bool Start(const std::vector<std::string>& extra) {
        ports_ = dir_ / "ports.json";
        log_ = dir_ / "log.jsonl";
        std::vector<std::string> args = {"python3", testing_support::SourceDir() + "/tools/loginserver/loginserver.py",
                                         "serve", "--ports-file", ports_, "--log", log_};
        if (access("/usr/bin/python3", X_OK) == 0) args[0] = "/usr/bin/python3";
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        // The ports file is renamed into place whole.
        if (!testing_support::WaitUntil([&] { return access(ports_.c_str(), F_OK) == 0; })) return false;
        const std::string text = testing_support::ReadFile(ports_);
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("\"game\": (\\d+), \"game2\": (\\d+)"))) return false;
        game_ = std::stoi(m[1]);
        game2_ = std::stoi(m[2]);
        return game_ > 0 && game2_ > 0;
    }
    ~GameServerProcess() { Stop(); }
    // Ends the server: its connections close with it.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    int game() const { return game_; }
    int game2() const { return game2_; }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::string text = testing_support::ReadFile(log_);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) break;  // a line still being written
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // The request ids of the log in order, each as "<port>:<id>" (port "game" or "game2").
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const std::string& line : Log()) {
            if (line.find("\"server\": \"game\"") == std::string::npos) continue;
            if (line.find("\"event\": \"request\"") == std::string::npos) continue;
            std::smatch m;
            if (!std::regex_search(line, m, std::regex("\"id\": (\\d+)"))) continue;
            const bool second = line.find("\"port\": \"game2\"") != std::string::npos;
            out.push_back(std::string(second ? "game2:" : "game:") + m[1].str());
        }
        return out;
    }
    // The violations other than the skipped login's missing hand-over (these tests enter
    // without the login server's message 4).
    std::string Violations() const {
        std::string out;
        for (const std::string& line : Log())
            if (line.find("\"event\": \"violation\"") != std::string::npos &&
                line.find("the login was skipped") == std::string::npos)
                out += line + "\n";
        return out;
    }
    std::string Lines(const std::string& event) const {
        std::string out;
        for (const std::string& line : Log())
            if (line.find("\"event\": \"" + event + "\"") != std::string::npos) out += line + "\n";
        return out;
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& line : Log())
            if (line.find("\"server\": \"game\"") != std::string::npos &&
                line.find("\"event\": \"" + event + "\"") != std::string::npos)
                ++n;
        return n;
    }

private:
    testing_support::TempDir dir_;
    std::string ports_, log_;
    pid_t pid_ = -1;
    int game_ = 0, game2_ = 0;
};

inline bool HaveServerTools() {
    return testing_support::HaveTool("python3") && testing_support::HavePythonModule("cryptography") &&
           testing_support::HavePythonModule("lzo");
}

}  // namespace stage_test
