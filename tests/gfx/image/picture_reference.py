#!/usr/bin/env python3
"""Reference pictures for the picture tests, made with outside tools (cjpeg, djpeg, jpegtran, PIL).

  jpeg SOURCE.ppm OUT.jpg [cjpeg options...]  JPEG made by cjpeg (--app12, --com add markers)
  kinds JPG OUTPREFIX                         djpeg of JPG in output kinds 0-5 (OUTPREFIX.kN)
  tiles JPG TW TH OUTPREFIX                   every tile of the grid cropped by jpegtran, decoded
                                              by djpeg, in kinds 0-3 (OUTPREFIX.kN, tiles in
                                              row-major order, each TW*TH pixels)
  source W H SEED OUT.ppm|OUT.pgm             a test picture with gradients and noise
  png KIND OUT.png PREFIX                     PNG fixture of a kind; expected RGB565 in OUT.png.565
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib


def read_pnm(data):
    # P5 or P6, maxval 255
    parts = []
    pos = 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] != b'\n':
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    pos += 1
    magic, w, h = parts[0], int(parts[1]), int(parts[2])
    comps = 3 if magic == b'P6' else 1
    pixels = data[pos:pos + w * h * comps]
    rgb = []
    for i in range(w * h):
        if comps == 3:
            rgb.append((pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]))
        else:
            g = pixels[i]
            rgb.append((g, g, g))
    return w, h, rgb


def f5r(c):
    return (c >> 3) | ((c >> 2) & 1)


def kind_bytes(kind, rgb):
    out = bytearray()
    for r, g, b in rgb:
        if kind == 0:
            out += struct.pack('<H', (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
        elif kind == 1:
            out += struct.pack('<H', (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
        elif kind == 2:
            out += struct.pack('<H', f5r(r) << 11 | (g >> 2) << 5 | f5r(b))
        elif kind == 3:
            out += struct.pack('<H', f5r(r) << 10 | f5r(g) << 5 | f5r(b))
        elif kind == 4:
            out += bytes((b, g, r))
        else:
            out += struct.pack('<I', 0xFF000000 | r << 16 | g << 8 | b)
    return bytes(out)


def djpeg(data):
    return subprocess.run(['djpeg', '-pnm'], input=data, stdout=subprocess.PIPE, check=True).stdout


def add_marker(data, code, seg):
    # right after SOI, and again right before SOS
    marker = bytes((0xFF, code)) + struct.pack('>H', len(seg) + 2) + seg
    sos = data.index(b'\xff\xda')
    return data[:2] + marker + data[2:sos] + marker + data[sos:]


def cmd_jpeg(args):
    src, out = args[0], args[1]
    opts = [a for a in args[2:] if a not in ('--app12', '--com')]
    data = subprocess.run(['cjpeg'] + opts + [src], stdout=subprocess.PIPE, check=True).stdout
    if '--app12' in args[2:]:
        data = add_marker(data, 0xEC, b'Ducky\x00' + bytes(range(40)))
    if '--com' in args[2:]:
        data = add_marker(data, 0xFE, b'a comment marker')
    open(out, 'wb').write(data)


def cmd_kinds(args):
    w, h, rgb = read_pnm(djpeg(open(args[0], 'rb').read()))
    for kind in range(6):
        open('%s.k%d' % (args[1], kind), 'wb').write(kind_bytes(kind, rgb))


def cmd_tiles(args):
    jpg, tw, th, prefix = args[0], int(args[1]), int(args[2]), args[3]
    data = open(jpg, 'rb').read()
    w, h, _ = read_pnm(djpeg(data))
    outs = [bytearray() for _ in range(4)]
    for ty in range(h // th):
        for tx in range(w // tw):
            crop = subprocess.run(['jpegtran', '-crop', '%dx%d+%d+%d' % (tw, th, tx * tw, ty * th)],
                                  input=data, stdout=subprocess.PIPE, check=True).stdout
            cw, ch, rgb = read_pnm(djpeg(crop))
            assert (cw, ch) == (tw, th)
            for kind in range(4):
                outs[kind] += kind_bytes(kind, rgb)
    for kind in range(4):
        open('%s.k%d' % (prefix, kind), 'wb').write(bytes(outs[kind]))


def cmd_source(args):
    w, h, seed, out = int(args[0]), int(args[1]), int(args[2]), args[3]
    rnd = random.Random(seed)
    grey = out.endswith('.pgm')
    body = bytearray()
    for y in range(h):
        for x in range(w):
            r = (x * 255 // max(w - 1, 1) + rnd.randint(-40, 40)) & 0xFF
            g = (y * 255 // max(h - 1, 1) + rnd.randint(-40, 40)) & 0xFF
            b = ((x * y) + rnd.randint(0, 255)) & 0xFF
            if grey:
                body.append((r + g + b) // 3)
            else:
                body += bytes((r, g, b))
    head = ('P5' if grey else 'P6') + '\n%d %d\n255\n' % (w, h)
    open(out, 'wb').write(head.encode() + bytes(body))


def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)


def raw_png(w, h, depth, colour, rows, palette=None):
    out = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0))
    if palette:
        out += png_chunk(b'PLTE', b''.join(bytes(c) for c in palette))
    out += png_chunk(b'IDAT', zlib.compress(b''.join(b'\x00' + r for r in rows)))
    return out + png_chunk(b'IEND', b'')


def to565(r, g, b):
    return struct.pack('<H', (r & 0xF8) << 8 | (g & 0xFC) << 3 | (b >> 3))


def cmd_png(args):
    """PNG fixtures: grey8 grey16 greyalpha rgb8 rgb16 rgba palette palette1 palette2 palette4 interlaced."""
    from PIL import Image
    kind, out = args[0], args[1]
    rnd = random.Random(kind)
    w, h = 13, 7
    expected = None
    if kind in ('grey16', 'rgb16'):
        chans = 1 if kind == 'grey16' else 3
        vals = [[rnd.randint(0, 65535) for _ in range(w * chans)] for _ in range(h)]
        rows = [b''.join(struct.pack('>H', v) for v in row) for row in vals]
        data = raw_png(w, h, 16, 0 if chans == 1 else 2, rows)
        expected = b''
        for row in vals:
            for x in range(w):
                px = [v >> 8 for v in row[x * chans:(x + 1) * chans]]
                if chans == 1:
                    px = px * 3
                expected += to565(*px)
    elif kind in ('palette1', 'palette2', 'palette4'):
        depth = int(kind[-1])
        pal = [(rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)) for _ in range(1 << depth)]
        per = 8 // depth
        rows = []
        for y in range(h):
            idx = [rnd.randint(0, (1 << depth) - 1) for _ in range(w)]
            row = bytearray((w + per - 1) // per)
            for x, i in enumerate(idx):
                row[x // per] |= i << (8 - depth * (x % per + 1))
            rows.append(bytes(row))
        data = raw_png(w, h, depth, 3, rows, pal)
    else:
        modes = {'grey8': 'L', 'greyalpha': 'LA', 'rgb8': 'RGB', 'rgba': 'RGBA', 'palette': 'P', 'interlaced': 'RGB'}
        mode = modes[kind]
        img = Image.new(mode, (w, h))
        px = []
        for y in range(h):
            for x in range(w):
                if mode == 'L':
                    px.append(rnd.randint(0, 255))
                elif mode == 'LA':
                    px.append((rnd.randint(0, 255), rnd.randint(0, 255)))
                elif mode == 'P':
                    px.append(rnd.randint(0, 99))
                elif mode == 'RGBA':
                    px.append((rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)))
                else:
                    px.append((rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255)))
        img.putdata(px)
        if mode == 'P':
            img.putpalette([rnd.randint(0, 255) for _ in range(100 * 3)])
        fd, tmp = tempfile.mkstemp(suffix='.png')
        os.close(fd)
        img.save(tmp, interlace=(kind == 'interlaced'))
        data = open(tmp, 'rb').read()
        os.unlink(tmp)
    if expected is None:
        img = Image.open(__import__('io').BytesIO(data))
        rgb = img.convert('RGB')
        expected = b''.join(to565(*rgb.getpixel((x, y))) for y in range(h) for x in range(w))
    open(out, 'wb').write(data)
    open(out + '.565', 'wb').write(expected)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    {'jpeg': cmd_jpeg, 'kinds': cmd_kinds, 'tiles': cmd_tiles, 'source': cmd_source, 'png': cmd_png}[cmd](args)


if __name__ == '__main__':
    main()
