// The one drawing seam of the toolkit: windows reach the frame recorders only through the
// current UiPainter. The production painter records straight into the draw list; tests install
// a recording painter that forwards and logs each call.
#pragma once
#include <cstdint>

struct ShapeHandle;

class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual void FillRect(int x, int y, int w, int h, uint32_t colour, int layer);
    virtual void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer);
    virtual void DrawShape(int x, int y, ShapeHandle* shape, int layer);
    virtual void DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer);
    virtual void DrawText(const char* text, int x, int y, int layer, int colour, int shadow);
    virtual int DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow);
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

// The painter in use (the production painter unless one was set); never null.
UiPainter& Painter();
// Sets the painter in use; null restores the production painter. Returns the previous one
// (null when it was the production painter).
UiPainter* SetUiPainter(UiPainter* painter);
