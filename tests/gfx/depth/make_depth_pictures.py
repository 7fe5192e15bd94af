"""Writes the pictures of the depth-data check and PIL's reading of their alpha.

usage: make_depth_pictures.py FOLDER
Each NAME.png gets NAME.alpha: "W H" on the first line, then W x H bytes of alpha as PIL reads
the picture back (0 = no pixel stored), rows top first.
"""
import random
import sys
from PIL import Image

folder = sys.argv[1]
rng = random.Random(5)


def save(name, im):
    im.save(f'{folder}/{name}.png')
    back = Image.open(f'{folder}/{name}.png').convert('RGBA')
    w, h = back.size
    alpha = bytes(back.getpixel((x, y))[3] for y in range(h) for x in range(w))
    with open(f'{folder}/{name}.alpha', 'wb') as f:
        f.write(f'{w} {h}\n'.encode() + alpha)


# A tree-like picture: a trunk and an irregular crown, with holes and empty columns.
W, H = 37, 53
im = Image.new('RGBA', (W, H), (0, 0, 0, 0))
for y in range(H):
    for x in range(W):
        trunk = 15 <= x <= 20 and y >= 30
        crown = (x - 18) ** 2 + (y - 18) ** 2 <= 15 ** 2 and rng.random() > 0.15
        if (trunk or crown) and x != 33:
            im.putpixel((x, y), (x * 7 % 256, y * 5 % 256, 90, 255 if rng.random() > 0.3 else 128))
save('tree', im)

# A paletted picture with a transparent index.
P = Image.new('P', (29, 19), 0)
P.putpalette([0, 0, 0] + [i % 256 for i in range(3, 768)])
for y in range(19):
    for x in range(29):
        if rng.random() > 0.4:
            P.putpixel((x, y), 1 + (x + y) % 200)
P.info['transparency'] = 0
P.save(f'{folder}/house.png', transparency=0)
back = Image.open(f'{folder}/house.png').convert('RGBA')
alpha = bytes(back.getpixel((x, y))[3] for y in range(19) for x in range(29))
with open(f'{folder}/house.alpha', 'wb') as f:
    f.write(b'29 19\n' + alpha)

# Fully opaque and fully transparent pictures.
save('block', Image.new('RGBA', (8, 6), (10, 20, 30, 255)))
save('empty', Image.new('RGBA', (5, 4), (0, 0, 0, 0)))
