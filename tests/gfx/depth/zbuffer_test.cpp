// Shape depth data: the two builds, the mask of a chain, depth files (names, writing, damaged
// files rebuilt), depth blocks, the cache's eviction by age and the drawing into a target.
#include "gfx/depth/zbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/shape/shape_frame.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// One run of the depth stream: four bytes, the signed value and then the count, each with its low
// byte first.
struct DRun {
    int16_t value;
    uint16_t count;
    bool operator==(const DRun&) const = default;
};

// Stops at the last whole run; one to three bytes left at the end are ignored.
std::vector<DRun> Runs(const uint8_t* data, size_t size) {
    std::vector<DRun> out;
    for (size_t i = 0; i + 4 <= size; i += 4)
        out.push_back({static_cast<int16_t>(data[i] | data[i + 1] << 8), static_cast<uint16_t>(data[i + 2] | data[i + 3] << 8)});
    return out;
}
std::vector<uint8_t> RunBytes(const std::vector<DRun>& runs) {
    std::vector<uint8_t> b;
    for (const DRun& r : runs) {
        // Going through the unsigned type keeps the two's complement bits, so {-4, 12} becomes the
        // bytes FC FF 0C 00 and Runs reads it back as -4.
        const uint16_t v = static_cast<uint16_t>(r.value);
        b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(r.count),
                           static_cast<uint8_t>(r.count >> 8)});
    }
    return b;
}
// Builds a file with a 24-byte header: width at 0, height at 4, byte count of the runs at 16. The
// size is a separate argument so that a test can state one that does not match the runs that
// follow.
std::vector<uint8_t> DepthFile(int32_t w, int32_t h, uint32_t size, const std::vector<uint8_t>& runs) {
    std::vector<uint8_t> b(24, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, static_cast<uint32_t>(w)), put(4, static_cast<uint32_t>(h)), put(16, size);
    b[8] = 0xFF, b[9] = 0x7F;
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

// A 4 x 3 frame: row 0 stores columns 1-2, row 1 column 0, row 2 columns 0-3; hot-spot (2, 3).
FileFrame SmallFrame() {
    FileFrame f;
    // The hot-spot row 3 lies just below the last row 2, so a column whose lowest pixel is in row
    // 2 gets the per-column value 3 - 2 = 1.
    f.width = 4, f.height = 3, f.hotX = 2, f.hotY = 3;
    f.runs = {{0, 1, Px16({1, 2})}, {1, 0, Px16({3})}, {2, 0, Px16({4, 5, 6, 7})}};
    return f;
}
// The mask of SmallFrame with value v, row-major.
std::vector<int16_t> SmallMask(int16_t v) {
    // Reads as three rows of four cells, with E where SmallFrame stores no pixel.
    const int16_t E = kDepthEmpty;
    return {E, v, v, E, v, E, E, E, v, v, v, v};
}

// Holds a cache and a target with a canary border. MakeTarget sets up both and may be called again
// for a fresh target; At and BorderIntact then inspect what a draw left behind.
class DepthTest : public ShapeTest {
protected:
    // A target of w x h cells inside a border of canaries.
    void MakeTarget(int w, int h, int16_t fill = kDepthEmpty) {
        tw_ = w, th_ = h;
        cells_.assign(static_cast<size_t>(w + 2 * kMargin) * (h + 2 * kMargin), kCanary);
        rows_.clear();
        for (int y = 0; y < h; ++y) {
            // Rows are w + 16 cells apart in cells_. For a target 4 cells wide the first row
            // starts at 8 * 20 + 8 = 168, leaving eight canaries on each side.
            int16_t* row = &cells_[static_cast<size_t>(y + kMargin) * (w + 2 * kMargin) + kMargin];
            std::fill(row, row + w, fill);
            // The pointers stay valid because cells_ got its full size before this loop and
            // changes only in the next MakeTarget.
            rows_.push_back(row);
        }
        z_.SetTarget(rows_.data(), w, h);
    }
    int16_t At(int x, int y) const { return rows_[static_cast<size_t>(y)][x]; }
    // A draw that leaves the target horizontally lands in the side margins of a row, and one that
    // leaves it vertically in the rows above or below, so both show up as a changed canary.
    bool BorderIntact() const {
        const int stride = tw_ + 2 * kMargin;
        for (int y = 0; y < th_ + 2 * kMargin; ++y)
            for (int x = 0; x < stride; ++x) {
                const bool inside = y >= kMargin && y < kMargin + th_ && x >= kMargin && x < kMargin + tw_;
                if (!inside && cells_[static_cast<size_t>(y) * stride + x] != kCanary) return false;
            }
        return true;
    }
    // The shape is loaded by its name with backslashes, while the file is written under a path
    // with forward slashes. A shape that is not ready is reported here but the handle is still
    // returned, so callers check it themselves.
    ShapeHandle* Load(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string file = name;
        std::replace(file.begin(), file.end(), '\\', '/');
        Write(file, bytes);
        ShapeHandle* h = LoadLocalShape(name.c_str());
        EXPECT_TRUE(h && h->state == kShapeReady) << name;
        return h;
    }
    static constexpr int kMargin = 8;
    static constexpr int16_t kCanary = 0x1234;
    CZBuffer z_;
    std::vector<int16_t> cells_;
    std::vector<int16_t*> rows_;
    int tw_ = 0, th_ = 0;
};

}  // namespace

TEST(DepthRuns, OneTransparentPixelStartsWithTheEmptyRun) {
    const std::vector<uint8_t> b = EncodeDepthPerPixel({kDepthEmpty}, 1, 1);
    // The stream opens with a run of value 0 and length 0 before the single empty cell.
    EXPECT_EQ(Runs(b.data(), b.size()), (std::vector<DRun>{{0, 0}, {kDepthEmpty, 1}}));
}

TEST(DepthRuns, PerPixelRunsSplitAt32767AndRoundTrip) {
    // One column of 70000 stored pixels above 3 empty ones (column-major, bottom-up).
    std::vector<int16_t> grid(70003, 5);
    // The empty cells are at the bottom, and the stream runs upwards, so they come first in it.
    grid[70000] = grid[70001] = grid[70002] = kDepthEmpty;
    const std::vector<uint8_t> b = EncodeDepthPerPixel(grid, 1, 70003);
    // No run is longer than 32767, so the 70000 equal cells need three: 70000 - 2 * 32767 leaves
    // 4466 for the last.
    EXPECT_EQ(Runs(b.data(), b.size()),
              (std::vector<DRun>{{0, 0}, {kDepthEmpty, 3}, {5, 32767}, {5, 32767}, {5, 70000 - 2 * 32767}}));
    ZShapeData d{1, 70003, kDepthEmpty, 0, static_cast<int32_t>(b.size()), b.data()};
    std::vector<int16_t> back;
    ASSERT_TRUE(DecodeDepthRuns(d, &back));
    EXPECT_EQ(back, grid);
}

TEST(DepthRuns, PerColumnValueIsTheBaseMinusTheLowestStoredRow) {
    const std::vector<int16_t> mask = SmallMask(0);
    // The last argument is the base row 3. Each column has its lowest pixel in row 2, so every
    // stored cell gets the value 1.
    const std::vector<uint8_t> b = EncodeDepthPerColumn(mask, 4, 3, 3);
    const int16_t E = kDepthEmpty;
    // Column 0: rows 2, 1 stored, row 0 not; column 1: 2 stored, 1 not, 0 stored; ...
    EXPECT_EQ(Runs(b.data(), b.size()), (std::vector<DRun>{{1, 2}, {E, 1}, {1, 1}, {E, 1}, {1, 1}, {1, 1}, {E, 1}, {1, 1},
                                                          {1, 1}, {E, 2}}));
    ZShapeData d{4, 3, E, 0, static_cast<int32_t>(b.size()), b.data()};
    std::vector<int16_t> back;
    ASSERT_TRUE(DecodeDepthRuns(d, &back));
    EXPECT_EQ(back, SmallMask(1));
}

TEST(DepthRuns, CoverCheck) {
    // The counts add up to 0 + 5 + 7 = 12, and a zero-length run is allowed. The sum has to match
    // exactly, so both 11 and 13 are refused.
    const std::vector<uint8_t> good = RunBytes({{0, 0}, {3, 5}, {kDepthEmpty, 7}});
    EXPECT_TRUE(DepthRunsCover(good.data(), good.size(), 12));
    EXPECT_FALSE(DepthRunsCover(good.data(), good.size(), 13));
    EXPECT_FALSE(DepthRunsCover(good.data(), good.size(), 11));
    // One byte less leaves an incomplete last run, which is refused as well.
    EXPECT_FALSE(DepthRunsCover(good.data(), good.size() - 1, 12));
    EXPECT_TRUE(DepthRunsCover(nullptr, 0, 0));
}

TEST(DepthFileNames, FromTheShapeName) {
    const struct {
        // The six characters of "SHAPE\" are dropped and the rest is cut at its first '.'. A colon
        // or a control character gives no file name at all. The literal with \x01 is split because
        // the B after it would otherwise be read as another hex digit.
        const char* shape;
        const char* file;
    } cases[] = {
        {"SHAPE\\MONSTER\\A.SHP", "zdata\\MONSTER\\A.z"},
        {"SHAPE\\TREE.X.SHP", "zdata\\TREE.z"},
        {"SHAPE\\B", "zdata\\B.z"},
        {"ABCDE", ""},                             // shorter than six characters
        {"SHAPE\\..\\..\\ETC\\X.SHP", "zdata\\.z"},  // cut at the first '.': no ".." is left
        {"SHAPE\\A\\..\\B.SHP", "zdata\\A\\.z"},
        {"SHAPE\\A:B.SHP", ""},
        {"SHAPE\\A\x01" "B.SHP", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DepthFileName(c.shape), c.file) << c.shape;
}

TEST_F(DepthTest, BuildsSavesAndReadsTheDepthFile) {
    ShapeHandle* h = Load("monster\\a.shp", EncodeChain({SmallFrame()}));
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->name, "SHAPE\\MONSTER\\A.SHP");
    // Neither the cache nor the game folder has this shape yet, so this call builds the data from
    // the pixels, keeps them under id 7 and writes the file.
    const ZShapeData* d = z_.GetDepthData(7, h, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(d->height, 3);
    std::vector<int16_t> grid;
    ASSERT_TRUE(DecodeDepthRuns(*d, &grid));
    EXPECT_EQ(grid, SmallMask(0));
    EXPECT_TRUE(z_.Holds(7));
    // Only the run bytes count towards the cache's size, not the 24 bytes of the file header.
    EXPECT_EQ(z_.BytesHeld(), d->size);

    const std::vector<uint8_t> file = testing_support::ReadBytes(Path("zdata/MONSTER/A.z"));
    ASSERT_EQ(file.size(), 24u + static_cast<size_t>(d->size));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 24, file.end()), std::vector<uint8_t>(d->data, d->data + d->size));
    // Comparing single low bytes is enough here: width, height and the run bytes of a 12-cell
    // shape are all far below 256.
    EXPECT_EQ(file[0], 4);
    EXPECT_EQ(file[4], 3);
    EXPECT_EQ(file[16], d->size);
    EXPECT_FALSE(std::filesystem::exists(Path("zdata/MONSTER/A.z.tmp")));

    // Another cache reads the file (here replaced by different, well-formed runs).
    const std::vector<uint8_t> other = RunBytes({{9, 12}});
    // One run of twelve 9s covers the 4 x 3 shape, and no build would give that value, so finding
    // it proves that the file was read.
    WriteBytes(Path("zdata/MONSTER/A.z"), DepthFile(4, 3, 4, other));
    CZBuffer second;
    // A per-column build is asked for, yet the runs of the file are taken as they are: the file
    // does not say which build made it.
    const ZShapeData* read = second.GetDepthData(7, h, true);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::vector<uint8_t>(read->data, read->data + read->size), other);
    EXPECT_GT(read->serial, d->serial);  // one serial counter for every cache
}

TEST_F(DepthTest, DamagedDepthFilesAreRebuiltAndRewritten) {
    ShapeHandle* h = Load("monster\\a.shp", EncodeChain({SmallFrame()}));
    ASSERT_TRUE(h);
    // The expected result for every case: what a fresh per-pixel build of the shape gives.
    const std::vector<uint8_t> good = EncodeDepthPerPixel(SmallMask(0), 4, 3);
    const uint32_t n = static_cast<uint32_t>(good.size());
    // The shape has 12 cells; these runs cover 5 + 6 = 11, and the next ones 5 + 8 = 13.
    std::vector<uint8_t> runsShort = RunBytes({{0, 5}, {kDepthEmpty, 6}});
    std::vector<uint8_t> runsLong = RunBytes({{0, 5}, {kDepthEmpty, 8}});
    const struct {
        const char* what;
        // Each file breaks one rule of the format. "wrong width" swaps the sides to 3 x 4, which
        // still makes 12 cells, so only comparing the dimensions finds it. The size 0xFFFFFFF0 is
        // -16 when read as a signed number.
        std::vector<uint8_t> file;
    } cases[] = {
        {"short header", std::vector<uint8_t>(10, 1)},
        {"data cut short", DepthFile(4, 3, n, std::vector<uint8_t>(good.begin(), good.end() - 4))},
        {"wrong width", DepthFile(3, 4, n, good)},
        {"size not whole runs", DepthFile(4, 3, n - 2, std::vector<uint8_t>(good.begin(), good.end() - 2))},
        {"runs short", DepthFile(4, 3, 8, runsShort)},
        {"runs long", DepthFile(4, 3, 8, runsLong)},
        {"huge size", DepthFile(4, 3, 0xFFFFFFF0u, good)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        WriteBytes(Path("zdata/MONSTER/A.z"), c.file);
        // A new cache for each case, since one that already holds id 1 would answer without
        // opening the file.
        CZBuffer z;
        const ZShapeData* d = z.GetDepthData(1, h, false);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(d->data, d->data + d->size), good) << c.what;
        // The rebuilt data must also have replaced the damaged file, so that the next cache can
        // read it.
        const std::vector<uint8_t> file = testing_support::ReadBytes(Path("zdata/MONSTER/A.z"));
        ASSERT_EQ(file.size(), 24 + good.size()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 24, file.end()), good) << c.what;
    }
}

TEST_F(DepthTest, AnUnsafeShapeNameWritesNoFileButStillGivesData) {
    // The game folder is "game"; the shape lies beside it and is reached through "..".
    std::filesystem::create_directories(Path("game/shape/a"));
    WriteBytes(Path("x.shp"), EncodeChain({SmallFrame()}));
    testing_support::ScopedChdir inGame(Path("game"));
    // From game/shape/a the three ".." lead to shape, to game and to the folder beside it, where
    // x.shp lies. The directory "a" has to exist for the path to resolve.
    ShapeHandle* h = LoadLocalShape("a\\..\\..\\..\\x.shp");
    ASSERT_TRUE(h && h->state == kShapeReady);
    const ZShapeData* d = z_.GetDepthData(1, h, false);
    ASSERT_TRUE(d);
    EXPECT_TRUE(z_.Holds(1));
    // The file name is cut at the name's first '.', so the ".." never reaches it.
    EXPECT_TRUE(std::filesystem::exists(Path("game/zdata/A/.z")));
    // Looks through the whole test folder for depth files outside game/zdata. The file named just
    // ".z" has an empty extension for std::filesystem, so the loop passes over it; the check above
    // covers it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Path("")))
        EXPECT_TRUE(e.path().extension() != ".z" || e.path().string().find("/game/zdata/") != std::string::npos)
            << e.path();
    // A name shorter than six characters has no file either.
    EXPECT_EQ(DepthFileName("SHAP"), "");
}

TEST_F(DepthTest, DepthBlockOfTheFrameIsUsedWhenItFitsAndRebuiltOtherwise) {
    FileFrame f = SmallFrame();
    // A build would give 0 or empty cells here, so the value -4 shows that the frame's own block
    // was used.
    f.depth = RunBytes({{-4, 12}});
    ShapeHandle* h = Load("blocked.shp", EncodeChain({f}));
    ASSERT_TRUE(h);
    const ZShapeData* d = z_.GetDepthData(3, h, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(Runs(d->data, static_cast<size_t>(d->size)), (std::vector<DRun>{{-4, 12}}));
    EXPECT_FALSE(z_.Holds(3));  // a frame's block is not cached
    EXPECT_FALSE(std::filesystem::exists(Path("zdata/BLOCKED.z")));

    // Runs that do not cover the shape: the data are built (and saved) instead.
    f.depth = RunBytes({{-4, 11}});
    // A new name and a new id keep the first shape's results out of this case. The block covers
    // only 11 of the 12 cells.
    h = Load("blocked2.shp", EncodeChain({f}));
    d = z_.GetDepthData(4, h, false);
    ASSERT_TRUE(d);
    std::vector<int16_t> grid;
    ASSERT_TRUE(DecodeDepthRuns(*d, &grid));
    EXPECT_EQ(grid, SmallMask(0));
    EXPECT_TRUE(std::filesystem::exists(Path("zdata/BLOCKED2.z")));
}

TEST_F(DepthTest, ChainMaskLaysFramesWithTheirOwnWidthAndSkipsWhatFallsOutside) {
    FileFrame second;  // 6 x 4, wider and taller than the first frame
    second.width = 6, second.height = 4;
    // Positions follow from this frame's own width of 6: row 0 column 5 is index 5, row 1 column 0
    // is index 6, and row 3 starts at index 18.
    second.runs = {{0, 5, Px16({1})}, {1, 0, Px16({1})}, {3, 0, Px16({1, 1, 1, 1, 1, 1})}};
    ShapeHandle* h = Load("chain.shp", EncodeChain({SmallFrame(), second}));
    ASSERT_TRUE(h);
    std::vector<int16_t> grid;
    int w = 0, hh = 0;
    // The size comes from the first frame alone, and every stored pixel of the chain gets the
    // value 2.
    ASSERT_TRUE(BuildShapeMask(h, 2, &grid, &w, &hh));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(hh, 3);
    // Cells 5 and 6 are empty in the first frame, so the value 2 there can only come from the
    // second.
    std::vector<int16_t> expected = SmallMask(2);
    expected[5] = 2;  // second frame row 0 column 5
    expected[6] = 2;  // row 1 column 0 -> 6
    // Row 3 (18..23) lies outside the 12 values of the grid.
    EXPECT_EQ(grid, expected);
}

TEST_F(DepthTest, InlineFramesAndOtherFormats) {
    FileFrame f = SmallFrame();
    f.format = 0;
    ShapeHandle* h = Load("inline.shp", EncodeInline(f));
    ASSERT_TRUE(h);
    std::vector<int16_t> grid;
    int w = 0, hh = 0;
    ASSERT_TRUE(BuildShapeMask(h, 0, &grid, &w, &hh));
    EXPECT_EQ(grid, SmallMask(0));
    EXPECT_EQ(z_.GetDepthData(1, nullptr, false), nullptr);
    // A shape shown as the null shape gives no depth data and writes no file.
    ShapeHandle* missing = LoadLocalShape("missing.shp");
    // The handle of a missing file still has a frame to show, so a non-null frame alone does not
    // mean that there are pixels to build depth data from.
    ASSERT_TRUE(missing && missing->frame);
    EXPECT_EQ(z_.GetDepthData(2, missing, false), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("zdata/MISSING.z")));
}

TEST_F(DepthTest, DrawKeepsTheNearestDepthAndNeverWritesEmpty) {
    ShapeHandle* h = Load("small.shp", EncodeChain({SmallFrame()}));
    ASSERT_TRUE(h);
    MakeTarget(10, 8);
    // Draw point (4, 5): the image spans columns 2..5 and rows 2..4.
    z_.DrawObjectDepth(1, h, 4, 5, 100, 0, 0, 10, 8, false, false);
    // 50 is nearer than 100 and replaces it; the 70 drawn next is farther away and must change
    // nothing.
    z_.DrawObjectDepth(1, h, 4, 5, 50, 0, 0, 10, 8, false, false);
    z_.DrawObjectDepth(1, h, 4, 5, 70, 0, 0, 10, 8, false, false);
    // The shape's own values are 0 where a pixel is stored, so the depth in the target is just the
    // smallest z drawn.
    const std::vector<int16_t> mask = SmallMask(50);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inImage = x >= 2 && x < 6 && y >= 2 && y < 5;
            // Subtracting the hot-spot (2, 3) from the draw point (4, 5) puts the image's corner
            // at (2, 2).
            const int16_t want = inImage ? mask[static_cast<size_t>(y - 2) * 4 + (x - 2)] : kDepthEmpty;
            EXPECT_EQ(At(x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(BorderIntact());
}

TEST_F(DepthTest, MirroringPlacesColumnZeroAtTheRightEnd) {
    FileFrame f;  // width 10, x offset -5: column 0 alone is stored
    f.width = 10, f.height = 1, f.hotX = 5, f.hotY = 0;
    f.runs = {{0, 0, Px16({1})}};
    ShapeHandle* h = Load("ten.shp", EncodeChain({f}));
    ASSERT_TRUE(h);
    MakeTarget(200, 1);
    z_.DrawObjectDepth(1, h, 100, 0, 9, 0, 0, 200, 1, false, false);
    // Column 0 lands at 100 - 5 = 95 when the shape is not mirrored.
    for (int x = 0; x < 200; ++x) EXPECT_EQ(At(x, 0), x == 95 ? 9 : kDepthEmpty) << x;
    // A fresh target, as the mark of the first draw at 95 would otherwise still be there.
    MakeTarget(200, 1);
    z_.DrawObjectDepth(1, h, 100, 0, 9, 0, 0, 200, 1, false, true);
    // Mirroring turns the offset from -5 to +5, so column 0 lands at 105 and the image extends to
    // the left from there.
    for (int x = 0; x < 200; ++x) EXPECT_EQ(At(x, 0), x == 105 ? 9 : kDepthEmpty) << x;
}

TEST_F(DepthTest, DepthsWrapAsSigned16BitAndClipsStayInsideTheTarget) {
    FileFrame f = SmallFrame();
    f.depth = RunBytes({{0x7000, 12}});  // every value, even where no pixel is stored
    ShapeHandle* h = Load("wrap.shp", EncodeChain({f}));
    ASSERT_TRUE(h);
    // Filled with 0 instead of the empty value, so that only a sum that has really become negative
    // counts as nearer.
    MakeTarget(4, 3, 0);
    // 0x7000 + 0x1000 wraps to -32768: nearer than 0.
    z_.DrawObjectDepth(1, h, 2, 3, 0x1000, 0, 0, 4, 3, false, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), -32768);
    // Positions and clip rectangles reaching past every edge of the target.
    for (int x = -6; x <= 8; ++x)
        for (int y = -5; y <= 8; ++y)
            for (int m = 0; m < 2; ++m) {
                // Each position and direction gets its own target, so a damaged border can be
                // traced to a single draw.
                MakeTarget(4, 3);
                z_.DrawObjectDepth(1, h, x, y, 1, -10, -10, 30, 30, false, m == 1);
                ASSERT_TRUE(BorderIntact()) << x << "," << y;
            }
    // A clip rectangle narrows the drawing.
    MakeTarget(4, 3);
    // The rectangle starts at (1, 1) and is 2 x 1 cells, so only two cells of the middle row get
    // 0x7000 + 1.
    z_.DrawObjectDepth(1, h, 2, 3, 1, 1, 1, 2, 1, false, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), (y == 1 && (x == 1 || x == 2)) ? 0x7001 : kDepthEmpty);
}

TEST_F(DepthTest, EvictionByAgeKeepsTheEntryJustInserted) {
    // A 512 x 512 checkerboard: one run a pixel, 1 MiB of run data.
    FileFrame f;
    f.width = 512, f.height = 512;
    for (int y = 0; y < 512; ++y)
        for (int x = y % 2; x < 512; x += 2) f.runs.push_back({y, x, Px16({1})});
    ShapeHandle* h = Load("checker.shp", EncodeChain({f}));
    ASSERT_TRUE(h);
    const ZShapeData* first = z_.GetDepthData(1, h, false);
    ASSERT_TRUE(first);
    // Copied now, because first points to an entry that is evicted further down.
    const int64_t size = first->size;
    ASSERT_GT(size, 1000000);
    // Subtracting 1 keeps the total strictly below the budget. With a budget of 16 MiB and entries
    // of exactly 1 MiB this gives 15, since 16 of them would already reach it.
    const uint32_t fit = static_cast<uint32_t>((kDepthCacheBudget - 1) / size);  // entries below the budget
    // The id alone is the key, so the same shape under different ids fills the cache with separate
    // entries of equal size.
    for (uint32_t id = 2; id <= fit; ++id) ASSERT_TRUE(z_.GetDepthData(id, h, false));
    EXPECT_EQ(z_.EntryCount(), fit);
    EXPECT_LT(z_.BytesHeld(), kDepthCacheBudget);
    // The next reaches the budget: the oldest goes, the bytes held fall below 16 MiB.
    ASSERT_TRUE(z_.GetDepthData(fit + 1, h, false));
    // One entry came in and one went out, so the count stays the same.
    EXPECT_EQ(z_.EntryCount(), fit);
    EXPECT_FALSE(z_.Holds(1));
    EXPECT_TRUE(z_.Holds(2));
    EXPECT_TRUE(z_.Holds(fit + 1));
    EXPECT_LT(z_.BytesHeld(), kDepthCacheBudget);
    // Using an entry does not make it younger.
    ASSERT_TRUE(z_.GetDepthData(2, h, false));
    // Entry 2 is the oldest now that 1 is gone. It was used a moment ago, yet it is the one to go.
    ASSERT_TRUE(z_.GetDepthData(fit + 2, h, false));
    EXPECT_FALSE(z_.Holds(2));
    z_.Clear();
    EXPECT_EQ(z_.EntryCount(), 0u);
    EXPECT_EQ(z_.BytesHeld(), 0);
}

TEST_F(DepthTest, AnEntryLargerThanTheBudgetStaysUntilTheNextInsertion) {
    // A 4096 x 1024 shape whose depth file holds one run a value: 16 MiB of runs.
    FileFrame f;
    f.width = 4096, f.height = 1024;
    // One pixel in each row, along a diagonal: the shape file stays small, while the depth grid
    // still has 4096 * 1024 cells.
    for (int y = 0; y < 1024; ++y) f.runs.push_back({y, y, Px16({1})});
    ShapeHandle* h = Load("huge.shp", EncodeChain({f}));
    ASSERT_TRUE(h);
    ShapeHandle* small = Load("small.shp", EncodeChain({SmallFrame()}));
    // Gives the cache an older entry that the large one can push out.
    ASSERT_TRUE(z_.GetDepthData(1, small, false));
    std::vector<DRun> runs(4096u * 1024u);
    // Neighbouring values differ and every count is 1, so 4194304 cells take four bytes each:
    // 16777216 bytes in all.
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = {static_cast<int16_t>(i % 3), 1};
    const std::vector<uint8_t> bytes = RunBytes(runs);
    // The file has to be in place before the shape's first request, so that the cache reads these
    // runs instead of building far shorter ones from the pixels.
    WriteBytes(Path("zdata/HUGE.z"), DepthFile(4096, 1024, static_cast<uint32_t>(bytes.size()), bytes));
    const ZShapeData* big = z_.GetDepthData(2, h, false);
    ASSERT_TRUE(big);
    EXPECT_GE(big->size, kDepthCacheBudget);
    EXPECT_TRUE(z_.Holds(2));
    // Everything older has been evicted. The new entry is over the budget by itself, but it has to
    // stay because the caller is about to use the returned pointer.
    EXPECT_FALSE(z_.Holds(1));
    std::vector<int16_t> grid;
    ASSERT_TRUE(DecodeDepthRuns(*big, &grid));  // still readable (ASan would see freed memory)
    EXPECT_EQ(grid[static_cast<size_t>(1023) * 4096], 0);  // stream position 0: column 0, bottom row
    // This insertion makes the large entry the older one, so it can be evicted now; big must not
    // be used after this call.
    ASSERT_TRUE(z_.GetDepthData(3, small, false));
    EXPECT_FALSE(z_.Holds(2));
    EXPECT_TRUE(z_.Holds(3));
}
