// The messages' field lists: the message list's minimum lengths against where the lists end, the
// lists' own order, and the reading of a described record (every kind of field) from bytes that
// Python's struct module packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "client/stage/net/message_layouts.h"
#include "client/stage/net/message_table.h"
#include "tests/support/test_support.h"

namespace field_test {

// A record of every kind of field, with a nested record read twice in a row.
#define VR_TEST_PAIR_FIELDS(F, R) F(U16, x, 0, 1) F(U16, y, 2, 1)
struct TestPair {
    VR_TEST_PAIR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    int sum = -1;
    void Derive() { sum = x + y; }
};
}  // namespace field_test
VR_MESSAGE_FIELDS(field_test::TestPair, VR_TEST_PAIR_FIELDS)
namespace field_test {

#define VR_TEST_FIELDS(F, R)                                                                          \
    F(U8, a, 2, 1) F(U16, b, 3, 1) F(I32, c, 5, 1) F(U64, d, 9, 1) F(U32, list, 17, 3) F(Flag, on, 29, 1) \
    F(Name, name, 30, 34) F(Bytes, raw, 64, 3) R(field_test::TestPair, pairs, 67, 2) F(Text, tail, 75, 0)
struct TestRecord {
    VR_TEST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
}  // namespace field_test
VR_MESSAGE_FIELDS(field_test::TestRecord, VR_TEST_FIELDS)
namespace field_test {
static_assert(MsgFields<TestRecord>::kEnd == 75);
static_assert(sizeof(TestRecord{}.name) == 33, "a name keeps at most 32 bytes and its zero");

std::vector<uint8_t> PackedTestMessage() {
    std::string hex;
    const std::string script =
        "import struct, sys\n"
        "m = struct.pack('<HBHiQ3I?34s3s4H', 7, 200, 0xBEEF, -5, 2**40 + 3, 1, 2, 0xFFFFFFFF, True, b'A' * 33,\n"
        "                b'\\x01\\x02\\x03', 10, 20, 30, 40) + b'tail\\x00'\n"
        "sys.stdout.write(m.hex())\n";
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", script}, &hex), 0);
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return bytes;
}

}  // namespace field_test

using field_test::PackedTestMessage;
using field_test::TestRecord;

// The build refuses a minimum length that differs from its field list (message_layouts.cpp);
// this is the same rule over the tables as the program holds them.
TEST(StageMessageLayouts, MinimumLengthsAreWhereTheFieldListsEnd) {
    for (const StageMessageRow& row : StageMessageRows()) {
        if (!row.built) continue;
        const StageMessageLayout* layout = FindStageMessageLayout(row.id);
        if (!layout) {
            EXPECT_EQ(row.minLength, 2) << row.id << " " << row.handler << " reads a payload without a field list";
            continue;
        }
        EXPECT_EQ(row.minLength, layout->end) << row.id << " " << row.handler << " (" << layout->record << ")";
    }
    for (const StageMessageLayout& layout : StageMessageLayouts()) {
        const StageMessageRow* row = FindStageMessageRow(layout.id);
        ASSERT_NE(row, nullptr) << layout.id;
        EXPECT_TRUE(row->built) << layout.id << ": a field list for a message without a handler";
    }
}

// Fields in offset order, none starting inside the one before it, except a record read over the
// head of a byte block at the same offset (the skill list at the start of the player data).
TEST(StageMessageLayouts, FieldsInOrderWithoutOverlaps) {
    for (const StageMessageLayout& layout : StageMessageLayouts()) {
        size_t end = 2, start = 0;
        for (const MsgFieldDesc& f : layout.fields) {
            if (f.offset != start) {
                EXPECT_GE(f.offset, end) << layout.record << "." << f.name;
            }
            start = f.offset;
            end = std::max<size_t>(end, f.offset + f.size);
        }
        EXPECT_EQ(end, layout.end) << layout.record;
    }
}

TEST(MessageFields, EveryKindReadFromPackedBytes) {
    const std::vector<uint8_t> bytes = PackedTestMessage();
    ASSERT_EQ(bytes.size(), 80u);
    MsgReader reader(bytes.data(), bytes.size());
    TestRecord r;
    DecodeMessageFields(reader, r);
    ASSERT_TRUE(reader.ok()) << reader.failField();
    EXPECT_EQ(r.a, 200);
    EXPECT_EQ(r.b, 0xBEEF);
    EXPECT_EQ(r.c, -5);
    EXPECT_EQ(r.d, (uint64_t(1) << 40) + 3);
    EXPECT_EQ(r.list, (std::array<uint32_t, 3>{1, 2, 0xFFFFFFFF}));
    EXPECT_TRUE(r.on);
    EXPECT_EQ(std::string(r.name), std::string(32, 'A')) << "33 bytes without a zero keep 32";
    EXPECT_EQ(r.raw, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(r.pairs[0].x, 10);
    EXPECT_EQ(r.pairs[1].y, 40);
    EXPECT_EQ(r.pairs[0].sum, 30) << "a nested record's Derive runs after its fields";
    EXPECT_EQ(r.pairs[1].sum, 70);
    EXPECT_EQ(r.tail, "tail");
    EXPECT_EQ(r.tail.data(), reinterpret_cast<const char*>(bytes.data()) + 75) << "a view into the message";
}

// A message shorter than the fixed part fails at the first field that does not fit, before any
// field is taken; the fixed part alone decodes with an empty text.
TEST(MessageFields, ShortMessagesFailBeforeAnyFieldIsTaken) {
    const std::vector<uint8_t> bytes = PackedTestMessage();
    struct Case {
        size_t length;
        bool ok;
        size_t failOffset;
        const char* failField;
    };
    const Case cases[] = {{0, false, 2, "a"},      {2, false, 2, "a"},       {29, false, 29, "on"},
                          {63, false, 30, "name"}, {74, false, 67, "pairs"}, {75, true, 0, ""}};
    for (const Case& c : cases) {
        MsgReader reader(bytes.data(), c.length);
        TestRecord r;
        DecodeMessageFields(reader, r);
        EXPECT_EQ(reader.ok(), c.ok) << c.length;
        EXPECT_EQ(reader.failOffset(), c.failOffset) << c.length;
        EXPECT_STREQ(reader.failField(), c.failField) << c.length;
        if (!c.ok) {
            EXPECT_EQ(r.a, 0) << c.length;
            EXPECT_EQ(r.pairs[0].sum, -1) << c.length;
        } else {
            EXPECT_EQ(r.pairs[1].sum, 70);
            EXPECT_TRUE(r.tail.empty());
        }
    }
}
