#!/usr/bin/env python3
"""Compares a PNG picture with one or more pictures of the same size (png_stats.py's reader) and
prints "COUNT X0 Y0 X1 Y1": the number of pixels of the first picture whose colour differs from
that pixel in every other picture, and the box around them (all 0 when there are none). With
several pictures of an animated scene, the pixels that only the animation changes find their
colour in one of them. With "--box X Y W H" only the pixels inside that rectangle count; with
"--except X Y W H" (any number of them) the pixels inside those rectangles do not, e.g. a window
whose content changes with every shot. Exit status 1 while a file is missing, still being written
or not a picture of the first one's size.

    png_diff.py PICTURE.png OTHER.png [OTHER.png ...] [--box X Y W H] [--except X Y W H]...
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_stats import count_set, mask_where, read_png  # noqa: E402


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
        first = read_png(args[0])
        others = [read_png(path) for path in args[1:]]
    except (OSError, ValueError, IndexError):
        sys.exit(1)
    if not others or any(other.size != first.size for other in others):
        sys.exit(1)
    # Set where the first picture differs from every other one: each other picture's "some
    # channel differs" mask, the complement of "every channel equal", kept where all are set.
    differs = None
    for other in others:
        same = mask_where(ImageChops.difference(first, other), [lambda v: v == 0] * 3)
        mask = ImageChops.invert(same)
        differs = mask if differs is None else ImageChops.darker(differs, mask)
    width, height = first.size
    counted = Image.new('L', first.size, 0 if box else 255)
    draw = ImageDraw.Draw(counted)
    if box and box[2] > 0 and box[3] > 0:
        draw.rectangle([box[0], box[1], box[0] + box[2] - 1, box[1] + box[3] - 1], fill=255)
    for x, y, w, h in holes:
        if w > 0 and h > 0:
            draw.rectangle([x, y, x + w - 1, y + h - 1], fill=0)
    differs = ImageChops.darker(differs, counted)
    count = count_set(differs)
    around = differs.getbbox() if count else None
    print(count, *((around[0], around[1], around[2] - 1, around[3] - 1) if around else (0, 0, 0, 0)))


if __name__ == "__main__":
    main()
