#!/usr/bin/env python3
"""Drives the local login server as a client would, in Python: the login port (key frame first,
the demo account's block read at the protocol's offsets, a wrong password on an open
connection), the picture port (pictures and registrations) and the log. Exit status 0 when
every check holds; each failure is printed.

    loginserver_check.py PATH/TO/loginserver.py
"""
import base64
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

script = sys.argv[1]
sys.path.insert(0, os.path.dirname(script))
import loginserver as ls  # noqa: E402  (frames and keys; the checks read fields at fixed offsets)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL', what)


def wait_for(pred, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.02)
    return False


class Client:
    """The client's side: sends with rolling XOR (101), receives with XOR (1), or none."""

    def __init__(self, port, ciphers=True):
        self.sock = socket.create_connection(('127.0.0.1', port))
        self.conn = ls.FrameConn(self.sock, 101 if ciphers else 0, 1 if ciphers else 0)

    def first_frame_is_key(self):
        f0, f2, f4, cs = struct.unpack('<HHBB', self.conn.read_exact(6))
        length = f0 ^ self.conn.mask
        counter = f2 ^ length
        flags = f4 ^ (length & 0xFF)
        padded = (length + 15) // 16 * 16 if flags & 1 else length
        body = self.conn.read_exact(padded)
        if flags & 1:
            body = self.conn.recv_cipher.apply(body)
        payload = body[:length]
        if counter != 0xFFFF or payload[:2] != b'\0\0':
            return False
        (n,) = struct.unpack_from('<I', payload, 2)
        key = payload[6:6 + n]
        for c in (self.conn.send_cipher, self.conn.recv_cipher):
            if c:
                c.set_key(key)
        return n == 16

    def login(self, account, password):
        body = bytearray(147)
        struct.pack_into('<H', body, 0, 2)
        ls.put_text(body, 19, 21, account)
        block = bytearray(32)
        block[:len(password)] = password.encode()
        body[40:72] = ls.blowfish_encrypt(ls.KEYS['LoginPasswordKey'], bytes(block))
        struct.pack_into('<IIB', body, 73, 1, 0, 0)
        ls.put_text(body, 82, 65, 'ab' * 32)
        self.conn.send_messages([bytes(body)])
        return self.conn.read_frame()


logdir = tempfile.mkdtemp()
pictures = os.path.join(logdir, 'pics')
os.mkdir(pictures)
with open(os.path.join(pictures, '01_Aster.png'), 'wb') as f:
    f.write(b'\x89PNG-picture-bytes')
log = os.path.join(logdir, 'log.jsonl')
proc = subprocess.Popen([sys.executable, script, 'serve', '--log', log, '--pictures', pictures],
                        stdout=subprocess.PIPE, text=True)
try:
    ports = json.loads(proc.stdout.readline())
    check(all(ports[k] > 0 for k in ('login', 'picture', 'game')), 'three ports')

    c = Client(ports['login'])
    check(c.first_frame_is_key(), 'the first frame is a key frame')
    msgs = c.login('DEMO', 'demo1234')
    m = msgs[0]
    check(len(m) >= 802 and struct.unpack_from('<H', m, 2)[0] == 0, 'message 0 success')
    names = []
    for slot in range(3):
        rec = m[5 + 183 * slot:5 + 183 * (slot + 1)]
        names.append((rec[0], struct.unpack_from('<I', rec, 31)[0], rec[35:68].split(b'\0')[0].decode()))
    check(names[0] == (0, 1001, 'Aster') and names[1] == (1, 1002, 'Briar') and names[2][1] == 0,
          'the demo characters at their offsets: %s' % names)
    check(struct.unpack_from('<I', m, 695)[0] == 3, 'three usable slots')

    c2 = Client(ports['login'])
    c2.first_frame_is_key()
    m = c2.login('demo', 'nope')[0]
    check(struct.unpack_from('<H', m, 2)[0] == ls.CODE_WRONG_PASSWORD, 'wrong password code')
    m = c2.login('demo', 'demo1234')[0]  # the connection is still open and answers
    check(struct.unpack_from('<H', m, 2)[0] == 0, 'a second try on the same connection')

    # Picture port: plain frames.
    p = ls.FrameConn(socket.create_connection(('127.0.0.1', ports['picture'])), 0, 0)
    req = bytearray(155)
    struct.pack_into('<HI', req, 0, 0, 1001)
    ls.put_text(req, 6, 20, '0000-00-00 00:00:00')
    ls.put_text(req, 26, 129, '01_Aster.png')
    p.send_messages([bytes(req)])
    r = p.read_frame()[0]
    check(struct.unpack_from('<HI', r, 0) == (0, 1001) and r[137] == 1 and r[138:] == b'\x89PNG-picture-bytes',
          'a picture reply with its bytes')
    ls.put_text(req, 26, 129, '../secret.png')
    p.send_messages([bytes(req)])
    r = p.read_frame()[0]
    check(r[137] == 0 and struct.unpack_from('<H', r, 135)[0] == 0, 'no picture outside the folder')
    reg = bytearray(47)
    struct.pack_into('<H', reg, 0, 3)
    ls.put_text(reg, 6, 21, 'newplayer')
    ls.put_text(reg, 27, 16, 'zh-TW')
    secret = base64.b64encode(ls.blowfish_encrypt(ls.KEYS['MemberTokenKey'], b'letmein1'.ljust(8, b'\0')))
    struct.pack_into('<I', reg, 43, len(secret))
    p.send_messages([bytes(reg) + secret + b'\0'])
    r = p.read_frame()[0]
    check(struct.unpack_from('<H', r, 0)[0] == 3 and struct.unpack_from('<I', r, 6)[0] == 0, 'registration result 0')
    c3 = Client(ports['login'])
    c3.first_frame_is_key()
    m = c3.login('NewPlayer', 'letmein1')[0]
    check(struct.unpack_from('<H', m, 2)[0] == 0, 'the registered account logs in')

    def log_text():
        with open(log, encoding='utf-8') as f:
            return f.read()
    check(wait_for(lambda: log_text().count('"password_ok"') >= 4), 'four logins logged')
    text = log_text()
    lines = [json.loads(x) for x in text.splitlines()]
    check(all({'server', 'conn', 'event'} <= set(x) for x in lines), 'every line names server, conn and event')
    check('demo1234' not in text and 'letmein1' not in text and 'nope' not in text, 'no password in the log')
    check(any(x.get('id') == 2 and x['fields'].get('account') == 'demo' for x in lines), 'requests by field name')
finally:
    proc.terminate()
    proc.wait()
print('ok' if not failures else '%d failures' % len(failures))
sys.exit(1 if failures else 0)
