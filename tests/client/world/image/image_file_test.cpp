// The picture object's setting, resampling and writers, read back by outside tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/world/image/image_file.h"
#include "tests/support/test_support.h"

using testing_support::ReadBytes;
using testing_support::RunTool;
using testing_support::TempDir;

namespace {

// A gradient picture: red grows with x, green with y, blue stays 7. At 64 pixels wide the red
// value holds for two or three neighbours before it steps, so the rows contain runs for the
// run-length writer to find.
std::vector<uint16_t> Frame(int w, int h) {
    std::vector<uint16_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(((x * 31 / w) << 11) | ((y * 63 / h) << 5) | 7);
    return px;
}

// Reads one pixel low byte first. It takes rows to be two bytes a pixel with no padding, so the
// picture must be at depth 16.
uint16_t At(const CImageFile& img, int x, int y) {
    const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

TEST(ImageFile, SetPixelsCopiesAndResamplesToTheWantedSize) {
    // 2 x 2 to 3 x 3: the corners stay, the centre is the mean of all four.
    const uint16_t px[4] = {(0 << 11) | (0 << 5) | 0, (30 << 11) | (60 << 5) | 30, (10 << 11) | (20 << 5) | 10,
                            (20 << 11) | (40 << 5) | 20};
    CImageFile img;
    ASSERT_TRUE(img.SetPixels(px, 2, 2, 2, 2));
    EXPECT_EQ(img.depth, 16);
    EXPECT_EQ(img.bytesPerPixel, 2);
    EXPECT_EQ(At(img, 1, 0), px[1]);
    ASSERT_TRUE(img.SetPixels(px, 2, 2, 3, 3));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(At(img, 0, 0), px[0]);
    EXPECT_EQ(At(img, 2, 0), px[1]);
    EXPECT_EQ(At(img, 0, 2), px[2]);
    EXPECT_EQ(At(img, 2, 2), px[3]);
    // Each channel is averaged on its own: red (0 + 30 + 10 + 20) / 4 = 15, green (0 + 60 + 20 +
    // 40) / 4 = 30, blue 15 again.
    EXPECT_EQ(At(img, 1, 1), (15 << 11) | (30 << 5) | 15);
    EXPECT_FALSE(img.SetPixels(nullptr, 2, 2, 2, 2));
}

TEST(ImageFile, TgaRunLengthPacketsStopAt128AndAtRowEnds) {
    std::vector<uint16_t> px(300, 0x1234);
    CImageFile img;
    ASSERT_TRUE(img.SetPixels(px.data(), 300, 1, 300, 1));
    // 300 equal pixels split into 128 + 128 + 44. A repeat packet is one packet byte, holding 0x80
    // and the count less one, then one 2-byte pixel, so three packets take 9 bytes.
    size_t n = img.EncodeTgaRle();
    ASSERT_EQ(n, 9u);
    EXPECT_EQ(img.scratch[0], 0x80 | 127);
    EXPECT_EQ(img.scratch[3], 0x80 | 127);
    EXPECT_EQ(img.scratch[6], 0x80 | 43);
    const uint16_t mixed[4] = {1, 2, 3, 3};
    ASSERT_TRUE(img.SetPixels(mixed, 2, 2, 2, 2));
    // The raw packet takes 1 + 2 * 2 = 5 bytes and the repeat 1 + 2 = 3, which puts the second
    // packet byte at index 5.
    n = img.EncodeTgaRle();
    // Row 0: a raw packet of two; row 1: a repeat of two.
    ASSERT_EQ(n, 8u);
    EXPECT_EQ(img.scratch[0], 1);
    EXPECT_EQ(img.scratch[5], 0x80 | 1);
}

TEST(ImageFile, WritersProduceFilesOutsideToolsRead) {
    TempDir dir;
    const int w = 64, h = 48;
    std::vector<uint16_t> px = Frame(w, h);
    CImageFile img;
    ASSERT_TRUE(img.SetPixels(px.data(), w, h, w, h));
    std::string tga = dir / "cap0000.tga", jpg = dir / "cap0000.jpg", png = dir / "cap0000.png";
    ASSERT_TRUE(img.SaveTga(tga.c_str(), true));
    ASSERT_TRUE(img.SaveJpegFile(jpg.c_str(), 90));
    ASSERT_TRUE(img.SavePngFile(png.c_str()));
    std::vector<uint8_t> t = ReadBytes(tga);
    ASSERT_GE(t.size(), 18u);
    // Image type 10 is run-length true colour. The TGA header stores its sizes low byte first,
    // while the PNG header further down stores them high byte first.
    EXPECT_EQ(t[2], 10);
    EXPECT_EQ(t[12] | (t[13] << 8), w);
    EXPECT_EQ(t[14] | (t[15] << 8), h);
    EXPECT_EQ(t[16], 16);
    std::string out;
    if (testing_support::HaveTool("file")) {
        ASSERT_EQ(RunTool({"file", "-b", tga}, &out), 0);
        EXPECT_NE(out.find("RLE"), std::string::npos) << out;
        EXPECT_NE(out.find("64 x 48"), std::string::npos) << out;
    }
    if (testing_support::HaveTool("djpeg")) {
        ASSERT_EQ(RunTool({"djpeg", "-pnm", jpg}, &out), 0);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test.
        EXPECT_EQ(out.rfind("P6\n64 48\n255\n", 0), 0u);
    }
    std::vector<uint8_t> p = ReadBytes(png);
    ASSERT_GE(p.size(), 24u);
    EXPECT_EQ(std::string(p.begin() + 1, p.begin() + 4), "PNG");
    EXPECT_EQ((p[16] << 24) | (p[17] << 16) | (p[18] << 8) | p[19], w);
    EXPECT_EQ((p[20] << 24) | (p[21] << 16) | (p[22] << 8) | p[23], h);
}

TEST(ImageFile, NothingToSaveOrNowhereToWriteIsFalse) {
    TempDir dir;
    CImageFile empty;
    EXPECT_FALSE(empty.SaveJpegFile((dir / "a.jpg").c_str(), 90));
    EXPECT_FALSE(empty.SavePngFile((dir / "a.png").c_str()));
    EXPECT_FALSE(empty.SaveTga((dir / "a.tga").c_str(), false));
    std::vector<uint16_t> px = Frame(4, 4);
    CImageFile img;
    ASSERT_TRUE(img.SetPixels(px.data(), 4, 4, 4, 4));
    // The directory "missing" does not exist in the fresh temporary directory, so the file cannot
    // be created even though the picture is valid.
    EXPECT_FALSE(img.SaveTga((dir / "missing/a.tga").c_str(), false));
    ASSERT_TRUE(img.SaveTga((dir / "raw.tga").c_str(), false));
    // An uncompressed file is the 18-byte header and 32 bytes of pixels, 50 in total, with no
    // footer after them.
    EXPECT_EQ(ReadBytes(dir / "raw.tga").size(), 18u + 4 * 4 * 2);
}
