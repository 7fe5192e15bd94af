#!/usr/bin/env python3
"""The mini map's placement as the design gives it, for the tests to compare with: reads a JSON
list of cases from stdin, each {W, H, PW, PH, left, top, right, bottom, own: [x, y], objects:
[[x, y], ...]} (whole map pixels, y upward), and writes for each {cx, cy, picture: [x, y],
markers: [[x, y], ...]}. Integer arithmetic, multiplication first, division truncating toward
zero as C does."""
import json
import sys


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def point(c, x, y):
    return tdiv(c["PW"] * x, c["W"]), tdiv((c["H"] - y - 1) * c["PH"], c["H"])


def centre(low, high, p, size):
    span = high - low + 1
    if p - tdiv(span, 2) < 0:
        return low + p
    if p + 1 + (high - low - tdiv(span, 2)) >= size:
        return high - size + 1 + p
    return low + tdiv(span, 2)


def place(c):
    px, py = point(c, *c["own"])
    cx = centre(c["left"], c["right"], px, c["PW"])
    cy = centre(c["top"], c["bottom"], py, c["PH"])
    markers = []
    for x, y in c["objects"]:
        mx, my = point(c, x, y)
        markers.append([mx + cx - px, my + cy - py])
    return {"cx": cx, "cy": cy, "picture": [cx - px, cy - py], "markers": markers}


if __name__ == "__main__":
    json.dump([place(c) for c in json.load(sys.stdin)], sys.stdout)
