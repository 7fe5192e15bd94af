#!/usr/bin/env python3
"""A plain model of two stage cell tests, written from their description, for the stage tests.

Reads one JSON object on stdin:
  {"columns": C, "rows": R, "cell": S, "flags": [C*R, row 0 = bottom row first],
   "occupied": [C*R 0/1], "free": [[c, r, radius, mask], ...],
   "lines": [[x0, y0, x1, y1, mask], ...]}
and prints {"free": [[found, c, r], ...], "lines": [[free, [[c, r], ...]], ...]} where the cell list
of a line holds every cell the walk entered (starting with the start cell).
"""
import json
import math
import sys

STEP = 69905.0


def main():
    q = json.load(sys.stdin)
    cols, rows, cs = q["columns"], q["rows"], q["cell"]
    flags, occ = q["flags"], q["occupied"]

    def inside(c, r):
        return 0 <= c < cols and 0 <= r < rows

    def cell_free(c, r, mask, occupied_too):
        if not inside(c, r) or flags[r * cols + c] & mask:
            return False
        return not (occupied_too and occ[r * cols + c])

    def can_step(c, r, dx, dy, mask):
        if not cell_free(c + dx, r + dy, mask, False):
            return False
        if dx and dy and (not cell_free(c, r + dy, mask, False) or not cell_free(c + dx, r, mask, False)):
            return False
        return True

    def pixel_to_cell(v):
        q = v >> 16  # arithmetic shift of a 32-bit value
        return q // cs if q >= 0 else -((-q) // cs)  # division toward zero

    def find_free(c, r, radius, mask):
        for d in range(1, radius + 1):
            order = ([(c + j, r + d - j) for j in range(d)] + [(c + d - k, r - k) for k in range(d)] +
                     [(c - l, r - d + l) for l in range(d)] + [(c - d + m, r + m) for m in range(d)])
            for cc, rr in order:
                if cell_free(cc, rr, mask, True):
                    return [1, cc, rr]
        return [0, c, r]

    def line(x0, y0, x1, y1, mask):
        cells = [[pixel_to_cell(x0), pixel_to_cell(y0)]]
        if x0 == x1 and y0 == y1:
            return [1, cells]
        ex, ey = float(x1), float(y1)
        dx, dy = ex - float(x0), ey - float(y0)
        length = math.sqrt(dx * dx + dy * dy)
        sx, sy = dx / length * STEP, dy / length * STEP
        px, py = float(x0), float(y0)
        col, row = cells[0]
        bound = length / (STEP / 2) + 8
        steps = 0.0
        while (sx != 0 or sy != 0) and steps < bound:
            if sx != 0:
                if (px + sx >= ex) if sx > 0 else (px + sx <= ex):
                    px, sx = ex, 0.0
                else:
                    px += sx
            if sy != 0:
                if (py + sy >= ey) if sy > 0 else (py + sy <= ey):
                    py, sy = ey, 0.0
                else:
                    py += sy
            c, r = pixel_to_cell(math.floor(px)), pixel_to_cell(math.floor(py))
            if c != col or r != row:
                if not can_step(col, row, c - col, r - row, mask):
                    return [0, cells]
                col, row = c, r
                cells.append([c, r])
            steps += 1.0
        return [1, cells]

    out = {"free": [find_free(*f) for f in q.get("free", [])],
           "lines": [line(*l) for l in q.get("lines", [])]}
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
