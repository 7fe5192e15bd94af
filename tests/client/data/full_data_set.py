#!/usr/bin/env python3
"""Writes a complete small game data set: the system define file naming every tagged table
given on the command line, a few records of each (one id twice, the later one marked), the
message and sheet files (UTF-8 with Chinese texts), the fixed files of the load order, the mall
layout, the battle pass file and the object footprints. With a format other than "loose" the
files are packed into data1.pak by paktool (--paks or --own) and only the archive stays.

    full_data_set.py OUT loose|paks|own PAKTOOL TAG[:SHEETBASE]...
"""
import os
import shutil
import struct
import subprocess
import sys

# Tables placed by fields other than the id, and the fields that place record 1.
PLACED = {"adv": 'adv_type="0" level="1"', "petattrib": 'kind="1" level="1"', "achievement": 'visible="1"'}
CHINESE = "\u9ec3\u91d1\u6d77\u5cb8"  # four characters in cp950


def main():
    out, fmt, paktool, specs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    stage = out if fmt == "loose" else os.path.join(out, "stage")

    def w(path, text):
        p = os.path.join(stage, *path.split("\\"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as f:
            f.write(text)

    system = ["<root>", "<string><load>setting\\big5\\msg.xml</load><sheet>setting\\big5\\sheet.xml</sheet></string>",
              '<malllayout load="setting\\mall\\layout.xml"/>']
    sheets = []
    for spec in specs:
        tag, _, base = spec.partition(":")
        if tag == "shop":  # a fixed file, not a listed table
            continue
        path = "setting\\big5\\quest.xml" if tag == "quest" else "setting\\tables\\%s.xml" % tag
        system.append('<%s load="%s"/>' % (tag, path))
        extra = PLACED.get(tag, "")
        w(path, '<root><%s id="1" %s/><%s id="2"/><%s id="2" %s/></root>' % (tag, extra, tag, tag, extra))
        if base and int(base):
            sheets.append('<sheetstring id="%d" text1="%s%s" text2="two"/>' % (int(base) + 1, CHINESE, tag))
    system.append("</root>")
    w("setting\\system_global.xml", "".join(system))
    w("setting\\big5\\msg.xml", '<root><string id="100" text="%s"/><string id="101" text="x"/></root>' % CHINESE)
    w("setting\\big5\\sheet.xml", "<root>%s</root>" % "".join(sheets))

    # The fixed files of the load order.
    w("setting\\shop.xml", '<root><shop id="1" item1="5"/><shop id="3"/></root>')
    w("setting\\fuse.xml", '<root><fuse item_id="5" fuse_id="1" type="1"/><fuse item_id="6" fuse_id="2" type="2"/></root>')
    w("setting\\star_client.xml",
      '<root><cardInfo rank="3" name="12" level="5" prop1="4" value1="40" turn="2" upgrade="3"/>'
      '<exchange group="1" exchangeRank="1" exchangeName="12"/><exchange group="2" exchangeRank="2" exchangeName="12"/></root>')
    w("setting\\chardef.xml",
      '<root><boy number="1"/><girl number="2"/><bhair><number>1</number><number>2</number></bhair>'
      '<ghair><number>3</number></ghair><hcolor color="5"/><scolor color="6"/><ride number="7"/>'
      + "".join('<%s number="%d"/>' % (s, i + 1) for i, s in enumerate(("head", "right", "left", "body", "feet", "back", "hands")))
      + '<bubble_group number="3"/><bubble_data number="4"/></root>')
    w("setting\\actboard.xml", '<root><actboard id="1" type="1" sort="1"/><actboard id="2" type="2" sort="2"/></root>')
    w("setting\\battlepass.xml", "<root/>")
    w("setting\\rewardcondition.xml",
      '<root><rewardcondition id="1" type="1" param1="0" btnicon="1" start_time="2401010000" end_time="9912310000"/></root>')
    w("setting\\rewardcondition_schedule.xml",
      '<root><RewardCondition_Schedule index="1" id="1" item1="5" count1="1"/></root>')
    w("setting\\worldboss.xml", '<root><worldboss id="5" spawn_time="12:30" coord_3="8,9"/></root>')
    w("setting\\mall\\layout.xml", "<root/>")

    # Object footprints: two records.
    def points(cells):
        return struct.pack("<i", len(cells)) + b"".join(struct.pack("<hh", x, y) for x, y in cells)
    tic = b"OBJM" + bytes(4) + struct.pack("<I", 0x20000) + bytes(20) + struct.pack("<i", 2)
    for oid, name in ((10, b"tree"), (11, b"rock")):
        tic += struct.pack("<i", oid) + name.ljust(28, b"\0") + bytes(44 + 4 + 40 + 16) + bytes([1])
        tic += struct.pack("<iii", 0, 2, 3) + points([(0, 0), (1, 0)]) + points([]) + points([(0, 1)]) + struct.pack("<i", 0)
    with open(os.path.join(stage, "setting", "veyrun.tic"), "wb") as f:
        f.write(tic)

    if fmt != "loose":
        subprocess.run([paktool, "create", "--" + fmt, "--root", stage, os.path.join(out, "data1.pak"), stage],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.rmtree(stage)
    return 0


if __name__ == "__main__":
    sys.exit(main())
