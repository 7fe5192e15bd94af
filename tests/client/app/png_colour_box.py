#!/usr/bin/env python3
"""Prints "COUNT X0 Y0 X1 Y1": the number of pixels of a PNG picture (png_stats.py's reader)
whose colour lies within the tolerance of a colour (each channel) and the box around them (x1
and y1 inclusive; all 0 when there are none). Exit status 1 while the picture is missing or
still being written, 2 for wrong arguments.

    png_colour_box.py FILE.png R G B TOLERANCE
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import count_set, mask_where, read_png  # noqa: E402


def main():
    try:
        r, g, b, tolerance = (int(v) for v in sys.argv[2:6])
    except ValueError:
        sys.exit(2)
    if len(sys.argv) != 6:
        sys.exit(2)
    try:
        picture = read_png(sys.argv[1])
    except (OSError, ValueError):
        sys.exit(1)
    mask = mask_where(picture, [lambda v, c=c: abs(v - c) <= tolerance for c in (r, g, b)])
    box = mask.getbbox()
    if not box:
        print("0 0 0 0 0")
        return
    print("%d %d %d %d %d" % (count_set(mask), box[0], box[1], box[2] - 1, box[3] - 1))


if __name__ == "__main__":
    main()
