#!/usr/bin/env python3
"""Counts the pixels of a rectangle of a PNG picture whose red is at least its green (png_stats.py's
reader): on grass, whose every pixel is green above red, what stands on it (skin, cloth, hair,
a pointer's white). Prints the count; exit status 1 while the file is missing, still being
written or smaller than the rectangle, 2 for wrong arguments.

    png_warm.py PICTURE.png X Y W H
"""
import os
import sys

from PIL import ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import read_png  # noqa: E402


def main():
    if len(sys.argv) != 6:
        sys.exit(2)
    try:
        x, y, w, h = (int(v) for v in sys.argv[2:6])
    except ValueError:
        sys.exit(2)
    try:
        picture = read_png(sys.argv[1])
    except (OSError, ValueError):
        sys.exit(1)
    width, height = picture.size
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        sys.exit(1)
    red, green, _ = picture.crop((x, y, x + w, y + h)).split()
    # green - red, clipped at 0: zero exactly where red is at least green.
    above = ImageChops.subtract(green, red)
    print(above.histogram()[0])


if __name__ == "__main__":
    main()
