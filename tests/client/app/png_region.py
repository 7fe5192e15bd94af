#!/usr/bin/env python3
"""Prints the share (0 to 1) of the pixels of a rectangle of a PNG picture whose colour lies
within a tolerance of a given colour (each channel), read with png_stats.py's zlib-only reader.

    png_region.py FILE.png X Y WIDTH HEIGHT R G B TOLERANCE
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def main():
    try:
        width, height, step, rows = read_png(sys.argv[1])
    except (OSError, ValueError, TypeError, struct.error, zlib.error):
        sys.exit(1)  # missing, still being written or not a picture
    x0, y0, w, h, r, g, b, tolerance = (int(v) for v in sys.argv[2:10])
    near = total = 0
    for y in range(max(0, y0), min(height, y0 + h)):
        line = rows[y]
        for x in range(max(0, x0), min(width, x0 + w)):
            pixel = line[x * step:x * step + 3]
            total += 1
            near += abs(pixel[0] - r) <= tolerance and abs(pixel[1] - g) <= tolerance and abs(pixel[2] - b) <= tolerance
    print("%.4f" % (near / total if total else 0.0))


if __name__ == "__main__":
    main()
