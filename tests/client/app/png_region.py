#!/usr/bin/env python3
"""Prints, for each group of a rectangle and a colour, the share (0 to 1) of the rectangle's
pixels whose colour lies within the tolerance of that colour (each channel), one line a group;
the PNG picture is read once with png_stats.py's zlib-only reader.

    png_region.py FILE.png X Y WIDTH HEIGHT R G B TOLERANCE [X Y WIDTH HEIGHT R G B TOLERANCE ...]
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def share(width, height, step, rows, group):
    x0, y0, w, h, r, g, b, tolerance = group
    near = total = 0
    for y in range(max(0, y0), min(height, y0 + h)):
        line = rows[y]
        for x in range(max(0, x0), min(width, x0 + w)):
            pixel = line[x * step:x * step + 3]
            total += 1
            near += abs(pixel[0] - r) <= tolerance and abs(pixel[1] - g) <= tolerance and abs(pixel[2] - b) <= tolerance
    return near / total if total else 0.0


def main():
    numbers = [int(v) for v in sys.argv[2:]]
    if not numbers or len(numbers) % 8:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        picture = read_png(sys.argv[1])
    except (OSError, ValueError, TypeError, struct.error, zlib.error):
        sys.exit(1)  # missing, still being written or not a picture
    for at in range(0, len(numbers), 8):
        print("%.6f" % share(*picture, numbers[at:at + 8]))


if __name__ == "__main__":
    main()
