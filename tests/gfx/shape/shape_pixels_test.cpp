// Shape pixel conversions: every vector path this processor has gives the bytes of the plain path
// over random pixels, for every length from 0 to past two vector groups and a few long odd ones,
// at odd addresses, writing nothing before or after its output; the plain path gives the
// conversion of the file format.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/shape/shape_pixels.h"

namespace shape_pixels_test {

constexpr uint8_t kGuard = 0xA5;
// Wider than a 32-byte AVX2 register, so one whole vector written directly before or after the
// output still lands in the guard bytes and is reported.
constexpr size_t kSlack = 40;  // guard bytes on both sides of every output

// The short lengths cover every remainder a vector loop can leave, up to 70, which is past two
// groups of 32. The long ones run the main loop many times and still leave a tail.
std::vector<size_t> PixelCounts() {
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n) counts.push_back(n);
    for (size_t n : {95u, 127u, 129u, 1001u, 4417u}) counts.push_back(n);
    return counts;
}

// SSE2 is taken as present; AVX2 is added only when the processor offers it, because running its
// instructions elsewhere would stop the test with an illegal instruction.
std::vector<PixelPath> VectorPaths() {
    std::vector<PixelPath> paths{PixelPath::kSse2};
    if (BestPixelPath() == PixelPath::kAvx2) paths.push_back(PixelPath::kAvx2);
    return paths;
}

const char* Name(PixelPath p) { return p == PixelPath::kAvx2 ? "AVX2" : p == PixelPath::kSse2 ? "SSE2" : "plain"; }

// An output area with guard bytes around it, placed at an odd address.
struct Output {
    // For 4 bytes the buffer has 85: 0 to 40 are guards, 41 to 44 the output and 45 to 84 guards
    // again. The extra byte in front makes the start odd, since vector storage itself begins at an
    // even address.
    explicit Output(size_t bytes) : buffer(bytes + 2 * kSlack + 1, kGuard) {}
    uint8_t* data() { return buffer.data() + kSlack + 1; }
    std::vector<uint8_t> Inside(size_t bytes) const {
        return {buffer.begin() + kSlack + 1, buffer.begin() + static_cast<ptrdiff_t>(kSlack + 1 + bytes)};
    }
    // Pass the same size as to the constructor; with a smaller one, the last output bytes would be
    // taken for damaged guards.
    bool GuardsIntact(size_t bytes) const {
        for (size_t i = 0; i < buffer.size(); ++i)
            if ((i < kSlack + 1 || i >= kSlack + 1 + bytes) && buffer[i] != kGuard) return false;
        return true;
    }
    std::vector<uint8_t> buffer;
};

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t n) {
    // For n = 0 one byte remains, so the callers' data() + 1 is still a valid end pointer.
    std::vector<uint8_t> b(n + 1);  // one more, so the source starts at an odd address
    for (uint8_t& v : b) v = static_cast<uint8_t>(random());
    return b;
}

uint16_t Word(const std::vector<uint8_t>& b, size_t i) { return static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8); }

TEST(ShapePixels, AlphaPixelsAreTheSameOnEveryPath) {
    // The fixed seed makes a failing length and pixel come back in the next run.
    std::mt19937 random(20261215);
    for (const bool is555 : {false, true}) {
        for (size_t count : PixelCounts()) {
            const std::vector<uint8_t> src = RandomBytes(random, 4 * count);
            const uint8_t* in = src.data() + 1;
            Output colour(2 * count), alpha(2 * count);
            // The plain path comes first and is checked pixel by pixel against the formula below;
            // only then does its output serve as the reference for the vector paths.
            ConvertAlphaPixels(PixelPath::kScalar, in, count, colour.data(), alpha.data(), is555);
            const std::vector<uint8_t> wantColour = colour.Inside(2 * count), wantAlpha = alpha.Inside(2 * count);
            for (size_t i = 0; i < count; ++i) {
                const uint32_t b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2], a = in[4 * i + 3];
                // Source bytes are in the order blue, green, red, alpha. Red 255, green 128, blue
                // 64 give 0xFC08 in 565 and 0x7E08 in 555; an alpha of 200 becomes 25, stored in a
                // 16-bit word of its own.
                const uint32_t c = is555 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                ASSERT_EQ(Word(wantColour, i), c) << count << " " << i;
                ASSERT_EQ(Word(wantAlpha, i), a >> 3) << count << " " << i;
            }
            for (PixelPath path : VectorPaths()) {
                Output c(2 * count), a(2 * count);
                ConvertAlphaPixels(path, in, count, c.data(), a.data(), is555);
                EXPECT_EQ(c.Inside(2 * count), wantColour) << Name(path) << " count " << count << " 555 " << is555;
                EXPECT_EQ(a.Inside(2 * count), wantAlpha) << Name(path) << " count " << count << " 555 " << is555;
                EXPECT_TRUE(c.GuardsIntact(2 * count) && a.GuardsIntact(2 * count)) << Name(path) << " " << count;
            }
        }
    }
}

TEST(ShapePixels, Rgb565To555IsTheSameOnEveryPath) {
    std::mt19937 random(565);
    for (size_t count : PixelCounts()) {
        const std::vector<uint8_t> src = RandomBytes(random, 2 * count);
        const uint8_t* in = src.data() + 1;
        Output plain(2 * count);
        Convert565To555(PixelPath::kScalar, in, count, plain.data());
        const std::vector<uint8_t> want = plain.Inside(2 * count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = static_cast<uint32_t>(in[2 * i] | in[2 * i + 1] << 8);
            // Green loses its lowest bit and red moves down by one, leaving the top bit clear:
            // 0xFC08 becomes 0x7C00 | 0x0200 | 8 = 0x7E08.
            ASSERT_EQ(Word(want, i), (p >> 11) << 10 | ((p >> 6) & 0x1F) << 5 | (p & 0x1F)) << count << " " << i;
        }
        for (PixelPath path : VectorPaths()) {
            Output out(2 * count);
            Convert565To555(path, in, count, out.data());
            EXPECT_EQ(out.Inside(2 * count), want) << Name(path) << " count " << count;
            EXPECT_TRUE(out.GuardsIntact(2 * count)) << Name(path) << " " << count;
        }
    }
}

TEST(ShapePixels, IndexedAlphaSplitIsTheSameOnEveryPath) {
    std::mt19937 random(768);
    for (size_t count : PixelCounts()) {
        const std::vector<uint8_t> src = RandomBytes(random, 2 * count);
        const uint8_t* in = src.data() + 1;
        // Each source pair of index and alpha gives one byte in each output, so the outputs are
        // count bytes long, half the source.
        Output index(count), alpha(count);
        SplitIndexedAlpha(PixelPath::kScalar, in, count, index.data(), alpha.data());
        const std::vector<uint8_t> wantIndex = index.Inside(count), wantAlpha = alpha.Inside(count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(wantIndex[i], in[2 * i]);
            // The index is kept as it is and alpha is cut to 0 to 31: the pair 7, 200 splits into
            // 7 and 25.
            ASSERT_EQ(wantAlpha[i], in[2 * i + 1] >> 3);
        }
        for (PixelPath path : VectorPaths()) {
            Output i(count), a(count);
            SplitIndexedAlpha(path, in, count, i.data(), a.data());
            EXPECT_EQ(i.Inside(count), wantIndex) << Name(path) << " count " << count;
            EXPECT_EQ(a.Inside(count), wantAlpha) << Name(path) << " count " << count;
            EXPECT_TRUE(i.GuardsIntact(count) && a.GuardsIntact(count)) << Name(path) << " " << count;
        }
    }
}

}  // namespace shape_pixels_test
