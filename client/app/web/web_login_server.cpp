// The web login's callback server over cpp-httplib: the attempt's state, the route on the
// token's path and the hand-over of the outcome to the window thread.
#include "client/app/web/web_login_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "client/app/web/member_site.h"
#include "engine/core/clock.h"
#include "engine/util/page_opener.h"

// Receives the outcome of a web login through a small HTTP server that lives for one attempt.
// Start makes a token, and Listen picks a port, starts the listener thread and opens the page with
// both in its address. The page posts to the token's path, OnCallback accepts the first valid
// post, and StoreResult leaves it under resultLock_ with resultReady_ raised. Poll, called
// repeatedly by the owner, hands the outcome or a timeout document to the callback. state_ runs
// from 0 idle through 1 waiting to 2 delivered or 3 timed out, and the next Poll resets it.
const char kWebLoginReplyFirst[] =
    "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>Corvanta Global</title>"
    "<style>body{font-family:\"Segoe UI\",\"Microsoft JhengHei\",sans-serif;padding:48px;text-align:center;"
    "color:#333}h2{color:#0a7;margin-bottom:8px}</style></head><body><h2>&#10003; OK!</h2></body></html>";
const char kWebLoginReplyRepeated[] =
    "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>Corvanta Global</title>"
    "<style>body{font-family:\"Segoe UI\",\"Microsoft JhengHei\",sans-serif;padding:48px;text-align:center;"
    "color:#333}h2{color:#0a7;margin-bottom:8px}</style></head><body><h2>&#10003; OK!!</h2></body></html>";
// Passed to the callback in place of an answer; it has the fields ParseWebSiteAnswer reads, so a
// timeout can go through the same handling as a reply.
const char kWebLoginTimeoutDocument[] = "{\"action\":\"social\",\"result\":\"err\",\"errcode\":683}";

namespace {

constexpr const char kPageType[] = "text/html; charset=utf-8";

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Returns -1 for a character that is no hexadecimal digit, which lets FormField keep a malformed
// escape as plain text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field of an application/x-www-form-urlencoded body ('+' a blank, %XX a byte).
bool FormField(const std::string& body, const std::string& name, std::string* value) {
    size_t at = 0;
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t eq = pair.find('=');
        // Without '=', eq is npos and the whole pair is the name, so a bare "result" matches with
        // an empty value. The first match wins, and names are compared undecoded.
        if (pair.substr(0, eq) == name) {
            const std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            value->clear();
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '+') {
                    *value += ' ';
                } else if (raw[i] == '%' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 &&
                           HexValue(raw[i + 2]) >= 0) {
                    *value += static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
                    i += 2;
                } else {
                    *value += raw[i];
                }
            }
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The Host header must name this machine and the port in use. A request under any other name is
// refused, even if that name resolves to 127.0.0.1.
bool HostAllowed(const std::string& host, int port) {
    const std::string h = Lower(host), p = ":" + std::to_string(port);
    return h == "127.0.0.1" + p || h == "localhost" + p;
}

}  // namespace

struct WebLoginHost::Server {
    httplib::Server http;
};

WebLoginHost::WebLoginHost() : server(std::make_unique<Server>()) {}
// Stop has to come before join, since the listener thread returns only once the server stops. The
// body stands below Server's definition because unique_ptr needs the complete type to delete it.
WebLoginHost::~WebLoginHost() {
    if (server) server->http.stop();
    if (listener.joinable()) listener.join();
}

std::string NewWebLoginToken() {
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop collects all 16, which become 32
    // hexadecimal digits. An error gives "", and Start then fails.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

// Reduces an address to scheme, host and port so that two can be compared as strings. Under https,
// an authority of "Host:443" becomes "host", while "Host:8443" keeps its port. The scheme must be
// in lower case.
std::string WebOriginOf(const std::string& address) {
    std::string scheme;
    if (address.rfind("http://", 0) == 0) scheme = "http";
    else if (address.rfind("https://", 0) == 0) scheme = "https";
    else return {};
    const size_t start = scheme.size() + 3;
    const size_t end = address.find_first_of("/?#", start);
    std::string authority = Lower(address.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // An authority with '@' is refused because the text before that sign is user information, not
    // the host.
    if (authority.empty() || authority.find('@') != std::string::npos) return {};
    const std::string defaultPort = scheme == "https" ? ":443" : ":80";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    return scheme + "://" + authority;
}

CWebLoginServer::CWebLoginServer() : host_(std::make_unique<WebLoginHost>()) {}

CWebLoginServer::~CWebLoginServer() { Stop(); }

bool CWebLoginServer::Start(const std::string& pageAddress, std::function<void(const std::string&)> callback,
                            int timeoutMs) {
    // A finished attempt must first be reset by one more Poll; until then a new Start is refused.
    if (state_ != 0) return false;
    if (pageAddress.rfind("http://", 0) != 0 && pageAddress.rfind("https://", 0) != 0) return false;
    callback_ = std::move(callback);
    timeoutMs_ = timeoutMs;
    // The previous outcome is cleared before the new listener runs, so Poll cannot deliver a
    // leftover and a fresh result cannot be wiped.
    resultReady_.store(false);
    {
        std::lock_guard<std::mutex> lock(resultLock_);
        result_.clear();
    }
    WebLoginConfig config;
    config.pageAddress = pageAddress;
    config.firstPort = firstPort_;
    config.portCount = portCount_;
    config.token = NewWebLoginToken();
    if (config.token.empty()) return false;
    config.handler = [this](const std::string& outcome) { return StoreResult(outcome); };
    // Set before Listen, because a request can reach OnCallback on a server thread before Listen
    // returns.
    origin_ = WebOriginOf(pageAddress);
    if (!Listen(config)) {
        // The host may hold a bound socket or a route of the failed attempt: start afresh.
        Stop();
        host_ = std::make_unique<WebLoginHost>();
        return false;
    }
    // An outcome that arrives before this line is not lost: it waits in result_ until Poll sees
    // state 1.
    state_ = 1;
    // The time starts after Listen returns, so waiting for the server is not counted. A timeout of
    // zero or less waits without end.
    if (timeoutMs_ > 0) deadline_ = ClockMonotonicMs() + static_cast<uint64_t>(timeoutMs_);
    return true;
}

bool CWebLoginServer::Listen(const WebLoginConfig& config) {
    WebLoginHost& host = *host_;
    host.port = PickFreePort(config.firstPort, config.portCount);
    if (host.port < 0) return false;
    httplib::Server& http = host.server->http;
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second client of this
    // user bind the same port and take the callback meant for the first.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(kWebLoginMaxBody);
    // Each connection closes after one request, so a browser holding it open does not keep a
    // worker busy while Stop waits.
    http.set_keep_alive_max_count(1);
    const int port = host.port;
    const auto handler = config.handler;
    // Only a POST to the token's path reaches this handler. It runs on a server thread after Start
    // has returned, so port and handler are captured by value; config is a local of Start.
    http.Post("/" + config.token, [this, port, handler](const httplib::Request& req, httplib::Response& res) {
        Request request;
        request.method = req.method;
        request.host = req.get_header_value("Host");
        // The marker keeps a missing Origin apart from an empty one: the missing one passes
        // OnCallback's check, the empty one is refused.
        request.origin = req.has_header("Origin") ? req.get_header_value("Origin") : std::string("\x01");
        request.body = req.body;
        // The outcome comes from the library's parsed parameters, else from a form body searched
        // here. If neither holds "result", OnCallback takes the whole body.
        if (req.has_param("result")) {
            request.hasResult = true;
            request.result = req.get_param_value("result");
        } else if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
            request.hasResult = FormField(req.body, "result", &request.result);
        }
        if (!HostAllowed(request.host, port)) {
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return;
        }
        const Reply reply = OnCallback(request, handler);
        res.status = reply.status;
        res.set_content(reply.page, reply.status == 200 ? kPageType : "text/plain");
    });
    // PickFreePort has closed its trial socket, so this bind is what claims the port. Done before
    // the thread starts, it lets a failure return to the caller.
    if (!http.bind_to_port(config.listenHost, port)) return false;
    // The captured reference stays valid because host_ is replaced only after Stop has joined this
    // thread.
    host.listener = std::thread([&http] { http.listen_after_bind(); });
    // The browser is opened once the server runs, or after five seconds in any case.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http.is_running() && std::chrono::steady_clock::now() < waitUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The page learns from cbport and t where to post. An address that already has a query, such
    // as "p?x=1", continues with "&".
    browserAddress_ = config.pageAddress + (config.pageAddress.find('?') == std::string::npos ? "?" : "&") +
                      "cbport=" + std::to_string(port) + "&t=" + config.token;
    // A set opener_ takes the place of the configured browser.
    if (opener_) opener_(browserAddress_);
    else OpenPageInBrowser(ReadMemberSiteSettings().browser, browserAddress_);
    return true;
}

CWebLoginServer::Reply CWebLoginServer::OnCallback(const Request& request,
                                                   const std::function<std::string(const std::string&)>& handler) {
    // A page of another site must not post an outcome; "\x01" marks a request without Origin.
    if (request.origin != "\x01" && (origin_.empty() || WebOriginOf(request.origin) != origin_))
        return {403, "Forbidden"};
    // The exchange is atomic, so of two simultaneous posts exactly one goes on. It stands after
    // the origin check so that a refused request does not use up the single answer.
    if (host_->answered.exchange(true)) return {200, kWebLoginReplyRepeated};
    const std::string outcome = request.hasResult ? request.result : request.body;
    // StoreResult returns "", which selects the built-in first page.
    std::string page = handler ? handler(outcome) : std::string();
    return {200, page.empty() ? std::string(kWebLoginReplyFirst) : page};
}

// Runs on a server thread and only stores the text. The flag is raised after the text is complete,
// so a Poll that sees it copies a finished outcome.
std::string CWebLoginServer::StoreResult(const std::string& outcome) {
    {
        std::lock_guard<std::mutex> lock(resultLock_);
        result_ = outcome;
    }
    resultReady_.exchange(true);
    return {};
}

// Returns true while idle or waiting, and false on the call that delivers and on the next one,
// which resets.
bool CWebLoginServer::Poll() {
    switch (state_) {
        case 0: return true;
        case 1: {
            // Once the deadline has passed the timeout is delivered, even if an outcome was stored
            // since the last Poll.
            if (timeoutMs_ <= 0 || ClockMonotonicMs() < deadline_) {
                if (!resultReady_.load()) return true;
                std::string copy;
                {
                    std::lock_guard<std::mutex> lock(resultLock_);
                    copy = result_;
                }
                // The state changes before the callback runs, so a Poll made from inside it cannot
                // deliver again.
                state_ = 2;
                if (callback_) callback_(copy);
                return false;
            }
            state_ = 3;
            if (callback_) callback_(kWebLoginTimeoutDocument);
            return false;
        }
        // Between delivery and this reset the server stays up and answers further posts with the
        // second page.
        default: Reset(); return false;
    }
}

// Ends the listener thread but leaves state_ and the host as they are. It may be called twice,
// since a joined thread is no longer joinable.
void CWebLoginServer::Stop() {
    if (!host_) return;
    host_->server->http.stop();
    if (host_->listener.joinable()) host_->listener.join();
}

void CWebLoginServer::Reset() {
    Stop();
    // A new host drops the old token's route and clears the answered flag, which would otherwise
    // mark the next attempt's first post as a repeat.
    host_ = std::make_unique<WebLoginHost>();
    state_ = 0;
}

// Tries each port of the range at most once in random order: first 9000 and count 3 cover 9000 to
// 9002. Returns -1 if none can be bound.
int CWebLoginServer::PickFreePort(int first, int count) {
    if (count <= 0) return -1;
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) ports.push_back(first + i);
    std::random_device source;
    std::mt19937 shuffle(source());
    std::shuffle(ports.begin(), ports.end(), shuffle);
    for (int port : ports)
        if (TryBindPort(port)) return port;
    return -1;
}

bool CWebLoginServer::TryBindPort(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // As the HTTP server binds: a port whose earlier connections linger in TIME_WAIT is free,
    // one that another program listens on or holds bound is not.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The trial binds on the loopback address only, and closing the socket frees the port for the
    // server.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}
