// The outgoing message builder: block layout, zero fill, bounds, and the hand-over to the
// network library (nothing left behind under LeakSanitizer, also when the connection refuses).
#include "client/app/net/send_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/net/net_test_util.h"

namespace {

std::vector<uint8_t> Block(const CSendPacket& p) {
    const auto* b = static_cast<const uint8_t*>(p.buffer);
    return std::vector<uint8_t>(b, b + p.BlockSize());
}

TEST(SendPacket, Id17WithBody6IsTheEightByteBlock) {
    CSendPacket p(17, 6);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.BlockSize(), 8u);
    EXPECT_EQ(Block(p), (std::vector<uint8_t>{6, 0, 17, 0, 0, 0, 0, 0}));
    EXPECT_EQ(static_cast<void*>(p.frame), p.buffer);
    EXPECT_EQ(p.body, static_cast<uint8_t*>(p.buffer) + 2);
    EXPECT_EQ(p.length, 6);
}

TEST(SendPacket, BodyZeroOrLessIsAnIdWithoutPayload) {
    for (int body : {0, -5, 2}) {
        CSendPacket p(0x1234, body);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(Block(p), (std::vector<uint8_t>{2, 0, 0x34, 0x12})) << body;
        ByteWriter w = p.Writer();
        w.put8(2, 1);  // past the body
        EXPECT_FALSE(w.ok());
        EXPECT_EQ(Block(p)[3], 0x12);
    }
}

TEST(SendPacket, UncoveredBytesAreZeroAndWritesStopAtTheBody) {
    CSendPacket p(3, 40);
    ByteWriter w = p.Writer();
    w.put32(2, 0xAABBCCDD);
    w.putFixedText(10, "abc", 8);
    EXPECT_TRUE(w.ok());
    w.put32(38, 1);  // two bytes past the end: refused, nothing written
    EXPECT_FALSE(w.ok());
    std::vector<uint8_t> want(42, 0);
    want[0] = 40;
    want[2] = 3;
    want[4] = 0xDD, want[5] = 0xCC, want[6] = 0xBB, want[7] = 0xAA;
    want[12] = 'a', want[13] = 'b', want[14] = 'c';
    EXPECT_EQ(Block(p), want);
}

TEST(SendPacket, RefusesBodiesTheLengthWordCannotHold) {
    CSendPacket p(1, 0x10000);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.buffer, nullptr);
    CSendPacket q(1, 0xFFFF);
    EXPECT_TRUE(q.ok());
    EXPECT_EQ(Block(q)[0], 0xFF);
    EXPECT_EQ(Block(q)[1], 0xFF);
}

TEST(SendPacket, SendWithoutConnectionFreesTheBlock) {
    for (int i = 0; i < 1000; ++i) {
        CSendPacket p(5, 3);
        EXPECT_EQ(p.Send(77), 0);
        EXPECT_FALSE(p.ok());
    }
}

// 1,000 messages through a live connection, then 1,000 that the connection refuses; the
// sanitizer build's leak check at exit finds no block left behind.
TEST(SendPacket, ThousandMessagesLeaveNothingBehind) {
    if (!net_test::PeerAvailable()) GTEST_SKIP() << "python3 missing";
    ASSERT_TRUE(NetStartup());
    {
        net_test::Peer peer;
        ASSERT_GT(peer.port(), 0);
        net_test::Recorder rec;
        int h = NetConnect("127.0.0.1", peer.port(), &rec);
        ASSERT_GT(h, 0);
        ASSERT_TRUE(net_test::PollUntil([&] { return rec.Has("connected " + std::to_string(h)); }));
        for (int i = 0; i < 1000; ++i) {
            CSendPacket p(17, 6);
            p.Writer().put32(2, uint32_t(i));
            EXPECT_EQ(p.Send(h), 1);
            EXPECT_EQ(p.buffer, nullptr);
            if (i % 100 == 99) NetPollAll();
        }
        auto lines = peer.Command("expect 1000", true);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ok");
        EXPECT_EQ(lines[lines.size() - 2], "msg 1100e7030000");  // the last one, 999
        NetSetSendBlocked(h, true);
        for (int i = 0; i < 1000; ++i) {
            CSendPacket p(17, 6);
            EXPECT_EQ(p.Send(h), 0);
        }
        CSendPacket tooLong(1, 64990);  // never fits a frame: refused, freed here
        EXPECT_EQ(tooLong.Send(h), 0);
        NetClose(h);
        NetDeleteClosed();
    }
    NetCleanup();
}

}  // namespace
