// Hue shifts and colour remaps of frames and palettes.
#include "gfx/render/recolour.h"

#include <algorithm>
#include <cstring>

#include "gfx/render/draw_list.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Walks the runs of one row of a 16-bit frame: visit(count, pixel offset).
template <class Visit>
void EachRun(const ShapeFrame& f, int row, Visit visit) {
    const bool records = f.runLayout == kRunRecords;
    uint32_t off = Load32(f.data + f.rowTable + 4u * static_cast<uint32_t>(row));
    for (;;) {
        const uint32_t count = Load16(f.data + off);
        if (!count) break;
        const uint32_t pixels = records ? Load32(f.data + off + 4) : off + 4;
        visit(count, pixels);
        off = records ? off + 8 : off + 4 + 2 * count;
    }
}

// A copy of one 16-bit frame in the frame pool with the frame's own layout (so a mask frame of
// op 90 still lines up with it) and every pixel of every run passed through `convert`; read from
// the source, so pixels that several runs share are converted once. The source is a frame the
// loader checked, so its runs are trusted.
template <class Convert>
const ShapeFrame* RecolouredCopy(const ShapeFrame* f, Convert convert) {
    if (!f || !f->data || f->format == kFormatIndexed || f->size == 0) return nullptr;
    auto* copy = static_cast<ShapeFrame*>(AllocFramePool(sizeof(ShapeFrame)));
    auto* data = static_cast<uint8_t*>(AllocFramePool(f->size));
    if (!copy || !data) return nullptr;
    std::memcpy(data, f->data, f->size);
    // Pixels outside the frame memory (a wrapped bitmap) are copied beside it.
    uint8_t* pixels = nullptr;
    if (f->pixelMemory) {
        pixels = static_cast<uint8_t*>(AllocFramePool(f->pixelSize));
        if (!pixels) return nullptr;
        std::memcpy(pixels, f->pixelMemory, f->pixelSize);
    }
    const bool records = f->runLayout == kRunRecords;
    const uint8_t* from = records ? FramePixelBase(*f) : f->data;
    uint8_t* to = records && pixels ? pixels : data;
    for (int r = 0; r < f->height; ++r)
        EachRun(*f, r, [&](uint32_t count, uint32_t in) {
            for (uint32_t i = 0; i < count; ++i) Store16(to + in + 2 * i, convert(Load16(from + in + 2 * i)));
        });
    *copy = *f;
    copy->data = data;
    copy->pixelMemory = pixels;
    copy->palette = nullptr;
    copy->paletteRecord = nullptr;
    copy->next = nullptr;
    return copy;
}

}  // namespace

uint16_t ShiftColour(uint16_t colour, const PaletteShiftChannel& ch) {
    if (ch.shift == 0 || !g_colour.rgbToHsv || !g_colour.hsvToRgb) return colour;
    const uint16_t hsv = g_colour.rgbToHsv[colour];
    const int h = hsv & 63, s = (hsv >> 6) & 31, v = hsv >> 11;
    if (!((ch.low <= h && h <= ch.high) || (ch.low <= h + 64 && h + 64 <= ch.high))) return colour;
    const uint32_t word = static_cast<uint32_t>(ch.shift);
    const int turn = static_cast<int>(word & 0xFF);
    const int hue = ch.absoluteHue ? turn & 63 : (h + turn) & 63;
    const int sat = std::clamp(s + static_cast<int8_t>(word >> 8), 0, 31);
    const int val = std::clamp(v + static_cast<int8_t>(word >> 16), 0, 31);
    return g_colour.hsvToRgb[(val << 11) | (sat << 6) | hue];
}

void ShiftPaletteHue(uint16_t* destination, const uint16_t* source, int maskCount,
                     const PaletteShiftChannel settings[2]) {
    const int n = std::clamp(maskCount, 0, 256);
    for (int i = 0; i < 256; ++i) destination[i] = ShiftColour(source[i], settings[i < n ? 1 : 0]);
}

const ShapeFrame* ShiftFrameHue(const ShapeFrame* frame) {
    const PaletteShiftChannel channel = g_render.shift[0];
    return RecolouredCopy(frame, [&](uint16_t p) { return ShiftColour(p, channel); });
}

const ShapeFrame* RemapFrameColors(const ShapeFrame* frame, const uint16_t* table) {
    if (!table) return nullptr;
    return RecolouredCopy(frame, [table](uint16_t p) { return table[p]; });
}

const uint16_t* RemapPaletteColors(const uint16_t* palette, const uint16_t* table) {
    if (!palette || !table) return nullptr;
    auto* out = static_cast<uint16_t*>(AllocFramePool(512));
    if (!out) return nullptr;
    for (int i = 0; i < 256; ++i) out[i] = table[palette[i]];
    return out;
}
