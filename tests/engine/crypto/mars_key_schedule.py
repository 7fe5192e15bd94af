#!/usr/bin/env python3
"""Second, separate model of the MARS key schedule used by the packet cipher (the one of
MARS's first publication, 1998: a 47-word temporary array), written from its description
rather than from the C++ code, for the crypto tests to compare against.

That schedule differs from the revised one of 1999 in three places: the stirring passes run
over the 40 words t[7..46] as a ring (t[0..6] are never stirred), the fix of the
multiplication keys rotates the table word by the low five bits of K[i + 3], and the fix's
mask keeps bit 31 when a run of ten or more zeros reaches it.

stdin: line 1 the 512 S-box words in hex separated by spaces; each further line one key in
hex (little-endian words). stdout: for each key, the 40 expanded key words in hex.
"""
import sys

MASK = 0xFFFFFFFF


def rotl(x, n):
    n %= 32
    return ((x << n) | (x >> (32 - n))) & MASK if n else x


def run_mask(w):
    """Bit l is set when 2 <= l <= 30, bits l-1, l, l+1 are equal and bit l lies in a
    stretch of at least ten equal bits; bit 31 is set when it is 0 and lies in such a
    stretch."""
    bits = [(w >> l) & 1 for l in range(32)]
    mask = 0
    for l in range(2, 31):
        if not (bits[l - 1] == bits[l] == bits[l + 1]):
            continue
        lo = l
        while lo > 0 and bits[lo - 1] == bits[l]:
            lo -= 1
        hi = l
        while hi < 31 and bits[hi + 1] == bits[l]:
            hi += 1
        if hi - lo + 1 >= 10:
            mask |= 1 << l
    top = 31
    while top > 0 and bits[top - 1] == bits[31]:
        top -= 1
    if bits[31] == 0 and 31 - top + 1 >= 10:
        mask |= 1 << 31
    return mask


def expand(sbox, key_bytes):
    n = len(key_bytes) // 4
    k = [int.from_bytes(key_bytes[4 * i:4 * i + 4], "little") for i in range(n)]
    t = list(sbox[:7])
    for i in range(39):
        t.append(rotl(t[i] ^ t[i + 5], 3) ^ k[i % n] ^ i)
    t.append(n)
    assert len(t) == 47
    for _ in range(7):
        for i in range(8, 47):
            t[i] = rotl((t[i] + sbox[t[i - 1] & 511]) & MASK, 9)
        t[7] = rotl((t[7] + sbox[t[46] & 511]) & MASK, 9)
    K = [0] * 40
    for i in range(40):
        K[(7 * i) % 40] = t[i + 7]
    bias = sbox[265:269]
    for i in range(5, 36, 2):
        w = K[i] | 3
        pattern = rotl(bias[K[i] & 3], K[i + 3] & 31)
        K[i] = w ^ (pattern & run_mask(w))
    return K


def main():
    lines = sys.stdin.read().split("\n")
    sbox = [int(x, 16) for x in lines[0].split()]
    assert len(sbox) == 512
    for line in lines[1:]:
        line = line.strip()
        if line:
            print(" ".join("%08x" % w for w in expand(sbox, bytes.fromhex(line))))


if __name__ == "__main__":
    main()
