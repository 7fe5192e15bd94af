#!/usr/bin/env python3
"""A model of the exit-label walk, for the client's test of the same walk.

    exit_labels_model.py random SEED FOLDER   a worldkit map with random events and conversation
                                              chains: FOLDER/map.desc, FOLDER/map.mpc (and its
                                              manifest) and FOLDER/expected.txt
    exit_labels_model.py expect MANIFEST MAPID  the labels of a map worldkit made, from its manifest

expected.txt: "map ID" then one line per label "label X Y GROUP COUNT NAME". The tables both sides
use: stage S is named "StageS" unless S % 5 == 0 (no record) or S % 11 == 0 (an empty name); the
current stage's substitution maps 7 to 9 and 12 to 3 (the low 16 bits; the high 16 bits kept).
"""
import json
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORLDKIT = os.path.join(HERE, "..", "..", "..", "tools", "worldkit", "worldkit.py")
MAX_NAMES = 8
MERGE_CELLS = 15
MAX_WALK = 64


def stage_name(stage):
    if stage % 5 == 0:
        return None
    if stage % 11 == 0:
        return ""
    return "Stage%d" % stage


def substitute(value):
    mapping = {7: 9, 12: 3}
    low = value & 0xFFFF
    if low in mapping:
        return ((value & ~0xFFFF) | mapping[low]) & 0xFFFFFFFF
    return value


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def group_of(trigger):
    for c in trigger["conditions"]:
        if c["id"] == 12 and c["params"][0] == 0:
            return c["params"][1] & 0xFFFFFFFF
    return 0


def walk_conversation(messages, start, group, out):
    visited = set()

    def visit(mid, inherited):
        if mid == 0 or mid in visited or len(visited) >= MAX_WALK:
            return
        m = messages.get(str(mid))
        if m is None:
            return
        visited.add(mid)
        if m["action"]:
            for a in m["action"]["actions"]:
                if a["id"] in (3, 37):
                    out.append((a["params"][0], inherited))
        visit(m["next"], inherited)
        for _text, nxt in m["options"]:
            visit(nxt, inherited)
        for k, cond in enumerate(m["conditions"]):
            visit(m["success"][k], inherited if inherited else group_of(cond))

    visit(start, group)


def contributions(manifest, event):
    out = []
    for t in event["triggers"]:
        if t["contact"] != 3:
            continue
        g = group_of(t)
        for a in t["actions"]:
            if a["id"] in (3, 37):
                out.append((a["params"][0], g))
            elif a["id"] == 25:
                walk_conversation(manifest["messages"], a["params"][0], g, out)
    return out


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def labels_of(manifest, map_id):
    stage = map_id & 0xFFFF
    cell = manifest["cell_size"]
    labels = []
    if manifest["version"] < 0x10003:
        return labels
    for e in manifest["entries"]:
        ev = manifest["events"].get(str(e["event"])) if e["event"] else None
        if ev is None:
            continue
        kept = []
        for dest, g in contributions(manifest, ev):
            if len(kept) >= MAX_NAMES:
                break
            d = s32(substitute(dest & 0xFFFFFFFF))
            if d < 1 or d > 1000 or d == stage or (stage == 119 and d == 47):
                continue
            name = stage_name(d)
            if not name:
                continue
            if any(k == (name, g) for k in kept):
                continue
            kept.append((name, g))
        if not kept:
            continue
        x, y = tdiv(e["x"], cell) & 0xFFFFFFFF, tdiv(e["y"], cell) & 0xFFFFFFFF
        first = kept[0]
        if any(l[3] == first[1] and l[2] == first[0] and abs(s32(l[0]) - s32(x)) <= MERGE_CELLS and
               abs(s32(l[1]) - s32(y)) <= MERGE_CELLS for l in labels):
            continue
        for name, g in kept:
            labels.append((x, y, name, g, len(kept)))
    return labels


def write_expected(path, map_id, labels):
    with open(path, "w") as f:
        f.write("map %d\n" % map_id)
        for x, y, name, g, n in labels:
            f.write("label %d %d %d %d %s\n" % (x, y, g, n, name))


def random_desc(rng):
    cols, rows = 64, 40
    lines = ["[map]", "version = 0x10006", "cell = 32", "", "[legend]", ". 1 0 0", "", "[grid]"]
    lines += ["." * cols] * rows
    lines += ["", "[entries]"]
    event_ids = list(range(1, 13))
    for k in range(rng.randint(4, 14)):
        event = rng.choice(event_ids + [0, 99])
        lines.append("object=%d x=%d y=%d event=%d" % (1000 + k, rng.randint(-40, cols * 32 + 40),
                                                        rng.randint(0, rows * 32 - 1), event))
    dests = [1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 22, 47, 119, 0, 1001, -3, 0x20004]
    lines += ["", "[events]"]
    for eid in event_ids:
        lines.append("event id=%d" % eid)
        for _ in range(rng.randint(0, 3)):
            lines.append("  trigger id=1 contact=%d" % rng.choice([3, 3, 3, 1]))
            for _ in range(rng.randint(0, 2)):
                lines.append("    cond id=%d params=%d,%d" % (rng.choice([12, 12, 4]), rng.choice([0, 0, 1]),
                                                              rng.randint(0, 3)))
            for _ in range(rng.randint(0, 4)):
                kind = rng.choice([3, 37, 25, 25, 5])
                value = rng.randint(1, 30) if kind == 25 else rng.choice(dests)
                lines.append("    act id=%d params=%d" % (kind, value))
    lines += ["", "[conversations]"]
    for mid in range(1, 31):
        def ref():
            return rng.choice([0, rng.randint(1, 32)])
        conds = rng.randint(0, 2)
        lines.append("msg id=%d text=1 next=%d" % (mid, ref()))
        for _ in range(rng.randint(0, 3)):
            lines.append("  opt text=2 next=%d" % ref())
        for _ in range(conds):
            lines.append("  trigger id=1")
            lines.append("    cond id=12 params=0,%d" % rng.randint(0, 4))
        if rng.random() < 0.7:
            lines.append("  trigger id=2")
            for _ in range(rng.randint(1, 3)):
                lines.append("    act id=%d params=%d" % (rng.choice([3, 37, 25]), rng.choice(dests)))
        for _ in range(conds):
            lines.append("  success next=%d" % ref())
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) >= 4 and argv[1] == "random":
        seed, folder = int(argv[2]), argv[3]
        rng = random.Random(seed)
        os.makedirs(folder, exist_ok=True)
        desc = os.path.join(folder, "map.desc")
        with open(desc, "w") as f:
            f.write(random_desc(rng))
        mpc = os.path.join(folder, "map.mpc")
        subprocess.run([sys.executable, WORLDKIT, "map", desc, "-o", mpc], check=True)
        with open(mpc + ".json") as f:
            manifest = json.load(f)
        map_id = rng.choice([3, 119, 0x10003, 12])
        write_expected(os.path.join(folder, "expected.txt"), map_id, labels_of(manifest, map_id))
        return 0
    if len(argv) >= 4 and argv[1] == "expect":
        with open(argv[2]) as f:
            manifest = json.load(f)
        map_id = int(argv[3], 0)
        write_expected(argv[2] + ".expected", map_id, labels_of(manifest, map_id))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
