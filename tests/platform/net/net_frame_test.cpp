// The frame format: the checksum, the header coding, the receive path's bad-frame rules fed
// straight into a connection's receive buffer, and frames as they leave the socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/core/clock.h"
#include "platform/net/my_socket.h"
#include "platform/net/net_frame.h"
#include "tests/platform/net/net_test_util.h"

using namespace net_test;

namespace {

// Builds a frame the way the protocol describes it (used for the receive-side rules).
std::vector<uint8_t> Frame(const std::vector<uint8_t>& plain, uint16_t counter = 5, uint8_t flags = 0,
                           CCrypt* cipher = nullptr, int checksumDelta = 0) {
    NetFrameHeader h;
    // The header keeps the unpadded length even for an enciphered frame; the receiver works out
    // the padding from the length and the flag.
    h.length = uint16_t(plain.size());
    h.counter = counter;
    h.flags = flags;
    // The checksum covers the payload as passed in, before padding and enciphering. For compressed
    // frames that means the compressed bytes. A nonzero checksumDelta makes it wrong on purpose.
    h.checksum = uint8_t(NetChecksum(plain.data(), plain.size()) + checksumDelta);
    std::vector<uint8_t> out(kFrameHeaderSize);
    std::vector<uint8_t> body = plain;
    if (cipher) {
        // The flag has to be set before PaddedLength is asked, since only enciphered payloads are
        // rounded up to 16 bytes, and before Encode writes the flags.
        h.flags |= kFrameEnciphered;
        body.resize(h.PaddedLength(), 0);
        cipher->Encrypt(body.data(), body.data(), uint32_t(body.size()));
    }
    h.Encode(out.data(), FrameLengthMask());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Puts a two-byte length, low byte first, before each body; the length does not count itself. {1,
// 2} and {} become 02 00 01 02 00 00.
std::vector<uint8_t> Messages(const std::vector<std::vector<uint8_t>>& bodies) {
    std::vector<uint8_t> out;
    for (const auto& b : bodies) {
        out.push_back(uint8_t(b.size()));
        out.push_back(uint8_t(b.size() >> 8));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Takes the first part by value, so the caller's frame stays intact and can be put in front of
// several others.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NetChecksum, FoldsWordsIntoTheSeedAndIgnoresAnOddLastByte) {
    // Seed 0x2B1F: rotate by 15 gives 0x958F, bytes 0x8F ^ 0x95.
    EXPECT_EQ(NetChecksum(nullptr, 0), 0x8F ^ 0x95);
    // A single byte never makes a 16-bit word, so the result is that of the seed alone.
    const uint8_t one[] = {0x77};
    EXPECT_EQ(NetChecksum(one, 1), NetChecksum(nullptr, 0));
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(NetChecksum(abc, 3), NetChecksum(abc, 2));
    // 0x2B1F ^ 0x6261 = 0x497E; rotate by 14: 0x925F; 0x5F ^ 0x92.
    EXPECT_EQ(NetChecksum(abc, 2), 0x5F ^ 0x92);
    // With seed 0 the word 0x6261 is rotated by 1 to 0xC4C2, and 0xC2 ^ 0xC4 gives 0x06. In all
    // three worked values the rotation, 15, 14 and 1, is the low four bits of the value being
    // rotated.
    EXPECT_EQ(NetChecksumWithSeed(abc, 2, 0), uint8_t((0x6261 << 1 | 0x6261 >> 15) ^ ((0x6261 << 1 | 0x6261 >> 15) >> 8)));
}

TEST(NetFrameHeader, CodesLengthCounterAndFlags) {
    NetFrameHeader h;
    h.length = 20;
    h.counter = 3;
    h.flags = kFrameEnciphered;
    h.checksum = 0x42;
    uint8_t raw[6];
    h.Encode(raw, 0x6A3D);
    // The length is XORed with the mask and the counter and flags with the length, so a decoder
    // must recover the length first. Here the raw words are 0x6A29 and 23, and the flag byte is
    // 21.
    EXPECT_EQ(raw[0] | raw[1] << 8, 20 ^ 0x6A3D);
    EXPECT_EQ(raw[2] | raw[3] << 8, 20 ^ 3);
    EXPECT_EQ(raw[4], 1 ^ 20);
    EXPECT_EQ(raw[5], 0x42);
    NetFrameHeader back = NetFrameHeader::Decode(raw, 0x6A3D);
    EXPECT_EQ(back.length, 20);
    EXPECT_EQ(back.counter, 3);
    EXPECT_EQ(back.flags, kFrameEnciphered);
    // 20 bytes of enciphered payload take up two 16-byte blocks on the wire.
    EXPECT_EQ(back.PaddedLength(), 32u);
    EXPECT_EQ(NextFrameCounter(1), 2);
    // The counter goes back to 1 and not to 0.
    EXPECT_EQ(NextFrameCounter(32766), 1);
}

TEST(NetReceive, SplitsFramesAndKeepsAnIncompleteOne) {
    CMySocket s;
    auto f1 = Frame(Messages({{1, 2}, {}, {3}}));
    auto f2 = Frame(Messages({{9, 9, 9}}));
    auto both = Concat(f1, f2);
    // All but the last byte arrive: the first frame gives three messages, the empty one included,
    // and 10 of the second frame's 11 bytes wait in the buffer.
    EXPECT_EQ(s.FeedReceived(both.data(), both.size() - 1), 3);
    EXPECT_EQ(s.received(), int(f2.size() - 1));
    EXPECT_EQ(s.FeedReceived(both.data() + both.size() - 1, 1), 1);
    EXPECT_EQ(s.received(), 0);
    ASSERT_EQ(s.RecvQueue().Count(), 4u);
    int length = -1;
    s.RecvQueue().Peek(&length);
    // Peek shows the oldest message, {1, 2}, and its length leaves out the two length bytes.
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(s.hasReceived());
}

TEST(NetReceive, BadFramesFailButEarlierFramesStayQueued) {
    auto good = Frame(Messages({{7, 7}}));
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
    };
    std::vector<uint8_t> overlong = {5, 0, 1, 2};  // message of 5 with 2 bytes behind it
    std::vector<uint8_t> shortTail = Messages({{1}});
    shortTail.push_back(9);  // one stray byte: no room for a length
    NetFrameHeader tooBig;
    tooBig.length = 65531;
    tooBig.flags = kFrameEnciphered;  // padded to 65,536: can never fit with its header
    std::vector<uint8_t> tooBigFrame(6);
    tooBig.Encode(tooBigFrame.data(), FrameLengthMask());
    // Only 64 bytes are supplied, so the frame has to be refused from its header. Waiting for the
    // rest would never end, as the buffer cannot hold it.
    tooBigFrame.resize(64);
    std::vector<uint8_t> emptyFrame(6);
    NetFrameHeader empty;
    empty.Encode(emptyFrame.data(), FrameLengthMask());
    emptyFrame.resize(16);
    // Apart from the checksum row, the frames made by Frame carry a matching checksum, so they
    // reach the rule they are meant to break. The key block announces 16 key bytes but has three.
    const Case cases[] = {
        {"message past the payload", Frame(overlong)},
        {"stray byte", Frame(shortTail)},
        {"checksum", Frame(Messages({{1, 2, 3}}), 5, 0, nullptr, 1)},
        {"padded over the buffer", tooBigFrame},
        {"empty frame", emptyFrame},
        {"key block past the frame", Frame({0, 0, 16, 0, 0, 0, 1, 2, 3}, kKeyFrameCounter)},
        {"bad compressed data", Frame({0x11, 0x22, 0x33, 0x44}, 5, kFrameCompressed)},
    };
    for (const auto& c : cases) {
        CMySocket s;
        // The good frame arrives in the same read as the bad one. The result is -2 although one
        // message was queued, so a caller must still empty the queue after a failure.
        auto bytes = Concat(good, c.frame);
        EXPECT_EQ(s.FeedReceived(bytes.data(), bytes.size()), -2) << c.what;
        EXPECT_EQ(s.RecvQueue().Count(), 1u) << c.what;
    }
}

TEST(NetReceive, RefusesDecompressedPayloadsOver65535) {
    // LZO requires a successful lzo_init before its other calls.
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    // Zeros compress so well that the packed size fits the 16-bit length field, while the 70,000
    // unpacked bytes go over the limit.
    std::vector<uint8_t> plain(70000, 0);
    // LZO can enlarge data it cannot compress; this is its worst-case output size for the input
    // length.
    std::vector<uint8_t> packed(plain.size() + plain.size() / 16 + 64 + 3);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint n = 0;
    ASSERT_EQ(lzo1x_1_compress(plain.data(), plain.size(), packed.data(), &n, work.data()), LZO_E_OK);
    packed.resize(n);
    CMySocket s;
    auto frame = Frame(packed, 5, kFrameCompressed);
    EXPECT_EQ(s.FeedReceived(frame.data(), frame.size()), -2);

    // Exactly 65,535 decompressed bytes of messages are fine.
    std::vector<uint8_t> fits = Messages({std::vector<uint8_t>(65533, 'q')});
    std::vector<uint8_t> packed2(fits.size() + fits.size() / 16 + 64 + 3);
    ASSERT_EQ(lzo1x_1_compress(fits.data(), fits.size(), packed2.data(), &n, work.data()), LZO_E_OK);
    packed2.resize(n);
    CMySocket t;
    auto frame2 = Frame(packed2, 5, kFrameCompressed);
    // The body of 65,533 bytes and its two length bytes make exactly 65,535, and come out as one
    // message.
    EXPECT_EQ(t.FeedReceived(frame2.data(), frame2.size()), 1);
}

TEST(NetReceive, KeyFrameReplacesBothKeysAndIsNeverSplit) {
    CMySocket s;
    // The two directions get different kinds, so the test shows that one key frame sets the key of
    // both ciphers without changing their kinds.
    s.SetSendCipher(CreateCipherWithDefaultKey(kCipherRollingXor));
    s.SetRecvCipher(CreateCipherWithDefaultKey(kCipherXor));
    // Plays the other end and must hold the same key as the client's receive cipher at every step.
    auto server = CreateCipherWithDefaultKey(kCipherXor);
    std::vector<uint8_t> key = {'N', 'E', 'W', '-', 'k', 'e', 'y', '-', '1', '2', '3', '4', '5', '6', '7', '8'};
    // Two bytes that do not matter here come first, then the key's length in four bytes, low byte
    // first, then the key.
    std::vector<uint8_t> block = {0xAA, 0xBB, 16, 0, 0, 0};
    block.insert(block.end(), key.begin(), key.end());
    // The key frame itself still goes out under the old key, so it has to be built before the
    // server's own SetKey below.
    auto keyFrame = Frame(block, kKeyFrameCounter, 0, server.get());
    server->SetKey(key.data(), 128);
    // Later frames of the same read already use the new key.
    auto after = Frame(Messages({{4, 5, 6}}), 6, 0, server.get());
    auto bytes = Concat(keyFrame, after);
    // Only the message of the second frame counts. The key block is not split into messages and
    // nothing of it reaches the queue.
    EXPECT_EQ(s.FeedReceived(bytes.data(), bytes.size()), 1);
    ASSERT_EQ(s.RecvQueue().Count(), 1u);

    std::vector<uint8_t> zeros(16, 0);
    s.SendCipher()->Encrypt(zeros.data(), zeros.data(), 16);
    EXPECT_EQ(zeros, key);  // the rolling send key restarts from the new key

    // A key the cipher cannot take (12 bytes for XOR) is a bad frame.
    CMySocket t;
    t.SetRecvCipher(CreateCipherWithDefaultKey(kCipherXor));
    // The block is well formed and its checksum matches, so the refusal comes from SetKey's length
    // check.
    auto bad = Frame({0, 0, 12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kKeyFrameCounter);
    EXPECT_EQ(t.FeedReceived(bad.data(), bad.size()), -2);
}

TEST(NetReceive, EncipheredFrameWithoutReceiveCipherIsTakenAsItArrives) {
    CMySocket s;
    auto server = CreateCipherWithDefaultKey(kCipherXor);
    auto frame = Frame(Messages({{1}}), 5, 0, server.get());
    EXPECT_EQ(s.FeedReceived(frame.data(), frame.size()), -2);  // still enciphered: checksum fails
    NetFrameHeader h;
    h.length = 3;
    h.flags = kFrameEnciphered;
    auto plain = Messages({{1}});
    // Taken over the three message bytes before the padding is added, since the checksum leaves
    // padding out.
    h.checksum = NetChecksum(plain.data(), plain.size());
    std::vector<uint8_t> raw(6);
    h.Encode(raw.data(), FrameLengthMask());
    // The filler is not zero, so the frame would fail if padding were checked or read as messages.
    plain.resize(16, 0xCC);
    raw.insert(raw.end(), plain.begin(), plain.end());
    CMySocket t;
    EXPECT_EQ(t.FeedReceived(raw.data(), raw.size()), 1);
}

// A listening socket of the test itself, to read what the library writes.
class RawServer {
public:
    RawServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int small = 4096;
        // A small receive window lets the merge test fill the client's socket quickly. It is set
        // before listen so that accepted connections inherit it.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The backlog leaves room for the connection table test, which opens 128 connections
        // without accepting them.
        listen(fd_, 256);
        socklen_t len = sizeof a;
        // The address was bound with port 0, so the system chose a free port and this call finds
        // out which.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RawServer() {
        if (conn_ >= 0) close(conn_);
        close(fd_);
    }
    int port() const { return port_; }
    int Accept() {
        conn_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return conn_;
    }
    // Reads n bytes; while none are there the client is polled, so it can send what it holds.
    std::vector<uint8_t> Read(size_t n) {
        // The result is shorter than n if the peer closes or the deadline passes, so callers have
        // to check its size.
        std::vector<uint8_t> out(n);
        size_t got = 0;
        auto end = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
        while (got < n && std::chrono::steady_clock::now() < end) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) {
                NetPollAll();
                continue;
            }
            ssize_t r = recv(conn_, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += size_t(r);
        }
        out.resize(got);
        return out;
    }
    void Write(const std::vector<uint8_t>& bytes) {
        ssize_t n = send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        (void)n;
    }
    // One frame: its header and payload.
    std::pair<NetFrameHeader, std::vector<uint8_t>> ReadFrame() {
        auto head = Read(6);
        // A short read yields a default header and an empty payload, which then fail the checks of
        // the calling test.
        if (head.size() < 6) return {};
        NetFrameHeader h = NetFrameHeader::Decode(head.data(), 0x6A3D);
        // Reads the padding along with the payload, so the next call starts exactly at a header.
        return {h, Read(h.PaddedLength())};
    }

private:
    int fd_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

class NetTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(NetStartup()); }
    // Runs before the fixture's members are destroyed, so connections are gone before the recorder
    // they report to.
    void TearDown() override { NetCleanup(); }
    int Connect() {
        int h = NetConnect("127.0.0.1", server_.port(), &rec_);
        EXPECT_GT(h, 0);
        EXPECT_GE(server_.Accept(), 0);
        // The connect completes only while the table is polled, so tests must not count on a
        // connected handle before this returns.
        EXPECT_TRUE(PollUntil([&] { return NetIsConnected(h); }));
        return h;
    }
    RawServer server_;
    Recorder rec_;
};

TEST_F(NetTable, FramesCarryCountersThatWrapFrom32766To1) {
    int h = Connect();
    NetSend(h, MakeMessage({1}));
    NetFrameHeader first = server_.ReadFrame().first;
    // The first frame of a new connection has counter 1. Its length of 3 is the one-byte body with
    // its two length bytes.
    EXPECT_EQ(first.counter, 1);
    EXPECT_EQ(first.length, 3);
    EXPECT_EQ(first.flags, 0);
    EXPECT_EQ(first.checksum, NetChecksum(Unhex("010001").data(), 3));
    // Sets the number the next frame will carry, which avoids sending thousands of frames to reach
    // the wrap.
    NetGetSocket(h)->setSendCounter(32766);
    NetSend(h, MakeMessage({2}));
    EXPECT_EQ(server_.ReadFrame().first.counter, 32766);
    NetSend(h, MakeMessage({3}));
    EXPECT_EQ(server_.ReadFrame().first.counter, 1);
}

TEST_F(NetTable, CipherKindZeroSendsTheNextFramePlain) {
    int h = Connect();
    NetSetSendCipher(h, kCipherRollingXor);
    NetSend(h, MakeMessage({1, 2}));
    auto [enciphered, body] = server_.ReadFrame();
    EXPECT_EQ(enciphered.flags, kFrameEnciphered);
    // The message takes four bytes with its length and is padded to one block of 16.
    EXPECT_EQ(body.size(), 16u);
    NetSetSendCipher(h, kCipherNone);
    EXPECT_EQ(NetGetSocket(h)->SendCipher(), nullptr);
    NetSend(h, MakeMessage({1, 2}));
    auto [plain, plainBody] = server_.ReadFrame();
    EXPECT_EQ(plain.flags, 0);
    // Without a cipher the payload is neither changed nor padded: just the four message bytes
    // arrive.
    EXPECT_EQ(Hex(plainBody.data(), plainBody.size()), "02000102");
}

TEST_F(NetTable, RefusesWhileBlockedAndMessagesThatCanNeverFit) {
    int h = Connect();
    NetSetSendBlocked(h, true);
    void* m = MakeMessage({1, 2});
    // A result of 0 leaves the buffer with the caller, who may send it again or free it. After a 1
    // it belongs to the library and must not be touched.
    EXPECT_EQ(NetSend(h, m), 0);
    NetSetSendBlocked(h, false);
    EXPECT_EQ(NetSend(h, m), 1);  // the same buffer, now taken
    server_.ReadFrame();

    void* huge = MakeMessage(std::vector<uint8_t>(64992, 0x11));  // 64,994 with its length
    EXPECT_EQ(NetSend(h, huge), 0);
    std::free(huge);
    // One byte less than the refused message: 64,991 and the two length bytes make 64,993, the
    // largest size taken here.
    EXPECT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(64991, 0x22))), 1);
    auto [hdr, body] = server_.ReadFrame();
    EXPECT_EQ(hdr.length, 64993);
    EXPECT_EQ(NetSend(h, MakeMessage({5})), 1);  // nothing held back
    EXPECT_EQ(server_.ReadFrame().first.length, 3);
    EXPECT_EQ(NetSend(0, nullptr), 0);
    void* orphan = MakeMessage({1});
    // An unknown handle is refused in the same way, so the message still has to be freed here.
    EXPECT_EQ(NetSend(77, orphan), 0);
    std::free(orphan);
}

TEST_F(NetTable, MergesMessagesThatWaitedWhileTheBufferWasFull) {
    int h = Connect();
    CMySocket* s = NetGetSocket(h);
    int small = 4096;
    // Together with the server's small receive buffer this limits what the kernel can absorb, so
    // that bytes start to pile up in the connection's own send buffer.
    setsockopt(s->fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // The server reads nothing yet: fill the socket, then the send buffer, frame by frame.
    int frames = 0;
    // Each round adds 1,008 bytes: header, length and 1,000 of body. The loop stops when another
    // such frame would reach the merge limit, and 200 rounds cap it should the kernel keep taking
    // data.
    while (s->sendPending() + kFrameHeaderSize + 1002 < kFrameMergeLimit && frames < 200) {
        ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(1000, uint8_t(frames)))), 1);
        ++frames;
    }
    // Room left for one last payload that brings the pending bytes to one below the limit. Two of
    // these bytes are the message's length, so fill must be at least 2.
    int fill = kFrameMergeLimit - 1 - kFrameHeaderSize - s->sendPending();
    ASSERT_GE(fill, 2);
    ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(size_t(fill - 2), 0xEE))), 1);
    ++frames;
    ASSERT_GE(s->sendPending(), 64994);
    ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(8, 0xA1))), 1);   // 10 with its length
    ASSERT_EQ(NetSend(h, MakeMessage(std::vector<uint8_t>(28, 0xB2))), 1);  // 30 with its length
    // Neither message fits behind the full buffer, so both were accepted but wait in the queue
    // without a frame of their own.
    EXPECT_EQ(s->SendQueue().Count(), 2u);
    // Drain on the server side; the client's write events send the rest and then the merge.
    NetFrameHeader last;
    // The <= reads one frame more than the fill loop sent, and that last one is the merged frame.
    // Its 40 bytes are the waiting messages of 10 and 30.
    for (int i = 0; i <= frames; ++i) last = server_.ReadFrame().first;
    EXPECT_EQ(last.length, 40);
    EXPECT_EQ(rec_.Count("error"), 0u);
}

TEST_F(NetTable, The129thConnectFailsAndHandlesAreReused) {
    std::vector<int> handles;
    for (int i = 0; i < kMaxConnections; ++i) handles.push_back(NetConnect("127.0.0.1", server_.port(), &rec_));
    EXPECT_EQ(handles.front(), 1);
    EXPECT_EQ(handles.back(), 128);
    // The full table refuses with handle 0 and still reports an error to the recorder.
    EXPECT_EQ(NetConnect("127.0.0.1", server_.port(), &rec_), 0);
    EXPECT_EQ(rec_.events.back(), "error 0");

    NetClose(3);
    int list[kMaxConnections];
    ASSERT_EQ(NetGetHandles(list, kMaxConnections), 127);
    // The list skips the closed handle and stays in ascending order.
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 4);
    // Handle 3 is the only free one, so the new connection must receive it.
    EXPECT_EQ(NetConnect("127.0.0.1", server_.port(), &rec_), 3);
    // TearDown calls NetCleanup once more after this, so a second cleanup has to be harmless.
    NetCleanup();
    EXPECT_EQ(NetGetHandles(list, kMaxConnections), 0);
    EXPECT_EQ(NetGetSocket(5), nullptr);
}

TEST_F(NetTable, RefusedConnectReportsConnectionRefused) {
    int port;
    {
        // The inner scope closes the listener again, which leaves a port number that was just free
        // and has nobody listening.
        RawServer closed;
        port = closed.port();
    }
    Recorder r;
    int h = NetConnect("127.0.0.1", port, &r);
    // A refusal may show up at once, as handle 0, or later during polling. Both ways must give
    // exactly one error event.
    if (h != 0) {
        ASSERT_TRUE(PollUntil([&] { return r.Count("error") > 0; }));
    }
    EXPECT_EQ(r.Count("error"), 1u);
    EXPECT_EQ(r.Count("connected"), 0u);
    // Errors are reported with Winsock numbers although the sockets are POSIX ones; 10061 is
    // connection refused.
    EXPECT_EQ(NetGetLastError(), 10061);
    EXPECT_EQ(NetGetSocket(h), nullptr);

    EXPECT_EQ(NetConnect("", 80, &r), 0);
    // The .invalid domain is reserved and never resolves, so this fails in the name lookup, which
    // has its own code, 11001.
    EXPECT_EQ(NetConnect("no-such-host.invalid", 80, &r), 0);
    EXPECT_EQ(NetGetLastError(), 11001);
}

TEST_F(NetTable, CloseInsideACallbackKeepsDeliveringTheRestOfThePoll) {
    int h = Connect();
    // Closes the connection at the first message, while the other two, one of them in a second
    // frame, are still to be delivered.
    rec_.onReceive = [&](int handle) { NetClose(handle); };
    server_.Write(Concat(Frame(Messages({{1}, {2}})), Frame(Messages({{3}}))));
    ASSERT_TRUE(PollUntil([&] { return rec_.Count("msg ") >= 3; }));
    EXPECT_EQ(rec_.Count("msg "), 3u);
    EXPECT_EQ(rec_.events.back(), "msg 03");
    EXPECT_EQ(NetGetSocket(h), nullptr);
    EXPECT_EQ(NetConnect("127.0.0.1", server_.port(), &rec_), h);  // the handle comes back
}

TEST_F(NetTable, RatesAreMeasuredOverTwoSecondsOfTheInjectedClock) {
    ManualClock clock(100000);
    // Installed before connecting, so that the connection's measuring starts on the manual clock.
    SetClockSource(&clock);
    int h = Connect();
    EXPECT_EQ(NetGetSendRate(h), 0.0f);
    NetSend(h, MakeMessage(std::vector<uint8_t>(3998, 1)));  // 6 + 4000 bytes on the wire
    server_.ReadFrame();
    clock.Advance(1000);
    NetPollAll();
    // Only half of the two-second window has passed, so the rate still reads 0 although the bytes
    // have gone out.
    EXPECT_EQ(NetGetSendRate(h), 0.0f);
    clock.Advance(1000);
    NetPollAll();
    // 4,006 bytes over 2,000 ms give 2.003, so the rate is in bytes per millisecond, frame header
    // included.
    EXPECT_FLOAT_EQ(NetGetSendRate(h), 4006.0f / 2000.0f);
    // The clock is a local of this test and must be taken out before it goes out of scope, since
    // TearDown and later tests still run.
    SetClockSource(nullptr);
}

}  // namespace
