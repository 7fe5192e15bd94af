// Every request the client builds, read back by the local login server's independent decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "client/app/net/device_fingerprint.h"
#include "client/app/net/login_messages.h"
#include "engine/charset/charset.h"
#include "engine/crypto/digest.h"
#include "tests/client/app/net/loginserver_tool.h"

using namespace login_test;

namespace {

// Builds requests from fixed inputs, has the Python server decode their bodies and compares the
// returned JSON. The main test is a table of RequestCase rows run by one loop, with Md5Hex
// supplying the expected password digests. Adapter records have a test of their own. The limits
// and the cutting of long texts are checked on the client side alone, so those tests also run
// without Python.
std::string Md5Hex(const char* text) {
    Md5Context c;
    Md5Init(c);
    Md5Update(c, text, std::strlen(text));
    char hex[33];
    Md5FinalHex(c, hex);
    return hex;
}

LoginCommon Common() {
    LoginCommon c;
    // Sixteen different bytes, A0 to AF, so that a shifted or reordered digest shows in the
    // decoded hex.
    for (int i = 0; i < 16; ++i) c.identityDigest[i] = uint8_t(0xA0 + i);
    c.language = 4;
    c.steamFlag = 1;
    // The text has 64 characters, so the field needs room for 65 bytes with the terminator.
    std::strcpy(c.fingerprint, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    return c;
}

// The packet comes from a function and not as a finished value, so it is built inside the loop,
// under the row's trace. Fields hold JSON text, which is why strings carry their own quotes;
// decoded fields that a row does not list are not compared.
struct RequestCase {
    const char* name;
    int id;
    std::function<CSendPacket()> build;
    size_t length;                             // L
    std::map<std::string, std::string> fields;  // expected decoded fields, as JSON text
};

std::string Str(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    // Empty indentation puts the value on one line, so a list compares as "[1,2,3]" without line
    // breaks.
    b["indentation"] = "";
    return Json::writeString(b, v);
}

class LoginRequests : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        // Builders need the character set to tell a two-byte character from two single bytes, so
        // it is chosen before any test body runs.
        CharSetSelect(0);  // Big5
    }
};

TEST_F(LoginRequests, ServerDecoderReadsEveryRequest) {
    const LoginCommon common = Common();
    LoginCommon withAdapters = common;
    // Sixteen bytes of adapter data lengthen the code login from 627 to 643 bytes.
    withAdapters.adapterData.assign(16, 0);
    const std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
    // Accounts are expected in lower case while passwords keep theirs. In the Big5 account the
    // pair A4 41 must survive: its second byte equals an ASCII "A", and lowering byte by byte
    // would make it 61, another character. The 8-byte password is followed by 24 zero bytes, which
    // fills a 32-byte block.
    const RequestCase cases[] = {
        {"account login", 2, [&] { return BuildAccountLogin(common, "DemoUser", "pw123456"); }, 147,
         {{"account", "\"demouser\""}, {"password", "\"pw123456\""}, {"byte72", "0"}, {"byte18", "0"},
          {"password_block_hex", "\"" + Hex(reinterpret_cast<const uint8_t*>("pw123456"), 8) + std::string(48, '0') + "\""},
          {"language", "4"}, {"adapter_length", "0"}, {"steam", "1"},
          {"identity_digest", "\"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\""},
          {"fingerprint", "\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\""}}},
        {"account login, Big5 account", 2, [&] { return BuildAccountLogin(common, "AB\xA4\x41" "Cd", "x"); }, 147,
         {{"account_hex", "\"6162a44163" "64\""}, {"password", "\"x\""}}},
        {"code login", 19, [&] { return BuildCodeLogin(withAdapters, "Web@Mail", "CODE-77"); }, 627 + 16,
         {{"account", "\"web@mail\""}, {"code", "\"CODE-77\""}, {"adapter_length", "16"}, {"language", "4"},
          {"steam", "1"}}},
        {"token login", 20, [&] { return BuildTokenLogin(common, "demo", "0123456789"); }, 129,
         {{"token", "\"0123456789\""}, {"token_length", "10"}, {"terminator_offset", "128"}, {"terminator", "0"},
          {"adapter_length", "0"}, {"language", "4"}}},
        {"windows version", 17, [] { return BuildWindowsVersion(1000); }, 6, {{"version", "1000"}}},
        {"create", 3,
         [] {
             CreateCharacterRequest r;
             r.slot = 2, r.gender = 1, r.hairStyle = 11, r.bodyForm = 2, r.face = 35, r.hairColour = 25;
             r.name = "Nova";
             r.language = 1;
             // Seven different values show a swapped or missing choice.
             for (int i = 0; i < 7; ++i) r.choices[i] = uint8_t(i + 1);
             return BuildCreateCharacter(r);
         },
         84,
         {{"slot", "2"}, {"gender", "1"}, {"hair_style", "11"}, {"body_form", "2"}, {"face", "35"},
          {"hair_colour", "25"}, {"name", "\"Nova\""}, {"language", "1"}, {"choices", "[1,2,3,4,5,6,7]"},
          {"reserved_zero", "true"}}},
        {"delete", 4, [] { return BuildDeleteCharacter(1, "s3cond"); }, 36,
         {{"slot", "1"}, {"second_password_md5", "\"" + Md5Hex("s3cond") + "\""}}},
        {"delete, no second password", 4, [] { return BuildDeleteCharacter(0, nullptr); }, 36,
         {{"second_password_md5", "\"\""}}},
        {"cancel delete", 5, [] { return BuildCancelDelete(2); }, 3, {{"slot", "2"}}},
        {"enter", 6, [] { return BuildEnterGame(1, 3, "s3cond"); }, 37,
         {{"slot", "1"}, {"channel", "3"}, {"second_password_md5", "\"" + Md5Hex("s3cond") + "\""}}},
        {"set second password", 7, [] { return BuildSetSecondPassword("demo", "pw123456", "new2"); }, 68,
         {{"password_md5", "\"" + Md5Hex("pw123456") + "\""}, {"new_second_md5", "\"" + Md5Hex("new2") + "\""}}},
        {"set second password, web account", 7, [] { return BuildSetSecondPassword("a@b", "pw", "new2"); }, 68,
         {{"password_md5", "\"\""}}},
        {"change second password", 9, [] { return BuildChangeSecondPassword("old2", "new2"); }, 68,
         {{"old_second_md5", "\"" + Md5Hex("old2") + "\""}, {"new_second_md5", "\"" + Md5Hex("new2") + "\""}}},
        {"remove second password", 10, [] { return BuildRemoveSecondPassword("old2"); }, 35,
         {{"second_md5", "\"" + Md5Hex("old2") + "\""}}},
        {"face picture", 11, [&] { return BuildFacePicture(7, "Aster", 1001, picture); }, 137 + 7,
         {{"name", "\"07_Aster.png\""}, {"size", "7"}, {"character_id", "1001"}}},
        {"rename", 13, [] { return BuildRename(2, "NewName"); }, 36, {{"slot", "2"}, {"name", "\"NewName\""}}},
        {"second name", 14, [] { return BuildSecondName(0, "Alias"); }, 36, {{"slot", "0"}, {"name", "\"Alias\""}}},
        {"logo", 21, [] { return BuildCharacterLogo(1, 11); }, 7, {{"slot", "1"}, {"logo", "11"}}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSendPacket p = c.build();
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(size_t(p.length), c.length);
        // The packet starts with its own total length, low byte first: 643 is 0x0283, so the bytes
        // are 83 02.
        EXPECT_EQ(static_cast<uint8_t*>(p.buffer)[0] | static_cast<uint8_t*>(p.buffer)[1] << 8, int(c.length));
        Json::Value v = DecodeRequest(c.id, Body(p));
        ASSERT_TRUE(v.isObject()) << "no JSON";
        ASSERT_FALSE(v.isMember("error")) << v["error"].asString();
        EXPECT_EQ(v["id"].asInt(), c.id);
        // A field missing from the answer reads as null and fails under its own name.
        for (const auto& [name, want] : c.fields) EXPECT_EQ(Str(v[name]), want) << name;
    }
}

TEST_F(LoginRequests, AdapterRecordsDecipherOnTheServer) {
    std::vector<NetAdapter> adapters(1);
    adapters[0].interfaceType = 6;
    adapters[0].hardwareAddress = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    adapters[0].up = adapters[0].hasGateway = adapters[0].hasIPv4 = true;
    const uint8_t ip[4] = {10, 1, 2, 3};
    std::memcpy(adapters[0].ipv4, ip, 4);
    LoginCommon common = Common();
    common.adapterData.assign(16, 0);
    // The adapter is given by the test and not taken from the machine, so the expected address is
    // known. The 16 returned is one record, which just fills the buffer.
    ASSERT_EQ(CollectAdapterRecordsFrom(adapters, common.adapterData.data(), 16), 16);
    Json::Value v = DecodeRequest(2, Body(BuildAccountLogin(common, "demo", "demo1234")));
    ASSERT_EQ(v["adapters"].size(), 1u);
    EXPECT_EQ(v["adapters"][0]["mac"].asString(), "021122334455");
    EXPECT_EQ(v["adapters"][0]["ipv4"].asString(), "10.1.2.3");
    EXPECT_TRUE(v["adapters"][0]["rest_zero"].asBool());
}

TEST(LoginRequestLimits, RefusedRequests) {
    LoginCommon common = Common();
    // One byte over the limit is refused and exactly the limit is accepted, which pins down the
    // boundary.
    EXPECT_FALSE(BuildTokenLogin(common, "demo", std::string(kMaxLoginTokenBytes + 1, 't')).ok());
    EXPECT_TRUE(BuildTokenLogin(common, "demo", std::string(kMaxLoginTokenBytes, 't')).ok());
    EXPECT_FALSE(BuildWindowsVersion(0).ok());
    // The return value 0 means nothing was sent; the road test gets 1 for a request that goes out.
    EXPECT_EQ(SendWindowsVersion(1, 0), 0);
    // 65536 bytes is one more than a two-byte length can state.
    EXPECT_FALSE(BuildFacePicture(1, "a", 1, std::vector<uint8_t>(0x10000)).ok());
}

TEST(LoginRequestLimits, TextsAreCutToWholeCharacters) {
    // This test has no fixture to choose the character set, so it does so itself.
    CharSetSelect(0);
    // 19 ASCII bytes then a Big5 pair: the pair would end at byte 21, past the 20 the field holds.
    std::string account(19, 'a');
    account += "\xA4\x41";
    CSendPacket p = BuildAccountLogin(Common(), account.c_str(), "pw");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.body + 19)), std::string(19, 'a'));
    // The account starts at body byte 19 and its 19 letters end at 37, so the pair would begin
    // here. A cut by bytes alone would leave the A4 in the twentieth place; both places being zero
    // shows that the pair was dropped whole.
    EXPECT_EQ(p.body[38], 0);
    EXPECT_EQ(p.body[39], 0);
}

}  // namespace
