// The local HTTP server of a web login: it listens on a free loopback port, opens the member
// site's login page in the user's browser with that port and a one-time token, and hands the
// outcome the page posts back to the login proc on the window thread.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What one login attempt listens with.
struct WebLoginConfig {
    std::string pageAddress;
    // From the outcome text to the reply page ("" for the first reply page).
    std::function<std::string(const std::string&)> handler;
    // 32 lower-case hexadecimal digits of 128 random bits.
    std::string token;
    std::string listenHost = "127.0.0.1";
    int firstPort = 42100;
    int portCount = 50;
};

// The HTTP server of one attempt; a fresh one for every attempt.
struct WebLoginHost {
    WebLoginHost();
    ~WebLoginHost();
    struct Server;
    std::unique_ptr<Server> server;
    std::thread listener;
    int port = -1;
    std::atomic<bool> answered{false};
};

// The two reply pages and the document a time-out delivers.
extern const char kWebLoginReplyFirst[];
extern const char kWebLoginReplyRepeated[];
extern const char kWebLoginTimeoutDocument[];
// Requests larger than this are refused.
constexpr size_t kWebLoginMaxBody = 64 * 1024;

// A fresh callback token: 128 bits from the system's random source as 32 hexadecimal digits
// ("" when the source fails).
std::string NewWebLoginToken();
// The origin (scheme, host and port) of an http or https address, lower-cased, without a
// default port; "" for anything else.
std::string WebOriginOf(const std::string& address);

class CWebLoginServer {
public:
    CWebLoginServer();
    ~CWebLoginServer();
    CWebLoginServer(const CWebLoginServer&) = delete;
    CWebLoginServer& operator=(const CWebLoginServer&) = delete;

    bool IsIdle() const { return state_ == 0; }
    // Starts an attempt: false while one runs, for an address that is not http or https, or when
    // the server could not listen.
    bool Start(const std::string& pageAddress, std::function<void(const std::string&)> callback, int timeoutMs);
    // Once per tick on the window thread: true while nothing happened; false on the tick that
    // delivers an outcome or the time-out and on the next, which ends the attempt.
    bool Poll();
    bool Listen(const WebLoginConfig& config);
    void Stop();
    void Reset();
    int PickFreePort(int first, int count);
    static bool TryBindPort(int port);
    std::string StoreResult(const std::string& outcome);

    // How the browser address is opened (tests stand a recorder in); by default the browser
    // program of the web settings.
    void SetPageOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
    // The ports an attempt tries (42100 and the 49 after it unless set).
    void SetPortRange(int first, int count) {
        firstPort_ = first;
        portCount_ = count;
    }
    int state() const { return state_; }
    int port() const { return host_ ? host_->port : -1; }
    // The address the last attempt opened.
    const std::string& browserAddress() const { return browserAddress_; }

    struct Request {
        std::string method, host, origin, body;
        bool hasResult = false;
        std::string result;
    };
    // The route's decision for one request on the token's path: the status and the page. The
    // caller's checks (Host, Origin) come before the attempt's one-time flag.
    struct Reply {
        int status = 200;
        std::string page;
    };
    Reply OnCallback(const Request& request, const std::function<std::string(const std::string&)>& handler);

private:
    std::unique_ptr<WebLoginHost> host_;
    std::function<void(const std::string&)> callback_;
    std::atomic<bool> resultReady_{false};
    std::mutex resultLock_;
    std::string result_;
    int state_ = 0;
    int timeoutMs_ = 0;
    uint64_t deadline_ = 0;
    std::string origin_;
    std::string browserAddress_;
    std::function<bool(const std::string&)> opener_;
    int firstPort_ = 42100;
    int portCount_ = 50;
};
