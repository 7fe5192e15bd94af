"""A separate model of the two name sets of the friend window: set 0 (recent whisper partners)
keeps at most 100 names and, past that, drops the name that sorts first in byte order; set 1
(the black list) has no limit. Reads one operation a line from stdin: "add SET HEX" or
"remove SET HEX" (the name as hex bytes); writes per operation 1 or 0 (inserted or removed),
then per set a line of its names in byte order, as hex, separated by spaces."""
import sys

PARTNER_LIMIT = 100


def main():
    sets = [set(), set()]
    answers = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        op, index, name = words[0], int(words[1]), bytes.fromhex(words[2])
        names = sets[index]
        if op == 'add':
            inserted = name not in names
            names.add(name)
            if index == 0 and len(names) > PARTNER_LIMIT:
                names.remove(min(names))
            answers.append('1' if inserted else '0')
        else:
            answers.append('1' if name in names else '0')
            names.discard(name)
    print(''.join(answers))
    for names in sets:
        print(' '.join(n.hex() for n in sorted(names)))


main()
