#!/usr/bin/env python3
"""Reads a PNG picture (8-bit RGB or RGBA, not interlaced) with zlib alone and prints
"WIDTH HEIGHT COLOURS DARK MEAN" where COLOURS counts the distinct colours of the whole picture,
DARK is the share (0 to 1) of near-black pixels (every channel below 16) in the middle third of
the picture and MEAN the mean channel value (0 to 255) there.

    png_stats.py FILE.png
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA pictures without interlace")
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        # One loop a filter kind: the screenshots are large and the tests read many of them.
        if kind == 1:
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 255
        elif kind == 2:
            line = bytearray((v + b) & 255 for v, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - step] if i >= step else 0) + previous[i]) // 2) & 255
        elif kind == 4:
            for i in range(step):
                line[i] = (line[i] + previous[i]) & 255
            for i in range(step, stride):
                a, b, c = line[i - step], previous[i], previous[i - step]
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, step, rows


def main():
    try:
        width, height, step, rows = read_png(sys.argv[1])
    except (OSError, ValueError, TypeError, struct.error, zlib.error):
        sys.exit(1)  # missing, still being written or not a picture
    colours, dark, middle, total = set(), 0, 0, 0
    for y, line in enumerate(rows):
        for x in range(width):
            pixel = tuple(line[x * step:x * step + 3])
            colours.add(pixel)
            if width // 3 <= x < 2 * width // 3 and height // 3 <= y < 2 * height // 3:
                middle += 1
                dark += max(pixel) < 16
                total += sum(pixel)
    print(width, height, len(colours), "%.4f" % (dark / middle if middle else 1.0),
          "%.2f" % (total / (3 * middle) if middle else 0.0))


if __name__ == "__main__":
    main()
