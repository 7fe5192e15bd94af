"""Writes the test pictures of the shape round trip and their composites over a background.

usage: make_pictures.py FOLDER R G B
Each NAME.png gets NAME.copy.rgb (what a plain copy shows: alpha taken as 0 or 255) and
NAME.alpha.rgb (alpha composite), 3 bytes a pixel; the chain chain0..2 gets chain.copy.rgb
(frames 0 and 1: frame 1 stops the chain) and chain.alpha.rgb (all three frames).
"""
import sys
from PIL import Image

folder, bg = sys.argv[1], tuple(int(v) for v in sys.argv[2:5])
W, H = 23, 17


def colour(x, y, seed):
    return ((x * 37 + seed * 11) % 256, (y * 53 + seed * 29) % 256, ((x + y) * 19 + seed * 7) % 256)


def rgba(seed, alpha_of):
    im = Image.new('RGBA', (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), colour(x, y, seed) + (alpha_of(x, y),))
    return im


def composite(frames, binary):
    out = Image.new('RGBA', (W, H), bg + (255,))
    for f in frames:
        f = f.convert('RGBA')
        if binary:
            a = f.getchannel('A').point(lambda v: 255 if v else 0)
            f.putalpha(a)
        out = Image.alpha_composite(out, f)
    return out.convert('RGB').tobytes()


pictures = {}
# RGB with a colour key (tRNS): opaque with holes.
opaque = Image.new('RGB', (W, H))
for y in range(H):
    for x in range(W):
        opaque.putpixel((x, y), (0, 0, 0) if (x * 7 + y * 3) % 5 == 0 else colour(x, y, 1))
opaque.save(folder + '/opaque.png', transparency=(0, 0, 0))
pictures['opaque'] = [Image.open(folder + '/opaque.png')]
pictures['bit1'] = [rgba(2, lambda x, y: 255 if (x // 3 + y // 2) % 2 else 0)]
pictures['alpha8'] = [rgba(3, lambda x, y: (x * 11 + y * 13) % 256)]
pal = Image.new('P', (W, H))
pal.putpalette([v for i in range(256) for v in colour(i, 255 - i, 4)])
for y in range(H):
    for x in range(W):
        pal.putpixel((x, y), (x * 11 + y * 7) % 256)
pal.save(folder + '/pal256.png', transparency=0)
pictures['pal256'] = [Image.open(folder + '/pal256.png')]
pictures['chain'] = [rgba(5 + i, lambda x, y, i=i: 255 if (x + y * (i + 2)) % (i + 3) else 0) for i in range(3)]
for i, f in enumerate(pictures['chain']):
    f.save('%s/chain%d.png' % (folder, i))
for name in ('bit1', 'alpha8'):
    pictures[name][0].save('%s/%s.png' % (folder, name))

for name, frames in pictures.items():
    copy_frames = frames[:2] if name == 'chain' else frames
    open('%s/%s.copy.rgb' % (folder, name), 'wb').write(composite(copy_frames, True))
    open('%s/%s.alpha.rgb' % (folder, name), 'wb').write(composite(frames, False))
