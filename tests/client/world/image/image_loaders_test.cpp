// The picture object's loaders, conversion, packing and resampling against files that Python's
// PIL and libjpeg's cjpeg write, and records that Python's zlib reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/world/image/image_file.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// A 7 x 5 picture of distinct colours (top row first, RGB), made the same way in C++ and Python.
constexpr int kPicW = 7, kPicH = 5;
// The Python script below repeats these formulas, so a change here must be made there too. Pixel
// (6, 4), for example, is red 266 & 255 = 10, green 242 and blue 669 & 255 = 157.
void PicRgb(int x, int y, int rgb[3]) {
    rgb[0] = (x * 37 + y * 11) & 0xFF;
    rgb[1] = (x * 5 + y * 53) & 0xFF;
    rgb[2] = (x * 91 + y * 29 + 7) & 0xFF;
}
// The low bits are cut off, not rounded: (10, 242, 157) becomes 1, 60 and 19. The exact
// comparisons below hold because the loaders and the conversion cut the same way.
uint16_t Rgb565(const int rgb[3]) { return static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3)); }
// Valid for 2-byte pixels without row padding, so a 24-bit or 15-bit picture goes through
// ConvertTo16 before its pixels are compared as 565.
uint16_t Px(const CImageFile& img, int x, int y) {
    const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Writes one picture in several row orders, compressions and formats under the directory given as
// its argument. The 555 file is built by hand: its header is 3 + 9 + 4 + 2 = 18 bytes, and its
// rows are written last row first because the descriptor byte is 0. The upper-case extension of
// pic.PNG is needed by the extension test.
const char* kMakePictures = R"(
import sys, struct
from PIL import Image
out = sys.argv[1]
def rgb(x, y):
    return ((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * 91 + y * 29 + 7) & 255)
im = Image.new('RGB', (7, 5))
for y in range(5):
    for x in range(7):
        im.putpixel((x, y), rgb(x, y))
im.save(out + '/bottom.tga')
im.save(out + '/top.tga', orientation=1)
im.save(out + '/rle.tga', compression='tga_rle')
im.save(out + '/rletop.tga', compression='tga_rle', orientation=1)
im.save(out + '/pic.PNG')
im.save(out + '/pic.ppm')
im.crop((0, 0, 3, 5)).save(out + '/narrow.bmp')
# 16-bit (555) TGA, bottom-up, written field by field.
rows = []
for y in reversed(range(5)):
    for x in range(7):
        r, g, b = rgb(x, y)
        rows.append(struct.pack('<H', ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)))
hdr = bytes([0, 0, 2]) + bytes(9) + struct.pack('<HH', 7, 5) + bytes([16, 0])
open(out + '/555.tga', 'wb').write(hdr + b''.join(rows))
)";

// Each test gets its own temporary directory with a fresh set of pictures, so files that one test
// adds cannot affect another.
class ImageLoaders : public ::testing::Test {
protected:
    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
    // rely on the pictures being there.
    void SetUp() override {
        if (!ts::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil missing";
        ASSERT_EQ(ts::RunTool({"python3", "-c", kMakePictures, dir_.path()}), 0);
    }
    std::string File(const char* name) const { return dir_.path() + "/" + name; }
    ts::TempDir dir_;
};

}  // namespace

TEST_F(ImageLoaders, TgaOfEveryOrientationAndRunLengthLoadsTopRowFirst) {
    for (const char* name : {"bottom.tga", "top.tga", "rle.tga", "rletop.tga"}) {
        CImageFile img;
        ASSERT_TRUE(img.Load(File(name).c_str())) << name;
        EXPECT_EQ(img.width, kPicW);
        EXPECT_EQ(img.height, kPicH);
        EXPECT_EQ(img.depth, 24);
        EXPECT_EQ(img.bytesPerPixel, 3);
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x) {
                int rgb[3];
                PicRgb(x, y, rgb);
                const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * kPicW + x) * 3;
                // 24-bit pixels are kept in the file's order of blue, green, red, so the indexes
                // run opposite to those of rgb. Rows follow one another without padding, and y = 0
                // is the top row whichever way the file stored it.
                ASSERT_EQ(p[0], rgb[2]) << name << " " << x << "," << y;
                ASSERT_EQ(p[1], rgb[1]) << name;
                ASSERT_EQ(p[2], rgb[0]) << name;
            }
        // The conversion works in place and leaves 2-byte pixels, which is what Px needs. The last
        // pixel is the one checked, since an error in stepping through the rows would have added
        // up by then.
        ASSERT_TRUE(img.ConvertTo16(16));
        int rgb[3];
        PicRgb(6, 4, rgb);
        EXPECT_EQ(Px(img, 6, 4), Rgb565(rgb)) << name;
    }
}

TEST_F(ImageLoaders, SixteenBitTgaLoadsAsDepth15AndConvertsTo565) {
    CImageFile img;
    ASSERT_TRUE(img.Load(File("555.tga").c_str()));
    // Depth 15 tells the 555 layout apart from 565, though both take two bytes a pixel.
    // ConvertTo16 needs the difference to know that the channels must be moved.
    EXPECT_EQ(img.depth, 15);
    EXPECT_EQ(img.bytesPerPixel, 2);
    ASSERT_TRUE(img.ConvertTo16(16));
    EXPECT_EQ(img.depth, 16);
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            int rgb[3];
            PicRgb(x, y, rgb);
            const uint16_t v = Px(img, x, y);
            EXPECT_EQ(v >> 11, rgb[0] >> 3);
            // The source has five bits of green and 565 has six, so the lowest green bit is left
            // unchecked.
            EXPECT_EQ((v >> 6) & 0x1F, rgb[1] >> 3);  // green's top five bits
            EXPECT_EQ(v & 0x1F, rgb[2] >> 3);
        }
}

TEST_F(ImageLoaders, BmpOfWidthThreeSkipsItsRowPadding) {
    CImageFile img;
    // Three pixels take 9 bytes, and BMP rows are padded to a multiple of four, so 12 bytes are
    // stored for each row. A loader that ignored the 3 spare bytes would shift the colours from
    // the second row on.
    ASSERT_TRUE(img.LoadBmp(File("narrow.bmp").c_str()));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, kPicH);
    EXPECT_EQ(img.depth, 24);
    ASSERT_TRUE(img.ConvertTo16(16));
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < 3; ++x) {
            int rgb[3];
            PicRgb(x, y, rgb);
            EXPECT_EQ(Px(img, x, y), Rgb565(rgb)) << x << "," << y;
        }
}

TEST_F(ImageLoaders, PngAndJpegLoadBy565AndByExtensionInAnyCase) {
    CImageFile png;
    ASSERT_TRUE(LoadImageByExtension(png, File("pic.PNG").c_str()));
    EXPECT_EQ(png.depth, 16);
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            int rgb[3];
            PicRgb(x, y, rgb);
            EXPECT_EQ(Px(png, x, y), Rgb565(rgb));
        }
    // The skip stands after the PNG part, so those checks still run on a machine without cjpeg.
    if (!ts::HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg missing";
    std::string jpeg;
    ASSERT_EQ(ts::RunTool({"cjpeg", "-quality", "100", File("pic.ppm")}, &jpeg), 0);
    ts::WriteFile(File("pic.Jpg"), jpeg);
    CImageFile img;
    ASSERT_TRUE(LoadImageByExtension(img, File("pic.Jpg").c_str()));
    EXPECT_EQ(img.width, kPicW);
    EXPECT_EQ(img.depth, 16);
    // The same pixels as djpeg decodes them, in 565 (within one step for rounding).
    std::string ppm;
    ASSERT_EQ(ts::RunTool({"djpeg", "-pnm", File("pic.Jpg")}, &ppm), 0);
    const std::string header = "P6\n7 5\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    // The binary PPM is an 11-byte header and 7 * 5 * 3 = 105 bytes of RGB, with no padding, so
    // pixel i starts at 11 + i * 3.
    ASSERT_EQ(ppm.size(), header.size() + kPicW * kPicH * 3);
    for (int i = 0; i < kPicW * kPicH; ++i) {
        const auto* c = reinterpret_cast<const uint8_t*>(ppm.data() + header.size() + i * 3);
        const uint16_t v = Px(img, i % kPicW, i / kPicW);
        EXPECT_NEAR(v >> 11, c[0] >> 3, 1) << i;
        EXPECT_NEAR((v >> 5) & 0x3F, c[1] >> 2, 1) << i;
        EXPECT_NEAR(v & 0x1F, c[2] >> 3, 1) << i;
    }
    // Other extensions load nothing.
    ts::WriteFile(File("pic.gif"), ts::ReadFile(File("pic.PNG")));
    // The content is a valid PNG, so the refusal shows that the extension picks the loader and the
    // file's bytes do not.
    EXPECT_FALSE(LoadImageByExtension(img, File("pic.gif").c_str()));
    EXPECT_FALSE(LoadImageByExtension(img, File("missing.png").c_str()));
}

TEST_F(ImageLoaders, ResizedTo50By50AndSavedAsPngPythonDecodes) {
    CImageFile img;
    ASSERT_TRUE(img.Load(File("rle.tga").c_str()));
    ASSERT_TRUE(img.ConvertTo16(16));
    ASSERT_TRUE(img.Resize(50, 50));
    ASSERT_TRUE(img.SavePngFile(File("face.png").c_str()));
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                           "print(im.size, im.getpixel((0, 0)), im.getpixel((49, 49)))",
                           File("face.png")},
                          &out),
              0);
    int first[3], last[3];
    PicRgb(0, 0, first);
    PicRgb(6, 4, last);
    // The corners keep the source corners (5- and 6-bit values widened back by libpng's writer).
    EXPECT_EQ(out.substr(0, 8), "(50, 50)");
    CImageFile back;
    ASSERT_TRUE(back.LoadPngFile(File("face.png").c_str()));
    // Reading the file back cuts the 8-bit channels to 5 and 6 bits again. Widening keeps the high
    // bits, so the trip through PNG gives back the same 565 values.
    EXPECT_EQ(Px(back, 0, 0), Rgb565(first));
    EXPECT_EQ(Px(back, 49, 49), Rgb565(last));
}

TEST_F(ImageLoaders, PackedRecordInflatesWithPythonsZlibAndUnpacksExactly) {
    CImageFile img;
    ASSERT_TRUE(img.LoadPngFile(File("pic.PNG").c_str()));
    // A record is four little-endian 16-bit numbers (width, height, depth, compressed length) and
    // then the zlib stream. The total is therefore the compressed length plus 8, as the script
    // checks.
    const size_t size = img.Pack();
    ASSERT_GT(size, 8u);
    ASSERT_EQ(size, img.packed.size());
    ts::WriteFile(File("record.bin"), std::string(img.packed.begin(), img.packed.end()));
    ts::WriteFile(File("pixels.bin"), std::string(img.pixels.begin(), img.pixels.end()));
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys, struct, zlib\nr = open(sys.argv[1], 'rb').read()\n"
                           "w, h, d, n = struct.unpack('<hhhh', r[:8])\n"
                           "ok = len(r) == n + 8 and zlib.decompress(r[8:]) == open(sys.argv[2], 'rb').read()\n"
                           "print(w, h, d, ok)",
                           File("record.bin"), File("pixels.bin")},
                          &out),
              0);
    EXPECT_EQ(out, "7 5 16 True\n");
    CImageFile back;
    // The length must match the record exactly: one byte short and one byte over are both refused.
    // The width of 0 checked afterwards shows that a refused record leaves the picture empty.
    EXPECT_FALSE(back.Unpack(img.packed.data(), size - 1));
    std::vector<uint8_t> longer(img.packed);
    longer.push_back(0);
    EXPECT_FALSE(back.Unpack(longer.data(), longer.size()));
    EXPECT_EQ(back.width, 0);
    ASSERT_TRUE(back.Unpack(img.packed.data(), size));
    EXPECT_EQ(back.width, kPicW);
    EXPECT_EQ(back.height, kPicH);
    EXPECT_EQ(back.depth, 16);
    EXPECT_EQ(back.bytesPerPixel, 2);
    EXPECT_EQ(back.pixels, img.pixels);
}

TEST(ImageLoaderEdges, MalformedTgaAndBmpAreRefused) {
    // Builds an 18-byte header followed by the given data, with sizes stored low byte first. A
    // width of 20000, for instance, becomes the bytes 0x20 and 0x4E.
    auto tga = [](int type, int w, int h, int depth, int descriptor, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> b(18, 0);
        b[2] = static_cast<uint8_t>(type);
        b[12] = static_cast<uint8_t>(w), b[13] = static_cast<uint8_t>(w >> 8);
        b[14] = static_cast<uint8_t>(h), b[15] = static_cast<uint8_t>(h >> 8);
        b[16] = static_cast<uint8_t>(depth);
        b[17] = static_cast<uint8_t>(descriptor);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    CImageFile img;
    EXPECT_FALSE(img.LoadTgaMemory({}));
    EXPECT_FALSE(img.LoadTgaMemory(tga(1, 1, 1, 24, 0, {1, 2, 3})));       // colour-mapped
    EXPECT_FALSE(img.LoadTgaMemory(tga(2, 2, 1, 24, 0, {1, 2, 3})));       // short row
    EXPECT_FALSE(img.LoadTgaMemory(tga(2, 0, 1, 24, 0, {})));              // empty
    EXPECT_FALSE(img.LoadTgaMemory(tga(2, 20000, 1, 24, 0, {})));          // over the cap
    EXPECT_FALSE(img.LoadTgaMemory(tga(2, 1, 1, 8, 0, {1})));              // 8 bits a pixel
    // Packet byte 0x80 repeats one pixel and needs three colour bytes, but two follow. In the next
    // case 0x81 yields two pixels where the picture has three.
    EXPECT_FALSE(img.LoadTgaMemory(tga(10, 2, 1, 24, 0, {0x80, 1, 2})));   // packet cut short
    EXPECT_FALSE(img.LoadTgaMemory(tga(10, 3, 1, 24, 0, {0x81, 1, 2, 3}))); // one pixel missing
    EXPECT_EQ(img.width, 0);
    // A repeat packet of 128 over a picture of 3 pixels stops at its end.
    ASSERT_TRUE(img.LoadTgaMemory(tga(10, 3, 1, 24, 0x20, {0xFF, 9, 8, 7})));
    // 0xFF asks for 128 repeats, and three are taken. Descriptor 0x20 means top row first, so no
    // turning of rows is involved here.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{9, 8, 7, 9, 8, 7, 9, 8, 7}));
    // A raw packet too: only what the picture holds is read.
    ASSERT_TRUE(img.LoadTgaMemory(tga(10, 2, 1, 24, 0x20, {0x02, 1, 2, 3, 4, 5, 6})));
    // Packet byte 0x02 announces three raw pixels, but six bytes follow, which is two. The load
    // succeeds because the count is cut to what the picture holds before the data is read.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Bottom-up run-length rows wider than 4,096 bytes turn without a fixed row buffer.
    std::vector<uint8_t> wide;
    // 0xFC repeats a pixel 125 times, and 16 such packets fill a row of 2000 pixels, or 6,000
    // bytes. The blue byte holds the row's number in the file. With descriptor 0 the first row is
    // the bottom one, so after loading the top row starts with 1.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 2000 / 125; ++i) wide.insert(wide.end(), {0xFC, static_cast<uint8_t>(row), 0, 0});
    ASSERT_TRUE(img.LoadTgaMemory(tga(10, 2000, 2, 24, 0, wide)));
    EXPECT_EQ(img.pixels[0], 1);
    EXPECT_EQ(img.pixels[2000 * 3], 0);
    // BMP: compression, bit count and a short file are refused.
    std::vector<uint8_t> bmp(54 + 4, 0);
    // A minimal valid file: pixels start at 54 (14 + 40 header bytes), width and height are 1, and
    // there are 24 bits a pixel. One pixel is 3 bytes padded to 4, hence the 4 bytes after the
    // headers.
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
    CImageFile b;
    ASSERT_TRUE(b.LoadBmpMemory(bmp));
    EXPECT_EQ(b.width, 1);
    bmp[30] = 1;
    EXPECT_FALSE(b.LoadBmpMemory(bmp));
    // The previous change is undone before the next is made, so each refusal has a single cause.
    bmp[30] = 0, bmp[28] = 32;
    EXPECT_FALSE(b.LoadBmpMemory(bmp));
    bmp[28] = 24, bmp[22] = 2;
    EXPECT_FALSE(b.LoadBmpMemory(bmp));  // the second row is missing
    bmp[22] = 0xFF, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;
    EXPECT_FALSE(b.LoadBmpMemory(bmp));  // a top-down (negative) height
}

TEST(ImageLoaderEdges, ResamplingToOnePixelAndFromOneRowDoesNotDivideByZero) {
    const uint16_t px[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    std::vector<uint8_t> out;
    // With one pixel wanted there is no distance between first and last pixel to scale by, and the
    // first source pixel is taken.
    ResizePixels(2, 2, px, 1, 1, out, kResize565);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0] | (out[1] << 8), 0x1111);
    // A source of one row has no second row to blend with. The output vector is replaced, not
    // appended to: 2 * 3 pixels of 2 bytes make 12.
    ResizePixels(4, 1, px, 2, 3, out, kResize565);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0] | (out[1] << 8), 0x1111);
}

TEST(ImageLoaderEdges, RunLengthPackingOfAOnePixelWidePictureStaysInItsBuffer) {
    // Every row is one raw packet: a packet byte for every pixel.
    std::vector<uint16_t> px(100);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(i * 977);
    CImageFile img;
    ASSERT_TRUE(img.SetPixels(px.data(), 1, 100, 1, 100));
    // Packets end with the row, so a row of one pixel costs 1 + 2 = 3 bytes. That is 300 bytes for
    // 200 bytes of pixels, so the buffer must be sized for output larger than the input.
    EXPECT_EQ(img.EncodeTgaRle(), 300u);
    EXPECT_GE(img.scratch.size(), 300u);
}
