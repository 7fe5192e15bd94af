"""Writes the test weather sprites as RGBA PNG pictures (zlib and struct only): NAME.png for each
sprite named on the command line into the folder given first."""
import struct
import sys
import zlib

SPRITES = {
    # name: (width, height, RGBA of every pixel, transparent where the mask has '.')
    'SF_RainDrop1': (1, 5, (60, 70, 90, 255), None),
    'SF_RainDrop': (1, 8, (70, 80, 110, 255), None),
    'SF_RainDrop2': (2, 11, (80, 90, 120, 255), ['.#', '.#', '.#', '##', '##', '##', '##', '##', '#.', '#.', '#.']),
    'SF_SnowBall': (3, 3, (200, 200, 210, 255), ['.#.', '###', '.#.']),
    'SF_SPetal04': (4, 3, (250, 170, 200, 255), ['.##.', '####', '.##.']),
    'SF_SPetal03': (3, 4, (230, 110, 160, 255), ['.#.', '###', '###', '.#.']),
}


def chunk(kind, data):
    c = struct.pack('>I', len(data)) + kind + data
    return c + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(w, h, rgba, mask):
    rows = b''
    for y in range(h):
        rows += b'\0'
        for x in range(w):
            on = mask is None or mask[y][x] == '#'
            rows += bytes(rgba) if on else b'\0\0\0\0'
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


folder = sys.argv[1]
for name in sys.argv[2:]:
    w, h, rgba, mask = SPRITES[name]
    with open('%s/%s.png' % (folder, name), 'wb') as f:
        f.write(png(w, h, rgba, mask))
