// The messages' field lists: the message list's minimum lengths against where the lists end, the
// lists' own order, the lists against the local test server's own layouts of the same messages,
// and the reading of a described record (every kind of field) from bytes that Python's struct
// module packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <sstream>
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

// One field of a flattened layout: an integer of a width, a text field or a block of bytes.
struct FlatField {
    size_t offset;
    std::string kind;  // "int", "text", "bytes"
    size_t width;
};
struct ServerLayout {
    size_t length = 0;  // the message's fixed length as the server writes it
    std::vector<FlatField> fields;
};

// The local test server's layouts of its server messages (tools/loginserver/game_messages.py,
// written apart from the client's code), nested records and arrays flattened.
std::map<int, ServerLayout> ServerLayouts() {
    const std::string script =
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import game_messages as g\n"
        "def flat(layout, base, out):\n"
        "    for f in layout:\n"
        "        at, kind = base + f[0], f[1]\n"
        "        if isinstance(kind, tuple):\n"
        "            for i in range(kind[3] if kind[0] == 'subs' else 1):\n"
        "                flat(kind[1], at + i * kind[2], out)\n"
        "        elif kind in g.INT:\n"
        "            out.append((at, 'int', g._width(kind)))\n"
        "        elif '*' in kind:\n"
        "            k, n = kind.split('*')\n"
        "            out += [(at + i * g._width(k), 'int', g._width(k)) for i in range(int(n))]\n"
        "        elif kind[0] in 'tb':\n"
        "            out.append((at, 'text' if kind[0] == 't' else 'bytes', int(kind[1:])))\n"
        "for mid, (name, layout, length, tail) in g.SERVER.items():\n"
        "    print(mid, 'length', length, 0)\n"
        "    out = []\n"
        "    flat(layout, 0, out)\n"
        "    for at, kind, width in out:\n"
        "        print(mid, at, kind, width)\n";
    std::string text;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", script, testing_support::SourceDir() + "/tools/loginserver"}, &text),
              0);
    std::map<int, ServerLayout> layouts;
    std::istringstream in(text);
    int id = 0;
    std::string offset, kind;
    size_t width = 0;
    while (in >> id >> offset >> kind >> width) {
        if (offset == "length") layouts[id].length = std::stoul(kind);
        else layouts[id].fields.push_back({std::stoul(offset), kind, width});
    }
    return layouts;
}

void Flatten(std::span<const MsgFieldDesc> fields, size_t base, std::vector<FlatField>& out) {
    for (const MsgFieldDesc& f : fields) {
        const size_t at = base + f.offset;
        if (f.kind == MsgFieldKind::Record) {
            const size_t stride = f.count ? f.size / f.count : 0;
            for (size_t k = 0; k < f.count; ++k) Flatten(f.record, at + k * stride, out);
        } else if (IsMsgScalar(f.kind)) {
            const size_t width = MsgScalarWidth(f.kind);
            for (size_t k = 0; k < f.count; ++k) out.push_back({at + k * width, "int", width});
        } else if (f.kind == MsgFieldKind::Name) {
            out.push_back({at, "text", f.size});
        } else if (f.kind == MsgFieldKind::Bytes) {
            out.push_back({at, "bytes", f.size});
        }
    }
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

// Each client integer the server also writes has the server's width; each name is a text field
// there, at most as wide; every field the server writes inside the fixed part is read by a field
// of the list (the parts the client passes over are parts the server leaves out too).
TEST(StageMessageLayouts, AgreeWithTheLocalServersLayouts) {
    const std::map<int, field_test::ServerLayout> server = field_test::ServerLayouts();
    ASSERT_FALSE(server.empty());
    for (const StageMessageLayout& layout : StageMessageLayouts()) {
        auto it = server.find(layout.id);
        ASSERT_NE(it, server.end()) << layout.id << " has no layout in the local server";
        const field_test::ServerLayout& theirs = it->second;
        EXPECT_LE(layout.end, theirs.length) << layout.record;
        std::vector<field_test::FlatField> ours;
        field_test::Flatten(layout.fields, 0, ours);
        std::map<size_t, const field_test::FlatField*> byOffset;
        for (const field_test::FlatField& f : theirs.fields) byOffset.emplace(f.offset, &f);
        int compared = 0;
        for (const field_test::FlatField& f : ours) {
            auto match = byOffset.find(f.offset);
            if (match == byOffset.end() || f.kind == "bytes") continue;
            ++compared;
            EXPECT_EQ(match->second->kind, f.kind) << layout.record << " at " << f.offset;
            if (f.kind == "int") {
                EXPECT_EQ(match->second->width, f.width) << layout.record << " at " << f.offset;
            } else {
                EXPECT_LE(f.width, match->second->width) << layout.record << " at " << f.offset;
            }
        }
        const bool onlyBlocks = std::all_of(ours.begin(), ours.end(), [](const auto& f) { return f.kind == "bytes"; });
        EXPECT_TRUE(compared > 0 || onlyBlocks) << layout.record << ": no field in common";
        for (const field_test::FlatField& f : theirs.fields) {
            if (f.offset >= layout.end) continue;
            const bool read = std::any_of(ours.begin(), ours.end(), [&](const field_test::FlatField& o) {
                return f.offset >= o.offset && f.offset < o.offset + std::max<size_t>(o.width, 1);
            });
            EXPECT_TRUE(read) << layout.record << ": the server's field at " << f.offset << " is read by no field";
        }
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
