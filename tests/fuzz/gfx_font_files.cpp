// Fuzz target: glyph font files (kind 16) and raw glyph files (kind 2) through their loaders,
// then every code drawn through both renderers and flushed.
// fuzz-link: gfx
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(64, 32);
        SetClipRect(0, 0, 64, 32);
        return true;
    }();
    (void)started;
    if (size < 2) return 0;
    std::string path = WriteFuzzInputFile("font.fnt", data + 2, size - 2);
    if (path.empty()) return 0;
    static bool inFolder = chdir(path.substr(0, path.rfind('/')).c_str()) == 0;
    if (!inFolder) return 0;
    ResetFonts();
    int kind = data[0] & 1 ? kFontKindRaw : kFontKindGlyphFile;
    for (int part : {kFontPartFull, kFontPartHalf}) {
        SetFontFile(1, part, "font.fnt");
        SetFontKind(1, part, kind);
        SetFontMetrics(1, part, 1 + (data[1] & 31), 1 + (data[1] >> 3), 0, 0);
    }
    SetFontIndexFile(1, kFontPartFull, "font.fnt");
    CreateFonts();
    static uint16_t frame[72 * 32];
    for (int code = 0; code < 0x10000; code += (code < 0x100 ? 1 : 37)) {
        DrawFullWidthGlyph(code, code & 31, (code >> 5) & 15, 1, 0xFFFF, 0x1234);
        DrawHalfWidthGlyph(code & 0xFF, code & 31, 3, 2, 0xFFFF, 0x1234);
        if ((code & 0x3FF) == 0) RenderToBuffer(frame, 72 * 2);
    }
    RenderToBuffer(frame, 72 * 2);
    return 0;
}
