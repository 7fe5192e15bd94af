#!/usr/bin/env python3
"""Independent rendering of one glyph cell with FreeType's Python binding, for the system font
tests: the glyph of a code point at a pixel size (FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL),
written white on black into a box (h / 2 x h when narrow, else h x h, h = ascender + descender of
the size's metrics; centred by its advance, baseline at ascender - 1), averaged by area into the
cell and quantised to 5 bits.

usage: reference_cells.py SIZE NARROW CELLW CELLH CODEPOINT FILE:INDEX [FILE:INDEX...]
The first face gives the box; the glyph comes from the first face that has the code point.
Prints the cell's 5-bit values, row by row, separated by spaces."""
import sys

import freetype


def open_face(spec, size):
    path, _, index = spec.rpartition(":")
    face = freetype.Face(path, int(index or 0))
    face.set_pixel_sizes(0, size)
    return face


def main():
    size, narrow, cw, ch, cp = (int(a, 0) for a in sys.argv[1:6])
    faces = [open_face(s, size) for s in sys.argv[6:]]
    main_face = faces[0]
    asc = main_face.size.ascender >> 6
    desc = -(main_face.size.descender >> 6)
    h = asc + desc
    w = h // 2 if narrow else h
    glyph_face = next((f for f in faces if f.get_char_index(cp)), main_face)
    glyph_face.load_glyph(glyph_face.get_char_index(cp), freetype.FT_LOAD_TARGET_NORMAL)
    slot = glyph_face.glyph
    slot.render(freetype.FT_RENDER_MODE_NORMAL)
    bm = slot.bitmap
    advance = (slot.advance.x + 32) >> 6
    pen = int((w - advance) / 2)  # C division: towards zero
    baseline = asc - 1
    box = [[0] * w for _ in range(h)]
    for r in range(bm.rows):
        for c in range(bm.width):
            x, y = pen + slot.bitmap_left + c, baseline - slot.bitmap_top + r
            if 0 <= x < w and 0 <= y < h:
                box[y][x] = max(box[y][x], bm.buffer[r * bm.pitch + c])
    out = []
    for y in range(ch):
        sy0, sy1 = y * h / ch, (y + 1) * h / ch
        for x in range(cw):
            sx0, sx1 = x * w / cw, (x + 1) * w / cw
            total = 0.0
            for r in range(int(sy0), min(h, int(sy1) + 1)):
                oy = min(r + 1, sy1) - max(r, sy0)
                if oy <= 0:
                    continue
                for c in range(int(sx0), min(w, int(sx1) + 1)):
                    ox = min(c + 1, sx1) - max(c, sx0)
                    if ox > 0:
                        total += box[r][c] * ox * oy
            value = int(total / ((sx1 - sx0) * (sy1 - sy0)) + 0.5)
            out.append(str(min(255, value) >> 3))
    print(" ".join(out))


if __name__ == "__main__":
    main()
