// The local login server's encode and decode subcommands as the independent side of the
// client's requests and answers, and the server itself as a child process.
#pragma once
#include <fcntl.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/net/send_packet.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace login_test {

inline std::string LoginServerScript() { return testing_support::SourceDir() + "/tools/loginserver/loginserver.py"; }

inline bool HaveLoginServerTools() {
    return testing_support::HaveTool("python3") && testing_support::HavePythonModule("cryptography") &&
           testing_support::HavePythonModule("lzo");
}

using testing_support::Hex;
using testing_support::Unhex;

// The body (from the id on) of a built packet.
inline std::vector<uint8_t> Body(const CSendPacket& p) {
    return p.ok() ? std::vector<uint8_t>(p.body, p.body + p.length) : std::vector<uint8_t>();
}

// loginserver.py decode ID HEX, parsed; null on failure.
inline Json::Value DecodeRequest(int id, const std::vector<uint8_t>& body) {
    std::string out;
    int rc = testing_support::RunTool({"python3", LoginServerScript(), "decode", std::to_string(id),
                                       Hex(body.data(), body.size())},
                                      &out);
    Json::Value v;
    std::istringstream in(out);
    Json::CharReaderBuilder b;
    std::string errors;
    if (!Json::parseFromStream(b, in, &v, &errors)) return Json::Value();
    if (rc != 0) v["exit"] = rc;
    return v;
}

// loginserver.py encode ID JSON: the server message's bytes from the id on.
inline std::vector<uint8_t> EncodeMessage(int id, const std::string& json) {
    std::string out;
    if (testing_support::RunTool({"python3", LoginServerScript(), "encode", std::to_string(id), json}, &out) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return Unhex(out);
}

// loginserver.py serve in the background with its ports file and log in a private folder.
class LoginServerProcess {
public:
    bool Start(const std::vector<std::string>& extra = {}) {
        portsFile_ = dir_ / "ports.json";
        logFile_ = dir_ / "log.jsonl";
        std::vector<std::string> args = {Python(), LoginServerScript(), "serve", "--ports-file", portsFile_, "--log", logFile_};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        // The file is renamed into place whole: once it exists it holds the full line.
        if (!testing_support::WaitUntil([&] { return access(portsFile_.c_str(), F_OK) == 0; })) return false;
        Json::Value v;
        std::istringstream in(testing_support::ReadFile(portsFile_));
        Json::CharReaderBuilder b;
        std::string errors;
        if (!Json::parseFromStream(b, in, &v, &errors)) return false;
        login_ = v["login"].asInt();
        picture_ = v["picture"].asInt();
        game_ = v["game"].asInt();
        return login_ > 0 && picture_ > 0 && game_ > 0;
    }
    ~LoginServerProcess() { Stop(); }
    // Ends the server; its connections close with it.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    int login() const { return login_; }
    int picture() const { return picture_; }
    int game() const { return game_; }
    std::string Log() const { return testing_support::ReadFile(logFile_); }
    // The log's events, one JSON object a line (a line still being written is passed over).
    std::vector<Json::Value> Events() const {
        std::vector<Json::Value> out;
        std::istringstream in(Log());
        std::string line;
        while (std::getline(in, line)) {
            Json::Value v;
            Json::CharReaderBuilder b;
            std::string errors;
            std::istringstream l(line);
            if (Json::parseFromStream(b, l, &v, &errors)) out.push_back(v);
        }
        return out;
    }
    // The login port's requests of one message id, oldest first.
    std::vector<Json::Value> LoginRequests(int id) const {
        std::vector<Json::Value> out;
        for (const Json::Value& v : Events())
            if (v["server"] == "login" && v["event"] == "request" && v["id"].asInt() == id) out.push_back(v);
        return out;
    }
    static std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

private:
    testing_support::TempDir dir_;
    std::string portsFile_, logFile_;
    pid_t pid_ = -1;
    int login_ = 0, picture_ = 0, game_ = 0;
};

}  // namespace login_test
