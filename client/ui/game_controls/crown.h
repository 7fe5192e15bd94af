// The crown banner (kind 0x302): a title built from a left end, animated middle pieces and the
// mirrored left end as the right end, sized to its text, which it draws with a one-pixel dark
// outline in its own colour.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_static.h"

class CWndCrown : public CWndStatic {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    void Process() override;
    void SetText(const char* text) override;
    // The text with its outline (the slot the crown adds).
    virtual void DrawCrownText();

    // Resizes the banner around its text (after every SetText); only with pieces 1, 2 and 3.
    // A middle piece narrower than one pixel leaves the size unchanged.
    void FitToText();
    using CWndStatic::FitToText;
    // The text colour of a crown kind: 1 0x7F25, 2 0xFFFF, 3 0x673F, 4 0xF786, 5 0xCCBC, else 0x8410.
    void SetColorByKind(int kind);
    static uint16_t ColorOfKind(int kind);

    // n and the middle width for a text of textWidth pixels over middle pieces pieceWidth wide:
    // n = truncate(textWidth x 1.2 / pieceWidth + 0.5), middle = pieceWidth x (n + 2). False for
    // a piece narrower than one pixel.
    static bool MiddleForText(int textWidth, int pieceWidth, int64_t* n, int64_t* middle);

    uint16_t crownColor = 0;
};
