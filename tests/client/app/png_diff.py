#!/usr/bin/env python3
"""Compares two PNG pictures of one size (read by png_stats.py's zlib-only reader) and prints
"COUNT X0 Y0 X1 Y1": the number of pixels whose colour differs and the box around them (all 0
when none differ). Exit status 1 while either file is missing, still being written or not a
picture of the same size as the other.

    png_diff.py A.png B.png
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def main():
    try:
        wa, ha, sa, a = read_png(sys.argv[1])
        wb, hb, sb, b = read_png(sys.argv[2])
    except (OSError, ValueError, TypeError, struct.error, zlib.error, IndexError):
        sys.exit(1)
    if (wa, ha) != (wb, hb):
        sys.exit(1)
    count, x0, y0, x1, y1 = 0, wa, ha, -1, -1
    for y in range(ha):
        ra, rb = a[y], b[y]
        if sa == sb and ra == rb:
            continue
        for x in range(wa):
            if ra[x * sa:x * sa + 3] != rb[x * sb:x * sb + 3]:
                count += 1
                x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    print(count, *(x0, y0, x1, y1) if count else (0, 0, 0, 0))


if __name__ == "__main__":
    main()
