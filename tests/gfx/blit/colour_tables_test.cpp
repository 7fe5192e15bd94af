// Colour tables: exhaustive checks against per-channel models written from the channel layout,
// and the worked values of the design.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <utility>

#include "gfx/blit/blitter.h"
#include "gfx/blit/colour_tables.h"
#include "tests/gfx/blit/blit_fixture.h"
#include "tests/support/test_support.h"
#include <sstream>

namespace {

using blit_test::BlitTest;

struct Layout {
    int rShift, gShift, gBits;
    int R(uint32_t p) const { return (p >> rShift) & 31; }
    int G(uint32_t p) const { return (p >> gShift) & ((1 << gBits) - 1); }
    int B(uint32_t p) const { return p & 31; }
    uint32_t Make(int r, int g, int b) const { return static_cast<uint32_t>(r << rShift | g << gShift | b); }
};
constexpr Layout k565{11, 5, 6};
constexpr Layout k555{10, 5, 5};

class ColourTablesOfFormat : public BlitTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { StartFormat(GetParam()); }
    const Layout& L() const { return GetParam() ? k555 : k565; }
};

// Fraction table k scales each channel by k/n: 565 truncates, 555 rounds (half rounds down).
TEST_P(ColourTablesOfFormat, FractionTablesScaleEveryPixelPerChannel) {
    const int n = kLevelCount;
    const Layout& l = L();
    auto scale = [&](int v, int k) {
        if (!GetParam()) return v * k / n;
        int q = v * k / n, r = v * k % n;
        return 2 * r > n ? q + 1 : q;
    };
    for (int k = 0; k <= n; ++k) {
        const uint16_t* t = FractionTable(k);
        for (uint32_t p = 0; p < 65536; ++p) {
            if (GetParam() && (p & 0x8000)) {
                continue;
            }
            uint32_t want = l.Make(scale(l.R(p), k), scale(l.G(p), k), scale(l.B(p), k));
            ASSERT_EQ(FractionLookup(t, p), want) << "k=" << k << " p=" << p;
        }
    }
}

// Level k scales each 8-bit-expanded channel by f/255 (f = 255k/n); the green split over the two
// bytes may lose at most one step against scaling the whole channel, and never gains.
TEST_P(ColourTablesOfFormat, LevelTablesScaleEveryPixelPerChannel) {
    const int n = kLevelCount;
    const Layout& l = L();
    for (int k = 0; k <= n; ++k) {
        const int f = 255 * k / n;
        const uint16_t* t = LevelTable(k);
        for (uint32_t p = 0; p < 65536; ++p) {
            if (GetParam() && (p & 0x8000)) continue;
            const uint32_t q = LevelLookup(t, p);
            ASSERT_EQ(l.R(q), ((l.R(p) << 3) * f / 255) >> 3) << p;
            ASSERT_EQ(l.B(q), ((l.B(p) << 3) * f / 255) >> 3) << p;
            const int shift = l.gBits == 6 ? 2 : 3;
            const int exact = ((l.G(p) << shift) * f / 255) >> shift;
            ASSERT_LE(l.G(q), exact) << p;
            ASSERT_GE(l.G(q), exact - 1) << p;
        }
        if (k == n) {
            for (uint32_t p = 0; p < 65536; ++p)
                if (!(GetParam() && (p & 0x8000))) {
                    ASSERT_EQ(LevelLookup(t, p), p);
                }
        }
    }
}

// Grey level k writes one grey into all channels; level 0 is black; at level n the grey is within
// a few steps of the luminance of the pixel, and it never grows with a lower level.
TEST_P(ColourTablesOfFormat, GreyTablesGiveOneGreyPerPixel) {
    const int n = kLevelCount;
    const Layout& l = L();
    for (uint32_t p = 0; p < 65536; ++p) {
        if (GetParam() && (p & 0x8000)) continue;
        int previous = -1;
        for (int k = 0; k <= n; ++k) {
            const uint32_t q = LevelLookup(GreyTable(k), p);
            const int y = l.B(q);
            ASSERT_EQ(l.R(q), y);
            ASSERT_EQ(l.G(q), l.gBits == 6 ? y << 1 : y);
            if (k == 0) {
                ASSERT_EQ(y, 0);
            }
            ASSERT_GE(y, previous);
            previous = y;
        }
        // 565 weighs the channels like luminance; 555 uses its own weights (138, 90, 28).
        const double g5 = l.gBits == 6 ? l.G(p) / 2.0 : l.G(p);
        const double lum = GetParam() ? (138 * l.R(p) + 90 * g5 + 28 * l.B(p)) / 256.0
                                      : 0.299 * l.R(p) + 0.587 * g5 + 0.114 * l.B(p);
        ASSERT_NEAR(previous, lum, 4.0) << p;
    }
}

TEST_P(ColourTablesOfFormat, AlphaTablesPairComplementaryFractions) {
    for (int i = 0; i < 256; ++i) {
        const int k = (i & 31) * kLevelCount / 31;
        EXPECT_EQ(g_colour.alphaPairs[i].src, FractionTable(k));
        EXPECT_EQ(g_colour.alphaPairs[i].dst, FractionTable(kLevelCount - k));
        EXPECT_EQ(g_colour.alphaFractions[i], FractionTable(std::min(i, 31) * kLevelCount / 31));
    }
}

TEST_P(ColourTablesOfFormat, ApplyColourLevelLeavesOutOfRangeLevelsAlone) {
    EXPECT_EQ(ApplyColourLevel(0x1234, -1), 0x1234u);
    EXPECT_EQ(ApplyColourLevel(0x1234, kLevelCount), 0x1234u);
    EXPECT_EQ(ApplyColourLevel(0x7FFF, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ColourTablesOfFormat, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "RGB555" : "RGB565"; });

TEST_F(BlitTest, LevelTableWorkedExamples) {
    EXPECT_EQ(ApplyColourLevel(0xFFFF, 31), 0xF79Eu);  // 247/255 of white
    EXPECT_EQ(FractionLookup(FractionTable(1), 0x001F), 0u);  // 565 truncates 31/32
    StartFormat(1);
    EXPECT_EQ(FractionLookup(FractionTable(1), 0x001F), 1u);  // 555 rounds 31/32 up
}

// Additive: the sum of two pixels, each channel saturating, a carry out of one channel still
// adding one to the channel above; 555 keeps bit 15 on a red overflow.
TEST_P(ColourTablesOfFormat, CarryTableSaturatesLikeAChannelModel) {
    const bool is555 = GetParam();
    const Layout& l = L();
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        uint32_t s = rng() & (is555 ? 0x7FFF : 0xFFFF), d = rng() & (is555 ? 0x7FFF : 0xFFFF);
        int b = l.B(s) + l.B(d), cb = b > 31;
        int g = l.G(s) + l.G(d) + cb, gmax = (1 << l.gBits) - 1, cg = g > gmax;
        int r = l.R(s) + l.R(d) + cg, cr = r > 31;
        uint32_t want = l.Make(cr ? 31 : r, cg ? gmax : g, cb ? 31 : b) | (is555 && cr ? 0x8000 : 0);
        uint32_t sum = s + d;
        uint32_t got = (sum & 0xFFFF) | g_colour.carry[((s ^ d ^ sum) >> 5) & 0xFFF];
        ASSERT_EQ(got, want) << std::hex << s << " + " << d;
    }
}

TEST_F(BlitTest, TintTableWorkedExample) {
    // 565, level 16 of 32, red shift +4: red 31 becomes 15 + 3 (sine entry 60 is 65220).
    EXPECT_EQ(g_colour.sine[60], 65220);
    SetLightTint(4, 0, 0, 0, kLevelCount);
    const uint16_t* t = TintTable(16);
    EXPECT_EQ(FractionLookup(t, 0xF800) >> 11, 18u);
    EXPECT_EQ(FractionLookup(t, 0x0000), 0u);
    SetLightTint(31, 0, 0, 0, kLevelCount);
    // Every red comes back, except red 1, which level 16 takes to 0, where the curve is flat.
    EXPECT_EQ(FractionLookup(TintTable(16), 1u << 11) >> 11, 0u);
    for (int r = 2; r < 32; ++r)
        EXPECT_EQ(FractionLookup(TintTable(16), static_cast<uint32_t>(r) << 11) >> 11, static_cast<uint32_t>(r));
    SetLightTint(-31, -31, -31, 0, kLevelCount);
    for (uint32_t p = 0; p < 65536; p += 97) {  // a negative shift only darkens
        uint32_t dark = FractionLookup(TintTable(16), p), plain = FractionLookup(FractionTable(16), p);
        EXPECT_LE(dark >> 11, plain >> 11);
        EXPECT_LE(dark & 31, plain & 31);
    }
    SetLightTint(0, 0, 0, 0, kLevelCount);
    for (uint32_t p = 0; p < 65536; p += 13) EXPECT_EQ(FractionLookup(TintTable(16), p), FractionLookup(FractionTable(16), p));
}

TEST_F(BlitTest, ColouriseTableCoversColourOverDarkenedDestination) {
    ASSERT_EQ(SetColouriseColour(0xF800, 0), 1);
    EXPECT_EQ(CheckColouriseTable(), 1);
    const ColouriseEntry& full = g_colour.colourise[31];
    EXPECT_EQ(full.colour, 0xF800u);
    EXPECT_EQ(LevelLookup(full.table, 0xFFFF), 0u);  // destination scaled to 0/n
    const ColouriseEntry& none = g_colour.colourise[0];
    EXPECT_EQ(none.colour, 0u);
    EXPECT_EQ(LevelLookup(none.table, 0x1234), 0x1234u);
    StopBlitter();
    EXPECT_EQ(CheckColouriseTable(), 0);
    EXPECT_EQ(SetColouriseColour(0xF800, 0), 0);
}

// The colourise tables of recent colours are kept: switching back and forth between more colours
// than are kept, and rebuilding the level tables, always leaves the current colour's entries.
TEST_P(ColourTablesOfFormat, ColouriseTableFollowsEveryColourChange) {
    const int is555 = GetParam();
    auto expected = [&](uint32_t colour, int i) {
        const int n = kLevelCount;
        const int k = (i & 31) * n / 31;
        const uint32_t r = static_cast<uint32_t>(L().R(colour) * k / n), g = static_cast<uint32_t>(L().G(colour) * k / n),
                       b = static_cast<uint32_t>(L().B(colour) * k / n);
        return std::make_pair(L().Make(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)), LevelTable(n - k));
    };
    auto holds = [&](uint32_t colour) {
        for (int i = 0; i < 256; ++i) {
            const auto [c, t] = expected(colour, i);
            if (g_colour.colourise[i].colour != c || g_colour.colourise[i].table != t) return false;
        }
        return CheckColouriseTable() == 1;
    };
    const uint32_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x1234, 0x8410, 0x7BEF, 0x0001, 0xABCD, 0x5555, 0x0000};
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(colours); ++i) {
            // Back and forth: each colour, then the first again, then the one before.
            for (uint32_t c : {colours[i], colours[0], colours[i > 0 ? i - 1 : 0], colours[i]}) {
                ASSERT_EQ(SetColouriseColour(c, is555), 1);
                ASSERT_TRUE(holds(c)) << "colour " << c << " round " << round;
            }
        }
        // New level tables (same size, another block): no entry may point into the old block.
        ASSERT_EQ(BuildRendererTables(kLevelCount), 1);
    }
}

TEST_F(BlitTest, InterpolationAndLightLevels) {
    auto interp = [](int a, int b, int s) { return g_colour.interpolation[(a * 256 + b) * 16 + s]; };
    EXPECT_EQ(interp(0, 255, 15), 239);
    EXPECT_EQ(interp(255, 0, 15), 16);
    EXPECT_EQ(interp(7, 9, 0), 7);
    auto level = [](int i) { return static_cast<int>((g_colour.lightLevels[i] - g_colour.tints) / kFractionTableSize); };
    EXPECT_EQ(level(0), 0);
    EXPECT_EQ(level(3), 0);
    EXPECT_EQ(level(4), 1);
    EXPECT_EQ(level(11), 1);
    EXPECT_EQ(level(12), 2);
    EXPECT_EQ(level(255), 32);
    for (int i = 255; i < 512; ++i) EXPECT_EQ(g_colour.lightLevels[i], g_colour.lightLevels[255]);
}

TEST(Angles, TurnFunctions) {
    EXPECT_EQ(SinTurn(64), 65536);
    EXPECT_EQ(CosTurn(0), 65536);
    EXPECT_EQ(CosTurn(128), -65536);
    EXPECT_EQ(TanTurn(64), 0x7FFFFFFF);
    EXPECT_EQ(TanTurn(192), 0x7FFFFFFF);
    EXPECT_EQ(CotTurn(0), 0x7FFFFFFF);
    EXPECT_EQ(CotTurn(128), 0x7FFFFFFF);
    EXPECT_EQ(TanTurn(32), 65535);  // tan(pi/4) a hair under 1 with pi = 3.1415926535
    for (int a = 0; a < 256; ++a) {
        EXPECT_NEAR(SinTurn(a), 65536.0 * std::sin(a * M_PI / 128), 1.0);
        EXPECT_NEAR(CosTurn(a), 65536.0 * std::cos(a * M_PI / 128), 1.0);
    }
}

// The HSV conversions against Python's colorsys on a grid of colours.
TEST(Hsv, MatchesPythonColorsys) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::string out;
    const std::string script =
        "import colorsys\n"
        "for r in range(0,256,17):\n"
        " for g in range(0,256,51):\n"
        "  for b in range(0,256,85):\n"
        "   h,s,v=colorsys.rgb_to_hsv(r/255,g/255,b/255)\n"
        "   print(r,g,b,int(h*255+0.5),int(s*255+0.5),int(v*255+0.5))\n";
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out), 0);
    std::istringstream in(out);
    int r, g, b, h, s, v, lines = 0;
    while (in >> r >> g >> b >> h >> s >> v) {
        int H, S, V;
        ASSERT_TRUE(RgbToHsv(r, g, b, &H, &S, &V));
        EXPECT_EQ(S, s) << r << "," << g << "," << b;
        EXPECT_EQ(V, v);
        if (s) {
            EXPECT_NEAR(H, h, 1) << r << "," << g << "," << b;
        }
        int R, G, B;
        if (H < 255 && HsvToRgb(H, S, V, &R, &G, &B)) {
            EXPECT_NEAR(R, r, 3);
            EXPECT_NEAR(G, g, 3);
            EXPECT_NEAR(B, b, 3);
        }
        ++lines;
    }
    EXPECT_GT(lines, 100);
    int x, y, z;
    EXPECT_FALSE(RgbToHsv(256, 0, 0, &x, &y, &z));
    EXPECT_FALSE(HsvToRgb(255, 10, 10, &x, &y, &z));
}

TEST_F(BlitTest, ClipToWindowReportsRelativeToFirstCorner) {
    g_blit.clipLeft = 0, g_blit.clipTop = 0, g_blit.clipRight = 640, g_blit.clipBottom = 480;
    ASSERT_EQ(ClipToWindow(10, 10, 0, 0), 1);
    EXPECT_EQ(g_blit.firstColumn, -10);
    EXPECT_EQ(g_blit.endColumn, 0);
    EXPECT_EQ(g_blit.visibleWidth, 10);
    g_blit.clipLeft = 0, g_blit.clipTop = 0, g_blit.clipRight = 640, g_blit.clipBottom = 480;
    EXPECT_EQ(ClipToWindow(700, 10, 800, 20), 0);
    EXPECT_EQ(g_blit.clipTop, 0);  // the rows are left alone once the columns are empty
}

}  // namespace
