#!/usr/bin/env python3
"""worldkit: the map maker's tool. Writes ".mpc" map files of every layout, a manifest of what a
correct reader must give, named damages of a map, Stage table rows and mini-map pictures, all from
a readable description. Output is deterministic: the same description gives the same bytes.

    worldkit.py map DESC -o FILE.mpc [--version V] [--set FIELD=VALUE ...]
    worldkit.py broken MAP KIND -o OUT           (worldkit.py broken --list names the kinds)
    worldkit.py stage DESC [DESC ...] -o FOLDER
    worldkit.py minimap DESC -o FILE.png [--scale N]
    worldkit.py worldpage DESC -o FOLDER          (world map files map/world<set>_<w>.mpc and world
                                                  pictures smap/world<n>.png; see WORLD PAGES)
    worldkit.py example map|tiles|worldpage
    worldkit.py grid --kind open|random|maze|rooms --size CxR [--density P] --seed S -o FILE.mpc
                     [--text FILE.txt]            (a walking grid as a map and as the path
                                                  finder's text grid: "C R" then C x R numbers,
                                                  row 0 = the map's bottom row first, 1 blocked)
    worldkit.py tiles DESC -o FOLDER             (tile set NAME.icn, pen NAME.p00, brushes NAME.bXX)
    worldkit.py tiles --plan MAP TILESET         (per cell: the base tile's brush tile index and the
                                                  overlays [tile id, direction mask, mask number,
                                                  brush tile index], as JSON)
    worldkit.py demo SRC -o FOLDER               (every SRC/*.desc: map/NAME.mpc, its manifest in
                                                  manifest/, smap/NAME.png, setting/stage.xml and
                                                  the sheet files under setting/string/; every
                                                  SRC/*.tiles: its tile set under brush/)

`map` also writes FILE.mpc.json beside the map: the manifest (see MANIFEST below).

DESCRIPTION FORMAT
Sections start with a line "[name]"; '#' starts a comment outside XML sections. Numbers are
decimal or 0x hexadecimal.

  [map]            key = value lines:
                     version      map layout version (default 0x10006; --version overrides)
                     cell         cell width in pixels (default 32); cell_height (default cell)
                     spawn_seed   seed of the manifest's spawn picks (default 1)
  [legend]         one line per grid character: CHAR TILE FLAGS LAYER [R4 R6] [words]
                     (terrain tile id, flag bits: 1 blocked, 2 blocked for walking; the layer
                     byte; optional reserved bytes 4 and 6 of the cell; words after the
                     numbers are a comment)
  [grid]           the cells as text rows from the top of the map down, one character a cell;
                   every row as long as the first (no comment lines in this section)
  [entries]        one entry a line as key=value pairs (missing keys are 0):
                     object x y z flags facing kind record event layermode space light r30
                     (y is counted from the top of the map, as stored)
  [events]         the event block in short form (below); [events.xml] takes XML text as is
  [conversations]  the conversation block in short form; [conversations.xml] XML text as is
  [path ID]        open = 0|1, points = X,Y[,V1,V2] X,Y[,V1,V2] ...   (y from the top)
  [spawn ID]       points = X,Y X,Y ...                                (y from the top)
  [header]         FIELD = VALUE overrides of stored header fields (see FIELDS), applied last
  [stage ID]       a Stage table row: name.big5, name.eng, map, brush, msg, smap, flag, light,
                   weather, and any other attribute as key = value

Short form of the XML blocks: one element a line, "NAME attr=value attr="text with blanks"",
nesting by indentation. "params=1,2,3" on cond/act adds one "param value=N" child per number.
Counts are filled in when not given: event "trigger" (its trigger children), trigger "cond" and
"act" (its cond and act children), msg "cond" (its success children) and msg "act" (1 when a
trigger follows the condition triggers). A "head version=1.0" element is added when missing.

FIELDS (header, offset): magic(0, 4 bytes text) columns(4) rows(8) version(12) cell_width(16)
cell_height(20) entry_offset(24) entry_count(28) event_offset(32) event_size(36)
terrain_offset(52) terrain_count(56) text_offset(60); extended header (version 0x10004 and
later): path_offset(68) spawn_offset(76) spawn_count(80).

LAYOUT written: header, extended header (0x10004 and later), cells (6 bytes before 0x10006, 7
from it), entries (67 bytes for 0x500 and 0x501..0xFFFF, whose count readers ignore; 74 from
0x10000), event block (0x10003 and later; event_size = 4 + its length), conversation block
(0x10004 and later), paths (0x10001 and later), spawn groups (0x10005 and later), the
used-terrain list (u8 ids before 0x10006, u16 from it).

TILE DESCRIPTION (worldkit.py tiles): [tiles] with name, version (3 or 4), tile (width),
tile_height, seed, layers (tile ids from the lowest layer up), layer_count (default: the
list's length), masks (pen masks, default 96); [brush ID] with bpp (8 or 16), columns, rows,
stagger (0|1) and colour (0xRRGGBB, the texture's base colour). Tiles carry index + 1 marker
dots in their top-left corner.

WORLD PAGES (worldkit.py worldpage): up to six worlds, each a section [world W] (W = 1 to 6)
with the picture size per size set ("800x600 = W,H", "1024x768 = W,H", "1280x720 = W,H"; every
set is needed) and an optional "colour = 0xRRGGBB" (the sea's colour), then its places, each a
section [place W N] (N orders them) with "stage = ID", the position in picture pixels per size set
("800x600 = X,Y" ...) and an optional "label = text". For every world and size set it writes
map/world<set>_<W>.mpc, a map of version 0x10006 covering the picture whose entries are the
places in order (x and y in picture pixels at offsets 4 and 8, the stage id at offset 22), and the
picture smap/world<n>.png with n = 3(W - 1) + 1 for "1024x768", + 2 for "800x600", + 3 for
"1280x720" (the sea, a land patch under every place and a dot on it). Worlds without a section
get no files. worldpage.json beside them lists the places with their labels.

MANIFEST (FILE.mpc.json): version, columns, rows, cell_size, map_width, map_height, file_size
(width, height), cells (memory rows from the bottom, each cell [tile, flags, r4, layer, r6]),
entries (y as map y), read_entries (y as stored), paths (id -> nodes with column, row, value1,
value2, prev, next as node indices or -1), events, messages (as a reader of the blocks gives
them), spawn_groups (id -> [x, map y] points), spawn_seed and spawn_picks (id -> the point a
reader picks with the C runtime generator seeded with spawn_seed), jump_points ([destination,
column, row]), used_terrain, layout (block offsets).
"""
import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

DEFAULT_VERSION = 0x10006

HEADER_FIELDS = {
    "columns": 4, "rows": 8, "version": 12, "cell_width": 16, "cell_height": 20,
    "entry_offset": 24, "entry_count": 28, "event_offset": 32, "event_size": 36,
    "terrain_offset": 52, "terrain_count": 56, "text_offset": 60,
    "path_offset": 68, "spawn_offset": 76, "spawn_count": 80,
}
ENTRY_KEYS = ["object", "x", "y", "z", "flags", "facing", "kind", "record", "event",
              "layermode", "space", "light", "r30"]


class DescError(Exception):
    pass


def num(text):
    text = str(text).strip()
    try:
        return int(text, 0)
    except ValueError:
        raise DescError("not a number: %r" % text)


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


# ---------------------------------------------------------------------------------------------
# Description reading

def read_sections(text):
    sections = []  # (name, [lines])
    cur = None
    for raw in text.splitlines():
        m = re.match(r"^\[([^\]]+)\]\s*$", raw.strip()) if raw[:1] == "[" else None
        if m:
            cur = (m.group(1).strip(), [])
            sections.append(cur)
            continue
        if cur is None:
            if raw.strip() and not raw.strip().startswith("#"):
                raise DescError("text before the first section: %r" % raw)
            continue
        cur[1].append(raw)
    return sections


def strip_comment(line):
    i = line.find("#")
    return line if i < 0 else line[:i]


def keyvalues(lines):
    out = {}
    for line in lines:
        line = strip_comment(line).strip()
        if not line:
            continue
        if "=" not in line:
            raise DescError("expected key = value: %r" % line)
        k, v = line.split("=", 1)
        out[k.strip()] = v.strip()
    return out


def pairs(line):
    """NAME key=value key="quoted value" ... -> dict (order kept)."""
    out = {}
    for m in re.finditer(r'([A-Za-z_][\w.]*)=("([^"]*)"|\S*)', line):
        out[m.group(1)] = m.group(3) if m.group(3) is not None else m.group(2)
    return out


class Desc:
    def __init__(self, text):
        self.map = {}
        self.legend = {}
        self.grid = []
        self.entries = []
        self.events_xml = None
        self.texts_xml = None
        self.paths = []   # (id, open, [(x, y, v1, v2)])
        self.spawns = []  # (id, [(x, y)])
        self.header = {}
        self.stages = []  # (id, {key: value})
        for name, lines in read_sections(text):
            low = name.lower()
            if low == "map":
                self.map.update(keyvalues(lines))
            elif low == "legend":
                for line in lines:
                    s = line.strip()
                    if not s:
                        continue
                    ch, rest = s[0], s[1:].split()
                    if ch == "#" and not (rest and re.match(r"^-?(0x[0-9a-fA-F]+|\d+)$", rest[0])):
                        continue  # a comment ('#' as a grid character is followed by its numbers)
                    nums = []
                    for x in rest[:5]:
                        if not re.match(r"^-?(0x[0-9a-fA-F]+|\d+)$", x):
                            break
                        nums.append(x)
                    if len(nums) == 4:
                        nums = nums[:3]
                    if len(nums) < 3:
                        raise DescError("legend line needs CHAR TILE FLAGS LAYER [R4 R6]: %r" % line)
                    v = [num(x) for x in nums] + ([0, 0] if len(nums) == 3 else [])
                    self.legend[ch] = {"tile": v[0], "flags": v[1], "layer": v[2], "r4": v[3], "r6": v[4]}
            elif low == "grid":
                for line in lines:  # no comments here: '#' is a common grid character
                    if line.strip():
                        self.grid.append(line.strip())
            elif low == "entries":
                for line in lines:
                    line = strip_comment(line).strip()
                    if not line:
                        continue
                    kv = pairs(line)
                    for k in kv:
                        if k not in ENTRY_KEYS:
                            raise DescError("unknown entry key %r" % k)
                    self.entries.append({k: num(kv.get(k, 0)) for k in ENTRY_KEYS})
            elif low == "events":
                self.events_xml = short_form_xml(lines, "events")
            elif low == "events.xml":
                self.events_xml = "\n".join(lines).strip() + "\n"
            elif low == "conversations":
                self.texts_xml = short_form_xml(lines, "msgs")
            elif low == "conversations.xml":
                self.texts_xml = "\n".join(lines).strip() + "\n"
            elif low.startswith("path "):
                kv = keyvalues(lines)
                pts = []
                for p in kv.get("points", "").split():
                    v = [num(x) for x in p.split(",")]
                    if len(v) not in (2, 4):
                        raise DescError("path point needs X,Y or X,Y,V1,V2: %r" % p)
                    pts.append(tuple(v + [0, 0]) if len(v) == 2 else tuple(v))
                self.paths.append((num(name[5:]), num(kv.get("open", 0)), pts))
            elif low.startswith("spawn "):
                kv = keyvalues(lines)
                pts = [tuple(num(x) for x in p.split(",")) for p in kv.get("points", "").split()]
                self.spawns.append((num(name[6:]), pts))
            elif low == "header":
                for k, v in keyvalues(lines).items():
                    self.header[k] = v
            elif low.startswith("stage "):
                self.stages.append((num(name[6:]), keyvalues(lines)))
            else:
                raise DescError("unknown section [%s]" % name)
        if self.grid:
            w = len(self.grid[0])
            for row in self.grid:
                if len(row) != w:
                    raise DescError("grid rows differ in length")
                for ch in row:
                    if ch not in self.legend:
                        raise DescError("grid character %r has no legend line" % ch)

    def version(self):
        return num(self.map.get("version", DEFAULT_VERSION))

    def cell(self):
        return num(self.map.get("cell", 32))

    def cell_height(self):
        return num(self.map.get("cell_height", self.cell()))


def short_form_xml(lines, root):
    """Indented short form -> XML text with a head element and filled-in counts."""
    items = []  # (indent, name, attrs)
    for line in lines:
        if not strip_comment(line).strip():
            continue
        indent = len(line) - len(line.lstrip(" "))
        s = line.strip()
        name = s.split()[0]
        items.append((indent, name, pairs(s[len(name):])))
    top = {"name": root, "attrs": {}, "children": []}
    stack = [(-1, top)]
    for indent, name, attrs in items:
        while stack[-1][0] >= indent:
            stack.pop()
        node = {"name": name, "attrs": dict(attrs), "children": []}
        if name in ("cond", "act") and "params" in node["attrs"]:
            for v in node["attrs"].pop("params").split(","):
                if v.strip():
                    node["children"].append({"name": "param", "attrs": {"value": v.strip()}, "children": []})
        stack[-1][1]["children"].append(node)
        stack.append((indent, node))

    def kids(node, name):
        return [c for c in node["children"] if c["name"] == name]

    def fill(node, parent):
        for c in node["children"]:
            fill(c, node)
        a, n = node["attrs"], node["name"]
        if n == "event":
            a.setdefault("trigger", str(len(kids(node, "trigger"))))
        elif n == "trigger" and parent is not None and parent["name"] in ("event", "msg"):
            a.setdefault("cond", str(len(kids(node, "cond"))))
            a.setdefault("act", str(len(kids(node, "act"))))
        elif n == "msg":
            cond = len(kids(node, "success"))
            a.setdefault("cond", str(cond))
            a.setdefault("act", "1" if len(kids(node, "trigger")) > cond else "0")
    fill(top, None)
    if not kids(top, "head"):
        top["children"].insert(0, {"name": "head", "attrs": {"version": "1.0"}, "children": []})

    out = ['<?xml version="1.0" encoding="UTF-8"?>']

    def emit(node, depth):
        pad = "  " * depth
        attrs = "".join(' %s="%s"' % (k, xml_escape(v)) for k, v in node["attrs"].items())
        if node["children"]:
            out.append("%s<%s%s>" % (pad, node["name"], attrs))
            for c in node["children"]:
                emit(c, depth + 1)
            out.append("%s</%s>" % (pad, node["name"]))
        else:
            out.append("%s<%s%s/>" % (pad, node["name"], attrs))
    emit(top, 0)
    return "\n".join(out) + "\n"


def xml_escape(v):
    return str(v).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


# ---------------------------------------------------------------------------------------------
# Writing a map

def entry_bytes(version):
    if version >= 0x10000:
        return 74
    return 67 if version >= 0x500 else 0


def pack_entry(e, size):
    if size == 74:
        b = struct.pack("<iiiiiBBHiBBii", e["object"], e["x"], e["y"], e["z"], e["flags"],
                        e["facing"] & 0xFF, e["kind"] & 0xFF, e["record"] & 0xFFFF, e["event"],
                        e["layermode"] & 0xFF, e["space"] & 0xFF, e["r30"], e["light"])
        return b + bytes(36)
    b = struct.pack("<iiiiiBBHBBBi", e["object"], e["x"], e["y"], e["z"], e["flags"],
                    e["facing"] & 0xFF, e["kind"] & 0xFF, e["record"] & 0xFFFF, e["event"] & 0xFF,
                    e["layermode"] & 0xFF, e["space"] & 0xFF, e["light"])
    return b + bytes(36)


def used_terrain(desc):
    return sorted({desc.legend[ch]["tile"] for row in desc.grid for ch in row})


def build_map(desc, version=None, overrides=None):
    """-> (bytes, layout) for the description in the given layout version."""
    version = desc.version() if version is None else version
    cell, cell_h = desc.cell(), desc.cell_height()
    rows, cols = len(desc.grid), len(desc.grid[0]) if desc.grid else 0
    ext = version >= 0x10004
    pos = 64 + (32 if ext else 0)
    layout = {"header": 0}
    if ext:
        layout["ext"] = 64
    blocks = []

    cells = bytearray()
    for row in desc.grid:  # from the top down
        for ch in row:
            c = desc.legend[ch]
            if version >= 0x10006:
                cells += struct.pack("<HHBBB", c["tile"] & 0xFFFF, c["flags"] & 0xFFFF, c["r4"] & 0xFF,
                                     c["layer"] & 0xFF, c["r6"] & 0xFF)
            else:
                cells += struct.pack("<BHBBB", c["tile"] & 0xFF, c["flags"] & 0xFFFF, c["r4"] & 0xFF,
                                     c["layer"] & 0xFF, c["r6"] & 0xFF)
    layout["cells"] = pos
    blocks.append(bytes(cells))
    pos += len(cells)

    eb = entry_bytes(version)
    entry_offset, entry_count = 0, 0
    if desc.entries and eb:
        data = b"".join(pack_entry(e, eb) for e in desc.entries)
        entry_offset, entry_count = pos, len(desc.entries)
        layout["entries"] = pos
        blocks.append(data)
        pos += len(data)

    event_offset = event_size = text_offset = 0
    if version >= 0x10003 and desc.events_xml is not None:
        data = desc.events_xml.encode("utf-8")
        data = struct.pack("<I", len(data)) + data
        event_offset, event_size = pos, len(data)
        layout["events"] = pos
        blocks.append(data)
        pos += len(data)
    if version >= 0x10004 and desc.texts_xml is not None:
        data = desc.texts_xml.encode("utf-8")
        data = struct.pack("<I", len(data)) + data
        text_offset = pos
        layout["conversations"] = pos
        blocks.append(data)
        pos += len(data)

    path_offset = 0
    if version >= 0x10001:
        data = bytearray(struct.pack("<I", len(desc.paths)))
        for pid, open_flag, pts in desc.paths:
            data += struct.pack("<iiii", pid, open_flag, len(pts), 0)
            for x, y, v1, v2 in pts:
                data += struct.pack("<iiii", x, y, v1, v2) + bytes(8)
        path_offset = pos
        layout["paths"] = pos
        blocks.append(bytes(data))
        pos += len(data)
        if version == 0x10003 and event_offset == 0:
            # The reader finds the paths at event offset + size; without an event block that
            # sum is 0 and it reads on after the entries, which is where they are.
            pass

    spawn_offset = 0
    if version >= 0x10005:
        data = bytearray()
        for gid, pts in desc.spawns:
            data += struct.pack("<II", gid & 0xFFFFFFFF, len(pts))
            for x, y in pts:
                data += struct.pack("<II", x & 0xFFFFFFFF, y & 0xFFFFFFFF)
        spawn_offset = pos
        layout["spawns"] = pos
        blocks.append(bytes(data))
        pos += len(data)

    tiles = used_terrain(desc)
    fmt = "<H" if version >= 0x10006 else "<B"
    data = b"".join(struct.pack(fmt, t & (0xFFFF if version >= 0x10006 else 0xFF)) for t in tiles)
    terrain_offset = pos if tiles else 0
    layout["terrain"] = pos
    blocks.append(data)
    pos += len(data)
    layout["end"] = pos

    header = bytearray(64 + (32 if ext else 0))
    header[0:4] = b"MAP\0"
    fields = {
        "columns": cols, "rows": rows, "version": version, "cell_width": cell, "cell_height": cell_h,
        "entry_offset": entry_offset, "entry_count": entry_count, "event_offset": event_offset,
        "event_size": event_size, "terrain_offset": terrain_offset, "terrain_count": len(tiles),
        "text_offset": text_offset,
    }
    if ext:
        fields.update({"path_offset": path_offset, "spawn_offset": spawn_offset,
                       "spawn_count": len(desc.spawns) if version >= 0x10005 else 0})
    fields.update({k: num(v) for k, v in desc.header.items() if k != "magic"})
    fields.update({k: num(v) for k, v in (overrides or {}).items() if k != "magic"})
    for k, v in fields.items():
        if k not in HEADER_FIELDS:
            raise DescError("unknown header field %r" % k)
        off = HEADER_FIELDS[k]
        if off + 4 > len(header):
            continue
        struct.pack_into("<I", header, off, v & 0xFFFFFFFF)
    magic = (overrides or {}).get("magic", desc.header.get("magic"))
    if magic is not None:
        header[0:4] = magic.encode("latin-1")[:4].ljust(4, b"\0")
    return bytes(header) + b"".join(blocks), layout


# ---------------------------------------------------------------------------------------------
# The manifest: what a correct reader gives, modelled here from the file layouts

def xml_int(text):
    """The reader's number: decimal or 0x hexadecimal, leading digits, wrapped to 32 bits."""
    t = text
    base = 16 if len(t) >= 2 and t[0] == "0" and t[1] in "xX" else 10
    s = t[2:] if base == 16 else t
    s = s.lstrip(" \t\n\r\f\v")
    neg = False
    if s[:1] in "+-":
        neg, s = s[0] == "-", s[1:]
    if base == 16 and s[:2].lower() == "0x":
        s = s[2:]
    digits = re.match(r"[0-9a-fA-F]*" if base == 16 else r"[0-9]*", s).group(0)
    v = int(digits, base) if digits else 0
    if v > 0xFFFFFFFFFFFFFFFF:
        v = 0xFFFFFFFFFFFFFFFF
        neg = False
    if neg:
        v = (-v) & 0xFFFFFFFFFFFFFFFF
    return s32(v)


def attr(el, name):
    v = el.get(name)
    return None if v is None or v == "" else xml_int(v)


def attr_or(el, name, default=0):
    v = attr(el, name)
    return default if v is None else v


def model_condition(el, with_invert):
    params = [attr_or(p, "value") for p in el.findall("param")[:10]]
    rec = {"id": attr_or(el, "id"), "invert": attr_or(el, "invert") if with_invert else 0,
           "params": params + [0] * (10 - len(params))}
    return rec


def model_trigger(el):
    conds = el.findall("cond")[:max(0, attr_or(el, "cond"))]
    acts = el.findall("act")[:max(0, attr_or(el, "act"))]
    return {"id": attr_or(el, "id"), "contact": attr_or(el, "contact"),
            "count": attr_or(el, "count") & 0xFFFF, "flag": attr_or(el, "flag") & 0xFFFF,
            "conditions": [model_condition(c, True) for c in conds],
            "actions": [model_condition(a, False) for a in acts]}


def head_ok(root):
    head = root.find("head")
    if head is None or not head.get("version"):
        return False
    return head.get("version").encode("latin-1", "replace") >= b"1.0"


def model_events(xml_text):
    root = ET.fromstring(xml_text.encode("utf-8"))
    if not head_ok(root):
        return None
    events = {}
    for ev in root.findall("event"):
        eid = attr(ev, "id")
        if eid is None:
            continue
        triggers = [model_trigger(t) for t in ev.findall("trigger")[:max(0, attr_or(ev, "trigger"))]]
        flags = 0x8000
        for t in triggers:
            if 1 <= t["contact"] <= 13:
                flags |= 1 << (t["contact"] - 1)
        events[str(eid)] = {"cursor": attr_or(ev, "cursor"), "contact_flags": flags, "triggers": triggers}
    return events


def model_messages(xml_text):
    root = ET.fromstring(xml_text.encode("utf-8"))
    if not head_ok(root):
        return None
    msgs = {}
    for m in root.findall("msg"):
        mid = attr(m, "id")
        if mid is None:
            continue
        cond, act = max(0, attr_or(m, "cond")), attr_or(m, "act")
        opts = m.findall("opt")[:32]
        triggers = m.findall("trigger")
        conds = [model_trigger(t) for t in triggers[:cond]]
        succ = [attr_or(s, "next") for s in m.findall("success")[:len(conds)]]
        succ += [0] * (len(conds) - len(succ))
        action = model_trigger(triggers[cond]) if act > 0 and len(triggers) > cond else None
        face = attr_or(m, "face") & 0xFFFF
        msgs[str(mid)] = {"text": attr_or(m, "text"), "next": attr_or(m, "next"),
                          "face": face - 0x10000 if face & 0x8000 else face,
                          "options": [[attr_or(o, "text"), attr_or(o, "next")] for o in opts],
                          "conditions": conds, "success": succ, "action": action}
    return msgs


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def crt_rand(seed):
    """The C runtime's generator: yields (new seed, value)."""
    seed = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return seed, (seed >> 16) & 0x7FFF


def entry_manifest(e, version, y):
    old = version < 0x10000
    return {"object": s32(e["object"]), "x": s32(e["x"]), "y": s32(y), "z": s32(e["z"]),
            "flags": s32(e["flags"]), "facing": e["facing"] & 0xFF, "kind": e["kind"] & 0xFF,
            "record": e["record"] & 0xFFFF, "event": (e["event"] & 0xFF) if old else s32(e["event"]),
            "layermode": e["layermode"] & 0xFF, "space": e["space"] & 0xFF,
            "r30": 0 if old else s32(e["r30"]), "light": s32(e["light"])}


def manifest(desc, version, layout):
    cell = desc.cell()
    rows, cols = len(desc.grid), len(desc.grid[0]) if desc.grid else 0
    map_w, map_h = cols * cell, rows * cell
    m = {"version": version, "columns": cols, "rows": rows, "cell_size": cell,
         "map_width": map_w, "map_height": map_h,
         "file_size": [cols * cell, rows * desc.cell_height()], "layout": layout}
    wide = version >= 0x10006
    m["cells"] = []
    for r in range(rows):  # memory row r is stored row rows - 1 - r
        line = desc.grid[rows - 1 - r]
        out = []
        for ch in line:
            c = desc.legend[ch]
            out.append([c["tile"] & (0xFFFF if wide else 0xFF), c["flags"] & 0xFFFF, c["r4"] & 0xFF,
                        c["layer"] & 0xFF, c["r6"] & 0xFF])
        m["cells"].append(out)
    has_entries = entry_bytes(version) and (version == 0x500 or version >= 0x10000)
    entries = desc.entries if has_entries else []
    m["entries"] = [entry_manifest(e, version, map_h - e["y"] - 1) for e in entries]
    m["read_entries"] = [entry_manifest(e, version, e["y"]) for e in entries]
    paths = {}
    if version >= 0x10001:
        for pid, open_flag, pts in desc.paths:
            if not pts:
                continue
            n = len(pts)
            nodes = []
            for i, (x, y, v1, v2) in enumerate(pts):
                nodes.append({"column": s32(tdiv(x, cell)), "row": s32(tdiv(map_h - y - 1, cell)),
                              "value1": s32(v1), "value2": s32(v2),
                              "prev": i - 1, "next": i + 1 if i + 1 < n else -1})
            if n > 2 and open_flag == 0:
                nodes[-1]["next"] = 0
            paths[str(pid)] = nodes
    m["paths"] = paths
    events = model_events(desc.events_xml) if version >= 0x10003 and desc.events_xml else {}
    messages = model_messages(desc.texts_xml) if version >= 0x10004 and desc.texts_xml else {}
    m["events"] = events if events is not None else {}
    m["messages"] = messages if messages is not None else {}
    seed = num(desc.map.get("spawn_seed", 1))
    m["spawn_seed"] = seed
    groups, picks = {}, {}
    if version >= 0x10005:
        for gid, pts in desc.spawns:
            key = str(gid & 0xFFFFFFFF)
            if key in groups or not pts:
                continue  # the reader takes the first group of an id that has points
            groups[key] = [[s32(x), s32(rows * desc.cell_height() - y - 1)] for x, y in pts]
            if pts:
                _, r = crt_rand(seed)
                picks[key] = groups[key][r % len(pts)]
    m["spawn_groups"] = groups
    m["spawn_picks"] = picks
    jumps = []
    if version >= 0x10003 and events:
        for eid in sorted(events, key=int):
            for t in events[eid]["triggers"]:
                if t["contact"] != 3:
                    continue
                for a in t["actions"]:
                    if a["id"] != 3:
                        continue
                    e = next((e for e in entries if s32(e["event"]) == int(eid)), None)
                    if e is None:
                        continue
                    jumps.append([a["params"][0], int((e["x"] / 32.0 + 0.5) // 1),
                                  int(((map_h - e["y"]) / 32.0 + 0.5) // 1)])
    m["jump_points"] = jumps
    m["used_terrain"] = used_terrain(desc)
    return m


def write_json(path, obj):
    data = json.dumps(obj, indent=1, sort_keys=True) + "\n"
    write_bytes(path, data.encode("utf-8"))


def write_bytes(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ---------------------------------------------------------------------------------------------
# Damages

def _u32(data, off):
    return struct.unpack_from("<I", data, off)[0]


def _set32(data, off, v):
    struct.pack_into("<I", data, off, v & 0xFFFFFFFF)


def parse_layout(data):
    version = struct.unpack_from("<i", data, 12)[0]
    cols, rows = struct.unpack_from("<ii", data, 4)
    ext = version >= 0x10004
    cells = 64 + (32 if ext else 0)
    lay = {"header": 0, "cells": cells}
    if ext:
        lay["ext"] = 64
    cb = 7 if version >= 0x10006 else 6
    after_cells = cells + cols * rows * cb
    eo, ec = struct.unpack_from("<ii", data, 24)
    if ec > 0 and entry_bytes(version):
        lay["entries"] = eo
    if version >= 0x10003 and _u32(data, 32):
        lay["events"] = _u32(data, 32)
    if version >= 0x10004 and _u32(data, 60):
        lay["conversations"] = _u32(data, 60)
    if version >= 0x10004:
        lay["paths"] = _u32(data, 68)
    elif version >= 0x10001:
        lay["paths"] = (eo + ec * 74) if ec > 0 else after_cells
        if version == 0x10003 and _u32(data, 32):
            lay["paths"] = _u32(data, 32) + _u32(data, 36)
    if version >= 0x10005:
        lay["spawns"] = _u32(data, 76)
    lay["terrain"] = _u32(data, 52) if _u32(data, 56) else len(data)
    return version, lay


def damage(data, kind):
    data = bytearray(data)
    version, lay = parse_layout(data)
    cell = struct.unpack_from("<i", data, 16)[0]

    def need(block):
        if block not in lay:
            raise DescError("the map has no %s block for %s" % (block, kind))
        return lay[block]

    if kind == "short-header":
        return bytes(data[:40])
    if kind == "wrong-magic":
        data[0:4] = b"MAQ\0"
    elif kind == "version-4ff":
        _set32(data, 12, 0x4FF)
    elif kind == "cell-width-0":
        _set32(data, 16, 0)
    elif kind == "columns-0":
        _set32(data, 4, 0)
    elif kind == "columns-neg1":
        _set32(data, 4, -1)
    elif kind == "columns-70000":
        _set32(data, 4, 70000)
    elif kind == "rows-beyond-file":
        _set32(data, 8, 32767 // max(cell, 1))
    elif kind == "entry-count-neg1":
        _set32(data, 28, -1)
    elif kind == "entry-count-max":
        _set32(data, 28, 0x7FFFFFFF)
    elif kind == "entry-offset-outside":
        _set32(data, 24, len(data) + 100)
    elif kind in ("path-id-1024", "path-id-twice", "point-count-max", "path-point-overflow"):
        p = need("paths")
        if _u32(data, p) < 2:
            raise DescError("%s needs a map with two paths" % kind)
        if kind == "path-id-1024":
            _set32(data, p + 4, 1024)
        elif kind == "point-count-max":
            _set32(data, p + 12, 0x7FFFFFFF)
        elif kind == "path-point-overflow":
            _set32(data, p + 12, 0x0AAAAAAB)  # x 24 bytes a point = 2^32 + 8: 8 in 32 bits
        else:
            n0 = _u32(data, p + 12)
            _set32(data, p + 4 + 16 + n0 * 24, _u32(data, p + 4))
    elif kind == "path-count-max":
        _set32(data, need("paths"), 0xFFFFFFFF)
    elif kind == "event-length-max":
        _set32(data, need("events"), 0xFFFFFFFF)
    elif kind == "trigger-count-max":
        e = need("events")
        text = bytes(data[e + 4:e + 4 + _u32(data, e)]).decode("utf-8")
        text, n = re.subn(r'(<event\b[^>]*\btrigger=")[^"]*"', r'\g<1>2147483647"', text)
        if not n:
            raise DescError("the event block has no trigger count")
        block = text.encode("utf-8")
        _set32(data, 32, len(data))
        _set32(data, 36, 4 + len(block))
        data += struct.pack("<I", len(block)) + block
    elif kind == "spawn-group-count-max":
        need("spawns")
        _set32(data, 80, 0x7FFFFFFF)
    elif kind == "spawn-point-overflow":
        _set32(data, need("spawns") + 4, 0x20000001)
    elif kind.startswith("truncate-"):
        block = kind[len("truncate-"):]
        return bytes(data[:need(block)])
    else:
        raise DescError("unknown damage %r" % kind)
    return bytes(data)


DAMAGES = ["short-header", "wrong-magic", "version-4ff", "cell-width-0", "columns-0", "columns-neg1",
           "columns-70000", "rows-beyond-file", "entry-count-neg1", "entry-count-max",
           "entry-offset-outside", "path-id-1024", "path-id-twice", "path-count-max",
           "point-count-max", "path-point-overflow", "event-length-max", "trigger-count-max", "spawn-group-count-max",
           "spawn-point-overflow", "truncate-ext", "truncate-cells", "truncate-entries",
           "truncate-events", "truncate-conversations", "truncate-paths", "truncate-spawns",
           "truncate-terrain"]


# ---------------------------------------------------------------------------------------------
# Stage rows and mini maps

STAGE_SHEET_BASE = 1290000000


def stage_files(descs):
    stages = {}
    for d in descs:
        for sid, kv in d.stages:
            stages[sid] = kv
    rows, sheets = [], {"big5": [], "eng": []}
    for sid in sorted(stages):
        kv = stages[sid]
        attrs = [("id", str(sid))] + [(k, v) for k, v in kv.items() if not k.startswith("name.")]
        rows.append("  <stage%s/>" % "".join(' %s="%s"' % (k, xml_escape(v)) for k, v in attrs))
        for lang in sheets:
            name = kv.get("name." + lang, kv.get("name.eng", ""))
            sheets[lang].append('  <sheetstring id="%d" text1="%s"/>' % (STAGE_SHEET_BASE + sid, xml_escape(name)))
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<root>\n'
    files = {"stage.xml": head + "\n".join(rows) + "\n</root>\n"}
    for lang, lines in sheets.items():
        files["string/%s/stage_sheet.xml" % lang] = head + "\n".join(lines) + "\n</root>\n"
    return files


def terrain_colour(tile):
    h = zlib.crc32(struct.pack("<I", tile))
    return (64 + (h & 0x7F) + 32, 64 + ((h >> 8) & 0x7F) + 32, 64 + ((h >> 16) & 0x7F) + 32)


def png_bytes(width, height, rgb_rows):
    raw = b"".join(b"\0" + bytes(r) for r in rgb_rows)

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def minimap(desc, scale):
    rows = []
    for line in desc.grid:
        row = bytearray()
        for ch in line:
            c = desc.legend[ch]
            rgb = terrain_colour(c["tile"])
            if c["flags"] & 3:
                rgb = tuple(v // 3 for v in rgb)
            row += bytes(rgb) * scale
        rows.extend([row] * scale)
    w = len(desc.grid[0]) * scale if desc.grid else 0
    return png_bytes(w, len(rows), rows)


# ---------------------------------------------------------------------------------------------

EXAMPLE_MAP = """# An example map description: every block worldkit writes.
[map]
version = 0x10006
cell = 32
spawn_seed = 7

[legend]
# char tile flags layer
.  1  0  0      grass
,  2  0  0      sand
#  3  1  1      wall (blocked)
~  4  2  0      water (blocked for walking, not for flying)

[grid]
..........
.,,,,,,,,.
.,######,.
.,#....#,.
.,#....#,.
.,###.##,.
.,,,,.,,,.
..~~~.....
..~~~.....
..........

[entries]
object=1001 x=48 y=100 z=0 flags=2 facing=64 kind=0 record=0 event=9 layermode=0 space=0
object=2001 x=160 y=96 kind=1 record=12 event=0 layermode=7 space=1 light=3
object=3001 x=200 y=280 event=10 layermode=1 space=2

[events]
event id=9 cursor=2
  trigger id=1 contact=3
    act id=3 params=2,1
event id=10
  trigger id=1 contact=5 count=1 flag=0
    cond id=4 invert=1 params=7
    act id=8 params=100,200,300

[conversations]
msg id=1 text=5001 next=2 face=3
  opt text=5002 next=3
  opt text=5003 next=0
msg id=2 text=5004
  trigger id=1
    cond id=12 params=1
  trigger id=2
    act id=20 params=5
  success next=4

[path 1]
open = 0
points = 64,64,1,0 160,64 160,200

[path 2]
open = 1
points = 32,300 96,300

[spawn 1]
points = 100,200 120,220 140,240

[spawn 2]
points = 288,288

[stage 1]
name.big5 = 範例
name.eng = Example
map = map\\example.mpc
brush = example
msg = map\\example.mpc
smap = smap\\example
flag = 0
light = 0
weather = 0
"""

# ---------------------------------------------------------------------------------------------
# Terrain tile sets: the tile set file, the pen of transition masks and one brush per terrain id,
# and a model of how a reader picks each cell's overlays.

# The blend rules, tested in this order; the first whose bits are all in the mask gives the number.
BLEND_RULES = [
    ((1, 3, 5, 7), 40), ((1, 3, 5), 34), ((3, 5, 7), 41), ((5, 7, 1), 32), ((7, 1, 3), 25),
    ((1, 3, 6), 4), ((3, 5, 0), 12), ((5, 7, 2), 11), ((7, 1, 4), 3), ((1, 3), 2), ((3, 5), 18),
    ((5, 7), 16), ((7, 1), 0), ((1, 5), 26), ((3, 7), 24),
    ((1, 4, 6), 7), ((5, 0, 2), 15), ((3, 0, 6), 23), ((7, 2, 4), 31), ((1, 4), 35), ((1, 6), 36),
    ((3, 6), 20), ((3, 0), 28), ((5, 0), 44), ((5, 2), 43), ((7, 2), 27), ((7, 4), 19), ((1,), 1),
    ((3,), 10), ((5,), 17), ((7,), 8),
    ((0, 2, 4, 6), 33), ((0, 2, 4), 38), ((2, 4, 6), 46), ((4, 6, 0), 45), ((6, 0, 2), 37),
    ((0, 2), 47), ((2, 4), 29), ((4, 6), 39), ((6, 0), 30), ((2, 6), 22), ((0, 4), 21), ((0,), 14),
    ((2,), 13), ((6,), 6), ((4,), 5),
]
BLEND_NONE = 42
# Direction bits as (column pair step, row step), rows counted down from the top.
DIRECTIONS = [(-1, -1), (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0)]


def blend_table():
    table = []
    for mask in range(256):
        number = BLEND_NONE
        for bits, n in BLEND_RULES:
            if all(mask & (1 << b) for b in bits):
                number = n
                break
        table.append(number)
    return table


def blend_directions():
    """Blend number -> the direction bits it stands for (those of its rule)."""
    out = {BLEND_NONE: ()}
    for bits, n in BLEND_RULES:
        out.setdefault(n, bits)
    return out


class TileDesc:
    def __init__(self, text):
        self.tiles = {}
        self.brushes = {}
        for name, lines in read_sections(text):
            low = name.lower()
            if low == "tiles":
                self.tiles = keyvalues(lines)
            elif low.startswith("brush "):
                self.brushes[num(name[6:])] = keyvalues(lines)
            else:
                raise DescError("unknown section [%s]" % name)
        if not self.tiles:
            raise DescError("a tile description needs a [tiles] section")

    def get(self, key, default):
        return self.tiles.get(key, default)


def mask_alpha(bits, u, v):
    """Overlay strength 0..31 at (u, v) in 0..1 over a column pair, for the direction bits."""
    a = 0.0
    for b in bits:
        dx, dy = DIRECTIONS[b]
        tx = u if dx < 0 else (1 - u)
        ty = v if dy < 0 else (1 - v)
        if dx == 0:
            d = ty
        elif dy == 0:
            d = tx
        else:
            d = max(tx, ty) if False else (tx * tx + ty * ty) ** 0.5
        a = max(a, 1.0 - min(1.0, d * 2.0))
    return int(round(a * 31))


def pen_bytes(tw, th, count):
    dirs = blend_directions()
    out = bytearray(struct.pack("<IIII", 0, 2, (count + 1) // 2, 8)) + bytes(16)
    masks = bytearray()
    for k in range(count):
        number, half = k // 2, k % 2
        bits = dirs.get(number, ())
        for y in range(th):
            for x in range(tw):
                u = (x + half * tw + 0.5) / (2 * tw)
                v = (y + 0.5) / th
                masks.append(mask_alpha(bits, u, v))
    cols = 2
    rows = (count + 1) // 2
    struct.pack_into("<III", out, 4, cols, rows, 8)
    masks += bytes(tw * th * (cols * rows - count))
    return bytes(out) + bytes(masks)


def rgb565(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def brush_bytes(tid, kv, tw, th, seed):
    bpp = num(kv.get("bpp", 16))
    cols, rows = num(kv.get("columns", 2)), num(kv.get("rows", 2))
    stagger = num(kv.get("stagger", 0))
    colour = num(kv.get("colour", 0x808080))
    # "markers = 0" leaves out the dots that number each tile in its corner (a help for checking
    # which tile a map shows; a tile set players see goes without them).
    markers = num(kv.get("markers", 1))
    r0, g0, b0 = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
    head = bytearray(52)
    struct.pack_into("<IIIII", head, 4, tid, cols, rows, stagger, bpp)
    rng = (seed * 1103515245 + tid * 12345) & 0x7FFFFFFF

    def shade(k):
        f = 0.55 + 0.45 * k / 15.0
        return (min(255, int(r0 * f)), min(255, int(g0 * f)), min(255, int(b0 * f)))
    body = bytearray()
    palette = b""
    if bpp == 8:
        # 16 shades of the colour; index 16 + tile is a marker colour per tile.
        pal = [rgb565(*shade(k)) for k in range(16)]
        for t in range(240):
            pal.append(rgb565((t * 53) & 255, (t * 97 + 40) & 255, (t * 29 + 80) & 255))
        palette = struct.pack("<256H", *pal)
    for t in range(cols * rows):
        for y in range(th):
            for x in range(tw):
                rng = (rng * 1103515245 + 12345) & 0x7FFFFFFF
                k = (rng >> 16) % 6 + 5 + ((x // 4 + y // 4) % 2) * 4
                # A small block in the tile's corner shows the tile's index: t + 1 dots.
                marker = markers and y < 3 and x < 3 * (t + 1) and x % 3 != 2
                if bpp == 8:
                    body.append(16 + t % 240 if marker else k)
                else:
                    if marker:
                        v = rgb565((t * 53) & 255, (t * 97 + 40) & 255, (t * 29 + 80) & 255)
                    else:
                        v = rgb565(*shade(k))
                    body += struct.pack("<H", v)
    return bytes(head) + palette + bytes(body)


def tiles_files(desc):
    name = desc.get("name", "tiles")
    version = num(desc.get("version", 4))
    tw = num(desc.get("tile", 32))
    th = num(desc.get("tile_height", tw))
    seed = num(desc.get("seed", 1))
    layers = [num(x) for x in desc.get("layers", "").split()]
    count = num(desc.get("layer_count", len(layers)))
    masks = num(desc.get("masks", 96))
    head = bytearray(36)
    head[0:4] = b"ICON"
    struct.pack_into("<I", head, 8, version)
    struct.pack_into("<III", head, 16, tw, th, count)
    listed = bytearray(512 if version == 3 else 1024 if version == 4 else 0)
    for i, t in enumerate(layers[:len(listed) // 2]):
        struct.pack_into("<H", listed, i * 2, t)
    extra = bytes(2 * max(count, 0))
    files = {name + ".icn": bytes(head) + bytes(listed) + extra, name + ".p00": pen_bytes(tw, th, masks)}
    for tid in sorted(desc.brushes):
        files["%s.b%02x" % (name, tid)] = brush_bytes(tid, desc.brushes[tid], tw, th, seed)
    return files


def read_tileset(folder, name):
    """-> (tile width, height, layer table, brushes {id: (cols, rows, stagger)}, mask count)."""
    path = os.path.join(folder, name)
    base = os.path.splitext(path)[0]
    data = open(path, "rb").read()
    version, tw, th, n = struct.unpack_from("<I", data, 8)[0], *struct.unpack_from("<iii", data, 16)
    layers = {}
    if n > 0 and version in (3, 4):
        cap = 256 if version == 3 else 512
        for i in range(min(n, cap)):
            t = struct.unpack_from("<H", data, 36 + i * 2)[0]
            if t < 512:
                layers[t] = i
    brushes = {}
    for fn in os.listdir(folder or "."):
        full = os.path.join(folder, fn)
        if os.path.splitext(full)[0] == base and re.match(r"^\.b[0-9a-f]{2,}$", os.path.splitext(fn)[1]):
            b = open(full, "rb").read()
            brushes[int(os.path.splitext(fn)[1][2:], 16)] = struct.unpack_from("<iii", b, 8)
    masks = 0
    if os.path.exists(base + ".p00"):
        p = open(base + ".p00", "rb").read()
        masks = struct.unpack_from("<i", p, 4)[0] * struct.unpack_from("<i", p, 8)[0]
    return tw, th, layers, brushes, masks


def read_map_cells(path):
    d = open(path, "rb").read()
    cols, rows, version, cell = struct.unpack_from("<iiii", d, 4)
    off = 64 + (32 if version >= 0x10004 else 0)
    cb = 7 if version >= 0x10006 else 6
    grid = []  # from the top
    for r in range(rows):
        line = []
        for c in range(cols):
            p = off + (r * cols + c) * cb
            line.append(struct.unpack_from("<H", d, p)[0] if cb == 7 else d[p])
        grid.append(line)
    return cols * cell, rows * cell, grid


def plan(map_path, tileset_path):
    map_w, map_h, grid = read_map_cells(map_path)
    folder, name = os.path.split(tileset_path)
    tw, th, layers, brushes, masks = read_tileset(folder, name)
    cols, rows = map_w // tw, map_h // th
    table = blend_table()

    def tile(c, r):
        if c < 0 or r < 0 or c >= cols or r >= rows or r >= len(grid) or c >= len(grid[r]):
            return -1
        return grid[r][c]

    def layer(t):
        return layers.get(t, 0)

    def index(t, c, r):
        w, h, stagger = brushes.get(t, (4, 4, 1)) if 0 <= t < 512 else (4, 4, 1)
        if stagger == 1:
            r += (c // w) * (h // 2)
        return c % w + w * (r % h)

    cells = []
    for r in range(rows):
        for c in range(cols):
            own = tile(c, r)
            step = -1 if c & 1 else 1
            base = own
            other = tile(c + step, r)
            if other >= 0 and layer(other) < layer(own):
                base = other
            over = []  # [id, mask]
            for d, (dx, dy) in enumerate(DIRECTIONS):
                n = tile(c + 2 * dx, r + dy)
                if n < 0:
                    continue
                pair = tile(c + 2 * dx + step, r + dy)
                if pair >= 0 and layer(pair) < layer(n):
                    n = pair
                if n == base or layer(n) <= layer(base):
                    continue
                hit = [o for o in over if o[0] == n]
                if hit:
                    hit[0][1] |= 1 << d
                    continue
                at = 0
                while at < len(over) and layer(over[at][0]) <= layer(n):
                    at += 1
                over.insert(at, [n, 1 << d])
            cells.append({"column": c, "row": r, "tile": own, "index": index(own, c, r),
                          "overlays": [[o[0], o[1], table[o[1]] * 2 + (c & 1), index(o[0], c, r)] for o in over]})
    return {"columns": cols, "rows": rows, "blend": table, "masks": masks, "cells": cells}


EXAMPLE_TILES = """# An example tile set for the terrain ids of `worldkit.py example map` (1 grass, 2 sand,
# 3 wall, 4 water): layers from the lowest up, one brush per id.
[tiles]
name = example
version = 4
tile = 32
seed = 3
layers = 4 1 2 3
masks = 96

[brush 1]
bpp = 8
columns = 4
rows = 4
stagger = 1
colour = 0x3C8C2E

[brush 2]
bpp = 16
columns = 2
rows = 2
colour = 0xD8C078

[brush 3]
bpp = 16
columns = 1
rows = 1
colour = 0x707070

[brush 4]
bpp = 8
columns = 2
rows = 1
colour = 0x2E64C8
"""


# ---------------------------------------------------------------------------------------------
# Walking grids for the path finders: True = blocked, rows from the bottom of the map up.

# ---------------------------------------------------------------------------------------------
# World pages

WORLD_SETS = ["800x600", "1024x768", "1280x720"]
WORLD_PICTURE_STEP = {"1024x768": 1, "800x600": 2, "1280x720": 3}


def world_pages(text):
    """-> {world: {"colour": rgb, "size": {set: (w, h)}, "places": [(order, stage, {set: (x, y)}, label)]}}"""
    worlds = {}
    places = []
    for name, lines in read_sections(text):
        parts = name.lower().split()
        kv = keyvalues(lines)
        if parts[0] == "world" and len(parts) == 2:
            w = num(parts[1])
            if not 1 <= w <= 6 or w in worlds:
                raise DescError("world number 1 to 6, once each: [%s]" % name)
            size = {}
            for s in WORLD_SETS:
                if s not in kv:
                    raise DescError("[%s] needs %s = W,H" % (name, s))
                v = [num(x) for x in kv[s].split(",")]
                if len(v) != 2 or not (1 <= v[0] <= 4096 and 1 <= v[1] <= 4096):
                    raise DescError("picture size 1 to 4096 a side: %s = %s" % (s, kv[s]))
                size[s] = tuple(v)
            colour = num(kv.get("colour", "0x2A5C8C"))
            worlds[w] = {"colour": ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255), "size": size,
                         "places": []}
        elif parts[0] == "place" and len(parts) == 3:
            w, order = num(parts[1]), num(parts[2])
            stage = num(kv.get("stage", 0))
            if not 0 <= stage <= 0xFFFF:
                raise DescError("stage id 0 to 65535: [%s]" % name)
            pos = {}
            for s in WORLD_SETS:
                if s not in kv:
                    raise DescError("[%s] needs %s = X,Y" % (name, s))
                v = [num(x) for x in kv[s].split(",")]
                if len(v) != 2:
                    raise DescError("position X,Y: %s = %s" % (s, kv[s]))
                pos[s] = (s32(v[0]), s32(v[1]))
            places.append((w, order, stage, pos, kv.get("label", "")))
        else:
            raise DescError("unknown section [%s] (world W, place W N)" % name)
    for w, order, stage, pos, label in sorted(places, key=lambda p: (p[0], p[1])):
        if w not in worlds:
            raise DescError("place of world %d without its [world %d]" % (w, w))
        worlds[w]["places"].append((order, stage, pos, label))
    return worlds


def world_picture(width, height, colour, points):
    """The sea, a land patch (radius 12) under every point and a dark dot (radius 2) on it."""
    sea = bytes(colour)
    land, dot = bytes((104, 150, 72)), bytes((40, 32, 24))
    rows = []
    for y in range(height):
        row = bytearray(sea * width)
        for px, py in points:
            dy = y - py
            if abs(dy) > 12:
                continue
            for x in range(max(0, px - 12), min(width, px + 13)):
                d2 = (x - px) ** 2 + dy * dy
                if d2 <= 4:
                    row[3 * x:3 * x + 3] = dot
                elif d2 <= 144:
                    row[3 * x:3 * x + 3] = land
        rows.append(row)
    return png_bytes(width, height, rows)


def worldpage_files(text):
    """-> {relative path: bytes}"""
    out = {}
    listing = {}
    for w, world in sorted(world_pages(text).items()):
        for s in WORLD_SETS:
            pw, ph = world["size"][s]
            grid = "\n".join("." * ((pw + 31) // 32) for _ in range((ph + 31) // 32))
            lines = ["[map]", "version = 0x10006", "cell = 32", "[legend]", ". 1 0 0", "[grid]", grid, "[entries]"]
            for order, stage, pos, label in world["places"]:
                lines.append("object=0 x=%d y=%d record=%d" % (pos[s][0], pos[s][1], stage))
            data, _ = build_map(Desc("\n".join(lines) + "\n"), 0x10006)
            out["map/world%s_%d.mpc" % (s, w)] = data
            number = 3 * (w - 1) + WORLD_PICTURE_STEP[s]
            out["smap/world%d.png" % number] = world_picture(pw, ph, world["colour"],
                                                             [p[2][s] for p in world["places"]])
        listing[str(w)] = [{"stage": stage, "label": label, "positions": {s: list(pos[s]) for s in WORLD_SETS}}
                           for order, stage, pos, label in world["places"]]
    out["worldpage.json"] = (json.dumps(listing, sort_keys=True, indent=1, ensure_ascii=False) + "\n").encode("utf-8")
    return out


EXAMPLE_WORLDPAGE = """# An example world page description: one world with three places.
[world 1]
800x600 = 400,300
1024x768 = 512,384
1280x720 = 640,360
colour = 0x2A5C8C

[place 1 1]
stage = 1
label = Morningwind
800x600 = 120,150
1024x768 = 154,192
1280x720 = 192,180

[place 1 2]
stage = 2
label = Green Meadow
800x600 = 260,110
1024x768 = 333,141
1280x720 = 416,132

[place 1 3]
stage = 73
800x600 = 300,220
1024x768 = 384,282
1280x720 = 480,264
"""


def grid_cells(kind, cols, rows, density, seed):
    import random
    rnd = random.Random(seed)
    if kind == "open":
        return [[False] * cols for _ in range(rows)]
    if kind == "random":
        return [[rnd.random() < density for _ in range(cols)] for _ in range(rows)]
    if kind == "maze":
        # Depth-first maze on odd cells; walls between.
        g = [[True] * cols for _ in range(rows)]
        if cols < 1 or rows < 1:
            return g
        g[0][0] = False
        stack = [(0, 0)]
        while stack:
            c, r = stack[-1]
            nbrs = [(c + dc, r + dr, dc, dr) for dc, dr in ((2, 0), (-2, 0), (0, 2), (0, -2))
                    if 0 <= c + dc < cols and 0 <= r + dr < rows and g[r + dr][c + dc]]
            if not nbrs:
                stack.pop()
                continue
            nc, nr, dc, dr = nbrs[rnd.randrange(len(nbrs))]
            g[r + dr // 2][c + dc // 2] = False
            g[nr][nc] = False
            stack.append((nc, nr))
        return g
    if kind == "rooms":
        g = [[True] * cols for _ in range(rows)]
        centres = []
        for _ in range(max(2, cols * rows // 400)):
            w, h = rnd.randint(3, 12), rnd.randint(3, 8)
            c0, r0 = rnd.randrange(max(1, cols - w)), rnd.randrange(max(1, rows - h))
            for r in range(r0, min(rows, r0 + h)):
                for c in range(c0, min(cols, c0 + w)):
                    g[r][c] = False
            centres.append((min(cols - 1, c0 + w // 2), min(rows - 1, r0 + h // 2)))
        for (c0, r0), (c1, r1) in zip(centres, centres[1:]):
            for c in range(min(c0, c1), max(c0, c1) + 1):
                g[r0][c] = False
            for r in range(min(r0, r1), max(r0, r1) + 1):
                g[r][c1] = False
        return g
    raise DescError("unknown grid kind %r (open, random, maze, rooms)" % kind)


def grid_desc(cells):
    rows_top_down = ["".join("#" if b else "." for b in row) for row in reversed(cells)]
    return Desc("[map]\nversion = 0x10006\n\n[legend]\n. 1 0 0\n# 1 1 0\n\n[grid]\n" +
                "\n".join(rows_top_down) + "\n")


def grid_text(cells):
    out = ["%d %d" % (len(cells[0]), len(cells))]
    out += [" ".join("1" if b else "0" for b in row) for row in cells]
    return "\n".join(out) + "\n"


def main(argv):
    if not argv or argv[0] in ("-h", "--help", "help"):
        print(__doc__)
        return 0
    cmd, args = argv[0], argv[1:]

    def opt(name, default=None):
        if name in args:
            i = args.index(name)
            v = args[i + 1]
            del args[i:i + 2]
            return v
        return default

    def opts(name):
        out = []
        while name in args:
            i = args.index(name)
            out.append(args[i + 1])
            del args[i:i + 2]
        return out

    def read_desc(path):
        with open(path, "r", encoding="utf-8") as f:
            return Desc(f.read())

    try:
        if cmd == "map":
            out = opt("-o")
            ver = opt("--version")
            sets = dict(s.split("=", 1) for s in opts("--set"))
            if len(args) != 1 or not out:
                raise DescError("usage: worldkit.py map DESC -o FILE.mpc [--version V] [--set F=V]")
            desc = read_desc(args[0])
            version = num(ver) if ver else desc.version()
            data, layout = build_map(desc, version, sets)
            write_bytes(out, data)
            write_json(out + ".json", manifest(desc, version, layout))
        elif cmd == "broken":
            if args[:1] == ["--list"]:
                print("\n".join(DAMAGES))
                return 0
            out = opt("-o")
            if len(args) != 2 or not out:
                raise DescError("usage: worldkit.py broken MAP KIND -o OUT")
            with open(args[0], "rb") as f:
                data = f.read()
            write_bytes(out, damage(data, args[1]))
        elif cmd == "stage":
            out = opt("-o")
            if not args or not out:
                raise DescError("usage: worldkit.py stage DESC [DESC ...] -o FOLDER")
            for name, text in stage_files([read_desc(a) for a in args]).items():
                write_bytes(os.path.join(out, name), text.encode("utf-8"))
        elif cmd == "minimap":
            out = opt("-o")
            scale = num(opt("--scale", "2"))
            if len(args) != 1 or not out or scale < 1:
                raise DescError("usage: worldkit.py minimap DESC -o FILE.png [--scale N]")
            write_bytes(out, minimap(read_desc(args[0]), scale))
        elif cmd == "demo":
            out = opt("-o")
            if len(args) != 1 or not out:
                raise DescError("usage: worldkit.py demo SRC -o FOLDER")
            names = sorted(n for n in os.listdir(args[0]) if n.endswith(".desc"))
            descs = []
            for n in names:
                desc = read_desc(os.path.join(args[0], n))
                base = n[:-len(".desc")]
                data, layout = build_map(desc)
                write_bytes(os.path.join(out, "map", base + ".mpc"), data)
                write_json(os.path.join(out, "manifest", base + ".mpc.json"), manifest(desc, desc.version(), layout))
                write_bytes(os.path.join(out, "smap", base + ".png"), minimap(desc, 2))
                descs.append(desc)
            for name, text in stage_files(descs).items():
                write_bytes(os.path.join(out, "setting", name), text.encode("utf-8"))
            for n in sorted(n for n in os.listdir(args[0]) if n.endswith(".tiles")):
                with open(os.path.join(args[0], n), "r", encoding="utf-8") as f:
                    for name, data in tiles_files(TileDesc(f.read())).items():
                        write_bytes(os.path.join(out, "brush", name), data)
        elif cmd == "grid":
            out = opt("-o")
            text_out = opt("--text")
            kind = opt("--kind", "open")
            size = opt("--size", "")
            density = float(opt("--density", "0.25"))
            seed = num(opt("--seed", "1"))
            m = re.fullmatch(r"(\d+)x(\d+)", size)
            if args or not out or not m or not 1 <= int(m.group(1)) <= 500 or not 1 <= int(m.group(2)) <= 500 \
                    or not 0.0 <= density <= 1.0:
                raise DescError("usage: worldkit.py grid --kind open|random|maze|rooms --size CxR (1..500) "
                                "[--density P] --seed S -o FILE.mpc [--text FILE.txt]")
            cells = grid_cells(kind, int(m.group(1)), int(m.group(2)), density, seed)
            data, _ = build_map(grid_desc(cells))
            write_bytes(out, data)
            if text_out:
                write_bytes(text_out, grid_text(cells).encode("ascii"))
        elif cmd == "tiles":
            out = opt("-o")
            plan_args = None
            if "--plan" in args:
                i = args.index("--plan")
                plan_args = args[i + 1:i + 3]
                del args[i:i + 3]
            if plan_args:
                if len(plan_args) != 2:
                    raise DescError("usage: worldkit.py tiles --plan MAP TILESET")
                sys.stdout.write(json.dumps(plan(*plan_args), sort_keys=True) + "\n")
                return 0
            if len(args) != 1 or not out:
                raise DescError("usage: worldkit.py tiles DESC -o FOLDER")
            with open(args[0], "r", encoding="utf-8") as f:
                desc = TileDesc(f.read())
            for name, data in tiles_files(desc).items():
                write_bytes(os.path.join(out, name), data)
        elif cmd == "worldpage":
            out = opt("-o")
            if len(args) != 1 or not out:
                raise DescError("usage: worldkit.py worldpage DESC -o FOLDER")
            with open(args[0], "r", encoding="utf-8") as f:
                files = worldpage_files(f.read())
            for name, data in files.items():
                write_bytes(os.path.join(out, name), data)
        elif cmd == "example":
            if args == ["tiles"]:
                sys.stdout.write(EXAMPLE_TILES)
                return 0
            if args == ["worldpage"]:
                sys.stdout.write(EXAMPLE_WORLDPAGE)
                return 0
            if args != ["map"]:
                raise DescError("usage: worldkit.py example map|tiles|worldpage")
            sys.stdout.write(EXAMPLE_MAP)
        else:
            raise DescError("unknown command %r (see --help)" % cmd)
    except (DescError, OSError, ET.ParseError) as e:
        print("worldkit: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
