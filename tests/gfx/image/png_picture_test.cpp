// PNG pictures against PIL's decode converted by the RGB565 rule; written files against PIL and
// pngcheck.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gfx/image/png_picture.h"
#include "tests/gfx/image/picture_fixture.h"

namespace {

using picture_test::Bytes;
using picture_test::Reference;
using testing_support::TempDir;

class PngPicture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!picture_test::HavePil()) GTEST_SKIP() << "python3-pil missing";
    }
    std::vector<uint8_t> Fixture(const std::string& kind, std::vector<uint8_t>* expected = nullptr) {
        std::string path = dir_ / (kind + ".png");
        EXPECT_TRUE(Reference({"png", kind, path}));
        if (expected) *expected = Bytes(path + ".565");
        return Bytes(path);
    }
    static std::vector<uint8_t> Prefixed(const std::vector<uint8_t>& png, size_t prefix) {
        std::vector<uint8_t> out(prefix, 0x5A);
        out.insert(out.end(), png.begin(), png.end());
        return out;
    }
    // GetPngInfo + DecodePngMemory; empty on failure.
    static std::vector<uint8_t> Decode(const std::vector<uint8_t>& data) {
        int w = 0, h = 0;
        if (!GetPngInfo(data.data(), data.size(), &w, &h)) return {};
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
        if (!DecodePngMemory(out.data(), data.size(), 0)) return {};
        return out;
    }
    TempDir dir_;
};

TEST_F(PngPicture, PixelsEqualPilsDecodeByTheRgb565Rule) {
    for (const char* kind : {"grey8", "grey16", "greyalpha", "rgb8", "rgb16", "rgba", "palette", "interlaced"}) {
        std::vector<uint8_t> expected;
        std::vector<uint8_t> png = Fixture(kind, &expected);
        ASSERT_EQ(expected.size(), 13u * 7 * 2);
        for (size_t prefix : {0, 127, 128, 129}) {
            std::vector<uint8_t> data = Prefixed(png, prefix);
            int w = 0, h = 0;
            bool readable = prefix == 0 || prefix == 128;
            EXPECT_EQ(GetPngInfo(data.data(), data.size(), &w, &h), readable ? 1 : 0) << kind << " " << prefix;
            if (!readable) continue;
            EXPECT_EQ(w, 13);
            EXPECT_EQ(h, 7);
            EXPECT_TRUE(Decode(data) == expected) << kind << " prefix " << prefix;
        }
    }
}

TEST_F(PngPicture, PicturesBelowEightBitsPerPixelAreRefused) {
    for (const char* kind : {"palette1", "palette2", "palette4"}) {
        std::vector<uint8_t> png = Fixture(kind);
        int w = 0, h = 0;
        EXPECT_EQ(GetPngInfo(png.data(), png.size(), &w, &h), 1) << kind;
        std::vector<uint8_t> out(13 * 7 * 2);
        EXPECT_EQ(DecodePngMemory(out.data(), png.size(), 0), 0) << kind;
    }
}

TEST_F(PngPicture, TransparentRedReadsAsRed) {
    std::string path = dir_ / "red.png";
    ASSERT_EQ(testing_support::RunTool({picture_test::Python(), "-c",
                                        "import sys\nfrom PIL import Image\nImage.new('RGBA', (3, 2), (255, 0, 0, 0))"
                                        ".save(sys.argv[1])",
                                        path}),
              0);
    std::vector<uint8_t> out = Decode(Bytes(path));
    ASSERT_EQ(out.size(), 12u);
    for (size_t i = 0; i < out.size(); i += 2) EXPECT_EQ(out[i] | out[i + 1] << 8, 0xF800);
}

TEST_F(PngPicture, DamagedDataAndMisuseAreRefused) {
    std::vector<uint8_t> png = Fixture("rgb8");
    std::vector<uint8_t> out(13 * 7 * 2);
    int w = 0, h = 0;
    // Truncated anywhere after the header: the decode fails; inside the header: the info fails.
    for (size_t cut : {png.size() - 1, png.size() / 2, size_t{40}, size_t{20}, size_t{8}}) {
        std::vector<uint8_t> part(png.begin(), png.begin() + static_cast<long>(cut));
        int info = GetPngInfo(part.data(), part.size(), &w, &h);
        if (info) {
            EXPECT_EQ(DecodePngMemory(out.data(), part.size(), 0), 0) << cut;
        }
    }
    // A bad CRC in the header chunk, and in the image data.
    std::vector<uint8_t> badHeader = png;
    badHeader[29] ^= 1;
    EXPECT_EQ(GetPngInfo(badHeader.data(), badHeader.size(), &w, &h), 0);
    std::vector<uint8_t> badData = png;
    badData[badData.size() - 12 - 5] ^= 0x40;  // the last image data byte: its CRC no longer matches
    ASSERT_EQ(GetPngInfo(badData.data(), badData.size(), &w, &h), 1);
    EXPECT_EQ(DecodePngMemory(out.data(), badData.size(), 0), 0);
    // A size smaller than what the header read consumed; another mode; no remembered picture.
    ASSERT_EQ(GetPngInfo(png.data(), png.size(), &w, &h), 1);
    EXPECT_EQ(DecodePngMemory(out.data(), 30, 0), 0);
    EXPECT_EQ(DecodePngMemory(out.data(), png.size(), 1), 0);
    std::vector<uint8_t> junk(200, 1);
    EXPECT_EQ(GetPngInfo(junk.data(), junk.size(), &w, &h), 0);
    EXPECT_EQ(DecodePngMemory(out.data(), png.size(), 0), 0);
}

TEST_F(PngPicture, WrittenFilePassesPngcheckAndReadsBackInPil) {
    const int w = 5, h = 3;
    std::vector<uint16_t> pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint16_t>(i * 4099 + 17);
    pixels[0] = 0xFFFF;
    std::string path = dir_ / "out.png";
    ASSERT_EQ(SavePngFile(path.c_str(), pixels.data(), w, h), 1);
    if (testing_support::HaveTool("pngcheck")) {
        EXPECT_EQ(testing_support::RunTool({"pngcheck", "-q", path}), 0);
    }
    std::string text;
    ASSERT_EQ(testing_support::RunTool({picture_test::Python(), "-c",
                                        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                        "print(im.mode, ' '.join('%d,%d,%d' % im.getpixel((x, y)) for y in range(im.height) "
                                        "for x in range(im.width)))",
                                        path},
                                       &text),
              0);
    std::string expected = "RGB";
    for (uint16_t v : pixels)
        expected += " " + std::to_string((v >> 11) << 3) + "," + std::to_string(((v >> 5) & 63) << 2) + "," +
                    std::to_string((v & 31) << 3);
    EXPECT_EQ(text, expected + "\n");
    EXPECT_NE(text.find("RGB 248,252,248 "), std::string::npos);
    // It reads back through the decoder unchanged.
    std::vector<uint8_t> back = Decode(Bytes(path));
    ASSERT_EQ(back.size(), pixels.size() * 2);
    EXPECT_EQ(std::memcmp(back.data(), pixels.data(), back.size()), 0);
    EXPECT_EQ(SavePngFile((dir_ / "missing/out.png").c_str(), pixels.data(), w, h), 0);
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
