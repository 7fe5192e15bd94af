// RC6 against the vectors of its published description, and MARS: its cipher core against a
// published vector (with that vector's revised key schedule built here), its own first-published
// key schedule against the published cipher text of that schedule and a separate Python model
// of it, the key fix, round trips and key refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <sstream>

#include "engine/crypto/mars.h"
#include "engine/crypto/rc6.h"
#include "tests/engine/crypto/hex_util.h"
#include "tests/support/test_support.h"

using namespace crypto_test;

namespace {

std::string FormatWord(uint32_t word) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, word >>= 4) text[size_t(i)] = kDigits[word & 15];
    return text;
}

TEST(Rc6, MatchesPublishedVectorsFor16To32ByteKeys) {
    const char* cases[][3] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "8fc3a53656b1f778c129df4e9848a41e"},
        {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1", "524e192f4715c6231f51f6367ea43f18"},
        {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "6cd61bcb190b30384e8a3f168690ae82"},
        {"0123456789abcdef0112233445566778899aabbccddeeff0", "02132435465768798a9bacbdcedfe0f1",
         "688329d019e505041e52e92af95291d4"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "8f5fbd0510d15fa893fa3fda6e857ec2"},
        {"0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe", "02132435465768798a9bacbdcedfe0f1",
         "c8241816f0d7e48920ad16a1674e5d48"},
    };
    for (const auto& c : cases) {
        auto key = Unhex(c[0]), plain = Unhex(c[1]);
        Rc6Context context;
        ASSERT_TRUE(Rc6SetKey(context, key.data(), key.size()));
        uint8_t out[16], back[16];
        Rc6EncryptBlock(context, plain.data(), out);
        EXPECT_EQ(Hex(out, 16), c[2]) << c[0];
        Rc6DecryptBlock(context, out, back);
        EXPECT_EQ(Hex(back, 16), c[1]);
    }
}

// The later, revised MARS key schedule (15-word array) with its own key fix (the table word
// rotated by K[i - 1], bit 31 never in the mask), used only to check the shared cipher core
// against the vector published for it.
void RevisedMarsKeySchedule(const std::vector<uint32_t>& k, uint32_t K[40]) {
    uint32_t T[15] = {};
    size_t n = k.size();
    for (size_t i = 0; i < n; ++i) T[i] = k[i];
    T[n] = uint32_t(n);
    for (uint32_t j = 0; j < 4; ++j) {
        for (int i = 0; i < 15; ++i)
            T[i] ^= std::rotl(T[(i + 8) % 15] ^ T[(i + 13) % 15], 3) ^ uint32_t(4 * i + j);
        for (int round = 0; round < 4; ++round)
            for (int i = 0; i < 15; ++i) T[i] = std::rotl(T[i] + kMarsSBox[T[(i + 14) % 15] & 511], 9);
        for (int i = 0; i < 10; ++i) K[10 * j + i] = T[(4 * i) % 15];
    }
    for (int i = 5; i <= 35; i += 2) {
        uint32_t w = K[i] | 3, mask = 0;
        for (int l = 2; l <= 30; ++l) {
            uint32_t bit = (w >> l) & 1;
            if (((w >> (l - 1)) & 1) != bit || ((w >> (l + 1)) & 1) != bit) continue;
            int lo = l, hi = l;
            while (lo > 0 && ((w >> (lo - 1)) & 1) == bit) --lo;
            while (hi < 31 && ((w >> (hi + 1)) & 1) == bit) ++hi;
            if (hi - lo + 1 >= 10) mask |= 1u << l;
        }
        K[i] = w ^ (std::rotl(kMarsSBox[265 + (K[i] & 3)], int(K[i - 1] & 31)) & mask);
    }
}

TEST(Mars, CipherCoreMatchesPublishedVector) {
    MarsContext context;
    RevisedMarsKeySchedule({0, 0, 0, 0}, context.K);
    uint8_t zero[16] = {}, out[16], back[16];
    MarsEncryptBlock(context, zero, out);
    EXPECT_EQ(Hex(out, 16), "dcc07b8dfb0738d6e30a22dfcf27e886");
    MarsDecryptBlock(context, out, back);
    EXPECT_EQ(Hex(back, 16), Hex(zero, 16));
}

TEST(Mars, FirstKeyScheduleRoundTripsAndRefusesOddKeys) {
    for (size_t words : {4, 6, 8, 14, 39}) {
        auto key = RandomBytes(4 * words, uint32_t(words));
        MarsContext context;
        ASSERT_TRUE(MarsSetKey(context, key.data(), key.size())) << words;
        auto plain = RandomBytes(16, 3);
        uint8_t out[16], back[16];
        MarsEncryptBlock(context, plain.data(), out);
        EXPECT_NE(Hex(out, 16), Hex(plain));
        MarsDecryptBlock(context, out, back);
        EXPECT_EQ(Hex(back, 16), Hex(plain));
        // Multiplication keys end in binary 11 after the fix.
        for (int i = 5; i <= 35; i += 2) EXPECT_EQ(context.K[i] & 3, 3u);
    }
    MarsContext context;
    auto key = RandomBytes(160, 1);
    EXPECT_FALSE(MarsSetKey(context, key.data(), 12));
    EXPECT_FALSE(MarsSetKey(context, key.data(), 17));
    EXPECT_FALSE(MarsSetKey(context, key.data(), 160));
}

// The schedule of MARS's first publication: the revised schedule's known-answer table chains its
// inputs from cipher texts that this schedule produced, such as the one of the 192-bit zero key
// and the zero block.
TEST(Mars, FirstKeyScheduleGivesThePublishedCipherText) {
    std::vector<uint8_t> key(24, 0);
    MarsContext context;
    ASSERT_TRUE(MarsSetKey(context, key.data(), key.size()));
    uint8_t zero[16] = {}, out[16], back[16];
    MarsEncryptBlock(context, zero, out);
    EXPECT_EQ(Hex(out, 16), "93a953a82c10411dd158860838874d95");
    MarsDecryptBlock(context, out, back);
    EXPECT_EQ(Hex(back, 16), Hex(zero, 16));
}

TEST(Mars, FixBreaksLongRunsInMultiplicationKeys) {
    // Each case: the key word K[5] before the fix, its rotation word K[8], the table word the low
    // two bits select, and the mask of bits that take the rotated table word.
    struct Case {
        uint32_t word, rotationWord;
        int table;
        uint32_t mask;
    } cases[] = {
        // Zeros from bit 2 to 31: bit 2 borders bit 1 (set); a run of zeros keeps bit 31.
        {0x00000000u, 0, 0, 0xFFFFFFF8u},
        // Ones from bit 0 to 31: the top bit ends a run of ones and is cleared.
        {0xFFFFFFFFu, 3, 3, 0x7FFFFFFCu},
        // Runs of nine change nothing; a run of ten loses only its ends.
        {0xAAAFF803u, 0, 3, 0},
        {0x555FF803u, 0, 3, 0x000FF000u},
        // Ten zeros at the top (bits 22..31): bits 23..31 take the pattern, rotated by 12.
        {0x002AAAABu, 12, 3, 0xFF800000u},
        // Nine zeros at the top: nothing.
        {0x006AAAABu, 0, 3, 0},
    };
    for (const Case& c : cases) {
        uint32_t K[40] = {};
        K[5] = c.word;
        K[4] = 0x1F;  // the revised fix's rotation word: never used here
        K[8] = c.rotationWord;
        MarsFixMultiplicationKeys(K);
        uint32_t pattern = std::rotl(kMarsSBox[265 + c.table], int(c.rotationWord & 31));
        EXPECT_EQ(K[5], (c.word | 3) ^ (pattern & c.mask)) << std::hex << c.word;
    }
}

std::string PythonForTests() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Keys of 4 to 39 words, including all-zero and all-one keys whose words make long runs.
TEST(Mars, FirstKeyScheduleMatchesSeparatePythonModel) {
    std::vector<std::vector<uint8_t>> keys;
    for (size_t words : {4, 5, 6, 7, 8, 13, 14, 20, 39}) keys.push_back(RandomBytes(4 * words, uint32_t(words * 77)));
    keys.push_back(std::vector<uint8_t>(16, 0));
    keys.push_back(std::vector<uint8_t>(32, 0xFF));
    keys.push_back(std::vector<uint8_t>(156, 0));
    keys.push_back(std::vector<uint8_t>(24, 0));
    std::string input;
    for (uint32_t word : kMarsSBox) input += FormatWord(word) + " ";
    input += "\n";
    for (const auto& key : keys) input += Hex(key) + "\n";
    std::string out;
    ASSERT_EQ(testing_support::RunTool(
                  {PythonForTests(), testing_support::SourceDir() + "/tests/engine/crypto/mars_key_schedule.py"}, &out,
                  input),
              0);
    std::istringstream lines(out);
    for (const auto& key : keys) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << Hex(key);
        MarsContext context;
        ASSERT_TRUE(MarsSetKey(context, key.data(), key.size()));
        std::string ours;
        for (uint32_t word : context.K) ours += (ours.empty() ? "" : " ") + FormatWord(word);
        EXPECT_EQ(ours, expected) << "key of " << key.size() << " bytes";
    }
}

}  // namespace
