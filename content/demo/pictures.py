"""The demo's object pictures, drawn in light colours so they show plainly on black: the logo,
the loading screen's emblem (an animated ring), bar and caption, and the pre-game backdrop (a
scrolling landscape, two side pillars and two slide-in panels). Plain Python (no imaging
library): each picture is an RGBA canvas written as a PNG. Each entry gives the frames and the
draw offset of the shape (its top-left corner relative to the object's position).
"""
import math
import os
import struct
import zlib

# A 5 x 7 font for the letters the pictures use; each row is five bits, the leftmost first.
FONT = {
    "A": (0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11), "D": (0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E),
    "E": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F), "G": (0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F),
    "I": (0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E), "L": (0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F),
    "N": (0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11), "O": (0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E),
    "R": (0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11), "U": (0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E),
    "V": (0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04), "W": (0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A),
    "Y": (0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04), " ": (0, 0, 0, 0, 0, 0, 0),
    "B": (0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E), "C": (0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E),
    "H": (0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11), "S": (0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E),
    "T": (0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04), "M": (0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11),
    "0": (0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E), "1": (0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "2": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F), "3": (0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E),
    "4": (0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02), "5": (0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E),
    "6": (0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E), "7": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08),
    "8": (0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E), "9": (0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C),
    "K": (0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11),
}


class Canvas:
    def __init__(self, width, height, pixel=None):
        self.width, self.height = width, height
        clear = (0, 0, 0, 0)
        self.rows = [[pixel(x, y) if pixel else clear for x in range(width)] for y in range(height)]

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = rgba

    def fill(self, x0, y0, x1, y1, rgb):
        for y in range(max(y0, 0), min(y1 + 1, self.height)):
            for x in range(max(x0, 0), min(x1 + 1, self.width)):
                self.rows[y][x] = rgb + (255,)

    def tint(self, x0, y0, x1, y1, rgba):
        for y in range(max(y0, 0), min(y1 + 1, self.height)):
            for x in range(max(x0, 0), min(x1 + 1, self.width)):
                self.rows[y][x] = rgba

    def frame(self, x0, y0, x1, y1, rgb, width=1):
        for i in range(width):
            self.fill(x0 + i, y0 + i, x1 - i, y0 + i, rgb)
            self.fill(x0 + i, y1 - i, x1 - i, y1 - i, rgb)
            self.fill(x0 + i, y0 + i, x0 + i, y1 - i, rgb)
            self.fill(x1 - i, y0 + i, x1 - i, y1 - i, rgb)

    def disc(self, cx, cy, r0, r1, rgb):
        """Pixels whose centre lies between radius r0 and r1 of (cx, cy)."""
        for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r0 <= d <= r1:
                    self.put(x, y, rgb + (255,))

    def text(self, x, y, text, scale, rgb):
        for ch in text:
            for row, bits in enumerate(FONT[ch]):
                for col in range(5):
                    if bits & (0x10 >> col):
                        self.fill(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                  y + row * scale + scale - 1, rgb)
            x += 6 * scale

    def png(self):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.rows)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

    def tga(self):
        """An uncompressed 24-bit TGA (bottom-up), each pixel laid over black by its alpha."""
        header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, self.width, self.height, 24, 0)
        body = bytearray()
        for row in reversed(self.rows):
            for r, g, b, a in row:
                body += bytes((b * a // 255, g * a // 255, r * a // 255))
        return header + bytes(body)


def text_width(text, scale):
    return (6 * len(text) - 1) * scale


def logo():
    scale = 10
    w, h = text_width("VEYRUN", scale) + 80, 7 * scale + 64
    c = Canvas(w, h)
    c.frame(4, 4, w - 5, h - 5, (214, 226, 255), 3)
    c.frame(12, 12, w - 13, h - 13, (150, 178, 236))
    c.text(40, 32, "VEYRUN", scale, (250, 236, 196))
    return [c], (-(w // 2), -(h // 2))


def emblem():
    """Eight frames of a ring of eight dots with one bright dot going round."""
    size = 96
    frames = []
    for step in range(8):
        c = Canvas(size, size)
        c.disc(48, 48, 22, 25, (190, 205, 240))
        for i in range(8):
            a = i * math.pi / 4
            cx, cy = 48 + 36 * math.cos(a), 48 + 36 * math.sin(a)
            bright = i == step
            c.disc(cx, cy, 0, 8 if bright else 5, (255, 250, 220) if bright else (170, 190, 235))
        frames.append(c)
    # The object stands 12 pixels right of the bar's centre: the ring is centred over the bar.
    return frames, (-48 - 12, -size - 8)


def bar():
    """A loading bar whose light fill grows in four frames."""
    w, h = 320, 8
    frames = []
    for step in range(4):
        c = Canvas(w, h)
        c.frame(0, 0, w - 1, h - 1, (200, 210, 230))
        c.fill(2, 2, 2 + (w - 5) * (step + 1) // 4, h - 3, (236, 240, 250))
        frames.append(c)
    return frames, (-(w // 2), 0)


def caption():
    w = text_width("NOW LOADING", 2)
    c = Canvas(w, 14)
    c.text(0, 0, "NOW LOADING", 2, (236, 232, 214))
    return [c], (-(w // 2), 0)


def landscape():
    """A wide light landscape: pale sky in bands and two rows of hills; it tiles seamlessly."""
    w, h = 640, 360
    hill1 = [250 + int(28 * math.sin(2 * math.pi * x / w * 3) + 14 * math.sin(2 * math.pi * x / w * 7)) for x in range(w)]
    hill2 = [300 + int(18 * math.sin(2 * math.pi * (x + 90) / w * 5)) for x in range(w)]

    def pixel(x, y):
        if y >= hill2[x]:
            return (150, 200 - (y - hill2[x]), 140, 255)
        if y >= hill1[x]:
            return (190, 222, 176, 255)
        return (200 + y // 8, 222 + y // 20, 250 - ((y // 24) % 2) * 6, 255)

    return [Canvas(w, h, pixel)], (-w, 0)


def pillar(right):
    """A pale stone pillar 120 x 720 at one side of the screen, in a wider picture that is clear
    elsewhere: the picture's width puts the pillar at the screen's edge both where the side
    pictures are placed by their width (wide screens) and where they are placed from the
    screen's middle (800 pixels wide)."""
    pw, h = 120, 720
    w = 396 if right else 535

    def pixel(x, y):
        px = x - (w - pw) if right else x  # the pillar's own column
        if px < 0 or px >= pw:
            return (0, 0, 0, 0)
        edge = pw - 1 - px if right else px  # distance from the screen's edge
        if edge < 6:
            return (235, 228, 210, 255)
        if (y // 90) % 2 == 0 and edge > 100:
            return (0, 0, 0, 0)
        shade = 200 + (px * 3 + y // 6) % 24
        return (shade, shade - 8, shade - 24, 255)

    # Picture 1 (right) has its left side at the position, picture 2 (left) its right side;
    # both are centred on the position's height.
    return [Canvas(w, h, pixel)], ((0 if right else -w), -(h // 2))


def panel(w, right):
    h = 200

    def pixel(x, y):
        if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
            return (240, 236, 220, 255)
        return (176 + y // 8, 196 + y // 10, 236, 255)

    return [Canvas(w, h, pixel)], ((0 if right else -w), 40)


def title():
    """The game's title over the login screen: "CORVANTA" with "GLOBAL" below it on a pale,
    half-transparent banner. The banner hangs centred under its position."""
    big, small = 9, 3
    w = text_width("CORVANTA", big) + 64
    h = 7 * big + 7 * small + 56
    c = Canvas(w, h)
    c.tint(0, 0, w - 1, h - 1, (250, 250, 255, 150))
    c.frame(0, 0, w - 1, h - 1, (240, 236, 220), 3)
    c.frame(8, 8, w - 9, h - 9, (120, 140, 196))
    for dx, dy, colour in ((3, 3, (170, 184, 220)), (0, 0, (34, 52, 118))):
        c.text(32 + dx, 20 + dy, "CORVANTA", big, colour)
    c.text((w - text_width("GLOBAL", small)) // 2, 20 + 7 * big + 12, "GLOBAL", small, (132, 96, 40))
    return [c], (-(w // 2), 0)


def characters_header():
    """The character screen's header: "CHARACTERS" on a tab hanging from the top edge."""
    scale = 3
    w, h = text_width("CHARACTERS", scale) + 40, 7 * scale + 18
    c = Canvas(w, h)
    c.tint(0, 0, w - 1, h - 1, (34, 52, 118, 200))
    c.fill(0, h - 3, w - 1, h - 1, (240, 236, 220))
    c.fill(0, 0, 2, h - 1, (240, 236, 220))
    c.fill(w - 3, 0, w - 1, h - 1, (240, 236, 220))
    c.text(20, 8, "CHARACTERS", scale, (250, 236, 196))
    return [c], (0, 0)


def channel_load(level):
    """A channel's load as four rising bars, `level` of them lit: green, yellow, orange, red."""
    w, h = 30, 14
    lit = ((96, 200, 96), (230, 210, 70), (240, 150, 50), (230, 70, 60))[level - 1]
    c = Canvas(w, h)
    for i in range(4):
        x0, top = 2 + i * 7, h - 4 - i * 3
        c.fill(x0, top, x0 + 4, h - 2, lit if i < level else (70, 78, 96))
    return [c], (0, 0)


def villager(robe, trim, hat=None, spear=False):
    """A standing townsperson seen from the front, 32 x 64, in two frames (the second one pixel
    lower, a breath). The figure stands on the object's position."""
    frames = []
    for bob in (0, 1):
        c = Canvas(40, 66)
        top = 4 + bob
        c.disc(20, top + 9, 0, 7, (236, 200, 168))              # head
        if hat:
            c.fill(12, top, 28, top + 3, hat)
        c.fill(12, top + 17, 27, top + 52, robe)                # body and robe
        c.fill(12, top + 17, 27, top + 19, trim)                # shoulders
        c.fill(19, top + 20, 20, top + 52, trim)                # front seam
        c.fill(8, top + 20, 11, top + 40, robe)                 # arms
        c.fill(28, top + 20, 31, top + 40, robe)
        c.fill(13, top + 53, 18, top + 59, (70, 54, 40))        # boots
        c.fill(21, top + 53, 26, top + 59, (70, 54, 40))
        if spear:
            c.fill(34, 0, 35, 62, (150, 120, 80))
            c.fill(33, 0, 36, 5, (220, 224, 232))
        frames.append(c)
    return frames, (-20, -62)


def well():
    """The town's stone well with its roof, 64 x 72, standing on the object's position."""
    c = Canvas(64, 72)
    c.fill(6, 4, 57, 13, (150, 70, 50))                          # roof
    c.fill(10, 14, 13, 44, (120, 90, 60))                        # posts
    c.fill(50, 14, 53, 44, (120, 90, 60))
    c.fill(30, 14, 33, 34, (90, 80, 70))                         # rope
    c.fill(4, 44, 59, 68, (170, 170, 176))                       # stone ring
    for row in range(3):
        for col in range(7 - row % 2):
            c.frame(4 + col * 8 + (row % 2) * 4, 44 + row * 8, 11 + col * 8 + (row % 2) * 4, 51 + row * 8,
                    (120, 120, 128))
    c.fill(8, 44, 55, 47, (60, 90, 140))                         # water
    return [c], (-32, -68)


def haystack():
    """A haystack in the field, 56 x 44, standing on the object's position."""
    c = Canvas(56, 44)
    c.disc(28, 30, 0, 26, (222, 190, 90))
    for y in range(10, 42, 6):
        half = int(math.sqrt(max(26 * 26 - (y - 30) ** 2, 0))) - 3
        c.fill(28 - half, y, 28 + half, y, (196, 160, 70))
    c.tint(0, 42, 55, 43, (0, 0, 0, 0))
    return [c], (-28, -42)



def slime():
    """A green slime of the fields (a monster), 36 x 30, in two frames (squashed on the second)."""
    frames = []
    for squash in (0, 2):
        c = Canvas(36, 30)
        c.disc(18, 18 + squash, 0, 12 - squash // 2, (90, 190, 90))
        c.fill(6, 20 + squash, 29, 27, (90, 190, 90))
        c.disc(13, 14 + squash, 0, 2, (20, 40, 20))
        c.disc(23, 14 + squash, 0, 2, (20, 40, 20))
        frames.append(c)
    return frames, (-18, -28)


def grave():
    """The own character's death marker (OBJECT 69), 20 x 26: a small grey stone with a cross on
    a patch of earth, standing on the object's position."""
    c = Canvas(20, 26)
    c.fill(1, 21, 18, 25, (110, 80, 50))                         # earth
    c.disc(10, 8, 0, 7, (150, 150, 160))                          # rounded top
    c.fill(3, 8, 16, 22, (150, 150, 160))                         # stone
    c.frame(3, 8, 16, 22, (90, 90, 100))
    c.fill(9, 6, 10, 17, (70, 70, 80))                            # cross
    c.fill(6, 9, 13, 10, (70, 70, 80))
    return [c], (-10, -24)


def pup():
    """A small brown pup (a pet), 28 x 24, standing on the object's position."""
    c = Canvas(28, 24)
    c.fill(6, 10, 21, 17, (150, 100, 60))                        # body
    c.disc(22, 8, 0, 5, (150, 100, 60))                           # head
    c.fill(7, 18, 9, 22, (110, 70, 40))                           # legs
    c.fill(18, 18, 20, 22, (110, 70, 40))
    c.fill(2, 8, 5, 10, (110, 70, 40))                            # tail
    c.disc(24, 7, 0, 1, (20, 20, 20))                             # eye
    return [c], (-14, -22)


def ore():
    """A copper vein to gather from, 40 x 28, standing on the object's position."""
    c = Canvas(40, 28)
    c.disc(20, 18, 0, 12, (120, 110, 100))
    c.fill(4, 18, 35, 26, (120, 110, 100))
    for x, y in ((12, 14), (22, 10), (27, 19), (16, 21)):
        c.disc(x, y, 0, 2, (210, 130, 60))
    return [c], (-20, -26)


def table():
    """A wooden table (a piece of furniture), 48 x 32, standing on the object's position."""
    c = Canvas(48, 32)
    c.fill(2, 6, 45, 12, (160, 110, 60))                          # top
    c.fill(2, 12, 45, 13, (110, 70, 40))
    c.fill(5, 14, 8, 30, (110, 70, 40))                           # legs
    c.fill(39, 14, 42, 30, (110, 70, 40))
    return [c], (-24, -30)


def painting():
    """A framed painting for a house wall, 40 x 32, centred on the object's position: a red field
    at the left and a blue one at the right (a mirrored painting shows them the other way)."""
    c = Canvas(40, 32)
    c.fill(0, 0, 39, 31, (120, 84, 40))                           # frame
    c.fill(3, 3, 19, 28, (220, 50, 40))                           # left field
    c.fill(20, 3, 36, 28, (40, 80, 230))                          # right field
    return [c], (-20, -16)


def plot():
    """A tilled farm plot with young shoots, 64 x 32, centred on the object's position."""
    c = Canvas(64, 32)
    c.fill(0, 4, 63, 27, (110, 80, 50))
    for y in range(8, 26, 6):
        c.fill(2, y, 61, y + 1, (90, 64, 40))
        for x in range(6, 60, 10):
            c.fill(x, y - 3, x + 1, y - 1, (90, 170, 70))
    return [c], (-32, -16)


# ---- the scenery of the demo maps, its shadows, the speech bubble and the floating numbers ----

DIGITS = {
    "0": (0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E), "1": (0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "2": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F), "3": (0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E),
    "4": (0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02), "5": (0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E),
    "6": (0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E), "7": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08),
    "8": (0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E), "9": (0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C),
}


def shadow_blob(w, h, lean, darkness=150):
    """A ground shadow: an ellipse w x h whose upper half leans `lean` pixels to the right (the
    light falls from the upper left). Shadows are drawn tinted: a pixel's blue channel is how far
    the ground under it is darkened (0 none, 255 fully), fading out at the rim."""
    c = Canvas(w + abs(lean), h)
    for y in range(h):
        t = (y + 0.5) / h
        half = (w / 2.0) * math.sqrt(max(1 - (2 * t - 1) ** 2, 0))
        cx = w / 2.0 + lean * (1 - t)
        for x in range(int(cx - half), int(cx + half) + 1):
            rim = min(1.0, (half - abs(x + 0.5 - cx)) / 3.0 + 0.34) if half > 0 else 0
            c.put(x, y, (0, 0, int(darkness * max(rim, 0)), 255))
    return c


def tree():
    """A leafy tree, 56 x 88, standing on the object's position; its shadow leans right."""
    c = Canvas(56, 88)
    c.fill(24, 54, 31, 87, (110, 78, 48))                         # trunk
    c.fill(22, 84, 33, 87, (96, 68, 40))                          # roots
    c.disc(28, 32, 0, 26, (48, 120, 56))                          # crown
    c.disc(20, 24, 0, 12, (70, 150, 70))
    c.disc(36, 20, 0, 9, (90, 170, 84))
    c.disc(32, 42, 0, 10, (40, 104, 48))
    return [c], (-28, -87)


def rock():
    """A grey boulder, 44 x 28, lying on the object's position."""
    c = Canvas(44, 28)
    c.disc(22, 20, 0, 18, (140, 140, 150))
    c.disc(16, 14, 0, 8, (170, 170, 180))
    c.tint(0, 26, 43, 27, (0, 0, 0, 0))
    return [c], (-22, -26)


def house():
    """A timber house with a red roof, 144 x 120, standing on the middle of its front wall."""
    c = Canvas(144, 120)
    for y in range(0, 48):                                        # roof
        half = 20 + y * 52 // 47
        c.fill(72 - half, y, 71 + half, y, (176, 64, 48) if y % 8 else (140, 48, 36))
    c.fill(12, 48, 131, 119, (226, 210, 170))                     # walls
    c.frame(12, 48, 131, 119, (120, 86, 52), 2)
    c.fill(62, 84, 81, 119, (110, 70, 40))                        # door
    for x0 in (24, 98):                                           # windows
        c.fill(x0, 64, x0 + 21, 81, (120, 170, 210))
        c.frame(x0, 64, x0 + 21, 81, (120, 86, 52), 2)
    c.fill(100, 6, 111, 30, (150, 140, 130))                      # chimney
    return [c], (-72, -119)


def lamp():
    """A lamp post with a lit lantern, 16 x 72, standing on the object's position."""
    c = Canvas(16, 72)
    c.fill(6, 20, 9, 71, (60, 60, 70))                            # post
    c.fill(3, 68, 12, 71, (80, 80, 90))                           # foot
    c.fill(2, 4, 13, 19, (60, 60, 70))                            # lantern
    c.fill(4, 6, 11, 17, (255, 230, 140))
    c.fill(5, 0, 10, 3, (60, 60, 70))
    return [c], (-8, -71)


def flowers():
    """A bed of flowers, 32 x 14, lying on the object's position."""
    c = Canvas(32, 14)
    c.fill(0, 10, 31, 13, (70, 130, 60))
    for i, rgb in enumerate(((230, 80, 90), (250, 210, 80), (200, 120, 220), (240, 240, 250), (230, 80, 90))):
        c.disc(3 + i * 6.5, 6 + (i % 2) * 2, 0, 2.6, rgb)
    return [c], (-16, -13)


def yard_post():
    """A section of the house's wall at a wall slot, 72 x 56: two timber pillars and a lintel
    framing a bare niche where a wall piece hangs (the niche, 40 wide and 32 high around the
    object's position, is left clear: the wall draws in front of what hangs on it); a mirrored
    section shows its lit side on the other hand."""
    c = Canvas(72, 56)
    c.fill(0, 0, 71, 20, (150, 104, 62))                          # lintel
    c.fill(0, 17, 71, 20, (96, 66, 40))                           # its shadowed edge
    for x0 in (4, 58):
        c.fill(x0, 0, x0 + 9, 55, (150, 104, 62))                  # pillars
        c.fill(x0, 0, x0 + 2, 55, (186, 140, 90))                  # lit side
    c.fill(0, 0, 71, 3, (120, 80, 46))                            # cap
    return [c], (-36, -44)


def yard_hedge():
    """A trimmed hedge of the house yard with roses, 72 x 30, standing on the object's position."""
    c = Canvas(72, 30)
    leaves, shade, rose = (58, 120, 56), (44, 92, 44), (226, 70, 84)
    for rect, rgb in (((2, 6, 69, 29), leaves), ((0, 10, 71, 27), leaves), ((2, 26, 69, 29), shade)):
        c.fill(*rect, rgb)
    for k in range(8):
        c.disc(6 + 9 * k, 9 + (k % 2) * 3, 0, 2.4, rose)
    return [c], (-36, -29)


def bubble():
    """The speech bubble behind a chat line, 168 x 56, its tail pointing down at the position."""
    c = Canvas(168, 56)
    c.tint(2, 0, 165, 43, (250, 250, 246, 230))
    c.tint(0, 2, 167, 41, (250, 250, 246, 230))
    c.frame(0, 0, 167, 43, (90, 90, 110))
    for y in range(44, 56):
        c.fill(78 + (y - 44) // 2, y, 89 - (y - 44), y, (250, 250, 246))
    return [c], (-84, -55)


def announce_frame(height, portrait_top, rgb):
    """A speaker banner's frame, 440 wide: a translucent plate in the kind's colour with a gold rim
    and a box where the portrait (50 x 50, 5 pixels in) rests; its top left is its position."""
    c = Canvas(440, height)
    c.tint(0, 0, 439, height - 1, rgb + (210,))
    c.frame(0, 0, 439, height - 1, (226, 196, 110), 2)
    c.frame(3, portrait_top - 2, 56, portrait_top + 51, (226, 196, 110))
    return [c], (0, 0)


def marquee_band():
    """The marquee's backdrop, 640 x 20 (drawn twice as wide): a dark translucent band."""
    c = Canvas(640, 20)
    c.tint(0, 0, 639, 19, (16, 14, 24, 170))
    c.fill(0, 19, 639, 19, (226, 196, 110))
    return [c], (0, 0)


def digit(d, rgb):
    """A digit of the floating numbers, 14 x 18: the 5 x 7 glyph at scale 2 with a dark rim."""
    c = Canvas(14, 18)
    for row, bits in enumerate(DIGITS[d]):
        for col in range(5):
            if bits & (0x10 >> col):
                c.fill(1 + col * 2, 1 + row * 2, 4 + col * 2, 4 + row * 2, (20, 20, 24))
    for row, bits in enumerate(DIGITS[d]):
        for col in range(5):
            if bits & (0x10 >> col):
                c.fill(2 + col * 2, 2 + row * 2, 3 + col * 2, 3 + row * 2, rgb)
    return [c], (0, 0)


def number_backdrop(w):
    """The plate behind a floating number, w x 24."""
    c = Canvas(w, 24)
    c.tint(0, 0, w - 1, 23, (30, 20, 40, 200))
    c.frame(0, 0, w - 1, 23, (240, 200, 96))
    return [c], (-(w // 2), -23)


def miss():
    """The picture of a miss: MISS in grey letters on a dark plate, 44 x 16."""
    c = Canvas(44, 16)
    c.tint(0, 0, 43, 15, (30, 30, 40, 180))
    c.text(10, 4, "MISS", 1, (220, 220, 230))
    return [c], (0, 0)


# Damage (white), healing (green) and the own character's damage (red): the digit rows 0 to 2.
DIGIT_ROWS = ((250, 250, 250), (120, 230, 120), (250, 96, 80))


def scenery_pictures():
    """OBJECT id -> (file name stem, frames, draw offset) of the map scenery, the speech bubble
    and the pictures of the floating numbers (for OBJECT 30 to 59, the digits of three rows, 60
    the miss picture, 61 and 62 the backdrops; not defined in the demo yet, the world tests use
    them), and the announcements' frames (84 the marquee's backdrop, 85, 86 and 89 the speaker
    banner's frames by kind; 86 also the world-boss notices')."""
    out = {
        6201: ("TREE", *tree()), 6202: ("ROCK", *rock()), 6203: ("HOUSE", *house()),
        62240: ("POST", *yard_post()), 62009: ("HEDGE", *yard_hedge()),
        6204: ("LAMP", *lamp()), 6205: ("FLOWER", *flowers()), 6301: ("BUBBLE", *bubble()),
        60: ("MISS", *miss()), 61: ("PLATES", *number_backdrop(40)), 62: ("PLATEL", *number_backdrop(120)),
        84: ("MARQUEE", *marquee_band()), 85: ("TALKA", *announce_frame(80, 5, (40, 52, 90))),
        86: ("TALKB", *announce_frame(80, 5, (90, 40, 40))), 89: ("TALKC", *announce_frame(95, 20, (40, 80, 56))),
    }
    for row, rgb in enumerate(DIGIT_ROWS):
        for d in range(10):
            out[30 + 10 * row + d] = ("NUM%d%d" % (row, d), *digit(str(d), rgb))
    return out


def shadow_pictures():
    """The shadows of the scenery, by the name map objects look them up under ("TREE0" casts
    "TREEs"): name -> (frames, draw offset); the shadow's offset puts the foot of its ellipse
    under the object's position."""
    return {
        "TREEs": ([shadow_blob(48, 16, 28)], (-24, -10)),
        "ROCKs": ([shadow_blob(40, 10, 10)], (-20, -6)),
        "HOUSEs": ([shadow_blob(150, 36, 110, 140)], (-76, -24)),
        "LAMPs": ([shadow_blob(14, 6, 36)], (-7, -4)),
    }


# The jobs' colours and emblems on the character slots: adventurer, knight, mage, ranger, priest,
# and the special (guest) character.
SLOT_JOBS = ((150, 120, 80), (70, 100, 190), (130, 70, 170), (60, 140, 80), (200, 180, 90), (110, 160, 170))


def slot_emblem(c, job, x, y, rgb):
    """A small emblem of the job in a 28 x 28 box at (x, y)."""
    if job == 1:    # a sword
        c.fill(x + 13, y + 2, x + 14, y + 20, rgb)
        c.fill(x + 7, y + 19, x + 20, y + 20, rgb)
        c.fill(x + 13, y + 21, x + 14, y + 26, rgb)
    elif job == 2:  # a staff with a star
        c.fill(x + 13, y + 8, x + 14, y + 27, rgb)
        c.disc(x + 14, y + 6, 0, 5, rgb)
    elif job == 3:  # a bow
        c.disc(x + 6, y + 14, 11, 13, rgb)
        c.tint(x, y, x + 5, y + 27, (0, 0, 0, 0))
        c.fill(x + 7, y + 2, x + 7, y + 26, rgb)
    elif job == 4:  # a cross
        c.fill(x + 12, y + 3, x + 15, y + 25, rgb)
        c.fill(x + 5, y + 9, x + 22, y + 12, rgb)
    else:           # a compass rose
        c.disc(x + 14, y + 14, 9, 11, rgb)
        c.fill(x + 13, y + 1, x + 14, y + 26, rgb)
        c.fill(x + 1, y + 13, x + 26, y + 14, rgb)


def slot_plate(job):
    """A character slot's plate, 190 x 420: the job's band with its emblem at the top, a darker
    field for the slot's texts, and below it the stage where the slot's figure stands on a lit
    floor (the character screen places the figure's feet 66 pixels above the bottom of the 800 x
    600 area, 394 pixels below the plate's top)."""
    w, h = 190, 420
    c = Canvas(w, h)
    c.tint(0, 0, w - 1, h - 1, (20, 28, 60, 150))
    band = SLOT_JOBS[job]
    c.tint(2, 2, w - 3, 43, band + (210,))
    slot_emblem(c, job, 8, 8, (250, 246, 230))
    c.tint(2, 142, w - 3, 239, (8, 12, 30, 200))
    # The figure is drawn below the windows: its stage is nearly clear, the floor a faint light.
    c.tint(2, 242, w - 3, h - 3, (20, 28, 60, 40))
    for y in range(384, 404):
        half = int(70 * math.sqrt(max(1 - ((y - 394) / 10.0) ** 2, 0)))
        c.tint(95 - half, y, 95 + half, y, (230, 236, 255, 60))
    c.frame(0, 0, w - 1, h - 1, (240, 236, 220), 2)
    c.fill(2, 44, w - 3, 45, (240, 236, 220))
    c.fill(2, 240, w - 3, 241, (240, 236, 220))
    return [c], (0, 0)


def item_lock_mark():
    """The lock picture of a locked item, 12 x 14: a gold padlock (its shackle, its body with a
    dark keyhole) in a colour the screen's 16 bits show as it is."""
    c = Canvas(12, 14)
    gold = (248, 200, 0)
    c.frame(2, 0, 9, 6, gold, 2)
    c.fill(0, 5, 11, 13, gold)
    c.fill(5, 8, 6, 11, (40, 24, 0))
    return [c], (0, 0)


def item_select_mark():
    """The mark of an item chosen in the item-lock mode, 5 x 5: a white square."""
    c = Canvas(5, 5)
    c.fill(0, 0, 4, 4, (248, 252, 248))
    return [c], (0, 0)


def slot_locked():
    """A slot the account may not use: a grey plate with a padlock."""
    w, h = 190, 420
    c = Canvas(w, h)
    c.tint(0, 0, w - 1, h - 1, (40, 42, 50, 180))
    c.disc(95, 194, 14, 19, (200, 200, 210))
    c.tint(70, 194, 120, 216, (40, 42, 50, 180))
    c.fill(68, 200, 122, 236, (200, 200, 210))
    c.fill(92, 210, 98, 224, (60, 62, 70))
    c.frame(0, 0, w - 1, h - 1, (150, 150, 160), 2)
    return [c], (0, 0)


def star_card(kind, style):
    """A star card, 24 x 32: a framed plate with a figure per name number (1 a disc, 2 a
    diamond, 3 a bar); style "lit", "off" (an unlit bingo cell, grey) or "gold" (rank 3)."""
    w, h = 24, 32
    colours = {1: (230, 120, 60), 2: (70, 150, 230), 3: (120, 200, 90)}
    rgb = (110, 110, 120) if style == "off" else colours[kind]
    rim = (240, 200, 96) if style == "gold" else (200, 204, 220) if style == "lit" else (80, 80, 90)
    c = Canvas(w, h)
    c.fill(0, 0, w - 1, h - 1, (24, 26, 40))
    c.frame(0, 0, w - 1, h - 1, rim, 2)
    if kind == 1:
        c.disc(12, 16, 0, 7, rgb)
    elif kind == 2:
        for y in range(9, 24):
            half = 7 - abs(16 - y)
            c.fill(12 - half, y, 11 + half, y, rgb)
    else:
        c.fill(6, 13, 17, 19, rgb)
    return [c], (0, 0)


def battle_pass_row():
    """A prize column of the battle-pass window, 56 x 262: a blue plate with a light rim and a
    band under the level number; the free prizes lie in its upper half, the paid ones below the
    gold rule."""
    w, h = 56, 262
    c = Canvas(w, h)
    c.fill(0, 0, w - 1, h - 1, (36, 52, 96))
    c.fill(2, 2, w - 3, 36, (70, 96, 170))
    c.fill(2, 166, w - 3, 168, (240, 200, 96))
    c.frame(0, 0, w - 1, h - 1, (190, 200, 230), 2)
    return [c], (0, 0)


def battle_pass_mark(rgb):
    """A mark over a claimed or locked prize, 12 x 12: a filled disc."""
    c = Canvas(12, 12)
    c.disc(6, 6, 0, 5.5, rgb)
    return [c], (0, 0)


def battle_pass_task(done):
    """The box before a task line, 16 x 16: an empty frame, or a green check mark once done."""
    c = Canvas(16, 16)
    c.frame(0, 0, 15, 15, (200, 204, 220), 2)
    if done:
        c.fill(3, 3, 12, 12, (90, 200, 110))
    return [c], (0, 0)


def plate_bar(dark, light, width, height):
    """The fill of a plate's HP bar, width x height: a dark colour with a light line along its
    top half."""
    c = Canvas(width, height)
    c.fill(0, 0, width - 1, height - 1, dark)
    c.fill(0, 0, width - 1, max(0, height // 2 - 1), light)
    return [c], (0, 0)


def crown_new_mark():
    """The mark before a crown won and not yet looked at, 30 x 14: a red plate with a light rim
    and a white star in its middle."""
    c = Canvas(30, 14)
    c.fill(0, 0, 29, 13, (220, 40, 48))
    c.frame(0, 0, 29, 13, (255, 200, 200))
    c.fill(14, 3, 15, 10, (255, 255, 255))
    c.fill(11, 6, 18, 7, (255, 255, 255))
    return [c], (0, 0)


def board_row(name, lit):
    """An event's button in the activity board's list, 140 x 34: a blue plate (gold once chosen)
    with the event's name in large letters; the list writes the end date under it."""
    w, h = 140, 34
    c = Canvas(w, h)
    c.fill(0, 0, w - 1, h - 1, (200, 150, 40) if lit else (40, 70, 130))
    c.frame(0, 0, w - 1, h - 1, (250, 230, 160) if lit else (150, 180, 230), 2)
    c.text((w - text_width(name, 2)) // 2, 10, name, 2, (255, 255, 255))
    return [c], (0, 0)


def offer_row(lit):
    """An offer's row in the offer window's list, 150 x 66: a dark red plate (lighter once chosen)
    with a gold rim; the list writes the offer's name and time on it."""
    w, h = 150, 66
    c = Canvas(w, h)
    c.fill(0, 0, w - 1, h - 1, (150, 50, 60) if lit else (90, 30, 40))
    c.frame(0, 0, w - 1, h - 1, (240, 200, 96), 2)
    return [c], (0, 0)


def offer_frame():
    """The frame of the offer window's panel, 276 x 260: a gold rim and a gold band under the
    offer's prices; its middle is left open."""
    w, h = 276, 260
    c = Canvas(w, h)
    c.frame(0, 0, w - 1, h - 1, (240, 200, 96), 3)
    c.fill(6, 90, w - 7, 91, (240, 200, 96))
    return [c], (0, 0)


def digit_picture(d):
    """A digit of the event boards and the quiz's question number, 16 x 20: a gold digit drawn
    twice the font's size on a dark plate."""
    c = Canvas(16, 20)
    c.fill(0, 0, 15, 19, (40, 30, 70))
    c.text(3, 3, str(d), 2, (250, 210, 90))
    return [c], (0, 0)


def emote_picture(n):
    """An emote's icon, 22 x 22: a round face whose colour and mouth tell the emote (0 smile,
    1 grin, 2 surprise, 3 frown, 4 wink, 5 laugh, 6 sleep, 7 heart)."""
    colours = [(250, 210, 80), (250, 180, 70), (200, 220, 250), (170, 190, 220), (250, 200, 150),
               (250, 230, 110), (190, 180, 240), (250, 150, 170)]
    c = Canvas(22, 22)
    c.disc(11, 11, 0, 10.5, (60, 40, 20))
    c.disc(11, 11, 0, 9.5, colours[n])
    eye = (50, 30, 20)
    if n == 6:
        c.fill(5, 8, 8, 8, eye)
        c.fill(13, 8, 16, 8, eye)
    elif n == 4:
        c.fill(6, 7, 7, 9, eye)
        c.fill(13, 8, 16, 8, eye)
    else:
        c.fill(6, 7, 7, 9, eye)
        c.fill(14, 7, 15, 9, eye)
    mouth = (150, 40, 40)
    if n in (0, 4):
        c.fill(7, 14, 14, 14, mouth)
        c.fill(6, 13, 6, 13, mouth)
        c.fill(15, 13, 15, 13, mouth)
    elif n in (1, 5):
        c.fill(6, 13, 15, 16, mouth)
        c.fill(7, 13, 14, 13, (255, 255, 255))
    elif n == 2:
        c.disc(11, 15, 0, 2.5, mouth)
    elif n == 3:
        c.fill(7, 15, 14, 15, mouth)
        c.fill(6, 16, 6, 16, mouth)
        c.fill(15, 16, 15, 16, mouth)
    elif n == 6:
        c.fill(9, 14, 12, 14, mouth)
    else:
        c.disc(9, 15, 0, 2, (220, 40, 70))
        c.disc(13, 15, 0, 2, (220, 40, 70))
        c.fill(9, 16, 13, 17, (220, 40, 70))
    return [c], (0, 0)


# The demo's spells by Magic id: 1 the spark, 2 the frost bolt, 3 the small heal.
SPELL_COLOURS = {1: ((240, 200, 60), (120, 70, 10)), 2: ((110, 180, 250), (20, 50, 110)),
                 3: ((110, 220, 120), (20, 90, 30))}


def spell_picture(magic, size):
    """A spell's icon (size 28) or its state's icon (size 16): a square plate in the spell's
    colour with a dark rim and its sign (a spark's bolt, a frost cross, a heal's plus)."""
    light, dark = SPELL_COLOURS[magic]
    c = Canvas(size, size)
    c.fill(0, 0, size - 1, size - 1, dark)
    c.fill(2, 2, size - 3, size - 3, light)
    m, q = size // 2, size // 4
    if magic == 1:
        for i in range(q, size - q):
            c.fill(m - (i - q) // 2, i, m - (i - q) // 2 + 1, i, dark)
    elif magic == 2:
        for i in range(q, size - q):
            c.fill(i, i, i, i, dark)
            c.fill(size - 1 - i, i, size - 1 - i, i, dark)
    else:
        c.fill(m - 1, q, m, size - 1 - q, dark)
        c.fill(q, m - 1, size - 1 - q, m, dark)
    return [c], (0, 0)


def coin_mark(chosen):
    """The mark under a coin, 10 x 10: a gold disc for the chosen coin, a grey ring otherwise."""
    c = Canvas(10, 10)
    if chosen:
        c.disc(5, 5, 0, 4.5, (240, 200, 96))
    else:
        c.disc(5, 5, 3, 4.5, (130, 130, 140))
    return [c], (0, 0)


def guild_logo(kind):
    """A guild's logo, 40 x 40: a shield on a dark ground, grey with a white band for the
    default logo (kind 0), else coloured by the logo id (1 gold, 2 green, 3 blue)."""
    shield, band = {0: ((120, 124, 140), (235, 235, 240)), 1: ((200, 160, 50), (120, 40, 30)),
                    2: ((60, 150, 80), (240, 230, 180)), 3: ((50, 90, 180), (230, 230, 240))}[kind]
    c = Canvas(40, 40)
    c.fill(0, 0, 39, 39, (20, 22, 34))
    c.fill(8, 5, 31, 24, shield)
    for y in range(25, 36):
        inset = (y - 24) + 8
        c.fill(inset, y, 39 - inset, y, shield)
    c.fill(18, 5, 21, 34, band)
    c.frame(0, 0, 39, 39, (90, 96, 120))
    return [c], (0, 0)


def item_picture(kind):
    """An item's picture in its slot, 32 x 32: a herb (3001), a red potion (3002), an ore chunk
    (4001), a sword (2001) and a round shield (2002)."""
    c = Canvas(32, 32)
    if kind == 3001:
        c.fill(15, 14, 16, 29, (70, 140, 60))
        for cx, cy in ((10, 11), (21, 11), (15, 6), (11, 19), (20, 19)):
            c.disc(cx, cy, 0, 4.5, (110, 200, 90))
    elif kind == 3002:
        c.fill(13, 3, 18, 9, (200, 190, 170))
        c.disc(16, 20, 0, 10, (210, 50, 60))
        c.disc(12, 16, 0, 2.5, (250, 170, 170))
    elif kind == 4001:
        c.disc(16, 17, 0, 12, (120, 110, 100))
        for cx, cy in ((11, 13), (19, 10), (21, 20), (13, 22)):
            c.disc(cx, cy, 0, 2.5, (210, 130, 60))
    elif kind == 2001:
        for i in range(20):
            c.fill(8 + i, 22 - i, 10 + i, 24 - i, (220, 225, 235))
        c.fill(4, 22, 13, 24, (170, 120, 60))
        c.fill(7, 25, 9, 28, (170, 120, 60))
    else:
        c.disc(16, 16, 0, 13, (90, 110, 170))
        c.disc(16, 16, 10, 13, (230, 200, 100))
        c.disc(16, 16, 0, 3, (230, 200, 100))
    return [c], (0, 0)


def deletion_notice():
    """The plate of a slot's pending deletion notice, 104 x 40."""
    w, h = 104, 40
    c = Canvas(w, h)
    c.tint(0, 0, w - 1, h - 1, (120, 20, 24, 220))
    c.frame(0, 0, w - 1, h - 1, (250, 200, 190))
    return [c], (0, 0)


def list_mark():
    """The selection mark of the creation's look lists: a small gold diamond."""
    w, h = 12, 12
    c = Canvas(w, h)
    for y in range(h):
        half = 5 - abs(y - 5) if y < 11 else -1
        if half >= 0:
            c.fill(5 - half, y, 5 + half, y, (240, 200, 96))
    return [c], (0, 0)


def _chardef_colours(tag):
    """The colours of one list of the demo's character definitions (setting\\chardef.xml), in order."""
    import xml.etree.ElementTree as ET
    root = ET.parse(os.path.join(os.path.dirname(os.path.abspath(__file__)), "setting", "chardef.xml")).getroot()
    return [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in (int(e.get("color")) for e in root.iter(tag))]


# The creation's look lists are grids of 18-pixel cells (faces and hair colours, six a line) and
# 27-pixel cells (hair styles, four a line); their pictures show each cell's choice in list order.
LOOK_CELL, STYLE_CELL = 18, 27


def face_sheet():
    """The face list's picture, 108 x 108: a face of each skin colour of the character definitions."""
    c = Canvas(6 * LOOK_CELL, 6 * LOOK_CELL)
    for i, skin in enumerate(_chardef_colours("scolor")[:36]):
        x, y = (i % 6) * LOOK_CELL, (i // 6) * LOOK_CELL
        c.disc(x + 9, y + 9, 0, 7, skin)
        c.fill(x + 6, y + 7, x + 7, y + 8, (40, 30, 30))
        c.fill(x + 11, y + 7, x + 12, y + 8, (40, 30, 30))
        c.fill(x + 7, y + 12, x + 11, y + 12, (150, 60, 60))
    return [c], (0, 0)


def hair_colour_sheet():
    """The hair colour list's picture, 108 x 90: a framed swatch of each hair colour of the
    character definitions."""
    c = Canvas(6 * LOOK_CELL, 5 * LOOK_CELL)
    for i, rgb in enumerate(_chardef_colours("hcolor")[:26]):
        x, y = (i % 6) * LOOK_CELL, (i // 6) * LOOK_CELL
        c.fill(x + 4, y + 4, x + 13, y + 13, rgb)
        c.frame(x + 3, y + 3, x + 14, y + 14, (200, 200, 210))
    return [c], (0, 0)


def hair_style_sheet():
    """The hair style list's picture, 108 x 81: the head of each of the twelve hair styles, seen
    from the front as the paper doll draws them."""
    c = Canvas(4 * STYLE_CELL, 3 * STYLE_CELL)
    for style in range(HAIR_STYLES):
        head = Canvas(DOLL_W, DOLL_H)
        head.disc(20, 13, 0, 7, SKIN)
        head.fill(16, 12, 17, 13, (40, 40, 60))
        head.fill(22, 12, 23, 13, (40, 40, 60))
        draw_hair(head, style, 4)
        x, y = (style % 4) * STYLE_CELL, (style // 4) * STYLE_CELL
        for row in range(STYLE_CELL - 2):
            for col in range(STYLE_CELL - 2):
                pixel = head.rows[row][col + 7]
                if pixel[3]:
                    c.put(x + 1 + col, y + 1 + row, pixel)
    return [c], (0, 0)


def gender_sign(male):
    """The creation's gender picture, 28 x 28: a ring with an arrow up and right (male, blue) or
    a cross below (female, rose)."""
    c = Canvas(28, 28)
    rgb = (110, 160, 240) if male else (236, 120, 160)
    if male:
        c.disc(11.5, 16.5, 5, 7.5, rgb)
        for i in range(7):
            c.fill(16 + i, 11 - i - 1, 17 + i, 11 - i, rgb)
        c.fill(19, 2, 25, 3, rgb)
        c.fill(24, 2, 25, 8, rgb)
    else:
        c.disc(14, 10, 5, 7.5, rgb)
        c.fill(13, 17, 15, 26, rgb)
        c.fill(9, 21, 19, 22, rgb)
    return [c], (0, 0)


# The twelve character logos' colours.
LOGO_COLOURS = [(220, 60, 60), (230, 140, 40), (230, 210, 60), (120, 200, 70), (50, 170, 110), (60, 190, 200),
                (60, 120, 220), (110, 80, 210), (180, 80, 200), (220, 90, 150), (170, 170, 180), (200, 170, 110)]


def character_logo(n):
    """Logo n (0 to 11), 50 x 50: a coloured disc with a light ring and n + 1 dots in a circle."""
    c = Canvas(50, 50)
    c.disc(25, 25, 0, 24, LOGO_COLOURS[n])
    c.disc(25, 25, 20, 23, (250, 246, 230))
    for i in range(n + 1):
        angle = 2 * math.pi * i / (n + 1) - math.pi / 2
        c.disc(25 + 11 * math.cos(angle), 25 + 11 * math.sin(angle), 0, 3, (250, 246, 230))
    return c


def world_boss_face():
    """The meadow giant's face for its notices, 50 x 50: a dark green head with two glowing eyes
    and a row of pale teeth on a deep red ground."""
    c = Canvas(50, 50)
    c.disc(25, 25, 0, 24, (110, 24, 20))
    c.disc(25, 27, 0, 19, (40, 88, 40))
    for x in (17, 33):
        c.disc(x, 22, 0, 4, (250, 220, 60))
        c.disc(x, 22, 0, 1.5, (60, 20, 10))
    for i in range(5):
        c.disc(15 + 5 * i, 35, 0, 2, (240, 236, 210))
    return c


def head_mask():
    """The mask of a slot's face picture and logo, 50 x 50: white inside a round-cornered square,
    black outside (the red channel is the picture's alpha)."""
    def pixel(x, y):
        dx, dy = max(abs(x + 0.5 - 25) - 15, 0), max(abs(y + 0.5 - 25) - 15, 0)
        return (255, 255, 255, 255) if math.hypot(dx, dy) <= 10 else (0, 0, 0, 255)
    return Canvas(50, 50, pixel)


def default_head(ground, skin, hair):
    """A default head of the world's partner pictures, 50 x 50: a plain face with dark eyes, a
    mouth and a cap of hair on a coloured ground."""
    c = Canvas(50, 50)
    c.fill(0, 0, 49, 49, ground)
    c.disc(25, 22, 0, 17, hair)
    c.disc(25, 28, 0, 14, skin)
    c.fill(19, 25, 21, 27, (40, 30, 30))
    c.fill(29, 25, 31, 27, (40, 30, 30))
    c.fill(21, 34, 29, 35, (150, 60, 60))
    return c


def player_face(ground, skin, hair, eyes):
    """A player's own face picture as the picture server holds it, 50 x 50: a round face under
    a cap of hair on a bright ground. Every colour is exact in 16-bit 565 pixels (red and blue
    multiples of 8, green of 4), so the client's picture has no rounding to guess."""
    c = Canvas(50, 50)
    c.fill(0, 0, 49, 49, ground)
    c.disc(25, 21, 0, 18, hair)
    c.disc(25, 29, 0, 13, skin)
    c.fill(19, 26, 21, 28, eyes)
    c.fill(29, 26, 31, 28, eyes)
    c.fill(20, 35, 30, 36, (200, 64, 64))
    return c


# The picture server's faces: the town's other player, Wren (who walks, joins the party and is
# the friend on-line), and the friend Juna; named "SS_NAME.png" for the demo's servers 1 and 2.
FACES = {"Wren": ((0, 152, 160), (248, 216, 176), (200, 120, 0), (24, 24, 48)),
         "Juna": ((160, 48, 120), (232, 192, 160), (40, 24, 16), (16, 64, 32))}


def face_pictures():
    """The picture server's face files: file name -> PNG bytes."""
    return {"%02d_%s.png" % (server, name): player_face(*colours).png()
            for server in (1, 2) for name, colours in FACES.items()}


def file_pictures():
    """Pictures the client loads as files by name: path in the archive -> file bytes."""
    return {
        "bmp\\headmask.tga": head_mask().tga(),
        "bmp\\head01.tga": default_head((200, 220, 240), (236, 200, 170), (90, 60, 40)).tga(),
        "bmp\\head02.tga": default_head((60, 70, 110), (210, 170, 140), (30, 30, 30)).tga(),
        **{"bmp\\CharacterLogo\\charlogo%02d.tga" % (n + 1): character_logo(n).tga() for n in range(12)},
        "bmp\\WorldBoss\\1.tga": world_boss_face().tga(),
    }


def screen_pictures():
    """Pictures the screens draw by name: path in the archive without ".shp" -> (frames, draw
    offset). The screens' own shapes lie below "shape"; the window icons' frames below their
    icon folders."""
    return {
        "shape\\log\\w038_02": title(),
        "shape\\log\\w038_13": characters_header(),
        "wnd\\load1": channel_load(1),
        "wnd\\load2": channel_load(2),
        "wnd\\load3": channel_load(3),
        "wnd\\load4": channel_load(4),
        "wnd\\slotlock": slot_locked(),
        "wnd\\itemlock": item_lock_mark(),
        "wnd\\itemmark": item_select_mark(),
        "wnd\\delnote": deletion_notice(),
        **{"wnd\\card%d%s" % (kind, "" if style == "lit" else style): star_card(kind, style)
           for kind in (1, 2, 3) for style in ("lit", "off", "gold")},
        "wnd\\bprow": battle_pass_row(),
        "wnd\\bpclaimed": battle_pass_mark((90, 200, 110)),
        "wnd\\bplock": battle_pass_mark((150, 150, 160)),
        "wnd\\bptask": battle_pass_task(False),
        "wnd\\bptaskdone": battle_pass_task(True),
        "wnd\\crownnew": crown_new_mark(),
        **{"wnd\\abrow%s%s" % (name.lower(), "lit" if lit else ""): board_row(name, lit)
           for name in ("HERBS", "ONLINE", "LINKS") for lit in (False, True)},
        "wnd\\offerrow": offer_row(False),
        "wnd\\offerrowlit": offer_row(True),
        "wnd\\offerframe": offer_frame(),
        **{"wnd\\digit%d" % d: digit_picture(d) for d in range(10)},
        "wnd\\platehp": plate_bar((200, 48, 48), (255, 120, 110), 186, 10),
        "wnd\\partyhp": plate_bar((48, 170, 72), (130, 230, 140), 112, 4),
        **{"wnd\\item%d" % kind: item_picture(kind) for kind in (2001, 2002, 3001, 3002, 4001)},
        **{"wnd\\emote%d" % n: emote_picture(n) for n in range(8)},
        **{"wnd\\magic%d" % (100 + m): spell_picture(m, 28) for m in SPELL_COLOURS},
        **{"wnd\\state%d" % (100 + m): spell_picture(m, 16) for m in SPELL_COLOURS},
        **{"wnd\\guildlogo%d" % kind: guild_logo(kind) for kind in range(4)},
        "wnd\\coinmark": coin_mark(False),
        "wnd\\coinmarkon": coin_mark(True),
        **{"wnd\\slot%d" % job: slot_plate(job) for job in range(6)},
        "wnd\\mark": list_mark(),
        "wnd\\faces": face_sheet(),
        "wnd\\haircolours": hair_colour_sheet(),
        "wnd\\hairstyles": hair_style_sheet(),
        "wnd\\male": gender_sign(True),
        "wnd\\female": gender_sign(False),
        **map_pictures(),
        **table_game_icons(),
    }


def map_marker(rgb, r=3, outline=(0, 0, 0)):
    """A round marker centred on its point."""
    c = Canvas(2 * r + 3, 2 * r + 3)
    c.disc(r + 1.5, r + 1.5, 0, r + 1.2, outline)
    c.disc(r + 1.5, r + 1.5, 0, r + 0.4, rgb)
    return [c], (-(r + 1), -(r + 1))


def map_own(rgb=(255, 255, 255)):
    """The own character: a diamond with a dark rim."""
    c = Canvas(11, 11)
    for y in range(11):
        half = 5 - abs(5 - y)
        c.fill(5 - half, y, 5 + half, y, (0, 0, 0))
        if 0 < half:
            c.fill(6 - half, y, 4 + half, y, rgb)
    return [c], (-5, -5)


def map_quest(rgb):
    """A quest icon: an exclamation mark on a round plate."""
    c = Canvas(11, 13)
    c.disc(5.5, 6.5, 0, 5.6, (40, 30, 10))
    c.fill(5, 2, 5, 7, rgb)
    c.fill(5, 9, 5, 10, rgb)
    return [c], (-5, -12)


def map_flag(rgb):
    c = Canvas(9, 12)
    c.fill(1, 0, 1, 11, (60, 60, 60))
    c.fill(2, 0, 8, 5, rgb)
    return [c], (-1, -11)


def map_plate(w, rgb):
    """A label plate: the name is written on it (18 pixels high, the point below its middle)."""
    c = Canvas(w, 18)
    c.tint(0, 0, w - 1, 17, rgb + (200,))
    c.frame(0, 0, w - 1, 17, (230, 220, 180))
    return [c], (-8, -20)


def map_emblem(rgb):
    c = Canvas(12, 12)
    c.fill(1, 1, 10, 7, rgb)
    for y in range(8, 12):
        c.fill(1 + (y - 7), y, 10 - (y - 7), y, rgb)
    c.frame(0, 0, 11, 4, (20, 20, 20))
    return [c], (-6, -14)


def map_frame(w, h, rgb):
    c = Canvas(w, h)
    c.frame(0, 0, w - 1, h - 1, rgb, 2)
    return [c], (-8, -20)


def map_pictures():
    """The mini map's and the large map's markers, quest icons, flags, plates and emblems, by
    their shape names."""
    dim = lambda rgb: tuple(v // 2 for v in rgb)
    party = [(60, 230, 90), (120, 240, 60), (40, 200, 160), (170, 240, 120), (90, 255, 200)]
    out = {"shape\\wnd01\\w033_09": map_own(),
           "shape\\wnd01\\w033_08": map_marker((80, 150, 255)),
           "shape\\wnd01\\w033_14": map_marker((255, 80, 255), 4),
           "shape\\wnd01\\w033_06": map_marker((240, 60, 50)),
           "shape\\wnd01\\w033_07": map_marker((250, 220, 70)),
           "shape\\wnd01\\w033_11": map_marker((160, 160, 160), 2),
           "shape\\wnd01\\w033_15": map_marker((70, 240, 240), 4),
           "shape\\wnd01\\w033_17": map_flag((255, 140, 30)),
           "shape\\wnd01\\w033_16": map_flag((200, 100, 20)),
           "shape\\wnd01\\w065_20": map_marker((255, 90, 60), 5),
           "shape\\wnd01\\w065_21": map_marker(dim((255, 90, 60)), 5),
           "shape\\wnd01\\w065_22": map_own(),
           "shape\\wnd01\\w065_23": map_own((150, 150, 150)),
           "shape\\wnd01\\w065_34": map_marker((255, 80, 255), 4),
           "shape\\wnd01\\w065_35": map_marker(dim((255, 80, 255)), 4),
           "shape\\wnd01\\w065_36": map_marker((70, 240, 240), 4),
           "shape\\wnd01\\w065_37": map_marker(dim((70, 240, 240)), 4),
           "shape\\wnd01\\w026_04": map_frame(120, 18, (230, 30, 30))}
    for k, rgb in enumerate(party):
        out["shape\\wnd01\\w033_%02d" % (k + 1)] = map_marker(rgb)
        out["shape\\wnd01\\w065_%d" % (24 + 2 * k)] = map_marker(rgb)
        out["shape\\wnd01\\w065_%d" % (25 + 2 * k)] = map_marker(dim(rgb))
    for kind, rgb in (("main", (255, 210, 40)), ("dungeon", (210, 90, 255)), ("repeat", (60, 210, 255))):
        out["shape\\quest\\icon\\quest_%s_04" % kind] = map_quest(rgb)
        out["shape\\quest\\icon\\quest_%s_05" % kind] = map_quest(dim(rgb))
    for k in range(8):
        out["shape\\wnd01\\w046_%02d" % (k + 1)] = map_plate(24 + 16 * k, (60, 50, 30))
        out["shape\\wnd01\\w093_%02d" % (k + 1)] = map_plate(24 + 16 * k, (30, 50, 70))
    for n, rgb in ((6, (70, 70, 240)), (7, (70, 220, 70)), (8, (240, 70, 70)), (9, (240, 230, 70)), (10, (160, 160, 160))):
        out["shape\\wnd01\\w064_%02d" % n] = map_emblem(rgb)
    return out


# ---- Effects and spells: a spark in 8 directions, an aura in 16, a missile in 32 with its burst,
# a mist and a glow. Frame f of a set of n directions shows the facing 64 + f x 256 / n (64 faces
# up the screen, 128 left); the effect draws the right-facing half mirrored.

def _facing_step(facing):
    """The screen step (x right, y down) of a facing angle 0..255 (0 right, 64 up)."""
    a = facing * 2 * math.pi / 256
    return math.cos(a), -math.sin(a)


def _direction_frames(n, draw):
    return [draw(64 + f * 256 // n) for f in range(n)]


def fx_spark(phase):
    """A spark flying out along its facing, 40 x 40: a white-hot head, a yellow trail and two
    chips beside it."""
    def frame(facing):
        c = Canvas(40, 40)
        dx, dy = _facing_step(facing)
        length = 14 + 4 * phase
        for i in range(length + 1):
            t = i / float(length)
            rgb = (255, int(120 + 120 * t), int(30 + 210 * t * t))
            c.disc(20 + dx * (i - 6), 20 + dy * (i - 6), 0, 1.0 + 2.2 * t, rgb)
        for side in (-1, 1):
            c.disc(20 + dx * (4 + 2 * phase) - dy * 6 * side, 20 + dy * (4 + 2 * phase) + dx * 6 * side, 0, 1.5,
                   (255, 190, 80))
        return c
    return _direction_frames(8, frame), (-20, -28)


def fx_aura(phase):
    """An aura on the ground, 56 x 32: a blue ring with a bright crescent on its facing side."""
    def frame(facing):
        c = Canvas(56, 32)
        dx, dy = _facing_step(facing)
        for y in range(32):
            for x in range(56):
                ex, ey = (x + 0.5 - 28) / 24.0, (y + 0.5 - 16) / 12.0
                r = math.hypot(ex, ey)
                if 0.72 + 0.06 * phase <= r <= 1.0:
                    lit = max(0.0, (ex * dx + ey * dy) / r)
                    c.put(x, y, (int(30 + 100 * lit), int(90 + 130 * lit), int(200 + 55 * lit), 255))
        return c
    return _direction_frames(16, frame), (-28, -16)


def fx_missile():
    """A fire missile, 40 x 40: a round head ahead of the position and a tail behind it."""
    def frame(facing):
        c = Canvas(40, 40)
        dx, dy = _facing_step(facing)
        for i in range(16, -1, -1):
            t = 1 - i / 16.0
            c.disc(20 + dx * (6 - i), 20 + dy * (6 - i), 0, 1.2 + 3.0 * t, (255, int(80 + 150 * t), int(30 + 120 * t * t)))
        return c
    return _direction_frames(32, frame), (-20, -30)


def fx_burst():
    """The missile's burst ("Bomb"), 48 x 48: a flash that grows into a fading ring."""
    frames = []
    for step in range(4):
        c = Canvas(48, 48)
        r = 6 + 5 * step
        c.disc(24, 24, max(0, r - 4 - step), r, (255, 200 - 30 * step, 80 - 15 * step))
        if step < 2:
            c.disc(24, 24, 0, 5 - 2 * step, (255, 255, 220))
        frames.append(c)
    return frames, (-24, -34)


def fx_mist():
    """A violet mist, 48 x 28, drawn translucent; its two frames drift."""
    frames = []
    for step in range(2):
        c = Canvas(48, 28)
        for i, (x, y, r) in enumerate(((14, 16, 9), (26, 12, 11), (36, 17, 8), (22, 19, 7))):
            c.disc(x + (2 if (i + step) % 2 else -1), y, 0, r, (170, 120, 220))
        frames.append(c)
    return frames, (-24, -26)


def fx_glow():
    """A floating glow, 24 x 24: a warm orb whose core grows and shrinks."""
    frames = []
    for step in range(3):
        c = Canvas(24, 24)
        c.disc(12, 12, 0, 10, (110, 60, 10))
        c.disc(12, 12, 0, 6 + step, (230, 150, 40))
        c.disc(12, 12, 0, 2 + step, (255, 240, 190))
        frames.append(c)
    return frames, (-12, -40)


def effect_pictures():
    """Picture stem -> (stem, frames, draw offset) of the effects of setting/objects.def (6601 to
    6605)."""
    pictures = {
        "FXSPARK": fx_spark(0), "FXSPARKB": fx_spark(1), "FXAURA": fx_aura(0), "FXAURAB": fx_aura(1),
        "FXBOLT": fx_missile(), "FXBOOM": fx_burst(), "FXMIST": fx_mist(), "FXGLOW": fx_glow(),
    }
    return {stem: (stem, *made) for stem, made in pictures.items()}


def walk_marker():
    """The walk-target marker (OBJECT 6), 32 x 16: a flat ring on the ground at the walk's end that
    shrinks towards its centre in four frames (drawn additively)."""
    frames = []
    for step in range(4):
        c = Canvas(32, 16)
        rx, ry = 15 - 3 * step, 7 - 1.5 * step
        for y in range(16):
            for x in range(32):
                d = math.hypot((x + 0.5 - 16) / rx, (y + 0.5 - 8) / ry)
                if 0.7 <= d <= 1.0:
                    c.put(x, y, (90, 200, 255, 255))
                elif d < 0.25:
                    c.put(x, y, (200, 240, 255, 255))
        frames.append(c)
    return frames, (-16, -8)


# The software cursor: one OBJECT per cursor id the game world chooses (the hover cursors of the
# picked object and the cursors of the pending actions), each an arrow whose tip is the mouse
# position with a badge in its lower right corner that tells what a click does. "Down" is the
# arrow pressed (one pixel down and right, darker).
CURSOR_BADGES = {
    1: None,                                   # plain play
    11: ("forbid", (220, 60, 60)),             # a cell that cannot be walked to
    12: ("talk", (250, 250, 246)),             # an NPC to talk to
    13: ("gear", (200, 200, 210)),             # an object to use
    14: ("sword", (230, 70, 60)),              # an enemy to attack
    15: ("pick", (170, 170, 180)),             # gathering: mining
    16: ("axe", (170, 120, 70)),               # gathering: wood
    17: ("sprout", (110, 200, 90)),            # gathering: herbs
    18: ("drop", (90, 160, 240)),              # gathering: water and fishing
    19: ("hourglass", (230, 200, 110)),        # busy
    20: ("house", (230, 190, 80)),             # a house or an object of a place's owner
    21: ("plus", (110, 210, 110)),             # party invitation
    22: ("minus", (230, 120, 60)),             # party command
    23: ("star", (240, 220, 90)),              # party command
    24: ("plus", (90, 170, 240)),              # mini-game and friend invitations
    25: ("swap", (240, 200, 80)),              # trade
    27: ("target", (170, 110, 240)),           # an item on a player
    28: ("target", (90, 200, 230)),            # magic on a target
    29: ("target", (240, 140, 60)),            # magic on the ground
    83: ("target", (230, 80, 200)),            # magic and items on a target
    105: ("diamond", (120, 220, 220)),         # an item on a cell
    745: ("diamond", (240, 170, 90)),          # an item on an object
    746: ("diamond", (170, 240, 120)),         # an item on an object
    747: ("forbid", (240, 170, 60)),           # nothing to use it on
    751: ("sprout", (200, 170, 80)),           # a farm plot
    752: ("drop", (120, 220, 160)),            # an item on a farm plot
}


def _cursor_arrow(c, dx, dy, fill, edge):
    """The arrow: its tip at (dx, dy), 12 x 19 pixels with a dark edge."""
    rows = ("X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X", "X........X",
            "X.........X", "X......XXXXX", "X...X..X", "X..XX..X", "X.X  X..X", "XX   X..X", "X     X..X",
            "      X..X", "       XX")
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "X":
                c.put(dx + x, dy + y, edge + (255,))
            elif ch == ".":
                c.put(dx + x, dy + y, fill + (255,))


def _cursor_badge(c, kind, rgb, dark):
    """A badge of 15 x 15 pixels centred at (23, 23)."""
    cx, cy = 23, 23
    if kind in ("forbid", "target"):
        c.disc(cx + 0.5, cy + 0.5, 4.5, 7.5, dark)
        c.disc(cx + 0.5, cy + 0.5, 5.5, 6.5, rgb)
        if kind == "forbid":
            for i in range(-5, 6):
                c.fill(cx + i - 1, cy + i - 1, cx + i + 1, cy + i + 1, dark)
            for i in range(-4, 5):
                c.put(cx + i, cy + i, rgb + (255,))
        else:
            c.fill(cx - 7, cy, cx + 7, cy, rgb)
            c.fill(cx, cy - 7, cx, cy + 7, rgb)
        return
    # the others stand on a dark round plate
    c.disc(cx + 0.5, cy + 0.5, 0, 7.5, dark)
    def f(x0, y0, x1, y1):
        c.fill(cx + x0, cy + y0, cx + x1, cy + y1, rgb)
    if kind == "talk":
        f(-5, -4, 5, 2); f(-3, 3, -1, 4); f(-3, 5, -3, 5)
    elif kind == "gear":
        c.disc(cx + 0.5, cy + 0.5, 2, 4.5, rgb)
        f(-1, -6, 1, -5); f(-1, 5, 1, 6); f(-6, -1, -5, 1); f(5, -1, 6, 1)
    elif kind == "sword":
        for i in range(-5, 4):
            c.put(cx + i, cy - i, rgb + (255,))
            c.put(cx + i + 1, cy - i, rgb + (255,))
        f(-4, 2, -2, 4); f(-6, 4, -5, 5)
    elif kind == "pick":
        f(-5, -4, 5, -3); f(-6, -2, -5, -1); f(5, -2, 6, -1); f(-1, -2, 0, 6)
    elif kind == "axe":
        f(-1, -6, 0, 6); f(1, -5, 5, -1); f(4, -6, 5, 0)
    elif kind == "sprout":
        f(0, -1, 0, 6); f(-5, -4, -1, -2); f(1, -6, 5, -3); f(-3, 5, 3, 6)
    elif kind == "drop":
        for y in range(-6, 6):
            half = max(0, (y + 6) // 2) if y < 1 else 4 - (y - 1) // 2
            f(-half, y, half, y)
    elif kind == "hourglass":
        f(-5, -6, 5, -5); f(-5, 5, 5, 6)
        for y in range(-4, 5):
            half = abs(y)
            f(-half, y, half, y)
    elif kind == "house":
        for y in range(-6, -1):
            f(-(y + 7), y, y + 7, y)
        f(-4, -1, 4, 5)
    elif kind == "plus":
        f(-5, -1, 5, 1); f(-1, -5, 1, 5)
    elif kind == "minus":
        f(-5, -1, 5, 1)
    elif kind == "star":
        f(-1, -6, 1, 6); f(-6, -1, 6, 1)
        for i in range(-4, 5):
            c.put(cx + i, cy + i, rgb + (255,))
            c.put(cx + i, cy - i, rgb + (255,))
    elif kind == "swap":
        f(-5, -3, 4, -2); f(2, -5, 3, 0); f(-4, 2, 5, 3); f(-3, 0, -2, 5)
    elif kind == "diamond":
        for y in range(-5, 6):
            half = 5 - abs(y)
            f(-half, y, half, y)


def cursor_pictures():
    """OBJECT id -> (file name stem, frames, draw offset) of the cursors: frame 0 "Wait", frame 1
    "Down"; the offset 0, 0 puts the arrow's tip at the mouse position."""
    out = {}
    for number, badge in CURSOR_BADGES.items():
        frames = []
        for pressed in (0, 1):
            c = Canvas(32, 32)
            fill = (205, 215, 235) if pressed else (250, 250, 252)
            _cursor_arrow(c, pressed, pressed, fill, (20, 24, 40))
            if badge:
                kind, rgb = badge
                if pressed:
                    rgb = tuple(v * 4 // 5 for v in rgb)
                _cursor_badge(c, kind, rgb, (24, 28, 44))
            frames.append(c)
        out[number] = ("CUR%d_" % number, frames, (0, 0))
    return out


def cursor_definitions():
    """The cursors' OBJECT definitions, appended to the demo's object definition file."""
    text = "; The software cursor (made by pictures.py): an arrow with a badge per cursor id.\n"
    for number in CURSOR_BADGES:
        text += "[OBJECT]\nSequence = %d\nDirectory = demo\nSprite = Wait CUR%d_0\nSprite = Down CUR%d_1\n" % (
            number, number, number)
    return text


def all_pictures():
    """OBJECT id -> (file name stem, frames, draw offset)."""
    return {
        700: ("LOGO", *logo()),
        716: ("RING", *emblem()),
        720: ("BAR", *bar()),
        721: ("CAPTION", *caption()),
        64173: ("SIDER", *pillar(True)),
        64174: ("SIDEL", *pillar(False)),
        64175: ("PANELR", *panel(325, True)),
        64176: ("PANELL", *panel(333, False)),
        64181: ("LAND", *landscape()),
        5001: ("ELDER", *villager((200, 200, 210), (120, 120, 150), hat=(90, 90, 120))),
        5002: ("MERCHANT", *villager((90, 140, 80), (200, 170, 90))),
        5003: ("GUARD", *villager((70, 100, 170), (210, 210, 220), hat=(160, 160, 170), spear=True)),
        6002: ("WELL", *well()),
        6101: ("HAY", *haystack()),
        6: ("WALKMARK", *walk_marker()),
        5101: ("SLIME", *slime()),
        69: ("GRAVE", *grave()),
        5102: ("PUP", *pup()),
        6401: ("ORE", *ore()),
        6402: ("TABLE", *table()),
        6407: ("PAINT", *painting()),
        6403: ("PLOT", *plot()),
        **scenery_pictures(),
        **effect_pictures(),
        **cursor_pictures(),
        **table_game_pictures(),
    }


def write_pngs(folder, names):
    """Writes the pictures named (file name stems with their frame number, "TREE0", or shadow
    names, "TREEs") as FOLDER/NAME.png and returns {name: hot spot} (the point of the picture
    that stands at the object's position)."""
    import os
    wanted, spots = set(names), {}
    entries = [("%s%d" % (stem, i), f, off) for stem, frames, off in all_pictures().values()
               for i, f in enumerate(frames)]
    entries += [(name, frames[0], off) for name, (frames, off) in shadow_pictures().items()]
    for name, frame, offset in entries:
        if name in wanted:
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(frame.png())
            spots[name] = (-offset[0], -offset[1])
    return spots


# ---- The table games: the boards, the stones, the last-move mark, the result banners and their
# frames (objects of the games' own sprite manager, placed at points of the board) and the turn
# marks beside the players' names (window icons).

STONE_BOARD, FLIP_BOARD = 240, 216  # 15 cells of 16 pixels; 8 cells of 27 pixels
STONE_DARK, STONE_LIGHT = (24, 24, 28), (244, 244, 236)


def game_board(size, cells, ground, line, centred):
    """A board: its ground with the grid lines, through the cells' middles (the 15 x 15 board's
    stones stand on the crossings) or along the cells' edges (the 8 x 8 board's in the cells)."""
    c = Canvas(size, size)
    c.fill(0, 0, size - 1, size - 1, ground)
    step = size // cells
    lo, hi = (step // 2, (cells - 1) * step + step // 2) if centred else (0, size - 1)
    for k in range(cells if centred else cells + 1):
        at = min(lo + k * step, size - 1)
        c.fill(at, lo, at, hi, line)
        c.fill(lo, at, hi, at, line)
    return [c], (0, 0)


def game_stone(diameter, rgb, rim):
    """A stone centred on its point: a disc with a rim."""
    c = Canvas(diameter + 2, diameter + 2)
    r = diameter / 2.0
    c.disc(r + 1, r + 1, 0, r, rim)
    c.disc(r + 1, r + 1, 0, r - 1.2, rgb)
    return [c], (-(diameter // 2 + 1), -(diameter // 2 + 1))


def game_mark():
    """The last move's mark: a small red square in the middle of the stone."""
    c = Canvas(6, 6)
    c.fill(0, 0, 5, 5, (230, 40, 40))
    return [c], (-3, -3)


def game_banner(size, at, word, ground, ink):
    """A result banner as large as the board, clear but for a plate with the word in its middle;
    the game places it at the point `at`, so that the plate lands in the board's middle."""
    c = Canvas(size, size)
    w, h = text_width(word, 4) + 24, 7 * 4 + 16
    x0, y0 = (size - w) // 2, (size - h) // 2
    c.fill(x0, y0, x0 + w - 1, y0 + h - 1, ground)
    c.frame(x0, y0, x0 + w - 1, y0 + h - 1, ink, 2)
    c.text(x0 + 12, y0 + 8, word, 4, ink)
    return [c], (-at[0], -at[1])


def game_frame(size, at, rgb):
    """The banner's companion: a frame around the whole board in the result's colour."""
    c = Canvas(size, size)
    c.frame(0, 0, size - 1, size - 1, rgb, 4)
    return [c], (-at[0], -at[1])


# The results: word, the plate's ground and ink, and the frame's colour.
GAME_RESULTS = {"won": ("WIN", (250, 210, 60), (60, 30, 0), (250, 210, 60)),
                "lost": ("LOSE", (70, 80, 110), (230, 230, 240), (70, 80, 110)),
                "drawn": ("DRAW", (150, 150, 150), (20, 20, 20), (150, 150, 150))}


def table_game_pictures():
    """OBJECT id -> (file name stem, frames, draw offset) of the table games' pieces: the stone
    game's stones (64101 player 1, 64102 player 2), its last-move mark (64111) and result pairs
    (64105/64108 won, 64106/64109 lost, 64107/64110 drawn: the banner at the point the game gives
    it, the frame at (1, 1)); the flipping-stones game's stones (64246 colour 1, 64247 colour 2)
    and result pairs (64236/64237 won at (215, 40), 64238/64239 lost and 64240/64241 drawn at
    (210, 50); the frames at (0, 0))."""
    out = {64101: ("GSTONEB", *game_stone(14, STONE_DARK, (90, 90, 96))),
           64102: ("GSTONEW", *game_stone(14, STONE_LIGHT, (120, 110, 90))),
           64111: ("GMARK", *game_mark()),
           64246: ("FSTONEB", *game_stone(24, STONE_DARK, (90, 90, 96))),
           64247: ("FSTONEW", *game_stone(24, STONE_LIGHT, (120, 110, 90)))}
    stone = {"won": (64105, (100, 50), 64108), "lost": (64106, (80, 94), 64109), "drawn": (64107, (110, 70), 64110)}
    flip = {"won": (64236, (215, 40), 64237), "lost": (64238, (210, 50), 64239), "drawn": (64240, (210, 50), 64241)}
    for result, (word, ground, ink, rim) in GAME_RESULTS.items():
        banner, at, frame = stone[result]
        out[banner] = ("GBAN%s" % word, *game_banner(STONE_BOARD, at, word, ground, ink))
        out[frame] = ("GFRAME%s" % word, *game_frame(STONE_BOARD, (1, 1), rim))
        banner, at, frame = flip[result]
        out[banner] = ("FBAN%s" % word, *game_banner(FLIP_BOARD, at, word, ground, ink))
        out[frame] = ("FFRAME%s" % word, *game_frame(FLIP_BOARD, (0, 0), rim))
    return out


def game_turn_mark(rgb, active):
    """A player's mark beside his name, 14 x 14: his stone, ringed in yellow while he moves."""
    c = Canvas(14, 14)
    if active:
        c.disc(7, 7, 5.2, 7, (255, 220, 40))
    c.disc(7, 7, 0, 4.8, rgb)
    return [c], (0, 0)


def table_game_icons():
    """The table games' window pictures by their names: the two boards and the turn marks."""
    return {"wnd\\gameboard15": game_board(STONE_BOARD, 15, (206, 164, 96), (96, 64, 28), True),
            "wnd\\gameboard8": game_board(FLIP_BOARD, 8, (36, 120, 64), (12, 50, 24), False),
            "wnd\\gameturn1": game_turn_mark(STONE_DARK, False),
            "wnd\\gameturn1on": game_turn_mark(STONE_DARK, True),
            "wnd\\gameturn2": game_turn_mark(STONE_LIGHT, False),
            "wnd\\gameturn2on": game_turn_mark(STONE_LIGHT, True)}


# ---- Characters: paper-doll bodies, hair, six equipment looks, a mount and a robot, shadows and
# the marks over characters. Every doll picture is 40 x 72 with the feet at the position; a
# direction group is one of the five stored views: 0 back, 1 back-left, 2 left, 3 front-left,
# 4 front (the right-facing views are these mirrored).

DOLL_W, DOLL_H = 40, 72
DOLL_OFFSET = (-20, -68)
SKIN = (236, 200, 168)
BODY_IDS = {0: 1200, 1: 1100}  # girl, boy; riding bodies are 50 above
HAIR_IDS = {0: 1321, 1: 1301}  # the first style of each sex; twelve styles each
HAIR_STYLES = 12
MOUNT_ID, ROBOT_ID = 1400, 1410
# The six equipment looks (look values as the items give them) and their places.
LOOKS = {127: "hat", 263: "tunic", 58: "cape", 129: "robe", 264: "clothes", 2001: "sword"}


def look_shape_id(look, sex, pose, hand):
    """The OBJECT id of a look value already raised by 20000 (the drawing's rule)."""
    ride = 5000 if pose == 1 else 0
    if look == 0:
        return 0
    if look < 22000:
        return look + (5 * sex + hand) * 2000 + ride
    bands = ((22000, 24499, 48000), (24500, 26999, 65500), (27001, 29500, 87000), (29501, 32000, 110500))
    base = next((look + add for lo, hi, add in bands if lo <= look <= hi), 0)
    return base + (hand + 4 * sex) * 2500 + ride


def view_width(group):
    """Half the torso's width in a view: full from the front and back, narrow from the side."""
    return (8, 6, 4, 6, 8)[group]


def head_shift(group):
    """How far the head turns toward the viewer's left in a view."""
    return (0, -1, -2, -1, 0)[group]


def draw_body(c, sex, group, step, riding):
    under = (120, 130, 170) if sex else (170, 120, 150)
    bob = step % 2 if not riding else 0
    half = view_width(group) - (1 if sex == 0 else 0)
    top = 22 + bob
    c.disc(20 + head_shift(group), 13 + bob, 0, 7, SKIN)
    if group >= 3:
        c.fill(16 + head_shift(group), 12 + bob, 17 + head_shift(group), 13 + bob, (40, 40, 60))
        c.fill(22 + head_shift(group), 12 + bob, 23 + head_shift(group), 13 + bob, (40, 40, 60))
    elif group == 2:
        c.fill(14, 12 + bob, 15, 13 + bob, (40, 40, 60))
    c.fill(20 - half, top, 20 + half - 1, top + 22, under)
    if group != 2:
        c.fill(20 - half - 3, top + 1, 20 - half - 1, top + 16, SKIN)
        c.fill(20 + half, top + 1, 20 + half + 2, top + 16, SKIN)
    else:
        c.fill(19, top + 2, 21, top + 17, SKIN)
    if riding:
        c.fill(20 - half, top + 23, 20 + half - 1, top + 28, (90, 80, 70))
        return
    swing = (0, 3, 0, -3)[step] if step < 4 else 0
    c.fill(20 - half + 1, 45, 20 - 1, 63 + min(swing, 0), (90, 80, 70))
    c.fill(20 + 1, 45, 20 + half - 2, 63 - max(swing, 0), (90, 80, 70))
    c.fill(20 - half + 1, 64 + min(swing, 0), 20 - 1, 67 + min(swing, 0), (60, 44, 32))
    c.fill(20 + 1, 64 - max(swing, 0), 20 + half - 2, 67 - max(swing, 0), (60, 44, 32))


HAIR_RGB = ((80, 50, 30), (200, 160, 70), (40, 40, 50), (150, 60, 40), (230, 230, 220), (90, 70, 140), (60, 110, 60))


def draw_hair(c, style, group):
    """Style n: the colour n mod 7 and a cut: plain, spiky or long (n mod 3); from style 7 on also
    a knot on top."""
    rgb = HAIR_RGB[style % len(HAIR_RGB)]
    s = head_shift(group)
    c.fill(13 + s, 5, 27 + s, 9, rgb)
    if group <= 1:
        c.fill(13 + s, 5, 27 + s, 18, rgb)  # the back of the head
    if style % 3 == 1:
        for i in range(4):
            c.fill(14 + s + 4 * i, 2, 15 + s + 4 * i, 5, rgb)
    if style % 3 == 2:
        c.fill(12 + s, 8, 14 + s, 28, rgb)
        c.fill(26 + s, 8, 28 + s, 28, rgb)
    if style >= len(HAIR_RGB):
        c.disc(20 + s, 3, 0, 3, rgb)


def draw_look(c, look, group):
    half = view_width(group)
    kind = LOOKS[look]
    if kind == "hat":
        s = head_shift(group)
        c.fill(10 + s, 7, 30 + s, 8, (120, 70, 40))
        c.fill(14 + s, 1, 26 + s, 6, (150, 90, 50))
    elif kind == "tunic":
        c.fill(20 - half, 22, 20 + half - 1, 44, (60, 120, 80))
        c.fill(20 - half, 38, 20 + half - 1, 39, (200, 170, 90))
    elif kind == "cape":
        c.fill(20 - half - 2, 21, 20 + half + 1, 50, (170, 40, 50))
    elif kind == "robe":
        c.fill(20 - half - 1, 22, 20 + half, 60, (230, 230, 240))
        c.fill(19, 22, 20, 60, (120, 120, 200))
    elif kind == "clothes":
        c.fill(20 - half, 22, 20 + half - 1, 44, (180, 160, 130))
        c.fill(20 - half + 1, 45, 20 + half - 2, 58, (100, 90, 120))
    elif kind == "sword":
        x = 20 + half + 2 if group != 2 else 18
        c.fill(x, 20, x + 1, 42, (220, 224, 232))
        c.fill(x - 2, 40, x + 3, 41, (150, 120, 80))


def draw_mount(c, group, step, robot):
    """The mount below the rider (a 72 x 80 picture, its feet at the position): a horse, or a
    robot whose cockpit rim stands 66 pixels up, where the rider's clip ends."""
    if robot:
        w = (15, 13, 10, 13, 15)[group]
        c.fill(36 - w, 10, 36 + w, 46, (140, 150, 170))
        c.fill(36 - w, 10, 36 + w, 12, (200, 210, 230))
        c.fill(36 - w - 5, 14, 36 - w - 1, 40, (110, 120, 140))
        c.fill(36 + w + 1, 14, 36 + w + 5, 40, (110, 120, 140))
        if group >= 3:
            c.fill(36 - 4, 24, 36 + 3, 30, (90, 200, 230))
        c.fill(36 - w + 2, 47, 36 - 3, 75, (90, 96, 110))
        c.fill(36 + 3, 47, 36 + w - 2, 75, (90, 96, 110))
        return
    long_side = group == 2
    w = (9, 14, 20, 14, 9)[group]
    c.fill(36 - w, 46, 36 + w, 58, (150, 110, 70))
    for lx in ((36 - w + 2, 36 + w - 5) if long_side else (36 - w + 1, 36 + w - 4)):
        c.fill(lx, 59, lx + 3, 75, (120, 86, 56))
    if long_side:
        c.fill(36 - w - 6, 36, 36 - w + 2, 50, (150, 110, 70))  # the head toward the left
    elif group >= 3:
        c.disc(36, 44, 0, 6, (150, 110, 70))


def doll_frames(draw):
    frames = []
    for group in range(5):
        c = Canvas(DOLL_W, DOLL_H)
        draw(c, group)
        frames.append(c)
    return frames


def character_pictures():
    """Picture stem -> (frames, draw offset); a stem's frames are the five views (files stem0 ..
    stem4), so a definition names them as "stem0*" (the objects over characters have one)."""
    out = {}
    for sex, body in BODY_IDS.items():
        for riding in (0, 1):
            for action, steps in (("W", 2), ("R", 4)):
                for step in range(steps):
                    stem = "C%d%s%d" % (body + 50 * riding, action, step)
                    out[stem] = (doll_frames(lambda c, g: draw_body(c, sex, g, step if action == "R" else step * 5, riding)),
                                 DOLL_OFFSET)
    for style in range(HAIR_STYLES):
        out["CH%d" % style] = (doll_frames(lambda c, g: draw_hair(c, style, g)), DOLL_OFFSET)
    for look in LOOKS:
        out["CL%d" % look] = (doll_frames(lambda c, g: draw_look(c, look, g)), DOLL_OFFSET)
    for name, robot in (("CM", False), ("CR", True)):
        out[name] = ([_mount(g, robot) for g in range(5)], (-36, -76))
    out.update(overhead_pictures())
    return out


# The objects over characters: the state effects (OBJECT 691 to 698, one emblem each), the head
# texts of actions and works (681 to 690), the quest marks (19998 a new quest, 19999 a daily
# quest, 20000 a story quest) and the speech bubbles of two styles (9101 to 9106: short, medium
# and long of group 1, then of group 2, the rose bubble).
STATE_EFFECTS = {691: (240, 200, 60), 692: (90, 200, 250), 693: (120, 220, 120), 694: (230, 90, 200),
                 695: (250, 130, 60), 696: (200, 200, 220), 697: (160, 110, 240), 698: (250, 90, 90)}
HEAD_TEXTS = {681 + i: rgb for i, rgb in enumerate(((240, 240, 240), (250, 220, 120), (160, 220, 250),
                                                   (190, 240, 160), (250, 170, 170), (220, 190, 250),
                                                   (250, 200, 140), (200, 200, 200), (170, 250, 230),
                                                   (250, 250, 170)))}
QUEST_MARKS = {19998: ((255, 220, 40), "!"), 19999: ((90, 220, 110), "!"), 20000: ((110, 180, 255), "?")}
BUBBLES = {9101: (96, 28, (250, 250, 246)), 9102: (160, 44, (250, 250, 246)), 9103: (200, 76, (250, 250, 246)),
           9104: (96, 28, (255, 226, 236)), 9105: (160, 44, (255, 226, 236)), 9106: (200, 76, (255, 226, 236))}


def state_effect(rgb, n):
    """A state's emblem over the head, 14 x 14: a ring with n + 1 dots."""
    c = Canvas(14, 14)
    c.disc(7, 7, 4, 6.5, rgb)
    for i in range(n % 4 + 1):
        c.fill(6 + (i % 2) * 2 - 1, 6 + (i // 2) * 2 - 1, 6 + (i % 2) * 2, 6 + (i // 2) * 2, rgb)
    return [c], (-7, -13)


def head_text(rgb, n):
    """An action or work label over the head, 30 x 11: a dark tag with a coloured word-like mark."""
    c = Canvas(30, 11)
    c.tint(0, 0, 29, 10, (30, 30, 40, 200))
    x = 3
    for i in range(3 + n % 3):
        w = 2 + (i + n) % 3
        c.fill(x, 3, x + w, 7, rgb)
        x += w + 2
    return [c], (-15, -10)


def quest_mark(rgb, sign):
    """A quest mark, 10 x 18: an exclamation or question mark with a dark rim."""
    c = Canvas(10, 18)
    if sign == "!":
        c.fill(3, 0, 6, 11, (40, 30, 10))
        c.fill(4, 1, 5, 10, rgb)
        c.fill(3, 13, 6, 17, (40, 30, 10))
        c.fill(4, 14, 5, 16, rgb)
    else:
        c.fill(1, 0, 8, 3, (40, 30, 10))
        c.fill(6, 0, 9, 8, (40, 30, 10))
        c.fill(3, 7, 7, 11, (40, 30, 10))
        c.fill(2, 1, 7, 2, rgb)
        c.fill(7, 1, 8, 7, rgb)
        c.fill(4, 8, 6, 10, rgb)
        c.fill(3, 13, 6, 17, (40, 30, 10))
        c.fill(4, 14, 5, 16, rgb)
    return [c], (-5, -17)


def speech_bubble(w, h, rgb):
    """A chat line's bubble, w x h plus an 8-pixel tail pointing down at the position."""
    c = Canvas(w, h + 8)
    c.tint(2, 0, w - 3, h - 1, rgb + (235,))
    c.tint(0, 2, w - 1, h - 3, rgb + (235,))
    c.frame(0, 0, w - 1, h - 1, (90, 90, 110))
    for y in range(h, h + 8):
        c.fill(w // 2 - 4 + (y - h) // 2, y, w // 2 + 3 - (y - h), y, rgb)
    return [c], (-(w // 2), -(h + 7))


def overhead_pictures():
    """Picture stem -> (frames, draw offset) of the objects over characters."""
    out = {}
    for n, (number, rgb) in enumerate(sorted(STATE_EFFECTS.items())):
        out["CE%d" % number] = state_effect(rgb, n)
    for n, (number, rgb) in enumerate(sorted(HEAD_TEXTS.items())):
        out["CT%d" % number] = head_text(rgb, n)
    for number, (rgb, sign) in QUEST_MARKS.items():
        out["CQ%d" % number] = quest_mark(rgb, sign)
    for number, (w, h, rgb) in BUBBLES.items():
        out["CB%d" % number] = speech_bubble(w, h, rgb)
    return out


def _mount(group, robot):
    c = Canvas(72, 80)
    draw_mount(c, group, 0, robot)
    return c


def character_screen_pictures():
    """The shadows and marks the characters load by name."""
    out = {}
    for n in range(10):
        w, h = 24 + 2 * n, 8 + n // 2
        c = Canvas(w, h)
        c.disc(w / 2, h / 2, 0, h / 2, (40, 40, 40))
        for y in range(h):
            half = int((w / 2) * math.sqrt(max(1 - ((y + 0.5 - h / 2) / (h / 2)) ** 2, 0)))
            c.fill(w // 2 - half, y, w // 2 + half - 1, y, (40, 40, 40))
        out["shape\\shadow%02d" % n] = ([c], (-(w // 2), -(h // 2)))
    flags = ((220, 60, 60), (60, 90, 220), (60, 180, 80), (230, 200, 60))
    for i, rgb in enumerate(flags):
        c = Canvas(14, 18)
        c.fill(1, 0, 2, 17, (90, 80, 70))
        c.fill(3, 1, 13, 9, rgb)
        out["shape\\wnd01\\w078_%02d" % (i + 1)] = ([c], (-7, -100))
    for i, rgb in enumerate(((250, 250, 250), (240, 120, 40), (80, 170, 230))):
        c = Canvas(16, 16)
        c.disc(8, 8, 5, 8, rgb)
        out["shape\\wnd01\\w104_%02d" % (i + 1)] = ([c], (-8, -90 if i == 0 else -84))
    star = Canvas(17, 17)
    for y in range(17):
        half = 8 - abs(y - 8)
        star.fill(8 - half // 3, y, 8 + half // 3, y, (255, 230, 90))
        star.fill(8 - half, 8, 8 + half, 8, (255, 230, 90))
    out["shape\\star"] = ([star], (-8, -110))
    return out


def _object(number, process, flags, sprites):
    text = "[OBJECT]\nSequence = %d\nDirectory = demo\n" % number
    if process:
        text += "Process = 0x%X\n" % process
    if flags:
        text += "Flags = 0x%X\n" % flags
    return text + "".join("Sprite = %s\n" % s for s in sprites)


def character_definitions():
    """The characters' OBJECT definitions, appended to the demo's object definition file: the
    bodies (standing and riding, both sexes), the hair styles, every OBJECT id of the six looks
    (each sex, standing and riding, either hand), the mount, the robot, OBJECT 999, the figure of
    the character screens and of other players, and OBJECT 1000, the own character."""
    text = "; Characters (made by pictures.py).\n"
    def body_sprites(body):
        # The motions reuse the standing and running pictures; the attacks, casts and hurts end
        # with frame command 1 (back to "Wait"), dying stays on its last frame.
        motions = [("Att", "R10* #3 $swing C%dR20*", "W00* @1"), ("Att2", "R20* #3 $swing C%dR30*", "W00* @1"),
                   ("Att3", "R30* #3 $swing C%dR10*", "W00* @1"), ("Sht", "W10* #4 $shoot C%dR00*", "W00* @1"),
                   ("Cast", "W10* #6 $cast C%dW00*", "W10* @1"), ("Hurt", "W10* #4 $hurt C%dW00*", "W10* @1"),
                   ("Dead", "W10* #8 C%dW00*", "W10* SCROVER"), ("Sit", "W00* C%dW00*", "W00*"),
                   ("Work", "R00* #8 $work C%dW10*", "W10*")]
        return (["Wait C%dW00* #30 C%dW10*" % (body, body), "Run C%dR00* #6 C%dR10* C%dR20* C%dR30*" % ((body,) * 4)] +
                ["%s C%d%s C%d%s" % (name, body, first % body, body, last) for name, first, last in motions])
    def mount_sprites(prefix):
        return ["Wait %s0*" % prefix, "Run %s0*" % prefix] + [
            "%s %s0* #4%s %s0*" % (name, prefix, " $" + sound if sound else "", prefix)
            for name, sound in (("Att", "neigh"), ("Att2", ""), ("Att3", ""), ("Sht", ""), ("Cast", ""), ("Hurt", "neigh"),
                                ("Dead", ""), ("Sit", ""), ("Work", ""))]
    for sex, body in BODY_IDS.items():
        for riding in (0, 1):
            text += _object(body + 50 * riding, 0, 0, body_sprites(body + 50 * riding))
    for sex, first in HAIR_IDS.items():
        for style in range(HAIR_STYLES):
            for riding in (0, 1):
                text += _object(first + style + 50 * riding, 0, 0, ["Wait CH%d0*" % style])
    done = set()
    for look in LOOKS:
        for sex in (0, 1):
            for pose in (0, 1):
                for hand in (0, 1):
                    number = look_shape_id(look + 20000, sex, pose, hand)
                    if number not in done:
                        done.add(number)
                        text += _object(number, 0, 0, ["Wait CL%d0*" % look])
    text += _object(MOUNT_ID, 0, 0, mount_sprites("CM"))
    text += _object(ROBOT_ID, 0, 0, mount_sprites("CR"))
    # Another player (0x80000102) and the own character (0x1102): the paper doll dresses both.
    text += _object(999, 0x80000102, 0x400000, body_sprites(BODY_IDS[0]))
    text += _object(1000, 0x1102, 0x400000, body_sprites(BODY_IDS[0]))
    # The objects over characters are map objects (class 2), the bubbles speech bubbles (0x1002).
    for number in list(STATE_EFFECTS) + list(HEAD_TEXTS) + list(QUEST_MARKS):
        stem = "CE" if number in STATE_EFFECTS else "CT" if number in HEAD_TEXTS else "CQ"
        text += _object(number, 2, 0, ["Wait %s%d0" % (stem, number)])
    for number in BUBBLES:
        text += _object(number, 0x1002, 0, ["Wait CB%d0" % number])
    return text


if __name__ == "__main__":
    # pictures.py FOLDER NAME...: the named pictures as PNG files, and one line "NAME X,Y" of
    # each one's hot spot on the standard output. pictures.py --faces FOLDER: the picture
    # server's face files (tools/loginserver --pictures FOLDER).
    import sys
    if sys.argv[1] == "--faces":
        os.makedirs(sys.argv[2], exist_ok=True)
        for n, data in face_pictures().items():
            with open(os.path.join(sys.argv[2], n), "wb") as f:
                f.write(data)
        sys.exit(0)
    for n, (x, y) in sorted(write_pngs(sys.argv[1], sys.argv[2:]).items()):
        print("%s %d,%d" % (n, x, y))
