"""The game connection's messages for the local test server, written from the protocol's
description apart from the client's code: one declarative layout per server message (encode and
decode) and one per client request (decode with its length rule and the checks a request must
pass). Standard library only.

A layout is a list of fields (offset, kind, name[, fixed]); kinds:
  u8 i8 u16 u32 i32 u64  little-endian integers (i8 and i32 signed)
  tN                     a text in a field of N bytes, zero-terminated inside the field; the
                         bytes after the zero byte are reserved (zero)
  bN                     N raw bytes (hex in JSON)
  zN                     N reserved bytes, zero
  u8*N u16*N u32*N       N integers in a row (a JSON list)
  ('sub', layout, size)             a nested record (a JSON object)
  ('subs', layout, size, count)     count nested records in a row (a JSON list)
Texts travel as bytes; in JSON they are strings whose code points are the bytes (latin-1), so
any code page passes through unchanged.
"""
import json
import struct

INT = {'u8': '<B', 'i8': '<b', 'u16': '<H', 'u32': '<I', 'i32': '<i', 'u64': '<Q'}


def _b(text):
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    return str(text).encode('latin-1')


def _s(raw):
    return raw.decode('latin-1')


def _width(kind):
    if isinstance(kind, tuple):
        return kind[2] * (kind[3] if kind[0] == 'subs' else 1)
    if kind in INT:
        return struct.calcsize(INT[kind])
    if '*' in kind:
        k, n = kind.split('*')
        return struct.calcsize(INT[k]) * int(n)
    return int(kind[1:])


def layout_size(layout):
    return max((f[0] + _width(f[1]) for f in layout), default=0)


def pack_layout(buf, base, layout, obj):
    for field in layout:
        off, kind, name = field[0], field[1], field[2]
        at = base + off
        v = obj.get(name, field[3] if len(field) > 3 else None)
        if isinstance(kind, tuple):
            if kind[0] == 'sub':
                pack_layout(buf, at, kind[1], v or {})
            else:
                for i, rec in enumerate((v or [])[:kind[3]]):
                    pack_layout(buf, at + i * kind[2], kind[1], rec)
        elif kind in INT:
            fmt = INT[kind]
            n = int(v or 0)
            if kind not in ('i32', 'i8'):
                n &= (1 << (8 * struct.calcsize(fmt))) - 1
            struct.pack_into(fmt, buf, at, n)
        elif '*' in kind:
            k, n = kind.split('*')
            vals = (list(v or []) + [0] * int(n))[:int(n)]
            struct.pack_into('<%d%s' % (int(n), INT[k][1]), buf, at, *[int(x) for x in vals])
        elif kind[0] == 't':
            width = int(kind[1:])
            raw = _b(v or '')[:width - 1]
            buf[at:at + width] = raw + b'\0' * (width - len(raw))
        elif kind[0] == 'b':
            width = int(kind[1:])
            raw = bytes.fromhex(v) if isinstance(v, str) else bytes(v or b'')
            raw = raw[:width]
            buf[at:at + width] = raw + b'\0' * (width - len(raw))
        # z: reserved, left zero


def unpack_layout(data, base, layout, problems=None, where=''):
    """Fields by name; problems (a list) receives the breaches of texts, reserved and fixed
    fields."""
    out = {}
    for field in layout:
        off, kind, name = field[0], field[1], field[2]
        at = base + off
        if isinstance(kind, tuple):
            if kind[0] == 'sub':
                out[name] = unpack_layout(data, at, kind[1], problems, where + name + '.')
            else:
                out[name] = [unpack_layout(data, at + i * kind[2], kind[1], problems, '%s%s[%d].' % (where, name, i))
                             for i in range(kind[3])]
        elif kind in INT:
            out[name] = struct.unpack_from(INT[kind], data, at)[0]
            if len(field) > 3 and problems is not None and out[name] != field[3]:
                problems.append('%s%s at %d is %d, must be %d' % (where, name, off, out[name], field[3]))
        elif '*' in kind:
            k, n = kind.split('*')
            out[name] = list(struct.unpack_from('<%d%s' % (int(n), INT[k][1]), data, at))
        elif kind[0] == 't':
            width = int(kind[1:])
            raw = bytes(data[at:at + width])
            z = raw.find(b'\0')
            out[name] = _s(raw if z < 0 else raw[:z])
            if problems is not None:
                if z < 0:
                    problems.append('%s%s at %d has no zero byte in its %d bytes' % (where, name, off, width))
                elif raw[z:].strip(b'\0'):
                    problems.append('%s%s at %d: bytes after its zero byte are not zero' % (where, name, off))
        elif kind[0] == 'b':
            out[name] = bytes(data[at:at + int(kind[1:])]).hex()
        elif kind[0] == 'z':
            raw = bytes(data[at:at + int(kind[1:])])
            if problems is not None and raw.strip(b'\0'):
                problems.append('%sreserved bytes %d..%d are not zero' % (where, off, off + int(kind[1:]) - 1))
    return out


# ---------------------------------------------------------------------------------------------
# Server messages.

STAT_BLOCK = [
    (0, 'u32', 'hp'), (4, 'u32', 'hp_max'), (8, 'u32', 'mp'), (12, 'u32', 'mp_max'), (16, 'u16', 'attr4'),
    (18, 'u16', 'kept'), (20, 'u32', 'stat1'), (24, 'u32', 'stat1_base'), (28, 'u32', 'stat1_base2'),
    (32, 'u32', 'stat2'), (36, 'u32', 'stat2_base'), (40, 'u32', 'stat3'), (44, 'u32', 'stat3_base'),
    (48, 'u32', 'stat4'), (52, 'u32', 'stat4_base'), (56, 'u16', 'stat5'), (58, 'u16', 'stat5_base'),
    (60, 'u16', 'stat6'), (62, 'u16', 'stat6_base'), (64, 'u16', 'stat7'), (66, 'u16', 'stat7_base'),
    (68, 'u16', 'stat8'), (70, 'u16', 'stat8_base'), (72, 'u16', 'stat9'), (74, 'u16', 'stat9_base'),
]
RESIST_BLOCK = [
    (0, 'u16', 'res1_base'), (2, 'u16', 'res1'), (4, 'u16', 'res2_base'), (6, 'u16', 'res2'),
    (8, 'u16', 'res3_base'), (10, 'u16', 'res3'), (12, 'u16', 'res4_base'), (14, 'u16', 'res4'),
]
SKILL_ENTRY = [(0, 'u8', 'kind'), (1, 'u16', 'id'), (5, 'u32', 'value'), (9, 'u32', 'value2'), (13, 'u8', 'in_use')]
QUICK_ENTRY = [(0, 'u8', 'kind'), (1, 'u32', 'value'), (5, 'u32', 'second')]
QUEST_CHANGE = [(0, 'u32', 'value'), (4, 'u16', 'quest_id'), (6, 'u8', 'step'), (7, 'b10', 'state'), (17, 'u8', 'kind')]
# A party member record (messages 36 and 38): the cells are signed 16-bit values.
PARTY_MEMBER = [(0, 'u32', 'character_id'), (4, 'u32', 'server_id'), (8, 't32', 'name'), (41, 'u32', 'map_id'),
                (45, 'u16', 'cell_x'), (47, 'u16', 'cell_y'), (49, 'u32', 'share'), (53, 'u32', 'head_kind'),
                (57, 'b40', 'magics'), (97, 'u8', 'face_frame')]
PLAYER_LOOK = [
    (0, 'u8', 'body'), (1, 'u8', 'colour'), (2, 'u8', 'hair_colour'), (3, 'u8', 'height'), (4, 'u8', 'hair'),
    (5, 'u32*8', 'worn'), (37, 'u32', 'slot13'), (41, 'u32', 'slot14'), (45, 'u16', 'crown'),
]
CHAR_HEAD = [
    (2, 'u32', 'server_id'), (6, 'u32', 'state_flags'), (10, 'u32', 'x'), (14, 'u32', 'y'), (18, 'u8', 'facing'),
    (19, 'u32', 'object'), (23, 'u8', 'relation'), (24, 'u8', 'action_state'), (25, 'u32', 'level'),
    (29, 'u8', 'kept'), (30, 'u16', 'npc_id'),
]
PLACEABLE = [
    (2, 'u32', 'server_id'), (6, 'u32', 'state_flags'), (10, 'u32', 'x'), (14, 'u32', 'y'), (18, 'u8', 'facing'),
    (19, 'u32', 'object'), (23, 'u16', 'value_a'), (25, 'u16', 'value_b'), (27, 'u8', 'layer'),
]
# A furniture record of the house messages (24 bytes; x and y in map pixels) and a vote note
# (304 bytes: the sender's name in 36 bytes, the text in 256, four bytes nobody reads).
FURNITURE_RECORD = [(0, 'u32', 'item_id'), (4, 'u32', 'serial_low'), (8, 'u32', 'serial_high'), (12, 'u8', 'mirrored'),
                    (13, 'u16', 'x'), (15, 'u16', 'y'), (17, 'u8', 'look'), (18, 'u16', 'count'), (20, 'u32', 'expiry')]
VOTE_NOTE = [(0, 'u32', 'sender_id'), (4, 't36', 'sender_name'), (40, 'u32', 'time'), (44, 't256', 'text'),
             (300, 'z4', 'unread')]
# The server item record (85 bytes, then extra_length bytes of extra data).
ITEM_RECORD = [
    (0, 'u64', 'serial'), (8, 'i32', 'item_id'), (12, 'u32*5', 'attributes'), (32, 'u8', 'container'),
    (37, 'u16', 'slot'), (39, 'i32', 'count'), (43, 'u8', 'byte43'), (44, 'u16', 'kind43'), (46, 'i32', 'time_limit'),
    (50, 'u16', 'extra_length'), (57, 'u32', 'flags'), (61, 'u32*5', 'gems'), (81, 'u8', 'gem_count'),
    (82, 'u8', 'enhance'),
]
ITEM_SIZE = 85
# An entry of the item-lock request (out-id 370).
ITEM_LOCK_ENTRY = [(0, 'u64', 'serial'), (8, 'u16', 'slot'), (10, 'u8', 'container'), (11, 'u8', 'current'),
                   (12, 'u8', 'wanted')]
# A normal mail's header (message 60) and a system mail's (message 415).
MAIL_ENTRY = [(0, 'u32', 'mail_id'), (4, 't33', 'sender'), (37, 't65', 'subject'), (102, 'u32', 'send_time'),
              (106, 'u32', 'expire_time'), (110, 'u32', 'flags'), (114, 'u16', 'attach_length')]
SYSTEM_MAIL_ENTRY = [(0, 'u32', 'mail_id'), (4, 'u32', 'send_time'), (8, 'u32', 'expire_time'), (12, 't128', 'subject'),
                     (140, 'u32', 'flags'), (144, 'u16', 'attach_length')]
# A friend of the friend list (message 39).
FRIEND_ENTRY = [(0, 'u32', 'serial'), (4, 't33', 'name'), (37, 't33', 'group'), (70, 'i32', 'info_value')]
# The conversations' common header, and a member entry: 40 bytes, then a tail of tail_length
# bytes whose first five hold the member value (u32) and flag (u8).
CONVERSATION_HEADER = [(2, 'u32', 'character_id'), (6, 'u16', 'status'), (8, 'u8', 'kind'), (9, 'u32', 'room_id')]
MEMBER_ENTRY = [(0, 'u8', 'server_number'), (1, 't33', 'name'), (34, 'u32', 'character_id'), (38, 'u16', 'tail_length')]
MEMBER_ENTRY_SIZE = 40
CHAT_ROOM_ENTRY = [(0, 'u16', 'members'), (2, 'u16', 'capacity'), (4, 'u32', 'room_id'), (8, 't65', 'name'),
                   (73, 't33', 'master')]
CHAT_ROOM_ENTRY_SIZE = 106
MEMBER_ENTRY_AT_13 = [(13 + at, kind, 'member_id' if name == 'character_id' else name) for at, kind, name in MEMBER_ENTRY]

# The own guild: the 240-byte guild block (the fields the client names; the guild window reads the
# rest: the guild id at 0, the level at 8, a second text at 44, the rank permission words as
# values 0 to 3, the logo as the mark), a member record of 53 bytes (the name at 4, the days since
# the last login at 37, the class at 41, the rank at 42, the online flag at 43), a guild of the
# application lists (56 bytes) and an application to the own guild (48).
GUILD_BLOCK = [(0, 'u32', 'guild_id'), (4, 'u32', 'value'), (8, 'u32', 'level'), (12, 't32', 'name'),
               (44, 't33', 'second'), (78, 't33', 'rank0'), (111, 't33', 'rank1'),
               (144, 't33', 'rank2'), (177, 't33', 'rank3'), (210, 'u32*5', 'values'), (230, 'u32', 'mark'),
               (234, 'u32', 'bank'), (238, 'u8', 'flag_a'), (239, 'u8', 'flag_b')]
GUILD_MEMBER = [(0, 'u32', 'member_id'), (4, 't33', 'name'), (37, 'i32', 'days'), (41, 'u8', 'class'),
                (42, 'u8', 'rank'), (43, 'u8', 'online'), (44, 'u32', 'contribution'), (48, 'z5', 'unread')]
GUILD_APPLY_ENTRY = [(0, 'u32', 'guild_id'), (4, 't36', 'name'), (40, 'u32', 'level'), (44, 'u32', 'members'),
                     (48, 'u32', 'camp'), (52, 'u8', 'open'), (53, 'z3', 'unread')]
GUILD_APPLY_PAGED = [(0, 'u32', 'page'), (4, ('sub', GUILD_APPLY_ENTRY, 56), 'entry')]
# The hit parade: a ranking entry (key, value, name, A to F), a ranking page's entry (A and B) and a
# house ranking's entry.
RANKING_ENTRY = [(0, 'u32', 'key'), (4, 'u32', 'value'), (8, 't33', 'name'), (41, 'u32*6', 'values')]
RANKING_PAGE_ENTRY = [(0, 'u32', 'key'), (4, 'u32', 'value'), (8, 't33', 'name'), (41, 'u32', 'a'), (45, 'u32', 'b')]
HOUSE_RANKING_ENTRY = [(0, 'u32', 'key'), (4, 't36', 'name'), (40, 'u32', 'first'), (44, 'u32', 'second')]
GUILD_APPLICANT = [(0, 'u32', 'applicant_id'), (4, 't36', 'name'), (40, 'u32', 'level'), (44, 'u8', 'class'),
                   (45, 'z3', 'unread')]

# Each: name, fixed part layout, its length (the whole message when there is no tail; it ends with
# the layout's last field, so bytes at the end that nothing reads are declared reserved), tail:
#   ('text', )                        a zero-terminated text after the fixed part
#   ('records', count field, layout, size)    count records of a fixed size
#   ('names', count field)            count zero-terminated names packed one after another
#   ('members', count field)          count member entries (MEMBER_ENTRY), each followed by its tail:
#                                     "tail" as hex, else the u32 value and u8 flag; its
#                                     tail_length is the tail's length unless given
#   ('items', count field)            count {u8 leading byte, item record, extra data}
#   ('extra', record field)           the extra data of the item record in the fixed part (as many
#                                     bytes as its extra_length; given as "extra" of the record)
#   ('variant', field, {value: layout})       the layout after the field chosen by its value
#   ('custom', encode, decode[, defaults])    the tail's bytes by encode(obj); decode(data, at, out) -> end;
#                                             defaults(obj) fills the counts the tail implies
#   ('counted', length field, name, form, text)  as many bytes as the length field says (form 'hex':
#                                     hex in JSON; 'text': a text), then, when text names one, a
#                                     zero-terminated text to the end
#   ('module', header layout, {key: payload})  the module envelope after the size field: the
#                                     header (only when size - 4 > 0), an i32 entry count, then
#                                     entries of u32 key, u8 absent flag (1: nothing follows) and,
#                                     when present, the key's payload (a key not in the table has
#                                     none; the key None stands for every other key)
# A payload is a layout, or ('parts', [part, ...]) read one after another:
#   ('fields', layout)                the fields at the payload's current place
#   ('when', count, layout)           the layout only when the value `count` is at least 1
#   ('list', name, element)           an i32 count, then that many elements (a kind such as 'i32',
#                                     or a layout); "<name>_count" in the values overrides the count
#   ('bytes', name, header field)     bytes without a count: as many as the header field's low 16
#                                     bits say (0 without a header) when read; the given ones when
#                                     written
# The module envelope's size field: 4 plus the header's length ("size" in the values overrides it;
# "count" overrides the number of entries given).
# Ten {task id, progress} pairs of one battle-pass task table.
BATTLE_PASS_TASKS = ('subs', [(0, 'i32', 'id'), (4, 'i32', 'value')], 8, 10)
MODULE_ENVELOPE = [(2, 'u32', 'size')]
# Key 1 of the reward modules: a count, then the claimed mask when the count is at least 1.
_REWARD_KEYS = {1: ('parts', [('fields', [(0, 'i32', 'count')]), ('when', 'count', [(0, 'u32', 'mask')])])}
_ATTRIBUTE_VALUES = ('parts', [('list', 'values', [(0, 'u16', 'code'), (2, 'i32', 'value')])])
# Star-card key 7: the five coin values, nine bingo cells (a value and a lit byte each) and the
# completed lines.
_STAR_BOARD = ([(0, 'i32*5', 'coins')] + [f for k in range(9) for f in ((20 + 5 * k, 'i32', 'cell%d' % k),
                                                                         (24 + 5 * k, 'u8', 'lit%d' % k))]
               + [(65, 'i32', 'lines')])
MODULES = {
    367: ('LoginRewardModule', [(0, 'u8', 'login_days')], _REWARD_KEYS),
    377: ('PetInlayModule', [(0, 'u32', 'open_slots')], {
        1: ('parts', [('list', 'kind1', 'i32'), ('list', 'kind2', 'i32'), ('list', 'kind3', 'i32')]),
        2: [(0, 'i32', 'slot'), (4, 'u8', 'attrib'), (5, 'u8', 'value')],
        3: ('parts', [('list', 'effects', 'i32')]),
        5: _ATTRIBUTE_VALUES, 6: _ATTRIBUTE_VALUES, 7: _ATTRIBUTE_VALUES,
        8: ('parts', [('bytes', 'attribs', 'open_slots')]),
        9: ('parts', [('bytes', 'values', 'open_slots')])}),
    378: ('PetSuitModule', [(0, 'i32*18', 'suit')], {None: [(0, 'u8', 'style')]}),
    383: ('StarCardModule', [(0, 'i32', 'coin'), (4, 'i32', 'open_slots')], {
        1: ('parts', [('list', 'cards', 'i32')]),
        2: ('parts', [('list', 'cards', 'i32')]),
        3: ('parts', [('list', 'cards', 'i32')]),
        4: [(0, 'i32', 'card')],
        5: [(0, 'i32', 'draws'), (4, 'i32', 'star_power')],
        6: [(0, 'i32', 'coin'), (4, 'i32', 'slot'), (8, 'i32', 'card'), (12, 'i32', 'draws')],
        7: _STAR_BOARD,
        8: ('parts', [('list', 'rewards', [(0, 'u8', 'line'), (1, 'u8', 'kind'), (2, 'i32', 'count')])]),
        9: [(0, 'u8', 'auto')],
        10: ('parts', [('list', 'exchange', [(0, 'i32', 'slot'), (4, 'i32', 'count'), (8, 'i32', 'card')]),
                       ('fields', [(0, 'i32', 'target')])])}),
    394: ('OnlineRewardModule', [(0, 'u32', 'minutes')], _REWARD_KEYS),
}

# The item mall: a mall record of message 95 (66 bytes) and an entry of the mall bag (message 97).
MALL_RECORD = [(0, 'u32', 'mall_id'), (4, 'u32', 'item_id'), (8, 'u32', 'flags'), (12, 'u32', 'sort'),
               (16, 'u32', 'page_kind'), (20, 'u32', 'bundle'), (24, 'u32', 'price'), (28, 'u32', 'sale_price'),
               (32, 'u32', 'third_key'), (36, 't11', 'date'), (47, 'u32', 'update_value'), (51, 'u32', 'extra'),
               (55, 'u16', 'extra2'), (57, 'u32', 'bought'), (61, 'i32', 'limit'), (65, 'z1', 'reserved')]
MALL_RECORD_SIZE = 66
MALL_BAG_ENTRY = [(0, 'u32', 'key'), (4, 'u32', 'item_id'), (8, 'u16', 'count'), (10, 'u32', 'value'), (14, 't33', 'name'),
                  (47, 'u32', 'value2'), (51, 'u32', 'value3')]
MALL_BAG_ENTRY_SIZE = 55
# A product of the store's product list (message 427): id, price in hundredths, points, ten texts.
IAP_PRODUCT = [(0, 'u32', 'product_id'), (4, 'u32', 'price'), (8, 'u32', 'point')] + \
    [(12 + 64 * k, 't64', 'lang%d' % k) for k in range(10)]
IAP_PRODUCT_SIZE = 652
# A pending-coin record (message 435): its name in 65 bytes, the coins, the release time in seconds
# since 1970.
PENDING_COIN = [(0, 't65', 'name'), (65, 'i32', 'amount'), (69, 'u64', 'release_time')]
PENDING_COIN_SIZE = 77


# Message 31 by its step: the offer (0), the game state with its 37-byte player records (3), the
# end (4, nothing more); any other step carries its game's bytes ("payload" in hex).
MINI_GAME_OFFER = [(0, 'u32', 'offer_id'), (4, 't33', 'name'), (37, 'u16', 'kind'), (39, 'u32', 'answer_time')]
MINI_GAME_STATE = [(0, 'z4', 'reserved'), (4, 'u32', 'own_id'), (8, 'i32', 'count'), (12, 'u16', 'kind')]
MINI_GAME_PLAYER = [(0, 'u32', 'id'), (4, 't33', 'name')]
MINI_GAME_PLAYER_SIZE = 37
# The games' own steps (offsets from the step's end, message offset 4): the stone game (20 a stone
# placed, 21 a new game, 22 play begins, 23 a resignation) and the number grid (31 arranging
# begins, 32 calling begins, 33 a number called, 34 the end).
MINI_GAME_STEPS = {
    20: [(0, 'i32', 'result'), (4, 'i32', 'x'), (8, 'i32', 'y'), (12, 'i32', 'mover'), (16, 'i32', 'first'),
         (20, 'i32', 'second'), (24, 'i32', 'third')],
    21: [], 22: [],
    23: [(0, 'u32', 'loser'), (4, 'i32', 'first'), (8, 'i32', 'second')],
    31: [], 32: [(0, 'u32', 'caller')],
    33: [(0, 'u32', 'caller'), (4, 'i32', 'number'), (8, 'i32', 'counter1'), (12, 'i32', 'counter2')],
    34: [(0, 'i32', 'result'), (4, 'i32', 'value'), (8, 'z4', 'reserved'), (12, 'i32', 'draw_value')],
    # The card game: 2 a player left, 26 the deal (the seat to play first and 13 card values),
    # 27 a play (the turn value T: seat T - 1 played, seat T modulo the count plays next; hand
    # type 0 a pass; five card values, -1 empty); 25 and 28 (one value per seat) below.
    2: [(0, 'u32', 'player')],
    26: [(0, 'i32', 'turn'), (4, 'i32*13', 'cards')],
    27: [(0, 'u8', 'game_over'), (1, 'u8', 'new_trick'), (2, 'i32', 'turn'), (6, 'i32', 'type'), (10, 'i32*5', 'cards')],
    # The flipping-stones game: 35 play begins, 36 a move or a pass, 37 a move check, 38 the end.
    35: [(0, 'i32', 'turn')],
    36: [(0, 'i32', 'next'), (4, 'i32', 'column'), (8, 'i32', 'row'), (12, 'z4', 'reserved'), (16, 'u8', 'no_move'),
         (17, 'u8', 'nothing_placed')],
    37: [(0, 'i32', 'mode'), (4, 'i32', 'colour'), (8, 'i32', 'column'), (12, 'i32', 'row')],
    38: [(0, 'i32', 'result'), (4, 'i32', 'value'), (8, 'z4', 'reserved'), (12, 'i32', 'draw_value'),
         (16, 'i32', 'text_first'), (20, 'i32', 'text_second'), (24, 'u8', 'ended_early')],
}
# The card game's steps with one 32-bit value per seat: 25 the totals as a match starts, 28 the
# score changes of a deal.
MINI_GAME_SEAT_VALUES = {25: 'totals', 28: 'changes'}


def _pack(layout, obj):
    buf = bytearray(layout_size(layout))
    pack_layout(buf, 0, layout, obj)
    return bytes(buf)


def _mini_game_tail(obj):
    step = int(obj.get('step', 0))
    if step == 0:
        return _pack(MINI_GAME_OFFER, obj)
    if step == 3:
        players = obj.get('players', [])
        values = dict(obj, count=obj.get('count', len(players)))
        return _pack(MINI_GAME_STATE, values) + b''.join(_pack(MINI_GAME_PLAYER, p) for p in players)
    if step == 4:
        return b''
    if step in MINI_GAME_SEAT_VALUES and 'payload' not in obj:
        values = obj.get(MINI_GAME_SEAT_VALUES[step], [])
        return struct.pack('<%di' % len(values), *[int(v) for v in values])
    if step in MINI_GAME_STEPS and 'payload' not in obj:
        return _pack(MINI_GAME_STEPS[step], obj)
    return bytes.fromhex(obj.get('payload', ''))


def _mini_game_read(data, at, out):
    step = out['step']
    if step in (0, 3):
        layout = MINI_GAME_OFFER if step == 0 else MINI_GAME_STATE
        if at + layout_size(layout) > len(data):
            raise ValueError('message 31: step %d short' % step)
        out.update(unpack_layout(data, at, layout))
        at += layout_size(layout)
        if step == 3:
            n = max(out['count'], 0)
            if at + MINI_GAME_PLAYER_SIZE * n > len(data):
                raise ValueError('message 31: player records past the end')
            out['players'] = [unpack_layout(data, at + MINI_GAME_PLAYER_SIZE * k, MINI_GAME_PLAYER) for k in range(n)]
            at += MINI_GAME_PLAYER_SIZE * n
        return at
    if step in MINI_GAME_SEAT_VALUES and (len(data) - at) % 4 == 0:
        n = (len(data) - at) // 4
        out[MINI_GAME_SEAT_VALUES[step]] = list(struct.unpack_from('<%di' % n, data, at))
        return len(data)
    layout = MINI_GAME_STEPS.get(step)
    if layout is not None and at + layout_size(layout) == len(data):
        out.update(unpack_layout(data, at, layout))
        return len(data)
    if step != 4:
        out['payload'] = data[at:].hex()
        return len(data)
    return at


# Message 339 with a message id other than 0: the round, the option block (8 x o bytes: the o
# option values, then o zero words) and the string pairs (a decimal key, a text).
DICE_ROUND = [(0, 'u16', 'face'), (2, 'u8', 'string_count'), (3, 'u8', 'option_count'), (4, 'u8', 'result'),
              (5, 'u32', 'dice_picture'), (9, 'u16', 'player_dice1'), (11, 'u16', 'npc_dice1'),
              (13, 'u16', 'player_dice2'), (15, 'u16', 'npc_dice2'), (17, 'u32', 'win_item'), (21, 'u32', 'win_count'),
              (25, 'u32', 'lose_item'), (29, 'u32', 'lose_count')]


def _dice_tail(obj):
    if not int(obj.get('message_id', 0)):
        return b''
    options = [int(v) for v in obj.get('options', [])]
    texts = obj.get('texts', [])
    values = dict(obj, option_count=obj.get('option_count', len(options)),
                  string_count=obj.get('string_count', 2 * len(texts)))
    out = _pack(DICE_ROUND, values) + b''.join(struct.pack('<I', v) for v in options) + bytes(4 * len(options))
    for key, text in texts:
        out += _b(str(key)) + b'\0' + _b(text) + b'\0'
    return out


STALL_ENTRY = [(0, 'u64', 'id'), (8, 'u32', 'count'), (12, 'u32', 'price')]


def _stall_tail(obj):
    """Message 48's entries: the sell entries, then the buy entries (16 bytes each); the counts
    default to the lists' lengths."""
    return b''.join(_pack(STALL_ENTRY, e) for e in list(obj.get('sell', [])) + list(obj.get('buy', [])))


def _stall_counts(obj):
    obj.setdefault('sells', len(obj.get('sell', [])))
    obj.setdefault('buys', len(obj.get('buy', [])))


def _stall_read(data, at, out):
    n = out['sells'] + out['buys']
    if at + 16 * n > len(data):
        raise ValueError('message 48: entries past the end')
    entries = [unpack_layout(data, at + 16 * k, STALL_ENTRY) for k in range(n)]
    out['sell'], out['buy'] = entries[:out['sells']], entries[out['sells']:]
    return at + 16 * n


SALE_TRADE_LEAD = [(0, 'u64', 'serial'), (8, 'u32', 'count'), (12, 'u32', 'price'), (16, 'u32', 'value')]
SALE_TRADE_BUY = [(0, 'u64', 'item_id'), (8, 'u32', 'count'), (12, 'u32', 'price'), (16, 'u32', 'value')]


def _sale_trade_tail(obj):
    """Message 50's records: each sell record (20 bytes and its item record with the item's tail),
    then the buy records (20 bytes each); the counts default to the lists' lengths."""
    out = b''
    for e in obj.get('sell', []):
        out += _pack(SALE_TRADE_LEAD, e) + encode_item(e.get('item', {}), lead=False)
    return out + b''.join(_pack(SALE_TRADE_BUY, e) for e in obj.get('buy', []))


def _sale_trade_counts(obj):
    obj.setdefault('sells', len(obj.get('sell', [])))
    obj.setdefault('buys', len(obj.get('buy', [])))


def _sale_trade_read(data, at, out):
    sells = []
    for _ in range(out['sells']):
        if at + 20 + ITEM_SIZE > len(data):
            raise ValueError('message 50: a sell record past the end')
        entry = unpack_layout(data, at, SALE_TRADE_LEAD)
        item = unpack_layout(data, at + 20, ITEM_RECORD)
        end = at + 20 + ITEM_SIZE + item['extra_length']
        if end > len(data):
            raise ValueError('message 50: an item record\'s tail past the end')
        item['extra'] = bytes(data[at + 20 + ITEM_SIZE:end]).hex()
        entry['item'] = item
        sells.append(entry)
        at = end
    if at + 20 * out['buys'] > len(data):
        raise ValueError('message 50: buy records past the end')
    out['sell'] = sells
    out['buy'] = [unpack_layout(data, at + 20 * k, SALE_TRADE_BUY) for k in range(out['buys'])]
    return at + 20 * out['buys']


def _dice_read(data, at, out):
    if not out['message_id']:
        return at
    if at + layout_size(DICE_ROUND) > len(data):
        raise ValueError('message 339: round short')
    out.update(unpack_layout(data, at, DICE_ROUND))
    at += layout_size(DICE_ROUND)
    n = out['option_count']
    if at + 8 * n > len(data):
        raise ValueError('message 339: options past the end')
    out['options'] = list(struct.unpack_from('<%dI' % n, data, at))
    at += 8 * n
    strings = []
    for _ in range(out['string_count']):
        z = data.find(b'\0', at)
        if z < 0:
            raise ValueError('message 339: string past the end')
        strings.append(_s(data[at:z]))
        at = z + 1
    out['texts'] = [[strings[k], strings[k + 1]] for k in range(0, len(strings) - 1, 2)]
    return at


# The reward-condition activities (message 405): each activity's id and condition count, then its
# conditions (a key, the 64-bit progress low half first, the claimed flag; 13 bytes each). An
# activity's "count" overrides its conditions' number, the message's "count" its activities'.
REWARD_CONDITION = [(0, 'i32', 'key'), (4, 'u64', 'value'), (12, 'u8', 'claimed')]
REWARD_CONDITION_SIZE = 13


def _reward_list_tail(obj):
    out = b''
    for a in obj.get('activities', []):
        conditions = a.get('conditions', [])
        out += struct.pack('<ii', int(a.get('id', 0)), int(a.get('count', len(conditions))))
        out += b''.join(_pack(REWARD_CONDITION, c) for c in conditions)
    return out


def _reward_list_counts(obj):
    obj.setdefault('count', len(obj.get('activities', [])))


def _reward_list_read(data, at, out):
    activities = []
    for _ in range(out['count']):
        if at + 8 > len(data):
            raise ValueError('message 405: activity past the end')
        activity_id, m = struct.unpack_from('<ii', data, at)
        at += 8
        if m < 0 or at + REWARD_CONDITION_SIZE * m > len(data):
            raise ValueError('message 405: conditions past the end')
        activities.append({'id': activity_id, 'conditions': [
            unpack_layout(data, at + REWARD_CONDITION_SIZE * k, REWARD_CONDITION) for k in range(m)]})
        at += REWARD_CONDITION_SIZE * m
    out['activities'] = activities
    return at


# The world bosses: an announcement (the boss, the time of day it appears, its minutes and the
# server's flag byte in a 32-bit slot), the same 21 bytes in message 410, and a ranking row.
WORLD_BOSS_FIELDS = [(0, 'i32', 'boss_id'), (4, 'i32', 'hour'), (8, 'i32', 'minute'), (12, 'i32', 'second'),
                     (16, 'i32', 'minutes'), (20, 'u8', 'variant')]
WORLD_BOSS_ANNOUNCEMENT = WORLD_BOSS_FIELDS + [(21, 'z3', 'unused')]
WORLD_BOSS_RANK_ROW = [(0, 'i32', 'key'), (4, 't36', 'name'), (40, 'i32', 'first'), (44, 'i32', 'second'),
                       (48, 'i32', 'text_index'), (52, 't36', 'second_name')]


# The daily-event record as the event list reads it: 18 signed 32-bit fields from offset 2 (the
# day kind, two time ranges of start and end hour and minute, the level range's upper and lower
# bound, the stage, the name text, the help text, the event's number in its set, the set's size,
# the target map and the button state).
DAILY_EVENT_FIELDS = [(2 + 4 * i, 'i32', name) for i, name in enumerate((
    'day_kind', 'start_hour', 'start_minute', 'end_hour', 'end_minute', 'start_hour2', 'start_minute2',
    'end_hour2', 'end_minute2', 'level_max', 'level_min', 'stage_id', 'name_text', 'help_id', 'number',
    'count', 'target_map', 'button_state'))]

TIME_LIMIT_OFFER = [(0, 'i32', 'id'), (4, 'i32', 'list_picture'), (8, 'i32', 'panel_picture'),
                    (12, 'i32', 'package_item'), (16, 'i32', 'first_value'), (20, 'i32', 'second_value'),
                    (24, 'i32', 'remaining')]


# The guild-versus-guild records: a battle of the list (its id, round, a value, the date as year x
# 10000 + month x 100 + day, two periods in minutes of the day, the flags 1 attending open and 2
# entering open, the state), a rank record and a good of the points shop.
GVG_BATTLE = [(0, 'i32', 'battle_id'), (4, 'i32', 'round'), (8, 'i32', 'value'), (12, 'i32', 'date'),
              (16, 'i32', 'start1'), (20, 'i32', 'end1'), (24, 'i32', 'start2'), (28, 'i32', 'end2'),
              (32, 'u32', 'flags'), (36, 'u32', 'state')]
GVG_RANK = [(0, 'i32', 'value'), (4, 't33', 'name'), (37, 'i32', 'value_a'), (41, 'i32', 'value_b')]
GVG_GOOD = [(0, 'i32', 'key'), (4, 'u32', 'item_id'), (8, 'u32', 'price')]
# Message 372: the guild block from 2 (its name at 14), the battle block from 242, a block from
# 259 that the client does not read and the point block from 293 (the points at 297, a value at
# 301, two switches at 303 and 304).
GVG_INFO = [(14, 't32', 'guild_name'), (246, 'u16', 'value_246'), (248, 'u8', 'byte_248'), (249, 'u8', 'byte_249'),
            (250, 'u8', 'byte_250'), (253, 'u16', 'value_253'), (259, 'b34', 'unread'), (297, 'u32', 'points'),
            (301, 'u8', 'byte_301'), (303, 'u8', 'switch_a'), (304, 'u8', 'switch_b')]

SERVER = {
    0: ('TextIdIgnored', [(2, 'u16', 'text_id')], 4, None),
    1: ('PlayerAppear', CHAR_HEAD[:4] + [
        (18, 't33', 'name'), (51, 't33', 'second_name'), (84, 'u8', 'facing'), (85, 'u32', 'shape'),
        (89, 'u8', 'body'), (90, 'u8', 'hair'), (91, 'u8', 'height'), (92, 'u8', 'hair_colour'), (93, 'u8', 'colour'),
        (94, 'u8', 'relation'), (95, 'u8', 'action_state'), (96, 'u16', 'attr63'), (98, 'u32*8', 'worn'),
        (130, 'u32', 'slot13'), (134, 'u32', 'slot14'), (138, 'u16', 'crown'), (140, 'u32', 'slot15'),
        (144, 'u8', 'work_kind'), (145, 'u8', 'action_text_kind'), (146, 'u8', 'title_kind'),
        (147, 'u8', 'guild_value'), (148, 'u32', 'guild_id'), (152, 't33', 'guild_name')], 185, ('text', 'title')),
    2: ('SelfAppear', CHAR_HEAD[:4] + [
        (18, 't33', 'name'), (51, 't32', 'second_name'), (84, 'u8', 'facing'), (85, 'u32', 'shape'),
        (89, 'u8', 'body'), (90, 'u8', 'hair'), (91, 'u8', 'height'), (92, 'u8', 'hair_colour'), (93, 'u8', 'colour'),
        (94, 'u8', 'relation'), (95, 'u8', 'action_state'), (96, 'u16', 'attr63'), (98, 'u8', 'player_byte'),
        (99, 'u32', 'level'), (103, 'u64', 'exp'), (111, 'u64', 'exp_low'), (119, 'u64', 'exp_high'),
        (127, 'u8', 'attr51'), (128, 'u32', 'attr49'), (132, 'u32', 'attr50'), (136, ('sub', STAT_BLOCK, 76), 'stats'),
        (212, 'u32', 'kept_value'), (216, ('sub', RESIST_BLOCK, 16), 'resist'), (236, 'u32', 'attr7'),
        (240, 'u32', 'attr6'), (244, 'u32', 'character_id'), (248, ('subs', SKILL_ENTRY, 14, 9), 'skills'),
        (374, 'b378', 'player_data_rest'), (752, 'b1024', 'player_data2'), (1776, 'b128', 'crown_data'),
        (1904, 'u32', 'crown_id'), (1908, 'u8', 'weapon_set'), (1909, 'b512', 'recipes'),
        (2421, 'u32', 'return_stage'), (2425, 'u32', 'value64_low'), (2429, 'u32', 'attr52'),
        (2433, 'u8', 'second_password_set'), (2434, 'u8', 'player_byte2'), (2435, 'u32', 'recorded_stage'),
        (2439, 'u16', 'recorded_x'), (2441, 'u16', 'recorded_y'), (2443, 'u32', 'kill_board_second'),
        (2447, 'u32', 'kill_board_first'), (2451, 'u32', 'stage_kind'), (2456, 'u8', 'global_map_flag'),
        (2460, 'u32', 'guild_id')], 2464, None),
    4: ('ObjectStop', [(2, 'u32', 'server_id')], 6, None),
    5: ('ObjectMove', [(2, 'u32', 'server_id'), (6, 'u32', 'start_x'), (10, 'u32', 'start_y'), (14, 'u32', 'end_x'),
                       (18, 'u32', 'end_y'), (22, 'u16', 'speed')], 24, None),
    7: ('ObjectLeave', [(2, 'u32', 'server_id'), (6, 'u8', 'mode')], 7, None),
    8: ('NpcAppear', CHAR_HEAD + [
        (32, 'u16', 'value_a'), (34, 'u16', 'value_b'), (36, 'u16', 'attr63'), (38, 'u32', 'attr66'),
        (42, 'u32', 'extra_value'), (46, 'u8', 'extra_byte'), (47, 'u8', 'player_look'),
        (48, ('sub', PLAYER_LOOK, 47), 'look')], 95, None),
    12: ('MapChange', [(2, 'u32', 'map_id'), (6, 'u16', 'port'), (8, 't16', 'host'), (24, 'u32', 'entry_value'),
                       (28, 'u8', 'entry_byte')], 29, None),
    13: ('SystemMessage', [(2, 'u16', 'code'), (4, 'u8', 'kind'), (5, 'z2', 'reserved')], 7, ('text', 'text')),
    14: ('StaticObjectAppear', PLACEABLE, 28, None),
    15: ('MaterialPointAppear', PLACEABLE + [(28, 'u8', 'kept'), (29, 'u16', 'mat_id')], 31, None),
    16: ('ObjectAppear', [(2, 'u32', 'server_id'), (6, 'u32', 'state_flags'), (10, 'u32', 'x'), (14, 'u32', 'y'),
                          (18, 'u32', 'object')], 22, None),
    19: ('ObjectAttributes', [(2, 'u32', 'server_id'), (6, 'u8', 'count')], 7,
         ('records', 'count', [(0, 'u8', 'code'), (1, 'u32', 'value')], 5)),
    20: ('StageInfo', [(2, 'u32', 'map_value'), (6, 'u8', 'hour'), (7, 'u8', 'effect_kind'), (8, 'u8', 'effect_value'),
                       (9, 'i32', 'region')], 13, None),
    21: ('EnvironmentChange', [(2, 'u8', 'kind')], 3, ('variant', 'kind', {
        0: [(0, 'u32', 'map_value')], 1: [(0, 'u8', 'hour')],
        2: [(0, 'u8', 'effect_kind'), (1, 'u8', 'effect_value')], 3: [(0, 'i32', 'region')]})),
    22: ('ObjectTurn', [(2, 'u32', 'server_id'), (6, 'u8', 'facing')], 7, None),
    23: ('ChatMessage', [(2, 'u32', 'server_id'), (6, 't35', 'name')], 41, ('text', 'text')),
    24: ('ObjectBubbleClear', [(2, 'u32', 'server_id')], 6, None),
    67: ('ObjectHeadText', [(2, 'u32', 'server_id'), (6, 'u8', 'kind')], 7, ('text', 'text')),
    408: ('TranslateResult', [(2, 'u8', 'success'), (3, 'z8', 'reserved'), (11, 'u64', 'task_id'),
                              (19, 'z24', 'reserved2')], 43, ('text', 'text')),
    26: ('ItemsAdd', [(2, 'u32', 'count')], 6, ('items', 'count')),
    27: ('ItemsChange', [(2, 'u32', 'count')], 6, ('changes', 'count')),
    78: ('StorageOpen', [(2, 'u32', 'code')], 6, ('items', 'code', 1000)),
    89: ('StorageOpenVerified', [(2, 'u32', 'code')], 6, ('items', 'code', 1000)),
    110: ('EquipView', [(2, 't33', 'name'), (35, 'u32', 'count')], 39, ('items', 'count', None, False)),
    29: ('ObjectAttributes2', [(2, 'u32', 'server_id'), (6, 'u8', 'count')], 7,
         ('records', 'count', [(0, 'u8', 'code'), (1, 'u32', 'a'), (5, 'u32', 'b')], 9)),
    # The mini games: the steps of a game (31), the NPC-kill counter (308), the dice round (339).
    31: ('MiniGame', [(2, 'u16', 'step')], 4, ('custom', _mini_game_tail, _mini_game_read)),
    308: ('NpcKillGame', [(2, 'u8', 'show'), (3, 'u32', 'target'), (7, 'u32', 'count')], 11, None),
    339: ('DiceGame', [(2, 'u32', 'message_id')], 6, ('custom', _dice_tail, _dice_read)),
    35: ('GroupInvite', [(2, 'u32', 'inviter_id'), (6, 't33', 'name'), (39, 'u8', 'kind')], 40, None),
    36: ('GroupInfo', [(2, 'u32', 'party_id'), (6, 'u8', 'loot_rule'), (7, 'u32', 'leader_id'), (11, 'u8', 'count')], 12,
         ('records', 'count', PARTY_MEMBER, 98)),
    37: ('GroupMemberUpdate', [(2, 'u8', 'kind'), (7, 'u32', 'character_id')], 11, ('text', 'name')),
    38: ('GroupMemberRecord', [(2, ('sub', PARTY_MEMBER, 98), 'member')], 100, None),
    28: ('SelfData', [(506, ('subs', SKILL_ENTRY, 14, 9), 'skills'), (632, 'b378', 'player_data_rest')], 1010, None),
    66: ('SelfStats', [(2, ('sub', STAT_BLOCK, 76), 'stats'), (78, ('sub', RESIST_BLOCK, 16), 'resist'),
                       (98, 'u32', 'attr7'), (102, 'u32', 'attr6'), (106, 'u8', 'player_byte2')], 107, None),
    80: ('PetAppear', CHAR_HEAD + [
        (36, 'u16', 'attr63'), (38, 'u32', 'attr66'), (42, 'u32', 'extra_value'), (46, 'u8', 'extra_byte'),
        (48, 'u32', 'container'), (52, 'u32', 'slot'), (56, 'u32', 'pet_id'), (60, 't33', 'name'),
        (93, 'u32', 'owner_id'), (97, 't33', 'owner_name'), (130, 'u32', 'hp')], 134, None),
    81: ('ObjectRename', [(2, 'u32', 'server_id'), (6, 't33', 'name')], 39, None),
    101: ('PetData', [(2, 'u32', 'pet_id'), (6, 'u32', 'shape'), (18, 'u16', 'npc_id'), (20, 't24', 'name'),
                      (45, 'u32', 'level'), (49, 'u64', 'exp'), (57, 'u64', 'exp_low'), (65, 'u64', 'exp_high'),
                      (73, 'u32', 'hp'), (77, 'u32', 'mp'), (85, 'u32', 'hp_max'), (93, 'u32', 'mp_max'),
                      (97, 'u32*12', 'stats'), (145, 'u16*20', 'resistances'), (185, 'u16*3', 'values'),
                      (191, 'u16', 'attr54'), (193, 'u8', 'attr53'), (194, 'u32', 'attr55'), (198, 'u32', 'attr56'),
                      (202, 'u16', 'attr59'), (204, 'u8', 'pet_byte'), (205, 'u32', 'value1'), (209, 'u8', 'value2'),
                      (210, 'u32', 'digits')], 214, None),
    102: ('PetResurrect', [], 2, None),
    341: ('SelfDataBlocks', [(2, 'b800', 'done_bits'), (802, 'b6400', 'progress'), (7202, 'u32', 'kept_value')],
          7206, None),
    91: ('QuickCommandData', [(2, ('subs', QUICK_ENTRY, 9, 48), 'commands')], 434, None),
    92: ('EmotionList', [(2, 'u8*66', 'emotes')], 68, None),
    314: ('StageCounters', [(2, 'i32', 'stage_value'), (6, 'i32', 'ax'), (10, 'i32', 'ay'), (14, 'i32', 'bx'),
                            (18, 'i32', 'by')], 22, None),
    323: ('FurnitureAppear', PLACEABLE + [(28, 'u32', 'kept')], 32, None),
    # The house messages: furniture editing (mode 1 brings the records), the house's furniture, a
    # house in view (its object id is the house kind; the second caption is the owner's name), the
    # house state, the pet and monster-generator slots, the vote notes, the listed house's password
    # value, the house values, the owner and a piece taken back.
    318: ('FurnitureInfo', [(2, 'u8', 'mode'), (3, 'u32', 'count'), (7, 't33', 'title')], 40,
          ('records', 'count', FURNITURE_RECORD, 24)),
    319: ('HouseRefresh', [(2, 'u32', 'count')], 6, ('records', 'count', FURNITURE_RECORD, 24)),
    320: ('HouseAppear', PLACEABLE + [(28, 'u8', 'value1'), (29, 't33', 'caption'), (62, 't33', 'owner'),
                                     (95, 'u8', 'value2'), (96, 'u8', 'idle')], 97, None),
    321: ('HouseNoop', [], 2, None),
    322: ('HouseState', [(2, 'u8', 'state')], 3, None),
    324: ('HousePetSlot', [(2, 'u8', 'create'), (3, 'u8', 'count'), (4, 'u32', 'value')], 8, None),
    325: ('HouseMobGenSlot', [(2, 'u8', 'create'), (3, 'u8', 'count')], 4, None),
    326: ('HouseCastVote', [(2, 't32', 'name')], 34, None),
    327: ('HouseViewVote', [(2, 'u16', 'page'), (4, 'u32', 'total'), (8, 'u8', 'count')], 9,
          ('records', 'count', VOTE_NOTE, 304)),
    328: ('HousePasswordList', [(2, 'u32', 'value')], 6, None),
    329: ('HouseInfo', [(2, 'u32', 'grade'), (6, 'u32', 'score'), (10, 'u32', 'score_high'), (14, 'u32', 'score_low'),
                       (18, 'u16', 'bonus'), (20, 'u16', 'level'), (22, 'u32', 'value_a'), (26, 'u32', 'value_b'),
                       (30, 'u32', 'value_c'), (34, 'u8', 'value_d'), (35, 'u16', 'rank'), (37, 'u8', 'state')], 38, None),
    330: ('HouseOwner', [], 2, ('text', 'name')),
    333: ('FurnitureTaken', [(2, 'u32', 'serial_low'), (6, 'u32', 'serial_high')], 10, None),
    349: ('FarmObjectAppear', PLACEABLE + [(28, 'u8', 'state'), (29, 'u32', 'kept'), (33, 'u32', 'crops_id')], 37, None),
    389: ('ObjectValues', [(2, 'u32', 'server_id'), (6, 'u32', 'a'), (10, 'u32', 'b')], 14, None),
    298: ('QuestCounter', [(2, 'u32', 'panel_kind'), (6, 'u32', 'map_id'), (10, 'u16', 'stage_id'), (12, 'z2', 'unread'),
                           (14, 'u32', 'pieces'), (18, 'u32', 'spawn_index'), (22, 'u8', 'seed')], 23, None),
    412: ('QuestDoneList', [(2, 'u32', 'count')], 6, ('records', 'count', [(0, 'u16', 'quest_id')], 2)),
    # The own character's taken quests changed: each record the quest's 17-byte entry (a value, the
    # quest id, the step: 0 just taken, ten bytes of state) and the change (1 taken or updated, 2
    # given up).
    34: ('QuestTrackUpdate', [(2, 'u32', 'count')], 6, ('records', 'count', QUEST_CHANGE, 18)),
    # Combat: actions, damage, skills, effects and emotions.
    10: ('ObjectAction', [(2, 'u32', 'server_id'), (6, 'u32', 'other_id'), (10, 'u8', 'kind'), (11, 'u8', 'sub_kind'),
                          (12, 'u16', 'duration')], 14, None),
    11: ('Damage', [(2, 'u32', 'server_id'), (6, 'u8', 'kind'), (7, 'u32', 'amount'), (11, 'u16', 'hurt_time')], 13, None),
    17: ('SkillCast', [(2, 'u16', 'effect'), (4, 'u32', 'caster_id'), (8, 'u32', 'target_id'), (12, 'u32', 'cell_x'),
                       (16, 'u32', 'cell_y'), (20, 'u16', 'cast_time'), (22, 'u8', 'pose'), (23, 'u16', 'magic_id')],
         25, None),
    385: ('SkillEffect', [(2, 'u32', 'caster_id'), (6, 'u16', 'effect'), (8, 'u32', 'target_id'), (12, 'u16', 'a'),
                          (14, 'u16', 'b'), (16, 'u32', 'c'), (20, 'u32', 'd')], 24, None),
    32: ('Effect', [(2, 'u32', 'server_id'), (6, 'u16', 'effect'), (8, 'u32', 'target_id')], 12, None),
    309: ('ObjectEffect', [(2, 'u32', 'server_id'), (6, 'u16', 'effect'), (8, 'u16', 'x'), (10, 'u16', 'y')], 12, None),
    25: ('Emotion', [(2, 'u32', 'server_id'), (6, 'u8', 'emotion')], 7, None),
    294: ('ChannelChat', [(2, 'u32', 'sender_id'), (6, 'u8', 'kind'), (7, 'u32', 'room_id'), (11, 't33', 'name')], 44,
          ('text', 'text')),
    295: ('Whisper', [(6, 'u16', 'status'), (8, 't33', 'sender'), (41, 't33', 'receiver'), (74, 'u8', 'flags'),
                      (75, 'z1', 'reserved')], 76, ('text', 'text')),
    296: ('Shout', [(2, 'u32', 'sender_id'), (6, 'u8', 'kind'), (9, 't33', 'name'), (42, 'u32', 'value'),
                    (46, 'u16', 'flags')], 48, ('text', 'text')),
    # Conversations: public rooms (kind 6), private conversations (kind 8) and notices (kind 14).
    288: ('ChatRoomJoinResult', CONVERSATION_HEADER, 13, ('text', 'title')),
    289: ('ChatRoomClosed', CONVERSATION_HEADER + [(13, 't33', 'name')], 46, None),
    # Kind 6: the public rooms, each entry the member count, capacity, room id, name (for a room the
    # server runs, master "#SYSTEM#", a decimal text id) and master.
    290: ('FriendSystemMessage', [(2, 'z4', 'reserved'), (6, 'u8', 'kind'), (7, 'u16', 'count')], 9,
          ('records', 'count', CHAT_ROOM_ENTRY, CHAT_ROOM_ENTRY_SIZE)),
    291: ('ChatRoomMembers', [(2, 'u32', 'value'), (6, 'u8', 'kind'), (7, 'u32', 'room_id'), (11, 'u16', 'count')], 13,
          ('members', 'count')),
    292: ('ChatRoomInfo', CONVERSATION_HEADER + MEMBER_ENTRY_AT_13, 53, ('counted', 'tail_length', 'tail', 'hex', None)),
    293: ('ChatRoomMemberLeave', CONVERSATION_HEADER + MEMBER_ENTRY_AT_13, 53,
          ('counted', 'tail_length', 'tail', 'hex', None)),
    297: ('ChatRoomMaster', [(2, 'u32', 'master_id'), (6, 'z1', 'reserved'), (7, 'u32', 'room_id'), (11, 't32', 'master')],
          43, None),
    301: ('ChatRoomsClosed', [(2, 'u32', 'character_id')], 6, None),
    313: ('ChatRoomNotice', [(2, 't33', 'name'), (35, 'u32', 'text_id')], 39, ('text', 'text')),
    # Mail (normal mail between players, system mail from the game).
    59: ('MailResult', [(2, 'z4', 'reserved'), (6, 'u16', 'result'), (8, 'z2', 'reserved2'), (10, 't33', 'name')], 43, None),
    60: ('MailList', [(2, 'z4', 'reserved'), (6, 'u32', 'count'), (10, 'u32', 'pending')], 14,
         ('records', 'count', MAIL_ENTRY, 116)),
    61: ('MailRead', [(2, 'z4', 'reserved'), (6, 'u16', 'result'), (8, 'u32', 'mail_id'), (12, 'z110', 'reserved2'),
                      (122, 'u16', 'attach_length')], 124, ('counted', 'attach_length', 'attachments', 'hex', 'body')),
    62: ('MailDeleted', [(2, 'z4', 'reserved'), (6, 'u32', 'mail_id'), (10, 'u16', 'result')], 12, None),
    63: ('MailNotify', [(2, 'z4', 'reserved'), (6, 'u32', 'count')], 10, None),
    65: ('MailArrived', [], 2, None),
    386: ('MailSendResult', [(2, 'u16', 'result')], 4, None),
    387: ('MailDetail', [(2, 'z4', 'reserved'), (6, 'u16', 'result'), (8, 'u32', 'pending'), (12, 'u32', 'mail_id'),
                         (16, 't33', 'sender'), (49, 't65', 'subject'), (114, 'u32', 'send_time'), (118, 'u32', 'expire_time'),
                         (122, 'u32', 'flags'), (126, 'u16', 'attach_length')], 128, None),
    388: ('MailsDropped', [(2, 'u32', 'count')], 6, ('records', 'count', [(0, 'u32', 'mail_id')], 4)),
    414: ('MailCount', [(2, 'u32', 'count')], 6, None),
    415: ('SystemMailList', [(2, 'u16', 'count')], 4, ('records', 'count', SYSTEM_MAIL_ENTRY, 146)),
    416: ('MailBody', [(2, 'u16', 'result'), (4, 'u32', 'mail_id'), (8, 'u16', 'length')], 10,
          ('counted', 'length', 'json', 'text', None)),
    417: ('MailTakeResult', [(2, 'u16', 'result'), (4, 'u32', 'mail_id')], 8, None),
    418: ('SystemMailDeleted', [(2, 'u16', 'result'), (4, 'u32', 'mail_id')], 8, None),
    419: ('MailBoxState', [(2, 'u16', 'code')], 4, None),
    # The roulette: opened with its free spins (390, and 392 with the same fields), a spin's
    # result (code 0 a prize, with the seat the server names) and one prize for the log.
    390: ('RouletteTitle', [(2, 'u32', 'roulette_id'), (6, 'i32', 'free_count'), (10, 'i32', 'countdown')], 14, None),
    391: ('RouletteResult', [(2, 'u32', 'roulette_id'), (6, 'i32', 'code'), (10, 'i32', 'prize_item'),
                             (14, 'i32', 'prize_count'), (18, 'i32', 'seat_hint')], 22, None),
    392: ('RouletteFreeInfo', [(2, 'u32', 'roulette_id'), (6, 'i32', 'free_count'), (10, 'i32', 'countdown')], 14, None),
    393: ('RoulettePrize', [(2, 'u32', 'roulette_id'), (6, 'u32', 'result_time'), (10, 'i32', 'prize_item'),
                            (14, 'i32', 'prize_count'), (18, 'i32', 'token_item'), (22, 'i32', 'token_count')], 26, None),
    # The NPC exchange: opened for a group of the exchange table (337), an exchange's result (338:
    # 1 to 4 name a chat line) and the exchanges already made, {key, value} pairs (395).
    337: ('ExchangeOpen', [(2, 'i32', 'exchange_id')], 6, None),
    338: ('ExchangeState', [(2, 'i32', 'result')], 6, None),
    395: ('ExchangeUpdate', [(2, 'u32', 'count')], 6, ('records', 'count', [(0, 'i32', 'key'), (4, 'i32', 'value')], 8)),
    # The PDComp composer: opened with its record and the window's flag and two signed values
    # (368), an attribute result by kind (369: 1 the winning attribute with the token, 2 a double
    # of value c = high 16 bits and low 16 bits or -1 none, 3 an energy) and its window's updates by
    # kind (370: 1 add, 2 remove, 3 change an attribute, 5 an energy, 7 the token, 8 the item).
    368: ('PDCompOpen', [(2, 'i32', 'token'), (6, 'i32', 'winning_attrib'), (10, 'i32', 'winning_attrib_value'),
                         (14, 'i32*12', 'energies'), (62, 'u8', 'flag'), (63, 'i8', 'value_d'), (64, 'i8', 'value_e')],
          65, None),
    369: ('PDCompAttrib', [(2, 'i32', 'kind'), (6, 'i32', 'a'), (10, 'i32', 'b'), (14, 'i32', 'c')], 18, None),
    370: ('PDCompUpdate', [(2, 'i32', 'kind'), (6, 'i32', 'p'), (10, 'i32', 'r'), (14, 'i32', 'q'), (18, 'i32', 's'),
                           (22, 'i32', 't'), (26, 'i32', 'u')], 30, None),
    # The reward-condition activities: every activity with its conditions (405), one condition's
    # progress (406) and a claim's answer (407: a result other than 0 claimed nothing).
    405: ('RewardCondList', [(2, 'i32', 'count')], 6, ('custom', _reward_list_tail, _reward_list_read,
                                                        _reward_list_counts)),
    406: ('RewardCondProgress', [(2, 'i32', 'activity_id'), (6, 'i32', 'key'), (10, 'u64', 'value'),
                                 (18, 'u8', 'claimed')], 19, None),
    407: ('RewardCondClaimed', [(2, 'i32', 'activity_id'), (6, 'i32', 'key'), (10, 'i32', 'result')], 14, None),
    # The world bosses: the announced list (409), one boss added (410 kinds 0 and 2) or removed
    # (kinds 1 and 3), the ranking's eleven rows (411).
    409: ('WorldBossList', [(2, 'i32', 'count')], 6, ('records', 'count', WORLD_BOSS_ANNOUNCEMENT, 24)),
    410: ('WorldBossState', [(2, 'i32', 'kind')], 6, ('variant', 'kind', {
        0: WORLD_BOSS_FIELDS, 2: WORLD_BOSS_FIELDS, 1: [(0, 'i32', 'boss_id')], 3: [(0, 'i32', 'boss_id')]})),
    411: ('WorldBossRank', [(2, ('subs', WORLD_BOSS_RANK_ROW, 88, 11), 'rows')], 970, None),
    # The time-limited offers: every offer (430), one offer set (431), one closed (432) and the
    # answer to a purchase (433: the text to show, 0 none). An offer is seven 32-bit values.
    430: ('TimeLimitBuyList', [(2, 'i32', 'count')], 6, ('records', 'count', TIME_LIMIT_OFFER, 28)),
    431: ('TimeLimitBuyAdd', [(2, ('sub', TIME_LIMIT_OFFER, 28), 'offer')], 30, None),
    432: ('TimeLimitBuyClose', [(2, 'i32', 'offer_id')], 6, None),
    433: ('TimeLimitBuyCount', [(2, 'i32', 'offer_id'), (6, 'i32', 'text_id')], 10, None),
    # The answer to an item-lock request (out-id 370): its number and the result (0 refused).
    438: ('ItemLockAnswer', [(2, 'u32', 'number'), (6, 'u8', 'result')], 7, None),
    # The battle pass: its state, a season with the four task tables (daily fixed, daily random,
    # weekly fixed, weekly random), a period's two tables (1 daily, 2 weekly), one task's progress,
    # a claimed level (track 1 free, 2 paid), the level, the claim's answer, the season closed and
    # the pass bought.
    396: ('BattlePassState', [(2, 'i32', 'state')], 6, None),
    397: ('BattlePassSeason', [(2, 'i32', 'season_id'), (6, 'i32', 'level'), (10, 'i32', 'exp'),
                               (14, 'i32', 'claimed_free'), (18, 'i32', 'claimed_paid'), (22, 'u8', 'pass_bought'),
                               (23, 'u8', 'closed'), (24, BATTLE_PASS_TASKS, 'daily_fixed'),
                               (104, BATTLE_PASS_TASKS, 'daily_random'), (184, BATTLE_PASS_TASKS, 'weekly_fixed'),
                               (264, BATTLE_PASS_TASKS, 'weekly_random')], 344, None),
    398: ('BattlePassPeriod', [(2, 'i32', 'period'), (6, BATTLE_PASS_TASKS, 'fixed'), (86, BATTLE_PASS_TASKS, 'random')],
          166, None),
    399: ('BattlePassProgress', [(2, 'i32', 'kind'), (6, 'i32', 'task_id'), (10, 'i32', 'value')], 14, None),
    400: ('BattlePassClaimed', [(2, 'i32', 'track'), (6, 'i32', 'level')], 10, None),
    401: ('BattlePassLevel', [(2, 'i32', 'level'), (6, 'i32', 'exp')], 10, None),
    402: ('BattlePassClaimAnswer', [(2, 'i32', 'flag')], 6, None),
    403: ('BattlePassClosed', [], 2, None),
    404: ('BattlePassBought', [(2, 'u8', 'bought'), (3, 'i32', 'claimed_paid')], 7, None),
    # Friends and the black list. Statuses 0 to 9 are on-line states, 10 is off-line.
    39: ('FriendList', [(2, 'z4', 'reserved'), (6, 'u32', 'count')], 10, ('records', 'count', FRIEND_ENTRY, 74)),
    40: ('FriendOnline', [(2, 'z4', 'reserved'), (6, 'u8', 'answered'), (7, 't33', 'info_text'), (40, 'u32', 'status'),
                          (44, 'u32', 'serial'), (48, 'b11', 'details'), (59, 'b41', 'values'), (100, 't33', 'name')],
         133, None),
    41: ('FriendRequest', [(2, 'z4', 'reserved'), (6, 'u16', 'result'), (8, 't33', 'name')], 41, None),
    42: ('FriendAdded', [(2, 'z4', 'reserved'), (6, 'u16', 'result'), (8, 'u32', 'serial'), (12, 't33', 'info_text'),
                         (45, 't33', 'name'), (78, 'u32', 'status'), (82, 'b11', 'details'), (93, 'b41', 'values')],
         134, None),
    43: ('FriendNotice', [(2, 'z4', 'reserved'), (6, 't33', 'name')], 39, None),
    44: ('FriendStatus', [(2, 'z4', 'reserved'), (6, 'u32', 'serial'), (10, 't33', 'info_text'), (43, 'i32', 'info_value'),
                          (47, 'u32', 'status')], 51, None),
    45: ('FriendRemoved', [(2, 'z4', 'reserved'), (6, 'u32', 'serial')], 10, None),
    46: ('FriendOffline', [(2, 'z4', 'reserved'), (6, 'u32', 'serial')], 10, None),
    47: ('FriendProfile', [(2, 'z4', 'reserved'), (6, 'u32', 'serial'), (10, 'b41', 'values')], 51, None),
    64: ('BlackList', [(2, 'z4', 'reserved'), (6, 'u32', 'count')], 10, ('names', 'count')),
    # The player trade: another player's request, the window opening with the partner's name, the
    # completed trade, the partner's lock, an item put into a slot by either side, the partner's
    # money, the end (reason 0: cancelled) and a result line.
    57: ('TradeRequest', [(2, 'u32', 'requester_id'), (6, 't33', 'name')], 39, None),
    58: ('TradeOpen', [], 2, ('text', 'name')),
    68: ('TradeDone', [], 2, None),
    69: ('TradeLocked', [], 2, None),
    70: ('TradeItem', [(2, 't33', 'name'), (35, 'u32', 'slot'), (39, ('sub', ITEM_RECORD, ITEM_SIZE), 'item')], 124,
         ('extra', 'item')),
    71: ('TradeMoney', [(2, 'u32', 'amount')], 6, None),
    72: ('TradeClose', [(2, 'u8', 'reason')], 3, None),
    73: ('TradeResult', [], 2, ('text', 'name')),
    # The NPC shop, making and repair: the shop opened (its shop id), a good refreshed (its item
    # id), the making window (kind), one making step (success, recipe), the making's end, the
    # repair window (kind, voice flag) and its closing.
    52: ('NpcShopOpen', [(2, 'u32', 'shop_id')], 6, None),
    53: ('NpcShopRefresh', [(2, 'u32', 'item_id')], 6, None),
    # The own stall: its confirmed content (sell entries by serial, buy entries by item id), its
    # closing, a sale from it (51) and a purchase by it (74).
    48: ('StallItemList', [(2, 'u32', 'sells'), (6, 'u32', 'buys')], 10, ('custom', _stall_tail, _stall_read, _stall_counts)),
    # Another player's stall: its owner, the sell records (each with the item's record) and the buy
    # records.
    50: ('SaleTradeOpen', [(2, 't33', 'owner'), (35, 'u32', 'sells'), (39, 'u32', 'buys')], 43,
         ('custom', _sale_trade_tail, _sale_trade_read, _sale_trade_counts)),
    49: ('StallClose', [], 2, None),
    51: ('StallSellUpdate', [(2, 'u64', 'key'), (10, 'u32', 'count')], 14, None),
    74: ('StallBuyUpdate', [(2, 'u64', 'key'), (10, 'u32', 'count')], 14, None),
    75: ('MakeOpen', [(2, 'u8', 'kind')], 3, None),
    76: ('MakeResult', [(2, 'u8', 'success'), (3, 'u32', 'recipe_id')], 7, None),
    77: ('MakeDone', [], 2, None),
    79: ('RepairOpen', [(2, 'u8', 'kind'), (3, 'u8', 'voice')], 4, None),
    109: ('RepairClose', [], 2, None),
    # The collection book: the slot mask (bit type x 4 + page: a fifth slot), eight counts, then
    # the codes of types 0 to 7 in turn; "codes" holds one list a type, "counts" defaults to
    # their lengths. A code: page in bits 30-31, key 20-29, slot 17-19, value 0-16.
    342: ('CollectionData', [(2, 'u32', 'slot_mask'), (6, 'u16*8', 'counts')], 22, ('groups', 'counts', 'codes')),
    # The server's words: NPC talk (options, text slots and rewards), an action's result, the
    # picture challenge, the second password's answer and keypad pictures, the notice boxes and
    # the notice value, the auto-fight check's stop, the banner text and the server's options.
    18: ('NpcTalk', [(2, 'u32', 'talk_id'), (6, 'u16', 'face'), (8, 'u8', 'string_count'), (9, 'u8', 'option_count'),
                     (10, 'u8', 'reward_byte')], 11, ('talk',)),
    82: ('ActionResult', [(2, 'z4', 'reserved'), (6, 'u16', 'code')], 8, None),
    94: ('Captcha', [(2, 'u32', 'a'), (6, 'u32', 'b'), (10, 'u32', 'size')], 14, ('counted', 'size', 'picture', 'hex', None)),
    99: ('SafeVerifyResult', [(2, 'u16', 'result'), (4, 'i32', 'lockout')], 8, None),
    # The item mall: its records (with a flags byte other than 0: a count and the records), one
    # record's update value, the mall bag, the point balance, the mall record list's text.
    95: ('AutoMallData', [(2, 'u8', 'flags')], 3, ('flagged_records', 'flags', 'count', MALL_RECORD, MALL_RECORD_SIZE)),
    96: ('MallItemUpdate', [(2, 'u32', 'mall_id'), (6, 'i32', 'value')], 10, None),
    97: ('MallBagList', [(2, 'u8', 'count')], 3, ('records', 'count', MALL_BAG_ENTRY, MALL_BAG_ENTRY_SIZE)),
    98: ('MallPoints', [(2, 'u32', 'balance')], 6, None),
    435: ('MallRecordList', [(2, 'i32', 'total'), (6, 'i32', 'count')], 10,
          ('records', 'count', PENDING_COIN, PENDING_COIN_SIZE)),
    # The store: a transaction's answer, a chunk of the product list, the store token's answer,
    # the bag rent's result, the top-up guide.
    420: ('SteamTxnAck', [(2, 'i32', 'result'), (6, 'i32', 'a'), (10, 'i32', 'b')], 14, None),
    427: ('IapProductList', [(2, 'i32', 'offset'), (6, 'i32', 'total'), (10, 'i32', 'count'), (14, 'u8', 'purchase_enabled')],
          15, ('records', 'count', IAP_PRODUCT, IAP_PRODUCT_SIZE)),
    428: ('PlatformTokenReply', [(2, 'i32', 'result')], 6, ('text', 'url')),
    429: ('BagRent', [(2, 'u16', 'text_id')], 4, None),
    434: ('TopupGuide', [], 2, None),
    100: ('SafeVerifyPictures', [(2, 'u32*10', 'sizes')], 42, ('frames', 'frames')),
    103: ('NoticeBox', [], 2, ('text', 'text')),
    104: ('NoticeWatchSet', [(2, 'z4', 'reserved'), (6, 'u32', 'value')], 10, None),
    105: ('NoticeBox2', [(2, 'u32', 'value')], 6, ('text', 'text')),
    106: ('NoticeWatchOn', [(2, 'u32', 'value')], 6, None),
    107: ('NoticeWatchOff', [], 2, None),
    108: ('AutoFightCheckStop', [], 2, None),
    111: ('Noop', [], 2, None),
    380: ('ServerText', [(2, 'i32', 'text_id'), (6, 'u16', 'selector')], 8, ('text', 'text')),
    381: ('ServerOption', [(2, 'u16', 'value')], 4, None),
    382: ('ToggleOption', [], 2, None),
    # The quiz: the join window (open 0 closes it), the quiz window with its key (b32: the key's
    # bytes in hex), a question whose text is six parts enciphered with the key and joined by
    # QUIZ_SEPARATOR (question, three answers, category, a closing part), right and wrong answers,
    # a ranking entry, the score sheet (ten values), an answer's result and the counter text.
    353: ('QuizNoop', [], 2, None),
    354: ('QuizJoin', [(2, 'u32', 'seconds'), (6, 'z3', 'reserved'), (9, 'u8', 'open')], 10, None),
    355: ('QuizQuestion', [(2, 'u32', 'question_id'), (6, 'u32', 'key_answer'), (10, 'u32', 'first_counter'),
                           (14, 'u32', 'second_counter'), (18, 'u32', 'question_index')], 22, ('text', 'text')),
    356: ('QuizStart', [(2, 'u8', 'open')], 3, ('variant', 'open', {
        0: [], 1: [(0, 'u32', 'first_counter'), (4, 'u32', 'second_counter'), (8, 'u32', 'first_text'),
                   (12, 'u32', 'second_text'), (16, 'b32', 'key')]})),
    357: ('QuizAnswerRight', [(2, 'z1', 'reserved'), (3, 'u32', 'value')], 7, None),
    358: ('QuizAnswerWrong', [(2, 'z1', 'reserved'), (3, 'u32', 'value')], 7, None),
    359: ('QuizRank', [(2, 'u32', 'total'), (6, 'u32', 'key'), (10, 't33', 'name'), (43, 'u32', 'score')], 47, None),
    360: ('QuizScores', [(2, 'u32*10', 'values')], 42, None),
    361: ('QuizInfo', [(2, 'u32', 'result'), (6, 'u32', 'first_text'), (10, 'u32', 'second_text')], 14, None),
    365: ('QuizMessage', [(2, 'u32', 'value')], 6, None),
    # The server's clock (seconds since 1970), message 350 (nothing), a member record (index 1 to
    # 70), the farm statistics (close 1 carries no values), the word-prize window and the
    # vote-draw list (five {item id, count} pairs and a number a record).
    93: ('ServerTime', [(2, 'u32', 'server_time')], 6, None),
    # An object's cell corrected; the battle board (the crystal switch and its two scores, the
    # resource switch and its five values, the last one 32-bit); the own character's whole quest
    # list (the records of message 34); the done times of repeatable quests.
    3: ('ObjectCellSync', [(2, 'u32', 'server_id'), (6, 'u32', 'cell_x'), (10, 'u32', 'cell_y')], 14, None),
    315: ('StageParams', [(2, 'u8', 'crystal_on'), (3, 'u8*2', 'crystal'), (5, 'u8', 'resource_on'), (6, 'u8*4', 'resource'),
                          (10, 'i32', 'last_resource')], 14, None),
    33: ('QuestList', [(2, 'u32', 'count')], 6, ('records', 'count', QUEST_CHANGE, 18)),
    413: ('QuestCooldowns', [(2, 'u32', 'count'), (6, 'i32', 'repeat_count')], 10,
          ('records', 'count', [(0, 'u16', 'quest_id'), (2, 'u32', 'time')], 6)),
    350: ('Noop350', [], 2, None),
    351: ('RecordSlot', [(2, 'u32', 'index'), (6, 'u32', 'member_id'), (10, 'u32*6', 'values'), (34, 'u8*3', 'bytes')],
          37, None),
    352: ('FarmStats', [(2, 'u8', 'close')], 3, ('variant', 'close', {0: [(0, 'u32*6', 'values')], 1: []})),
    316: ('WordPrize', [], 2, None),
    437: ('VoteDrawList', [(2, 'u16', 'count')], 4, ('records', 'count', [(0, 'u32*10', 'pairs'), (40, 'u16', 'number')], 42)),
    # Guild territory: the totem window (level 0 to 7, up to five skills, refresh_only 1 only
    # refreshes an open window), the owners of regions by region key, the final tower's countdown
    # (signed seconds), its second phase and its end; the daily event: an update whose value at
    # 62 names the entry shown, the data for its control, the windows with a help text, and the
    # statistics by kind (5: two values, 6: four).
    302: ('TotemUpdate', [(2, 'u32', 'server_id'), (6, 'u32', 'state_flags'), (10, 'u32', 'cell_x'), (14, 'u32', 'cell_y'),
                          (18, 'u8', 'facing'), (19, 'u32', 'object_id'), (23, 'u8', 'relation'), (24, 'z1', 'unread'),
                          (25, 'i32', 'level'), (29, 'z1', 'unread2'), (30, 'u16', 'npc_id'), (32, 'z16', 'unread3'),
                          (48, 't33', 'caption'), (81, 'i32', 'hp'), (85, 'i32', 'max_hp'), (89, 'i32', 'bar_value'),
                          (93, 'i32', 'bar_range')], 97, None),
    304: ('TowerBase', [(2, 'u32', 'server_id'), (6, 'u32', 'state')], 10, None),
    306: ('TotemClose', [(2, 'u32', 'server_id')], 6, None),
    303: ('TotemInfo', [(2, 'u32', 'server_id'), (6, 'u32', 'relation'), (10, 't33', 'name'), (43, 'i32', 'a'),
                        (47, 'i32', 'b'), (51, 'i32', 'level'), (55, 'i32', 'c'), (59, 'u8', 'refresh_only'),
                        (60, 'u32*5', 'skills'), (80, 'u32', 'skill_count')], 84, None),
    305: ('OwnerRecords', [(2, 'u16', 'count')], 4,
          ('records', 'count', [(0, 'u32', 'key'), (4, 'u32', 'a'), (8, 'u32', 'b'), (12, 't33', 'name')], 45)),
    362: ('FinalTowerTimer', [(2, 'i32', 'seconds')], 6, None),
    363: ('FinalTowerClose', [], 2, None),
    364: ('FinalTowerTimer2', [(2, 'i32', 'seconds')], 6, None),
    343: ('DailyEventUpdate', DAILY_EVENT_FIELDS, 74, None),
    344: ('DailyEventData', DAILY_EVENT_FIELDS, 74, None),
    345: ('DailyEventOpen', [(2, 'u32', 'help_text')], 6, None),
    346: ('DailyEventStats', [(2, 'u32', 'kind')], 6, ('variant', 'kind', {5: [(0, 'u32*2', 'values')],
                                                                       6: [(0, 'u32*4', 'values')], 0: []})),
    347: ('DailyEventStatsOpen', [], 2, None),
    348: ('DailyEventStatsUpdate', [(2, 'u32', 'kind')], 6, ('variant', 'kind', {5: [(0, 'u32*2', 'values')],
                                                                              6: [(0, 'u32*4', 'values')], 0: []})),
    # The own guild: an event (the subject is a character id, a rank index or a stage id by event),
    # the notice, the guild block, the member list, an invitation and the guild check (a non-zero
    # byte at 135 asks for guild command 17 at once).
    83: ('GuildEvent', [(2, 'u32', 'subject'), (6, 'z4', 'unread'), (10, 'u8', 'event'), (11, 't33', 'name'),
                        (44, 'u32', 'a'), (48, 'u32', 'b')], 52, None),
    84: ('GuildNotice', [(2, 'z4', 'reserved')], 6, ('text', 'notice')),
    85: ('GuildData', [(2, 'z4', 'reserved'), (6, ('sub', GUILD_BLOCK, 240), 'block')], 246, None),
    86: ('GuildMemberList', [(2, 'z4', 'reserved'), (6, 'u8', 'count')], 7, ('records', 'count', GUILD_MEMBER, 53)),
    87: ('GuildInvite', [(2, 'z4', 'reserved'), (6, 't33', 'inviter')], 39, ('text', 'guild')),
    90: ('GuildCheck', [(2, 'z133', 'unread'), (135, 'u8', 'ask')], 136, None),
    # The guild applications: every list (paged records), a guild's information, the answer to an
    # application, one browsing page, a search's result and the applications to the own guild.
    421: ('GuildApplyList', [(2, 'z4', 'reserved'), (6, 'u32', 'count')], 10, ('records', 'count', GUILD_APPLY_PAGED, 60)),
    422: ('GuildApplyInfo', [(2, 'z4', 'reserved'), (6, 't33', 'guild')], 39, ('text', 'text')),
    423: ('GuildApplyAnswer', [(2, 'z4', 'reserved'), (6, 'u8', 'applied'), (7, 'u32', 'result'),
                              (11, ('sub', GUILD_APPLY_ENTRY, 56), 'entry')], 67, None),
    424: ('GuildApplyPage', [(2, 'z4', 'reserved'), (6, 'u32', 'page'), (10, 'u32', 'count')], 14,
          ('records', 'count', GUILD_APPLY_ENTRY, 56)),
    425: ('GuildApplyFound', [(2, 'z4', 'reserved'), (6, ('sub', GUILD_APPLY_ENTRY, 56), 'entry')], 62, None),
    # The hit parade: one ranking's entries (type, row, signed column), a ranking page of the house
    # windows (row 4) and a house ranking (index 0 or 1).
    307: ('HitParadeEntry', [(2, 'z4', 'unread'), (6, 'u8', 'type'), (7, 'u8', 'row'), (8, 'i32', 'column'),
                             (12, 'u16', 'count')], 14, ('records', 'count', RANKING_ENTRY, 65)),
    331: ('HitParadeList', [(2, 'u8', 'type'), (3, 'i32', 'column'), (7, 'u16', 'count')], 9,
          ('records', 'count', RANKING_PAGE_ENTRY, 49)),
    332: ('HitParadeHouseList', [(2, 'u8', 'index'), (3, 'u16', 'count')], 5, ('records', 'count', HOUSE_RANKING_ENTRY, 48)),
    # Guild versus guild: the battle list, the guild's battle information, the rank list, the
    # points shop and a side's name inside a battle.
    371: ('GvGUpdate1', [(2, 'u32', 'count')], 6, ('records', 'count', GVG_BATTLE, 40)),
    372: ('GvGUpdate2', GVG_INFO, 305, None),
    373: ('GvGUpdate3', [(2, 'u32', 'count')], 6, ('records', 'count', GVG_RANK, 45)),
    374: ('GvGUpdate4', [(2, 'u32', 'count')], 6, ('records', 'count', GVG_GOOD, 12)),
    375: ('GvGBattlefield', [(2, 'u16', 'side'), (4, 't32', 'name')], 36, None),
    426: ('GuildApplyReview', [(2, 'z4', 'reserved'), (6, 'u32', 'count')], 10, ('records', 'count', GUILD_APPLICANT, 48)),
}
QUIZ_SEPARATOR = 'lIadQOdr'
TALK_REWARDS = 6
for _mid, (_name, _header, _keys) in MODULES.items():
    SERVER[_mid] = (_name, MODULE_ENVELOPE, 6, ('module', _header, _keys))


def _payload_spec(keys, key):
    return keys[key] if key in keys else keys.get(None)


def _element_bytes(element, value):
    if isinstance(element, str):
        return struct.pack(INT[element], int(value))
    r = bytearray(layout_size(element))
    pack_layout(r, 0, element, value)
    return bytes(r)


def _encode_payload(spec, entry):
    if not isinstance(spec, tuple):
        r = bytearray(layout_size(spec))
        pack_layout(r, 0, spec, entry)
        return bytes(r)
    out = b''
    for part in spec[1]:
        if part[0] == 'fields' or (part[0] == 'when' and int(entry.get(part[1], 0)) >= 1):
            layout = part[1] if part[0] == 'fields' else part[2]
            r = bytearray(layout_size(layout))
            pack_layout(r, 0, layout, entry)
            out += bytes(r)
        elif part[0] == 'list':
            values = entry.get(part[1], [])
            out += struct.pack('<i', int(entry.get(part[1] + '_count', len(values))))
            out += b''.join(_element_bytes(part[2], v) for v in values)
        elif part[0] == 'bytes':
            out += bytes(int(b) & 0xFF for b in entry.get(part[1], []))
    return out


def _decode_payload(spec, data, at, header, mid):
    """The payload's fields and the offset after it; raises ValueError when it runs past the end."""
    def need(n):
        if at + n > len(data):
            raise ValueError('message %d: module payload past the end' % mid)
    if not isinstance(spec, tuple):
        need(layout_size(spec))
        return unpack_layout(data, at, spec), at + layout_size(spec)
    out = {}
    for part in spec[1]:
        if part[0] == 'fields' or (part[0] == 'when' and out.get(part[1], 0) >= 1):
            layout = part[1] if part[0] == 'fields' else part[2]
            need(layout_size(layout))
            out.update(unpack_layout(data, at, layout))
            at += layout_size(layout)
        elif part[0] == 'list':
            need(4)
            (n,) = struct.unpack_from('<i', data, at)
            at += 4
            width = struct.calcsize(INT[part[2]]) if isinstance(part[2], str) else layout_size(part[2])
            values = []
            for _ in range(max(n, 0)):
                need(width)
                values.append(struct.unpack_from(INT[part[2]], data, at)[0] if isinstance(part[2], str)
                              else unpack_layout(data, at, part[2]))
                at += width
            out[part[1]] = values
        elif part[0] == 'bytes':
            n = int(header.get(part[2], 0)) & 0xFFFF if header else 0
            need(n)
            out[part[1]] = list(data[at:at + n])
            at += n
    return out, at


def _module_tail(tail, obj):
    header_layout, keys = tail[1], tail[2]
    out = b''
    if header_layout and int(obj.get('size', 4 + layout_size(header_layout))) - 4 > 0:
        r = bytearray(layout_size(header_layout))
        pack_layout(r, 0, header_layout, obj.get('header', {}))
        out += bytes(r)
    entries = obj.get('entries', [])
    out += struct.pack('<i', int(obj.get('count', len(entries))))
    for e in entries:
        absent = int(e.get('absent', 0))
        out += struct.pack('<IB', int(e['key']), absent)
        spec = _payload_spec(keys, int(e['key']))
        if absent != 1 and spec:
            out += _encode_payload(spec, e)
    return out


class EncodeError(Exception):
    pass


def fixed_length(mid):
    """The length of a message's fixed part as its layout gives it; raises ValueError when the
    stated length disagrees with the layout's fields."""
    name, layout, length, tail = SERVER[mid]
    extent = max(layout_size(layout), 2)  # the id at least
    if extent != length:
        raise ValueError('message %d (%s): its length %d disagrees with its layout, whose fields end at %d'
                         % (mid, name, length, extent))
    return extent


def layout_length(mid, obj):
    """The length that a message with these values has by its layout: the fixed part and the
    tail as counted from the values (names and short texts are fixed fields of the fixed part;
    only the tail's text runs to the end)."""
    tail = SERVER[mid][3]
    n = fixed_length(mid)
    if not tail:
        return n
    if tail[0] == 'text':
        return n + len(_b(obj.get(tail[1], ''))) + 1
    if tail[0] == 'records':
        return n + tail[3] * len(obj.get('records', []))
    if tail[0] == 'flagged_records':
        return n + (4 + tail[4] * len(obj.get('records', [])) if int(obj.get(tail[1], 0)) else 0)
    if tail[0] == 'names':
        return n + sum(len(_b(name)) + 1 for name in obj.get('names', []))
    if tail[0] == 'members':
        return n + sum(len(encode_member(m)) for m in obj.get('members', []))
    if tail[0] == 'items':
        return n + sum(int(_items_lead(tail)) + ITEM_SIZE + len(_extra(i)) for i in obj.get('items', []))
    if tail[0] == 'extra':
        return n + len(_extra(obj.get(tail[1], {})))
    if tail[0] == 'changes':
        return n + sum(len(encode_change(c)) for c in obj.get('changes', []))
    if tail[0] == 'module':
        return n + len(_module_tail(tail, obj))
    if tail[0] == 'counted':
        return n + len(_counted_tail(tail, obj))
    if tail[0] == 'groups':
        return n + 4 * sum(len(g) for g in obj.get(tail[2], []))
    if tail[0] == 'talk':
        return n + len(_talk_tail(obj))
    if tail[0] == 'frames':
        return n + sum(len(f) for f in _frames_bytes(obj))
    if tail[0] == 'custom':
        return n + len(tail[1](obj))
    sub = tail[2].get(int(obj.get(tail[1], 0)))
    return n + (layout_size(sub) if sub is not None else 0)


def _counted_bytes(tail, obj):
    value = obj.get(tail[2], '')
    return bytes.fromhex(value) if tail[3] == 'hex' else _b(value)


def _counted_tail(tail, obj):
    out = _counted_bytes(tail, obj)
    if tail[4]:
        out += _b(obj.get(tail[4], '')) + b'\0'
    return out


def _extra(item):
    extra = item.get('extra', '')
    return bytes.fromhex(extra) if isinstance(extra, str) else bytes(extra)


def encode_member(member):
    """A member entry: its 40 bytes, then its tail (hex "tail", else the value and flag)."""
    tail = bytes.fromhex(member['tail']) if 'tail' in member else \
        struct.pack('<IB', int(member.get('value', 0)) & 0xFFFFFFFF, int(member.get('flag', 0)) & 0xFF)
    rec = dict(member)
    rec.setdefault('tail_length', len(tail))
    out = bytearray(MEMBER_ENTRY_SIZE)
    pack_layout(out, 0, MEMBER_ENTRY, rec)
    return bytes(out) + tail


def encode_item(item, lead=True):
    extra = _extra(item)
    rec = dict(item, extra_length=len(extra))
    buf = bytearray(ITEM_SIZE)
    pack_layout(buf, 0, ITEM_RECORD, rec)
    return (bytes([int(item.get('lead', 1))]) if lead else b'') + bytes(buf) + extra


def _talk_defaults(obj):
    """Message 18's counts from its lists unless given: the option count, two strings a text
    pair (plus any lone strings), the reward byte (bit 7 select, the low bits the count)."""
    obj.setdefault('option_count', len(obj.get('options', [])))
    obj.setdefault('string_count', 2 * len(obj.get('texts', [])) + len(obj.get('lone', [])))
    obj.setdefault('reward_byte', (0x80 if obj.get('select_reward') else 0) | len(obj.get('rewards', [])))


def _talk_tail(obj):
    options = [int(v) for v in obj.get('options', [])]
    out = b''.join(struct.pack('<I', v) for v in options) + bytes(4 * len(options))
    for slot, text in obj.get('texts', []):
        out += _b(str(slot)) + b'\0' + _b(text) + b'\0'
    for text in obj.get('lone', []):
        out += _b(text) + b'\0'
    rewards = list(obj.get('rewards', []))[:TALK_REWARDS]
    rewards += [[0, 0]] * (TALK_REWARDS - len(rewards))
    if obj.get('no_rewards'):
        return out
    return out + b''.join(struct.pack('<II', int(i), int(n)) for i, n in rewards)


def _frames_bytes(obj):
    return [bytes.fromhex(f) for f in obj.get('frames', [])]


def _items_lead(tail):
    return len(tail) < 4 or tail[3]


def encode_change(change):
    """One change of message 27: kind 1 an item record (its kind byte leads it), kind 2 a
    deletion {2, container, 4 bytes, slot}, any other kind the kind byte alone."""
    kind = int(change.get('kind', 1))
    if kind == 1:
        return encode_item(dict(change.get('item', {}), lead=1))
    if kind == 2:
        return struct.pack('<BB4xH', 2, int(change.get('container', 1)), int(change.get('slot', 0)))
    return bytes([kind & 0xFF])


def encode_server(mid, obj):
    """A server message (from its id on) from a JSON object; "truncate": N cuts the result."""
    if mid not in SERVER:
        raise EncodeError('no encoder for server message %d' % mid)
    name, layout, length, tail = SERVER[mid]
    try:
        length = fixed_length(mid)
    except ValueError as e:
        raise EncodeError(str(e))
    obj = dict(obj)
    if tail and tail[0] == 'module':
        obj.setdefault('size', 4 + layout_size(tail[1]))
    if tail and tail[0] in ('records', 'items', 'changes', 'names', 'members'):
        obj.setdefault(tail[1], len(obj.get(tail[0], [])))
    if tail and tail[0] == 'custom' and len(tail) > 3:
        tail[3](obj)
    if tail and tail[0] == 'counted':
        obj.setdefault(tail[1], len(_counted_bytes(tail, obj)))
    if tail and tail[0] == 'groups':
        groups = list(obj.get(tail[2], []))
        if len(groups) > 8:
            raise EncodeError('message %d: %d code groups, at most 8' % (mid, len(groups)))
        obj.setdefault(tail[1], [len(g) for g in groups] + [0] * (8 - len(groups)))
    if tail and tail[0] == 'talk':
        _talk_defaults(obj)
    if tail and tail[0] == 'frames':
        frames = _frames_bytes(obj)
        obj.setdefault('sizes', [len(f) for f in frames] + [0] * (10 - len(frames)))
    if tail and tail[0] == 'extra':
        record = dict(obj.get(tail[1], {}))
        record['extra_length'] = len(_extra(record))
        obj[tail[1]] = record
    buf = bytearray(length)
    struct.pack_into('<H', buf, 0, mid)
    pack_layout(buf, 0, layout, obj)
    data = bytes(buf)
    if tail:
        if tail[0] == 'text':
            data += _b(obj.get(tail[1], '')) + b'\0'
        elif tail[0] == 'records':
            for rec in obj.get('records', []):
                r = bytearray(tail[3])
                pack_layout(r, 0, tail[2], rec)
                data += bytes(r)
        elif tail[0] == 'flagged_records' and int(obj.get(tail[1], 0)):
            records = obj.get('records', [])
            data += struct.pack('<I', int(obj.get(tail[2], len(records))) & 0xFFFFFFFF)
            for rec in records:
                r = bytearray(tail[4])
                pack_layout(r, 0, tail[3], rec)
                data += bytes(r)
        elif tail[0] == 'names':
            data += b''.join(_b(name) + b'\0' for name in obj.get('names', []))
        elif tail[0] == 'members':
            data += b''.join(encode_member(m) for m in obj.get('members', []))
        elif tail[0] == 'items':
            data += b''.join(encode_item(i, _items_lead(tail)) for i in obj.get('items', []))
        elif tail[0] == 'extra':
            data += _extra(obj.get(tail[1], {}))
        elif tail[0] == 'changes':
            data += b''.join(encode_change(c) for c in obj.get('changes', []))
        elif tail[0] == 'module':
            data += _module_tail(tail, obj)
        elif tail[0] == 'counted':
            data += _counted_tail(tail, obj)
        elif tail[0] == 'groups':
            data += b''.join(struct.pack('<I', int(c) & 0xFFFFFFFF) for g in obj.get(tail[2], []) for c in g)
        elif tail[0] == 'talk':
            data += _talk_tail(obj)
        elif tail[0] == 'frames':
            data += b''.join(_frames_bytes(obj))
        elif tail[0] == 'custom':
            data += tail[1](obj)
        elif tail[0] == 'variant':
            sub = tail[2].get(int(obj.get(tail[1], 0)))
            if sub is None:
                raise EncodeError('message %d has no form for %s %s' % (mid, tail[1], obj.get(tail[1])))
            r = bytearray(layout_size(sub))
            pack_layout(r, 0, sub, obj)
            data += bytes(r)
    # The read-back: what was encoded has the length its layout gives (a cut sample excepted).
    if len(data) != layout_length(mid, obj):
        raise EncodeError('message %d: encoded %d bytes, its layout gives %d' % (mid, len(data), layout_length(mid, obj)))
    if 'truncate' in obj:
        data = data[:int(obj['truncate'])]
    return data


def decode_server(data):
    """The fields of a server message (from its id on); raises ValueError when it is short or its
    tail disagrees with its counts."""
    data = bytes(data)
    if len(data) < 2:
        raise ValueError('no id')
    (mid,) = struct.unpack_from('<H', data, 0)
    if mid not in SERVER:
        raise ValueError('unknown server message %d' % mid)
    name, layout, length, tail = SERVER[mid]
    length = fixed_length(mid)
    if len(data) < length:
        raise ValueError('message %d: %d bytes, its fixed part is %d' % (mid, len(data), length))
    out = {'id': mid, 'message': name}
    out.update(unpack_layout(data, 0, layout))
    at = length
    if tail:
        if tail[0] == 'text':
            z = data.find(b'\0', at)
            if z != len(data) - 1:
                raise ValueError('message %d: the text does not end with the message' % mid)
            out[tail[1]] = _s(data[at:z])
            at = len(data)
        elif tail[0] == 'records':
            recs = []
            for _ in range(out[tail[1]]):
                if at + tail[3] > len(data):
                    raise ValueError('message %d: record past the end' % mid)
                recs.append(unpack_layout(data, at, tail[2]))
                at += tail[3]
            out['records'] = recs
        elif tail[0] == 'flagged_records':
            if out[tail[1]]:
                if at + 4 > len(data):
                    raise ValueError('message %d: no record count' % mid)
                (count,) = struct.unpack_from('<I', data, at)
                at += 4
                out[tail[2]] = count
                recs = []
                for _ in range(count):
                    if at + tail[4] > len(data):
                        raise ValueError('message %d: record past the end' % mid)
                    recs.append(unpack_layout(data, at, tail[3]))
                    at += tail[4]
                out['records'] = recs
        elif tail[0] == 'names':
            names = []
            for _ in range(out[tail[1]]):
                z = data.find(b'\0', at)
                if z < 0:
                    raise ValueError('message %d: name past the end' % mid)
                names.append(_s(data[at:z]))
                at = z + 1
            out['names'] = names
        elif tail[0] == 'members':
            members = []
            for _ in range(out[tail[1]]):
                if at + MEMBER_ENTRY_SIZE > len(data):
                    raise ValueError('message %d: member entry past the end' % mid)
                member = unpack_layout(data, at, MEMBER_ENTRY)
                n = member['tail_length']
                if at + MEMBER_ENTRY_SIZE + n > len(data):
                    raise ValueError('message %d: member tail past the end' % mid)
                tail_bytes = data[at + MEMBER_ENTRY_SIZE:at + MEMBER_ENTRY_SIZE + n]
                if n >= 5:
                    member['value'], member['flag'] = struct.unpack_from('<IB', tail_bytes, 0)
                member['tail'] = tail_bytes.hex()
                members.append(member)
                at += MEMBER_ENTRY_SIZE + n
            out['members'] = members
        elif tail[0] == 'items':
            items = []
            lead = int(_items_lead(tail))
            count = out[tail[1]] % tail[2] if len(tail) > 2 and tail[2] else out[tail[1]]
            for _ in range(count):
                if at + lead + ITEM_SIZE > len(data):
                    raise ValueError('message %d: item record past the end' % mid)
                item = {'lead': data[at]} if lead else {}
                item.update(unpack_layout(data, at + lead, ITEM_RECORD))
                n = item['extra_length']
                if at + lead + ITEM_SIZE + n > len(data):
                    raise ValueError('message %d: extra data past the end' % mid)
                item['extra'] = data[at + lead + ITEM_SIZE:at + lead + ITEM_SIZE + n].hex()
                items.append(item)
                at += lead + ITEM_SIZE + n
            out['items'] = items
        elif tail[0] == 'extra':
            n = out[tail[1]]['extra_length']
            if at + n > len(data):
                raise ValueError('message %d: extra data past the end' % mid)
            out[tail[1]]['extra'] = data[at:at + n].hex()
            at += n
        elif tail[0] == 'changes':
            changes = []
            for _ in range(out[tail[1]]):
                if at >= len(data):
                    raise ValueError('message %d: change past the end' % mid)
                kind = data[at]
                if kind == 1:
                    if at + 1 + ITEM_SIZE > len(data):
                        raise ValueError('message %d: item record past the end' % mid)
                    item = unpack_layout(data, at + 1, ITEM_RECORD)
                    n = item['extra_length']
                    if at + 1 + ITEM_SIZE + n > len(data):
                        raise ValueError('message %d: extra data past the end' % mid)
                    item['extra'] = data[at + 1 + ITEM_SIZE:at + 1 + ITEM_SIZE + n].hex()
                    changes.append({'kind': 1, 'item': item})
                    at += 1 + ITEM_SIZE + n
                elif kind == 2:
                    if at + 8 > len(data):
                        raise ValueError('message %d: deletion past the end' % mid)
                    container, slot = struct.unpack_from('<B4xH', data, at + 1)
                    changes.append({'kind': 2, 'container': container, 'slot': slot})
                    at += 8
                else:
                    changes.append({'kind': kind})
                    at += 1
            out['changes'] = changes
        elif tail[0] == 'module':
            if out['size'] - 4 > 0:
                size = layout_size(tail[1])
                if at + size > len(data):
                    raise ValueError('message %d: module header past the end' % mid)
                out['header'] = unpack_layout(data, at, tail[1])
                at += size
            if at + 4 > len(data):
                raise ValueError('message %d: no entry count' % mid)
            (count,) = struct.unpack_from('<i', data, at)
            at += 4
            entries = []
            for _ in range(max(count, 0)):
                if at + 5 > len(data):
                    raise ValueError('message %d: module entry past the end' % mid)
                key, absent = struct.unpack_from('<IB', data, at)
                at += 5
                entry = {'key': key, 'absent': absent}
                spec = _payload_spec(tail[2], key)
                if absent != 1 and spec:
                    fields, at = _decode_payload(spec, data, at, out.get('header'), mid)
                    entry.update(fields)
                entries.append(entry)
            out['entries'] = entries
        elif tail[0] == 'counted':
            n = out[tail[1]]
            if at + n > len(data):
                raise ValueError('message %d: %s of %d bytes past the end' % (mid, tail[2], n))
            raw = data[at:at + n]
            out[tail[2]] = raw.hex() if tail[3] == 'hex' else _s(raw)
            at += n
            if tail[4]:
                z = data.find(b'\0', at)
                if z != len(data) - 1:
                    raise ValueError('message %d: the text does not end with the message' % mid)
                out[tail[4]] = _s(data[at:z])
                at = len(data)
        elif tail[0] == 'groups':
            groups = []
            for n in out[tail[1]]:
                if at + 4 * n > len(data):
                    raise ValueError('message %d: codes past the end' % mid)
                groups.append(list(struct.unpack_from('<%dI' % n, data, at)))
                at += 4 * n
            out[tail[2]] = groups
        elif tail[0] == 'talk':
            n = out['option_count']
            if at + 8 * n > len(data):
                raise ValueError('message %d: options past the end' % mid)
            out['options'] = list(struct.unpack_from('<%dI' % n, data, at))
            at += 8 * n
            strings = []
            for _ in range(out['string_count']):
                z = data.find(b'\0', at)
                if z < 0:
                    raise ValueError('message %d: string past the end' % mid)
                strings.append(_s(data[at:z]))
                at = z + 1
            out['texts'] = [[strings[k], strings[k + 1]] for k in range(0, len(strings) - 1, 2)]
            out['lone'] = strings[len(strings) // 2 * 2:]
            out['select_reward'] = out['reward_byte'] >> 7
            if at + 8 * TALK_REWARDS > len(data):
                raise ValueError('message %d: rewards past the end' % mid)
            rewards = [list(struct.unpack_from('<II', data, at + 8 * k)) for k in range(TALK_REWARDS)]
            out['rewards'] = rewards[:out['reward_byte'] & 0x7F]
            at += 8 * TALK_REWARDS
        elif tail[0] == 'frames':
            frames = []
            for size in out['sizes']:
                if at + size > len(data):
                    raise ValueError('message %d: picture past the end' % mid)
                frames.append(data[at:at + size].hex())
                at += size
            out['frames'] = frames
        elif tail[0] == 'custom':
            at = tail[2](data, at, out)
        elif tail[0] == 'variant':
            sub = tail[2].get(out[tail[1]])
            if sub is not None:
                size = layout_size(sub)
                if at + size > len(data):
                    raise ValueError('message %d: short form' % mid)
                out.update(unpack_layout(data, at, sub))
                at += size
        if at != len(data):
            raise ValueError('message %d: %d bytes after its last field' % (mid, len(data) - at))
    elif len(data) != length:
        raise ValueError('message %d: %d bytes, its length is %d' % (mid, len(data), length))
    return out


def param_text(content, params=()):
    """A parameterised message (JSON, content given as text) as bytes: the texts' bytes pass
    through unchanged."""
    doc = {'header': 'pm', 'type': 1, 'content': content}
    if params:
        doc['params'] = [{'index': i, 'type': 1, 'value': v} for i, v in enumerate(params)]
    return json.dumps(doc, ensure_ascii=False, separators=(',', ':')).encode('latin-1', 'replace')


# One valid sample of every server message, each variable part with at least one record; further
# forms of a message as more entries (written as <id>-<n>.bin).
def _item(serial, item_id, slot, count):
    return {'serial': serial, 'item_id': item_id, 'container': 1, 'slot': slot, 'count': count}


# The stall of the map's other player (message 50 answering out-id 36): two herbs and a potion to
# sell, herbs wanted.
DEMO_VIEWED_STALL = {'sell': [{'serial': 0x700000001, 'count': 2, 'price': 40, 'value': 1,
                               'item': _item(0x700000001, 3001, 70, 2)},
                              {'serial': 0x700000002, 'count': 1, 'price': 90, 'value': 2,
                               'item': _item(0x700000002, 3002, 71, 1)}],
                     'buy': [{'item_id': 3001, 'count': 5, 'price': 12, 'value': 3}]}

QUIZ_SAMPLE_KEY = 'QZ7f2Lk9Pw3xR8mB'
# The exchange scenario: the demo's exchange group and the exchanges already made in it.
DEMO_EXCHANGE_GROUP = 1
DEMO_EXCHANGE_USED = {1: 2}
# The PDComp scenario's messages in order (the `pdcomp` command).
DEMO_PDCOMP_SESSION = [
    (368, {'token': 40, 'winning_attrib': 7, 'winning_attrib_value': 120, 'energies': list(range(10, 130, 10)),
           'flag': 1, 'value_d': -2, 'value_e': 5}),
    (369, {'kind': 1, 'a': 8, 'b': 150, 'c': 35}),
    (369, {'kind': 2, 'a': 9, 'b': 160, 'c': (3 << 16) | 4}),
    (369, {'kind': 3, 'a': 11, 'b': 77}),
    (370, {'kind': 1, 'p': 1, 'r': 2, 'q': 3}),
    (370, {'kind': 3, 'p': 1, 'r': 2, 'q': 3, 's': 4, 't': 5, 'u': 6}),
    (370, {'kind': 2, 'p': 1, 'r': 2}),
    (370, {'kind': 5, 'r': 3, 'q': 90}),
    (370, {'kind': 7, 'q': 33}),
    (370, {'kind': 8, 'p': 3101}),
]

SAMPLES = {
    0: [{'text_id': 101}],
    337: [{'exchange_id': 3}],
    338: [{'result': 1}, {'result': 4}, {'result': 5}],
    395: [{'records': [{'key': 301, 'value': 2}, {'key': 302, 'value': 0}]}, {'records': []}],
    368: [{'token': 40, 'winning_attrib': 7, 'winning_attrib_value': 120, 'energies': list(range(10, 130, 10)),
           'flag': 1, 'value_d': -2, 'value_e': 5}],
    369: [{'kind': 1, 'a': 8, 'b': 150, 'c': 35}, {'kind': 2, 'a': 9, 'b': 160, 'c': (3 << 16) | 4},
          {'kind': 2, 'a': 9, 'b': 160, 'c': -1}, {'kind': 3, 'a': 11, 'b': 77}, {'kind': 3, 'a': 12, 'b': 77}],
    370: [{'kind': 1, 'p': 1, 'r': 2, 'q': 3}, {'kind': 2, 'p': 1, 'r': 2},
          {'kind': 3, 'p': 1, 'r': 2, 'q': 3, 's': 4, 't': 5, 'u': 6}, {'kind': 5, 'r': 3, 'q': 90},
          {'kind': 5, 'r': -1, 'q': 90}, {'kind': 7, 'q': 33}, {'kind': 8, 'p': 3101}, {'kind': 6, 'p': 1}],
    390: [{'roulette_id': 1, 'free_count': 1, 'countdown': 0}, {'roulette_id': 1, 'free_count': 0, 'countdown': 90}],
    391: [{'roulette_id': 1, 'code': 0, 'prize_item': 3101, 'prize_count': 2, 'seat_hint': 4},
          {'roulette_id': 1, 'code': -3}],
    392: [{'roulette_id': 1, 'free_count': 0, 'countdown': -1}],
    393: [{'roulette_id': 1, 'result_time': 3000000000, 'prize_item': 3101, 'prize_count': 2, 'token_item': 3100,
           'token_count': 1}],
    405: [{'activities': [{'id': 1, 'conditions': [{'key': 10, 'value': 3}, {'key': 11, 'value': 1 << 32, 'claimed': 1}]},
                          {'id': 2, 'conditions': [{'key': 20, 'value': 5}]}]}, {'activities': []}],
    406: [{'activity_id': 1, 'key': 10, 'value': 7, 'claimed': 0}],
    407: [{'activity_id': 1, 'key': 10, 'result': 0}, {'activity_id': 1, 'key': 11, 'result': 3}],
    409: [{'records': [{'boss_id': 1, 'hour': 20, 'minute': 0, 'second': 0, 'minutes': 30, 'variant': 0},
                       {'boss_id': 2, 'hour': 21, 'minute': 30, 'second': 15, 'minutes': 10, 'variant': 1}]},
          {'records': []}],
    410: [{'kind': 0, 'boss_id': 1, 'hour': 20, 'minutes': 30}, {'kind': 2, 'boss_id': 1, 'hour': 21, 'minutes': 5,
                                                                  'variant': 1},
          {'kind': 1, 'boss_id': 1}, {'kind': 3, 'boss_id': 1}],
    411: [{'rows': [{'key': 1, 'name': 'Ann', 'first': 500, 'second': 3, 'text_index': 1, 'second_name': 'Wolves'},
                    {'key': 2, 'name': 'Bo', 'first': 20, 'second': 1, 'text_index': 2}]}],
    430: [{'records': [{'id': 1, 'list_picture': 16301, 'panel_picture': 16302, 'package_item': 5200, 'first_value': 42,
                        'second_value': 20000005, 'remaining': 3661},
                       {'id': 2, 'remaining': 59}]}, {'records': []}],
    431: [{'offer': {'id': 3, 'list_picture': 16301, 'panel_picture': 16302, 'package_item': 5200, 'first_value': 1,
                     'second_value': 2, 'remaining': 600}}],
    432: [{'offer_id': 1}],
    433: [{'offer_id': 1, 'text_id': 0}, {'offer_id': 2, 'text_id': 805}],
    438: [{'number': 1, 'result': 1}, {'number': 4294967295, 'result': 0}],
    396: [{'state': 2}, {'state': 0}],
    397: [{'season_id': 1, 'level': 3, 'exp': 40, 'claimed_free': 2, 'claimed_paid': 1, 'pass_bought': 1, 'closed': 0,
           'daily_fixed': [{'id': 1, 'value': 2}, {'id': 2, 'value': 5}], 'daily_random': [{'id': 4, 'value': 1}],
           'weekly_fixed': [{'id': 7, 'value': 3}], 'weekly_random': [{'id': 8, 'value': 0}, {'id': 9, 'value': 2}]}],
    398: [{'period': 1, 'fixed': [{'id': 1, 'value': 5}], 'random': [{'id': 5, 'value': 1}]},
          {'period': 2, 'fixed': [{'id': 7, 'value': 7}], 'random': [{'id': 9, 'value': 1}]}],
    399: [{'kind': 2, 'task_id': 4, 'value': 3}],
    400: [{'track': 1, 'level': 3}, {'track': 2, 'level': 2}],
    401: [{'level': 4, 'exp': 10}],
    402: [{'flag': 0}, {'flag': 1}],
    403: [{}],
    83: [{'subject': 1002, 'event': 1, 'name': 'Wren'}, {'subject': 2, 'event': 9, 'name': 'Elders'},
         {'subject': 1002, 'event': 19, 'name': 'Wren', 'a': 0xFFFFFFF6, 'b': 5000}, {'subject': 0, 'event': 10}],
    84: [{'notice': 'Meet at the well at dusk.'}],
    85: [{'block': {'value': 7, 'name': 'Dawn', 'rank0': 'Chief', 'values': [1, 2, 3, 4, 5], 'mark': 3, 'bank': 900}}],
    86: [{'records': [{'member_id': 20001, 'name': 'Aster', 'days': 0, 'class': 1, 'rank': 0, 'online': 1,
                       'contribution': 40},
                      {'member_id': 1002, 'name': 'Wren', 'days': 3, 'class': 2, 'rank': 2, 'online': 0,
                       'contribution': 15}]}],
    87: [{'inviter': 'Wren', 'guild': 'Dawn'}],
    90: [{'ask': 1}, {'ask': 0}],
    421: [{'records': [{'page': 0, 'entry': {'guild_id': 7, 'name': 'Dawn', 'level': 2, 'members': 12, 'camp': 1,
                                              'open': 1}},
                       {'page': 1, 'entry': {'guild_id': 7, 'name': 'Dawn', 'level': 2, 'members': 12, 'camp': 1}}]}],
    422: [{'guild': 'Dawn', 'text': 'We fish.'}],
    423: [{'applied': 1, 'result': 0, 'entry': {'guild_id': 7, 'name': 'Dawn', 'camp': 1}}, {'applied': 0, 'result': 2369}],
    424: [{'page': 2, 'records': [{'guild_id': 8, 'name': 'Dusk', 'level': 11, 'members': 3, 'camp': 2}]}],
    425: [{'entry': {'guild_id': 9, 'name': 'Noon', 'level': 1, 'members': 1, 'camp': 3}}],
    307: [{'type': 1, 'row': 0, 'column': 0, 'records': [{'key': 1001, 'value': 900, 'name': 'Aster'},
                                                          {'key': 1002, 'value': 800, 'name': 'Wren'}]},
          {'type': 20, 'row': 2, 'column': 1, 'records': [{'key': 1001, 'value': 5, 'name': 'Aster', 'values': [0, 0, 0, 1, 0, 0]},
                                                           {'key': 1002, 'value': 5, 'name': 'Wren', 'values': [0, 0, 0, 33, 0, 0]}]}],
    331: [{'type': 2, 'column': 1, 'records': [{'key': 7, 'value': 50, 'name': 'Dawn', 'a': 3, 'b': 4}]}],
    332: [{'index': 0, 'records': [{'key': 9, 'name': 'Stone house', 'first': 12, 'second': 1}]},
          {'index': 1, 'records': [{'key': 10, 'name': 'Reed hut', 'first': 3, 'second': 0}]}],
    371: [{'records': [{'battle_id': 11, 'round': 1, 'value': 3, 'date': 20261217, 'start1': 1200, 'end1': 1260,
                        'start2': 1260, 'end2': 1320, 'flags': 1, 'state': 0},
                       {'battle_id': 12, 'round': 2, 'date': 20261218, 'flags': 2, 'state': 2}]},
          {'records': []}],
    372: [{'guild_name': 'Dawn', 'value_246': 12, 'byte_248': 3, 'byte_249': 1, 'byte_250': 2, 'value_253': 400,
           'points': 3000000000, 'byte_301': 5, 'switch_a': 1, 'switch_b': 0}],
    373: [{'records': [{'value': 90, 'name': 'Dawn', 'value_a': 7, 'value_b': 2},
                       {'value': 60, 'name': 'Dusk', 'value_a': 5, 'value_b': 4}]}, {'records': []}],
    374: [{'records': [{'key': -5, 'item_id': 5301, 'price': 300}, {'key': 2, 'item_id': 5302, 'price': 0}]},
          {'records': []}],
    375: [{'side': 1, 'name': 'Dawn'}, {'side': 3, 'name': 'Nobody'}],
    426: [{'records': [{'applicant_id': 1003, 'name': 'Rook', 'level': 5, 'class': 2}, {'applicant_id': 0}]}],
    404: [{'bought': 1, 'claimed_paid': 2}],
    1: [{'server_id': 30001, 'state_flags': 1, 'x': 24, 'y': 12, 'name': 'Wren', 'second_name': 'the Walker',
         'facing': 2, 'body': 1, 'hair': 4, 'height': 2, 'hair_colour': 6, 'colour': 3, 'relation': 1,
         'action_state': 8, 'worn': [2001, 2002, 0, 0, 0, 0, 0, 0], 'guild_id': 7, 'guild_name': 'Dawn',
         'title': 'Traveller'},
        {'server_id': 30001, 'x': 24, 'y': 12, 'name': 'Wren', 'action_state': 10, 'title_kind': 1,
         'title': 'Open for trade'}],
    2: [{'server_id': 20001, 'state_flags': 1, 'x': 10, 'y': 14, 'name': 'Aster', 'second_name': 'of the Dawn',
         'facing': 4, 'body': 1, 'hair': 3, 'height': 1, 'hair_colour': 4, 'colour': 7, 'relation': 1,
         'action_state': 8, 'level': 12, 'exp': 1500, 'exp_low': 1000, 'exp_high': 2000, 'attr51': 1,
         'stats': {'hp': 340, 'hp_max': 400, 'mp': 120, 'mp_max': 150, 'attr4': 3250, 'stat1': 20, 'stat1_base': 18,
                   'stat1_base2': 19, 'stat2': 15, 'stat2_base': 15, 'stat9': 3, 'stat9_base': 4},
         'resist': {'res1_base': 5, 'res1': 6}, 'attr7': 100, 'attr6': 40, 'character_id': 1001,
         'skills': [{'kind': 1, 'id': 11, 'value': 3, 'value2': 0, 'in_use': 1},
                    {'kind': 2, 'id': 12, 'value': 1, 'value2': 5, 'in_use': 1}],
         'crown_id': 0, 'weapon_set': 0, 'return_stage': 1, 'recorded_stage': 1, 'recorded_x': 10, 'recorded_y': 14,
         'stage_kind': 0, 'guild_id': 0}],
    4: [{'server_id': 30001}],
    5: [{'server_id': 30001, 'start_x': 784, 'start_y': 400, 'end_x': 976, 'end_y': 400, 'speed': 100}],
    7: [{'server_id': 30001, 'mode': 1}, {'server_id': 30001, 'mode': 0}],
    8: [{'server_id': 10001, 'state_flags': 1, 'x': 12, 'y': 15, 'facing': 6, 'object': 5001, 'relation': 0,
         'action_state': 8, 'level': 30, 'npc_id': 1},
        {'server_id': 10002, 'state_flags': 1, 'x': 21, 'y': 13, 'facing': 4, 'object': 5002, 'npc_id': 2,
         'player_look': 1, 'look': {'body': 1, 'colour': 2, 'hair_colour': 3, 'height': 1, 'hair': 5,
                                    'worn': [2001, 0, 0, 0, 0, 0, 0, 0], 'crown': 0}}],
    12: [{'map_id': 2, 'port': 0, 'host': '', 'entry_value': 0, 'entry_byte': 0},
         {'map_id': 1, 'port': 7002, 'host': '127.0.0.1', 'entry_value': 5, 'entry_byte': 1}],
    13: [{'code': 1, 'kind': 7, 'text': param_text('Welcome to %s.', ['STAGENAME$_ID$1']).decode('latin-1')}],
    14: [{'server_id': 40001, 'state_flags': 0, 'x': 448, 'y': 624, 'facing': 0, 'object': 6001, 'layer': 1}],
    15: [{'server_id': 40101, 'state_flags': 0, 'x': 512, 'y': 560, 'facing': 0, 'object': 6401, 'layer': 1,
          'kept': 2, 'mat_id': 1}],
    16: [{'server_id': 50001, 'state_flags': 0, 'x': 20, 'y': 10, 'object': 6003}],
    19: [{'server_id': 20001, 'records': [{'code': 0, 'value': 300}, {'code': 29, 'value': 13}]}],
    20: [{'map_value': 1, 'hour': 12, 'effect_kind': 0, 'effect_value': 0, 'region': -1}],
    21: [{'kind': 0, 'map_value': 1}, {'kind': 1, 'hour': 13}, {'kind': 2, 'effect_kind': 1, 'effect_value': 2},
         {'kind': 3, 'region': -1}],
    22: [{'server_id': 30001, 'facing': 6}],
    23: [{'server_id': 20001, 'name': 'Aster', 'text': param_text('hello there').decode('latin-1')},
         {'server_id': 50001, 'name': 'NPC#$_ID$1', 'text': 'plain words'}],
    24: [{'server_id': 30001}],
    67: [{'server_id': 30001, 'kind': 0, 'text': 'for sale'}, {'server_id': 30001, 'kind': 1, 'text': 'Sir'},
         {'server_id': 20001, 'kind': 2, 'text': 'look up'}],
    408: [{'success': 1, 'task_id': 0x100000002, 'text': 'hola'}],
    26: [{'items': [_item(0x100000001, 2001, 20, 1), _item(0x100000002, 3001, 21, 5)]}],
    27: [{'changes': [{'kind': 1, 'item': _item(0x100000003, 3001, 22, 2)}, {'kind': 2, 'container': 1, 'slot': 21},
                      {'kind': 9}]}],
    78: [{'code': 2002, 'items': [dict(_item(0x100000004, 3001, 3, 4), container=2),
                                  dict(_item(0x100000005, 2001, 4, 1), container=2)]},
         {'code': 1001, 'items': [dict(_item(0x100000009, 3001, 3, 2), container=2)]}],
    89: [{'code': 3001, 'items': [dict(_item(0x100000006, 3001, 5, 1), container=2)]}],
    110: [{'name': 'Wren', 'items': [_item(0x100000007, 2001, 250, 1), _item(0x100000008, 2002, 3, 1)]}],
    29: [{'server_id': 20001, 'records': [{'code': 14, 'a': 1, 'b': 0}, {'code': 24, 'a': 1, 'b': (10 << 16) | 14}]}],
    31: [{'step': 0, 'offer_id': 77, 'name': 'Wren', 'kind': 1, 'answer_time': 30000},
         {'step': 3, 'own_id': 1001, 'kind': 1, 'players': [{'id': 1001, 'name': 'Aster'}, {'id': 1002, 'name': 'Wren'}]},
         {'step': 4}, {'step': 7, 'payload': '0100000002000000'},
         {'step': 20, 'result': 0, 'x': 112, 'y': 96, 'mover': 1, 'first': 3, 'second': 2, 'third': 1},
         {'step': 20, 'result': 1, 'x': 224, 'y': 0, 'mover': 2, 'first': 4, 'second': 2, 'third': 1},
         {'step': 21}, {'step': 22}, {'step': 23, 'loser': 1002, 'first': 5, 'second': 6},
         {'step': 31}, {'step': 32, 'caller': 1001},
         {'step': 33, 'caller': 1002, 'number': 13, 'counter1': 1, 'counter2': 0},
         {'step': 34, 'result': 3, 'value': 40, 'draw_value': 20},
         {'step': 3, 'own_id': 1001, 'kind': 3, 'players': [{'id': 1001, 'name': 'Aster'}, {'id': 1002, 'name': 'Wren'},
                                                          {'id': 1003, 'name': 'Rook'}]},
         {'step': 25, 'totals': [100000, 100000, 100000]},
         {'step': 26, 'turn': 1, 'cards': [41, 0, 13, 26, 39, 5, 18, 31, 44, 7, 20, 33, 46]},
         {'step': 27, 'game_over': 0, 'new_trick': 1, 'turn': 2, 'type': 1, 'cards': [14, -1, -1, -1, -1]},
         {'step': 27, 'game_over': 0, 'new_trick': 0, 'turn': 3, 'type': 0, 'cards': [-1, -1, -1, -1, -1]},
         {'step': 27, 'game_over': 1, 'new_trick': 0, 'turn': 1, 'type': 3, 'cards': [1, 15, 29, 43, 5]},
         {'step': 28, 'changes': [30, -10, -20]}, {'step': 2, 'player': 1002},
         {'step': 3, 'own_id': 1001, 'kind': 4, 'players': [{'id': 1001, 'name': 'Aster'}, {'id': 1002, 'name': 'Wren'}]},
         {'step': 35, 'turn': 1},
         {'step': 36, 'next': 2, 'column': 2, 'row': 4, 'no_move': 0, 'nothing_placed': 0},
         {'step': 36, 'next': 1, 'column': 0, 'row': 0, 'no_move': 1, 'nothing_placed': 1},
         {'step': 37, 'mode': 1, 'colour': 2, 'column': 5, 'row': 3}, {'step': 37, 'mode': 2, 'colour': 1},
         {'step': 38, 'result': 1, 'value': 12, 'draw_value': 0, 'text_first': 40, 'text_second': 24, 'ended_early': 0}],
    308: [{'show': 1, 'target': 20, 'count': 7}, {'show': 0, 'target': 20, 'count': 20}],
    339: [{'message_id': 0},
          {'message_id': 501, 'face': 3, 'result': 0, 'dice_picture': 12, 'player_dice1': 6, 'npc_dice1': 2,
           'player_dice2': 5, 'npc_dice2': 1, 'win_item': 3001, 'win_count': 2, 'lose_item': 0, 'lose_count': 0,
           'options': [1, 2], 'texts': [['1', 'You win'], ['2', 'Again?']]}],
    35: [{'inviter_id': 1002, 'name': 'Wren', 'kind': 0}, {'inviter_id': 1003, 'name': 'Rook', 'kind': 1}],
    36: [{'party_id': 7, 'loot_rule': 1, 'leader_id': 1001,
          'records': [{'character_id': 1001, 'server_id': 20001, 'name': 'Aster', 'map_id': 1, 'cell_x': 10, 'cell_y': 14},
                      {'character_id': 1002, 'server_id': 30001, 'name': 'Wren', 'map_id': 1, 'cell_x': 12,
                       'cell_y': 15, 'share': 80, 'head_kind': 2, 'face_frame': 1}]},
         {'party_id': 0, 'loot_rule': 0, 'leader_id': 0,
          'records': [{'character_id': 1001, 'server_id': 20001, 'name': 'Aster', 'map_id': 1}]}],
    37: [{'kind': 1, 'character_id': 1003, 'name': 'Rook'}, {'kind': 2, 'character_id': 1003, 'name': 'Rook'},
         {'kind': 3, 'character_id': 1002, 'name': 'Wren'}, {'kind': 5, 'character_id': 1001, 'name': 'Aster'}],
    38: [{'member': {'character_id': 1002, 'server_id': 30001, 'name': 'Wren', 'map_id': 1, 'cell_x': 3,
                     'cell_y': 40, 'share': 60, 'head_kind': 14, 'face_frame': 0}}],
    66: [{'stats': {'hp': 340, 'hp_max': 400, 'mp': 120, 'mp_max': 150, 'attr4': 12, 'stat1': 20, 'stat1_base': 18},
          'resist': {'res2_base': 3, 'res2': 4}, 'attr7': 100, 'attr6': 41, 'player_byte2': 1}],
    80: [{'server_id': 60001, 'state_flags': 1, 'x': 25, 'y': 12, 'facing': 2, 'object': 5102, 'relation': 1,
          'action_state': 8, 'level': 5, 'npc_id': 4, 'container': 1, 'slot': 30, 'pet_id': 60001, 'name': 'Pip',
          'owner_id': 30001, 'owner_name': 'Wren', 'hp': 80}],
    81: [{'server_id': 30001, 'name': 'Wren the Bold'}],
    91: [{'commands': [{'kind': 1, 'value': 11}, {'kind': 1, 'value': 12}, {'kind': 4, 'value': 1, 'second': 2}]}],
    28: [{'skills': [{'kind': 3, 'id': 301, 'value': 40, 'value2': 100, 'in_use': 1},
                     {'kind': 5, 'id': 502, 'value': 7, 'value2': 9, 'in_use': 1}]}],
    101: [{'pet_id': 60001, 'shape': 5102, 'npc_id': 4, 'name': 'Pip', 'level': 6, 'exp': 300, 'exp_low': 200,
           'exp_high': 600, 'hp': 90, 'mp': 20, 'hp_max': 100, 'mp_max': 30, 'attr54': 2, 'attr53': 1, 'attr55': 3,
           'attr56': 4, 'attr59': 5, 'digits': 1234},
          {'pet_id': 60001, 'hp': 0}],
    102: [{}],
    341: [{'done_bits': '01' + '00' * 799, 'progress': '64' + '00' * 6399, 'kept_value': 3}],
    92: [{'emotes': [1] * 66}],
    314: [{'stage_value': 1, 'ax': 640, 'ay': 480, 'bx': -1, 'by': -1}],
    298: [{'panel_kind': 0, 'map_id': 0, 'stage_id': 2, 'pieces': 4, 'spawn_index': 0, 'seed': 5},
          {'panel_kind': 1, 'map_id': 1, 'stage_id': 2, 'pieces': 0x205, 'spawn_index': 1, 'seed': 0},
          {'panel_kind': 4, 'map_id': 0, 'stage_id': 2, 'pieces': 10, 'spawn_index': 2, 'seed': 255}],
    412: [{'records': [{'quest_id': 1}, {'quest_id': 2}, {'quest_id': 65535}]}, {'records': [{'quest_id': 7}]}],
    34: [{'records': [{'quest_id': 1, 'step': 0, 'kind': 1}]},
         {'records': [{'value': 7, 'quest_id': 1, 'step': 1, 'state': '0102030405060708090a', 'kind': 1},
                      {'quest_id': 2, 'step': 0, 'kind': 3}]},
         {'records': [{'quest_id': 1, 'step': 1, 'kind': 2}, {'quest_id': 65535, 'step': 255, 'kind': 2}]}],
    10: [{'server_id': 20001, 'other_id': 11001, 'kind': 1, 'sub_kind': 0, 'duration': 600},
         {'server_id': 11001, 'other_id': 20001, 'kind': 6, 'sub_kind': 0, 'duration': 300},
         {'server_id': 11001, 'other_id': 20001, 'kind': 7, 'sub_kind': 0, 'duration': 0},
         {'server_id': 20001, 'other_id': 0, 'kind': 0, 'sub_kind': 0, 'duration': 0}],
    11: [{'server_id': 11001, 'kind': 1, 'amount': 12, 'hurt_time': 300},
         {'server_id': 20001, 'kind': 2, 'amount': 31, 'hurt_time': 0},
         {'server_id': 11001, 'kind': 0, 'amount': 0, 'hurt_time': 0},
         {'server_id': 20001, 'kind': 3, 'amount': 20, 'hurt_time': 0}],
    17: [{'effect': 0x0005, 'caster_id': 20001, 'target_id': 11001, 'cell_x': 16, 'cell_y': 16, 'cast_time': 500,
          'pose': 1, 'magic_id': 5},
         {'effect': 0x8005, 'caster_id': 20001, 'target_id': 11001, 'cell_x': 16, 'cell_y': 16, 'cast_time': 0,
          'pose': 1, 'magic_id': 5}],
    385: [{'caster_id': 20001, 'effect': 5, 'target_id': 11001, 'a': 1, 'b': 2, 'c': 3, 'd': 4}],
    32: [{'server_id': 20001, 'effect': 1, 'target_id': 11001}],
    309: [{'server_id': 20001, 'effect': 33, 'x': 320, 'y': 480}],
    25: [{'server_id': 30001, 'emotion': 3}, {'server_id': 30001, 'emotion': 66}],
    323: [{'server_id': 40201, 'state_flags': 0, 'x': 640, 'y': 560, 'facing': 0, 'object': 6402, 'layer': 1,
           'kept': 7}],
    318: [{'mode': 1, 'title': 'Rose cottage', 'records': [
              {'item_id': 9954}, {'item_id': 14660},
              {'item_id': 5801, 'serial_low': 70001, 'mirrored': 1, 'x': 480, 'y': 400, 'look': 64, 'count': 1}]},
          {'mode': 0, 'records': [{'item_id': 5801, 'serial_low': 70001}]}],
    319: [{'records': [{'item_id': 5801, 'serial_low': 70001, 'x': 480, 'y': 400, 'count': 1},
                       {'item_id': 5802, 'serial_low': 70002, 'serial_high': 1, 'x': 560, 'y': 420, 'look': 128}]},
          {'records': [{'item_id': 9954}]}],
    320: [{'server_id': 40401, 'x': 360, 'y': 300, 'object': 62001, 'layer': 1, 'value1': 1,
           'caption': 'Rose cottage', 'owner': 'Aster', 'value2': 2, 'idle': 3}],
    321: [{}],
    322: [{'state': 1}, {'state': 0}],
    324: [{'create': 1, 'count': 3, 'value': 5}, {'create': 0, 'count': 11}],
    325: [{'create': 1, 'count': 2}, {'count': 10}],
    326: [{'name': 'Birch'}],
    327: [{'page': 1, 'total': 31, 'records': [
              {'sender_id': 1002, 'sender_name': 'Birch', 'time': 1700000000, 'text': 'A lovely garden.'},
              {'sender_id': 1001, 'sender_name': 'Aster', 'time': 1700000600, 'text': 'Thank you!'}]},
          {'page': 0, 'total': 31, 'records': [{'sender_id': 1003, 'sender_name': 'Cedar', 'text': 'Hello'}]}],
    328: [{'value': 40401}, {'value': 0}],
    329: [{'grade': 2, 'score': 350, 'score_high': 500, 'score_low': 200, 'bonus': 15, 'level': 1, 'value_a': 3,
           'value_b': 4, 'value_c': 5, 'value_d': 6, 'rank': 12, 'state': 10}],
    330: [{'name': 'Aster'}],
    333: [{'serial_low': 70001}, {'serial_low': 70002, 'serial_high': 1}],
    349: [{'server_id': 40301, 'state_flags': 0, 'x': 704, 'y': 640, 'facing': 0, 'object': 6403, 'layer': 1,
           'state': 0, 'kept': 3, 'crops_id': 1},
          {'server_id': 40301, 'x': 704, 'y': 640, 'object': 6403, 'layer': 1, 'state': 1, 'crops_id': 1}],
    389: [{'server_id': 30001, 'a': 5, 'b': 0x40}],
    294: [{'sender_id': 20001, 'kind': 4, 'name': 'Aster', 'text': 'to the channel'}],
    295: [{'status': 0, 'sender': 'Aster', 'receiver': 'Wren', 'flags': 0, 'text': 'a quiet word'},
          {'status': 1, 'sender': 'Aster', 'receiver': 'Nobody', 'flags': 0, 'text': 'a quiet word'}],
    296: [{'sender_id': 20001, 'kind': 2, 'name': 'Aster', 'value': 0, 'flags': 0, 'text': 'hear me'}],
    288: [{'character_id': 20001, 'status': 0, 'kind': 6, 'room_id': 41, 'title': 'Tea house'},
          {'character_id': 20001, 'status': 0, 'kind': 8, 'room_id': 42, 'title': 'ignored'}],
    289: [{'character_id': 30001, 'status': 0, 'kind': 8, 'room_id': 42, 'name': 'Wren'}],
    290: [{'kind': 6, 'records': [{'members': 3, 'capacity': 50, 'room_id': 41, 'name': 'Tea house', 'master': 'Wren'},
                                  {'members': 12, 'capacity': 100, 'room_id': 0x90000001, 'name': '1846',
                                   'master': '#SYSTEM#'}]}],
    291: [{'value': 0, 'kind': 8, 'room_id': 42, 'members': [
              {'server_number': 1, 'name': 'Aster', 'character_id': 20001, 'value': 3, 'flag': 1},
              {'server_number': 1, 'name': 'Wren', 'character_id': 30001, 'tail': '0400'}]},
          {'value': 0, 'kind': 14, 'room_id': 0, 'members': [
              {'server_number': 1, 'name': 'Wren', 'character_id': 30001, 'value': 0, 'flag': 0}]}],
    292: [{'character_id': 20001, 'status': 0, 'kind': 8, 'room_id': 42, 'server_number': 1, 'name': 'Aster',
           'member_id': 20001, 'tail': '0300000001'},
          {'character_id': 30001, 'status': 0, 'kind': 6, 'room_id': 41, 'server_number': 1, 'name': 'Wren',
           'member_id': 30001, 'tail': ''}],
    293: [{'character_id': 30001, 'status': 0, 'kind': 8, 'room_id': 42, 'server_number': 1, 'name': 'Wren',
           'member_id': 30001, 'tail': '0000000000'}],
    297: [{'master_id': 30001, 'room_id': 41, 'master': 'Wren'}],
    301: [{'character_id': 20001}],
    313: [{'name': 'Tea house', 'text_id': 2100, 'text': 'opens at five'}],
    # Mail: a player's mail with an attachment (two items) and a system mail with a web address.
    59: [{'result': 0, 'name': 'Juna'}, {'result': 2, 'name': 'Ghost'}],
    60: [{'pending': 0, 'records': [
        {'mail_id': 101, 'sender': 'Juna', 'subject': 'Tea at the well', 'send_time': 1772713800, 'flags': 0,
         'attach_length': 16},
        {'mail_id': 102, 'sender': 'STRING#$_ID$993', 'subject': 'STRING#$_ID$212',
         'send_time': 1772700000, 'flags': 1}]}],
    61: [{'result': 0, 'mail_id': 101, 'attachments': '01000000020000000300000004000000',
          'body': 'Come by the well at five. Bring the cups.'}],
    62: [{'mail_id': 101, 'result': 0}],
    63: [{'count': 2}],
    65: [{}],
    386: [{'result': 21}],
    387: [{'result': 0, 'pending': 0, 'mail_id': 103, 'sender': 'Ivo', 'subject': 'Trade?', 'send_time': 1772720000}],
    388: [{'records': [{'mail_id': 101}, {'mail_id': 102}]}],
    414: [{'count': 1}],
    415: [{'records': [{'mail_id': 7, 'send_time': 1772713000, 'expire_time': 1773318000,
                        'subject': 'A gift from the town', 'flags': 0, 'attach_length': 0}]}],
    416: [{'result': 0, 'mail_id': 7,
           'json': json.dumps({'attach': [{'itemid': 2001, 'count': 1}, {'id': 3001, 'count': 5}],
                               'content': 'The town thanks you.', 'url': 'https://example.org/news'})}],
    417: [{'result': 0, 'mail_id': 7}],
    418: [{'result': 0, 'mail_id': 7}],
    419: [{'code': 3}],
    # Friends: the list of three (two in a group), one coming on-line, a request and its results,
    # an addition, a notice, a status, a removal, one going off-line, a profile; the black list.
    39: [{'records': [{'serial': 1002, 'name': 'Wren', 'group': 'Road', 'info_value': 3},
                      {'serial': 1003, 'name': 'Juna', 'group': 'Road', 'info_value': 0},
                      {'serial': 1004, 'name': 'Ivo', 'group': '', 'info_value': 7}]}],
    40: [{'answered': 0, 'info_text': 'fishing', 'status': 2, 'serial': 1002, 'details': '0102030405060708090a0b',
          'values': '11' * 41, 'name': 'Wren'}],
    41: [{'result': 0, 'name': 'Rook'}, {'result': 11, 'name': 'Rook'}],
    42: [{'result': 0, 'serial': 1005, 'info_text': 'new', 'name': 'Rook', 'status': 1,
          'details': '00' * 11, 'values': '22' * 41}],
    43: [{'name': 'Rook'}],
    44: [{'serial': 1002, 'info_text': 'resting', 'info_value': 5, 'status': 3}],
    45: [{'serial': 1004}],
    46: [{'serial': 1002}],
    47: [{'serial': 1003, 'values': '33' * 41}],
    64: [{'names': ['Grim', 'Mallow']}],
    57: [{'requester_id': 30001, 'name': 'Wren'}],
    58: [{'name': 'Wren'}],
    68: [{}],
    69: [{}],
    70: [{'name': 'Wren', 'slot': 0, 'item': _item(0x200000001, 3001, 20, 2)},
         {'name': 'Aster', 'slot': 7, 'item': dict(_item(0x100000001, 2001, 20, 1), extra='0102')}],
    71: [{'amount': 999999}, {'amount': 1000000}, {'amount': 0xFFFFFFFF}],
    72: [{'reason': 0}, {'reason': 1}],
    73: [{'name': 'Wren'}],
    50: [{'owner': 'Wren', 'sell': [{'serial': 0x700000001, 'count': 3, 'price': 40, 'value': 1,
                                      'item': _item(0x700000001, 3001, 70, 3)},
                                     {'serial': 0x700000002, 'count': 1, 'price': 900, 'value': 2,
                                      'item': dict(_item(0x700000002, 3002, 71, 1), extra='0102')}],
          'buy': [{'item_id': 3003, 'count': 5, 'price': 12, 'value': 3}]},
         {'owner': 'Wren'}],
    48: [{'sell': [{'id': 0x500000001, 'count': 2, 'price': 30}], 'buy': [{'id': 3001, 'count': 5, 'price': 7}]},
         {}],
    49: [{}],
    51: [{'key': 0x500000001, 'count': 1}],
    74: [{'key': 3001, 'count': 5}],
    52: [{'shop_id': 1}, {'shop_id': 0xFFFFFFFF}],
    53: [{'item_id': 3001}, {'item_id': 0x80000000}],
    75: [{'kind': 0}, {'kind': 4}],
    76: [{'success': 1, 'recipe_id': 1}, {'success': 0, 'recipe_id': 4096}],
    77: [{}],
    79: [{'kind': 1, 'voice': 1}],
    109: [{}],
    18: [{'talk_id': 5001, 'face': 12, 'options': [7, 8], 'texts': [['1', 'Herb'], ['3', 'the old well']],
          'rewards': [[2001, 1], [3001, 5]]},
         {'talk_id': 5002, 'face': 3, 'options': [1, 2, 3, 4, 5, 6, 7, 8], 'texts': [['12', 'ignored']],
          'lone': ['odd'], 'select_reward': 1, 'rewards': [[2001, 2]]},
         {'talk_id': 0, 'face': 0}],
    82: [{'code': 0}, {'code': 3}],
    94: [{'a': 7, 'b': 9, 'picture': '89504e470d0a1a0a'}],
    99: [{'result': 0, 'lockout': 0}, {'result': 1, 'lockout': 30}, {'result': 1, 'lockout': 0}],
    95: [{'flags': 3, 'records': [
            {'mall_id': 12, 'item_id': 3101, 'flags': 0x1, 'sort': 2, 'page_kind': 13, 'bundle': 1, 'price': 30,
             'date': '2612312359', 'update_value': 0, 'extra': 5, 'extra2': 6},
            {'mall_id': 13, 'item_id': 3102, 'flags': 0x400, 'sort': 1, 'page_kind': 13, 'bundle': 5, 'price': 90,
             'sale_price': 70, 'bought': 3, 'limit': 10}]},
         {'flags': 0}, {'flags': 1, 'records': []}],
    96: [{'mall_id': 12, 'value': 4}, {'mall_id': 12, 'value': -1}],
    97: [{'records': [{'key': 7, 'item_id': 3101, 'count': 2, 'value': 1, 'name': 'Aster', 'value2': 2, 'value3': 3},
                      {'key': 0}]}],
    98: [{'balance': 1200}],
    435: [{'total': 40, 'records': [{'name': 'Top-up', 'amount': 30, 'release_time': 1700000000},
                                    {'name': 'Gift', 'amount': 10, 'release_time': 4102444800}]},
          {'total': -5, 'records': []}],
    420: [{'result': 841, 'a': 100, 'b': 1100}, {'result': 0}, {'result': 1}],
    427: [{'offset': 0, 'total': 2, 'purchase_enabled': 1,
           'records': [{'product_id': 1, 'price': 499, 'point': 500, 'lang3': 'Small pouch'},
                       {'product_id': 2, 'price': 999, 'point': 1100, 'lang3': 'Large pouch'}]},
          {'offset': 0, 'total': 0, 'purchase_enabled': 0, 'records': []}],
    428: [{'result': 0, 'url': 'https://store.invalid/topup?token=abc'}, {'result': 5, 'url': 'https://store.invalid/'}],
    429: [{'text_id': 0}, {'text_id': 4301}],
    434: [{}],
    100: [{'frames': ['00', '0102', '', '03', '04', '05', '06', '07', '08', '09']}],
    103: [{'text': 'The gate opens at dusk.'}],
    104: [{'value': 3}],
    105: [{'value': 11, 'text': 'Join the hunt?'}],
    106: [{'value': 4}],
    107: [{}],
    108: [{}],
    111: [{}],
    380: [{'text_id': 0, 'selector': 1, 'text': 'Market day tomorrow'}, {'text_id': 101, 'selector': 0, 'text': 'unused'}],
    381: [{'value': 12}, {'value': 41}],
    382: [{}],
    353: [{}],
    354: [{'seconds': 5, 'open': 1}, {'seconds': 0xFFFFFFFF, 'open': 1}, {'open': 0}],
    356: [{'open': 1, 'first_counter': 3, 'second_counter': 3, 'first_text': 0, 'second_text': 0,
           'key': QUIZ_SAMPLE_KEY.encode('latin-1').ljust(32, b'\0').hex()}, {'open': 0}],
    # Enciphered with QUIZ_SAMPLE_KEY: "Which herb heals?", "Sage", "Nettle", "Thistle", "Herbs", "".
    355: [{'question_id': 7, 'key_answer': 1, 'first_counter': 3, 'second_counter': 3, 'question_index': 0,
           'text': 'ZCLgnVFUtQfJYwBZRxDXchR9LaETwfpwlIadQOdr4GDuqatTOJU=lIadQOdraTDBVJnGEJU=lIadQOdrPNG/cDwSRdQ='
                   'lIadQOdr6qyk6nHwncI=lIadQOdr'},
          {'question_id': 8, 'key_answer': 2, 'text': 'onelIadQOdrtwo'}],
    357: [{'value': 2}],
    358: [{'value': 1}],
    359: [{'total': 2, 'key': 11, 'name': 'Aster', 'score': 30}, {'total': 2, 'key': 11, 'name': 'Aster', 'score': 30},
          {'total': 2, 'key': 12, 'name': 'Wren', 'score': 20}],
    360: [{'values': [5, 29, 3, 2, 100, 7, 1, 2, 3, 4]}],
    361: [{'result': 1, 'first_text': 2, 'second_text': 1}, {'result': 0, 'first_text': 2, 'second_text': 0}],
    365: [{'value': 9}],
    93: [{'server_time': 1700000100}],
    350: [{}],
    351: [{'index': 1, 'member_id': 77, 'values': [1, 2, 3, 4, 5, 6], 'bytes': [7, 8, 9]}, {'index': 71, 'member_id': 1}],
    352: [{'close': 0, 'values': [1, 2, 3, 4, 5, 6]}, {'close': 1}],
    316: [{}],
    302: [{'server_id': 40001, 'state_flags': 1, 'cell_x': 5, 'cell_y': 6, 'facing': 3, 'object_id': 1000, 'relation': 1,
           'level': 2, 'npc_id': 77, 'caption': 'Oak Totem', 'hp': 900, 'max_hp': 1000, 'bar_value': 4, 'bar_range': 9},
          {'server_id': 40002, 'object_id': 1001, 'caption': 'STRING#$_ID$3205', 'cell_x': 0xFFFFFFFF, 'hp': -1}],
    304: [{'server_id': 40003, 'state': 1}, {'server_id': 40003, 'state': 2}],
    306: [{'server_id': 40001}, {'server_id': 99}],
    3: [{'server_id': 20001, 'cell_x': 4, 'cell_y': 5}, {'server_id': 40001, 'cell_x': 0xFFFFFFFF, 'cell_y': 0}],
    315: [{'crystal_on': 1, 'crystal': [7, 42], 'resource_on': 1, 'resource': [1, 2, 3, 4], 'last_resource': 12345},
          {'crystal_on': 0, 'resource_on': 0}],
    33: [{'records': [{'quest_id': 1, 'step': 0}, {'value': 7, 'quest_id': 2, 'step': 1, 'state': '0102030405060708090a'}]},
         {'records': [{'quest_id': 65535, 'step': 255}]}],
    413: [{'repeat_count': 3, 'records': [{'quest_id': 1, 'time': 1700000000}, {'quest_id': 2, 'time': 0xFFFFFFFF}]},
          {'repeat_count': -1, 'records': [{'quest_id': 7, 'time': 0}]}],
    303: [{'server_id': 40001, 'relation': 0x80000001, 'name': 'Oak Totem', 'a': 3, 'b': 10, 'level': 7, 'c': 0,
           'skills': [101, 102, 0, 0, 0], 'skill_count': 2},
          {'server_id': 40001, 'relation': 2, 'name': 'Ash Totem', 'a': 1, 'b': 2, 'level': 0, 'c': 5, 'refresh_only': 1}],
    305: [{'records': [{'key': 1, 'a': 7, 'b': 3, 'name': 'Dawn'}, {'key': 2, 'a': 9, 'b': 0, 'name': 'Dusk'}]}],
    362: [{'seconds': 125}, {'seconds': -5}],
    363: [{}],
    364: [{'seconds': 61}],
    343: [{'day_kind': 2, 'start_hour': 20, 'start_minute': 0, 'end_hour': 21, 'end_minute': 30, 'level_max': 99,
           'level_min': 10, 'stage_id': 1, 'name_text': 3040, 'help_id': 3041, 'number': 2, 'count': 3,
           'target_map': 1, 'button_state': 2}],
    344: [{'day_kind': 6, 'start_hour': 12, 'end_hour': 13, 'start_hour2': 19, 'end_hour2': 20, 'end_minute2': 45,
           'level_max': 60, 'level_min': 1, 'stage_id': 1, 'name_text': 3042, 'number': 1, 'count': 3,
           'target_map': 2, 'button_state': 1}],
    345: [{'help_text': 3031}, {'help_text': 0}],
    346: [{'kind': 5, 'values': [4, 9]}, {'kind': 6, 'values': [1, 2, 3, 4]}, {'kind': 0}],
    347: [{}],
    348: [{'kind': 6, 'values': [5, 6, 7, 8]}],
    437: [{'records': [{'pairs': [3001, 2, 3002, 1, 0, 0, 0, 0, 0, 0], 'number': 1},
                       {'pairs': [2001, 1, 0, 0, 0, 0, 0, 0, 0, 0], 'number': 2}]}],
}
# The module messages: every key of each module (and an absent entry and a key without a
# payload), then an empty list without a header.
SAMPLES[367] = [{'header': {'login_days': 4}, 'entries': [
    {'key': 1, 'count': 1, 'mask': 0x5}, {'key': 1, 'absent': 1}, {'key': 900}]},
    {'size': 4, 'entries': [{'key': 1, 'count': 0}]}]
SAMPLES[394] = [{'header': {'minutes': 95}, 'entries': [
    {'key': 1, 'count': 1, 'mask': 0x3}, {'key': 1, 'absent': 1}, {'key': 900}]},
    {'size': 4, 'entries': [{'key': 1, 'count': 0}]}]
SAMPLES[378] = [{'header': {'suit': list(range(1, 19))}, 'entries': [
    {'key': 1, 'style': 2}, {'key': 7, 'absent': 1}, {'key': 0x12345678, 'style': 3}]},
    {'size': 4, 'entries': []}]
SAMPLES[377] = [{'header': {'open_slots': 3}, 'entries': [
    {'key': 1, 'kind1': [101, 102], 'kind2': [201], 'kind3': []},
    {'key': 2, 'slot': 5, 'attrib': 3, 'value': 9},
    {'key': 3, 'effects': [1, 2]},
    {'key': 4},
    {'key': 5, 'values': [{'code': 3, 'value': 40}, {'code': 1, 'value': 7}]},
    {'key': 6, 'values': [{'code': 70, 'value': 2}]},
    {'key': 7, 'values': [{'code': 8, 'value': -5}]},
    {'key': 8, 'attribs': [1, 2, 3]},
    {'key': 9, 'values': [4, 5, 6]},
    {'key': 2, 'absent': 1},
    {'key': 900}]},
    {'size': 4, 'entries': []}]
_BOARD = dict({'coins': [3, 0, 7, -1, 2], 'lines': 1},
              **{'cell%d' % k: k + 1 for k in range(9)}, **{'lit%d' % k: int(k in (0, 1, 2, 4)) for k in range(9)})
SAMPLES[383] = [{'header': {'coin': 1, 'open_slots': 3}, 'entries': [
    {'key': 1, 'cards': [10101, 30203]},
    {'key': 2, 'cards': [10101, 0, 51601]},
    {'key': 3, 'cards': [10102]},
    {'key': 4, 'card': 10103},
    {'key': 5, 'draws': 12, 'star_power': 40},
    {'key': 6, 'coin': 2, 'slot': 4, 'card': 10301, 'draws': 13},
    dict({'key': 7}, **_BOARD),
    {'key': 8, 'rewards': [{'line': 2, 'kind': 4, 'count': 3}, {'line': 1, 'kind': 1, 'count': 5}]},
    {'key': 9, 'auto': 0},
    {'key': 10, 'exchange': [{'slot': 1, 'count': 2, 'card': 10101}, {'slot': 2, 'count': 1, 'card': 10102}],
     'target': 20101},
    {'key': 1, 'absent': 1},
    {'key': 900}]},
    {'size': 4, 'entries': [{'key': 10, 'exchange': [], 'target': 0}]},
    {'entries': []}]
# The demo's module messages ("modules"): four login days with day 1 taken, 95 minutes online
# with step 1 taken, and a star-card collection: three equipped cards of four open slots, a
# level-up card, two saved and three temporary cards, the coins and a bingo board with two lines
# done.
DEMO_MODULES = [
    (367, {'header': {'login_days': 4}, 'entries': [{'key': 1, 'count': 1, 'mask': 0x1}]}),
    (394, {'header': {'minutes': 95}, 'entries': [{'key': 1, 'count': 1, 'mask': 0x1}]}),
    (383, {'header': {'coin': 1, 'open_slots': 4}, 'entries': [
        {'key': 1, 'cards': [10101, 10102, 30101]},
        {'key': 2, 'cards': [10101, 30101, 10103]},
        {'key': 3, 'cards': [10102, 30101]},
        {'key': 4, 'card': 10102},
        {'key': 5, 'draws': 7, 'star_power': 25},
        dict({'key': 7, 'coins': [12, 3, 0, 1, 0], 'lines': 2}, **{'cell%d' % k: (k % 3) + 1 for k in range(9)},
             **{'lit%d' % k: int(k in (0, 1, 2, 3, 6)) for k in range(9)}),
        {'key': 8, 'rewards': [{'line': 1, 'kind': 1, 'count': 5}, {'line': 2, 'kind': 4, 'count': 20},
                               {'line': 3, 'kind': 1, 'count': 10}]},
        {'key': 9, 'auto': 0}]}),
]
# The demo's battle-pass season ("battlepass", the season of the demo's setting\battlepass.xml):
# level 3 with 120 experience, the free prizes claimed to level 2, no pass; daily fixed tasks 1
# (3 of 5) and 2 (done), daily random 4 (1 of 3), weekly fixed 7 (2 of 10), weekly random 8
# (done); then the daily tables again with task 1 at 4.
# The demo's time-limited offers (content/demo: the package items 5301 to 5303 and their drops):
# a short one, one of a few minutes and one of more than a day. Out-id 47 command 80 buys one;
# the answer shows text 96010.
TIME_LIMIT_BUY_COMMAND = 80
OFFER_BOUGHT_TEXT = 96010
DEMO_OFFERS = [
    {'id': 1, 'list_picture': 49010, 'panel_picture': 49011, 'package_item': 5301, 'first_value': 980,
     'second_value': 1200, 'remaining': 95},
    {'id': 2, 'list_picture': 49010, 'panel_picture': 49011, 'package_item': 5302, 'first_value': 42,
     'second_value': 60, 'remaining': 754},
    {'id': 3, 'list_picture': 49010, 'panel_picture': 49011, 'package_item': 5303, 'first_value': 20000005,
     'second_value': 25000000, 'remaining': 90061},
]

DEMO_BATTLE_PASS = [
    (397, {'season_id': 1, 'level': 3, 'exp': 120, 'claimed_free': 2, 'claimed_paid': 0, 'pass_bought': 0,
           'closed': 0, 'daily_fixed': [{'id': 1, 'value': 3}, {'id': 2, 'value': 1}],
           'daily_random': [{'id': 4, 'value': 1}], 'weekly_fixed': [{'id': 7, 'value': 2}],
           'weekly_random': [{'id': 8, 'value': 1}]}),
    (398, {'period': 1, 'fixed': [{'id': 1, 'value': 4}, {'id': 2, 'value': 1}], 'random': [{'id': 4, 'value': 1}]}),
]
# The collection book: every type with codes (page 3 and key 1023 in type 0, a slot 4 on a page
# with a fifth slot, a bonus code of type 7), then an empty book.
def collection_code(page, key, slot, value):
    return (page & 3) << 30 | (key & 0x3FF) << 20 | (slot & 7) << 17 | (value & 0x1FFFF)


SAMPLES[342] = [{'slot_mask': 1 << 4, 'codes': [
    [collection_code(0, 1, 0, 40), collection_code(3, 1023, 1, 0x1FFFF)],
    [collection_code(0, 2, 4, 25)], [collection_code(1, 3, 0, 7)], [], [], [collection_code(2, 4, 2, 9)], [],
    [collection_code(0, 5, 0, 40), collection_code(0, 5, 0, 10)]]},
    {'slot_mask': 0, 'codes': [[]] * 8}]
# The demo character's book: two entries of the first type (Level 1 and 2 of the demo's
# collection table) and a bonus entry.
# The demo's world boss (setting\worldboss.xml's boss 1), announced to appear this many seconds
# after the entry for this many minutes, and its ranking; the reward activities of
# setting\rewardcondition.xml with the progress of their conditions (the targets are the
# server's copy of the schedule's, for the claims).
DEMO_WORLD_BOSS_ID, DEMO_WORLD_BOSS_DELAY, DEMO_WORLD_BOSS_MINUTES = 1, 90, 30
DEMO_WORLD_BOSS_RANKING = [{'key': 1, 'name': 'Wren', 'first': 5200, 'second': 3, 'text_index': 1, 'second_name': 'Moss'},
                           {'key': 2, 'name': 'Fern', 'first': 4100, 'second': 2, 'text_index': 2}]
DEMO_REWARD_ACTIVITIES = [
    {'id': 1, 'conditions': [{'key': 1, 'value': 5, 'target': 5, 'claimed': 1}, {'key': 2, 'value': 5, 'target': 10}]},
    {'id': 2, 'conditions': [{'key': 3, 'value': 4, 'target': 3}, {'key': 4, 'value': 4, 'target': 10}]},
]
DEMO_COLLECTION = {'slot_mask': 0, 'codes': [
    [collection_code(0, 1, 0, 12), collection_code(0, 2, 0, 30)], [], [], [], [], [], [],
    [collection_code(0, 1, 0, 5)]]}
# The demo character's crowns: crown 1 owned and worn at login (message 2's set, bit n of byte
# n / 8), then crown 2 won after entering (event code 56 of message 29), which shows as new.
# Later entries (a map change) carry both crowns in the set.
DEMO_CROWN_WORN = 1
DEMO_CROWN_WON = [{'code': 56, 'a': 2, 'b': 1}]


def demo_crown_set(won):
    return [0x06 if won else 0x02] + [0] * 127
# The demo character's emotes: the first ten that need buying are bought (message 92).
DEMO_EMOTES = [1] * 10 + [0] * 56

# Message 29: one record of every event code that has a handler, with values a handler takes,
# eight records a message; then a costume change of the town's other player (code 1, slot 243:
# his body place).
EVENT_CODES = [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27,
               28, 29, 30, 31, 32, 33, 34, 36, 38, 39, 40, 41, 42, 43, 44, 46, 48, 50, 51, 52, 53, 55, 56, 57,
               58, 59, 60, 61, 62, 63, 64, 65, 66]
EVENT_VALUES = {
    0: (1, 300), 1: (249, 2001), 3: (5, 1), 4: (1001, 30000), 5: (0, 7), 6: (1, 3), 7: (0, 0x80E1),
    8: (3 << 16 | 11, 1 << 16 | 2001), 9: (5406, 1), 10: (1, 0), 11: (5, 1), 12: (0, 0), 13: (0, 0), 14: (1, 0),
    15: (1, 0), 16: (0, 0), 17: (1, 0), 19: (125, 0), 20: (0, 0), 21: (1002, 0), 22: (0, 0), 23: (3, 2),
    24: (1, 10 << 16 | 14), 25: (12, 345), 26: (0, 0), 27: (0, 0), 28: (1, 0), 29: (13, 0), 30: (1000, 0),
    31: (2000, 0), 32: (1500, 0), 33: (0, 0), 34: (0, 0), 36: (0, 0), 38: (2, 7), 39: (3, 4), 40: (0, 0),
    41: (20001, 1), 42: (20001, 0), 43: (0, 0), 44: (0, 0), 46: (0, 0), 48: (1, 2), 50: (20, 0), 51: (1, 0),
    52: (3, 0xFFFFFFFF), 53: (5, 40), 55: (0, 0), 56: (1, 1), 57: (1, 1), 58: (0, 0), 59: (0, 0),
    60: (3, 0x40123456), 61: (12, 0), 62: (0, 0), 63: (0, 0), 64: (0, 0), 65: (2, 123), 66: (1, 2)}
COSTUME_ITEM, COSTUME_SLOT = 6001, 243
# The roulette of the demo (its record and its prizes are content/demo's roulette 1 and drop 3):
# the ten seats (item, count), the token (the herb, one a paid spin), the free spins and the
# seconds to the next free spin the server reports after one was taken.
DEMO_ROULETTE_ID = 1
DEMO_ROULETTE_SEATS = [(3001, 1), (3002, 1), (4001, 1), (2001, 1), (2002, 1), (7001, 1), (7001, 2), (7001, 3),
                       (7001, 5), (3002, 1)]
DEMO_ROULETTE_TOKEN = (3001, 1)
DEMO_ROULETTE_FREE_COUNTDOWN = 60
# The "progress" scenario's items: a herb that comes and goes in the bag, the festival tokens
# (kind 32: their data text is the chat line's format) and the bank's herbs.
PROGRESS_SERIAL = 0x300000001
PROGRESS_HERB = {'item_id': 3001, 'container': 1, 'slot': 44, 'count': 1}
PROGRESS_TOKEN = {'item_id': 7001, 'container': 1, 'slot': 45, 'count': 3}
PROGRESS_BANK_ITEM = {'item_id': 3001, 'container': 2, 'slot': 0, 'count': 5}
# The trade scenario: what the town's other player offers (three herbs and money).
TRADE_PARTNER_ITEM = {'serial': 0x500000001, 'item_id': 3001, 'container': 1, 'slot': 20, 'count': 3}
TRADE_PARTNER_MONEY = 1500


def event_records(codes):
    return [{'code': c, 'a': EVENT_VALUES[c][0], 'b': EVENT_VALUES[c][1]} for c in codes]


SAMPLES[29] += [{'server_id': 20001, 'records': event_records(EVENT_CODES[k:k + 8])}
                for k in range(0, len(EVENT_CODES), 8)]
SAMPLES[29].append({'server_id': 30001, 'records': [{'code': 1, 'a': COSTUME_SLOT, 'b': COSTUME_ITEM}]})

# Message 19: one record of every attribute code that has a handler, eight records a message,
# for the own character; then the other player's HP and the unhandled code 5 between two.
ATTRIBUTE_CODES = [0, 1, 2, 3, 4, 6, 7, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 49, 50, 51, 52, 53, 54, 55,
                   56, 59, 60, 61, 62, 63, 65, 66, 81]
ATTRIBUTE_VALUES = {0: 300, 1: 400, 2: 50, 3: 80, 4: 3250, 6: 12, 7: 99, 28: 0, 29: 13, 30: 1000, 31: 0x80000002,
                    32: 1500, 33: 0, 34: 2, 35: 1, 36: 3, 37: 2, 38: 1, 49: 7, 50: 8, 51: 5, 52: 9, 53: 1, 54: 2,
                    55: 3, 56: 4, 59: 5, 60: 60, 61: 61, 62: 2, 63: 0x10063, 65: 65, 66: 66, 81: 81}
SAMPLES[19] += [{'server_id': 20001, 'records': [{'code': c, 'value': ATTRIBUTE_VALUES[c]}
                                                 for c in ATTRIBUTE_CODES[k:k + 8]]}
                for k in range(0, len(ATTRIBUTE_CODES), 8)]
SAMPLES[19].append({'server_id': 30001, 'records': [{'code': 0, 'value': 120}, {'code': 5, 'value': 1},
                                                    {'code': 1, 'value': 150}]})


def check_encoders():
    """Every encoder read back: its stated length agrees with its layout, and each sample (and the
    message with no values, and with every name at its longest) encodes to the length its layout
    gives and decodes again. Returns the problems found."""
    problems = []
    for mid in sorted(SERVER):
        layout = SERVER[mid][1]
        longest = {f[2]: 'x' * (int(f[1][1:]) - 1) for f in layout if isinstance(f[1], str) and f[1][0] == 't'}
        forms = list(SAMPLES.get(mid, [])) + [{}, dict(SAMPLES[mid][0] if SAMPLES.get(mid) else {}, **longest)]
        for obj in forms:
            obj = {k: v for k, v in obj.items() if k != 'truncate'}
            try:
                data = encode_server(mid, obj)
                decode_server(data)
            except (ValueError, EncodeError) as e:
                problems.append(str(e))
                break
    return problems


def write_samples(folder):
    import os
    problems = check_encoders()
    if problems:
        raise EncodeError('\n'.join(problems))
    os.makedirs(folder, exist_ok=True)
    written = []
    for mid in sorted(SERVER):
        for n, obj in enumerate(SAMPLES[mid]):
            name = '%d.bin' % mid if n == 0 else '%d-%d.bin' % (mid, n)
            path = os.path.join(folder, name)
            with open(path + '.tmp', 'wb') as f:
                f.write(encode_server(mid, obj))
            os.replace(path + '.tmp', path)
            written.append(name)
    return written


def sample_entries():
    """(file name, bytes) of every sample, as write_samples names them."""
    problems = check_encoders()
    if problems:
        raise EncodeError('\n'.join(problems))
    entries = []
    for mid in sorted(SERVER):
        for n, obj in enumerate(SAMPLES[mid]):
            entries.append(('%d.bin' % mid if n == 0 else '%d-%d.bin' % (mid, n), encode_server(mid, obj)))
    return entries


def encode_batch(specs):
    """Messages from a list of {"message": id, "values": {...}}: (index as text, bytes) each."""
    entries = []
    for n, spec in enumerate(specs):
        if not isinstance(spec, dict) or 'message' not in spec:
            raise EncodeError('entry %d: no "message"' % n)
        entries.append((str(n), encode_server(int(spec['message']), spec.get('values', {}))))
    return entries


def write_bundle(path, entries):
    """One file of named messages, each: u16 name length, the name (UTF-8), u32 length, the bytes;
    written whole (a temporary file renamed into place)."""
    import os
    out = bytearray()
    for name, data in entries:
        raw = name.encode('utf-8')
        out += struct.pack('<H', len(raw)) + raw + struct.pack('<I', len(data)) + bytes(data)
    with open(path + '.tmp', 'wb') as f:
        f.write(out)
    os.replace(path + '.tmp', path)


# ---------------------------------------------------------------------------------------------
# Client requests.

# Each: name, layout of its fixed fields, rule. Rules:
#   ('fixed', L)                         exactly L bytes
#   ('text', offset, limit)              a zero-terminated text at offset; L = offset + n + 1,
#                                        n at most limit (None: no limit)
#   ('points', )                         out-id 4: L = 9 + 4 x count
#   ('shout', )                          out-id 296: text at 15, its length with the zero at 7
#   ('opaque', )                         any length, logged as bytes
#   ('logo', )                           out-id 63: L = 137 + the u16 size at 135, the file
#                                        from 137 (logged as hex)
#   ('slots', )                          out-id 74: L = 3 + 2 x the count at 2, u16 bag slots
#   ('records', offset, layout, size)    L = offset + size x the count field, the records from offset
# The normal mail's requests: a zero byte at 6 and the mail id (or the pending value) at 39.
MAIL_VALUE_REQUEST = [(2, 'z4', 'reserved'), (6, 'u8', 'zero', 0), (7, 'z32', 'reserved2'), (39, 'u32', 'mail_id')]
REQUESTS = {
    1: ('Chat', [], ('text', 2, None)),
    2: ('EnterStage', [(2, 'b16', 'identity_digest'), (18, 'u8', 'byte18', 0), (19, 'u32', 'map_enter_value'),
                       (23, 'u32', 'character_id'), (27, 'u32', 'map_id'), (31, 'u32', 'enter_value')], ('fixed', 35)),
    3: ('StageReady', [], ('fixed', 2)),
    4: ('MovePath', [(2, 'u16', 'a'), (4, 'u16', 'b'), (6, 'u8', 'count'), (7, 'u16', 'c')], ('points',)),
    7: ('Command7', [(2, 'u8', 'value')], ('fixed', 3)),
    9: ('StageLoaded', [], ('fixed', 2)),
    11: ('TalkAction', [(2, 'u8', 'action')], ('fixed', 3)),
    5: ('Target', [(2, 'u32', 'target_id'), (6, 'u16', 'value')], ('fixed', 8)),
    12: ('Command12', [(2, 'u8', 'direction')], ('fixed', 3)),
    13: ('Command13', [(2, 'u32', 'first_id'), (6, 'u32', 'second_id'), (10, 'u8', 'kind')], ('fixed', 11)),
    14: ('Say', [], ('text', 2, 160)),
    15: ('TimingReport', [], ('opaque',)),
    17: ('LeaveGame', [], ('fixed', 2)),
    18: ('ItemSlotCommand', [(2, 'u16', 'first'), (4, 'u32', 'second')], ('fixed', 8)),
    19: ('ItemCommand', [(2, 'u16', 'slot'), (4, 'u32', 'value')], ('fixed', 8)),
    22: ('NetCommand', [(2, 'u8', 'command'), (3, 'u32', 'value')], ('fixed', 7)),
    45: ('Command45', [(2, 'u32', 'x'), (6, 'u32', 'y')], ('fixed', 10)),
    58: ('Command58', [(2, 'u8*9', 'values')], ('fixed', 11)),
    61: ('PetRename', [(2, 't25', 'name')], ('fixed', 27)),
    62: ('PetCommand', [(2, 'u8', 'command')], ('fixed', 3)),
    64: ('SecondNameChange', [(2, 't33', 'text')], ('fixed', 35)),
    69: ('AnswerCaptcha', [(2, 't17', 'answer')], ('fixed', 19)),
    74: ('PetResurrect', [(2, 'u8', 'count')], ('slots',)),
    77: ('Command77', [(2, 'u8', 'value'), (3, 't33', 'name')], ('fixed', 36)),
    78: ('AutoFightCheck', [], ('fixed', 2)),
    79: ('ObjectInfo', [(2, 'u32', 'object_id')], ('fixed', 6)),
    80: ('ViewOtherPlayerEquip', [(2, 'u32', 'character_id')], ('fixed', 6)),
    46: ('UseItem', [(2, 'u8', 'slot'), (3, 'u32', 'target'), (7, 'u64', 'serial')], ('fixed', 15)),
    56: ('BankTransfer', [(2, 'u16', 'first'), (4, 'u16', 'second'), (6, 'u32', 'third')], ('fixed', 10)),
    57: ('Command57', [(2, 'u16', 'first'), (4, 'u16', 'second'), (6, 'u32', 'third')], ('fixed', 10)),
    316: ('Command316', [(2, 'u32', 'value')], ('fixed', 6)),
    # The quiz answer: the answer field is a decoy (0 to 2); the chosen answer is the answer text,
    # its decimal value enciphered with the quiz key (text_cipher.py).
    339: ('QuizAnswer', [(2, 'u32', 'question_id'), (6, 'u32', 'answer'), (10, 'u8', 'first_counter'),
                         (11, 'u8', 'second_counter'), (12, 'u32', 'countdown'), (16, 't33', 'answer_text')],
          ('fixed', 49)),
    298: ('DeleteTreasureMap', [(2, 'u32', 'map_id')], ('fixed', 6)),
    # The quest window's teleport to the selected quest (game.QuestJumpMapGo).
    360: ('QuestJump', [(2, 'u16', 'quest_id')], ('fixed', 4)),
    # The event windows: travel to a daily-event map (its map value) or a jump map, the daily-event
    # data, the quiz map, joining the quiz (whether the guild's beautify item and experience bell
    # are in use, 0 or 1) and the quiz's heart and star.
    330: ('GotoDailyEventMap', [(2, 'u32', 'map_value')], ('fixed', 6)),
    331: ('DailyEventData', [], ('fixed', 2)),
    336: ('GotoQuizMap', [], ('fixed', 2)),
    337: ('GotoJumpMap', [(2, 'u32', 'jump_map_id')], ('fixed', 6)),
    338: ('QuizJoin', [(2, 'u8', 'beautify_item'), (3, 'u8', 'exp_bell')], ('fixed', 4)),
    340: ('QuizUseHeart', [], ('fixed', 2)),
    341: ('QuizUseStar', [], ('fixed', 2)),
    358: ('UseItem2ItemConfirm', [(2, 'u32', 'value')], ('fixed', 6)),
    47: ('NetCommand2', [(2, 'u8', 'command'), (3, 'u32', 'first'), (7, 'u32', 'second')], ('fixed', 11)),
    63: ('GuildLogo', [(2, 't129', 'name'), (131, 'u32', 'window'), (135, 'u16', 'size')], ('logo',)),
    68: ('QuickKey', [(2, 'u8', 'page'), (3, 'u8', 'index'), (4, 'u8', 'kind'), (5, 'u32', 'first'),
                      (9, 'u32', 'second')], ('fixed', 13)),
    294: ('ChannelChat', [(2, 'u32', 'zero', 0), (6, 'u8', 'channel'), (7, 'u32', 'conversation')], ('text', 11, 160)),
    295: ('Whisper', [(2, 'z4', 'reserved'), (6, 't33', 'name'), (39, 'z2', 'reserved2')], ('text', 41, 160)),
    296: ('Shout', [(2, 'z4', 'reserved'), (6, 'u8', 'kind'), (7, 'u16', 'text_length'), (9, 'z4', 'reserved2'),
                    (13, 'u16', 'zero', 0)], ('shout',)),
    302: ('PickupTower', [(2, 'u32', 'tower_id')], ('fixed', 6)),
    306: ('UseItemLarge', [(2, 'u32', 'slot'), (6, 'u32', 'target'), (10, 'u64', 'serial')], ('fixed', 18)),
    307: ('SpecialChat', [], ('text', 2, 160)),
    # The house deed's requests: furnish the house, its password (the hex MD5 of the hex MD5 of the
    # password, 32 digits and a zero byte), leave the house.
    310: ('FurnishHouse', [(2, 'u32', 'deed_item')], ('fixed', 6)),
    311: ('HousePassword', [(2, 'u32', 'deed_item'), (6, 't33', 'digest')], ('fixed', 39)),
    312: ('LeaveHouse', [], ('fixed', 2)),
    # The item mall: buy (the count), give (the receiver's name), open; the store's finalised order.
    299: ('MallBuy', [(2, 'u32', 'mall_id'), (6, 'u8', 'zero', 0), (7, 'u32', 'count')], ('fixed', 11)),
    300: ('MallGive', [(2, 'u32', 'mall_id'), (6, 't33', 'receiver')], ('fixed', 39)),
    301: ('MallOpen', [], ('fixed', 2)),
    363: ('FinalizeTxn', [(2, 'u64', 'order_id')], ('fixed', 10)),
    362: ('SteamPurchase', [(2, 'u64', 'steam_id'), (10, 'u32', 'product_id')], ('fixed', 14)),
    367: ('RewardClaim', [(2, 'i32', 'activity_id'), (6, 'i32', 'key')], ('fixed', 10)),
    # The item-lock request: its number and the marked items, each {serial, slot, container byte,
    # lock state now, lock state wanted}, in serial order.
    370: ('ItemLockRequest', [(2, 'u32', 'number'), (6, 'u16', 'count')], ('records', 8, ITEM_LOCK_ENTRY, 13)),
    365: ('IapProductListRequest', [], ('fixed', 2)),
    366: ('PlatformTokenRequest', [], ('fixed', 2)),
    313: ('CloseHouse', [], ('fixed', 2)),
    # The furnished house saved (n furniture records after the name), the furniture recycle's five
    # slot values, a vote note (up to 256 bytes and zero bytes to the end), a page of vote notes, a
    # visit to a note sender's house (the note index, the sender, and 33 zero bytes or a password
    # digest) and to a house of the house ranking.
    315: ('SaveFurniture', [(2, 'u32', 'count'), (6, 't33', 'house_name')], ('records', 39, FURNITURE_RECORD, 24)),
    317: ('FurnitureRecycle', [(2, 'u32*5', 'slots')], ('fixed', 22)),
    319: ('CastVote', [(2, 't257', 'text')], ('fixed', 259)),
    320: ('VoteNotePage', [(2, 'u16', 'page')], ('fixed', 4)),
    321: ('GoToSenderHouse', [(2, 'u8', 'note_index'), (3, 'u32', 'sender_id'), (7, 'b33', 'digest')], ('fixed', 40)),
    322: ('GoToRankedHouse', [(2, 'u8', 'kind'), (3, 'u16', 'row'), (5, 'u32', 'house_key')], ('fixed', 9)),
    # Entering a house (its id and 33 zero bytes or a password digest); the farm: entering the farm
    # map, and watering, fertilising and harvesting with the own character's farm value.
    314: ('HouseEntryPassword', [(2, 'u32', 'house_id'), (6, 'b33', 'digest')], ('fixed', 39)),
    332: ('EnterFarmMap', [], ('fixed', 2)),
    333: ('FarmWater', [(2, 'u32', 'farm_value')], ('fixed', 6)),
    334: ('FarmFertilize', [(2, 'u32', 'farm_value')], ('fixed', 6)),
    335: ('FarmHarvest', [(2, 'u32', 'farm_value')], ('fixed', 6)),
    318: ('Command318', [(2, 'u32', 'value')], ('fixed', 6)),
    # The item fuse: the mode and the bag slots of the fuse slots in the order 0, 3, 1, 2.
    327: ('Fuse', [(2, 'u8', 'mode'), (3, 'u16', 'slot0'), (5, 'u16', 'slot3'), (7, 'u16', 'slot1'), (9, 'u16', 'slot2')],
          ('fixed', 11)),
    323: ('Reconnect', [], ('fixed', 2)),
    348: ('ChangeSlotSetting', [(2, 'u8', 'kind'), (3, 'u32', 'first'), (7, 'u32', 'second'), (11, 'u32', 'third')],
          ('fixed', 15)),
    350: ('PetSuitStyle', [(2, 'u8', 'style')], ('fixed', 3)),
    356: ('RouletteSpin', [(2, 'u32', 'roulette_id'), (6, 'u8', 'free_spin')], ('fixed', 7)),
    357: ('RouletteFreeInfo', [(2, 'u32', 'roulette_id')], ('fixed', 6)),
    359: ('Translate', [(2, 'u8', 'one', 1), (3, 'z7', 'reserved'), (10, 'u64', 'task_id'), (18, 't20', 'language'),
                        (38, 'z4', 'reserved2')], ('text', 42, None)),
    # Mail: a sent mail (body and copy names after the fixed part), the lists, bodies, deletions
    # and attachments of normal and system mail, the pending request and gift codes.
    256: ('SendMail', [(2, 'z4', 'reserved'), (6, 't33', 'receiver'), (39, 'u32', 'copy_count'), (43, 'z37', 'reserved2'),
                       (80, 't65', 'subject'), (145, 'z14', 'reserved3')], ('mail',)),
    257: ('MailList', [(2, 'z4', 'reserved'), (6, 't33', 'name')], ('fixed', 39)),
    258: ('MailRead', MAIL_VALUE_REQUEST, ('fixed', 43)),
    259: ('MailDelete', MAIL_VALUE_REQUEST, ('fixed', 43)),
    262: ('BlacklistAdd', MAIL_VALUE_REQUEST[:3] + [(39, 't33', 'name')], ('fixed', 72)),
    264: ('MailZero', MAIL_VALUE_REQUEST[:3], ('fixed', 39)),
    267: ('SystemMailList', [], ('fixed', 2)),
    268: ('SystemMailRead', [(2, 'u32', 'mail_id')], ('fixed', 6)),
    269: ('SystemMailTake', [(2, 'u32', 'mail_id')], ('fixed', 6)),
    270: ('SystemMailDelete', [(2, 'u32', 'mail_id')], ('fixed', 6)),
    353: ('MailTake', MAIL_VALUE_REQUEST, ('fixed', 43)),
    354: ('MailPending', MAIL_VALUE_REQUEST, ('fixed', 43)),
    355: ('MailOwnName', [(2, 'z4', 'reserved'), (6, 't33', 'name')], ('fixed', 39)),
    361: ('GiftCode', [(2, 't64', 'code')], ('fixed', 66)),
    # Friends: a friend's on-line message answered with the own status; a request refused at once.
    26: ('FriendStatusAnswer', [(2, 'u32', 'serial'), (6, 'u32', 'own_status')], ('fixed', 10)),
    28: ('FriendRefuse', [], ('fixed', 2)),
    # Friends and friend groups: invite by name, accept, refresh the list, remove, rename a group,
    # move a friend into a group, remove a group; a name taken off the black list.
    25: ('FriendInvite', [(2, 't33', 'name'), (35, 'u32', 'owner_id')], ('fixed', 39)),
    27: ('FriendAccept', [(2, 'u32', 'owner_id')], ('fixed', 6)),
    29: ('FriendRefresh', [(2, 'u32', 'zero', 0), (6, 'u32', 'owner_id')], ('fixed', 10)),
    30: ('FriendRemove', [(2, 'u32', 'friend_key')], ('fixed', 6)),
    31: ('FriendGroupRename', [(2, 't33', 'old_name'), (35, 't33', 'new_name')], ('fixed', 68)),
    32: ('FriendGroupMove', [(2, 'u32', 'friend_key'), (6, 't33', 'group')], ('fixed', 39)),
    33: ('FriendGroupRemove', [(2, 't33', 'group')], ('fixed', 35)),
    263: ('BlacklistRemove', MAIL_VALUE_REQUEST[:3] + [(39, 't33', 'name')], ('fixed', 72)),
    # Conversations: open a room (kind 6, its name) or a private conversation (kind 8, the
    # friend), list the rooms, add a character, take one out, hand a room over.
    288: ('ChatRoomOpen', [(2, 'u32', 'zero', 0), (6, 'u8', 'kind'), (7, 'u32', 'zero2', 0), (11, 't65', 'room_name'),
                           (76, 'u32', 'friend_id')], ('fixed', 80)),
    290: ('ChatRoomList', [(2, 'u32', 'zero', 0), (6, 'u8', 'kind', 6)], ('fixed', 7)),
    292: ('ChatRoomAdd', [(2, 'u32', 'character_id'), (6, 'u32', 'conversation_id')], ('fixed', 10)),
    293: ('ChatRoomRemove', [(2, 'u32', 'character_id'), (6, 'u32', 'conversation_id')], ('fixed', 10)),
    297: ('ChatRoomMaster', [(2, 'u32', 'zero', 0), (6, 'u8', 'zero2', 0), (7, 'u32', 'room_id'),
                             (11, 'u32', 'character_id')], ('fixed', 15)),
    # The party, guild and marriage requests; the mini-game commands (out-id 16, the sub-command
    # at 2, GAME_COMMANDS).
    16: ('GameCommand', [(2, 'u16', 'sub_command')], ('game',)),
    23: ('GroupInvite', [(2, 't33', 'name'), (35, 'u8', 'loot_rule')], ('fixed', 36)),
    24: ('GroupCommand', [(2, 'u8', 'command'), (3, 'u32', 'value')], ('fixed', 7)),
    65: ('CreateGuild', [(2, 't33', 'name'), (35, 'u32', 'kind')], ('fixed', 39)),
    66: ('GuildInvite', [(2, 't33', 'name')], ('fixed', 35)),
    67: ('GuildCommand', [(2, 'z4', 'reserved'), (6, 'u8', 'command'), (7, 'z4', 'reserved2'), (11, 'u32', 'first'),
                          (15, 'u32', 'second'), (19, 'z4', 'reserved3')], ('guild',)),
    75: ('GuildContrib', [(2, 'u8', 'count'), (3, 'u8', 'kind')], ('contrib',)),
    76: ('MarryAnswer', [(2, 'u8', 'answer'), (3, 'u32', 'question_id')], ('fixed', 7)),
    # Star cards: a card moved between the card areas (by move code 1 to 11, indices from 1) and
    # an exchange.
    351: ('StarCardMove', [(2, 'u32', 'code'), (6, 'u32', 'source_index'), (10, 'u32', 'target_index')],
          ('fixed', 14)),
    352: ('StarCardExchange', [(2, 'u32', 'a'), (6, 'u32', 'b')], ('fixed', 10)),
    # Guild versus guild: the information asked for; check-in and attendance of a battle (its
    # round less 1, its id and value).
    343: ('GvGInfo', [], ('fixed', 2)),
    344: ('GvGCheckIn', [(2, 'u8', 'round'), (3, 'u32', 'battle_id'), (7, 'u32', 'value')], ('fixed', 11)),
    345: ('GvGAttend', [(2, 'u8', 'round'), (3, 'u32', 'battle_id'), (7, 'u32', 'value')], ('fixed', 11)),
    346: ('GvGInfuseMaterial', [(2, 'u32', 'first'), (6, 'u8', 'second'), (7, 'u16', 'third')], ('fixed', 9)),
    # The guild-versus-guild shop's purchase: {key, count} per row bought.
    347: ('GvGShopBuy', [(2, 'u32', 'count')], ('records', 6, [(0, 'u32', 'key'), (4, 'u32', 'count')], 8)),
    # A guild searched by name (the application window).
    364: ('GuildApplySearch', [(2, 't33', 'name')], ('fixed', 35)),
    # The player trade: invite, accept, cancel, lock, an item into a slot, money, conclude, refuse.
    43: ('TradeInvite', [(2, 'u32', 'character_id')], ('fixed', 6)),
    44: ('TradeInviteOk', [(2, 'u32', 'inviter_id')], ('fixed', 6)),
    48: ('TradeClose', [], ('fixed', 2)),
    49: ('TradeSetOk', [], ('fixed', 2)),
    50: ('TradeDrop', [(2, 'u32', 'slot'), (6, 'u64', 'serial')], ('fixed', 14)),
    51: ('TradeMoney', [(2, 'u32', 'amount')], ('fixed', 6)),
    52: ('TradeTrade', [], ('fixed', 2)),
    53: ('TradeReject', [(2, 'u32', 'inviter_id')], ('fixed', 6)),
    # The second password: digits one u32 each (room for 33); setting it first carries the MD5
    # hex digest of the account password (or zero bytes for an account name with "@").
    70: ('SafeVerifySet', [(2, 'b33', 'digest'), (35, 'u32', 'count'), (39, 'u32*33', 'digits')], ('fixed', 171)),
    71: ('SafeVerifyChange', [(2, 'u32', 'old_count'), (6, 'u32*33', 'old_digits'), (138, 'u32', 'count'),
                              (142, 'u32*33', 'digits')], ('fixed', 274)),
    72: ('SafeVerifyDelete', [(2, 'u32', 'count'), (6, 'u32*33', 'digits')], ('fixed', 138)),
    73: ('SafeVerify', [(2, 'u32', 'count'), (6, 'u32*33', 'digits')], ('fixed', 138)),
    # The repair window: the selected row's two first words, or everything.
    59: ('RepairOne', [(2, 'u32', 'first'), (6, 'u32', 'second')], ('fixed', 10)),
    60: ('RepairAll', [], ('fixed', 2)),
    # The own stall opened (s sell and b buy entries of 16 bytes after the own id and the
    # message), closed; another player's stall asked for.
    34: ('SaleStart', [(2, 'u32', 'sells'), (6, 'u32', 'buys'), (10, 'u32', 'own_id'), (14, 't97', 'message')],
         ('stall', 111)),
    35: ('SaleClose', [], ('fixed', 2)),
    36: ('SaleTradeWnd', [(2, 'u32', 'owner_id')], ('fixed', 6)),
    # Another player's stall: its sell rows bought {serial, count} and its buy rows sold into
    # {item id, amount}, after the owner and the count of records.
    37: ('SaleTradeBuy', [(2, 'u32', 'owner_id'), (6, 'u32', 'count')],
         ('records', 10, [(0, 'u64', 'serial'), (8, 'u32', 'count')], 12)),
    38: ('SaleTradeSell', [(2, 'u32', 'owner_id'), (6, 'u32', 'count')],
         ('records', 10, [(0, 'u32', 'item_id'), (4, 'u32', 'amount')], 8)),
    # The exchange window: one chosen exchange by its key with its count.
    328: ('ExchangeConfirm', [(2, 'u32', 'key'), (6, 'u32', 'count')], ('fixed', 10)),
    # Making: the first queued order's recipe started, the run stopped.
    54: ('MakeStart', [(2, 'u32', 'recipe_id')], ('fixed', 6)),
    55: ('MakeStop', [], ('fixed', 2)),
    # The NPC shop: goods bought {item id, count} and own items sold {serial, count}, the count of
    # records first; only records with a positive count.
    39: ('NpcSaleBuy', [(2, 'u32', 'count')], ('records', 6, [(0, 'u32', 'item_id'), (4, 'u32', 'count')], 8)),
    40: ('NpcSaleSell', [(2, 'u32', 'count')], ('records', 6, [(0, 'u64', 'serial'), (8, 'u32', 'count')], 12)),
    # The totem investment: the chosen bag items {serial, amount in units}, the count first.
    303: ('TotemInvest', [(2, 'u32', 'count')], ('records', 6, [(0, 'u64', 'serial'), (8, 'u32', 'count')], 12)),
    # The vote draw: the ticked rows, each its five pairs {item id, count} and the record's number.
    # The word prize: the chosen word and its amount.
    308: ('WordBuy', [(2, 'u32', 'word_id'), (6, 'u32', 'amount')], ('fixed', 10)),
    # The equipment-pet use: the chosen bag items {bag slot, item id, amount} after two zero bytes,
    # the count first.
    349: ('EquipPetUse', [(2, 'u32', 'count')],
          ('records', 6, [(0, 'z2', 'reserved'), (2, 'u32', 'slot'), (6, 'u32', 'item_id'), (10, 'u32', 'count')], 14)),
    369: ('VoteDraw', [(2, 'u16', 'count')], ('records', 4, [(0, 'u32*10', 'pairs'), (40, 'u16', 'number')], 42)),
}
# The mini-game commands of out-id 16 by sub-command: (name, layout, length); other
# sub-commands belong to the games themselves.
GAME_COMMANDS = {
    0: ('invite', [(4, 'u16', 'kind'), (6, 't33', 'name')], 39),
    1: ('join', [(4, 'u32', 'offer_id'), (8, 'u8', 'answer')], 9),
    2: ('leave', [], 4),
    3: ('start', [(4, 'u32', 'value')], 8),
    # The game windows' own: give up the stone game, surrender the flipping-stones game.
    21: ('give up', [], 4),
    34: ('surrender', [], 4),
    # The stone game's move (a cell of the 15 x 15 board), the number grid's arranged grid (the
    # numbers 1 to 25 in cell order) and its call (a number 1 to 25 and its cell).
    20: ('place stone', [(4, 'i32', 'column'), (8, 'i32', 'row')], 12),
    30: ('send grid', [(4, 'i32*25', 'grid')], 104),
    31: ('call number', [(4, 'i32', 'number'), (8, 'i32', 'cell')], 12),
    # The card game's play (the free-lead flag, the hand type, five card values in selection
    # order, -1 empty) and pass; the flipping-stones game's move (a cell of the 8 x 8 board, or
    # the pass flag) and its answer to a move check (the mode echoed, 1 when the colour has no
    # move, then 0 in mode 1 and the same answer in the others).
    25: ('play cards', [(4, 'u8', 'free_lead'), (5, 'i32', 'type'), (9, 'i32*5', 'cards')], 29),
    26: ('pass cards', [], 4),
    32: ('place flip stone', [(4, 'i32', 'column'), (8, 'i32', 'row'), (12, 'u8', 'pass')], 13),
    33: ('move check answer', [(4, 'i32', 'mode'), (8, 'u8', 'no_move'), (9, 'u8', 'repeat')], 10),
}
# How many cards each hand type of the card game plays.
CARD_HAND_SIZES = {1: 1, 2: 2, 3: 5, 4: 5, 5: 5, 6: 5}
GUILD_TEXT_AT = 23
GUILD_TEXT_LIMIT = 1024
GUILD_CONTRIB_ROWS = 100
SAFE_VERIFY_DIGITS = 33
TRADE_SLOTS = 8
SENT_MAIL_BODY_AT = 159
SENT_MAIL_BODY_LIMIT = 4096  # with its zero byte
SENT_MAIL_NAME_LIMIT = 32
SENT_MAIL_MAX_COPIES = 50
SHOUT_LONG_KINDS = (0, 1, 12)


def rule_text(out_id):
    rule = REQUESTS[out_id][2]
    if rule[0] == 'fixed':
        return str(rule[1])
    if rule[0] == 'text':
        return 'text length + %d' % (rule[1] + 1) if rule[2] is None else \
            'min(text length, %d) + %d' % (rule[2], rule[1] + 1)
    if rule[0] == 'points':
        return '9 + 4 x count'
    if rule[0] == 'slots':
        return '3 + 2 x count'
    if rule[0] == 'shout':
        return 'n + 16'
    if rule[0] == 'mail':
        return '159 + body with its zero byte + copy names with theirs'
    if rule[0] == 'records':
        return '%d + %d x count' % (rule[1], rule[3])
    if rule[0] == 'game':
        return 'by sub-command'
    if rule[0] == 'guild':
        return '23, or 23 + text length + 1'
    if rule[0] == 'stall':
        return '%d + 16 x (sells + buys)' % rule[1]
    if rule[0] == 'contrib':
        return '4 + 6 x count'
    return 'any'


def _check_item_lock_entries(fields, problems):
    """The item-lock request's entries: at least one, serials strictly ascending, the own items'
    container (1), lock states 0 or 1 with the wanted one the other."""
    entries = fields['records']
    if not entries:
        problems.append('an item-lock request without entries')
    for i, e in enumerate(entries):
        if i and e['serial'] <= entries[i - 1]['serial']:
            problems.append('entry %d: serial %d not above the one before' % (i, e['serial']))
        if e['container'] != 1:
            problems.append('entry %d: container %d, not the own items (1)' % (i, e['container']))
        if e['current'] not in (0, 1) or e['wanted'] != 1 - e['current']:
            problems.append('entry %d: lock state %d to %d' % (i, e['current'], e['wanted']))


def decode_request(body):
    """(out-id, name, fields, problems, notes) of a request body (from its out-id on). problems
    name every breach of its layout; notes are tolerated deviations (logged as warnings)."""
    body = bytes(body)
    problems, notes = [], []
    if len(body) < 2:
        return None, None, {}, ['shorter than its out-id'], notes
    (oid,) = struct.unpack_from('<H', body, 0)
    if oid not in REQUESTS:
        return oid, None, {'hex': body.hex()}, ['unknown out-id %d' % oid], notes
    name, layout, rule = REQUESTS[oid]
    L = len(body)
    need = max(layout_size(layout), 2)
    kind = rule[0]
    if kind == 'fixed':
        want = rule[1]
        if oid == 18 and L == 6:
            notes.append('out-id 18 in its 6-byte form (the u32 at 4 ends at 8)')
            body = body + b'\0\0'
        elif L != want:
            return oid, name, {}, ['length %d, its rule is %d' % (L, want)], notes
    elif kind == 'mail':
        if L < SENT_MAIL_BODY_AT + 1:
            return oid, name, {}, ['length %d, shorter than its rule (%s)' % (L, rule_text(oid))], notes
    elif kind in ('logo', 'game', 'guild', 'contrib', 'stall'):
        if L < need:
            return oid, name, {}, ['length %d, shorter than its fields (%d)' % (L, need)], notes
    elif kind == 'records':
        if L < rule[1]:
            return oid, name, {}, ['length %d, shorter than its rule (%s)' % (L, rule_text(oid))], notes
    elif kind in ('text', 'shout', 'points', 'slots'):
        base = rule[1] if kind == 'text' else 15 if kind == 'shout' else 9 if kind == 'points' else 3
        if L < max(need, base + (1 if kind in ('text', 'shout') else 0)):
            return oid, name, {}, ['length %d, shorter than its rule (%s)' % (L, rule_text(oid))], notes
    fields = unpack_layout(body, 0, layout, problems)
    if kind in ('text', 'shout'):
        base = rule[1] if kind == 'text' else 15
        raw = body[base:]
        z = raw.find(b'\0')
        if z < 0:
            problems.append('the text at %d has no zero byte' % base)
            text = raw
        else:
            text = raw[:z]
            if z != len(raw) - 1:
                problems.append('length %d disagrees with its text: rule %s gives %d' % (L, rule_text(oid), base + z + 1))
        fields['text'] = _s(text)
        limit = rule[2] if kind == 'text' else (1024 if fields['kind'] in SHOUT_LONG_KINDS else 160)
        if limit is not None and len(text) > limit:
            problems.append('text of %d bytes, over its limit of %d' % (len(text), limit))
        if kind == 'shout' and fields['text_length'] != len(text) + 1:
            problems.append('length field %d disagrees with its text (%d with the zero byte)'
                            % (fields['text_length'], len(text) + 1))
    elif kind == 'points':
        n = fields['count']
        if L != 9 + 4 * n:
            problems.append('length %d, its rule 9 + 4 x %d gives %d' % (L, n, 9 + 4 * n))
        n = min(n, (L - 9) // 4)
        fields['points'] = [list(struct.unpack_from('<HH', body, 9 + 4 * i)) for i in range(n)]
    elif kind == 'slots':
        n = fields['count']
        if L != 3 + 2 * n:
            problems.append('length %d, its rule 3 + 2 x %d gives %d' % (L, n, 3 + 2 * n))
        n = min(n, (L - 3) // 2)
        fields['slots'] = list(struct.unpack_from('<%dH' % n, body, 3))
    elif kind == 'records':
        n, at, size = fields['count'], rule[1], rule[3]
        if L != at + size * n:
            problems.append('length %d, its rule %d + %d x %d gives %d' % (L, at, size, n, at + size * n))
        n = min(n, (L - at) // size)
        fields['records'] = [unpack_layout(body, at + size * i, rule[2], problems) for i in range(n)]
        if oid == 370:
            _check_item_lock_entries(fields, problems)
    elif kind == 'mail':
        _decode_sent_mail(body, fields, problems)
    elif kind == 'opaque':
        fields['hex'] = body[2:].hex()
    elif kind == 'logo':
        if L != 137 + fields['size']:
            problems.append('length %d, its rule 137 + %d gives %d' % (L, fields['size'], 137 + fields['size']))
        fields['file_hex'] = body[137:].hex()
    elif kind == 'game':
        _decode_game_command(body, fields, problems, notes)
    elif kind == 'guild':
        if L > GUILD_TEXT_AT:
            raw = body[GUILD_TEXT_AT:]
            z = raw.find(b'\0')
            if z != len(raw) - 1:
                problems.append('the guild text at %d does not end with its only zero byte' % GUILD_TEXT_AT)
            text = raw[:z] if z >= 0 else raw
            if len(text) > GUILD_TEXT_LIMIT:
                problems.append('guild text of %d bytes, over %d' % (len(text), GUILD_TEXT_LIMIT))
            fields['text'] = _s(text)
    elif kind == 'stall':
        sells, n = fields['sells'], fields['sells'] + fields['buys']
        if L != rule[1] + 16 * n:
            problems.append('length %d, its rule %d + 16 x %d gives %d' % (L, rule[1], n, rule[1] + 16 * n))
        n = min(n, (L - rule[1]) // 16)
        entries = [unpack_layout(body, rule[1] + 16 * i, STALL_ENTRY, problems) for i in range(n)]
        fields['sell'], fields['buy'] = entries[:sells], entries[sells:]
    elif kind == 'contrib':
        n = fields['count']
        if L != 4 + 6 * n:
            problems.append('length %d, its rule 4 + 6 x %d gives %d' % (L, n, 4 + 6 * n))
        if n > GUILD_CONTRIB_ROWS:
            problems.append('%d contribution rows, over %d' % (n, GUILD_CONTRIB_ROWS))
        n = min(n, (L - 4) // 6)
        fields['rows'] = [list(struct.unpack_from('<HI', body, 4 + 6 * i)) for i in range(n)]
        for item_id, count in fields['rows']:
            if count == 0 or count >= 0x80000000:
                problems.append('contribution row of item %d with count %d' % (item_id, count))
    if oid == 76 and fields['answer'] > 1:
        problems.append('marriage answer %d is not 0 or 1' % fields['answer'])
    if oid == 26 and fields['own_status'] > 10:
        problems.append('own status %d is not 0 to 10' % fields['own_status'])
    if oid == 12 and fields['direction'] > 7:
        problems.append('direction %d is not 0 to 7' % fields['direction'])
    if oid == 50:
        if fields['slot'] >= TRADE_SLOTS:
            problems.append('trade slot %d is not 0 to %d' % (fields['slot'], TRADE_SLOTS - 1))
        if fields['serial'] == 0:
            problems.append('item serial 0')
    if oid in (39, 40):
        for k, r in enumerate(fields.get('records', [])):
            if not 0 < r['count'] <= 0x7FFFFFFF:
                problems.append('record %d has count %d (1 to 2147483647)' % (k, r['count']))
    if oid in (70, 71, 72, 73):
        _check_safe_verify(oid, fields, problems)
    if oid == 306 and fields['slot'] <= 255:
        problems.append('bag slot %d goes as out-id 46' % fields['slot'])
    if oid == 2:
        fields['identity_digest_length'] = 16
        del fields['identity_digest']
    return oid, name, fields, problems, notes


def _decode_game_command(body, fields, problems, notes):
    """A mini-game command: its sub-command's fields and length; a game's own sub-command is kept
    as hex."""
    sub = fields['sub_command']
    if sub not in GAME_COMMANDS:
        notes.append('game sub-command %d belongs to a game' % sub)
        fields['hex'] = body[4:].hex()
        return
    what, layout, length = GAME_COMMANDS[sub]
    fields['command'] = what
    if len(body) != length:
        problems.append('game command %d of length %d, its rule is %d' % (sub, len(body), length))
        return
    fields.update(unpack_layout(body, 0, layout, problems))
    if sub == 1 and fields['answer'] > 1:
        problems.append('answer %d is not 0 or 1' % fields['answer'])
    if sub == 20 and not (0 <= fields['column'] < 15 and 0 <= fields['row'] < 15):
        problems.append('stone at column %d, row %d is off the board' % (fields['column'], fields['row']))
    if sub == 30 and sorted(fields['grid']) != list(range(1, 26)):
        problems.append('the grid does not hold each number 1 to 25 once')
    if sub == 31 and not (1 <= fields['number'] <= 25 and 0 <= fields['cell'] < 25):
        problems.append('call of number %d on cell %d' % (fields['number'], fields['cell']))
    if sub == 25:
        cards, size = fields['cards'], CARD_HAND_SIZES.get(fields['type'])
        if fields['free_lead'] > 1:
            problems.append('free-lead flag %d is not 0 or 1' % fields['free_lead'])
        if size is None:
            problems.append('hand type %d is not 1 to 6' % fields['type'])
        elif any(not 0 <= v <= 51 for v in cards[:size]) or any(v != -1 for v in cards[size:]):
            problems.append('cards %s are not %d card values followed by -1' % (cards, size))
        elif len(set(cards[:size])) != size:
            problems.append('cards %s repeat a card' % cards)
    if sub == 32:
        if fields['pass'] > 1:
            problems.append('pass flag %d is not 0 or 1' % fields['pass'])
        elif fields['pass'] == 1 and (fields['column'] or fields['row']):
            problems.append('a pass at column %d, row %d' % (fields['column'], fields['row']))
        elif not (0 <= fields['column'] < 8 and 0 <= fields['row'] < 8):
            problems.append('flip stone at column %d, row %d is off the board' % (fields['column'], fields['row']))
    if sub == 33:
        if fields['no_move'] > 1:
            problems.append('no-move answer %d is not 0 or 1' % fields['no_move'])
        expected = 0 if fields['mode'] == 1 else fields['no_move']
        if fields['repeat'] != expected:
            problems.append('move check answer repeats %d, its rule is %d' % (fields['repeat'], expected))


def _check_digits(count, digits, what, problems):
    """A digit field: 1 to 33 digits, each 0 to 9, and zero after them; the digits as a text."""
    if not 1 <= count <= SAFE_VERIFY_DIGITS:
        problems.append('%s count %d is not 1 to %d' % (what, count, SAFE_VERIFY_DIGITS))
    used = digits[:min(count, SAFE_VERIFY_DIGITS)]
    if any(d > 9 for d in used):
        problems.append('%s holds a value that is not a digit' % what)
    if any(digits[len(used):]):
        problems.append('%s has values after its count' % what)
    return ''.join(str(d) if d <= 9 else '?' for d in used)


def _check_safe_verify(oid, fields, problems):
    if oid == 70:
        digest = bytes.fromhex(fields.pop('digest'))
        hexpart = digest[:32]
        if digest == bytes(33):
            fields['digest'] = ''
        elif digest[32] == 0 and all(c in b'0123456789abcdef' for c in hexpart):
            fields['digest'] = hexpart.decode('ascii')
        else:
            problems.append('the digest is neither 32 lower-case hex digits and a zero byte nor 33 zero bytes')
            fields['digest'] = digest.hex()
    if oid == 71:
        fields['old_text'] = _check_digits(fields['old_count'], fields.pop('old_digits'), 'old digit', problems)
    fields['text'] = _check_digits(fields['count'], fields.pop('digits'), 'digit', problems)


def _decode_sent_mail(body, fields, problems):
    """The body text and the copy names of a sent mail (out-id 256), each ending in its zero byte,
    the names exactly to the end of the request."""
    at = SENT_MAIL_BODY_AT
    z = body.find(b'\0', at)
    if z < 0:
        problems.append('the body at %d has no zero byte' % at)
        return
    if z + 1 - at > SENT_MAIL_BODY_LIMIT:
        problems.append('body of %d bytes with its zero byte, over its limit of %d' % (z + 1 - at, SENT_MAIL_BODY_LIMIT))
    fields['body'] = _s(body[at:z])
    at = z + 1
    names = []
    for k in range(fields['copy_count']):
        z = body.find(b'\0', at)
        if z < 0:
            problems.append('copy name %d has no zero byte' % k)
            break
        name = body[at:z]
        if not name or len(name) > SENT_MAIL_NAME_LIMIT:
            problems.append('copy name %d of %d bytes (1 to %d)' % (k, len(name), SENT_MAIL_NAME_LIMIT))
        names.append(_s(name))
        at = z + 1
    if fields['copy_count'] > SENT_MAIL_MAX_COPIES:
        problems.append('%d copy names, over the limit of %d' % (fields['copy_count'], SENT_MAIL_MAX_COPIES))
    if at != len(body) and len(names) == fields['copy_count']:
        problems.append('length %d, its body and copy names end at %d' % (len(body), at))
    fields['copies'] = names


def decode_request_line(line):
    """One line "<out-id> <hex of the queued frame>" -> the JSON object of --decode-requests."""
    parts = line.split()
    out = {'id': None, 'name': None, 'fields': {}, 'violations': []}
    try:
        line_id = int(parts[0], 0)
        frame = bytes.fromhex(''.join(parts[1:]))
    except (ValueError, IndexError):
        out['violations'].append('line is not "<out-id> <hex>"')
        return out
    out['id'] = line_id
    if len(frame) < 2:
        out['violations'].append('no length word')
        return out
    (word,) = struct.unpack_from('<H', frame, 0)
    body = frame[2:]
    if word != len(body):
        out['violations'].append('length word %d, the body has %d bytes' % (word, len(body)))
    oid, name, fields, problems, notes = decode_request(body)
    if oid is not None and oid != line_id:
        out['violations'].append('out-id %d, the line names %d' % (oid, line_id))
    out['name'] = name
    out['fields'] = fields
    out['violations'] += problems
    if notes:
        out['warnings'] = notes
    return out
