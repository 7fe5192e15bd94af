#!/usr/bin/env python3
"""Reads a PNG picture (with Pillow) and prints "WIDTH HEIGHT COLOURS DARK MEAN" where COLOURS
counts the distinct colours of the whole picture, DARK is the share (0 to 1) of near-black pixels
(every channel below 16) in the middle third of the picture and MEAN the mean channel value
(0 to 255) there. Exit status 1 while the file is missing, still being written or not a PNG.

    png_stats.py FILE.png
"""
import sys

from PIL import Image, ImageChops, ImageStat


def read_png(path):
    """The picture as RGB (an alpha channel is dropped); raises OSError or ValueError for a file
    that is missing, cut short or not a PNG picture."""
    try:
        with Image.open(path) as picture:
            if picture.format != "PNG":
                raise ValueError("not a PNG file")
            picture.load()
            return picture.convert("RGB")
    except (SyntaxError, EOFError) as e:  # Pillow's words for a broken or cut-short file
        raise ValueError(str(e)) from e


def mask_where(picture, tests):
    """An L picture: 255 where each channel of the RGB `picture` passes its test (one function
    of a value 0..255 to bool for each of red, green and blue), 0 elsewhere."""
    bands = [band.point(lambda v, test=test: 255 if test(v) else 0) for band, test in zip(picture.split(), tests)]
    return ImageChops.darker(ImageChops.darker(bands[0], bands[1]), bands[2])


def count_set(mask):
    """The pixels of a mask (made by mask_where) that are set."""
    return mask.histogram()[255]


def main():
    try:
        picture = read_png(sys.argv[1])
    except (OSError, ValueError, IndexError):
        sys.exit(1)
    width, height = picture.size
    colours = len(picture.getcolors(width * height))
    middle = picture.crop((width // 3, height // 3, 2 * width // 3, 2 * height // 3))
    pixels = middle.size[0] * middle.size[1]
    if pixels:
        dark = count_set(mask_where(middle, [lambda v: v < 16] * 3)) / pixels
        mean = sum(ImageStat.Stat(middle).sum) / (3 * pixels)
    else:
        dark, mean = 1.0, 0.0
    print(width, height, colours, "%.4f" % dark, "%.2f" % mean)


if __name__ == "__main__":
    main()
