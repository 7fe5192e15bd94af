// The mailbox's requests as the local server decodes them: every sender's fields, a sent mail's
// body and copy names at their limits, the requests the mail messages send by themselves, and the
// gift code without a code.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/stage/social_records.h"
#include "client/ui/wnd/game_services.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::EncodeServerMessage;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class MailRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadStrings({{3984, "T3984 type a code"}, {212, "Saved:"}, {993, "sender"}, {994, "subject"},
                                     {995, "time"}, {996, "content"}, {997, "receiver"}, {998, "cc"}, {999, "mail"}}));
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        CharSetSelect(kCharSetBig5);
        saved_ = GetLoginState();
        LoginState& login = GetLoginState();
        login.enteredSlot = 1;
        StrCopyN(login.accountBlock.slots[1].name, "Aster", 32);
    }
    void TearDown() override { GetLoginState() = saved_; }
    // The local server's lines for the requests sent so far (which must break no rule), then
    // forgotten.
    std::vector<std::string> Decoded() {
        std::string decoded;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        f_.ForgetRequests();
        return SplitLines(decoded);
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }

    stage_test::FeatureFixture f_;
    LoginState saved_;
};

TEST_F(MailRequests, EverySenderAsTheLocalServerDecodesIt) {
    struct Case {
        void (*send)();
        const char* line;
    } cases[] = {
        {[] { SendMailListRequest("Aster"); },
         R"({"fields": {"name": "Aster"}, "id": 257, "name": "MailList", "violations": []})"},
        {[] { SendMailReadRequest(101); },
         R"({"fields": {"mail_id": 101, "zero": 0}, "id": 258, "name": "MailRead", "violations": []})"},
        {[] { SendMailDeleteRequest(0xDEADBEEF); },
         R"({"fields": {"mail_id": 3735928559, "zero": 0}, "id": 259, "name": "MailDelete", "violations": []})"},
        {[] { SendSystemMailListRequest(); }, R"({"fields": {}, "id": 267, "name": "SystemMailList", "violations": []})"},
        {[] { SendSystemMailReadRequest(7); },
         R"({"fields": {"mail_id": 7}, "id": 268, "name": "SystemMailRead", "violations": []})"},
        {[] { SendSystemMailTakeRequest(8); },
         R"({"fields": {"mail_id": 8}, "id": 269, "name": "SystemMailTake", "violations": []})"},
        {[] { SendSystemMailDeleteRequest(9); },
         R"({"fields": {"mail_id": 9}, "id": 270, "name": "SystemMailDelete", "violations": []})"},
        {[] { SendMailTakeRequest(102); },
         R"({"fields": {"mail_id": 102, "zero": 0}, "id": 353, "name": "MailTake", "violations": []})"},
        {[] { SendMailPendingRequest(3); },
         R"({"fields": {"mail_id": 3, "zero": 0}, "id": 354, "name": "MailPending", "violations": []})"},
        {[] { SendBlacklistAdd("Juna"); },
         R"({"fields": {"name": "Juna", "zero": 0}, "id": 262, "name": "BlacklistAdd", "violations": []})"},
        {[] { SendMailZeroRequest(); }, R"({"fields": {"zero": 0}, "id": 264, "name": "MailZero", "violations": []})"},
        // A double-byte character that would end past 32 bytes is left out whole.
        {[] { SendMailOwnNameRequest((std::string(31, 'a') + "\xA4\xA4").c_str()); },
         R"({"fields": {"name": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}, "id": 355, "name": "MailOwnName", "violations": []})"},
        {[] { EXPECT_TRUE(SendGiftCode("SPRING-2026")); },
         R"({"fields": {"code": "SPRING-2026"}, "id": 361, "name": "GiftCode", "violations": []})"},
        {[] { EXPECT_TRUE(SendMail("Tea", "Juna", "Ivo;Brin", "Come at five.")); },
         R"({"fields": {"body": "Come at five.", "copies": ["Ivo", "Brin"], "copy_count": 2, "receiver": "Juna", "subject": "Tea"}, "id": 256, "name": "SendMail", "violations": []})"},
        {[] { EXPECT_TRUE(SendMail("", "Juna", "", "")); },
         R"({"fields": {"body": "", "copies": [], "copy_count": 0, "receiver": "Juna", "subject": ""}, "id": 256, "name": "SendMail", "violations": []})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.send();
        EXPECT_EQ(Decoded(), std::vector<std::string>{c.line});
    }
}

// Texts at their limits: names and subjects cut in whole characters, the body at 4,095 bytes
// and its zero byte, copy names checked one by one and at most 50 of them.
TEST_F(MailRequests, ASentMailsTextsAtTheirLimits) {
    const std::string big5Char = "\xA4\xA4";  // one double-byte character
    const std::string name33(33, 'n');
    std::string fiftyOne;
    for (int i = 0; i < 51; ++i) fiftyOne += "p" + std::to_string(i) + ";";
    struct Case {
        const char* what;
        std::string subject, receiver, copies, body;
        size_t bodyBytes;             // the body as sent, without its zero byte
        std::string copyCount;        // as the server decodes it
        std::string expectedCopies;   // the decoded list
        std::string expectedSubject;  // empty: the subject as given
    } cases[] = {
        {"a 5,000-byte body", "s", "r", "", std::string(5000, 'b'), 4095, "0", "[]", ""},
        {"a body whose last character would be cut", "s", "r", "", std::string(4094, 'b') + big5Char + "bb", 4094, "0",
         "[]", ""},
        {"a body that fits", "s", "r", "", std::string(4095, 'b'), 4095, "0", "[]", ""},
        {"empty and over-long copy names", "s", "r", ";Anna;;" + name33 + ";" + std::string(32, 'm') + ";Bo;", "x", 1,
         "3", "[\"Anna\", \"" + std::string(32, 'm') + "\", \"Bo\"]", ""},
        {"51 copy names", "s", "r", fiftyOne, "x", 1, "50", "", ""},
        {"a subject of 65 bytes", std::string(63, 's') + big5Char, "r", "", "x", 1, "0", "[]", std::string(63, 's')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SendMail(c.subject.c_str(), c.receiver.c_str(), c.copies.c_str(), c.body.c_str()));
        ASSERT_EQ(f_.Requests().size(), 1u);
        const std::vector<uint8_t> frame = f_.Requests()[0];
        const std::vector<std::string> lines = Decoded();
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_NE(line.find("\"copy_count\": " + c.copyCount + ","), std::string::npos) << line;
        if (!c.expectedCopies.empty()) {
            EXPECT_NE(line.find("\"copies\": " + c.expectedCopies + ","), std::string::npos) << line;
        }
        const std::string subject = c.expectedSubject.empty() ? c.subject : c.expectedSubject;
        EXPECT_NE(line.find("\"subject\": \"" + subject + "\""), std::string::npos) << line;
        // The body's bytes, then its zero byte, then the copy names to the end.
        const size_t bodyAt = 2 + 159;
        ASSERT_GT(frame.size(), bodyAt + c.bodyBytes);
        EXPECT_EQ(std::string(frame.begin() + bodyAt, frame.begin() + bodyAt + c.bodyBytes), c.body.substr(0, c.bodyBytes));
        EXPECT_EQ(frame[bodyAt + c.bodyBytes], 0);
    }
    // The fifty names sent are the first fifty.
    ASSERT_TRUE(SendMail("s", "r", fiftyOne.c_str(), "x"));
    const std::string line = Decoded().at(0);
    EXPECT_NE(line.find("\"p0\", \"p1\","), std::string::npos) << line;
    EXPECT_NE(line.find("\"p49\"]"), std::string::npos) << line;
    EXPECT_EQ(line.find("\"p50\""), std::string::npos) << line;
}

TEST_F(MailRequests, ParsingCopyNames) {
    struct Case {
        std::string list;
        std::string packed;
        uint32_t count;
    } cases[] = {
        {"", "", 0},
        {";;;", "", 0},
        {"Anna", std::string("Anna\0", 5), 1},
        {"Anna;Bo", std::string("Anna\0Bo\0", 8), 2},
        {std::string(33, 'x') + ";Bo", std::string("Bo\0", 3), 1},
        // The field holds 1,650 bytes: a name past them is not seen.
        {std::string(1649, ';') + "Anna", std::string("A\0", 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.substr(0, 40));
        const MailCopyNames names = ParseCopyNames(c.list.c_str());
        EXPECT_EQ(names.packed, c.packed);
        EXPECT_EQ(names.count, c.count);
    }
    EXPECT_EQ(ParseCopyNames(nullptr).count, 0u);
}

// A deletion while the server holds mail back asks for it; dropped mails ask for both lists of
// the character the player entered with.
TEST_F(MailRequests, TheMailMessagesAskTheServerThemselves) {
    const std::string list = R"({"pending": 3, "records": [{"mail_id": 1, "sender": "a", "subject": "s"},
                                                           {"mail_id": 2, "sender": "a", "subject": "s"}]})";
    f_.Receive(EncodeServerMessage(60, list));
    f_.Receive(EncodeServerMessage(62, R"({"mail_id": 1, "result": 0})"));
    EXPECT_EQ(Decoded(), std::vector<std::string>{
                             R"({"fields": {"mail_id": 3, "zero": 0}, "id": 354, "name": "MailPending", "violations": []})"});
    // Nothing is held back: nothing is asked.
    f_.Receive(EncodeServerMessage(60, R"({"pending": 0, "records": []})"));
    f_.Receive(EncodeServerMessage(62, R"({"mail_id": 2, "result": 0})"));
    EXPECT_TRUE(f_.Requests().empty());

    f_.Receive(EncodeServerMessage(388, R"({"records": [{"mail_id": 5}]})"));
    EXPECT_EQ(Decoded(), (std::vector<std::string>{
                             R"({"fields": {"name": "Aster"}, "id": 257, "name": "MailList", "violations": []})",
                             R"({"fields": {}, "id": 267, "name": "SystemMailList", "violations": []})"}));
}

// The keep-a-copy box: ticked, the sent mail is archived and the player told the file's name;
// unticked, no file is written. The mail is sent either way.
TEST_F(MailRequests, ACopyIsKeptOnlyWithTheBoxTicked) {
    testing_support::ScopedTimeZone utc("UTC");
    f_.clock().SetWallMicroseconds(int64_t{1772713800} * 1000000);  // 5 March 2026, 12:30
    SentMailFields fields;
    fields.receiver = "Juna";
    fields.copyList = "Ivo";
    fields.subject = "Tea";
    fields.body = "Come at five.";
    namespace fs = std::filesystem;
    const fs::path send = fs::path(f_.folder().path()) / "Mail" / "send";
    ASSERT_TRUE(SendMailKeepingCopy(fields, false));
    EXPECT_FALSE(fs::exists(send / "Juna_260305_00.xml"));
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    ASSERT_TRUE(SendMailKeepingCopy(fields, true));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(send)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Juna_260305_00.xml"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"Saved: Mail\\send\\Juna_260305_00.xml"});
    std::vector<MailRecord> box;
    ASSERT_EQ(LoadSentMails(box), 1u);
    EXPECT_STREQ(box[0].Sender, "Juna");
    EXPECT_EQ(box[0].Body.value_or(""), "Come at five.");
    const std::vector<std::string> sent = Decoded();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_NE(sent[0].find(R"("copies": ["Ivo"])"), std::string::npos) << sent[0];
}

TEST_F(MailRequests, AGiftCodeIsTypedOrThePlayerIsTold) {
    EXPECT_FALSE(SendGiftCode(""));
    EXPECT_FALSE(SendGiftCode(nullptr));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T3984 type a code", "T3984 type a code"}));
    // A code longer than the field is cut to 63 bytes.
    EXPECT_TRUE(SendGiftCode(std::string(70, 'G').c_str()));
    EXPECT_EQ(Decoded(), std::vector<std::string>{R"({"fields": {"code": ")" + std::string(63, 'G') +
                                                  R"("}, "id": 361, "name": "GiftCode", "violations": []})"});
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

}  // namespace
