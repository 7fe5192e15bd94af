// The vector forms of the sprite effects and the light map against the table path: the kernels
// exhaustively over sources, alpha values and levels, then every op drawn both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/sanitizer.h"
#include "gfx/blit/blitter.h"
#include "gfx/blit/frame_builder.h"
#include "gfx/blit/vector_rows.h"
#include "tests/gfx/blit/blit_fixture.h"


namespace {

using blit_test::BlitTest;
using blit_test::Command;
using blit_test::Target;

#if defined(VEYRUN_ADDRESS_SANITIZED)
constexpr int kDestinationsPerSource = 12;  // sampled destinations under the sanitizers
constexpr int kRotations = 4;              // alpha rotations of the op-level cases
#else
constexpr int kDestinationsPerSource = 32;
constexpr int kRotations = 32;
#endif

uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

class FormatTest : public BlitTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { StartFormat(GetParam() & 1); }
    void TearDown() override {
        g_blit.vectorRows = 3;
        BlitTest::TearDown();
    }
};
std::string FormatName(const ::testing::TestParamInfo<int>& info) { return info.param & 1 ? "RGB555" : "RGB565"; }

using Kernels = FormatTest;

TEST_P(Kernels, TablesArePlainAsBuilt) {
    EXPECT_TRUE(g_colour.plainFractions);
    EXPECT_TRUE(g_colour.plainCarry);
    EXPECT_TRUE(g_colour.plainLevels);
    EXPECT_EQ(g_colour.plainTints, (uint64_t{1} << (kLevelCount + 1)) - 1);
    SetLightTint(6, 0, -3, 10, 4);
    EXPECT_EQ(g_colour.plainTints & (uint64_t{0x1F} << 10), 0u);
    SetLightTint(0, 0, 0, 0, kLevelCount);
    EXPECT_EQ(g_colour.plainTints, (uint64_t{1} << (kLevelCount + 1)) - 1);
}

#if defined(VEYRUN_VECTOR_ROWS)
using namespace blit;

uint16_t Lane(__m128i v, int j) {
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[j];
}
__m128i FromLanes(const uint16_t* lanes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)); }

// Every pixel through every fraction table, by the vector scaling and by the table.
TEST_P(Kernels, ScaleEqualsEveryFractionTableForEveryPixel) {
    const VectorFormat f((GetParam() & 1) == 1);
    for (int k = 0; k <= kLevelCount; ++k) {
        const uint16_t* table = FractionTable(k);
        const __m128i kv = _mm_set1_epi16(static_cast<short>(k));
        for (uint32_t p = 0; p < 65536; p += 8) {
            uint16_t in[8];
            for (int j = 0; j < 8; ++j) in[j] = static_cast<uint16_t>(p + j);
            const __m128i out = f.Scale(FromLanes(in), kv);
            for (int j = 0; j < 8; ++j)
                ASSERT_EQ(Lane(out, j), FractionLookup(table, in[j])) << "pixel " << in[j] << " level " << k;
        }
    }
}

// A kernel against the table path's Apply: every source, destinations sampled per source, and
// the alpha byte (high byte of the lane filled with noise) running through all 256 values.
template <class Fx>
void CompareKernel(const SpanArgs& sp, bool withAlpha) {
    const VectorOf<Fx> fx(sp);
    const int alphaRounds = withAlpha ? 256 / 8 : 1;
    for (uint32_t s0 = 0; s0 < 65536; s0 += 8) {
        for (int round = 0; round < kDestinationsPerSource; ++round) {
            const int ar = round % alphaRounds;
            uint16_t s[8], d[8], a[8];
            for (int j = 0; j < 8; ++j) {
                s[j] = static_cast<uint16_t>(s0 + j);
                const uint32_t h = Mix(s0 * 64 + static_cast<uint32_t>(round * 8 + j));
                d[j] = static_cast<uint16_t>(round == 0 ? h >> 16 : round == 1 ? s[j] : h);
                a[j] = static_cast<uint16_t>((ar * 8 + j + (s0 >> 3)) & 0xFF) | static_cast<uint16_t>((h >> 8) & 0xFF00);
            }
            const __m128i out = fx(FromLanes(s), FromLanes(d), FromLanes(a));
            for (int j = 0; j < 8; ++j) {
                const uint32_t expect = Fx::Apply(s[j], d[j], a[j] & 0xFF, sp, 0) & 0xFFFF;
                ASSERT_EQ(Lane(out, j), expect) << "s " << s[j] << " d " << d[j] << " a " << (a[j] & 0xFF);
            }
        }
    }
}

TEST_P(Kernels, FixedAlphaBlend) { CompareKernel<FxAlphaFixed>(SpanArgs{}, true); }

TEST_P(Kernels, SolidAlphaBlendInEveryColour) {
    SpanArgs sp;
    for (uint32_t colour : {0x0000u, 0xFFFFu, 0x7BEFu, 0x8410u, 0x1234u}) {
        sp.p1 = colour;
        CompareKernel<FxSolidAlpha>(sp, true);
    }
}

// Every coverage over sampled targets in several colours, and after switching back to a colour
// whose table was kept.
TEST_P(Kernels, ColouriseInEveryColour) {
    const int is555 = GetParam() & 1;
    for (uint32_t colour : {0x0000u, 0xFFFFu, 0xF800u, 0x07E0u, 0x001Fu, 0x1234u, 0x8410u, 0xF800u}) {
        ASSERT_EQ(SetColouriseColour(colour, is555), 1);
        ASSERT_TRUE(VectorOf<FxColourise<false>>::Ready());
        CompareKernel<FxColourise<false>>(SpanArgs{}, false);
    }
    // Level tables that no longer hold the arithmetic keep the table path.
    uint16_t* level = g_colour.levels + 7 * kLevelTableSize;
    level[3] ^= 1;
    UpdatePlainTableFlags();
    EXPECT_FALSE(g_colour.plainLevels);
    EXPECT_FALSE(VectorOf<FxColourise<false>>::Ready());
    level[3] ^= 1;
    UpdatePlainTableFlags();
    EXPECT_TRUE(VectorOf<FxColourise<false>>::Ready());
}

TEST_P(Kernels, AdditiveSaturation) { CompareKernel<FxAdd<false>>(SpanArgs{}, false); }

TEST_P(Kernels, SubtractiveBorrows) {
    if (GetParam() & 1) CompareKernel<FxSub555<false>>(SpanArgs{}, false);
    else CompareKernel<FxSub565<false>>(SpanArgs{}, false);
}

TEST_P(Kernels, HalfBlendsInEveryColour) {
    SpanArgs sp;
    for (uint32_t colour : {0x0000u, 0xFFFFu, 0x0821u, 0xF7DEu, 0x5A5Au}) {
        sp.p1 = colour;
        CompareKernel<FxShadow>(sp, false);
        CompareKernel<FxSourceHalf>(sp, false);
    }
}

// Fixed opacity through the pixel-scale and fraction tables, for every source level.
TEST_P(Kernels, FixedOpacityOfEveryLevel) {
    for (int k = 0; k <= kLevelCount; ++k) {
        const int kd = (k * 7 + 3) % (kLevelCount + 1);
        g_blit.scaleLevelA = k, g_blit.scaleLevelB = kd;
        g_blit.scaleA = PixelScaleTable(k), g_blit.scaleB = PixelScaleTable(kd);
        ASSERT_TRUE(VectorOf<FxOpacityScale>::Ready());
        const VectorOf<FxOpacityScale> scale{SpanArgs{}};
        g_blit.scaleA = FractionTable(k), g_blit.scaleB = FractionTable(kd);
        ASSERT_TRUE(VectorOf<FxOpacityFraction>::Ready());
        const VectorOf<FxOpacityFraction> fraction{SpanArgs{}};
        for (uint32_t s0 = 0; s0 < 65536; s0 += 8) {
            uint16_t s[8], d[8];
            for (int j = 0; j < 8; ++j) {
                s[j] = static_cast<uint16_t>(s0 + j);
                d[j] = static_cast<uint16_t>(Mix(s0 + static_cast<uint32_t>(j) + static_cast<uint32_t>(k) * 65536));
            }
            const __m128i viaScale = scale(FromLanes(s), FromLanes(d), _mm_setzero_si128());
            const __m128i viaFraction = fraction(FromLanes(s), FromLanes(d), _mm_setzero_si128());
            for (int j = 0; j < 8; ++j) {
                g_blit.scaleA = PixelScaleTable(k), g_blit.scaleB = PixelScaleTable(kd);
                ASSERT_EQ(Lane(viaScale, j), FxOpacityScale::Apply(s[j], d[j], 0, SpanArgs{}, 0) & 0xFFFF)
                    << "level " << k << " s " << s[j] << " d " << d[j];
                g_blit.scaleA = FractionTable(k), g_blit.scaleB = FractionTable(kd);
                ASSERT_EQ(Lane(viaFraction, j), FxOpacityFraction::Apply(s[j], d[j], 0, SpanArgs{}, 0) & 0xFFFF)
                    << "level " << k << " s " << s[j] << " d " << d[j];
            }
        }
    }
}

#endif  // VEYRUN_VECTOR_ROWS

INSTANTIATE_TEST_SUITE_P(Formats, Kernels, ::testing::Values(0, 1), FormatName);

// ---- Whole ops, drawn once through the table path and once through the vector path.

struct OpCase {
    const char* name;
    int op;
    bool alpha;
    int level;
    uint32_t param;
    int depthMode;
    int scale;  // 16.16, negative mirrors
    bool indexed;
};

class DrawnBothWays : public FormatTest {
protected:
    static constexpr int kW = 300, kH = 280;

    void SetUp() override {
        FormatTest::SetUp();
        palette_.resize(256);
        for (int i = 0; i < 256; ++i) palette_[static_cast<size_t>(i)] = static_cast<uint16_t>(Mix(static_cast<uint32_t>(i)));
        cells_.resize(static_cast<size_t>(kW) * kH);
        for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = static_cast<int16_t>(Mix(static_cast<uint32_t>(i)) % 400) - 100;
        for (int y = 0; y < kH - 20; ++y) rows_.push_back(&cells_[static_cast<size_t>(y) * kW]);
        // The z-map misses the last rows and columns: those count as empty cells.
        SetZMapRows(rows_.data(), kW - 13, kH - 20);
    }

    // A 256 x 256 frame holding every 16-bit value once (rotated by r), with gaps that break rows
    // into runs of many lengths, and alpha bytes rotating through all 256 values.
    std::unique_ptr<BuiltFrame> AllSources(int r, bool indexed) {
        FrameSpec s;
        s.width = s.height = 256;
        s.indexed = indexed;
        s.palette = palette_.data();
        s.alpha = true;
        for (uint32_t i = 0; i < 65536; ++i) {
            s.pixels.push_back(static_cast<uint16_t>(i + static_cast<uint32_t>(r) * 4099u));
            s.opaque.push_back(Mix(i ^ static_cast<uint32_t>(r) << 20) % 13 != 0);
            s.alphaValues.push_back(static_cast<uint8_t>(i * 7 + static_cast<uint32_t>(r) * 8 + (i >> 8)));
        }
        return BuildShapeFrame(s);
    }

    void Check(const OpCase& c, int rotations) {
        for (int r = 0; r < rotations; ++r) {
            auto frame = AllSources(r, c.indexed);
            ASSERT_TRUE(frame);
            DrawCommand cmd = Command(c.op | (c.alpha ? kOpAlphaFlag : 0), 17 - r % 5, 9 + r % 3, &frame->frame);
            cmd.clipLeft = 3 + r % 7, cmd.clipTop = 2, cmd.clipRight = kW - 29 - r % 9, cmd.clipBottom = kH - 5;
            cmd.level = static_cast<int8_t>(c.level);
            cmd.param = c.param;
            cmd.depthMode = static_cast<uint8_t>(c.depthMode);
            cmd.depth = 50 + 13 * r;
            cmd.scaleX = c.scale;
            cmd.scaleY = c.scale < 0 ? -c.scale : c.scale;
            if (c.scale < 0) cmd.x += 200;
            const auto want = Drawn(cmd, 0, static_cast<uint32_t>(r) + 77);
            for (int width = 1; width <= 3; ++width) {
                const auto got = Drawn(cmd, width, static_cast<uint32_t>(r) + 77);
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(got[i], want[i]) << c.name << " rotation " << r << " vector width " << width << " at ("
                                               << i % kW << ", " << i / kW << ")";
            }
        }
    }

    // The picture one command draws over a pattern, with the given vectorRows setting.
    std::vector<uint16_t> Drawn(const DrawCommand& cmd, int vectorRows, uint32_t seed) {
        Target t(kW, kH);
        t.Pattern(seed);
        t.Bind();
        g_blit.vectorRows = vectorRows;
        DispatchDrawOp(cmd);
        EXPECT_TRUE(t.BorderIntact());
        return t.Inner();
    }

    std::vector<uint16_t> palette_;
    std::vector<int16_t> cells_;
    std::vector<const int16_t*> rows_;
};

const OpCase kOps[] = {
    {"copy", 0, false, -1, 0, 0, 0x10000, false},
    {"copy8", 0, false, -1, 0, 0, 0x10000, true},
    {"alpha", 0, true, -1, 0, 0, 0x10000, false},
    {"alpha8", 0, true, -1, 0, 0, 0x10000, true},
    {"solid", 2, false, -1, 0x1234, 0, 0x10000, false},
    {"solidAlpha", 2, true, -1, 0xF81F, 0, 0x10000, false},
    {"add", 4, false, -1, 0, 0, 0x10000, false},
    {"add8", 4, false, -1, 0, 0, 0x10000, true},
    {"sub", 6, false, -1, 0, 0, 0x10000, false},
    {"shadow", 10, false, -1, 0x39E7, 0, 0x10000, false},
    {"shadowAlpha", 10, true, -1, 0x39E7, 0, 0x10000, false},
    {"sourceHalf", 12, false, -1, 0xFFFF, 0, 0x10000, false},
    {"opacityAlpha", 8, true, -1, 0x0009000C, 0, 0x10000, false},
    {"scaledAlpha", 1, true, -1, 0, 0, 0x18000, false},
    {"mirroredAdd", 5, false, -1, 0, 0, -0x10000, false},
    {"halvedSub", 7, false, -1, 0, 0, 0x8000, false},
    {"depth1Copy", 50, false, -1, 0, 1, 0x10000, false},
    {"depth2Copy", 50, false, -1, 0, 2, 0x10000, false},
    {"depth1Alpha", 50, true, -1, 0, 1, 0x10000, false},
    {"depth2Shadow", 60, false, -1, 0x1082, 2, 0x10000, false},
    {"depth1Opacity", 58, false, -1, 0x0005001B, 1, 0x10000, false},
    {"depth2OpacityAlpha", 58, true, -1, 0x00100010, 2, 0x10000, false},
    {"scaledDepth1Copy", 51, false, -1, 0, 1, 0x14000, false},
    {"scaledDepth2Opacity", 59, false, -1, 0x00140007, 2, 0xC000, false},
    {"depth1Add8", 54, false, -1, 0, 1, 0x10000, true},
    {"translucent", 8, false, -1, 0x000C0014, 0, 0x10000, false},
    {"translucentClamped", 8, false, -1, 0x00400003, 0, 0x10000, false},
    {"unitScaledCopy", 1, false, -1, 0, 0, 0x10000, false},
    {"mirroredCopy", 1, false, -1, 0, 0, -0x10000, false},
    {"mirroredAlpha", 1, true, -1, 0, 0, -0x10000, false},
    {"unitScaledAlpha8", 1, true, -1, 0, 0, 0x10000, true},
    {"mirroredDepth2Copy", 51, false, -1, 0, 2, -0x10000, false},
    {"shrunkCopy", 1, false, -1, 0, 0, 0xB000, false},
    {"colourise", 26, false, -1, 0xF81F, 0, 0x10000, false},
    {"colourise8", 26, false, -1, 0x07E0, 0, 0x10000, true},
    {"scaledColourise", 27, false, -1, 0x8410, 0, 0x14000, false},
    {"depth2Colourise", 76, false, -1, 0xFFFF, 2, 0x10000, false},
};

// Each op with a vector form, as its own case.
// Each op with a vector form as its own case: parameter = format + 2 x index in kOps.
using VectorOps = DrawnBothWays;
TEST_P(VectorOps, DrawTheTablePathPicture) { Check(kOps[GetParam() >> 1], kRotations / 4 + 1); }
INSTANTIATE_TEST_SUITE_P(Ops, VectorOps, ::testing::Range(0, 2 * static_cast<int>(std::size(kOps))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return FormatName(info) + "_" + kOps[info.param >> 1].name;
                         });

// Plain copy and remap with alpha at every level, and fixed opacity with alpha at level pairs.
TEST_P(DrawnBothWays, AlphaAtEveryLevel) {
    for (int level = 0; level <= kLevelCount; ++level) {
        const OpCase c{"alphaLevel", 0, true, level, 0, 0, 0x10000, level % 2 == 1};
        Check(c, 1);
    }
    for (uint32_t s = 0; s <= 32; s += 4) {
        const OpCase c{"opacityAlpha", 8, true, -1, s | (32 - s) << 16, 0, 0x10000, false};
        Check(c, 1);
    }
}

// One-bit glyphs of several widths and strides, cut by the clip window on every side.
TEST_P(DrawnBothWays, OneBitGlyphs) {
    constexpr int kMaxStride = 5;  // 32 columns in 4 bytes, plus a spare byte for odd widths
    std::vector<uint8_t> bits(3 * kMaxStride * 20);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(Mix(static_cast<uint32_t>(i)));
    for (int width = 1; width <= 32; width += 3) {
        const GlyphSet set{3, std::min((width + 7) / 8 + width % 2, kMaxStride), width, 20, bits.data()};
        for (int r = 0; r < 6; ++r) {
            DrawCommand cmd = Command(r % 2 ? 64 : 14, -3 + 9 * r, r % 3 == 0 ? -4 : 50, &set);
            cmd.clipLeft = r == 2 ? 20 : 0, cmd.clipRight = r == 3 ? 30 + width / 2 : kW, cmd.clipBottom = kH - r;
            cmd.pitch = static_cast<uint16_t>(r % 3);
            cmd.param = 0xF81F + static_cast<uint32_t>(r);
            const auto want = Drawn(cmd, 0, static_cast<uint32_t>(r));
            ASSERT_EQ(Drawn(cmd, 2, static_cast<uint32_t>(r)), want) << "width " << width << " case " << r;
        }
    }
}

// Text: coverage cells mostly without coverage, rows of every width from 1 to 40, drawn in
// colours switched back and forth and cut by the clip window.
TEST_P(DrawnBothWays, ColourisedGlyphCells) {
    for (int width = 1; width <= 40; ++width) {
        FrameSpec spec;
        spec.width = width, spec.height = 16;
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t h = Mix(static_cast<uint32_t>(width * 1000 + y * 64 + x));
                // Blank rows, blank stretches and single covered pixels, as glyph cells have.
                const bool covered = y % 5 != 0 && (x + y) % 11 > 6;
                const uint32_t v = covered ? (h % 3 == 0 ? 31 : h % 32) : 0;
                spec.pixels.push_back(static_cast<uint16_t>(v << 10 | v << 5 | v | (h & 0x8000)));
            }
        auto frame = BuildShapeFrame(spec);
        ASSERT_TRUE(frame);
        for (int r = 0; r < 4; ++r) {
            DrawCommand cmd = Command(26, 11 + r, 7, &frame->frame);
            cmd.clipLeft = r == 1 ? 13 + width / 3 : 0, cmd.clipTop = r == 2 ? 9 : 0;
            cmd.param = r % 2 ? 0xF81F : 0x07E0;
            const auto want = Drawn(cmd, 0, static_cast<uint32_t>(r + width));
            ASSERT_EQ(Drawn(cmd, 2, static_cast<uint32_t>(r + width)), want) << "width " << width << " case " << r;
        }
    }
}

TEST_P(DrawnBothWays, EveryAlphaValueAndSource) {
    const OpCase c{"alpha", 0, true, -1, 0, 0, 0x10000, false};
    Check(c, kRotations);
}

// The light map: bright cells (where the carried error saturates), clipped partial cells, and
// tinted tables (where the vector form must step aside) all match the table path.
TEST_P(DrawnBothWays, LightMap) {
    std::vector<uint8_t> grid(22 * 20);
    for (int tint = 0; tint < 2; ++tint) {
        if (tint) SetLightTint(9, -4, 2, 3, 20);
        for (int r = 0; r < kRotations / 2 + 1; ++r) {
            for (size_t i = 0; i < grid.size(); ++i) {
                const uint32_t h = Mix(static_cast<uint32_t>(i) + static_cast<uint32_t>(r) * 1000);
                grid[i] = static_cast<uint8_t>(r % 3 == 0 ? h : r % 3 == 1 ? 200 + h % 56 : h % 242);
            }
            DrawCommand cmd = Command(34, -5 + r, 3 - r % 4, grid.data());
            cmd.clipLeft = r % 5, cmd.clipRight = kW - r % 7, cmd.clipBottom = kH - 9;
            cmd.scaleX = 20, cmd.scaleY = 19, cmd.pitch = 22;
            const auto want = Drawn(cmd, 0, static_cast<uint32_t>(r) + 5);
            ASSERT_EQ(Drawn(cmd, 1, static_cast<uint32_t>(r) + 5), want) << "rotation " << r << " tint " << tint;
            ASSERT_EQ(Drawn(cmd, 2, static_cast<uint32_t>(r) + 5), want) << "rotation " << r << " tint " << tint;
        }
    }
}

// The run walkers of the plain copy and of plain sprites with alpha (fixed pairs and a copy's
// pairs at a level): run lengths 1..72 (every size class of both vector widths) in both run
// layouts, cut by the clip window at every column offset from either side. The alpha plane has
// opaque stretches longer than a vector group beside every other byte value.
TEST_P(DrawnBothWays, RunWalkersAtEveryRunLengthAndClip) {
    constexpr int kWidth = 100, kRows = 72;
    struct Walk {
        const char* name;
        bool alpha;
        int level;
    };
    const Walk walks[] = {{"copy", false, -1}, {"alpha", true, -1}, {"alphaLevel28", true, 28}, {"alphaLevel9", true, 9},
                          {"alphaLevelFull", true, kLevelCount}};
    for (const Walk& walk : walks) {
        for (const bool records : {true, false}) {
            FrameSpec spec = blit_test::PatternSpec(kWidth, kRows, 5, false, walk.alpha);
            spec.records = records;
            spec.xOffset = records ? 3 : -2;
            // Row y: a run of y + 1 pixels at a column that moves with y, then one of (y * 5) % 9 + 1.
            for (int y = 0; y < kRows; ++y) {
                const int length = y + 1, start = (y * 7) % (kWidth - length - 12);
                const int second = start + length + 1 + y % 3, secondLength = (y * 5) % 9 + 1;
                for (int x = 0; x < kWidth; ++x) {
                    const size_t i = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
                    const bool in = (x >= start && x < start + length) || (x >= second && x < second + secondLength);
                    spec.opaque[i] = in ? 1 : 0;
                    const uint32_t h = Mix(static_cast<uint32_t>(i));
                    spec.alphaValues[i] = static_cast<uint8_t>((x + y) % 40 < 20 ? 31 : h % 4 == 0 ? 31 : h >> 24);
                }
            }
            auto frame = BuildShapeFrame(spec);
            ASSERT_TRUE(frame);
            ASSERT_TRUE(ValidateShapeFrame(frame->frame, walk.alpha));
            const int x = 40, y = 30;
            for (int cut = 0; cut <= kWidth / 2 + 8; ++cut) {
                DrawCommand cmd = Command(walk.alpha ? kOpAlphaFlag : 0, x - spec.xOffset, y, &frame->frame);
                cmd.level = static_cast<int8_t>(walk.level);
                cmd.clipLeft = x + cut, cmd.clipRight = x + kWidth - (cut * 3) % 41;
                cmd.clipTop = y + cut % 5, cmd.clipBottom = y + kRows - cut % 3;
                const auto want = Drawn(cmd, 0, static_cast<uint32_t>(cut));
                for (int width = 1; width <= 3; ++width) {
                    const auto got = Drawn(cmd, width, static_cast<uint32_t>(cut));
                    const auto at = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
                    ASSERT_EQ(at, static_cast<ptrdiff_t>(want.size()))
                        << walk.name << " " << (records ? "records" : "inline runs") << " cut " << cut << " vector width "
                        << width << " at (" << at % kW << ", " << at / kW << ")";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawnBothWays, ::testing::Values(0, 1), FormatName);

}  // namespace
