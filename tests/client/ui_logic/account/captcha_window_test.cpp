// The captcha window of message 94: a PNG written by Python's zlib and struct and a JPEG written
// by cjpeg show in control 856 as a bitmap of the control's size and colour; empty, one-byte,
// garbage and truncated pictures still open the window, without a picture; the answer control
// takes the focus either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/stage/notices/notices_area.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui_logic/account/captcha_window.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace captcha_window_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

// The size repeats the range of control 856 in kCaptchaWindows (10,10,120,40). Change the two
// together, because the test reads 120 x 40 = 4800 pixels from the bitmap.
constexpr int kPictureWidth = 120, kPictureHeight = 40;
constexpr const char* kCaptchaWindows = R"(<window id="850" class="1" style="1" range="0,0,200,120"><child>856</child><child>862</child></window>
<window id="856" class="1" style="1" range="10,10,120,40"/>
<window id="862" class="3" style="0x21" range="10,60,150,20" workrange="2,2,140,16"/>
)";

// A 7 x 4 picture of one colour (200, 40, 40) as PNG (Python's zlib and struct) or as JPEG (cjpeg
// from a PPM Python wrote).
std::vector<uint8_t> SolidPicture(const ts::TempDir& dir, const std::string& kind) {
    // With python3 -c, sys.argv[1] is the output path and sys.argv[2] the kind. The PNG is
    // assembled by hand: each row starts with filter byte 0 and then holds seven RGB triples, and
    // each chunk carries its length and a CRC over type and data. The other kind writes a binary
    // PPM for cjpeg to read.
    const std::string script =
        "import struct, sys, zlib\n"
        "w, h = 7, 4\n"
        "if sys.argv[2] == 'png':\n"
        "    def chunk(kind, data):\n"
        "        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "    rows = b''.join(b'\\0' + bytes([200, 40, 40]) * w for y in range(h))\n"
        "    out = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))\n"
        "    out += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
        "else:\n"
        "    out = b'P6 %d %d 255\\n' % (w, h) + bytes([200, 40, 40]) * (w * h)\n"
        "open(sys.argv[1], 'wb').write(out)\n";
    const std::string raw = dir.path() + "/captcha." + (kind == "png" ? "png" : "ppm");
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns void.
    // A failed tool is recorded and the function still goes on to read the output.
    EXPECT_EQ(ts::RunTool({"python3", "-c", script, raw, kind}), 0);
    if (kind == "png") return ts::ReadBytes(raw);
    const std::string jpeg = dir.path() + "/captcha.jpg";
    // High quality keeps the colour loss within the one-step slack that the pixel check allows for
    // JPEG.
    EXPECT_EQ(ts::RunTool({"cjpeg", "-quality", "95", "-outfile", jpeg, raw}), 0);
    return ts::ReadBytes(jpeg);
}

class CaptchaWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kCaptchaWindows));
        // A stand-alone script function takes the place of a real captcha script. It records its
        // two arguments as one string and leaves the window's handle in the global captcha, which
        // is how Show gets both back.
        ASSERT_TRUE(h.Run("function CreateCaptchaWnd(a, b) CAPTCHA = a .. ' ' .. b captcha = window.create(850, 0, 0) "
                          "return captcha end"));
    }
    // Message 94 with the picture; the window the script made (null: none).
    CWndBase* Show(const std::vector<uint8_t>& picture) {
        // Show runs several times within a test, so both globals are cleared first. Otherwise a
        // message that never reached the script would pass on the values of the round before.
        h.Run("CAPTCHA = nil captcha = nil");
        h.stage().Notices().OnCaptcha(stage_test::EncodeServerMessage(
            94, "{\"a\": 7, \"b\": 9, \"picture\": \"" + ts::Hex(picture) + "\"}"));
        // Fields a and b of the message must arrive in this order: 7, then 9.
        EXPECT_EQ(h.Text("CAPTCHA"), "7 9");
        return h.ui().Wnd().GetWnd(WndHandle(h.Number("captcha")));
    }

    WindowLogicHarness h;
    ts::TempDir dir_;
};

TEST_F(CaptchaWindow, APngOrJpegFillsThePictureControlInItsColour) {
    // (200, 40, 40) in 565 pixels.
    constexpr int kRed = 200 >> 3, kGreen = 40 >> 2, kBlue = 40 >> 3;
    // The source has a single colour, so scaling 7 x 4 up to 120 x 40 must leave the same value in
    // all pixels, whichever way the scaler samples.
    for (const std::string kind : {"png", "jpeg"}) {
        SCOPED_TRACE(kind);
        CWndBase* wnd = Show(SolidPicture(dir_, kind));
        ASSERT_NE(wnd, nullptr);
        CWndBase* picture = h.Child(wnd, 856);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->mainIcon, nullptr);
        const CIconShape& icon = *picture->mainIcon;
        ASSERT_EQ(icon.bitmapWidth, kPictureWidth);
        ASSERT_EQ(icon.bitmapHeight, kPictureHeight);
        ASSERT_NE(icon.pixels, nullptr);
        // The PNG exactly; the JPEG within its loss.
        const int slack = kind == "png" ? 0 : 1;
        for (int k = 0; k < kPictureWidth * kPictureHeight; ++k) {
            const uint16_t p = icon.pixels[k];
            // In 565 the colour is red 200 >> 3 = 25, green 40 >> 2 = 10 and blue 40 >> 3 = 5, so
            // an exact pixel is 25 << 11 | 10 << 5 | 5 = 0xC945.
            ASSERT_LE(std::abs((p >> 11) - kRed), slack) << k;
            // Green has six bits where red and blue have five, so the same loss in the 8-bit
            // colour spans twice as many steps.
            ASSERT_LE(std::abs(((p >> 5) & 63) - kGreen), 2 * slack) << k;
            ASSERT_LE(std::abs((p & 31) - kBlue), slack) << k;
        }
        EXPECT_EQ(h.ui().Wnd().focusHandle, h.Child(wnd, 862)->handle);
        // The window goes before the next round, so that the focus check there concerns a newly
        // opened window.
        h.ui().Wnd().DestroyWnd(wnd->handle);
    }
}

TEST_F(CaptchaWindow, APictureThatDoesNotDecodeOpensTheWindowWithoutIt) {
    std::vector<uint8_t> png = SolidPicture(dir_, "png");
    // Half of the file still starts with a valid PNG signature, so this case gets past a check of
    // the first bytes and has to fail later in decoding.
    png.resize(png.size() / 2);
    // Besides the cut PNG: no bytes, the first byte of a PNG signature, a BMP signature with
    // filler behind it, and a JPEG start followed by a segment marker of length zero.
    const std::vector<std::vector<uint8_t>> pictures = {
        {}, {0x89}, {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, png};
    for (const std::vector<uint8_t>& picture : pictures) {
        SCOPED_TRACE(ts::Hex(picture).substr(0, 16));
        CWndBase* wnd = Show(picture);
        ASSERT_NE(wnd, nullptr);
        CWndBase* control = h.Child(wnd, 856);
        // Both outcomes count as no picture: a control without an icon, or an icon without pixels.
        EXPECT_TRUE(!control->mainIcon || !control->mainIcon->pixels);
        EXPECT_EQ(h.ui().Wnd().focusHandle, h.Child(wnd, 862)->handle);
        h.ui().Wnd().DestroyWnd(wnd->handle);
    }
}

TEST(CaptchaBitmap, AControlWithoutSizeGetsNoBitmap) {
    ts::TempDir dir;
    const std::vector<uint8_t> png = SolidPicture(dir, "png");
    // One value per pixel, 3 x 2 = 6. This also proves that the PNG decodes, so the empty results
    // below come from the sizes alone.
    EXPECT_EQ(CaptchaBitmap(png, 3, 2).size(), 6u);
    for (auto [width, height] : {std::pair{0, 40}, {120, 0}, {-1, 5}, {0, 0}}) EXPECT_TRUE(CaptchaBitmap(png, width, height).empty());
}

}  // namespace captcha_window_test
