// The crown banner.
#include "client/ui/game_controls/crown.h"

#include <algorithm>
#include <string>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/engine.h"
#include "engine/util/saturate.h"
#include "gfx/font/text_draw.h"

namespace {

// A missing piece counts as zero wide, so the layout sums work without separate null tests.
int WidthOf(const std::unique_ptr<CIconShape>& piece) { return piece ? piece->GetWidth() : 0; }

// The middle pieces repeat in the order 3, 4, 5, 2 (slots 2, 3, 4, 1).
constexpr int kMiddleOrder[4] = {2, 3, 4, 1};

}  // namespace

uint16_t CWndCrown::ColorOfKind(int kind) {
    switch (kind) {
        case 1: return 0x7F25;
        case 2: return 0xFFFF;
        case 3: return 0x673F;
        case 4: return 0xF786;
        case 5: return 0xCCBC;
        default: return 0x8410;
    }
}

void CWndCrown::SetColorByKind(int kind) { crownColor = ColorOfKind(kind); }

bool CWndCrown::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    style |= kWndStyleTileFill | kWndStyleFrame;
    SetIconSlot(framePieces[0], def.puzzle[0]);
    // Each slot holds its own shape made from the same definition, which lets Process advance them
    // independently.
    for (int i = 1; i <= 7; ++i) SetIconSlot(framePieces[i], def.puzzle[1]);
    SetIconSlot(framePieces[8], def.puzzle[0]);
    if (framePieces[8]) {
        framePieces[8]->attrib |= kIconAttribScale;
        // Scales are 16.16 fixed point, so this is -1 across and 1 down: the left end mirrored.
        // That is why Draw anchors the piece at the right edge.
        framePieces[8]->xScale = -0x10000;
        framePieces[8]->yScale = 0x10000;
    }
    // A window lower than the middle piece gets its fill raised to the piece's height.
    if (framePieces[1] && Height() < framePieces[1]->GetHeight()) fillHeight = framePieces[1]->GetHeight();
    return true;
}

void CWndCrown::Process() {
    CWndStatic::Process();
    if (framePieces[0]) framePieces[0]->Animate();
    if (framePieces[8]) framePieces[8]->Animate();
    // Only slots 1 to 4 appear in kMiddleOrder, so the remaining middle slots are not animated.
    for (int i = 1; i <= 4; ++i) {
        if (!framePieces[i]) continue;
        framePieces[i]->Animate();
        // Two of the three remainders give a second step, so the middle pieces drift out of phase
        // instead of moving as one.
        if (Random() % 3 > 0) framePieces[i]->Animate();
    }
}

// backgroundLast decides whether the fill goes under or over the icon and pieces; the text comes
// after both.
void CWndCrown::Draw() {
    if (!backgroundLast) FillBackground(ClampToInt32(int64_t{left} + fillX), ClampToInt32(int64_t{top} + fillY), fillWidth, fillHeight, state);
    if (mainIcon)
        mainIcon->Draw(ClampToInt32(int64_t{left} + contentOffsetX), ClampToInt32(int64_t{top} + contentOffsetY), plane, Width(), Height());
    if (style & kWndStyleFrame) {
        if (framePieces[0]) framePieces[0]->Draw(left, top, plane, 0, 0);
        if (framePieces[8]) framePieces[8]->Draw(right, top, plane, 0, 0);
        // A middle piece 3 narrower than one pixel would never advance: no middle pieces then.
        const int step = WidthOf(framePieces[2]);
        if (framePieces[1] && step >= 1) {
            // Pieces start before this limit. With left 0, right 219, ends 20 wide and a step of
            // 30, the limit is 200 and six pieces start at 20 to 170, filling the strip exactly.
            const int64_t end = int64_t{right} - WidthOf(framePieces[8]) + 1;
            int n = 0;
            for (int64_t x = int64_t{left} + WidthOf(framePieces[0]); x < end; x += step, ++n)
                if (const auto& piece = framePieces[kMiddleOrder[n % 4]]) piece->Draw(ClampToInt32(x), top, plane, 0, 0);
        }
    }
    if (backgroundLast) FillBackground(ClampToInt32(int64_t{left} + fillX), ClampToInt32(int64_t{top} + fillY), fillWidth, fillHeight, state);
    DrawCrownText();
}

void CWndCrown::DrawCrownText() {
    // The colour set acts only as a switch here: without it no text appears, although the text
    // itself is drawn in crownColor.
    if (!fgColors) return;
    const std::string shown = ShownText();
    if (shown.empty()) return;
    PushWndFont();
    int64_t x, y;
    TextOrigin(GetRichTextWidth(shown.c_str(), false), &x, &y);
    UiPainter& painter = Painter();
    static constexpr int kOutline[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Four copies in colour 0, shifted diagonally by one pixel, go down first so the coloured text
    // covers their middle.
    for (const auto& d : kOutline) painter.DrawText(shown.c_str(), ClampToInt32(x + d[0]), ClampToInt32(y + d[1]), plane, 0, 0);
    painter.DrawRichText(shown.c_str(), ClampToInt32(x), ClampToInt32(y), plane, crownColor, WndTextShadow(crownColor));
    painter.PopFont();
}

// The text must be stored first, because FitToText measures ShownText.
void CWndCrown::SetText(const char* newText) {
    CWndStatic::SetText(newText);
    FitToText();
}

// A 100-pixel text over 30-pixel pieces gives 100 x 1.2 / 30 + 0.5 = 4.5, so n = 4 and the middle
// is 30 x 6 = 180. On false the outputs are left untouched.
bool CWndCrown::MiddleForText(int textWidth, int pieceWidth, int64_t* n, int64_t* middle) {
    if (pieceWidth < 1) return false;
    *n = static_cast<int64_t>(textWidth * 1.2 / pieceWidth + 0.5);
    *middle = int64_t{pieceWidth} * (*n + 2);
    return true;
}

void CWndCrown::FitToText() {
    if (!framePieces[0] || !framePieces[1] || !framePieces[2]) return;
    const int pieceWidth = framePieces[1]->GetWidth();
    if (pieceWidth < 1) return;  // nothing to divide by
    PushWndFont();
    const int w = GetRichTextWidth(ShownText().c_str(), false);
    Painter().PopFont();
    int64_t n = 0, middle = 0;
    MiddleForText(w, pieceWidth, &n, &middle);
    const int h = framePieces[0]->GetHeight();
    // The shift is worked out from the old size, so it must come before Resize. From 240 x 40 with
    // a middle of 180 and a height of 30, the shift is (30, 5); with 20-pixel ends the new width
    // is 220.
    Offset(ClampToInt32((Width() - middle) / 2), ClampToInt32((int64_t{Height()} - h) / 2));
    Resize(ClampToInt32(middle + WidthOf(framePieces[8]) + framePieces[0]->GetWidth()), h);
}
