// Shared pieces of the network tests: an event recorder, polling with a deadline, messages in
// heap buffers, hex, and the independent test peer (tools/netpeer/netpeer.py) as a child process.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/net.h"
#include "platform/net/net_callback.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace net_test {

using testing_support::Hex;
using testing_support::Unhex;

// A message for NetSend: malloc'd, its 16-bit length first.
inline void* MakeMessage(const std::vector<uint8_t>& body) {
    auto* p = static_cast<uint8_t*>(std::malloc(body.size() + 2));
    p[0] = uint8_t(body.size());
    p[1] = uint8_t(body.size() >> 8);
    if (!body.empty()) std::memcpy(p + 2, body.data(), body.size());
    return p;
}

class Recorder : public INetCallback {
public:
    void OnConnected(int h) override { events.push_back("connected " + std::to_string(h)); }
    void OnDisconnected(int h) override { events.push_back("disconnected " + std::to_string(h)); }
    void OnError(int h) override { events.push_back("error " + std::to_string(h)); }
    void OnReceive(int h, const uint8_t* bytes, int length) override {
        events.push_back("msg " + Hex(bytes, size_t(length)));
        if (onReceive) onReceive(h);
    }
    bool Has(const std::string& e) const {
        for (const auto& x : events)
            if (x == e) return true;
        return false;
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& x : events)
            if (x.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> events;
    std::function<void(int)> onReceive;
};

// Polls every connection until the condition holds or the tests' wait deadline passes (real
// time: sockets).
inline bool PollUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
    while (std::chrono::steady_clock::now() < end) {
        NetPollAll();
        if (done()) return true;
        ::poll(nullptr, 0, 1);
    }
    return false;
}

inline std::string PeerPython() {
    // Debian's interpreter carries python3-lzo even when another python3 comes first on PATH.
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The test peer: commands on its stdin, answers on its stdout.
class Peer {
public:
    Peer() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string python = PeerPython();
        std::string script = testing_support::SourceDir() + "/tools/netpeer/netpeer.py";
        std::vector<char*> argv = {python.data(), script.data(), nullptr};
        if (posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toPeer_ = in[1];
        fromPeer_ = out[0];
        std::string first = ReadLine();
        if (first.rfind("port ", 0) == 0) port_ = std::atoi(first.c_str() + 5);
    }
    ~Peer() {
        if (toPeer_ >= 0) {
            Send("quit");
            close(toPeer_);
        }
        if (fromPeer_ >= 0) close(fromPeer_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port() const { return port_; }

    void Send(const std::string& line) {
        std::string l = line + "\n";
        ssize_t n = write(toPeer_, l.data(), l.size());
        (void)n;
    }
    // Reads one line (empty after the wait deadline or at the end). While waiting, the client is
    // polled so that the peer can make progress when it waits for the client.
    std::string ReadLine(bool pollClient = false) {
        auto end = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() >= end) return {};
            if (pollClient) NetPollAll();
            pollfd p{fromPeer_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char chunk[4096];
                ssize_t n = read(fromPeer_, chunk, sizeof chunk);
                if (n <= 0) return {};
                buffer_.append(chunk, size_t(n));
            }
        }
    }
    // Sends a command and collects its answer lines up to "ok" (the last line, "ok" or an error).
    std::vector<std::string> Command(const std::string& line, bool pollClient = false) {
        Send(line);
        std::vector<std::string> lines;
        for (;;) {
            std::string l = ReadLine(pollClient);
            lines.push_back(l);
            if (l == "ok" || l.empty() || l.rfind("error", 0) == 0) return lines;
        }
    }

private:
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    int port_ = 0;
    std::string buffer_;
};

inline bool PeerAvailable() {
    return testing_support::HaveTool("python3") || access("/usr/bin/python3", X_OK) == 0;
}

}  // namespace net_test
