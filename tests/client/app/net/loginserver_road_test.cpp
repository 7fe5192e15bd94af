// The login road against the local login server, spoken by the client's own network library,
// message builders and decoders: key frame first, the demo account's characters, wrong
// passwords, entering the game and the hand-over to the game port, the scenario switches, and
// a log without passwords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/net/login_messages.h"
#include "platform/net/net.h"
#include "platform/net/net_callback.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/platform/net/net_test_util.h"

using namespace login_test;
namespace ts = testing_support;

namespace {

// Starts the Python login server as a process of its own and plays the client against it over
// loopback: connect, send a login, collect the replies, decode them. Inbox stores what the network
// callbacks deliver, and the fixture's Connect and Await poll until the expected data or a close
// has arrived. The library is started and cleaned up around each test. Messages are kept in
// arrival order, and the tests rely on that order to pick the table for each reply.
class Inbox : public INetCallback {
public:
    void OnConnected(int) override { connected = true; }
    // A close and an error set the same flag, which the waits watch too, so a lost connection ends
    // them at once instead of at their time limit.
    void OnDisconnected(int) override { closed = true; }
    void OnError(int) override { closed = true; }
    // The bytes are copied because the tests decode them after the callback has returned.
    void OnReceive(int, const uint8_t* bytes, int length) override { messages.emplace_back(bytes, bytes + length); }
    bool connected = false;
    bool closed = false;
    std::vector<std::vector<uint8_t>> messages;
};

class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(NetStartup());
    }
    void TearDown() override {
        for (int h : closer_.handles) NetClose(h);
        // closer_ is destroyed after TearDown and would otherwise close the same handles a second
        // time, after NetCleanup.
        closer_.handles.clear();
        NetDeleteClosed();
        NetCleanup();
    }

    // Closes the test's connections before their callbacks and the server go away.
    struct Closer {
        std::vector<int> handles;
        ~Closer() {
            for (int h : handles) NetClose(h);
            NetDeleteClosed();
        }
    };

    // A login connection with the client's ciphers, after the server's first frame.
    int Connect(Inbox& inbox, int port, bool ciphers = true) {
        int h = NetConnect("127.0.0.1", port, &inbox);
        EXPECT_GT(h, 0);
        // Recorded at once, so the handle is closed even if the test stops early.
        closer_.handles.push_back(h);
        // The ciphers are set before the poll below, so that the server's first frame is already
        // read with them. The value 0 gives a plain connection.
        NetSetSendCipher(h, ciphers ? 101 : 0);
        NetSetRecvCipher(h, ciphers ? 1 : 0);
        // Waits for received data and not for a message, because a key frame arrives without
        // producing one.
        EXPECT_TRUE(net_test::PollUntil([&] { return NetHasReceived(h) || inbox.closed; }));
        return h;
    }
    Closer closer_;
    static LoginCommon Common() {
        LoginCommon c;
        c.language = 1;
        // Takes the data of the machine the test runs on, so its values differ between machines
        // and tests can compare only with the gathered copy.
        GatherLoginDeviceData(c);
        return c;
    }
    // Waits for the n-th message and decodes it with a table.
    static LoginServerMessage Await(Inbox& inbox, size_t n, std::span<const LoginMessageEntry> table) {
        // n counts from 1 over all messages of the connection, whichever table they belong to. The
        // reply to a second request is therefore number 2.
        EXPECT_TRUE(net_test::PollUntil([&] { return inbox.messages.size() >= n || inbox.closed; }));
        LoginServerMessage out;
        // After a close or a timeout the caller gets an empty variant, which its holds_alternative
        // check then reports.
        if (inbox.messages.size() < n) return out;
        const auto& m = inbox.messages[n - 1];
        EXPECT_EQ(DecodeLoginServerMessage(table, m.data(), m.size(), out), DecodeResult::Decoded);
        return out;
    }
};

TEST_F(LoginRoad, DemoAccountEntersTheGame) {
    LoginServerProcess server;
    ASSERT_TRUE(server.Start());
    Inbox inbox;
    int h = Connect(inbox, server.login());
    EXPECT_TRUE(inbox.messages.empty());  // the first frame was the key frame: no message
    LoginCommon common = Common();
    // The account goes in with a capital letter, and the builder lowers it.
    ASSERT_EQ(SendAccountLogin(h, common, "Demo", "demo1234"), 1);
    LoginServerMessage m = Await(inbox, 1, LoginProcMessageTable());
    ASSERT_TRUE(std::holds_alternative<LoginResultMessage>(m));
    // Refers into m, which is overwritten by the next Await, so the checks on the login result
    // must come before that.
    const auto& result = std::get<LoginResultMessage>(m);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.usableSlots, 3u);
    EXPECT_STREQ(result.account.slots[0].name, "Aster");
    EXPECT_EQ(result.account.slots[0].characterId, 1001u);
    EXPECT_EQ(result.account.slots[0].level, 12u);
    EXPECT_STREQ(result.account.slots[1].name, "Briar");
    EXPECT_EQ(result.account.slots[2].characterId, 0u);
    CharSlotInfo info[3];
    FillCharSlotInfo(result, info, nullptr);
    EXPECT_EQ(info[0].status1Max, 400u);
    EXPECT_EQ(info[1].bloodType, 2);

    // The version request gets no reply: the answer to entering the game is the second message.
    ASSERT_EQ(SendWindowsVersion(h, 11), 1);
    ASSERT_EQ(SendEnterGame(h, 1, 0, nullptr), 1);
    m = Await(inbox, 2, CharProcMessageTable());
    ASSERT_TRUE(std::holds_alternative<EnterResultMessage>(m));
    const auto& enter = std::get<EnterResultMessage>(m);
    EXPECT_EQ(enter.code, 0);
    EXPECT_STREQ(enter.address, "127.0.0.1");
    EXPECT_EQ(enter.port, server.game());

    Inbox game;
    int g = NetConnect(enter.address, enter.port, &game);
    ASSERT_GT(g, 0);
    closer_.handles.push_back(g);
    ASSERT_TRUE(net_test::PollUntil([&] { return game.connected; }));
    // The server is another process and may write its log a moment after the client has connected,
    // so the test waits for the entry. It is the last event needed, and the copy taken next also
    // holds the earlier ones.
    ASSERT_TRUE(ts::WaitUntil([&] { return server.Log().find(R"("event": "connect", "server": "game")") != std::string::npos; }));
    const std::string log = server.Log();
    EXPECT_NE(log.find(R"("password_ok": true)"), std::string::npos);
    EXPECT_NE(log.find(R"("fingerprint_valid_hex": true)"), std::string::npos);
    EXPECT_NE(log.find(R"("version": 11)"), std::string::npos);
    // The log may say whether the password matched but must not contain it, and the same goes for
    // the fingerprint. An empty fingerprint would fail the next check too, since find returns 0
    // for an empty string.
    EXPECT_EQ(log.find("demo1234"), std::string::npos);
    EXPECT_EQ(log.find(common.fingerprint), std::string::npos);
}

TEST_F(LoginRoad, WrongPasswordAndUnknownAccountKeepTheConnection) {
    LoginServerProcess server;
    ASSERT_TRUE(server.Start());
    Inbox inbox;
    int h = Connect(inbox, server.login());
    LoginCommon common = Common();
    ASSERT_EQ(SendAccountLogin(h, common, "demo", "wrong-one"), 1);
    LoginServerMessage m = Await(inbox, 1, LoginProcMessageTable());
    ASSERT_TRUE(std::holds_alternative<LoginResultMessage>(m));
    EXPECT_EQ(std::get<LoginResultMessage>(m).code, 1102);
    EXPECT_TRUE(NetIsConnected(h));
    ASSERT_EQ(SendAccountLogin(h, common, "nobody", "x"), 1);  // still answered on the same connection
    m = Await(inbox, 2, LoginProcMessageTable());
    // An unknown account has a code different from the 1102 of a wrong password.
    EXPECT_EQ(std::get<LoginResultMessage>(m).code, 1101);
    EXPECT_FALSE(inbox.closed);
    EXPECT_EQ(server.Log().find("wrong-one"), std::string::npos);
    EXPECT_NE(server.Log().find(R"("password_ok": false)"), std::string::npos);
}

TEST_F(LoginRoad, ScenarioSwitches) {
    // The loop looks at args[0] to choose extra checks, so the switch that a case is about has to
    // come first in its list.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<uint16_t> ids;  // the login proc's messages in arrival order
    };
    // Each list ends with 0, the login result. When the first frame is plain or LZO-compressed it
    // carries message 12, unlike the key frame, which delivers none.
    const Case cases[] = {
        {"compressed replies and messages before the answer",
         {"--compress", "--before-login", "12,16,17", "--channels", "40,90"}, {12, 16, 17, 0}},
        {"a plain first frame", {"--first-frame", "plain"}, {12, 0}},
        {"an LZO-compressed first frame", {"--first-frame", "lzo"}, {12, 0}},
        {"an error text", {"--login-error-text", R"({"header":1})"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginServerProcess server;
        ASSERT_TRUE(server.Start(c.args));
        Inbox inbox;
        // Declared after the server and the inbox and so destroyed before them. The fixture closes
        // its handles only after the whole loop, which would be too late for objects that end with
        // each round.
        Closer closeFirst;
        int h = Connect(inbox, server.login());
        closeFirst.handles.push_back(h);
        ASSERT_EQ(SendAccountLogin(h, Common(), "demo", "demo1234"), 1);
        ASSERT_TRUE(net_test::PollUntil([&] {
            // Await does not fit here, because the number of messages before the answer differs by
            // case. Two zero bytes at the start are id 0, the login result.
            for (const auto& msg : inbox.messages)
                if (msg.size() >= 2 && msg[0] == 0 && msg[1] == 0) return true;
            return inbox.closed;
        }));
        std::vector<uint16_t> ids;
        for (const auto& msg : inbox.messages) {
            LoginServerMessage out;
            uint16_t id = 0;
            EXPECT_EQ(DecodeLoginServerMessage(LoginProcMessageTable(), msg.data(), msg.size(), out, &id), DecodeResult::Decoded);
            ids.push_back(id);
            if (const auto* r = std::get_if<LoginResultMessage>(&out)) {
                if (c.args[0] == "--compress") {
                    EXPECT_EQ(r->channelLoads, (std::vector<uint32_t>{40, 90}));
                }
                if (c.args[0] == "--login-error-text") {
                    EXPECT_EQ(r->paramText, R"({"header":1})");
                }
            }
        }
        // Compares the order as well as the ids; the server's log is printed when they differ.
        EXPECT_EQ(ids, c.ids) << server.Log();
    }
}

TEST_F(LoginRoad, CipherOffAnswerThenPlainConnections) {
    LoginServerProcess server;
    ASSERT_TRUE(server.Start({"--cipher-off"}));
    Inbox first;
    int h = Connect(first, server.login());
    ASSERT_EQ(SendAccountLogin(h, Common(), "demo", "demo1234"), 1);
    LoginServerMessage m = Await(first, 1, LoginProcMessageTable());
    ASSERT_TRUE(std::holds_alternative<LoginResultMessage>(m));
    // The ciphered login is answered with code 0xFFFF and marker 0 instead of a result. The same
    // server then accepts the same account on a connection without ciphers.
    EXPECT_EQ(std::get<LoginResultMessage>(m).code, 0xFFFF);
    EXPECT_EQ(std::get<LoginResultMessage>(m).marker, 0);
    Inbox second;
    int h2 = Connect(second, server.login(), false);
    ASSERT_EQ(SendAccountLogin(h2, Common(), "demo", "demo1234"), 1);
    m = Await(second, 1, LoginProcMessageTable());
    ASSERT_TRUE(std::holds_alternative<LoginResultMessage>(m));
    EXPECT_EQ(std::get<LoginResultMessage>(m).code, 0);
}

TEST_F(LoginRoad, PicturePortAndLoginServerChecks) {
    std::string out;
    // The checks themselves are in a separate Python script, which gets the server script's path.
    // Exit code 0 is a pass, and the script's output is shown otherwise.
    int rc = ts::RunTool({"python3", ts::SourceDir() + "/tests/client/app/net/loginserver_check.py",
                          LoginServerScript()},
                         &out);
    EXPECT_EQ(rc, 0) << out;
}

}  // namespace
