#!/usr/bin/env python3
"""Compares a PNG picture with one or more pictures of the same size (read by png_stats.py's
zlib-only reader) and prints "COUNT X0 Y0 X1 Y1": the number of pixels of the first picture
whose colour differs from that pixel in every other picture, and the box around them (all 0
when there are none). With several pictures of an animated scene, the pixels that only the
animation changes find their colour in one of them. With "--box X Y W H" at the end only the
pixels inside that rectangle count. Exit status 1 while a file is missing, still being written or
not a picture of the first one's size.

    png_diff.py PICTURE.png OTHER.png [OTHER.png ...] [--box X Y W H]
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def main():
    args = sys.argv[1:]
    box = None
    if '--box' in args:
        at = args.index('--box')
        box = [int(v) for v in args[at + 1:at + 5]]
        if len(box) != 4:
            sys.exit(2)
        args = args[:at]
    try:
        width, height, step, rows = read_png(args[0])
        others = [read_png(path) for path in args[1:]]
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
        for x in range(left, right):
            pixel = row[x * step:x * step + 3]
            if all(r[y][x * s:x * s + 3] != pixel for _, _, s, r in others):
                count += 1
                x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    print(count, *((x0, y0, x1, y1) if count else (0, 0, 0, 0)))


if __name__ == "__main__":
    main()
