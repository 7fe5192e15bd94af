#include "launcher/launch_args.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "engine/core/keys.h"
#include "tests/support/test_support.h"

namespace {
struct Slots {
    char storage[16][kLaunchArgSlotSize];
    char* ptrs[17];
    Slots() {
        for (int i = 0; i < 16; ++i) ptrs[i] = storage[i];
        ptrs[16] = nullptr;
    }
};

std::string Encode(std::vector<const char*> values, const char* key = "Tk8mWz") {
    values.push_back(nullptr);
    std::vector<char> out(4096);
    EXPECT_EQ(EncodeLaunchArgs(values.data(), 3, key, out.data(), out.size()), 0);
    return out.data();
}

const char* kTable[16] = {"", "", "", "Tk8mWz", "", "", "", "", "", "", "", "", "", "", "", ""};
}  // namespace

TEST(LaunchArgs, RoundTripsValues) {
    std::string block = Encode({"account", "secret pass", "7"});
    EXPECT_EQ(block[0], '3');
    EXPECT_EQ((block.size() - 33) % 32, 0u);
    Slots s;
    ASSERT_EQ(DecodeLaunchArgs(kTable, block.c_str(), s.ptrs), 3);
    EXPECT_STREQ(s.storage[0], "account");
    EXPECT_STREQ(s.storage[1], "secret pass");
    EXPECT_STREQ(s.storage[2], "7");
}

TEST(LaunchArgs, NoValuesIsOneBlockOfPayload) {
    std::string block = Encode({});
    EXPECT_EQ(block.size(), 1u + 32u + 2u * 32u);  // digest + 16-byte payload
    Slots s;
    EXPECT_EQ(DecodeLaunchArgs(kTable, block.c_str(), s.ptrs), 0);
}

TEST(LaunchArgs, LongValueIsCutTo255) {
    std::string v(300, 'q');
    Slots s;
    ASSERT_EQ(DecodeLaunchArgs(kTable, Encode({v.c_str()}).c_str(), s.ptrs), 1);
    EXPECT_EQ(strlen(s.storage[0]), 255u);
}

TEST(LaunchArgs, BadInputTable) {
    std::string block = Encode({"x"});
    Slots s;
    std::string g = block;
    g[0] = 'g';
    EXPECT_EQ(DecodeLaunchArgs(kTable, g.c_str(), s.ptrs), -1);
    // Hexadecimal digits "A" to "F" count as "a" to "f": in the vector, in the cipher text, in both.
    for (auto [from, to] : {std::pair<size_t, size_t>{1, 33}, {33, block.size()}, {1, block.size()}}) {
        std::string upper = block;
        for (size_t i = from; i < to; ++i) upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(upper[i])));
        ASSERT_NE(upper.substr(from, to - from), block.substr(from, to - from)) << "no digit above 9 to change";
        Slots u;
        EXPECT_EQ(DecodeLaunchArgs(kTable, upper.c_str(), u.ptrs), 1) << from;
        EXPECT_STREQ(u.storage[0], "x");
    }
    std::string cut = block.substr(0, block.size() - 2);
    EXPECT_EQ(DecodeLaunchArgs(kTable, cut.c_str(), s.ptrs), -1);
    std::string flipped = block;
    flipped[40] = flipped[40] == '0' ? '1' : '0';
    EXPECT_EQ(DecodeLaunchArgs(kTable, flipped.c_str(), s.ptrs), 0);
    EXPECT_STREQ(s.storage[0], "");
    EXPECT_EQ(DecodeLaunchArgs(kTable, "3abc", s.ptrs), -1);
    EXPECT_EQ(DecodeLaunchArgs(nullptr, block.c_str(), s.ptrs), -1);
    EXPECT_EQ(DecodeLaunchArgs(kTable, Encode({"x"}, "other").c_str(), s.ptrs), 0);
    std::vector<char> small(10);
    const char* values[] = {"x", nullptr};
    EXPECT_EQ(EncodeLaunchArgs(values, 3, "k", small.data(), small.size()), -1);
    EXPECT_EQ(EncodeLaunchArgs(values, 16, "k", small.data(), small.size()), -1);
}

TEST(LaunchArgs, MatchesOpenSslCommandLine) {
    if (!testing_support::HaveTool("openssl")) GTEST_SKIP() << "openssl not installed";
    std::string block = Encode({"abc"});
    // Key: MD5 of the key text; cipher text after the 32 IV digits; no padding (whole blocks).
    std::string keyHex;
    ASSERT_EQ(testing_support::RunTool({"sh", "-c", "printf Tk8mWz | openssl md5 -r | cut -c1-32"}, &keyHex), 0);
    keyHex = keyHex.substr(0, 32);
    std::string iv = block.substr(1, 32);
    std::string cipherHex = block.substr(33);
    std::string plainHex;
    ASSERT_EQ(testing_support::RunTool({"sh", "-c",
                                        "xxd -r -p | openssl enc -d -aes-128-cbc -nopad -K " + keyHex + " -iv " + iv +
                                            " | xxd -p | tr -d '\\n'"},
                                       &plainHex, cipherHex),
              0);
    // After the 16-byte digest: length 3, "abc", the zero byte.
    EXPECT_EQ(plainHex.substr(32, 10), "0361626300");
}

TEST(LaunchArgs, KeyComesFromKeysIni) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "keys.ini", "[KEYS]\nLaunchArgumentKey = other\n");
    ASSERT_TRUE(KeysLoadFile(dir / "keys.ini"));
    Slots s;
    EXPECT_EQ(DecodeLaunchArgs(LaunchArgKeyTable(), Encode({"v"}, "other").c_str(), s.ptrs), 1);
    EXPECT_EQ(DecodeLaunchArgs(LaunchArgKeyTable(), Encode({"v"}).c_str(), s.ptrs), 0);
    KeysLoadFile("");
    KeysReset();
}

TEST(LaunchArgs, HexHelpersOverlapInPlace) {
    unsigned char buf[16] = {0x01, 0xAB, 0xFF};
    HexEncode(buf, 3, reinterpret_cast<char*>(buf));
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "01abff");
    EXPECT_EQ(HexDecode("01ABfz", buf), 2u);
    EXPECT_EQ(buf[1], 0xAB);
}
