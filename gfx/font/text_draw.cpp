// Text drawing and measuring over the font slots' renderers.
#include "gfx/font/text_draw.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/charset/charset.h"
#include "engine/util/text_convert.h"
#include "gfx/font/font_slots.h"

namespace {

// Start values for slots 0 to 14; slot 15 has no entry because Reset gives it the marker -1.
constexpr int32_t kStartColours[15] = {0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xCE59, 0xA514, 0x7BCF,
                                       0x528A, 0x2945, 0x0000, 0x10A2, 0x39E7, 0x632C, 0x8410};

struct ColourTable {
    int32_t slots[16];
    ColourTable() { Reset(); }
    void Reset() {
        for (int i = 0; i < 15; ++i) slots[i] = kStartColours[i];
        // RGB565 values lie between 0 and 0xFFFF, so -1 cannot be mistaken for one.
        slots[15] = -1;
    }
};

ColourTable& Colours() {
    // One table is shared by all calls, so a changed slot stays changed for later strings.
    static ColourTable table;
    return table;
}

// The byte length of the whole character at p, or 0 (end, invalid, or cut by the terminator).
int WholeCharLen(const char* p) {
    int n = CharSetCharLen(p);
    if (n <= 0 || CharSetStepLen(p) != n) return 0;
    return n;
}

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters of a text (bytes or UTF-16 units), with its length known.
template <class Char>
struct Span {
    const Char* p;
    size_t n;
    // Past the end this gives 0, so look-ahead such as i + 2 needs no length check. The unsigned
    // cast keeps bytes from 0x80 up positive where char is signed.
    int at(size_t i) const { return i < n ? static_cast<int>(static_cast<std::make_unsigned_t<Char>>(p[i])) : 0; }
};

// A colour code at position i: its length (0 when none) and the colour it gives.
template <class Char>
int MatchColourCode(const Span<Char>& s, size_t i, int callerColour, int* colour) {
    size_t remain = s.n - i;
    // Any form not matched below, or one cut short by the end of the text, gives 0 and leaves
    // *colour untouched, so the caller treats the characters as ordinary text.
    if (remain < 3 || s.at(i) != '/' || (s.at(i + 1) != 'c' && s.at(i + 1) != 'C')) return 0;
    int kind = s.at(i + 2);
    int result;
    int length;
    if (kind == '#' && remain >= 9) {
        int v[6];
        for (int k = 0; k < 6; ++k) {
            int d = HexDigit(s.at(i + 3 + k));
            // A bad digit counts as 0 and does not reject the code: "/c#GG8000" still takes nine
            // characters and reads as 008000.
            v[k] = d < 0 ? 0 : d;
        }
        int r = v[0] << 4 | v[1], g = v[2] << 4 | v[3], b = v[4] << 4 | v[5];
        // Drops the low 3, 2 and 3 bits: for "/c#FF8000", red gives 0xF8 << 8 = 0xF800, green 0x80
        // << 3 = 0x0400 and blue 0, together 0xFC00.
        result = (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
        length = 9;
    } else if (kind == '$' && remain >= 4) {
        int d = HexDigit(s.at(i + 3));
        // Digit F reaches slot 15, so "/c$F" is a colour code only while a default colour is set;
        // at -1 the check below rejects it.
        result = Colours().slots[d < 0 ? 0 : d];
        length = 4;
    } else if (kind == '*') {
        result = Colours().slots[15] == -1 ? callerColour : Colours().slots[15];
        length = 3;
    } else {
        return 0;
    }
    if (result == -1) return 0;
    *colour = result;
    return length;
}

template <class Char>
size_t Length(const Char* t) {
    size_t n = 0;
    while (t[n]) ++n;
    return n;
}

// The draw loops, written once over byte text and UTF-16 text.
enum class Limit { None, Cells, Pixels, CellsRich };

template <class Char>
CharStep Step(const Char* p);
template <>
CharStep Step<char>(const char* p) {
    return StepChar(p);
}
template <>
CharStep Step<char16_t>(const char16_t* p) {
    return StepWideChar(p);
}

void DrawStep(const CharStep& st, TextContext& ctx) {
    // halfWidth picks the renderer, while doubleWidth has already picked the advance. A
    // single-width character outside ASCII therefore goes to the full-width renderer but moves x
    // by the half-width font's width.
    if (st.halfWidth) DrawHalfWidthGlyph(st.code, ctx.x, ctx.y, ctx.layer, ctx.colour, ctx.secondColour);
    else DrawFullWidthGlyph(st.code, ctx.x, ctx.y, ctx.layer, ctx.colour, ctx.secondColour);
    ctx.x += st.advance;
}

// Draws text; returns the position reached (in characters of Char).
template <class Char>
size_t DrawLoop(const Span<Char>& s, TextContext& ctx, bool rich, Limit limit, int amount) {
    // Kept apart because ctx.colour changes at each code, and "/c*" must be able to return to the
    // colour the call began with.
    int callerColour = ctx.colour;
    int used = 0;
    size_t i = 0;
    while (i < s.n) {
        // The next character's width is not considered, so a double-width one may end a cell past
        // the limit: with amount 3, two of them are drawn, where Limit::Cells stops after the
        // first.
        if (limit == Limit::CellsRich && used >= amount) break;
        if (rich) {
            int colour;
            int code = MatchColourCode(s, i, callerColour, &colour);
            if (code) {
                ctx.colour = colour;
                i += static_cast<size_t>(code);
                continue;
            }
        }
        CharStep st = Step(s.p + i);
        // i stays at the invalid character, so the returned position shows where drawing stopped.
        if (st.length <= 0) break;
        int cells = st.doubleWidth ? 2 : 1;
        if (limit == Limit::Pixels) {
            if (used + st.advance > amount) break;
            used += st.advance;
        } else if (limit == Limit::Cells) {
            if (used + cells > amount) break;
            used += cells;
            // Under this limit a newline uses one cell but draws nothing and leaves x alone; the
            // other limits pass it to the renderer.
            if (st.code == '\n') {
                i += static_cast<size_t>(st.length);
                continue;
            }
        } else if (limit == Limit::CellsRich) {
            used += cells;
        }
        DrawStep(st, ctx);
        i += static_cast<size_t>(st.length);
    }
    return i;
}

// Runs the draw loop on byte text, or under UTF-8 on its UTF-16 form; the result is a byte
// position in the byte text.
size_t DrawAny(const char* text, TextContext& ctx, bool rich, Limit limit, int amount) {
    if (!text) return 0;
    if (!IsUtf8CharSet()) return DrawLoop(Span<char>{text, Length(text)}, ctx, rich, limit, amount);
    std::u16string wide = Utf8ToWide(text);
    size_t units = DrawLoop(Span<char16_t>{wide.data(), wide.size()}, ctx, rich, limit, amount);
    // Back to UTF-8 bytes: 1, 2 or 3 bytes a unit, 4 a surrogate pair.
    size_t bytes = 0;
    for (size_t u = 0; u < units; ++u) {
        char16_t c = wide[u];
        // Units 0x0061, 0x00E9 and 0x4E2D count 1 + 2 + 3 = 6 bytes. If drawing stopped between
        // the halves of a surrogate pair, all 4 bytes still count, so the result does not point
        // inside the character.
        if (c < 0x80) bytes += 1;
        else if (c < 0x800) bytes += 2;
        else if (c >= 0xD800 && c < 0xDC00) bytes += 4, ++u;
        else bytes += 3;
    }
    return bytes;
}

int Finish(const TextContext& ctx) {
    // A default colour lasts for one rich drawing call and must be set again before the next.
    Colours().slots[15] = -1;
    return ctx.colour;
}

// Measuring over byte text.
struct MeasureOptions {
    bool multiLine = false;
    bool skipCodes = false;
    int cellLimit = 0;
};

// Widths come from the currently selected font, so select it before measuring. An invalid
// character ends the scan, and the width found up to there still counts.
int Measure(const char* text, MeasureOptions o) {
    if (!text) return 0;
    Span<char> s{text, Length(text)};
    int line = 0, widest = 0, cells = o.cellLimit;
    size_t i = 0;
    while (i < s.n) {
        // A cellLimit of 0 means no limit. Only the cells left are tested, so a limit of 3 counts
        // two double-width characters in full.
        if (o.cellLimit && cells <= 0) break;
        // i stands at the start of a character, so a backslash byte that is the trail byte of a
        // Big5 character is not taken for an escape.
        if (o.multiLine && (s.at(i) == '\n' || (s.at(i) == '\\' && s.at(i + 1) == 'n'))) {
            widest = std::max(widest, line);
            line = 0;
            i += s.at(i) == '\n' ? 1 : 2;
            continue;
        }
        if (o.skipCodes && s.at(i) == '/' && (s.at(i + 1) == 'c' || s.at(i + 1) == 'C')) {
            int k = s.at(i + 2);
            size_t remain = s.n - i;
            // These lengths repeat those in MatchColourCode; change both together or measured and
            // drawn widths drift apart.
            size_t len = k == '#' && remain >= 9 ? 9 : k == '$' && remain >= 4 ? 4 : k == '*' ? 3 : 0;
            if (len) {
                i += len;
                continue;
            }
        }
        int n = WholeCharLen(text + i);
        if (n <= 0) break;
        if (CharSetIsWideChar(text + i)) {
            line += GetWideFontWidth();
            cells -= 2;
        } else {
            line += GetHalfFontWidth();
            cells -= 1;
        }
        i += static_cast<size_t>(n);
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, line);
}

}  // namespace

CharStep StepChar(const char* text) {
    CharStep st;
    if (!text) return st;
    int n = WholeCharLen(text);
    if (n <= 0) return st;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    st.length = n;
    if (n == 1) {
        st.code = p[0];
        st.halfWidth = 1;
        st.advance = GetHalfFontWidth();
        return st;
    }
    if (IsUtf8CharSet()) {
        // The lead byte of an n-byte sequence carries 7 - n code bits. For E4 B8 AD, n is 3: 0xE4
        // & 0x0F = 4, then 0x138, then 0x4E2D.
        int code = p[0] & ((1 << (7 - n)) - 1);
        for (int k = 1; k < n; ++k) code = code << 6 | (p[k] & 0x3F);
        st.code = code;
        st.doubleWidth = IsWideCodeUnit(static_cast<uint32_t>(code) & 0xFFFF) ? 1 : 0;
    } else {
        // Lead byte low, trail byte high: what the glyph tables look up.
        st.code = p[0] | p[1] << 8;
        st.doubleWidth = CharSetIsWideChar(text) ? 1 : 0;
    }
    st.advance = st.doubleWidth ? GetWideFontWidth() : GetHalfFontWidth();
    return st;
}

CharStep StepWideChar(const char16_t* text) {
    CharStep st;
    if (!text || !*text) return st;
    st.code = *text;
    // One unit per step, so each half of a surrogate pair is a step of its own.
    st.length = 1;
    st.doubleWidth = IsWideCodeUnit(*text) ? 1 : 0;
    st.halfWidth = *text < 128 ? 1 : 0;
    st.advance = st.doubleWidth ? GetWideFontWidth() : GetHalfFontWidth();
    return st;
}

// This is the live table: writes take effect at once, including on slot 15, which
// SetTextColorEntry refuses.
int32_t* TextColorTable() { return Colours().slots; }

void SetTextColorEntry(int slot, int red, int green, int blue) {
    if (slot < 0 || slot > 14) return;
    Colours().slots[slot] = (red & 0xF8) << 8 | (green & 0xFC) << 3 | (blue & 0xFF) >> 3;
}

// Does not recolour text by itself; it applies where a code that reads slot 15, such as "/c*",
// appears.
void SetTextDefaultColor(int colour) { Colours().slots[15] = colour; }
void ResetTextColors() { Colours().Reset(); }

void DrawText(const char* text, int x, int y, int layer, int colour, int secondColour) {
    TextContext ctx{x, y, layer, colour, secondColour};
    DrawAny(text, ctx, false, Limit::None, 0);
}

// Returns the colour in force at the end, which can be passed as the start colour of a following
// piece of text.
int DrawRichText(const char* text, int x, int y, int layer, int colour, int secondColour) {
    TextContext ctx{x, y, layer, colour, secondColour};
    DrawAny(text, ctx, true, Limit::None, 0);
    return Finish(ctx);
}

// A limit of 0 or less draws nothing and returns the given colour, yet still clears the default
// colour.
int DrawRichTextN(const char* text, int x, int y, int layer, int colour, int secondColour, int cellLimit) {
    TextContext ctx{x, y, layer, colour, secondColour};
    DrawAny(text, ctx, true, Limit::CellsRich, cellLimit);
    return Finish(ctx);
}

void DrawTextInWidth(const char* text, int x, int y, int layer, int colour, int secondColour, int pixelLimit) {
    TextContext ctx{x, y, layer, colour, secondColour};
    DrawAny(text, ctx, false, Limit::Pixels, pixelLimit);
}

// Returns the byte offset of the first character not consumed, under UTF-8 too, so a caller can
// continue at text + result.
int DrawTextCells(const char* text, int x, int y, int layer, int colour, int secondColour, int cellLimit) {
    TextContext ctx{x, y, layer, colour, secondColour};
    return static_cast<int>(DrawAny(text, ctx, false, Limit::Cells, cellLimit));
}

int DrawTextBox(const char* text, int x, int y, int layer, int colour, int secondColour, int widthCells, int lines,
                int lineGap) {
    if (!text || lines < 1) return 0;
    TextContext ctx{x, y, layer, colour, secondColour};
    int lineHeight = GetHalfFontHeight();
    int finished = 0, cells = 0;
    size_t i = 0;
    // Steps through bytes in every character set, without DrawAny, so i is already the offset to
    // return.
    while (text[i]) {
        CharStep st = StepChar(text + i);
        if (st.length <= 0) break;
        int add = st.doubleWidth ? 2 : 1;
        bool newline = st.code == '\n';
        // A character wider than the box is drawn alone on an empty line, so the box always moves on.
        bool overflow = cells + add > widthCells && cells > 0;
        if (overflow || newline) {
            // Leaving before the newline is skipped means the result points at that newline, or at
            // the character that did not fit.
            if (++finished >= lines) break;
            // A newline after an exactly full line makes one break, not two: with widthCells 4,
            // "abcd\nef" fills two adjacent lines. An overflowing character is not consumed; the
            // next pass draws it.
            if (newline) i += static_cast<size_t>(st.length);
            ctx.y += lineGap + lineHeight;
            ctx.x = x;
            cells = 0;
            continue;
        }
        cells += add;
        DrawStep(st, ctx);
        i += static_cast<size_t>(st.length);
    }
    return static_cast<int>(i);
}

int GetTextWidth(const char* text, bool multiLine) { return Measure(text, {multiLine, false, 0}); }
int GetRichTextWidth(const char* text, bool multiLine) { return Measure(text, {multiLine, true, 0}); }
int GetTextWidthCells(const char* text, int cellLimit) { return Measure(text, {false, false, cellLimit}); }

// n counts bytes; a character that would straddle the limit is left out.
int GetTextWidthN(const char* text, int n) {
    if (!text || n <= 0) return 0;
    int width = 0;
    int i = 0;
    while (i < n && text[i]) {
        int len = WholeCharLen(text + i);
        if (len <= 0 || i + len > n) break;
        width += TextWidthForBytes(text + i, len) >= 2 ? GetWideFontWidth() : GetHalfFontWidth();
        i += len;
    }
    return width;
}

// The result falls on a character boundary and is 0 when even the first character is too wide.
// Colour codes count as ordinary characters.
int TextBytesInWidth(const char* text, int pixelLimit) {
    if (!text || pixelLimit <= 0) return 0;
    int sum = 0;
    int i = 0;
    while (text[i]) {
        CharStep st = StepChar(text + i);
        if (st.length <= 0 || sum + st.advance > pixelLimit) break;
        sum += st.advance;
        i += st.length;
    }
    return i;
}

int GetTextEndColor(const char* text, int colour) {
    int running = colour;
    if (text) {
        Span<char> s{text, Length(text)};
        size_t i = 0;
        while (i < s.n) {
            if (s.n - i == 2 && s.at(i) == '/' && (s.at(i + 1) == 'c' || s.at(i + 1) == 'C')) break;
            int c;
            // Passes colour, not running, so "/c*" returns to the start colour as it does when
            // drawing.
            int code = MatchColourCode(s, i, colour, &c);
            if (code) {
                running = c;
                i += static_cast<size_t>(code);
                continue;
            }
            int n = WholeCharLen(text + i);
            if (n <= 0) {
                // An invalid character discards the codes found so far.
                running = colour;
                break;
            }
            i += static_cast<size_t>(n);
        }
    }
    // Cleared even for null text, so a default colour meant for a later draw must be set after
    // this call.
    Colours().slots[15] = -1;
    return running;
}
