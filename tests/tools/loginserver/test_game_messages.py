"""The game messages of the local test server: encoder lengths and samples read back field for
field, the request length rules as one table, and every breach of a request's layout named by
--decode-requests."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import game_client as gc
import game_messages as gm

TOOL = os.path.join(gc.TOOL, 'loginserver.py')


def frame(body):
    return '%d %s' % (struct.unpack_from('<H', body, 0)[0], (struct.pack('<H', len(body)) + body).hex())


def decode_lines(lines):
    p = subprocess.run([sys.executable, TOOL, '--decode-requests'], input='\n'.join(lines) + '\n',
                       capture_output=True, text=True, timeout=60)
    return p.returncode, [json.loads(x) for x in p.stdout.splitlines()]


def subset(want, got, path=''):
    """Differences where got does not hold want (lists compared over want's length, the rest zero)."""
    out = []
    if isinstance(want, dict):
        for k, v in want.items():
            if k == 'truncate':
                continue
            if k not in got:
                out.append(path + k + ' missing')
            else:
                out += subset(v, got[k], path + k + '.')
    elif isinstance(want, list):
        for i, v in enumerate(want):
            out += subset(v, got[i] if i < len(got) else None, '%s[%d].' % (path, i))
        for extra in got[len(want):]:
            if extra not in (0, None) and not (isinstance(extra, dict) and not any(extra.values())):
                out.append(path + ' holds more than given')
    elif isinstance(want, bytes):
        if want.decode('latin-1') != got:
            out.append(path)
    elif want != got:
        out.append('%s %r != %r' % (path, want, got))
    return out


# The length of every server message's fixed part as the protocol describes it (the whole message
# where nothing follows): names and short texts are fixed fields inside it, only a display text
# (or the counted records) follows it. Every encoder has its row.
FIXED_LENGTHS = {
    0: 4, 1: 185, 2: 2464, 4: 6, 5: 24, 7: 7, 8: 95, 12: 29, 13: 7, 14: 28, 15: 31, 16: 22, 19: 7, 20: 13, 21: 3,
    22: 7, 23: 41, 26: 6, 29: 7, 31: 4, 35: 40, 36: 12, 37: 11, 38: 100, 66: 107, 80: 134, 81: 39, 91: 434, 92: 68, 294: 44,
    295: 76, 296: 48, 314: 22, 318: 40, 319: 6, 320: 97, 321: 2, 322: 3, 324: 8, 325: 4, 326: 34, 327: 9,
    328: 6, 329: 38, 330: 2, 333: 10, 323: 32, 349: 37, 389: 14, 367: 6, 377: 6, 378: 6, 383: 6, 394: 6,
    59: 43, 60: 14, 61: 124, 62: 12, 63: 10, 65: 2, 386: 4, 387: 128, 388: 6, 414: 6, 415: 4, 416: 10, 417: 8,
    418: 8, 419: 4, 28: 1010, 101: 214, 102: 2, 341: 7206,
    27: 6, 78: 6, 89: 6, 110: 39,
    298: 23, 10: 14, 11: 13, 17: 25, 25: 7, 32: 12, 309: 12, 385: 24,
    337: 6, 338: 6, 395: 6, 368: 65, 369: 18, 370: 30, 50: 43,
    390: 14, 391: 22, 392: 14, 393: 26, 396: 6, 397: 344, 398: 166, 399: 14, 400: 10, 401: 10, 402: 6, 403: 2, 404: 7,
    39: 10, 40: 133, 41: 41, 42: 134, 43: 39, 44: 51, 45: 10, 46: 10, 47: 51, 64: 10,
    24: 6, 67: 7, 408: 43, 412: 6, 34: 6,
    308: 11, 339: 6, 57: 39, 58: 2, 68: 2, 69: 2, 70: 124, 71: 6, 72: 3, 73: 2,
    52: 6, 53: 6, 75: 3, 76: 7, 77: 2, 79: 4, 109: 2, 48: 10, 49: 2, 51: 14, 74: 14,
    342: 22,
    18: 11, 82: 8, 94: 14, 99: 8, 100: 42, 103: 2, 104: 10, 105: 6, 106: 6, 107: 2, 108: 2, 111: 2, 380: 8,
    381: 4, 382: 2, 353: 2, 354: 10, 355: 22, 356: 3, 357: 7, 358: 7, 359: 47, 360: 42, 361: 14, 365: 6,
    93: 6, 350: 2, 351: 37, 352: 3, 316: 2, 437: 4, 303: 84, 305: 4, 362: 6, 363: 2, 364: 6, 343: 74, 344: 74,
    345: 6, 346: 6, 347: 2, 348: 6, 302: 97, 304: 10, 306: 6, 3: 14, 315: 14, 33: 6, 413: 10,
    288: 13, 289: 46, 290: 9, 291: 13, 292: 53, 293: 53, 297: 43, 301: 6, 313: 39,
    95: 3, 96: 10, 97: 3, 98: 6, 435: 10, 420: 14, 427: 15, 428: 6, 429: 4, 434: 2,
    405: 6, 406: 19, 407: 14, 409: 6, 410: 6, 411: 970,
    430: 6, 431: 30, 432: 6, 433: 10, 438: 7,
    371: 6, 372: 305, 373: 6, 374: 6, 375: 36,
    83: 52, 84: 6, 85: 246, 86: 7, 87: 39, 90: 136, 421: 10, 422: 39, 423: 67, 424: 14, 425: 62, 426: 10,
    307: 14, 331: 9, 332: 5,
}


class ServerMessages(unittest.TestCase):
    def test_lengths_of_the_parts(self):
        self.assertEqual(sorted(FIXED_LENGTHS), sorted(gm.SERVER))
        for mid, length in FIXED_LENGTHS.items():
            with self.subTest(id=mid):
                self.assertEqual(gm.fixed_length(mid), length)
                if not gm.SERVER[mid][3]:
                    self.assertEqual(len(gm.encode_server(mid, {})), length)
        self.assertEqual(len(gm.encode_server(23, {'text': 'abc'})), 41 + 4)
        self.assertEqual(len(gm.encode_server(26, {'items': [{'item_id': 1, 'extra': '0102'}]})), 6 + 86 + 2)
        self.assertEqual(len(gm.encode_server(19, {'records': [{}] * 3})), 7 + 15)
        self.assertEqual(len(gm.encode_server(29, {'records': [{}] * 2})), 7 + 18)
        self.assertEqual([len(gm.encode_server(21, {'kind': k})) for k in range(4)], [7, 4, 5, 7])
        self.assertEqual(len(gm.encode_server(70, {'item': {'item_id': 1, 'extra': '010203'}})), 124 + 3)

    def test_fields_at_their_offsets(self):
        m = gm.encode_server(2, {'character_id': 1001, 'guild_id': 9, 'stats': {'hp_max': 400}, 'name': 'Aster',
                                 'skills': [{}, {'id': 12, 'in_use': 1}]})
        self.assertEqual(struct.unpack_from('<HI', m, 0), (2, 0))
        self.assertEqual(struct.unpack_from('<I', m, 244)[0], 1001)
        self.assertEqual(struct.unpack_from('<I', m, 2460)[0], 9)
        self.assertEqual(struct.unpack_from('<I', m, 136 + 4)[0], 400)
        self.assertEqual(m[18:24], b'Aster\0')
        self.assertEqual(struct.unpack_from('<H', m, 248 + 14 + 1)[0], 12)
        self.assertEqual(m[248 + 14 + 13], 1)
        m = gm.encode_server(12, {'map_id': 2, 'port': 7000, 'host': '127.0.0.1', 'entry_value': 5, 'entry_byte': 1})
        self.assertEqual(struct.unpack_from('<IH', m, 2), (2, 7000))
        self.assertEqual(m[8:18], b'127.0.0.1\0')
        self.assertEqual((struct.unpack_from('<I', m, 24)[0], m[28]), (5, 1))

    def test_house_fields_at_their_offsets(self):
        m = gm.encode_server(320, {'object': 62001, 'caption': 'Rose', 'owner': 'Aster', 'value1': 1, 'value2': 2,
                                   'idle': 3})
        self.assertEqual(struct.unpack_from('<I', m, 19)[0], 62001)
        self.assertEqual((m[28], m[29:34], m[62:68], m[95], m[96]), (1, b'Rose\0', b'Aster\0', 2, 3))
        m = gm.encode_server(318, {'mode': 1, 'title': 'Rose', 'records': [
            {'item_id': 5801, 'serial_low': 7, 'serial_high': 8, 'mirrored': 1, 'x': 480, 'y': 400, 'look': 64,
             'count': 2, 'expiry': 9}]})
        self.assertEqual(len(m), 40 + 24)
        self.assertEqual(struct.unpack_from('<BI', m, 2), (1, 1))
        self.assertEqual(struct.unpack_from('<IIIBHHBHI', m, 40), (5801, 7, 8, 1, 480, 400, 64, 2, 9))
        m = gm.encode_server(327, {'page': 3, 'total': 70, 'records': [
            {'sender_id': 1002, 'sender_name': 'Birch', 'time': 1700000000, 'text': 'Nice'}]})
        self.assertEqual(len(m), 9 + 304)
        self.assertEqual(struct.unpack_from('<HIB', m, 2), (3, 70, 1))
        self.assertEqual(struct.unpack_from('<I', m, 9)[0], 1002)
        self.assertEqual((m[13:19], struct.unpack_from('<I', m, 49)[0], m[53:58]), (b'Birch\0', 1700000000, b'Nice\0'))

    def test_battle_pass_fields_at_their_offsets(self):
        m = gm.encode_server(397, {'season_id': 4, 'level': 6, 'exp': 77, 'claimed_free': 5, 'claimed_paid': -1,
                                   'pass_bought': 1, 'closed': 2, 'daily_fixed': [{'id': 11, 'value': 12}],
                                   'daily_random': [{}, {'id': 21, 'value': 22}], 'weekly_fixed': [{'id': 31, 'value': 32}],
                                   'weekly_random': [{'id': 41, 'value': -42}]})
        self.assertEqual(len(m), 344)
        self.assertEqual(struct.unpack_from('<Hiiiii', m, 0), (397, 4, 6, 77, 5, -1))
        self.assertEqual((m[22], m[23]), (1, 2))
        self.assertEqual(struct.unpack_from('<ii', m, 24), (11, 12))
        self.assertEqual(struct.unpack_from('<ii', m, 104 + 8), (21, 22))
        self.assertEqual(struct.unpack_from('<ii', m, 184), (31, 32))
        self.assertEqual(struct.unpack_from('<ii', m, 264), (41, -42))
        m = gm.encode_server(398, {'period': 2, 'fixed': [{'id': 7, 'value': 1}], 'random': [{'id': 8, 'value': 2}]})
        self.assertEqual(struct.unpack_from('<Hiiiii', m, 0)[:4] + struct.unpack_from('<ii', m, 86), (398, 2, 7, 1, 8, 2))
        self.assertEqual(len(m), 166)
        self.assertEqual(gm.encode_server(404, {'bought': 1, 'claimed_paid': 9}), struct.pack('<HBi', 404, 1, 9))

    def test_object_fields_at_their_offsets(self):
        m = gm.encode_server(80, {'server_id': 7, 'object': 5102, 'extra_byte': 9, 'container': 1, 'slot': 30,
                                  'pet_id': 8, 'name': 'Pip', 'owner_id': 30001, 'owner_name': 'Wren', 'hp': 80})
        self.assertEqual(struct.unpack_from('<I', m, 19)[0], 5102)
        self.assertEqual(m[46], 9)
        self.assertEqual(struct.unpack_from('<III', m, 48), (1, 30, 8))
        self.assertEqual(m[60:64], b'Pip\0')
        self.assertEqual(struct.unpack_from('<I', m, 93)[0], 30001)
        self.assertEqual(m[97:102], b'Wren\0')
        self.assertEqual(struct.unpack_from('<I', m, 130)[0], 80)
        m = gm.encode_server(15, {'layer': 1, 'kept': 2, 'mat_id': 513})
        self.assertEqual((m[27], m[28], struct.unpack_from('<H', m, 29)[0]), (1, 2, 513))
        m = gm.encode_server(349, {'state': 1, 'kept': 3, 'crops_id': 4})
        self.assertEqual((m[28],) + struct.unpack_from('<II', m, 29), (1, 3, 4))
        self.assertEqual(struct.unpack_from('<I', gm.encode_server(323, {'kept': 7}), 28)[0], 7)
        self.assertEqual(struct.unpack_from('<III', gm.encode_server(389, {'server_id': 1, 'a': 2, 'b': 3}), 2),
                         (1, 2, 3))
        self.assertEqual(gm.encode_server(81, {'server_id': 1, 'name': 'Wren'})[6:], b'Wren' + bytes(35 - 6))

    def test_mail_fields_at_their_offsets(self):
        m = gm.encode_server(60, {'count': 1, 'pending': 3, 'records': [
            {'mail_id': 9, 'sender': 'Juna', 'subject': 'Hi', 'send_time': 5, 'expire_time': 6, 'flags': 8,
             'attach_length': 16}]})
        self.assertEqual(struct.unpack_from('<II', m, 6), (1, 3))
        self.assertEqual(len(m), 14 + 116)
        self.assertEqual(struct.unpack_from('<I', m, 14)[0], 9)
        self.assertEqual(m[14 + 4:14 + 9], b'Juna\0')
        self.assertEqual(m[14 + 37:14 + 40], b'Hi\0')
        self.assertEqual(struct.unpack_from('<IIIH', m, 14 + 102), (5, 6, 8, 16))
        m = gm.encode_server(61, {'result': 0, 'mail_id': 4, 'attachments': 'aabb', 'body': 'hello'})
        self.assertEqual(struct.unpack_from('<HI', m, 6), (0, 4))
        self.assertEqual(struct.unpack_from('<H', m, 122)[0], 2)
        self.assertEqual(m[124:], b'\xaa\xbbhello\0')
        m = gm.encode_server(387, {'result': 0, 'pending': 2, 'mail_id': 3, 'sender': 'Ivo', 'subject': 'S',
                                   'send_time': 7, 'expire_time': 8, 'flags': 9, 'attach_length': 10})
        self.assertEqual(struct.unpack_from('<HII', m, 6), (0, 2, 3))
        self.assertEqual((m[16:20], m[49:51]), (b'Ivo\0', b'S\0'))
        self.assertEqual(struct.unpack_from('<IIIH', m, 114), (7, 8, 9, 10))
        m = gm.encode_server(415, {'records': [{'mail_id': 1, 'send_time': 2, 'expire_time': 3, 'subject': 'Gift',
                                                'flags': 4, 'attach_length': 5}]})
        self.assertEqual((struct.unpack_from('<H', m, 2)[0], len(m)), (1, 4 + 146))
        self.assertEqual(struct.unpack_from('<III', m, 4), (1, 2, 3))
        self.assertEqual(m[16:21], b'Gift\0')
        self.assertEqual(struct.unpack_from('<IH', m, 4 + 140), (4, 5))
        m = gm.encode_server(416, {'result': 0, 'mail_id': 7, 'json': '{}'})
        self.assertEqual(struct.unpack_from('<HIH', m, 2), (0, 7, 2))
        self.assertEqual(m[10:], b'{}')
        m = gm.encode_server(388, {'records': [{'mail_id': 5}, {'mail_id': 6}]})
        self.assertEqual(struct.unpack_from('<III', m, 2), (2, 5, 6))
        self.assertEqual(gm.encode_server(59, {'result': 1, 'name': 'Juna'})[6:16], b'\x01\0\0\0Juna\0\0')

    def test_friend_fields_at_their_offsets(self):
        m = gm.encode_server(39, {'records': [{'serial': 7, 'name': 'Wren', 'group': 'Road', 'info_value': -2},
                                              {'serial': 8, 'name': 'Ivo'}]})
        self.assertEqual((struct.unpack_from('<I', m, 6)[0], len(m)), (2, 10 + 2 * 74))
        self.assertEqual(struct.unpack_from('<I', m, 10)[0], 7)
        self.assertEqual((m[14:19], m[47:52]), (b'Wren\0', b'Road\0'))
        self.assertEqual(struct.unpack_from('<i', m, 80)[0], -2)
        self.assertEqual((struct.unpack_from('<I', m, 84)[0], m[88:92], m[121]), (8, b'Ivo\0', 0))
        m = gm.encode_server(40, {'answered': 1, 'info_text': 'hi', 'status': 11, 'serial': 9,
                                  'details': 'aa' * 11, 'values': 'bb' * 41, 'name': 'Juna'})
        self.assertEqual((m[6], m[7:10], struct.unpack_from('<II', m, 40)), (1, b'hi\0', (11, 9)))
        self.assertEqual((m[48:59], m[59:100], m[100:105], len(m)), (b'\xaa' * 11, b'\xbb' * 41, b'Juna\0', 133))
        m = gm.encode_server(42, {'result': 0, 'serial': 5, 'info_text': 'x', 'name': 'Rook', 'status': 3,
                                  'details': 'cc' * 11, 'values': 'dd' * 41})
        self.assertEqual(struct.unpack_from('<HI', m, 6), (0, 5))
        self.assertEqual((m[12:14], m[45:50], struct.unpack_from('<I', m, 78)[0]), (b'x\0', b'Rook\0', 3))
        self.assertEqual((m[82:93], m[93:134]), (b'\xcc' * 11, b'\xdd' * 41))
        m = gm.encode_server(44, {'serial': 5, 'info_text': 'y', 'info_value': -1, 'status': 4})
        self.assertEqual((struct.unpack_from('<I', m, 6)[0], m[10:12], struct.unpack_from('<iI', m, 43)),
                         (5, b'y\0', (-1, 4)))
        m = gm.encode_server(64, {'names': ['Grim', 'Mallow']})
        self.assertEqual((struct.unpack_from('<I', m, 6)[0], m[10:]), (2, b'Grim\0Mallow\0'))
        self.assertEqual(gm.decode_server(m)['names'], ['Grim', 'Mallow'])
        with self.assertRaises(ValueError):
            gm.decode_server(m[:-1])

    def test_the_read_back_holds_every_encoder_to_its_layout(self):
        self.assertEqual(gm.check_encoders(), [])
        # A layout whose stated length disagrees with its fields, or an encoder whose output
        # disagrees with its layout, is named.
        saved = dict(gm.SERVER)
        self.addCleanup(lambda: (gm.SERVER.clear(), gm.SERVER.update(saved)))
        gm.SERVER[81] = ('ObjectRename', [(2, 'u32', 'server_id'), (6, 't33', 'name')], 6, ('text', 'name'))
        gm.SERVER[4] = ('ObjectStop', [(2, 'u32', 'server_id'), (6, 'u8', 'extra')], 6, None)
        problems = gm.check_encoders()
        self.assertEqual(len(problems), 2, problems)
        self.assertIn('message 4 (ObjectStop): its length 6 disagrees with its layout, whose fields end at 7', problems)
        self.assertIn('message 81 (ObjectRename): its length 6 disagrees with its layout, whose fields end at 39',
                      problems)
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        with self.assertRaises(gm.EncodeError):
            gm.write_samples(folder)
        self.assertEqual(os.listdir(folder), [])

    def test_a_rename_carries_its_name_in_a_33_byte_field(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        p = subprocess.run([sys.executable, TOOL, '--samples', folder], timeout=60)
        self.assertEqual(p.returncode, 0)
        with open(os.path.join(folder, '81.bin'), 'rb') as f:
            sample = f.read()
        self.assertEqual(len(sample), 39)
        self.assertEqual(struct.unpack_from('<HI', sample, 0), (81, 30001))
        self.assertEqual(sample[6:], b'Wren the Bold'.ljust(33, b'\0'))
        name = bytes(range(0x41, 0x41 + 32))
        for given in (name, name + b'XYZ'):  # a longer name is cut to the field's 32 bytes
            with self.subTest(length=len(given)):
                m = gm.encode_server(81, {'server_id': 7, 'name': given})
                self.assertEqual(len(m), 39)
                self.assertEqual(m[6:38], name)
                self.assertEqual(m[38], 0)

    def test_samples_read_back_field_for_field(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        p = subprocess.run([sys.executable, TOOL, '--samples', folder], timeout=60)
        self.assertEqual(p.returncode, 0)
        for mid in gm.SERVER:
            for n, obj in enumerate(gm.SAMPLES[mid]):
                name = '%d.bin' % mid if n == 0 else '%d-%d.bin' % (mid, n)
                with self.subTest(sample=name):
                    with open(os.path.join(folder, name), 'rb') as f:
                        data = f.read()
                    self.assertEqual(struct.unpack_from('<H', data, 0)[0], mid)
                    got = gm.decode_server(data)
                    self.assertEqual(subset(obj, got), [])
                    tail = gm.SERVER[mid][3]
                    # The first sample of a list carries entries; a later one may be the empty list.
                    if n == 0 and tail and tail[0] in ('records', 'items', 'names', 'members'):
                        self.assertGreaterEqual(len(got[tail[0] if tail[0] != 'records' else 'records']), 1)
                    if tail and tail[0] == 'text':
                        self.assertTrue(got[tail[1]])
        self.assertTrue(os.path.exists(os.path.join(folder, '21-3.bin')))

    def test_module_envelope_bytes(self):
        # A module whose header is two u32 values and whose key 7 carries a u16: the size field is 4
        # plus the header, the header only when the size says so, entries packed one after another.
        tail = ('module', [(0, 'u32', 'a'), (4, 'u32', 'b')], {7: [(0, 'u16', 'v')]})
        saved = gm.SERVER[367]
        gm.SERVER[367] = (saved[0], saved[1], saved[2], tail)
        try:
            obj = {'header': {'a': 1, 'b': 2},
                   'entries': [{'key': 7, 'absent': 0, 'v': 0x0102}, {'key': 7, 'absent': 1}, {'key': 9}]}
            data = gm.encode_server(367, obj)
            self.assertEqual(data, struct.pack('<HIIIi', 367, 12, 1, 2, 3) + struct.pack('<IBH', 7, 0, 0x0102)
                             + struct.pack('<IB', 7, 1) + struct.pack('<IB', 9, 0))
            back = gm.decode_server(data)
            self.assertEqual(back['header'], {'a': 1, 'b': 2})
            self.assertEqual([e['key'] for e in back['entries']], [7, 7, 9])
            self.assertEqual(back['entries'][0]['v'], 0x0102)
            no_header = gm.encode_server(367, {'size': 4, 'entries': []})
            self.assertEqual(no_header, struct.pack('<HIi', 367, 4, 0))
            self.assertEqual(gm.decode_server(no_header)['entries'], [])
            with self.assertRaises(ValueError):
                gm.decode_server(gm.encode_server(367, dict(obj, count=4)))
        finally:
            gm.SERVER[367] = saved

    def test_module_payloads_by_key(self):
        # 367: a one-byte header; key 1 a count and the mask only when the count is at least 1.
        self.assertEqual(gm.encode_server(367, {'header': {'login_days': 3}, 'entries': [{'key': 1, 'count': 1, 'mask': 6}]}),
                         struct.pack('<HIBiIBiI', 367, 5, 3, 1, 1, 0, 1, 6))
        self.assertEqual(gm.encode_server(367, {'size': 4, 'entries': [{'key': 1, 'count': 0, 'mask': 6}]}),
                         struct.pack('<HIiIBi', 367, 4, 1, 1, 0, 0))
        # 377: counted lists; key 8 bytes as many as the header's open slots.
        data = gm.encode_server(377, {'header': {'open_slots': 2}, 'entries': [
            {'key': 1, 'kind1': [7], 'kind2': [], 'kind3': [8, 9]}, {'key': 8, 'attribs': [4, 5]},
            {'key': 5, 'values': [{'code': 3, 'value': -1}]}]})
        self.assertEqual(data, struct.pack('<HIIi', 377, 8, 2, 3) + struct.pack('<IBiiiiii', 1, 0, 1, 7, 0, 2, 8, 9)
                         + struct.pack('<IBBB', 8, 0, 4, 5) + struct.pack('<IBiHi', 5, 0, 1, 3, -1))
        back = gm.decode_server(data)
        self.assertEqual(back['entries'][1]['attribs'], [4, 5])
        self.assertEqual(back['entries'][2]['values'], [{'code': 3, 'value': -1}])
        with self.assertRaises(ValueError):  # a count over the pairs given runs past the end
            gm.decode_server(gm.encode_server(377, {'size': 4, 'entries': [
                {'key': 5, 'values_count': 2, 'values': [{'code': 3, 'value': 1}]}]}))
        # 378: every key carries a style byte.
        self.assertEqual(gm.decode_server(gm.encode_server(378, {'size': 4, 'entries': [{'key': 77, 'style': 3}]}))
                         ['entries'], [{'key': 77, 'absent': 0, 'style': 3}])
        # 383: a header of the chosen coin and the open slots; key 7 five coins, nine cells of a
        # value and a lit byte, the completed lines; key 8 packed line rewards; key 10 the list
        # and the target after it.
        board = dict({'coins': [1, 2, 3, 4, 5], 'lines': 2}, **{'cell%d' % k: 10 + k for k in range(9)},
                     **{'lit%d' % k: k % 2 for k in range(9)})
        data = gm.encode_server(383, {'header': {'coin': 3, 'open_slots': 8}, 'entries': [
            dict({'key': 7}, **board), {'key': 8, 'rewards': [{'line': 1, 'kind': 4, 'count': -2}]},
            {'key': 10, 'exchange': [{'slot': 5, 'count': 6, 'card': 10101}], 'target': 20101}]})
        cells = b''.join(struct.pack('<iB', 10 + k, k % 2) for k in range(9))
        self.assertEqual(data, struct.pack('<HIiii', 383, 12, 3, 8, 3) + struct.pack('<IB5i', 7, 0, 1, 2, 3, 4, 5)
                         + cells + struct.pack('<i', 2) + struct.pack('<IBiBBi', 8, 0, 1, 1, 4, -2)
                         + struct.pack('<IBiiiii', 10, 0, 1, 5, 6, 10101, 20101))
        back = gm.decode_server(data)
        self.assertEqual(back['entries'][0]['cell8'], 18)
        self.assertEqual(back['entries'][2]['target'], 20101)

    def test_encode_command(self):
        p = subprocess.run([sys.executable, TOOL, 'encode', '--game', '12',
                            json.dumps({'map_id': 2, 'port': 7000, 'host': '127.0.0.1'})],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(bytes.fromhex(p.stdout.strip()),
                         gm.encode_server(12, {'map_id': 2, 'port': 7000, 'host': '127.0.0.1'}))
        p = subprocess.run([sys.executable, TOOL, 'encode', '--game', '511', '{}'], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(p.returncode, 1)

    def test_bundles_hold_the_samples_and_the_asked_messages(self):
        def read_bundle(path):
            with open(path, 'rb') as f:
                data = f.read()
            entries, at = [], 0
            while at < len(data):
                (n,) = struct.unpack_from('<H', data, at)
                name = data[at + 2:at + 2 + n].decode('utf-8')
                (length,) = struct.unpack_from('<I', data, at + 2 + n)
                start = at + 6 + n
                self.assertLessEqual(start + length, len(data))
                entries.append((name, data[start:start + length]))
                at = start + length
            return entries

        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        samples = os.path.join(folder, 'samples.bin')
        self.assertEqual(subprocess.run([sys.executable, TOOL, '--samples-bundle', samples], timeout=60).returncode, 0)
        p = subprocess.run([sys.executable, TOOL, '--samples', folder], timeout=60)
        self.assertEqual(p.returncode, 0)
        bundled = read_bundle(samples)
        self.assertEqual(sorted(name for name, _ in bundled),
                         sorted(n for n in os.listdir(folder) if n.endswith('.bin') and n != 'samples.bin'))
        for name, data in bundled:
            with open(os.path.join(folder, name), 'rb') as f:
                self.assertEqual(data, f.read(), name)

        spec = os.path.join(folder, 'spec.json')
        asked = [{'message': 12, 'values': {'map_id': 2, 'port': 7000, 'host': '127.0.0.1'}},
                 {'message': 394, 'values': {'entries': [{'key': 1, 'absent': 1}], 'count': 1}},
                 {'message': 4}]
        with open(spec, 'w') as f:
            json.dump(asked, f)
        out = os.path.join(folder, 'asked.bin')
        self.assertEqual(subprocess.run([sys.executable, TOOL, '--encode-messages', spec, out], timeout=60).returncode, 0)
        self.assertEqual(read_bundle(out), [(str(n), gm.encode_server(a['message'], a.get('values', {})))
                                            for n, a in enumerate(asked)])
        for bad in ([{'message': 511}], [{'values': {}}], {'message': 4}):
            with self.subTest(spec=bad):
                with open(spec, 'w') as f:
                    json.dump(bad, f)
                if os.path.exists(out):
                    os.unlink(out)
                p = subprocess.run([sys.executable, TOOL, '--encode-messages', spec, out], capture_output=True,
                                   text=True, timeout=60)
                self.assertEqual(p.returncode, 1)
                self.assertIn('error', json.loads(p.stdout))
                self.assertFalse(os.path.exists(out), 'a failed batch writes no file')

    def test_param_texts_are_documents(self):
        doc = json.loads(gm.decode_server(gm.encode_server(*gm.SAMPLES_FIRST(13)))['text'])
        self.assertEqual((doc['header'], doc['type']), ('pm', 1))


gm.SAMPLES_FIRST = lambda mid: (mid, gm.SAMPLES[mid][0])

# A digit count and 33 digit words: the second password 2468.
DIGITS_2468 = struct.pack('<I33I', 4, 2, 4, 6, 8, *([0] * 29))

# out-id -> (a valid request, its length by the rule).
LONG = 'x' * 200
RULES = [
    (2, gc.enter_stage(1, 2, 3, 4), 35),
    (3, gc.stage_ready(), 2), (9, gc.stage_loaded(), 2), (17, gc.leave_game(), 2), (313, gc.close_house(), 2),
    (323, gc.reconnect(), 2),
    (1, gc.chat('hello'), 5 + 3), (1, gc.chat(LONG), 200 + 3),
    (14, gc.say('hello'), 8), (14, gc.say(LONG), 160 + 3),
    (307, gc.req(307, b'hey\0'), 6),
    (294, gc.channel_chat(4, 'hi'), 2 + 12), (294, gc.channel_chat(5, LONG), 160 + 12),
    (295, gc.whisper('Wren', 'psst'), 4 + 42),
    (296, gc.shout(2, 'hello'), 5 + 16), (296, gc.shout(0, LONG), 200 + 16), (296, gc.shout(10, LONG), 160 + 16),
    (4, gc.move_path([(10, 20), (30, 40)]), 9 + 8), (4, gc.move_path([]), 9),
    (7, gc.req(7, b'\1'), 3), (11, gc.req(11, b'\2'), 3), (12, gc.req(12, b'\7'), 3),
    (13, gc.command13(1, 2, 3), 11), (22, gc.req(22, struct.pack('<BI', 4, 0)), 7),
    (45, gc.req(45, struct.pack('<II', 5, 6)), 10), (46, gc.req(46, struct.pack('<BIQ', 30, 0, 77)), 15),
    (47, gc.req(47, struct.pack('<BII', 22, 1, 2)), 11), (306, gc.req(306, struct.pack('<IIQ', 300, 0, 77)), 18),
    (18, gc.req(18, struct.pack('<HI', 1, 2)), 8), (19, gc.req(19, struct.pack('<HI', 20, 1)), 8),
    (256, gc.send_mail('Juna', 'Tea', 'at five', ['Ivo', 'Brin']), 159 + 8 + 9), (256, gc.send_mail('Juna', '', ''), 160),
    (257, gc.req(257, bytes(4) + b'Aster'.ljust(33, b'\0')), 39), (258, gc.mail_value(258, 101), 43),
    (259, gc.mail_value(259, 101), 43), (353, gc.mail_value(353, 101), 43), (354, gc.mail_value(354, 3), 43),
    (267, gc.req(267), 2), (268, gc.req(268, struct.pack('<I', 7)), 6), (269, gc.req(269, struct.pack('<I', 7)), 6),
    (270, gc.req(270, struct.pack('<I', 7)), 6), (361, gc.req(361, b'CODE'.ljust(64, b'\0')), 66),
    (70, gc.req(70, b'0123456789abcdef' * 2 + b'\0' + DIGITS_2468), 171), (70, gc.req(70, bytes(33) + DIGITS_2468), 171),
    (71, gc.req(71, DIGITS_2468 + DIGITS_2468), 274), (72, gc.req(72, DIGITS_2468), 138),
    (73, gc.req(73, DIGITS_2468), 138),
    (23, gc.req(23, b'Mira'.ljust(33, b'\0') + b'\x01'), 36), (24, gc.req(24, struct.pack('<BI', 1, 1002)), 7),
    (65, gc.req(65, b'Oaks'.ljust(33, b'\0') + struct.pack('<I', 2)), 39), (66, gc.req(66, b'Ivo'.ljust(33, b'\0')), 35),
    (67, gc.req(67, bytes(4) + b'\x0a' + bytes(4) + struct.pack('<II', 0, 0) + bytes(4) + b'abc\0'), 27),
    (75, gc.req(75, struct.pack('<BBHIHI', 2, 1, 3001, 5, 2001, 2)), 16), (76, gc.req(76, struct.pack('<BI', 0, 9)), 7),
    (346, gc.req(346, struct.pack('<IBH', 10, 3, 0)), 9),
    (16, gc.req(16, struct.pack('<HH', 0, 3) + b'Mira'.ljust(33, b'\0')), 39),
    (16, gc.req(16, struct.pack('<HIB', 1, 77, 1)), 9), (16, gc.req(16, struct.pack('<H', 2)), 4),
    (16, gc.req(16, struct.pack('<HI', 3, 7)), 8),
    (298, gc.req(298, struct.pack('<I', 2)), 6), (360, gc.req(360, struct.pack('<H', 300)), 4),
]


class Requests(unittest.TestCase):
    def test_length_rules(self):
        lines = []
        for oid, body, length in RULES:
            with self.subTest(out_id=oid, length=length):
                self.assertEqual(len(body), length)
                got, name, fields, problems, notes = gm.decode_request(body)
                self.assertEqual((got, problems), (oid, []))
                self.assertTrue(name)
                # One byte more and one byte less both break the rule.
                self.assertTrue(gm.decode_request(body + b'\0')[3], 'longer')
                self.assertTrue(gm.decode_request(body[:-1])[3], 'shorter')
            lines.append(frame(body))
        rc, out = decode_lines(lines)
        self.assertEqual(rc, 0, [o for o in out if o['violations']])
        self.assertEqual(len(out), len(RULES))

    def test_second_password_digits(self):
        bad = [
            ('no digits', struct.pack('<I33I', 0, *([0] * 33))),
            ('34 digits', struct.pack('<I33I', 34, *([1] * 33))),
            ('a value that is no digit', struct.pack('<I33I', 2, 1, 17, *([0] * 31))),
            ('a value after the count', struct.pack('<I33I', 1, 1, 5, *([0] * 31))),
        ]
        for what, digits in bad:
            with self.subTest(what=what):
                self.assertTrue(gm.decode_request(gc.req(73, digits))[3])
        self.assertTrue(gm.decode_request(gc.req(70, b'0123456789ABCDEF' * 2 + b'\0' + DIGITS_2468))[3], 'upper case')
        self.assertEqual(gm.decode_request(gc.req(73, DIGITS_2468))[2]['text'], '2468')

    def test_fields_by_name(self):
        rc, out = decode_lines([frame(gc.enter_stage(7, 1001, 65537, 99)), frame(gc.move_path([(1, 2), (600, 400)], 5, 6, 7)),
                                frame(gc.shout(2, 'hello')), frame(gc.whisper('Wren', 'hi'))])
        self.assertEqual(rc, 0)
        self.assertEqual(out[0]['fields'], {'byte18': 0, 'map_enter_value': 7, 'character_id': 1001, 'map_id': 65537,
                                            'enter_value': 99, 'identity_digest_length': 16})
        self.assertEqual(out[1]['fields'], {'a': 5, 'b': 6, 'count': 2, 'c': 7, 'points': [[1, 2], [600, 400]]})
        self.assertEqual((out[2]['fields']['kind'], out[2]['fields']['text_length'], out[2]['fields']['text']),
                         (2, 6, 'hello'))
        self.assertEqual((out[3]['name'], out[3]['fields']['name'], out[3]['fields']['text']), ('Whisper', 'Wren', 'hi'))

    def test_each_breach_is_named(self):
        whisper = bytearray(gc.whisper('Wren', 'hi'))
        whisper_reserved = bytes(whisper[:3] + b'\1' + whisper[4:])
        whisper_name = bytes(whisper[:6] + b'W' * 33 + whisper[39:])
        whisper_after_zero = bytes(whisper[:12] + b'Z' + whisper[13:])
        shout = bytearray(gc.shout(2, 'hello'))
        struct.pack_into('<H', shout, 7, 5)
        cases = [
            ('byte 18', frame(gc.enter_stage(1, 2, 3, 4, byte18=1)), 'byte18'),
            ('short', frame(gc.command13(1, 2, 3)[:-1]), 'length 10'),
            ('long', frame(gc.stage_ready() + b'\0'), 'length 3'),
            ('text without zero', frame(gc.req(1, b'hello')), 'no zero byte'),
            ('text shorter than length', frame(gc.req(1, b'hi\0\0')), 'disagrees with its text'),
            ('reserved', frame(whisper_reserved), 'reserved bytes 2..5'),
            ('name without zero', frame(whisper_name), 'name at 6 has no zero byte'),
            ('bytes after a name', frame(whisper_after_zero), 'after its zero byte'),
            ('shout length field', frame(bytes(shout)), 'length field 5'),
            ('say over 160', frame(gc.req(14, b'y' * 161 + b'\0')), 'over its limit'),
            ('points', frame(gc.move_path([(1, 1)]) + b'\0\0\0\0'), '9 + 4 x 1'),
            ('length word', '3 0300' + '0300', 'length word 3'),
            ('out-id of the line', '9 0200' + '0300', 'the line names 9'),
            ('unknown out-id', '511 0200' + 'ff01', 'unknown out-id'),
            ('channel zero field', frame(gc.req(294, struct.pack('<IBI', 1, 4, 0) + b'a\0')), 'zero at 2 is 1'),
            ('mail body without zero', frame(gc.send_mail('J', 's', 'b')[:-1] + b'b'), 'body at 159 has no zero byte'),
            ('mail body over 4096', frame(gc.send_mail('J', 's', 'b' * 4096)), 'over its limit of 4096'),
            ('mail copy name over 32', frame(gc.send_mail('J', 's', 'b', ['c' * 33])), 'copy name 0 of 33 bytes'),
            ('mail empty copy name', frame(gc.send_mail('J', 's', 'b', ['a', ''])), 'copy name 1 of 0 bytes'),
            ('mail copy count', frame(gc.send_mail('J', 's', 'b', ['a', 'b'])[:-2]), 'copy name 1 has no zero byte'),
            ('mail bytes after the names', frame(gc.send_mail('J', 's', 'b', ['a']) + b'x'), 'end at'),
            ('mail over 50 names', frame(gc.send_mail('J', 's', 'b', ['n%d' % i for i in range(51)])), 'over the limit of 50'),
            ('mail value zero byte', frame(gc.req(258, bytes(4) + b'\1' + bytes(32) + struct.pack('<I', 1))), 'zero at 6 is 1'),
        ]
        rc, out = decode_lines([c[1] for c in cases])
        self.assertEqual(rc, 1)
        for (what, _, reason), o in zip(cases, out):
            with self.subTest(case=what):
                self.assertTrue(any(reason in v for v in o['violations']), o)
        rc, _ = decode_lines([frame(gc.stage_ready())])
        self.assertEqual(rc, 0)

    def test_a_sent_mails_fields(self):
        rc, out = decode_lines([frame(gc.send_mail('Juna', 'Tea', 'at five', ['Ivo', 'Brin']))])
        self.assertEqual(rc, 0)
        self.assertEqual(out[0]['fields'], {'receiver': 'Juna', 'copy_count': 2, 'subject': 'Tea', 'body': 'at five',
                                            'copies': ['Ivo', 'Brin']})

    def test_friend_requests(self):
        oid, name, fields, problems, _ = gm.decode_request(struct.pack('<HII', 26, 1002, 4))
        self.assertEqual((oid, fields, problems), (26, {'serial': 1002, 'own_status': 4}, []))
        self.assertTrue(gm.decode_request(struct.pack('<HII', 26, 1002, 11))[3])
        self.assertTrue(gm.decode_request(struct.pack('<HI', 26, 1002))[3])
        self.assertEqual(gm.decode_request(struct.pack('<H', 28))[3], [])
        self.assertTrue(gm.decode_request(struct.pack('<HB', 28, 0))[3])

    def test_six_byte_item_slot_command_is_a_warning(self):
        rc, out = decode_lines([frame(gc.req(18, struct.pack('<HI', 1, 2))[:6])])
        self.assertEqual(rc, 0)
        self.assertIn('warnings', out[0])


if __name__ == '__main__':
    unittest.main()
