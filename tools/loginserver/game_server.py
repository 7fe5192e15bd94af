"""The game half of the local test server: the world file, and one session per game connection
that walks the client through entering the world, walking, chat, map changes and leaving, and
logs every request with the breaches of its layout ("bad") and of the road ("violation").

The login half (loginserver.py) owns the listeners, the frame layer, the accounts and the log and
hands each accepted game connection to a GameSession.
"""
import copy
import hashlib
import json
import math
import os
import random
import select
import socket
import struct
import threading
import time
import zlib
import xml.etree.ElementTree as ElementTree

import game_messages as gm
import text_cipher


class World:
    """tools/loginserver/world/demo.json or --world FILE: {"maps": [...], "characters": [...]}."""

    def __init__(self, path):
        with open(path, encoding='utf-8') as f:
            doc = json.load(f)
        self.maps = {int(m['id']): m for m in doc.get('maps', [])}
        self.characters = {(c['account'].lower(), int(c['slot'])): c for c in doc.get('characters', [])}

    def map(self, map_id):
        stage = int(map_id) & 0xFFFF
        return self.maps.get(stage) or self.maps.get(min(self.maps)) if self.maps else None


# The equipment slots of the eight look places (head, body, main hand, off hand, hands, feet, back,
# mount), and the serials of worn items (above those of the world file's bags).
LOOK_SLOTS = [1, 2, 3, 4, 5, 6, 7, 10]
WORN_SERIAL = 1 << 40


# The quiz of the `quiz` command: its key, the id of its first question, three questions (the key
# names the right answer by its number, 1 to 3) and the rival in its ranking.
QUIZ_KEY = 'QZ7f2Lk9Pw3xR8mB'
QUIZ_FIRST_ID = 901
QUIZ_QUESTIONS = [
    {'question': 'Which herb heals wounds?', 'answers': ['Sage', 'Nettle', 'Thistle'], 'category': 'Herbs', 'key': 1},
    {'question': 'What does the Elder keep by the well?', 'answers': ['A lantern', 'A bucket', 'A map'],
     'category': 'Town', 'key': 2},
    {'question': 'How many herbs make a tonic?', 'answers': ['Two', 'Five', 'Three'], 'category': 'Crafts', 'key': 3},
]
QUIZ_RIVAL, QUIZ_RIVAL_SCORE = 'Wren', 20


# The demo's quick bar at first: page 0's entry 0 holds the herb by its item id, entry 1 emote 5;
# quick emotes 0 and 1 hold emotes 3 and 5 (event code 6 of message 29 each).
DEMO_QUICK_ITEM = {'kind': 2, 'value': 3001}
DEMO_QUICK_COMMANDS = {(0, 0): dict(DEMO_QUICK_ITEM, second=0), (0, 1): {'kind': 3, 'value': 5, 'second': 0}}
DEMO_QUICK_EMOTES = [3, 5, -1, -1]
QUICK_PAGES, QUICK_ENTRIES = 4, 12
QUICK_EMOTE_COMMAND = 6  # generic command 6: quick emote (value >> 16) := emote (value & 0xFFFF)
EVENT_STATE, EVENT_QUICK_EMOTE, EVENT_MAGIC_LEARNED = 4, 6, 9
# The magics the demo character has learned (event code 9 with a value not 0 at every entry): the
# spark, the frost bolt and the heal.
DEMO_LEARNED_MAGICS = (1, 2, 3)


class QuickSlots:
    """A character's quick keys and quick emotes as the server stores them: out-id 68 replaces an
    entry, generic command 6 a quick emote; every later entry (also of a later session) sends them
    back (messages 91 and 29)."""

    def __init__(self):
        self.commands = {k: dict(v) for k, v in DEMO_QUICK_COMMANDS.items()}
        self.emotes = list(DEMO_QUICK_EMOTES)

    def table_message(self):
        empty = {'kind': 0, 'value': 0, 'second': 0}
        return (91, {'commands': [self.commands.get((p, i), empty) for p in range(QUICK_PAGES)
                                  for i in range(QUICK_ENTRIES)]})

    def emote_records(self):
        return [{'code': EVENT_QUICK_EMOTE, 'a': slot, 'b': emote & 0xFF}
                for slot, emote in enumerate(self.emotes) if emote >= 0]


class CardRoundReferee:
    """The card game's round for two (the client in seat 0, the other player in seat 1), dealt in a
    fixed order: the client holds 0, 1, 4, 5, ..., 21 and the opening card 41 and plays first;
    the other player holds 2, 3, 6, 7, ..., 23 and 26. The other player plays singles only: on a free lead his weakest card, otherwise his
    weakest single that beats the table, or he passes. The client's plays are checked: its own
    cards, the hand type's card count, singles and pairs beating the table by strength and suit.
    The first hand emptied ends the deal: the play with the game-over flag, then the score
    changes (the winner gains the cards left in the other hand, the other loses them)."""

    COUNT = 2

    def __init__(self, own_id, other_id):
        self.own_id, self.other_id = own_id, other_id
        deck = list(range(52))
        self.hands = [[v for v in deck if v % 4 in (0, 1)][:13], [v for v in deck if v % 4 in (2, 3)][:13]]
        self.hands[0][-1] = 41
        self.turn = 0
        self.table = None  # (type, cards) to beat; None on a free lead
        self.last_player = None
        self.over = False

    @staticmethod
    def strength(v):
        return ((v % 13) + 11) % 13

    def opening(self):
        return [{'step': 25, 'totals': [100000, 100000]},
                {'step': 26, 'turn': self.turn, 'cards': list(self.hands[0])}]

    def _beats_single(self, a, t):
        sa, st = self.strength(a), self.strength(t)
        return sa > st or (sa == st and a // 13 < t // 13)

    def _play(self, seat, kind, cards):
        """A play (kind 0: a pass) of a seat: the play message, the end when a hand empties."""
        new_trick = 0
        if kind:
            if self.table is None:
                new_trick = 1
            for v in cards:
                self.hands[seat].remove(v)
            self.table = (kind, cards)
            self.last_player = seat
        steps = [{'step': 27, 'game_over': 0 if self.hands[seat] else 1, 'new_trick': new_trick, 'turn': seat + 1,
                  'type': kind, 'cards': (list(cards) + [-1] * 5)[:5]}]
        if not self.hands[seat]:
            self.over = True
            left = len(self.hands[1 - seat])
            changes = [0, 0]
            changes[seat], changes[1 - seat] = left, -left
            steps.append({'step': 28, 'changes': changes})
            return steps
        self.turn = (seat + 1) % self.COUNT
        if self.table is not None and self.last_player == self.turn:
            self.table = None  # everyone else passed: a free lead
        return steps

    def _other_moves(self):
        steps = []
        while not self.over and self.turn == 1:
            hand = sorted(self.hands[1], key=lambda v: (self.strength(v), v // 13))
            if self.table is None:
                choice = hand[0]
                if 41 in hand and self.last_player is None:
                    choice = 41
                steps += self._play(1, 1, [choice])
            elif self.table[0] == 1:
                better = [v for v in hand if self._beats_single(v, self.table[1][0])]
                steps += self._play(1, 1, [better[0]]) if better else self._play(1, 0, [])
            else:
                steps += self._play(1, 0, [])
        return steps

    def answer(self, f):
        if self.over or self.turn != 0:
            return None
        if f['sub_command'] == 26:
            if self.table is None:
                return None  # a free lead cannot be passed
            return self._play(0, 0, []) + self._other_moves()
        kind = f['type']
        cards = [v for v in f['cards'] if v != -1]
        if any(v not in self.hands[0] for v in cards):
            return None
        if self.last_player is None and 41 in self.hands[0] and 41 not in cards:
            return None
        if self.table is not None:
            if self.table[0] != kind or kind not in (1, 2, 3, 4, 5, 6):
                return None
            if kind in (1, 2) and not self._beats_single(cards[0], self.table[1][0]):
                return None
        if bool(f['free_lead']) != (self.table is None and self.last_player is not None):
            return None
        return self._play(0, kind, cards) + self._other_moves()

    def start(self):
        """The other player's plays when he opens."""
        return self._other_moves()


class FlippingReferee:
    """The flipping-stones game: the client is player 1 (colour 1) and moves first; the other
    player takes the first cell, by column and then row, that encloses something. Every move is
    checked; a player without a move passes; when neither can move (or the board is full) the
    game ends with the stone counts. Before each of the client's turns the server asks whether
    colour 1 has a move (a check of mode 1 at a place off the board: the live board) and checks
    the answer."""

    def __init__(self):
        self.board = {}  # (column, row) -> colour
        for c, r, colour in ((3, 3, 1), (4, 4, 1), (4, 3, 2), (3, 4, 2)):
            self.board[(c, r)] = colour
        self.turn = 1
        self.over = False
        self.moves = 0
        self.asked = []  # the answers the client owes: whether colour 1 has no move

    def flips(self, column, row, colour):
        if (column, row) in self.board:
            return []
        out = []
        for dc in (-1, 0, 1):
            for dr in (-1, 0, 1):
                if dc == 0 and dr == 0:
                    continue
                run, c, r = [], column + dc, row + dr
                while 0 <= c < 8 and 0 <= r < 8 and self.board.get((c, r)) == 3 - colour:
                    run.append((c, r))
                    c, r = c + dc, r + dr
                if run and 0 <= c < 8 and 0 <= r < 8 and self.board.get((c, r)) == colour:
                    out += run
        return out

    def has_move(self, colour):
        return any(self.flips(c, r, colour) for c in range(8) for r in range(8))

    def first_move(self, colour):
        for c in range(8):
            for r in range(8):
                if self.flips(c, r, colour):
                    return c, r
        return None

    def opening(self):
        return [{'step': 35, 'turn': 1}] + self._ask()

    def _ask(self):
        self.asked.append(not self.has_move(1))
        return [{'step': 37, 'mode': 1, 'colour': 1, 'column': 99, 'row': 99}]

    def _place(self, column, row, colour):
        for cell in self.flips(column, row, colour):
            self.board[cell] = colour
        self.board[(column, row)] = colour
        self.moves += 1

    def _end(self, early=False, loser=None):
        self.over = True
        ones = sum(1 for v in self.board.values() if v == 1)
        twos = sum(1 for v in self.board.values() if v == 2)
        if loser:
            result = 3 - loser
        else:
            result = 1 if ones > twos else 2 if twos > ones else 3
        return [{'step': 38, 'result': result, 'value': 10, 'draw_value': 5, 'text_first': ones, 'text_second': twos,
                 'ended_early': 1 if early else 0}]

    def _after(self, column, row, nothing_placed):
        """The move message of the player who moved (or passed) and what follows until the
        client is to move again or the game is over."""
        mover = self.turn
        steps = []
        while True:
            other = 3 - mover
            if self.has_move(other):
                steps.append({'step': 36, 'next': other, 'column': column, 'row': row, 'no_move': 0,
                              'nothing_placed': nothing_placed})
                self.turn = other
            elif self.has_move(mover):
                # The other colour has no move: it must pass (the client by its pass button).
                steps.append({'step': 36, 'next': other, 'column': column, 'row': row, 'no_move': 1,
                              'nothing_placed': nothing_placed})
                self.turn = other
                if other == 1:
                    return steps
                steps.append({'step': 36, 'next': 1, 'column': 0, 'row': 0, 'no_move': 0, 'nothing_placed': 1})
                self.turn = 1
                return steps + self._ask()
            else:
                steps.append({'step': 36, 'next': other, 'column': column, 'row': row, 'no_move': 1,
                              'nothing_placed': nothing_placed})
                return steps + self._end()
            if self.turn == 1:
                return steps + self._ask()
            column, row = self.first_move(2)
            self._place(column, row, 2)
            mover, nothing_placed = 2, 0

    def answer(self, f):
        if self.over:
            return None
        if f['sub_command'] == 33:
            if not self.asked or bool(f['no_move']) != self.asked.pop(0):
                return None
            return []
        if self.turn != 1:
            return None
        if f['pass']:
            if self.has_move(1):
                return None
            self.turn = 2
            return self._pass_then_other()
        column, row = f['column'], f['row']
        if not self.flips(column, row, 1):
            return None
        self._place(column, row, 1)
        return self._after(column, row, 0)

    def _pass_then_other(self):
        column, row = self.first_move(2)
        self._place(column, row, 2)
        return self._after(column, row, 0)

    def surrender(self):
        if self.over:
            return None
        return self._end(early=True, loser=1)


# The other player's mini-game offer and the dice round's message id.
GAME_OFFER_ID = 4242


class MiniGameReferee:
    """The other player's side of a table game, scripted: the stone game (kind 1: the client is
    player 1 and moves first; the other player answers each stone with the next free cell of the
    bottom row, then of the rows above; five in a row wins) and the number grid (kind 2: the
    other player's grid holds 1 to 25 in cell order; after the client's grid the client calls
    first, the other player answers each call with his smallest number not yet called; five
    complete lines win). answer() gives the steps of message 31 that answer a game command, None
    for a command out of turn or on a taken place."""

    SIDE = 15

    def __init__(self, kind, own_id, other_id):
        self.kind, self.own_id, self.other_id = kind, own_id, other_id
        self.board = {}  # (column, row) -> player number
        self.tally = [0, 0, 0]  # wins of player 1, of player 2, draws
        self.turn = 1
        self.over = False
        self.own_grid = None
        self.other_grid = list(range(1, 26))
        self.called = set()
        self.cards = CardRoundReferee(own_id, other_id) if kind == 3 else None
        self.flips = FlippingReferee() if kind == 4 else None

    def opening(self):
        if self.kind == 1:
            return [{'step': 21}, {'step': 22}]
        if self.kind == 2:
            return [{'step': 31}]
        if self.kind == 3:
            return self.cards.opening()
        if self.kind == 4:
            return self.flips.opening()
        return []

    def _five(self, column, row, player):
        for dc, dr in ((1, 0), (0, 1), (1, 1), (1, -1)):
            n = 1
            for sign in (1, -1):
                c, r = column + sign * dc, row + sign * dr
                while self.board.get((c, r)) == player:
                    n += 1
                    c, r = c + sign * dc, r + sign * dr
            if n >= 5:
                return True
        return False

    def _stone(self, column, row, player):
        self.board[(column, row)] = player
        result = 0
        if self._five(column, row, player):
            result = 1
            self.tally[player - 1] += 1
        elif len(self.board) == self.SIDE * self.SIDE:
            result = 2
            self.tally[2] += 1
        if result:
            self.over = True
        self.turn = 3 - player
        mine, theirs = self.tally[player - 1], self.tally[2 - player]
        return {'step': 20, 'result': result, 'x': 16 * column, 'y': 16 * row, 'mover': player,
                'first': mine, 'second': theirs, 'third': self.tally[2]}

    def _lines(self, grid):
        if not grid:
            return 0
        done = [n in self.called for n in grid]
        lines = [range(r * 5, r * 5 + 5) for r in range(5)] + [range(c, 25, 5) for c in range(5)] + \
            [range(0, 25, 6), range(4, 21, 4)]
        return sum(all(done[i] for i in line) for line in lines)

    def _call(self, number, caller_next):
        self.called.add(number)
        own, other = self._lines(self.own_grid), self._lines(self.other_grid)
        steps = [{'step': 33, 'caller': caller_next, 'number': number, 'counter1': min(own, 5),
                  'counter2': min(other, 5)}]
        if own >= 5 or other >= 5:
            self.over = True
            result = 3 if own >= 5 and other >= 5 else 1 if own >= 5 else 2
            steps.append({'step': 34, 'result': result, 'value': 100, 'draw_value': 50})
        return steps

    def answer(self, f):
        sub = f['sub_command']
        if self.kind == 1 and sub == 21:
            self.over = True
            self.tally[1] += 1
            return [{'step': 23, 'loser': self.own_id, 'first': self.tally[0], 'second': self.tally[1]}]
        if self.kind == 1 and sub == 20:
            column, row = f['column'], f['row']
            if self.over or self.turn != 1 or (column, row) in self.board:
                return None
            steps = [self._stone(column, row, 1)]
            if not self.over:
                free = [(c, r) for r in range(self.SIDE - 1, -1, -1) for c in range(self.SIDE) if (c, r) not in self.board]
                steps.append(self._stone(free[0][0], free[0][1], 2))
            return steps
        if self.kind == 2 and sub == 30:
            if self.own_grid is not None:
                return None
            self.own_grid = list(f['grid'])
            return [{'step': 32, 'caller': self.own_id}]
        if self.kind == 3 and sub in (25, 26):
            return self.cards.answer(f)
        if self.kind == 4 and sub in (32, 33):
            return self.flips.answer(f)
        if self.kind == 4 and sub == 34:
            return self.flips.surrender()
        if self.kind == 2 and sub == 31:
            if self.over or self.own_grid is None or f['number'] in self.called:
                return None
            steps = self._call(f['number'], self.other_id)
            if not self.over:
                number = min(n for n in self.other_grid if n not in self.called)
                steps += self._call(number, self.own_id)
            return steps
        return None
# The demo pet that `pet` summons: its object's server id, its picture object, its values.
PET_SERVER_ID = 70001
PET_OBJECT = 5101
PET_VALUES = {'hp': 48, 'hp_max': 60, 'mp': 12, 'mp_max': 20, 'exp': 300, 'exp_low': 200, 'exp_high': 600,
              'attr53': 40, 'attr54': 75, 'attr55': 5, 'attr56': 5, 'digits': 23}
# A pet item's extra data (type 23): the pet record's id at 0, the name at 20, the level at 59.
PET_EXTRA_SIZE = 157
# The demo pet's item (the fox cub, pet record 1) that `pet` puts into the first free carried slot
# from 30 when the bag holds no pet.
DEMO_PET_ITEM = {'item': 2301, 'count': 1, 'serial': 0x900000001, 'pet': {'pet_id': 1, 'name': 'Fox', 'level': 6}}
DEMO_PET_FIRST_SLOT, DEMO_PET_LAST_SLOT = 30, 69
DICE_MESSAGE_ID = 501


# The own character's weight limit (attribute 7) and the demo items' weights, read from the
# demo's item table (content/demo/setting/item.xml): the carried weight (attribute 6) is the sum
# of weight x count over the worn and carried items.
WEIGHT_LIMIT = 100
# The own character's active life skills in its message 2 (kind, level in the id field, progress
# and the progress needed): swordplay, which the demo's spark and frost bolt need, and herb lore,
# which its heal needs.
DEMO_LIFE_SKILLS = [(1, 3, 40, 100), (2, 2, 15, 80)]
ITEM_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'demo', 'setting',
                          'item.xml')
_item_records = None


def item_value(item_id, name):
    """A number of the client's item table for an item (0 when the item or the value is missing):
    its weight, its sell price ("recycle"), its maximum durability ("dur"), its price ("cost")."""
    global _item_records
    if _item_records is None:
        try:
            _item_records = {int(e.get('id')): dict(e.attrib) for e in ElementTree.parse(ITEM_TABLE).getroot().iter('item')}
        except (OSError, ElementTree.ParseError, ValueError):
            _item_records = {}
    try:
        return int(_item_records.get(int(item_id), {}).get(name, '0'), 0)
    except ValueError:
        return 0


_make_records = None


def make_records():
    """The client's make records by id (their attributes as texts); empty when the table is missing."""
    global _make_records
    if _make_records is None:
        try:
            _make_records = {int(e.get('id')): dict(e.attrib) for e in ElementTree.parse(MAKE_TABLE).getroot().iter('make')}
        except (OSError, ElementTree.ParseError, ValueError):
            _make_records = {}
    return _make_records


def known_recipes():
    """The known-recipe bits of message 2: one bit a recipe of the make table (bit n, recipe n)."""
    bits = bytearray(512)
    for recipe in make_records():
        if 0 <= recipe < 4096:
            bits[recipe // 8] |= 1 << (recipe % 8)
    return bytes(bits).hex()


def pet_extra(pet):
    """The extra data of a pet item of the bag (its "pet": record id, name, level)."""
    extra = bytearray(PET_EXTRA_SIZE)
    struct.pack_into('<I', extra, 0, int(pet.get('pet_id', 1)))
    name = str(pet.get('name', '')).encode('utf-8')[:24]
    extra[20:20 + len(name)] = name
    struct.pack_into('<I', extra, 59, int(pet.get('level', 1)))
    return bytes(extra).hex()


def item_ids():
    """The ids of the client's item table."""
    item_value(0, 'weight')
    return _item_records


def item_weight(item_id):
    return item_value(item_id, 'weight')


def f32(x):
    """x rounded to IEEE single precision, as the client computes prices."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def repair_cost(durability, maximum, price, carried):
    """The client's repair cost: the worn share of the maximum times the price times 0.05 in single
    precision, cut toward zero; a carried item (slots 20 to 69) costs at least 1."""
    if maximum < 1 or durability >= maximum:
        return 0
    cost = int(f32(f32(f32(f32(maximum - durability) / f32(maximum)) * f32(price)) * f32(0.05)))
    return max(cost, 1) if carried else cost


def shop_price(item_id, rank):
    """An NPC shop good's price for a character of a rank value: the item table's "cost" times
    0.8 (rank 13 and up), 0.85 (10 to 12), 0.9 (7 to 9) or 0.95 (3 to 6) in single precision,
    rounded up."""
    price = item_value(item_id, 'cost')
    factor = 0.8 if rank >= 13 else 0.85 if rank >= 10 else 0.9 if rank >= 7 else 0.95 if rank >= 3 else None
    return price if factor is None else int(math.ceil(f32(f32(price) * f32(factor))))


def pixel(cell_xy, size):
    return [cell_xy[0] * size + size // 2, cell_xy[1] * size + size // 2]


class Character:
    """The entering character: its slot record (accounts file) joined with its world entry."""

    def __init__(self, world, account, slot_record):
        self.slot = slot_record
        entry = world.characters.get((account.lower(), int(slot_record.get('slot', 0)))) or {}
        self.char_id = int(slot_record.get('id', 0))
        self.name = slot_record.get('name', '')
        self.server_id = int(entry.get('server_id', 100000 + self.char_id % 100000))
        self.level = int(entry.get('level', slot_record.get('level', 1)))
        # The rank value (attribute 51) that lowers NPC shop prices.
        self.rank = int(entry.get('rank', 0))
        # The look bytes in the messages' order (body, hair, height, hair colour, colour) are the
        # slot's gender, hair style, body form, hair colour and face, as character selection shows
        # them; a world entry may give its own.
        look = entry.get('look') or [slot_record.get('gender', 0), slot_record.get('hair_style', 0),
                                     slot_record.get('body_form', 0), slot_record.get('hair_colour', 0),
                                     slot_record.get('face', 0)]
        self.look = [int(v) for v in look]
        # The worn items of the slot's eight look places go to equipment slots 1 to 7 and 10.
        self.worn = [int(v) for v in (slot_record.get('equipment') or [])[:len(LOOK_SLOTS)]]
        # The session's own copy: using items changes their counts.
        self.bag = [dict(i) for i in entry.get('bag', [])]
        self.map_id = int(slot_record.get('map_id', 0))
        # The world entry's cell, else the slot record's own (a created character's start).
        cell = entry.get('cell', slot_record.get('cell'))
        self.cell = list(cell) if cell is not None else None
        self.world = world
        m = world.map(self.map_id)
        if self.cell is None and m:
            self.cell = list(m['spawn'])

    def move_to_map(self, map_id):
        self.map_id = int(map_id)
        self.slot['map_id'] = self.map_id
        m = self.world.map(self.map_id)
        self.cell = list(m['spawn']) if m else [0, 0]


def default_slot(world):
    """The character of a session whose out-id 2 names no known character."""
    first = min(world.maps) if world.maps else 1
    return 'guest', {'slot': 0, 'id': 0, 'name': 'Guest', 'level': 1, 'map_id': first}


TRADE_REQUESTS = (43, 44, 48, 49, 50, 51, 52, 53)
SHOP_REQUESTS = (39, 40)
REPAIR_REQUESTS = (59, 60)
# The generic command (request 22) that closes the repair window.
REPAIR_CLOSE_COMMAND = 34
# The guild-application window's commands (out-id 47): the lists, a guild's information, apply or
# withdraw, a browsing page; the three guilds the server lists to a player without a guild.
GUILD_APPLY_COMMANDS = (75, 76, 77, 78)
DEMO_APPLY_GUILDS = [
    {'guild_id': 501, 'name': 'Dawn Watch', 'level': 3, 'members': 21, 'camp': 1, 'open': 1},
    {'guild_id': 502, 'name': 'Tide Runners', 'level': 5, 'members': 44, 'camp': 2, 'open': 1},
    {'guild_id': 503, 'name': 'Ember Hall', 'level': 11, 'members': 9, 'camp': 1, 'open': 0},
]
# The demo town's NPC shop (the client's shop record 1): its goods, sold at the prices of the
# client's item table ("cost") lowered by the character's rank (`shop_price`), the purse the merchant hands a character without money when the
# shop first opens, and the serials of bought goods (above those of the world file's bags).
DEMO_SHOP_ID = 1
DEMO_SHOP_GOODS = (3001, 2001, 3002, 2002, 3003, 1801)
DEMO_SHOP_PURSE = 5000
MONEY_ITEM = 1
MONEY_SERIAL = 0x700000000
SHOP_SERIAL = 0x700000001
# The serials of the stacks that splits make.
SPLIT_SERIAL = 0x800000000
# Making at the demo town's smith (chat command `make`): the recipes of the client's make table,
# which the demo character knows; each start of a recipe (54) is one finished step (76) after the
# recipe's time (times --make-time-scale), a stop (55) ends the run (77) and drops the step under
# way. The first `make` of a session puts the materials of the demo's recipes into the bag.
MAKE_REQUESTS = (54, 55)
MAKE_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'demo', 'setting',
                          'make.xml')
MAKE_MATERIALS = ((3001, 12), (4001, 2))
MAKE_MATERIAL_SERIAL = 0x900000000
# The own stall: opened (34) with the rows the bag holds, the town's walking player buying one
# piece of the first sell row at once (51 and the bag's change, 27); closed (35); another
# player's stall asked for (36: message 50 with what is left of it); a purchase from that stall
# (37: the items into the bag, the money paid and the stall's rows lowered) and a sale into its
# buy list (38: the items out of the bag, the money received, the wanted counts lowered).
STALL_REQUESTS = (34, 35, 36, 37, 38)
# The `stall` command: the own stall licence (level 1, never runs out) and the town player's sign.
STALL_LICENCE_ITEM, STALL_LICENCE_SLOT, STALL_LICENCE_SERIAL = 511, 241, 0xB00000001
STALL_SIGN_TEXT = 'Herbs and salves'
STALL_TITLE_STATE = 10
SAFE_VERIFY_REQUESTS = (70, 71, 72, 73)
# The picture challenge's answers in turn, and its picture: each digit of a 3 x 5 pattern drawn
# in 4-pixel squares, as an 8-bit grey PNG.
CAPTCHA_ANSWERS = ('4096', '27183', '1415')
CAPTCHA_DIGITS = {'0': '111101101101111', '1': '010110010010111', '2': '111001111100111', '3': '111001111001111',
                  '4': '101101111001001', '5': '111100111001111', '6': '111100111101111', '7': '111001001001001',
                  '8': '111101111101111', '9': '111101111001111'}


def digits_png(text, scale=4, margin=4):
    width = 2 * margin + len(text) * (3 * scale + margin) - margin
    height = 2 * margin + 5 * scale
    grey = [[236] * width for _ in range(height)]
    for n, digit in enumerate(text):
        pattern = CAPTCHA_DIGITS[digit]
        for k, bit in enumerate(pattern):
            if bit != '1':
                continue
            x0, y0 = margin + n * (3 * scale + margin) + (k % 3) * scale, margin + (k // 3) * scale
            for y in range(y0, y0 + scale):
                for x in range(x0, x0 + scale):
                    grey[y][x] = 28

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = b''.join(b'\0' + bytes(row) for row in grey)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
# The own house (chat command "house"): the house map (stage 500 with the default room: layout 10,
# the furniture record of the default room item 9954) entered with yard level 1; the furniture placed in it (map pixels, rows counted upward: an oak
# table at the second room's middle, a flower pot, and a painting at the first room's left wall
# slot, the room grid's origin being (176, 135)); its values; 35 vote notes (two pages of 30). Requests 315 to 322 of the house are
# answered or logged while the character is there.
HOUSE_MAP, HOUSE_LAYOUT, HOUSE_YARD_LEVEL = 500, 10, 1
HOUSE_REQUESTS = (315, 317, 319, 320, 321, 322)
# The requests that carry a house password's proof: their bytes are never logged.
PROOF_REQUESTS = (311, 314, 321)


def proof_given(digest):
    """Whether a password proof field (hex of its bytes, or its text) holds a proof."""
    return bool(digest) and bool(digest.strip('0'))


def without_proofs(fields):
    """The fields as the log keeps them: a password proof only as whether one was given."""
    if not isinstance(fields, dict) or 'digest' not in fields:
        return fields
    out = dict(fields)
    out['proof'] = proof_given(out.pop('digest'))
    return out
# The own house standing in the town (chat command "house show" there): a house of the house
# class (object 62960) right of the town's crossing, its name as the first caption, the owner (the
# own character) as the second, two visitors waiting and the first idle animation.
TOWN_HOUSE_MAP = 1
TOWN_HOUSE = {'server_id': 40402, 'state_flags': 0, 'x': 900, 'y': 470, 'facing': 0, 'object': 62960, 'layer': 1,
              'value1': 0, 'caption': 'Sunny Cottage', 'value2': 2, 'idle': 1}
DEMO_HOUSE_FURNITURE = [
    {'item_id': 9801, 'serial_low': 80001, 'serial_high': 0, 'mirrored': 0, 'x': 923, 'y': 331, 'look': 0,
     'count': 1, 'expiry': 0},
    {'item_id': 9802, 'serial_low': 80002, 'serial_high': 0, 'mirrored': 0, 'x': 960, 'y': 500, 'look': 0,
     'count': 1, 'expiry': 0},
    {'item_id': 9803, 'serial_low': 80003, 'serial_high': 0, 'mirrored': 0, 'x': 356, 'y': 416, 'look': 0,
     'count': 1, 'expiry': 0},
]
DEMO_HOUSE_INFO = {'grade': 2, 'score': 350, 'score_high': 500, 'score_low': 200, 'bonus': 15, 'level': 1,
                   'value_a': 4, 'value_b': 5, 'value_c': 6, 'value_d': 7, 'rank': 12, 'state': 1}
DEMO_HOUSE_NOTES = [{'sender_id': 30001 + k % 3, 'sender_name': ('Wren', 'Moss', 'Fern')[k % 3],
                     'time': 1700000000 + 3600 * k, 'text': 'Note %d: what a lovely garden.' % (k + 1)}
                    for k in range(35)]
VOTE_NOTES_PER_PAGE = 30
# The pieces the house storage (bag slots 452 on) holds once furnishing starts: a flower pot, an
# oak table and a painting (a floor piece, a table and a wall piece), then another pot and table,
# each with its own serial; and the furniture recycler (item 11184) in the first free carried slot.
HOUSE_STORAGE_FIRST = 452
HOUSE_STORAGE_PIECES = [(9802, 0xD00000001), (9801, 0xD00000002), (9803, 0xD00000003), (9802, 0xD00000004),
                        (9801, 0xD00000005)]
FURNITURE_ITEMS = (9801, 9802, 9803)
FURNITURE_RECYCLER, FURNITURE_RECYCLER_SERIAL = 11184, 0xD00000010
# The hair salon (chat command "salon", or "salon N" for the page of kind N, 1 to 4): the ticket of
# the page (items 7033 height, 7034 hair style, 7035 hair colour, 7036 colour) in the first free
# carried slot; buying is command 37 of out-id 47 with the ticket's item id and the chosen row (below
# the page's count of choices: 3, 12, 36, 26).
SALON_TICKET, SALON_TICKET_SERIAL, SALON_BUY_COMMAND, SALON_HEIGHT_ROWS = 7033, 0xD00000020, 37, 3
SALON_TICKET_ROWS = {7033: SALON_HEIGHT_ROWS, 7034: 12, 7035: 36, 7036: 26}
# The house ranking window (chat command "hitparade": event 43 of message 29): the window asks
# for the billboards (command 27 of out-id 47), answered with both house rankings (332), and for
# a ranking page (command 41 with the ranking type and page), answered with that page (331): the
# houses of type 33 on page 0, every other page empty.
HIT_PARADE_HOUSE_EVENT, HOUSE_BILLBOARD_COMMAND, HOUSE_RANKING_COMMAND = 43, 27, 41
HOUSE_RANKING_TYPE = 33
DEMO_HOUSE_RANKING = [{'key': 7001 + k, 'value': v, 'name': n, 'a': 0, 'b': 0}
                      for k, (n, v) in enumerate([('Rose Cottage', 84000), ('Mill House', 52000),
                                                  ('', 9100), ('Aster', 350)])]
DEMO_HOUSE_BILLBOARDS = [[{'key': 7001, 'name': 'Rose Cottage', 'first': 42, 'second': 7},
                          {'key': 7002, 'name': 'Mill House', 'first': 30, 'second': 3}],
                         [{'key': 7004, 'name': 'Aster', 'first': 5, 'second': 1}]]
# The two farm plots of the house map (chat command "farm" there): server ids, map pixels.
FARM_PLOT_OBJECT = 6403
DEMO_FARM_PLOTS = [(46001, 300, 150), (46002, 360, 150)]
# The NPC of the demo town who talks: two options, the texts of slots 1 and 2 that his talk text
# names, and two rewards of which the player picks one.
TALK_NPC = 'Elder'
ELDER_TALK = {'talk_id': 5001, 'face': 1, 'options': [1, 2],
              'texts': [['1', 'the herb garden'], ['2', 'three herbs']], 'select_reward': 1,
              'rewards': [[3001, 3], [2001, 1]]}


class TradeDeal:
    """One trade with the map's other player: asked (message 57 sent) or open (window shown), the
    own offer by slot and money, and both locks."""

    def __init__(self, partner, partner_id):
        self.partner, self.partner_id = partner, partner_id
        self.state = 'asked'
        self.own = {}
        self.own_money = 0
        self.own_locked = self.partner_locked = False


# The lock bit of an item's flags.
ITEM_LOCKED_FLAG = 0x4


def durability_field(item_id, points):
    """An item with a durability (its record's "dur" above 0) carries its current points in the
    record's kind-43 base, where the client reads them; the world file keeps them as its count."""
    return {'kind43': max(0, min(int(points), 0xFFFF))} if item_value(item_id, 'dur') > 0 else {}


def bag_record(item):
    """A bag entry of the world file as a server item record."""
    return dict({'serial': int(item.get('serial', 0)), 'item_id': int(item['item']), 'container': 1,
                 'slot': int(item['slot']), 'count': int(item.get('count', 1)), 'flags': int(item.get('flags', 0))},
                **durability_field(item['item'], item.get('count', 1)))


# The item mall of the demo world: goods of the demo's items on the page kinds 13 to 16 in the
# server's order (sort values with many equal ones), every fifth limited to ten sales with a date
# (every thirty-fifth sold out), and the points a session starts with. First on their pages: the
# festival costume (kind 14, the mall layout's fitting page) and the oak table (kind 16, its house
# page), which the fitting room shows.
MALL_GOODS_ITEMS = (2001, 3001)
MALL_FITTING_GOODS = ((1, 6001, 14), (2, 9801, 16))
MALL_POINTS = 5000
MALL_BAG_SIZE = 10


def demo_mall_goods(count=240):
    goods = {}
    for k in range(count):
        limited = k % 5 == 0
        goods[100 + k] = {'mall_id': 100 + k, 'item_id': MALL_GOODS_ITEMS[k % 2], 'page_kind': 13 + k % 4,
                          'sort': (k * 7) % 11, 'bundle': 5 if k % 6 == 3 else 1, 'price': 10 + k % 90,
                          'sale_price': 8 + k % 90 if k % 9 == 4 else 0, 'flags': 0x400 if limited else 0,
                          'date': '2612312359' if limited else '', 'limit': 10 if limited else 0,
                          'bought': 10 if k % 35 == 0 else 0}
    for mall_id, item_id, kind in MALL_FITTING_GOODS:
        goods[mall_id] = {'mall_id': mall_id, 'item_id': item_id, 'page_kind': kind, 'sort': 0, 'bundle': 1,
                          'price': 100, 'sale_price': 0, 'flags': 0, 'date': '', 'limit': 0, 'bought': 0}
    return goods


# The store of the demo world: its products (message 427, sent in chunks of STORE_CHUNK) and the
# pending coins of the mall (message 435: two released long ago, so that the client asks again).
STORE_PRODUCTS = [{'product_id': 10 + k, 'price': 99 + 100 * k, 'point': 100 * (k + 1), 'lang0': 'Pouch %d' % (k + 1),
                   'lang3': 'Pouch %d' % (k + 1)} for k in range(5)]
STORE_CHUNK = 2
PENDING_COINS = [{'name': 'Welcome gift', 'amount': 50, 'release_time': 4102444800},
                 {'name': 'Top-up bonus', 'amount': 120, 'release_time': 4102444800}]


class MallState:
    """A session's mall: its goods, points and the mall bag of bought goods not yet taken."""

    def __init__(self):
        self.goods = demo_mall_goods()
        self.points = MALL_POINTS
        self.bag = []  # entries of message 97
        self.next_key = 1
        self.pending = [dict(p) for p in PENDING_COINS]


# The bank of the demo world: herbs in its first two slots and some money, its 25 first slots the
# ones the demo's bank window shows; the generic commands of the bank (out-ids 47 and 22).
BANK_SERIAL = 0x800000000
BANK_MONEY = 1000
BANK_SLOTS = range(1, 26)
BANK_MOVE, BANK_SPLIT, BANK_TAKE, BANK_DEPOSIT, BANK_CLOSE = 14, 15, 16, 17, 18


class BankState:
    """A session's bank: its items (as the world file's bag entries) and its money."""

    def __init__(self):
        self.items = [{'item': 3001, 'slot': 1, 'count': 5, 'serial': BANK_SERIAL + 1},
                      {'item': 3001, 'slot': 2, 'count': 3, 'serial': BANK_SERIAL + 2}]
        self.money = BANK_MONEY
        self.next_serial = BANK_SERIAL + 10

    def at(self, slot):
        return next((i for i in self.items if int(i['slot']) == slot), None)


def bank_record(item):
    """A bank entry as a server item record (container 2)."""
    return dict(bag_record(item), container=2)


class GameSession:
    def __init__(self, server, conn, number, port_name):
        self.server, self.conn, self.number, self.port_name = server, conn, number, port_name
        self.opts = server.opts
        self.world = server.world
        self.state = 'start'
        self.char = None
        self.first_entry = True
        self.last_oid = None
        self.other_at = 0
        self.renamed = False
        self.chatter_at = 0
        self.quest_step = None  # the demo quest's step while taken (None: not taken)
        self.npc_line_at = 0  # the NPC lines said so far (the map's NPCs speak in turn)
        self.crowd = []  # server ids of the players the crowd command brought into view
        self.mailbox = MailBox()
        self.friends_online = set()  # serials this session reported on-line (request 26 names one)
        self.friend_asked = False  # a friend request waits for its answer
        self.trade = None  # the running trade with the map's other player (TradeDeal)
        self.party_inviter = None  # the map's other player while his party invitation waits
        self.game_offer = None  # (offer id, kind) of the other player's mini-game offer, then of the game
        self.game_running = False
        self.crown_won = False  # the demo's second crown, won on the first entry
        self.wrong_passwords = 0  # second-password refusals in a row
        self.captcha = None  # the answer of the picture challenge asked (None: none asked)
        self.captchas_asked = 0
        self.locked_until = 0  # the monotonic time a second-password lockout ends (0: none)
        self.roulette_free = 0  # the free spins of the open roulette (out-id 356 with the flag takes one)
        self.conversations = {}  # private conversation id -> the friend's serial
        self.public_room = None  # the public room (DEMO_ROOMS) the own character is in
        self.guild_checks = 0  # guild checks (message 90 asking) not yet answered by guild command 17
        self.guild_notice = ''  # the notice of the guild the own character created
        self.roulette_turns = 0  # spins answered: the next prize is the seat after
        self.mall = MallState()
        self.bank = BankState()
        # The own house's furniture as the server keeps it (request 315 replaces it) and its notes.
        self.house_furniture = [dict(r) for r in DEMO_HOUSE_FURNITURE]
        self.house_notes = [dict(n) for n in DEMO_HOUSE_NOTES]
        self.stop = threading.Event()
        self.timer = None
        # The fight: the monsters' hit points by server id (dead ones at 0), the own character's,
        # and the messages due later as (time, messages), sent by the timers in time order.
        self.monster_hp = {}
        self.own_hp = OWN_HP
        self.due = []
        self.due_lock = threading.Lock()

    # ----- output

    def log(self, event, **kw):
        extra = {} if self.port_name == 'game' else {'port': self.port_name}
        self.server.log.write(server='game', conn=self.number, event=event, **extra, **kw)

    def send(self, messages):
        """One frame of (id, object) messages."""
        bodies = [gm.encode_server(mid, obj) for mid, obj in messages]
        if not bodies:
            return
        self.conn.send_messages(bodies)
        for (mid, _), b in zip(messages, bodies):
            self.log('send', id=mid, length=len(b))

    def violation(self, oid, reason):
        self.log('violation', id=oid, reason=reason)

    # ----- what the server says

    def map(self):
        return self.world.map(self.char.map_id)

    def msg_stage_info(self):
        m = self.map() or {}
        weather = m.get('weather', [0, 0])
        # The map value: 0 (no map's number) on the demo's maps, where a fallen character is
        # offered its choices (on a map whose value is its own number it is not).
        return (20, {'map_value': m.get('map_value', 0), 'hour': m.get('hour', 12), 'effect_kind': weather[0],
                     'effect_value': weather[1], 'region': -1})

    def msg_self(self):
        c, s = self.char, self.char.slot
        skills = [{'kind': kind, 'id': level, 'value': progress, 'value2': needed, 'in_use': 1}
                  for kind, level, progress, needed in DEMO_LIFE_SKILLS]
        return (2, {'second_password_set': 1 if self.server.second_password else 0,
                    'server_id': c.server_id, 'state_flags': 1, 'x': c.cell[0], 'y': c.cell[1], 'name': c.name,
                    'facing': 4, 'body': c.look[0], 'hair': c.look[1], 'height': c.look[2],
                    'hair_colour': c.look[3], 'colour': c.look[4], 'relation': 0, 'action_state': 8,
                    'level': c.level, 'attr51': c.rank, 'exp_low': 0, 'exp_high': 1000 * c.level, 'exp': 500 * c.level,
                    'stats': self.stats(), 'resist': {}, 'attr7': WEIGHT_LIMIT, 'attr6': self.carried_weight(),
                    'character_id': c.char_id,
                    'skills': skills, 'return_stage': c.map_id & 0xFFFF, 'recorded_stage': c.map_id & 0xFFFF,
                    'recorded_x': c.cell[0], 'recorded_y': c.cell[1], 'attr63': PLAYER_CAMP,
                    'crown_data': bytes(gm.demo_crown_set(self.crown_won)).hex(), 'crown_id': gm.DEMO_CROWN_WORN,
                    'recipes': known_recipes()})

    def carried_weight(self):
        c = self.char
        return (sum(item_weight(i) for i in c.worn if i) +
                sum(item_weight(i['item']) * int(i.get('count', 1)) for i in c.bag))

    def stats(self):
        s = self.char.slot
        hp_max = int(s.get('status1_max', 0)) or 100
        mp_max = int(s.get('status2_max', 0)) or 50
        return {'hp': int(s.get('status1', 0)) or hp_max, 'hp_max': hp_max, 'mp': int(s.get('status2', 0)) or mp_max,
                'mp_max': mp_max, 'stat1': 10, 'stat1_base': 10, 'stat1_base2': 10}

    def msg_bag(self):
        # The worn items are whole: an item with a durability counts its full points.
        worn = [dict({'serial': WORN_SERIAL + self.char.char_id * len(LOOK_SLOTS) + n, 'item_id': item, 'container': 1,
                      'slot': LOOK_SLOTS[n], 'count': item_value(item, 'dur') or 1},
                     **durability_field(item, item_value(item, 'dur')))
                for n, item in enumerate(self.char.worn) if item]
        items = [dict({'serial': int(i.get('serial', 0)), 'item_id': int(i['item']), 'container': 1,
                       'slot': int(i['slot']), 'count': int(i.get('count', 1))},
                      **durability_field(i['item'], i.get('count', 1)),
                      **({'extra': pet_extra(i['pet'])} if 'pet' in i else {})) for i in self.char.bag]
        return (26, {'items': worn + items})

    def msg_other_player(self, p, cell):
        look = p.get('look', [0, 0, 0, 0, 0])
        return (1, {'server_id': p['server_id'], 'state_flags': 1, 'x': cell[0], 'y': cell[1], 'name': p['name'],
                    'facing': 2, 'body': look[0], 'hair': look[1], 'height': look[2], 'hair_colour': look[3],
                    'colour': look[4], 'relation': 0, 'action_state': 8, 'worn': p.get('worn', []), 'title': ''})

    def msgs_world(self):
        m = self.map() or {}
        out = []
        for n in m.get('npcs', []):
            out.append((8, {'server_id': n['server_id'], 'state_flags': 1, 'x': n['cell'][0], 'y': n['cell'][1],
                            'facing': n.get('facing', 0), 'object': n['object'], 'action_state': 8,
                            'level': n.get('level', 1), 'npc_id': n['npc']}))
        p = m.get('player')
        if p:
            out.append(self.msg_other_player(p, p['cells'][self.other_at]))
        for o in m.get('objects', []):
            out.append((14, {'server_id': o['server_id'], 'x': o['x'], 'y': o['y'], 'facing': o.get('facing', 0),
                             'object': o['object'], 'layer': o.get('layer', 1)}))
        out += self.msgs_world_objects(m)
        out.append((13, {'code': 1, 'kind': 7, 'text': gm.param_text(
            'Welcome to %s, %s.', ['STAGENAME$_ID$%d' % (self.char.map_id & 0xFFFF), self.char.name])}))
        return out

    def msg_pet(self, p):
        pet = p['pet']
        return (80, {'server_id': pet['server_id'], 'state_flags': 1, 'x': pet['cell'][0], 'y': pet['cell'][1],
                     'object': pet['object'], 'relation': 1, 'action_state': 8, 'level': 1, 'npc_id': pet['npc'],
                     'name': pet['name'], 'owner_id': p['server_id'], 'owner_name': p['name'],
                     'hp': pet.get('hp', 1)})

    def msgs_world_objects(self, m):
        """The monsters, the other player's pet, gathering points, plain objects, furniture and farm
        plots of the map."""
        out = []
        for n in m.get('monsters', []):
            out += self.msgs_monster(n)
        p = m.get('player')
        if p and p.get('pet'):
            out.append(self.msg_pet(p))
        for o in m.get('gathering', []):
            out.append((15, {'server_id': o['server_id'], 'x': o['x'], 'y': o['y'], 'object': o['object'],
                             'layer': 1, 'mat_id': o['mat']}))
        for o in m.get('plain', []):
            out.append((16, {'server_id': o['server_id'], 'x': o['cell'][0], 'y': o['cell'][1],
                             'object': o['object']}))
        for o in m.get('furniture', []):
            out.append((323, {'server_id': o['server_id'], 'x': o['x'], 'y': o['y'], 'object': o['object'],
                              'layer': 1}))
        for o in m.get('farms', []):
            out.append((349, {'server_id': o['server_id'], 'x': o['x'], 'y': o['y'], 'object': o['object'],
                              'layer': 1, 'state': 0, 'crops_id': o['crops']}))
        return out

    def chat(self, server_id, name, text):
        return (23, {'server_id': server_id, 'name': name, 'text': gm.param_text(text)})

    # ----- the road

    def enter(self, after):
        """The entering bundle; after is 2 (out-id 2 arrived), 3 (out-id 3) or 9 (out-id 9)."""
        o = self.opts
        own = [self.msg_self(), self.msg_bag()]
        if o.enter_items_first:
            own.reverse()
        if after == 2:
            if o.enter_early:
                self.send_own(own)
            return
        rest = [self.msg_stage_info()]
        if not o.enter_early or after == 9:
            if o.enter_delay or o.enter_never or o.enter_split:
                self.send(rest)
                rest = []
                self.send_own(own)
            else:
                rest += own
        rest += [(66, {'stats': self.stats(), 'attr7': WEIGHT_LIMIT, 'attr6': self.carried_weight()}),
                 self.quick_slots().table_message(), (92, {'emotes': gm.DEMO_EMOTES}),
                 (29, {'server_id': self.char.server_id,
                       'records': self.quick_slots().emote_records() +
                       [{'code': EVENT_MAGIC_LEARNED, 'a': m, 'b': 1} for m in DEMO_LEARNED_MAGICS]}),
                 (342, gm.DEMO_COLLECTION)] + self.msgs_world() + self.msgs_house() + self.quest_book_messages() + \
            self.msgs_world_boss()
        if not self.crown_won:
            self.crown_won = True
            rest.append((29, {'server_id': self.char.server_id, 'records': gm.DEMO_CROWN_WON}))
        self.send(rest)
        self.state = 'ingame'
        self.log('entered', map=self.char.map_id)
        if self.first_entry:
            self.first_entry = False
            self.start_timers()

    def quick_slots(self):
        """The character's stored quick keys and quick emotes (the demo's at its first entry)."""
        store = getattr(self.server, 'quick_slots', None)
        if store is None:
            store = self.server.quick_slots = {}
        return store.setdefault(self.char.char_id, QuickSlots())

    def quick_request(self, oid, f):
        """Out-id 68 stores a quick key; generic command 6 a quick emote (slot 0 to 3)."""
        q = self.quick_slots()
        if oid == 68:
            if f['page'] >= QUICK_PAGES or f['index'] >= QUICK_ENTRIES:
                self.violation(68, 'quick key %d/%d outside the table' % (f['page'], f['index']))
                return
            q.commands[(f['page'], f['index'])] = {'kind': f['kind'], 'value': f['first'], 'second': f['second']}
            self.log('quick key', page=f['page'], index=f['index'], kind=f['kind'], first=f['first'], second=f['second'])
            return
        slot, emote = f['value'] >> 16, f['value'] & 0xFFFF
        if slot >= len(q.emotes):
            self.violation(22, 'quick emote slot %d' % slot)
            return
        q.emotes[slot] = emote - 0x10000 if emote & 0x8000 else emote
        self.log('quick emote', slot=slot, emote=q.emotes[slot])

    def put_state(self, magic, seconds):
        """The chat command "buff N SECONDS": state N on the own character for that long."""
        self.send([(29, {'server_id': self.char.server_id,
                         'records': [{'code': EVENT_STATE, 'a': magic, 'b': seconds * 1000}]})])
        self.log('state', magic=magic, seconds=seconds)

    def at_home(self):
        return self.char is not None and self.char.map_id & 0xFFFF == HOUSE_MAP

    def msgs_house(self):
        """On the house map: the house flag (322), its owner (330), its values (329) and its
        furniture (319)."""
        if not self.at_home():
            return []
        return [(322, {'state': 1}), (330, {'name': self.char.name}), (329, DEMO_HOUSE_INFO),
                (319, {'records': self.house_furniture})]

    def vote_page(self, page):
        """Message 327 with the notes of a page (1 to the last page)."""
        notes = self.house_notes[(page - 1) * VOTE_NOTES_PER_PAGE:page * VOTE_NOTES_PER_PAGE]
        return (327, {'page': page, 'total': len(self.house_notes), 'records': notes})

    def house_storage(self):
        """Message 26 with the house storage's pieces that the bag does not hold yet (none when
        it holds them all)."""
        c = self.char
        taken = {int(i['slot']) for i in c.bag}
        items = []
        for k, (item_id, serial) in enumerate(HOUSE_STORAGE_PIECES):
            if HOUSE_STORAGE_FIRST + k in taken or any(int(i.get('serial', 0)) == serial for i in c.bag):
                continue
            piece = {'item': item_id, 'slot': HOUSE_STORAGE_FIRST + k, 'count': 1, 'serial': serial}
            c.bag.append(piece)
            items.append(bag_record(piece))
        taken = {int(i['slot']) for i in c.bag}
        free = next((s for s in range(SORT_FIRST, SORT_LAST + 1) if s not in taken), None)
        if free is not None and not any(int(i['item']) == FURNITURE_RECYCLER for i in c.bag):
            recycler = {'item': FURNITURE_RECYCLER, 'slot': free, 'count': 1, 'serial': FURNITURE_RECYCLER_SERIAL}
            c.bag.append(recycler)
            items.append(bag_record(recycler))
        return [(26, {'items': items})] if items else []

    def recycle_furniture(self, slots):
        """The furniture recycle (317): five different bag slots each holding a piece of
        furniture; the pieces go (27) and the recycle is logged with their item ids."""
        c = self.char
        held = [next((i for i in c.bag if int(i['slot']) == s), None) for s in slots]
        if len(set(slots)) != len(slots) or any(i is None or int(i['item']) not in FURNITURE_ITEMS for i in held):
            self.violation(317, 'recycle of slots %s' % list(slots))
            return
        for i in held:
            c.bag.remove(i)
        self.log('house recycle', items=[int(i['item']) for i in held], slots=list(slots))
        self.send([(27, {'changes': [{'kind': 2, 'container': 1, 'slot': s} for s in slots]})])

    def house_ranking(self, command, first, second):
        """The house ranking window's questions: the billboards (332 for both) or a ranking page
        (331 of the type and page asked; a type above 62 or a page outside 0 to 4 is refused)."""
        self.log('house ranking', command=command, first=first, second=second)
        if command == HOUSE_BILLBOARD_COMMAND:
            self.send([(332, {'index': k, 'records': b}) for k, b in enumerate(DEMO_HOUSE_BILLBOARDS)])
            return
        if first > 62 or second > 4:
            self.violation(47, 'ranking page %d of type %d' % (second, first))
            return
        records = DEMO_HOUSE_RANKING if (first, second) == (HOUSE_RANKING_TYPE, 0) else []
        self.send([(331, {'type': first, 'column': second, 'records': records})])

    def house_request(self, oid, f):
        """The house's requests while at home: furnishing (310) fills the house storage (26) and
        opens the furniture editing with the kept furniture (318); saving (315) keeps the records
        sent and answers with the furniture (319); a vote note (319) joins the notes; a page (320)
        is answered with its notes (327) or refused past the last page; the recycle and the
        visits are logged."""
        if oid == 310:
            self.log('house', request=oid)
            if self.at_home():
                self.send(self.house_storage() +
                          [(318, {'mode': 1, 'title': self.char.name, 'records': self.house_furniture})])
            return
        if not self.at_home():
            self.violation(oid, 'house request away from the house map')
            return
        if oid == 315:
            self.house_furniture = [dict(r) for r in f['records']]
            self.log('house saved', name=f['house_name'],
                     records=[[r['item_id'], r['serial_low'], r['x'], r['y'], r['mirrored'], r['look']]
                              for r in f['records']])
            self.send([(318, {'mode': 0, 'title': '', 'records': []}), (319, {'records': self.house_furniture})])
        elif oid == 319:
            self.house_notes.append({'sender_id': self.char.server_id, 'sender_name': self.char.name,
                                     'time': int(time.time()), 'text': f['text']})
            self.log('house vote', text=f['text'])
        elif oid == 317:
            self.recycle_furniture(f['slots'])
        elif oid == 320:
            pages = len(self.house_notes) // VOTE_NOTES_PER_PAGE + 1
            if not 1 <= f['page'] <= pages:
                self.violation(320, 'vote page %d outside 1 to %d' % (f['page'], pages))
                return
            self.send([self.vote_page(f['page'])])
        else:
            self.log('house', request=oid, **without_proofs(f))

    def house_entry_or_farm(self, oid, f):
        """Entering a house (314: its id and whether a password proof was given, never the proof)
        and the farm's requests (332 enter the farm map; 333 to 335 with the farm value)."""
        if oid == 314:
            self.log('house entry', house=f['house_id'], proof=proof_given(f['digest']))
        else:
            self.log('farm', request=oid, farm_value=f.get('farm_value'))

    def send_own(self, own):
        o = self.opts
        if o.enter_never:
            return
        if o.enter_delay:
            time.sleep(o.enter_delay)
        if o.enter_split:
            for m in own:
                self.send([m])
        else:
            self.send(own)

    def on_enter_request(self, f):
        """Out-id 2: find the character and check its four values."""
        srv = self.server
        found = srv.find_character(f['character_id'])
        if found is None:
            self.violation(2, 'unknown character id %d' % f['character_id'])
            account, slot = default_slot(self.world)
            self.char = Character(self.world, account, slot)
            self.state = 'wait3'
            return
        account, slot = found
        self.char = Character(self.world, account, slot)
        cid = self.char.char_id
        far = srv.pending_far.pop(cid, None)
        if far is not None:
            self.char.move_to_map(far)
        if f['map_enter_value'] != int(slot.get('map_enter_value', 0)):
            self.violation(2, 'value at 19 is %d, the slot record holds %d at 68'
                           % (f['map_enter_value'], int(slot.get('map_enter_value', 0))))
        if f['map_id'] != self.char.map_id:
            self.violation(2, 'map id at 27 is %d, expected %d' % (f['map_id'], self.char.map_id))
        handover = srv.handover.get(cid)
        if handover is None:
            self.violation(2, 'no hand-over for character %d (the login was skipped)' % cid)
        elif f['enter_value'] != handover:
            self.violation(2, 'value at 31 is %d, message 4 handed over %d' % (f['enter_value'], handover))
        self.state = 'wait3'

    def handle(self, body):
        oid, name, fields, problems, notes = gm.decode_request(body)
        if problems:
            self.log('bad', id=oid, reason='; '.join(problems),
                     hex=None if oid in PROOF_REQUESTS else bytes(body).hex())
        else:
            self.log('request', id=oid, name=name, fields=without_proofs(fields))
        for n in notes:
            self.log('warning', id=oid, reason=n)
        if name is None or not fields and request_needs_fields(oid):
            self.last_oid = oid
            return
        previous, self.last_oid = self.last_oid, oid
        st = self.state
        if st == 'gone':
            self.violation(oid, 'request on the old connection after out-id 323')
        elif st == 'wait2':
            if oid == 2:
                self.on_enter_request(fields)
                self.enter(2)
            else:
                self.violation(oid, 'out-id 3 before out-id 2' if oid == 3 else 'request before out-id 2')
        elif st == 'wait3':
            if oid == 3:
                self.enter(3)
            else:
                self.violation(oid, 'request between out-id 2 and out-id 3')
        elif st == 'wait9':
            if oid == 9:
                self.enter(9)
            else:
                self.violation(oid, 'request other than out-id 9 after message 12 without a host')
        elif st == 'wait323':
            if oid == 323:
                self.state = 'gone'
            else:
                self.violation(oid, 'request other than out-id 323 after message 12 with a host')
        elif st == 'ingame':
            self.in_game(oid, fields, previous)
        else:
            self.violation(oid, 'request in state %s' % st)

    def in_game(self, oid, f, previous):
        c = self.char
        if oid in (2, 3, 9, 323):
            self.violation(oid, 'out-id %d while in the world' % oid)
        elif oid == 4:
            m = self.map() or {}
            if not f['points']:
                return
            x, y = f['points'][-1]
            if not (0 <= x < m.get('width', 0) and 0 <= y < m.get('height', 0)):
                self.violation(4, 'point (%d, %d) outside the map' % (x, y))
                return
            size = m.get('cell', 32)
            old = pixel(c.cell, size)
            c.cell = [x // size, y // size]
            if self.opts.self_move:
                self.send([(5, {'server_id': c.server_id, 'start_x': old[0], 'start_y': old[1], 'end_x': x,
                                'end_y': y, 'speed': 100})])
        elif oid == 5:
            if self.talking_npc(f['target_id']):
                self.send_talk()
            else:
                self.attack(f['target_id'])
        elif oid in SAFE_VERIFY_REQUESTS:
            self.safe_verify_request(oid, f)
        elif oid in (1, 14):
            text = f['text']
            if not self.command(text):
                self.say(text)
        elif oid == 294:
            if f['channel'] in (4, 5):
                self.send([(294, {'sender_id': c.server_id, 'kind': f['channel'], 'name': c.name,
                                  'text': f['text']})])
            elif f['channel'] == CONVERSATION_KIND and f['conversation'] in self.conversations:
                self.conversation_line(f['conversation'], f['text'])
            elif f['channel'] == PUBLIC_ROOM_KIND and self.public_room is not None and f['conversation'] == self.public_room:
                self.public_room_line(f['text'])
        elif oid == 290 and f['kind'] == PUBLIC_ROOM_KIND:
            self.send([(290, {'kind': PUBLIC_ROOM_KIND, 'records': self.public_room_list()})])
        elif oid in (292, 293) and f['conversation_id'] in DEMO_ROOMS and f['character_id'] == c.char_id:
            self.public_room_request(oid, f['conversation_id'])
        elif oid in (288, 293):
            self.conversation_request(oid, f)
        elif oid == 295:
            p = (self.map() or {}).get('player')
            if p and f['name'] == p['name']:
                self.send([(295, {'status': 0, 'sender': c.name, 'receiver': p['name'], 'text': f['text']}),
                           (295, {'status': 0, 'sender': p['name'], 'receiver': c.name,
                                  'text': 'I heard you, %s.' % c.name})])
            else:
                self.send([(295, {'status': 1, 'sender': c.name, 'receiver': f['name'], 'text': f['text']})])
        elif oid == 296:
            self.send([(296, {'sender_id': c.server_id, 'kind': f['kind'], 'name': c.name, 'text': f['text']})])
        elif oid == 339:
            self.quiz_answer(f)
        elif oid == 359:
            self.send([(408, {'success': 1, 'task_id': f['task_id'], 'text': made_up_translation(f['text'])})])
        elif oid in MAIL_REQUESTS:
            self.mail_request(oid, f)
        elif oid in (46, 306):
            self.use_item(oid, f['slot'], f['serial'])
        elif oid == 18:
            self.move_item(oid, f['first'], f['second'], 0)
        elif oid == 47 and f['command'] == gm.TIME_LIMIT_BUY_COMMAND:
            self.buy_offer(f['first'], f['second'])
        elif oid == 328:
            self.exchange_confirm(f['key'], f['count'])
        elif oid == 47 and f['command'] == SALON_BUY_COMMAND:
            if f['first'] not in SALON_TICKET_ROWS or f['second'] >= SALON_TICKET_ROWS[f['first']] or \
                    not any(int(i['item']) == f['first'] for i in self.char.bag):
                self.violation(oid, 'salon buy of item %d row %d' % (f['first'], f['second']))
            else:
                self.log('salon buy', item=f['first'], row=f['second'])
        elif oid == 47 and f['command'] in (HOUSE_BILLBOARD_COMMAND, HOUSE_RANKING_COMMAND):
            self.house_ranking(f['command'], f['first'], f['second'])
        elif oid == 47 and f['command'] == 11:
            self.move_item(oid, f['first'] >> 16, f['first'] & 0xFFFF, f['second'])
        elif oid == 47 and f['command'] in GUILD_APPLY_COMMANDS:
            self.guild_apply_request(f['command'], f['first'], f['second'])
        elif oid in (347, 364):
            self.log('request', out_id=oid, **f)
        elif oid == 26:
            if f['serial'] not in self.friends_online:
                self.violation(26, 'friend %d was not reported on-line' % f['serial'])
        elif oid == 28:
            if not self.friend_asked:
                self.violation(28, 'no friend request to refuse')
            self.friend_asked = False
        elif oid in TRADE_REQUESTS:
            self.trade_request(oid, f)
        elif oid in SHOP_REQUESTS:
            self.shop_request(oid, f)
        elif oid in REPAIR_REQUESTS or (oid == 22 and f['command'] == REPAIR_CLOSE_COMMAND):
            self.repair_request(oid, f)
        elif oid in MAKE_REQUESTS:
            self.make_request(oid, f)
        elif oid in STALL_REQUESTS:
            self.stall_request(oid, f)
        elif oid in (23, 24):
            self.party_request(oid, f)
        elif oid == 16:
            self.game_command(f)
        elif oid == 22 and f['command'] == TARGET_HP_COMMAND:
            self.target_hp(f['value'])
        elif oid == 22 and f['command'] == SORT_COMMAND:
            self.sort_bag()
        elif oid == 327:
            self.fuse(f)
        elif oid == 68 or (oid == 22 and f['command'] == QUICK_EMOTE_COMMAND):
            self.quick_request(oid, f)
        elif oid == 65:
            self.log('request', out_id=oid, **f)
            self.create_guild(f['name'], f['kind'])
        elif oid in (66, 75, 76, 343, 344, 345, 346):
            self.log('request', out_id=oid, **f)
        elif oid in (356, 357):
            self.roulette_request(oid, f)
        elif oid in (56, 57) or (oid == 47 and f['command'] in (BANK_MOVE, BANK_SPLIT, BANK_TAKE, BANK_DEPOSIT)) or \
                (oid == 22 and f['command'] == BANK_CLOSE):
            self.bank_request(oid, f)
        elif oid in (365, 366):
            self.store_request(oid)
        elif oid == 367:
            self.claim_reward(f['activity_id'], f['key'])
        elif oid == 370:
            self.lock_items(f)
        elif oid in (299, 300, 301, 363) or (oid == 22 and f['command'] in (20, 21)) or \
                (oid == 47 and f['command'] == 22):
            self.mall_request(oid, f)
        elif oid == 311:
            # The house password must be keys.ini's HouseRegisterPassword, as the client sends it.
            password = getattr(self.server, 'keys', {}).get('HouseRegisterPassword', '')
            self.log('house password', deed=f['deed_item'], accepted=f['digest'] == house_password_digest(password))
        elif oid == 67:
            self.log('request', out_id=oid, **f)
            self.log('guild command', command=f['command'], first=f['first'], second=f['second'], text=f.get('text'))
            if f['command'] == GUILD_NOTICE_COMMAND and f.get('text') is not None:
                # The guild keeps the notice and sends it back to its members.
                self.guild_notice = f['text']
                self.send([(84, {'notice': self.guild_notice})])
            elif f['command'] == GUILD_PERMISSION_COMMAND:
                self.send([(83, {'subject': 0, 'event': 8, 'name': '', 'a': f['first'], 'b': f['second']})])
            if f['command'] == GUILD_CHECK_COMMAND:
                if self.guild_checks == 0:
                    self.violation(67, 'guild command 17 without a guild check')
                else:
                    self.guild_checks -= 1
                    self.log('guild check answered')
        elif oid == 69:
            self.captcha_answer(f)
        elif oid == 312:
            # Leaving the house: back to the town.
            self.log('house', request=oid)
            if self.at_home():
                self.warp(1, False)
        elif oid in (314, 332, 333, 334, 335):
            self.house_entry_or_farm(oid, f)
        elif oid == 310 or oid in HOUSE_REQUESTS:
            self.house_request(oid, f)
        elif oid == 17:
            if previous != 313:
                self.violation(17, 'out-id 17 without out-id 313 before it')
            if self.opts.close_after_leave:
                raise EOFError

    def open_bank(self):
        """`bank`: the bank opens with its items and money (78, mode 2; 89 behind the second
        password when the account has one)."""
        b = self.bank
        money = {'item': MONEY_ITEM, 'slot': 0, 'count': b.money, 'serial': BANK_SERIAL}
        records = [bank_record(i) for i in [money] + b.items]
        self.log('bank', step='open', money=b.money, items=sorted([int(i['slot']), int(i['item']), int(i['count'])]
                                                                  for i in b.items))
        self.send([(89 if self.server.second_password else 78, {'code': 2000 + len(records), 'items': records})])

    def bank_request(self, oid, f):
        """The bank's requests: money between bag and bank (56 bag to bank and 57 bank to bag with
        the amount in the third field), a bag item into an empty bank slot (56) or a bank item
        into an empty bag slot (57), a bank item moved or split within the bank (47 with commands
        14 and 15), taken into the first free bag slot (16) or a bag item put into the first free
        bank slot (17), and the bank closed (22 with 18). Message 27 stores every change; anything
        the bank or the bag does not hold is a violation."""
        b, c = self.bank, self.char
        taken = {int(i['slot']) for i in c.bag}
        free_bag = next((s for s in range(SORT_FIRST, SORT_LAST + 1) if s not in taken), None)
        free_bank = next((s for s in BANK_SLOTS if b.at(s) is None), None)
        bag_at = lambda slot: next((i for i in c.bag if int(i['slot']) == slot), None)
        bank_money = lambda: {'kind': 1, 'item': bank_record({'item': MONEY_ITEM, 'slot': 0, 'count': b.money,
                                                              'serial': BANK_SERIAL})}
        if oid == 22:
            self.log('bank', step='closed')
            return
        command = f.get('command')
        if oid in (56, 57) and f['first'] == 0 and f['second'] == 0:
            amount = f['third']
            held = self.money() if oid == 56 else b.money
            if not 1 <= amount <= held:
                self.violation(oid, 'money %d outside 1 to %d' % (amount, held))
                return
            b.money += amount if oid == 56 else -amount
            changes = [self.money_change(self.money() + (-amount if oid == 56 else amount)), bank_money()]
            self.log('bank', step='money', to='bank' if oid == 56 else 'bag', amount=amount, bank=b.money,
                     bag=self.money())
            self.send([(27, {'changes': changes})])
            return
        if oid == 56 or (oid == 47 and command == BANK_DEPOSIT):
            source = f['first']
            target = f['second'] if oid == 56 else free_bank
            item = bag_at(source) if source else None
            if item is None or target not in BANK_SLOTS or b.at(target) is not None:
                self.violation(oid, 'no bag item of slot %d for bank slot %s' % (source, target))
                return
            c.bag.remove(item)
            moved = dict(item, slot=target)
            b.items.append(moved)
            changes = [{'kind': 2, 'container': 1, 'slot': source}, {'kind': 1, 'item': bank_record(moved)}]
            step = 'in'
        elif oid == 57 or (oid == 47 and command == BANK_TAKE):
            source = f['first']
            target = f['second'] if oid == 57 else free_bag
            item = b.at(source) if source else None
            if item is None or target is None or not SORT_FIRST <= target <= SORT_LAST or bag_at(target) is not None:
                self.violation(oid, 'no bank item of slot %d for bag slot %s' % (source, target))
                return
            b.items.remove(item)
            moved = dict(item, slot=target)
            c.bag.append(moved)
            changes = [{'kind': 2, 'container': 2, 'slot': source}, {'kind': 1, 'item': bag_record(moved)}]
            step = 'out'
        else:
            source, target, split = (f['first'], f['second'], 0) if command == BANK_MOVE else \
                (f['first'] >> 16, f['first'] & 0xFFFF, f['second'])
            item = b.at(source)
            count = int(item.get('count', 1)) if item else 0
            if item is None or target not in BANK_SLOTS or b.at(target) is not None or not 0 <= split < count:
                self.violation(oid, 'no bank item of slot %d for bank slot %d (split %d)' % (source, target, split))
                return
            if split:
                item['count'] = count - split
                b.next_serial += 1
                moved = {'item': int(item['item']), 'slot': target, 'count': split, 'serial': b.next_serial}
                b.items.append(moved)
                changes = [{'kind': 1, 'item': bank_record(item)}, {'kind': 1, 'item': bank_record(moved)}]
            else:
                item['slot'] = target
                changes = [{'kind': 2, 'container': 2, 'slot': source}, {'kind': 1, 'item': bank_record(item)}]
            step = 'moved'
        self.log('bank', step=step, source=source, target=target,
                 bank=sorted([int(i['slot']), int(i['item']), int(i['count'])] for i in b.items))
        self.send([(27, {'changes': changes})])

    def mall_messages(self, records=True):
        """The mall as the client keeps it: its records (95, the table replaced), the bag (97) and
        the points (98)."""
        m = self.mall
        out = [(95, {'flags': 3, 'records': list(m.goods.values())})] if records else []
        return out + [(97, {'records': list(m.bag)}), (98, {'balance': m.points})]

    def mall_request(self, oid, f):
        """The mall opens (301, the goods, bag and points), the balance (22 with command 20) and the
        goods (22 with 21) asked again, a purchase (299: the points spent, the goods into the mall
        bag, a limited good's count), a gift (300: the points spent), goods taken into the bag (47
        with command 22: message 27 stores them in the first free slot) and a store order
        finalised (363: message 420 with 841)."""
        m, c = self.mall, self.char
        if oid == 301:
            self.send(self.mall_messages())
        elif oid == 22:
            if f['command'] == 20:
                self.send([(98, {'balance': m.points})])
            else:
                # Command 21 also asks for the pending coins again.
                self.send([(95, {'flags': 2, 'records': list(m.goods.values())}), self.pending_coins()])
        elif oid in (299, 300):
            good = m.goods.get(f['mall_id'])
            count = f.get('count', 1)
            if not good or not 1 <= count <= 100:
                self.violation(oid, 'no mall goods %d' % f['mall_id'] if not good else 'count %d outside 1 to 100' % count)
                return
            price = (good['sale_price'] or good['price']) * count
            sold_out = good['limit'] > 0 and good['bought'] >= good['limit']
            if sold_out or price > m.points or (oid == 299 and len(m.bag) >= MALL_BAG_SIZE):
                self.log('mall', request=oid, mall_id=good['mall_id'], refused=True)
                return
            m.points -= price
            out = []
            if good['limit'] > 0:
                good['bought'] += 1
                out.append((95, {'flags': 2, 'records': [good]}))
            if oid == 299:
                m.bag.append({'key': m.next_key, 'item_id': good['item_id'], 'count': good['bundle'] * count,
                              'name': c.name})
                m.next_key += 1
            self.log('mall', request=oid, mall_id=good['mall_id'], count=count, points=m.points,
                     receiver=f.get('receiver'))
            self.send(out + self.mall_messages(records=False))
        elif oid == 47:
            entry = next((e for e in m.bag if e['key'] == f['first']), None)
            taken = {int(i['slot']) for i in c.bag}
            slot = next((s for s in range(20, 60) if s not in taken), None)
            if not entry or slot is None:
                self.violation(47, 'no mall bag entry %d' % f['first'] if not entry else 'no free bag slot')
                return
            m.bag.remove(entry)
            serial = 0x600000000 + entry['key']
            c.bag.append({'item': entry['item_id'], 'slot': slot, 'count': entry['count'], 'serial': serial})
            got = {'serial': serial, 'item_id': entry['item_id'], 'container': 1, 'slot': slot, 'count': entry['count']}
            self.log('mall', request=47, key=entry['key'], slot=slot)
            self.send([(27, {'changes': [{'kind': 1, 'item': got}]}), (97, {'records': list(m.bag)})])
        elif oid == 363:
            self.log('store', order=f['order_id'])
            self.send([(420, {'result': 841, 'a': 100, 'b': m.points})])

    def pending_coins(self):
        """Message 435: the pending coins and their total."""
        pending = self.mall.pending
        return (435, {'total': sum(p['amount'] for p in pending), 'records': list(pending)})

    def store_request(self, oid):
        """The store: its product list asked for (365: message 427 in chunks of STORE_CHUNK, the
        purchase closed so that a buy click leads to the top-up page) and the member-site token
        (366: message 428 with the page of --store-url)."""
        self.log('store', request=oid)
        if oid == 366:
            self.store_token()
            return
        total = len(STORE_PRODUCTS)
        self.send([(427, {'offset': k, 'total': total, 'purchase_enabled': 0, 'records': STORE_PRODUCTS[k:k + STORE_CHUNK]})
                   for k in range(0, total, STORE_CHUNK)])

    def store_token(self):
        """`mall token`: the store's token answer with the page of --store-url."""
        url = getattr(self.opts, 'store_url', None) or 'https://store.invalid/topup?token=demo'
        self.send([(428, {'result': 0, 'url': url})])

    def lock_items(self, f):
        """Out-id 370: the marked own items locked or unlocked (flag bit 2). Every entry must name a
        bag item of its serial in its slot with the lock state it claims; then message 27 stores the
        items with their new flags and message 438 answers the request's number with result 1. A
        request that names anything else changes nothing and is answered with result 0."""
        c = self.char
        changed = []
        for e in f['records']:
            item = next((i for i in c.bag if int(i.get('serial', 0)) == e['serial']), None)
            locked = 1 if item and int(item.get('flags', 0)) & ITEM_LOCKED_FLAG else 0
            if item is None or int(item['slot']) != e['slot'] or locked != e['current']:
                self.violation(370, 'entry of serial %d in slot %d does not match the bag' % (e['serial'], e['slot']))
                self.send([(438, {'number': f['number'], 'result': 0})])
                return
            changed.append((item, e['wanted']))
        for item, wanted in changed:
            flags = int(item.get('flags', 0))
            item['flags'] = flags | ITEM_LOCKED_FLAG if wanted else flags & ~ITEM_LOCKED_FLAG
        self.log('lock_items', number=f['number'],
                 items=[[int(i['slot']), int(i.get('flags', 0)) & ITEM_LOCKED_FLAG and 1] for i, _ in changed])
        self.send([(27, {'changes': [{'kind': 1, 'item': bag_record(i)} for i, _ in changed]}),
                   (438, {'number': f['number'], 'result': 1})])

    def use_item(self, oid, slot, serial):
        """A bag item used (out-ids 46 and 306): one of it is spent; message 27 stores the item with
        its new count, or deletes it when it was the last."""
        c = self.char
        item = next((i for i in c.bag if int(i['slot']) == slot), None)
        if not item or int(item.get('serial', 0)) != serial:
            self.violation(oid, 'no bag item of serial %d in slot %d' % (serial, slot))
            return
        item['count'] = int(item.get('count', 1)) - 1
        self.log('use_item', slot=slot, item=int(item['item']), count=item['count'])
        if item['count'] > 0:
            change = {'kind': 1, 'item': {'serial': serial, 'item_id': int(item['item']), 'container': 1, 'slot': slot,
                                          'count': item['count']}}
        else:
            c.bag.remove(item)
            change = {'kind': 2, 'container': 1, 'slot': slot}
        self.send([(27, {'changes': [change]})])

    def move_item(self, oid, source, target, split):
        """An own item moved between two slots (out-id 18), or `split` of its stack (out-id 47 with
        command 11): onto an empty slot it moves (the split part gets a new serial), onto an item
        of the same id the two stacks join, onto another item the two swap. Message 27 deletes
        the emptied slot and stores every changed item."""
        c = self.char
        item = next((i for i in c.bag if int(i['slot']) == source), None)
        there = next((i for i in c.bag if int(i['slot']) == target), None)
        count = int(item.get('count', 1)) if item else 0
        if item is None or source == target or source == 0 or target == 0 or not 0 <= split < count:
            self.violation(oid, 'no item of slot %d to move to slot %d (split %d)' % (source, target, split))
            return
        changes = []
        if split:
            if there is not None and int(there['item']) != int(item['item']):
                self.violation(oid, 'split onto slot %d of another item' % target)
                return
            item['count'] = count - split
            if there is None:
                self.split_serial = getattr(self, 'split_serial', SPLIT_SERIAL) + 1
                there = {'item': int(item['item']), 'slot': target, 'count': 0, 'serial': self.split_serial}
                c.bag.append(there)
            there['count'] = int(there.get('count', 1)) + split
            changes = [{'kind': 1, 'item': bag_record(item)}, {'kind': 1, 'item': bag_record(there)}]
        elif there is None:
            item['slot'] = target
            changes = [{'kind': 2, 'container': 1, 'slot': source}, {'kind': 1, 'item': bag_record(item)}]
        elif int(there['item']) == int(item['item']):
            there['count'] = int(there.get('count', 1)) + count
            c.bag.remove(item)
            changes = [{'kind': 2, 'container': 1, 'slot': source}, {'kind': 1, 'item': bag_record(there)}]
        else:
            item['slot'], there['slot'] = target, source
            changes = [{'kind': 1, 'item': bag_record(item)}, {'kind': 1, 'item': bag_record(there)}]
        self.log('move_item', source=source, target=target, split=split,
                 bag=sorted([int(i['slot']), int(i['item']), int(i.get('count', 1))] for i in c.bag if int(i['slot'])))
        self.send([(27, {'changes': changes})])

    def sort_bag(self):
        """The carried items sorted (out-id 22 with command 81): the items of slots 20 to 59 packed
        from slot 20 on by item id (equal ids keep their order of slots). Message 27 deletes the
        slots left empty and stores every item that changed its slot (no change: an empty list)."""
        c = self.char
        carried = sorted((i for i in c.bag if SORT_FIRST <= int(i['slot']) <= SORT_LAST),
                         key=lambda i: (int(i['item']), int(i['slot'])))
        before = {int(i['slot']) for i in carried}
        moved = []
        for slot, item in enumerate(carried, SORT_FIRST):
            if int(item['slot']) != slot:
                item['slot'] = slot
                moved.append(item)
        after = {int(i['slot']) for i in carried}
        changes = [{'kind': 2, 'container': 1, 'slot': s} for s in sorted(before - after)]
        changes += [{'kind': 1, 'item': bag_record(i)} for i in moved]
        self.log('sort_bag', bag=sorted([int(i['slot']), int(i['item']), int(i.get('count', 1))] for i in carried))
        self.send([(27, {'changes': changes})])

    def give_fuse_items(self):
        """`fuse`: two travel coats and a fuse stone in the first free carried slots (message 27),
        so that the fuse window has something to fuse."""
        c = self.char
        changes = []
        for item_id in FUSE_GIFT:
            taken = {int(i['slot']) for i in c.bag}
            slot = next((s for s in range(SORT_FIRST, SORT_LAST + 1) if s not in taken), None)
            if slot is None:
                break
            self.fuse_serial = getattr(self, 'fuse_serial', FUSE_SERIAL) + 1
            item = {'item': item_id, 'slot': slot, 'count': 1, 'serial': self.fuse_serial}
            c.bag.append(item)
            changes.append({'kind': 1, 'item': bag_record(item)})
        self.log('fuse items', slots=[ch['item']['slot'] for ch in changes])
        self.send([(27, {'changes': changes})])

    def fuse(self, f):
        """The fuse request (out-id 327): the main item (fuse slot 0) stays; the second item (slot
        3), the additive (slot 2) and one fuse stone (slot 1) are spent (message 27), and event
        50 reports the main item's id as the result (count 1). Without a main item, a second
        item and a stone it is a violation."""
        c = self.char
        held = {name: next((i for i in c.bag if int(i['slot']) == f[name]), None) if f[name] else None
                for name in ('slot0', 'slot1', 'slot2', 'slot3')}
        if not held['slot0'] or not held['slot1'] or not held['slot3'] or \
                len({f['slot0'], f['slot1'], f['slot3']}) < 3:
            self.violation(327, 'fuse of slots %d, %d, %d, %d' % (f['slot0'], f['slot1'], f['slot2'], f['slot3']))
            return
        changes = []
        for name in ('slot1', 'slot2', 'slot3'):
            item = held[name]
            if item is None:
                continue
            item['count'] = int(item.get('count', 1)) - 1
            if item['count'] > 0:
                changes.append({'kind': 1, 'item': bag_record(item)})
            else:
                c.bag.remove(item)
                changes.append({'kind': 2, 'container': 1, 'slot': int(item['slot'])})
        main = held['slot0']
        self.log('fuse', mode=f['mode'], main=int(main['item']), spent=[ch.get('slot', ch.get('item', {}).get('slot'))
                                                                      for ch in changes])
        self.send([(27, {'changes': changes}),
                   (29, {'server_id': c.server_id, 'records': [{'code': FUSE_EVENT, 'a': int(main['item']), 'b': 1}]})])

    def say(self, text):
        c = self.char
        out = [self.chat(c.server_id, c.name, text)]
        for n in (self.map() or {}).get('npcs', []):
            if n.get('name') and text.lower().startswith(n['name'].lower()):
                out.append(self.chat(n['server_id'], 'NPC#$_ID$%d' % n['npc'], 'Well met, %s.' % c.name))
                if n.get('roulette'):
                    self.send(out)
                    self.open_roulette()
                    return
                break
        self.send(out)

    def command(self, text):
        words = text.lstrip('/').split()
        if not words or words[0].lower() not in ('warp', 'kick', 'hour', 'crowd', 'party', 'events', 'costume',
                                                 'modules', 'progress', 'mail', 'friends', 'trade',
                                                 'chatter', 'battlepass', 'fight', 'notice', 'talk', 'roulette',
                                                 'quest', 'npcline', 'mall', 'quiz', 'shop', 'repair', 'make', 'game',
                                                 'dice', 'npckill', 'house', 'guild', 'fuse', 'buff',
                                                 'banner', 'speaker', 'centre', 'boss', 'captcha', 'pet', 'bank', 'skillset',
                                                 'skillchange',
                                                 'votedraw', 'offers', 'worldboss', 'exchange', 'pdcomp',
                                                 'stall', 'crystal', 'hitparade', 'farm', 'salon'):
            return False
        if words[0].lower() == 'farm':
            # The house map's two farm plots (349), whose control sends the farm requests.
            if len(words) > 1 or not self.at_home():
                return False
            self.log('farm plots', plots=[p[0] for p in DEMO_FARM_PLOTS])
            self.send([(349, {'server_id': sid, 'x': x, 'y': y, 'object': FARM_PLOT_OBJECT, 'layer': 1, 'state': 0,
                              'kept': 0, 'crops_id': 0}) for sid, x, y in DEMO_FARM_PLOTS])
            return True
        if words[0].lower() == 'salon':
            if len(words) > 2 or (len(words) == 2 and words[1] not in ('1', '2', '3', '4')):
                return False
            kind = int(words[1]) if len(words) == 2 else 1
            item = SALON_TICKET + kind - 1
            c = self.char
            taken = {int(i['slot']) for i in c.bag}
            free = next((s for s in range(SORT_FIRST, SORT_LAST + 1) if s not in taken), None)
            if free is None or any(int(i['item']) == item for i in c.bag):
                return True
            ticket = {'item': item, 'slot': free, 'count': 1, 'serial': SALON_TICKET_SERIAL + kind - 1}
            c.bag.append(ticket)
            self.log('salon ticket', slot=free, item=item)
            self.send([(26, {'items': [bag_record(ticket)]})])
            return True
        if words[0].lower() == 'hitparade':
            if len(words) > 1:
                return False
            self.log('house ranking window')
            self.send([(29, {'server_id': self.char.server_id,
                             'records': [{'code': HIT_PARADE_HOUSE_EVENT, 'a': 0, 'b': 0}]})])
            return True
        if words[0].lower() == 'skillset':
            # The class skill-set window (event code 12 of message 29) opens for the own character.
            if len(words) > 1:
                return False
            self.log('skill set window')
            self.send([(29, {'server_id': self.char.server_id, 'records': [{'code': 12, 'a': 0, 'b': 0}]})])
            return True
        if words[0].lower() == 'skillchange':
            # The skill-change window (event code 10 of message 29) opens for the own character, the
            # change costing the demo's herb (`skillchange free`: nothing).
            if len(words) > 2 or len(words) == 2 and words[1].lower() != 'free':
                return False
            cost = 0 if len(words) == 2 else SKILL_CHANGE_COST_ITEM
            self.log('skill change window', cost=cost)
            self.send([(29, {'server_id': self.char.server_id, 'records': [{'code': 10, 'a': cost, 'b': 0}]})])
            return True
        if words[0].lower() in ('banner', 'speaker', 'centre', 'boss'):
            return self.announce(words[0].lower(), text.lstrip('/').split(None, 1)[1:])
        if words[0].lower() == 'captcha':
            if len(words) > 1:
                return False
            self.ask_captcha()
            return True
        if words[0].lower() == 'buff':
            # "buff N SECONDS": state (Magic id) N on the own character for SECONDS seconds.
            if len(words) != 3 or not words[1].isdigit() or not words[2].isdigit():
                return False
            magic, seconds = int(words[1]), int(words[2])
            if not 0 < magic < 0x10000 or not 0 < seconds <= 86400:
                return False
            self.put_state(magic, seconds)
            return True
        if words[0].lower() in ('notice', 'talk'):
            if len(words) > 1:
                return False
            self.send_notices() if words[0].lower() == 'notice' else self.send_talk()
            return True
        if words[0].lower() == 'bank':
            if len(words) > 1:
                return False
            self.open_bank()
            return True
        if words[0].lower() == 'mall':
            if len(words) > 2 or (len(words) == 2 and words[1].lower() not in ('token', 'products')):
                return False
            if len(words) == 1:
                self.send(self.mall_messages())
            elif words[1].lower() == 'token':
                self.store_token()
            else:
                self.store_request(365)
            return True
        if words[0].lower() == 'guild':
            if len(words) > 2 or len(words) == 2 and words[1].lower() not in GUILD_SCENES:
                return False
            self.guild_scene(words[1].lower() if len(words) == 2 else 'data')
            return True
        if words[0].lower() == 'quest':
            if len(words) > 2 or len(words) == 2 and words[1].lower() not in ('drop', 'all'):
                return False
            if len(words) == 2 and words[1].lower() == 'all':
                self.quest_all()
            else:
                self.quest_turn(drop=len(words) > 1)
            return True
        if words[0].lower() == 'shop':
            if len(words) > 1:
                return False
            self.open_shop()
            return True
        if words[0].lower() == 'stall':
            if len(words) > 1:
                return False
            self.show_stalls()
            return True
        if words[0].lower() == 'repair':
            if len(words) > 1:
                return False
            self.repair_open = True
            self.log('repair', step='open')
            self.send([(79, {'kind': 0, 'voice': 1})])
            return True
        if words[0].lower() == 'house':
            # "house": the own house's map; "house votes": its first page of vote notes; "house
            # furnish": the furniture editing, as the client's furnishing request (310) opens it;
            # "house show": the own house comes into view in the town (message 320).
            if len(words) > 2 or (len(words) == 2 and words[1].lower() not in ('votes', 'furnish', 'show')):
                return False
            if len(words) == 1:
                self.warp(HOUSE_MAP, False)
            elif words[1].lower() == 'show':
                if self.char is None or self.char.map_id & 0xFFFF != TOWN_HOUSE_MAP:
                    return False
                self.log('house show', owner=self.char.name)
                self.send([(320, dict(TOWN_HOUSE, owner=self.char.name))])
            elif not self.at_home():
                return False
            elif words[1].lower() == 'votes':
                self.send([self.vote_page(1)])
            else:
                self.log('house furnish', records=[[r['item_id'], r['serial_low'], r['x'], r['y'], r['mirrored'],
                                                    r['look']] for r in self.house_furniture])
                self.send(self.house_storage() +
                          [(318, {'mode': 1, 'title': self.char.name, 'records': self.house_furniture})])
            return True
        if words[0].lower() == 'make':
            if len(words) > 1:
                return False
            self.open_making()
            return True
        if words[0].lower() == 'trade':
            if len(words) > 1 and words[1].lower() != 'off':
                return False
            if len(words) == 1:
                self.ask_trade()
            else:
                self.partner_cancels_trade()
        elif words[0].lower() == 'chatter':
            if len(words) > 1:
                return False
            self.chatter()
        elif words[0].lower() == 'npcline':
            if len(words) > 1:
                return False
            self.npc_line()
        elif words[0].lower() == 'quiz':
            if len(words) > 1:
                return False
            self.start_quiz()
        elif words[0].lower() == 'progress':
            if len(words) > 1:
                return False
            self.send_progress()
        elif words[0].lower() == 'modules':
            if len(words) > 1:
                return False
            self.send_modules()
        elif words[0].lower() == 'friends':
            if len(words) > 1 and words[1].lower() != 'off':
                return False
            if len(words) == 1:
                self.send_friends()
            else:
                self.send_friend_offline()
        elif words[0].lower() == 'fight':
            if len(words) > 1:
                return False
            self.fight()
        elif words[0].lower() == 'mail':
            if len(words) > 1:
                return False
            self.deliver_mail()
        elif words[0].lower() == 'votedraw':
            # A small vote-draw list: the vote-draw window opens with three prize rows.
            if len(words) > 1:
                return False
            self.log('vote draw list')
            self.send([(437, {'records': [
                {'pairs': [3001, 2, 3002, 1, 0, 0, 0, 0, 0, 0], 'number': 1},
                {'pairs': [3001, 5, 0, 0, 0, 0, 0, 0, 0, 0], 'number': 2},
                {'pairs': [3002, 3, 3001, 1, 0, 0, 0, 0, 0, 0], 'number': 3}]})])
            return True
        elif words[0].lower() == 'battlepass':
            if len(words) > 1:
                return False
            self.send_battle_pass()
        elif words[0].lower() == 'fuse':
            if len(words) > 1:
                return False
            self.give_fuse_items()
        elif words[0].lower() == 'roulette':
            if len(words) > 1:
                return False
            self.open_roulette()
        elif words[0].lower() == 'offers':
            if len(words) > 1:
                return False
            self.send_offers()
        elif words[0].lower() == 'exchange':
            if len(words) > 1:
                return False
            self.open_exchange()
        elif words[0].lower() == 'crystal':
            # A map event's crystal scores (event code 38 of message 29): the own character on
            # side 1, the two sides' scores, and the current map kept as the event's map (its
            # boards show and the speech mode turns to the camp's).
            if len(words) > 1:
                return False
            c = self.char
            self.log('crystal', map=c.map_id)
            self.send([(29, {'server_id': c.server_id, 'records': [
                {'code': 38, 'a': 1, 'b': 1}, {'code': 38, 'a': 2, 'b': 12}, {'code': 38, 'a': 3, 'b': 7},
                {'code': 38, 'a': 9, 'b': c.map_id}]})])
        elif words[0].lower() == 'pdcomp':
            if len(words) > 1:
                return False
            self.pdcomp_session()
        elif words[0].lower() == 'worldboss':
            # The boss announced again (appearing in 90 seconds) and its ranking.
            if len(words) > 1:
                return False
            self.send(self.msgs_world_boss() + [(411, {'rows': gm.DEMO_WORLD_BOSS_RANKING})])
        elif words[0].lower() == 'events':
            if len(words) > 1:
                return False
            self.send_events()
        elif words[0].lower() == 'costume':
            if len(words) > 1 and words[1].lower() != 'off':
                return False
            self.send_costume(len(words) == 1)
        elif words[0].lower() == 'kick':
            self.kick()
        elif words[0].lower() == 'pet':
            if len(words) > 1:
                return False
            self.summon_pet()
        elif words[0].lower() == 'game' and len(words) == 2 and words[1] in ('1', '2', '3', '4'):
            self.offer_game(True, int(words[1]))
        elif words[0].lower() in ('game', 'dice', 'npckill'):
            if len(words) > 1 and words[1].lower() != 'off':
                return False
            on = len(words) == 1
            {'game': self.offer_game, 'dice': self.dice_round, 'npckill': self.npc_kill_counter}[words[0].lower()](on)
        elif words[0].lower() == 'party':
            if len(words) > 1 and words[1].lower() not in ('off', 'invite'):
                return False
            if len(words) > 1 and words[1].lower() == 'invite':
                self.invite_to_party()
            else:
                self.send_party(len(words) == 1)
        elif words[0].lower() == 'crowd':
            if len(words) < 2 or not words[1].isdigit() or int(words[1]) > CROWD_MAX:
                return False
            self.send_crowd(int(words[1]))
        elif words[0].lower() == 'hour':
            if len(words) < 2 or not words[1].isdigit() or int(words[1]) > 23:
                return False
            self.set_hour(int(words[1]))
        elif len(words) >= 2 and words[1].isdigit():
            if int(words[1]) & 0xFFFF not in self.world.maps:
                self.send([(13, {'code': 1, 'kind': 7, 'text': gm.param_text('The test server has no map %s.',
                                                                             [words[1]])})])
            else:
                self.warp(int(words[1]), len(words) > 2 and words[2].lower() == 'far')
        else:
            return False
        return True

    def send_friends(self):
        """`friends`: the demo character's friend list of three (two in the group "Road", all
        off-line), the black list, then the map's other player coming on-line (to be answered with
        request 26), his status change and a friend request from a stranger."""
        self.friends_online = {FRIEND_ONLINE}
        self.friend_asked = True
        self.log('friends', count=len(DEMO_FRIENDS))
        self.send([(39, {'records': DEMO_FRIENDS}), (64, {'names': DEMO_BLACK_LIST}),
                   (40, {'answered': 0, 'info_text': 'in town', 'status': 0, 'serial': FRIEND_ONLINE,
                         'name': DEMO_FRIENDS[0]['name'], 'values': '00' * 41, 'details': '00' * 11}),
                   (44, {'serial': FRIEND_ONLINE, 'info_text': 'fishing', 'info_value': 2, 'status': 2}),
                   (41, {'result': 0, 'name': FRIEND_ASKING})])

    def send_friend_offline(self):
        """`friends off`: the on-line friend goes off-line."""
        self.friends_online.discard(FRIEND_ONLINE)
        self.log('friend offline', serial=FRIEND_ONLINE)
        self.send([(46, {'serial': FRIEND_ONLINE})])

    def conversation_member(self, conv, character_id, status, member_id, name):
        return {'character_id': character_id, 'status': status, 'kind': CONVERSATION_KIND, 'room_id': conv,
                'server_number': 1, 'name': name, 'member_id': member_id, 'tail': '0000000000'}

    def conversation_request(self, oid, f):
        """A private conversation with the demo friend: out-id 288 of kind 8 for an on-line friend
        opens one (both members, then the join result), for another friend is refused; out-id
        293 for the own character closes it. Members are named by their character ids (the own
        one is the id the client entered with)."""
        c = self.char
        if oid == 288:
            if f['kind'] != CONVERSATION_KIND:
                return
            friend = next((x for x in DEMO_FRIENDS if x['serial'] == f['friend_id']), None)
            if not friend or f['friend_id'] not in self.friends_online or f['friend_id'] in self.conversations.values():
                self.send([(288, {'character_id': c.char_id, 'status': 1, 'kind': CONVERSATION_KIND, 'room_id': 0,
                                  'title': 'refused'})])
                return
            conv = FIRST_CONVERSATION + len(self.conversations)
            self.conversations[conv] = friend['serial']
            self.log('conversation', id=conv, friend=friend['name'])
            self.send([(292, self.conversation_member(conv, c.char_id, 0, c.char_id, c.name)),
                       (292, self.conversation_member(conv, friend['serial'], 0, friend['serial'], friend['name'])),
                       (288, {'character_id': c.char_id, 'status': 0, 'kind': CONVERSATION_KIND, 'room_id': conv,
                              'title': 'open'})])
        elif f['conversation_id'] in self.conversations and f['character_id'] == c.char_id:
            conv = f['conversation_id']
            del self.conversations[conv]
            self.log('conversation closed', id=conv)
            self.send([(293, self.conversation_member(conv, c.char_id, 0, c.char_id, c.name))])

    def public_room_list(self):
        return [dict(r, members=len(r['members']) + (1 if self.public_room == r['room_id'] else 0)) for r in DEMO_ROOMS.values()]

    def public_room_request(self, oid, room_id):
        """A public room of DEMO_ROOMS: out-id 292 for the own character joins it (the own entry,
        the members with their looks, then a member's line), out-id 293 leaves it."""
        c = self.char
        room = DEMO_ROOMS[room_id]
        own = {'server_number': DEMO_SERVER_NUMBER, 'name': c.name, 'character_id': c.char_id, 'value': 0, 'flag': 1}
        if oid == 292 and self.public_room is None:
            self.public_room = room_id
            self.log('public room', id=room_id)
            self.send([(292, {'character_id': c.char_id, 'status': 0, 'kind': PUBLIC_ROOM_KIND, 'room_id': room_id,
                              'server_number': DEMO_SERVER_NUMBER, 'name': c.name, 'member_id': c.char_id,
                              'tail': '0000000001'}),
                       (291, {'kind': PUBLIC_ROOM_KIND, 'room_id': room_id, 'members': [own] + room['members']}),
                       (294, {'sender_id': room['members'][0]['character_id'], 'kind': PUBLIC_ROOM_KIND,
                              'room_id': room_id, 'name': room['members'][0]['name'], 'text': room['line']})])
        elif oid == 293 and self.public_room == room_id:
            self.public_room = None
            self.log('public room left', id=room_id)
            self.send([(293, {'character_id': c.char_id, 'status': 0, 'kind': PUBLIC_ROOM_KIND, 'room_id': room_id,
                              'server_number': DEMO_SERVER_NUMBER, 'name': c.name, 'member_id': c.char_id,
                              'tail': ''})])

    def public_room_line(self, text):
        """A line said in the public room the own character is in: said back to the room."""
        c = self.char
        self.log('public room line', id=self.public_room, text=text)
        self.send([(294, {'sender_id': c.char_id, 'kind': PUBLIC_ROOM_KIND, 'room_id': self.public_room, 'name': c.name,
                          'text': text})])

    def conversation_line(self, conv, text):
        """A line said in a private conversation: said back, and answered by the friend."""
        c = self.char
        friend = next(x for x in DEMO_FRIENDS if x['serial'] == self.conversations[conv])
        self.send([(294, {'sender_id': c.char_id, 'kind': CONVERSATION_KIND, 'room_id': conv, 'name': c.name,
                          'text': text}),
                   (294, {'sender_id': friend['serial'], 'kind': CONVERSATION_KIND, 'room_id': conv,
                          'name': friend['name'], 'text': 'I read you, %s.' % c.name})])

    def chatter(self):
        """`chatter`: the map's other player says his next line (message 23, under the name he
        carries now), one of CHATTER_LINES in turn."""
        p = (self.map() or {}).get('player')
        if not p:
            return
        name = p['renamed'] if self.renamed and p.get('renamed') else p['name']
        text = CHATTER_LINES[self.chatter_at % len(CHATTER_LINES)]
        self.chatter_at += 1
        self.log('chatter', name=name, text=text)
        self.send([self.chat(p['server_id'], name, text)])

    def quest_turn(self, drop=False):
        """`quest`: the demo's quest goes one turn further: taken (message 34, step 0), its last
        step reached (34, step DEMO_QUEST_STEPS), finished (event 15 of message 29 on the own
        character, then the quest book: the completed list, message 412, and the done times of the
        repeatable quests, 413, the daily demo quest done now), then taken again. `quest drop`: a
        taken quest is given up (34, change 2)."""
        c, step = self.char, self.quest_step
        if drop:
            if step is None:
                return
            self.quest_step = None
            self.log('quest', quest=DEMO_QUEST, turn='drop', step=step)
            self.send([(34, {'records': [{'quest_id': DEMO_QUEST, 'step': step, 'kind': 2}]})])
        elif step is None or step < DEMO_QUEST_STEPS:
            self.quest_step = 0 if step is None else DEMO_QUEST_STEPS
            self.log('quest', quest=DEMO_QUEST, turn='take' if step is None else 'step', step=self.quest_step)
            self.send([(34, {'records': [{'quest_id': DEMO_QUEST, 'step': self.quest_step, 'kind': 1}]})])
        else:
            self.quest_step = None
            self.log('quest', quest=DEMO_QUEST, turn='finish', step=step)
            book = self.quest_book()
            book['done'][DEMO_QUEST] = int(time.time())
            book['repeats'] += 1
            self.send([(29, {'server_id': c.server_id, 'records': [{'code': 15, 'a': DEMO_QUEST, 'b': 0}]})] +
                      self.quest_book_messages())

    def quest_book(self):
        """The character's quest book as the server keeps it: the completed normal quests, the
        done times of its repeatable quests (at the first entry DEMO_COOLING_QUEST, done a minute
        before) and the count of repeatable quests done."""
        store = getattr(self.server, 'quest_books', None)
        if store is None:
            store = self.server.quest_books = {}
        return store.setdefault(self.char.char_id, {'completed': list(DEMO_COMPLETED_QUESTS), 'repeats': 1,
                                                    'done': {DEMO_COOLING_QUEST: int(time.time()) - 60}})

    def quest_book_messages(self):
        """Messages 412 (the completed quests) and 413 (the repeat count and the done times)."""
        book = self.quest_book()
        return [(412, {'records': [{'quest_id': q} for q in book['completed']]}),
                (413, {'repeat_count': book['repeats'],
                       'records': [{'quest_id': q, 'time': t} for q, t in sorted(book['done'].items())]})]

    def quest_all(self):
        """`quest all`: every quest of DEMO_QUESTS is taken at its first step in one message 34, so
        that the quest window lists several quests to follow."""
        self.quest_step = 0
        self.log('quest', quest=DEMO_QUEST, turn='all', step=0)
        self.send([(34, {'records': [{'quest_id': q, 'step': 0, 'kind': 1} for q in DEMO_QUESTS]})])

    def npc_line(self):
        """`npcline`: the map's named NPCs speak in turn: the next one says the next of NPC_LINES
        (message 23 under the NPC name prefix and its NPC id) and carries its head text as its
        title (message 67, kind 1)."""
        npcs = [n for n in (self.map() or {}).get('npcs', []) if n.get('name')]
        if not npcs:
            return
        n = npcs[self.npc_line_at % len(npcs)]
        text = NPC_LINES[self.npc_line_at % len(NPC_LINES)]
        title = NPC_TITLES[self.npc_line_at % len(NPC_TITLES)]
        self.npc_line_at += 1
        self.log('npc line', npc=n['npc'], text=text, title=title)
        self.send([self.chat(n['server_id'], 'NPC#$_ID$%d' % n['npc'], text),
                   (67, {'server_id': n['server_id'], 'kind': 1, 'text': title})])

    # ----- the fight: the map's monsters take hits, strike back, die and come back

    def monster(self, server_id):
        for n in (self.map() or {}).get('monsters', []):
            if n['server_id'] == server_id:
                return n
        return None

    def later(self, delay, messages, then=None):
        """Messages sent by the timers `delay` seconds from now, then `then()` (in time order)."""
        with self.due_lock:
            self.due.append((time.monotonic() + delay, messages, then))
            self.due.sort(key=lambda d: d[0])

    def send_due(self, now):
        while True:
            with self.due_lock:
                if not self.due or self.due[0][0] > now:
                    return
                _, messages, then = self.due.pop(0)
            self.send(messages)
            if then:
                then()

    def attack(self, target_id):
        """Request 5 on a monster in view: the own character strikes, the monster is hurt and
        strikes back; at 0 hit points it dies, leaves and comes back whole a few seconds later."""
        n = self.monster(target_id)
        c = self.char
        hp = self.monster_hp.setdefault(target_id, MONSTER_HP)
        if n is None or hp <= 0 or self.own_hp <= 0:
            self.log('fight', target=target_id, hit=False)
            return
        self.hits = getattr(self, 'hits', 0) + 1
        damage = HIT_DAMAGE[self.hits % len(HIT_DAMAGE)]
        critical = self.hits % 3 == 0
        hp = max(hp - damage, 0)
        self.monster_hp[target_id] = hp
        self.log('fight', target=target_id, hit=True, damage=damage, hp=hp)
        self.send([(10, {'server_id': c.server_id, 'other_id': target_id, 'kind': 1, 'duration': ATTACK_MS}),
                   (11, {'server_id': target_id, 'kind': 2 if critical else 1, 'amount': damage,
                         'hurt_time': HURT_MS})])
        if hp == 0:
            self.send([(10, {'server_id': target_id, 'other_id': c.server_id, 'kind': 7})])
            self.later(RESPAWN_SECONDS, [(7, {'server_id': target_id, 'mode': 0})] + self.msgs_monster(n),
                       lambda: self.monster_hp.__setitem__(target_id, MONSTER_HP))
            return
        # The monster strikes back: a miss every third time.
        miss = self.hits % 3 == 1
        self.later(0.4, [(10, {'server_id': target_id, 'other_id': c.server_id, 'kind': 1, 'duration': ATTACK_MS}),
                         (11, {'server_id': c.server_id, 'kind': 0 if miss else 1, 'amount': 0 if miss else 4,
                               'hurt_time': 0 if miss else HURT_MS})])

    def target_hp(self, target_id):
        """Command 12 of request 22, the target window's question: a monster in view answers with
        its HP percent as its HP attribute (message 19, code 0); any other object is logged."""
        n = self.monster(target_id)
        if n is None:
            self.log('target hp', target=target_id, known=False)
            return
        hp = self.monster_hp.get(target_id, MONSTER_HP)
        percent = hp * 100 // MONSTER_HP
        self.log('target hp', target=target_id, percent=percent)
        self.send([(19, {'server_id': target_id, 'records': [{'code': 0, 'value': percent}]})])

    def msgs_monster(self, n):
        return [(8, {'server_id': n['server_id'], 'state_flags': 0, 'x': n['cell'][0], 'y': n['cell'][1],
                     'facing': n.get('facing', 0), 'object': n['object'], 'relation': 0, 'action_state': 8,
                     'level': n.get('level', 1), 'npc_id': n['npc'], 'attr63': MONSTER_CAMP})]

    def fight(self):
        """`fight`: the map's first monster attacks the own character until it falls (its hits,
        a miss among them, and the other player once), then the character gets up again."""
        m = self.map() or {}
        monsters = m.get('monsters', [])
        if not monsters:
            return
        n, c = monsters[0], self.char
        self.log('fight', target=c.server_id, scenario=True)
        at = 0.2
        strikes = [(1, 30), (0, 0), (2, 45), (1, 30), (1, 25), (0, 0), (2, 52), (1, 28)]
        for kind, amount in strikes:
            self.later(at, [(10, {'server_id': n['server_id'], 'other_id': c.server_id, 'kind': 1,
                                  'duration': ATTACK_MS}),
                            (11, {'server_id': c.server_id, 'kind': kind, 'amount': amount,
                                  'hurt_time': HURT_MS if kind else 0})])
            at += 0.6
        p = m.get('player')
        if p:
            self.later(at, [(10, {'server_id': n['server_id'], 'other_id': p['server_id'], 'kind': 1,
                                  'duration': ATTACK_MS}),
                            (11, {'server_id': p['server_id'], 'kind': 1, 'amount': 12, 'hurt_time': HURT_MS})])
            at += 0.8
        self.later(at, [(10, {'server_id': c.server_id, 'other_id': n['server_id'], 'kind': 7})],
                   lambda: setattr(self, 'own_hp', 0))
        self.later(at + REVIVE_SECONDS, [(10, {'server_id': c.server_id, 'other_id': 0, 'kind': 0})],
                   lambda: setattr(self, 'own_hp', OWN_HP))

    def deliver_mail(self):
        """`mail`: the demo's two mails arrive (a player's mail with two items attached and a system
        mail with a web address): message 65, then both header lists; the bodies come when the
        client asks for them."""
        self.mailbox = MailBox()
        self.log('mail', normal=len(self.mailbox.normal), system=len(self.mailbox.system))
        self.send([(65, {}), self.mailbox.list_message(), self.mailbox.system_list_message()])

    def mail_request(self, oid, f):
        """The mailbox's requests, answered from this session's mailbox."""
        box = self.mailbox
        if oid == 256:
            # A mail to anybody but an empty name is delivered (there is nobody else to read it).
            self.send([(59, {'result': 0 if f['receiver'] else 1, 'name': f['receiver']})])
        elif oid == 257:
            self.send([box.list_message()])
        elif oid == 267:
            self.send([box.system_list_message()])
        elif oid == 258:
            m = box.normal.get(f['mail_id'])
            self.send([(61, {'result': 0, 'mail_id': m['mail_id'], 'attachments': m['attachments'], 'body': m['body']}
                        if m else {'result': 1, 'mail_id': f['mail_id']})])
        elif oid == 268:
            m = box.system.get(f['mail_id'])
            self.send([(416, {'result': 0, 'mail_id': m['mail_id'], 'json': json.dumps(m['json'])}
                        if m else {'result': 1, 'mail_id': f['mail_id']})])
        elif oid == 259:
            found = box.normal.pop(f['mail_id'], None)
            self.send([(62, {'mail_id': f['mail_id'], 'result': 0 if found else 1})])
        elif oid == 270:
            found = box.system.pop(f['mail_id'], None)
            self.send([(418, {'result': 0 if found else 1, 'mail_id': f['mail_id']})])
        elif oid == 269:
            m = box.system.get(f['mail_id'])
            if m:
                m['flags'] |= MAIL_TAKEN
            self.send([(417, {'result': 0 if m else 1, 'mail_id': f['mail_id']})])
        elif oid == 353:
            m = box.normal.get(f['mail_id'])
            if m:
                m['flags'] |= MAIL_TAKEN
            # Nothing is said about a taken attachment; the header list shows it.
            self.send([box.list_message()])

    # ----- the player trade with the map's other player

    def trade_partner(self):
        p = (self.map() or {}).get('player')
        return (p, int(p.get('character_id', p['server_id']))) if p else (None, 0)

    # ----- the server's words and the second password

    def quiz_question(self):
        """The quiz's next question (message 355): its six parts enciphered with the quiz key."""
        q = QUIZ_QUESTIONS[self.quiz['at']]
        parts = [q['question']] + q['answers'] + [q['category'], '']
        text = gm.QUIZ_SEPARATOR.join(text_cipher.encrypt_text(part, QUIZ_KEY).decode('ascii') for part in parts)
        self.quiz['question_id'] = QUIZ_FIRST_ID + self.quiz['at']
        self.log('quiz question', question_id=self.quiz['question_id'], key_answer=q['key'])
        return (355, {'question_id': self.quiz['question_id'], 'key_answer': q['key'],
                      'first_counter': self.quiz['right'], 'second_counter': self.quiz['wrong'],
                      'question_index': self.quiz['at'], 'text': text})

    def start_quiz(self):
        """`quiz`: the join window counts down, the quiz window opens with the quiz key and the
        first of QUIZ_QUESTIONS arrives; each answer (out-id 339) is judged by its deciphered
        answer text and answered with message 357 or 358 and 361, then the next question; after
        the last the score sheet (360) and the ranking (359, two entries) follow."""
        self.quiz = {'at': 0, 'right': 0, 'wrong': 0, 'question_id': 0}
        self.log('quiz')
        self.send([(354, {'seconds': 1, 'open': 1}),
                   (356, {'open': 1, 'first_counter': 0, 'second_counter': 0, 'first_text': 0, 'second_text': 0,
                          'key': QUIZ_KEY.encode('latin-1').hex()}),
                   self.quiz_question()])

    def quiz_answer(self, f):
        quiz = getattr(self, 'quiz', None)
        if not quiz or quiz['at'] >= len(QUIZ_QUESTIONS):
            self.violation(339, 'no quiz question is asked')
            return
        if f['question_id'] != quiz['question_id']:
            self.violation(339, 'question id %d, the question asked is %d' % (f['question_id'], quiz['question_id']))
            return
        plain = text_cipher.decrypt_text(f['answer_text'], QUIZ_KEY)
        chosen = int(plain) if plain and plain.isdigit() else None
        key = QUIZ_QUESTIONS[quiz['at']]['key']
        right = chosen == key
        quiz['right' if right else 'wrong'] += 1
        self.log('quiz answer', question_id=f['question_id'], chosen=chosen, right=right)
        out = [(357, {'value': quiz['right']}) if right else (358, {'value': quiz['wrong']}),
               (361, {'result': 1 if right else 0, 'first_text': quiz['right'], 'second_text': quiz['wrong']})]
        quiz['at'] += 1
        if quiz['at'] < len(QUIZ_QUESTIONS):
            out.append(self.quiz_question())
        else:
            score = 10 * quiz['right']
            out.append((360, {'values': [score, quiz['at'] - 1, quiz['right'], quiz['at'], score, 1, 0, 0, 0, 0]}))
            ranking = sorted([(score, self.char.name), (QUIZ_RIVAL_SCORE, QUIZ_RIVAL)], reverse=True)
            out += [(359, {'total': len(ranking), 'key': n + 1, 'name': name, 'score': points})
                    for n, (points, name) in enumerate(ranking)]
        self.send(out)

    def announce(self, kind, rest):
        """`banner TEXT`: a server text along the top (380); `speaker TEXT`: a speaker line with
        the own character's class logo (296 kind 15: two lines split at a backslash-n); `centre TEXT`: a centre notice (296 kind 0
        with "#&"); `boss [TEXT]`: the world boss's speech (296 kind 18 from boss 1)."""
        text = rest[0].strip() if rest else ''
        if not text and kind != 'boss':
            return False
        c = self.char
        self.log('announce', kind=kind, text=text)
        if kind == 'banner':
            self.send([(380, {'text_id': 0, 'selector': 2, 'text': text})])
        elif kind == 'speaker':
            self.send([(296, {'sender_id': c.server_id, 'kind': 15, 'name': c.name, 'value': 0, 'flags': 0,
                              'text': '1' + text})])
        elif kind == 'centre':
            self.send([(296, {'sender_id': 1, 'kind': 0, 'name': 'GM', 'value': 0, 'flags': 0, 'text': '#&' + text})])
        else:
            self.send([(296, {'sender_id': 1, 'kind': 18, 'name': 'Boss', 'value': 0, 'flags': 0,
                              'text': text or 'The meadow trembles: I am awake!'})])
        return True

    def send_notices(self):
        """`notice`: a system text (13), a notice box above the own character (103), the banner
        text (380) and an action's result line (82)."""
        self.log('notices')
        self.send([(13, {'code': 1, 'kind': 7, 'text': gm.param_text('The market opens at %s.', ['dusk'])}),
                   (103, {'text': 'The gate closes at dusk.'}),
                   (380, {'text_id': 0, 'selector': 1, 'text': 'Market day in Morningwind'}),
                   (82, {'code': 0})])

    def talking_npc(self, server_id):
        return any(n['server_id'] == server_id and n.get('name') == TALK_NPC
                   for n in (self.map() or {}).get('npcs', []))

    def send_talk(self):
        """`talk`, or request 5 on the Elder: his talk (18) with two options, two text slots and
        two rewards of which the player picks one."""
        self.log('talk', npc=TALK_NPC)
        self.send([(18, ELDER_TALK)])

    def ask_captcha(self):
        """`captcha`: the picture challenge (message 94): a PNG of the next of CAPTCHA_ANSWERS in
        dark digits on a light ground; the answer (out-id 69) is told right or wrong in a system
        line."""
        self.captcha = CAPTCHA_ANSWERS[self.captchas_asked % len(CAPTCHA_ANSWERS)]
        self.captchas_asked += 1
        self.log('captcha', answer=self.captcha)
        self.send([(94, {'a': self.captchas_asked, 'b': len(self.captcha), 'picture': digits_png(self.captcha).hex()})])

    def captcha_answer(self, f):
        if not getattr(self, 'captcha', None):
            self.violation(69, 'a captcha answer without a captcha')
            return
        right = f['answer'] == self.captcha
        self.captcha = None
        self.log('captcha answer', right=right)
        text = 'The answer is right.' if right else 'The answer is wrong.'
        self.send([(13, {'code': 1, 'kind': 7, 'text': gm.param_text(text)})])

    def safe_verify_request(self, oid, f):
        """The second password (--second-password): entering it (73) is accepted or refused, the
        third refusal in a row with a lockout; setting (70), changing (71) and deleting (72) answer
        with system codes 876 and 906."""
        want = self.server.second_password
        if oid == 73:
            now = time.monotonic()
            if self.locked_until and now < self.locked_until:
                left = int(self.locked_until - now + 0.999)
                self.log('second password', result='locked', seconds=left)
                self.send([(99, {'result': 1, 'lockout': left})])
                return
            if want and f['text'] == want:
                self.wrong_passwords = 0
                self.log('second password', result='accepted')
                self.send([(99, {'result': 0, 'lockout': 0})])
                return
            self.wrong_passwords += 1
            lockout = self.opts.second_password_lockout if self.wrong_passwords >= 3 else 0
            if lockout:
                self.locked_until = now + lockout
                self.wrong_passwords = 0
            self.log('second password', result='refused', lockout=lockout)
            self.send([(99, {'result': 1, 'lockout': lockout})])
        elif oid == 70 and not want:
            self.server.second_password = f['text']
            self.send([(13, {'code': 876, 'kind': 7, 'text': gm.param_text('Your second password is set.')})])
        elif oid == 71 and want and f['old_text'] == want:
            self.server.second_password = f['text']
            self.send([(13, {'code': 1, 'kind': 7, 'text': gm.param_text('Your second password is changed.')})])
        elif oid == 72 and want and f['text'] == want:
            self.server.second_password = ''
            self.send([(13, {'code': 906, 'kind': 7, 'text': gm.param_text('Your second password is removed.')})])
        else:
            self.log('second password', result='refused', request=oid)

    def ask_trade(self):
        """`trade`: the map's other player asks the own character to trade (message 57)."""
        p, pid = self.trade_partner()
        if not p or self.trade:
            return
        self.trade = TradeDeal(p, pid)
        self.log('trade', step='asked', partner=p['name'])
        self.send([(57, {'requester_id': pid, 'name': p['name']})])

    def open_trade(self):
        """Both sides agreed: the window opens (58), the other player puts his item into slot 0 (70),
        offers his money (71) and locks his offer (69)."""
        t = self.trade
        t.state = 'open'
        t.partner_locked = True
        self.log('trade', step='open', partner=t.partner['name'])
        self.send([(58, {'name': t.partner['name']}),
                   (70, {'name': t.partner['name'], 'slot': 0, 'item': dict(gm.TRADE_PARTNER_ITEM)}),
                   (71, {'amount': gm.TRADE_PARTNER_MONEY}), (69, {})])

    def partner_cancels_trade(self):
        """`trade off`: the other player cancels the running trade (message 72, reason 1)."""
        if not self.trade:
            return
        self.trade = None
        self.log('trade', step='cancelled', by='partner')
        self.send([(72, {'reason': 1})])

    def trade_request(self, oid, f):
        """The own side's trade requests: checked against the running trade like a real server,
        a breach logged as a violation and answered with nothing."""
        c, t = self.char, self.trade
        p, pid = self.trade_partner()
        if oid == 43:
            if not p or f['character_id'] != pid:
                self.violation(43, 'no player with character id %d here' % f['character_id'])
            elif t:
                self.violation(43, 'an invitation while a trade runs')
            else:
                # The other player accepts at once.
                self.trade = TradeDeal(p, pid)
                self.open_trade()
            return
        if not t:
            self.violation(oid, 'trade request without a trade')
            return
        if oid in (44, 53):
            if t.state != 'asked' or f['inviter_id'] != t.partner_id:
                self.violation(oid, 'answer to no invitation of character %d' % f['inviter_id'])
            elif oid == 53:
                self.trade = None
                self.log('trade', step='refused')
            else:
                self.open_trade()
            return
        if oid == 48:
            self.trade = None
            self.log('trade', step='cancelled', by='own')
            self.send([(72, {'reason': 0})])
            return
        if t.state != 'open':
            self.violation(oid, 'request %d before the trade window opened' % oid)
        elif oid == 50:
            item = next((i for i in c.bag if int(i.get('serial', 0)) == f['serial']), None)
            if item is None:
                self.violation(50, 'serial %d is not in the bag' % f['serial'])
            elif t.own_locked or f['slot'] in t.own or any(int(i.get('serial', 0)) == f['serial'] for i in t.own.values()):
                self.violation(50, 'slot %d taken, serial offered twice or the offer locked' % f['slot'])
            else:
                t.own[f['slot']] = item
                self.send([(70, {'name': c.name, 'slot': f['slot'], 'item': bag_record(item)})])
        elif oid == 51:
            t.own_money = f['amount']
        elif oid == 49:
            t.own_locked = True
        elif oid == 52:
            if not (t.own_locked and t.partner_locked):
                self.violation(52, 'conclusion before both offers were locked')
            else:
                self.conclude_trade()

    def conclude_trade(self):
        """The exchange: the trade ends (68), the own offered items leave the bag and the other
        player's come into its first free slots (27), and the result line names him (73)."""
        c, t = self.char, self.trade
        changes = [{'kind': 2, 'container': 1, 'slot': int(i['slot'])} for i in t.own.values()]
        gone = {int(i.get('serial', 0)) for i in t.own.values()}
        c.bag = [i for i in c.bag if int(i.get('serial', 0)) not in gone]
        taken = {int(i['slot']) for i in c.bag}
        got = dict(gm.TRADE_PARTNER_ITEM)
        got['slot'] = next(s for s in range(20, 170) if s not in taken)
        c.bag.append({'item': got['item_id'], 'slot': got['slot'], 'count': got['count'], 'serial': got['serial']})
        changes.append({'kind': 1, 'item': got})
        self.trade = None
        self.log('trade', step='concluded', given=sorted(gone), taken=[got['serial']], money=t.own_money)
        self.send([(68, {}), (27, {'changes': changes}), (73, {'name': t.partner['name']})])

    # ----- the NPC shop of the demo town

    def money(self):
        """The own character's money: the bag entry of slot 0 (0 without one)."""
        m = next((i for i in self.char.bag if int(i['slot']) == 0), None)
        return int(m.get('count', 0)) if m else 0

    def money_change(self, amount):
        """The bag entry of the money set to `amount`; message 27's change storing it."""
        c = self.char
        m = next((i for i in c.bag if int(i['slot']) == 0), None)
        if m is None:
            m = {'item': MONEY_ITEM, 'slot': 0, 'count': 0, 'serial': MONEY_SERIAL}
            c.bag.append(m)
        m['count'] = amount
        return {'kind': 1, 'item': bag_record(m)}

    def open_shop(self):
        """`shop`: the demo town's merchant opens his shop (message 52); a character without money
        first gets the merchant's purse (27)."""
        self.shop_open = True
        out = []
        if self.money() == 0:
            out.append((27, {'changes': [self.money_change(DEMO_SHOP_PURSE)]}))
        self.log('shop', step='open', shop=DEMO_SHOP_ID, money=self.money())
        self.send(out + [(52, {'shop_id': DEMO_SHOP_ID})])

    def shop_request(self, oid, f):
        """Buying (39) and selling (40) at the open shop, checked like a real server: goods of the
        shop, own items with enough of them, the money. The bag changes and the money come in one
        message 27."""
        c = self.char
        if not getattr(self, 'shop_open', False):
            self.violation(oid, 'shop request without an open shop')
            return
        if not f['records'] or any(not 0 < r['count'] <= 0x7FFFFFFF for r in f['records']):
            return  # logged as a bad request already
        if oid == 39:
            unknown = [r['item_id'] for r in f['records'] if r['item_id'] not in DEMO_SHOP_GOODS]
            if unknown:
                self.violation(39, 'item %d is not sold here' % unknown[0])
                return
            total = sum(shop_price(r['item_id'], c.rank) * r['count'] for r in f['records'])
            if total > self.money():
                self.log('shop', step='refused', total=total, money=self.money())
                return
            taken = {int(i['slot']) for i in c.bag}
            free = [s for s in range(20, 170) if s not in taken]
            if len(free) < len(f['records']):
                self.log('shop', step='refused', reason='bag full')
                return
            changes = [self.money_change(self.money() - total)]
            bought = []
            for r, slot in zip(f['records'], free):
                self.shop_serial = getattr(self, 'shop_serial', SHOP_SERIAL)
                item = {'item': r['item_id'], 'slot': slot, 'count': r['count'], 'serial': self.shop_serial}
                self.shop_serial += 1
                c.bag.append(item)
                changes.append({'kind': 1, 'item': bag_record(item)})
                bought.append([r['item_id'], r['count']])
            self.log('shop', step='bought', goods=bought, total=total, money=self.money())
            self.send([(27, {'changes': changes})])
            return
        changes, sold, total = [], [], 0
        for r in f['records']:
            item = next((i for i in c.bag if int(i.get('serial', 0)) == r['serial'] and int(i['slot']) >= 20), None)
            # An item with a durability (its count the points) is sold whole, as one.
            pieces = 1 if item is not None and item_value(item['item'], 'dur') > 0 else None
            if item is None or (pieces or int(item.get('count', 1))) < r['count']:
                self.violation(40, 'serial %d is not in the bag with %d of it' % (r['serial'], r['count']))
                return
        for r in f['records']:
            item = next(i for i in c.bag if int(i.get('serial', 0)) == r['serial'])
            total += item_value(item['item'], 'recycle') * r['count']
            whole = item_value(item['item'], 'dur') > 0
            item['count'] = 0 if whole else int(item.get('count', 1)) - r['count']
            if item['count'] == 0:
                c.bag.remove(item)
                changes.append({'kind': 2, 'container': 1, 'slot': int(item['slot'])})
            else:
                changes.append({'kind': 1, 'item': bag_record(item)})
            sold.append([r['serial'], r['count']])
        changes.append(self.money_change(self.money() + total))
        self.log('shop', step='sold', items=sold, total=total, money=self.money())
        self.send([(27, {'changes': changes})])

    # ----- the smith's repair window

    def repair_request(self, oid, f):
        """59 repairs one item (its serial in the two words), 60 every damaged item of the carried
        slots, the bag and the equipment, against the money: the items' counts (their
        durability) back to the maximum and the money less the cost, in one message 27. The
        generic command 34 closes the window (109)."""
        c = self.char
        if not getattr(self, 'repair_open', False):
            self.violation(oid, 'repair request without an open repair window')
            return
        if oid == 22:
            self.repair_open = False
            self.log('repair', step='closed')
            self.send([(109, {})])
            return
        worn = [i for i in c.bag if 1 <= int(i['slot']) <= 169 and
                int(i.get('count', 1)) < item_value(i['item'], 'dur')]
        if oid == 59:
            serial = f['first'] | f['second'] << 32
            worn = [i for i in worn if int(i.get('serial', 0)) == serial]
            if not worn:
                self.violation(59, 'serial %d is no damaged own item' % serial)
                return
        if not worn:
            self.log('repair', step='nothing')
            return
        cost = sum(repair_cost(int(i.get('count', 1)), item_value(i['item'], 'dur'), item_value(i['item'], 'cost'),
                               20 <= int(i['slot']) <= 69) for i in worn)
        if cost > self.money():
            self.log('repair', step='refused', cost=cost, money=self.money())
            return
        changes = []
        for i in worn:
            i['count'] = item_value(i['item'], 'dur')
            changes.append({'kind': 1, 'item': bag_record(i)})
        changes.append(self.money_change(self.money() - cost))
        self.log('repair', step='repaired', serials=[int(i.get('serial', 0)) for i in worn], cost=cost,
                 money=self.money())
        self.send([(27, {'changes': changes})])

    # ----- the own stall

    def stall_request(self, oid, f):
        """34 opens the own stall with the sell rows whose serials the bag holds with enough of
        them, and the buy rows (48); the walking player then buys one piece of the first sell row
        (51, and 27 with the bag's item and the money) and, when the money covers its price, sells
        one piece of the first buy row (74, and 27 with the new item in a free bag slot and the
        money). 35 closes an open stall (49)."""
        c = self.char
        if oid == 36:
            # The map's other player keeps a stall (message 50 with its records); anyone else's
            # stall is empty.
            p = (self.map() or {}).get('player') or {'server_id': 0, 'name': 'Wren'}
            stall = dict(self.viewed_stall(), owner=p['name']) if f['owner_id'] == p['server_id'] else {'owner': ''}
            self.log('stall', step='view', owner=f['owner_id'], sells=len(stall.get('sell', [])))
            self.send([(50, stall)])
            return
        if oid in (37, 38):
            self.stall_trade(oid, f)
            return
        if oid == 35:
            if not getattr(self, 'stall_open', False):
                self.violation(35, 'no own stall is open')
                return
            self.stall_open = False
            self.log('stall', step='closed')
            self.send([(49, {})])
            return
        if f['own_id'] != int(c.slot.get('id', 0)):
            self.violation(34, 'own id %d is not the character %d' % (f['own_id'], int(c.slot.get('id', 0))))
            return
        sell = []
        for e in f['sell']:
            item = next((i for i in c.bag if int(i.get('serial', 0)) == e['id'] and int(i['slot']) >= 20), None)
            if item is None or int(item.get('count', 1)) < e['count'] or e['count'] < 1:
                self.violation(34, 'serial %d is not in the bag with %d of it' % (e['id'], e['count']))
                return
            sell.append(dict(e))
        self.stall_open = bool(sell or f['buy'])
        self.log('stall', step='open', sells=len(sell), buys=len(f['buy']), message=f['message'])
        out = [(48, {'sell': sell, 'buy': f['buy']})]
        if sell:
            first = sell[0]
            item = next(i for i in c.bag if int(i.get('serial', 0)) == first['id'])
            item['count'] = int(item.get('count', 1)) - 1
            change = {'kind': 1, 'item': bag_record(item)} if item['count'] else \
                {'kind': 2, 'container': 1, 'slot': int(item['slot'])}
            if not item['count']:
                c.bag.remove(item)
            out += [(51, {'key': first['id'], 'count': 1}),
                    (27, {'changes': [change, self.money_change(self.money() + first['price'])]})]
            self.log('stall', step='sold', serial=first['id'], count=1, money=self.money())
        taken = {int(i['slot']) for i in c.bag}
        free = [slot for slot in range(20, 170) if slot not in taken]
        wanted = f['buy'][0] if f['buy'] else None
        if wanted and wanted['count'] >= 1 and 0 <= wanted['price'] <= self.money() and free and \
                wanted['id'] in item_ids():
            self.shop_serial = getattr(self, 'shop_serial', SHOP_SERIAL)
            item = {'item': wanted['id'], 'slot': free[0], 'count': 1, 'serial': self.shop_serial}
            self.shop_serial += 1
            c.bag.append(item)
            out += [(74, {'key': wanted['id'], 'count': 1}),
                    (27, {'changes': [{'kind': 1, 'item': bag_record(item)},
                                      self.money_change(self.money() - wanted['price'])]})]
            self.log('stall', step='bought', item=wanted['id'], count=1, money=self.money())
        self.send(out)

    def show_stalls(self):
        """`stall`: the town's other player puts up his stall sign (message 1 in the title state, sign
        kind 0, whose Look
        asks for his stall); the own character gets the stall licence of level 1 that never runs
        out into slot 241 (26) and, without money, the merchant's purse (27)."""
        c = self.char
        p = (self.map() or {}).get('player')
        out = []
        if self.money() == 0:
            out.append((27, {'changes': [self.money_change(DEMO_SHOP_PURSE)]}))
        if not any(int(i['slot']) == STALL_LICENCE_SLOT for i in c.bag):
            licence = {'item': STALL_LICENCE_ITEM, 'slot': STALL_LICENCE_SLOT, 'count': 1, 'serial': STALL_LICENCE_SERIAL}
            c.bag.append(licence)
            out.append((26, {'items': [bag_record(licence)]}))
        if p:
            # He stands in his stall: his appearance again, in the title state with the sign.
            kind, appear = self.msg_other_player(p, p['cells'][self.other_at])
            out.append((kind, dict(appear, action_state=STALL_TITLE_STATE, title_kind=0, title=STALL_SIGN_TEXT)))
        self.log('stall', step='signs', owner=p['server_id'] if p else 0, money=self.money())
        self.send(out)

    def viewed_stall(self):
        """The other player's stall as this session has left it (sales lower its rows)."""
        if not hasattr(self, 'stall_of_other'):
            self.stall_of_other = copy.deepcopy(gm.DEMO_VIEWED_STALL)
        return self.stall_of_other

    def stall_trade(self, oid, f):
        """37 buys rows of the other player's stall: each serial on sale with that many, the money
        enough, a free bag slot each; the items come into the bag and the money goes (27), the
        stall's rows are lowered. 38 sells own items into its buy list: each wanted item id with
        at most the wanted amount, held in the bag; the items leave the bag (the first stacks
        first) and the money comes (27)."""
        c = self.char
        p = (self.map() or {}).get('player') or {'server_id': 0}
        if f['owner_id'] != p.get('server_id'):
            self.violation(oid, 'owner %d keeps no stall here' % f['owner_id'])
            return
        if not f['records'] or any(not 0 < r.get('count', r.get('amount', 0)) <= 0x7FFFFFFF for r in f['records']):
            self.violation(oid, 'a stall request without a positive count in every record')
            return
        stall = self.viewed_stall()
        if oid == 37:
            rows = []
            for r in f['records']:
                row = next((e for e in stall['sell'] if e['serial'] == r['serial']), None)
                if row is None or row['count'] < r['count']:
                    self.violation(37, 'serial %d is not on sale with %d of it' % (r['serial'], r['count']))
                    return
                rows.append((row, r['count']))
            total = sum(row['price'] * n for row, n in rows)
            taken = {int(i['slot']) for i in c.bag}
            free = [s for s in range(20, 170) if s not in taken]
            if total > self.money() or len(free) < len(rows):
                self.log('stall', step='refused', total=total, money=self.money())
                return
            changes = [self.money_change(self.money() - total)]
            bought = []
            for (row, n), slot in zip(rows, free):
                self.shop_serial = getattr(self, 'shop_serial', SHOP_SERIAL)
                item = {'item': row['item']['item_id'], 'slot': slot, 'count': n, 'serial': self.shop_serial}
                self.shop_serial += 1
                c.bag.append(item)
                changes.append({'kind': 1, 'item': bag_record(item)})
                row['count'] -= n
                row['item']['count'] = row['count']
                bought.append([row['serial'], n])
            stall['sell'] = [e for e in stall['sell'] if e['count'] > 0]
            self.log('stall', step='bought', rows=bought, total=total, money=self.money())
            self.send([(27, {'changes': changes})])
            return
        changes, sold, total = [], [], 0
        for r in f['records']:
            row = next((e for e in stall['buy'] if e['item_id'] == r['item_id']), None)
            held = sum(int(i.get('count', 1)) for i in c.bag if int(i['item']) == r['item_id'] and int(i['slot']) >= 20)
            if row is None or row['count'] < r['amount'] or held < r['amount']:
                self.violation(38, 'item %d is not wanted or held with %d of it' % (r['item_id'], r['amount']))
                return
        for r in f['records']:
            row = next(e for e in stall['buy'] if e['item_id'] == r['item_id'])
            left = r['amount']
            for item in sorted((i for i in c.bag if int(i['item']) == r['item_id'] and int(i['slot']) >= 20),
                               key=lambda i: int(i['slot'])):
                n = min(left, int(item.get('count', 1)))
                item['count'] = int(item.get('count', 1)) - n
                left -= n
                if item['count'] == 0:
                    c.bag.remove(item)
                    changes.append({'kind': 2, 'container': 1, 'slot': int(item['slot'])})
                else:
                    changes.append({'kind': 1, 'item': bag_record(item)})
                if not left:
                    break
            row['count'] -= r['amount']
            total += row['price'] * r['amount']
            sold.append([r['item_id'], r['amount']])
        stall['buy'] = [e for e in stall['buy'] if e['count'] > 0]
        changes.append(self.money_change(self.money() + total))
        self.log('stall', step='sold', rows=sold, total=total, money=self.money())
        self.send([(27, {'changes': changes})])

    # ----- making at the demo town's smith

    def open_making(self):
        """`make`: the smith opens his making window for any recipe (message 75, kind 0); the
        first time the materials of the demo's recipes come into the bag (27)."""
        self.making_open = True
        self.log('make', step='open')
        out = []
        if not getattr(self, 'making_materials_given', False):
            self.making_materials_given = True
            c = self.char
            for n, (item, count) in enumerate(MAKE_MATERIALS):
                taken = {int(i['slot']) for i in c.bag}
                slot = next((s for s in range(20, 60) if s not in taken), None)
                if slot is None:
                    break
                serial = MAKE_MATERIAL_SERIAL + n
                c.bag.append({'item': item, 'slot': slot, 'count': count, 'serial': serial})
                out.append((27, {'changes': [{'kind': 1, 'item': {'serial': serial, 'item_id': item, 'container': 1,
                                                                  'slot': slot, 'count': count}}]}))
        self.send(out + [(75, {'kind': 0})])

    def make_request(self, oid, f):
        """A start (54) makes one piece of a known recipe at once (76, success); a stop (55) ends
        the run (77). Both need the open making window."""
        if not getattr(self, 'making_open', False):
            self.violation(oid, 'making request without an open making window')
            return
        # A step under way belongs to its start; a stop or a later start makes it stale.
        self.making_step = getattr(self, 'making_step', 0) + 1
        if oid == 55:
            self.log('make', step='stopped')
            self.send([(77, {})])
            return
        recipe = make_records().get(f['recipe_id'])
        if recipe is None:
            self.violation(54, 'recipe %d is not made here' % f['recipe_id'])
            return
        step = self.making_step
        seconds = max(0.0, float(recipe.get('time', '0') or 0) * getattr(self.opts, 'make_time_scale', 1.0))

        def made():
            if step != self.making_step:
                return
            self.log('make', step='made', recipe=f['recipe_id'])
            self.send([(76, {'success': 1, 'recipe_id': f['recipe_id']})])
        self.log('make', step='started', recipe=f['recipe_id'], seconds=seconds)
        self.later(seconds, [], made)

    def send_events(self):
        """`events`: every event code of message 29 once to the own character, one message a code,
        then the costume change of the map's other player."""
        c = self.char
        self.log('events', codes=len(gm.EVENT_CODES))
        self.send([(29, {'server_id': c.server_id, 'records': gm.event_records([code])}) for code in gm.EVENT_CODES])
        self.send_costume(True)

    def send_progress(self):
        """`progress`: the own character gains a level with full HP and MP (message 19), a herb
        comes into its bag (26) and goes again while three festival tokens come (27: the token's
        line shows in the chat), and the bank opens with two items in it (78, mode 2; 89, behind the
        second password, when the account has one)."""
        c = self.char
        c.level += 1
        self.log('progress', level=c.level)
        bank = [dict(gm.PROGRESS_BANK_ITEM, serial=gm.PROGRESS_SERIAL + 2), dict(gm.PROGRESS_BANK_ITEM, serial=gm.PROGRESS_SERIAL + 3, slot=1)]
        self.send([
            (19, {'server_id': c.server_id, 'records': [{'code': 29, 'value': c.level}, {'code': 1, 'value': 100 + 20 * c.level},
                                                        {'code': 0, 'value': 100 + 20 * c.level}]}),
            (26, {'items': [dict(gm.PROGRESS_HERB, serial=gm.PROGRESS_SERIAL)]}),
            (27, {'changes': [{'kind': 2, 'container': 1, 'slot': gm.PROGRESS_HERB['slot']},
                              {'kind': 1, 'item': dict(gm.PROGRESS_TOKEN, serial=gm.PROGRESS_SERIAL + 1)}]}),
            (89 if self.server.second_password else 78, {'code': 2000 + len(bank), 'items': bank}),
        ])

    def send_modules(self):
        """`modules`: the feature modules' state of the demo (login and online rewards, star cards)."""
        self.log('modules', ids=[mid for mid, _ in gm.DEMO_MODULES])
        self.send([(mid, values) for mid, values in gm.DEMO_MODULES])

    def open_roulette(self):
        """`roulette`, or a chat line to the merchant: the demo's roulette opens (message 390) with
        one free spin ready."""
        self.roulette_free = 1
        self.log('roulette', roulette_id=gm.DEMO_ROULETTE_ID, free_count=self.roulette_free)
        self.send([(390, {'roulette_id': gm.DEMO_ROULETTE_ID, 'free_count': self.roulette_free, 'countdown': 0})])

    def roulette_request(self, oid, f):
        """Out-id 356, a spin: the next seat in turn is the prize (391 with its seat, then 393 for
        the prize log); a paid spin takes a herb from the bag (27), a free one starts the countdown
        (392). Out-id 357: the free spin is ready again (392)."""
        rid = f['roulette_id']
        if rid != gm.DEMO_ROULETTE_ID:
            self.violation(oid, 'roulette %d was never opened' % rid)
            return
        if oid == 357:
            self.roulette_free = 1
            self.send([(392, {'roulette_id': rid, 'free_count': 1, 'countdown': 0})])
            return
        seat = self.roulette_turns % len(gm.DEMO_ROULETTE_SEATS)
        self.roulette_turns += 1
        item, count = gm.DEMO_ROULETTE_SEATS[seat]
        out = [(391, {'roulette_id': rid, 'code': 0, 'prize_item': item, 'prize_count': count, 'seat_hint': seat})]
        token, cost = (0, 0) if f['free_spin'] else gm.DEMO_ROULETTE_TOKEN
        if f['free_spin']:
            if not self.roulette_free:
                self.violation(oid, 'a free spin without one')
            self.roulette_free = 0
            out.append((392, {'roulette_id': rid, 'free_count': 0, 'countdown': gm.DEMO_ROULETTE_FREE_COUNTDOWN}))
        else:
            herb = next((i for i in self.char.bag if int(i['item']) == token), None)
            if not herb or int(herb.get('count', 1)) < cost:
                self.violation(oid, 'a paid spin without its token')
            else:
                herb['count'] = int(herb.get('count', 1)) - cost
                if herb['count'] > 0:
                    change = {'kind': 1, 'item': {'serial': int(herb['serial']), 'item_id': token, 'container': 1,
                                                  'slot': int(herb['slot']), 'count': herb['count']}}
                else:
                    self.char.bag.remove(herb)
                    change = {'kind': 2, 'container': 1, 'slot': int(herb['slot'])}
                out.append((27, {'changes': [change]}))
        out.append((393, {'roulette_id': rid, 'result_time': int(time.time()), 'prize_item': item,
                          'prize_count': count, 'token_item': token, 'token_count': cost}))
        self.log('roulette_spin', seat=seat, item=item, count=count, free=f['free_spin'])
        self.send(out)

    def msgs_world_boss(self):
        """The demo's world boss (message 409: it appears 90 seconds from now, local time, and stays
        30 minutes) and its two reward activities with their progress (405): the level gifts, the
        first reached, and the herb hunt, its first condition reached and waiting for its claim."""
        appears = time.localtime(time.time() + gm.DEMO_WORLD_BOSS_DELAY)
        self.log('world boss', boss_id=gm.DEMO_WORLD_BOSS_ID, hour=appears.tm_hour, minute=appears.tm_min,
                 second=appears.tm_sec)
        rewards = getattr(self, 'rewards', None)
        if rewards is None:
            rewards = self.rewards = {(a['id'], c['key']): dict(c) for a in gm.DEMO_REWARD_ACTIVITIES
                                      for c in a['conditions']}
        activities = [{'id': a['id'], 'conditions': [dict(rewards[(a['id'], c['key'])]) for c in a['conditions']]}
                      for a in gm.DEMO_REWARD_ACTIVITIES]
        return [(409, {'records': [{'boss_id': gm.DEMO_WORLD_BOSS_ID, 'hour': appears.tm_hour, 'minute': appears.tm_min,
                                    'second': appears.tm_sec, 'minutes': gm.DEMO_WORLD_BOSS_MINUTES}]}),
                (405, {'activities': activities})]

    def claim_reward(self, activity_id, key):
        """Out-id 367: a reward condition claimed. A reached, unclaimed condition of the demo's
        activities is marked claimed (406 with its progress, then 407 with result 0); any other is
        refused (407 with result 1) and reported."""
        rewards = getattr(self, 'rewards', {})
        condition = rewards.get((activity_id, key))
        if condition is None or condition.get('claimed') or condition['value'] < condition['target']:
            self.violation(367, 'claim of reward condition %d/%d that cannot be claimed' % (activity_id, key))
            self.send([(407, {'activity_id': activity_id, 'key': key, 'result': 1})])
            return
        condition['claimed'] = 1
        self.log('reward claimed', activity_id=activity_id, key=key)
        self.send([(406, {'activity_id': activity_id, 'key': key, 'value': condition['value'], 'claimed': 1}),
                   (407, {'activity_id': activity_id, 'key': key, 'result': 0})])

    def send_offers(self):
        """`offers`: the demo's three time-limited offers (message 430), counting down from their
        seconds."""
        self.offers = {o['id']: dict(o) for o in gm.DEMO_OFFERS}
        self.log('offers', ids=sorted(self.offers))
        self.send([(430, {'records': gm.DEMO_OFFERS})])

    def open_exchange(self):
        """`exchange`: the merchant's exchange opens for the demo's exchange group (message 337)
        with the exchanges already made (395)."""
        self.exchange_used = dict(gm.DEMO_EXCHANGE_USED)
        self.log('exchange', group=gm.DEMO_EXCHANGE_GROUP)
        self.send([(337, {'exchange_id': gm.DEMO_EXCHANGE_GROUP}), (395, {'records': self.exchange_records()})])

    def exchange_records(self):
        return [{'key': k, 'value': v} for k, v in sorted(self.exchange_used.items())]

    def exchange_confirm(self, key, count):
        """Out-id 328: an exchange of the open group made count times. The server answers with
        the result (338: 1 made, 4 for an exchange it does not offer) and, once made, the exchanges
        made so far (395)."""
        used = getattr(self, 'exchange_used', None)
        if used is None or key not in used or count < 1:
            self.violation(328, 'no exchange %d of %d to make' % (key, count))
            self.send([(338, {'result': 4})])
            return
        used[key] += count
        self.log('exchange made', key=key, count=count)
        self.send([(338, {'result': 1}), (395, {'records': self.exchange_records()})])

    def pdcomp_session(self):
        """`pdcomp`: a PDComp session: the composer opens with its record (368), the winning
        attribute is rolled (369 kind 1), a double is offered (kind 2) and an energy found (kind 3);
        then the window's attributes are added, changed and removed, an energy and the token change
        and the item is set (370)."""
        self.log('pdcomp')
        self.send([(mid, values) for mid, values in gm.DEMO_PDCOMP_SESSION])

    def buy_offer(self, offer_id, second):
        """Out-id 47 command 80: an offer bought. The server answers with message 433 (the text of
        the purchase; 0 for an offer it does not know, which it reports)."""
        offers = getattr(self, 'offers', {})
        if second != 0:
            self.violation(47, 'offer purchase with a second value %d' % second)
        if offer_id not in offers:
            self.violation(47, 'no offer %d to buy' % offer_id)
            self.send([(433, {'offer_id': offer_id, 'text_id': 0})])
            return
        del offers[offer_id]
        self.log('offer bought', offer_id=offer_id)
        self.send([(433, {'offer_id': offer_id, 'text_id': gm.OFFER_BOUGHT_TEXT})])

    def send_battle_pass(self):
        """`battlepass`: the demo's battle-pass season (message 397: level, claimed prizes and the
        progress of the four task kinds), then the daily tasks again (398)."""
        season, daily = gm.DEMO_BATTLE_PASS
        self.log('battlepass', season=season[1]['season_id'], level=season[1]['level'])
        self.send([season, daily])

    def send_costume(self, on):
        """`costume` / `costume off`: the map's other player puts his costume on (message 29, code 1
        with his body's costume place) or takes it off."""
        p = (self.map() or {}).get('player')
        if not p:
            return
        self.log('costume', on=on)
        self.send([(29, {'server_id': p['server_id'],
                         'records': [{'code': 1, 'a': gm.COSTUME_SLOT, 'b': gm.COSTUME_ITEM if on else 0}]})])

    def guild_apply_request(self, command, first, second):
        """The application window's commands: the lists (every guild on page 0 and its camp's page),
        a guild's information and an application's answer; a browsing page is only logged."""
        self.log('guild application', command=command, first=first, second=second)
        guild = next((g for g in DEMO_APPLY_GUILDS if g['guild_id'] == second), None)
        if command == 75:
            records = [{'page': 0, 'entry': g} for g in DEMO_APPLY_GUILDS]
            records += [{'page': g['camp'], 'entry': g} for g in DEMO_APPLY_GUILDS]
            self.send([(421, {'records': records})])
        elif command == 76 and guild:
            self.send([(422, {'guild': guild['name'], 'text': 'Level %d, %d members.' % (guild['level'], guild['members'])})])
        elif command == 77 and guild:
            self.send([(423, {'applied': 1 if first else 0, 'result': 0, 'entry': guild})])

    def create_guild(self, name, kind):
        """Out-id 65: the own character founds the guild and is its chief; the guild's messages
        follow (the block with the default logo, the members: the own character, the map's other
        player and members who are offline, and the empty notice)."""
        c = self.char
        if not name:
            return
        p = (self.map() or {}).get('player') or {'server_id': 0, 'name': 'Wren'}
        block = dict(NEW_GUILD_BLOCK, name=name)
        members = [{'member_id': c.char_id, 'name': c.name, 'rank': 0, 'online': 1, 'class': 1},
                   {'member_id': p.get('character_id', p['server_id']), 'name': p['name'], 'rank': 2, 'online': 1,
                    'class': 2, 'days': 0}]
        members += [dict(m) for m in NEW_GUILD_OFFLINE_MEMBERS]
        self.guild_notice = ''
        self.log('guild created', name=name, kind=kind)
        self.send([(85, {'block': block}), (86, {'records': members}), (84, {'notice': ''})])

    def guild_scene(self, scene):
        """`guild`: the guild block of "Dawn" (the own character its chief), the members (the own
        character and the map's other player) and the notice. `guild events`: guild events 1 to 25
        in turn, each for the map's other player. `guild check`: message 90 asking for guild
        command 17. `guild invite`: the other player invites the own character to "Dusk".
        `guild leave`: event 2 for the own character (it leaves the guild)."""
        c = self.char
        p = (self.map() or {}).get('player') or {'server_id': 0, 'name': 'Wren'}
        other = p.get('character_id', p['server_id'])
        self.log('guild', scene=scene)
        if scene == 'data':
            self.send([(85, {'block': dict(DEMO_GUILD_BLOCK)}),
                       (86, {'records': [{'member_id': c.char_id, 'name': c.name, 'rank': 0, 'contribution': 40,
                                          'online': 1},
                                         {'member_id': other, 'name': p['name'], 'rank': 2, 'contribution': 15,
                                          'online': 1}]}),
                       (84, {'notice': DEMO_GUILD_NOTICE})])
        elif scene == 'events':
            self.send([(83, {'subject': other, 'event': e, 'name': p['name'], 'a': GUILD_EVENT_VALUES.get(e, (1, 0))[0],
                             'b': GUILD_EVENT_VALUES.get(e, (1, 0))[1]}) for e in range(1, 26) if e not in (2, 3, 7, 9, 14)])
        elif scene == 'check':
            self.guild_checks += 1
            self.send([(90, {'ask': 1})])
        elif scene == 'invite':
            self.send([(87, {'inviter': p['name'], 'guild': 'Dusk'})])
        elif scene == 'leave':
            self.send([(83, {'subject': c.char_id, 'event': 2, 'name': c.name})])

    def send_party(self, on, leader=None):
        """Message 36 with the own character and the map's other player as the party (the player's
        character id is its server id, his head his own face; the leader the own character unless
        named), or message 37
        of kind 5 (the party dissolved)."""
        c = self.char
        if not on:
            self.log('party', members=0)
            self.send([(37, {'kind': 5, 'character_id': c.char_id, 'name': ''})])
            return
        records = [{'character_id': c.char_id, 'server_id': c.server_id, 'name': c.name, 'map_id': c.map_id,
                    'cell_x': c.cell[0], 'cell_y': c.cell[1], 'share': 100}]
        p = (self.map() or {}).get('player')
        if p:
            cell = p['cells'][self.other_at]
            # Head kind 14 (above the class logos): his own face, asked of the picture port.
            records.append({'character_id': p.get('character_id', p['server_id']), 'server_id': p['server_id'],
                            'name': p['name'], 'map_id': c.map_id, 'cell_x': cell[0], 'cell_y': cell[1],
                            'share': 100, 'head_kind': 14, 'face_frame': 1})
        self.log('party', members=len(records))
        self.send([(36, {'party_id': 1, 'loot_rule': 0, 'leader_id': c.char_id if leader is None else leader,
                         'records': records})])

    def summon_pet(self):
        """`pet`: the own character's first pet of the bag comes out beside him (message 80 naming
        him as its owner, with its container and slot), then its values (message 101). A bag
        without a pet first gets the demo's fox cub (message 26) in its first free slot from 30."""
        c = self.char
        out = []
        entry = next((i for i in c.bag if 'pet' in i), None)
        if not entry:
            used = {int(i['slot']) for i in c.bag}
            free = next((k for k in range(DEMO_PET_FIRST_SLOT, DEMO_PET_LAST_SLOT + 1) if k not in used), None)
            if free is None:
                return
            entry = dict(DEMO_PET_ITEM, slot=free)
            c.bag.append(entry)
            out.append((26, {'items': [{'serial': entry['serial'], 'item_id': entry['item'], 'container': 1,
                                        'slot': free, 'count': 1, 'extra': pet_extra(entry['pet'])}]}))
        pet = entry['pet']
        name, level = str(pet.get('name', '')), int(pet.get('level', 1))
        self.log('pet', step='summoned', name=name, slot=int(entry['slot']))
        self.send(out + [(80, {'server_id': PET_SERVER_ID, 'state_flags': 1, 'x': c.cell[0] + 1, 'y': c.cell[1], 'facing': 2,
                         'object': PET_OBJECT, 'relation': 1, 'action_state': 8, 'level': level,
                         'container': 1, 'slot': int(entry['slot']), 'pet_id': PET_SERVER_ID, 'name': name,
                         'owner_id': c.server_id, 'owner_name': c.name, 'hp': PET_VALUES['hp']}),
                   (101, dict(PET_VALUES, pet_id=PET_SERVER_ID, shape=PET_OBJECT, name=name, level=level,
                              stats=[14, 10, 9, 10, 30, 30, 6, 8, 5, 5, 4, 4], resistances=[3, 3, 5, 2] + [0] * 16,
                              values=[1, 0, 0]))])

    def invite_to_party(self):
        """`party invite`: the map's other player invites the own character to his party (message
        35 with his character id and name); the answer is out-id 24."""
        p = (self.map() or {}).get('player')
        if not p:
            return
        self.party_inviter = p
        self.log('party', step='invited', inviter=p['name'])
        self.send([(35, {'inviter_id': p.get('character_id', p['server_id']), 'name': p['name'], 'kind': 0})])

    def party_request(self, oid, f):
        """A party invitation from the own side (out-id 23) is logged; a party command (24) joins
        the waiting invitation (command 1 with the inviter's id: the party follows as message 36)
        or refuses it (command 7 with 0); the other commands are logged."""
        if oid == 23:
            self.log('party', step='invite', name=f['name'], loot_rule=f['loot_rule'])
            # The map's other player accepts at once: the party follows as message 36.
            p = (self.map() or {}).get('player')
            if p and f['name'] == p['name']:
                self.send_party(True)
            return
        command, value, p = f['command'], f['value'], self.party_inviter
        if command == 1:
            if not p:
                self.violation(24, 'party command 1 without an invitation')
                return
            if value != p.get('character_id', p['server_id']):
                self.violation(24, 'party command 1 names %d, the inviter is %d'
                               % (value, p.get('character_id', p['server_id'])))
                return
            self.party_inviter = None
            self.log('party', step='joined', inviter=p['name'])
            self.send_party(True, leader=value)
        elif command == 7:
            if value != 0:
                self.violation(24, 'party command 7 with value %d' % value)
            self.party_inviter = None
            self.log('party', step='refused')
        elif command in (2, 3, 4, 5):
            self.log('party', step='command', command=command, value=value)
            self.party_command_answer(command, value)
        else:
            self.violation(24, 'party command %d' % command)

    def party_command_answer(self, command, value):
        """The party's answer to a command: leaving (4) is message 37 of kind 2 naming the own
        character, which dissolves the own party; disbanding (5) kind 5; kicking (2) kind 4 naming
        the member; promoting (3) the party again with the new leader."""
        c = self.char
        if command == 4:
            self.send([(37, {'kind': 2, 'character_id': c.char_id, 'name': c.name})])
        elif command == 5:
            self.send([(37, {'kind': 5, 'character_id': c.char_id, 'name': ''})])
        elif command == 2:
            p = (self.map() or {}).get('player') or {}
            self.send([(37, {'kind': 4, 'character_id': value, 'name': p.get('name', '')})])
        elif command == 3:
            self.send_party(True, leader=value)

    def offer_game(self, on, kind=1):
        """`game`: the map's other player offers a game of kind 1 (message 31, step 0), `game 2`
        to `game 4` one of that kind (the number grid, the card game, the flipping stones);
        `game off` ends a running game (step 4)."""
        p = (self.map() or {}).get('player')
        if not on:
            if self.game_running:
                self.end_game('server')
            return
        if not p:
            return
        self.game_offer = (GAME_OFFER_ID, kind)
        self.log('mini game', step='offered', inviter=p['name'], kind=kind)
        self.send([(31, {'step': 0, 'offer_id': GAME_OFFER_ID, 'name': p['name'], 'kind': kind, 'answer_time': 30000})])

    def end_game(self, by):
        self.game_running = False
        self.game_offer = None
        self.log('mini game', step='ended', by=by)
        self.send([(31, {'step': 4})])

    def game_command(self, f):
        """The mini-game commands: the answer to the offer (1: with 1 the game starts, step 3 with
        both players), leaving (2: the game ends, step 4), start (3) and invitations (0) logged."""
        sub, c = f['sub_command'], self.char
        if sub == 1:
            if not self.game_offer or f['offer_id'] != self.game_offer[0]:
                self.violation(16, 'an answer to offer %d, none waits' % f['offer_id'])
                return
            if not f['answer']:
                self.game_offer = None
                self.log('mini game', step='declined')
                return
            p = (self.map() or {}).get('player') or {}
            self.game_running = True
            self.log('mini game', step='started')
            self.game_other = p.get('character_id', p.get('server_id', 0))
            self.send([(31, {'step': 3, 'own_id': c.char_id, 'kind': self.game_offer[1],
                             'players': [{'id': c.char_id, 'name': c.name}, {'id': self.game_other, 'name': p.get('name', '')}]})])
            self.referee = MiniGameReferee(self.game_offer[1], c.char_id, self.game_other)
            self.send([(31, m) for m in self.referee.opening()])
            if self.referee.cards:
                self.send([(31, m) for m in self.referee.cards.start()])
        elif sub == 2:
            if not self.game_running:
                self.violation(16, 'leaving without a game')
                return
            self.end_game('client')
        elif sub in (20, 21, 25, 26, 30, 31, 32, 33, 34) and self.game_running and getattr(self, 'referee', None):
            self.log('mini game', step='command', **f)
            answers = self.referee.answer(f)
            if answers is None:
                self.violation(16, 'game command %d out of turn or on a taken place' % sub)
                return
            self.send([(31, m) for m in answers])
        else:
            self.log('mini game', step='command', **f)

    def dice_round(self, on):
        """`dice`: one dice round in the message window (message 339); `dice off` closes it."""
        if not on:
            self.send([(339, {'message_id': 0})])
            return
        self.log('dice', step='round')
        self.send([(339, {'message_id': DICE_MESSAGE_ID, 'face': 3, 'result': 0, 'dice_picture': 12,
                          'player_dice1': 6, 'npc_dice1': 2, 'player_dice2': 5, 'npc_dice2': 1, 'win_item': 3001,
                          'win_count': 2, 'options': [1, 2], 'texts': [['1', 'You win two herbs.'], ['2', 'Again?']]})])

    def npc_kill_counter(self, on):
        """`npckill`: the NPC-kill counter at 7 of 20 (message 308); `npckill off` hides it."""
        self.send([(308, {'show': 1 if on else 0, 'target': 20, 'count': 7})])

    def warp(self, map_id, far):
        c = self.char
        if far:
            port = self.server.other_game_port(self.port_name)
            self.send([(12, {'map_id': map_id, 'port': port, 'host': self.opts.host})])
            self.server.pending_far[c.char_id] = map_id
            c.slot['map_id'] = map_id
            self.state = 'wait323'
        else:
            c.move_to_map(map_id)
            # The house map names its layout and the yard level (message 12's entry values).
            house = map_id & 0xFFFF == HOUSE_MAP
            self.send([(12, {'map_id': map_id, 'port': 0, 'host': '', 'entry_value': HOUSE_LAYOUT if house else 0,
                             'entry_byte': HOUSE_YARD_LEVEL if house else 0})])
            self.state = 'wait9'

    def crowd_cells(self):
        """The cells around the own character, nearest ring first (two cells apart), on the map."""
        m = self.map() or {}
        size = m.get('cell', 32)
        cols, rows = m.get('width', 0) // size, m.get('height', 0) // size
        cx, cy = self.char.cell
        out = []
        for ring in range(1, 8):
            r = 2 * ring
            for dy in range(-r, r + 1, 2):
                for dx in range(-r, r + 1, 2):
                    if max(abs(dx), abs(dy)) == r and 0 <= cx + dx < cols and 0 <= cy + dy < rows:
                        out.append((cx + dx, cy + dy))
        return out

    def send_crowd(self, count):
        """`crowd N`: the players of the last crowd leave at once (7), then N others stand around
        the own character (1), dressed as the map's other player."""
        m = self.map() or {}
        model = m.get('player') or {'look': self.char.look, 'worn': []}
        out = [(7, {'server_id': sid, 'mode': 0}) for sid in self.crowd]
        self.crowd = []
        for k, cell in enumerate(self.crowd_cells()[:count]):
            p = dict(model, server_id=CROWD_FIRST_ID + k, name='Crowd%d' % (k + 1))
            self.crowd.append(p['server_id'])
            out.append(self.msg_other_player(p, cell))
        self.log('crowd', count=len(self.crowd))
        self.send(out)

    def run_command_file(self):
        """--commands FILE: every whole line appended to the file runs once as a chat command."""
        srv = self.server
        try:
            with open(self.opts.commands, 'rb') as f:
                f.seek(srv.commands_at)
                text = f.read()
        except OSError:
            return
        end = text.rfind(b'\n')
        if end < 0:
            return
        srv.commands_at += end + 1
        for line in text[:end].decode('utf-8', 'replace').splitlines():
            if line.strip():
                self.log('command', text=line)
                self.command(line)

    def set_hour(self, hour):
        # Message 21 kind 1: the hour of day changes (the client fades when it follows the last).
        self.log('hour', hour=hour)
        self.send([(21, {'kind': 1, 'hour': hour})])

    def kick(self):
        self.log('kick')
        self.stop.set()
        try:
            self.conn.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    # ----- timers: the other player walks, leaves and comes back; the warp and kick switches

    def start_timers(self):
        self.timer = threading.Thread(target=self.timers, daemon=True)
        self.timer.start()

    def timers(self):
        o = self.opts
        start = time.monotonic()
        next_walk = start + o.walk_interval
        next_rejoin = start + o.rejoin_interval
        warp = o.warp_after
        hours = sorted(getattr(o, 'hour_after', None) or [])
        stop = None  # (time, facing) of the other player's stop
        kick_at = start + o.kick_after if o.kick_after else None
        flags = getattr(o, 'flags_after', None)
        party = getattr(o, 'party_after', None)
        party_invite = getattr(o, 'party_invite_after', None)
        game_offer = getattr(o, 'game_after', None)
        pet = getattr(o, 'pet_after', None)
        events = getattr(o, 'events_after', None)
        costume = getattr(o, 'costume_after', None)
        modules = getattr(o, 'modules_after', None)
        progress = getattr(o, 'progress_after', None)
        mail = getattr(o, 'mail_after', None)
        fight = getattr(o, 'fight_after', None)
        friends = getattr(o, 'friends_after', None)
        friend_offline = None
        trade = getattr(o, 'trade_after', None)
        notice = getattr(o, 'notice_after', None)
        talk = getattr(o, 'talk_after', None)
        chatter_every = getattr(o, 'chatter_every', None)
        next_chatter = start + chatter_every if chatter_every else None
        npc_every = getattr(o, 'npc_every', None)
        next_npc_line = start + npc_every if npc_every else None
        battle_pass = getattr(o, 'battlepass_after', None)
        roulette = getattr(o, 'roulette_after', None)
        offers = getattr(o, 'offers_after', None)
        quest = getattr(o, 'quest_after', None)
        # The quest scenario's three turns (taken, last step, finished), a second apart.
        quest_turns = [start + quest + k for k in range(3)] if quest is not None else []
        try:
            while not self.stop.wait(0.05):
                now = time.monotonic()
                if kick_at and now >= kick_at:
                    self.kick()
                    return
                if warp and now >= start + warp[0] and self.state == 'ingame':
                    self.warp(warp[1], warp[2])
                    warp = None
                while hours and now >= start + hours[0][0] and self.state == 'ingame':
                    self.set_hour(hours.pop(0)[1])
                if flags and now >= start + flags[0] and self.state == 'ingame':
                    self.log('flags', stage=flags[1])
                    self.send([(314, flags[2])])
                    flags = None
                if party is not None and now >= start + party and self.state == 'ingame':
                    self.send_party(True)
                    party = None
                if party_invite is not None and now >= start + party_invite and self.state == 'ingame':
                    self.invite_to_party()
                    party_invite = None
                if game_offer is not None and now >= start + game_offer and self.state == 'ingame':
                    self.offer_game(True, 1)
                    game_offer = None
                if pet is not None and now >= start + pet and self.state == 'ingame':
                    self.summon_pet()
                    pet = None
                if events is not None and now >= start + events and self.state == 'ingame':
                    self.send_events()
                    events = None
                if costume is not None and now >= start + costume and self.state == 'ingame':
                    self.send_costume(True)
                    costume = None
                if modules is not None and now >= start + modules and self.state == 'ingame':
                    self.send_modules()
                    modules = None
                if progress is not None and now >= start + progress and self.state == 'ingame':
                    self.send_progress()
                    progress = None
                if fight is not None and now >= start + fight and self.state == 'ingame':
                    self.fight()
                    fight = None
                if mail is not None and now >= start + mail and self.state == 'ingame':
                    self.deliver_mail()
                    mail = None
                if friends is not None and now >= start + friends and self.state == 'ingame':
                    self.send_friends()
                    friends = None
                    if getattr(o, 'friend_offline_after', None) is not None:
                        friend_offline = now + o.friend_offline_after
                if friend_offline is not None and now >= friend_offline and self.state == 'ingame':
                    self.send_friend_offline()
                    friend_offline = None
                if notice is not None and now >= start + notice and self.state == 'ingame':
                    self.send_notices()
                    notice = None
                if talk is not None and now >= start + talk and self.state == 'ingame':
                    self.send_talk()
                    talk = None
                if trade is not None and now >= start + trade and self.state == 'ingame':
                    self.ask_trade()
                    trade = None
                if next_chatter is not None and now >= next_chatter and self.state == 'ingame':
                    next_chatter = now + chatter_every
                    self.chatter()
                if next_npc_line is not None and now >= next_npc_line and self.state == 'ingame':
                    next_npc_line = now + npc_every
                    self.npc_line()
                if roulette is not None and now >= start + roulette and self.state == 'ingame':
                    self.open_roulette()
                    roulette = None
                if quest_turns and now >= quest_turns[0] and self.state == 'ingame':
                    quest_turns.pop(0)
                    self.quest_turn()
                if offers is not None and now >= start + offers and self.state == 'ingame':
                    self.send_offers()
                    offers = None
                if battle_pass is not None and now >= start + battle_pass and self.state == 'ingame':
                    self.send_battle_pass()
                    battle_pass = None
                if getattr(o, 'commands', None) and self.state == 'ingame':
                    self.run_command_file()
                self.send_due(now)
                if self.state != 'ingame':
                    continue
                p = (self.map() or {}).get('player')
                if not p:
                    continue
                size = (self.map() or {}).get('cell', 32)
                if now >= next_rejoin:
                    next_rejoin = now + o.rejoin_interval
                    self.send([(7, {'server_id': p['server_id'], 'mode': 1})])
                    self.send([self.msg_other_player(p, p['cells'][self.other_at])])
                    # Back in view the player carries its other name and a new pair of values.
                    self.renamed = not self.renamed
                    if p.get('renamed'):
                        self.send([(81, {'server_id': p['server_id'],
                                         'name': p['renamed'] if self.renamed else p['name']})])
                    self.send([(389, {'server_id': p['server_id'], 'a': int(now - start), 'b': 0})])
                if stop and now >= stop[0]:
                    self.send([(4, {'server_id': p['server_id']}), (22, {'server_id': p['server_id'], 'facing': stop[1]})])
                    stop = None
                if now >= next_walk:
                    next_walk = now + o.walk_interval
                    a = pixel(p['cells'][self.other_at], size)
                    self.other_at = 1 - self.other_at
                    b = pixel(p['cells'][self.other_at], size)
                    speed = p.get('speed', 100)
                    self.send([(5, {'server_id': p['server_id'], 'start_x': a[0], 'start_y': a[1], 'end_x': b[0],
                                    'end_y': b[1], 'speed': speed})])
                    # The stop and the turn once the walk is over: speed x 4 / 100 pixels a tick, 60
                    # ticks a second (a little later, so that the client's walk has ended).
                    walk = math.hypot(b[0] - a[0], b[1] - a[1]) / max(speed * 4 / 100 * 60, 1)
                    stop = (now + min(walk * 1.5 + 0.1, o.walk_interval * 0.9), 2 if b[0] > a[0] else 6)
        except OSError:
            pass

    def send_sweep(self, seed):
        bodies = sweep_messages(seed)
        frame, size = [], 0
        for b in bodies:
            if size + 2 + len(b) > 60000:
                self.conn.send_messages(frame)
                frame, size = [], 0
            frame.append(b)
            size += 2 + len(b)
        if frame:
            self.conn.send_messages(frame)
        self.log('sweep', messages=len(bodies), bytes=sum(len(b) for b in bodies))

    # ----- the session

    def run(self):
        o = self.opts
        if o.game_first_delay:
            end = time.monotonic() + o.game_first_delay
            while True:
                left = end - time.monotonic()
                if left <= 0:
                    break
                ready, _, _ = select.select([self.conn.sock], [], [], left)
                if ready:
                    for body in self.conn.read_frame():
                        oid = struct.unpack_from('<H', body, 0)[0] if len(body) >= 2 else None
                        self.violation(oid, 'request before the first frame')
        first = o.game_first_frame
        if first == 'key':
            self.conn.send_key(os.urandom(16))
        else:
            self.conn.send_messages([gm.encode_server(0, {'text_id': 0})], compress=(first == 'lzo'))
            self.log('send', id=0, length=4)
        self.state = 'wait2'
        if o.game_sweep is not None:
            self.send_sweep(o.game_sweep)
        try:
            while True:
                for body in self.conn.read_frame():
                    self.handle(body)
        finally:
            self.stop.set()


# The demo character's friends: the map's other player (who comes on-line) and a friend in the
# same group, a friend without a group; the black list; the stranger whose friend request comes.
DEMO_FRIENDS = [{'serial': 1002, 'name': 'Wren', 'group': 'Road', 'info_value': 0},
                {'serial': 1003, 'name': 'Juna', 'group': 'Road', 'info_value': 0},
                {'serial': 1004, 'name': 'Ivo', 'group': '', 'info_value': 0}]
FRIEND_ONLINE = 1002
DEMO_BLACK_LIST = ['Grim']
FRIEND_ASKING = 'Rook'
# The public chat rooms (kind 6) the room list shows: each with its master, capacity, the members
# in it before the player (server number, name, id and look: logo index and head kind) and the
# line one of them says when the player joins. The server number is the demo server list's first.
PUBLIC_ROOM_KIND = 6
DEMO_SERVER_NUMBER = 1
DEMO_ROOMS = {
    41: {'room_id': 41, 'name': 'Tea house', 'master': 'Wren', 'capacity': 50, 'line': 'Welcome to the tea house!',
         'members': [{'server_number': 1, 'name': 'Wren', 'character_id': 1002, 'value': 3, 'flag': 1},
                     {'server_number': 1, 'name': 'Juna', 'character_id': 1003, 'value': 0xFFFFFFFF, 'flag': 2}]},
    42: {'room_id': 42, 'name': 'Harbour', 'master': 'Ivo', 'capacity': 20, 'line': 'Ships at dawn.',
         'members': [{'server_number': 1, 'name': 'Ivo', 'character_id': 1004, 'value': 7, 'flag': 0}]},
}
# Private conversations (kind 8) with the demo friend get ids from this one on.
CONVERSATION_KIND = 8
FIRST_CONVERSATION = 501

# The mailbox's requests (answered by GameSession.mail_request) and the flag of taken attachments.
MAIL_REQUESTS = (256, 257, 258, 259, 267, 268, 269, 270, 353, 354, 361)
MAIL_TAKEN = 1 << 4
# The fight: hit points, the own character's hits in turn, action and hurt times, and the
# seconds before a dead monster comes back and a fallen character gets up.
MONSTER_HP = 60
# The generic command (request 22) of the target window's HP question.
TARGET_HP_COMMAND = 12
# The bag sort (net command 81) packs the carried slots.
SORT_COMMAND = 81
SORT_FIRST, SORT_LAST = 20, 59
# The `fuse` command's gift (two travel coats, equipment of one kind, and a fuse stone), their
# serials, and the event that reports a fuse's result.
FUSE_GIFT = (2002, 2002, 3003)
FUSE_SERIAL = 0x900000000
FUSE_EVENT = 50
# The camps (the third pairing number, attribute 63) of the own character and of the monsters: 1
# and 2 are partners, so each is the other's enemy and the monsters can be attacked.
PLAYER_CAMP = 1
MONSTER_CAMP = 2
OWN_HP = 100
HIT_DAMAGE = (14, 19, 23)
ATTACK_MS = 600
HURT_MS = 300
RESPAWN_SECONDS = 5.0
REVIVE_SECONDS = 3.0
MAIL_SEND_TIME = 1772713800  # 5 March 2026


class MailBox:
    """The demo's mailbox: a mail from the map's other player with two items attached, and a mail
    from the game with a web address."""

    def __init__(self):
        self.normal = {101: {'mail_id': 101, 'sender': 'Wren', 'subject': 'A gift for the road',
                             'send_time': MAIL_SEND_TIME, 'flags': 0,
                             # Two entries of (item id, count): two red potions and a blue one.
                             'attachments': struct.pack('<4I', 2001, 2, 2002, 1).hex(),
                             'body': 'Take these before you leave town. The slime bites.'}}
        self.system = {7: {'mail_id': 7, 'subject': 'Welcome to the town', 'send_time': MAIL_SEND_TIME + 60,
                           'expire_time': MAIL_SEND_TIME + 30 * 86400, 'flags': 0,
                           'json': {'attach': [{'itemid': 3001, 'count': 1}],
                                    'content': 'The town greets its new traveller.',
                                    'url': 'https://example.org/town-news'}}}

    def list_message(self):
        records = [{k: m[k] for k in ('mail_id', 'sender', 'subject', 'send_time', 'flags')}
                   for m in self.normal.values()]
        for r, m in zip(records, self.normal.values()):
            r['attach_length'] = len(m['attachments']) // 2
        return (60, {'pending': 0, 'records': records})

    def system_list_message(self):
        records = [{k: m[k] for k in ('mail_id', 'subject', 'send_time', 'expire_time', 'flags')}
                   for m in self.system.values()]
        for r, m in zip(records, self.system.values()):
            r['attach_length'] = len(json.dumps(m['json']['attach']))
        return (415, {'records': records})


# The crowd command: at most this many players, with server ids from CROWD_FIRST_ID.
CROWD_MAX = 100
# The lines the map's other player says in turn ("chatter", --chatter-every).
# What the map's NPCs say in turn (`npcline`, --npc-every) and the head texts they carry with it.
NPC_LINES = ['Stay a while, traveller.', 'Fresh herbs from the meadow!', 'The gate closes at dusk.']
NPC_TITLES = ['Keeper of the Town', 'Herb Trader', 'Watch of the Gate']
# The item a skill change costs (`skillchange`): the demo's herb.
SKILL_CHANGE_COST_ITEM = 4001
# The demo's quest scenario: quest 1 of the demo's Quest table, which has one step.
DEMO_QUEST = 1
# The demo's quests (content/demo/setting/quest), which `quest all` hands out together.
DEMO_QUESTS = (1, 2)
# The quest book at the first entry: a normal quest completed (the quest window's Done page) and a
# daily quest done a minute before (dimmed on the Repeat page while it cools down).
DEMO_COMPLETED_QUESTS = (4,)
DEMO_COOLING_QUEST = 3
DEMO_QUEST_STEPS = 1
CHATTER_LINES = ['Fine weather for a walk.', 'Has anyone seen my pup?', 'The festival starts at noon.']
CROWD_FIRST_ID = 39001


# The guild scenario: its scenes, the block of the own guild, its notice, and the values a and b of
# the events that read them (rank, contribution change and guild value, bank, mark). Events 2, 3
# and 7 (a member leaves, the guild dissolves), 9 (a rank renamed by index) and 14 (a stage id)
# are left out of the event run.
GUILD_SCENES = ('data', 'events', 'check', 'invite', 'leave')
GUILD_CHECK_COMMAND = 17
GUILD_PERMISSION_COMMAND = 8
GUILD_NOTICE_COMMAND = 10
# A guild the own character founds: guild 77 of level 1, its rank names and permission words
# (the chief may do everything), the default logo (mark 0); its members who are offline.
NEW_GUILD_BLOCK = {'guild_id': 77, 'level': 1, 'value': 0, 'rank0': 'Chief', 'rank1': 'Elder', 'rank2': 'Member',
                   'rank3': 'Novice', 'values': [0xFFFFFFFF, 3, 1, 0, 0], 'mark': 0}
NEW_GUILD_OFFLINE_MEMBERS = [{'member_id': 39101, 'name': 'Bryn', 'rank': 1, 'online': 0, 'class': 3, 'days': 4},
                             {'member_id': 39102, 'name': 'Corin', 'rank': 3, 'online': 0, 'class': 1, 'days': 0}]
DEMO_GUILD_BLOCK = {'value': 120, 'name': 'Dawn', 'rank0': 'Chief', 'rank1': '', 'rank2': 'Friend', 'rank3': '',
                    'values': [1, 0, 0, 0, 0], 'mark': 3, 'bank': 900}
DEMO_GUILD_NOTICE = 'Meet at the well at dusk.'
GUILD_EVENT_VALUES = {4: (1, 0), 5: (2, 0), 8: (1, 7), 17: (4, 0), 19: (25, 145), 20: (1200, 0)}


def house_password_digest(password):
    """The house password as request 311 carries it: the hex MD5 of the hex MD5 of the password (an
    empty text for an empty password)."""
    if not password:
        return ''
    first = hashlib.md5(password.encode('latin-1')).hexdigest()
    return hashlib.md5(first.encode('ascii')).hexdigest()


def made_up_translation(text):
    """The local server's answer to a translation request (out-id 359): "T:" and the text
    reversed; a text with bytes above 0x7F (double-byte characters, which reversing would break)
    keeps its order."""
    return 'T:' + (text[::-1] if all(ord(ch) < 0x80 for ch in text) else text)


def sweep_messages(seed):
    """A robustness sweep for the client's message dispatch: for every id 0 to 511 each sample
    (random bodies of 6, 62 and 300 bytes for an id without one; for id 12 only the map change
    without a host), cut at up to twelve lengths and with eight seeded mutations of its fields;
    then a 1-byte message, id 511 and id 512."""
    rng = random.Random(seed)
    out = []
    for mid in range(512):
        bases = [gm.encode_server(mid, obj) for obj in gm.SAMPLES.get(mid, [])] if mid in gm.SERVER else []
        if mid == 12:
            # A map change that names a server would move the client away from the sweep: only
            # the form with an empty host (a few mutated bytes never make a dotted address).
            bases = [b for b in bases if b[8] == 0]
        if not bases:
            bases = [struct.pack('<H', mid) + rng.randbytes(n) for n in (6, 62, 300)]
        for base in bases:
            out += [base[:n] for n in range(2, len(base), max(1, len(base) // 12))]
            for _ in range(8):
                m = bytearray(base)
                for _ in range(1 + rng.randrange(4)):
                    if len(m) > 2:
                        m[rng.randrange(2, len(m))] = rng.choice((0, 0x7F, 0x80, 0xFF, rng.getrandbits(8)))
                out.append(bytes(m))
    return out + [b'\x05', struct.pack('<H', 511) + bytes(8), struct.pack('<H', 512)]


def request_needs_fields(oid):
    # Requests without fields (fixed length 2) act even with an empty field set.
    rule = gm.REQUESTS.get(oid, (None, None, ('fixed', 0)))[2]
    return not (rule[0] == 'fixed' and rule[1] == 2)


def parse_hours(text):
    """--hour-after SECONDS:HOUR[,SECONDS:HOUR...]"""
    out = []
    for item in text.split(','):
        seconds, hour = item.split(':')
        if not 0 <= int(hour) <= 23:
            raise ValueError('an hour is 0 to 23')
        out.append((float(seconds), int(hour)))
    return out


def parse_flags(text):
    """--flags-after SECONDS:STAGE:X:Y[:X:Y] (the second point -1, -1 when left out)"""
    parts = text.split(':')
    if len(parts) not in (4, 6):
        raise ValueError('SECONDS:STAGE:X:Y[:X:Y]')
    v = [int(p) for p in parts[1:]] + [-1, -1]
    return (float(parts[0]), v[0], {'stage_value': v[0], 'ax': v[1], 'ay': v[2], 'bx': v[3], 'by': v[4]})


def parse_warp(text):
    """--warp-after SECONDS:MAP[:far]"""
    parts = text.split(':')
    return (float(parts[0]), int(parts[1]), len(parts) > 2 and parts[2] == 'far')
