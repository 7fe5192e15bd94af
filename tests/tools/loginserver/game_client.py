"""A scripted game client for the local test server's tests: its own request builder, written
from the request tables of the protocol (offsets from the out-id, little-endian), over the
tool's frame layer. It imports the tool only for frames and keys."""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.normpath(os.path.join(HERE, '..', '..', '..', 'tools', 'loginserver'))
sys.path.insert(0, TOOL)
import loginserver as ls  # noqa: E402


def name_field(text, width=33):
    raw = text.encode('latin-1')[:width - 1]
    return raw + b'\0' * (width - len(raw))


def req(oid, payload=b''):
    return struct.pack('<H', oid) + payload


# The requests by their tables.
def enter_stage(map_enter_value, char_id, map_id, enter_value, byte18=0, digest=b'\x11' * 16):
    return req(2, digest + bytes([byte18]) + struct.pack('<IIII', map_enter_value, char_id, map_id, enter_value))


def stage_ready():
    return req(3)


def stage_loaded():
    return req(9)


def reconnect():
    return req(323)


def close_house():
    return req(313)


def leave_game():
    return req(17)


# The mailbox's requests.
def send_mail(receiver, subject, body, copies=()):
    head = bytearray(157)
    name = receiver.encode('latin-1')[:32]
    head[4:4 + len(name)] = name
    struct.pack_into('<I', head, 37, len(copies))
    text = subject.encode('latin-1')[:64]
    head[78:78 + len(text)] = text
    tail = body.encode('latin-1') + b'\0' + b''.join(c.encode('latin-1') + b'\0' for c in copies)
    return req(256, bytes(head) + tail)


def mail_value(oid, value):
    """Out-ids 258, 259, 353 and 354: a zero byte at 6 and the value at 39."""
    return req(oid, bytes(37) + struct.pack('<I', value))


def chat(text):
    return req(1, text.encode('latin-1') + b'\0')


def say(text):
    return req(14, text.encode('latin-1')[:160] + b'\0')


def move_path(points, a=0, b=0, c=0):
    return req(4, struct.pack('<HHBH', a, b, len(points), c) + b''.join(struct.pack('<HH', x, y) for x, y in points))


def channel_chat(channel, text):
    return channel_chat_in(channel, 0, text)


def channel_chat_in(kind, conversation, text):
    """A line to a channel (conversation 0) or into a conversation of the kind (6 or 8)."""
    return req(294, struct.pack('<IBI', 0, kind, conversation) + text.encode('latin-1')[:160] + b'\0')


def whisper(name, text):
    return req(295, b'\0' * 4 + name_field(name) + b'\0\0' + text.encode('latin-1')[:160] + b'\0')


def shout(kind, text):
    raw = text.encode('latin-1')[:1024 if kind in (0, 1, 12) else 160]
    return req(296, b'\0' * 4 + bytes([kind]) + struct.pack('<H', len(raw) + 1) + b'\0' * 4 + b'\0\0' + raw + b'\0')


def translate(task_id, language, raw):
    """Out-id 359: a translation request for the bytes raw."""
    code = language.encode('latin-1')[:19]
    return req(359, b'\x01' + b'\0' * 7 + struct.pack('<Q', task_id) + code + b'\0' * (20 - len(code)) + b'\0' * 4 +
               raw + b'\0')


def command13(first, second, kind):
    return req(13, struct.pack('<IIB', first, second, kind))


class ServerProcess:
    """loginserver.py serve with a log in a temporary folder; ports from its first line."""

    def __init__(self, *switches):
        self.dir = tempfile.mkdtemp(prefix='gameserver-test-')
        self.log_path = os.path.join(self.dir, 'log.jsonl')
        self.proc = subprocess.Popen([sys.executable, os.path.join(TOOL, 'loginserver.py'), 'serve',
                                      '--log', self.log_path] + list(switches),
                                     stdout=subprocess.PIPE, text=True)
        self.ports = json.loads(self.proc.stdout.readline())

    def stop(self):
        self.proc.terminate()
        self.proc.wait(30)
        self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def events(self):
        """The events written so far. The server appends while this reads, so a line may be seen
        before all of its bytes are (a file system may show the new length first): reading stops
        at the first line that is not yet whole JSON, and the next call sees it."""
        try:
            with open(self.log_path, 'rb') as f:
                data = f.read()
        except FileNotFoundError:
            return []
        out = []
        for raw in data.split(b'\n')[:-1]:
            try:
                out.append(json.loads(raw.decode('utf-8')))
            except ValueError:
                break
        return out

    def wait_event(self, pred, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for e in self.events():
                if pred(e):
                    return e
            time.sleep(0.02)
        return None


class Conn:
    """One connection as the client speaks it: sends with kind 101, receives with kind 1."""

    def __init__(self, port, ciphers=True):
        self.sock = socket.create_connection(('127.0.0.1', port))
        self.sock.settimeout(30)
        self.frames = ls.FrameConn(self.sock, 101 if ciphers else 0, 1 if ciphers else 0)
        self.pending = []

    def first_frame(self):
        """'key' (the keys replaced), or the messages of a plain or compressed first frame."""
        f0, f2, f4, cs = struct.unpack('<HHBB', self.frames.read_exact(6))
        length = f0 ^ self.frames.mask
        counter = f2 ^ length
        flags = f4 ^ (length & 0xFF)
        padded = (length + 15) // 16 * 16 if flags & 1 else length
        body = self.frames.read_exact(padded)
        if flags & 1:
            body = self.frames.recv_cipher.apply(body)
        payload = body[:length]
        if counter == 0xFFFF and payload[:2] == b'\0\0':
            (n,) = struct.unpack_from('<I', payload, 2)
            for c in (self.frames.send_cipher, self.frames.recv_cipher):
                if c:
                    c.set_key(payload[6:6 + n])
            return 'key'
        if flags & 0x80:
            import lzo
            payload = lzo.decompress(payload, False, 65535)
        out, at = [], 0
        while at < len(payload):
            (m,) = struct.unpack_from('<H', payload, at)
            out.append(payload[at + 2:at + 2 + m])
            at += 2 + m
        return ('lzo' if flags & 0x80 else 'plain', out)

    def send(self, *bodies):
        self.frames.send_messages(list(bodies))

    def next_message(self):
        while not self.pending:
            self.pending = list(self.frames.read_frame())
        return self.pending.pop(0)

    def until(self, mid, skip=(1, 4, 5, 7, 22)):
        """Messages up to and with the first of id mid; ids in skip (the walking player) are
        dropped, any other is kept in the returned list."""
        seen = []
        while True:
            m = self.next_message()
            i = struct.unpack_from('<H', m, 0)[0]
            if i != mid and i in skip:
                continue
            seen.append(m)
            if i == mid:
                return seen

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def create_request(slot, name):
    """Character request 3: the look bytes 1 to 5, the name and language 4 (84 bytes)."""
    body = bytearray(84)
    struct.pack_into('<HBBBBBB', body, 0, 3, slot, 1, 2, 0, 3, 4)
    body[8:41] = name_field(name)
    struct.pack_into('<I', body, 66, 4)
    body[77:80] = bytes([1, 28, 2])
    return bytes(body)


def create_character(port, slot, name, account='demo', password='demo1234'):
    """Logs in on the login port and creates a character in the slot as the character selection
    does (request 3); the new slot record's map id."""
    c = Conn(port)
    try:
        assert c.first_frame() == 'key'
        c.send(login_request(account, password))
        c.until(0, skip=())
        c.send(create_request(slot, name))
        answer = c.until(1, skip=())[-1]
        assert struct.unpack_from('<H', answer, 2)[0] == 0, 'creation refused'
        return struct.unpack_from('<I', answer, 4 + 11)[0]
    finally:
        c.close()


def login(server, account='demo', password='demo1234', slot=0):  # noqa: C901
    """Logs in, enters the game with a slot; (slot values, message 4 fields)."""
    c = Conn(server.ports['login'])
    assert c.first_frame() == 'key'
    c.send(login_request(account, password))
    msg0 = c.until(0, skip=())[-1]
    rec = 5 + 183 * slot
    values = {'map_id': struct.unpack_from('<I', msg0, rec + 11)[0],
              'char_id': struct.unpack_from('<I', msg0, rec + 31)[0],
              'map_enter_value': struct.unpack_from('<I', msg0, rec + 68)[0]}
    c.send(req(6, bytes([slot, 0]) + b'\0' * 33))
    msg4 = c.until(4, skip=())[-1]
    hand = {'code': struct.unpack_from('<H', msg4, 2)[0], 'enter_value': struct.unpack_from('<I', msg4, 4)[0],
            'host': msg4[9:25].split(b'\0')[0].decode(), 'port': struct.unpack_from('<H', msg4, 25)[0]}
    c.close()
    return values, hand


def login_request(account='demo', password='demo1234'):
    """Login message 2 (147 bytes, no adapter data)."""
    body = bytearray(147)
    struct.pack_into('<H', body, 0, 2)
    body[19:40] = name_field(account, 21)
    block = bytearray(32)
    block[:len(password)] = password.encode()
    body[40:72] = ls.blowfish_encrypt(ls.KEYS['LoginPasswordKey'], bytes(block))
    struct.pack_into('<IIB', body, 73, 1, 0, 0)
    body[82:147] = name_field('ab' * 32, 65)
    return bytes(body)


def login_plain(server, slot=0):
    """login() on a server whose ciphers are off."""
    global Conn
    plain = Conn

    class PlainConn(plain):
        def __init__(self, port, ciphers=True):
            plain.__init__(self, port, ciphers=False)

    Conn = PlainConn
    try:
        return login(server, slot=slot)
    finally:
        Conn = plain


def have_lzo():
    try:
        import lzo  # noqa: F401
        return True
    except ImportError:
        return False
