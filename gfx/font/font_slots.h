// Font slots: 32 slots of a full-width and a half-width part each, filled from the "font"
// elements of the system define file; bitmap fonts (raw 1-bit glyph files with a Big5 index,
// 4-bit glyph font files) loaded through the pak layer; slot selection, the font stack and the
// two glyph renderers that record the glyph draw commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/blit/blitter.h"

constexpr int kFontSlotCount = 32;
constexpr int kFontPartFull = 0x10000;
constexpr int kFontPartHalf = 0x20000;
constexpr int kBig5IndexEntries = 19000;

enum FontKind {
    kFontKindNone = 0,
    kFontKindShapes = 1,
    kFontKindRaw = 2,
    kFontKindSystem = 8,
    kFontKindGlyphFile = 16,
    kFontKindPrivate = 32,
};

class CWindowsFont;
struct ShapeHandle;

struct FontPart {
    int32_t kind = 0;
    char file[32] = {};
    char face[32] = {};
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t geometry[2] = {0, 0};  // kind 2: bytes per glyph, bytes per row; kind 16: bytes per row
    int32_t glyphCount = 0;
    const uint16_t* indexTable = nullptr;
    size_t indexEntries = 0;
    std::vector<uint8_t> fileBytes;  // the loaded glyph file (empty when none)
    std::vector<uint16_t> indexBytes;  // a kind-2 full-width part's index-table file
    std::shared_ptr<CWindowsFont> systemFont;
    int32_t fontSize = 0, charSet = 0, flags = 0;
    GlyphSet glyphs;
    uint32_t headerWords[2] = {0, 0};
};

struct FontSlot {
    FontPart full, half;
    char indexFile[32] = {};
    ShapeHandle* shapes[256] = {};  // a kind-1 half-width part's shapes by code (255 never filled)
    bool defined = false;
};

// The glyph renderers: each exists once and holds the current font's part settings.
class FontRenderer {
public:
    virtual ~FontRenderer() = default;
    virtual void DrawGlyph(int code, int x, int y, int layer, int colour, int secondColour) = 0;

    int kind = 0;
    int cellWidth = 0, cellHeight = 0;
    int glyphCount = 0;
    int flags = 0;  // full-width: bit 0 65536-entry index table, bit 1 outlined; half-width: bit 1
    const uint16_t* indexTable = nullptr;
    size_t indexEntries = 0;
    const GlyphSet* glyphs = nullptr;
    CWindowsFont* systemFont = nullptr;
    ShapeHandle* const* shapes = nullptr;  // half-width kind 1
};

class FullWideFontRenderer : public FontRenderer {
public:
    void DrawGlyph(int code, int x, int y, int layer, int colour, int secondColour) override;
};

class HalfWideFontRenderer : public FontRenderer {
public:
    void DrawGlyph(int code, int x, int y, int layer, int colour, int secondColour) override;
};

FullWideFontRenderer& FullWideRenderer();
HalfWideFontRenderer& HalfWideRenderer();

// Slots and start-up.
FontSlot* GetFontSlot(int slot);  // null outside 0-31
bool InitFonts(const char* defineFile);
struct XmlNode;
void LoadLanguageFonts(XmlNode* node);
int CreateFonts();
void ResetFonts();  // every slot, the selection and the stack back to their start (tests)

// Selection.
void SelectFontSlot(int slot);
inline void SetFont(int slot) { SelectFontSlot(slot); }
int GetFont();
int PushFont();
int PopFont();
int GetWideFontWidth();
int GetWideFontHeight();
int GetHalfFontWidth();
int GetHalfFontHeight();
void DrawFullWidthGlyph(int code, int x, int y, int layer, int colour, int secondColour);
void DrawHalfWidthGlyph(int code, int x, int y, int layer, int colour, int secondColour);

// The engine's plain double-byte text writer (colour codes not interpreted).
void DrawString(const char* text, int x, int y, int layer, int colour, int secondColour);
template <class... Args>
void DrawStringF(int x, int y, int layer, int colour, int secondColour, const char* format, const Args&... args);

// Setters: part is kFontPartFull or kFontPartHalf; each marks the slot defined.
void SetFontFile(int slot, int part, const char* file);
void SetFontFace(int slot, int part, const char* face);
void SetFontKind(int slot, int part, int kind);
void SetFontMetrics(int slot, int part, int cellWidth, int cellHeight, int glyphBytes, int rowBytes);
void SetFontSize(int slot, int part, int fontSize, int charSet, int flags);
void SetFontIndexFile(int slot, int part, const char* file);
const uint8_t* GetFontData(int slot, int part);
void SetFontShapeFolder(const char* folder);
// Loads the 255 shapes of every kind-1 half-width part again (the shape system's reset runs it).
void ReloadFontShapes();

// The Big5 index table of the full-width renderer (19000 entries).
int Big5SequenceNumber(int code);  // code: lead byte low, trail byte high; -1 when not Big5
int Big5GlyphByRule(int sequence);
void BuildBig5IndexTable();
void SetBig5IndexTable(const uint16_t* table, int count);
bool LoadBig5IndexTable(const char* fileName);
const uint16_t* Big5IndexTable();

// The table index of a character in a kind-16 font (see the glyph font file layout).
long GlyphFileTableIndex(int code, bool fullWidth, int glyphCount);

// Load errors: "Can't opne font file : %s", "Allocate font memory fail !!",
// "allocate chinese index table fail !!".
using FontErrorCallback = void (*)(const char* text);
void SetFontErrorCallback(FontErrorCallback callback);
FontErrorCallback GetFontErrorCallback();

void AddFontOptions(uint32_t bits);
uint32_t GetFontOptions();
void ShutdownFonts();

// Implementation of DrawStringF.
void DrawStringFormatted(int x, int y, int layer, int colour, int secondColour, const char* text);

#include "engine/util/format_checked.h"

template <class... Args>
void DrawStringF(int x, int y, int layer, int colour, int secondColour, const char* format, const Args&... args) {
    char buffer[1024];
    FormatChecked(buffer, sizeof(buffer), format, args...);
    buffer[sizeof(buffer) - 1] = 0;
    DrawStringFormatted(x, y, layer, colour, secondColour, buffer);
}
