// picturetool: each command against the library calls it wraps, and its failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "gfx/image/jpeg_picture.h"
#include "tests/gfx/image/picture_fixture.h"

namespace {

using picture_test::Bytes;
using picture_test::Reference;
using testing_support::RunTool;
using testing_support::TempDir;

std::string Tool() { return std::string(VEYRUN_BINARY_DIR) + "/tools/picturetool/picturetool"; }

TEST(Picturetool, CommandsWrapTheLibraryCalls) {
    if (access(Tool().c_str(), X_OK) != 0) GTEST_SKIP() << "picturetool not built";
    if (!picture_test::HaveJpegTools()) GTEST_SKIP() << "cjpeg or python3 missing";
    TempDir dir;
    ASSERT_TRUE(Reference({"source", "48", "32", "4", dir / "a.ppm"}));
    ASSERT_TRUE(Reference({"jpeg", dir / "a.ppm", dir / "a.jpg", "-sample", "1x1"}));
    std::string out;
    ASSERT_EQ(RunTool({Tool(), "info", dir / "a.jpg"}, &out), 0);
    EXPECT_EQ(out, "48 32\n");
    // decode: raw kind 0 equals the library's; a PNG of it reads back as the same pixels.
    ASSERT_EQ(RunTool({Tool(), "decode", dir / "a.jpg", "0", dir / "a.raw"}), 0);
    std::vector<uint8_t> jpg = Bytes(dir / "a.jpg"), raw(48 * 32 * 2);
    int w = 0, h = 0;
    ASSERT_EQ(JpegReadInfo(jpg.data(), jpg.size(), &w, &h), 1);
    ASSERT_EQ(JpegDecodePixels(raw.data(), w, 0), 1);
    EXPECT_TRUE(Bytes(dir / "a.raw") == raw);
    ASSERT_EQ(RunTool({Tool(), "decode", dir / "a.jpg", "0", dir / "a.png"}), 0);
    ASSERT_EQ(RunTool({Tool(), "info", dir / "a.png"}, &out), 0);
    EXPECT_EQ(out, "48 32\n");
    ASSERT_EQ(RunTool({Tool(), "decode", dir / "a.png", "0", dir / "b.raw"}), 0);
    EXPECT_TRUE(Bytes(dir / "b.raw") == raw);
    // save: the raw pixels as JPEG and PNG.
    ASSERT_EQ(RunTool({Tool(), "save", dir / "a.raw", "48", "32", dir / "s.jpg", "--quality", "90"}), 0);
    ASSERT_EQ(RunTool({Tool(), "info", dir / "s.jpg"}, &out), 0);
    EXPECT_EQ(out, "48 32\n");
    ASSERT_EQ(RunTool({Tool(), "save", dir / "a.raw", "48", "32", dir / "s.png"}), 0);
    ASSERT_EQ(RunTool({Tool(), "decode", dir / "s.png", "0", dir / "c.raw"}), 0);
    EXPECT_TRUE(Bytes(dir / "c.raw") == raw);
    // index and tile: two tiles from (1, 2) in kind 0 equal the same pixels of the whole decode.
    ASSERT_EQ(RunTool({Tool(), "index", dir / "a.jpg", dir / "a.idx"}), 0);
    std::vector<uint8_t> index = Bytes(dir / "a.idx");
    std::vector<uint8_t> built;
    ASSERT_EQ(JpegBuildTileIndex(jpg.data(), jpg.size(), &built), 1);
    EXPECT_TRUE(index == built);
    ASSERT_EQ(RunTool({Tool(), "tile", dir / "a.jpg", dir / "a.idx", "1", "2", "2", "0", dir / "t.raw"}), 0);
    std::vector<uint8_t> tile = Bytes(dir / "t.raw");
    ASSERT_EQ(tile.size(), 16u * 8 * 2);
    // Without subsampling a tile's pixels are those of the whole picture.
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(&tile[y * 32], &raw[((16 + y) * 48 + 8) * 2], 32), 0) << y;
    // Failures: a nonzero exit and no output.
    EXPECT_NE(RunTool({Tool(), "info", dir / "a.ppm"}), 0);
    EXPECT_NE(RunTool({Tool(), "decode", dir / "a.jpg", "9", dir / "x.raw"}), 0);
    EXPECT_NE(RunTool({Tool(), "tile", dir / "a.jpg", dir / "a.idx", "5", "0", "2", "0", dir / "x.raw"}), 0);
    EXPECT_NE(RunTool({Tool(), "save", dir / "a.raw", "47", "32", dir / "x.png"}), 0);
    EXPECT_NE(access((dir / "x.raw").c_str(), F_OK), 0);
    EXPECT_NE(access((dir / "x.png").c_str(), F_OK), 0);
}

}  // namespace
