// The request writer, game commands, the send path and the golden bytes of the requests that
// exist so far.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/app/net/send_packet.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_guards.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "platform/net/my_socket.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

using namespace stage_test;

namespace {

// Checks requests from the writer that builds them to the queued bytes, and checks the table that
// lists them. Most tests create a RequestCapture, build a request with RequestWriter or a sender
// function, and compare the captured frames byte by byte. In a frame, a two-byte body length comes
// first, then the body, which opens with the two-byte out-id, so body offset n is frame index n +
// 2. The table tests compare RequestIndex with the layouts and with the client's source text. The
// last tests use a real connection and the global money, item-lock and bag guards, and put back
// the global state they change.
std::vector<uint8_t> Frame(std::initializer_list<int> bytes) {
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back(uint8_t(b));
    return out;
}

// The two bytes of a Big5 double-byte character, from Python's cp950 codec.
std::string Big5Character() {
    std::string out;
    // The doubled backslash lets Python, not the C++ compiler, read the character escape, and
    // writing through the byte buffer avoids any re-encoding on output.
    int status = testing_support::RunTool({"python3", "-c", "import sys; sys.stdout.buffer.write('\\u4e2d'.encode('cp950'))"},
                                          &out);
    EXPECT_EQ(status, 0);
    return out;
}

}  // namespace

TEST(RequestWriter, NameFieldFillsWholeCharactersThenZero) {
    // The selected character set decides which byte pairs count as one character, so it must be
    // set before any text is measured or cut.
    CharSetSelect(kCharSetBig5);
    RequestCapture capture;
    const std::string full(32, 'n');
    // The body is 2 bytes of out-id, 33 of name field (32 bytes and a zero) and one marker byte at
    // offset 35, which would show a name field running over its end.
    RequestWriter a(25, 2 + 33 + 1);
    a.name32(2, full.c_str());
    a.u8(35, 0x7F);
    ASSERT_TRUE(SendRequest(a));
    std::string big5 = Big5Character();
    ASSERT_EQ(big5.size(), 2u);
    ASSERT_GE(uint8_t(big5[0]), 0x81);
    // 31 single bytes plus a pair make 33 bytes, so the pair's first byte would take the last of
    // the 32 text places and its second would fall outside.
    const std::string cut = std::string(31, 'm') + big5;
    RequestWriter b(25, 2 + 33);
    b.name32(2, cut.c_str());
    ASSERT_TRUE(SendRequest(b));
    ASSERT_EQ(capture.frames().size(), 2u);
    const std::vector<uint8_t>& fa = capture.frames()[0];
    ASSERT_EQ(fa.size(), 2u + 36u);
    EXPECT_EQ(std::string(fa.begin() + 4, fa.begin() + 36), full);
    EXPECT_EQ(fa[36], 0);
    EXPECT_EQ(fa[37], 0x7F);
    const std::vector<uint8_t>& fb = capture.frames()[1];
    // Frame indices 4 to 34 hold the 31 letters; 35 and 36 are the places a split character would
    // have dirtied.
    EXPECT_EQ(std::string(fb.begin() + 4, fb.begin() + 35), std::string(31, 'm'));
    for (size_t i = 35; i < fb.size(); ++i) EXPECT_EQ(fb[i], 0) << "the character is left out whole, byte " << i;
}

TEST(RequestWriter, VariableTextIsCutByWholeCharactersAndEndsWithItsZero) {
    CharSetSelect(kCharSetBig5);
    std::string big5 = Big5Character();
    const std::string text = "abc" + big5 + "d";
    // The text is 3 + 2 + 1 = 6 bytes and the length excludes the final zero. With limit 4, the
    // pair would need bytes 4 and 5, so the cut falls back to 3; with limit 5 the pair just fits.
    EXPECT_EQ(RequestTextLength(text.c_str(), 100), 6u);
    EXPECT_EQ(RequestTextLength(text.c_str(), 4), 3u) << "the double-byte character does not fit";
    EXPECT_EQ(RequestTextLength(text.c_str(), 5), 5u);
    RequestCapture capture;
    size_t length = RequestTextLength(text.c_str(), 4);
    // The body needs 2 bytes of out-id, 1 byte at offset 2, the cut text and its zero: 3 + 3 + 1 =
    // 7. The limit given to textz must match the one used for measuring, or the text and the body
    // size would disagree.
    RequestWriter w(1, int64_t(3 + length + 1));
    w.u8(2, 9);
    w.textz(3, text.c_str(), 4);
    ASSERT_TRUE(SendRequest(w));
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(capture.frames()[0], Frame({7, 0, 1, 0, 9, 'a', 'b', 'c', 0}));
}

TEST(RequestWriter, SixtyFourBitValuesGoLowWordFirst) {
    RequestCapture capture;
    // 15 bytes are 2 of out-id, 1 byte, 4 for the 32-bit value and 8 for the 64-bit one, with no
    // padding, so the last value starts at the odd offset 7.
    RequestWriter w(46, 15);
    w.u8(2, 3);
    w.u32(3, 0x11223344);
    w.u64(7, 0x0102030405060708ull);
    ASSERT_TRUE(SendRequest(w));
    EXPECT_EQ(capture.frames()[0],
              Frame({15, 0, 46, 0, 3, 0x44, 0x33, 0x22, 0x11, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(RequestWriter, BytesNotWrittenAreZeroInARecycledBlock) {
    RequestCapture capture;
    for (int round = 0; round < 16; ++round) {
        const size_t size = 200 + size_t(round);
        // Freeing a block filled with 0xAA, of exactly the frame's size, makes it likely that the
        // allocator hands the same dirty memory to the writer. The size changes each round to try
        // several blocks.
        void* dirty = std::malloc(size + 2);
        std::memset(dirty, 0xAA, size + 2);
        std::free(dirty);
        RequestWriter w(300, int64_t(size));
        w.u32(10, 0xFFFFFFFF);
        ASSERT_TRUE(SendRequest(w));
        const std::vector<uint8_t>& f = capture.frames().back();
        ASSERT_EQ(f.size(), size + 2);
        // The value written at body offset 10 occupies frame indices 12 to 15, so those four are
        // left out of the zero check.
        for (size_t i = 6; i < f.size(); ++i)
            if (i < 12 || i >= 16) {
                EXPECT_EQ(f[i], 0) << "byte " << i;
            }
    }
}

// Each case writes into a 7-byte body, whose valid offsets are 0 to 6. A write must fit whole: a
// 32-bit value at offset 4 would need bytes 4 to 7, and four letters at offset 3 need 3 + 4 + 1 =
// 8 bytes.
TEST(RequestWriter, WritePastTheBodyFailsAndNothingIsSent) {
    RequestCapture capture;
    // The lambdas capture nothing, so they convert to the plain function pointer. The offset is
    // the one the trace must report, that of the first failing write.
    struct Case {
        const char* what;
        void (*write)(RequestWriter&);
        size_t offset;
    };
    const Case cases[] = {
        {"u8 at L", [](RequestWriter& w) { w.u8(7, 1); }, 7},
        {"u32 one byte over", [](RequestWriter& w) { w.u32(4, 1); }, 4},
        {"u64 over", [](RequestWriter& w) { w.u64(0, 1); }, 0},
        {"name over", [](RequestWriter& w) { w.name32(2, "x"); }, 2},
        {"text without room for its zero", [](RequestWriter& w) { w.textz(3, "abcd", 10); }, 3},
        {"later writes after a failure", [](RequestWriter& w) { w.u8(100, 1); w.u8(2, 1); }, 100},
    };
    for (const Case& c : cases) {
        // The counter is read before the writer exists, so only this case's trace events are
        // examined.
        uint32_t mark = GetTraceRing().Counter();
        RequestWriter w(22, 7);
        c.write(w);
        EXPECT_FALSE(w.ok()) << c.what;
        EXPECT_FALSE(SendRequest(w)) << c.what;
        std::vector<TraceEvent> traces = TracesSince(mark);
        // Exactly one event is allowed: failure is sticky, so neither a later write that would fit
        // nor the refused send may report again. The last case shows it, since the event keeps
        // offset 100.
        ASSERT_EQ(traces.size(), 1u) << c.what;
        EXPECT_EQ(traces[0].name, "NetEvent:requestOverflow") << c.what;
        EXPECT_EQ(traces[0].data, 22) << c.what;
        EXPECT_EQ(size_t(traces[0].value), c.offset) << c.what;
    }
    // The capture spans all the cases, so one frame sent by any of them would show here.
    EXPECT_TRUE(capture.frames().empty());
}

TEST(RequestWriter, BodiesBeyondTheLimitsAreRefusedBeforeBuilding) {
    RequestCapture capture;
    // The larger values catch narrowing before the check: 70000 cut to 16 bits would be 4464, and
    // 2 to the power 40 cut to 32 bits would be 0, both of which could look acceptable.
    for (int64_t length : {int64_t(MaxRequestBody()) + 1, int64_t(70000), int64_t(1) << 40}) {
        RequestWriter w(1, length);
        EXPECT_FALSE(w.ok()) << length;
        EXPECT_FALSE(w.packet().ok()) << length;
        EXPECT_FALSE(SendRequest(w)) << length;
    }
    // The limit itself is allowed, which together with the first refused length fixes the boundary
    // at exactly MaxRequestBody().
    RequestWriter largest(1, MaxRequestBody());
    EXPECT_TRUE(largest.ok());
    EXPECT_TRUE(SendRequest(largest));
    EXPECT_EQ(capture.frames().size(), 1u);
}

// The flag selects out-id 16 when true and 31 when false, and the command follows as a 16-bit
// word. The second argument is the whole body length, raised to at least 4 for the out-id and
// command: 0 and -5 both give 4, while 8 leaves four bytes for a value.
TEST(RequestWriter, GameCommands) {
    RequestCapture capture;
    RequestWriter a = RequestWriter::GameCommand(3, 0, true);
    ASSERT_TRUE(SendRequest(a));
    RequestWriter b = RequestWriter::GameCommand(0x1234, -5, false);
    ASSERT_TRUE(SendRequest(b));
    RequestWriter c = RequestWriter::GameCommand(21, 8, true);
    // Offset 4 is the first byte after the out-id and the command word.
    c.u32(4, 0xA0B0C0D0);
    ASSERT_TRUE(SendRequest(c));
    ASSERT_EQ(capture.frames().size(), 3u);
    EXPECT_EQ(capture.frames()[0], Frame({4, 0, 16, 0, 3, 0}));
    EXPECT_EQ(capture.frames()[1], Frame({4, 0, 31, 0, 0x34, 0x12}));
    EXPECT_EQ(capture.frames()[2], Frame({8, 0, 16, 0, 21, 0, 0xD0, 0xC0, 0xB0, 0xA0}));
    CSendPacket packet;
    // The minimum length is also checked on the packet itself, without a writer around it.
    ASSERT_TRUE(packet.InitGameCommand(2, 0, true));
    EXPECT_EQ(packet.length, 4);
}

// One line a request: "<out-id> <hex of the frame as queued>".
TEST(RequestGolden, RequestsThatExistSoFar) {
    RequestCapture capture;
    ASSERT_TRUE(SendFixedRequest(kLeaveGameLayout, {}));
    ASSERT_TRUE(SendFixedRequest(kCloseHouseLayout, {}));
    // The command travels as one byte and the value as 32 bits, so the body is 2 + 1 + 4 = 7
    // bytes.
    SendNetCommand(4, 0);
    SendNetCommand(1, 0x01020304);
    SendNetCommand2(22, 0xDEADBEEF, 7);
    SendTalkAction(1);
    std::array<uint8_t, 16> digest{};
    // Rising bytes from 0x10 to 0x1F make a reversed or shifted block visible in the expected hex.
    for (size_t k = 0; k < digest.size(); ++k) digest[k] = uint8_t(0x10 + k);
    // Values are given in field order. The body is 2 + 16 + 1 + 4 × 4 = 35 bytes, the 0x23 that
    // opens the expected frame.
    ASSERT_TRUE(SendFixedRequest(kEnterStageLayout, {std::span<const uint8_t>(digest), 0, 0x11223344, 1001, 131074, 7}));
    ASSERT_TRUE(SendFixedRequest(kStageReadyLayout, {}));
    ASSERT_TRUE(SendFixedRequest(kStageLoadedLayout, {}));
    ASSERT_TRUE(SendFixedRequest(kReconnectLayout, {}));
    // These two refused sends must queue nothing, or the comparison below would find extra lines.
    EXPECT_FALSE(SendFixedRequest(kNetCommandLayout, {1})) << "one value a field";
    EXPECT_FALSE(SendFixedRequest(kEnterStageLayout, {std::span<const uint8_t>(digest).first(15), 0, 1, 2, 3, 4}))
        << "a block of other than its width";
    std::string lines;
    // The out-id is rebuilt from frame bytes 2 and 3, low byte first: 0x39 and 0x01 give 57 + 256
    // = 313.
    for (const std::vector<uint8_t>& frame : capture.frames())
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    EXPECT_EQ(lines,
              "17 02001100\n"
              "313 02003901\n"
              "22 070016000400000000\n"
              "22 070016000104030201\n"
              "47 0b002f0016efbeadde07000000\n"
              "11 03000b0001\n"
              "2 23000200101112131415161718191a1b1c1d1e1f0044332211e90300000200020007000000\n"
              "3 02000300\n"
              "9 02000900\n"
              "323 02004301\n");
    // The local test server's independent request decoder checks every field, the length word
    // and that no unnamed byte is set.
    std::string decoded;
    std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    EXPECT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    // The decoder prints decimal numbers: 16909060 is 0x01020304, and 3735928559 below is
    // 0xDEADBEEF.
    EXPECT_NE(decoded.find(R"("fields": {"command": 1, "value": 16909060}, "id": 22)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("fields": {"command": 22, "first": 3735928559, "second": 7}, "id": 47)"), std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find(R"("fields": {"action": 1}, "id": 11)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("character_id": 1001)"), std::string::npos) << decoded;
    // The pattern includes the opening quote of a first entry, so an empty violations list does
    // not match it.
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
}

TEST(RequestIndexTable, RowsAreConsistent) {
    int withLayout = 0;
    bool timingReport = false;
    for (const RequestIndexRow& row : RequestIndex()) {
        EXPECT_GT(row.outId, 0);
        EXPECT_NE(std::string(row.request), "");
        if (row.outId == 15) {
            timingReport = true;
            EXPECT_FALSE(row.built) << "the client does not take part in the timing report";
        }
        if (row.layout) {
            ++withLayout;
            EXPECT_EQ(row.layout->outId, row.outId);
            EXPECT_EQ(row.layout->length, row.length);
            // Fields start at offset 2 because the out-id takes the first two bytes. Each field
            // must begin where the one before it ended, and a layout without fields must therefore
            // have length 2.
            size_t end = 2;
            for (const RequestField& f : row.layout->fields) {
                EXPECT_EQ(f.offset, end) << row.outId << ": fields in order without gaps";
                end = f.offset + f.width;
            }
            EXPECT_EQ(end, row.length) << row.outId;
        }
    }
    EXPECT_TRUE(timingReport);
    // Without a row that has a layout, the checks inside the loop would pass without testing
    // anything.
    EXPECT_GT(withLayout, 0);
}

// The built column against the code: an out-id is marked built exactly when a request of the
// client is written with it, by a RequestWriter given a number or a named constant of its file,
// or by a sender over a fixed layout; a game command (RequestWriter::GameCommand) is out-id 16. Ids that only a caller knows (a script's) are not counted.
TEST(RequestIndexTable, BuiltRowsAreTheOutIdsThatSendersWrite) {
    namespace fs = std::filesystem;
    // Captures the first argument of a named writer, either digits or an identifier. A writer
    // initialised from GameCommand has an equals sign after its name, so it does not match here
    // and has its own pattern.
    const std::regex writer(R"(RequestWriter\s+\w+\s*[({]\s*(\w+)\s*,)");
    const std::regex fixed(R"(SendFixedRequest\s*\(\s*(k\w+Layout)\b)");
    // Excluding semicolons keeps the match within one statement, and the last argument must be a
    // literal true, the form that yields out-id 16.
    const std::regex gameCommand(R"(RequestWriter::GameCommand\s*\([^;]*,\s*true\s*\))");
    const std::regex layoutDefinition(R"(const\s+RequestLayout\s+(k\w+Layout)\s*=\s*\{\s*(\d+)\s*,)");
    const std::regex constant(R"(\b(k\w+)\s*=\s*(\d+)\s*;)");
    std::map<std::string, int> layouts;
    std::vector<std::string> sources;
    // The first pass collects layouts from every matching file, because a sender may use a layout
    // defined in another one. Senders are matched only in the second pass.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(testing_support::SourceDir()) / "client")) {
        if (entry.path().extension() != ".cpp") continue;
        std::string text = testing_support::ReadFile(entry.path().string());
        if (text.find("RequestWriter") == std::string::npos && text.find("RequestLayout") == std::string::npos &&
            text.find("SendFixedRequest") == std::string::npos)
            continue;
        sources.push_back(std::move(text));
        // The search runs over the stored string because the local one has been moved from. The
        // match iterators point into that string, so nothing may be added to the vector during
        // this loop.
        for (std::sregex_iterator m(sources.back().begin(), sources.back().end(), layoutDefinition), end; m != end; ++m)
            layouts[(*m)[1]] = std::stoi((*m)[2]);
    }
    ASSERT_FALSE(layouts.empty()) << "the layout definitions were not found in the sources";
    std::set<int> written;
    for (const std::string& text : sources) {
        // Constants are gathered anew for each file, so equal names in two files cannot supply
        // each other's number.
        std::map<std::string, int> constants;
        for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m)
            constants[(*m)[1]] = std::stoi((*m)[2]);
        for (std::sregex_iterator m(text.begin(), text.end(), writer), end; m != end; ++m) {
            const std::string id = (*m)[1];
            // A name that is neither a number nor a constant of this file, such as a parameter, is
            // skipped. The cast is needed because isdigit is undefined for negative char values.
            if (std::isdigit(static_cast<unsigned char>(id[0]))) written.insert(std::stoi(id));
            else if (constants.count(id)) written.insert(constants[id]);
        }
        for (std::sregex_iterator m(text.begin(), text.end(), fixed), end; m != end; ++m)
            if (layouts.count((*m)[1])) written.insert(layouts[(*m)[1]]);
        if (std::regex_search(text, gameCommand)) written.insert(16);
    }
    std::set<int> built, indexed;
    for (const RequestIndexRow& row : RequestIndex()) {
        indexed.insert(row.outId);
        // Several rows may share an out-id; one built row among them is enough.
        if (row.built) built.insert(row.outId);
    }
    // The two loops check both directions, so a sender without a built row and a built row without
    // a sender each fail, with the out-id named.
    for (int id : written) {
        EXPECT_TRUE(indexed.count(id)) << "out-id " << id << " is written but has no row";
        EXPECT_TRUE(built.count(id)) << "out-id " << id << " is written but no row of it is marked built";
    }
    for (int id : built) EXPECT_TRUE(written.count(id)) << "out-id " << id << " is marked built but nothing writes it";
}

// The real path: nothing is queued without a connection or while sending is blocked, and every
// refused frame is released (LeakSanitizer checks the 1,000 of them).
TEST(RequestSendPath, RefusedFramesAreReleased) {
    ASSERT_TRUE(NetStartup());
    GameServerStub server;
    GameConnectionIndex = 0;
    for (int i = 0; i < 1000; ++i) SendNetCommand(4, uint32_t(i));
    int handle = NetConnect("127.0.0.1", server.port(), nullptr);
    ASSERT_GT(handle, 0);
    GameConnectionIndex = handle;
    // The connection completes only through polling, so each try polls first, and the stub accepts
    // once the client side reports itself connected.
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        NetPollAll();
        return NetIsConnected(handle) && server.Accept();
    }));
    CMySocket* socket = NetGetSocket(handle);
    ASSERT_NE(socket, nullptr);
    NetSetSendBlocked(handle, true);
    for (int i = 0; i < 1000; ++i) SendNetCommand2(1, uint32_t(i), 2);
    // The queue is inspected while sending is still blocked, before the accepted frame below could
    // put anything in it.
    EXPECT_TRUE(socket->SendQueue().Empty());
    NetSetSendBlocked(handle, false);
    SendNetCommand(5, 0);
    // Closing, polling and deleting come in this order so that the connection and whatever it
    // still holds are gone before the network is shut down.
    NetClose(handle);
    NetPollAll();
    NetDeleteClosed();
    // The index is global, so a closed handle left here would reach later tests.
    GameConnectionIndex = 0;
    NetCleanup();
}

TEST(RequestGuards, MoneyRuleAndBusyFlags) {
    ClearSystemMessages();
    // Standard output is captured during the money checks and must be released by
    // GetCapturedStdout before another capture can start.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckMoneyTotal(2000000000));
    EXPECT_FALSE(CheckMoneyTotal(2000000001));
    MoneyTotal total;
    // One product of two maximal 32-bit values still fits in 64 bits; adding the second would wrap
    // round, so the total stays at the maximum instead.
    total.AddProduct(0xFFFFFFFF, 0xFFFFFFFF);
    total.AddProduct(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(total.value(), UINT64_MAX) << "saturates";
    EXPECT_FALSE(CheckMoneyTotal(total.value()));
    MoneyTotal small;
    // 1,000,000 × 2,000 is exactly the allowed 2,000,000,000, so adding a single unit more tips
    // the total over.
    small.AddProduct(1000000, 2000);
    EXPECT_TRUE(CheckMoneyTotal(small.value()));
    small.AddProduct(1, 1);
    EXPECT_FALSE(CheckMoneyTotal(small.value()));
    testing::internal::GetCapturedStdout();
    // Each of the three refused totals posts one message, and the accepted ones post none.
    ASSERT_EQ(GetSystemMessages().size(), 3u);
    EXPECT_EQ(GetSystemMessages()[0].kind, 7);
    ClearSystemMessages();

    EXPECT_FALSE(ItemLockBusy()) << "idle while no item-lock mode is registered";
    SetItemLockBusyCheck([] { return true; });
    EXPECT_TRUE(ItemLockBusy());
    // The check is global; passing null unregisters it so that later tests find the lock idle.
    SetItemLockBusyCheck(nullptr);
    EXPECT_TRUE(BagArrangeIdle());
    GetBagArrangeFlags().waitingForServer = true;
    EXPECT_FALSE(BagArrangeIdle());
    GetBagArrangeFlags() = {};

    StageHarness harness;
    EXPECT_FALSE(HasOwnCharacter(harness.stage())) << "no sprite manager";
}
