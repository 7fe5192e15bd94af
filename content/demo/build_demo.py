#!/usr/bin/env python3
"""Builds the demo game folder from content/demo: copies the text files, makes the generated
files (music with sox, the null shape, the weather sprites and the object pictures of pictures.py
with shapetool, the colour remap table, the terrain brush, the demo maps with their Stage rows
and names from worldkit, and the logo script with kibra-asm) and packs them with paktool into the
archives a game folder holds: data1.pak ("PAKS": settings, strings, object footprints,
server.xml), data2.pak (shapes, maps, fonts, scripts), music.pak (music and sounds). The maps'
manifests go to manifest/ beside the game folder. language.ini, veyrun.ini and the window icon
stay loose.

    build_demo.py --out GAME --paktool P --shapetool S [--worldkit W] [--kibra-asm K]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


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


def make_object_pictures(shapetool, work, folder, data2):
    """Every object picture of pictures.py as shape files NAME0, NAME1, ... (one per frame), and the
    screens' pictures under their own names."""
    sys.path.insert(0, HERE)
    import pictures
    os.makedirs(folder, exist_ok=True)
    def encode(frame, offset, target):
        source = os.path.join(work, os.path.basename(target) + ".png")
        with open(source, "wb") as f:
            f.write(frame.png())
        # The hot spot is the picture's point that stands at the drawing position.
        os.makedirs(os.path.dirname(target), exist_ok=True)
        run([shapetool, "encode", "--hotspot", "%d,%d" % (-offset[0], -offset[1]), target + ".shp", source])

    for name, frames, offset in pictures.all_pictures().values():
        for i, frame in enumerate(frames):
            encode(frame, offset, os.path.join(folder, "%s%d" % (name, i)))
    # The screens' own pictures and the window icons' frames, named by their path in the archive.
    for name, (frames, offset) in pictures.screen_pictures().items():
        encode(frames[0], offset, os.path.join(data2, *name.split("\\")))


def font_file(pattern):
    """The file of the font that fontconfig picks for the pattern."""
    out = subprocess.run(["fc-match", "-f", "%{file}", pattern], check=True, capture_output=True, text=True)
    return out.stdout.strip()


def make_fonts(fonttool, folder):
    os.makedirs(folder, exist_ok=True)
    run([fonttool, "glyphfont", "--codepage", "950", font_file("WenQuanYi Micro Hei"), "14",
         os.path.join(folder, "full14.fnt")])
    run([fonttool, "glyphfont", "--half", "--outline", "--codepage", "950", font_file("DejaVu Sans:lang=en"), "14",
         os.path.join(folder, "half14.fnt")])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--paktool", required=True)
    ap.add_argument("--shapetool", required=True)
    ap.add_argument("--worldkit", default=os.path.join(HERE, "..", "..", "tools", "worldkit", "worldkit.py"))
    ap.add_argument("--kibra-asm", default=os.path.join(HERE, "..", "..", "tools", "kibra-asm", "kibra_asm.py"))
    ap.add_argument("--wndtool")
    ap.add_argument("--fonttool")
    o = ap.parse_args()

    game = os.path.abspath(o.out)
    with tempfile.TemporaryDirectory() as work:
        stage = {name: os.path.join(work, name) for name in ("data1", "data2", "music")}
        # data1: settings, strings and server.xml, as they are in the source tree.
        shutil.copytree(os.path.join(HERE, "setting"), os.path.join(stage["data1"], "setting"))
        shutil.copy(os.path.join(HERE, "server.xml"), os.path.join(stage["data1"], "server.xml"))
        # One identity block of the colour remap table.
        write(os.path.join(stage["data1"], "setting", "stables.dat"), b"".join(struct.pack("<H", c) for c in range(65536)))
        # The object footprints: a tree that blocks its cell and a rock that blocks two.
        write(os.path.join(stage["data1"], "setting", "veyrun.tic"),
              footprints([(1, "tree", 1, (0, 24), [(0, 0)]), (2, "rock", 1, (8, 12), [(0, 0), (1, 0)])]))

        # data2: the null shape, the weather sprites, the logo script and the terrain brush.
        nullpng = os.path.join(work, "nullshp.png")
        write(nullpng, png(8, 8, (255, 0, 255)))
        os.makedirs(os.path.join(stage["data2"], "shape"), exist_ok=True)
        run([o.shapetool, "encode", os.path.join(stage["data2"], "shape", "nullshp.shp"), nullpng])
        for name, rows in weather_sprites().items():
            picture = os.path.join(work, name + ".png")
            write(picture, png_rgba(rows))
            run([o.shapetool, "encode", os.path.join(stage["data2"], "shape", name + ".shp"), picture])
        make_object_pictures(o.shapetool, work, os.path.join(stage["data2"], "shape", "demo"), stage["data2"])
        os.makedirs(os.path.join(stage["data2"], "shape", "PS3"), exist_ok=True)
        for name, rows in overscan_guides().items():
            picture = os.path.join(work, name + ".png")
            write(picture, png_rgba(rows))
            run([o.shapetool, "encode", os.path.join(stage["data2"], "shape", "PS3", name + ".shp"), picture])
        os.makedirs(os.path.join(stage["data2"], "script"), exist_ok=True)
        run([sys.executable, o.kibra_asm, "-o", os.path.join(stage["data2"], "script", "logo.so"),
             os.path.join(HERE, "script", "logo.kasm")])
        for name in sorted(os.listdir(os.path.join(HERE, "script"))):
            if name.endswith(".lua"):
                shutil.copy(os.path.join(HERE, "script", name), os.path.join(stage["data2"], "script", name))
        tiles = os.path.join(work, "tiles")
        run([sys.executable, o.worldkit, "demo", os.path.join(os.path.dirname(o.worldkit), "demo"), "-o", tiles])
        shutil.copytree(os.path.join(tiles, "brush"), os.path.join(stage["data2"], "brush"))
        # The demo maps (the town, stage 1; the field, stage 2; the house map) with their Stage rows
        # and names; the readers' manifests go beside the game folder (the local test server's
        # checks of its world file read them).
        shutil.copytree(os.path.join(tiles, "map"), os.path.join(stage["data2"], "map"))
        shutil.copy(os.path.join(tiles, "setting", "stage.xml"), os.path.join(stage["data1"], "setting", "stage.xml"))
        for lang in ("big5", "eng"):
            shutil.copy(os.path.join(tiles, "setting", "string", lang, "stage_sheet.xml"),
                        os.path.join(stage["data1"], "setting", lang, "stage_sheet.xml"))
        manifests = os.path.join(os.path.dirname(os.path.abspath(o.out)), "manifest")
        if os.path.isdir(manifests):
            shutil.rmtree(manifests)
        shutil.copytree(os.path.join(tiles, "manifest"), manifests)
        shutil.copy(os.path.join(tiles, "brush", "demo.b01"), os.path.join(stage["data2"], "brush", "brush.b5a"))
        # Each map's mini-map picture as the shape its Stage row names ("smap = smap\town"), and the
        # same picture as the world map's stage picture (that name followed by "m").
        descs = os.path.join(os.path.dirname(o.worldkit), "demo")
        for n in sorted(os.listdir(descs)):
            if not n.endswith(".desc"):
                continue
            with open(os.path.join(descs, n), encoding="utf-8") as f:
                names = [l.split("=", 1)[1].strip() for l in f if l.split("=", 1)[0].strip() == "smap"]
            if not names:
                continue
            picture = os.path.join(tiles, "smap", n[:-len(".desc")] + ".png")
            target = os.path.join(stage["data2"], "shape", *names[0].split("\\"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            for suffix in ("", "m"):
                run([o.shapetool, "encode", target + suffix + ".shp", picture])

        # The fonts the define file's "font" elements name: glyph files of the Big5 characters
        # (WenQuanYi Micro Hei) and of the half-width ones (DejaVu Sans, outlined), made from the
        # Debian font packages fonts-wqy-microhei and fonts-dejavu-core.
        if o.fonttool:
            make_fonts(o.fonttool, os.path.join(stage["data2"], "font"))

        # music: the login theme and the first field's music, a second of tone each.
        os.makedirs(os.path.join(stage["music"], "music"), exist_ok=True)
        for name, freq in (("39.ogg", 440), ("01.ogg", 330)):
            run(["sox", "-n", "-r", "22050", "-c", "1", os.path.join(stage["music"], "music", name),
                 "synth", "1", "sine", str(freq), "vol", "0.3"])

        if os.path.isdir(game):
            shutil.rmtree(game)
        os.makedirs(game)
        run([o.paktool, "create", "--paks", "--root", stage["data1"], os.path.join(game, "data1.pak"), stage["data1"]])
        run([o.paktool, "create", "--root", stage["data2"], os.path.join(game, "data2.pak"), stage["data2"]])
        run([o.paktool, "create", "--root", stage["music"], os.path.join(game, "music.pak"), stage["music"]])
    for name in ("language.ini", "veyrun.ini"):
        shutil.copy(os.path.join(HERE, name), os.path.join(game, name))
    # The window files of the define file's window lists must pass the content check, read from the
    # game folder as the client reads them (the scripts their "script" nodes name included).
    if o.wndtool:
        subprocess.run([o.wndtool, "check"], check=True, cwd=game)
    write(os.path.join(game, "veyrun.bmp"), bmp(32, 32, (40, 90, 160)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
