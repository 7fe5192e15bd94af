// The one-line label (kind 2): its own text, a caller's text or a live number, placed in the work
// range and drawn in the state colour. The base of the edits, the button and the list, which
// reuse its text buffer and placement fields.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_bound_value.h"

// Text mode bits.
enum WndTextMode : uint32_t {
    kWndTextString = 0x1,
    kWndTextSigned = 0x2,
    kWndTextByRef = 0x4,
    kWndTextZeroPad = 0x8,  // digit count in the low byte of (mode >> 8)
    kWndTextUnsigned = 0x10,
};

// Placement styles of the text controls.
enum WndTextStyle : uint32_t {
    kWndStyleTextCentre = 0x10000,
    kWndStyleTextVCentre = 0x20000,
    kWndStyleTextRight = 0x80000,
};

// RGB565 of a colour set entry, and the text shadow of a colour.
uint16_t WndColor565(const ColorEntry& c);
inline int WndTextShadow(int colour) { return (colour >> 1) & 0x7BEF; }
// The line height of the selected font (the taller of its two parts).
int WndFontLineHeight();

class CWndStatic : public CWndBase {
public:
    CWndStatic();
    ~CWndStatic() override;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    // Text mode 1, the buffer grown when shorter (to (length + 32) rounded down to 32; the old
    // text is dropped), the text copied by whole characters into capacity - 1 bytes.
    virtual void SetText(const char* text);
    virtual const char* GetText() const { return text; }

    // Shows a bound text (the token names a WndBoundText) or number (a WndBoundNumber, signed or
    // unsigned; the mode bits besides 0x4: 0x2 or 0x10 with 0x8 and the digit count).
    void BindText(uint32_t token);
    void BindNumber(uint32_t token, uint32_t numberMode);
    // A number shown without a binding (mode 0x2 or 0x10 with 0x8 and the digit count).
    void SetNumber(uint32_t number, uint32_t numberMode);

    // The text the static shows now (the text, the bound text or the formatted number).
    std::string ShownText() const;
    // Size-to-text: the new width. A number-bound static first takes its formatted number (or
    // bound text) as its own text.
    virtual int FitToText(int minWidth, int minHeight, int padWidth, int padHeight);

    // Fields, in the order of the design.
    uint32_t textMode = kWndTextString;
    int32_t textCapacity = 0;  // 0 while the text is the shared empty text
    const char* text;
    int32_t textOffsetX = 0, textOffsetY = 0;
    int32_t iconGap = 2;
    uint32_t value = 0;  // the number, or with 0x4 the token of a WndBoundText / WndBoundNumber
    int32_t multiplier = 1, divisor = 1;

protected:
    // The text alone, placed and coloured as Draw places it (the button draws its check icon
    // between the base and the text).
    void DrawLabel();
    // Selects the window's font slot (the caller pops it).
    void PushWndFont() const;
    // Where a line of text `width` pixels wide starts inside the work area, by the text style
    // bits (centred, right or left with the text offset; centred vertically or at the offset).
    void TextOrigin(int width, int64_t* x, int64_t* y) const;
    // The colour of the window's state; false without a foreground colour set.
    bool StateColor(int* colour) const;

private:
    // The bound number; false when the binding is revoked or of a 64-bit number.
    bool BoundNumber(uint32_t* out) const;
    std::unique_ptr<char[]> buffer_;
};

// Number text of a static: value x multiplier / divisor as signed ("%d") or unsigned ("%u") 32
// bits, zero-padded to the digit count with 0x8; empty without 0x2 and 0x10.
std::string FormatWndNumber(uint32_t textMode, uint32_t number, int32_t multiplier, int32_t divisor);
