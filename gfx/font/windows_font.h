// System fonts: glyphs of a face that fontconfig finds by name (kind 8) or of a private font
// file read through the pak layer (kind 32), rendered by FreeType into a cache of 16-bit glyph
// cells. Each cell is wrapped once as a shape, so the font slots draw it tinted to the text
// colour like any shape; a cell's pixel holds the glyph's 5-bit coverage as RGB555 grey.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ShapeHandle;

namespace system_font_detail {
struct FaceSet;
}

class CWindowsFont {
public:
    virtual ~CWindowsFont();
    CWindowsFont(const CWindowsFont&) = delete;
    CWindowsFont& operator=(const CWindowsFont&) = delete;

    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    int fontSize() const { return fontSize_; }
    // Cells in all blocks (the cell count given at creation, more when the cache grew).
    int cellCount() const { return static_cast<int>(cells_.size()); }
    // Glyphs rendered since creation (cache misses).
    int renderCount() const { return renders_; }
    // The family name and file of the face that renders the font's own characters.
    const std::string& faceName() const;
    const std::string& faceFile() const;
    // The box height h (ascender + descender of the size's metrics) and the ascender.
    int boxHeight() const;
    int ascender() const;
    // True when the font's own face has a glyph for the code point.
    bool HasGlyph(char32_t codePoint) const;

    // The coverage (0-255) of a text of code points in a box (h / 2 x h when narrow, else h x h)
    // stretched into width x height by area averaging; false when nothing can be rendered.
    bool RenderCoverage(const char32_t* codePoints, size_t count, bool narrow, int width, int height,
                        std::vector<uint8_t>* out) const;

private:
    friend CWindowsFont* CreateSystemFont(int, int, int, int, int, const char*, int);
    friend CWindowsFont* CreatePrivateFont(int, int, int, int, int, const char*, const char*, int);
    friend CWindowsFont* CreateFontFromFile(const char*, int, int, int, int);
    friend void RenderFontGlyph(CWindowsFont*, int, int);
    friend ShapeHandle* GetFontGlyphShape(CWindowsFont*);
    friend ShapeHandle* GetFontGlyphInkShape(CWindowsFont*);
    friend const uint16_t* GetFontGlyphPixels(CWindowsFont*);

    struct Cell {
        uint16_t key = 0;
        bool used = false;
        uint32_t frame = 0;  // the draw list's frame of the last use
        uint16_t* pixels = nullptr;
        ShapeHandle* shape = nullptr;
        // The rows and columns of the cell that hold any coverage (null when it could not be
        // made): the same pixels without the blank border, which the blitter need not walk.
        ShapeHandle* inkShape = nullptr;
        Cell* next = nullptr;  // towards less recent
        Cell* prev = nullptr;
    };
    struct Block {
        std::unique_ptr<uint16_t[]> pixels;
    };

    CWindowsFont() = default;
    bool AddCells(int count);
    void MakeMostRecent(Cell* cell);
    void Render(Cell* cell);

    int cellWidth_ = 0, cellHeight_ = 0, fontSize_ = 0, charSet_ = 0, flags_ = 0;
    int blockCells_ = 0;
    int renders_ = 0;
    std::unique_ptr<system_font_detail::FaceSet> faces_;
    std::vector<Block> blocks_;                 // never moved: wrapped shapes point into them
    std::vector<std::unique_ptr<Cell>> cells_;  // every cell of every block
    std::unordered_map<uint16_t, Cell*> byCode_;
    Cell* mostRecent_ = nullptr;
    Cell* leastRecent_ = nullptr;
    Cell* current_ = nullptr;
};

// A font by face name (empty: the stock face "sans-serif") for the current edition's language;
// null when the face cannot be made or the sizes are out of range (cells 1-256 pixels a side,
// font size 1-1024 pixels, 1-65535 cells).
CWindowsFont* CreateSystemFont(int cellWidth, int cellHeight, int fontSize, int charSet, int flags,
                               const char* faceName, int cellCount);
// A font from a private font file read through the pak layer (only this process sees it); the
// face whose family name equals faceName (ignoring case), else face 0 with a warning.
CWindowsFont* CreatePrivateFont(int cellWidth, int cellHeight, int fontSize, int charSet, int flags,
                                const char* fontFile, const char* faceName, int cellCount);
// A font from a font file on disk (face 0), without the private-font messages (tools).
CWindowsFont* CreateFontFromFile(const char* path, int cellWidth, int cellHeight, int fontSize, int cellCount);
// Makes the code's glyph the current cell (the code as the text code hands it over: one byte, or
// lead byte low and trail byte high, in the current code page; a UTF-16 unit under UTF-8/UTF-16).
void RenderFontGlyph(CWindowsFont* font, int code, int colour);
ShapeHandle* GetFontGlyphShape(CWindowsFont* font);
// The current cell's pixels that hold coverage, at their place in the cell (the whole cell when
// that shape could not be made). Drawn tinted where blank pixels leave the target as it is, it
// gives the same picture as the whole cell.
ShapeHandle* GetFontGlyphInkShape(CWindowsFont* font);
const uint16_t* GetFontGlyphPixels(CWindowsFont* font);
int DestroySystemFont(CWindowsFont* font);

// The code points a code stands for under the current character set (empty: nothing to draw).
std::u32string SystemFontCodePoints(int code);
// The fontconfig language of a character-set kind: zh-tw, zh-cn, ja, ko, else en.
const char* SystemFontLanguage(int charSetKind);
// The messages written since the last font creation began (each also to the debug output).
const std::string& SystemFontMessages();
