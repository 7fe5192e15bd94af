// The production painter: each call is the frame recorder of the same name.
#include "client/ui/wnd/ui_painter.h"

#include <iterator>

#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"

// Passes each painter call to the global drawing functions, so replacing the current UiPainter
// redirects whatever is drawn through Painter(). Most methods are a single forward; the leading ::
// is what keeps them from calling themselves. DrawShapeOp instead looks up a pair of functions in
// a table indexed by UiShapeOp and picks one of the two by scale. Painter() hands out the object
// that SetUiPainter installed, or the production one when that is null.
void UiPainter::FillRect(int x, int y, int w, int h, uint32_t colour, int layer) { ::FillRect(x, y, w, h, colour, layer); }
void UiPainter::FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) {
    ::FillRectHalf(x, y, w, h, colour, layer);
}
void UiPainter::DrawShape(int x, int y, ShapeHandle* shape, int layer) { ::DrawShape(x, y, shape, layer); }
void UiPainter::DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) {
    ::DrawBitmap(x, y, w, h, pixels, layer);
}
void UiPainter::DrawBitmapMasked(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask) {
    // CIconShape::Draw passes its mask straight through, so null is a normal value here for a
    // block set without one.
    if (mask)
        ::DrawBitmapWithParams(x, y, w, h, pixels, layer, mask);
    else
        ::DrawBitmap(x, y, w, h, pixels, layer);
}

namespace {
// The unscaled and the scaled call of each family, in the order of UiShapeOp.
struct UiShapeCalls {
    const char* name;
    // The last argument is the param of DrawShapeOp; families without a use for it leave it
    // unnamed and drop it.
    void (*plain)(int, int, ShapeHandle*, int, int);
    // The two extra arguments before param are the x and y scale.
    void (*scaled)(int, int, ShapeHandle*, int, int, int, int);
};
// Rows are found by position, so a new UiShapeOp value needs its row at the same index:
// Translucent is 3 and uses the fourth row.
constexpr UiShapeCalls kUiShapeCalls[] = {
    {"plain", [](int x, int y, ShapeHandle* s, int l, int) { ::DrawShape(x, y, s, l); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int) { ::DrawShapeScaled(x, y, s, l, sx, sy); }},
    {"alpha", [](int x, int y, ShapeHandle* s, int l, int) { ::DrawShapeAlpha(x, y, s, l); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int) { ::DrawShapeAlphaScaled(x, y, s, l, sx, sy); }},
    {"additive", [](int x, int y, ShapeHandle* s, int l, int) { ::DrawShapeAdditive(x, y, s, l); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int) { ::DrawShapeAdditiveScaled(x, y, s, l, sx, sy); }},
    {"translucent", [](int x, int y, ShapeHandle* s, int l, int p) { ::DrawShapeTranslucent(x, y, s, l, p); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int p) {
         ::DrawShapeTranslucentScaled(x, y, s, l, sx, sy, p);
     }},
    {"altlevel", [](int x, int y, ShapeHandle* s, int l, int) { ::DrawShapeAltLevel(x, y, s, l); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int) { ::DrawShapeAltLevelScaled(x, y, s, l, sx, sy); }},
    {"tinted",
     [](int x, int y, ShapeHandle* s, int l, int p) { ::DrawShapeTinted(x, y, s, l, static_cast<uint32_t>(p)); },
     [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int p) {
         ::DrawShapeTintedScaled(x, y, s, l, sx, sy, static_cast<uint32_t>(p));
     }},
};
}  // namespace

const char* UiShapeOpName(UiShapeOp op) {
    const auto i = static_cast<size_t>(op);
    // The index is unsigned, so the single upper check is enough, and an op past the table gives
    // "?".
    return i < std::size(kUiShapeCalls) ? kUiShapeCalls[i].name : "?";
}

void UiPainter::DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                            int param) {
    const auto i = static_cast<size_t>(op);
    // An op past the table draws nothing.
    if (i >= std::size(kUiShapeCalls)) return;
    // Both scales must be exactly 0x10000 for the unscaled call; a mirrored x scale of -0x10000
    // goes to the scaled one although the size is the same.
    if (scaleX == 0x10000 && scaleY == 0x10000)
        kUiShapeCalls[i].plain(x, y, shape, layer, param);
    else
        kUiShapeCalls[i].scaled(x, y, shape, layer, scaleX, scaleY, param);
}

void UiPainter::DrawText(const char* text, int x, int y, int layer, int colour, int shadow) {
    ::DrawText(text, x, y, layer, colour, shadow);
}
int UiPainter::DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow) {
    return ::DrawRichText(text, x, y, layer, colour, shadow);
}
int UiPainter::DrawRichTextN(const char* text, int x, int y, int layer, int colour, int shadow, int cellLimit) {
    return ::DrawRichTextN(text, x, y, layer, colour, shadow, cellLimit);
}
int UiPainter::DrawTextBox(const char* text, int x, int y, int layer, int colour, int shadow, int widthCells,
                           int lines, int lineGap) {
    return ::DrawTextBox(text, x, y, layer, colour, shadow, widthCells, lines, lineGap);
}
void UiPainter::SetClipRect(int x, int y, int w, int h) { ::SetClipRect(x, y, w, h); }
int UiPainter::PushClipRect() { return ::PushClipRect(); }
int UiPainter::PopClipRect() { return ::PopClipRect(); }
void UiPainter::GetFont() { ::GetFont(); }
void UiPainter::SetFont(int slot) { ::SetFont(slot); }
void UiPainter::PopFont() { ::PopFont(); }
void UiPainter::SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) {
    ::SetPaletteShift(channel, shiftWord, colour, packed);
}
void UiPainter::SetDrawLevel(int level) { ::SetDrawLevel(level); }
void UiPainter::SetColorRemapTable(const uint16_t* table) { ::SetColorRemapTable(table); }

namespace ui_painter_detail {
// Kept out of the unnamed namespace because the inline Painter() in the header refers to both from
// other source files.
UiPainter production;
UiPainter* current = nullptr;
}  // namespace ui_painter_detail

UiPainter* SetUiPainter(UiPainter* painter) {
    UiPainter* previous = ui_painter_detail::current;
    ui_painter_detail::current = painter;
    // Passing this value back to SetUiPainter later restores the earlier state, null included.
    return previous;
}
