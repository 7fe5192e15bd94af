// The local login server's built-in keys are the client's: the two cannot drift apart; and a
// keys.ini overrides a key on both sides alike.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "client/app/net/login_messages.h"
#include "engine/core/keys.h"
#include "platform/net/crypt.h"
#include "tests/client/app/net/loginserver_tool.h"

using namespace login_test;
namespace ts = testing_support;

namespace {

// Asks the Python login server for its key constants and compares them with the client's, then
// builds a login under a keys file and has the server decode it with and without that file. Loaded
// keys are shared by the whole process: KeysLoadFile changes what the message builders use
// afterwards, and KeysReset ends that, so a key must be loaded before the packet is built.
TEST(LoginKeys, ServerDefaultsEqualTheClients) {
    if (!HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    KeysLoadFile("");  // no keys.ini: the built-in values
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", LoginServerScript(), "defaults"}, &out), 0);
    Json::Value v;
    std::istringstream in(out);
    Json::CharReaderBuilder b;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(b, in, &v, &errors)) << out;
    EXPECT_EQ(v["PacketDefaultKey"].asString(), PacketDefaultKey());
    // Base 0 lets the server print the number in decimal or with a 0x prefix.
    EXPECT_EQ(std::stoul(v["FrameLengthMask"].asString(), nullptr, 0), kDefaultFrameLengthMask);
    EXPECT_EQ(std::stoul(v["FrameChecksumSeed"].asString(), nullptr, 0), kDefaultFrameChecksumSeed);
    EXPECT_EQ(v["LoginPasswordKey"].asString(), kDefaultLoginPasswordKey);
    EXPECT_EQ(v["AdapterListKey"].asString(), kDefaultAdapterListKey);
    EXPECT_EQ(v["MemberTokenKey"].asString(), kDefaultMemberTokenKey);
    // strlen stops at the first zero byte, so a key containing one would come out short here.
    EXPECT_EQ(std::strlen(kDefaultLoginPasswordKey), 16u);
    EXPECT_EQ(std::strlen(kDefaultAdapterListKey), 32u);
    EXPECT_EQ(std::strlen(kDefaultMemberTokenKey), 32u);
    KeysReset();
}

TEST(LoginKeys, KeysFileChangesThePasswordKeyOnBothSides) {
    if (!HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    ts::TempDir dir;
    ts::WriteFile(dir / "keys.ini", "[KEYS]\nLoginPasswordKey = 0011223344556677\n");
    ASSERT_TRUE(KeysLoadFile(dir / "keys.ini"));
    LoginCommon common;
    CSendPacket p = BuildAccountLogin(common, "demo", "secret99");
    // The packet is already built, so the key is no longer needed. Resetting before the assertions
    // means a failure below leaves no changed key to later tests.
    KeysReset();
    ASSERT_TRUE(p.ok());
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", LoginServerScript(), "decode", "2", Hex(p.body, size_t(p.length)), "--keys",
                           dir / "keys.ini"},
                          &out),
              0);
    EXPECT_NE(out.find(R"("password": "secret99")"), std::string::npos) << out;
    // The built-in key does not read it.
    ts::RunTool({"python3", LoginServerScript(), "decode", "2", Hex(p.body, size_t(p.length))}, &out);
    // The second run's exit code is not checked, since decoding with the wrong key may fail
    // outright. What counts is that the password does not appear.
    EXPECT_EQ(out.find("secret99"), std::string::npos);
}

}  // namespace
