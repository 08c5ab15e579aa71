#!/usr/bin/env python3
"""Builds the prompt font: a copy of a symbol face in which every code point the binding texts
use is present. Code points the face lacks (the key glyphs in the unassigned block after U+2426
and the full-width letters and digits) are mapped onto the glyph of a stand-in character the face
has. The build fails when any code point stays uncovered.

usage: make_prompt_font.py <source.ttf> <output.ttf>
"""
import sys

from fontTools.ttLib import TTFont

# Key glyphs of the binding texts, each shown with the nearest standard symbol.
KEY_STAND_INS = {
    0x2429: 0x21E7,  # shift
    0x242B: 0x21E5,  # tab
    0x242C: 0x21EA,  # caps lock
    0x242D: 0x232B,  # backspace
    0x242E: 0x23CE,  # return
    0x242F: 0x238B,  # escape
    0x2430: 0x2399,  # print screen
    0x2431: 0x21F3,  # scroll lock
    0x2432: 0x23F8,  # pause
    0x2433: 0x21ED,  # num lock
    0x2434: 0x2380,  # insert
    0x2435: 0x21F1,  # home
    0x2436: 0x21DE,  # page up
    0x2437: 0x2326,  # delete
    0x2438: 0x21F2,  # end
    0x2439: 0x21DF,  # page down
    0x243A: 0x2423,  # space
}


def stand_ins():
    table = dict(KEY_STAND_INS)
    for i in range(26):
        table[0xFF21 + i] = ord("A") + i  # full-width A..Z
    for i in range(10):
        table[0xFF10 + i] = ord("0") + i  # full-width 0..9
    return table


def required_code_points():
    points = set(KEY_STAND_INS)
    points.update(range(0xFF21, 0xFF3B))
    points.update(range(0xFF10, 0xFF1A))
    points.update(range(0x2460, 0x246C))  # F1..F12
    points.update([0x23F4, 0x23F5, 0x23F6, 0x23F7])  # arrow keys
    # Controller buttons and stick directions.
    points.update([0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
                   0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7,
                   0x21C0, 0x21BC, 0x21C2, 0x21BE, 0x21C1, 0x21BD, 0x21C3, 0x21BF, 0x2196, 0x21DC, 0x2197, 0x21DD])
    points.update(range(0x20, 0x7F))  # key names and "F13".."F24"
    return points


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font = TTFont(sys.argv[1])
    best = font.getBestCmap()
    added = {}
    for point, stand_in in stand_ins().items():
        if point not in best and stand_in in best:
            added[point] = best[stand_in]
    for table in font["cmap"].tables:
        if table.isUnicode() and table.format in (4, 12):
            table.cmap.update(added)
    missing = sorted(p for p in required_code_points() if p not in best and p not in added)
    if missing:
        sys.exit("prompt font: %s lacks %s" % (sys.argv[1], ", ".join("U+%04X" % p for p in missing)))
    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = "promptfont"
        elif record.nameID == 6:
            record.string = "promptfont-Regular"
    font.save(sys.argv[2])


if __name__ == "__main__":
    main()
