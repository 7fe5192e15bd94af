// Fuzz target: rich-text drawing, boxes, limits and every measuring call on arbitrary bytes, in
// each character set, over a bitmap font's metrics (slot 1) or system fonts (slot 2), whose
// cells are rendered for every code met.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(64, 32);
        SetClipRect(0, 0, 64, 32);
        SetFontMetrics(1, kFontPartHalf, 6, 12, 0, 0);
        SetFontMetrics(1, kFontPartFull, 12, 12, 0, 0);
        for (int part : {kFontPartHalf, kFontPartFull}) {
            SetFontFile(2, part, "");
            SetFontKind(2, part, kFontKindSystem);
            SetFontMetrics(2, part, part == kFontPartHalf ? 5 : 10, 10, 0, 0);
        }
        CreateFonts();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    static const char* sets[] = {"big5", "gb2312", "sjis", "ksc5601", "latin1", "utf8"};
    CharSetSelectByName(sets[data[0] % 6]);
    SelectFontSlot(data[0] & 2 ? 2 : 1);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* t = text.c_str();
    int limit = static_cast<int>(data[0] >> 3);
    SetTextDefaultColor(data[0] & 4 ? 0x001F : -1);
    DrawText(t, 0, 0, 1, 0xFFFF, 0);
    DrawRichText(t, 0, 0, 1, 0xFFFF, 1);
    DrawRichTextN(t, 0, 0, 1, 0xFFFF, 1, limit);
    DrawTextInWidth(t, 0, 0, 1, 0xFFFF, 0, limit * 6);
    DrawTextCells(t, 0, 0, 1, 0xFFFF, 0, limit);
    DrawTextBox(t, 0, 0, 1, 0xFFFF, 0, limit, 1 + (limit & 3), 2);
    DrawString(t, 0, 0, 1, 0xFFFF, 0);
    GetTextWidth(t, true);
    GetTextWidth(t, false);
    GetRichTextWidth(t, true);
    GetTextWidthCells(t, limit);
    GetTextWidthN(t, static_cast<int>(text.size()) - limit);
    TextBytesInWidth(t, limit * 7);
    GetTextEndColor(t, 0x1234);
    static uint16_t frame[64 * 32];
    RenderToBuffer(frame, 64 * 2);
    return 0;
}
