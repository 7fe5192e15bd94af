"""A small model of the hit parade's rules, written from their description apart from the client:
the list index of (type, row, column) and the rank numbers a ranking page lists. Reads a JSON
object on stdin ({"index": [[type, row, column], ...], "pages": [{"type", "column", "entries":
[{"key", "value", "d", "e"}]}]}) and writes {"index": [...], "pages": [[[rank, key], ...], ...]}."""
import json
import sys

PLACEMENT_TYPES = set(range(18, 24)) | {35} | set(range(41, 49))


def index(t, r, c):
    if 0 <= t <= 62 and 0 <= r <= 4 and 0 <= c <= 4:
        return t * 25 + r * 5 + c
    return -1


def ranks(page):
    rows = []
    for e in page['entries']:
        if page['type'] in PLACEMENT_TYPES:
            if e['value'] != 0 and e['e'] == 0 and 1 <= e['d'] <= 32:
                rows.append([32 - e['d'], e['key']])
        else:
            rows.append([len(rows) + page['column'] * 20, e['key']])
    return rows


cases = json.load(sys.stdin)
json.dump({'index': [index(*k) for k in cases['index']], 'pages': [ranks(p) for p in cases['pages']]}, sys.stdout)
