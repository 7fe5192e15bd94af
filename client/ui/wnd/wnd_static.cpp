// The one-line label.
#include "client/ui/wnd/wnd_static.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_painter.h"
#include "engine/charset/charset.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

// Keeps one line of text or a number for a window and draws it in the colour of the window's
// state. The Set and Bind methods only record a mode and a value or copy a text; ShownText works
// out what to show at the moment of drawing, so a bound value is read afresh each time. DrawLabel
// then selects the font, asks TextOrigin for the place and paints. Measuring and line height
// depend on the selected font, so both happen between PushWndFont and PopFont.
uint16_t WndColor565(const ColorEntry& c) {
    return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g & 0xFC) << 3 | c.b >> 3);
}

int WndFontLineHeight() { return std::max(GetHalfFontHeight(), GetWideFontHeight()); }

std::string FormatWndNumber(uint32_t mode, uint32_t number, int32_t multiplier, int32_t divisor) {
    // A divisor of 0 would divide by zero: it counts as 1.
    const int64_t div = divisor == 0 ? 1 : divisor;
    // A mode of 0x50A is signed, zero-padded and five digits wide: 42 becomes 00042 and -42
    // becomes -0042, since the sign counts in the width.
    const int digits = (mode & kWndTextZeroPad) ? static_cast<int>((mode >> 8) & 0xFF) : 0;
    const int pad = std::clamp(digits, 0, 9);
    char out[32];
    if (mode & kWndTextSigned) {
        // Multiplying in 64 bits before dividing keeps precision and cannot overflow with 32-bit
        // factors: 50 * 3 / 100 gives 1. The quotient is cut to its low 32 bits. The signed bit
        // wins when both number bits are set.
        const auto v = static_cast<int32_t>(static_cast<uint32_t>(
            static_cast<int64_t>(static_cast<int32_t>(number)) * multiplier / div));
        std::snprintf(out, sizeof out, "%0*d", pad, v);
    } else if (mode & kWndTextUnsigned) {
        const auto v = static_cast<uint32_t>(static_cast<int64_t>(number) * multiplier / div);
        std::snprintf(out, sizeof out, "%0*u", pad, v);
    } else {
        return std::string();
    }
    return out;
}

// The shared empty text is not owned: textCapacity stays 0, so the first SetText allocates a
// buffer, even for an empty string.
CWndStatic::CWndStatic() : text(GetEmptyText()) {}
CWndStatic::~CWndStatic() = default;

bool CWndStatic::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndBase::Create(def, parent, extraStyle)) return false;
    textOffsetX = def.tpos[0];
    textOffsetY = def.tpos[1];
    return true;
}

void CWndStatic::SetText(const char* newText) {
    textMode = kWndTextString;
    if (!newText) newText = "";
    if (buffer_ && newText >= buffer_.get() && newText < buffer_.get() + textCapacity) {
        // The static's own text (or a part of it): copied out before the buffer is written.
        const std::string copy(newText);
        SetText(copy.c_str());
        return;
    }
    const size_t length = std::strlen(newText);
    // Capacity is a multiple of 32 with room for the terminator: length 31 takes 32 bytes, length
    // 32 takes 64. The buffer never shrinks here, and a shorter text reuses it.
    if (length + 1 > static_cast<size_t>(std::max(textCapacity, 0))) {
        // Texts beyond the 32-bit capacity are cut to it.
        const size_t capacity = std::min<size_t>((length + 32) & ~size_t{31}, 0x7FFFFFE0);
        buffer_ = std::make_unique<char[]>(capacity);
        textCapacity = static_cast<int32_t>(capacity);
        text = buffer_.get();
    }
    CopyCharsN(buffer_.get(), newText, textCapacity - 1);
}

void CWndStatic::BindText(uint32_t token) {
    // The static's own text stays in its buffer but is not shown while the mode holds the
    // reference bit; the token is looked up on each ShownText.
    textMode = kWndTextString | kWndTextByRef;
    value = token;
}

void CWndStatic::BindNumber(uint32_t token, uint32_t numberMode) {
    // The string bit must be off, because ShownText tests it first and would look the token up as
    // a text.
    textMode = (numberMode & ~(kWndTextString | kWndTextByRef)) | kWndTextByRef;
    value = token;
}

void CWndStatic::SetNumber(uint32_t number, uint32_t numberMode) {
    textMode = numberMode & ~(kWndTextString | kWndTextByRef);
    value = number;
}

bool CWndStatic::BoundNumber(uint32_t* out) const {
    const auto* bound = GetScriptRefs().Resolve<const WndBoundNumber>(value, ScriptRefKind::BoundNumber);
    if (!bound) return false;
    if (bound->type == WndBoundNumber::Type::Signed && bound->signedValue) {
        *out = static_cast<uint32_t>(*bound->signedValue);
        return true;
    }
    if (bound->type == WndBoundNumber::Type::Unsigned && bound->unsignedValue) {
        *out = *bound->unsignedValue;
        return true;
    }
    // A computed number may itself report failure, which the caller treats like a missing binding.
    // A null pointer in the other two types ends in false as well.
    if (bound->type == WndBoundNumber::Type::Computed && bound->read) return bound->read(bound->context, out);
    return false;
}

std::string CWndStatic::ShownText() const {
    if (textMode & kWndTextString) {
        if (!(textMode & kWndTextByRef)) return text;
        const auto* bound = GetScriptRefs().Resolve<const WndBoundText>(value, ScriptRefKind::BoundValue);
        return bound && bound->text ? bound->text : "";
    }
    if (!(textMode & (kWndTextSigned | kWndTextUnsigned))) return std::string();
    uint32_t number = value;
    if (textMode & kWndTextByRef) {
        // A revoked binding shows what an empty value shows: nothing.
        if (!BoundNumber(&number)) return std::string();
    }
    return FormatWndNumber(textMode, number, multiplier, divisor);
}

void CWndStatic::PushWndFont() const {
    Painter().GetFont();
    Painter().SetFont(font);
}

bool CWndStatic::StateColor(int* colour) const {
    if (!fgColors) return false;
    *colour = WndColor565(fgColors->entry[std::clamp(state, 0, 3)]);
    return true;
}

void CWndStatic::Draw() {
    CWndBase::Draw();
    DrawLabel();
}

void CWndStatic::DrawLabel() {
    int colour = 0;
    if (!StateColor(&colour)) return;
    const std::string shown = ShownText();
    if (shown.empty()) return;
    // The font is pushed after the early returns above, so each push has its pop. It must come
    // before the width is measured and before TextOrigin reads the line height.
    PushWndFont();
    int64_t x, y;
    TextOrigin(GetRichTextWidth(shown.c_str(), false), &x, &y);
    Painter().DrawRichText(shown.c_str(), ClampToInt32(x), ClampToInt32(y), plane, colour, WndTextShadow(colour));
    Painter().PopFont();
}

void CWndStatic::TextOrigin(int width, int64_t* x, int64_t* y) const {
    // Centring wins over right alignment and ignores the horizontal offset. With left 10, workX 2
    // and a work width of 100, a text 40 wide starts at 42 when centred and, with offset 0, at 71
    // when right-aligned. A text wider than the work range starts left of it when centred.
    if (style & kWndStyleTextCentre)
        *x = int64_t{left} + workX + (int64_t{workWidth} - width) / 2;
    else if (style & kWndStyleTextRight)
        *x = int64_t{left} + workX + workWidth + textOffsetX - width - 1;
    else
        *x = int64_t{left} + workX + textOffsetX;
    if (style & kWndStyleTextVCentre)
        *y = int64_t{top} + workY + (int64_t{workHeight} - WndFontLineHeight()) / 2;
    else
        *y = int64_t{top} + workY + textOffsetY;
}

int CWndStatic::FitToText(int minWidth, int minHeight, int padWidth, int padHeight) {
    // SetText replaces the binding or number with the text shown now, so later changes of the
    // bound value no longer appear.
    if (!(textMode & kWndTextString) || (textMode & kWndTextByRef)) {
        const std::string shown = ShownText();
        SetText(shown.c_str());
    }
    PushWndFont();
    const int textWidth = GetRichTextWidth(text, false);
    const int fontHeight = WndFontLineHeight();
    Painter().PopFont();
    // The padding is added after the minimum is applied: a text of 50 with a minimum of 80 and a
    // padding of 6 gives 86.
    const int width = ClampToInt32(int64_t{std::max(textWidth, minWidth)} + padWidth);
    const int height = ClampToInt32(int64_t{std::max(fontHeight, minHeight)} + padHeight);
    Resize(width, height);
    return width;
}
