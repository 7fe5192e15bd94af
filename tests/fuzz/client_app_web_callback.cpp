// Fuzz target: raw HTTP requests to the web login's callback server, one running attempt in this
// process (cpp-httplib listening on a loopback port). In the input "@T" stands for the attempt's
// token and "@P" for its port, so requests reach the route. Each input runs one attempt of its
// own, ended when the input has been answered.
// fuzz-link: client_app
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/app/web/web_login_server.h"

namespace {

std::string Expand(const std::string& in, const std::string& token, const std::string& port) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '@' && i + 1 < in.size() && (in[i + 1] == 'T' || in[i + 1] == 'P')) {
            out += in[i + 1] == 'T' ? token : port;
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Sends the request, ends the sending side and reads the answer until the server closes.
void Exchange(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWebLoginServer* server = [] {
        auto* s = new CWebLoginServer;
        s->SetPageOpener([](const std::string&) { return true; });
        return s;
    }();
    static std::string delivered;
    if (server->IsIdle() &&
        !server->Start("https://member.example:8443/login", [](const std::string& text) { delivered = text; }, 0))
        return 0;
    const std::string& address = server->browserAddress();
    const std::string token = address.substr(address.rfind("&t=") + 3);
    Exchange(server->port(), Expand(std::string(reinterpret_cast<const char*>(data), size), token,
                                    std::to_string(server->port())));
    // Once an outcome is stored the next polls deliver it and end the attempt.
    while (!server->Poll()) {
    }
    // The attempt ends with the input: stopping joins the server's threads, so everything a
    // connection's worker held is freed before the next input (and before a leak check).
    server->Reset();
    return 0;
}
