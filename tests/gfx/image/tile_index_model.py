#!/usr/bin/env python3
"""An independent model of libjpeg 6b's baseline Huffman decoder (32-bit bit buffer, jdhuff.c)
over a JPEG map picture: prints the tile index it records (20-byte entries, hex, one a line),
then checks that every entry, restored on its own, decodes its tile to the same coefficients as
the sequential run ("resume ok" or the first mismatch).

  tile_index_model.py MAP.jpg
"""
import struct
import sys


def parse(data):
    pos = 2
    dht = {}
    comps = []
    restart = 0
    while True:
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        seg = data[pos + 4:pos + 2 + length]
        if marker == 0xC4:
            p = 0
            while p < len(seg):
                tc_th = seg[p]
                counts = seg[p + 1:p + 17]
                n = sum(counts)
                vals = seg[p + 17:p + 17 + n]
                dht[(tc_th >> 4, tc_th & 15)] = (list(counts), list(vals))
                p += 17 + n
        elif marker == 0xC0 or marker == 0xC1:
            h, w, n = struct.unpack('>HHB', seg[1:6])
            for i in range(n):
                cid, samp, tq = seg[6 + 3 * i:9 + 3 * i]
                comps.append({'id': cid, 'h': samp >> 4, 'v': samp & 15})
            size = (w, h)
        elif marker == 0xDD:
            restart = struct.unpack('>H', seg[:2])[0]
        elif marker == 0xDA:
            n = seg[0]
            scan = []
            for i in range(n):
                cid, tables = seg[1 + 2 * i:3 + 2 * i]
                c = next(c for c in comps if c['id'] == cid)
                c['dc'], c['ac'] = tables >> 4, tables & 15
                scan.append(c)
            return size, scan, dht, restart, data[pos + 2 + length:]
        pos += 2 + length


class Table:
    def __init__(self, counts, vals):
        self.codes = {}
        code = 0
        k = 0
        for length in range(1, 17):
            for _ in range(counts[length - 1]):
                self.codes[(length, code)] = vals[k]
                k += 1
                code += 1
            code <<= 1


class Reader:
    """jpeg_fill_bit_buffer / HUFF_DECODE / process_restart with a 32-bit buffer."""

    def __init__(self, data, restart):
        self.data, self.restart = data, restart
        self.pos, self.buf, self.bits, self.marker, self.next_rst = 0, 0, 0, 0, 0
        self.togo, self.dc, self.fake = restart, [0, 0, 0, 0], 0

    def byte(self):
        if self.pos < len(self.data):
            self.pos += 1
            return self.data[self.pos - 1]
        self.fake ^= 1
        return 0xFF if self.fake else 0xD9

    def fill(self, nbits):
        if self.marker == 0:
            while self.bits < 25:
                c = self.byte()
                if c == 0xFF:
                    c = self.byte()
                    while c == 0xFF:
                        c = self.byte()
                    if c == 0:
                        c = 0xFF
                    else:
                        self.marker = c
                        assert nbits <= self.bits, 'damaged'
                        break
                self.buf = ((self.buf << 8) | c) & 0xFFFFFFFF
                self.bits += 8
        else:
            assert nbits <= self.bits, 'damaged'

    def get(self, n):
        if self.bits < n:
            self.fill(n)
        self.bits -= n
        return (self.buf >> self.bits) & ((1 << n) - 1)

    def decode(self, table):
        if self.bits < 8:
            self.fill(0)
        # the lookahead and the slow path read the same bits; only the fills differ, and a fill
        # happens exactly when fewer bits remain than the code needs
        if self.bits >= 8:
            look = (self.buf >> (self.bits - 8)) & 0xFF
            for length in range(1, 9):
                sym = table.codes.get((length, look >> (8 - length)))
                if sym is not None:
                    self.bits -= length
                    return sym
            code = self.get(9)
            length = 9
        else:
            code = self.get(1)
            length = 1
        while (length, code) not in table.codes:
            code = (code << 1) | self.get(1)
            length += 1
            assert length <= 16, 'damaged'
        return table.codes[(length, code)]

    def entry(self):
        dc = [d & 0x3FFF for d in self.dc]
        top = (dc[3] >> 12) | (dc[2] >> 12) << 2 | (dc[1] >> 12) << 4 | (dc[0] >> 12) << 6
        return struct.pack('<BBIIHHHHB', self.next_rst, self.marker, top | self.pos << 8, self.buf,
                           ((dc[1] >> 8) & 0xF) | (dc[0] & 0xFFF) << 4, ((dc[2] >> 4) & 0xFF) | (dc[1] & 0xFF) << 8,
                           (dc[3] & 0xFFF) | (dc[2] & 0xF) << 12, self.bits | (self.togo & 0xFF) << 8,
                           (self.togo >> 8) & 0xFF) + b'\0'

    def mcu(self, scan, tables):
        if self.restart and self.togo == 0:
            self.bits = 0
            if self.marker == 0:
                c = self.byte()
                while True:
                    while c != 0xFF:
                        c = self.byte()
                    c = self.byte()
                    while c == 0xFF:
                        c = self.byte()
                    if c:
                        break
                self.marker = c
            assert self.marker == 0xD0 + self.next_rst, 'restart out of sequence'
            self.marker = 0
            self.next_rst = (self.next_rst + 1) & 7
            self.dc = [0, 0, 0, 0]
            self.togo = self.restart
        coefs = []
        for ci, c in enumerate(scan):
            for _ in range(c['h'] * c['v']):
                block = [0] * 64
                s = self.decode(tables[(0, c['dc'])])
                diff = 0
                if s:
                    r = self.get(s)
                    diff = r if r >= 1 << (s - 1) else r - (1 << s) + 1
                self.dc[ci] += diff
                block[0] = self.dc[ci]
                k = 1
                while k < 64:
                    rs = self.decode(tables[(1, c['ac'])])
                    r, s = rs >> 4, rs & 15
                    if s:
                        k += r
                        v = self.get(s)
                        block[min(k, 63)] = v if v >= 1 << (s - 1) else v - (1 << s) + 1
                    elif r != 15:
                        break
                    else:
                        k += 15
                    k += 1
                coefs.append(block)
        self.togo = (self.togo - 1) & 0xFFFFFFFF
        return coefs


def restore(entry, data, restart):
    r = Reader(data, restart)
    nxt, marker, word, buf, f10, f12, f14, f16, f18 = struct.unpack('<BBIIHHHHB', entry[:19])
    r.next_rst, r.marker, r.pos, r.buf = nxt, marker, word >> 8, buf
    raw = [(f10 >> 4) | ((word >> 6) & 3) << 12, (f12 >> 8) | (f10 & 0xF) << 8 | ((word >> 4) & 3) << 12,
           (f14 >> 12) | (f12 & 0xFF) << 4 | ((word >> 2) & 3) << 12, (f14 & 0xFFF) | (word & 3) << 12]
    r.dc = [v - 0x4000 if v & 0x2000 else v for v in raw]
    r.bits, r.togo = f16 & 0xFF, (f16 >> 8) | f18 << 8
    return r


def main():
    data = open(sys.argv[1], 'rb').read()
    (w, h), scan, dht, restart, entropy = parse(data)
    tables = {k: Table(*v) for k, v in dht.items()}
    tw, th = 8 * scan[0]['h'], 8 * scan[0]['v']
    across, down, mcus_across = w // tw, h // th, (w + tw - 1) // tw
    pairs = tw == 8
    r = Reader(entropy, restart)
    entries, coefs = [], []
    for row in range(down):
        for col in range(mcus_across):
            if col < across and (not pairs or col % 2 == 0):
                entries.append(r.entry())
                coefs.append(None)
            if row == down - 1 and col >= across - 1:
                break
            c = r.mcu(scan, tables)
            if col < across and (not pairs or col % 2 == 0):
                coefs[-1] = c
    for e in entries:
        print(e.hex())
    for e, c in zip(entries, coefs):
        if c is not None and restore(e, entropy, restart).mcu(scan, tables) != c:
            print('resume mismatch at', e.hex())
            return
    print('resume ok')


if __name__ == '__main__':
    main()
