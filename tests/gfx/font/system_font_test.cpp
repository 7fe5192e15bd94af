// System fonts: cells against an independent rendering of the same font file by FreeType's
// Python binding, the face fontconfig names, the cell cache's recency order and growth within a
// frame, private font files through the pak layer, and system-font slots drawing tinted cells.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/pak/pak.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/font/windows_font.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;

struct FontDeleter {
    void operator()(CWindowsFont* f) const { DestroySystemFont(f); }
};
using FontPtr = std::unique_ptr<CWindowsFont, FontDeleter>;

// fc-match's answer for a pattern: "file:index", or the sorted list (-s) one a line.
std::string FcMatch(const std::string& pattern, bool sorted = false) {
    std::string out;
    std::vector<std::string> argv = {"fc-match"};
    if (sorted) argv.push_back("-s");
    argv.insert(argv.end(), {"-f", sorted ? "%{file}:%{index}\n" : "%{file}:%{index}", pattern});
    EXPECT_EQ(RunTool(argv, &out), 0);
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

// The reference cell (5-bit values) from tests/gfx/font/reference_cells.py.
std::vector<int> ReferenceCell(int size, bool narrow, int cw, int ch, uint32_t cp, const std::vector<std::string>& faces) {
    std::vector<std::string> argv = {"python3", testing_support::SourceDir() + "/tests/gfx/font/reference_cells.py",
                                     std::to_string(size), narrow ? "1" : "0", std::to_string(cw), std::to_string(ch),
                                     std::to_string(cp)};
    argv.insert(argv.end(), faces.begin(), faces.end());
    std::string out;
    EXPECT_EQ(RunTool(argv, &out), 0);
    std::vector<int> values;
    std::istringstream in(out);
    for (int v; in >> v;) values.push_back(v);
    return values;
}

class SystemFont : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("freetype")) GTEST_SKIP() << "python3-freetype is missing";
        CharSetSelectByName("big5");
    }
    void TearDown() override {
        ResetDrawList();
        CharSetSelectByName("big5");
    }
};

TEST_F(SystemFont, CellsEqualAnIndependentRendering) {
    struct Case {
        const char* charset;
        const char* face;
        const char* pattern;  // what fc-match is asked for the same face
        int size, cellWidth, cellHeight;  // cell 0: the box itself
        int code;
        uint32_t codePoint;
        bool fallback;  // the glyph comes from a later font of the sorted list
    };
    const Case cases[] = {
        {"latin1", "DejaVu Sans", "DejaVu Sans:lang=en", 16, 0, 0, 'A', 'A', false},
        {"latin1", "DejaVu Sans", "DejaVu Sans:lang=en", 16, 0, 0, 0xE9, 0xE9, false},  // é in CP1252
        {"latin1", "DejaVu Sans", "DejaVu Sans:lang=en", 16, 7, 15, 'g', 'g', false},   // stretched
        {"big5", "", "sans-serif:lang=zh-tw", 16, 0, 0, 0x40A4, 0x4E00, false},         // Big5 A4 40
        {"big5", "", "sans-serif:lang=zh-tw", 20, 14, 14, 0xA4A4, 0x4E2D, false},       // Big5 A4 A4, stretched
        {"utf8", "WenQuanYi Micro Hei", "WenQuanYi Micro Hei:lang=en", 16, 0, 0, 0x6587, 0x6587, false},
        {"utf8", "DejaVu Sans", "DejaVu Sans:lang=en", 16, 0, 0, 0x4E2D, 0x4E2D, true},  // only the fallback has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.pattern + " code " + std::to_string(c.code));
        ASSERT_TRUE(CharSetSelectByName(c.charset));
        std::string main = FcMatch(c.pattern);
        // The box height from a probe font, to size cells equal to the box.
        FontPtr probe(CreateSystemFont(8, 8, c.size, 0, 0, c.face, 1));
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->faceFile() + ":0", main.substr(0, main.rfind(':')) + ":0");
        const int h = probe->boxHeight();
        const bool narrow = c.code < 256;
        const int cw = c.cellWidth ? c.cellWidth : (narrow ? h / 2 : h);
        const int ch = c.cellHeight ? c.cellHeight : h;
        FontPtr font(CreateSystemFont(cw, ch, c.size, 0, 0, c.face, 4));
        ASSERT_TRUE(font);
        RenderFontGlyph(font.get(), c.code, 0xFFFF);
        const uint16_t* pixels = GetFontGlyphPixels(font.get());
        ASSERT_TRUE(pixels);
        std::vector<std::string> faces = {main};
        if (c.fallback) {
            for (const std::string& f : Lines(FcMatch(c.pattern, true))) faces.push_back(f);
        }
        std::vector<int> expected = ReferenceCell(c.size, narrow, cw, ch, c.codePoint, faces);
        ASSERT_EQ(expected.size(), static_cast<size_t>(cw * ch));
        const bool exact = c.cellWidth == 0;
        int lit = 0, worst = 0;
        for (int i = 0; i < cw * ch; ++i) {
            const int v = pixels[i] & 31;
            ASSERT_EQ(pixels[i], v << 10 | v << 5 | v) << i;
            worst = std::max(worst, std::abs(v - expected[static_cast<size_t>(i)]));
            lit += v > 0;
        }
        EXPECT_LE(worst, exact ? 0 : 1);
        EXPECT_GT(lit, 4);  // a glyph, not an empty cell
    }
}

TEST_F(SystemFont, EmptyFaceNameTakesTheStockFace) {
    for (const char* charset : {"big5", "latin1"}) {
        ASSERT_TRUE(CharSetSelectByName(charset));
        std::string main = FcMatch(std::string("sans-serif:lang=") + SystemFontLanguage(CharSetGetKind()));
        FontPtr font(CreateSystemFont(8, 16, 16, -1, 0, "", 60));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->faceFile(), main.substr(0, main.rfind(':'))) << charset;
    }
    EXPECT_STREQ(SystemFontLanguage(kCharSetGB2312), "zh-cn");
    EXPECT_STREQ(SystemFontLanguage(kCharSetSJIS), "ja");
    EXPECT_STREQ(SystemFontLanguage(kCharSetKSC5601), "ko");
    EXPECT_STREQ(SystemFontLanguage(kCharSetUTF8), "en");
    // Sizes out of range make no font.
    EXPECT_EQ(CreateSystemFont(0, 16, 16, 0, 0, "", 60), nullptr);
    EXPECT_EQ(CreateSystemFont(8, 16, 0, 0, 0, "", 60), nullptr);
    EXPECT_EQ(CreateSystemFont(8, 16, 16, 0, 0, "", 0), nullptr);
    EXPECT_EQ(DestroySystemFont(nullptr), 0);
    RenderFontGlyph(nullptr, 'A', 0);
    EXPECT_EQ(GetFontGlyphShape(nullptr), nullptr);
    EXPECT_EQ(GetFontGlyphPixels(nullptr), nullptr);
}

TEST_F(SystemFont, CellCacheKeepsTheMostRecentCharacters) {
    ASSERT_TRUE(CharSetSelectByName("latin1"));
    FontPtr font(CreateSystemFont(8, 16, 16, 0, 0, "DejaVu Sans", 60));
    ASSERT_TRUE(font);
    RenderFontGlyph(font.get(), 'A', 0);
    const uint16_t* a = GetFontGlyphPixels(font.get());
    ShapeHandle* shapeA = GetFontGlyphShape(font.get());
    ASSERT_TRUE(shapeA);
    EXPECT_EQ(GetShapeWidth(shapeA), 8);
    EXPECT_EQ(GetShapeHeight(shapeA), 16);
    RenderFontGlyph(font.get(), 'A', 0);
    EXPECT_EQ(font->renderCount(), 1);  // the same character twice renders once
    EXPECT_EQ(GetFontGlyphPixels(font.get()), a);
    // 61 distinct characters over several frames: the 61st takes the cell of the least recent.
    for (int i = 1; i < 60; ++i) {
        RenderFontGlyph(font.get(), 'A' + i, 0);
        if (i % 20 == 0) ResetDrawList();
    }
    ResetDrawList();
    RenderFontGlyph(font.get(), 0xC0, 0);
    EXPECT_EQ(GetFontGlyphPixels(font.get()), a);
    EXPECT_EQ(font->cellCount(), 60);
    EXPECT_EQ(font->renderCount(), 61);
    RenderFontGlyph(font.get(), 'A', 0);  // rendered again, in the next least recent cell ('B')
    EXPECT_EQ(font->renderCount(), 62);
    EXPECT_NE(GetFontGlyphPixels(font.get()), a);
}

TEST_F(SystemFont, CellsDrawnThisFrameAreNotReused) {
    ASSERT_TRUE(CharSetSelectByName("latin1"));
    FontPtr font(CreateSystemFont(8, 16, 16, 0, 0, "DejaVu Sans", 60));
    ASSERT_TRUE(font);
    std::vector<const uint16_t*> cells;
    for (int i = 0; i < 61; ++i) {
        RenderFontGlyph(font.get(), 0x21 + i, 0);
        cells.push_back(GetFontGlyphPixels(font.get()));
    }
    EXPECT_EQ(font->cellCount(), 120);  // grown by a block of 60
    for (int i = 0; i < 60; ++i) EXPECT_NE(cells[60], cells[static_cast<size_t>(i)]);
    // Earlier cells did not move and still show their characters.
    RenderFontGlyph(font.get(), 0x21, 0);
    EXPECT_EQ(GetFontGlyphPixels(font.get()), cells[0]);
    EXPECT_EQ(font->renderCount(), 61);
    // In a later frame the least recent cell is taken again, and nothing grows.
    ResetDrawList();
    RenderFontGlyph(font.get(), 0xE9, 0);
    EXPECT_EQ(font->cellCount(), 120);
}

TEST_F(SystemFont, BoxesAndCodes) {
    FontPtr font(CreateSystemFont(16, 16, 16, 0, 0, "", 8));
    ASSERT_TRUE(font);
    std::vector<uint8_t> cov;
    // A one-byte code: a box half as wide as high, stretched over the cell; a two-byte code a square.
    const char32_t a[] = {U'A'};
    ASSERT_TRUE(font->RenderCoverage(a, 1, true, font->boxHeight() / 2, font->boxHeight(), &cov));
    EXPECT_EQ(SystemFontCodePoints(0x41), U"A");
    EXPECT_EQ(SystemFontCodePoints(0x40A4), U"\u4E00");  // bytes A4 40
    ASSERT_TRUE(CharSetSelectByName("utf8"));
    EXPECT_EQ(SystemFontCodePoints(0x40A4), U"\u40A4");  // a UTF-16 unit as it is
    EXPECT_EQ(SystemFontCodePoints(0xD800), U"");        // a lone surrogate draws nothing
    RenderFontGlyph(font.get(), 0xD800, 0);
    const uint16_t* p = GetFontGlyphPixels(font.get());
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST_F(SystemFont, PrivateFontFilesThroughThePakLayer) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    std::string dejavu = FcMatch("DejaVu Sans:lang=en");
    dejavu = dejavu.substr(0, dejavu.rfind(':'));
    testing_support::WriteFile("Fonts/Private.ttf", testing_support::ReadFile(dejavu));
    FontPtr font(CreatePrivateFont(8, 16, 16, 0, 0, "fonts\\PRIVATE.TTF", "dejavu sans", 60));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->faceName(), "DejaVu Sans");
    EXPECT_EQ(SystemFontMessages(),
              "Font resource loaded successfully\n"
              "Created font name: DejaVu Sans (Requested: dejavu sans)\n"
              "Font created successfully: DejaVu Sans\n");
    // A face the file does not hold: face 0 with the warning.
    font.reset(CreatePrivateFont(8, 16, 16, 0, 0, "fonts/private.ttf", "Nothing Like It", 60));
    ASSERT_TRUE(font);
    EXPECT_NE(SystemFontMessages().find("Warning: Created font name differs from requested name\n"), std::string::npos);
    // A collection: the face whose family is asked for.
    std::string wqy = FcMatch("WenQuanYi Micro Hei Mono");
    wqy = wqy.substr(0, wqy.rfind(':'));
    testing_support::WriteFile("wqy.ttc", testing_support::ReadFile(wqy));
    font.reset(CreatePrivateFont(16, 16, 16, 0, 0, "wqy.ttc", "WenQuanYi Micro Hei Mono", 60));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->faceName(), "WenQuanYi Micro Hei Mono");
    // Inside a zip archive.
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import zipfile,sys\n"
                       "with zipfile.ZipFile('fonts.zip','w') as z: z.write(sys.argv[1], 'zipped/face.ttf')\n",
                       dejavu}),
              0);
    int archive = PakMount("fonts.zip", 0);
    ASSERT_NE(archive, 0);
    font.reset(CreatePrivateFont(8, 16, 16, 0, 0, "zipped\\face.ttf", "DejaVu Sans", 60));
    EXPECT_TRUE(font);
    PakUnmount(archive);
    // Failures.
    EXPECT_EQ(CreatePrivateFont(8, 16, 16, 0, 0, "missing.ttf", "x", 60), nullptr);
    EXPECT_EQ(SystemFontMessages(), "Failed to load font resource: missing.ttf (Error: 1)\n");
    testing_support::WriteFile("junk.ttf", "not a font at all");
    EXPECT_EQ(CreatePrivateFont(8, 16, 16, 0, 0, "junk.ttf", "x", 60), nullptr);
    EXPECT_EQ(SystemFontMessages().rfind("Failed to load font resource: junk.ttf (Error: ", 0), 0u);
}

TEST_F(SystemFont, SlotsDrawTintedCells) {
    ASSERT_EQ(StartRenderer(), 1);
    SetScreenSize(200, 40);
    SetClipRect(0, 0, 200, 40);
    ResetFonts();
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "define.xml",
                               "<define><font id=\"1\" englishfont=\"DejaVu Sans\" englishtype=\"8\" englishwidth=\"8\""
                               " englishheight=\"16\" englishfontsize=\"15\" chinesefont=\"WenQuanYi Micro Hei\" chinesetype=\"8\""
                               " chinesewidth=\"16\" chineseheight=\"16\"/></define>");
    ASSERT_TRUE(InitFonts((dir / "define.xml").c_str()));
    ASSERT_EQ(GetFont(), 1);
    const FontSlot* s = GetFontSlot(1);
    ASSERT_TRUE(s->half.systemFont);
    ASSERT_TRUE(s->full.systemFont);
    EXPECT_EQ(s->half.systemFont->cellCount(), 60);
    EXPECT_EQ(s->full.systemFont->cellCount(), 300);
    EXPECT_EQ(s->half.systemFont->fontSize(), 15);
    EXPECT_EQ(s->full.systemFont->fontSize(), 16);  // no font size: the cell height
    DrawText("A \xA4\x40", 3, 4, 7, 0xF800, 0);
    const DrawCommand* c0 = GetLayerCommand(7, 0);
    const DrawCommand* c1 = GetLayerCommand(7, 1);
    ASSERT_TRUE(c0 && c1);
    EXPECT_EQ(GetLayerCommand(7, 2), nullptr);  // the space draws nothing
    EXPECT_EQ(c0->opcode & 0xFF, 26u);
    EXPECT_EQ(c0->param, 0xF800u);
    EXPECT_EQ(c0->x, 3);
    EXPECT_EQ(c1->x, 3 + 8 + 8);
    std::vector<uint16_t> frame(200 * 40, 0);
    RenderToBuffer(frame.data(), 200 * 2);
    int red = 0;
    for (uint16_t p : frame) red += (p & 0xF800) != 0 && (p & 0x07FF) == 0;
    EXPECT_GT(red, 20);
    ResetFonts();
    ShutdownRenderer();
}

}  // namespace

namespace {

// The ink shape of a cell draws the picture of the whole cell: tinted onto the same busy target,
// both give the same pixels, for letters, punctuation, a blank cell and double-width characters.
TEST_F(SystemFont, InkShapesDrawWhatTheWholeCellDraws) {
    ASSERT_EQ(StartRenderer(), 1);
    constexpr int kW = 40, kH = 40;
    SetScreenSize(kW, kH);
    SetClipRect(0, 0, kW, kH);
    FontPtr half(CreateSystemFont(8, 16, 15, 0, 0, "DejaVu Sans", 60));
    FontPtr full(CreateSystemFont(16, 16, 16, 0, 0, "WenQuanYi Micro Hei", 60));
    ASSERT_TRUE(half && full);
    std::vector<uint16_t> background(kW * kH);
    for (size_t i = 0; i < background.size(); ++i) background[i] = static_cast<uint16_t>(i * 40503u);
    const struct {
        CWindowsFont* font;
        int code;
    } cases[] = {{half.get(), 'a'}, {half.get(), 'g'}, {half.get(), 'W'}, {half.get(), '.'}, {half.get(), '_'},
                 {half.get(), ' '}, {full.get(), 0x40A4}, {full.get(), 0x54A4}, {full.get(), 0x43A1}};
    int trimmed = 0;
    for (const auto& c : cases) {
        std::vector<uint16_t> frames[2] = {background, background};
        for (int ink = 0; ink < 2; ++ink) {
            RenderFontGlyph(c.font, c.code, 0x07E0);
            ShapeHandle* shape = ink ? GetFontGlyphInkShape(c.font) : GetFontGlyphShape(c.font);
            ASSERT_NE(shape, nullptr);
            DrawShapeTinted(5, 7, shape, 3, 0xF81F);
            RenderToBuffer(frames[ink].data(), kW * 2);
        }
        EXPECT_EQ(frames[0], frames[1]) << c.code;
        RenderFontGlyph(c.font, c.code, 0x07E0);
        trimmed += GetFontGlyphInkShape(c.font)->frame->height < GetFontGlyphShape(c.font)->frame->height;
    }
    EXPECT_GE(trimmed, 5);  // the letters and the blank cell at least
    ShutdownRenderer();
}

}  // namespace
