// The web login's callback server with curl as the page in the browser: what each kind of
// request delivers, what is refused before the one-time answer is taken, the time-out on a
// manual clock, the browser address and the exact reply pages.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "client/app/web/web_login_server.h"
#include "engine/core/clock.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// The reply pages as the member site's users see them, written out here independently.
const std::string kExpectedFirstPage =
    "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>Corvanta Global</title>"
    "<style>body{font-family:\"Segoe UI\",\"Microsoft JhengHei\",sans-serif;padding:48px;text-align:center;"
    "color:#333}h2{color:#0a7;margin-bottom:8px}</style></head><body><h2>&#10003; OK!</h2></body></html>";
// Differs from the first page by one exclamation mark only. Both come with status 200, so the body
// alone tells whether a request was the one taken or a later one.
const std::string kExpectedRepeatPage =
    "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>Corvanta Global</title>"
    "<style>body{font-family:\"Segoe UI\",\"Microsoft JhengHei\",sans-serif;padding:48px;text-align:center;"
    "color:#333}h2{color:#0a7;margin-bottom:8px}</style></head><body><h2>&#10003; OK!!</h2></body></html>";
// The explicit port matters to the Origin checks, and the query part makes the server join its own
// parameters with an ampersand.
const char kMemberPage[] = "https://member.example:8443/MemberRV4G/launcher/gametoweb.aspx?redirectno=1&entry=Google";

// The status stays 0 when curl printed no number, so a transfer that failed cannot pass for a 200.
struct CurlAnswer {
    int status = 0;
    std::string body, contentType;
};

// Replaces the browser and the login proc: opened_ collects the addresses the server would show
// and outcomes_ the texts it delivers, so a test can check both what happened and that nothing
// happened.
class WebLoginServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ts::HaveTool("curl")) GTEST_SKIP() << "curl missing";
        server_.SetPageOpener([this](const std::string& address) {
            opened_.push_back(address);
            return true;
        });
    }
    void TearDown() override { SetClockSource(nullptr); }
    bool StartAttempt(const std::string& page = kMemberPage, int timeoutMs = 60000) {
        return server_.Start(page, [this](const std::string& text) { outcomes_.push_back(text); }, timeoutMs);
    }
    // Reads the token from the end of the address: "...&cbport=42100&t=ab12" gives "ab12", 3 being
    // the length of "&t=". Each attempt has its own token, so call this after StartAttempt.
    std::string Token() const {
        const std::string& a = server_.browserAddress();
        const size_t t = a.rfind("&t=");
        return t == std::string::npos ? std::string() : a.substr(t + 3);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
    // curl with the given arguments; the status, body and content type of the answer.
    CurlAnswer Curl(std::vector<std::string> args) {
        // A new file for each call keeps the body of an earlier reply from being read when curl
        // writes none.
        const std::string bodyFile = dir_ / ("body" + std::to_string(++calls_));
        std::vector<std::string> argv = {"curl", "-s", "-o", bodyFile, "-w", "%{http_code} %{content_type}"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        ts::RunTool(argv, &out);
        CurlAnswer answer;
        answer.status = std::atoi(out.c_str());
        // Splits at the first blank only, because the type holds one too: "200 text/html;
        // charset=utf-8" gives 200 and "text/html; charset=utf-8".
        const size_t blank = out.find(' ');
        if (blank != std::string::npos) answer.contentType = out.substr(blank + 1);
        answer.body = ts::ReadFile(bodyFile);
        return answer;
    }
    // An empty path stands for the running attempt's token path. The extra arguments go before the
    // address, and the body is sent byte for byte.
    CurlAnswer Post(const std::string& body, std::vector<std::string> extra = {}, const std::string& path = "") {
        std::vector<std::string> args = {"-X", "POST", "--data-binary", body};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(Url(path.empty() ? "/" + Token() : path));
        return Curl(args);
    }
    // Polls as the login proc does every tick until the outcome arrives.
    bool PollUntilOutcome() {
        // Stops at the poll that brought the outcome. The attempt is not idle yet; one more Poll
        // ends it.
        return ts::WaitUntil([&] {
            server_.Poll();
            return !outcomes_.empty();
        });
    }

    ts::TempDir dir_;
    int calls_ = 0;
    CWebLoginServer server_;
    std::vector<std::string> opened_, outcomes_;
};

}  // namespace

TEST_F(WebLoginServerTest, EachFormOfTheOutcomeIsDeliveredOnTheNextPoll) {
    struct Case {
        std::string name;
        std::vector<std::string> curl;  // arguments before the address
        std::string pathSuffix;
        std::string expected;
    };
    // The characters + and & in the form field show that it is percent-decoded once and not split.
    // The second case has both a query result and a body, and the query wins. With no result field
    // at all, the whole body is the outcome.
    const std::vector<Case> cases = {
        {"form field", {"--data-urlencode", "result={\"action\":\"social\",\"n\":\"a+b&c\"}"}, "",
         "{\"action\":\"social\",\"n\":\"a+b&c\"}"},
        {"query", {"-X", "POST", "--data-binary", "ignored body"}, "?result=%7B%22q%22%3A1%7D", "{\"q\":1}"},
        {"body only", {"-H", "Content-Type: application/json", "--data-binary", "{\"action\":\"social\"}"}, "",
         "{\"action\":\"social\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server, so each must leave it idle or the next StartAttempt is
        // refused.
        outcomes_.clear();
        ASSERT_TRUE(StartAttempt());
        EXPECT_TRUE(server_.Poll()) << "nothing happened yet";
        std::vector<std::string> args = c.curl;
        args.push_back(Url("/" + Token() + c.pathSuffix));
        const CurlAnswer answer = Curl(args);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, kExpectedFirstPage);
        EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
        ASSERT_TRUE(PollUntilOutcome());
        ASSERT_EQ(outcomes_.size(), 1u);
        EXPECT_EQ(outcomes_[0], c.expected);
        EXPECT_EQ(server_.state(), 2);
        EXPECT_FALSE(server_.Poll()) << "the tick after the outcome ends the attempt";
        EXPECT_TRUE(server_.IsIdle());
    }
}

TEST_F(WebLoginServerTest, OtherRoutesAndRepeatedRequestsDeliverNothing) {
    ASSERT_TRUE(StartAttempt());
    EXPECT_EQ(Curl({Url("/" + Token())}).status, 404) << "a GET";
    // One character more than the token: the path must match as a whole, not by its beginning.
    EXPECT_EQ(Post("x", {}, "/" + Token() + "0").status, 404);
    EXPECT_EQ(Post("x", {}, "/").status, 404);
    EXPECT_TRUE(server_.Poll());
    EXPECT_TRUE(outcomes_.empty());
    EXPECT_EQ(Post("first").body, kExpectedFirstPage);
    // Sent before any Poll, so the first answer is still waiting. It must be neither replaced nor
    // joined by this one.
    const CurlAnswer second = Post("second");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, kExpectedRepeatPage);
    ASSERT_TRUE(PollUntilOutcome());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"first"});
}

TEST_F(WebLoginServerTest, RefusedRequestsLeaveTheAttemptOpen) {
    ASSERT_TRUE(StartAttempt());
    const std::string port = std::to_string(server_.port());
    // Another host name (a rebound DNS name), another site's page, an oversized body.
    EXPECT_EQ(Post("evil", {"-H", "Host: attacker.example:" + port}).status, 403);
    // The right address with the wrong port: both parts of Host are compared.
    EXPECT_EQ(Post("evil", {"-H", "Host: 127.0.0.1:1"}).status, 403);
    EXPECT_EQ(Post("evil", {"-H", "Origin: https://attacker.example"}).status, 403);
    // Without a port an https origin means 443, while the member page is on 8443.
    EXPECT_EQ(Post("evil", {"-H", "Origin: https://member.example"}).status, 403) << "another port";
    // Browsers send the word null for pages without an origin of their own, such as sandboxed
    // frames.
    EXPECT_EQ(Post("evil", {"-H", "Origin: null"}).status, 403);
    // 71680 bytes. The body is a single curl argument, and Linux limits one argument to 128 KiB on
    // 4 KiB pages, so a much larger one would have to come from a file.
    const CurlAnswer large = Post(std::string(70 * 1024, 'x'));
    EXPECT_NE(large.status, 200);
    EXPECT_NE(large.body, kExpectedFirstPage);
    EXPECT_TRUE(server_.Poll());
    EXPECT_TRUE(outcomes_.empty());
    // The member site's own page, under either loopback name, is delivered.
    const CurlAnswer good = Post("good", {"-H", "Origin: https://MEMBER.example:8443", "-H", "Host: localhost:" + port});
    // The Origin's host is written in other letters than the page's and still matches.
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, kExpectedFirstPage);
    ASSERT_TRUE(PollUntilOutcome());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"good"});
}

TEST_F(WebLoginServerTest, TheDeadlineOnTheEngineClock) {
    ManualClock clock(1000);
    SetClockSource(&clock);
    ASSERT_TRUE(StartAttempt());
    // 59 of the 60 seconds have passed on the manual clock, so the attempt is still open however
    // slowly the test runs.
    clock.Advance(59000);
    EXPECT_EQ(Post("in time").status, 200);
    ASSERT_TRUE(PollUntilOutcome());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"in time"});
    EXPECT_FALSE(server_.Start(kMemberPage, nullptr, 60000)) << "state 2 until polled";
    EXPECT_FALSE(server_.Poll());

    outcomes_.clear();
    ASSERT_TRUE(StartAttempt());
    // One second past the limit. The next Poll reports the time-out to the callback as JSON in the
    // member site's form, and the late text is never delivered.
    clock.Advance(61000);
    Post("late");
    EXPECT_FALSE(server_.Poll());
    EXPECT_EQ(outcomes_, std::vector<std::string>{"{\"action\":\"social\",\"result\":\"err\",\"errcode\":683}"});
    EXPECT_EQ(server_.state(), 3);
    // The state after a time-out, like the one after an answer, blocks a new start until one more
    // Poll has cleared it.
    EXPECT_FALSE(server_.Start(kMemberPage, nullptr, 60000)) << "state 3 until polled";
    EXPECT_FALSE(server_.Poll());
    EXPECT_TRUE(server_.IsIdle());
}

TEST_F(WebLoginServerTest, StartRefusesWhileAnAttemptRunsAndForAddressesThatAreNotWebPages) {
    EXPECT_FALSE(StartAttempt("file:///etc/passwd"));
    EXPECT_FALSE(StartAttempt("member.example/login"));
    // Both addresses are turned down before the page opener is called.
    EXPECT_TRUE(opened_.empty());
    ASSERT_TRUE(StartAttempt());
    EXPECT_FALSE(StartAttempt()) << "state 1";
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(WebLoginServerTest, TheBrowserAddressCarriesThePortAndAFreshToken) {
    std::vector<std::string> tokens;
    // One page without a query and one with, so both joining characters are covered.
    for (const std::string& page : {std::string("https://member.example/login"), std::string(kMemberPage)}) {
        ASSERT_TRUE(StartAttempt(page));
        ASSERT_EQ(opened_.size(), tokens.size() + 1);
        const std::string& address = opened_.back();
        const char joint = page.find('?') == std::string::npos ? '?' : '&';
        const std::string prefix = page + joint + "cbport=" + std::to_string(server_.port()) + "&t=";
        ASSERT_EQ(address.substr(0, prefix.size()), prefix);
        const std::string token = address.substr(prefix.size());
        EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
        EXPECT_GE(server_.port(), 42100);
        EXPECT_LE(server_.port(), 42149);
        tokens.push_back(token);
        // Ends the attempt without an outcome, so the next round can start at once.
        server_.Reset();
    }
    EXPECT_NE(tokens[0], tokens[1]);
}

TEST_F(WebLoginServerTest, NoFreePortMeansNoAttemptAndNoBrowser) {
    EXPECT_EQ(server_.PickFreePort(42100, 0), -1);
    // A run of 50 loopback ports this test holds itself (not the real range, which other tests
    // may be using at the same time), below the system's range of ephemeral ports, where a busy
    // machine's outgoing connections do not take them. The holders listen, so the server's bind
    // fails on them even with address reuse, and bind with address reuse themselves, so a port
    // whose earlier connection lingers in TIME_WAIT can still be held.
    std::vector<int> sockets;
    int first = 0;
    // Looks for 50 neighbouring ports that are all free. If 20007 is taken, the seven sockets held
    // so far are closed and the search goes on at 20050. The last run ends at 31999, below Linux's
    // usual ephemeral range from 32768.
    for (int base = 20000; base < 32000 && sockets.size() < 50; base += 50) {
        for (int fd : sockets) close(fd);
        sockets.clear();
        first = base;
        for (int port = base; port < base + 50; ++port) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
                // This socket is not in the list yet, so the clean-up loops would miss it.
                close(fd);
                break;
            }
            sockets.push_back(fd);
        }
    }
    ASSERT_EQ(sockets.size(), 50u);
    EXPECT_EQ(server_.PickFreePort(first, 50), -1);
    // Any port of the run would do; the offset only avoids its edge.
    EXPECT_FALSE(CWebLoginServer::TryBindPort(first + 7));
    server_.SetPortRange(first, 50);
    EXPECT_FALSE(StartAttempt());
    EXPECT_TRUE(server_.IsIdle());
    EXPECT_TRUE(opened_.empty());
    for (int fd : sockets) close(fd);
    // The holders never accepted a connection, so their ports are free at once. Not compared for
    // equality, since another process may take the first one meanwhile.
    EXPECT_GE(server_.PickFreePort(first, 50), first);
}
