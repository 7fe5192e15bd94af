// Font slots, bitmap-font loading, slot selection and the glyph renderers.
#include "gfx/font/font_slots.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/config/xml_parse.h"
#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/blit/blitter.h"
#include "gfx/blit/colour_tables.h"
#include "gfx/font/windows_font.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"

namespace {

// Keeps a table of font slots, each with a full-width and a half-width part, and draws text
// through two shared renderers. The define file or the setters describe the slots, CreateFonts
// loads their data, and SelectFontSlot copies one slot's sizes and pointers into the renderers.
// DrawString then walks the bytes and sends each character to the renderer of its width. The
// renderers borrow the slots' memory, so a slot's data must outlive its selection, and a changed
// slot shows after it has been loaded and selected anew. Failures go to an optional callback.
struct FontState {
    FontSlot slots[kFontSlotCount];
    int current = -1;
    int stack[16] = {};
    int depth = 0;
    std::unique_ptr<uint16_t[]> big5;  // the full-width renderer's Big5 index table
    FontErrorCallback errorCallback = nullptr;
    uint32_t options = 0;
    char shapeFolder[260] = {};
};

// Constructed at the first call, so the fonts can be used from other static initialisers too.
FontState& State() {
    static FontState state;
    return state;
}

// Without a callback the message is dropped.
void ReportError(const char* text) {
    if (State().errorCallback) State().errorCallback(text);
}

// Clears the field first and copies at most 31 characters, because strncpy adds no terminator when
// it cuts a name. Null gives an empty name.
void CopyName(char (&field)[32], const char* text) {
    std::memset(field, 0, sizeof(field));
    if (text) std::strncpy(field, text, sizeof(field) - 1);
}

// Null for a slot out of range or an unknown part number; the setters rely on that to ignore such
// calls.
FontPart* PartOf(int slot, int part) {
    FontSlot* s = GetFontSlot(slot);
    if (!s) return nullptr;
    if (part == kFontPartFull) return &s->full;
    if (part == kFontPartHalf) return &s->half;
    return nullptr;
}

// The whole file through the pak layer; false when it cannot be read.
bool LoadFile(const char* name, std::vector<uint8_t>* out) {
    uint8_t* buffer = nullptr;
    uint32_t size = LoadWholeFile(name, &buffer);
    if (!buffer) return false;
    bool ok = true;
    // The exception is held here so that the buffer from the pak layer is released on the failing
    // path as well.
    try {
        out->assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    MemFree(buffer);
    if (!ok) ReportError("Allocate font memory fail !!");
    // An empty file counts as a failure, so on success there is at least one byte.
    return ok && size > 0;
}

void ReportOpenFailure(const char* name) {
    std::string text = FormatCheckedString("Can't opne font file : %s", name);
    ReportError(text.c_str());
}

// Kind 2: the whole file is glyphs; the count never exceeds what fits at row bytes x height.
bool LoadRawFont(FontPart& p, bool fullWidth, const char* indexFile) {
    // Row bytes that were not given come from the cell width rounded up to whole bytes: width 15
    // gives 2. Glyph bytes then follow as row bytes times height, 30 for 15 rows.
    if (p.geometry[1] <= 0 && p.cellWidth > 0) p.geometry[1] = (p.cellWidth + 7) / 8;
    if (p.geometry[0] <= 0) p.geometry[0] = p.geometry[1] * p.cellHeight;
    if (p.geometry[0] <= 0 || p.geometry[1] <= 0 || p.cellHeight <= 0) return false;
    if (!LoadFile(p.file, &p.fileBytes)) {
        ReportOpenFailure(p.file);
        return false;
    }
    size_t byGlyphSize = p.fileBytes.size() / static_cast<size_t>(p.geometry[0]);
    size_t byLayout = p.fileBytes.size() / (static_cast<size_t>(p.geometry[1]) * static_cast<size_t>(p.cellHeight));
    // Takes the smaller of the two counts, since the stated glyph size may be less than the rows
    // need. In a 3000-byte file, 24 bytes a glyph suggests 125, but 2 bytes x 15 rows leaves room
    // for 100.
    p.glyphCount = static_cast<int32_t>(std::min<size_t>({byGlyphSize, byLayout, 0x7FFFFFFF}));
    p.glyphs.count = p.glyphCount;
    p.glyphs.stride = p.geometry[1];
    p.glyphs.width = p.cellWidth;
    p.glyphs.height = p.cellHeight;
    // Points into fileBytes, so that vector must not change while the glyph set is in use.
    p.glyphs.bits = p.fileBytes.data();
    if (fullWidth && indexFile && *indexFile) {
        std::vector<uint8_t> index;
        // A missing index file does not fail the font: the part keeps no table of its own, and
        // SelectFontSlot falls back to the shared Big5 table.
        if (LoadFile(indexFile, &index)) {
            // Two bytes make an entry, low byte first; an odd last byte is dropped.
            p.indexBytes.resize(index.size() / 2);
            for (size_t i = 0; i < p.indexBytes.size(); ++i) p.indexBytes[i] = static_cast<uint16_t>(index[2 * i] | index[2 * i + 1] << 8);
            p.indexTable = p.indexBytes.data();
            p.indexEntries = p.indexBytes.size();
        }
    }
    return true;
}

// Kind 16: header fields checked against the file; the count cut to the glyphs it holds.
bool LoadGlyphFont(FontPart& p) {
    if (!LoadFile(p.file, &p.fileBytes)) {
        ReportOpenFailure(p.file);
        p.fileBytes.clear();
        return false;
    }
    ByteReader r(p.fileBytes.data(), p.fileBytes.size());
    uint32_t word8 = r.u32(0x08), wordC = r.u32(0x0C), flags = r.u32(0x28), count = r.u32(0x38);
    uint32_t rowBytes = r.u32(0x3C), width = r.u32(0x40), height = r.u32(0x44);
    uint32_t tableOffset = r.u32(0x48), glyphOffset = r.u32(0x4C);
    size_t size = p.fileBytes.size();
    // Short headers, zero sizes and offsets past the end are refused before anything is derived
    // from them. The 4096 limits keep the glyph size small enough to multiply, and the zero tests
    // protect the division below.
    if (!r.ok() || rowBytes == 0 || width == 0 || height == 0 || rowBytes > 4096 || width > 4096 || height > 4096 ||
        tableOffset > size || glyphOffset > size) {
        p.fileBytes.clear();
        return false;
    }
    size_t glyphSize = static_cast<size_t>(rowBytes) * height;
    // With 2 x 16 = 32 bytes a glyph and 3200 bytes after the glyph offset, 100 glyphs fit, even
    // if the header claims 200.
    size_t fits = (size - glyphOffset) / glyphSize;
    // The table runs up to the glyphs when they follow it, otherwise to the end of the file.
    // Offsets 0x50 and 0x250 leave 512 bytes, or 256 entries.
    size_t tableEnd = glyphOffset > tableOffset ? glyphOffset : size;
    p.headerWords[0] = word8;
    p.headerWords[1] = wordC;
    p.flags = static_cast<int32_t>(flags);
    p.glyphCount = static_cast<int32_t>(std::min<size_t>({count, fits, 0x7FFFFFFF}));
    // Here geometry[0] holds the bytes of a row, whereas LoadRawFont keeps the bytes of a glyph
    // there. The header's cell size replaces the one from the define file.
    p.geometry[0] = static_cast<int32_t>(rowBytes);
    p.cellWidth = static_cast<int32_t>(width);
    p.cellHeight = static_cast<int32_t>(height);
    // A view into fileBytes, which may be unaligned; entries are read through TableEntry.
    p.indexTable = reinterpret_cast<const uint16_t*>(p.fileBytes.data() + tableOffset);
    p.indexEntries = (tableEnd - tableOffset) / 2;
    p.glyphs.count = p.glyphCount;
    p.glyphs.stride = static_cast<int32_t>(rowBytes);
    p.glyphs.width = p.cellWidth;
    p.glyphs.height = p.cellHeight;
    p.glyphs.bits = p.fileBytes.data() + glyphOffset;
    return true;
}

// A u16 table entry read little-endian (tables inside files may be unaligned).
inline int TableEntry(const uint16_t* table, size_t index) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(table) + 2 * index;
    return b[0] | b[1] << 8;
}

// Records glyph g of a bitmap font in the renderer's way.
void RecordBitmapGlyph(const FontRenderer& r, int glyph, int x, int y, int layer, int colour, int secondColour) {
    // Glyph numbers out of range draw nothing, which covers the -1 that GlyphFromTable returns.
    if (!r.glyphs || glyph < 0 || glyph >= r.glyphCount) return;
    if (r.kind == kFontKindRaw) {
        // For raw fonts the second colour is a shadow, recorded before the glyph and one pixel
        // right and down; 0 means no shadow.
        if (secondColour != 0) RecordGlyph(x + 1, y + 1, r.glyphs, layer, glyph, static_cast<uint32_t>(secondColour));
        RecordGlyph(x, y, r.glyphs, layer, glyph, static_cast<uint32_t>(colour));
    } else if (r.flags & 2) {
        RecordGlyph41(x, y, r.glyphs, layer, glyph, static_cast<uint32_t>(colour), static_cast<uint16_t>(secondColour));
    } else {
        RecordGlyph35(x, y, r.glyphs, layer, glyph, static_cast<uint32_t>(colour));
    }
}

// Returns -1 without a table or for an index outside it, including the negative ones that
// GlyphFileTableIndex can give.
int GlyphFromTable(const FontRenderer& r, long index) {
    if (!r.indexTable || index < 0 || static_cast<size_t>(index) >= r.indexEntries) return -1;
    return TableEntry(r.indexTable, static_cast<size_t>(index));
}

// Kinds 8 and 32: the system font of a part with its cell count; a font size of 0 (the define
// file gives none) takes the cell height.
void MakeSystemFont(FontPart& p, int cells) {
    int size = p.fontSize > 0 ? p.fontSize : p.cellHeight;
    // A private font passes its file and its face name separately; a system font is named by the
    // file field alone.
    CWindowsFont* font = p.kind == kFontKindSystem
                             ? CreateSystemFont(p.cellWidth, p.cellHeight, size, p.charSet, p.flags, p.file, cells)
                             : CreatePrivateFont(p.cellWidth, p.cellHeight, size, p.charSet, p.flags, p.file, p.face, cells);
    // The deleter returns the font through DestroySystemFont when its last owner lets go.
    p.systemFont.reset(font, [](CWindowsFont* f) { DestroySystemFont(f); });
}

// Kind 1: the shapes folder + file + code in three digits, codes 0-254, from "LocalShape".
void LoadFontShapes(FontSlot& s) {
    for (int c = 0; c < 255; ++c) {
        // The folder already ends in a backslash, added by SetFontShapeFolder; code 65 ends the
        // name in "065".
        std::string name = FormatCheckedString("%s%s%03d", State().shapeFolder, s.half.file, c);
        s.shapes[c] = LoadLocalShape(name.c_str());
    }
    // The renderer masks codes to 8 bits, so index 255 can be asked for; the null entry makes it
    // draw nothing.
    s.shapes[255] = nullptr;
}

void DrawSystemGlyph(CWindowsFont* font, int code, int x, int y, int layer, int colour) {
    if (!font) return;
    // Must come before the shape is fetched: the getters below take no character code and hand out
    // the font's current glyph.
    RenderFontGlyph(font, code, colour);
    // The tint leaves the target as it is under a blank pixel when the level tables are the plain
    // ones of RGB565: the glyph's blank border need not be walked then.
    const bool blankKeeps = g_blit.is555 != 1 && g_colour.plainLevels && g_colour.levelCount == kLevelCount;
    if (ShapeHandle* shape = blankKeeps ? GetFontGlyphInkShape(font) : GetFontGlyphShape(font))
        DrawShapeTinted(x, y, shape, layer, static_cast<uint32_t>(colour));
}

// Returns an empty string for a missing attribute; `present` tells that apart from one that is
// there but empty.
std::string ReadText(XmlNode* node, const char* name, bool* present) {
    char buffer[64] = {};
    *present = XmlGetAttrString(node, name, 1, buffer, sizeof(buffer)) == 0;
    return buffer;
}

// A missing or unreadable number becomes 0, which later steps take as not given: font size 0, for
// one, falls back to the cell height.
int ReadInt(XmlNode* node, const char* name) {
    int v = 0;
    return XmlGetAttrInt(node, name, 1, &v) == 0 ? v : 0;
}

// One part of a "font" element ("english" or "chinese"); false when its font key is missing.
bool ReadPart(XmlNode* node, const char* prefix, FontPart& p) {
    std::string key = prefix;
    bool present = false;
    // With the prefix "english" the attributes are "englishfont", "englishface", "englishtype" and
    // so on.
    std::string file = ReadText(node, (key + "font").c_str(), &present);
    if (!present) return false;
    bool facePresent = false;
    std::string face = ReadText(node, (key + "face").c_str(), &facePresent);
    // Starts from defaults, as the caller reuses one part for both prefixes. The geometry,
    // character set and flags have no attributes and keep their default values.
    p = FontPart();
    CopyName(p.file, file.c_str());
    CopyName(p.face, face.c_str());
    p.kind = ReadInt(node, (key + "type").c_str());
    p.cellWidth = ReadInt(node, (key + "width").c_str());
    p.cellHeight = ReadInt(node, (key + "height").c_str());
    p.fontSize = ReadInt(node, (key + "fontsize").c_str());
    return true;
}

}  // namespace

// --- Renderers ---------------------------------------------------------------------------------

FullWideFontRenderer& FullWideRenderer() {
    static FullWideFontRenderer renderer;
    return renderer;
}

HalfWideFontRenderer& HalfWideRenderer() {
    static HalfWideFontRenderer renderer;
    return renderer;
}

long GlyphFileTableIndex(int code, bool fullWidth, int glyphCount) {
    // Half-width codes index the table directly by their low byte.
    if (!fullWidth) return code & 0xFF;
    // The lead byte sits in the low half of the code, so the bytes are swapped to get lead first:
    // bytes A4 40 arrive as 0x40A4 and become 0xA440.
    long swapped = ((code & 0xFF) << 8) | ((code >> 8) & 0xFF);
    // Tables of fonts with up to 32768 glyphs start at code 0x8000, so 0xA440 reads entry 0x2440;
    // larger fonts are indexed by the full code.
    return glyphCount > 32768 ? swapped : swapped - 0x8000;
}

void FullWideFontRenderer::DrawGlyph(int code, int x, int y, int layer, int colour, int secondColour) {
    switch (kind) {
        case kFontKindRaw: {
            int seq = Big5SequenceNumber(code);
            // An invalid Big5 code draws nothing, whereas a valid one without a table entry is
            // drawn as glyph 0.
            if (seq < 0) return;
            int glyph = indexTable ? (static_cast<size_t>(seq) < indexEntries ? TableEntry(indexTable, static_cast<size_t>(seq)) : 0)
                                   : 0;
            RecordBitmapGlyph(*this, glyph, x, y, layer, colour, secondColour);
            break;
        }
        case kFontKindGlyphFile:
            RecordBitmapGlyph(*this, GlyphFromTable(*this, GlyphFileTableIndex(code, true, glyphCount)), x, y, layer, colour,
                              secondColour);
            break;
        case kFontKindSystem:
        case kFontKindPrivate: DrawSystemGlyph(systemFont, code, x, y, layer, colour); break;
        default: break;
    }
}

void HalfWideFontRenderer::DrawGlyph(int code, int x, int y, int layer, int colour, int secondColour) {
    // A space records nothing for any kind; DrawString still advances by the cell width.
    if (code == 32) return;
    switch (kind) {
        // Raw half-width fonts need no table: the code is the glyph number.
        case kFontKindRaw: RecordBitmapGlyph(*this, code, x, y, layer, colour, secondColour); break;
        case kFontKindGlyphFile:
            RecordBitmapGlyph(*this, GlyphFromTable(*this, GlyphFileTableIndex(code, false, glyphCount)), x, y, layer, colour,
                              secondColour);
            break;
        case kFontKindShapes:
            // Shape glyphs carry their own colours, so neither colour argument is passed on.
            if (shapes && shapes[code & 0xFF]) DrawShape(x, y, shapes[code & 0xFF], layer);
            break;
        case kFontKindSystem:
        case kFontKindPrivate: DrawSystemGlyph(systemFont, code, x, y, layer, colour); break;
        default: break;
    }
}

// --- Big5 index table --------------------------------------------------------------------------

int Big5SequenceNumber(int code) {
    // Numbers the codes by lead byte, 157 trail values to each: 63 from 0x40 to 0x7E, then 94 from
    // 0xA1 to 0xFE. Subtracting 0x62 makes 0xA1 continue at 63. Bytes A4 40 give (0xA4 - 0x81) *
    // 157 + 0 = 5495.
    int lead = code & 0xFF, trail = (code >> 8) & 0xFF;
    if (lead < 0x81 || lead > 0xFE) return -1;
    int t;
    if (trail >= 0x40 && trail <= 0x7E) t = trail - 0x40;
    else if (trail >= 0xA1 && trail <= 0xFE) t = trail - 0x62;
    else return -1;
    int seq = (lead - 0x81) * 157 + t;
    // Codes past the end of the index table are refused like malformed ones.
    return seq < kBig5IndexEntries ? seq : -1;
}

int Big5GlyphByRule(int n) {
    // The four ranges fill glyph numbers 0 to 13866 without gap or overlap: 5495 on gives 0-5400,
    // 11304 on gives 5401-13093, 5024 on gives 13094-13501 and 10896 on gives 13502-13866. Other
    // sequence numbers share glyph 0.
    if (n >= 5024 && n <= 5431) return n + 8070;
    if (n >= 5495 && n <= 10895) return n - 5495;
    if (n >= 10896 && n <= 11260) return n + 2606;
    if (n >= 11304 && n <= 18996) return n - 5903;
    return 0;
}

namespace {
bool AllocateBig5() {
    FontState& st = State();
    // An existing table is reused and overwritten in place, so a renderer that points at it keeps
    // a valid pointer.
    if (st.big5) return true;
    st.big5.reset(new (std::nothrow) uint16_t[kBig5IndexEntries]());
    if (!st.big5) ReportError("allocate chinese index table fail !!");
    return st.big5 != nullptr;
}
}  // namespace

// Fills the shared table by the rule and hands it to the full-width renderer at once, whatever
// slot is selected. If the allocation fails, the renderer is left unchanged.
void BuildBig5IndexTable() {
    if (!AllocateBig5()) return;
    for (int n = 0; n < kBig5IndexEntries; ++n) State().big5[n] = static_cast<uint16_t>(Big5GlyphByRule(n));
    FullWideRenderer().indexTable = State().big5.get();
    FullWideRenderer().indexEntries = kBig5IndexEntries;
}

void SetBig5IndexTable(const uint16_t* table, int count) {
    if (!AllocateBig5()) return;
    // Entries beyond `count`, or the whole table when it is null, become glyph 0.
    for (int n = 0; n < kBig5IndexEntries; ++n) State().big5[n] = table && n < count ? table[n] : 0;
    FullWideRenderer().indexTable = State().big5.get();
    FullWideRenderer().indexEntries = kBig5IndexEntries;
}

bool LoadBig5IndexTable(const char* fileName) {
    std::vector<uint8_t> bytes;
    if (!fileName || !LoadFile(fileName, &bytes)) return false;
    std::vector<uint16_t> table(bytes.size() / 2);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The count is capped at the table size, and a shorter file leaves the rest at 0. Raw slots
    // without an index of their own pick this table up when selected, since the rule is applied
    // just when no table exists.
    SetBig5IndexTable(table.data(), static_cast<int>(std::min<size_t>(table.size(), kBig5IndexEntries)));
    return true;
}

const uint16_t* Big5IndexTable() { return State().big5.get(); }

// --- Slots -------------------------------------------------------------------------------------

FontSlot* GetFontSlot(int slot) {
    if (slot < 0 || slot >= kFontSlotCount) return nullptr;
    return &State().slots[slot];
}

void ResetFonts() {
    FontState& st = State();
    // Releases the slots' data, which the renderers may still point into; they are therefore reset
    // further down before anything can be drawn.
    for (FontSlot& s : st.slots) s = FontSlot();
    st.current = -1;
    st.depth = 0;
    st.big5.reset();
    st.options = 0;
    st.shapeFolder[0] = 0;
    // Assigning through the base class resets the shared fields while the renderer objects stay
    // where they are. The error callback is not reset.
    static_cast<FontRenderer&>(FullWideRenderer()) = FullWideFontRenderer();
    static_cast<FontRenderer&>(HalfWideRenderer()) = HalfWideFontRenderer();
}

void LoadLanguageFonts(XmlNode* node) {
    if (!XmlIsNode(node)) return;
    int id = -1;
    // An element without an id, or with one outside the slot table, is ignored.
    if (XmlGetAttrInt(node, "id", 1, &id) != 0 || id < 0 || id >= kFontSlotCount) return;
    FontSlot& s = State().slots[id];
    FontPart part;
    // A part whose font key is missing leaves the slot's existing part alone, so an element may
    // redefine just one width.
    if (ReadPart(node, "english", part)) {
        s.half = std::move(part);
        s.defined = true;
    }
    if (ReadPart(node, "chinese", part)) {
        s.full = std::move(part);
        s.defined = true;
    }
}

bool InitFonts(const char* defineFile) {
    // When the file cannot be opened, slots and selection stay as they were.
    if (!defineFile || XmlOpen(defineFile) != 0) return false;
    for (XmlNode* n = XmlFindNode("font"); XmlIsNode(n); n = XmlNextNode(n)) LoadLanguageFonts(n);
    XmlClose();
    // Leaves slot 1 selected if it is defined; the next line prefers slot 0, and when that is
    // undefined slot 1 stays.
    CreateFonts();
    SelectFontSlot(0);
    State().depth = 0;
    return true;
}

// Loads the data of each defined slot and returns 0 at the first glyph file that fails, leaving
// later slots unloaded and the selection untouched. A raw font that fails does not stop the loop.
int CreateFonts() {
    FontState& st = State();
    for (FontSlot& s : st.slots) {
        if (!s.defined) continue;
        // The last argument is the number of glyph cells, 300 for the full-width part against 60
        // for the half-width one.
        if (s.full.kind == kFontKindSystem || s.full.kind == kFontKindPrivate) MakeSystemFont(s.full, 300);
        else if (s.full.kind == kFontKindRaw) LoadRawFont(s.full, true, s.indexFile);
        else if (s.full.kind == kFontKindGlyphFile && !LoadGlyphFont(s.full)) return 0;
        if (s.half.kind == kFontKindSystem || s.half.kind == kFontKindPrivate) MakeSystemFont(s.half, 60);
        else if (s.half.kind == kFontKindRaw) LoadRawFont(s.half, false, nullptr);
        else if (s.half.kind == kFontKindGlyphFile && !LoadGlyphFont(s.half)) return 0;
        else if (s.half.kind == kFontKindShapes) {
            // The static initialiser runs once per process, so repeated calls do not register the
            // reload hook again.
            static const bool hooked = [] {
                AddShapeResetHook(ReloadFontShapes);
                return true;
            }();
            (void)hooked;
            LoadFontShapes(s);
        }
    }
    // Forgetting the current slot makes the selection below take effect even if slot 1 was already
    // chosen; loading may have replaced the memory the renderers point into.
    st.current = -1;
    SelectFontSlot(1);
    st.depth = 0;
    return 1;
}

void SelectFontSlot(int slot) {
    FontState& st = State();
    // Selecting the current slot again does nothing, so a slot altered after its selection does
    // not reach the renderers this way.
    if (slot < 0 || slot >= kFontSlotCount || slot == st.current || !st.slots[slot].defined) return;
    st.current = slot;
    FontSlot& s = st.slots[slot];
    FullWideFontRenderer& full = FullWideRenderer();
    const FontPart& f = s.full;
    // Just a bitmap part whose file was loaded, or a system or private font, changes the
    // full-width renderer; otherwise it keeps its previous settings.
    if (!f.fileBytes.empty() && (f.kind == kFontKindRaw || f.kind == kFontKindGlyphFile)) {
        full.kind = f.kind;
        full.cellWidth = f.cellWidth;
        full.cellHeight = f.cellHeight;
        full.glyphCount = f.glyphCount;
        // The renderer refers to the slot's own glyph set, not to a copy.
        full.glyphs = &f.glyphs;
        full.systemFont = nullptr;
        full.flags = 0;
        if (f.kind == kFontKindRaw) {
            if (f.indexTable) {
                full.indexTable = f.indexTable;
                full.indexEntries = f.indexEntries;
            } else {
                // The rule-made table is built on first need, and one loaded or set earlier is
                // left in place.
                if (!st.big5) BuildBig5IndexTable();
                full.indexTable = st.big5.get();
                full.indexEntries = st.big5 ? kBig5IndexEntries : 0;
            }
        } else {
            full.indexTable = f.indexTable;
            full.indexEntries = f.indexEntries;
            if (f.glyphCount > 32768) full.flags |= 1;
            // Flag 2 makes RecordBitmapGlyph draw with both colours.
            if (f.flags & 1) full.flags |= 2;
        }
    } else if (f.kind == kFontKindSystem || f.kind == kFontKindPrivate) {
        full.kind = f.kind;
        full.cellWidth = f.cellWidth;
        full.cellHeight = f.cellHeight;
        full.systemFont = f.systemFont.get();
    }
    HalfWideFontRenderer& half = HalfWideRenderer();
    const FontPart& h = s.half;
    half.cellWidth = h.cellWidth;
    half.cellHeight = h.cellHeight;
    half.kind = h.kind;
    // Cleared first so that the two-colour mode of the previous slot does not carry over; the
    // glyph-file branch sets it again where needed.
    half.flags &= ~2;
    if (!h.fileBytes.empty() && h.kind == kFontKindRaw) {
        half.glyphs = &h.glyphs;
        half.glyphCount = h.glyphCount;
    } else if (!h.fileBytes.empty() && h.kind == kFontKindGlyphFile) {
        half.indexTable = h.indexTable;
        half.indexEntries = h.indexEntries;
        half.glyphCount = h.glyphCount;
        half.glyphs = &h.glyphs;
        if (h.flags & 1) half.flags |= 2;
    } else if (h.kind == kFontKindShapes) {
        half.shapes = s.shapes;
    } else if (h.kind == kFontKindSystem || h.kind == kFontKindPrivate) {
        half.systemFont = h.systemFont.get();
    }
}

int GetFont() { return State().current; }

// Returns 0 when 16 selections are already saved. With no font selected, -1 is saved, and popping
// it changes nothing because SelectFontSlot ignores it.
int PushFont() {
    FontState& st = State();
    if (st.depth >= 16) return 0;
    st.stack[st.depth++] = st.current;
    return 1;
}

int PopFont() {
    FontState& st = State();
    if (st.depth <= 0) return 0;
    // Goes through SelectFontSlot so that the renderers follow the restored slot.
    SelectFontSlot(st.stack[--st.depth]);
    return 1;
}

// The sizes come from the renderer, so they describe the selected slot.
int GetWideFontWidth() { return FullWideRenderer().cellWidth; }
int GetWideFontHeight() { return FullWideRenderer().cellHeight; }
int GetHalfFontWidth() { return HalfWideRenderer().cellWidth; }
int GetHalfFontHeight() { return HalfWideRenderer().cellHeight; }

void DrawFullWidthGlyph(int code, int x, int y, int layer, int colour, int secondColour) {
    FullWideRenderer().DrawGlyph(code, x, y, layer, colour, secondColour);
}

void DrawHalfWidthGlyph(int code, int x, int y, int layer, int colour, int secondColour) {
    HalfWideRenderer().DrawGlyph(code, x, y, layer, colour, secondColour);
}

void DrawString(const char* text, int x, int y, int layer, int colour, int secondColour) {
    if (!text) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // A set high bit marks the first of two bytes. With half width 8 and full width 16, "A" is
        // drawn at x, a two-byte character after it at x + 8, and the next one at x + 24.
        if (*p & 0x80) {
            if (!p[1]) break;  // a lead byte followed by the terminator ends the text
            // Packs the lead byte into the low half, the order GlyphFileTableIndex and
            // Big5SequenceNumber expect.
            DrawFullWidthGlyph(p[0] | p[1] << 8, x, y, layer, colour, secondColour);
            x += GetWideFontWidth();
            p += 2;
        } else {
            DrawHalfWidthGlyph(*p, x, y, layer, colour, secondColour);
            x += GetHalfFontWidth();
            ++p;
        }
    }
}

// The text is drawn as it stands; format directives in it are not interpreted.
void DrawStringFormatted(int x, int y, int layer, int colour, int secondColour, const char* text) {
    DrawString(text, x, y, layer, colour, secondColour);
}

// --- Setters -----------------------------------------------------------------------------------

namespace {
template <class Set>
void SetPart(int slot, int part, Set set) {
    FontPart* p = PartOf(slot, part);
    if (!p) return;
    set(*p);
    GetFontSlot(slot)->defined = true;
}
}  // namespace

void SetFontFile(int slot, int part, const char* file) { SetPart(slot, part, [&](FontPart& p) { CopyName(p.file, file); }); }
void SetFontFace(int slot, int part, const char* face) { SetPart(slot, part, [&](FontPart& p) { CopyName(p.face, face); }); }
void SetFontKind(int slot, int part, int kind) { SetPart(slot, part, [&](FontPart& p) { p.kind = kind; }); }
// Zero for the glyph or row bytes lets LoadRawFont work them out from the cell size.
void SetFontMetrics(int slot, int part, int cellWidth, int cellHeight, int glyphBytes, int rowBytes) {
    SetPart(slot, part, [&](FontPart& p) {
        p.cellWidth = cellWidth;
        p.cellHeight = cellHeight;
        p.geometry[0] = glyphBytes;
        p.geometry[1] = rowBytes;
    });
}
void SetFontSize(int slot, int part, int fontSize, int charSet, int flags) {
    SetPart(slot, part, [&](FontPart& p) {
        p.fontSize = fontSize;
        p.charSet = charSet;
        p.flags = flags;
    });
}
void SetFontIndexFile(int slot, int part, const char* file) {
    // The index file belongs to the slot and serves the full-width part, so other parts are
    // ignored.
    if (part != kFontPartFull || !GetFontSlot(slot)) return;
    CopyName(GetFontSlot(slot)->indexFile, file);
    GetFontSlot(slot)->defined = true;
}

const uint8_t* GetFontData(int slot, int part) {
    FontPart* p = PartOf(slot, part);
    if (!p) return nullptr;
    // Asking for the data also marks the slot as defined, even when nothing has been loaded yet.
    GetFontSlot(slot)->defined = true;
    return p->fileBytes.empty() ? nullptr : p->fileBytes.data();
}

void SetFontShapeFolder(const char* folder) {
    char* out = State().shapeFolder;
    out[0] = 0;
    if (!folder || !*folder) return;
    // At most 258 characters are copied, leaving room in the 260-byte field for a backslash and
    // the terminator.
    size_t n = std::min(std::strlen(folder), sizeof(State().shapeFolder) - 2);
    std::memcpy(out, folder, n);
    if (out[n - 1] != '\\') out[n++] = '\\';
    out[n] = 0;
}

// Runs as the shape reset hook. The entries are replaced inside the slot's own array, which the
// half-width renderer points at, so the slot need not be selected again.
void ReloadFontShapes() {
    for (FontSlot& s : State().slots)
        if (s.defined && s.half.kind == kFontKindShapes) LoadFontShapes(s);
}

void SetFontErrorCallback(FontErrorCallback callback) { State().errorCallback = callback; }
FontErrorCallback GetFontErrorCallback() { return State().errorCallback; }
// Bits accumulate over calls; ResetFonts sets them back to 0.
void AddFontOptions(uint32_t bits) { State().options |= bits; }
uint32_t GetFontOptions() { return State().options; }
void ShutdownFonts() {}
