"""The demo world file against the built demo game folder: every map id has a Stage record and
every NPC and item id a record (datatool show), every OBJECT id a definition whose frames load
(shapetool things over the definitions and shapes unpacked from the archives) and whose class
suits the message that brings the object into view, and every spawn,
NPC, player and character cell lies inside its map on a walkable cell of the manifest that
worldkit wrote for the map. Needs the demo folder and the tools of the build tree in
VEYRUN_BINARY_DIR (skipped without them)."""
import json
import os
import subprocess
import tempfile
import unittest

import game_client as gc

BINARY = os.environ.get('VEYRUN_BINARY_DIR', os.path.join(gc.HERE, '..', '..', '..', 'build', 'release'))
GAME = os.path.join(BINARY, 'demo', 'game')
MANIFESTS = os.path.join(BINARY, 'demo', 'manifest')
DATATOOL = os.path.join(BINARY, 'tools', 'datatool', 'datatool')
PAKTOOL = os.path.join(BINARY, 'tools', 'paktool', 'paktool')
SHAPETOOL = os.path.join(BINARY, 'tools', 'shapetool', 'shapetool')
WORLD = os.path.join(gc.TOOL, 'world', 'demo.json')


def show(table, key):
    p = subprocess.run([DATATOOL, 'show', GAME, table, str(key)], capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode('latin-1')


@unittest.skipUnless(os.path.isfile(DATATOOL) and os.path.isdir(MANIFESTS), 'no built demo folder and datatool')
class WorldFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(WORLD, encoding='utf-8') as f:
            cls.world = json.load(f)

    def manifest(self, map_id):
        rc, out = show('stage', map_id)
        self.assertEqual(rc, 0, 'no Stage record %d' % map_id)
        line = [x for x in out.splitlines() if x.startswith('map = ')][0]
        name = line.split('=', 1)[1].strip().replace('\\', '/').split('/')[-1]
        with open(os.path.join(MANIFESTS, name + '.json'), encoding='utf-8') as f:
            return json.load(f)

    def walkable(self, man, cell, what):
        col, row = cell
        self.assertTrue(0 <= col < man['columns'] and 0 <= row < man['rows'], '%s %s outside the map' % (what, cell))
        self.assertEqual(man['cells'][row][col][1] & 3, 0, '%s %s on a blocked cell' % (what, cell))

    def test_maps_and_cells(self):
        maps = {}
        for m in self.world['maps']:
            with self.subTest(map=m['id']):
                man = self.manifest(m['id'])
                maps[m['id']] = man
                self.assertEqual((m['width'], m['height'], m['cell']),
                                 (man['map_width'], man['map_height'], man['cell_size']))
                self.walkable(man, m['spawn'], 'spawn')
                for n in m['npcs']:
                    self.walkable(man, n['cell'], 'NPC %d' % n['server_id'])
                for c in m['player']['cells']:
                    self.walkable(man, c, 'player %s' % m['player']['name'])
                for n in m.get('monsters', []):
                    self.walkable(man, n['cell'], 'monster %d' % n['server_id'])
                pet = m['player'].get('pet')
                if pet:
                    self.walkable(man, pet['cell'], 'pet %s' % pet['name'])
                for o in m.get('plain', []):
                    self.assertTrue(0 <= o['cell'][0] < man['columns'] and 0 <= o['cell'][1] < man['rows'], o)
                for o in m['objects'] + m.get('gathering', []) + m.get('furniture', []) + m.get('farms', []):
                    self.assertTrue(0 <= o['x'] < m['width'] and 0 <= o['y'] < m['height'], o)
        accounts = json.load(open(os.path.join(gc.TOOL, 'demo_accounts.json'), encoding='utf-8'))
        slots = {(a['account'], c['slot']): c for a in accounts['accounts'] for c in a['characters']}
        for c in self.world['characters']:
            with self.subTest(character=(c['account'], c['slot'])):
                stage = slots[(c['account'], c['slot'])]['map_id'] & 0xFFFF
                self.walkable(maps[stage], c['cell'], 'character')

    def test_records(self):
        npcs = {n['npc'] for m in self.world['maps'] for n in m['npcs'] + m.get('monsters', [])}
        npcs |= {m['player']['pet']['npc'] for m in self.world['maps'] if m['player'].get('pet')}
        items = {i['item'] for c in self.world['characters'] for i in c['bag']}
        items |= {w for m in self.world['maps'] for w in m['player']['worn'] if w}
        mats = {o['mat'] for m in self.world['maps'] for o in m.get('gathering', [])}
        crops = {o['crops'] for m in self.world['maps'] for o in m.get('farms', [])}
        for table, ids in (('npc', npcs), ('item', items), ('mat', mats), ('crops', crops)):
            for key in sorted(ids):
                with self.subTest(table=table, id=key):
                    rc, out = show(table, key)
                    self.assertEqual(rc, 0)
                    self.assertIn('name = ', out)

    @unittest.skipUnless(os.path.isfile(PAKTOOL), 'no paktool')
    def test_mini_map_pictures(self):
        listing = subprocess.run([PAKTOOL, 'list', os.path.join(GAME, 'data2.pak')], capture_output=True,
                                 timeout=120, check=True).stdout.decode('latin-1')
        members = {line.split()[-1] for line in listing.splitlines() if line.strip()}
        for m in self.world['maps']:
            with self.subTest(map=m['id']):
                rc, out = show('stage', m['id'])
                self.assertEqual(rc, 0)
                name = [x for x in out.splitlines() if x.startswith('smap = ')][0].split('=', 1)[1].strip()
                self.assertTrue(name)
                for suffix in ('', 'M'):
                    self.assertIn('SHAPE\\' + name.upper() + suffix + '.SHP', members)

    @unittest.skipUnless(os.path.isfile(PAKTOOL) and os.path.isfile(SHAPETOOL), 'no paktool or shapetool')
    def test_object_definitions(self):
        wanted = {n['object'] for m in self.world['maps'] for n in m['npcs']}
        wanted |= {o['object'] for m in self.world['maps']
                   for o in m['objects'] + m.get('monsters', []) + m.get('gathering', []) + m.get('plain', [])
                   + m.get('furniture', []) + m.get('farms', [])}
        wanted |= {m['player']['pet']['object'] for m in self.world['maps'] if m['player'].get('pet')}
        with tempfile.TemporaryDirectory() as folder:
            # The definitions and every shape below "shape", as the client reads them from the paks.
            for pak, patterns in (('data1.pak', ['setting\\objects.def']), ('data2.pak', ['shape\\*'])):
                subprocess.run([PAKTOOL, 'extract', os.path.join(GAME, pak), folder] + patterns, check=True,
                               capture_output=True, timeout=120)
            definitions = [os.path.join(dirpath, n) for dirpath, _, names in os.walk(folder) for n in names
                           if n.lower() == 'objects.def']
            self.assertEqual(len(definitions), 1)
            out = subprocess.run([SHAPETOOL, 'things', '--json', '--root', folder, definitions[0]], check=True,
                                 capture_output=True, timeout=120).stdout
        objects = {o['id']: o for o in json.loads(out)['objects']}
        for object_id in sorted(wanted):
            with self.subTest(object=object_id):
                self.assertIn(object_id, objects)
                shapes = [s for a in objects[object_id]['animations'] for e in a['entries'] for s in e['shapes']]
                self.assertTrue(shapes)
                self.assertEqual([s['name'] for s in shapes if s['null']], [])
        # The class each list's message needs: NPCs and monsters are server characters, the
        # objects of messages 14 and 15 and the furniture and farm plots static objects.
        def kind_of(code, kind):
            return ((code ^ kind) & 0x800000FF) == 0 and (kind & 0x7FFFFF00) & ~code == 0
        needs = {'npcs': 0x80000202, 'monsters': 0x80000202, 'objects': 0x80000004, 'gathering': 0x80000004,
                 'furniture': 0x80000004, 'farms': 0x80000004, 'plain': 0x80000001}
        for m in self.world['maps']:
            for key, kind in needs.items():
                for o in m.get(key, []):
                    with self.subTest(map=m['id'], list=key, object=o['object']):
                        self.assertTrue(kind_of(objects[o['object']]['class'], kind), hex(objects[o['object']]['class']))


if __name__ == '__main__':
    unittest.main()
