// Fuzz target: "font" elements of a define file through the XML reader into the font slots
// (every kind: shape names, glyph files, system faces and private font files, the input itself
// being the only file at hand), then text drawn and measured in every defined slot.
// fuzz-link: gfx
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(64, 32);
        SetClipRect(0, 0, 64, 32);
        InitShapeSystem("");
        return true;
    }();
    (void)started;
    if (size > 1024) return 0;  // a few elements; each system-font part holds up to 300 cells
    std::string path = WriteFuzzInputFile("define.xml", data, size);
    if (path.empty()) return 0;
    static bool inFolder = chdir(path.substr(0, path.rfind('/')).c_str()) == 0;
    if (!inFolder) return 0;
    ResetFonts();
    InitFonts("define.xml");
    static uint16_t frame[64 * 32];
    const char* text = "Ab /c#FF0000\xA4\x40\xA1\x41 z/c*\xC9\x40";
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
        if (!GetFontSlot(slot)->defined) continue;
        SelectFontSlot(slot);
        DrawRichText(text, slot, 1, 1, 0xFFFF, 0x1234);
        DrawTextBox(text, 0, 4, 2, 0xF800, 0, 4, 3, 1);
        DrawString(text, 0, 8, 3, 0x07E0, 0);
        GetTextWidth(text, true);
        GetRichTextWidth(text, false);
    }
    RenderToBuffer(frame, 64 * 2);
    ResetFonts();
    return 0;
}
