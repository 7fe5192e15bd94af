#!/usr/bin/env python3
"""Builds the demo game folder from the demo's source tree (content/demo):

    build_demo.py --tools BUILD_TREE SOURCE_TREE OUTPUT_FOLDER

1. Makes the generated files into a staging copy of the tree: the colour remap table and the
   object footprints (here), the demo maps with their Stage rows and names and the world map's
   pages (worldkit), music and an NPC's voices (sox),
   the null shape, the weather sprites, the screens' and objects' pictures (pictures.py, then
   shapetool), the fonts (fonttool) and the logo script (kibra-asm). Before the pictures are made,
   the staged settings are checked: every file the define file names and every fixed file exists,
   `datatool check` loads every table with at least one record under languages 1 (Big5) and 4
   (English), and every text id of text_ids.txt is non-empty in both languages.
2. Packs the staging tree with paktool: data1.pak ("PAKS": settings, strings, object footprints,
   server.xml), data2.pak (own variant: shapes, maps, fonts, scripts), music.pak (music). The
   maps' manifests go to manifest/ beside the output folder; language.ini, veyrun.ini and the
   window icon stay loose.
3. Runs `datatool check` again on the output folder in both languages (the archives' road), and
   `wndtool check` on the window files.

Any failure stops the build with a message naming the table, file or text id. The tools come from
BUILD_TREE (tools/<name>/<name>); worldkit and kibra-asm from this repository's tools folder.

The build is incremental: every tool run (a picture's shapetool encode, a sound, a font, the maps,
a pack, the text-id check) is looked up in the cache folder beside the output folder
(OUTPUT_FOLDER/../cache) by what it reads (the tool, its arguments and its input files' bytes),
and only a run that is not there is made, the independent runs side by side. The text ids are
first checked in the staged string files themselves, so a missing text stops the build at once.
"""
import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import threading
import zlib
from concurrent.futures import ThreadPoolExecutor

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def png(width, height, rgb):
    """A truecolour PNG of one colour."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png_rgba(rows):
    """An RGBA PNG from rows of (r, g, b, a) pixels."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def weather_sprites():
    """The weather's particle pictures: name -> rows of RGBA pixels. Rain and snow are drawn
    additively (dark is faint); petals are drawn plainly with transparent corners."""
    def drop(width, height, top):
        rows = []
        for y in range(height):
            v = top * (y + 1) // height  # brighter towards the falling end
            rows.append([(v * 3 // 4, v * 7 // 8, v, 255)] * width)
        return rows

    def picture(art, colours):
        return [[colours[c] for c in line] for line in art]

    clear = (0, 0, 0, 0)
    snow = picture([".oo.", "oOOo", "oOOo", ".oo."],
                   {".": clear, "o": (120, 120, 130, 255), "O": (230, 230, 240, 255)})
    petal_open = picture(["..pp.", ".pPPp", "pPPp.", ".pp.."],
                         {".": clear, "p": (214, 96, 140, 255), "P": (248, 170, 200, 255)})
    petal_turned = picture(["..p..", ".pPp.", ".pPp.", "..p.."],
                           {".": clear, "p": (190, 80, 120, 255), "P": (236, 150, 184, 255)})
    return {"SF_RainDrop1": drop(1, 8, 150), "SF_RainDrop": drop(1, 12, 190), "SF_RainDrop2": drop(2, 16, 220),
            "SF_SnowBall": snow, "SF_SPetal04": petal_open, "SF_SPetal03": petal_turned}


def overscan_guides():
    """The screen adjustment's guide pictures: name -> rows of RGBA pixels. OVSN03 is the top-left
    corner (mirrored for the others), OVSN02 the top edge mark, OVSN01 the left edge mark;
    OVSN04 to OVSN06 the caption drawn at the top-left of the frame (1280, 1024 and 800 wide)."""
    clear, mark, edge = (0, 0, 0, 0), (250, 210, 90, 255), (120, 90, 30, 255)
    corner = [[mark if (x < 4 or y < 4) else edge if (x < 6 or y < 6) else clear for x in range(32)]
              for y in range(32)]
    top = [[mark if abs(x - 12) <= 12 - 2 * y else clear for x in range(25)] for y in range(7)]
    side = [[mark if abs(y - 12) <= 12 - 2 * x else clear for x in range(7)] for y in range(25)]

    def caption(width):
        # a bar with a row of arrows pointing outwards from its middle
        rows = []
        for y in range(24):
            row = []
            for x in range(width):
                border = y in (0, 23) or x in (0, width - 1)
                arrow = 6 <= y <= 17 and (x % 24) in range(8, 16) and abs(y - 11.5) <= (x % 24) - 7
                row.append(mark if border or arrow else (30, 40, 70, 255))
            rows.append(row)
        return rows

    return {"OVSN01": side, "OVSN02": top, "OVSN03": corner,
            "OVSN04": caption(240), "OVSN05": caption(144), "OVSN06": caption(192)}


def bmp(width, height, rgb):
    """A 24-bit BMP of one colour with a lighter border (the window icon)."""
    row = bytearray()
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            r, g, b = (255, 255, 255) if edge else rgb
            row += bytes((b, g, r))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def footprints(records):
    """An object footprint file ("OBJM", version 0x20000): per record its id, name, the fixed
    fields, the kind, the anchor and the blocked cells relative to the object's cell."""
    def points(cells):
        return struct.pack("<i", len(cells)) + b"".join(struct.pack("<hh", x, y) for x, y in cells)
    out = b"OBJM" + bytes(4) + struct.pack("<I", 0x20000) + bytes(20) + struct.pack("<i", len(records))
    for oid, name, kind, anchor, cells in records:
        out += struct.pack("<i", oid) + name.encode("ascii").ljust(28, b"\0") + bytes(44 + 4 + 40 + 16)
        out += bytes([kind]) + struct.pack("<iii", 0, *anchor) + points(cells) + points([]) + points([])
        out += struct.pack("<i", 0)
    return out


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def tree_digest(folder):
    """The names and bytes of every file under the folder."""
    h = hashlib.sha256()
    for here, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(here, name)
            h.update(os.path.relpath(path, folder).replace(os.sep, "/").encode() + b"\0")
            h.update(file_digest(path).encode())
    return h.hexdigest()


class In(str):
    """An argument that is an input file or folder: the run's cache key holds its bytes, not its path."""


class Out(str):
    """An argument that is an output file or folder of the run."""


class Place(str):
    """An argument that names a folder of this build only (its bytes are among the run's `reads`)."""


class Runs:
    """Tool runs through the cache folder, side by side on a thread pool. A run's key is the tool
    (a program of the build tree or a script by its bytes, another program by its name), its arguments and the bytes of its In arguments (and of `reads`); its Out
    arguments are kept in the cache under that key and copied into place on a later build."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.pool = ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2))
        self.pending = []
        self.lock = threading.Lock()
        self.made = self.reused = 0
        self.used = set()
        self.count = 0

    _tools = {}
    _tools_lock = threading.Lock()

    @staticmethod
    def tool_identity(program):
        """A program of the build tree or a script by its bytes (a relinked tool that came out the
        same keeps its runs), another program by its name."""
        if os.path.isabs(program) and os.path.isfile(program):
            st = os.stat(program)
            with Runs._tools_lock:
                known = Runs._tools.get(program)
                if known and known[0] == (st.st_size, st.st_mtime_ns):
                    return known[1]
            digest = file_digest(program)
            with Runs._tools_lock:
                Runs._tools[program] = ((st.st_size, st.st_mtime_ns), digest)
            return digest
        return program

    def key(self, args, reads=()):
        h = hashlib.sha256()
        outs = 0
        for i, a in enumerate(args):
            if isinstance(a, In):
                h.update(b"in " + (tree_digest(a) if os.path.isdir(a) else file_digest(a)).encode())
            elif isinstance(a, Out):
                h.update(b"out %d" % outs)
                outs += 1
            elif isinstance(a, Place):
                h.update(b"place")
            elif i <= 1 and os.path.isabs(a):
                h.update(self.tool_identity(a).encode())
            else:
                h.update(b"arg " + str(a).encode())
            h.update(b"\0")
        for r in reads:
            h.update(b"reads " + (tree_digest(r) if os.path.isdir(r) else file_digest(r)).encode())
        return h.hexdigest()

    def run(self, args, reads=()):
        """Runs now (in this thread) unless the cache holds the run's outputs."""
        args = list(args)
        outs = [a for a in args if isinstance(a, Out)]
        key = self.key(args, reads)
        with self.lock:
            self.used.add(key)
        entry = os.path.join(self.folder, key)
        if os.path.isdir(entry):
            for i, out in enumerate(outs):
                kept = os.path.join(entry, str(i))
                if os.path.isdir(kept):
                    if os.path.isdir(out):
                        shutil.rmtree(out)
                    shutil.copytree(kept, out)
                else:
                    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
                    shutil.copyfile(kept, out)
            with self.lock:
                self.reused += 1
            return
        for out in outs:
            os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
        run([str(a) for a in args])
        # Kept under a temporary name and renamed into place: a build stopped half-way leaves no
        # half entry.
        part = tempfile.mkdtemp(dir=self.folder, prefix=".part-")
        for i, out in enumerate(outs):
            if os.path.isdir(out):
                shutil.copytree(out, os.path.join(part, str(i)))
            else:
                shutil.copyfile(out, os.path.join(part, str(i)))
        try:
            os.rename(part, entry)
        except OSError:  # made meanwhile by another build
            shutil.rmtree(part, ignore_errors=True)
        with self.lock:
            self.made += 1

    def submit(self, args, reads=()):
        self.pending.append(self.pool.submit(self.run, args, reads))

    def wait(self):
        """Waits for every submitted run; the first failure is raised."""
        pending, self.pending = self.pending, []
        for f in pending:
            f.result()

    def close(self):
        self.pool.shutdown(wait=True)

    def keep(self, name):
        """A file of the cache folder (other than a run's) that this build used."""
        with self.lock:
            self.used.add(name)
        return os.path.join(self.folder, name)

    def prune(self):
        """After a whole build: what this build did not use goes, so the cache holds one build."""
        for name in os.listdir(self.folder):
            if name not in self.used:
                path = os.path.join(self.folder, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    def name(self, suffix):
        """A file name of its own for a run's input in the work folder."""
        with self.lock:
            self.count += 1
            return "%d%s" % (self.count, suffix)


def make_object_pictures(source, shapetool, work, folder, data2, runs):
    """Every object picture of pictures.py as shape files NAME0, NAME1, ... (one per frame), and the
    screens' pictures under their own names."""
    sys.path.insert(0, source)
    import pictures
    os.makedirs(folder, exist_ok=True)
    pngs = os.path.join(work, "pictures")
    os.makedirs(pngs, exist_ok=True)

    groups = []

    def encode(frame, offset, target):
        source = os.path.join(pngs, runs.name(".png"))
        with open(source, "wb") as f:
            f.write(frame.png())
        # The hot spot is the picture's point that stands at the drawing position.
        groups.append(["--hotspot", "%d,%d" % (-offset[0], -offset[1]), Out(target + ".shp"), In(source)])

    for name, frames, offset in pictures.all_pictures().values():
        for i, frame in enumerate(frames):
            encode(frame, offset, os.path.join(folder, "%s%d" % (name, i)))
    # The scenery's shadows beside its pictures ("TREE0" casts "TREEs").
    for name, (frames, offset) in pictures.shadow_pictures().items():
        encode(frames[0], offset, os.path.join(folder, name))
    # The characters' pictures: each stem's five views.
    for name, (frames, offset) in pictures.character_pictures().items():
        for i, frame in enumerate(frames):
            encode(frame, offset, os.path.join(folder, "%s%d" % (name, i)))
    # The screens' own pictures and the window icons' frames, named by their path in the archive,
    # and the characters' shadows and marks.
    for name, (frames, offset) in {**pictures.screen_pictures(), **pictures.character_screen_pictures()}.items():
        encode(frames[0], offset, os.path.join(data2, *name.split("\\")))
    # Forty shapes to a run of shapetool ("encode A ; B ; ..."): a start of the tool costs more than
    # a small shape.
    for i in range(0, len(groups), 40):
        args = [shapetool, "encode"]
        for group in groups[i:i + 40]:
            args += ([";"] if len(args) > 2 else []) + group
        runs.submit(args)
    # Pictures loaded as files (the slots' face mask and logos).
    for name, data in pictures.file_pictures().items():
        target = os.path.join(data2, *name.split("\\"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


def font_file(pattern):
    """The file of the font that fontconfig picks for the pattern."""
    out = subprocess.run(["fc-match", "-f", "%{file}", pattern], check=True, capture_output=True, text=True)
    return out.stdout.strip()


def make_fonts(fonttool, folder, runs):
    os.makedirs(folder, exist_ok=True)
    runs.submit([fonttool, "glyphfont", "--codepage", "950", In(font_file("WenQuanYi Micro Hei")), "14",
                 Out(os.path.join(folder, "full14.fnt"))])
    runs.submit([fonttool, "glyphfont", "--half", "--outline", "--codepage", "950",
                 In(font_file("DejaVu Sans Mono:lang=en")), "14", Out(os.path.join(folder, "half14.fnt"))])


def battle_pass_season(now):
    """The demo's battle-pass file: season 1 from 30 days before `now` to 335 days after it (its
    tasks end a day earlier), in local time as the client reads it; level-up tickets are festival
    tokens (7001), the pass is the festival costume's ticket (5001). Its prizes are group 1, its
    daily tasks groups 11 (fixed) and 12 (one at random, renewed at 05:00), its weekly tasks 21 and
    22 (one at random, renewed on Monday 05:00)."""
    def stamp(seconds):
        return time.strftime("%y%m%d%H%M", time.localtime(seconds))
    day = 86400
    start, end = now - 30 * day, now + 335 * day
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            "<!-- The demo's battle-pass season, made by the demo build around the day of the build. -->\n"
            '<root>\n  <battlepass id="1" start_time="%s" end_time="%s" task_endtime="%s" openpay_itemid="5001"'
            ' uplevel_itemid="7001" prize_groupid="1" day_fixtask_groupid="11" day_randomtask_groupid="12"'
            ' day_randomtask_count="1" daytask_resettime="500" week_fixtask_groupid="21"'
            ' week_randomtask_groupid="22" week_randomtask_count="1" weektask_resettime="10500"/>\n</root>\n'
            % (stamp(start), stamp(end), stamp(end - day)))


class BuildError(Exception):
    """A failure of the build, with the message that names what failed."""


# The files the loaders open by fixed names (beside those the define file names).
FIXED_FILES = ["setting\\shop.xml", "setting\\fuse.xml", "setting\\star_client.xml", "setting\\chardef.xml",
               "setting\\actboard.xml", "setting\\battlepass.xml", "setting\\battlepassprize.xml",
               "setting\\battlepasstask.xml", "setting\\BattlePass.ini", "setting\\rewardcondition.xml",
               "setting\\rewardcondition_schedule.xml", "setting\\worldboss.xml", "setting\\pet_inlay.xml",
               "setting\\system_global.xml", "server.xml"]
LOOSE_FILES = ["language.ini", "veyrun.ini"]
# Languages checked: 1 (Big5, the "big5" folders) and 4 (English, the "eng" folders).
LANGUAGES = (1, 4)


def find_path(root, path):
    """The file under root that a data path names (either separator, any letter case), or None."""
    here = root
    for part in path.replace("\\", "/").split("/"):
        if not part:
            continue
        try:
            names = os.listdir(here)
        except OSError:
            return None
        match = [n for n in names if n.lower() == part.lower()]
        if not match:
            return None
        here = os.path.join(here, match[0])
    return here if os.path.isfile(here) else None


def define_file_paths(system_file):
    """(element, path) for every file the define file names: the tables' "load" values (attribute
    or child elements) and the string node's "load" and "sheet" values."""
    import xml.etree.ElementTree as ET
    root = ET.parse(system_file).getroot()
    out = []
    for node in root:
        if node.tag in ("charset", "font", "window", "script", "object") or not isinstance(node.tag, str):
            continue
        for key in ("load", "sheet"):
            if node.get(key):
                out.append((node.tag, node.get(key)))
            for child in node.findall(key):
                if child.text and child.text.strip():
                    out.append((node.tag, child.text.strip()))
    return out


def localized(path):
    """The English folder's path for a path with a "big5" component (string, sheet and quest files)."""
    parts = path.replace("/", "\\").split("\\")
    return "\\".join("eng" if p.lower() == "big5" else p for p in parts)


def check_listed_files(staging):
    missing = []
    for name in FIXED_FILES:
        if not find_path(staging, name):
            missing.append("missing fixed file %s" % name)
    system = find_path(staging, "setting\\system_global.xml")
    if system:
        for tag, path in define_file_paths(system):
            for p in (path, localized(path)) if tag in ("string", "quest") else (path,):
                if not find_path(staging, p):
                    missing.append("missing file %s (named by the define file's \"%s\" element)" % (p, tag))
    if missing:
        raise BuildError("\n".join(missing))


def check_window_ids(staging):
    """No id is defined twice among the window files the define file lists: the client reads them
    all in turn, and a later file's definition would silently replace an earlier one's (windows
    and templates share one table, colours and icons have their own)."""
    import xml.etree.ElementTree as ET
    system = find_path(staging, "setting\\system_global.xml")
    if not system:
        return
    spaces = {"template": "window", "window": "window", "color": "colour", "icon": "icon"}
    first = {}
    clashes = []
    for node in ET.parse(system).getroot().iter("window"):
        for load in node.findall("load"):
            name = (load.text or "").strip()
            path = find_path(staging, name) if name else None
            if not path:
                continue
            try:
                root = ET.parse(path).getroot()
            except ET.ParseError as e:
                raise BuildError("%s: %s" % (name, e))
            for tag, space in spaces.items():
                for e in root.iter(tag):
                    text = (e.get("id") or "").strip()
                    try:
                        key = (space, int(text, 0))
                    except ValueError:
                        continue
                    if key in first:
                        clashes.append("%s id %d of %s is defined in %s already" % (space, key[1], name, first[key]))
                    else:
                        first[key] = name
    if clashes:
        raise BuildError("\n".join(clashes))


def datatool_check(datatool, folder, where, languages=LANGUAGES):
    """`datatool check` in both languages: the load succeeds, both string tables hold texts, and
    every table (Mall excepted: the load never fills it) and store holds at least one record."""
    for language in languages:
        r = subprocess.run([datatool, "check", "--language", str(language), folder], capture_output=True)
        out = r.stdout.decode("utf-8", "replace")
        err = r.stderr.decode("utf-8", "replace")
        problems = [l for l in err.splitlines() if "failed" in l or "cannot" in l]
        problems += ["step %s failed" % " ".join(l.split()[1:3]) for l in out.splitlines()
                     if l.startswith("step ") and l.endswith(" failed")]
        for line in out.splitlines():
            words = line.split()
            # The Mall table is listed, but no load step fills it.
            if words[:1] == ["table"] and len(words) == 4 and words[2] == "0" and words[1] != "Mall":
                problems.append("table %s has no record" % words[1])
            elif words[:1] == ["store"] and len(words) == 3 and words[2] == "0":
                problems.append("store %s has no record" % words[1])
            elif words[:1] == ["strings"] and "0" in words[1:]:
                problems.append("the string tables are empty (%s)" % line)
        if r.returncode != 0 or problems:
            if not problems:
                problems = ["load failed"]
            raise BuildError("datatool check on %s, language %d:\n  %s" % (where, language, "\n  ".join(problems)))


def read_text_ids(source):
    ids = []
    with open(os.path.join(source, "text_ids.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                ids.append(int(line))
    return ids


def string_files(staging):
    """Per language checked, the staged message files the define file's "string" element names."""
    system = find_path(staging, "setting\\system_global.xml")
    names = [path for tag, path in define_file_paths(system) if tag == "string"] if system else []
    return {language: [p for p in (find_path(staging, n if language == 1 else localized(n)) for n in names) if p]
            for language in LANGUAGES}


def check_text_ids_in_files(staging, ids):
    """The quick check, before any tool runs: every listed text id has a non-empty text in the
    staged message files of both languages."""
    import xml.etree.ElementTree as ET
    empty = []
    for language, files in string_files(staging).items():
        texts = {}
        for path in files:
            try:
                for e in ET.parse(path).getroot().iter("string"):
                    if e.get("id", "").strip().lstrip("-").isdigit():
                        texts.setdefault(int(e.get("id")), e.get("text") or "")
            except ET.ParseError as e:
                raise BuildError("%s: %s" % (os.path.relpath(path, staging), e))
        empty += ["text id %d is empty in language %d" % (t, language) for t in ids if not texts.get(t)]
    if empty:
        raise BuildError("\n".join(empty))


def check_text_ids(datatool, folder, ids, runs):
    """Every listed text id is non-empty in both languages as the client reads it (`datatool
    msg`); skipped when the same datatool found the same staged tree clean before."""
    h = hashlib.sha256(("%s %s" % (Runs.tool_identity(datatool), ids)).encode())
    h.update(tree_digest(folder).encode())
    stamp = runs.keep("text-ids-" + h.hexdigest())
    if os.path.isfile(stamp):
        return

    def texts(language):
        """The ids whose text is empty in one language, from one datatool run over all of them."""
        # Several ids make datatool write "<id>\t<text>" lines (one id alone is written bare).
        listed = [str(t) for t in ids] * (2 if len(ids) == 1 else 1)
        r = subprocess.run([datatool, "msg", "--language", str(language), folder] + listed, capture_output=True)
        if r.returncode != 0:
            raise BuildError("datatool msg, language %d:\n%s" % (language, r.stderr.decode("utf-8", "replace")))
        found = {}
        for line in r.stdout.split(b"\n"):
            text_id, tab, text = line.partition(b"\t")
            if tab:
                found[int(text_id)] = text
        return [(language, t) for t in ids if not found.get(t)]

    with ThreadPoolExecutor(max_workers=len(LANGUAGES)) as pool:
        results = [e for part in pool.map(texts, LANGUAGES) for e in part]
    empty = ["text id %d is empty in language %d" % (t, l) for l, t in results]
    if empty:
        raise BuildError("\n".join(empty))
    with open(stamp, "w") as f:
        f.write("clean\n")


def tool(build, name):
    path = os.path.join(build, "tools", name, name)
    if not os.path.isfile(path):
        raise BuildError("missing tool %s (build it first)" % path)
    return path


def build(build_tree, source, out):
    paktool, shapetool, datatool = (tool(build_tree, n) for n in ("paktool", "shapetool", "datatool"))
    fonttool = os.path.join(build_tree, "tools", "fonttool", "fonttool")
    wndtool = os.path.join(build_tree, "tools", "wndtool", "wndtool")
    worldkit = os.path.join(TOOLS, "worldkit", "worldkit.py")
    kibra_asm = os.path.join(TOOLS, "kibra-asm", "kibra_asm.py")
    for name in LOOSE_FILES:
        if not os.path.isfile(os.path.join(source, name)):
            raise BuildError("missing fixed file %s" % name)
    text_ids = read_text_ids(source)

    game = os.path.abspath(out)
    cache = os.path.join(os.path.dirname(game), "cache")
    runs = Runs(cache)
    try:
        with tempfile.TemporaryDirectory() as work:
            build_in(work, runs, source, game, text_ids, paktool, shapetool, datatool, fonttool, worldkit, kibra_asm)
    finally:
        runs.close()
    for name in LOOSE_FILES:
        shutil.copy(os.path.join(source, name), os.path.join(game, name))
    write(os.path.join(game, "veyrun.bmp"), bmp(32, 32, (40, 90, 160)))
    # The same load again through the archives, and the window files of the define file's window
    # lists, read from the game folder as the client reads them (the scripts their "script" nodes
    # name included), side by side.
    checks = [lambda language=language: datatool_check(datatool, game, "the game folder", (language,))
              for language in LANGUAGES]
    if os.path.isfile(wndtool):
        def window_check():
            r = subprocess.run([wndtool, "check"], cwd=game, capture_output=True, text=True)
            if r.returncode != 0:
                raise BuildError("wndtool check on the game folder:\n" + r.stdout + r.stderr)
        checks.append(window_check)
    with ThreadPoolExecutor(max_workers=len(checks)) as pool:
        for f in [pool.submit(c) for c in checks]:
            f.result()
    runs.prune()
    print("build_demo.py: %s: %d tool runs made, %d taken from %s" % (out, runs.made, runs.reused, cache))


def build_in(work, runs, source, game, text_ids, paktool, shapetool, datatool, fonttool, worldkit, kibra_asm):
    stage = {name: os.path.join(work, name) for name in ("data1", "data2", "music")}
    # The demo maps (the town, stage 1; the field, stage 2; the house map) with their Stage rows
    # and names, and the world map's pages (worldkit worldpage), made while the settings are
    # staged.
    tiles = os.path.join(work, "tiles")
    descs = os.path.join(os.path.dirname(worldkit), "demo")
    runs.submit([sys.executable, worldkit, "demo", In(descs), "-o", Out(tiles)])
    pages = os.path.join(work, "worldpages")
    runs.submit([sys.executable, worldkit, "worldpage", In(os.path.join(source, "world_pages.desc")), "-o", Out(pages)])
    # data1: settings, strings and server.xml, as they are in the source tree; the battle pass's
    # season is made around the day of the build.
    shutil.copytree(os.path.join(source, "setting"), os.path.join(stage["data1"], "setting"))
    write(os.path.join(stage["data1"], "setting", "battlepass.xml"), battle_pass_season(time.time()).encode("utf-8"))
    # The characters' and the cursors' object definitions are made with their pictures.
    sys.path.insert(0, source)
    import pictures
    with open(os.path.join(stage["data1"], "setting", "objects.def"), "a", encoding="utf-8") as f:
        f.write(pictures.character_definitions())
        f.write(pictures.cursor_definitions())
    if os.path.isfile(os.path.join(source, "server.xml")):
        shutil.copy(os.path.join(source, "server.xml"), os.path.join(stage["data1"], "server.xml"))
    # One identity block of the colour remap table.
    write(os.path.join(stage["data1"], "setting", "stables.dat"), b"".join(struct.pack("<H", c) for c in range(65536)))
    # The object footprints of the scenery that blocks cells: a tree blocks its cell, a rock
    # two, a house the six cells of its front by three deep, a lamp post its cell.
    write(os.path.join(stage["data1"], "setting", "veyrun.tic"),
          footprints([(6201, "tree", 1, (0, 24), [(0, 0)]), (6202, "rock", 1, (8, 12), [(0, 0), (1, 0)]),
                      (6203, "house", 1, (0, 48), [(x, y) for y in range(3) for x in range(-2, 3)]),
                      (6204, "lamp", 1, (0, 8), [(0, 0)])]))
    runs.wait()
    # The maps' Stage rows and names; the readers' manifests go beside the game folder (the local
    # test server's checks of its world file read them).
    shutil.copy(os.path.join(tiles, "setting", "stage.xml"), os.path.join(stage["data1"], "setting", "stage.xml"))
    for lang in ("big5", "eng"):
        shutil.copy(os.path.join(tiles, "setting", "string", lang, "stage_sheet.xml"),
                    os.path.join(stage["data1"], "setting", lang, "stage_sheet.xml"))

    # The loose staged settings: the files, the texts, the whole load in both languages.
    check_listed_files(stage["data1"])
    check_window_ids(stage["data1"])
    check_text_ids_in_files(stage["data1"], text_ids)
    datatool_check(datatool, stage["data1"], "the staging tree")
    check_text_ids(datatool, stage["data1"], text_ids, runs)

    # data2: the null shape, the weather sprites, the scripts and the terrain brush.
    nullpng = os.path.join(work, "nullshp.png")
    write(nullpng, png(8, 8, (255, 0, 255)))
    os.makedirs(os.path.join(stage["data2"], "shape"), exist_ok=True)
    runs.submit([shapetool, "encode", Out(os.path.join(stage["data2"], "shape", "nullshp.shp")), In(nullpng)])
    for name, rows in weather_sprites().items():
        picture = os.path.join(work, name + ".png")
        write(picture, png_rgba(rows))
        runs.submit([shapetool, "encode", Out(os.path.join(stage["data2"], "shape", name + ".shp")), In(picture)])
    # The pictures of pictures.py, as shapes: taken whole from the cache while pictures.py, this
    # script and shapetool are unchanged (drawing them takes longer than any other step).
    key = runs.key([shapetool, "pictures", In(os.path.join(source, "pictures.py")), In(os.path.abspath(__file__))])
    kept = runs.keep(key)
    if not os.path.isdir(kept):
        made = os.path.join(work, "picture-shapes")
        make_object_pictures(source, shapetool, work, os.path.join(made, "shape", "demo"), made, runs)
        runs.wait()
        part = tempfile.mkdtemp(dir=runs.folder, prefix=".part-")
        shutil.copytree(made, os.path.join(part, "0"))
        try:
            os.rename(os.path.join(part, "0"), kept)
        except OSError:
            pass
        shutil.rmtree(part, ignore_errors=True)
    shutil.copytree(kept, stage["data2"], dirs_exist_ok=True)
    for name, rows in overscan_guides().items():
        picture = os.path.join(work, name + ".png")
        write(picture, png_rgba(rows))
        runs.submit([shapetool, "encode", Out(os.path.join(stage["data2"], "shape", "PS3", name + ".shp")), In(picture)])
    for name in sorted(os.listdir(os.path.join(source, "script"))):
        if name.endswith(".kasm"):
            runs.submit([sys.executable, kibra_asm, "-o",
                         Out(os.path.join(stage["data2"], "script", name[:-len(".kasm")] + ".so")),
                         In(os.path.join(source, "script", name))])
    os.makedirs(os.path.join(stage["data2"], "script"), exist_ok=True)
    for name in sorted(os.listdir(os.path.join(source, "script"))):
        if name.endswith(".lua"):
            shutil.copy(os.path.join(source, "script", name), os.path.join(stage["data2"], "script", name))
    shutil.copytree(os.path.join(tiles, "brush"), os.path.join(stage["data2"], "brush"))
    shutil.copytree(os.path.join(tiles, "map"), os.path.join(stage["data2"], "map"))
    manifests = os.path.join(os.path.dirname(game), "manifest")
    if os.path.isdir(manifests):
        shutil.rmtree(manifests)
    shutil.copytree(os.path.join(tiles, "manifest"), manifests)
    shutil.copy(os.path.join(tiles, "brush", "demo.b01"), os.path.join(stage["data2"], "brush", "brush.b5a"))
    # Each map's mini-map picture as the shape its Stage row names ("smap = smap\town"), and the
    # same picture as the world map's stage picture (that name followed by "m").
    for n in sorted(os.listdir(descs)):
        if not n.endswith(".desc"):
            continue
        with open(os.path.join(descs, n), encoding="utf-8") as f:
            names = [l.split("=", 1)[1].strip() for l in f if l.split("=", 1)[0].strip() == "smap"]
        if not names:
            continue
        picture = os.path.join(tiles, "smap", n[:-len(".desc")] + ".png")
        target = os.path.join(stage["data2"], "shape", *names[0].split("\\"))
        for suffix in ("", "m"):
            runs.submit([shapetool, "encode", Out(target + suffix + ".shp"), In(picture)])

    # The world map's pages: the map files of every world and size set beside the maps, and the
    # world pictures as the shapes "smap\world<n>".
    for name in sorted(os.listdir(os.path.join(pages, "map"))):
        shutil.copy(os.path.join(pages, "map", name), os.path.join(stage["data2"], "map", name))
    for name in sorted(os.listdir(os.path.join(pages, "smap"))):
        runs.submit([shapetool, "encode", Out(os.path.join(stage["data2"], "shape", "smap", name[:-len(".png")] + ".shp")),
                     In(os.path.join(pages, "smap", name))])

    # The fonts the define file's "font" elements name: glyph files of the Big5 characters
    # (WenQuanYi Micro Hei) and of the half-width ones (DejaVu Sans, outlined), made from the
    # Debian font packages fonts-wqy-microhei and fonts-dejavu-core.
    if os.path.isfile(fonttool):
        make_fonts(fonttool, os.path.join(stage["data2"], "font"), runs)

    # music: the login theme and the field's music, a second of tone each; the town's day tune
    # (a plucked arpeggio in C), its night tune (slow sine notes in A minor) and the tune of
    # a dead character, each note made by sox and the notes joined by sox.
    music = os.path.join(stage["music"], "music")
    os.makedirs(music, exist_ok=True)
    for name, freq in (("39.ogg", 440), ("01.ogg", 330)):
        runs.submit(["sox", "-n", "-r", "22050", "-c", "1", Out(os.path.join(music, name)),
                     "synth", "1", "sine", str(freq), "vol", "0.3"])
    tunes = {
        "02.ogg": ("pluck", 0.25, (262, 330, 392, 523, 392, 330, 262, 330, 392, 523, 659, 523)),
        "03.ogg": ("sine", 0.5, (220, 262, 330, 262, 220, 196)),
        "24.ogg": ("sine", 0.6, (247, 220, 196, 165)),
    }
    notes = os.path.join(work, "notes")
    for name, (wave, length, tones) in tunes.items():
        for k, freq in enumerate(tones):
            runs.submit(["sox", "-n", "-r", "22050", "-c", "1", Out(os.path.join(notes, "%s.%02d.wav" % (name, k))),
                         "synth", str(length), wave, str(freq), "fade", "0.01", str(length), "0.05", "vol", "0.3"])
    # The elder's voice ("voice\\elder1.ogg", the first voice name of NPC 1) and the numbered
    # voice file of NPC 1, index 0: two short gliding tones each, like a murmured greeting.
    voice = os.path.join(stage["music"], "voice")
    for name, (low, high) in (("elder1.ogg", (180, 260)), ("npc0000100.ogg", (200, 300))):
        runs.submit(["sox", "-n", "-r", "22050", "-c", "1", Out(os.path.join(voice, name)), "synth", "0.3", "sine",
                     "%d-%d" % (low, high), "sine", "%d-%d" % (high, low), "fade", "0.02", "0.3", "0.08",
                     "vol", "0.3", "repeat", "1"])
    # The fight's sounds ("sound\\<name>"): a hit is a short falling thud, a miss a rising whoosh
    # of noise, effect 32 a chime.
    sound = os.path.join(stage["music"], "sound")
    os.makedirs(sound, exist_ok=True)
    for name, synth in (("hit.wav", ["synth", "0.12", "sine", "180-60", "vol", "0.5"]),
                        ("miss.wav", ["synth", "0.15", "pinknoise", "fade", "0.05", "0.15", "0.05", "vol", "0.2"]),
                        ("effect032.wav", ["synth", "0.4", "sine", "880", "sine", "1320", "fade", "0", "0.4", "0.3",
                                           "vol", "0.3"])):
        runs.submit(["sox", "-n", "-r", "22050", "-c", "1", Out(os.path.join(sound, name))] + synth)
    runs.wait()
    for name, (wave, length, tones) in tunes.items():
        parts = [In(os.path.join(notes, "%s.%02d.wav" % (name, k))) for k in range(len(tones))]
        runs.submit(["sox"] + parts + [Out(os.path.join(music, name))])
    runs.wait()

    # The three archives, side by side.
    if os.path.isdir(game):
        shutil.rmtree(game)
    os.makedirs(game)
    for name, kind in (("data1", ["--paks"]), ("data2", ["--own"]), ("music", [])):
        runs.submit([paktool, "create"] + kind + ["--root", Place(stage[name]), Out(os.path.join(game, name + ".pak")),
                                                  Place(stage[name])], reads=[stage[name]])
    runs.wait()


def main():
    ap = argparse.ArgumentParser(description="Builds the demo game folder.")
    ap.add_argument("--tools", required=True, help="the build tree holding tools/<name>/<name>")
    ap.add_argument("source", help="the demo's source tree (content/demo)")
    ap.add_argument("out", help="the game folder to write")
    o = ap.parse_args()
    try:
        build(os.path.abspath(o.tools), os.path.abspath(o.source), o.out)
    except BuildError as e:
        print("build_demo.py: %s" % e, file=sys.stderr)
        return 1
    except subprocess.CalledProcessError as e:
        print("build_demo.py: %s failed with status %d" % (" ".join(map(str, e.cmd)), e.returncode), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
