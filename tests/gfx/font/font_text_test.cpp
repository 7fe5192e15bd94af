// Font slots, bitmap fonts and the text API: glyph commands recorded for each character, the
// Big5 rule against Python's cp950 codec, colour codes, limits, boxes and measuring.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Text in these tests is drawn on this layer, the only one that Recorded() reads.
constexpr int kLayer = 9;

// A kind-16 glyph font file: header, index table, glyphs (4 bits a pixel).
std::string GlyphFontFile(int count, int rowBytes, int width, int height, int tableEntries, uint32_t flags,
                          const std::vector<std::pair<int, int>>& table) {
    // The header is 0x50 zero bytes, and put() fills in the fields low byte first, whatever the
    // byte order of the machine.
    std::string f(0x50, '\0');
    auto put = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>(v >> (8 * i));
    };
    // The table follows the header and the glyphs follow the table: with 4 entries the glyphs
    // start at 0x50 + 8 = 0x58.
    uint32_t tableOffset = 0x50, glyphOffset = tableOffset + 2 * tableEntries;
    put(0x28, flags);
    put(0x38, static_cast<uint32_t>(count));
    put(0x3C, static_cast<uint32_t>(rowBytes));
    put(0x40, static_cast<uint32_t>(width));
    put(0x44, static_cast<uint32_t>(height));
    put(0x48, tableOffset);
    put(0x4C, glyphOffset);
    // Entries that the caller does not list stay 0xFFFF, far above the glyph counts used here, so
    // their codes draw nothing. A listed index must be below tableEntries.
    std::string t(2 * tableEntries, '\xFF');
    for (auto [index, glyph] : table) {
        t[2 * index] = static_cast<char>(glyph);
        t[2 * index + 1] = static_cast<char>(glyph >> 8);
    }
    // The pixel values do not matter, as the tests look at recorded commands and not at pictures.
    // Ten glyphs of 16 rows of 8 bytes take 1280 bytes.
    return f + t + std::string(static_cast<size_t>(count) * rowBytes * height, '\x5A');
}

// The renderer is started but no frame is rendered: drawing calls leave commands in a layer's
// list, and the tests read them from there.
class FontText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartRenderer(), 1);
        SetScreenSize(400, 200);
        SetClipRect(0, 0, 400, 200);
        ResetFonts();
        ResetTextColors();
        CharSetSelectByName("big5");
    }
    void TearDown() override {
        ResetDrawList();
        ShutdownRenderer();
        ResetFonts();
        ResetTextColors();
        // Chosen again here because a test may stop halfway while another character set is
        // selected.
        CharSetSelectByName("big5");
    }
    // Slot 1: half-width kind 2 (8 x 16, one byte a row), full-width kind 16 (16 x 16).
    void MakeBitmapFonts() {
        // One 16-byte glyph for each of the 256 byte values, so a character's glyph index is its
        // code.
        WriteFile(dir_ / "half.fnt", std::string(256 * 16, '\x81'));
        // Ten glyphs mean a small table that starts at code 0x8000, hence the subtraction. The
        // glyph numbers 3 and 4 differ from the codes, so a test can tell that the table was used.
        std::vector<std::pair<int, int>> table = {{0xA440 - 0x8000, 3}, {0xA441 - 0x8000, 4}};
        WriteFile(dir_ / "full.fnt", GlyphFontFile(10, 8, 16, 16, 0x8000, 0, table));
        // Must last until CreateFonts() has run, since that call opens the files by their relative
        // names.
        ScopedCd cd(dir_.path());
        SetFontFile(1, kFontPartHalf, "half.fnt");
        SetFontKind(1, kFontPartHalf, kFontKindRaw);
        // Only the raw half-width part needs its size set here; the other file has it in its
        // header.
        SetFontMetrics(1, kFontPartHalf, 8, 16, 0, 0);
        SetFontFile(1, kFontPartFull, "full.fnt");
        SetFontKind(1, kFontPartFull, kFontKindGlyphFile);
        ASSERT_EQ(CreateFonts(), 1);
        ASSERT_EQ(GetFont(), 1);
    }
    struct Glyph {
        int op, x, y, index;
        uint32_t colour;
    };
    // Reads commands until the list returns null. For glyph commands the pitch field carries the
    // glyph index and param the colour; the low byte of the opcode is the operation.
    static std::vector<Glyph> Recorded() {
        std::vector<Glyph> out;
        for (int i = 0;; ++i) {
            const DrawCommand* c = GetLayerCommand(kLayer, i);
            if (!c) break;
            out.push_back({static_cast<int>(c->opcode & 0xFF), c->x, c->y, c->pitch, c->param});
        }
        // Emptying the list makes the next call return only what is drawn after this one. Some
        // tests call it just for that.
        ResetDrawList();
        return out;
    }
    struct ScopedCd {
        testing_support::ScopedChdir cd;
        explicit ScopedCd(const std::string& d) : cd(d) {}
    };
    TempDir dir_;
};

// A lead byte has 157 trail places, 63 from 0x40 to 0x7E and 94 from 0xA1 to 0xFE. So A4 40 is
// number (0xA4 - 0x81) * 157 = 5495.
TEST_F(FontText, Big5RuleExamples) {
    struct Case {
        int lead, trail, sequence, glyph;
    };
    // A sequence of -1 means that the number is not compared, not that the pair has none. A3 BF
    // lies 2 * 157 + 63 + 30 = 407 places after A1 40, which gives glyph 13094 + 407 = 13501.
    const Case cases[] = {{0xA4, 0x40, 5495, 0}, {0xA1, 0x40, -1, 13094}, {0xA3, 0xBF, -1, 13501}, {0xC9, 0x40, -1, 5401},
                          {0xA3, 0xE1, -1, 0},   {0x81, 0x40, 0, 0},       {0xFA, 0x40, 18997, 0}};
    for (const Case& c : cases) {
        // Codes keep the lead byte in the low half, as when the text is read as a little-endian
        // word: A4 40 is 0x40A4.
        int seq = Big5SequenceNumber(c.lead | c.trail << 8);
        if (c.sequence >= 0) {
            EXPECT_EQ(seq, c.sequence);
        }
        EXPECT_EQ(Big5GlyphByRule(seq), c.glyph) << std::hex << c.lead << c.trail;
    }
    // 0x41 is too low for a lead byte and 0x20 too low for a trail byte, so neither pair has a
    // number.
    EXPECT_EQ(Big5SequenceNumber(0x41 | 0x40 << 8), -1);
    EXPECT_EQ(Big5SequenceNumber(0xA4 | 0x20 << 8), -1);
}

TEST_F(FontText, Big5RuleGivesEveryCp950CharacterAGlyphOfItsOwn) {
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({python, "-c",
                                        "for l in range(0x81, 0xFF):\n"
                                        "  for t in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):\n"
                                        "    try:\n"
                                        "      bytes((l, t)).decode('cp950')\n"
                                        "      print(l * 256 + t)\n"
                                        "    except UnicodeDecodeError: pass\n"},
                                       &out),
              0);
    std::istringstream in(out);
    std::set<int> glyphs;
    int code, count = 0;
    while (in >> code) {
        ++count;
        // Python printed the lead byte in the high half, so the two bytes are exchanged: 0xA440
        // becomes 0x40A4.
        int seq = Big5SequenceNumber((code >> 8) | (code & 0xFF) << 8);
        ASSERT_GE(seq, 0) << std::hex << code;
        ASSERT_LT(seq, kBig5IndexEntries);
        int glyph = Big5GlyphByRule(seq);
        // The euro sign has no place in the glyph order and gets glyph 0, which A4 40 already
        // owns. It would fail the test for unshared glyphs, so it is left out.
        if (code == 0xA3E1) {
            EXPECT_EQ(glyph, 0);
            continue;
        }
        EXPECT_TRUE(glyphs.insert(glyph).second) << std::hex << code << " shares glyph " << std::dec << glyph;
    }
    // Without this check a short or empty list from Python would let the loop pass with little or
    // nothing tested.
    EXPECT_GT(count, 13000);
}

TEST_F(FontText, GlyphFileTableIndexBySize) {
    EXPECT_EQ(GlyphFileTableIndex(0x40A4, true, 20000), 0x2440);
    EXPECT_EQ(GlyphFileTableIndex(0x40A4, true, 40000), 0xA440);
    // An ASCII code treated as full-width falls below the small table and gives a negative index,
    // 0x4100 - 0x8000 = -16128. Callers have to check both ends of the range.
    EXPECT_EQ(GlyphFileTableIndex(0x0041, true, 20000), 0x4100 - 0x8000);
    // A half-width code is its own index, with no exchange of bytes and no offset.
    EXPECT_EQ(GlyphFileTableIndex(0x41, false, 20000), 0x41);
}

TEST_F(FontText, SelectionAndStack) {
    // Setting the metrics is enough to define a slot: both can be selected with no file named and
    // no fonts created.
    SetFontMetrics(2, kFontPartHalf, 6, 12, 0, 0);
    SetFontMetrics(3, kFontPartHalf, 7, 14, 0, 0);
    SelectFontSlot(2);
    EXPECT_EQ(GetFont(), 2);
    for (int s : {2, 32, -1, 5}) {  // current, out of range, undefined
        SelectFontSlot(s);
        EXPECT_EQ(GetFont(), 2) << s;
    }
    SetFontKind(40, kFontPartHalf, 1);  // ignored
    SetFontKind(4, 0x30000, 1);         // ignored
    EXPECT_FALSE(GetFontSlot(4)->defined);
    // The stack holds 16 entries, and the next push is refused with 0. They all save slot 2, so
    // popping brings back that slot and its width of 6 after slot 3 was selected.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PushFont(), 1);
    EXPECT_EQ(PushFont(), 0);
    SelectFontSlot(3);
    EXPECT_EQ(GetHalfFontHeight(), 14);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PopFont(), 1);
    EXPECT_EQ(GetFont(), 2);
    EXPECT_EQ(GetHalfFontWidth(), 6);
    // Popping an empty stack returns 0 and keeps the current font.
    EXPECT_EQ(PopFont(), 0);
    EXPECT_EQ(GetFont(), 2);
}

TEST_F(FontText, DefineFileFillsSlots) {
    // Values may be attributes, as in slot 1, or child elements, as in slot 2. The entries with no
    // id or with 32 or -1 fill no slot, which the checks on slot 0 and on 3 and up confirm.
    WriteFile(dir_ / "define.xml",
              "<define>"
              "<font id=\"1\" englishfont=\"a\" englishtype=\"8\" englishwidth=\"7\" englishheight=\"15\"/>"
              "<font id=\"2\"><englishfont>b</englishfont><englishwidth>5</englishwidth>"
              "<chinesefont>c</chinesefont><chinesetype>8</chinesetype><chinesewidth>12</chinesewidth>"
              "<chineseheight>13</chineseheight><chinesefontsize>11</chinesefontsize></font>"
              "<font englishfont=\"x\" englishwidth=\"9\"/>"
              "<font id=\"32\" englishfont=\"x\"/><font id=\"-1\" englishfont=\"x\"/>"
              "</define>");
    ScopedCd cd(dir_.path());
    ASSERT_TRUE(InitFonts("define.xml"));
    EXPECT_EQ(GetFont(), 1);  // slot 0 is undefined; creating the fonts selected slot 1
    EXPECT_EQ(GetHalfFontWidth(), 7);
    EXPECT_EQ(GetHalfFontHeight(), 15);
    const FontSlot* s = GetFontSlot(2);
    EXPECT_STREQ(s->half.file, "b");
    EXPECT_EQ(s->half.cellWidth, 5);
    EXPECT_STREQ(s->full.file, "c");
    EXPECT_EQ(s->full.kind, 8);
    EXPECT_EQ(s->full.cellHeight, 13);
    EXPECT_EQ(s->full.fontSize, 11);
    // Slot 1 has no Chinese settings, so the kind of its full-width part stays 0.
    EXPECT_FALSE(GetFontSlot(1)->full.kind);
    for (int i = 3; i < kFontSlotCount; ++i) EXPECT_FALSE(GetFontSlot(i)->defined) << i;
    EXPECT_FALSE(InitFonts("missing.xml"));
}

TEST_F(FontText, BitmapFontsRecordTheirGlyphs) {
    MakeBitmapFonts();
    EXPECT_EQ(GetHalfFontWidth(), 8);
    EXPECT_EQ(GetWideFontWidth(), 16);  // from the file header
    // The pen starts at 10, moves 8 for A and 8 for the space, and so reaches 26 for the first
    // wide character and 42 for the second.
    DrawString("A \xA4\x40\xA4\x41\xA4", 10, 20, kLayer, 0x1234, 0x0F0F);
    std::vector<Glyph> g = Recorded();
    ASSERT_EQ(g.size(), 4u);  // A with its shadow, then the two characters; the lone lead byte ends the text
    // The shadow comes first, one pixel right and down, so that the letter is drawn over it.
    EXPECT_EQ(g[0].op, 14);
    EXPECT_EQ(g[0].x, 11);
    EXPECT_EQ(g[0].y, 21);
    EXPECT_EQ(g[0].colour, 0x0F0Fu);
    EXPECT_EQ(g[1].index, 'A');
    EXPECT_EQ(g[1].colour, 0x1234u);
    // Operation 35 belongs to glyph files without the outline flag; with flag 1 set, the next test
    // gets 41.
    EXPECT_EQ(g[2].op, 35);
    EXPECT_EQ(g[2].x, 10 + 8 + 8);  // the space advanced and drew nothing
    EXPECT_EQ(g[2].index, 3);
    EXPECT_EQ(g[3].x, 10 + 8 + 8 + 16);
    EXPECT_EQ(g[3].index, 4);
    // Codes outside the table or at or above the glyph count draw nothing.
    DrawString("\xA4\x42\x81\x20", 0, 0, kLayer, 1, 0);
    // A4 42 leads to entry 0x2442, which still holds the filler 0xFFFF, above the count of 10.
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(FontText, DamagedGlyphFontFilesAreCutOrRefused) {
    ScopedCd cd(dir_.path());
    std::vector<std::string> errors;
    // The callback is a plain function pointer, so the lambda cannot capture errors and reaches it
    // through a static pointer. The pointer is set in a separate statement because a static
    // initialiser runs once only and would keep the address of an old vector if the test were
    // repeated.
    static std::vector<std::string>* sink;
    sink = &errors;
    SetFontErrorCallback([](const char* text) { sink->push_back(text); });
    // Count above what the file holds: cut.
    std::string file = GlyphFontFile(10, 8, 16, 16, 4, 1, {{0, 9}, {1, 2}});
    // Removes three glyphs of 16 * 8 bytes. The header still claims 10, but the file holds 7, the
    // count expected after loading.
    WriteFile("cut.fnt", file.substr(0, file.size() - 16 * 8 * 3));
    SetFontFile(1, kFontPartHalf, "cut.fnt");
    SetFontKind(1, kFontPartHalf, kFontKindGlyphFile);
    // Then a slot whose file is missing stops the creation.
    SetFontFile(2, kFontPartFull, "missing.fnt");
    SetFontKind(2, kFontPartFull, kFontKindGlyphFile);
    SetFontFile(3, kFontPartHalf, "cut.fnt");
    SetFontKind(3, kFontPartHalf, kFontKindGlyphFile);
    // Slots are created in rising order: slot 1 keeps its loaded font, slot 2 fails, and slot 3 is
    // never reached although its file is good.
    EXPECT_EQ(CreateFonts(), 0);
    EXPECT_EQ(GetFontSlot(1)->half.glyphCount, 7);
    EXPECT_EQ(GetFontData(3, kFontPartHalf), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Can't opne font file : missing.fnt");
    SelectFontSlot(1);
    DrawHalfWidthGlyph(0, 0, 0, kLayer, 1, 7);   // glyph 9: beyond the cut count
    DrawHalfWidthGlyph(1, 0, 0, kLayer, 1, 7);   // glyph 2, outlined: op 41
    DrawHalfWidthGlyph(200, 0, 0, kLayer, 1, 7); // past the table
    std::vector<Glyph> g = Recorded();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].op, 41);
    EXPECT_EQ(g[0].index, 2);
    // Offsets outside the file refuse the part.
    std::string bad = GlyphFontFile(1, 8, 16, 16, 4, 0, {});
    // Changes the glyph offset from 0x58 to 0xFF (255), past the end of this file of 80 + 8 + 128
    // = 216 bytes.
    bad[0x4C] = '\xFF';
    WriteFile("bad.fnt", bad);
    ResetFonts();
    SetFontFile(1, kFontPartHalf, "bad.fnt");
    SetFontKind(1, kFontPartHalf, kFontKindGlyphFile);
    EXPECT_EQ(CreateFonts(), 0);
    // The callback writes through sink into a local vector, so it must be removed before the test
    // returns.
    SetFontErrorCallback(nullptr);
}

TEST_F(FontText, ColourCodes) {
    MakeBitmapFonts();
    // The result is the colour in force at the end of the text; FF0000 is 0xF800 in 565.
    EXPECT_EQ(DrawRichText("A/c#FF0000B", 0, 0, kLayer, 0x1111, 0), 0xF800);
    std::vector<Glyph> g = Recorded();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].colour, 0x1111u);
    EXPECT_EQ(g[1].colour, 0xF800u);
    EXPECT_EQ(g[1].x, 8);
    // The code takes 9 of the 11 characters. The rich-text width leaves them out and gives 16,
    // while the plain width counts them and gives 88.
    EXPECT_EQ(GetRichTextWidth("A/c#FF0000B", false), 2 * 8);
    EXPECT_EQ(GetTextWidth("A/c#FF0000B", false), 11 * 8);
    DrawRichText("/c$3X/c$zY/C$fZ", 0, 0, kLayer, 0x1111, 0);
    g = Recorded();
    ASSERT_EQ(g.size(), 7u);  // /C$f with slot 15 at -1 is no code: its four characters are drawn
    EXPECT_EQ(g[0].colour, 0xF81Fu);
    EXPECT_EQ(g[1].colour, 0x07E0u);
    EXPECT_EQ(g[2].index, '/');
    EXPECT_EQ(g[6].index, 'Z');
    // This default serves /c* in one drawing call only, which is why the same text is drawn twice
    // below.
    SetTextDefaultColor(0x001F);
    DrawRichText("/c#000000A/c*B", 0, 0, kLayer, 0x1111, 0);
    g = Recorded();
    EXPECT_EQ(g[1].colour, 0x001Fu);
    DrawRichText("/c#000000A/c*B", 0, 0, kLayer, 0x1111, 0);
    g = Recorded();
    EXPECT_EQ(g[1].colour, 0x1111u);  // the default went back to the caller's colour
    // Incomplete codes at the end are text; the end colour follows the codes.
    DrawRichText("A/c#FF", 0, 0, kLayer, 0x1111, 0);
    EXPECT_EQ(Recorded().size(), 6u);
    // Of several codes the last one decides. With no complete code the colour passed in comes
    // back, as on the next line.
    EXPECT_EQ(GetTextEndColor("x/c#FF0000y/c$1", 5), 0x001F);
    EXPECT_EQ(GetTextEndColor("x/c", 5), 5);
    SetTextColorEntry(3, 255, 255, 255);
    EXPECT_EQ(TextColorTable()[3], 0xFFFF);
    // Entry 15 stays at -1 after this call, so $f is still plain text.
    SetTextColorEntry(15, 0, 0, 0);
    EXPECT_EQ(TextColorTable()[15], -1);
}

TEST_F(FontText, LimitsBoxesAndMeasuring) {
    MakeBitmapFonts();
    const char* three = "\xA4\x40\xA4\x41\xA4\x40";
    // The limit is in bytes and is compared with where a character starts: those at bytes 0 and 2
    // are drawn whole, the one at 4 is not.
    DrawRichTextN(three, 0, 0, kLayer, 1, 0, 3);
    EXPECT_EQ(Recorded().size(), 2u);
    // Two wide characters fill the 4 cells, so the third wraps to the next line. The result is the
    // number of bytes used, and a caller can continue from there: with only one line it is 4.
    EXPECT_EQ(DrawTextBox(three, 0, 0, kLayer, 1, 0, 4, 5, 2), 6);
    std::vector<Glyph> g = Recorded();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[2].x, 0);
    EXPECT_EQ(g[2].y, 16 + 2);
    EXPECT_EQ(DrawTextBox(three, 0, 0, kLayer, 1, 0, 4, 1, 2), 4);
    EXPECT_EQ(Recorded().size(), 2u);
    // The newline that ends the last line is not counted in the result.
    EXPECT_EQ(DrawTextBox("ab\ncd", 0, 0, kLayer, 1, 0, 10, 1, 0), 2);
    EXPECT_EQ(DrawTextBox("ab", 0, 0, kLayer, 1, 0, 10, 0, 0), 0);
    // The wide character needs 2 cells and the box has 1, yet it is placed, so a narrow box still
    // moves on through the text.
    EXPECT_EQ(DrawTextBox("\xA4\x40x", 0, 0, kLayer, 1, 0, 1, 3, 0), 3);  // wider than the box: alone on its line
    Recorded();
    // The newline uses one of the five cells but draws nothing, which leaves a, b, c and d.
    EXPECT_EQ(DrawTextCells("ab\ncdef", 0, 0, kLayer, 1, 0, 5), 5);
    EXPECT_EQ(Recorded().size(), 4u);
    // Two letters end at 16; a third would end at 24, over the limit of 20.
    DrawTextInWidth("abcdef", 0, 0, kLayer, 1, 0, 20);
    EXPECT_EQ(Recorded().size(), 2u);
    // With true the result is the widest line, and a backslash followed by n breaks the line just
    // as a real newline does. With false the newline counts as one more 8-pixel character.
    EXPECT_EQ(GetTextWidth("ab\ncde", true), 3 * 8);
    EXPECT_EQ(GetTextWidth("ab\\ncde", true), 3 * 8);
    EXPECT_EQ(GetTextWidth("ab\ncde", false), 6 * 8);
    // The second character starts at cell 1, below the limit of 2, so it is counted whole although
    // it ends at cell 3.
    EXPECT_EQ(GetTextWidthCells("a\xA4\x40\xA4\x40", 2), 8 + 16);
    // Half of a double-byte character has no width.
    EXPECT_EQ(GetTextWidthN("\xA4\x40", 1), 0);
    EXPECT_EQ(GetTextWidthN("a\xA4\x40", 3), 8 + 16);
    // The wide character would end at 8 + 16 = 24 pixels, so at 20 only the first byte fits.
    EXPECT_EQ(TextBytesInWidth("a\xA4\x40z", 20), 1);
    EXPECT_EQ(TextBytesInWidth("a\xA4\x40z", 24), 3);
    EXPECT_EQ(TextBytesInWidth(nullptr, 24), 0);
    EXPECT_EQ(GetTextWidth(nullptr, false), 0);
}

TEST_F(FontText, Utf8TextIsDrawnThroughUtf16) {
    MakeBitmapFonts();
    ASSERT_TRUE(CharSetSelectByName("utf8"));
    // U+4E00 (three bytes) is one double-width character; its code is the UTF-16 unit.
    EXPECT_EQ(DrawTextCells("a\xE4\xB8\x80z", 0, 0, kLayer, 1, 0, 3), 4);
    std::vector<Glyph> g = Recorded();
    // Exchanging the bytes of 0x4E00 gives 0x004E, and taking off 0x8000 makes the index negative.
    ASSERT_EQ(g.size(), 1u);  // 'a'; the full-width code 0x4E00 is not in the font's table
    CharStep st = StepChar("\xE4\xB8\x80");
    EXPECT_EQ(st.code, 0x4E00);
    EXPECT_EQ(st.length, 3);
    EXPECT_TRUE(st.doubleWidth);
    ASSERT_TRUE(CharSetSelectByName("big5"));
    st = StepChar("\xA4\x40");
    // The same character gives 0x4E00 in UTF-8 and 0x40A4 in Big5, so a code has meaning only
    // together with the selected character set.
    EXPECT_EQ(st.code, 0x40A4);
    EXPECT_EQ(st.advance, 16);
}

}  // namespace
