"""The game port of the local test server driven by a scripted client: the whole road (login,
hand-over, entering, walking, chat, map changes on the same and on the second game server,
leaving) with a clean log, the first-frame forms, the entering options, and every rule of the
road producing its violation."""
import hashlib
import json
import os
import shutil
import socket
import struct
import tempfile
import time
import unittest

import game_client as gc
import game_messages as gm
import game_server as gs
import text_cipher


def mid(m):
    return struct.unpack_from('<H', m, 0)[0]


def ids(msgs):
    return [mid(m) for m in msgs]


class Road(unittest.TestCase):
    def setUp(self):
        self.server = gc.ServerProcess('--walk-interval', '0.3', '--self-move')
        self.addCleanup(self.server.stop)

    def enter(self, port, values, hand, map_id=None):
        g = gc.Conn(port)
        self.addCleanup(g.close)
        self.assertEqual(g.first_frame(), 'key')
        g.send(gc.enter_stage(values['map_enter_value'], values['char_id'],
                              values['map_id'] if map_id is None else map_id, hand['enter_value']))
        g.send(gc.stage_ready())
        got = g.until(26)
        return g, got

    def test_whole_road(self):
        s = self.server
        values, hand = gc.login(s)
        self.assertEqual((values['char_id'], values['map_id'], hand['code']), (1001, 1, 0))
        self.assertEqual(hand['port'], s.ports['game'])
        g, got = self.enter(hand['port'], values, hand)
        self.assertEqual(ids(got)[:3], [20, 2, 26])
        self.assertEqual(struct.unpack_from('<I', got[1], 244)[0], 1001)
        # The weight limit and the carried weight (the worn sword 30, the carried sword 30 and five
        # herbs of 1, as the demo's item table weighs them).
        self.assertEqual(struct.unpack_from('<II', got[1], 236), (100, 65))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'entered' and e.get('map') == 1))
        # The NPCs, the other player, a static object and the greeting follow.
        rest = g.until(13, skip=(4, 5, 7, 22))
        self.assertIn(8, ids(rest))
        self.assertIn(14, ids(rest))

        g.send(gc.move_path([(400, 400), (656, 464)]))
        moved = g.until(5, skip=(1, 4, 7, 22))[-1]
        self.assertEqual(struct.unpack_from('<I', moved, 2)[0], 20001)
        self.assertEqual(struct.unpack_from('<II', moved, 14), (656, 464))
        # The other player walks on its own.
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'send' and e.get('id') == 5))

        g.send(gc.say('hello there'))
        line = g.until(23)[-1]
        self.assertEqual(struct.unpack_from('<I', line, 2)[0], 20001)
        self.assertEqual(line[6:12], b'Aster\0')
        self.assertIn(b'hello there', line[41:])

        g.send(gc.chat('warp 2'))
        change = g.until(12)[-1]
        self.assertEqual((struct.unpack_from('<I', change, 2)[0], change[8]), (2, 0))
        g.send(gc.stage_loaded())
        again = g.until(26)
        self.assertIn(2, ids(again))
        self.assertEqual(struct.unpack_from('<II', [m for m in again if mid(m) == 2][0], 10), (3, 20))

        g.send(gc.chat('warp 1 far'))
        change = g.until(12)[-1]
        self.assertEqual(struct.unpack_from('<IH', change, 2), (1, s.ports['game2']))
        self.assertEqual(change[8:18], b'127.0.0.1\0')
        g.send(gc.reconnect())
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'request' and e.get('id') == 323))
        g.close()

        g2, got = self.enter(s.ports['game2'], values, hand, map_id=1)
        self.assertIn(2, ids(got))
        self.assertTrue(s.wait_event(lambda e: e.get('port') == 'game2' and e.get('event') == 'entered'))
        g2.send(gc.close_house(), gc.leave_game())
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'request' and e.get('id') == 17))
        g2.close()
        self.assertTrue(s.wait_event(lambda e: e.get('port') == 'game2' and e.get('event') == 'close'))
        events = s.events()
        requests = [e['id'] for e in events if e.get('event') == 'request' and e.get('server') == 'game']
        self.assertEqual(requests[-2:], [313, 17])
        self.assertEqual([e for e in events if e.get('event') in ('violation', 'bad')], [])
        for e in events:
            self.assertNotIn('demo1234', str(e))
            self.assertNotIn(str(hand['enter_value']), str(e.get('fields', '')) if e.get('server') == 'login' else '')

    def test_chat_kinds(self):
        s = self.server
        values, hand = gc.login(s)
        g, _ = self.enter(hand['port'], values, hand)
        g.until(13, skip=(1, 4, 5, 7, 22))
        g.send(gc.say('Elder, good day'))
        first = g.until(23)[-1]
        npc = g.until(23)[-1]
        self.assertEqual(struct.unpack_from('<I', first, 2)[0], 20001)
        self.assertEqual(npc[6:16], b'NPC#$_ID$1')
        g.send(gc.channel_chat(4, 'to all'))
        m = g.until(294)[-1]
        self.assertEqual((m[6], m[44:51]), (4, b'to all\0'))
        g.send(gc.whisper('Wren', 'psst'))
        echo, answer = g.until(295)[-1], g.until(295)[-1]
        self.assertEqual(struct.unpack_from('<H', echo, 6)[0], 0)
        self.assertEqual(answer[8:13], b'Wren\0')
        g.send(gc.whisper('Nobody', 'psst'))
        self.assertNotEqual(struct.unpack_from('<H', g.until(295)[-1], 6)[0], 0)
        g.send(gc.shout(2, 'hear me'))
        m = g.until(296)[-1]
        self.assertEqual((m[6], m[48:56]), (2, b'hear me\0'))
        g.send(gc.chat('plain line'))
        self.assertIn(b'plain line', g.until(23)[-1])
        # A translation request is answered under its task id with the made-up translation.
        for task, raw, made_up in ((0x100000002, b'hola amigo', b'T:ogima aloh'),
                                   (7, b'\xb3\x5c\xa4\xa4', b'T:\xb3\x5c\xa4\xa4')):
            g.send(gc.translate(task, 'zh-TW', raw))
            m = g.until(408)[-1]
            self.assertEqual(m[2], 1)
            self.assertEqual(struct.unpack_from('<Q', m, 11)[0], task)
            self.assertEqual(m[43:], made_up + b'\0')
        g.send(gc.chat('kick'))
        with self.assertRaises((EOFError, ConnectionError, OSError)):
            while True:
                g.next_message()
        self.assertEqual([e for e in s.events() if e.get('event') in ('violation', 'bad')], [])


class Options(unittest.TestCase):
    def run_entry(self, switches, expect_first, ciphers=True):
        s = gc.ServerProcess('--walk-interval', '30', *switches)
        self.addCleanup(s.stop)
        values, hand = gc.login(s)
        g = gc.Conn(hand['port'], ciphers=ciphers)
        self.addCleanup(g.close)
        first = g.first_frame()
        self.assertEqual(first if first == 'key' else first[0], expect_first)
        if first != 'key':
            self.assertEqual(ids(first[1]), [0])
        g.send(gc.enter_stage(values['map_enter_value'], values['char_id'], values['map_id'], hand['enter_value']))
        g.send(gc.stage_ready())
        return s, g

    def test_first_frame_forms(self):
        for switches, first in (([], 'key'), (['--game-first-frame', 'plain'], 'plain'),
                                (['--game-first-frame', 'lzo'], 'lzo')):
            with self.subTest(first=first):
                if first == 'lzo' and not gc.have_lzo():
                    self.skipTest('python3 without lzo')
                s, g = self.run_entry(switches, first)
                self.assertEqual(ids(g.until(26))[:3], [20, 2, 26])

    def test_ciphers_off(self):
        s = gc.ServerProcess('--cipher-off')
        self.addCleanup(s.stop)
        c = gc.Conn(s.ports['login'])
        self.assertEqual(c.first_frame(), 'key')
        c.send(gc.login_request())  # the answer is 0xFFFF with marker 0, ciphers off from then on
        self.assertEqual(struct.unpack_from('<H', c.until(0, skip=())[-1], 2)[0], 0xFFFF)
        c.close()
        values, hand = gc.login_plain(s)
        g = gc.Conn(hand['port'], ciphers=False)
        self.assertEqual(g.first_frame(), 'key')
        g.send(gc.enter_stage(values['map_enter_value'], values['char_id'], values['map_id'], hand['enter_value']))
        g.send(gc.stage_ready())
        self.assertEqual(ids(g.until(26))[:3], [20, 2, 26])

    def test_a_created_character_starts_where_the_first_demo_character_stands(self):
        import game_messages as gm
        for switches, map_id, cell in (([], 1, (10, 14)), (['--start-map', '2'], 2, (3, 20))):
            s = gc.ServerProcess('--walk-interval', '30', *switches)
            self.addCleanup(s.stop)
            self.assertEqual(gc.create_character(s.ports['login'], 2, 'Nova'), map_id)
            values, hand = gc.login(s, slot=2)
            self.assertEqual(values['map_id'], map_id)
            g = gc.Conn(hand['port'])
            self.addCleanup(g.close)
            self.assertEqual(g.first_frame(), 'key')
            g.send(gc.enter_stage(values['map_enter_value'], values['char_id'], values['map_id'], hand['enter_value']))
            g.send(gc.stage_ready())
            got = g.until(26)
            stage = gm.decode_server([m for m in got if mid(m) == 20][0])
            own = gm.decode_server([m for m in got if mid(m) == 2][0])
            self.assertEqual(stage['map_value'], 0)
            self.assertEqual((own['name'], own['x'], own['y']), ('Nova', cell[0], cell[1]))
            self.assertFalse([e for e in s.events() if e.get('event') == 'violation'])

    def test_entering_options(self):
        s, g = self.run_entry(['--enter-split'], 'key')
        got = []
        while 26 not in got:
            got += ids(g.frames.read_frame())
        self.assertEqual(got[:3], [20, 2, 26])
        s, g = self.run_entry(['--enter-items-first'], 'key')
        self.assertEqual(ids(g.until(2)), [20, 26, 2])
        s, g = self.run_entry(['--enter-early'], 'key')
        self.assertEqual(ids(g.until(26))[:2], [2, 26])
        self.assertEqual(ids(g.until(20))[-1], 20)
        s, g = self.run_entry(['--enter-never'], 'key')
        rest = g.until(13)
        self.assertNotIn(2, ids(rest))
        self.assertNotIn(26, ids(rest))

    def test_other_player_leaves_and_comes_back(self):
        s, g = self.run_entry(['--rejoin-interval', '0.3'], 'key')
        g.until(13, skip=(1, 4, 5, 7, 22))
        leave = g.until(7, skip=(4, 5, 22))[-1]
        self.assertEqual(struct.unpack_from('<IB', leave, 2), (30001, 1))
        back = g.until(1, skip=(4, 5, 22))[-1]
        self.assertEqual(back[18:23], b'Wren\0')

    def test_enter_delay_and_close_after_leave(self):
        s, g = self.run_entry(['--enter-delay', '0.2', '--close-after-leave'], 'key')
        self.assertEqual(ids(g.until(26))[:3], [20, 2, 26])
        g.send(gc.close_house(), gc.leave_game())
        with self.assertRaises((EOFError, ConnectionError, OSError)):
            while True:
                g.next_message()
        self.assertEqual([e for e in s.events() if e.get('event') in ('violation', 'bad')], [])

    def test_walking_off_the_map_and_warping_nowhere(self):
        s, g = self.run_entry(['--self-move'], 'key')
        g.until(13, skip=(1, 4, 5, 7, 22))
        g.send(gc.move_path([(100, 100), (5000, 100)]))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and 'outside the map' in e['reason']))
        g.send(gc.chat('warp 77'))
        refusal = g.until(13)[-1]
        self.assertIn(b'"value":"77"', refusal[7:])
        self.assertFalse([e for e in s.events() if e.get('event') == 'send' and e.get('id') == 12])

    def test_hour_switch_and_command(self):
        s, g = self.run_entry(['--hour-after', '0.2:0,0.3:12'], 'key')
        self.assertEqual(bytes(g.until(21)[-1][:4]), bytes([21, 0, 1, 0]))
        self.assertEqual(bytes(g.until(21)[-1][:4]), bytes([21, 0, 1, 12]))
        g.send(gc.chat('hour 23'))
        self.assertEqual(bytes(g.until(21, skip=(1, 4, 5, 7, 13, 22, 294, 296))[-1][:4]), bytes([21, 0, 1, 23]))
        self.assertEqual([e['hour'] for e in s.events() if e.get('event') == 'hour'], [0, 12, 23])

    def test_crowd_from_the_command_file_and_chat(self):
        commands = os.path.join(tempfile.mkdtemp(prefix='gameserver-commands-'), 'commands.txt')
        self.addCleanup(shutil.rmtree, os.path.dirname(commands), True)
        s, g = self.run_entry(['--commands', commands, '--rejoin-interval', '600'], 'key')
        g.until(13, skip=(1, 4, 5, 7, 22, 80))
        with open(commands, 'a') as f:
            f.write('crowd 3\n')
        # Three players on the ring two cells around the own character at the spawn cell (10, 14).
        crowd = []
        while len(crowd) < 3:
            m = g.next_message()
            if mid(m) == 1 and struct.unpack_from('<I', m, 2)[0] >= 39001:
                crowd.append(struct.unpack_from('<I', m, 2) + struct.unpack_from('<II', m, 10))
        self.assertEqual(crowd, [(39001, 8, 12), (39002, 10, 12), (39003, 12, 12)])
        with open(commands, 'a') as f:
            f.write('crowd 0\n')
        left = []
        while len(left) < 3:
            m = g.next_message()
            if mid(m) == 7:
                left.append(struct.unpack_from('<IB', m, 2))
        self.assertEqual(left, [(39001, 0), (39002, 0), (39003, 0)])
        g.send(gc.chat('crowd 101'))
        g.send(gc.chat('crowd 1'))
        back = g.until(1, skip=(4, 5, 7, 13, 22, 23))[-1]
        self.assertEqual(struct.unpack_from('<I', back, 2)[0], 39001)
        self.assertEqual(back[18:25], b'Crowd1\0')
        self.assertEqual([e['count'] for e in s.events() if e.get('event') == 'crowd'], [3, 0, 1])
        self.assertEqual([e['text'] for e in s.events() if e.get('event') == 'command'], ['crowd 3', 'crowd 0'])

    def test_events_switch_and_command(self):
        # Each event code once to the own character (one message 29 a code, decoded by the
        # server's own decoder), then the other player's costume; the chat command does the same
        # and "costume off" takes the costume off.
        def events(g):
            got = []
            while True:
                m = g.next_message()
                if mid(m) != 29:
                    continue
                d = gm.decode_server(m)
                got.append((d['server_id'], [(r['code'], r['a'], r['b']) for r in d['records']]))
                if d['server_id'] == 30001:
                    return got
        expected = [(20001, [(c, gm.EVENT_VALUES[c][0], gm.EVENT_VALUES[c][1])]) for c in gm.EVENT_CODES]
        costume = (30001, [(1, 243, 6001)])
        won = (20001, [(r['code'], r['a'], r['b']) for r in gm.DEMO_CROWN_WON])  # in the entering bundle
        # Likewise the quick emotes and the learned magics (event code 9).
        quick = (20001, [(6, slot, emote) for slot, emote in enumerate(gs.DEMO_QUICK_EMOTES) if emote >= 0] +
                 [(9, magic, 1) for magic in gs.DEMO_LEARNED_MAGICS])
        s, g = self.run_entry(['--events-after', '0.2', '--rejoin-interval', '600'], 'key')
        self.assertEqual(events(g), [quick, won] + expected + [costume])
        g.send(gc.chat('events'))
        self.assertEqual(events(g), expected + [costume])
        g.send(gc.chat('costume off'))
        self.assertEqual(events(g), [(30001, [(1, 243, 0)])])
        self.assertEqual([e['on'] for e in s.events() if e.get('event') == 'costume'], [True, True, False])

    def test_skillset_command_opens_the_skill_set_window_and_a_preset_row_is_logged(self):
        # "skillset": event code 12 (the class skill-set window) to the own character; the
        # client's preset row (request 58, nine bytes) is decoded and logged.
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.chat('skillset'))
        while True:
            m = g.next_message()
            if mid(m) != 29:
                continue
            d = gm.decode_server(m)
            if [r['code'] for r in d['records']] == [12]:
                break
        self.assertEqual((d['server_id'], d['records'][0]['a'], d['records'][0]['b']), (20001, 0, 0))
        g.send(gc.chat('skillset extra'))  # a word more is no command
        g.send(gc.req(58, bytes([30, 13, 15, 35, 36, 32, 0, 0, 0])))
        logged = s.wait_event(lambda e: e.get('event') == 'request' and e.get('id') == 58)
        self.assertIsNotNone(logged)
        self.assertEqual(logged['name'], 'Command58')
        self.assertEqual([e.get('event') for e in s.events()].count('skill set window'), 1)
        self.assertFalse([e for e in s.events() if e.get('event') in ('violation', 'bad')])

    def test_skillchange_command_opens_the_skill_change_window_with_its_cost(self):
        # "skillchange": event code 10 (the skill-change window) to the own character with the
        # cost item as its value a; "skillchange free" without a cost item.
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')

        def change_event():
            while True:
                m = g.next_message()
                if mid(m) != 29:
                    continue
                d = gm.decode_server(m)
                if [r['code'] for r in d['records']] == [10]:
                    return d['server_id'], d['records'][0]['a'], d['records'][0]['b']

        g.send(gc.chat('skillchange'))
        self.assertEqual(change_event(), (20001, gs.SKILL_CHANGE_COST_ITEM, 0))
        g.send(gc.chat('skillchange dear'))  # no such word: no command
        g.send(gc.chat('skillchange free'))
        self.assertEqual(change_event(), (20001, 0, 0))
        self.assertEqual([e.get('cost') for e in s.events() if e.get('event') == 'skill change window'],
                         [gs.SKILL_CHANGE_COST_ITEM, 0])

    def test_modules_switch_and_command(self):
        # The demo's module messages in order (decoded by the server's own decoder), once after
        # the switch's delay and again for the chat command.
        def modules(g):
            got = []
            while len(got) < len(gm.DEMO_MODULES):
                m = g.next_message()
                if mid(m) in (367, 383, 394):
                    d = gm.decode_server(m)
                    got.append((d['id'], d.get('header'), [e['key'] for e in d['entries']]))
            return got
        expected = [(367, {'login_days': 4}, [1]), (394, {'minutes': 95}, [1]),
                    (383, {'coin': 1, 'open_slots': 4}, [1, 2, 3, 4, 5, 7, 8, 9])]
        s, g = self.run_entry(['--modules-after', '0.2', '--rejoin-interval', '600'], 'key')
        self.assertEqual(modules(g), expected)
        g.send(gc.chat('modules'))
        self.assertEqual(modules(g), expected)
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'modules']), 2)
    def test_battle_pass_switch_and_command(self):
        # The demo's season (397) and the daily tables (398) after the switch's delay and again for
        # the chat command; the season's values at their offsets as the server's decoder reads them.
        def season(g):
            got = [m for m in g.until(398, skip=(1, 4, 5, 7, 13, 22, 23, 36, 294, 296)) if mid(m) in (397, 398)]
            self.assertEqual(ids(got), [397, 398])
            return gm.decode_server(got[0]), gm.decode_server(got[1])
        s, g = self.run_entry(['--battlepass-after', '0.2', '--rejoin-interval', '600'], 'key')
        for n in range(2):
            if n:
                g.send(gc.chat('battlepass'))
            data, daily = season(g)
            self.assertEqual((data['season_id'], data['level'], data['claimed_free'], data['pass_bought']), (1, 3, 2, 0))
            self.assertEqual([t['id'] for t in data['daily_fixed'] if t['id']], [1, 2])
            self.assertEqual([(t['id'], t['value']) for t in data['weekly_random'] if t['id']], [(8, 1)])
            self.assertEqual((daily['period'], daily['fixed'][0]), (1, {'id': 1, 'value': 4}))
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'battlepass']), 2)

    def test_house_password_is_checked_against_the_keys_file(self):
        # Request 311 carries the hex MD5 of the hex MD5 of the password; the server compares it
        # with keys.ini's HouseRegisterPassword (97086 by default).
        def digest(p):
            return hashlib.md5(hashlib.md5(p.encode()).hexdigest().encode()).hexdigest().encode()
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.until(26)
        for password in ('97086', 'wrong'):
            g.send(gc.req(311, struct.pack('<I', 7001) + digest(password) + b'\0'))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'house password' and not e.get('accepted')))
        self.assertEqual([(e['deed'], e['accepted']) for e in s.events() if e.get('event') == 'house password'],
                         [(7001, True), (7001, False)])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_own_house_furniture_saved_and_vote_pages(self):
        # "house" takes the character to the house map (the default room's layout 10, yard level 1) where the house
        # flag, owner, values and furniture arrive; furnishing (310) opens the editing with the
        # furniture, a save (315) keeps the records sent and sends them back; the vote notes come a
        # page at a time and a page past the last is refused.
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.until(26)
        quiet = (1, 4, 5, 7, 8, 13, 14, 22, 294, 296)
        g.send(gc.chat('house'))
        change = gm.decode_server(g.until(12, skip=quiet)[-1])
        self.assertEqual((change['map_id'], change['entry_value'], change['entry_byte']), (500, 10, 1))
        g.send(gc.stage_loaded())
        got = g.until(319, skip=quiet)
        house = {mid(m): gm.decode_server(m) for m in got if mid(m) in (322, 329, 330, 319)}
        self.assertEqual(house[322]['state'], 1)
        self.assertEqual(house[330]['name'], 'Aster')
        self.assertEqual(house[329]['level'], 1)
        self.assertEqual([(r['item_id'], r['x'], r['y']) for r in house[319]['records']], [(9801, 923, 331), (9802, 960, 500), (9803, 356, 416)])
        g.send(gc.req(310, struct.pack('<I', 7001)))
        opened = g.until(318, skip=quiet)
        editing = gm.decode_server(opened[-1])
        self.assertEqual((editing['mode'], editing['title'], len(editing['records'])), (1, 'Aster', 3))
        # The house storage gets its five pieces with furnishing (once), the recycler a carried slot.
        storage = [gm.decode_server(m) for m in opened if mid(m) == 26]
        self.assertEqual(len(storage), 1)
        pieces = [(i['slot'], i['item_id']) for i in storage[0]['items']]
        self.assertEqual(pieces[:5], [(452, 9802), (453, 9801), (454, 9803), (455, 9802), (456, 9801)])
        self.assertEqual(len(pieces), 6)
        self.assertEqual(pieces[5][1], 11184)
        self.assertTrue(20 <= pieces[5][0] <= 59)
        record = struct.pack('<IIIBHHBHI', 9801, 80001, 0, 1, 700, 380, 0, 1, 0)
        g.send(gc.req(315, struct.pack('<I', 1) + b'Rose'.ljust(33, b'\0') + record))
        back = g.until(319, skip=quiet)
        self.assertEqual([gm.decode_server(m)['mode'] for m in back if mid(m) == 318], [0])
        self.assertEqual([(r['item_id'], r['serial_low'], r['mirrored'], r['x'], r['y'])
                          for r in gm.decode_server(back[-1])['records']], [(9801, 80001, 1, 700, 380)])
        saved = [e for e in s.events() if e.get('event') == 'house saved']
        self.assertEqual([(e['name'], e['records']) for e in saved], [('Rose', [[9801, 80001, 700, 380, 1, 0]])])
        g.send(gc.chat('house votes'))
        first = gm.decode_server(g.until(327, skip=quiet)[-1])
        self.assertEqual((first['page'], first['total'], len(first['records'])), (1, 35, 30))
        g.send(gc.req(320, struct.pack('<H', 2)))
        second = gm.decode_server(g.until(327, skip=quiet)[-1])
        self.assertEqual((second['page'], [r['text'] for r in second['records']]),
                         (2, ['Note %d: what a lovely garden.' % k for k in range(31, 36)]))
        g.send(gc.req(320, struct.pack('<H', 3)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and 'vote page 3' in e['reason']))
        g.send(gc.req(319, b'Lovely roses'.ljust(257, b'\0')))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'house vote' and e['text'] == 'Lovely roses'))

    def test_own_house_shown_in_the_town(self):
        # "house show" in the town brings the own house into view (320): a house of the house class
        # with its name, the own character as its owner, two waiting and the first idle animation;
        # on the house map it is not a command (no house is shown there).
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.until(26)
        quiet = (1, 4, 5, 7, 8, 13, 14, 22, 294, 296)
        g.send(gc.chat('house show'))
        house = gm.decode_server(g.until(320, skip=quiet)[-1])
        self.assertEqual((house['server_id'], house['object'], house['x'], house['y']), (40402, 62960, 900, 470))
        self.assertEqual((house['caption'], house['owner'], house['value2'], house['idle']), ('Sunny Cottage', 'Aster', 2, 1))
        g.send(gc.chat('house'))
        g.until(12, skip=quiet)
        g.send(gc.stage_loaded())
        g.until(319, skip=quiet)
        g.send(gc.chat('house show'))
        g.send(gc.chat('house votes'))
        self.assertNotIn(320, [mid(m) for m in g.until(327, skip=quiet)])
        self.assertEqual([e['owner'] for e in s.events() if e.get('event') == 'house show'], ['Aster'])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_salon_tickets_and_buys(self):
        # "salon N" gives the ticket of page N (7032 + N) once; a buy needs a held ticket and a row
        # below its page's choices (3, 12, 36, 26); "salon 5" is no command.
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.until(26)
        quiet = (1, 4, 5, 7, 8, 13, 14, 22, 294, 296)
        for n in (2, 4):
            g.send(gc.chat('salon %d' % n))
            got = gm.decode_server(g.until(26, skip=quiet)[-1])
            self.assertEqual([i['item_id'] for i in got['items']], [7032 + n])
        g.send(gc.chat('salon 5'))
        for item, row in ((7034, 11), (7036, 25), (7034, 12), (7035, 0), (7033, 0)):
            g.send(gc.req(47, struct.pack('<BII', 37, item, row)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and 'item 7033' in e['reason']))
        self.assertEqual([(e['item'], e['row']) for e in s.events() if e.get('event') == 'salon buy'], [(7034, 11), (7036, 25)])
        self.assertEqual([e['reason'] for e in s.events() if e.get('event') == 'violation'],
                         ['salon buy of item %d row %d' % c for c in ((7034, 12), (7035, 0), (7033, 0))])
        self.assertEqual([e['item'] for e in s.events() if e.get('event') == 'salon ticket'], [7034, 7036])

    def test_npc_lines_switch_and_command(self):
        # The map's NPCs speak in turn, whether the switch's timer or the chat command asks: each
        # line under the NPC name prefix with the NPC's id, followed by its head text (67, kind 1).
        skip = (1, 4, 5, 7, 13, 19, 22, 36, 294, 296)
        s, g = self.run_entry(['--npc-every', '0.5', '--rejoin-interval', '600'], 'key')
        said = []
        for n in range(3):
            got = [m for m in g.until(67, skip=skip) if mid(m) in (23, 67)]
            line, head = gm.decode_server(got[-2]), gm.decode_server(got[-1])
            said.append((line['server_id'], line['name'], line['text'], head['server_id'], head['kind'], head['text']))
            if n == 0:
                g.send(gc.chat('npcline'))
        self.assertEqual(said, [(10001, 'NPC#$_ID$1', gm.param_text('Stay a while, traveller.').decode('latin-1'), 10001, 1, 'Keeper of the Town'),
                                (10002, 'NPC#$_ID$2', gm.param_text('Fresh herbs from the meadow!').decode('latin-1'), 10002, 1, 'Herb Trader'),
                                (10003, 'NPC#$_ID$3', gm.param_text('The gate closes at dusk.').decode('latin-1'), 10003, 1, 'Watch of the Gate')])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_announcement_commands(self):
        # banner, speaker, centre and boss: a server text along the top (380) and the shouts that
        # fill the speaker banner (kind 15, the sex character first), the centre notice ("#&")
        # and the world boss's speech (kind 18 from boss 1); a command without its text is refused.
        s, g = self.run_entry([], 'key')
        g.until(26)
        for line in ('banner', 'banner Market day in town', 'speaker hello all', 'centre gates close', 'boss'):
            g.send(gc.chat(line))
        got = [gm.decode_server(m) for m in g.until(380, skip=(1, 4, 5, 7, 13, 19, 22, 23, 36, 67, 294))]
        self.assertEqual([(m['text_id'], m['selector'], m['text']) for m in got if m['id'] == 380],
                         [(0, 2, 'Market day in town')])
        shouts = [gm.decode_server(m) for m in g.until(296, skip=(1, 4, 5, 7, 13, 19, 22, 23, 36, 67, 294))]
        shouts += [gm.decode_server(g.until(296, skip=(1, 4, 5, 7, 13, 19, 22, 23, 36, 67, 294))[-1])
                   for _ in range(2)]
        self.assertEqual([(m['kind'], m['sender_id'] if m['kind'] == 18 else 0, m['text']) for m in shouts],
                         [(15, 0, '1hello all'), (0, 0, '#&gates close'),
                          (18, 1, 'The meadow trembles: I am awake!')])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_quiz_command_asks_three_questions_and_judges_the_enciphered_answers(self):
        # The chat command opens the join and quiz windows with the key, then asks three
        # questions whose six parts decipher with that key; each answer is judged by its
        # enciphered text (the decoy answer field aside): right (357), wrong (358), right, each
        # with its result (361), and the last is followed by the score sheet and the ranking.
        skip = (1, 4, 5, 7, 13, 19, 22, 23, 36, 67, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.until(26, skip=skip)
        g.send(gc.chat('quiz'))
        got = g.until(355, skip=skip)
        self.assertEqual(ids(got)[-3:], [354, 356, 355])
        key = bytes.fromhex(gm.decode_server(got[-2])['key']).rstrip(b'\0')
        question = gm.decode_server(got[-1])
        asked = []
        for n, chosen_of in enumerate([lambda k: k, lambda k: k % 3 + 1, lambda k: k]):
            parts = question['text'].split(gm.QUIZ_SEPARATOR)
            self.assertEqual(len(parts), 6)
            plain = [text_cipher.decrypt_text(p, key).decode('latin-1') for p in parts[:5]]
            asked.append(plain)
            chosen = chosen_of(question['key_answer'])
            answer_text = gc.name_field(text_cipher.encrypt_text(str(chosen), key).decode('ascii'))
            g.send(gc.req(339, struct.pack('<IIBBI', question['question_id'], 2, n, 0, 9) + answer_text))
            got = g.until(361, skip=skip)
            self.assertEqual(ids(got)[-2:], [357 if n != 1 else 358, 361])
            self.assertEqual(gm.decode_server(got[-1])['result'], 1 if n != 1 else 0)
            if n < 2:
                question = gm.decode_server(g.until(355, skip=skip)[-1])
        self.assertEqual([a[0] for a in asked], [q['question'] for q in gs.QUIZ_QUESTIONS])
        self.assertEqual([a[1:4] for a in asked], [q['answers'] for q in gs.QUIZ_QUESTIONS])
        got = g.until(359, skip=skip)
        self.assertEqual(gm.decode_server(got[-2])['values'][:5], [20, 2, 2, 3, 20])
        first = gm.decode_server(got[-1])
        second = gm.decode_server(g.until(359, skip=skip)[-1])
        self.assertEqual([(r['total'], r['key'], r['name'], r['score']) for r in (first, second)],
                         [(2, 1, 'Wren', 20), (2, 2, 'Aster', 20)])
        answers = [(e['chosen'], e['right']) for e in s.events() if e.get('event') == 'quiz answer']
        self.assertEqual(answers, [(1, True), (3, False), (3, True)])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_quest_switch_and_command(self):
        # The switch's three turns (taken, last step, finished), then the chat commands take the
        # quest again and give it up; each change as the server's own decoder reads it.
        skip = (1, 4, 5, 7, 13, 19, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--quest-after', '0.2', '--rejoin-interval', '600'], 'key')

        def change():
            d = gm.decode_server(g.until(34, skip=skip)[-1])
            return [(r['quest_id'], r['step'], r['kind']) for r in d['records']]
        self.assertEqual(change(), [(1, 0, 1)])
        self.assertEqual(change(), [(1, 1, 1)])
        got = g.until(413, skip=skip)
        self.assertEqual(ids(got)[-3:], [29, 412, 413])
        event = gm.decode_server(got[-3])
        self.assertEqual((event['server_id'], [(r['code'], r['a']) for r in event['records']]), (20001, [(15, 1)]))
        self.assertEqual([r['quest_id'] for r in gm.decode_server(got[-2])['records']], list(gs.DEMO_COMPLETED_QUESTS))
        # The daily quest done now beside the one done a minute before the entry, and one more done.
        book = gm.decode_server(got[-1])
        self.assertEqual([r['quest_id'] for r in book['records']], [1, gs.DEMO_COOLING_QUEST])
        done = {r['quest_id']: r['time'] for r in book['records']}
        self.assertLessEqual(abs(done[1] - int(time.time())), 5)
        self.assertLessEqual(abs(done[gs.DEMO_COOLING_QUEST] + 60 - done[1]), 5)
        self.assertEqual(book['repeat_count'], 2)
        g.send(gc.chat('quest'))
        self.assertEqual(change(), [(1, 0, 1)])
        g.send(gc.chat('quest drop'))
        self.assertEqual(change(), [(1, 0, 2)])
        g.send(gc.chat('quest drop'))
        g.send(gc.chat('quest'))
        self.assertEqual(change(), [(1, 0, 1)], 'nothing to give up: the next change is the quest taken again')
        g.send(gc.chat('quest all'))
        self.assertEqual(change(), [(1, 0, 1), (2, 0, 1)], 'every demo quest taken in one message')
        turns = [e['turn'] for e in s.events() if e.get('event') == 'quest']
        self.assertEqual(turns, ['take', 'step', 'finish', 'take', 'drop', 'take', 'all'])
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_roulette_opens_and_answers_spins(self):
        # The roulette opens after the switch's delay, for the chat command and for a line to the
        # merchant; a free spin is answered with its seat's prize (391), the countdown (392) and
        # the log entry (393); a paid one takes a herb (27); 357 makes the free spin ready again.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--roulette-after', '0.2', '--rejoin-interval', '600'], 'key')
        opened = gm.decode_server(g.until(390, skip=skip)[-1])
        self.assertEqual((opened['roulette_id'], opened['free_count'], opened['countdown']), (1, 1, 0))
        g.send(gc.chat('roulette'))
        self.assertEqual(mid(g.until(390, skip=skip)[-1]), 390)
        g.send(gc.say('Merchant, a spin please'))
        self.assertEqual(mid(g.until(390, skip=skip)[-1]), 390)
        g.send(gc.req(356, struct.pack('<IB', 1, 1)))
        got = g.until(393, skip=skip)
        self.assertEqual(ids(got)[-3:], [391, 392, 393])
        result, free, prize = (gm.decode_server(m) for m in got[-3:])
        self.assertEqual((result['code'], result['prize_item'], result['prize_count'], result['seat_hint']),
                         (0, 3001, 1, 0))
        self.assertEqual((free['free_count'], free['countdown']), (0, 60))
        self.assertEqual((prize['prize_item'], prize['token_item'], prize['token_count']), (3001, 0, 0))
        g.send(gc.req(356, struct.pack('<IB', 1, 0)))
        got = g.until(393, skip=skip)
        self.assertEqual(ids(got)[-3:], [391, 27, 393])
        herbs = gm.decode_server(got[-2])['changes'][0]['item']
        self.assertEqual((herbs['item_id'], herbs['count']), (3001, 4))
        self.assertEqual(gm.decode_server(got[-1])['prize_item'], 3002)
        g.send(gc.req(357, struct.pack('<I', 1)))
        self.assertEqual(gm.decode_server(g.until(392, skip=skip)[-1])['free_count'], 1)
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'roulette_spin']), 2)
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_item_mall_goods_purchase_taking_and_store_answers(self):
        # The mall opens with its goods (95: the table replaced, in the server's order of sort
        # values), the empty mall bag (97) and the points (98); a purchase spends the points and
        # puts the goods into the mall bag; taking them stores them in the first free bag slot
        # (27) and empties the entry; a sold-out good is refused; the chat command "mall token"
        # answers with the store page, a finalised order with 841.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600', '--store-url', 'http://127.0.0.1:9/store?token=t'], 'key')
        g.until(26)
        g.send(gc.req(301))
        got = g.until(98, skip=skip)
        goods, bag, points = (gm.decode_server(m) for m in got[-3:])
        self.assertEqual(ids(got)[-3:], [95, 97, 98])
        self.assertEqual((goods['flags'], goods['count'], bag['count'], points['balance']), (3, 242, 0, 5000))
        by_id = {r['mall_id']: r for r in goods['records']}
        self.assertEqual(by_id[100]['bought'], by_id[100]['limit'])  # sold out
        self.assertEqual(by_id[105]['date'], '2612312359')
        self.assertGreaterEqual(len({r['sort'] for r in goods['records'] if r['page_kind'] == 13}), 5)
        good = by_id[103]  # a bundle of five
        g.send(gc.req(299, struct.pack('<IBI', 103, 0, 2)))
        bag, points = (gm.decode_server(m) for m in g.until(98, skip=skip)[-2:])
        self.assertEqual([(e['key'], e['item_id'], e['count']) for e in bag['records']], [(1, good['item_id'], 10)])
        self.assertEqual(points['balance'], 5000 - 2 * (good['sale_price'] or good['price']))
        g.send(gc.req(299, struct.pack('<IBI', 100, 0, 1)))
        g.send(gc.req(47, struct.pack('<BII', 22, 1, 0xFFFFFFFF)))
        got = g.until(97, skip=skip)
        self.assertEqual(ids(got)[-2:], [27, 97])
        stored = gm.decode_server(got[-2])['changes'][0]['item']
        self.assertEqual((stored['item_id'], stored['count'], stored['slot']), (good['item_id'], 10, 22))
        self.assertEqual(gm.decode_server(got[-1])['count'], 0)
        g.send(gc.chat('mall token'))
        token = gm.decode_server(g.until(428, skip=skip)[-1])
        self.assertEqual((token['result'], token['url']), (0, 'http://127.0.0.1:9/store?token=t'))
        g.send(gc.req(363, struct.pack('<Q', 1 << 40)))
        ack = gm.decode_server(g.until(420, skip=skip)[-1])
        self.assertEqual((ack['result'], ack['b']), (841, points['balance']))
        self.assertEqual([e.get('refused') for e in s.events() if e.get('event') == 'mall'], [None, True, None])
        # The store's product list (365) comes in three chunks with purchases closed; the token
        # request (366) is answered with the store page; command 21 also brings the pending coins.
        g.send(gc.req(365))
        got = g.until(427, skip=skip)
        chunks = [gm.decode_server(g.until(427, skip=skip)[-1]) for _ in range(2)]
        chunks.insert(0, gm.decode_server(got[-1]))
        self.assertEqual([(c['offset'], c['count'], c['total'], c['purchase_enabled']) for c in chunks],
                         [(0, 2, 5, 0), (2, 2, 5, 0), (4, 1, 5, 0)])
        self.assertEqual([r['product_id'] for c in chunks for r in c['records']], [10, 11, 12, 13, 14])
        g.send(gc.req(366))
        token = gm.decode_server(g.until(428, skip=skip)[-1])
        self.assertEqual((token['result'], token['url']), (0, 'http://127.0.0.1:9/store?token=t'))
        g.send(gc.req(22, struct.pack('<BI', 21, 0)))
        coins = gm.decode_server(g.until(435, skip=skip + (95,))[-1])
        self.assertEqual((coins['total'], [(r['name'], r['amount']) for r in coins['records']]),
                         (170, [('Welcome gift', 50), ('Top-up bonus', 120)]))
        self.assertEqual([e for e in s.events() if e.get('event') == 'violation'], [])

    def test_mail_switch_command_and_requests(self):
        # The two mails arrive after entering (65, then both header lists); the bodies, a sent
        # mail, a taken attachment and the deletions are answered from the session's mailbox.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--mail-after', '0.2', '--rejoin-interval', '600'], 'key')
        got = g.until(415, skip=skip)
        self.assertEqual(ids(got)[-3:], [65, 60, 415])
        normal = gm.decode_server(got[-2])['records']
        self.assertEqual([(e['mail_id'], e['sender'], e['attach_length']) for e in normal], [(101, 'Wren', 16)])
        system = gm.decode_server(got[-1])['records']
        self.assertEqual([e['mail_id'] for e in system], [7])

        g.send(gc.mail_value(258, 101))
        read = gm.decode_server(g.until(61, skip=skip)[-1])
        self.assertEqual(struct.unpack('<4I', bytes.fromhex(read['attachments'])), (2001, 2, 2002, 1))
        self.assertTrue(read['body'])
        g.send(gc.req(268, struct.pack('<I', 7)))
        body = json.loads(gm.decode_server(g.until(416, skip=skip)[-1])['json'])
        self.assertEqual(body['url'], 'https://example.org/town-news')
        self.assertEqual(system[0]['attach_length'], len(json.dumps(body['attach'])))
        g.send(gc.req(269, struct.pack('<I', 7)))
        self.assertEqual(gm.decode_server(g.until(417, skip=skip)[-1])['result'], 0)
        g.send(gc.send_mail('Wren', 'Thanks', 'Thank you!', ['Aster']))
        self.assertEqual(gm.decode_server(g.until(59, skip=skip)[-1])['name'], 'Wren')
        g.send(gc.mail_value(259, 101))
        self.assertEqual(gm.decode_server(g.until(62, skip=skip)[-1])['result'], 0)
        g.send(gc.req(257, bytes(4) + b'Aster'.ljust(33, b'\0')))
        self.assertEqual(gm.decode_server(g.until(60, skip=skip)[-1])['records'], [])
        g.send(gc.req(270, struct.pack('<I', 7)))
        self.assertEqual(gm.decode_server(g.until(418, skip=skip)[-1])['result'], 0)
        g.send(gc.req(267))
        self.assertEqual(gm.decode_server(g.until(415, skip=skip)[-1])['records'], [])
        # The chat command brings both back.
        g.send(gc.chat('mail'))
        self.assertEqual(ids(g.until(415, skip=skip))[-3:], [65, 60, 415])
        self.assertEqual([e for e in s.events() if e.get('event') in ('violation', 'bad')], [])
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'mail']), 2)

    def test_friends_switch_command_and_answers(self):
        # The friend list, the black list, the friend coming on-line, his status and a friend
        # request after entering; request 26 for the on-line friend and 28 for the request are
        # taken; he goes off-line after the set time; the chat command brings the list again.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296, 389, 81)
        s, g = self.run_entry(['--friends-after', '0.2', '--friend-offline-after', '0.5', '--rejoin-interval', '600'],
                              'key')
        got = g.until(41, skip=skip)
        self.assertEqual(ids(got)[-5:], [39, 64, 40, 44, 41])
        friends = gm.decode_server(got[-5])['records']
        self.assertEqual([(f['serial'], f['name'], f['group']) for f in friends],
                         [(1002, 'Wren', 'Road'), (1003, 'Juna', 'Road'), (1004, 'Ivo', '')])
        self.assertEqual(gm.decode_server(got[-4])['names'], ['Grim'])
        online = gm.decode_server(got[-3])
        self.assertEqual((online['serial'], online['answered'], online['name']), (1002, 0, 'Wren'))
        self.assertEqual(gm.decode_server(got[-1])['name'], 'Rook')
        g.send(gc.req(26, struct.pack('<II', 1002, 0)))
        g.send(gc.req(28))
        self.assertEqual(gm.decode_server(g.until(46, skip=skip)[-1])['serial'], 1002)
        g.send(gc.req(26, struct.pack('<II', 1003, 0)))
        g.send(gc.chat('friends'))
        self.assertEqual(ids(g.until(41, skip=skip))[-5:], [39, 64, 40, 44, 41])
        violations = [e for e in s.events() if e.get('event') in ('violation', 'bad')]
        self.assertEqual([(e['id'], e['reason']) for e in violations], [(26, 'friend 1003 was not reported on-line')])
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'friends']), 2)

    def test_private_conversation_with_the_on_line_friend(self):
        # Out-id 288 of kind 8 for the on-line friend: both members (292), then the join result;
        # a line said in it comes back with the friend's answer; the own character's 293 closes
        # it; an off-line friend is refused.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 39, 40, 41, 44, 46, 64, 81, 296, 389)
        s, g = self.run_entry(['--friends-after', '0.2', '--rejoin-interval', '600'], 'key')
        g.until(41, skip=skip)
        g.send(gc.req(288, struct.pack('<IBI65sI', 0, 8, 0, b'', 1004)))
        refused = gm.decode_server(g.until(288, skip=skip)[-1])
        self.assertEqual((refused['status'], refused['kind']), (1, 8))
        g.send(gc.req(288, struct.pack('<IBI65sI', 0, 8, 0, b'', 1002)))
        got = g.until(288, skip=skip)
        self.assertEqual(ids(got)[-3:], [292, 292, 288])
        mine, friend, joined = (gm.decode_server(m) for m in got[-3:])
        conv = joined['room_id']
        self.assertEqual((joined['status'], friend['name'], friend['member_id'], mine['room_id']), (0, 'Wren', 1002, conv))
        g.send(gc.channel_chat_in(8, conv, 'hello Wren'))
        lines = [gm.decode_server(g.until(294, skip=skip)[-1]) for _ in range(2)]
        self.assertEqual([(m['kind'], m['room_id'], m['text']) for m in lines],
                         [(8, conv, 'hello Wren'), (8, conv, 'I read you, %s.' % mine['name'])])
        g.send(gc.req(293, struct.pack('<II', mine['member_id'], conv)))
        closed = gm.decode_server(g.until(293, skip=skip)[-1])
        self.assertEqual((closed['character_id'], closed['room_id']), (mine['member_id'], conv))
        violations = [e for e in s.events() if e.get('event') in ('violation', 'bad')]
        self.assertEqual(violations, [])

    def test_public_rooms_listed_joined_and_left(self):
        # Out-id 290 of kind 6 lists the two demo rooms; out-id 292 for the own character joins
        # one: the own entry (292), the members with the own one first (291), a member's line
        # (294), and the list counts the player in; out-id 293 leaves it; another character's
        # request, or a room not listed, changes nothing.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 39, 40, 41, 44, 46, 64, 81, 296, 389)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.req(290, struct.pack('<IB', 0, 6)))
        rooms = gm.decode_server(g.until(290, skip=skip)[-1])['records']
        self.assertEqual([(r['room_id'], r['name'], r['master'], r['members'], r['capacity']) for r in rooms],
                         [(41, 'Tea house', 'Wren', 2, 50), (42, 'Harbour', 'Ivo', 1, 20)])
        g.send(gc.req(292, struct.pack('<II', 1002, 41)))
        g.send(gc.req(292, struct.pack('<II', 1001, 77)))
        g.send(gc.req(292, struct.pack('<II', 1001, 41)))
        got = g.until(294, skip=skip)
        self.assertEqual(ids(got)[-3:], [292, 291, 294])
        self.assertEqual(ids(got).count(292), 1, 'only the own request for a listed room joins')
        mine, members, line = (gm.decode_server(m) for m in got[-3:])
        self.assertEqual((mine['kind'], mine['room_id'], mine['character_id'], mine['member_id'], mine['server_number']),
                         (6, 41, 1001, 1001, 1))
        self.assertEqual([(m['name'], m['character_id']) for m in members['members']][1:], [('Wren', 1002), ('Juna', 1003)])
        self.assertEqual(members['members'][0]['character_id'], 1001)
        self.assertEqual((line['kind'], line['room_id'], line['name'], line['text']), (6, 41, 'Wren', 'Welcome to the tea house!'))
        g.send(gc.req(290, struct.pack('<IB', 0, 6)))
        rooms = gm.decode_server(g.until(290, skip=skip)[-1])['records']
        self.assertEqual([r['members'] for r in rooms], [3, 1])
        # A line said in the joined room comes back to it; one for another room does not.
        g.send(gc.channel_chat_in(6, 42, 'wrong room'))
        g.send(gc.channel_chat_in(6, 41, 'hello room'))
        said = gm.decode_server(g.until(294, skip=skip)[-1])
        self.assertEqual((said['kind'], said['room_id'], said['sender_id'], said['text']), (6, 41, 1001, 'hello room'))
        g.send(gc.req(293, struct.pack('<II', 1001, 41)))
        left = gm.decode_server(g.until(293, skip=skip)[-1])
        self.assertEqual((left['kind'], left['room_id'], left['character_id'], left['server_number']), (6, 41, 1001, 1))
        self.assertEqual([e['text'] for e in s.events() if e.get('event') == 'public room line'], ['hello room'])
        violations = [e for e in s.events() if e.get('event') in ('violation', 'bad')]
        self.assertEqual(violations, [])

    def test_progress_switch_and_command(self):
        # A level (message 19), a herb that comes (26) and goes while the tokens come (27), and
        # the bank opened with two herbs (78 mode 2), decoded by the server's own decoder; the
        # chat command does it again one level higher.
        def progress(g):
            got = {}
            while 78 not in got:
                m = g.next_message()
                if mid(m) in (19, 26, 27, 78):
                    got[mid(m)] = gm.decode_server(m)
            return got
        s, g = self.run_entry(['--progress-after', '0.2', '--rejoin-interval', '600'], 'key')
        for round_ in (0, 1):
            got = progress(g)
            level = [r['value'] for r in got[19]['records'] if r['code'] == 29]
            self.assertEqual(len(level), 1)
            if round_:
                self.assertEqual(level[0], first + 1)
            first = level[0]
            self.assertEqual([i['slot'] for i in got[26]['items'] if i['item_id'] == 3001], [44])
            self.assertEqual([(c['kind'], c.get('slot'), c.get('item', {}).get('item_id')) for c in got[27]['changes']],
                             [(2, 44, None), (1, None, 7001)])
            self.assertEqual((got[78]['code'], [i['container'] for i in got[78]['items']]), (2002, [2, 2]))
            if not round_:
                g.send(gc.chat('progress'))
        self.assertEqual(len([e for e in s.events() if e.get('event') == 'progress']), 2)

    def test_captcha_command_sends_a_picture_of_its_answer_and_judges_answers(self):
        # The chat command sends the picture challenge (94): a PNG whose rows inflate to its
        # size, dark where the answer's digits are; a wrong answer (out-id 69) and then, for the
        # next challenge, the right one are told in system lines; an answer without a challenge
        # is a violation. With a second password the progress command's bank is message 89.
        import zlib
        skip = (1, 4, 5, 7, 19, 22, 36, 294, 296)
        s, g = self.run_entry(['--second-password', '2468', '--rejoin-interval', '600'], 'key')
        told = []
        for answer in ('0000', gs.CAPTCHA_ANSWERS[1]):
            g.send(gc.chat('captcha'))
            challenge = gm.decode_server(g.until(94, skip=skip + (13,))[-1])
            png = bytes.fromhex(challenge['picture'])
            self.assertEqual(png[:8], b'\x89PNG\r\n\x1a\n')
            width, height, depth, kind = struct.unpack_from('>IIBB', png, 16)
            self.assertEqual((depth, kind, challenge['b']), (8, 0, len(gs.CAPTCHA_ANSWERS[challenge['a'] - 1])))
            length = struct.unpack_from('>I', png, 33)[0]
            rows = zlib.decompress(png[41:41 + length])
            self.assertEqual(len(rows), height * (width + 1))
            self.assertEqual(sorted(set(rows[1:width + 1])), [236], 'a light margin')
            self.assertIn(28, rows, 'dark digits')
            g.send(gc.req(69, gc.name_field(answer, 17)))
            told.append(gm.decode_server(g.until(13, skip=skip)[-1])['text'])
        self.assertEqual(told, [gm.param_text('The answer is wrong.').decode('latin-1'),
                                gm.param_text('The answer is right.').decode('latin-1')])
        g.send(gc.req(69, gc.name_field('4096', 17)))
        g.send(gc.chat('progress'))
        g.until(89, skip=skip + (13, 26, 27))
        self.assertEqual([e['id'] for e in s.events() if e.get('event') == 'violation'], [69])

    def test_quick_slots_are_kept_for_later_sessions_and_the_buff_command(self):
        # Entering brings the quick keys (91: the herb and emote 5 on page 0) and the quick emotes
        # (29, code 6: slots 0 and 1); a changed quick key (68) and quick emote (22, command 6)
        # come back on the next session's entry; "buff N SECONDS" puts state N on the own
        # character (29, code 4, milliseconds); a malformed buff command is plain chat.
        def entry(g):
            got = {}
            while 29 not in got or 91 not in got:
                m = g.next_message()
                if mid(m) == 91 or (mid(m) == 29 and 6 in [r['code'] for r in gm.decode_server(m)['records']]):
                    got[mid(m)] = gm.decode_server(m)
            table = {(k // 12, k % 12): (e['kind'], e['value'], e['second'])
                     for k, e in enumerate(got[91]['commands']) if e['kind']}
            emotes = [(r['a'], r['b']) for r in got[29]['records'] if r['code'] == 6]
            return table, emotes
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        self.assertEqual(entry(g), ({(0, 0): (2, 3001, 0), (0, 1): (3, 5, 0)}, [(0, 3), (1, 5)]))
        g.send(gc.req(68, struct.pack('<BBBII', 1, 11, 4, 0x5, 0x7)), gc.req(22, struct.pack('<BI', 6, 2 << 16 | 7)),
               gc.req(22, struct.pack('<BI', 6, 0 << 16 | 0xFFFF)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'quick emote' and e['slot'] == 0))
        g.send(gc.chat('buff 3 40'), gc.chat('buff 3'))
        while True:
            m = g.next_message()
            if mid(m) == 29 and gm.decode_server(m)['records'][0]['code'] == 4:
                break
        state = gm.decode_server(m)
        self.assertEqual([(r['a'], r['b']) for r in state['records']], [(3, 40000)])
        # The server logs the state once it has sent it: wait for the line, not only the message.
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'state'))
        self.assertEqual([e['magic'] for e in s.events() if e.get('event') == 'state'], [3])
        g.close()
        values, hand = gc.login(s)
        g2 = gc.Conn(hand['port'])
        self.addCleanup(g2.close)
        self.assertEqual(g2.first_frame(), 'key')
        g2.send(gc.enter_stage(values['map_enter_value'], values['char_id'], values['map_id'], hand['enter_value']))
        g2.send(gc.stage_ready())
        self.assertEqual(entry(g2), ({(0, 0): (2, 3001, 0), (0, 1): (3, 5, 0), (1, 11): (4, 5, 7)},
                                     [(1, 5), (2, 7)]))
        self.assertEqual([e for e in s.events() if e.get('event') in ('violation', 'bad')], [])

    def test_trade_concluded_cancelled_and_out_of_order(self):
        # The other player asks (57); accepted, the window opens with his item, money and lock;
        # an own item comes back as 70 under the own name, and the conclusion moves the items (27);
        # a second trade is cancelled (72 reason 0); requests out of order are violations.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--trade-after', '0.2', '--rejoin-interval', '600'], 'key')
        asked = gm.decode_server(g.until(57, skip=skip)[-1])
        self.assertEqual((asked['requester_id'], asked['name']), (30001, 'Wren'))
        g.send(gc.req(44, struct.pack('<I', 30001)))
        opened = [gm.decode_server(m) for m in g.until(69, skip=skip)[-4:]]
        self.assertEqual([m['id'] for m in opened], [58, 70, 71, 69])
        self.assertEqual((opened[0]['name'], opened[1]['name'], opened[1]['slot'], opened[1]['item']['item_id'],
                          opened[2]['amount']), ('Wren', 'Wren', 0, 3001, 1500))
        g.send(gc.req(50, struct.pack('<IQ', 3, 4294967298)))
        own = gm.decode_server(g.until(70, skip=skip)[-1])
        self.assertEqual((own['name'], own['slot'], own['item']['serial'], own['item']['slot']),
                         ('Aster', 3, 4294967298, 21))
        g.send(gc.req(51, struct.pack('<I', 250)))
        g.send(gc.req(49))
        g.send(gc.req(52))
        done = [gm.decode_server(m) for m in g.until(73, skip=skip)[-3:]]
        self.assertEqual([m['id'] for m in done], [68, 27, 73])
        self.assertEqual([(c['kind'], c.get('slot'), c.get('item', {}).get('serial')) for c in done[1]['changes']],
                         [(2, 21, None), (1, None, 0x500000001)])
        self.assertEqual(done[1]['changes'][1]['item']['slot'], 21)
        self.assertEqual(done[2]['name'], 'Wren')
        self.assertEqual([e for e in s.events() if e.get('event') in ('violation', 'bad')], [])
        # The second trade: invited by the own character, cancelled.
        g.send(gc.req(43, struct.pack('<I', 30001)))
        self.assertEqual(ids(g.until(69, skip=skip))[-4:], [58, 70, 71, 69])
        g.send(gc.req(48))
        self.assertEqual(gm.decode_server(g.until(72, skip=skip)[-1])['reason'], 0)
        steps = [e.get('step') for e in s.events() if e.get('event') == 'trade']
        self.assertEqual(steps, ['asked', 'open', 'concluded', 'open', 'cancelled'])
        # Without a trade every trade request is a violation; a slot of 8 is a bad request.
        g.send(gc.req(52))
        g.send(gc.req(50, struct.pack('<IQ', 8, 4294967298)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 52))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'bad' and e.get('id') == 50))

    def test_shop_sells_and_buys_against_the_money(self):
        # Before the shop opens a shop request is a violation. The chat command opens shop 1 (52)
        # after the merchant's purse (27: 5,000 in slot 0). Buying three herbs and a sword takes
        # 58 (the prices of the client's item table lowered by the character's rank 10: the herb's
        # 5 x 0.85 rounded up stays 5, the sword's 50 becomes 43) and puts both into the first free
        # bag slots; selling two of the own five herbs gives 4 (the herb's "recycle" in the
        # client's item table); a purchase above the money is refused and changes nothing; goods
        # the shop does not sell and items the bag does not hold are violations; a record with
        # count 0 is a bad request.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.req(39, struct.pack('<III', 1, 3001, 1)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 39))
        g.send(gc.chat('shop'))
        got = g.until(52, skip=skip)
        self.assertEqual(ids(got)[-2:], [27, 52])
        purse = gm.decode_server(got[-2])['changes'][0]['item']
        self.assertEqual((purse['item_id'], purse['slot'], purse['count']), (1, 0, 5000))
        self.assertEqual(gm.decode_server(got[-1])['shop_id'], 1)
        g.send(gc.req(39, struct.pack('<IIIII', 2, 3001, 3, 2001, 1)))
        bought = gm.decode_server(g.until(27, skip=skip)[-1])['changes']
        self.assertEqual([(c['item']['item_id'], c['item']['slot'], c['item']['count']) for c in bought],
                         [(1, 0, 4942), (3001, 22, 3), (2001, 23, 1)])
        g.send(gc.req(40, struct.pack('<IQI', 1, 4294967298, 2)))
        sold = gm.decode_server(g.until(27, skip=skip)[-1])['changes']
        self.assertEqual([(c['item']['item_id'], c['item']['slot'], c['item']['count']) for c in sold],
                         [(3001, 21, 3), (1, 0, 4946)])
        g.send(gc.req(39, struct.pack('<III', 1, 2001, 200)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'shop' and e.get('step') == 'refused'))
        g.send(gc.req(39, struct.pack('<III', 1, 4001, 1)))
        g.send(gc.req(40, struct.pack('<IQI', 1, 4294967298, 9)))
        g.send(gc.req(39, struct.pack('<III', 1, 3001, 0)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'bad' and e.get('id') == 39))
        violations = [e['reason'] for e in s.events() if e.get('event') == 'violation']
        self.assertEqual(violations, ['shop request without an open shop', 'item 4001 is not sold here',
                                      'serial 4294967298 is not in the bag with 9 of it'])
        steps = [(e['step'], e.get('money')) for e in s.events() if e.get('event') == 'shop']
        self.assertEqual(steps, [('open', 5000), ('bought', 4942), ('sold', 4946), ('refused', 4946)])

    def test_repair_mends_the_worn_sword_against_the_money(self):
        # The demo bag's sword (slot 20) has 1 of its 100 points: the chat command "repair" opens
        # the smith's window (79), request 59 with its serial mends it for 2 (99/100 x 50 x 0.05 in
        # single precision) and takes the money, 60 then finds nothing, the generic command 34
        # closes the window (109); a repair request with the window closed is a violation.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.req(60, b''))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 60))
        g.send(gc.chat('shop'))  # the merchant's purse
        g.until(52, skip=skip)
        g.send(gc.chat('repair'))
        self.assertEqual(gm.decode_server(g.until(79, skip=skip)[-1])['voice'], 1)
        g.send(gc.req(59, struct.pack('<II', 4294967297 & 0xFFFFFFFF, 4294967297 >> 32)))
        mended = gm.decode_server(g.until(27, skip=skip)[-1])['changes']
        # The mended sword's points as the client reads them: the record's kind-43 base.
        self.assertEqual([(c['item']['item_id'], c['item']['slot'], c['item']['count'], c['item']['kind43'])
                          for c in mended], [(2001, 20, 100, 100), (1, 0, 4998, 0)])
        g.send(gc.req(60, b''))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'repair' and e.get('step') == 'nothing'))
        g.send(gc.req(22, struct.pack('<BI', 34, 0)))
        g.until(109, skip=skip)
        steps = [(e['step'], e.get('cost')) for e in s.events() if e.get('event') == 'repair']
        self.assertEqual(steps, [('open', None), ('repaired', 2), ('nothing', None), ('closed', None)])

    def test_items_move_split_join_and_swap(self):
        # The bag holds the sword (2001) in slot 20 and five herbs (3001) in slot 21. A move onto an
        # empty slot deletes the old slot and stores the item; a split of 2 leaves 3 and makes a new
        # stack; moving that stack back joins the two; a move onto another item swaps them. Moving
        # from an empty slot and splitting a whole stack are violations. The sort packs the bag.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')

        def changes(oid, payload):
            g.send(gc.req(oid, payload))
            out = []
            for c in gm.decode_server(g.until(27, skip=skip)[-1])['changes']:
                item = c.get('item')
                out.append(('store', item['slot'], item['item_id'], item['count']) if c['kind'] == 1
                           else ('delete', c['slot']))
            return out

        self.assertEqual(changes(18, struct.pack('<HI', 20, 25)), [('delete', 20), ('store', 25, 2001, 1)])
        self.assertEqual(changes(47, struct.pack('<BII', 11, 26 | 21 << 16, 2)),
                         [('store', 21, 3001, 3), ('store', 26, 3001, 2)])
        self.assertEqual(changes(18, struct.pack('<HI', 26, 21)), [('delete', 26), ('store', 21, 3001, 5)])
        self.assertEqual(changes(18, struct.pack('<HI', 25, 21)), [('store', 21, 2001, 1), ('store', 25, 3001, 5)])
        g.send(gc.req(18, struct.pack('<HI', 40, 41)))
        g.send(gc.req(47, struct.pack('<BII', 11, 30 | 25 << 16, 5)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 47))
        violations = [e['reason'] for e in s.events() if e.get('event') == 'violation']
        self.assertEqual(violations, ['no item of slot 40 to move to slot 41 (split 0)',
                                      'no item of slot 25 to move to slot 30 (split 5)'])
        moves = [e['bag'] for e in s.events() if e.get('event') == 'move_item']
        self.assertEqual(moves[-1], [[21, 2001, 1], [25, 3001, 5]])
        # The sort (out-id 22, command 81) packs the carried items from slot 20 by item id: the
        # herbs' slot is emptied, the sword and the herbs stored in their new slots; a second sort
        # changes nothing.
        self.assertEqual(changes(22, struct.pack('<BI', 81, 0)),
                         [('delete', 25), ('store', 20, 2001, 1), ('store', 21, 3001, 5)])
        self.assertEqual(changes(22, struct.pack('<BI', 81, 0)), [])

    def test_fuse_command_gives_the_materials_and_the_fuse_spends_them(self):
        # `fuse` stores two travel coats and a fuse stone in the first free carried slots; the fuse
        # request (main item, stone, no additive, second item) spends the stone and the second
        # coat, keeps the main one and reports it as the result (event 50); a fuse without a stone
        # is a violation.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.chat('fuse'))
        gift = gm.decode_server(g.until(27, skip=skip)[-1])['changes']
        self.assertEqual([(c['item']['slot'], c['item']['item_id'], c['item']['count']) for c in gift],
                         [(22, 2002, 1), (23, 2002, 1), (24, 3003, 1)])
        g.send(gc.req(327, struct.pack('<BHHHH', 0, 22, 23, 24, 0)))
        spent = gm.decode_server(g.until(27, skip=skip)[-1])['changes']
        self.assertEqual([(c['kind'], c['slot']) for c in spent], [(2, 24), (2, 23)])
        event = gm.decode_server(g.until(29, skip=skip)[-1])
        self.assertEqual(event['records'], [{'code': 50, 'a': 2002, 'b': 1}])
        g.send(gc.req(327, struct.pack('<BHHHH', 0, 20, 0, 21, 0)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 327))

    def test_own_stall_opens_sells_one_piece_and_closes(self):
        # A close without an open stall is a violation. Opening with a sell row of the bag's
        # five herbs (serial 4294967298, slot 21) and a buy row confirms both (48); the walking
        # player buys one herb at once (51, then 27: four herbs left, the money up by the price);
        # a row the bag does not hold is a violation; the close answers 49.
        skip = (1, 4, 5, 7, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')
        g.send(gc.req(35))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 35))
        message = b'herbs'.ljust(97, b'\0')
        g.send(gc.req(34, struct.pack('<III', 1, 1, 1001) + message +
                      struct.pack('<QII', 4294967298, 2, 30) + struct.pack('<QII', 2001, 1, 40)))
        got = [gm.decode_server(m) for m in g.until(27, skip=skip)[-3:]]
        self.assertEqual([m['id'] for m in got], [48, 51, 27])
        self.assertEqual((got[0]['sell'], got[0]['buy']), ([{'id': 4294967298, 'count': 2, 'price': 30}],
                                                           [{'id': 2001, 'count': 1, 'price': 40}]))
        self.assertEqual((got[1]['key'], got[1]['count']), (4294967298, 1))
        self.assertEqual([(c['item']['item_id'], c['item']['count']) for c in got[2]['changes']], [(3001, 4), (1, 30)])
        g.send(gc.req(34, struct.pack('<III', 1, 0, 1001) + message + struct.pack('<QII', 4294967298, 9, 30)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 34))
        g.send(gc.req(35))
        g.until(49, skip=skip)
        violations = [e['reason'] for e in s.events() if e.get('event') == 'violation']
        self.assertEqual(violations, ['no own stall is open', 'serial 4294967298 is not in the bag with 9 of it'])
        steps = [e['step'] for e in s.events() if e.get('event') == 'stall']
        self.assertEqual(steps, ['open', 'sold', 'closed'])

    def test_making_answers_each_start_and_the_stop(self):
        # Before the making window opens a making request is a violation. The chat command opens
        # it for any recipe (75, kind 0); each start of a recipe the smith makes is one finished
        # step (76, success) of that recipe, an unknown recipe is a violation, a stop ends the run
        # (77); a start with a short body is a bad request. The first opening puts the recipes'
        # materials into the bag (27). The steps here take no time.
        skip = (1, 4, 5, 7, 13, 22, 23, 27, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600', '--make-time-scale', '0'], 'key')
        g.send(gc.req(54, struct.pack('<I', 1)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'violation' and e.get('id') == 54))
        g.send(gc.chat('make'))
        self.assertEqual(gm.decode_server(g.until(75, skip=skip)[-1])['kind'], 0)
        for recipe in (1, 1, 2):
            g.send(gc.req(54, struct.pack('<I', recipe)))
            step = gm.decode_server(g.until(76, skip=skip)[-1])
            self.assertEqual((step['success'], step['recipe_id']), (1, recipe))
        g.send(gc.req(54, struct.pack('<I', 99)))
        g.send(gc.req(55))
        g.until(77, skip=skip)
        g.send(gc.req(54, struct.pack('<H', 1)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'bad' and e.get('id') == 54))
        violations = [e['reason'] for e in s.events() if e.get('event') == 'violation']
        self.assertEqual(violations, ['making request without an open making window', 'recipe 99 is not made here'])
        steps = [(e['step'], e.get('recipe')) for e in s.events() if e.get('event') == 'make' and e['step'] != 'started']
        self.assertEqual(steps, [('open', None), ('made', 1), ('made', 1), ('made', 2), ('stopped', None)])

    def test_target_hp_question_answers_the_monsters_percent(self):
        # Command 12 of request 22 about the slime: its HP attribute (19, code 0) in percent, full
        # at first and lower after a strike; an object that is no monster gets no answer.
        skip = (1, 4, 5, 7, 10, 11, 13, 22, 23, 36, 294, 296)
        s, g = self.run_entry(['--rejoin-interval', '600'], 'key')

        def percent():
            while True:
                m = gm.decode_server(g.until(19, skip=skip)[-1])
                if m['server_id'] == 11001:
                    return [(r['code'], r['value']) for r in m['records']]

        g.send(gc.req(22, struct.pack('<BI', 12, 11001)))
        self.assertEqual(percent(), [(0, 100)])
        g.send(gc.req(5, struct.pack('<IH', 11001, 0)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'fight' and e.get('hit')))
        hp = [e['hp'] for e in s.events() if e.get('event') == 'fight' and e.get('hit')][0]
        g.send(gc.req(22, struct.pack('<BI', 12, 11001)))
        self.assertEqual(percent(), [(0, hp * 100 // 60)])
        g.send(gc.req(22, struct.pack('<BI', 12, 50001)))
        self.assertTrue(s.wait_event(lambda e: e.get('event') == 'target hp' and e.get('target') == 50001))
        answered = [e.get('percent') for e in s.events() if e.get('event') == 'target hp']
        self.assertEqual(answered, [100, hp * 100 // 60, None])

    def test_warp_and_kick_switches(self):
        s, g = self.run_entry(['--warp-after', '0.2:2'], 'key')
        self.assertEqual(struct.unpack_from('<I', g.until(12)[-1], 2)[0], 2)
        s, g = self.run_entry(['--kick-after', '0.2'], 'key')
        with self.assertRaises((EOFError, ConnectionError, OSError)):
            while True:
                g.next_message()


class Violations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = gc.ServerProcess('--walk-interval', '30')
        cls.delayed = gc.ServerProcess('--walk-interval', '30', '--game-first-delay', '1')
        cls.values, cls.hand = gc.login(cls.server)
        cls.dvalues, cls.dhand = gc.login(cls.delayed)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.delayed.stop()

    def connect(self, server):
        before = len([e for e in server.events() if e.get('server') == 'game' and e.get('event') == 'connect'])
        g = gc.Conn(server.ports['game'])
        e = None
        end = time.monotonic() + 30
        while time.monotonic() < end:
            conns = [e for e in server.events() if e.get('server') == 'game' and e.get('event') == 'connect']
            if len(conns) > before:
                e = conns[-1]
                break
            time.sleep(0.02)
        self.assertIsNotNone(e)
        return g, e['conn']

    def good2(self, **change):
        v = dict(map_enter_value=self.values['map_enter_value'], char_id=self.values['char_id'],
                 map_id=self.values['map_id'], enter_value=self.hand['enter_value'])
        v.update(change)
        return gc.enter_stage(**v)

    def entered(self, g):
        self.assertEqual(g.first_frame(), 'key')
        g.send(self.good2())
        g.send(gc.stage_ready())
        g.until(13, skip=(1, 4, 5, 7, 8, 14, 20, 22, 26, 66, 91, 92))

    def test_each_rule(self):
        def early(g):
            g.send(gc.stage_ready())

        def three_first(g):
            self.assertEqual(g.first_frame(), 'key')
            g.send(gc.stage_ready())

        def between(g):
            self.assertEqual(g.first_frame(), 'key')
            g.send(self.good2())
            g.send(gc.say('too soon'))

        def wrong(**change):
            def f(g):
                self.assertEqual(g.first_frame(), 'key')
                g.send(self.good2(**change))
            return f

        def near_then_other(g):
            self.entered(g)
            g.send(gc.chat('warp 1'))
            g.until(12)
            g.send(gc.say('not nine'))

        def after_323(g):
            self.entered(g)
            g.send(gc.chat('warp 1 far'))
            g.until(12)
            g.send(gc.reconnect())
            g.send(gc.say('still here'))

        def short(g):
            self.entered(g)
            g.send(gc.command13(1, 2, 3)[:-1])

        def no_zero(g):
            self.entered(g)
            g.send(gc.req(1, b'no zero'))

        cases = [
            ('before the first frame', self.delayed, early, 'violation', 'before the first frame'),
            ('3 before 2', self.server, three_first, 'violation', 'out-id 3 before out-id 2'),
            ('between 2 and 3', self.server, between, 'violation', 'between out-id 2 and out-id 3'),
            ('value at 19', self.server, wrong(map_enter_value=77), 'violation', 'value at 19'),
            ('character id', self.server, wrong(char_id=4242), 'violation', 'unknown character id 4242'),
            ('map id', self.server, wrong(map_id=2), 'violation', 'map id at 27'),
            ('hand-over value', self.server, wrong(enter_value=self.hand['enter_value'] ^ 1), 'violation',
             'value at 31'),
            ('byte 18', self.server, lambda g: (g.first_frame(), g.send(gc.enter_stage(
                self.values['map_enter_value'], self.values['char_id'], self.values['map_id'],
                self.hand['enter_value'], byte18=5))), 'bad', 'byte18'),
            ('not 9 after a near warp', self.server, near_then_other, 'violation', 'other than out-id 9'),
            ('old connection after 323', self.server, after_323, 'violation', 'old connection after out-id 323'),
            ('shorter than its rule', self.server, short, 'bad', 'length 10, its rule is 11'),
            ('out-id 1 without its zero byte', self.server, no_zero, 'bad', 'no zero byte'),
        ]
        for what, server, act, event, reason in cases:
            with self.subTest(rule=what):
                g, conn = self.connect(server)
                act(g)
                hit = server.wait_event(lambda e: e.get('conn') == conn and e.get('event') == event
                                        and reason in e.get('reason', ''))
                self.assertIsNotNone(hit, [e for e in server.events() if e.get('conn') == conn])
                g.close()


if __name__ == '__main__':
    unittest.main()
