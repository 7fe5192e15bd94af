// fonttool: bitmap font files rendered from a font file the way the system fonts render their
// cells (glyph font files and raw 1-bit glyph files with their Big5 index), and text screens
// drawn through the font slots and the text API into PNG pictures.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/util/text_convert.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/font/windows_font.h"
#include "gfx/image/output_file.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"

namespace {

const char* kUsage =
    "usage: fonttool <command> ...\n"
    "  glyphfont [--half] [--codepage 950|936|932|949|1252|utf16] [--outline] FONT SIZE OUT\n"
    "  rawfont [--half] [--big5-index OUT.idx] FONT SIZE CELLW CELLH OUT\n"
    "  draw [--slot N] [--charset NAME] [--size WxH] [--colour RRGGBB] [--frame-per-line] DEFINE.xml TEXT OUT.png\n"
    "FONT is a font file (face 0); glyphs are rendered as the system fonts render their cells.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "fonttool: %s\n", message.c_str());
    return 1;
}

bool ParseInt(const std::string& text, int* out, int low, int high) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Writes bytes through a temporary file renamed into place.
bool WriteOutput(const std::string& path, const std::string& bytes) {
    PictureOutputFile out(path.c_str());
    if (!out.file()) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) return false;
    return out.Commit();
}

void Put32(std::string& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

struct FontDeleter {
    void operator()(CWindowsFont* f) const { DestroySystemFont(f); }
};
using FontPtr = std::unique_ptr<CWindowsFont, FontDeleter>;

// The font and its box height at the size.
FontPtr OpenFont(const std::string& file, int size, int* boxHeight) {
    FontPtr font(CreateFontFromFile(file.c_str(), 1, 1, size, 1));
    if (!font) return nullptr;
    *boxHeight = font->boxHeight();
    return font;
}

// The one character a code of a code page stands for (strict decoding), or 0.
char32_t DecodeOne(int codePage, const char* bytes, size_t n) {
    std::u16string wide;
    if (!CodePageToWide(wide, std::string_view(bytes, n), codePage) || wide.size() != 1) return 0;
    char16_t u = wide[0];
    if (u >= 0xD800 && u < 0xE000) return 0;
    return u;
}

bool Printable(char32_t cp) { return cp >= 0x20 && cp != 0x7F && cp != 0xFFFD; }

// --- glyphfont ----------------------------------------------------------------------------------

struct GlyphEntry {
    uint32_t index;  // table index
    char32_t cp;
    bool narrow;
};

int GlyphFont(const std::vector<std::string>& args) {
    bool half = false, outline = false;
    std::string codePageName = "950";
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--half") half = true;
        else if (args[i] == "--outline") outline = true;
        else if (args[i] == "--codepage" && i + 1 < args.size()) codePageName = args[++i];
        else rest.push_back(args[i]);
    }
    int size = 0;
    if (rest.size() != 3 || !ParseInt(rest[1], &size, 1, 1024)) return Fail("glyphfont: FONT SIZE OUT expected");
    const bool utf16 = codePageName == "utf16";
    int codePage = 0;
    if (!utf16 && (!ParseInt(codePageName, &codePage, 1, 65535) || !CodePageIconvName(codePage) || codePage == 1200 ||
                   codePage == 65001))
        return Fail("glyphfont: unknown code page " + codePageName);
    int h = 0;
    FontPtr probe = OpenFont(rest[0], size, &h);
    if (!probe) return Fail("cannot open font " + rest[0]);
    const int width = half ? h / 2 : h, height = h;
    if (width <= 0 || width > 256 || height > 256) return Fail("glyphfont: glyph size out of range");
    FontPtr font(CreateFontFromFile(rest[0].c_str(), width, height, size, 1));
    if (!font) return Fail("cannot open font " + rest[0]);

    SetStrictConversion(true);
    std::vector<GlyphEntry> entries;
    if (half) {
        for (int c = 0; c < 256; ++c) {
            const char b = static_cast<char>(c);
            const char32_t cp = utf16 ? static_cast<char32_t>(c) : DecodeOne(codePage, &b, 1);
            if (Printable(cp)) entries.push_back({static_cast<uint32_t>(c), cp, true});
        }
    } else if (utf16) {
        // Every unit the font has a glyph for, at the index of the unit with its bytes exchanged.
        for (uint32_t u = 0x20; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000) continue;
            const char32_t cp = u;
            if (!Printable(cp)) continue;
            entries.push_back({(u & 0xFF) << 8 | u >> 8, cp, u < 256});
        }
    } else {
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const char32_t cp = DecodeOne(codePage, b, 2);
                if (Printable(cp)) entries.push_back({static_cast<uint32_t>(lead << 8 | trail), cp, false});
            }
        }
    }
    SetStrictConversion(false);
    if (utf16 && !half) {
        // Only the characters the font file itself has.
        std::vector<GlyphEntry> kept;
        for (const GlyphEntry& e : entries)
            if (font->HasGlyph(e.cp)) kept.push_back(e);
        entries.swap(kept);
    }
    // Full-width tables: (lead x 256 + trail) - 0x8000 in 32768 entries, or the code itself in
    // 65536 entries when there are more than 32768 glyphs; the UTF-16 table always has 65536,
    // so its glyph count is raised above 32768 with empty glyphs when needed.
    size_t glyphCount = entries.size();
    size_t tableEntries = 256;
    bool direct = true;
    if (!half) {
        if (utf16 && glyphCount <= 32768) glyphCount = 32769;
        direct = glyphCount > 32768;
        tableEntries = direct ? 65536 : 32768;
    }
    const int rowBytes = (width + 1) / 2;
    const size_t glyphBytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    const uint32_t tableOffset = 0x50;
    const uint32_t glyphOffset = tableOffset + static_cast<uint32_t>(2 * tableEntries);
    std::string file(glyphOffset + glyphBytes * glyphCount, '\0');
    Put32(file, 0x28, outline ? 1 : 0);
    Put32(file, 0x38, static_cast<uint32_t>(glyphCount));
    Put32(file, 0x3C, static_cast<uint32_t>(rowBytes));
    Put32(file, 0x40, static_cast<uint32_t>(width));
    Put32(file, 0x44, static_cast<uint32_t>(height));
    Put32(file, 0x48, tableOffset);
    Put32(file, 0x4C, glyphOffset);
    std::memset(&file[tableOffset], 0xFF, 2 * tableEntries);
    std::vector<uint8_t> cov;
    for (size_t g = 0; g < entries.size(); ++g) {
        const GlyphEntry& e = entries[g];
        const uint32_t index = half || direct ? e.index : e.index - 0x8000;
        file[tableOffset + 2 * index] = static_cast<char>(g);
        file[tableOffset + 2 * index + 1] = static_cast<char>(g >> 8);
        font->RenderCoverage(&e.cp, 1, e.narrow, width, height, &cov);
        std::vector<uint8_t> nibble(cov.size());
        for (size_t i = 0; i < cov.size(); ++i) nibble[i] = static_cast<uint8_t>(cov[i] >> 4);
        if (outline) {
            // 15 inside the glyph, 1 on the ring of pixels around it.
            std::vector<uint8_t> out(cov.size(), 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    if (cov[i] >= 128) {
                        out[i] = 15;
                        continue;
                    }
                    for (int dy = -1; dy <= 1 && !out[i]; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                                cov[static_cast<size_t>(ny) * width + nx] >= 128) {
                                out[i] = 1;
                                break;
                            }
                        }
                }
            }
            nibble.swap(out);
        }
        char* glyph = &file[glyphOffset + glyphBytes * g];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t v = nibble[static_cast<size_t>(y) * width + x];
                glyph[y * rowBytes + x / 2] = static_cast<char>(glyph[y * rowBytes + x / 2] | (x & 1 ? v : v << 4));
            }
    }
    if (!WriteOutput(rest[2], file)) return Fail("cannot write " + rest[2]);
    return 0;
}

// --- rawfont ------------------------------------------------------------------------------------

int RawFont(const std::vector<std::string>& args) {
    bool half = false;
    std::string indexFile;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--half") half = true;
        else if (args[i] == "--big5-index" && i + 1 < args.size()) indexFile = args[++i];
        else rest.push_back(args[i]);
    }
    int size = 0, cw = 0, ch = 0;
    if (rest.size() != 5 || !ParseInt(rest[1], &size, 1, 1024) || !ParseInt(rest[2], &cw, 1, 256) ||
        !ParseInt(rest[3], &ch, 1, 256))
        return Fail("rawfont: FONT SIZE CELLW CELLH OUT expected");
    FontPtr font(CreateFontFromFile(rest[0].c_str(), cw, ch, size, 1));
    if (!font) return Fail("cannot open font " + rest[0]);
    const int rowBytes = (cw + 7) / 8;
    const size_t glyphBytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(ch);
    // Glyph g is the character the code page gives the code (half: a byte; full: the Big5 code
    // that the index rule sends to g).
    std::vector<std::pair<int, char32_t>> glyphs;  // glyph number, character
    int count = 0;
    SetStrictConversion(true);
    if (half) {
        count = 256;
        for (int c = 0; c < 256; ++c) {
            const char b = static_cast<char>(c);
            const char32_t cp = DecodeOne(950, &b, 1);
            if (Printable(cp)) glyphs.push_back({c, cp});
        }
    } else {
        for (int seq = 0; seq < kBig5IndexEntries; ++seq) {
            const int glyph = Big5GlyphByRule(seq);
            const int lead = 0x81 + seq / 157, t = seq % 157;
            const int trail = t < 63 ? 0x40 + t : 0x62 + t;
            if (glyph == 0 && !(lead == 0xA4 && trail == 0x40)) continue;
            count = std::max(count, glyph + 1);
            const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const char32_t cp = DecodeOne(950, b, 2);
            if (Printable(cp)) glyphs.push_back({glyph, cp});
        }
    }
    SetStrictConversion(false);
    std::string file(glyphBytes * static_cast<size_t>(count), '\0');
    std::vector<uint8_t> cov;
    for (auto [g, cp] : glyphs) {
        font->RenderCoverage(&cp, 1, cp < 256 && half, cw, ch, &cov);
        char* glyph = &file[glyphBytes * static_cast<size_t>(g)];
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (cov[static_cast<size_t>(y) * cw + x] >= 128)
                    glyph[y * rowBytes + x / 8] = static_cast<char>(glyph[y * rowBytes + x / 8] | (0x80 >> (x & 7)));
    }
    if (!WriteOutput(rest[4], file)) return Fail("cannot write " + rest[4]);
    if (!indexFile.empty()) {
        std::string index(2 * kBig5IndexEntries, '\0');
        for (int seq = 0; seq < kBig5IndexEntries; ++seq) {
            const int g = Big5GlyphByRule(seq);
            index[2 * seq] = static_cast<char>(g);
            index[2 * seq + 1] = static_cast<char>(g >> 8);
        }
        if (!WriteOutput(indexFile, index)) return Fail("cannot write " + indexFile);
    }
    return 0;
}

// --- draw ---------------------------------------------------------------------------------------

// An RGB PNG of RGB565 pixels, the 5- and 6-bit fields widened by bit replication.
bool WritePng(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height) {
    PictureOutputFile out(path.c_str());
    if (!out.file()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out.file());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t v = pixels[static_cast<size_t>(y) * width + x];
            const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            row[3 * x] = static_cast<uint8_t>(r << 3 | r >> 2);
            row[3 * x + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
            row[3 * x + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.Commit();
}

int Draw(const std::vector<std::string>& args) {
    int slot = 0, width = 640, height = 480;
    unsigned colour = 0xFFFFFF;
    bool perLine = false;
    std::string charset = "big5";
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--slot" && i + 1 < args.size()) {
            if (!ParseInt(args[++i], &slot, 0, 31)) return Fail("draw: bad slot");
        } else if (args[i] == "--charset" && i + 1 < args.size()) {
            charset = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            const std::string s = args[++i];
            const size_t x = s.find('x');
            if (x == std::string::npos || !ParseInt(s.substr(0, x), &width, 1, 8192) ||
                !ParseInt(s.substr(x + 1), &height, 1, 8192))
                return Fail("draw: bad size " + s);
        } else if (args[i] == "--colour" && i + 1 < args.size()) {
            char* end = nullptr;
            const std::string s = args[++i];
            colour = static_cast<unsigned>(std::strtoul(s.c_str(), &end, 16));
            if (s.size() != 6 || *end) return Fail("draw: bad colour " + s);
        } else if (args[i] == "--frame-per-line") {
            perLine = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() != 3) return Fail("draw: DEFINE.xml TEXT OUT.png expected");
    std::ifstream in(rest[1], std::ios::binary);
    if (!in) return Fail("cannot read " + rest[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!CharSetSelectByName(charset.c_str())) return Fail("draw: unknown character set " + charset);
    if (StartRenderer() != 1) return Fail("cannot start the renderer");
    SetScreenSize(width, height);
    SetClipRect(0, 0, width, height);
    InitShapeSystem("");
    if (!InitFonts(rest[0].c_str())) return Fail("cannot read " + rest[0]);
    SelectFontSlot(slot);
    const int rgb565 = static_cast<int>(((colour >> 16) & 0xF8) << 8 | ((colour >> 8) & 0xFC) << 3 | (colour & 0xFF) >> 3);
    std::vector<uint16_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const std::string all = text.str();
    size_t start = 0;
    for (int line = 0; start <= all.size(); ++line) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end == all.size() && start == end && line > 0) break;  // nothing after the last LF
        const std::string bytes = all.substr(start, end - start);
        DrawRichText(bytes.c_str(), 0, line * GetHalfFontHeight(), 1, rgb565, 0);
        std::printf("%d %d %d\n", line, GetTextWidth(bytes.c_str(), false), GetRichTextWidth(bytes.c_str(), false));
        if (perLine) RenderToBuffer(frame.data(), width * 2);
        start = end + 1;
    }
    RenderToBuffer(frame.data(), width * 2);
    ResetFonts();
    ShutdownShapes();
    ShutdownRenderer();
    if (!WritePng(rest[2], frame, width, height)) return Fail("cannot write " + rest[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "glyphfont") return GlyphFont(args);
    if (command == "rawfont") return RawFont(args);
    if (command == "draw") return Draw(args);
    std::fputs(kUsage, stderr);
    return 2;
}
