// The party, guild and marriage requests and the mini-game commands: their bytes, then the same
// frames through the local server's own request decoder; the guild command with and without its
// text, the contribution list's row limit and the answers of yes and no.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/party/party_requests.h"
#include "engine/charset/charset.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace party_requests_test {

using stage_test::RequestCapture;

std::string FrameLines(const RequestCapture& capture) {
    std::string lines;
    for (const std::vector<uint8_t>& frame : capture.frames())
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    return lines;
}

std::string DecodedByServer(const std::string& lines) {
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    EXPECT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("warnings"), std::string::npos) << decoded;
    return decoded;
}

std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

TEST(PartyRequests, EverySenderMatchesTheServersDecoder) {
    CharSetSelect(kCharSetBig5);
    RequestCapture capture;
    SendGroupInvite("Mira", 2);
    SendGroupCommand(1, 0x01020304);
    SendCreateGuild("Oaks", 3);
    SendGuildInvite("Ivo");
    SendGuildCommand(8, 2, 0x00010203, nullptr);
    SendGuildCommand(10, 0, 0, "Hi!");
    std::vector<GuildContribRow> rows = {{3001, 5, 0}, {3002, 0, 9}, {7001, -1, 0}, {2001, 2, 0}};
    ASSERT_TRUE(SendGuildContrib(rows, false, 1));
    SendMarryAskCancel(1, 0xA1B2C3D4);
    SendMarryAskCancel(0, 0xA1B2C3D4);
    SendGvGInfuseMaterial(10, 3, 0);
    SendGameInviteCommand("Mira", 3);
    SendJoinMiniGameCommand(0x11223344, 1);
    SendLeaveGameCommand();
    SendDoStartCommand(7);
    const std::string lines = FrameLines(capture);
    EXPECT_EQ(lines,
              "23 24001700" "4d697261" + Zeros(29) + "02\n"
              "24 07001800" "01" "04030201\n"
              "65 27004100" "4f616b73" + Zeros(29) + "03000000\n"
              "66 23004200" "49766f" + Zeros(30) + "\n"
              "67 17004300" + Zeros(4) + "08" + Zeros(4) + "02000000" "03020100" + Zeros(4) + "\n"
              "67 1b004300" + Zeros(4) + "0a" + Zeros(4) + Zeros(4) + Zeros(4) + Zeros(4) + "48692100\n"
              "75 10004b00" "02" "01" "b90b" "05000000" "d107" "02000000\n"
              "76 07004c00" "01" "d4c3b2a1\n"
              "76 07004c00" "00" "d4c3b2a1\n"
              "346 09005a01" "0a000000" "03" "0000\n"
              "16 27001000" "0000" "0300" "4d697261" + Zeros(29) + "\n"
              "16 09001000" "0100" "44332211" "01\n"
              "16 04001000" "0200\n"
              "16 08001000" "0300" "07000000\n");
    const std::string decoded = DecodedByServer(lines);
    for (const char* field : {R"("loot_rule": 2, "name": "Mira")", R"("command": 1, "value": 16909060)",
                              R"("kind": 3, "name": "Oaks")", R"("text": "Hi!")",
                              R"("rows": [[3001, 5], [2001, 2]])", R"("answer": 0, "question_id": 2712847316)",
                              R"("first": 10, "second": 3, "third": 0)", R"("command": "invite", "kind": 3, "name": "Mira")",
                              R"("answer": 1, "command": "join", "offer_id": 287454020)", R"("command": "leave")",
                              R"("command": "start", "sub_command": 3, "value": 7)"})
        EXPECT_NE(decoded.find(field), std::string::npos) << field << " in\n" << decoded;
}

// A name longer than the field is cut by whole characters of the client code page (Big5 "中"
// is A4 A4): 31 bytes of letters and one more character do not fit the 32 bytes.
TEST(PartyRequests, NamesAreCutByWholeCharacters) {
    CharSetSelect(kCharSetBig5);
    RequestCapture capture;
    const std::string name = std::string(31, 'a') + "\xa4\xa4";
    SendGroupInvite(name.c_str(), 0);
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    ASSERT_EQ(frame.size(), 38u);
    EXPECT_EQ(std::string(frame.begin() + 4, frame.begin() + 4 + 33), std::string(31, 'a') + std::string(2, '\0'));
    DecodedByServer(FrameLines(capture));
}

// The contribution list: 120 chosen rows send the first 100 in row order; the restore flag
// first copies a positive kept count into the chosen count; a list of nothing chosen sends the
// empty request.
TEST(PartyRequests, ContributionListKeepsTheFirstHundredChosenRows) {
    struct Case {
        const char* what;
        int rows;
        bool restore;
        size_t sent;
        uint16_t lastItem;
    } cases[] = {
        {"120 chosen rows", 120, false, 100, 100},
        {"kept counts restored", 3, true, 3, 3},
        {"nothing chosen", 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GuildContribRow> rows;
        for (int i = 1; i <= c.rows; ++i)
            rows.push_back({uint16_t(i), c.rows == 120 ? i : 0, c.restore ? 10 + i : 0});
        RequestCapture capture;
        ASSERT_TRUE(SendGuildContrib(rows, c.restore, 2));
        ASSERT_EQ(capture.frames().size(), 1u);
        const std::vector<uint8_t>& frame = capture.frames()[0];
        ASSERT_EQ(frame.size(), 2 + 4 + 6 * c.sent);
        EXPECT_EQ(frame[4], c.sent);
        if (c.sent) {
            const size_t last = 6 + 6 * (c.sent - 1);
            EXPECT_EQ(frame[last] | frame[last + 1] << 8, c.lastItem);
            const uint32_t count = frame[last + 2] | frame[last + 3] << 8;
            EXPECT_EQ(count, c.restore ? 10u + c.lastItem : c.lastItem);
        }
        DecodedByServer(FrameLines(capture));
    }
}

}  // namespace party_requests_test
