"""Blowfish with the protocol's byte order and the text cipher over it, for the local test
server: written from the protocol's description with python3-cryptography, apart from the
client's code.

Each 8-byte Blowfish block is two little-endian words, left first, so the published (big-endian)
cipher runs over the word-swapped bytes. The text cipher pads a text with zero bytes to whole
blocks, enciphers it under a key of up to 32 bytes and writes the Base64 text of the result;
deciphering removes the trailing zero bytes again.
"""
import base64
import binascii
import warnings

TEXT_LIMIT = 512
KEY_LIMIT = 32


def _swap_words(data):
    out = bytearray(len(data))
    for i in range(0, len(data) - len(data) % 4, 4):
        out[i:i + 4] = data[i:i + 4][::-1]
    out[len(data) - len(data) % 4:] = data[len(data) - len(data) % 4:]
    return bytes(out)


def _blowfish(key, data, decrypt):
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        cipher = Cipher(algorithms.Blowfish(key), modes.ECB())
    whole = len(data) - len(data) % 8
    ctx = cipher.decryptor() if decrypt else cipher.encryptor()
    body = _swap_words(ctx.update(_swap_words(data[:whole])) + ctx.finalize())
    return body + data[whole:]


def blowfish_decrypt(key, data):
    return _blowfish(key.encode('latin-1'), data, True)


def blowfish_encrypt(key, data):
    return _blowfish(key.encode('latin-1'), data, False)


def _bytes(value):
    return value if isinstance(value, (bytes, bytearray)) else str(value).encode('latin-1')


def encrypt_text(text, key):
    """The Base64 text (bytes) of the enciphered text; b'' for an empty text, a text over 376
    bytes (its Base64 form would not fit 512 bytes with its zero byte) or a key over 32 bytes."""
    text, key = _bytes(text), _bytes(key)
    if not text or len(text) > TEXT_LIMIT or len(key) > KEY_LIMIT or not key:
        return b''
    padded = text + b'\0' * (-len(text) % 8)
    out = base64.b64encode(_blowfish(bytes(key), padded, False))
    return out if len(out) < TEXT_LIMIT else b''


def decrypt_text(text, key):
    """The plain bytes of a Base64 cipher text, trailing zero bytes removed; None when the text
    is not Base64 or not whole blocks."""
    text, key = _bytes(text), _bytes(key)
    if len(text) > TEXT_LIMIT or len(key) > KEY_LIMIT or not key:
        return None
    try:
        raw = base64.b64decode(text, validate=True)
    except (binascii.Error, ValueError):
        return None
    if len(raw) % 8:
        return None
    return _blowfish(bytes(key), raw, True).rstrip(b'\0')
