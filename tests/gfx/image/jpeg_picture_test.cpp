// Whole JPEG pictures against djpeg in every output kind, and the writer against cjpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "gfx/image/jpeg_picture.h"
#include "tests/gfx/image/picture_fixture.h"

namespace {

using picture_test::Bytes;
using picture_test::Reference;
using testing_support::TempDir;

// Checks the JPEG decoder and writer against the reference tools, mostly byte for byte. The
// fixture puts an 88x48 colour and a 72x40 grey source into a temporary folder, Make turns one of
// them into a JPEG with a case's options, and Decode runs it through the code under test.
// JpegReadInfo has to come before JpegDecodePixels, because the open picture is state kept between
// the two calls. The last two tests go the other way and check what JpegWriteFile leaves on disk,
// both on success and on failure.
struct JpegCase {
    const char* name;
    const char* source;  // "rgb" or "grey"
    std::vector<std::string> options;
};

// Built once, on the first call. The samplings give MCUs of 8x8, 16x8, 16x16 and 8x16 pixels. At
// 88 wide a 16-pixel MCU fits 5.5 times, so those cases also decode a column that is cut off at
// the right edge. A restart of "1" counts MCU rows, "2B" counts single MCUs.
const std::vector<JpegCase>& JpegCases() {
    static const std::vector<JpegCase> cases = {
        {"grey", "grey", {}},
        {"grey_restart", "grey", {"-restart", "1"}},
        {"s444", "rgb", {"-sample", "1x1"}},
        {"s422_restart", "rgb", {"-sample", "2x1", "-restart", "2B"}},
        {"s420", "rgb", {"-sample", "2x2"}},
        {"s420_restart", "rgb", {"-sample", "2x2", "-restart", "1"}},
        {"s440_markers", "rgb", {"-sample", "1x2", "--com", "--app12"}},
        {"s420_markers", "rgb", {"-sample", "2x2", "--com", "--app12"}},
    };
    return cases;
}

class JpegPicture : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests can rely on
    // both source files being there.
    void SetUp() override {
        if (!picture_test::HaveJpegTools()) GTEST_SKIP() << "cjpeg, djpeg, jpegtran or python3 missing";
        ASSERT_TRUE(Reference({"source", "88", "48", "1", dir_ / "rgb.ppm"}));
        ASSERT_TRUE(Reference({"source", "72", "40", "2", dir_ / "grey.pgm"}));
    }
    // The first letter of the source picks the file type: grey is read from .pgm, rgb from .ppm. A
    // failed conversion is recorded, but the path is still returned and the test goes on.
    std::string Make(const JpegCase& c) {
        std::string out = dir_ / (std::string(c.name) + ".jpg");
        std::vector<std::string> args = {"jpeg", dir_ / (std::string(c.source) + (c.source[0] == 'g' ? ".pgm" : ".ppm")), out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_TRUE(Reference(args));
        return out;
    }
    // Returns an empty vector when either step refuses, and then leaves w and h untouched. Two
    // refusals would compare equal, so callers that compare two results must first check that one
    // is not empty.
    static std::vector<uint8_t> Decode(const std::vector<uint8_t>& jpg, int kind, int* w = nullptr, int* h = nullptr) {
        int width = 0, height = 0;
        if (!JpegReadInfo(jpg.data(), jpg.size(), &width, &height)) return {};
        // Bytes per pixel: 2 for kinds 0 to 3, 3 for kind 4 and 4 for kind 5. An 88x48 picture of
        // kind 4 takes 88 * 48 * 3 = 12672 bytes. The row length passed below is in pixels, not
        // bytes.
        int bpp = kind <= 3 ? 2 : kind == 4 ? 3 : 4;
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * bpp);
        if (!JpegDecodePixels(out.data(), width, kind)) return {};
        if (w) *w = width;
        if (h) *h = height;
        return out;
    }
    TempDir dir_;
};

TEST_F(JpegPicture, EveryKindEqualsDjpegConvertedByTheKindsRule) {
    for (const JpegCase& c : JpegCases()) {
        std::string jpg = Make(c);
        ASSERT_TRUE(Reference({"kinds", jpg, dir_ / c.name}));
        std::vector<uint8_t> data = Bytes(jpg);
        // The reference run left one raw file per kind, named from .k0 to .k5. w and h start at 0
        // for each kind, so a refused decode fails the size checks as well.
        for (int kind = 0; kind <= 5; ++kind) {
            int w = 0, h = 0;
            std::vector<uint8_t> got = Decode(data, kind, &w, &h);
            std::vector<uint8_t> expected = Bytes(dir_ / (std::string(c.name) + ".k" + std::to_string(kind)));
            EXPECT_TRUE(got == expected) << c.name << " kind " << kind;
            EXPECT_EQ(w, c.source[0] == 'g' ? 72 : 88);
            EXPECT_EQ(h, c.source[0] == 'g' ? 40 : 48);
        }
    }
}

TEST_F(JpegPicture, MarkersAreSkippedAsIfAbsent) {
    std::vector<uint8_t> plain = Bytes(Make({"plain", "rgb", {"-sample", "2x2"}}));
    std::vector<uint8_t> marked = Bytes(Make({"marked", "rgb", {"-sample", "2x2", "--com", "--app12"}}));
    // Different sizes prove that the extra markers really are in the second file; without this the
    // comparison could pass on two identical inputs.
    ASSERT_NE(plain.size(), marked.size());
    for (int kind : {0, 5}) {
        std::vector<uint8_t> a = Decode(plain, kind), b = Decode(marked, kind);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << kind;
    }
}

TEST_F(JpegPicture, PixelRulesOfTheKinds) {
    // Uniform grey pictures decode exactly to their value at quality 100.
    struct Case {
        int value;
        int kind;
        uint32_t expected;
    };
    // 200 in kind 0 is 25 << 11 | 50 << 5 | 25 = 0xCE59, and in kind 5 it is 0xFFC8C8C8 with the
    // top byte full. The value 4 separates kinds 1 and 3: cutting off three bits gives 0, while
    // kind 3 must give 1 in each 5-bit field.
    const Case cases[] = {
        {200, 0, (200 >> 3) << 11 | (200 >> 2) << 5 | (200 >> 3)},
        {200, 5, 0xFF000000u + 200 * 0x010101u},
        {255, 2, 0xFFFF},
        {4, 3, 1 << 10 | 1 << 5 | 1},
        {4, 1, 0},
    };
    for (const Case& c : cases) {
        std::string pgm = dir_ / "flat.pgm";
        std::string head = "P5\n16 16\n255\n";
        testing_support::WriteFile(pgm, head + std::string(256, static_cast<char>(c.value)));
        std::string jpg = dir_ / "flat.jpg";
        ASSERT_TRUE(Reference({"jpeg", pgm, jpg, "-quality", "100"}));
        std::vector<uint8_t> out = Decode(Bytes(jpg), c.kind);
        ASSERT_FALSE(out.empty());
        // Only the first pixel is checked, put together low byte first. Kind 5 needs its upper two
        // bytes as well.
        uint32_t v = out[0] | out[1] << 8;
        if (c.kind == 5) v |= static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
        EXPECT_EQ(v, c.expected) << "value " << c.value << " kind " << c.kind;
    }
}

TEST_F(JpegPicture, RefusesWhatItCannotDecode) {
    std::vector<uint8_t> jpg = Bytes(Make({"a", "rgb", {}}));
    std::vector<uint8_t> out(88 * 48 * 4);
    int w = 0, h = 0;
    // No open picture, a short row, a kind outside 0-5; each refusal releases the picture.
    EXPECT_EQ(JpegDecodePixels(out.data(), 88, 0), 0);
    ASSERT_EQ(JpegReadInfo(jpg.data(), jpg.size(), &w, &h), 1);
    // 87 is one pixel short of the row. The next call is valid in itself and fails only because
    // this refusal has already released the picture.
    EXPECT_EQ(JpegDecodePixels(out.data(), 87, 0), 0);
    EXPECT_EQ(JpegDecodePixels(out.data(), 88, 0), 0);
    ASSERT_EQ(JpegReadInfo(jpg.data(), jpg.size(), &w, &h), 1);
    EXPECT_EQ(JpegDecodePixels(out.data(), 88, 6), 0);
    // Not a JPEG, empty, a header cut short.
    std::vector<uint8_t> junk(100, 0x41);
    EXPECT_EQ(JpegReadInfo(junk.data(), junk.size(), &w, &h), 0);
    EXPECT_EQ(JpegReadInfo(jpg.data(), 0, &w, &h), 0);
    EXPECT_EQ(JpegReadInfo(jpg.data(), 40, &w, &h), 0);
    // A second JpegReadInfo while a picture is open replaces it.
    std::vector<uint8_t> grey = Bytes(Make({"g", "grey", {}}));
    ASSERT_EQ(JpegReadInfo(jpg.data(), jpg.size(), &w, &h), 1);
    ASSERT_EQ(JpegReadInfo(grey.data(), grey.size(), &w, &h), 1);
    EXPECT_EQ(w, 72);
    // A row of 72 would be too short for the 88-wide colour picture, so success shows that the
    // grey one is open.
    EXPECT_EQ(JpegDecodePixels(out.data(), 72, 0), 1);
}

TEST_F(JpegPicture, RefusesFourComponentPictures) {
    // The fixture checks only for the JPEG tools, so Pillow needs its own check.
    if (!picture_test::HavePil()) GTEST_SKIP() << "python3-pil missing";
    std::string path = dir_ / "cmyk.jpg";
    ASSERT_EQ(testing_support::RunTool({picture_test::Python(), "-c",
                                        "import sys\nfrom PIL import Image\nImage.new('CMYK', (16, 16), (1, 2, 3, 4))"
                                        ".save(sys.argv[1])",
                                        path}),
              0);
    std::vector<uint8_t> jpg = Bytes(path);
    int w = 0, h = 0;
    EXPECT_EQ(JpegReadInfo(jpg.data(), jpg.size(), &w, &h), 0);
}

TEST_F(JpegPicture, WrittenFileDecodesLikeCjpegOfTheExpandedPixels) {
    // Neither side is a multiple of 8, so the writer must also fill up the blocks at the right and
    // bottom edges the way cjpeg does.
    const int w = 37, h = 21;
    std::mt19937 rng(7);
    std::vector<uint16_t> pixels(w * h);
    for (uint16_t& p : pixels) p = static_cast<uint16_t>(rng());
    pixels[0] = 0xFFFF;
    std::string raw(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 2);
    // The same pixels expanded by the writer's rule, as cjpeg's input.
    static const int T[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
                              132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // Red and blue are 5-bit indices into T. Green has 6 bits and is multiplied by 4, so its
    // maximum is 63 * 4 = 252, not 255.
    for (uint16_t v : pixels) {
        ppm += static_cast<char>(T[v >> 11]);
        ppm += static_cast<char>(((v >> 5) & 63) * 4);
        ppm += static_cast<char>(T[v & 31]);
    }
    // The pixel data is 3 * 37 * 21 = 2331 bytes, so size minus that is the header length, and + 1
    // is the green byte of the first pixel.
    EXPECT_EQ(static_cast<uint8_t>(ppm[ppm.size() - 3 * w * h + 1]), 252);  // white goes in as (255, 252, 255)
    testing_support::WriteFile(dir_ / "in.ppm", ppm);
    ASSERT_TRUE(Reference({"jpeg", dir_ / "in.ppm", dir_ / "ref.jpg", "-quality", "95", "-baseline"}));
    SetJpegQuality(95);
    ASSERT_EQ(JpegWriteFile((dir_ / "out.jpg").c_str(), w, h, pixels.data()), 1);
    // The quality is a setting that outlasts the write, so it is moved off 95 before later tests
    // run.
    SetJpegQuality(75);
    std::string a, b;
    // Both files go through djpeg because only the decoded pixels have to agree, not the bytes of
    // the files.
    ASSERT_EQ(testing_support::RunTool({"djpeg", "-ppm", dir_ / "out.jpg"}, &a), 0);
    ASSERT_EQ(testing_support::RunTool({"djpeg", "-ppm", dir_ / "ref.jpg"}, &b), 0);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    // Only the finished file is left in the folder.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(files, 0);
}

TEST_F(JpegPicture, FailedWriteLeavesNoFile) {
    // Two ways to fail: a folder that does not exist, and a width of 0. Neither may leave a
    // temporary file in the test folder.
    uint16_t pixels[4] = {0, 0, 0, 0};
    EXPECT_EQ(JpegWriteFile((dir_ / "missing/out.jpg").c_str(), 2, 2, pixels), 0);
    EXPECT_EQ(JpegWriteFile((dir_ / "zero.jpg").c_str(), 0, 2, pixels), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zero.jpg"));
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
