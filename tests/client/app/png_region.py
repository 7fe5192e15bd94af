#!/usr/bin/env python3
"""Prints, for each group of a rectangle and a colour, the share (0 to 1) of the rectangle's
pixels whose colour lies within the tolerance of that colour (each channel), one line a group;
the PNG picture is read once (png_stats.py's reader). Exit status 1 while the picture is missing
or still being written, 2 for wrong arguments.

    png_region.py FILE.png X Y WIDTH HEIGHT R G B TOLERANCE [X Y WIDTH HEIGHT R G B TOLERANCE ...]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import count_set, mask_where, read_png  # noqa: E402


def share(picture, group):
    x0, y0, w, h, r, g, b, tolerance = group
    width, height = picture.size
    box = (max(0, x0), max(0, y0), min(width, x0 + w), min(height, y0 + h))
    if box[0] >= box[2] or box[1] >= box[3]:
        return 0.0
    area = picture.crop(box)
    near = count_set(mask_where(area, [lambda v, c=c: abs(v - c) <= tolerance for c in (r, g, b)]))
    return near / (area.size[0] * area.size[1])


def main():
    try:
        numbers = [int(v) for v in sys.argv[2:]]
    except ValueError:
        numbers = []
    if not numbers or len(numbers) % 8:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        picture = read_png(sys.argv[1])
    except (OSError, ValueError):
        sys.exit(1)  # missing, still being written or not a picture
    for at in range(0, len(numbers), 8):
        print("%.6f" % share(picture, numbers[at:at + 8]))


if __name__ == "__main__":
    main()
