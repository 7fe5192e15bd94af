// The one drawing seam of the toolkit: windows reach the frame recorders only through the
// current UiPainter. The production painter records straight into the draw list; tests install
// a recording painter that forwards and logs each call.
#pragma once
#include <cstdint>

struct ShapeHandle;

// The shape draws of icons and the cursor: each kind is one family of shape calls, drawn with
// the scaled call of the family when a scale differs from 0x10000 (a negative x scale mirrors).
enum class UiShapeOp : uint8_t {
    Plain,        // DrawShape / DrawShapeScaled
    Alpha,        // DrawShapeAlpha / DrawShapeAlphaScaled (per-pixel alpha honoured)
    Additive,     // DrawShapeAdditive / DrawShapeAdditiveScaled
    Translucent,  // DrawShapeTranslucent / DrawShapeTranslucentScaled, param = opacity
    AltLevel,     // DrawShapeAltLevel / DrawShapeAltLevelScaled (draw-op 24)
    Tinted,       // DrawShapeTinted / DrawShapeTintedScaled, param = the RGB565 colour tinted towards
};
const char* UiShapeOpName(UiShapeOp op);

class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual void FillRect(int x, int y, int w, int h, uint32_t colour, int layer);
    virtual void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer);
    virtual void DrawShape(int x, int y, ShapeHandle* shape, int layer);
    virtual void DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer);
    // DrawBitmapWithParams with the byte mask, or DrawBitmap without one.
    virtual void DrawBitmapMasked(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask);
    virtual void DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                             int param);
    virtual void DrawText(const char* text, int x, int y, int layer, int colour, int shadow);
    virtual int DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow);
    // Rich text up to cellLimit display columns (colour codes count none); returns the end colour.
    virtual int DrawRichTextN(const char* text, int x, int y, int layer, int colour, int shadow, int cellLimit);
    // Text wrapped into lines of widthCells display columns, at most `lines` lines apart by lineGap.
    virtual int DrawTextBox(const char* text, int x, int y, int layer, int colour, int shadow, int widthCells,
                            int lines, int lineGap);
    virtual void SetClipRect(int x, int y, int w, int h);
    virtual int PushClipRect();
    virtual int PopClipRect();
    virtual void GetFont();  // saves the current slot on the font stack
    virtual void SetFont(int slot);
    virtual void PopFont();
    virtual void SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed);
    virtual void SetDrawLevel(int level);
    virtual void SetColorRemapTable(const uint16_t* table);
};

namespace ui_painter_detail {
extern UiPainter production;
extern UiPainter* current;
}  // namespace ui_painter_detail

// The painter in use (the production painter unless one was set); never null. Inline: every
// window, piece and icon draw asks for it.
inline UiPainter& Painter() {
    return ui_painter_detail::current ? *ui_painter_detail::current : ui_painter_detail::production;
}
// Sets the painter in use; null restores the production painter. Returns the previous one
// (null when it was the production painter).
UiPainter* SetUiPainter(UiPainter* painter);
