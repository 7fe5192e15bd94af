"""The demo shop's goods (shop record 1) with their prices for the demo character, one
"item price" line each: the item table's "cost" times the factor of the world file's rank
(0.8 from 13, 0.85 from 10, 0.9 from 7, 0.95 from 3) in single precision, rounded up.
Argument: the source folder."""
import json
import math
import struct
import sys
import xml.etree.ElementTree as ET


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def main(root):
    world = json.load(open(root + '/tools/loginserver/world/demo.json'))
    rank = next(c.get('rank', 0) for c in world['characters'] if c['account'] == 'demo' and c['slot'] == 0)
    factor = 0.8 if rank >= 13 else 0.85 if rank >= 10 else 0.9 if rank >= 7 else 0.95 if rank >= 3 else 1.0
    items = ET.parse(root + '/content/demo/setting/item.xml').getroot().iter('item')
    cost = {e.get('id'): int(e.get('cost', '0')) for e in items}
    shop = next(s for s in ET.parse(root + '/content/demo/setting/shop.xml').getroot().iter('shop') if s.get('id') == '1')
    for good in shop:
        item = good.text.strip()
        print(item, int(math.ceil(f32(f32(cost[item]) * f32(factor)))))


if __name__ == '__main__':
    main(sys.argv[1])
