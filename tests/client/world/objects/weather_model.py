"""An independent model of the weather particles: the C runtime's generator (0..32767) and the
seeding and per-tick rules of rain, snow and petals. Reads cases "seed kind variant count steps"
from stdin, one a line; prints for each case the state after seeding and after the steps, one
line each: count, then x y speed drift timer frame for every particle (32-bit signed values)."""
import sys

M = 1 << 32


def s32(v):
    v %= M
    return v - M if v >= 1 << 31 else v


class Crt:
    def __init__(self, seed):
        self.seed = seed % M

    def r(self):
        self.seed = (self.seed * 214013 + 2531011) % M
        return (self.seed >> 16) & 0x7FFF


def cmod(a, b):  # C's % on non-negative a and positive b
    return a % b


def run(seed, kind, variant, count, steps):
    g = Crt(seed)
    ps = []
    if kind in (0, 1, 2):
        for _ in range(count):
            p = {'x': g.r(), 'y': g.r(), 'timer': 0, 'frame': 0}
            if kind == 0:
                p['speed'] = g.r() % 10 + 10
                if variant == 0:
                    p['drift'] = g.r() % 2
                elif variant == 2:
                    p['drift'] = g.r() % 7 + 4
                else:
                    p['drift'] = g.r() % 4
            elif kind == 1:
                p['speed'] = g.r() % 3 + 1
                p['drift'] = g.r() % 2
            else:
                p['speed'] = g.r() % 3
                p['drift'] = (1 if g.r() % 2 else -1) if p['speed'] == 0 else 0
                p['timer'] = g.r() % 200
                p['frame'] = g.r() % 2 + 1
            ps.append(p)
    lines = [dump(ps)]
    for _ in range(steps):
        for i, p in enumerate(ps):
            if kind != 2:
                p['y'] = s32(p['y'] + p['speed'])
                p['x'] = s32(p['x'] + p['drift'])
                continue
            if p['timer'] <= 200 and g.r() % (250 - p['timer']) != 0:
                p['timer'] += 1
            else:
                p['timer'] = 0
            if p['timer'] == 0:
                p['drift'] = -p['drift']
            if p['timer'] % 2 == 0:
                p['x'] = s32(p['x'] + p['drift'])
            if p['drift'] == 0 and p['timer'] % 3 == 0:
                p['x'] = s32(p['x'] + (1 if i % 2 else -1))
            if not (p['speed'] in (0, 1) and p['timer'] % 2):
                p['y'] = s32(p['y'] + 1)
            p['frame'] = 2 if p['timer'] > 100 or p['drift'] <= 0 else 1
    lines.append(dump(ps))
    return lines


def dump(ps):
    out = [str(len(ps))]
    for p in ps:
        out += [str(p[k]) for k in ('x', 'y', 'speed', 'drift', 'timer', 'frame')]
    return ' '.join(out)


for line in sys.stdin:
    if line.strip():
        seed, kind, variant, count, steps = map(int, line.split())
        print('\n'.join(run(seed, kind, variant, count, steps)))
