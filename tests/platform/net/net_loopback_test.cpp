// The network library over loopback TCP against the independent test peer: connect, ciphers
// both ways, key frames, split and compressed frames, bad frames, the peer's close.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <lzo/lzoutil.h>

#include "platform/net/my_socket.h"
#include "tests/platform/net/net_test_util.h"

using namespace net_test;
namespace ts = testing_support;

namespace {

// Drives the client's network library against a Python child process over 127.0.0.1. Each test
// tells the peer by text command what to send or expect, polls the client so that arriving frames
// reach the Recorder as text events, and compares those events or the peer's answers.
// ConnectWithCiphers comes first in each test and leaves its connected event at index 0. Ciphers
// and keys are state held at both ends, so the two sides must be changed in step.
bool PeerHasLzo() { return ts::RunTool({PeerPython(), "-c", "import lzo"}) == 0; }

class NetLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs, with peer_ null.
        if (!PeerAvailable()) GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(NetStartup());
        peer_ = std::make_unique<Peer>();
        // The port stays 0 when the child did not start or its first line was not a port line.
        ASSERT_GT(peer_->port(), 0);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so rec_, whose address NetConnect was
        // given, still exists during the cleanup.
        NetCleanup();
        peer_.reset();
    }
    // Connects with the client's usual ciphers: rolling XOR out, XOR in.
    int ConnectWithCiphers() {
        // The numbers pair up across the two ends: the peer sends with 1 and the client receives
        // with 1, the peer receives with 101 and the client sends with 101.
        EXPECT_EQ(peer_->Command("sendcipher 1").back(), "ok");
        EXPECT_EQ(peer_->Command("recvcipher 101").back(), "ok");
        int h = NetConnect("127.0.0.1", peer_->port(), &rec_);
        EXPECT_GT(h, 0);
        NetSetSendCipher(h, 101);
        NetSetRecvCipher(h, 1);
        EXPECT_TRUE(PollUntil([&] { return rec_.Has("connected " + std::to_string(h)); }));
        return h;
    }
    // Also stops on an error event or at the deadline, so the result can be below or above n;
    // callers compare it exactly.
    size_t WaitMessages(size_t n) {
        PollUntil([&] { return rec_.Count("msg ") >= n || rec_.Count("error") > 0; });
        return rec_.Count("msg ");
    }

    std::unique_ptr<Peer> peer_;
    Recorder rec_;
};

TEST_F(NetLoopback, ExchangesMessagesWithRollingAndPlainXor) {
    int h = ConnectWithCiphers();
    EXPECT_TRUE(NetIsConnected(h));
    EXPECT_FALSE(NetHasReceived(h));

    ASSERT_EQ(peer_->Command("frame 0100aabb 02003344556677").back(), "ok");
    ASSERT_EQ(WaitMessages(2), 2u);
    // Index 0 holds the connected event, so the messages start at 1.
    EXPECT_EQ(rec_.events[1], "msg 0100aabb");
    EXPECT_EQ(rec_.events[2], "msg 02003344556677");
    EXPECT_TRUE(NetHasReceived(h));

    // Two frames out under the rolling key, then a 20-byte message: 6 + 32 bytes on the wire.
    ASSERT_EQ(NetSend(h, MakeMessage({0x05, 0x00, 1, 2, 3})), 1);
    ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(40, 0x77))), 1);
    ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(18, 0x42))), 1);
    auto lines = peer_->Command("expect 3");
    // Two lines for each of the three frames, then the closing ok.
    ASSERT_EQ(lines.size(), 7u) << lines.back();
    // The 5-byte body plus its 2 length bytes makes 7; the 22 bytes on the wire are 6 more than
    // 16.
    EXPECT_EQ(lines[0], "frame 7 22 1");
    EXPECT_EQ(lines[1], "msg 0500010203");
    EXPECT_EQ(lines[3], "msg " + std::string(80, '7'));
    EXPECT_EQ(lines[4], "frame 20 38 3");
    EXPECT_EQ(lines[5], "msg " + Hex(std::vector<uint8_t>(18, 0x42).data(), 18));
}

TEST_F(NetLoopback, KeyFrameSwitchesBothDirections) {
    int h = ConnectWithCiphers();
    // NetSend returned 1, so the buffer is no longer the test's to free.
    ASSERT_EQ(NetSend(h, MakeMessage({1, 2, 3, 4})), 1);  // the rolling key has moved on
    // Makes the peer read this message before the key changes; otherwise it would still be pending
    // under the old key.
    ASSERT_EQ(peer_->Command("expect 1").back(), "ok");
    ASSERT_EQ(peer_->Command("key 00112233445566778899aabbccddeeff").back(), "ok");
    ASSERT_EQ(peer_->Command("frame 0a000b0c").back(), "ok");
    // Two frames arrived, yet only one message may be counted.
    ASSERT_EQ(WaitMessages(1), 1u);
    EXPECT_EQ(rec_.events.back(), "msg 0a000b0c");  // the key frame itself is no message
    ASSERT_EQ(NetSend(h, MakeMessage({9, 8, 7})), 1);
    auto lines = peer_->Command("expect 1");
    ASSERT_EQ(lines.size(), 3u) << lines.back();
    EXPECT_EQ(lines[1], "msg 090807");
}

TEST_F(NetLoopback, FrameSplitAcrossReadsWaitsForTheRest) {
    int h = ConnectWithCiphers();
    ASSERT_EQ(peer_->Command("frame split=9 0300aabbcc 0100dd").back(), "ok");
    // Proves that the first part has arrived. Without this wait, the zero count below could simply
    // mean that nothing had come in yet.
    ASSERT_TRUE(PollUntil([&] { return NetGetSocket(h)->received() > 0; }));
    for (int i = 0; i < 30; ++i) {
        NetPollAll();
        ::poll(nullptr, 0, 1);
    }
    EXPECT_EQ(rec_.Count("msg "), 0u);
    ASSERT_EQ(peer_->Command("rest").back(), "ok");
    ASSERT_EQ(WaitMessages(2), 2u);
    EXPECT_TRUE(rec_.Has("msg 0300aabbcc"));
    EXPECT_EQ(rec_.Count("error"), 0u);
}

TEST_F(NetLoopback, DecompressesFramesFromPythonLzo) {
    if (!PeerHasLzo()) GTEST_SKIP() << "python3-lzo missing";
    ConnectWithCiphers();
    // The text is hex: 2000 digits are 1000 bytes. Using only a and b keeps it valid both in the
    // command and in the expected event.
    std::string big(2000, 'a');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = 'b';
    ASSERT_EQ(peer_->Command("frame z1 " + big + " 0100ff").back(), "ok");
    ASSERT_EQ(peer_->Command("frame z9 " + big).back(), "ok");
    ASSERT_EQ(WaitMessages(3), 3u);
    EXPECT_EQ(rec_.Count("msg " + big), 2u);
    EXPECT_TRUE(rec_.Has("msg 0100ff"));
}

TEST_F(NetLoopback, DecompressesFramesFromLiblzo2Levels1And999) {
    ConnectWithCiphers();
    // The LZO library must be initialised before its other calls.
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    std::vector<uint8_t> payload;
    std::vector<std::string> expected;
    for (int m = 0; m < 3; ++m) {
        std::vector<uint8_t> body(3000);
        for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t((i * (m + 1)) % 29);
        // Each message carries its length low byte first: 3000 is 0x0BB8, stored as B8 0B.
        payload.push_back(uint8_t(body.size()));
        payload.push_back(uint8_t(body.size() >> 8));
        payload.insert(payload.end(), body.begin(), body.end());
        expected.push_back("msg " + Hex(body.data(), body.size()));
    }
    // One work area serves both compressors; level 999 needs the larger one.
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    for (bool best : {false, true}) {
        // Room for input that grows when packed: 9006 bytes of payload get 9006 + 562 + 67 = 9635.
        std::vector<uint8_t> packed(payload.size() + payload.size() / 16 + 64 + 3);
        lzo_uint packedLength = 0;
        int rc = best ? lzo1x_999_compress(payload.data(), payload.size(), packed.data(), &packedLength, work.data())
                      : lzo1x_1_compress(payload.data(), payload.size(), packed.data(), &packedLength, work.data());
        ASSERT_EQ(rc, LZO_E_OK);
        // Packing must really shrink the data.
        ASSERT_LT(packedLength, payload.size());
        ASSERT_EQ(peer_->Command("rawz " + Hex(packed.data(), packedLength)).back(), "ok");
    }
    ASSERT_EQ(WaitMessages(6), 6u);
    for (const auto& e : expected) EXPECT_EQ(rec_.Count(e), 2u);
}

TEST_F(NetLoopback, BadChecksumAfterAGoodFrameDeliversTheGoodOneThenFails) {
    int h = ConnectWithCiphers();
    ASSERT_EQ(peer_->Command("frame hold 0100aa").back(), "ok");
    // Both frames are held back and released together, so the good one is followed directly by the
    // bad one.
    ASSERT_EQ(peer_->Command("frame hold badsum 0100bb").back(), "ok");
    ASSERT_EQ(peer_->Command("rest").back(), "ok");
    ASSERT_TRUE(PollUntil([&] { return rec_.Count("error") > 0; }));
    // There are at least two events here, the connected one and the error, so end() - 2 is in
    // range.
    std::vector<std::string> tail(rec_.events.end() - 2, rec_.events.end());
    EXPECT_EQ(tail[0], "msg 0100aa");
    EXPECT_EQ(tail[1], "error " + std::to_string(h));
    EXPECT_FALSE(rec_.Has("msg 0100bb"));
    EXPECT_EQ(NetGetSocket(h), nullptr);  // closed by the poll
}

TEST_F(NetLoopback, PeerCloseAfterDataDeliversTheDataFirst) {
    int h = ConnectWithCiphers();
    ASSERT_EQ(peer_->Command("frame hold 0200c0de").back(), "ok");
    ASSERT_EQ(peer_->Command("rest").back(), "ok");
    ASSERT_EQ(peer_->Command("close").back(), "ok");
    ASSERT_TRUE(PollUntil([&] { return rec_.Has("disconnected " + std::to_string(h)); }));
    // The disconnect must be the last event, with the message right before it.
    EXPECT_EQ(rec_.events[rec_.events.size() - 2], "msg 0200c0de");
    EXPECT_EQ(rec_.Count("error"), 0u);
    EXPECT_EQ(NetGetSocket(h), nullptr);
}

TEST_F(NetLoopback, SendingAfterThePeerClosedRaisesNoSigpipe) {
    int h = ConnectWithCiphers();
    ASSERT_EQ(peer_->Command("close").back(), "ok");
    // No poll here: the connection stays in the table and sends into the closed socket until
    // the peer's reset comes back.
    int result = 1;
    // The first sends can still return 1, because the kernel accepts data until the reset arrives.
    // A raised SIGPIPE would by default end the test process here.
    ts::WaitUntil([&] { return (result = NetSend(h, MakeMessage(std::vector<uint8_t>(100, 1)))) != 1; });
    EXPECT_EQ(result, 0);
    // No poll has run since the close, so the handle still finds its socket.
    EXPECT_TRUE(NetGetSocket(h)->sendRefused());
    void* refused = MakeMessage({1});
    EXPECT_EQ(NetSend(h, refused), 0);  // refused: the buffer stays ours
    std::free(refused);
}

}  // namespace
