// Text screens of every font kind compared with golden pictures (shape fonts made by shapetool
// from PIL pictures, glyph files made by fonttool, system fonts from Debian's font packages),
// fonttool's files against the rules they follow, and 400 distinct characters in one frame.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "tests/gfx/blit/blit_fixture.h"
#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;

// The result is the build directory, then tools, then the name twice: Tool("fonttool") gives
// .../tools/fonttool/fonttool, since a tool's binary lies in a directory of its own name.
std::string Tool(const std::string& name) { return std::string(VEYRUN_BINARY_DIR) + "/tools/" + name + "/" + name; }

// fc-match prints its nearest match even when the wanted font is not installed, so exit code 0
// does not prove that the right font was found. The format has no newline, so the output can be
// used as a path as it stands.
std::string FcFile(const std::string& pattern) {
    std::string out;
    EXPECT_EQ(RunTool({"fc-match", "-f", "%{file}", pattern}, &out), 0);
    return out;
}

// Big5 text from UTF-8 (Python's codec).
std::string Big5(const std::string& utf8) {
    // The bytes pass through stdin and stdout unchanged and no newline is added. A character
    // without a cp950 code makes Python exit with an error, which the expectation reports. It is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string out;
    EXPECT_EQ(RunTool({"python3", "-c",
                       "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('cp950'))"},
                      &out, utf8),
              0);
    return out;
}

// Tests work inside a temporary directory, so the define file, the tools' output and the font
// names in the markup can be relative. A test makes its font files first and then calls Screen(),
// which loads them and returns the picture.
class FontScreens : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 72;
    void SetUp() override {
        // GoogleTest still calls TearDown after a skip here. cd_ is then null, and resetting a
        // null pointer does nothing.
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil is missing";
        cd_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        CharSetSelectByName("big5");
        ResetFonts();
        ResetTextColors();
    }
    void TearDown() override {
        ResetFonts();
        ShutdownShapes();
        ResetDrawList();
        ShutdownRenderer();
        CharSetSelectByName("big5");
        cd_.reset();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to
    // its picture comparison. argv needs at least the program name.
    void Run(const std::vector<std::string>& argv) {
        std::string out;
        ASSERT_EQ(RunTool(argv, &out), 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "");
    }
    // The screen: a rich-text title and a wrapped box.
    std::vector<uint16_t> Screen(const std::string& define, const std::string& title, const std::string& box) {
        // The renderer, the clip rectangle and the shape system are set up before the fonts are
        // loaded, and the define file must be on disk before InitFonts() reads it.
        EXPECT_EQ(StartRenderer(), 1);
        SetScreenSize(kW, kH);
        SetClipRect(0, 0, kW, kH);
        InitShapeSystem("");
        testing_support::WriteFile("define.xml", "<define>" + define + "</define>");
        EXPECT_TRUE(InitFonts("define.xml"));
        // Callers must describe slot 2 in their markup. Selecting an undefined slot leaves the
        // selection as it was, so the check on the next line shows whether the slot was really
        // filled.
        SelectFontSlot(2);
        EXPECT_EQ(GetFont(), 2);
        // The background is a very dark grey (red 1, green 2, blue 1 in 565), not zero, so a pixel
        // that is drawn black differs from one that was left alone.
        std::vector<uint16_t> frame(kW * kH, 0x0841);
        DrawRichText(title.c_str(), 2, 2, 5, 0xFFFF, 0x0000);
        // With 16-pixel cells the box starts at y = 20 and its three lines, one pixel apart, start
        // at 20, 37 and 54. The last ends at 70, inside the 72 rows, and 36 cells of 8 pixels end
        // at x = 290 of 320.
        DrawTextBox(box.c_str(), 2, 4 + GetHalfFontHeight(), 5, 0xFFE0, 0x0000, 36, 3, 1);
        // The pitch is in bytes: 320 pixels of two bytes make 640.
        RenderToBuffer(frame.data(), kW * 2);
        return frame;
    }
    testing_support::TempDir dir_;
    // Declared after dir_, so it is destroyed before the directory it refers to, even if TearDown
    // did not reset it.
    std::unique_ptr<testing_support::ScopedChdir> cd_;
};

// The title holds both ways to set a colour, a hex value after # and a table entry after $, with
// /c* ending each.
const char* kLatinTitle = "Shapes: /c#FF4040red/c* and /c$4cyan/c* text";
const char* kLatinBox = "The quick brown fox jumps over the lazy dog, then wraps inside a box of 36 cells.";
const char* kTitle = "Kind %: /c#FF4040\xE7\xB4\x85\xE8\x89\xB2/c* \xE4\xB8\xAD\xE6\x96\x87 text";  // 紅色 中文
// A hex escape takes in all hex digits that follow it, so the space before "box" also keeps the b
// out of the escape.
const char* kBox = "\xE6\xB8\xAC\xE8\xA9\xA6 box: \xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B five six "
                   "\xE7\x9A\x84\xE6\x98\xAF\xE4\xB8\x8D\xE4\xBA\x86 wraps into three lines of thirty-six cells";

// Title(16) starts with "Kind 16:" and comes back as Big5, the character set chosen in SetUp. The
// template must hold a % sign: without one, replace() would throw.
std::string Title(int kind) {
    std::string t = kTitle;
    t.replace(t.find('%'), 1, std::to_string(kind));
    return Big5(t);
}

TEST_F(FontScreens, ShapeFont) {
    // One PIL picture a character, made into a shape file by shapetool.
    std::string dejavu = FcFile("DejaVu Sans:lang=en");
    // The set drops repeated characters, so a picture is made once for a code. The code characters
    // of the title, such as # and $, get pictures too, though they are not meant to be drawn.
    std::set<unsigned char> chars;
    for (const char* t : {kLatinTitle, kLatinBox})
        for (const char* p = t; *p; ++p) chars.insert(static_cast<unsigned char>(*p));
    std::string list;
    // Codes are passed as decimal numbers, so that the space character (32) survives the split()
    // in the script.
    for (unsigned char c : chars) list += std::to_string(c) + " ";
    // The threshold works on all four channels and removes the soft edges of the text: a value of
    // 130 becomes 255 and one of 100 becomes 0.
    Run({"python3", "-c",
         "import sys\nfrom PIL import Image, ImageDraw, ImageFont\n"
         "font = ImageFont.truetype(sys.argv[1], 13)\n"
         "for c in sys.argv[2].split():\n"
         "  im = Image.new('RGBA', (8, 15), (0, 0, 0, 0))\n"
         "  ImageDraw.Draw(im).text((0, 0), chr(int(c)), font=font, fill=(255, 255, 255, 255))\n"
         "  im = im.point(lambda v: 255 if v >= 128 else 0)\n"
         "  im.save('g%03d.png' % int(c))\n",
         dejavu, list});
    for (unsigned char c : chars) {
        char name[16];
        // Three digits with leading zeros, as in the script's g%03d.png: 'A' is g065.png and
        // becomes fnt065.shp. The define text names the font only by the common start, fnt.
        std::snprintf(name, sizeof name, "%03d", c);
        const std::string shp = std::string("fnt") + name + ".shp", png = std::string("g") + name + ".png";
        ASSERT_EQ(testing_support::RunToolCached({Tool("shapetool"), "encode", shp, png}, shp, {png}), 0) << shp;
    }
    std::vector<uint16_t> frame = Screen(
        "<font id=\"2\" englishfont=\"fnt\" englishtype=\"1\" englishwidth=\"8\" englishheight=\"16\"/>", kLatinTitle,
        kLatinBox);
    EXPECT_TRUE(blit_test::MatchesGolden("font_kind1_565", frame, kW, kH));
}

TEST_F(FontScreens, RawGlyphFiles) {
    std::string wqy = FcFile("WenQuanYi Micro Hei"), dejavu = FcFile("DejaVu Sans:lang=en");
    // A raw file holds glyph rows and no header, so the define text has to repeat the cell size
    // given here: 16 x 16 for the full-width part and 8 x 16 for the half-width one.
    Run({Tool("fonttool"), "rawfont", "--big5-index", "big5.idx", wqy, "15", "16", "16", "full.fnt"});
    Run({Tool("fonttool"), "rawfont", "--half", dejavu, "15", "8", "16", "half.fnt"});
    std::vector<uint16_t> frame = Screen(
        "<font id=\"2\" englishfont=\"half.fnt\" englishtype=\"2\" englishwidth=\"8\" englishheight=\"16\""
        " chinesefont=\"full.fnt\" chinesetype=\"2\" chinesewidth=\"16\" chineseheight=\"16\"/>",
        Title(2), Big5(kBox));
    EXPECT_TRUE(blit_test::MatchesGolden("font_kind2_565", frame, kW, kH));
}

TEST_F(FontScreens, GlyphFontFiles) {
    std::string wqy = FcFile("WenQuanYi Micro Hei"), dejavu = FcFile("DejaVu Sans:lang=en");
    // The define text gives no cell size for this kind, because the file header carries width and
    // height.
    Run({Tool("fonttool"), "glyphfont", "--codepage", "950", wqy, "14", "full.fnt"});
    Run({Tool("fonttool"), "glyphfont", "--half", "--outline", "--codepage", "950", dejavu, "14", "half.fnt"});
    std::vector<uint16_t> frame =
        Screen("<font id=\"2\" englishfont=\"half.fnt\" englishtype=\"16\" chinesefont=\"full.fnt\" chinesetype=\"16\"/>",
               Title(16), Big5(kBox));
    EXPECT_TRUE(blit_test::MatchesGolden("font_kind16_565", frame, kW, kH));
}

// The fonts are given by family name, not by file, and the font size is separate from the cell: 14
// in a cell of 8 x 16, 15 in one of 16 x 16.
TEST_F(FontScreens, SystemFonts) {
    std::vector<uint16_t> frame = Screen(
        "<font id=\"2\" englishfont=\"DejaVu Sans\" englishtype=\"8\" englishwidth=\"8\" englishheight=\"16\""
        " englishfontsize=\"14\" chinesefont=\"WenQuanYi Micro Hei\" chinesetype=\"8\" chinesewidth=\"16\""
        " chineseheight=\"16\" chinesefontsize=\"15\"/>",
        Title(8), Big5(kBox));
    EXPECT_TRUE(blit_test::MatchesGolden("font_kind8_565", frame, kW, kH));
}

TEST_F(FontScreens, PrivateFontFiles) {
    testing_support::WriteFile("half.ttf", testing_support::ReadFile(FcFile("DejaVu Sans Mono:lang=en")));
    // A .ttc file is a collection of several faces, so the face name in the markup decides which
    // is used: here the Mono one, though the file was looked up under the plain name.
    testing_support::WriteFile("full.ttc", testing_support::ReadFile(FcFile("WenQuanYi Micro Hei")));
    std::vector<uint16_t> frame = Screen(
        "<font id=\"2\" englishfont=\"half.ttf\" englishface=\"DejaVu Sans Mono\" englishtype=\"32\""
        " englishwidth=\"8\" englishheight=\"16\" englishfontsize=\"14\" chinesefont=\"full.ttc\""
        " chineseface=\"WenQuanYi Micro Hei Mono\" chinesetype=\"32\" chinesewidth=\"16\" chineseheight=\"16\""
        " chinesefontsize=\"16\"/>",
        Title(32), Big5(kBox));
    EXPECT_TRUE(blit_test::MatchesGolden("font_kind32_565", frame, kW, kH));
}

TEST_F(FontScreens, FonttoolFilesFollowTheirRules) {
    std::string wqy = FcFile("WenQuanYi Micro Hei");
    Run({Tool("fonttool"), "rawfont", "--big5-index", "big5.idx", wqy, "12", "12", "12", "raw.fnt"});
    std::vector<uint8_t> index = testing_support::ReadBytes("big5.idx");
    ASSERT_EQ(index.size(), 2u * kBig5IndexEntries);
    // Entries are two bytes, low byte first: 0x26 0x33 reads as 0x3326 = 13094. The tool's index
    // must agree with the engine's own rule for the whole range.
    for (int n = 0; n < kBig5IndexEntries; ++n) ASSERT_EQ(index[2 * n] | index[2 * n + 1] << 8, Big5GlyphByRule(n)) << n;
    EXPECT_EQ(testing_support::ReadBytes("raw.fnt").size(), 13867u * 2 * 12);  // glyphs 0-13866, 2 bytes a row
    // Glyph font files: header, table and glyphs, with the table indexes of each size.
    Run({Tool("fonttool"), "glyphfont", "--codepage", "950", wqy, "12", "big5.fnt"});
    Run({Tool("fonttool"), "glyphfont", "--codepage", "utf16", wqy, "12", "wide.fnt"});
    for (const char* name : {"big5.fnt", "wide.fnt"}) {
        std::vector<uint8_t> f = testing_support::ReadBytes(name);
        // The top byte is cast before the shift because a value of 0x80 or more would not fit a
        // signed int once moved up by 24 bits.
        auto u32 = [&](size_t o) { return f[o] | f[o + 1] << 8 | f[o + 2] << 16 | static_cast<uint32_t>(f[o + 3]) << 24; };
        const uint32_t count = u32(0x38), rowBytes = u32(0x3C), width = u32(0x40), height = u32(0x44);
        const uint32_t table = u32(0x48), glyphs = u32(0x4C);
        const bool wide = std::string(name) == "wide.fnt";
        EXPECT_EQ(table, 0x50u);
        // Table entries take two bytes, so the glyphs start at 0x10050 after the small table and
        // at 0x20050 after the large one.
        EXPECT_EQ(glyphs, table + 2 * (wide ? 65536u : 32768u)) << name;
        EXPECT_EQ(width, height);
        // Four bits a pixel, rounded up to whole bytes: a width of 12 needs 6 bytes and 13 needs
        // 7.
        EXPECT_EQ(rowBytes, (width + 1) / 2);
        EXPECT_EQ(f.size(), glyphs + count * rowBytes * height) << name;
        // The glyph count is what tells the two table sizes apart, so a file with the large table
        // must hold more than 32768 glyphs.
        EXPECT_EQ(wide, count > 32768) << name;
        // 一: Big5 A4 40 (code 0x40A4), UTF-16 unit 0x4E00 (its bytes exchanged: 0x004E).
        const long at = GlyphFileTableIndex(wide ? 0x4E00 : 0x40A4, true, static_cast<int>(count));
        // The small table starts at code 0x8000: the exchanged Big5 code 0xA440 less 0x8000 is
        // 0x2440. The large table takes the exchanged code unchanged.
        EXPECT_EQ(at, wide ? 0x004E : 0x2440) << name;
        const uint32_t glyph = f[table + 2 * at] | f[table + 2 * at + 1] << 8;
        EXPECT_LT(glyph, count) << name;
    }
}

TEST_F(FontScreens, FourHundredCharactersInOneFrame) {
    // 400 distinct Big5 characters from A4 40 on, four lines of 100.
    std::string text;
    int n = 0;
    // A lead byte gives 63 trail bytes here, 0x40 to 0x7E, so 0xA4 to 0xA9 supply 378 characters
    // and 0xAA the last 22. The inner break leaves only the trail loop; the condition on n then
    // ends the outer one.
    for (int lead = 0xA4; n < 400; ++lead)
        for (int trail : {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
                          0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
                          0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
                          0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E}) {
            if (n == 400) break;
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
            if (++n % 100 == 0) text += '\n';
        }
    testing_support::WriteFile("text.txt", text);
    testing_support::WriteFile("define.xml",
                               "<define><font id=\"0\" englishfont=\"DejaVu Sans\" englishtype=\"8\" englishwidth=\"6\""
                               " englishheight=\"12\" chinesefont=\"WenQuanYi Micro Hei\" chinesetype=\"8\""
                               " chinesewidth=\"12\" chineseheight=\"12\"/></define>");
    // The same text is drawn twice, once with 400 characters in a frame and once with 100. If
    // glyphs in one frame displaced each other, only the first picture would suffer and the two
    // would differ.
    std::string one, perLine;
    ASSERT_EQ(RunTool({Tool("fonttool"), "draw", "--size", "1200x48", "define.xml", "text.txt", "one.png"}, &one), 0);
    ASSERT_EQ(RunTool({Tool("fonttool"), "draw", "--size", "1200x48", "--frame-per-line", "define.xml", "text.txt",
                       "lines.png"},
                      &perLine),
              0);
    // After the line number, both figures are 100 characters times 12 pixels.
    EXPECT_EQ(one, "0 1200 1200\n1 1200 1200\n2 1200 1200\n3 1200 1200\n");
    EXPECT_EQ(one, perLine);
    std::vector<uint16_t> a, b;
    int w = 0, h = 0;
    ASSERT_TRUE(blit_test::ReadPng("one.png", &a, &w, &h, false));
    ASSERT_TRUE(blit_test::ReadPng("lines.png", &b, &w, &h, false));
    EXPECT_EQ(a, b);
    // Every character cell shows something.
    for (int line = 0; line < 4; ++line)
        for (int c = 0; c < 100; ++c) {
            int lit = 0;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) lit += a[static_cast<size_t>(line * 12 + y) * w + c * 12 + x] != 0;
            EXPECT_GT(lit, 3) << line << " " << c;
        }
}

}  // namespace
