// System fonts over FreeType and fontconfig: face look-up and fallback, glyph boxes, the
// area-averaging stretch into cells and the cell cache in recency order.
#include "gfx/font/windows_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/timing/engine_math.h"
#include "engine/util/format_checked.h"
#include "engine/util/text_convert.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_frame.h"

namespace system_font_detail {

// One FreeType face; a face made from memory keeps its bytes.
struct Face {
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;
    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        // The destructor body runs before the members are destroyed, so FreeType lets go of a
        // memory face while `bytes` is still alive. Copying is deleted because two owners would
        // release the same face twice.
        if (face) FT_Done_Face(face);
    }
};

// A font of fontconfig's sorted list, opened when a character first needs it.
struct Fallback {
    std::string file;
    int index = 0;
    // A counted reference taken with FcCharSetCopy. It lets FaceFor test a character without
    // opening the font file.
    FcCharSet* charset = nullptr;
    std::unique_ptr<Face> face;
    // Set at the first attempt to open the file, so a font that fails to open is not tried again
    // for every missing character.
    bool tried = false;
    Fallback() = default;
    Fallback(const Fallback&) = delete;
    Fallback& operator=(const Fallback&) = delete;
    ~Fallback() {
        if (charset) FcCharSetDestroy(charset);
    }
};

// The main face with its pixel metrics, and the fonts to ask when it lacks a character. Prepare
// fills in the size, the metrics and the family; `size` is also what FaceFor gives to a fallback
// it opens later.
struct FaceSet {
    std::unique_ptr<Face> main;
    std::string family, file;
    int mainIndex = 0;
    int size = 0;
    int ascender = 0, descender = 0;  // pixels; the descender as a positive distance
    std::vector<std::unique_ptr<Fallback>> fallbacks;
};

}  // namespace system_font_detail

using system_font_detail::Face;
using system_font_detail::FaceSet;
using system_font_detail::Fallback;

namespace {

constexpr int kMaxCellSide = 256;
constexpr int kMaxFontSize = 1024;

FT_Library Library() {
    // Never released: fonts living in static objects may outlast any other static.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        // A failed start is remembered as null for the life of the process, and every creation
        // function then returns null.
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

bool FontConfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

// One text shared by all fonts. CreateSystemFont and CreatePrivateFont clear it when they begin,
// while CreateFontFromFile leaves it as it was.
std::string& Messages() {
    static std::string text;
    return text;
}

// A message of at most 255 characters to the debug output, kept for SystemFontMessages.
template <class... Args>
void Message(const char* format, const Args&... args) {
    char text[256];
    FormatChecked(text, sizeof text, format, args...);
    Messages() += text;
    DebugPrintText(text);
}

// A width of 0 tells FreeType to use the height for both directions.
bool SetSize(FT_Face face, int size) { return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0; }

// Sizes of the main face at the font size; false when FreeType refuses the size.
FT_Error Prepare(FaceSet& set, int size) {
    set.size = size;
    FT_Face f = set.main->face;
    FT_Error error = FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size));
    // The FreeType error code is passed on, with 0 for success, so CreatePrivateFont can print it
    // in its message.
    if (error) return error;
    // FreeType metrics are in 1/64 pixel and the shift rounds down: an ascender of 1100 (17.2
    // pixels) gives 17. The descender is negative, so rounding down makes its distance larger:
    // -300 (-4.7 pixels) becomes -5 and is stored as 5.
    set.ascender = static_cast<int>(f->size->metrics.ascender >> 6);
    set.descender = static_cast<int>(-(f->size->metrics.descender >> 6));
    // FreeType may report no family name, and a null pointer must not reach std::string.
    set.family = f->family_name ? f->family_name : "";
    return 0;
}

// Asks fontconfig twice with one pattern: FcFontMatch names the main face, FcFontSort gives the
// ordered list for characters it lacks. Only the main face is opened here. Null means that a
// library did not start, no file was found, or the face could not be opened or sized.
std::unique_ptr<FaceSet> FindFaces(const char* name, const char* language, int size) {
    if (!Library() || !FontConfigReady()) return nullptr;
    const char* family = name && *name ? name : "sans-serif";
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // Both substitutions have to run before matching: they add the configured aliases and the
    // default values to the pattern, and fontconfig expects them there.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    auto set = std::make_unique<FaceSet>();
    FcResult result = FcResultMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        // The returned string belongs to `match`, so it is copied into the set before the pattern
        // is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) set->file = reinterpret_cast<char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) set->mainIndex = index;
        FcPatternDestroy(match);
    }
    // FcTrue trims the list, dropping fonts that add no characters beyond those of the fonts
    // before them.
    if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            FcCharSet* charset = nullptr;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            auto fb = std::make_unique<Fallback>();
            fb->file = reinterpret_cast<char*>(file);
            fb->index = index;
            // The character set belongs to the sorted list. The extra reference keeps it valid
            // after FcFontSetDestroy, and ~Fallback gives it back.
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
                fb->charset = FcCharSetCopy(charset);
            set->fallbacks.push_back(std::move(fb));
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    if (set->file.empty()) return nullptr;
    set->main = std::make_unique<Face>();
    if (FT_New_Face(Library(), set->file.c_str(), set->mainIndex, &set->main->face) != 0) {
        // With the pointer null, ~Face does not hand FreeType a face that was never opened.
        set->main->face = nullptr;
        return nullptr;
    }
    if (Prepare(*set, size) != 0) return nullptr;
    return set;
}

// The face that holds the code point: the main face, else the first font of the sorted list
// that has it, else the main face (its missing-glyph shape).
FT_Face FaceFor(FaceSet& set, char32_t cp) {
    FT_Face main = set.main->face;
    // Index 0 is FreeType's answer for a character the face does not map.
    if (FT_Get_Char_Index(main, cp)) return main;
    for (auto& fb : set.fallbacks) {
        // The character set decides first, so a font file is opened only for a character it is
        // listed as holding.
        if (!fb->charset || !FcCharSetHasChar(fb->charset, cp)) continue;
        if (!fb->tried) {
            fb->tried = true;
            auto face = std::make_unique<Face>();
            // The size is set once, at opening, from the set. If it is refused, the local `face`
            // closes the font again and the entry stays without one.
            if (FT_New_Face(Library(), fb->file.c_str(), fb->index, &face->face) == 0 && SetSize(face->face, set.size))
                fb->face = std::move(face);
        }
        // The opened face is asked again, since its character map may lack what the listed set
        // promised. The search then goes on to the next font.
        if (fb->face && FT_Get_Char_Index(fb->face->face, cp)) return fb->face->face;
    }
    return main;
}

// A private copy of one rendered glyph. FreeType reuses the face's glyph slot at the next load,
// and RenderCoverage keeps several glyphs at once. `top` counts upwards from the baseline to the
// first row.
struct GlyphBits {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> bits;
};

bool LoadGlyph(FT_Face face, char32_t cp, GlyphBits* out) {
    // A character the face lacks has index 0, which loads the missing-glyph shape instead of
    // failing.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& b = slot->bitmap;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    // The advance is in 1/64 pixel and is rounded to the nearest: 680 is 10.6 pixels, and (680 +
    // 32) >> 6 gives 11.
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // The glyph keeps its advance but has no bits, so it takes up room in the text and leaves no
    // ink.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.pitch < 0) return true;  // nothing to copy
    out->width = static_cast<int>(b.width);
    out->rows = static_cast<int>(b.rows);
    out->bits.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->rows));
    // Rows are copied one by one because the pitch of a FreeType bitmap may be larger than its
    // width, while `bits` is packed tightly.
    for (int r = 0; r < out->rows; ++r)
        std::memcpy(out->bits.data() + static_cast<size_t>(r) * out->width, b.buffer + static_cast<size_t>(r) * b.pitch,
                    static_cast<size_t>(out->width));
    return true;
}

// Area averaging of a w x h coverage box into dw x dh (a copy when the sizes are equal).
void Stretch(const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh) {
    if (w == dw && h == dh) {
        std::memcpy(dst, src, static_cast<size_t>(w) * static_cast<size_t>(h));
        return;
    }
    // A narrow box of height 1 has width 1 / 2 = 0. There is nothing to average and `area` would
    // be zero, so the target is just cleared.
    if (w <= 0 || h <= 0) {
        std::memset(dst, 0, static_cast<size_t>(dw) * static_cast<size_t>(dh));
        return;
    }
    // Source pixel (c, r) spans [c*dw, (c+1)*dw) x [r*dh, (r+1)*dh); target pixel (x, y) spans
    // [x*w, (x+1)*w) x [y*h, (y+1)*h).
    const uint64_t area = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    for (int y = 0; y < dh; ++y) {
        const int64_t y0 = static_cast<int64_t>(y) * h, y1 = y0 + h;
        for (int x = 0; x < dw; ++x) {
            const int64_t x0 = static_cast<int64_t>(x) * w, x1 = x0 + w;
            uint64_t sum = 0;
            // Starts at the first source row that overlaps the target row and stops at the first
            // one beyond it; the column loop does the same.
            for (int64_t r = y0 / dh; r * dh < y1 && r < h; ++r) {
                const int64_t oy = std::min((r + 1) * dh, y1) - std::max(r * dh, y0);
                for (int64_t c = x0 / dw; c * dw < x1 && c < w; ++c) {
                    const int64_t ox = std::min((c + 1) * dw, x1) - std::max(c * dw, x0);
                    sum += static_cast<uint64_t>(src[r * w + c]) * static_cast<uint64_t>(ox * oy);
                }
            }
            // Adding half the divisor rounds to the nearest value. The result is an average of
            // bytes, so it fits in one.
            dst[static_cast<size_t>(y) * dw + x] = static_cast<uint8_t>((sum + area / 2) / area);
        }
    }
}

bool SizesAllowed(int cellWidth, int cellHeight, int fontSize, int cellCount) {
    return cellWidth > 0 && cellHeight > 0 && cellWidth <= kMaxCellSide && cellHeight <= kMaxCellSide && fontSize > 0 &&
           fontSize <= kMaxFontSize && cellCount > 0 && cellCount <= 0xFFFF;
}

// A null name becomes an empty one. The limit of 31 counts bytes, not characters.
std::string CutName(const char* name) {
    std::string s = name ? name : "";
    if (s.size() > 31) s.resize(31);
    return s;
}

}  // namespace

// --- CWindowsFont ------------------------------------------------------------------------------

CWindowsFont::~CWindowsFont() {
    // The shapes point into the pixel blocks, so they are freed here, while `blocks_` still
    // exists. The map and the recency list hold plain pointers and own nothing.
    for (auto& c : cells_) {
        FreeShape(c->shape);
        FreeShape(c->inkShape);
    }
}

// These getters read `faces_` without a check: the creation functions return a font only once its
// face set is in place.
const std::string& CWindowsFont::faceName() const { return faces_->family; }
const std::string& CWindowsFont::faceFile() const { return faces_->file; }
int CWindowsFont::boxHeight() const { return faces_->ascender + faces_->descender; }
int CWindowsFont::ascender() const { return faces_->ascender; }
bool CWindowsFont::HasGlyph(char32_t cp) const { return FT_Get_Char_Index(faces_->main->face, cp) != 0; }

// Adds one block of `count` cells, at creation and again when RenderFontGlyph runs out. Existing
// blocks stay where they are, so shapes already handed out keep pointing at valid pixels.
bool CWindowsFont::AddCells(int count) {
    const size_t cellPixels = static_cast<size_t>(cellWidth_) * static_cast<size_t>(cellHeight_);
    Block block;
    // The trailing parentheses zero the pixels, so a cell is blank until something is rendered
    // into it.
    block.pixels.reset(new (std::nothrow) uint16_t[cellPixels * static_cast<size_t>(count)]());
    if (!block.pixels) return false;
    // Taken before the block is moved; moving the unique_ptr passes on ownership and leaves the
    // array at the same address.
    uint16_t* base = block.pixels.get();
    try {
        blocks_.push_back(std::move(block));
        // Reserving up front means the push_back in the loop below does not have to reallocate.
        cells_.reserve(cells_.size() + static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        auto cell = std::make_unique<Cell>();
        cell->pixels = base + cellPixels * static_cast<size_t>(i);
        cell->shape = WrapBitmapAsShape(cell->pixels, cellWidth_, cellHeight_, 0, 0, cellWidth_ * 2);
        // New cells join at the least recent end, in array order.
        cell->prev = leastRecent_;
        if (leastRecent_) leastRecent_->next = cell.get();
        else mostRecent_ = cell.get();
        // The last cell of the block ends up least recent and is handed out first: in a new cache
        // of 4 cells, that is cell 3, then cell 2.
        leastRecent_ = cell.get();
        cells_.push_back(std::move(cell));
    }
    return true;
}

void CWindowsFont::MakeMostRecent(Cell* cell) {
    if (cell == mostRecent_) return;
    // A cell that is not the head has a predecessor, so `prev` needs no check here. The tail has
    // no successor, and then `leastRecent_` must step back to the predecessor.
    cell->prev->next = cell->next;
    if (cell->next) cell->next->prev = cell->prev;
    else leastRecent_ = cell->prev;
    cell->prev = nullptr;
    cell->next = mostRecent_;
    mostRecent_->prev = cell;
    mostRecent_ = cell;
}

bool CWindowsFont::RenderCoverage(const char32_t* codePoints, size_t count, bool narrow, int width, int height,
                                  std::vector<uint8_t>* out) const {
    // The output gets its full size and zeros before anything can fail. Render ignores the result
    // and reads every pixel, so a failure must still leave a complete blank buffer.
    out->assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
    if (!faces_ || width <= 0 || height <= 0) return false;
    const int h = boxHeight();
    const int w = narrow ? h / 2 : h;
    if (h <= 0 || h > 4 * kMaxFontSize) return false;
    // Two passes: the glyphs are loaded first because the whole width must be known before the
    // text can be centred.
    std::vector<GlyphBits> glyphs;
    int textWidth = 0;
    for (size_t i = 0; i < count; ++i) {
        GlyphBits g;
        if (codePoints[i] < 0x20 || codePoints[i] == 0x7F) continue;  // control characters show nothing
        if (!LoadGlyph(FaceFor(*faces_, codePoints[i]), codePoints[i], &g)) continue;
        textWidth += g.advance;
        glyphs.push_back(std::move(g));
    }
    std::vector<uint8_t> box(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(h), 0);
    // Centres the text in the box: width 16 and text 10 start at 3. Text wider than the box gives
    // a negative start, and the bounds checks below cut off both sides.
    int pen = (w - textWidth) / 2;
    // The row from which each glyph's `top` is counted up. With an ascender of 15 the baseline is
    // row 14, and a glyph with top 12 begins at row 2.
    const int baseline = faces_->ascender - 1;
    for (const GlyphBits& g : glyphs) {
        const int gx = pen + g.left, gy = baseline - g.top;
        for (int r = 0; r < g.rows; ++r) {
            const int y = gy + r;
            if (y < 0 || y >= h) continue;
            for (int c = 0; c < g.width; ++c) {
                const int x = gx + c;
                if (x < 0 || x >= w) continue;
                uint8_t& d = box[static_cast<size_t>(y) * w + x];
                // Where glyph boxes overlap the stronger coverage stays, so the blank edge of one
                // glyph does not erase its neighbour.
                d = std::max(d, g.bits[static_cast<size_t>(r) * g.width + c]);
            }
        }
        pen += g.advance;
    }
    Stretch(box.data(), w, h, out->data(), width, height);
    return true;
}

namespace {

// The smallest rectangle of a w x h cell that holds every non-zero pixel, as a shape placed at
// its offset in the cell (an empty shape for a blank cell).
ShapeHandle* InkShape(const uint16_t* pixels, int w, int h) {
    const auto blankRow = [&](int r) {
        const uint16_t* row = pixels + static_cast<size_t>(r) * w;
        return std::all_of(row, row + w, [](uint16_t p) { return p == 0; });
    };
    int top = 0, bottom = h;
    while (top < h && blankRow(top)) ++top;
    while (bottom > top && blankRow(bottom - 1)) --bottom;
    // A blank cell still yields a shape, of size 0 x 0, rather than null, which
    // GetFontGlyphInkShape would answer with the whole cell.
    if (top >= bottom) return WrapBitmapAsShape(pixels, 0, 0, 0, 0, w * 2);
    int left = w, right = 0;
    for (int r = top; r < bottom; ++r)
        for (int c = 0; c < w; ++c)
            if (pixels[static_cast<size_t>(r) * w + c]) left = std::min(left, c), right = std::max(right, c + 1);
    // The shape shares the cell's pixels, so it keeps the full row length in bytes. In a cell 16
    // wide with ink in columns 3 to 10 and rows 2 to 13, it starts at pixel 2 * 16 + 3 = 35,
    // measures 8 x 12, sits at (3, 2) and has a pitch of 32.
    return WrapBitmapAsShape(pixels + static_cast<size_t>(top) * w + left, right - left, bottom - top, left, top, w * 2);
}

}  // namespace

void CWindowsFont::Render(Cell* cell) {
    ++renders_;
    std::u32string cps = SystemFontCodePoints(cell->key);
    std::vector<uint8_t> coverage;
    // Codes below 256 use the half-width box, all others the square one. Both are stretched to the
    // same cell size.
    RenderCoverage(cps.data(), cps.size(), cell->key < 256, cellWidth_, cellHeight_, &coverage);
    const size_t n = static_cast<size_t>(cellWidth_) * static_cast<size_t>(cellHeight_);
    for (size_t i = 0; i < n; ++i) {
        // Coverage loses its low 3 bits and goes into all three colour fields: 255 gives 31 and
        // 0x7FFF, 100 gives 12 and 0x318C. Coverage below 8 becomes 0, which InkShape counts as
        // blank.
        const uint16_t v = static_cast<uint16_t>(coverage[i] >> 3);
        cell->pixels[i] = static_cast<uint16_t>(v << 10 | v << 5 | v);
    }
    // The cell's shape stays; the ink shape is made again for the new pixels (no command of this
    // frame points at this cell, see RenderFontGlyph).
    FreeShape(cell->inkShape);
    cell->inkShape = InkShape(cell->pixels, cellWidth_, cellHeight_);
}

// --- Creation ----------------------------------------------------------------------------------

CWindowsFont* CreateSystemFont(int cellWidth, int cellHeight, int fontSize, int charSet, int flags, const char* faceName,
                               int cellCount) {
    Messages().clear();
    if (!SizesAllowed(cellWidth, cellHeight, fontSize, cellCount)) return nullptr;
    std::unique_ptr<CWindowsFont> font(new (std::nothrow) CWindowsFont());
    if (!font) return nullptr;
    font->cellWidth_ = cellWidth;
    font->cellHeight_ = cellHeight;
    font->fontSize_ = fontSize;
    font->charSet_ = charSet;
    font->flags_ = flags;
    font->blockCells_ = cellCount;
    if (!font->AddCells(cellCount)) return nullptr;
    std::string face = CutName(faceName);
    // The language follows the current character-set kind, not the `charSet` argument, which is
    // only stored here. It steers both the match and the order of the fallback fonts.
    font->faces_ = FindFaces(face.c_str(), SystemFontLanguage(CharSetGetKind()), fontSize);
    if (!font->faces_) return nullptr;
    return font.release();
}

CWindowsFont* CreatePrivateFont(int cellWidth, int cellHeight, int fontSize, int charSet, int flags, const char* fontFile,
                                const char* faceName, int cellCount) {
    Messages().clear();
    const std::string file = fontFile ? fontFile : "";
    const std::string requested = CutName(faceName);
    if (!Library()) return nullptr;
    auto main = std::make_unique<Face>();
    uint8_t* buffer = nullptr;
    // A null path leaves `buffer` null and so ends in the same message as a file that cannot be
    // loaded.
    uint32_t size = fontFile ? LoadWholeFile(fontFile, &buffer) : 0;
    if (!buffer) {
        Message("Failed to load font resource: %s (Error: %d)\n", file.c_str(), static_cast<int>(FT_Err_Cannot_Open_Resource));
        return nullptr;
    }
    try {
        // FreeType reads a memory face from the caller's bytes for as long as the face is open, so
        // they are copied into the Face that will own it.
        main->bytes.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        MemFree(buffer);
        return nullptr;
    }
    MemFree(buffer);
    // Every face of the file, to find the one of the requested family.
    FT_Face probe = nullptr;
    // Index -1 opens no particular face; it only checks the format and reports how many faces the
    // file holds.
    FT_Error error = FT_New_Memory_Face(Library(), main->bytes.data(), static_cast<FT_Long>(main->bytes.size()), -1, &probe);
    if (error) {
        Message("Failed to load font resource: %s (Error: %d)\n", file.c_str(), static_cast<int>(error));
        return nullptr;
    }
    const long faceCount = probe->num_faces;
    FT_Done_Face(probe);
    Message("Font resource loaded successfully\n");
    // Checked after the file has loaded, so the messages can report a loaded resource although
    // null is returned.
    if (!SizesAllowed(cellWidth, cellHeight, fontSize, cellCount)) return nullptr;
    std::unique_ptr<CWindowsFont> font(new (std::nothrow) CWindowsFont());
    if (!font) return nullptr;
    font->cellWidth_ = cellWidth;
    font->cellHeight_ = cellHeight;
    font->fontSize_ = fontSize;
    font->charSet_ = charSet;
    font->flags_ = flags;
    font->blockCells_ = cellCount;
    if (!font->AddCells(cellCount)) return nullptr;
    // Face 0 stays chosen when no family name matches.
    long chosen = 0;
    for (long i = 0; i < faceCount && i < 256; ++i) {
        FT_Face f = nullptr;
        if (FT_New_Memory_Face(Library(), main->bytes.data(), static_cast<FT_Long>(main->bytes.size()), i, &f) != 0) continue;
        // Compared before FT_Done_Face, because the name belongs to the face being closed.
        const bool same = f->family_name && strcasecmp(f->family_name, requested.c_str()) == 0;
        FT_Done_Face(f);
        if (same) {
            chosen = i;
            break;
        }
    }
    // Opened on the same bytes, which must not be changed from here on. Moving `main` into the set
    // moves only the pointer to the Face, so the data stays in place.
    error = FT_New_Memory_Face(Library(), main->bytes.data(), static_cast<FT_Long>(main->bytes.size()), chosen, &main->face);
    if (error) {
        main->face = nullptr;
        Message("Failed to create font: %s (Error: %d)\n", requested.c_str(), static_cast<int>(error));
        return nullptr;
    }
    // The fallback list stays empty for a private font: a character it lacks is drawn as its own
    // missing-glyph shape.
    auto set = std::make_unique<FaceSet>();
    set->main = std::move(main);
    set->file = file;
    set->mainIndex = static_cast<int>(chosen);
    error = Prepare(*set, fontSize);
    if (error) {
        Message("Failed to create font: %s (Error: %d)\n", requested.c_str(), static_cast<int>(error));
        return nullptr;
    }
    const std::string created = CutName(set->family.c_str());
    Message("Created font name: %s (Requested: %s)\n", created.c_str(), requested.c_str());
    // Case is ignored, and both names were cut to 31 bytes before the comparison.
    if (strcasecmp(created.c_str(), requested.c_str()) != 0) Message("Warning: Created font name differs from requested name\n");
    font->faces_ = std::move(set);
    Message("Font created successfully: %s\n", created.c_str());
    return font.release();
}

CWindowsFont* CreateFontFromFile(const char* path, int cellWidth, int cellHeight, int fontSize, int cellCount) {
    if (!path || !Library() || !SizesAllowed(cellWidth, cellHeight, fontSize, cellCount)) return nullptr;
    std::unique_ptr<CWindowsFont> font(new (std::nothrow) CWindowsFont());
    if (!font) return nullptr;
    font->cellWidth_ = cellWidth;
    font->cellHeight_ = cellHeight;
    font->fontSize_ = fontSize;
    font->blockCells_ = cellCount;
    if (!font->AddCells(cellCount)) return nullptr;
    auto set = std::make_unique<FaceSet>();
    set->main = std::make_unique<Face>();
    set->file = path;
    // FreeType opens the path itself, without the pak layer. As with a private font, there are no
    // fallback fonts.
    if (FT_New_Face(Library(), path, 0, &set->main->face) != 0) {
        set->main->face = nullptr;
        return nullptr;
    }
    if (Prepare(*set, fontSize) != 0) return nullptr;
    font->faces_ = std::move(set);
    return font.release();
}

// --- Glyph cells -------------------------------------------------------------------------------

void RenderFontGlyph(CWindowsFont* font, int code, int colour) {
    if (!font || !font->mostRecent_) return;
    const uint16_t key = static_cast<uint16_t>(code & 0xFFFF);
    const uint32_t frame = GetDrawListFrame();
    CWindowsFont::Cell* cell;
    auto found = font->byCode_.find(key);
    // A hit needs no rendering, only the frame stamp and the move to the front below.
    if (found != font->byCode_.end()) {
        cell = found->second;
    } else {
        cell = font->leastRecent_;
        // Commands recorded this frame still point at every cell drawn in it: grow instead.
        if (cell->used && cell->frame == frame) {
            // The list is in recency order, so if its last cell was drawn this frame, the others
            // were too. With blocks of 100 cells, the 101st different code in one frame grows the
            // cache to 200.
            if (font->AddCells(font->blockCells_)) {
                DebugPrint("system font: %d cells drawn in one frame, cache grown to %d cells\n",
                           font->cellCount() - font->blockCells_, font->cellCount());
                // AddCells appended its cells at the least recent end, so this is now an unused
                // one.
                cell = font->leastRecent_;
            }
        }
        // The old code must leave the map before the cell takes a new key, or a later look-up
        // would find the wrong glyph.
        if (cell->used) font->byCode_.erase(cell->key);
        cell->key = key;
        cell->used = true;
        font->byCode_[key] = cell;
        font->Render(cell);
    }
    // Stamped on hits as well: this is what shows that a cell is in use by the current frame.
    cell->frame = frame;
    font->MakeMostRecent(cell);
    font->current_ = cell;
}

// The answer follows the last RenderFontGlyph call on this font, and is null before the first one.
ShapeHandle* GetFontGlyphShape(CWindowsFont* font) { return font && font->current_ ? font->current_->shape : nullptr; }

ShapeHandle* GetFontGlyphInkShape(CWindowsFont* font) {
    if (!font || !font->current_) return nullptr;
    return font->current_->inkShape ? font->current_->inkShape : font->current_->shape;
}

const uint16_t* GetFontGlyphPixels(CWindowsFont* font) {
    return font && font->current_ ? font->current_->pixels : nullptr;
}

// Takes the cells, shapes and pixels with it, so no shape obtained from this font may be used
// afterwards.
int DestroySystemFont(CWindowsFont* font) {
    if (!font) return 0;
    delete font;
    return 1;
}

std::u32string SystemFontCodePoints(int code) {
    code &= 0xFFFF;
    const int kind = CharSetGetKind();
    if (kind == kCharSetUTF8 || kind == kCharSetUTF16) {
        if (code >= 0xD800 && code <= 0xDFFF) return {};  // a lone surrogate draws nothing
        return std::u32string(1, static_cast<char32_t>(code));
    }
    char bytes[2];
    size_t n = 0;
    if (code < 256) {
        bytes[n++] = static_cast<char>(code);
    } else {
        // The lead byte is in the low half of the code: 0x40A4 becomes the bytes A4 40, the order
        // the code page expects.
        bytes[n++] = static_cast<char>(code & 0xFF);
        bytes[n++] = static_cast<char>(code >> 8);
    }
    std::u16string wide;
    if (!CodePageToWide(wide, std::string_view(bytes, n), CodePageForCharSetKind(kind))) return {};
    std::u32string out;
    // One code may turn into several code points, which RenderCoverage sets side by side in one
    // cell.
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t u = wide[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
            // surrogate without its partner is dropped.
            u = 0x10000 + ((u - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            continue;
        }
        out.push_back(u);
    }
    return out;
}

const char* SystemFontLanguage(int kind) {
    switch (kind) {
        case kCharSetBig5: return "zh-tw";
        case kCharSetGB2312: return "zh-cn";
        case kCharSetSJIS: return "ja";
        case kCharSetKSC5601: return "ko";
        // The Unicode kinds end here too, as they imply no single language.
        default: return "en";
    }
}

// A reference to the live text: the next creation that clears the messages changes what the caller
// sees.
const std::string& SystemFontMessages() { return Messages(); }
