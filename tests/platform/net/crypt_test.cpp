// Packet ciphers by kind: the XOR kinds' key handling, AES against FIPS-197, round trips of
// every block cipher, key length checks and the default key from keys.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/keys.h"
#include "platform/net/crypt.h"
#include "tests/support/test_support.h"

namespace ts = testing_support;

namespace {

// Builds the word least significant byte first, so the rolling key check can add to whole words
// and get the same answer on a host of either byte order.
uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Gives repeatable bytes that differ between neighbours. With seed 3 they start 3, 40, 77, and at
// i = 8 the sum 3 + 296 + 1 = 300 wraps to 44.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + 37 * i + (i >> 3));
    return v;
}

TEST(PacketCipher, XorRepeatsTheDefaultKeyEverySixteenBytes) {
    auto xorCipher = CreateCipherWithDefaultKey(kCipherXor);
    ASSERT_TRUE(xorCipher);
    std::vector<uint8_t> data(34, 0);
    // XOR over zeros leaves the key itself in the buffer, so the output can be compared with the
    // key text. The 34 bytes are eight whole words and a tail of two.
    xorCipher->Encrypt(data.data(), data.data(), uint32_t(data.size()));
    EXPECT_EQ(std::string(data.begin(), data.begin() + 32), "90817263544536279081726354453627");
    EXPECT_EQ(data[32], 0);  // a tail shorter than a word stays as it was
    EXPECT_EQ(data[33], 0);
}

TEST(PacketCipher, RollingXorGrowsEveryKeyWordByTheFrameLength) {
    auto sender = CreateCipherWithDefaultKey(kCipherRollingXor);
    auto receiver = CreateCipherWithDefaultKey(kCipherRollingXor);
    const uint8_t* key = reinterpret_cast<const uint8_t*>("9081726354453627");
    std::vector<uint8_t> frame(32, 0);
    sender->Encrypt(frame.data(), frame.data(), 32);
    EXPECT_EQ(Word(frame.data()), Word(key));
    std::vector<uint8_t> second(16, 0);
    sender->Encrypt(second.data(), second.data(), 16);
    // The key words grow only after a frame is done, so the second frame sees the 32 of the first
    // and not its own 16. Each word is raised separately, with no carry into the next.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Word(second.data() + 4 * j), Word(key + 4 * j) + 32);

    // The other end deciphers the same sequence of frames.
    receiver->Decrypt(frame.data(), frame.data(), 32);
    // The receiver has to go through the frames in sending order: its key words are right for this
    // one only after the 32-byte frame has advanced them.
    receiver->Decrypt(second.data(), second.data(), 16);
    EXPECT_EQ(frame, std::vector<uint8_t>(32, 0));
    EXPECT_EQ(second, std::vector<uint8_t>(16, 0));
}

TEST(PacketCipher, AesMatchesFips197AppendixC) {
    const char* cases[][2] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        auto key = ts::Unhex(c[0]);
        auto aes = CreateCipher(kCipherRijndael);
        // SetKey counts in bits while the vectors count in bytes: the 16-byte key is passed as
        // 128.
        ASSERT_TRUE(aes->SetKey(key.data(), uint32_t(key.size() * 8)));
        auto data = ts::Unhex("00112233445566778899aabbccddeeff");
        data.insert(data.end(), data.begin(), data.end());  // two blocks, ECB
        // Both halves must become the same ciphertext block, which would fail if one block
        // influenced the next.
        aes->Encrypt(data.data(), data.data(), 32);
        EXPECT_EQ(data, [&] {
            auto e = ts::Unhex(c[1]);
            e.insert(e.end(), e.begin(), e.end());
            return e;
        }());
        aes->Decrypt(data.data(), data.data(), 32);
        EXPECT_EQ(data, [] {
            auto p = ts::Unhex("00112233445566778899aabbccddeeff");
            p.insert(p.end(), p.begin(), p.end());
            return p;
        }());
    }
}

TEST(PacketCipher, EveryKindRoundTripsWholeBlocksAndLeavesTailsAlone) {
    for (int kind : {kCipherXor, kCipherRc6, kCipherMars, kCipherRijndael, kCipherBlowfish, kCipherRollingXor}) {
        auto enc = CreateCipherWithDefaultKey(kind);
        // Two objects are needed because the rolling kind changes its key with each frame. Both
        // see the same lengths in the same order, so they stay in step through the loop.
        auto dec = CreateCipherWithDefaultKey(kind);
        ASSERT_TRUE(enc && dec) << kind;
        EXPECT_EQ(enc->Kind(), kind);
        for (uint32_t length : {0u, 16u, 48u, 1024u}) {
            // The eight extra bytes lie past the length given to the cipher and show any write
            // beyond it.
            auto plain = Pattern(length + 8, uint8_t(kind + length));
            auto data = plain;
            enc->Encrypt(data.data(), data.data(), length);
            // With length 0 there is nothing to change, and comparing zero bytes would always
            // report equality.
            if (length) {
                EXPECT_NE(0, std::memcmp(data.data(), plain.data(), length)) << kind;
            }
            EXPECT_EQ(0, std::memcmp(data.data() + length, plain.data() + length, 8)) << kind;  // untouched
            dec->Decrypt(data.data(), data.data(), length);
            EXPECT_EQ(data, plain) << kind << " " << length;
        }
        // A partial block at the end is neither changed nor written past.
        std::vector<uint8_t> odd = Pattern(27, 9), before = odd;
        enc->Encrypt(odd.data(), odd.data(), 20);
        size_t unit = kind == kCipherBlowfish ? 8 : (kind == kCipherXor || kind == kCipherRollingXor) ? 4 : 16;
        // Of 20 bytes, the XOR kinds change all five words, while Blowfish and the 16-byte block
        // kinds stop at 16. The comparison then covers the unused tail and the seven bytes after
        // the length.
        size_t whole = 20 / unit * unit;
        EXPECT_EQ(0, std::memcmp(odd.data() + whole, before.data() + whole, 27 - whole)) << kind;
    }
    EXPECT_FALSE(CreateCipher(kCipherNone));
    EXPECT_FALSE(CreateCipher(6));
    EXPECT_FALSE(CreateCipher(100));
}

TEST(PacketCipher, KeyLengthsEachKindAccepts) {
    struct Case {
        int kind;
        std::vector<uint32_t> accepted, refused;
    };
    // Lengths are in bytes. A multiple of the word size is not enough for the XOR kinds: 12 and 24
    // are refused.
    const Case cases[] = {
        {kCipherXor, {4, 8, 16, 32}, {0, 2, 12, 24, 36, 64}},
        {kCipherRollingXor, {4, 8, 16, 32}, {0, 6, 20, 33}},
        {kCipherRijndael, {16, 24, 32}, {0, 8, 20, 31, 64}},
        {kCipherBlowfish, {4, 5, 16, 56}, {0, 3, 57, 200}},
        {kCipherRc6, {4, 16, 24, 32, 35}, {0, 3, 36, 64}},
        {kCipherMars, {16, 24, 32, 156}, {0, 12, 160}},
    };
    // Must be at least as long as the largest length tried below, which is 200 bytes.
    auto key = Pattern(256, 1);
    for (const auto& c : cases) {
        auto cipher = CreateCipher(c.kind);
        // One object takes all the lengths in turn, so setting a key again on a cipher already in
        // use is covered too.
        for (uint32_t n : c.accepted) {
            EXPECT_TRUE(cipher->AcceptsKeyLength(n)) << c.kind << " " << n;
            EXPECT_TRUE(cipher->SetKey(key.data(), n * 8)) << c.kind << " " << n;
        }
        for (uint32_t n : c.refused) {
            EXPECT_FALSE(cipher->AcceptsKeyLength(n)) << c.kind << " " << n;
            EXPECT_FALSE(cipher->SetKey(key.data(), n * 8)) << c.kind << " " << n;
        }
    }
}

TEST(PacketCipher, RefusedKeyKeepsThePreviousOne) {
    auto a = CreateCipherWithDefaultKey(kCipherXor);
    auto b = CreateCipherWithDefaultKey(kCipherXor);
    auto key = Pattern(12, 3);
    // 96 bits are 12 bytes, a length XOR refuses. Cipher b never sees this call and serves as the
    // reference for the unchanged key.
    EXPECT_FALSE(a->SetKey(key.data(), 96));
    auto x = Pattern(32, 5), y = x;
    a->Encrypt(x.data(), x.data(), 32);
    b->Encrypt(y.data(), y.data(), 32);
    EXPECT_EQ(x, y);
}

TEST(PacketCipher, DefaultKeyComesFromKeysIni) {
    ts::TempDir dir;
    ts::WriteFile(dir / "keys.ini", "[KEYS]\nPacketDefaultKey = ABCDEFGHIJKLMNOP\n");
    ASSERT_TRUE(KeysLoadFile(dir / "keys.ini"));
    auto cipher = CreateCipherWithDefaultKey(kCipherXor);
    std::vector<uint8_t> data(16, 0);
    cipher->Encrypt(data.data(), data.data(), 16);
    // Drops the loaded file so that later tests get the built-in default key again. The cipher has
    // already done its work with the key from the file, so the checks below can come after this.
    KeysLoadFile("");
    EXPECT_EQ(std::string(data.begin(), data.end()), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(PacketDefaultKey(), "9081726354453627");
}

}  // namespace
