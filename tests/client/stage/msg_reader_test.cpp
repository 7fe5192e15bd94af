// The message reader: widths at the last valid offset and one past it, names and texts that end
// at their field or the message, counted records and tail records, sticky failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/stage/net/msg_reader.h"
#include "engine/charset/charset.h"

namespace {

// Checks a reader that takes values out of a byte message at given offsets and remembers its first
// failure. Most tests build a message, put one reader over it and compare the values read with the
// failing offset and field the reader reports. Because a failed reader gives only zeros and empty
// texts afterwards, each failing read comes late in its test or gets a reader of its own. The
// helper here numbers the bytes from 1, so the byte at offset i is i + 1 and a little-endian
// 16-bit read at 8 gives 0x0A09.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i + 1);
    return bytes;
}

struct ReadCase {
    const char* name;
    size_t messageSize;
    // Returns 64 bits whatever the width read, so one table can compare integers, span sizes and
    // record counts.
    std::function<uint64_t(MsgReader&)> read;
    bool ok;
    uint64_t value;      // expected value when ok
    size_t failOffset;   // expected failing offset when not ok
};

}  // namespace

TEST(MsgReader, WidthsAtTheLastValidOffsetAndOnePast) {
    // The limits follow offset + size <= message size: four bytes at 6 end at 10 and fit, at 7
    // they end at 11 and fail. The huge cases catch sums and products that wrap: 4 + SIZE_MAX is
    // 3, and 0x100000000 records of 0x100000000 bytes multiply to 0 in 64 bits. Both would look as
    // if they fit.
    const ReadCase cases[] = {
        {"u8 last", 10, [](MsgReader& r) { return r.u8(9, "a"); }, true, 10, 0},
        {"u8 past", 10, [](MsgReader& r) { return r.u8(10, "a"); }, false, 0, 10},
        {"u16 last", 10, [](MsgReader& r) { return r.u16(8, "a"); }, true, 0x0A09, 0},
        {"u16 past", 10, [](MsgReader& r) { return r.u16(9, "a"); }, false, 0, 9},
        {"u32 last", 10, [](MsgReader& r) { return r.u32(6, "a"); }, true, 0x0A090807, 0},
        {"u32 past", 10, [](MsgReader& r) { return r.u32(7, "a"); }, false, 0, 7},
        {"i32 negative", 4, [](MsgReader& r) { return uint64_t(int64_t(r.i32(0, "a"))); }, true, 0x04030201, 0},
        {"u64 last", 10, [](MsgReader& r) { return r.u64(2, "a"); }, true, 0x0A09080706050403ull, 0},
        {"u64 past", 10, [](MsgReader& r) { return r.u64(3, "a"); }, false, 0, 3},
        {"span last", 10, [](MsgReader& r) { return r.span(4, 6, "a").size(); }, true, 6, 0},
        {"span past", 10, [](MsgReader& r) { return r.span(4, 7, "a").size(); }, false, 0, 4},
        {"span huge", 10, [](MsgReader& r) { return r.span(4, SIZE_MAX, "a").size(); }, false, 0, 4},
        {"offset beyond", 10, [](MsgReader& r) { return r.u8(SIZE_MAX, "a"); }, false, 0, SIZE_MAX},
        {"empty message", 0, [](MsgReader& r) { return r.u8(0, "a"); }, false, 0, 0},
        {"records fit", 10, [](MsgReader& r) { return r.records(2, 2, 4, "a").count; }, true, 2, 0},
        {"records one byte short", 10, [](MsgReader& r) { return r.records(3, 2, 4, "a").count; }, false, 0, 3},
        {"records beyond 32 bits", 10, [](MsgReader& r) { return r.records(2, 0x100000000ull, 0x100000000ull, "a").count; },
         false, 0, 2},
        {"records product wraps 64 bits", 10, [](MsgReader& r) { return r.records(2, UINT64_MAX, 2, "a").count; }, false, 0, 2},
        {"zero records at the end", 10, [](MsgReader& r) { return r.records(10, 0, 100, "a").count; }, true, 0, 0},
    };
    for (const ReadCase& c : cases) {
        // A new message and reader for each case, since a failure would carry over into the next
        // one.
        std::vector<uint8_t> bytes = Bytes(c.messageSize);
        MsgReader reader(bytes.data(), bytes.size());
        uint64_t value = c.read(reader);
        EXPECT_EQ(reader.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.name;
        } else {
            // A failed read must give 0, so a caller that has not yet looked at ok() never works
            // with leftover bytes.
            EXPECT_EQ(value, 0u) << c.name;
            EXPECT_EQ(reader.failOffset(), c.failOffset) << c.name;
            EXPECT_STREQ(reader.failField(), "a") << c.name;
        }
    }
}

TEST(MsgReader, NegativeSignedValue) {
    // Little-endian 0xFFFFFFFE, which is -2 in two's complement.
    const uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0xFF};
    MsgReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.i32(0, "value"), -2);
}

TEST(MsgReader, TextWithoutZeroEndsAtTheMessageEnd) {
    // The explicit length 2 keeps the zero byte, at which a plain literal would end. The message
    // is five bytes long, with "abc" at offsets 2 to 4.
    const std::string message = std::string("\x05\x00", 2) + "abc";
    MsgReader reader(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    EXPECT_EQ(reader.text(2, "text"), "abc");
    EXPECT_EQ(reader.text(5, "text"), "") << "a text starting at the end is empty, not a failure";
    EXPECT_TRUE(reader.ok());
    // Offset 5 equals the message size and is still a valid start; 6 is the first one that fails.
    EXPECT_EQ(reader.text(6, "text"), "");
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failOffset(), 6u);
}

TEST(MsgReader, TextStopsAtItsZero) {
    // The literal is split after \x00 because the hex escape would otherwise take in the letters a
    // and b as further digits. The length 7 keeps the inner zero and the "cd" behind it.
    const std::string message("\x05\x00" "ab\0cd", 7);
    MsgReader reader(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    EXPECT_EQ(reader.text(2), "ab");
}

TEST(MsgReader, NameWithoutZeroEndsAtTheFieldEnd) {
    const std::string message = std::string("\x05\x00", 2) + "abcdefgh";
    MsgReader reader(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    EXPECT_EQ(reader.name(2, 4), "abcd");
    // The field ends exactly at the message end, 2 + 8 = 10; the next read asks for 9 and ends at
    // 11.
    EXPECT_EQ(reader.name(2, 8), "abcdefgh");
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.name(2, 9, "name"), "") << "a field running past the message";
    EXPECT_FALSE(reader.ok());
    EXPECT_STREQ(reader.failField(), "name");
    const std::string zero("\x05\x00" "ab\0d", 6);
    // The first reader has failed by now and would give an empty name for any field.
    MsgReader second(reinterpret_cast<const uint8_t*>(zero.data()), zero.size());
    EXPECT_EQ(second.name(2, 4), "ab");
}

TEST(MsgReader, FailureIsStickyAndKeepsTheFirstOffsetAndField) {
    std::vector<uint8_t> bytes = Bytes(8);
    MsgReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.u16(0, "id"), 0x0201);
    // Four bytes at 6 would end at 10 in a message of 8. This is the failure the later reads must
    // not replace, not even the one at offset 100.
    EXPECT_EQ(reader.u32(6, "serial"), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.u8(0, "first"), 0) << "later reads inside the message give 0";
    EXPECT_EQ(reader.name(0, 4, "later"), "");
    EXPECT_EQ(reader.text(0, "later"), "");
    EXPECT_EQ(reader.span(0, 2, "later").size(), 0u);
    EXPECT_EQ(reader.u16(100, "later"), 0);
    EXPECT_EQ(reader.failOffset(), 6u);
    EXPECT_STREQ(reader.failField(), "serial");
    EXPECT_EQ(reader.id(), 0x0201) << "the id stays readable for the trace";
}

// Item-like records: one lead byte, 85 fixed bytes, a 16-bit tail length at record offset 50.
namespace {
// Builds a 6-byte head with the record count at offset 2, then the records. Only the low byte of
// the count is written, so it holds for up to 255 tails. Each tail length goes little-endian into
// the fixed part, counted from after the lead byte.
std::vector<uint8_t> ItemRecords(const std::vector<uint16_t>& tails) {
    std::vector<uint8_t> message = {26, 0, uint8_t(tails.size()), 0, 0, 0};
    for (uint16_t tail : tails) {
        message.push_back(0xAA);  // lead byte
        size_t start = message.size();
        message.resize(start + 85 + tail, 0x11);
        message[start + 50] = uint8_t(tail);
        message[start + 51] = uint8_t(tail >> 8);
    }
    return message;
}
// Lead bytes, fixed bytes and the place of the tail length within the fixed part, in that order.
constexpr TailRecordLayout kItemRecord{1, 85, 50};
}  // namespace

TEST(MsgReader, TailRecordWalkGivesEachRecord) {
    std::vector<uint8_t> message = ItemRecords({0, 3, 7});
    MsgReader reader(message.data(), message.size());
    // The walk starts after the 6-byte head and takes its count, 3, from the message itself.
    RecordWalk walk = reader.walk(6, reader.u32(2, "count"), kItemRecord, "items");
    std::vector<std::pair<size_t, size_t>> seen;
    size_t offset = 0, size = 0;
    while (walk.Next(offset, size)) seen.emplace_back(offset, size);
    ASSERT_TRUE(reader.ok());
    // Offsets point behind the lead byte and sizes include the tail: 6 + 1 = 7 with 85 bytes ends
    // at 92, the next lead byte puts the second record at 93 with 85 + 3 = 88, and the third at
    // 182 with 85 + 7 = 92.
    const std::vector<std::pair<size_t, size_t>> expected = {{7, 85}, {93, 88}, {182, 92}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(expected.back().first + expected.back().second, message.size());
}

TEST(MsgReader, TailRecordRunningPastTheMessageFailsTheWalk) {
    std::vector<uint8_t> message = ItemRecords({0, 3});
    message.pop_back();  // the second record's tail is one byte short
    MsgReader reader(message.data(), message.size());
    RecordWalk walk = reader.walk(6, 2, kItemRecord, "items");
    size_t offset = 0, size = 0;
    EXPECT_TRUE(walk.Next(offset, size));
    // The record would end at 93 + 88 = 181, but the message now has 180 bytes. The first record
    // was still handed out, so a caller must look at ok() after the loop.
    EXPECT_FALSE(walk.Next(offset, size));
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failOffset(), 93u) << "the failing record's fixed part";
    EXPECT_STREQ(reader.failField(), "items");
}

TEST(MsgReader, TailRecordCountBeyondTheMessageFailsBeforeAnyRecord) {
    std::vector<uint8_t> message = ItemRecords({0});
    MsgReader reader(message.data(), message.size());
    // Two records need at least 2 * 86 = 172 bytes and only 86 follow the head, so the count is
    // refused at the walk's start and not at the second record.
    RecordWalk walk = reader.walk(6, 2, kItemRecord, "items");
    size_t offset = 0, size = 0;
    EXPECT_FALSE(walk.Next(offset, size));
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failOffset(), 6u);
    MsgReader huge(message.data(), message.size());
    // No Next() is called, so the failure must come from walk() itself, with a count whose product
    // with the record size does not fit 64 bits.
    huge.walk(6, UINT64_MAX, kItemRecord, "items");
    EXPECT_FALSE(huge.ok());
}

TEST(MsgReader, MemberEntriesWithTheirTail) {
    // Conversation member entries: 40 fixed bytes with the 16-bit tail length at 38.
    std::vector<uint8_t> message(13, 0);
    for (uint16_t tail : {uint16_t(5), uint16_t(0)}) {
        size_t start = message.size();
        message.resize(start + 40 + tail, 0x22);
        message[start + 38] = uint8_t(tail);
        message[start + 39] = 0;
    }
    MsgReader reader(message.data(), message.size());
    // Without a lead byte the offset given is that of the entry: 13 with 40 + 5 bytes, then 58
    // with 40.
    RecordWalk walk = reader.walk(13, 2, TailRecordLayout{0, 40, 38}, "members");
    size_t offset = 0, size = 0;
    ASSERT_TRUE(walk.Next(offset, size));
    EXPECT_EQ(offset, 13u);
    EXPECT_EQ(size, 45u);
    ASSERT_TRUE(walk.Next(offset, size));
    EXPECT_EQ(offset, 58u);
    EXPECT_EQ(size, 40u);
    // Next() also gives false when the count is used up; only ok() tells this end from a failure.
    EXPECT_FALSE(walk.Next(offset, size));
    EXPECT_TRUE(reader.ok());
}

TEST(MsgReader, CopiedTextsAreBoundedByWholeCharacters) {
    // The character set decides which bytes belong together, so it is selected before any copying.
    CharSetSelect(kCharSetBig5);
    char small[4];
    CopyMessageText(small, "abcdef");
    EXPECT_STREQ(small, "abc");
    // "a" then a Big5 double-byte character (0xA4 0x40): three bytes do not hold it whole.
    CopyMessageText(small, std::string_view("ab\xA4\x40", 4));
    // The terminator leaves three bytes; after "ab" one is free, and half a character must not be
    // written there.
    EXPECT_STREQ(small, "ab");
}
