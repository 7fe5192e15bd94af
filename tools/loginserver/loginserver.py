#!/usr/bin/env python3
"""The local test server of the game client (login, character, picture and game ports), written
apart from the client's code from the protocol's description (frames, ciphers, the login and
character messages, the picture messages; the game half is game_server.py).

  loginserver.py serve [--host H] [--login-port P] [--picture-port P] [--game-port P]
                       [--accounts FILE] [--keys FILE] [--log FILE] [--ports-file FILE]
                       [--pictures FOLDER] [scenario switches, see --help]
  loginserver.py decode ID HEX     the fields of a client request (login connection) as JSON
  loginserver.py encode ID JSON    a server message (login connection) as hex, from its id on
  loginserver.py encode --game ID JSON   a server message of the game connection
  loginserver.py defaults          the built-in keys as JSON
  loginserver.py --samples FOLDER  one sample of every game server message
  loginserver.py --samples-bundle FILE   the same samples as one file of named messages
  loginserver.py --encode-messages SPEC FILE   game server messages from a JSON list of
                                   {"message": id, "values": {...}} as one file of messages
                                   named by their index (each: u16 name length, name, u32
                                   length, bytes)
  loginserver.py --decode-requests game requests "<out-id> <hex>" from stdin as JSON lines

Ports of 0 (the default) take free ones; once all listen, one line
{"login": P1, "picture": P2, "game": P3, "game2": P4} goes to stdout (and, whole, to
--ports-file).
"""
import argparse
import base64
import hashlib
import json
import os
import random
import socket
import struct
import sys
import tempfile
import threading

import game_messages
import game_server
from text_cipher import blowfish_decrypt, blowfish_encrypt

# ---------------------------------------------------------------------------------------------
# Keys: the same names and built-in values as the client's keys.ini defaults.

DEFAULT_KEYS = {
    'PacketDefaultKey': '9081726354453627',
    'FrameLengthMask': '0x6A3D',
    'FrameChecksumSeed': '0x2B1F',
    'LoginPasswordKey': '4F1C9A27E85B03D6',
    'AdapterListKey': 'kV7#pQ2@xL9!mZ4$wR8%tN3^bH6&cJ1*',
    'MemberTokenKey': '9E2B6C41D07F835AA1C4E96F2B0D7358',
    'HouseRegisterPassword': '97086',
}


def read_keys(path):
    keys = dict(DEFAULT_KEYS)
    if not path:
        return keys
    section = ''
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in ';#':
                continue
            if line.startswith('[') and line.endswith(']'):
                section = line[1:-1].strip()
                continue
            if section != 'KEYS' or '=' not in line:
                continue
            name, value = line.split('=', 1)
            keys[name.strip()] = value.strip()
    return keys


def key_number(keys, name):
    try:
        v = int(keys[name], 0)
        if 0 <= v <= 0xFFFFFFFF:
            return v
    except ValueError:
        pass
    return int(DEFAULT_KEYS[name], 0)


KEYS = dict(DEFAULT_KEYS)



# ---------------------------------------------------------------------------------------------
# Frames: 6-byte header (length ^ mask, length ^ counter, flags ^ length, checksum of the
# payload), payload padded to 16 bytes when enciphered, 0x80 marks LZO1X compression.


def checksum(data, seed):
    v = seed
    for i in range(0, len(data) - 1, 2):
        v ^= data[i] | (data[i + 1] << 8)
    r = v & 15
    v = ((v << r) | (v >> (16 - r))) & 0xFFFF if r else v
    return (v ^ (v >> 8)) & 0xFF


class XorCipher:
    def __init__(self, key, rolling):
        self.rolling = rolling
        self.set_key(key)

    def set_key(self, key):
        self.words = [int.from_bytes(key[i:i + 4], 'little') for i in range(0, len(key), 4)]

    def apply(self, data):
        out = bytearray(data)
        n = len(self.words)
        for i in range(len(data) // 4):
            w = int.from_bytes(data[4 * i:4 * i + 4], 'little') ^ self.words[i % n]
            out[4 * i:4 * i + 4] = w.to_bytes(4, 'little')
        if self.rolling:
            self.words = [(w + len(data)) & 0xFFFFFFFF for w in self.words]
        return bytes(out)


class BadFrame(Exception):
    pass


class FrameConn:
    """One TCP connection speaking frames; ciphers by kind (0 none, 1 XOR, 101 rolling XOR)."""

    def __init__(self, sock, send_kind, recv_kind):
        self.sock = sock
        self.mask = key_number(KEYS, 'FrameLengthMask')
        self.seed = key_number(KEYS, 'FrameChecksumSeed')
        key = KEYS['PacketDefaultKey'].encode('latin-1')
        self.send_cipher = XorCipher(key, send_kind == 101) if send_kind else None
        self.recv_cipher = XorCipher(key, recv_kind == 101) if recv_kind else None
        self.counter = 1
        self.inbox = b''
        self.lock = threading.Lock()

    def next_counter(self):
        c = self.counter
        self.counter = 1 if self.counter + 1 >= 32767 else self.counter + 1
        return c

    def build(self, payload, flags=0, counter=None):
        length = len(payload)
        cs = checksum(payload, self.seed)
        body = payload
        if self.send_cipher:
            flags |= 1
            padded = (length + 15) // 16 * 16
            body = self.send_cipher.apply(payload + b'\xEE' * (padded - length))
        if counter is None:
            counter = self.next_counter()
        return struct.pack('<HHBB', length ^ self.mask, length ^ counter, (flags ^ length) & 0xFF, cs) + body

    def send_messages(self, bodies, compress=False):
        payload = b''.join(struct.pack('<H', len(b)) + b for b in bodies)
        flags = 0
        if compress:
            import lzo
            payload = lzo.compress(payload, 1, False)
            flags = 0x80
        with self.lock:
            self.sock.sendall(self.build(payload, flags))

    def send_key(self, key):
        payload = b'\x00\x00' + struct.pack('<I', len(key)) + key
        with self.lock:
            self.sock.sendall(self.build(payload, counter=0xFFFF))
            for c in (self.send_cipher, self.recv_cipher):
                if c:
                    c.set_key(key)

    def ciphers_off(self):
        self.send_cipher = None
        self.recv_cipher = None

    def read_exact(self, n):
        while len(self.inbox) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.inbox += chunk
        data, self.inbox = self.inbox[:n], self.inbox[n:]
        return data

    def read_frame(self):
        """The messages (bodies from their id on) of the next frame."""
        f0, f2, f4, cs = struct.unpack('<HHBB', self.read_exact(6))
        length = f0 ^ self.mask
        flags = f4 ^ (length & 0xFF)
        padded = (length + 15) // 16 * 16 if flags & 1 else length
        body = self.read_exact(padded)
        if flags & 1:
            if not self.recv_cipher:
                raise BadFrame('enciphered frame without a cipher')
            body = self.recv_cipher.apply(body)
        payload = body[:length]
        if checksum(payload, self.seed) != cs:
            raise BadFrame('checksum')
        if flags & 0x80:
            import lzo
            try:
                payload = lzo.decompress(payload, False, 65535)
            except Exception as e:
                raise BadFrame('lzo: %s' % e)
        messages, at = [], 0
        while at < len(payload):
            if at + 2 > len(payload):
                raise BadFrame('message length')
            (m,) = struct.unpack_from('<H', payload, at)
            if at + 2 + m > len(payload):
                raise BadFrame('message past the frame')
            messages.append(payload[at + 2:at + 2 + m])
            at += 2 + m
        return messages


# ---------------------------------------------------------------------------------------------
# Field layouts. A field: (name, offset, kind, width); kinds u8 u16 u32 i64 text hex bytes.


def text_field(data, off, width=None):
    end = len(data) if width is None else min(len(data), off + width)
    raw = data[off:end]
    z = raw.find(b'\0')
    return raw if z < 0 else raw[:z]


def as_text(b):
    return b.decode('latin-1')


CHAR_SLOT_FIELDS = [
    ('slot', 0, 'u8'), ('level', 1, 'u32'), ('job', 5, 'u8'), ('gender', 6, 'u8'), ('hair_style', 7, 'u8'),
    ('body_form', 8, 'u8'), ('face', 9, 'u8'), ('hair_colour', 10, 'u8'), ('map_id', 11, 'u32'),
    ('flags', 15, 'u32'), ('form_object_id', 19, 'u32'), ('delete_seconds', 23, 'u32'),
    ('enter_value', 27, 'u32'), ('id', 31, 'u32'), ('name', 35, 'text33'), ('map_enter_value', 68, 'u32'),
    ('account', 72, 'text21'), ('equipment', 93, 'u32x8'), ('status1', 125, 'u32'), ('unread129', 129, 'u32'),
    ('status2', 133, 'u32'), ('unread137', 137, 'u32'), ('create_time', 141, 'u32'), ('caption', 145, 'text33'),
    ('may_rename', 178, 'u8'), ('logo', 179, 'u32'),
]
CHAR_SLOT_SIZE = 183

INT_FORMATS = {'u8': '<B', 'u16': '<H', 'u32': '<I', 'i64': '<q'}


def put_text(buf, off, width, value):
    raw = value.encode('latin-1') if isinstance(value, str) else bytes(value)
    raw = raw[:width - 1]
    buf[off:off + width] = raw + b'\0' * (width - len(raw))


def encode_record(fields, values, size):
    buf = bytearray(size)
    for name, off, kind in fields:
        v = values.get(name, 0 if not kind.startswith('text') else '')
        if kind in INT_FORMATS:
            fmt = INT_FORMATS[kind]
            n = int(v) if kind == 'i64' else int(v) & ((1 << (8 * struct.calcsize(fmt))) - 1)
            struct.pack_into(fmt, buf, off, n)
        elif kind.startswith('text'):
            put_text(buf, off, int(kind[4:]), v or '')
        elif kind == 'u32x8':
            vals = list(v or []) + [0] * 8
            for i in range(8):
                struct.pack_into('<I', buf, off + 4 * i, int(vals[i]))
    return bytes(buf)


def decode_record(fields, data):
    out = {}
    for name, off, kind in fields:
        if kind in INT_FORMATS:
            out[name] = struct.unpack_from(INT_FORMATS[kind], data, off)[0]
        elif kind.startswith('text'):
            out[name] = as_text(text_field(data, off, int(kind[4:])))
        elif kind == 'u32x8':
            out[name] = list(struct.unpack_from('<8I', data, off))
    return out


# Client requests: id -> (fixed L, fields). Variable tails are handled by decode_request.
REQUESTS = {
    17: (6, [('version', 2, 'u32')]),
    3: (84, [('slot', 2, 'u8'), ('gender', 3, 'u8'), ('hair_style', 4, 'u8'), ('body_form', 5, 'u8'),
             ('face', 6, 'u8'), ('hair_colour', 7, 'u8'), ('name', 8, 'text33'), ('language', 66, 'u32')]),
    4: (36, [('slot', 2, 'u8'), ('second_password_md5', 3, 'md5')]),
    5: (3, [('slot', 2, 'u8')]),
    6: (37, [('slot', 2, 'u8'), ('channel', 3, 'u8'), ('second_password_md5', 4, 'md5')]),
    7: (68, [('password_md5', 2, 'md5'), ('new_second_md5', 35, 'md5')]),
    9: (68, [('old_second_md5', 2, 'md5'), ('new_second_md5', 35, 'md5')]),
    10: (35, [('second_md5', 2, 'md5')]),
    11: (137, [('name', 2, 'text129'), ('size', 131, 'u16'), ('character_id', 133, 'u32')]),
    13: (36, [('slot', 2, 'u8'), ('name', 3, 'text33')]),
    14: (36, [('slot', 2, 'u8'), ('name', 3, 'text33')]),
    21: (7, [('slot', 2, 'u8'), ('logo', 3, 'u32')]),
}

# The three login requests: their fields' offsets.
LOGINS = {
    2: dict(fixed=147, secret=40, secret_width=33, language=73, n=77, m=None, steam=81, fingerprint=82, adapters=147),
    19: dict(fixed=627, secret=40, secret_width=513, language=553, n=557, m=None, steam=561, fingerprint=562,
             adapters=627),
    20: dict(fixed=119, secret=None, secret_width=0, language=40, n=44, m=48, steam=52, fingerprint=53, adapters=118),
}


class DecodeError(Exception):
    pass


def decode_adapters(data):
    if len(data) % 16:
        return None
    plain = blowfish_decrypt(KEYS['AdapterListKey'], data)
    out = []
    for i in range(0, len(plain), 16):
        rec = plain[i:i + 16]
        out.append({'mac': rec[0:6].hex(), 'ipv4': socket.inet_ntoa(rec[6:10]), 'rest_zero': rec[10:16] == b'\0' * 6})
    return out


def decode_request(body):
    """The fields of a client request (the message from its id on)."""
    if len(body) < 2:
        raise DecodeError('no id')
    (mid,) = struct.unpack_from('<H', body, 0)
    f = {'id': mid, 'length': len(body)}
    if mid in LOGINS:
        lay = LOGINS[mid]
        if len(body) < lay['fixed']:
            raise DecodeError('short login request')
        f['identity_digest'] = body[2:18].hex()
        f['byte18'] = body[18]
        acc = text_field(body, 19, 21)
        f['account'] = as_text(acc)
        f['account_hex'] = acc.hex()
        if lay['secret']:
            if mid == 2:
                block = blowfish_decrypt(KEYS['LoginPasswordKey'], body[40:72])
                f['password'] = as_text(text_field(block, 0))
                f['password_block_hex'] = block.hex()
                f['byte72'] = body[72]
            else:
                f['code'] = as_text(text_field(body, 40, 513))
        (f['language'],) = struct.unpack_from('<I', body, lay['language'])
        (n,) = struct.unpack_from('<I', body, lay['n'])
        f['adapter_length'] = n
        m = 0
        if lay['m'] is not None:
            (m,) = struct.unpack_from('<I', body, lay['m'])
            f['token_length'] = m
        f['steam'] = body[lay['steam']]
        f['fingerprint'] = as_text(text_field(body, lay['fingerprint'], 65))
        want = lay['fixed'] + n + m
        if len(body) != want:
            raise DecodeError('length %d, fields say %d' % (len(body), want))
        adapters = body[lay['adapters']:lay['adapters'] + n]
        f['adapters'] = decode_adapters(adapters)
        if mid == 20:
            at = lay['adapters'] + n
            f['token'] = as_text(body[at:at + m])
            f['terminator_offset'] = at + m
            f['terminator'] = body[at + m]
        return f
    if mid not in REQUESTS:
        raise DecodeError('unknown request %d' % mid)
    fixed, fields = REQUESTS[mid]
    if len(body) < fixed:
        raise DecodeError('short request')
    for name, off, kind in fields:
        if kind in INT_FORMATS:
            f[name] = struct.unpack_from(INT_FORMATS[kind], body, off)[0]
        elif kind.startswith('text'):
            f[name] = as_text(text_field(body, off, int(kind[4:])))
            f[name + '_hex'] = text_field(body, off, int(kind[4:])).hex()
        elif kind == 'md5':
            raw = body[off:off + 33]
            f[name] = '' if raw == b'\0' * 33 else as_text(text_field(raw, 0))
    if mid == 3:
        f['choices'] = list(body[77:84])
        f['reserved_zero'] = body[41:66] == b'\0' * 25 and body[70:77] == b'\0' * 7
    if mid == 11:
        pic = body[137:]
        if len(pic) != f['size']:
            raise DecodeError('picture size')
        f['picture_sha256'] = hashlib.sha256(pic).hexdigest()
    elif len(body) != fixed:
        raise DecodeError('length %d, want %d' % (len(body), fixed))
    return f


def redact(fields, account=None):
    """What the log may hold of a request: no password, code, token or device data in clear."""
    out = {}
    for k, v in fields.items():
        if k in ('password', 'password_block_hex', 'code', 'token') or k.endswith('_md5'):
            out[k + '_given'] = bool(v)
        elif k == 'fingerprint':
            out['fingerprint_valid_hex'] = len(v) == 64 and all(c in '0123456789abcdef' for c in v)
        elif k == 'adapters':
            out['adapter_records'] = None if v is None else len(v)
        elif k in ('identity_digest', 'account_hex', 'name_hex'):
            continue
        else:
            out[k] = v
    return out


# Server messages of the login connection: encode from a JSON object.


def pack_error(mid, obj):
    code = int(obj.get('code', 0))
    text = obj.get('text', '')
    if isinstance(text, (dict, list)):
        text = json.dumps(text)
    marker = int(obj.get('marker', 1 if text else 0))
    data = struct.pack('<HHBH', mid, code, int(obj.get('second_password', 0)), marker)
    if marker:
        data += text.encode('utf-8') + b'\0'
    return data


def encode_login_result(obj):
    code = int(obj.get('code', 0))
    if code != 0:
        return pack_error(0, obj)
    buf = bytearray(802)
    struct.pack_into('<HHB', buf, 0, 0, 0, int(obj.get('second_password', 0)))
    for ch in obj.get('characters', []):
        slot = int(ch.get('slot', 0))
        if 0 <= slot <= 2:
            rec = dict(ch)
            buf[5 + CHAR_SLOT_SIZE * slot:5 + CHAR_SLOT_SIZE * (slot + 1)] = encode_record(CHAR_SLOT_FIELDS, rec,
                                                                                            CHAR_SLOT_SIZE)
    for s in range(3):
        def arr(name, default=0):
            v = obj.get(name, [default] * 3)
            return v[s] if s < len(v) else default
        buf[554 + s] = int(arr('birth_month')) & 0xFF
        buf[557 + s] = int(arr('birth_day')) & 0xFF
        buf[560 + s] = int(arr('blood_type')) & 0xFF
        struct.pack_into('<I', buf, 563 + 4 * s, int(arr('status1_max')))
        struct.pack_into('<I', buf, 575 + 4 * s, int(arr('status2_max')))
        skills = (obj.get('skills', [[], [], []]) + [[], [], []])[s]
        skills = list(skills) + [0] * 9
        for k in range(9):
            struct.pack_into('<I', buf, 587 + 4 * (9 * s + k), int(skills[k]))
        put_text(buf, 703 + 33 * s, 33, arr('second_names', ''))
    loads = obj.get('channel_loads', [])
    struct.pack_into('<II', buf, 695, int(obj.get('usable_slots', 3)), int(obj.get('channel_count', len(loads))))
    data = bytes(buf) + b''.join(struct.pack('<I', int(x)) for x in loads)
    return data


def encode_server_message(mid, obj):
    if mid == 0:
        data = encode_login_result(obj)
    elif mid == 12:
        text = obj.get('text', '').encode('utf-8')
        data = struct.pack('<HII', 12, int(obj.get('number', 0)), int(obj.get('length', len(text)))) + text
    elif mid == 15:
        buf = bytearray(23)
        struct.pack_into('<H', buf, 0, 15)
        put_text(buf, 2, 21, obj.get('account', ''))
        data = bytes(buf) + obj.get('token', '').encode('latin-1') + b'\0'
    elif mid == 16:
        data = struct.pack('<H', 16) + b'\0' * 5 + obj.get('text', '').encode('latin-1') + b'\0'
    elif mid == 17:
        data = struct.pack('<HHq', 17, int(obj.get('text_id', 0)), int(obj.get('time', 0)))
    else:
        raise DecodeError('unknown server message %d' % mid)
    return data


# The character proc's messages share the ids of other login messages in the other table; they
# are chosen with "proc": "char" (the default for ids that only the character proc reads).
CHAR_ONLY = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13}


def encode_char_message(mid, obj):
    if mid == 1:
        code = int(obj.get('code', 0))
        data = struct.pack('<HH', 1, code)
        if code == 0:
            data += encode_record(CHAR_SLOT_FIELDS, obj.get('character', {}), CHAR_SLOT_SIZE)
            data += bytes([int(obj.get('birth_month', 0)), int(obj.get('birth_day', 0)), int(obj.get('blood_type', 0))])
    elif mid in (2, 3):
        data = struct.pack('<HHI', mid, int(obj.get('code', 0)), int(obj.get('character_id', 0)))
    elif mid == 4:
        code = int(obj.get('code', 0))
        if code:
            data = pack_error(4, obj)
        else:
            buf = bytearray(32)
            struct.pack_into('<HHI', buf, 0, 4, 0, int(obj.get('enter_value', 0)))
            put_text(buf, 9, 16, obj.get('address', '127.0.0.1'))
            struct.pack_into('<HIB', buf, 25, int(obj.get('port', 0)), int(obj.get('game_value', 0)),
                             int(obj.get('game_byte', 0)))
            data = bytes(buf)
    elif mid in (5, 7, 8):
        data = struct.pack('<HB', mid, int(obj.get('success', 1)))
    elif mid == 9:
        buf = bytearray(136)
        struct.pack_into('<HI', buf, 0, 9, int(obj.get('character_id', 0)))
        put_text(buf, 6, 129, obj.get('name', ''))
        buf[135] = int(obj.get('held', 0))
        data = bytes(buf)
    elif mid in (10, 11):
        data = struct.pack('<HH', mid, int(obj.get('code', 0)))
    elif mid == 13:
        data = struct.pack('<HII', 13, int(obj.get('text_id', 0)), int(obj.get('number', 0)))
    else:
        raise DecodeError('unknown character message %d' % mid)
    return data


def encode(mid, obj):
    proc = obj.get('proc', 'char' if mid in CHAR_ONLY else 'login')
    data = encode_char_message(mid, obj) if proc == 'char' else encode_server_message(mid, obj)
    if 'truncate' in obj:
        data = data[:int(obj['truncate'])]
    return data


# ---------------------------------------------------------------------------------------------
# The servers.


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, **event):
        if not self.path:
            return
        line = json.dumps(event, sort_keys=True)
        with self.lock:
            with open(self.path, 'a', encoding='utf-8') as f:
                f.write(line + '\n')
                f.flush()


class Accounts:
    def __init__(self, path):
        with open(path, encoding='utf-8') as f:
            doc = json.load(f)
        self.lock = threading.Lock()
        self.by_name = {}
        self.tokens = {}
        for a in doc.get('accounts', []):
            a = dict(a)
            a.setdefault('second_password', '')
            a.setdefault('usable_slots', 3)
            a.setdefault('characters', [])
            self.by_name[a['account'].lower()] = a

    def get(self, name):
        with self.lock:
            return self.by_name.get(name.lower())

    def register(self, name, password):
        with self.lock:
            if not name or name.lower() in self.by_name:
                return 1
            self.by_name[name.lower()] = {'account': name.lower(), 'password': password, 'second_password': '',
                                          'usable_slots': 3, 'characters': []}
            return 0


def md5hex(text):
    return hashlib.md5(text.encode('latin-1')).hexdigest()


# Result codes of the local server (text ids in the client's string tables).
CODE_UNKNOWN_ACCOUNT = 1101
CODE_WRONG_PASSWORD = 1102
CODE_BAD_REQUEST = 1103
CODE_SLOT_TAKEN = 1104
CODE_NO_CHARACTER = 1105


class LoginSession:
    def __init__(self, server, conn, number):
        self.server, self.conn, self.number = server, conn, number
        self.account = None
        self.next_id = 5000

    def log(self, event, **kw):
        self.server.log.write(server='login', conn=self.number, event=event, **kw)

    def send(self, *bodies):
        opts = self.server.opts
        if opts.withhold:
            return
        self.conn.send_messages(list(bodies), compress=opts.compress)

    def login_result(self, account):
        opts = self.server.opts
        chars = account['characters']
        result = {'code': 0, 'second_password': 1 if account.get('second_password') else 0,
                  'characters': chars, 'usable_slots': account.get('usable_slots', 3),
                  'channel_loads': opts.channels or []}
        for name in ('birth_month', 'birth_day', 'blood_type', 'status1_max', 'status2_max'):
            arr = [0, 0, 0]
            for c in chars:
                if 0 <= int(c.get('slot', 0)) <= 2:
                    arr[int(c['slot'])] = int(c.get(name, 0))
            result[name] = arr
        skills, names = [[], [], []], ['', '', '']
        for c in chars:
            s = int(c.get('slot', 0))
            if 0 <= s <= 2:
                skills[s] = c.get('skills', [])
                names[s] = c.get('second_name', '')
        result['skills'], result['second_names'] = skills, names
        return encode_login_result(result)

    def handle_login(self, f):
        opts, srv = self.server.opts, self.server
        mid = f['id']
        account = srv.accounts.get(f['account'])
        ok = False
        if account is not None:
            if mid == 2:
                ok = f['password'] == account['password']
            elif mid == 19:
                ok = bool(account.get('web_code')) and f['code'] == account['web_code']
            else:
                ok = srv.accounts.tokens.get(f['token']) == account['account'].lower()
        self.log('request', id=mid, fields=redact(f), password_ok=ok)
        if srv.cipher_off_pending:
            srv.cipher_off_pending = False
            srv.ciphers_off = True
            self.send(struct.pack('<HHBH', 0, 0xFFFF, 0, 0))
            self.conn.ciphers_off()
            return
        before = []
        for m in opts.before_login:
            if m == 12:
                before.append(encode_server_message(12, {'number': 1, 'text': 'Welcome to the local server.'}))
            elif m == 16:
                before.append(encode_server_message(16, {'text': 'member-page-token'}))
            elif m == 17:
                before.append(encode_server_message(17, {'text_id': 1, 'time': 1700000000}))
            elif m == 15 and ok:
                token = os.urandom(16).hex()
                srv.accounts.tokens[token] = account['account'].lower()
                before.append(encode_server_message(15, {'account': account['account'], 'token': token}))
        for b in before:
            self.send(b)
        if opts.login_error is not None or opts.login_error_text is not None:
            code = opts.login_error if opts.login_error is not None else CODE_WRONG_PASSWORD
            self.send(pack_error(0, {'code': code, 'text': opts.login_error_text or ''}))
        elif account is None:
            self.send(pack_error(0, {'code': CODE_UNKNOWN_ACCOUNT}))
        elif not ok:
            self.send(pack_error(0, {'code': CODE_WRONG_PASSWORD}))
        else:
            self.account = account
            self.send(self.login_result(account))
        if opts.close_after_answer:
            raise EOFError

    def slot_char(self, slot):
        for c in self.account['characters']:
            if int(c.get('slot', -1)) == slot:
                return c
        return None

    def handle_char(self, f):
        mid = f['id']
        self.log('request', id=mid, fields=redact(f))
        if self.account is None:
            return
        script = self.server.request_scripts.get(mid)
        if script:
            self.send(*[encode(int(m['id']), m) for m in script])
        a = self.account
        if mid == 3:
            slot = f['slot']
            if slot > 2 or slot >= int(a.get('usable_slots', 3)) or self.slot_char(slot):
                self.send(encode_char_message(1, {'code': CODE_SLOT_TAKEN}))
                return
            self.next_id += 1
            # A new character starts where the first character of the accounts file stands (the
            # demo town's cell of the demo account's first character), or on --start-map.
            map_id, cell = self.server.start_place()
            c = {'slot': slot, 'id': self.next_id, 'name': f['name'], 'level': 1, 'gender': f['gender'],
                 'hair_style': f['hair_style'], 'body_form': f['body_form'], 'face': f['face'],
                 'hair_colour': f['hair_colour'], 'account': a['account'], 'birth_month': f['choices'][0],
                 'birth_day': f['choices'][1], 'blood_type': f['choices'][2], 'map_id': map_id}
            if cell is not None:
                c['cell'] = cell
            a['characters'].append(c)
            self.send(encode_char_message(1, {'code': 0, 'character': c, 'birth_month': c['birth_month'],
                                              'birth_day': c['birth_day'], 'blood_type': c['blood_type']}))
        elif mid in (4, 5):
            c = self.slot_char(f['slot'])
            if c is None:
                self.send(encode_char_message(mid - 2, {'code': CODE_NO_CHARACTER}))
                return
            if mid == 4:
                c['flags'] = int(c.get('flags', 0)) | 0x40000000
                c['delete_seconds'] = 86400
            else:
                c['flags'] = int(c.get('flags', 0)) & ~0x40000000
                c['delete_seconds'] = 0
            self.send(encode_char_message(mid - 2, {'code': 0, 'character_id': c.get('id', 0)}))
        elif mid == 6:
            c = self.slot_char(f['slot'])
            if c is None:
                self.send(encode_char_message(4, {'code': CODE_NO_CHARACTER}))
                return
            enter_value = random.randrange(1, 1 << 31)
            self.server.handover[int(c.get('id', 0))] = enter_value
            c['enter_value'] = enter_value
            answer = encode_char_message(4, {'code': 0, 'enter_value': enter_value,
                                             'address': self.server.opts.host, 'port': self.server.game_port,
                                             'game_value': random.randrange(1, 1 << 31), 'game_byte': 1})
            if self.server.opts.enter_extra:
                # A numbered text in the same frame, after the answer that ends the conversation.
                self.send(answer, encode_char_message(13, {'text_id': 2, 'number': 1}))
            else:
                self.send(answer)
        elif mid == 7:
            a['second_password_md5'] = f['new_second_md5']
            self.send(encode_char_message(5, {'success': 1}))
        elif mid == 9:
            cur = a.get('second_password_md5') or (md5hex(a['second_password']) if a.get('second_password') else '')
            ok = f['old_second_md5'] == cur
            if ok:
                a['second_password_md5'] = f['new_second_md5']
            self.send(encode_char_message(7, {'success': 1 if ok else 0}))
        elif mid == 10:
            a['second_password_md5'] = ''
            a['second_password'] = ''
            self.send(encode_char_message(8, {'success': 1}))
        elif mid in (13, 14):
            c = self.slot_char(f['slot'])
            if c is not None:
                c['name' if mid == 13 else 'second_name'] = f['name']
            self.send(encode_char_message(10 if mid == 13 else 11, {'code': 0 if c else CODE_NO_CHARACTER}))

    def run(self):
        opts = self.server.opts
        first = opts.first_frame
        if first == 'key':
            self.conn.send_key(os.urandom(16))
        else:
            self.conn.send_messages([encode_server_message(12, {'number': 0, 'text': 'hello'})],
                                    compress=(first == 'lzo'))
        while True:
            for body in self.conn.read_frame():
                try:
                    f = decode_request(body)
                except (DecodeError, struct.error) as e:
                    self.log('bad', reason=str(e), length=len(body))
                    continue
                if f['id'] in LOGINS:
                    self.handle_login(f)
                else:
                    self.handle_char(f)


class PictureSession:
    def __init__(self, server, conn, number):
        self.server, self.conn, self.number = server, conn, number

    def log(self, event, **kw):
        self.server.log.write(server='picture', conn=self.number, event=event, **kw)

    def scripted(self):
        """The messages of --picture-script, sent when a connection opens."""
        bodies = []
        for m in self.server.picture_script:
            mid = int(m['id'])
            if mid == 0:
                data = b''
                if m.get('png'):
                    with open(m['png'], 'rb') as f:
                        data = f.read(0xFFFF)
                buf = bytearray(138)
                struct.pack_into('<HI', buf, 0, 0, int(m.get('owner', 0)))
                put_text(buf, 6, 129, m.get('name', ''))
                struct.pack_into('<HB', buf, 135, int(m.get('png_length', len(data))), int(m.get('flag', 1 if data else 0)))
                bodies.append(bytes(buf) + data)
            elif mid == 2:
                buf = bytearray(135)
                struct.pack_into('<H', buf, 0, 2)
                put_text(buf, 6, 129, m.get('name', ''))
                bodies.append(bytes(buf))
            elif mid in (3, 4):
                bodies.append(struct.pack('<HHHI', mid, 0, 0, int(m.get('result', 0))))
        if bodies:
            self.conn.send_messages(bodies)

    def run(self):
        self.scripted()
        while True:
            for body in self.conn.read_frame():
                if len(body) < 2:
                    self.log('bad', reason='no id')
                    continue
                (mid,) = struct.unpack_from('<H', body, 0)
                if mid == 0 and len(body) >= 155:
                    (owner,) = struct.unpack_from('<I', body, 2)
                    when = as_text(text_field(body, 6, 20))
                    name = as_text(text_field(body, 26, 129))
                    self.log('request', id=0, fields={'owner': owner, 'time': when, 'name': name})
                    self.reply_picture(owner, name, when)
                elif mid == 3 and len(body) >= 47:
                    account = as_text(text_field(body, 6, 21))
                    (n,) = struct.unpack_from('<I', body, 43)
                    enc = text_field(body, 47, n)
                    try:
                        plain = blowfish_decrypt(KEYS['MemberTokenKey'], base64.b64decode(enc, validate=True))
                        password = as_text(plain.rstrip(b'\0'))
                        result = self.server.accounts.register(account, password)
                    except Exception:
                        result = 2
                    self.log('request', id=3, fields={'account': account, 'password_length': n},
                             result=result)
                    buf = bytearray(10)
                    struct.pack_into('<HHHI', buf, 0, 3, 0, 0, result)
                    self.conn.send_messages([bytes(buf)])
                else:
                    self.log('bad', reason='unknown or short message', id=mid, length=len(body))

    def reply_picture(self, owner, name, when):
        folder = self.server.opts.pictures
        data = b''
        safe = name and '/' not in name and '\\' not in name and name not in ('.', '..') and '\0' not in name
        if folder and safe:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                import time
                stamp = time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(os.path.getmtime(path)))
                if when == '0000-00-00 00:00:00' or when < stamp:
                    with open(path, 'rb') as f:
                        data = f.read(0xFFFF)
        buf = bytearray(138)
        struct.pack_into('<HI', buf, 0, 0, owner)
        put_text(buf, 6, 129, name)
        struct.pack_into('<HB', buf, 135, len(data), 1 if data else 0)
        self.conn.send_messages([bytes(buf) + data])


class Server:
    def __init__(self, opts):
        self.opts = opts
        self.picture_script = []
        if opts.picture_script:
            with open(opts.picture_script) as f:
                self.picture_script = json.load(f)
        self.request_scripts = {}
        for item in opts.on_request or []:
            rid, _, path = item.partition('=')
            with open(path) as f:
                self.request_scripts[int(rid)] = json.load(f)
        self.log = Log(opts.log)
        # The second password the game port asks for (empty: none set); requests 70 to 72 change it.
        self.second_password = getattr(opts, 'second_password', '') or ''
        self.accounts = Accounts(opts.accounts)
        self.counter = 0
        self.counter_lock = threading.Lock()
        self.ciphers_off = False
        self.cipher_off_pending = opts.cipher_off
        self.listeners = {}
        self.world = game_server.World(opts.world)
        self.keys = KEYS
        self.handover = {}      # character id -> the value message 4 handed over
        self.pending_far = {}   # character id -> the map of a move to the other game server
        self.quick_slots = {}   # character id -> its quick keys and quick emotes (game_server.QuickSlots)
        self.commands_at = 0    # how far the --commands file has been read
        for name, port in (('login', opts.login_port), ('picture', opts.picture_port), ('game', opts.game_port),
                           ('game2', opts.game2_port)):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((opts.host, port))
            s.listen(16)
            self.listeners[name] = s
        self.game_port = self.listeners['game'].getsockname()[1]

    def ports(self):
        return {name: s.getsockname()[1] for name, s in self.listeners.items()}

    def other_game_port(self, name):
        return self.listeners['game2' if name == 'game' else 'game'].getsockname()[1]

    def start_place(self):
        """(map id, cell or None) where a created character starts: the map and world cell of the
        accounts file's first character (the demo account's first), or --start-map and its spawn."""
        if self.opts.start_map is not None:
            return self.opts.start_map, None
        with self.accounts.lock:
            for a in self.accounts.by_name.values():
                for c in sorted(a['characters'], key=lambda c: int(c.get('slot', 0))):
                    entry = self.world.characters.get((a['account'].lower(), int(c.get('slot', 0)))) or {}
                    cell = entry.get('cell', c.get('cell'))
                    return int(c.get('map_id', 0)), list(cell) if cell is not None else None
        first = min(self.world.maps) if self.world.maps else 1
        return first, None

    def find_character(self, char_id):
        """(account name, slot record) of a character id, or None."""
        with self.accounts.lock:
            for a in self.accounts.by_name.values():
                for c in a['characters']:
                    if int(c.get('id', 0)) == char_id and char_id:
                        return a['account'], c
        return None

    def serve_one(self, kind, sock):
        with self.counter_lock:
            self.counter += 1
            number = self.counter
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        extra = {'port': kind} if kind == 'game2' else {}
        if kind == 'game2':
            kind = 'game'
        self.log.write(server=kind, conn=number, event='connect', **extra)
        if kind == 'login':
            kinds = (0, 0) if self.ciphers_off else (1, 101)
            session = LoginSession(self, FrameConn(sock, *kinds), number)
        elif kind == 'picture':
            session = PictureSession(self, FrameConn(sock, 0, 0), number)
        else:
            kinds = (0, 0) if self.ciphers_off else (1, 101)
            session = game_server.GameSession(self, FrameConn(sock, *kinds), number, extra.get('port', 'game'))
        try:
            session.run()
        except BadFrame as e:
            self.log.write(server=kind, conn=number, event='bad', reason=str(e), **extra)
        except (EOFError, OSError):
            pass
        finally:
            self.log.write(server=kind, conn=number, event='close', **extra)
            try:
                sock.close()
            except OSError:
                pass

    def accept_loop(self, kind):
        listener = self.listeners[kind]
        while True:
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve_one, args=(kind, sock), daemon=True).start()

    def run(self):
        for kind in self.listeners:
            threading.Thread(target=self.accept_loop, args=(kind,), daemon=True).start()
        line = json.dumps(self.ports())
        if self.opts.ports_file:
            folder = os.path.dirname(os.path.abspath(self.opts.ports_file))
            fd, tmp = tempfile.mkstemp(dir=folder, prefix='.ports-')
            with os.fdopen(fd, 'w') as f:
                f.write(line + '\n')
            os.replace(tmp, self.opts.ports_file)
        sys.stdout.write(line + '\n')
        sys.stdout.flush()
        threading.Event().wait()


def int_list(text):
    return [int(x, 0) for x in text.split(',') if x.strip()]


def decode_requests(stream, out):
    """--decode-requests: lines "<out-id> <hex of the queued frame>" -> one JSON object a line;
    0 when no line has a violation."""
    status = 0
    for line in stream:
        if not line.strip():
            continue
        result = game_messages.decode_request_line(line)
        if result['violations']:
            status = 1
        out.write(json.dumps(result, sort_keys=True) + '\n')
    out.flush()
    return status


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == ['--samples'] and len(argv) == 2:
        game_messages.write_samples(argv[1])
        return 0
    if argv[:1] == ['--samples-bundle'] and len(argv) == 2:
        game_messages.write_bundle(argv[1], game_messages.sample_entries())
        return 0
    if argv[:1] == ['--encode-messages'] and len(argv) == 3:
        with open(argv[1], encoding='utf-8') as f:
            specs = json.load(f)
        try:
            game_messages.write_bundle(argv[2], game_messages.encode_batch(specs))
        except (game_messages.EncodeError, ValueError, KeyError, TypeError) as ex:
            print(json.dumps({'error': str(ex)}))
            return 1
        return 0
    if argv[:1] == ['--decode-requests'] and len(argv) == 1:
        return decode_requests(sys.stdin, sys.stdout)
    parser = argparse.ArgumentParser(description='Local login, character and picture server.')
    sub = parser.add_subparsers(dest='command', required=True)
    s = sub.add_parser('serve', help='run the servers')
    s.add_argument('--host', default='127.0.0.1')
    s.add_argument('--login-port', type=int, default=0)
    s.add_argument('--picture-port', type=int, default=0)
    s.add_argument('--game-port', type=int, default=0, help='the game port that message 4 names')
    s.add_argument('--game2-port', type=int, default=0, help='the second game port, for moves between servers')
    s.add_argument('--world', default=os.path.join(here, 'world', 'demo.json'), help='the world file')
    s.add_argument('--accounts', default=os.path.join(here, 'demo_accounts.json'))
    s.add_argument('--keys', help='a keys.ini ([KEYS] Name = value)')
    s.add_argument('--log', help='JSON lines, one per event')
    s.add_argument('--ports-file', help='receives the ports line, written whole (temporary file and rename)')
    s.add_argument('--pictures', help='folder of face pictures the picture port serves')
    g = s.add_argument_group('scenario switches')
    g.add_argument('--picture-script', metavar='FILE',
                   help='JSON list of picture messages (0, 2, 3, 4) sent when a picture connection opens')
    g.add_argument('--on-request', action='append', metavar='ID=FILE',
                   help='JSON list of character messages sent when character request ID arrives')
    g.add_argument('--login-error', type=lambda t: int(t, 0), help='answer every login with this error code')
    g.add_argument('--login-error-text', help='answer every login with this JSON error text (marker 1)')
    g.add_argument('--cipher-off', action='store_true',
                   help='answer the first login with 0xFFFF (marker 0); later connections run without ciphers')
    g.add_argument('--before-login', type=int_list, default=[],
                   help='messages among 12,15,16,17 to send before message 0, in this order')
    g.add_argument('--channels', type=int_list, help='channel loads in per cent appended to message 0')
    g.add_argument('--first-frame', choices=['key', 'plain', 'lzo'], default='key',
                   help='first frame after accept: a key frame (default), a plain or LZO-compressed message 12')
    g.add_argument('--compress', action='store_true', help='LZO-compress every reply frame')
    g.add_argument('--close-after-answer', action='store_true', help='close the connection after a login answer')
    g.add_argument('--withhold', action='store_true', help='answer nothing (the first frame is still sent)')
    g.add_argument('--start-map', type=int, metavar='MAP',
                   help="the map id a created character starts on, at the map's spawn cell (default: the map and "
                        "cell of the accounts file's first character)")
    g.add_argument('--enter-extra', action='store_true',
                   help='send message 13 in the same frame as the enter-game answer (message 4)')
    w = s.add_argument_group('game port switches')
    w.add_argument('--game-first-frame', choices=['key', 'plain', 'lzo'], default='key',
                   help='first frame of a game connection: a key frame (default), a plain or LZO-compressed message 0')
    w.add_argument('--game-first-delay', type=float, default=0, metavar='SECONDS',
                   help='wait this long before the first frame (requests meanwhile are violations)')
    w.add_argument('--enter-split', action='store_true', help='messages 2 and 26 in separate frames')
    w.add_argument('--enter-items-first', action='store_true', help='message 26 before message 2')
    w.add_argument('--enter-early', action='store_true', help='messages 2 and 26 after out-id 2, not after out-id 3')
    w.add_argument('--enter-delay', type=float, default=0, metavar='SECONDS', help='wait before messages 2 and 26')
    w.add_argument('--enter-never', action='store_true', help='never send messages 2 and 26')
    w.add_argument('--self-move', action='store_true', help='answer request 4 with message 5 for the own character')
    w.add_argument('--walk-interval', type=float, default=3, metavar='SECONDS',
                   help='the other player walks between its two cells this often (default 3)')
    w.add_argument('--make-time-scale', type=float, default=1.0, metavar='FACTOR',
                   help="a making order's step takes its recipe's time times FACTOR seconds (default 1)")
    w.add_argument('--rejoin-interval', type=float, default=60, metavar='SECONDS',
                   help='the other player leaves and comes back this often (default 60)')
    w.add_argument('--warp-after', type=game_server.parse_warp, metavar='SECONDS:MAP[:far]',
                   help='move the character to MAP (on the other game server with :far) this long after entering')
    w.add_argument('--hour-after', type=game_server.parse_hours, metavar='SECONDS:HOUR[,SECONDS:HOUR...]',
                   help='send message 21 (kind 1) with HOUR this long after entering (as the chat command "hour H")')
    w.add_argument('--flags-after', type=game_server.parse_flags, metavar='SECONDS:STAGE:X:Y[:X:Y]',
                   help='send message 314 (the flag-point stage and its one or two points, map pixels) this long '
                        'after entering')
    w.add_argument('--chatter-every', type=float, default=None, metavar='SECONDS',
                   help="the map's other player says one of his lines (message 23) every SECONDS while the "
                        'own character is in the world (as the chat command "chatter")')
    w.add_argument('--party-after', type=float, default=None, metavar='SECONDS',
                   help="send message 36 (a party of the own character and the map's other player) this long "
                        'after entering')
    w.add_argument('--game-after', type=float, default=None, metavar='SECONDS',
                   help="the map's other player offers a stone game (message 31, step 0; a scripted referee "
                        'plays it) this long after entering (as the chat command "game")')
    w.add_argument('--party-invite-after', type=float, default=None, metavar='SECONDS',
                   help="the map's other player invites the own character to his party (message 35) this long "
                        'after entering (as the chat command "party invite")')
    w.add_argument('--pet-after', type=float, default=None, metavar='SECONDS',
                   help="the own character's first pet of the bag comes out (messages 80 and 101) this long "
                        'after entering (as the chat command "pet")')
    w.add_argument('--events-after', type=float, default=None, metavar='SECONDS',
                   help='send every event code of message 29 once to the own character and dress the '
                        "map's other player in his costume this long after entering (as the chat command \"events\")")
    w.add_argument('--costume-after', type=float, default=None, metavar='SECONDS',
                   help="dress the map's other player in his costume this long after entering (as the chat "
                        'command "costume"; "costume off" takes it off)')
    w.add_argument('--battlepass-after', type=float, default=None, metavar='SECONDS',
                   help='send the demo\'s battle-pass season with its task progress (messages 397 and 398) this '
                        'long after entering (as the chat command "battlepass")')
    w.add_argument('--offers-after', type=float, default=None, metavar='SECONDS',
                   help="send the demo's three time-limited offers (message 430) this long after entering (as "
                        'the chat command "offers")')
    w.add_argument('--roulette-after', type=float, default=None, metavar='SECONDS',
                   help="open the demo's roulette with a free spin (message 390) this long after entering (as the "
                        'chat command "roulette" or a line to the merchant)')
    w.add_argument('--modules-after', type=float, default=None, metavar='SECONDS',
                   help='send the feature modules of the demo (login and online rewards with claimable and taken '
                        'days, the star cards) this long after entering (as the chat command "modules")')
    w.add_argument('--progress-after', type=float, default=None, metavar='SECONDS',
                   help='level the own character up, add and remove items with a chat line and open the bank '
                        'this long after entering (as the chat command "progress")')
    w.add_argument('--mail-after', type=float, default=None, metavar='SECONDS',
                   help='deliver the demo\'s two mails (a player\'s mail with two items, a system mail with a web '
                        'address) this long after entering (as the chat command "mail")')
    w.add_argument('--npc-every', type=float, default=None, metavar='SECONDS',
                   help="every this many seconds the map's next NPC says a line above its head and carries a head "
                        'text as its title (as the chat command "npcline")')
    w.add_argument('--store-url', default=None, metavar='URL',
                   help='the store page that the chat command "mall token" and the token request (366) answer with '
                        '(message 428); the chat command "mall" sends the item mall\'s goods, bag and points as '
                        'opening the mall does, "mall products" the store\'s product list as request 365 does')
    w.add_argument('--quest-after', type=float, default=None, metavar='SECONDS',
                   help="the demo's quest 1 is taken this long after entering, its step is done a second later "
                        'and it is finished a second after that (as three chat commands "quest")')
    w.add_argument('--fight-after', type=float, default=None, metavar='SECONDS',
                   help='the map\'s monster attacks the own character until it falls, then it gets up again, this '
                        'long after entering (as the chat command "fight")')
    w.add_argument('--friends-after', type=float, default=None, metavar='SECONDS',
                   help='send the friend list (one friend coming on-line, his status, a friend request) and '
                        'the black list this many seconds after entering')
    w.add_argument('--friend-offline-after', type=float, default=60, metavar='SECONDS',
                   help='the on-line friend goes off-line this many seconds after the friend list (default 60)')
    w.add_argument('--trade-after', type=float, default=None, metavar='SECONDS',
                   help="the map's other player asks the own character to trade this long after entering (as the "
                        'chat command "trade"; "trade off" makes him cancel a running trade)')
    w.add_argument('--second-password', default='', metavar='DIGITS',
                   help='the account has this second password: message 2 carries the set flag and request 73 '
                        'is accepted with these digits, refused otherwise')
    w.add_argument('--second-password-lockout', type=int, default=30, metavar='SECONDS',
                   help='the third wrong second password in a row locks the player out this long (default 30)')
    w.add_argument('--notice-after', type=float, default=None, metavar='SECONDS',
                   help='send a system text, a notice box, the banner text and a result line this long after '
                        'entering (as the chat command "notice")')
    w.add_argument('--talk-after', type=float, default=None, metavar='SECONDS',
                   help='the Elder talks to the own character (options, text slots and rewards) this long after '
                        'entering (as the chat command "talk", or a click on the Elder)')
    w.add_argument('--kick-after', type=float, default=0, metavar='SECONDS',
                   help='close the game connection this long after entering')
    w.add_argument('--commands', metavar='FILE',
                   help='run each whole line appended to FILE as a chat command of this server')
    w.add_argument('--close-after-leave', action='store_true', help='close the game connection after out-id 17')
    w.add_argument('--game-sweep', type=int, metavar='SEED',
                   help='after the first frame, send every message id 0 to 511 cut short and with seeded '
                        'field mutations, then a 1-byte message, id 511 and id 512 (a robustness sweep)')
    d = sub.add_parser('decode', help='fields of a client request as JSON')
    d.add_argument('id', type=int)
    d.add_argument('hex')
    d.add_argument('--keys')
    e = sub.add_parser('encode', help='a server message as hex (from its id on)')
    e.add_argument('id', type=int)
    e.add_argument('json')
    e.add_argument('--keys')
    e.add_argument('--game', action='store_true', help='a message of the game connection')
    k = sub.add_parser('defaults', help='the built-in keys as JSON')
    parser.epilog = ('loginserver.py --samples FOLDER writes one sample of every game server message; '
                     'loginserver.py --decode-requests reads "<out-id> <hex>" lines of game requests.')
    args = parser.parse_args(argv)

    global KEYS
    KEYS = read_keys(getattr(args, 'keys', None))
    if args.command == 'defaults':
        print(json.dumps(DEFAULT_KEYS, sort_keys=True))
        return 0
    if args.command == 'decode':
        body = bytes.fromhex(args.hex)
        try:
            fields = decode_request(body)
        except (DecodeError, struct.error) as ex:
            print(json.dumps({'error': str(ex)}))
            return 1
        if fields['id'] != args.id:
            print(json.dumps({'error': 'id %d, expected %d' % (fields['id'], args.id)}))
            return 1
        print(json.dumps(fields, sort_keys=True))
        return 0
    if args.command == 'encode':
        if args.game:
            try:
                print(game_messages.encode_server(args.id, json.loads(args.json)).hex())
            except game_messages.EncodeError as ex:
                print(json.dumps({'error': str(ex)}))
                return 1
            return 0
        print(encode(args.id, json.loads(args.json)).hex())
        return 0
    Server(args).run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
