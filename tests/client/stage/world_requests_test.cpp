// The world requests of the own character, its pet and the single-purpose windows: their bytes
// against the local server's own decoder, the text fields, the slot count limit and the
// once-per-30-ticks object information.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/net/world_requests.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

using namespace stage_test;

namespace {
// Turns the captured frames into text, one line per frame in sending order: the command number in
// decimal, then the whole frame in hex. The number is read low byte first from bytes 2 and 3,
// behind the two-byte length, so 2e 01 gives 0x2e | 0x01 << 8 = 302. A frame must hold at least
// four bytes.
std::string Lines(const RequestCapture& capture) {
    std::string lines;
    for (const std::vector<uint8_t>& frame : capture.frames())
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    return lines;
}

std::string Decode(const std::string& lines) {
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failed run the caller still gets whatever output there was.
    EXPECT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    return decoded;
}
}  // namespace

TEST(WorldRequests, EverySenderMatchesTheServersDecoder) {
    CharSetSelect(kCharSetBig5);
    RequestCapture capture;
    SendCommand7(5);
    SendCommand12(7);
    SendCommand13(0x01020304, 77, 2);
    SendCommand45(1250, 3210);
    // Each value goes out as its low byte: 0x1FF and -1 both become ff, and 0x10009 becomes 09.
    // The length is therefore 0b, two bytes of command number and nine of values.
    const std::array<int32_t, 9> nine = {1, 2, 3, 0x1FF, -1, 6, 7, 8, 0x10009};
    SendCommand58(nine);
    SendPetRenameRequest("Pup");
    SendPetCommandRequest(2);
    SendSecondNameChange("Nightwalker");
    SendAnswerCaptcha("x7Kq");
    // Slots are sent as 16-bit values behind a count byte, so 0x12345 loses its high part and
    // arrives as 0x2345, bytes 45 23, which the decoder reports as 9029.
    const std::array<int32_t, 3> slots = {4, 0x12345, 30};
    ASSERT_TRUE(SendPetResurrect(slots));
    SendCommand77(9, "Mira");
    // A null argument still sends a frame, one with the command number and no payload (78 below),
    // and the call returns 0.
    EXPECT_EQ(SendAutoFightCheck(nullptr), 0);
    SendObjectInfoRequest(0xA0B0C0D0);
    SendViewOtherPlayerEquip(1001);
    SendPickupTowerRequest(42);
    SendCommand318(0xFFFFFFFF);
    SendTimeLimitBuyCount(3001, 1);
    SendTimeLimitBuy(3002);
    const std::string lines = Lines(capture);
    // The frames must come in the order of the calls above. Adjacent literals join into one
    // string, so the gaps only set the fields apart. The leading length does not count its own two
    // bytes: the pet name has 1b = 27, made of 2 for the command number and 25 for the field,
    // "Pup" plus 22 zero bytes.
    EXPECT_EQ(lines,
              "7 03000700" "05\n"
              "12 03000c00" "07\n"
              "13 0b000d00" "04030201" "4d000000" "02\n"
              "45 0a002d00" "e2040000" "8a0c0000\n"
              "58 0b003a00" "010203ffff06070809\n"
              "61 1b003d00" "507570" + std::string(44, '0') + "\n"
              "62 03003e00" "02\n"
              "64 23004000" "4e6967687477616c6b6572" + std::string(44, '0') + "\n"
              "69 13004500" "78374b71" + std::string(26, '0') + "\n"
              "74 09004a00" "03" "0400" "4523" "1e00\n"
              "77 24004d00" "09" "4d697261" + std::string(58, '0') + "\n"
              "78 02004e00\n"
              "79 06004f00" "d0c0b0a0\n"
              "80 06005000" "e9030000\n"
              "302 06002e01" "2a000000\n"
              "318 06003e01" "ffffffff\n"
              "356 07006401" "b90b0000" "01\n"
              "357 06006501" "ba0b0000\n");
    const std::string decoded = Decode(lines);
    // The pattern ends in an opening quote, so it matches only a list that starts with a string;
    // an empty violations list passes.
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    for (const char* expected : {R"("fields": {"x": 1250, "y": 3210}, "id": 45)", R"("name": "Pup")",
                                 R"("slots": [4, 9029, 30])", R"("answer": "x7Kq")", R"("values": [1, 2, 3, 255, 255, 6, 7, 8, 9])",
                                 R"("name": "Mira")", R"("free_spin": 1, "roulette_id": 3001)", R"("roulette_id": 3002)"})
        EXPECT_NE(decoded.find(expected), std::string::npos) << expected << "\n" << decoded;
}

// The text fields hold whole characters of the client code page and their zero byte: a double-byte
// character that would end on the field's last byte is left out whole.
TEST(WorldRequests, TextFieldsKeepWholeCharactersAndTheirZero) {
    CharSetSelect(kCharSetBig5);
    std::string big5;
    // Python's codec supplies the double-byte character, so the expected bytes do not depend on
    // the client's own conversion.
    ASSERT_EQ(testing_support::RunTool(
                  {"python3", "-c", "import sys; sys.stdout.buffer.write('\\u4e2d'.encode('cp950'))"}, &big5),
              0);
    ASSERT_EQ(big5.size(), 2u);
    struct Case {
        const char* what;
        void (*send)(const char*);
        size_t characters;  // the field's character count; the zero follows inside the field
    };
    // The lambda captures nothing and so converts to the plain function pointer, fixing the first
    // argument of the two-argument sender.
    const Case cases[] = {
        {"pet name", SendPetRenameRequest, 24},
        {"second name", SendSecondNameChange, 32},
        {"captcha answer", SendAnswerCaptcha, 16},
        {"named command", [](const char* t) { SendCommand77(1, t); }, 32},
    };
    for (const Case& c : cases) {
        RequestCapture capture;
        // For the pet name this is 23 letters, the two-byte character and "zz". One byte is left
        // before the closing zero, too little for the character, and the "zz" behind it must not
        // move up into the gap.
        const std::string text = std::string(c.characters - 1, 'a') + big5 + "zz";
        c.send(text.c_str());
        ASSERT_EQ(capture.frames().size(), 1u) << c.what;
        const std::vector<uint8_t>& f = capture.frames()[0];
        // Counting back from the end works for every case because the text field comes last: the
        // pet name starts at 29 - 25 = 4, the named command at 38 - 33 = 5, behind its extra byte.
        const size_t start = f.size() - (c.characters + 1);
        EXPECT_EQ(std::string(f.begin() + long(start), f.begin() + long(start + c.characters - 1)),
                  std::string(c.characters - 1, 'a'))
            << c.what;
        // Covers the last two bytes of the field, the one the character could not fill and the
        // closing zero.
        for (size_t i = start + c.characters - 1; i < f.size(); ++i) EXPECT_EQ(f[i], 0) << c.what << " byte " << i;
        const std::string decoded = Decode(Lines(capture));
        EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << c.what << decoded;
    }
}

TEST(WorldRequests, PetResurrectionCarriesAtMost255Slots) {
    RequestCapture capture;
    std::vector<int32_t> slots(256, 7);
    // Taken before the call, so that only events traced by the refused request are counted.
    uint32_t mark = GetTraceRing().Counter();
    EXPECT_FALSE(SendPetResurrect(slots));
    EXPECT_TRUE(capture.frames().empty());
    std::vector<TraceEvent> traces = TracesSince(mark);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].name, "NetEvent:requestOverflow");
    EXPECT_EQ(traces[0].data, 74);
    // 255 slots is the largest number the one-byte count can hold.
    slots.pop_back();
    EXPECT_TRUE(SendPetResurrect(slots));
    ASSERT_EQ(capture.frames().size(), 1u);
    // Two bytes of length, two of command number and one of count, then two for each slot: 515 in
    // all. The count is byte 4.
    EXPECT_EQ(capture.frames()[0].size(), 2u + 3u + 2u * 255u);
    EXPECT_EQ(capture.frames()[0][4], 255);
    const std::string decoded = Decode(Lines(capture));
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
}

TEST(WorldRequests, ObjectInformationOncePer30Ticks) {
    RequestCapture capture;
    ObjectInfoRequests requests;
    struct Step {
        uint32_t id, tick;
        bool sent;
    };
    // Exactly 30 ticks after the last sent request is still too early, 31 is enough: 5 is sent at
    // 132, refused at 162 and sent at 163. Refused requests do not restart the wait, and 6 sent at
    // 131 does not hold back 5 at 132. The last steps cross the wrap of the tick counter: from
    // 0xFFFFFFF0 to 14 is 30 ticks, to 15 is 31.
    const Step steps[] = {{5, 100, true},  {5, 110, false}, {5, 130, false}, {6, 131, true},
                          {5, 132, true},  {5, 162, false}, {5, 163, true},  {5, 0xFFFFFFF0, true},
                          {5, 14, false}, {5, 15, true}};
    size_t expected = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(requests.Request(s.id, s.tick), s.sent) << s.id << " at " << s.tick;
        if (s.sent) ++expected;
        // Checked after each step, so a refused request that still wrote a frame stops the test at
        // that step.
        ASSERT_EQ(capture.frames().size(), expected);
    }
}
