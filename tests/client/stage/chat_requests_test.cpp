// The chat requests: each sender's bytes read back by the local test server's independent request
// decoder, the text limits of every sender as one table (a 200-byte line), the shout's length
// field, a Big5 line cut before a lead byte (the bytes made by Python's cp950 codec), and the
// lines that send nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/stage/net/chat_requests.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/engine/scoped_charset.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// The debug lines are part of what is checked; the debug output reads the variable once.
const bool kTranslateDebugOutput = (setenv("VEYRUN_DEBUG", "1", 1), true);


// The text a frame carries from `at` (an offset of the body) up to its zero byte, and whether
// that zero is the frame's last byte.
std::string TextAt(const std::vector<uint8_t>& frame, size_t at, bool* endsFrame = nullptr) {
    std::string text;
    size_t k = 2 + at;
    while (k < frame.size() && frame[k] != 0) text += char(frame[k++]);
    if (endsFrame) *endsFrame = k + 1 == frame.size();
    return text;
}

// The local server's decoding of the captured frames, one JSON line each.
std::string Decoded(const std::vector<std::vector<uint8_t>>& frames) { return stage_test::DecodeRequestFrames(frames); }

}  // namespace

TEST(ChatRequests, EverySenderAsTheLocalServerDecodesIt) {
    stage_test::RequestCapture capture;
    ASSERT_TRUE(SendChat("/nosuch a b"));
    ASSERT_TRUE(SendSay("hello there"));
    ASSERT_TRUE(SendSpecialChat("mode six"));
    ASSERT_TRUE(SendChannelChat(4, "to channel four"));
    ASSERT_TRUE(SendChannelChat(6, "in the room", 0x01020304));
    ASSERT_TRUE(SendWhisper("Wren", "a quiet word"));
    ASSERT_TRUE(SendShout(10, "hear me"));
    ASSERT_EQ(capture.frames().size(), 7u);
    const std::string decoded = Decoded(capture.frames());
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    for (const char* part : {R"("text": "/nosuch a b")", R"("text": "hello there")", R"("text": "mode six")",
                             R"("channel": 4, "conversation": 0)", R"("channel": 6, "conversation": 16909060)",
                             R"("name": "Wren")", R"("text": "a quiet word")", R"("kind": 10)",
                             R"("text_length": 8)"})
        EXPECT_NE(decoded.find(part), std::string::npos) << part << "\n" << decoded;
    // The frames whole: length word, out-id, fields, the text and its zero.
    EXPECT_EQ(ts::Hex(std::string(capture.frames()[1].begin(), capture.frames()[1].end())),
              "0e000e0068656c6c6f20746865726500");
    EXPECT_EQ(ts::Hex(std::string(capture.frames()[6].begin(), capture.frames()[6].end())),
              "17002801000000000a08000000000000006865617220" "6d6500");
}

// A 200-byte line: 160 bytes as a speech line, a line of mode 6, a channel line and a whisper, and
// as a shout of any kind but 0, 1 and 12, which take it whole (up to 1,024 bytes); the plain chat
// line has no limit of its own.
TEST(ChatRequests, EachSenderCutsALongLineToItsLimit) {
    std::string line;
    for (int k = 0; k < 200; ++k) line += char('a' + k % 26);
    struct Case {
        const char* what;
        bool (*send)(const char* text);
        size_t textAt, expected;
    };
    const Case cases[] = {
        {"chat", [](const char* t) { return SendChat(t); }, 2, 200},
        {"say", [](const char* t) { return SendSay(t); }, 2, 160},
        {"mode 6", [](const char* t) { return SendSpecialChat(t); }, 2, 160},
        {"channel", [](const char* t) { return SendChannelChat(5, t); }, 11, 160},
        {"whisper", [](const char* t) { return SendWhisper("Wren", t); }, 41, 160},
        {"shout 0", [](const char* t) { return SendShout(0, t); }, 15, 200},
        {"shout 1", [](const char* t) { return SendShout(1, t); }, 15, 200},
        {"shout 12", [](const char* t) { return SendShout(12, t); }, 15, 200},
        {"shout 2", [](const char* t) { return SendShout(2, t); }, 15, 160},
        {"shout 10", [](const char* t) { return SendShout(10, t); }, 15, 160},
    };
    for (const Case& c : cases) {
        stage_test::RequestCapture capture;
        ASSERT_TRUE(c.send(line.c_str())) << c.what;
        ASSERT_EQ(capture.frames().size(), 1u) << c.what;
        const std::vector<uint8_t>& f = capture.frames()[0];
        bool endsFrame = false;
        EXPECT_EQ(TextAt(f, c.textAt, &endsFrame), line.substr(0, c.expected)) << c.what;
        EXPECT_TRUE(endsFrame) << c.what << ": the text and its zero end the request";
        EXPECT_EQ(size_t(f[0] | f[1] << 8) + 2, f.size()) << c.what << ": the length word";
        EXPECT_EQ(Decoded(capture.frames()).find(R"("violations": [")"), std::string::npos) << c.what;
    }
    // A shout of 1,100 bytes of kind 0 keeps its first 1,024.
    stage_test::RequestCapture capture;
    std::string longShout(1100, 'x');
    ASSERT_TRUE(SendShout(0, longShout.c_str()));
    EXPECT_EQ(TextAt(capture.frames()[0], 15).size(), 1024u);
}

TEST(ChatRequests, ShoutLengthFieldCountsTheZeroByte) {
    stage_test::RequestCapture capture;
    ASSERT_TRUE(SendShout(2, "abcde"));
    ASSERT_TRUE(SendShout(2, ""));
    const std::vector<uint8_t>& f = capture.frames()[0];
    EXPECT_EQ(f[2 + 7] | f[2 + 8] << 8, 6);
    EXPECT_EQ(capture.frames()[1][2 + 7] | capture.frames()[1][2 + 8] << 8, 1);
}

// 159 ASCII bytes, then a Big5 character whose lead byte is the 160th: the 160-byte senders stop
// before it, the shouts of the long kinds keep it.
TEST(ChatRequests, ABig5LineIsCutBeforeALeadByteAtTheLimit) {
    testing_support::ScopedCharSet big5(kCharSetBig5);
    std::string character;
    ASSERT_EQ(ts::RunTool({"python3", "-c", "import sys; sys.stdout.buffer.write('\u4e2d'.encode('cp950'))"}, &character),
              0);
    ASSERT_EQ(character.size(), 2u);
    const std::string line = std::string(159, 'q') + character + "z";
    stage_test::RequestCapture capture;
    ASSERT_TRUE(SendSay(line.c_str()));
    ASSERT_TRUE(SendWhisper("Wren", line.c_str()));
    ASSERT_TRUE(SendChannelChat(4, line.c_str()));
    ASSERT_TRUE(SendShout(1, line.c_str()));
    EXPECT_EQ(TextAt(capture.frames()[0], 2), std::string(159, 'q'));
    EXPECT_EQ(TextAt(capture.frames()[1], 41), std::string(159, 'q'));
    EXPECT_EQ(TextAt(capture.frames()[2], 11), std::string(159, 'q'));
    EXPECT_EQ(TextAt(capture.frames()[3], 15), line);
}

// The translation request: the task id, the language code (at most 18 characters, zero up to
// offset 37) and the text, read back by the local server; the debug line names the task, the
// text's length and the language but holds no byte of the text; an empty text sends nothing.
TEST(ChatRequests, TranslationRequestAndItsDebugLine) {
    stage_test::RequestCapture capture;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SendTranslate("secretword here", "zh-TW", 0x0102030405060708ull));
    ASSERT_TRUE(SendTranslate("x", "a-code-longer-than-eighteen", 1));
    EXPECT_FALSE(SendTranslate("", "en", 2));
    EXPECT_FALSE(SendTranslate(nullptr, "en", 3));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(capture.frames().size(), 2u);
    const std::string decoded = Decoded(capture.frames());
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("task_id": 72623859790382856)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("language": "zh-TW")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("language": "a-code-longer-than")"), std::string::npos) << decoded;
    EXPECT_EQ(TextAt(capture.frames()[0], 42), "secretword here");
    EXPECT_EQ(capture.frames()[0].size(), 2u + 43 + 15);
    EXPECT_NE(err.find("Sending translate packet: taskID=72623859790382856, length=15, lang=zh-TW\n"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("secretword"), std::string::npos) << err;
}

// A UTF-8 line ending in a broken character: the plain chat line leaves it out and its length
// counts only what is written (the text's zero is the request's last byte).
TEST(ChatRequests, APlainLineEndingInABrokenCharacterCountsWhatIsWritten) {
    testing_support::ScopedCharSet utf8(kCharSetUTF8);
    stage_test::RequestCapture capture;
    ASSERT_TRUE(SendChat("ab \xe4\xb8\xad\xe6\x96"));
    ASSERT_EQ(capture.frames().size(), 1u);
    bool endsFrame = false;
    EXPECT_EQ(TextAt(capture.frames()[0], 2, &endsFrame), "ab \xe4\xb8\xad");
    EXPECT_TRUE(endsFrame);
    EXPECT_EQ(Decoded(capture.frames()).find(R"("violations": [")"), std::string::npos);
}

// A plain chat line too long for the length word sends nothing (a request overflow is traced); an
// empty channel line sends nothing; the other senders send an empty line.
TEST(ChatRequests, LinesThatSendNothing) {
    stage_test::RequestCapture capture;
    const uint32_t mark = GetTraceRing().Counter();
    const std::string huge(70000, 'w');
    EXPECT_FALSE(SendChat(huge.c_str()));
    const std::vector<stage_test::TraceEvent> traces = stage_test::TracesSince(mark);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].name, "NetEvent:requestOverflow");
    EXPECT_EQ(traces[0].data, 1);
    EXPECT_FALSE(SendChannelChat(4, ""));
    EXPECT_FALSE(SendChannelChat(4, nullptr));
    EXPECT_TRUE(capture.frames().empty());
    ASSERT_TRUE(SendSay(""));
    ASSERT_TRUE(SendChat(nullptr));
    ASSERT_EQ(capture.frames().size(), 2u);
    EXPECT_EQ(capture.frames()[0], (std::vector<uint8_t>{3, 0, 14, 0, 0}));
    EXPECT_EQ(capture.frames()[1], (std::vector<uint8_t>{3, 0, 1, 0, 0}));
}
