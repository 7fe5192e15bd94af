// Map tiles through the tile index against jpegtran -crop of the same tile decoded by djpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "gfx/image/jpeg_picture.h"
#include "tests/gfx/image/picture_fixture.h"

namespace {

using picture_test::Bytes;
using picture_test::Reference;
using testing_support::TempDir;

// Checks that single map tiles can be decoded from the middle of a JPEG. JpegBuildTileIndex scans
// the picture once and stores decoder states, JpegTileOpen takes the picture together with that
// index, and JpegDecodeTile then restores a state and decodes a run of tiles from there. The open
// picture is state shared by these calls, so a tile can be decoded only after a successful open.
// Pixels are compared with reference tiles, the index bytes with a separate Python model, and the
// last test feeds in bad positions, entries and pictures.
struct TileCase {
    const char* name;
    const char* source;
    int width, height;
    int tileW, tileH;
    std::vector<std::string> options;
};

// Sizes chosen for odd tile counts across and pictures that end in a partial tile.
const std::vector<TileCase>& TileCases() {
    // The tile size is 8 times the sampling factors, so 2x1 gives 16x8. At 88 wide there are 5
    // whole tiles of 16 but 6 coded MCUs a row, and the decoder has to step over the sixth. With
    // "5B" and 11 MCUs a row the restarts move: columns 5 and 10 in the first row, 4 and 9 in the
    // second.
    static const std::vector<TileCase> cases = {
        {"grey", "grey", 72, 40, 8, 8, {}},
        {"grey_restart", "grey", 72, 40, 8, 8, {"-restart", "3B"}},
        {"s444_restart", "rgb", 88, 48, 8, 8, {"-sample", "1x1", "-restart", "1"}},
        {"s422", "rgb", 88, 48, 16, 8, {"-sample", "2x1"}},
        {"s420", "rgb", 88, 48, 16, 16, {"-sample", "2x2", "--com", "--app12"}},
        {"s420_restart", "rgb", 88, 48, 16, 16, {"-sample", "2x2", "-restart", "2B"}},
        {"s440", "rgb", 88, 48, 8, 16, {"-sample", "1x2", "-restart", "5B"}},
    };
    return cases;
}

class JpegTiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!picture_test::HaveJpegTools()) GTEST_SKIP() << "cjpeg, djpeg, jpegtran or python3 missing";
        ASSERT_TRUE(Reference({"source", "88", "48", "1", dir_ / "rgb.ppm"}));
        ASSERT_TRUE(Reference({"source", "72", "40", "2", dir_ / "grey.pgm"}));
    }
    // An ASSERT leaves the test body early, so the picture is closed here too. This also runs when
    // nothing is open, as after a skip or after a loop that has closed its own picture.
    void TearDown() override { JpegTileClose(); }
    // Uses only the name, source and options of the case; the sizes serve the checks and do not
    // change the file.
    std::string Make(const TileCase& c) {
        std::string out = dir_ / (std::string(c.name) + ".jpg");
        std::vector<std::string> args = {"jpeg", dir_ / (std::string(c.source) + (c.source[0] == 'g' ? ".pgm" : ".ppm")), out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_TRUE(Reference(args));
        return out;
    }
    TempDir dir_;
};

TEST_F(JpegTiles, EveryTileEqualsTheCroppedTileDecodedByDjpeg) {
    std::mt19937 rng(11);
    for (const TileCase& c : TileCases()) {
        SCOPED_TRACE(c.name);
        std::string jpg = Make(c);
        ASSERT_TRUE(Reference({"tiles", jpg, std::to_string(c.tileW), std::to_string(c.tileH), dir_ / c.name}));
        std::vector<uint8_t> data = Bytes(jpg);
        std::vector<uint8_t> index;
        ASSERT_EQ(JpegBuildTileIndex(data.data(), data.size(), &index), 1);
        // Integer division drops the partial tile at the edge: 88 / 16 gives 5.
        int across = c.width / c.tileW, down = c.height / c.tileH;
        // Two neighbouring tiles of width 8 share one index entry, and an odd last tile has one to
        // itself: 11 across need (11 + 1) / 2 = 6 entries. Wider tiles have one entry each.
        int perRow = c.tileW == 8 ? (across + 1) / 2 : across;
        ASSERT_EQ(index.size(), static_cast<size_t>(perRow * down) * kJpegTileEntrySize);
        int w = 0, h = 0;
        ASSERT_EQ(JpegTileOpen(data.data(), data.size(), index.data(), index.size(), &w, &h), 1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        int tw = 0, th = 0, ta = 0, td = 0;
        ASSERT_EQ(JpegTileGeometry(&tw, &th, &ta, &td), 1);
        EXPECT_EQ(tw, c.tileW);
        EXPECT_EQ(th, c.tileH);
        EXPECT_EQ(ta, across);
        EXPECT_EQ(td, down);
        size_t tileBytes = static_cast<size_t>(c.tileW) * c.tileH * 2;
        for (int kind = 0; kind <= 3; ++kind) {
            std::vector<uint8_t> ref = Bytes(dir_ / (std::string(c.name) + ".k" + std::to_string(kind)));
            ASSERT_EQ(ref.size(), tileBytes * across * down);
            auto expectedRow = [&](int x, int y, int count) {
                std::vector<uint8_t> out(tileBytes * count);
                for (int t = 0; t < count; ++t)
                    for (int r = 0; r < c.tileH; ++r)
                        std::memcpy(&out[(static_cast<size_t>(r) * count * c.tileW + t * c.tileW) * 2],
                                    &ref[tileBytes * (y * across + x + t) + static_cast<size_t>(r) * c.tileW * 2], c.tileW * 2);
                return out;
            };
            // Single tiles in random order.
            std::vector<int> order(across * down);
            for (int i = 0; i < across * down; ++i) order[i] = i;
            // In shuffled order a tile seldom follows its left neighbour, so it must decode
            // correctly from its index entry and not from state left by the call before.
            std::shuffle(order.begin(), order.end(), rng);
            for (int i : order) {
                int x = i % across, y = i / across;
                std::vector<uint8_t> got(tileBytes);
                ASSERT_EQ(JpegDecodeTile(x, y, 1, got.data(), c.tileW, kind), 1);
                EXPECT_TRUE(got == expectedRow(x, y, 1)) << "kind " << kind << " tile " << x << "," << y;
            }
            // Runs of several tiles, starting at odd and even positions, up to the row's end.
            for (int y = 0; y < down; ++y) {
                // With 8-wide tiles, x = 1 starts on the second tile of a shared entry, so the
                // first must be passed over. across - 3 makes the run end exactly on the last
                // whole tile, such as 8 to 10 of 11.
                for (int x : {0, 1, across - 3}) {
                    int count = std::min(3, across - x);
                    std::vector<uint8_t> got(tileBytes * count);
                    ASSERT_EQ(JpegDecodeTile(x, y, count, got.data(), c.tileW * count, kind), 1);
                    EXPECT_TRUE(got == expectedRow(x, y, count)) << "kind " << kind << " run " << x << "," << y;
                }
            }
        }
        // Closed while data and index still exist; both go away at the end of this pass.
        JpegTileClose();
    }
}

TEST_F(JpegTiles, IndexEqualsAnIndependentModelOfThe6bBitReader) {
    for (const TileCase& c : TileCases()) {
        std::string jpg = Make(c);
        std::vector<uint8_t> data = Bytes(jpg), index;
        ASSERT_EQ(JpegBuildTileIndex(data.data(), data.size(), &index), 1);
        std::string model;
        ASSERT_EQ(testing_support::RunTool({picture_test::Python(),
                                            testing_support::SourceDir() + "/tests/gfx/image/tile_index_model.py", jpg},
                                           &model),
                  0);
        std::string hex;
        static const char digits[] = "0123456789abcdef";
        // Lower-case hex with one entry per line, which is the layout the model prints, so the
        // whole text can be compared at once.
        for (size_t i = 0; i < index.size(); ++i) {
            hex += digits[index[i] >> 4];
            hex += digits[index[i] & 15];
            if (i % kJpegTileEntrySize == kJpegTileEntrySize - 1) hex += '\n';
        }
        // The model's entries, each of which it also restored and decoded on its own.
        EXPECT_EQ(model, hex + "resume ok\n") << c.name;
    }
}

TEST_F(JpegTiles, FirstEntryHoldsOnlyTheRestartInterval) {
    std::vector<uint8_t> data = Bytes(Make({"r", "rgb", 88, 48, 16, 16, {"-restart", "3B"}}));
    std::vector<uint8_t> index;
    ASSERT_EQ(JpegBuildTileIndex(data.data(), data.size(), &index), 1);
    uint8_t expected[kJpegTileEntrySize] = {};
    // Byte 17 counts the MCUs left before the next restart, and at the first tile the full
    // interval of 3 is still ahead.
    expected[17] = 3;
    EXPECT_EQ(std::memcmp(index.data(), expected, kJpegTileEntrySize), 0);
    // Tile 3 of the first row starts right at a restart: countdown 0, marker number still 0.
    const uint8_t* e = index.data() + 3 * kJpegTileEntrySize;
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[17], 0);
    EXPECT_EQ(e[18], 0);
}

TEST_F(JpegTiles, RefusesPositionsEntriesAndPicturesItCannotDecode) {
    std::vector<uint8_t> data = Bytes(Make({"s", "rgb", 88, 48, 16, 16, {"-sample", "2x2", "-restart", "2B"}}));
    std::vector<uint8_t> index;
    ASSERT_EQ(JpegBuildTileIndex(data.data(), data.size(), &index), 1);
    int w = 0, h = 0;
    // Room for eight 16x16 tiles at 2 bytes a pixel; the longest run decoded below is five.
    std::vector<uint8_t> out(16 * 16 * 2 * 8);
    ASSERT_EQ(JpegTileOpen(data.data(), data.size(), index.data(), index.size(), &w, &h), 1);
    EXPECT_EQ(JpegDecodeTile(5, 0, 1, out.data(), 16, 0), 0);   // beyond the tiles across (5 of 88 / 16)
    EXPECT_EQ(JpegDecodeTile(3, 0, 3, out.data(), 48, 0), 0);   // a run past the row's end
    EXPECT_EQ(JpegDecodeTile(0, 3, 1, out.data(), 16, 0), 0);   // beyond the tiles down
    EXPECT_EQ(JpegDecodeTile(-1, 0, 1, out.data(), 16, 0), 0);
    EXPECT_EQ(JpegDecodeTile(0, 0, 0, out.data(), 16, 0), 0);
    EXPECT_EQ(JpegDecodeTile(0, 0, 2, out.data(), 31, 0), 0);   // row shorter than the tiles
    EXPECT_EQ(JpegDecodeTile(0, 0, 1, out.data(), 16, 4), 0);   // kinds 0-3 only
    EXPECT_EQ(JpegDecodeTile(4, 2, 1, out.data(), 16, 0), 1);
    // A short index: the last entry is missing.
    ASSERT_EQ(JpegTileOpen(data.data(), data.size(), index.data(), index.size() - 1, &w, &h), 1);
    EXPECT_EQ(JpegDecodeTile(4, 2, 1, out.data(), 16, 0), 0);
    EXPECT_EQ(JpegDecodeTile(3, 2, 1, out.data(), 16, 0), 1);
    // Damaged entries: impossible states and offsets past the entropy data.
    struct Damage {
        size_t offset;
        uint8_t value;
    };
    const Damage damages[] = {{0, 8}, {1, 0x12}, {1, 0xFF}, {16, 33}, {5, 0xFF}, {17, 0xFF}};
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = index;
        // Entry 7 belongs to tile (2, 1), as 1 * 5 + 2 = 7. The open accepts each damaged index,
        // so the refusal has to come from JpegDecodeTile. The last case sets the restart countdown
        // to 255 where the interval is 2.
        bad[kJpegTileEntrySize * 7 + d.offset] = d.value;
        ASSERT_EQ(JpegTileOpen(data.data(), data.size(), bad.data(), bad.size(), &w, &h), 1);
        EXPECT_EQ(JpegDecodeTile(2, 1, 1, out.data(), 16, 0), 0) << d.offset;
    }
    // Random entropy data under a valid entry never reads past the data.
    std::vector<uint8_t> noisy = data;
    std::mt19937 rng(5);
    // Despite the name this is the point 200 bytes before the end. The noise starts there and
    // spares the final two bytes, the end marker, so the headers stay readable and the open still
    // succeeds.
    size_t headerEnd = data.size() - 200;
    for (size_t i = headerEnd; i < noisy.size() - 2; ++i) noisy[i] = static_cast<uint8_t>(rng());
    ASSERT_EQ(JpegTileOpen(noisy.data(), noisy.size(), index.data(), index.size(), &w, &h), 1);
    // Covers all 15 tiles. The result is not checked, because random bits may happen to decode or
    // may be refused.
    for (int y = 0; y < 3; ++y) JpegDecodeTile(0, y, 5, out.data(), 80, 0);
    // Horizontal sampling 3 and progressive pictures are refused.
    std::vector<uint8_t> wide = Bytes(Make({"h3", "rgb", 88, 48, 24, 8, {"-sample", "3x1"}}));
    EXPECT_EQ(JpegTileOpen(wide.data(), wide.size(), index.data(), index.size(), &w, &h), 0);
    EXPECT_EQ(JpegBuildTileIndex(wide.data(), wide.size(), &index), 0);
    std::vector<uint8_t> progressive = Bytes(Make({"p", "rgb", 88, 48, 16, 16, {"-progressive"}}));
    EXPECT_EQ(JpegTileOpen(progressive.data(), progressive.size(), index.data(), index.size(), &w, &h), 0);
    EXPECT_EQ(JpegTileOpen(nullptr, 0, index.data(), index.size(), &w, &h), 0);
    EXPECT_EQ(JpegDecodeTile(0, 0, 1, out.data(), 16, 0), 0);  // nothing open after a failed open
}

}  // namespace
