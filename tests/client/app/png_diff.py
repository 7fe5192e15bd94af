#!/usr/bin/env python3
"""Compares a PNG picture with one or more pictures of the same size (read by png_stats.py's
zlib-only reader) and prints "COUNT X0 Y0 X1 Y1": the number of pixels of the first picture
whose colour differs from that pixel in every other picture, and the box around them (all 0
when there are none). With several pictures of an animated scene, the pixels that only the
animation changes find their colour in one of them. With "--box X Y W H" only the pixels inside
that rectangle count; with "--except X Y W H" (any number of them) the pixels inside those
rectangles do not, e.g. a window whose content changes with every shot. Exit status 1 while a
file is missing, still being written or not a picture of the first one's size.

    png_diff.py PICTURE.png OTHER.png [OTHER.png ...] [--box X Y W H] [--except X Y W H]...
"""
import marshal
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def read_png_kept(path):
    """read_png of a picture that is compared again and again (a test's pictures of the scene):
    its rows are kept beside it in PATH.rows (written whole, then renamed into place) and read
    from there while that file is newer than the picture."""
    kept = path + '.rows'
    try:
        if os.stat(kept).st_mtime_ns >= os.stat(path).st_mtime_ns:
            with open(kept, 'rb') as f:
                width, height, step, rows = marshal.load(f)
            return width, height, step, [bytearray(r) for r in rows]
    except (OSError, EOFError, ValueError, TypeError):
        pass
    width, height, step, rows = read_png(path)
    try:
        with open(kept + '.part', 'wb') as f:
            marshal.dump((width, height, step, [bytes(r) for r in rows]), f)
        os.replace(kept + '.part', kept)
    except OSError:
        pass
    return width, height, step, rows


def main():
    args, box, holes = [], None, []
    words = sys.argv[1:]
    while words:
        if words[0] in ('--box', '--except'):
            try:
                rect = [int(v) for v in words[1:5]]
            except ValueError:
                sys.exit(2)
            if len(rect) != 4:
                sys.exit(2)
            if words[0] == '--box':
                box = rect
            else:
                holes.append(rect)
            words = words[5:]
        else:
            args.append(words.pop(0))
    try:
        width, height, step, rows = read_png(args[0])
        others = [read_png_kept(path) for path in args[1:]]
    except (OSError, ValueError, TypeError, struct.error, zlib.error, IndexError):
        sys.exit(1)
    if not others or any((w, h) != (width, height) for w, h, _, _ in others):
        sys.exit(1)
    left, top, right, bottom = 0, 0, width, height
    if box:
        left, top = max(box[0], 0), max(box[1], 0)
        right, bottom = min(box[0] + box[2], width), min(box[1] + box[3], height)
    count, x0, y0, x1, y1 = 0, width, height, -1, -1
    for y in range(top, bottom):
        row = rows[y]
        if any(s == step and r[y] == row for _, _, s, r in others):
            continue
        skipped = [(hx, hx + hw) for hx, hy, hw, hh in holes if hy <= y < hy + hh]
        for x in range(left, right):
            if any(a <= x < b for a, b in skipped):
                continue
            pixel = row[x * step:x * step + 3]
            if all(r[y][x * s:x * s + 3] != pixel for _, _, s, r in others):
                count += 1
                x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    print(count, *((x0, y0, x1, y1) if count else (0, 0, 0, 0)))


if __name__ == "__main__":
    main()
